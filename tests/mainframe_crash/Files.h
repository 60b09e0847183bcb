#pragma once
// Small file helpers of the main frame's crash tests: UTF-8 paths, a file's first line, plain
// text written as is, and line lists in the suite's own text files (Shift-JIS, CR LF).

#include "vb/TextFile.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace crash_files {

inline std::filesystem::path P(const std::string& s) { return std::filesystem::path(std::u8string(s.begin(), s.end())); }

inline std::string readLine(const std::string& path) {
    std::ifstream in(P(path));
    std::string s;
    std::getline(in, s);
    return s;
}

inline void writeText(const std::string& path, const std::string& text) { std::ofstream(P(path)) << text; }

inline void writeList(const std::string& file, const std::vector<std::string>& lines) {
    vb::TextFile t;
    t.openOutput(file);
    for (const auto& l : lines) t.print(l);
    t.close();
}

}  // namespace crash_files
