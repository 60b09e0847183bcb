#pragma once
// Files that the backup program replaces are written under a temporary name beside
// the target, flushed to the disk and then renamed into place, so that a failed write
// leaves the old file whole.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace backup {

class SafeFile {
public:
    // Starts writing a replacement of path; error 75 when it cannot be started.
    explicit SafeFile(const std::string& path);
    ~SafeFile();  // without commit(): the old file stays and the new text is dropped
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // Appends bytes; error 61 (disk full) or 75 when they cannot be written.
    void write(std::string_view bytes);
    // Puts the new file in place of the old one; error 75 when it cannot.
    void commit();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Writes the whole file at once through SafeFile.
void writeFileSafely(const std::string& path, std::string_view bytes);

// Replaces path with a copy of source through SafeFile; beforeCommit (when given) runs
// after the copy is written and synced, right before it takes path's place.
void copyFileSafely(const std::string& source, const std::string& path,
                    const std::function<void()>& beforeCommit = {});

}  // namespace backup
