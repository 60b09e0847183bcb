/*
 * Checks the Visual Basic style string functions and the code page 932 conversions, mostly by
 * comparing a call with a literal result. Texts go in and come out as UTF-8, while positions and
 * lengths count characters. Calls that must fail run inside a lambda handed to errorNumberOf, and
 * the number it gives is compared with 5. The conversion tests go both ways between text and
 * bytes, and one of them has several threads decode at once before the table is walked again on a
 * single thread.
 */
#include "VbTestUtil.h"

#include "vb/Sjis.h"
#include "vb/Strings.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Positions start at 1. A length past the end, or a start past it, gives what is there or an empty
// text, whereas start 0 or a negative length is error 5.
TEST(VbStrings, CutsCountCharactersNotBytes) {
    EXPECT_EQ(vb::Len("あaｱ"), 3);
    EXPECT_EQ(vb::Left("あいう", 2), "あい");
    EXPECT_EQ(vb::Left("あいう", 10), "あいう");
    EXPECT_EQ(vb::Right("あいう", 2), "いう");
    EXPECT_EQ(vb::Right("あいう", 0), "");
    EXPECT_EQ(vb::Mid("あいうえ", 2), "いうえ");
    EXPECT_EQ(vb::Mid("あいうえ", 2, 2), "いう");
    EXPECT_EQ(vb::Mid("あいうえ", 4, 9), "え");
    EXPECT_EQ(vb::Mid("abc", 4), "");
    EXPECT_EQ(vb::Mid("abc", 9, 1), "");
    EXPECT_EQ(errorNumberOf([] { vb::Mid("abc", 0); }), 5);
    EXPECT_EQ(errorNumberOf([] { vb::Mid("abc", 1, -1); }), 5);
    EXPECT_EQ(errorNumberOf([] { vb::Left("abc", -1); }), 5);
}

