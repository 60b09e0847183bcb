#include "vb/Blanks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TrimCase {
    const char* name;
    std::string text;
    std::string blanksOnly;  // trimmed of the blank (the default)
    std::string whiteSpace;  // trimmed of blanks, tabs and line ends
};

const TrimCase kTrimCases[] = {
    {"Empty", "", "", ""},
    {"BlanksOnly", "   ", "", ""},
    {"BothEnds", "  a b  ", "a b", "a b"},
    {"InnerBlanksKept", "a  b", "a  b", "a  b"},
    // The full-width blank is text, not a blank, for every trim.
    {"FullWidthBlankKept", "\u3000a\u3000", "\u3000a\u3000", "\u3000a\u3000"},
    {"FullWidthInsideBlanks", " \u3000 ", "\u3000", "\u3000"},
    // Tabs and line ends go only when asked for.
    {"TabsKeptByDefault", "\ta\t", "\ta\t", "a"},
    {"TabBetweenBlanks", " \t a \t ", "\t a \t", "a"},
    {"LineEnds", "a\r\n", "a\r\n", "a"},
    {"MultiByteEdges", " あ ", "あ", "あ"},
};

class Trimmed : public testing::TestWithParam<TrimCase> {};

TEST_P(Trimmed, RemovesOnlyTheBlanksAsked) {
    const TrimCase& c = GetParam();
    EXPECT_EQ(vb::trimmed(c.text), c.blanksOnly);
    EXPECT_EQ(vb::trimmedView(c.text), c.blanksOnly);
    EXPECT_EQ(vb::trimmed(std::string_view(c.text)), c.blanksOnly);
    EXPECT_EQ(vb::trimmed(c.text.c_str()), c.blanksOnly);
    EXPECT_EQ(vb::trimmed(c.text, vb::kWhiteSpace), c.whiteSpace);
    // As a value: a text trims as the text does.
    EXPECT_EQ(vb::trimmed(vb::Variant(c.text)), c.blanksOnly);
    // Blank exactly when the default trim leaves nothing.
    EXPECT_EQ(vb::isBlank(c.text), c.blanksOnly.empty());
}

INSTANTIATE_TEST_SUITE_P(VbBlanks, Trimmed, testing::ValuesIn(kTrimCases),
                         [](const testing::TestParamInfo<TrimCase>& i) { return std::string(i.param.name); });

TEST(VbBlanks, ValuesTrimAsTheirText) {
    EXPECT_EQ(vb::trimmed(vb::Null), "");  // no error 94
    EXPECT_EQ(vb::trimmed(vb::Variant()), "");
    EXPECT_EQ(vb::trimmed(vb::Variant(12.5)), "12.5");
    EXPECT_EQ(vb::trimmed(vb::Variant(-3)), "-3");
    EXPECT_EQ(vb::trimmed(vb::Variant(true)), "True");
}

TEST(VbBlanks, TheViewPointsIntoTheText) {
    const std::string s = "  ab ";
    const std::string_view v = vb::trimmedView(s);
    EXPECT_EQ(v.data(), s.data() + 2);
    EXPECT_EQ(v.size(), 2u);
}

TEST(VbBlanks, EmptyToNullStoresNullForBlankTextsOnly) {
    EXPECT_TRUE(vb::emptyToNull("").isNull());
    EXPECT_TRUE(vb::emptyToNull("    ").isNull());
    // What is not a blank stays, untrimmed: a tab, the full-width blank, a padded text.
    for (const std::string s : {"\t", "\u3000", " a ", "0"}) {
        const vb::Variant v = vb::emptyToNull(s);
        ASSERT_TRUE(v.isString()) << s;
        EXPECT_EQ(v.str(), s);
    }
}

}  // namespace
