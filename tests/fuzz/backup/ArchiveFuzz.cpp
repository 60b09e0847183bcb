// Fuzz target of the archive reader: an input is a restore's chosen archive. Listing and
// extracting either succeed or throw lha::Error; whatever is extracted stays inside the
// extraction folder, and a refused archive leaves nothing there.
#include "lha/Lha.h"
#include "vb/Error.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The run's work folder, removed when the run ends.
struct WorkFolder {
    fs::path dir;
    ~WorkFolder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const fs::path& workFolder() {
    static const WorkFolder folder = [] {
        const fs::path d = fs::temp_directory_path() / ("ravo-fuzz-archive-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return WorkFolder{d};
    }();
    return folder.dir;
}

bool inside(const fs::path& p, const fs::path& folder) {
    const fs::path rel = fs::weakly_canonical(p).lexically_relative(fs::weakly_canonical(folder));
    return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path archive = workFolder() / "input.lzh";
    const fs::path out = workFolder() / "out";
    fs::remove_all(out);
    std::ofstream(archive, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                     static_cast<std::streamsize>(size));
    try {
        lha::listArchive(archive);
    } catch (const lha::Error&) {
    }
    try {
        for (const fs::path& p : lha::extractArchive(archive, out / "job"))
            if (!inside(p, out / "job")) std::abort();
    } catch (const lha::Error&) {
        if (fs::exists(out / "job")) std::abort();  // a refusal takes back what it extracted
    } catch (const vb::Error&) {
        // A member the system cannot write here (a name too long): refused the same way.
        if (fs::exists(out / "job")) std::abort();
    }
    // Nothing beside the extraction folder.
    for (const auto& e : fs::directory_iterator(workFolder()))
        if (e.path() != archive && e.path() != out) std::abort();
    return 0;
}
