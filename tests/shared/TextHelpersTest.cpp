// Byte-wise Shift-JIS cuts, the Null/blank helpers and IntOfString.

#include "shared/Common.h"

#include "support/CommaLocale.h"
#include "vb/Error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {

// Runs tables of inputs through Common's byte cuts, byte length, blank handling and IntOfString,
// and compares each result with the value written out in its row. The cuts go through runCut,
// which picks the function by the row's Cut kind, so one table serves three signatures. Bad
// arguments are tested apart, because they arrive as a thrown vb::Error. The IntOfString table
// runs a second time under a comma-decimal locale and must give the same results.
enum class Cut { Left, Right, Mid };

// One call and its expected result; n and length count Shift-JIS bytes, not characters.
struct CutCase {
    const char* name;
    Cut kind;
    std::string text;
    int n;                        // count (Left, Right) or start (Mid)
    // Left empty, it asks for everything from the start position on, which differs from 0, which
    // gives an empty text.
    std::optional<int> length;    // Mid only
    std::string expected;
};

std::string runCut(const CutCase& c) {
    switch (c.kind) {
    case Cut::Left: return Common::CutLeftBytes(c.text, c.n);
    case Cut::Right: return Common::CutRightBytes(c.text, c.n);
    case Cut::Mid: return Common::CutMidBytes(c.text, c.n, c.length);
    }
    // Reached only by a value outside the enumerators; it keeps every path returning a string.
    return {};
}

TEST(SharedByteCuts, CountShiftJisBytes) {
    // Mid positions start at 1, so start 3 is the lead byte of the second character: length 2
    // takes 82A2, and without a length 61 62 follow as well.
    const std::string kanaAscii = "あいab";  // 82A0 82A2 61 62
    const CutCase cases[] = {
        {"left two full-width", Cut::Left, kanaAscii, 4, {}, "あい"},
        {"left all and beyond", Cut::Left, kanaAscii, 100, {}, kanaAscii},
        {"left nothing", Cut::Left, kanaAscii, 0, {}, ""},
        {"left into ascii", Cut::Left, kanaAscii, 5, {}, "あいa"},
        {"right ten of a 12-byte benchmark number", Cut::Right, "交9876543210", 10, {}, "9876543210"},
        {"right more than there is", Cut::Right, "ab", 10, {}, "ab"},
        {"right nothing", Cut::Right, kanaAscii, 0, {}, ""},
        {"right two ascii", Cut::Right, kanaAscii, 2, {}, "ab"},
        {"mid to the end", Cut::Mid, kanaAscii, 3, {}, "いab"},
        {"mid one character", Cut::Mid, kanaAscii, 3, 2, "い"},
        {"mid one ascii", Cut::Mid, kanaAscii, 5, 1, "a"},
        {"mid length beyond the end", Cut::Mid, kanaAscii, 5, 99, "ab"},
        {"mid start beyond the end", Cut::Mid, kanaAscii, 9, {}, ""},
        {"mid zero length", Cut::Mid, kanaAscii, 1, 0, ""},
        {"mid of half-width kana", Cut::Mid, "ｱｲｳ", 2, 1, "ｲ"},
    };
    for (const auto& c : cases) EXPECT_EQ(runCut(c), c.expected) << c.name;
}

TEST(SharedByteCuts, SplitDoubleByteCharacterKeepsTheWholeFirstOne) {
    // Three bytes of "あいab": the first character whole, then whatever the lone lead
    // byte of the second decodes to; never the second character itself.
    const std::string cut = Common::CutLeftBytes("あいab", 3);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(cut.rfind("あ", 0), 0u);
    EXPECT_EQ(cut.find("い"), std::string::npos);
    // The last three bytes are A2 61 62. The trail byte A2 has lost its lead byte, so what it
    // turns into is left open and only "ab" is required.
    const std::string right = Common::CutRightBytes("あいab", 3);
    EXPECT_EQ(right.find("い"), std::string::npos);
    EXPECT_NE(right.find("ab"), std::string::npos);
}

TEST(SharedByteCuts, NegativeCountOrStartBelowOneIsInvalidArgument) {
    // Turns a thrown vb::Error into its number so that it can be compared; an exception of another
    // type passes through and fails the test.
    auto number = [](auto f) {
        try {
            f();
        } catch (const vb::Error& e) {
            return e.Number;
        }
        // Zero stands for no error, so a call that wrongly succeeds shows as 0 against 5. The L
        // suffix matches the type of e.Number, as both returns of the lambda must deduce the same
        // type.
        return 0L;
    };
    EXPECT_EQ(number([] { Common::CutLeftBytes("ab", -1); }), 5);
    EXPECT_EQ(number([] { Common::CutRightBytes("ab", -1); }), 5);
    EXPECT_EQ(number([] { Common::CutMidBytes("ab", 0); }), 5);
    EXPECT_EQ(number([] { Common::CutMidBytes("ab", 1, -1); }), 5);
}

