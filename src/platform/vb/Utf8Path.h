#pragma once
// The suite keeps file names as UTF-8 text; these turn such a text into a filesystem path and
// back without going through the locale's narrow encoding.

#include <filesystem>
#include <string>
#include <string_view>

namespace vb {

inline std::filesystem::path utf8Path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string utf8Text(const std::filesystem::path& p) {
    const std::u8string u = p.u8string();
    return std::string(reinterpret_cast<const char*>(u.data()), u.size());
}

}  // namespace vb
