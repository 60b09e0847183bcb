// Fuzz target of the text dump reader: an input is a restore's DB.txt. The restore's check
// (readDumpSummary) and the reload into an empty job database (LoadDataBase) read any bytes
// without crashing; a value is only ever refused, and a dump that is not whole is refused whole.
// The restore's check of the dump's tables gets the summary, and the check of the reloaded
// database against the dump the database; the escape reader gets the input.
#include "backup/core/Dump.h"
#include "schema/Schema.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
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
        const fs::path d = fs::temp_directory_path() / ("ravo-fuzz-dump-" + std::to_string(::getpid()));
        fs::create_directories(d);
        schema::createMaster((d / "empty.mdb").string());
        return WorkFolder{d};
    }();
    return folder.dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const fs::path dump = workFolder() / "DB.txt";
    const fs::path db = workFolder() / "job.mdb";
    std::ofstream(dump, std::ios::binary | std::ios::trunc) << bytes;
    backup::unescapeDumpText(bytes);
    const backup::DumpSummary summary = backup::readDumpSummary(dump.string());
    if (!summary.readable) std::abort();
    for (const char* side : {"", "-wal", "-shm"}) fs::remove(db.string() + side);
    fs::copy_file(workFolder() / "empty.mdb", db);
    const backup::LoadResult loaded = backup::LoadDataBase(dump.string(), db.string());
    // The file and the database both open: only a dump that is not whole is refused, and the
    // restore's check finds the same fault.
    if (!loaded.ok && loaded.fault.empty()) std::abort();
    if (summary.fault != loaded.fault) std::abort();
    // The restore's check of the dump's tables against the job database's: a dump it accepts
    // is whole and names each of the database's tables once.
    static const std::vector<std::string> tables = backup::databaseTableNames((workFolder() / "empty.mdb").string());
    if (summary.isDump && summary.fault.empty() && backup::dumpTablesFault(summary, tables).empty()) {
        if (summary.version != "4.0" || summary.tables.size() != tables.size()) std::abort();
        if (!loaded.ok) std::abort();
        // The restore's check of the reloaded database against the dump reads any such dump.
        const std::string back = backup::reloadedFault(summary, db.string());
        (void)back;
    }
    return 0;
}