// ASCII texts are cut by their bytes: the same cuts as of the same letters written full-width,
// which are cut by their characters.
TEST(VbStrings, AsciiTextsCutAsTheirFullWidthTwins) {
    const auto wide = [](const std::string& ascii) {
        std::string out;
        for (char ch : ascii) {
            // The offset keeps each letter distinct and always three UTF-8 bytes long: "a" (0x61)
            // becomes U+FF41, written EF BD 81. A blank becomes U+FF00, not the ideographic blank,
            // which is enough here because the text is only cut and compared.
            const char32_t c = static_cast<char32_t>(0xFF00 + (static_cast<unsigned char>(ch) - 0x20));
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        return out;
    };
    for (const std::string text : {"", "a", "abc", "20230501", "R 1000  "}) {
        const std::string w = wide(text);
        EXPECT_EQ(vb::Len(text), vb::Len(w)) << text;
        // The longest texts have 8 characters, so 8 is an exact fit and 20 runs over. Among the
        // starts below, 9 is the first position past the end and 30 lies well beyond it.
        for (long n : {0L, 1L, 2L, 5L, 8L, 20L}) {
            EXPECT_EQ(wide(vb::Left(text, n)), vb::Left(w, n)) << text << " " << n;
            EXPECT_EQ(wide(vb::Right(text, n)), vb::Right(w, n)) << text << " " << n;
            for (long start : {1L, 2L, 3L, 8L, 9L, 30L}) {
                EXPECT_EQ(wide(vb::Mid(text, start, n)), vb::Mid(w, start, n)) << text << " " << start << " " << n;
                EXPECT_EQ(wide(vb::Mid(text, start)), vb::Mid(w, start)) << text << " " << start;
            }
        }
    }
    EXPECT_EQ(errorNumberOf([] { vb::Mid("abc", 0, 1); }), 5);
    EXPECT_EQ(errorNumberOf([] { vb::Right("abc", -1); }), 5);
}

TEST(VbStrings, InStrFindsCharacterPositions) {
    EXPECT_EQ(vb::InStr("abcabc", "c"), 3);
    // The result counts from the beginning of the text, not from the start position: searching
    // from 4 finds the second "c" at 6.
    EXPECT_EQ(vb::InStr(4, "abcabc", "c"), 6);
    EXPECT_EQ(vb::InStr(7, "abcabc", "c"), 0);
    EXPECT_EQ(vb::InStr("あいう", "う"), 3);
    EXPECT_EQ(vb::InStr("abc", "z"), 0);
    // An empty search text is found at the start position, unless the searched text is empty too,
    // which gives 0.
    EXPECT_EQ(vb::InStr("abc", ""), 1);
    EXPECT_EQ(vb::InStr(2, "abc", ""), 2);
    EXPECT_EQ(vb::InStr("", ""), 0);
    EXPECT_EQ(vb::InStr("ABC", "b"), 0);
    EXPECT_EQ(vb::InStr(1, "ABC", "b", vb::vbTextCompare), 2);
    EXPECT_EQ(errorNumberOf([] { vb::InStr(0, "abc", "a"); }), 5);
    EXPECT_EQ(vb::InStrRev("abcabc", "c"), 6);
    EXPECT_EQ(vb::InStrRev("abcabc", "c", 5), 3);
    // The start of a backward search limits where a match may end: "bc" at 2 would reach character
    // 3, past the start of 2, so nothing is found.
    EXPECT_EQ(vb::InStrRev("abcabc", "bc", 2), 0);
    EXPECT_EQ(vb::InStrRev("a\\b\\c.txt", "\\"), 4);
}

TEST(VbStrings, TrimRemovesOnlyTheAsciiBlank) {
    EXPECT_EQ(vb::Trim("  a b  "), "a b");
    // The ideographic blank is a character of its own and stays; just the ASCII blank at the end
    // goes.
    EXPECT_EQ(vb::Trim("　a　 "), "　a　");
    EXPECT_EQ(vb::Trim("\ta\t"), "\ta\t");
    EXPECT_EQ(vb::LTrim("  a "), "a ");
    EXPECT_EQ(vb::RTrim("  a "), "  a");
    EXPECT_EQ(vb::Trim("   "), "");
}

TEST(VbStrings, CaseReplaceSplitJoinAndRepeats) {
    EXPECT_EQ(vb::UCase("abcａあ"), "ABCＡあ");
    EXPECT_EQ(vb::LCase("ABCＡ"), "abcａ");
    EXPECT_EQ(vb::Replace("a-b-c", "-", "/"), "a/b/c");
    EXPECT_EQ(vb::Replace("a-b-c", "-", "", 1, 1), "ab-c");
    // A start position also drops what lies before it: from 3 on, "a-b-c" is "b-c", so the result
    // is "b+c" and not "a-b+c".
    EXPECT_EQ(vb::Replace("a-b-c", "-", "+", 3), "b+c");
    EXPECT_EQ(vb::Replace("aAa", "a", "x", 1, -1, vb::vbTextCompare), "xxx");
    EXPECT_EQ(vb::Replace("abc", "", "x"), "abc");
    EXPECT_EQ(vb::Split("a,b,,c", ","), (std::vector<std::string>{"a", "b", "", "c"}));
    // The limit counts the parts returned, and the last part keeps the rest with its separators.
    EXPECT_EQ(vb::Split("a,b,c", ",", 2), (std::vector<std::string>{"a", "b,c"}));
    EXPECT_EQ(vb::Split("abc", ","), (std::vector<std::string>{"abc"}));
    EXPECT_TRUE(vb::Split("", ",").empty());
    EXPECT_EQ(vb::Split("a b"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(vb::Join({"a", "b", "c"}, ","), "a,b,c");
    EXPECT_EQ(vb::Join({}, ","), "");
    EXPECT_EQ(vb::Space(3), "   ");
    EXPECT_EQ(vb::String(3, "あい"), "あああ");
    EXPECT_EQ(vb::String(2, 65), "AA");
    EXPECT_EQ(errorNumberOf([] { vb::String(2, ""); }), 5);
    EXPECT_EQ(errorNumberOf([] { vb::Space(-1); }), 5);
}

TEST(VbStrings, AscAndChrUseCodePage932) {
    // Double-byte codes come back as signed 16-bit numbers: "あ" is 0x82A0, or 33440, and 33440 -
    // 65536 = -32096. Single-byte codes, half-width kana included, stay positive.
    const std::pair<const char*, int> codes[] = {
        {"A", 65}, {"あ", -32096}, {"ｱ", 177}, {"ア", -31935}, {"漢", -30017}, {"①", -30912}, {"\t", 9},
    };
    for (const auto& [ch, code] : codes) {
        EXPECT_EQ(vb::Asc(ch), code) << ch;
        EXPECT_EQ(vb::Chr(code), ch) << code;
    }
    EXPECT_EQ(vb::Asc("あいう"), -32096);
    // Chr takes the unsigned form of a double-byte code as well as the negative one Asc gives.
    EXPECT_EQ(vb::Chr(0x82A0), "あ");
    EXPECT_EQ(vb::Asc("😀"), 63);
    EXPECT_EQ(errorNumberOf([] { vb::Asc(""); }), 5);
    EXPECT_EQ(errorNumberOf([] { vb::Chr(70000); }), 5);
    EXPECT_EQ(vb::AscW("あ"), 12354);
    // AscW wraps in the same way: U+FF5E is 65374, and 65374 - 65536 = -162.
    EXPECT_EQ(vb::AscW("～"), -162);
    EXPECT_EQ(vb::ChrW(12354), "あ");
    EXPECT_EQ(vb::ChrW(-162), "～");
}

struct ConvCase {
    const char* in;
    int conversion;
    const char* out;
};

TEST(VbStrings, StrConvWidthKanaAndCase) {
    // Widening joins a half-width kana with the voicing mark after it, so two characters become
    // one; "ｱﾞ" has no joined form, so its mark stays a separate character. Flags can be combined,
    // as where "ｶﾞ" is widened and turned to hiragana in one call.
    const ConvCase cases[] = {
        {"abc 123", vb::vbWide, "ａｂｃ　１２３"},
        {"0123456789", vb::vbWide, "０１２３４５６７８９"},
        {"ｶﾞｷﾞｸﾞ", vb::vbWide, "ガギグ"},
        {"ﾊﾟﾋﾟﾌﾞ", vb::vbWide, "パピブ"},
        {"ｳﾞｧｰ", vb::vbWide, "ヴァー"},
        {"ｱﾞ", vb::vbWide, "ア゛"},
        {"ﾄｳｷｭｳ", vb::vbWide, "トウキュウ"},
        {"｢ｱ｣｡､･", vb::vbWide, "「ア」。、・"},
        {"\\~'\"", vb::vbWide, "￥￣’”"},
        {"ａｂｃ　１２３", vb::vbNarrow, "abc 123"},
        {"ガギグパヴァー", vb::vbNarrow, "ｶﾞｷﾞｸﾞﾊﾟｳﾞｧｰ"},
        {"あいう漢字", vb::vbNarrow, "あいう漢字"},
        {"ひらがなカタカナ", vb::vbKatakana, "ヒラガナカタカナ"},
        {"カタカナがぎ", vb::vbHiragana, "かたかながぎ"},
        {"ｶﾞ", vb::vbWide | vb::vbHiragana, "が"},
        {"hello World", vb::vbUpperCase, "HELLO WORLD"},
        {"HELLO World", vb::vbLowerCase, "hello world"},
        {"hello wORLD", vb::vbProperCase, "Hello World"},
        {"abc", vb::vbUpperCase | vb::vbWide, "ＡＢＣ"},
    };
    for (const auto& c : cases) EXPECT_EQ(vb::StrConv(c.in, c.conversion), c.out) << c.in;
    // Flags that contradict each other are refused rather than one of them winning.
    EXPECT_EQ(errorNumberOf([] { vb::StrConv("a", vb::vbWide | vb::vbNarrow); }), 5);
    EXPECT_EQ(errorNumberOf([] { vb::StrConv("a", vb::vbKatakana | vb::vbHiragana); }), 5);
    EXPECT_EQ(errorNumberOf([] { vb::StrConv("a", 64); }), 5);
}

TEST(VbSjis, EncodesDecodesAndCountsBytes) {
    // The literal is split because a hex escape takes in every hex digit that follows: "\xA0A"
    // would be read as one escape.
    EXPECT_EQ(vb::toSjis("あA"), "\x82\xA0" "A");
    EXPECT_EQ(vb::toSjis("ｱ"), "\xB1");
    EXPECT_EQ(vb::toSjis("～"), "\x81\x60");
    EXPECT_EQ(vb::toSjis("①"), "\x87\x40");   // NEC row 13
    EXPECT_EQ(vb::toSjis("髙"), "\xFB\xFC");   // IBM extension
    EXPECT_EQ(vb::toSjis("a😀é"), "a??");      // not in the code page
    EXPECT_EQ(vb::fromSjis("\x82\xA0\x81\x60\x87\x40\xFB\xFC\xB1" "A"), "あ～①髙ｱA");
    EXPECT_EQ(vb::fromSjis("\xED\x40"), "纊");  // NEC-selected IBM extension reads too
    EXPECT_EQ(vb::toSjis("纊"), "\xFA\x5C");    // and writes as the IBM code
    EXPECT_EQ(vb::sjisLength("ｱｲ12"), 4u);
    EXPECT_EQ(vb::sjisLength("漢字"), 4u);
    // A character outside the code page counts as one byte, matching the single "?" that toSjis
    // writes for it.
    EXPECT_EQ(vb::sjisLength("a😀"), 2u);
    std::string all;
    // 0x7F is never a trail byte, which leaves 188 trail bytes for each of the 31 lead bytes.
    for (int lead = 0x81; lead <= 0x9F; ++lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail)
            if (trail != 0x7F) all += {static_cast<char>(lead), static_cast<char>(trail)};
    std::string text = vb::fromSjis(all);
    EXPECT_FALSE(text.empty());
}

// The double-byte table is read a lead byte's row at a time when first used: rows read
// by several threads at once, before anything is encoded, hold the same characters as
// once every row is read, and each character encodes back to a code of that character.
TEST(VbSjis, RowsReadOnFirstUseAgreeWithTheWholeTable) {
    // Sized before the threads start, so each thread appends to its own element without a lock and
    // no element moves.
    std::vector<std::string> seen(6);
    {
        std::vector<std::thread> readers;
        for (std::size_t t = 0; t < seen.size(); ++t)
            readers.emplace_back([&seen, t] {
                for (int lead = 0xFC; lead >= 0x81; --lead)
                    for (int trail = 0x40; trail <= 0xFC; ++trail)
                        seen[t] += vb::fromSjis(std::string{static_cast<char>(lead), static_cast<char>(trail)});
            });
        for (std::thread& r : readers) r.join();
    }
    for (const std::string& s : seen) EXPECT_EQ(s, seen[0]);
    std::string again;
    int characters = 0;
    // Same order as in the threads, since the texts are compared whole afterwards.
    for (int lead = 0xFC; lead >= 0x81; --lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const int code = lead << 8 | trail;
            again += vb::fromSjis(std::string{static_cast<char>(lead), static_cast<char>(trail)});
            const char32_t c = vb::sjisChar(code);
            if (c == 0) continue;
            ++characters;
            const int back = vb::sjisCode(c);
            ASSERT_GT(back, 0xFF) << std::hex << code;
            // The characters are compared, not the codes, because one character can have two
            // codes: 0xED40 reads as "纊", which is written back as 0xFA5C.
            EXPECT_EQ(vb::sjisChar(back), c) << std::hex << code;
        }
    EXPECT_EQ(again, seen[0]);
    EXPECT_GT(characters, 7000);  // JIS X 0208 and the NEC and IBM extensions
    EXPECT_EQ(vb::sjisChar(0x82A0), U'あ');
    EXPECT_EQ(vb::sjisChar(0xA0A0), 0u);  // no lead byte
    EXPECT_EQ(vb::sjisChar(0x8540), 0u);  // unassigned
}

TEST(VbSjis, JisFormsTakeTheCodeOfTheirCodePageTwin) {
    // Input methods here type the JIS forms; the code page holds these characters under
    // another code point, and the conversion maps them there instead of to "?".
    const struct {
        const char* text;
        const char* bytes;
    } cases[] = {
        {"〜", "\x81\x60"}, {"−", "\x81\x7C"}, {"‖", "\x81\x61"}, {"—", "\x81\x5C"},
        {"¢", "\x81\x91"}, {"£", "\x81\x92"}, {"¬", "\x81\xCA"}, {"¥", "\x5C"}, {"‾", "\x7E"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vb::toSjis(c.text), c.bytes) << c.text;
        EXPECT_EQ(vb::sjisLength(c.text), std::string(c.bytes).size()) << c.text;
    }
    // The way back gives the code page's own character: both wave forms share 0x8160, and decoding
    // can yield just one of them.
    EXPECT_EQ(vb::fromSjis(vb::toSjis("1〜2")), "1～2");
}

TEST(VbSjis, InvalidBytesDecodeWithoutLoss) {
    // A lead byte cut off at the end, a lead byte before a line feed, stray bytes.
    EXPECT_EQ(vb::fromSjis("a\x82"), "a・");
    // A line feed is below 0x40 and cannot be a trail byte, so it is kept and the lead byte alone
    // becomes "・".
    EXPECT_EQ(vb::fromSjis("\x82\nb"), "・\nb");
    // Stray single bytes each get a code point of their own, which lets the next check recover all
    // five bytes.
    EXPECT_EQ(vb::fromSjis("\x80\xA0\xFD"), "\u0080\uF8F0\uF8F1");
    EXPECT_EQ(vb::toSjis(vb::fromSjis("\x80\xA0\xFD\xFE\xFF")), "\x80\xA0\xFD\xFE\xFF");
    // Here 0x40 is a valid trail byte, so the pair is consumed together and no "@" follows the
    // "・".
    EXPECT_EQ(vb::fromSjis("\x85\x40"), "・");  // unassigned double-byte code
}

}  // namespace
