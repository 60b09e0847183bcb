#pragma once
// File functions of the runtime. Paths are UTF-8 with the platform's separator.
// Errors as the runtime numbers them: 53 file not found, 58 file already exists,
// 70 permission denied, 75 path/file access error, 76 path not found.

#include "vb/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vb {

// Attribute bits of Dir.
inline constexpr int vbNormal = 0;
inline constexpr int vbDirectory = 16;

// First name (without its folder) matching the pattern's last part (* and ?,
// letter case ignored), or "" when none matches. With vbDirectory folders match
// too, "." and ".." included. Dir() gives the next match of the last search, ""
// after the last; error 5 when no search was started.
std::string Dir(std::string_view pattern, int attributes = vbNormal);
std::string Dir();

std::int64_t FileLen(std::string_view path);      // 53 when missing
Variant FileDateTime(std::string_view path);      // last change, local time; 53 when missing
void Kill(std::string_view pattern);              // files only, wildcards allowed; 53 when none matches
void MkDir(std::string_view path);                // 75 when it exists, 76 when its parent is missing
void RmDir(std::string_view path);                // 76 when missing, 75 when not empty
void FileCopy(std::string_view from, std::string_view to);  // replaces the target; 53, 76
void Name(std::string_view from, std::string_view to);      // rename or move; 53, 58 when the target exists
void ChDir(std::string_view path);                // 76 when missing
std::string CurDir();

}  // namespace vb
