#pragma once
// The body of the section-parser fuzz targets: any stored lines, read by one parser (or the
// page-by-page read) on any grade. The first byte chooses the grade; a line holding "DATE"
// moves the stored date on, as a page of another day does.
#include "fieldbook/core/Parsers.h"

#include "vb/Error.h"

#include <cstdint>
#include <string>
#include <vector>

enum class ParserRun { First, Second, Pages };

inline int fuzzParser(ParserRun which, const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::int16_t tokyu = static_cast<std::int16_t>(1 + data[0] % 4);
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<fieldbook::LineRow> lines;
    int day = 1;
    std::size_t from = 0;
    while (from <= bytes.size()) {
        std::size_t end = bytes.find('\n', from);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = bytes.substr(from, end - from);
        if (line.find("DATE") != std::string::npos) ++day;
        lines.push_back({line, "2005/01/" + std::to_string(10 + day % 20)});
        from = end + 1;
    }
    {
        fieldbook::SectionGroupNo = 0;
        fieldbook::SectionRowCount = 0;
        fieldbook::SectionGrid grid;
        fieldbook::LineCursor rs{lines, 0};
        std::string date = lines.front().date;
        try {
            if (which == ParserRun::First) fieldbook::FcSaigDbOpenFirst(grid, rs, date, tokyu);
            if (which == ParserRun::Second) fieldbook::FcSaigDbOpenSecond(grid, rs, date, tokyu);
            if (which == ParserRun::Pages) fieldbook::parsePages(lines, grid, tokyu);
        } catch (const vb::Error&) {
            // A runtime error is the parsers' own report of a line they cannot read.
        }
    }
    return 0;
}
