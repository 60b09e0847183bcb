// Fuzz target of the journal reader (a program folder's journal and an owed journal, of every
// version) and the mark reader. An input is the bytes of such a file. A journal is either read or
// refused in words naming it (JournalStop); anything else escaping is a fault. One that is read
// keeps what it holds: written as save() writes it, it reads back to the same text, and its count
// of done steps lies within its steps. A mark names its journal or is no mark, and a mark written
// for the journal it names reads back to it. Nothing is touched on the disk: the folder named does
// not exist.
#include "shared/BackupFolder.h"
#include "shared/FirstStart.h"
#include "shared/Journal.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string prog = "/nonexistent-ravo-fuzz/prog/";
    for (const std::string& path : {prog + Common::CatalogJournalFile, prog + "RAVOHOME.catalog.owed.0f0f.journal"}) {
        std::string text;
        try {
            const Common::Journal j = Common::Journal::read(path, bytes);
            if (j.done > j.ops.size()) std::abort();
            text = j.text();
        } catch (const Common::JournalStop& e) {
            // Refused: in words naming the journal.
            if (e.Description.find("「" + path + "」") == std::string::npos) std::abort();
            continue;
        }
        // What was read is what is written: read again, the same text.
        const Common::Journal again = Common::Journal::read(path, text);
        if (again.text() != text) std::abort();
    }
    const std::string holder = Common::backupMarkHolderOf(bytes);
    if (!holder.empty() &&
        Common::backupMarkHolderOf("RAVO-BACKUP-MARK\njournal " + Common::hexOfBytes(holder) + "\n") != holder)
        std::abort();
    return 0;
}
