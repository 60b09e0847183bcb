#pragma once
// Files for the backup tests: paths given as UTF-8 text, and a file's whole bytes.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace backup::test {

inline std::filesystem::path P(const std::string& s) { return std::filesystem::path(std::u8string(s.begin(), s.end())); }

inline std::string readBytes(const std::string& path) {
    std::ifstream in(P(path), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Writes a file whole, making its folder first.
inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(P(path).parent_path());
    std::ofstream(P(path), std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace backup::test
