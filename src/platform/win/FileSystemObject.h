#pragma once
// The file-system object of the scripting runtime, the part the programs use.
//
// Every path goes through resolvePath() (backslashes, drive prefix, names found without
// regard to case). The last component of a source may hold the wildcards "*" and "?"
// where noted; they match names without regard to case, and "*.*" matches every name.
// Failures raise vb::Error with the runtime's numbers:
//   53 file not found, 58 file already exists, 70 permission denied, 76 path not found.

#include <string>

namespace win {

class FileSystemObject {
public:
    bool FileExists(const std::string& path) const;
    bool FolderExists(const std::string& path) const;

    // Creates the folder (its parent must exist; 76 otherwise). 58 when it exists.
    // Returns the created folder's path.
    std::string CreateFolder(const std::string& path) const;

    // Copies the file(s) of source (wildcards allowed) to destination. A destination that
    // ends with a separator, or a wildcard source, means "into that folder" (76 when it is
    // missing). 53 when no file matches; 58 when a target exists and overwrite is false;
    // 70 when a target is read-only or is a folder. A target is replaced only when the
    // copy is complete.
    void CopyFile(const std::string& source, const std::string& destination, bool overwrite = true) const;

    // Copies the folder with everything in it. A destination ending with a separator means
    // "into that folder"; otherwise destination is the copy's name. An existing destination
    // is merged into (58 when overwrite is false; files in it are replaced). 76 when the
    // source is missing.
    void CopyFolder(const std::string& source, const std::string& destination, bool overwrite = true) const;

    // Moves (renames) the folder. A destination ending with a separator means "into that
    // folder". 76 when the source is missing, 58 when the destination exists.
    void MoveFolder(const std::string& source, const std::string& destination) const;

    // Deletes the file(s) of spec (wildcards allowed). 53 when nothing matches; 70 for a
    // read-only file unless force.
    void DeleteFile(const std::string& spec, bool force = false) const;

    // Deletes the folder(s) of spec (wildcards allowed) with everything in them.
    // 76 when nothing matches; 70 when it holds a read-only file unless force.
    void DeleteFolder(const std::string& spec, bool force = false) const;

    // Text operations, separators "\" and "/": the path without its last component (and
    // without the separator before it), and the last component.
    std::string GetParentFolderName(const std::string& path) const;
    std::string GetFileName(const std::string& path) const;
};

// True when name matches the wildcard pattern ("*", "?"), without regard to case.
bool matchesWildcard(const std::string& name, const std::string& pattern);

}  // namespace win
