#pragma once
// Replacing a file as a whole, so that a crash, a full disk or a failed write never leaves
// it half written: the new content goes to a temporary file in the same folder, which is
// flushed and synced to disk and then renamed over the old file (the folder is synced too).
// Until the rename the old file is untouched; after it the new file is complete. The system
// calls go through the layer of FileCalls.h.
//
//   vb::AtomicFile f("/prog/JobData.txt");   // raises at once when it cannot be written
//   f.write("A,x,y,1\r\n");
//   f.commit();                              // raises; the old file then stays as it was
//
// Errors: 76 when the folder is missing, 75 when the file or its folder cannot be written
// (a read-only file or folder, a folder in the file's place), 61 when the disk is full or the
// file would grow beyond what the system allows, 57 for any other failed write. Each names the
// file in its description ("'…' またはそのフォルダが読み取り専用のため、書き込めませんでした。").

#include <string>
#include <string_view>

namespace vb {

class AtomicFile {
public:
    AtomicFile() = default;
    // Opens the temporary file beside path (see open).
    explicit AtomicFile(std::string_view path) { open(path); }
    // Without commit the new content is thrown away.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Begins replacing path (UTF-8); a file opened earlier is discarded first.
    void open(std::string_view path);
    void write(std::string_view bytes);
    // Syncs the new content and renames it into place.
    void commit();
    // Throws the new content away; the old file stays.
    void discard() noexcept;
    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

private:
    void fail(long number);
    std::string path_;
    std::string temp_;
    int fd_ = -1;
};

// The error number of a failed write for the system's error code, as above.
long writeErrorNumber(int err);
// Raises the error of a failed write of path (a file or a folder) for the system's error code,
// naming the path, as AtomicFile does.
[[noreturn]] void raiseWriteError(int err, std::string_view path);

// Replaces the file at path with bytes, as AtomicFile does.
void replaceFile(std::string_view path, std::string_view bytes);

}  // namespace vb
