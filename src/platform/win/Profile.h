#pragma once
// Profile (ini) files, read and written in code page 932 (Shift-JIS) with lines ended by
// CR LF, following the platform's profile functions:
//
//   [section]
//   key=value
//
// Section and key names compare without regard to case and without surrounding blanks.
// A value is the text after the first "=", its surrounding blanks removed and one pair of
// matching surrounding quotes (" or ') removed. Lines beginning with ";" are comments.
// The first of several sections or keys of the same name counts.

#include <optional>
#include <string>

namespace win {

// The value of key in section of file, or defaultValue (its trailing blanks removed) when
// the file, the section or the key is missing. The result is cut to size - 1 characters,
// as a buffer of size characters with its terminator holds it; size < 1 gives "".
// Texts are UTF-8.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, int size,
                                    const std::string& file);

// Writes key=value into section of file and returns true, or false when the file cannot be
// written (read-only file, missing folder); a failed write leaves the file as it was.
// The file and the section are created when missing; an existing key gets its new value
// in place, a new key goes after the last entry of its section; the rest of the file
// (comments, order, other sections) stays as it was.
// No key (nullopt) removes the whole section; no value removes the key.
bool WritePrivateProfileString(const std::string& section, const std::optional<std::string>& key,
                               const std::optional<std::string>& value, const std::string& file);

}  // namespace win
