#pragma once
// A report's sheet output without a window: job A's database with the report template in the
// program folder, the PDF file question answered by `pdfAnswer` (the names asked kept), and
// the first page of a sheet held against its reference image.

#include "Support.h"
#include "reports/core/CoverSheet.h"
#include "sheet/Render.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace reports_test {

class JobSheetFixture : public ::testing::Test {
protected:
    ravo::test::ProgramFolder pf;
    std::string dbPath;
    dao::Database db;
    std::vector<std::string> notices;  // the notices of the output context
    std::vector<std::string> asked;    // the PDF file names asked for
    std::optional<std::string> pdfAnswer;
    reports::core::Spreadsheet spreadsheet;  // the test's own spreadsheet application

    // Adds job A with the template and opens its database.
    void openJob(const std::string& templateName) {
        dbPath = pf.addJob('A');
        installTemplate(pf, templateName);
        db = dao::DBEngine::Workspaces(0).OpenDatabase(dbPath);
        sheet::setPdfFileQuestion([this](const std::string& s) {
            asked.push_back(s);
            return pdfAnswer;
        });
    }
    void TearDown() override {
        sheet::setPdfFileQuestion(nullptr);
        db.Close();
    }
    // The output context of job A; notices are kept.
    reports::core::SheetOutputContext context(int mode = 9) {
        reports::core::SheetOutputContext ctx;
        ctx.jobId = "A";
        ctx.programFolder = pf.dir();
        ctx.jobFolder = pf.dir() + "A\\";  // as the menu builds it: Exe_Dir, job id, "\"
        ctx.mode = mode;
        if (mode == reports::core::ModePdf) ctx.printerText = reports::core::choosePdfPrinter();
        ctx.notice = [this](const std::string& m) { notices.push_back(m); };
        return ctx;
    }
};

// Nothing on the page runs into anything else: cell texts, charts' labels and plots, captions.
inline void expectNothingOverlaps(const sheet::Page& page) {
    const std::vector<std::string> found = sheet::pageOverlaps(page);
    std::string all;
    for (const std::string& f : found) all += "\n  " + f;
    EXPECT_TRUE(found.empty()) << "page " << page.number << ":" << all;
}

// The first page of the sheet, drawn at 50 dpi in grey, against tests/reports/data/<name>
// (written anew when RAVO_UPDATE_TEST_IMAGES is set), and nothing on it overlapping. With a
// report name, the first page is also kept at 100 dpi as <build>/reports/<report>.png (the
// pictures of the README).
inline void expectFirstPageLooksAsReference(sheet::Worksheet& ws, const char* name, const char* report = nullptr) {
    expectNothingOverlaps(sheet::paginate(ws).at(0));
    if (report) {
        const QString dir = QStringLiteral(RAVO_BINARY_DIR "/reports");
        QDir().mkpath(dir);
        sheet::pageImage(sheet::paginate(ws)[0], 100).save(dir + "/" + QString::fromUtf8(report) + ".png");
    }
    QImage page = sheet::pageImage(sheet::paginate(ws)[0], 50).convertToFormat(QImage::Format_Grayscale8);
    const QString reference = QStringLiteral(RAVO_SOURCE_DIR "/tests/reports/data/") + QString::fromUtf8(name);
    if (qEnvironmentVariableIsSet("RAVO_UPDATE_TEST_IMAGES")) page.save(reference);
    QImage ref(reference);
    ASSERT_FALSE(ref.isNull()) << "no reference image; run once with RAVO_UPDATE_TEST_IMAGES=1";
    ref = ref.convertToFormat(QImage::Format_Grayscale8);
    ASSERT_EQ(ref.size(), page.size());
    // Tolerance: small differences of font rasterising, no moved or missing block.
    long differing = 0;
    double sum = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            int d = std::abs(qGray(page.pixel(x, y)) - qGray(ref.pixel(x, y)));
            sum += d;
            if (d > 64) ++differing;
        }
    const double pixels = double(page.width()) * page.height();
    EXPECT_LT(sum / pixels, 2.0);
    EXPECT_LT(differing / pixels, 0.01);
}

}  // namespace reports_test
