#pragma once
// Removing the temporaries that killed write-then-rename writes leave behind.
//
// vb::AtomicFile (and the engine's copy of a database) writes a file's new content under
// ".<name>.<pid>-<n>@<machine>.tmp" (older writes: ".<name>.<pid>-<n>.tmp", ".<name>.<pid>.tmp")
// beside it and renames it into place. A process killed before the rename leaves that file. At
// the next start, a temporary whose process is no longer running belongs to nobody and is
// removed; one of a running process is still being written and stays. A process id names a
// process of one machine only: a temporary that another machine sharing the folder writes
// (its machine tag not this machine's) is never taken for ended, and stays. The tag is of the
// machine's id, so a machine renamed still knows its own temporaries.

#include <optional>
#include <string>
#include <string_view>

namespace vb {

// Whether name (a file name without folder) is a write-then-rename temporary; its process id
// into *pid and its machine tag ("" for a write of an older release) into *machine when given.
bool isWriteTemporaryName(std::string_view name, long long* pid = nullptr, std::string* machine = nullptr);

// This machine's tag in the names of write temporaries (8 hexadecimal digits): of the machine's
// id where the system keeps one (it stays when the host is renamed), else of its host name.
const std::string& machineTag();
// The tag of a machine with this id ("" when it has none) and host name.
std::string machineTagOf(std::string_view machineId, std::string_view hostName);
// Whether a temporary with this tag is this machine's: its tag, or the tag of its host name as it
// is now (the temporaries of releases that tagged by the host name). A host renamed since such
// a release wrote cannot tell that name's tag from another machine's.
bool isOwnMachineTag(std::string_view tag);
// The machine's names as a test sets them (nothing: the system's again).
struct MachineNames {
    std::string id, host;
};
void setMachineForTests(std::optional<MachineNames> names);

// The name of a write temporary of this process beside a file named base, with the count n.
std::string writeTemporaryName(std::string_view base, unsigned long long n);

// Whether a process with this id is running (also one of another user).
bool processRunning(long long pid);

// Removes the temporaries of processes that are no longer running from folder, and from its
// subfolders when deep (links are not followed). With baseName, only the temporaries of that
// file name. Returns how many were removed; never throws (what cannot be removed stays).
int sweepStaleTemporaries(const std::string& folder, bool deep, std::string_view baseName = {});

// The sweep of a program folder at a program's start: the folder itself (its lists, ini files
// and journals), with their subfolders the job folders A to J and the automatic backups
// beside the program folder ("VandrelBackUp"), and the engine's journal that a killed
// compaction left of its compacted copy ("BkrstNEW.MDB-journal", the copy going with it); the
// copy of a compaction that is running (it holds CompactionLockFile) stays.
int sweepProgramFolder(const std::string& appDir);

// The lock file in the program folder that a compaction holds (an owner's lock, vb/LockFile.h)
// while it makes and uses its work copies ("BkrstNEW.MDB", "Bkrst.MDB").
inline constexpr const char* CompactionLockFile = "BkrstNEW.MDB.lock";

}  // namespace vb
