#pragma once
// LHA archives (".lzh"): the backups of a job folder and its text dump.
//
// The writer is the suite's own (level-2 headers, -lh5- compression, -lh0- for a member that does
// not shrink, -lhd- for a folder); names are stored in Shift-JIS (code page 932) with the
// archive's own folder separator, as the Windows archivers write them. Headers are read through
// libarchive, which reads every LHA method and header level, so older archives read as well; the
// data of -lh5- members with level-2 headers is decoded by the suite's own decoder.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace lha {

class Error : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// name: relative path inside the archive, '/'-separated (stored with the archive's own separator),
// may hold Japanese text. source: the file to pack, or a folder, which becomes a folder member.
struct Member {
    std::string name;
    std::filesystem::path source;
};

// Writes `members` into a new archive at `archive` (level-2 headers, -lh5-, or -lh0- for a member
// that does not shrink), through a temporary file in the same folder renamed into place only when
// complete and flushed. Throws lha::Error naming the file on any failure; never leaves a partial
// archive under the final name.
void writeArchive(const std::filesystem::path& archive, const std::vector<Member>& members);

struct Listed {
    std::string name;            // UTF-8, '/'-separated, without a trailing '/'
    std::uint64_t size = 0;      // original size (0 for a folder)
    std::string method;          // "-lh5-", "-lh0-", "-lhd-", ...
    bool directory = false;
};

// Every member of the archive, in archive order, each read through completely (decompressed and
// CRC-checked). Throws lha::Error on a missing, broken or truncated archive.
std::vector<Listed> listArchive(const std::filesystem::path& archive);

// Extracts every member under `dir` (created if needed). Refuses absolute names, names with "..",
// links, and a broken or truncated archive or CRC mismatch with lha::Error. A file or folder that
// cannot be written (a full disk, a read-only folder) raises vb::Error as vb::raiseWriteError
// does, naming the file or folder being written: the archive is not to blame. On any refusal
// removes what it extracted in this call (files it would have replaced stay as they were).
// Returns the extracted paths (files and folders) in archive order.
std::vector<std::filesystem::path> extractArchive(const std::filesystem::path& archive,
                                                  const std::filesystem::path& dir);

// Reads the archive back completely (every member decompressed and CRC-checked) and compares each
// member with its source file byte for byte; throws lha::Error naming the first difference.
// `members` as given to writeArchive: the archive must hold exactly these, in this order.
void verifyArchive(const std::filesystem::path& archive, const std::vector<Member>& members);

}  // namespace lha