// For example, "測量ｶﾅ1" is 2 × 2 for the full-width characters, 2 × 1 for the half-width kana and 1
// for the digit, 7 in all.
TEST(SharedByteLength, FullWidthCountsTwoHalfWidthOne) {
    const struct {
        std::string text;
        int bytes;
    } cases[] = {{"ｱｲ12", 4}, {"あい", 4}, {"", 0}, {"abc", 3}, {"測量ｶﾅ1", 7}, {"　", 2},
                   // JIS forms typed by input methods are full-width characters too.
                   {"1〜2", 4}, {"−5", 3}};
    for (const auto& c : cases) EXPECT_EQ(Common::ByteLength(c.text), c.bytes) << c.text;
}

// One input with the result expected from each of the four helpers, so that their differences can
// be read along a row.
struct BlankCase {
    const char* name;
    vb::Variant value;
    std::string trimOrEmpty;
    std::string trimOrZero;
    std::string nullToSpace;
    // A Variant because a value that isn't blank comes back as it was, number or text, with its
    // outer blanks: " 12.5 " stays " 12.5 ".
    vb::Variant emptyToNull;
};

// NullToSpace replaces only Null, uninitialised and empty values, so two blanks stay two, while
// the other three helpers treat blank-only text as empty.
TEST(SharedBlankHelpers, NullEmptyAndBlankValues) {
    const BlankCase cases[] = {
        {"Null", vb::Null, "", "0", " ", vb::Null},
        {"uninitialised", vb::Variant(), "", "0", " ", vb::Null},
        {"empty text", std::string(), "", "0", " ", vb::Null},
        {"one blank", " ", "", "0", " ", vb::Null},
        {"two blanks", "  ", "", "0", "  ", vb::Null},
        {"three blanks", "   ", "", "0", "   ", vb::Null},
        {"number text with blanks", " 12.5 ", "12.5", "12.5", " 12.5 ", " 12.5 "},
        {"number 0", 0, "0", "0", "0", 0},
        {"double 12", 12.0, "12", "12", "12", 12.0},
        {"full-width blank is no blank", "　", "　", "　", "　", "　"},
        {"inner blanks stay", " a b ", "a b", "a b", " a b ", " a b "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Common::TrimOrEmpty(c.value), c.trimOrEmpty) << c.name;
        EXPECT_EQ(Common::TrimOrZero(c.value), c.trimOrZero) << c.name;
        EXPECT_EQ(Common::NullToSpace(c.value), c.nullToSpace) << c.name;
        EXPECT_EQ(Common::EmptyToNull(c.value), c.emptyToNull) << c.name;
    }
}

// In binary, 0.00015 * 10000 + 0.5 lands just under 2; written with fifteen digits it reads 2, so
// the floor gives 2 instead of 1. A real fraction such as 2.99999 survives the rounding and still
// gives 2, and -2.5 goes down to -3, not towards zero.
TEST(SharedIntOfString, FloorOfTheFifteenDigitText) {
    const struct {
        const char* name;
        double x;
        double expected;
    } cases[] = {
        {"noise below 2", 0.00015 * 10000 + 0.5, 2},
        {"exact half stays", 0.1235 * 10000 + 0.5, 1235},
        {"noise below 3", 2.9999999999999996, 3},
        {"negative half", -2.5, -3},
        {"negative noise", -0.00015 * 10000 + 0.5, -1},
        {"zero", 0, 0},
        {"whole number", 7, 7},
        {"large", 1e20, 1e20},
        {"just below a unit stays below", 2.99999, 2},
    };
    // The plain floor really would lose a unit in the first case.
    ASSERT_EQ(std::floor(0.00015 * 10000 + 0.5), 1);
    for (const auto& c : cases) EXPECT_EQ(Common::IntOfString(c.x), c.expected) << c.name;
    // The same under a comma-decimal locale, taken while this binary's QApplication exists.
    testsupport::CommaDecimalLocale comma;
    // Skipping only here means that the first pass over the table has already been checked on
    // machines without such a locale.
    if (!comma.active()) GTEST_SKIP() << "no comma-decimal locale installed (scripts/deps.sh makes de_DE.UTF-8)";
    // Repeated because the value passes through text: a decimal comma on one side and a point on
    // the other would cut the number short.
    for (const auto& c : cases) EXPECT_EQ(Common::IntOfString(c.x), c.expected) << c.name << " under " << comma.name();
}

}  // namespace
