#pragma once
// The check of what the first page of a sheet prints over something else (sheet::pageOverlaps):
// nothing, or a finding that names what a case looks for.

#include "sheet/Render.h"
#include "sheet/Sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

// `wanted` empty: the first page of `report` has nothing printed over something else;
// otherwise one of its findings holds `wanted`.
inline void expectFirstPageOverlaps(sheet::Worksheet& report, const std::string& wanted) {
    const std::vector<std::string> found = sheet::pageOverlaps(sheet::paginate(report).at(0));
    std::string all;
    for (const std::string& f : found) all += "\n  " + f;
    if (wanted.empty()) {
        EXPECT_TRUE(found.empty()) << all;
    } else {
        ASSERT_FALSE(found.empty()) << "looked for: " << wanted;
        EXPECT_NE(all.find(wanted), std::string::npos) << "looked for: " << wanted << "\nfound:" << all;
    }
}

}  // namespace testsupport
