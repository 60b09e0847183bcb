// Template files: read into a workbook, and the pages of every sheet cut and drawn small. A
// broken template must end in the application's error, never in a crash or undefined value.
#include "sheet/Render.h"
#include "sheet/Sheet.h"
#include "vb/Error.h"

#include <QGuiApplication>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// Fonts for the drawing need an application object (offscreen). It lives until the process
// ends and is never destroyed: destroying it among the static objects at exit crashes.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "fuzz_sheet_template";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ensureApplication();
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("ravo_fuzz_template_" + std::to_string(getpid()) + ".json")).string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    sheet::Application app;
    try {
        sheet::Workbook& book = app.addWorkbook();
        sheet::loadTemplate(book, path);
        for (int i = 1; i <= book.sheetCount(); ++i) {
            const std::vector<sheet::Page> pages = sheet::paginate(book.sheet(i));
            // The first pages only: a template may cut into very many.
            for (size_t p = 0; p < pages.size() && p < 2; ++p) {
                (void)sheet::textPlacements(pages[p]);
                (void)sheet::pageImage(pages[p], 6);
            }
        }
    } catch (const vb::Error&) {
    }
    return 0;
}
