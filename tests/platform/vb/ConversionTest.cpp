/*
 * Checks how vb values turn into texts, numbers, Booleans and dates, and which error numbers come
 * back when they can't. Each test walks a table of inputs and expected results and uses EXPECT
 * checks, so one wrong row doesn't stop the rows after it. Failing input goes through
 * errorNumberOf, which runs a callable and yields the number to compare, while the last two tests
 * catch vb::Error themselves to read its text. The rows hold Variants where the type of the input
 * matters, as Empty, Null, a Single or a date takes a path of its own. No state passes from one
 * test to the next.
 */
#include "VbTestUtil.h"

#include "vb/Conversion.h"
#include "vb/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using vb::Variant;

namespace {

struct TextCase {
    Variant value;
    const char* expected;
};

// Fifteen significant digits hide binary noise: 0.1 + 0.2 is stored as 0.30000000000000004 and
// shows as 0.3. 999999999999999 still fits in fifteen digits, but 1e15 needs sixteen and takes the
// exponent form. On the small side 0.0001 stays plain and 0.00001 becomes 1E-05. A Single gets
// only seven digits, so 12345678 shows as 1.234568E+07.
TEST(VbConversion, CStrUsesFifteenDigitsAndTheExponentFormWhereTheRuntimeSwitches) {
    const TextCase cases[] = {
        {0.0, "0"},
        {12.0, "12"},
        {-1.5, "-1.5"},
        {0.5, "0.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.9999999999999996, "3"},
        {123456789012345.0, "123456789012345"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E+15"},
        {1e16, "1E+16"},
        {-1.5e16, "-1.5E+16"},
        {0.0001, "0.0001"},
        {0.000123, "0.000123"},
        {0.00001, "1E-05"},
        {0.0000123, "1.23E-05"},
        {1e100, "1E+100"},
        {1.5e-300, "1.5E-300"},
        {0.00015 * 10000 + 0.5, "2"},
        {0.1235 * 10000 + 0.5, "1235.5"},
        {Variant(0.1f), "0.1"},
        {Variant(1234567.0f), "1234567"},
        {Variant(12345678.0f), "1.234568E+07"},
        {Variant(std::int16_t(-7)), "-7"},
        {Variant(std::uint8_t(200)), "200"},
        {Variant(123456), "123456"},
        {true, "True"},
        {false, "False"},
        {Variant(), ""},
        {"text", "text"},
    };
    for (const auto& c : cases) EXPECT_EQ(vb::CStr(c.value), c.expected) << c.expected;
    // Null has no text and raises 94, unlike Empty, which gives an empty text in the table above.
    EXPECT_EQ(errorNumberOf([] { vb::CStr(vb::Null); }), 94);
}

// The whole part of a serial counts days from 1899/12/30 and the fraction is the time of day. A
// time of midnight is left out, and so is day 0, but 0.0 itself still shows 0:00:00. In -1.25 only
// the day is negative: day -1 is 1899/12/29, and the .25 counts forward from midnight to 6:00:00.
TEST(VbConversion, CStrOfDatesShowsTheJapaneseShortForms) {
    const TextCase cases[] = {
        {Variant::date(45296.0), "2024/01/05"},
        {Variant::date(45296.0 + (13 * 3600 + 4 * 60 + 5) / 86400.0), "2024/01/05 13:04:05"},
        {Variant::date((13 * 3600 + 4 * 60 + 5) / 86400.0), "13:04:05"},
        {Variant::date((9 * 3600 + 5 * 60) / 86400.0), "9:05:00"},
        {Variant::date(0.0), "0:00:00"},
        {Variant::date(1.0), "1899/12/31"},
        {Variant::date(-1.25), "1899/12/29 6:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(vb::CStr(c.value), c.expected);
}

// The blank stands where a minus sign would, so 5 and -5 get equally long texts. Only a zero
// before the decimal point goes, so 0.0 keeps its digit, and a value that is already text comes
// back without a blank.
TEST(VbConversion, StrPutsABlankBeforeNonNegativeNumbersAndDropsTheLeadingZero) {
    const TextCase cases[] = {
        {5, " 5"}, {-5, "-5"}, {0.5, " .5"}, {-0.25, "-.25"}, {0.0, " 0"}, {1e16, " 1E+16"}, {"ab", "ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(vb::Str(c.value), c.expected) << c.expected;
}

struct ValCase {
    const char* text;
    double expected;
};

// Blanks, tabs and line feeds are skipped even between digits, so "- 1 2 . 5" is -12.5, but a
// carriage return ends the number. Reading stops without an error at the first character that
// doesn't fit: "1,000" is 1, and "1e" drops its unfinished exponent. Hex digits that fill 16 or 32
// bits are read as signed, so &HFFFF is -1 while &H10000 is 65536.
TEST(VbConversion, ValReadsTheLeadingNumber) {
    const ValCase cases[] = {
        {"", 0},          {"abc", 0},       {"12abc", 12},      {"  12 34 ", 1234}, {"\t-3\n", -3},
        {"1e3", 1000},    {"1E-2", 0.01},   {"1d2", 100},       {"1e", 1},          {"1e+", 1},
        {"&H1F", 31},     {"&hff", 255},    {"&HFFFF", -1},     {"&H8000", -32768}, {"&H10000", 65536},
        {"&HFFFFFFFF", -1}, {"&O17", 15},   {"&H", 0},          {"1,000", 1},       {"-.5", -0.5},
        {".5", 0.5},      {"+5", 5},        {"--5", 0},         {"1.2.3", 1.2},     {"12-5", 12},
        {"１２", 0},      {"1２", 1},       {"- 1 2 . 5", -12.5}, {"\r12", 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(vb::Val(c.text), c.expected) << c.text;
    // Text that doesn't fit gives 0, but a well-formed number beyond the range of a double is an
    // overflow.
    EXPECT_EQ(errorNumberOf([] { vb::Val("1e400"); }), 6);
    EXPECT_EQ(errorNumberOf([] { vb::Val(vb::Null); }), 94);
    EXPECT_DOUBLE_EQ(vb::Val(Variant(2.5)), 2.5);
}

struct IntCase {
    Variant value;
    long expected;  // the result, or the error number when raises is set
    // Tells results from error numbers, since a 6 or 13 in expected could be either. Rows that
    // give a result leave it out.
    bool raises = false;
};

// The range is checked after rounding: 32767.4 becomes 32767 and passes, while 32767.5 goes to the
// even 32768 and overflows. At the lower end -32768.5 rounds to the even -32768 and fits, but
// -32768.51 becomes -32769. Texts round the same way, True is -1, and the date overflows because
// its serial 45296 is too big for 16 bits.
TEST(VbConversion, CIntRoundsHalfToEvenAndChecksSixteenBits) {
    const IntCase cases[] = {
        {0.5, 0},          {1.5, 2},          {2.5, 2},         {3.5, 4},          {-0.5, 0},
        {-1.5, -2},        {-2.5, -2},        {2.4999, 2},      {2.5001, 3},       {32767.4, 32767},
        {32767.5, 6, true}, {-32768.5, -32768}, {-32768.51, 6, true}, {40000, 6, true}, {"12.5", 12},
        {" 13.5 ", 14},    {"1,234", 1234},   {"&H10", 16},     {"1e2", 100},      {"abc", 13, true},
        {"", 13, true},    {"１２", 13, true}, {true, -1},      {Variant(), 0},    {vb::Null, 94, true},
        {Variant::date(45296.0), 6, true},
    };
    for (const auto& c : cases) {
        // CStr raises 94 for Null, so it couldn't describe the Null row in a failure message here.
        if (c.raises) EXPECT_EQ(errorNumberOf([&] { vb::CInt(c.value); }), c.expected) << vb::Format(c.value);
        else EXPECT_EQ(vb::CInt(c.value), c.expected) << vb::CStr(c.value);
    }
}

// The same order of rounding and checking at 32 bits: 2147483647.5 rounds to 2147483648 and
// overflows, while -2147483648.5 rounds to the even -2147483648 and fits. The date that is too big
// for CInt fits here, and its half day rounds down to the even 45296.
TEST(VbConversion, CLngRoundsHalfToEvenAndChecksThirtyTwoBits) {
    const IntCase cases[] = {
        {2147483646.5, 2147483646}, {2147483647.4, 2147483647}, {2147483647.5, 6, true},
        {-2147483648.5, -2147483648L}, {-2147483649.0, 6, true}, {"2.5", 2}, {"x", 13, true},
        {Variant::date(45296.5), 45296},
    };
    for (const auto& c : cases) {
        if (c.raises) EXPECT_EQ(errorNumberOf([&] { vb::CLng(c.value); }), c.expected);
        else EXPECT_EQ(vb::CLng(c.value), c.expected);
    }
}

TEST(VbConversion, CDblAndCBoolReadTextsOrRaiseTypeMismatch) {
    EXPECT_DOUBLE_EQ(vb::CDbl(" -1,234.5 "), -1234.5);
    // Parentheses mark a negative amount.
    EXPECT_DOUBLE_EQ(vb::CDbl("(5)"), -5);
    EXPECT_DOUBLE_EQ(vb::CDbl("1.5E+3"), 1500);
    // Unlike Val, which reads 12 from "12abc", CDbl must be able to use the whole text.
    EXPECT_EQ(errorNumberOf([] { vb::CDbl("12a"); }), 13);
    EXPECT_EQ(errorNumberOf([] { vb::CDbl("1e999"); }), 6);
    EXPECT_TRUE(vb::CBool("True"));
    EXPECT_TRUE(vb::CBool(" true "));
    EXPECT_FALSE(vb::CBool("FALSE"));
    EXPECT_TRUE(vb::CBool("-1"));
    EXPECT_FALSE(vb::CBool(0.0));
    // A fraction isn't rounded first, or 0.1 would become 0 and count as False.
    EXPECT_TRUE(vb::CBool(0.1));
    EXPECT_EQ(errorNumberOf([] { vb::CBool("yes"); }), 13);
}

struct RoundCase {
    double value;
    int digits;
    double expected;
};

// Only values that binary holds exactly can be true ties: 0.125 goes to 0.12 and 0.375 to 0.38,
// each time to the even digit. 2.675 is stored slightly below its decimal form, so it is no tie
// and gives 2.67, and 1.005 gives 1 for the same reason.
TEST(VbConversion, RoundIsHalfToEvenOnTheBinaryValue) {
    const RoundCase cases[] = {
        {2.5, 0, 2},       {3.5, 0, 4},       {-2.5, 0, -2},     {0.5, 0, 0},    {1.5, 0, 2},
        {0.125, 2, 0.12},  {0.375, 2, 0.38},  {2.675, 2, 2.67},  {1.005, 2, 1},  {1.0 / 3 * 100, 2, 33.33},
        {12.5, 2, 12.5},   {-0.0001, 2, 0},   {123.456, 1, 123.5}, {2.5, 1, 2.5},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(vb::Round(c.value, c.digits), c.expected) << c.value << "," << c.digits;
    EXPECT_EQ(errorNumberOf([] { vb::Round(1.0, -1); }), 5);
    // Int goes down to the next lower whole number and Fix cuts the fraction off, so they differ
    // only below zero.
    EXPECT_DOUBLE_EQ(vb::Int(-2.5), -3);
    EXPECT_DOUBLE_EQ(vb::Fix(-2.5), -2);
    EXPECT_DOUBLE_EQ(vb::Int(2.9), 2);
}

// Stricter than Val: "1 2", "1e" and "&H" are refused though Val returns a number for them. Empty
// counts as numeric but an empty text doesn't, and a date is refused although it holds a serial.
TEST(VbConversion, IsNumericAcceptsWhatCDblReads) {
    const std::pair<Variant, bool> cases[] = {
        {" 12 ", true},  {"-1.5", true},   {"+3", true},    {"1,234.5", true}, {"1e5", true},
        {"1.5E-3", true}, {"&H1F", true},  {".5", true},    {"(5)", true},     {"", false},
        {" ", false},    {"abc", false},   {"12a", false},  {".", false},      {"-", false},
        {"1e", false},   {"&H", false},    {"1 2", false},  {",5", false},     {Variant(), true},
        {vb::Null, false}, {3.0, true},    {true, true},    {Variant::date(1.0), false},
    };
    for (const auto& [v, expected] : cases) EXPECT_EQ(vb::IsNumeric(v), expected) << vb::Format(v);
}

// A time without a date falls on day 0, so "13:04" is only a fraction, and the two-digit year 24
// means 2024.
TEST(VbConversion, CDateAndIsDateReadTheDateTexts) {
    const std::pair<const char*, double> dates[] = {
        {"2024/01/05", 45296.0},
        {"2024-1-5", 45296.0},
        {" 2024/1/5 ", 45296.0},
        {"24/1/5", 45296.0},
        {"2024年1月5日", 45296.0},
        {"2024/01/05 13:04:05", 45296.0 + (13 * 3600 + 4 * 60 + 5) / 86400.0},
        {"2024/01/05 13:04", 45296.0 + (13 * 3600 + 4 * 60) / 86400.0},
        {"13:04", (13 * 3600 + 4 * 60) / 86400.0},
        {"2024/02/29", 45351.0},
    };
    for (const auto& [text, serial] : dates) {
        EXPECT_TRUE(vb::IsDate(text)) << text;
        EXPECT_NEAR(vb::CDate(text).dateSerial(), serial, 1e-9) << text;
    }
    // IsDate and CDate must agree on each text, so that code may ask IsDate first and then convert
    // without an error.
    for (const char* bad : {"abc", "", "2023/02/29", "2024/13/01", "20240105", "25:00", "2024/01/05x", "12.5"}) {
        EXPECT_FALSE(vb::IsDate(bad)) << bad;
        EXPECT_EQ(errorNumberOf([&] { vb::CDate(bad); }), 13) << bad;
    }
    // IsDate says no to a plain number, yet CDate takes one as a serial.
    EXPECT_FALSE(vb::IsDate(45296.0));
    EXPECT_DOUBLE_EQ(vb::CDate(45296.5).dateSerial(), 45296.5);
    EXPECT_EQ(errorNumberOf([] { vb::CDate(vb::Null); }), 94);
}

// A number without a text of its own, such as 99999, gets the general application-defined text.
// Raising by number alone must put the same text into Description.
TEST(VbConversion, ErrorTextsAreTheJapaneseSystemTexts) {
    const struct {
        long number;
        const char* text;
    } cases[] = {
        {5, "プロシージャの呼び出し、または引数が不正です。"},
        {6, "オーバーフローしました。"},
        {9, "インデックスが有効範囲にありません。"},
        {13, "型が一致しません。"},
        {53, "ファイルが見つかりません。"},
        {58, "既に同名のファイルが存在しています。"},
        {62, "ファイルにこれ以上データがありません。"},
        {70, "書き込みできません。"},
        {75, "パス名が無効です。"},
        {76, "パスが見つかりません。"},
        {3021, "カレント レコードがありません。"},
        {3260, "現在ロックされているため、更新できませんでした。"},
        {3265, "このコレクションには項目がありません。"},
        {99999, "アプリケーション定義またはオブジェクト定義のエラーです。"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vb::errorText(c.number), c.text) << c.number;
        try {
            vb::raise(c.number);
            // Reached only if raise returns; without it a raise that did nothing would pass
            // unnoticed.
            ADD_FAILURE() << c.number;
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number, c.number);
            EXPECT_EQ(e.Description, c.text);
        }
    }
}

// An English text of the platform becomes the Japanese one with its names and values kept;
// the program's own texts stay as they are.
TEST(VbConversion, PlatformTextsBecomeJapaneseWithTheirValues) {
    // Number and text must match together: "Path not found" is translated for 76 but kept for 53.
    // The path with an apostrophe in it shows that a quoted value doesn't end at the first quote
    // mark.
    const struct {
        long number;
        const char* english;
        const char* japanese;
    } cases[] = {
        {76, "Path not found", "パスが見つかりません。"},
        {3024, "Could not find file '/tmp/it's here/RAVOBASE.mdb'.",
         "ファイル '/tmp/it's here/RAVOBASE.mdb' が見つかりませんでした。"},
        {3061, "Too few parameters. Expected 2.", "パラメータが少なすぎます。2 を指定してください。"},
        {3375, "Table 'EditData' already has an index named 'PrimaryKey'.",
         "テーブル 'EditData' には既に 'PrimaryKey' という名前のインデックスがあります。"},
        {3380, "Field '水準点種別' already exists in table 'EditTextData'.",
         "フィールド '水準点種別' はテーブル 'EditTextData' に既に存在します。"},
        {3293, "Syntax error in ALTER TABLE statement.", "ALTER TABLE ステートメントの構文エラーです。"},
        {3260, "Could not update; currently locked.", "現在ロックされているため、更新できませんでした。"},
        {383, "'Text' property is read-only", "'Text' プロパティは読み取り専用です。"},
        {3043, "Disk or network error reading '/ジョブ/A/RAVOBASE.mdb'.",
         "'/ジョブ/A/RAVOBASE.mdb' の読み込み中にディスクまたはネットワークのエラーが発生しました。"},
        // Not the platform's text for that number: kept.
        {3024, "Could not find file", "Could not find file"},
        {53, "Path not found", "Path not found"},
        {5, "Invalid job id 'A/'", "Invalid job id 'A/'"},
        {13, "型が一致しません。", "型が一致しません。"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vb::localDescription(c.number, c.english), c.japanese) << c.number << " " << c.english;
        try {
            // Raising with an English text has to translate it as well, so handlers see the
            // Japanese one.
            vb::raise(c.number, c.english);
            ADD_FAILURE() << c.number;
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Description, c.japanese);
        }
    }
}

}  // namespace
