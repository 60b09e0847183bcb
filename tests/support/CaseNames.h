#pragma once
// Readable, stable names for the cases of parameterised tests (gtest name generators).
// Without a generator a case is named by its index, or by CTest after the raw bytes of
// its value, which change between runs.

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <string_view>

namespace testsupport {

// The ASCII letters and digits of a text; every other run of characters becomes one '_'.
inline std::string nameOf(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        const bool keep = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (keep) out += static_cast<char>(c);
        else if (!out.empty() && out.back() != '_') out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

// "<index>_<part>_<part>…": unique through the index, readable through the parts
// ("<index>_empty" when the parts hold no letter or digit).
template <class... Parts>
std::string caseName(std::size_t index, const Parts&... parts) {
    std::ostringstream text;
    ((text << ' ' << parts), ...);
    const std::string rest = nameOf(text.str());
    return std::to_string(index) + "_" + (rest.empty() ? std::string("empty") : rest);
}

// Generator for parameters that carry their own `name`.
struct ByNameMember {
    template <class P>
    std::string operator()(const ::testing::TestParamInfo<P>& info) const {
        return nameOf(info.param.name);
    }
};

}  // namespace testsupport
