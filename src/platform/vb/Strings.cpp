/*
 * Carries out the VB string functions on UTF-8 text, with positions and lengths counted in
 * characters from 1. Apart from pure ASCII input and the blank trimming, which work on bytes, a
 * text is decoded to code points, cut, searched or mapped there, and encoded again. Searches that
 * take a compare mode run on folded copies, while results are cut from the unfolded text at the
 * same indexes. Asc and Chr go through the code page 932 tables, AscW and ChrW through UTF-16
 * values. Arguments out of range raise error 5, and the statements after each check rely on raise
 * not returning.
 */
#include "vb/Strings.h"

#include "vb/Error.h"
#include "vb/Sjis.h"
#include "vb/Unicode.h"

#include <QChar>

#include <algorithm>
#include <unordered_map>

namespace vb {
namespace {

using U32 = std::u32string;

U32 cps(std::string_view s) { return toCodePoints(s); }
std::string utf8(std::u32string_view s) { return fromCodePoints(s); }

// Folding used by the text compare mode: letter case, full-width ASCII and
// hiragana against katakana are not told apart.
char32_t foldText(char32_t c) {
    // A full-width "Ａ" (U+FF21) becomes "A" here and "a" below, so it equals all four forms of the
    // letter.
    if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;
    if (c >= 0x3041 && c <= 0x3096) c += 0x60;
    // QChar holds a single UTF-16 unit, so characters above U+FFFF are compared as they stand.
    if (c <= 0xFFFF) c = QChar(static_cast<char16_t>(c)).toLower().unicode();
    return c;
}

// Folding replaces each character by exactly one other, so an index found in the folded text is
// valid in the original. InStr, Replace and Split depend on this.
U32 foldIf(U32 s, int compare) {
    if (compare == vbTextCompare)
        for (auto& c : s) c = foldText(c);
    return s;
}

// Half-width katakana U+FF61..U+FF9F and their full-width forms.
constexpr char16_t kHalfToFull[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3,
    0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF,
    0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8,
    0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF,
    0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF,
    0x30F3, 0x309B, 0x309C};
constexpr char32_t kVoicedMark = 0xFF9E;
constexpr char32_t kSemiVoicedMark = 0xFF9F;

// True for a plain katakana whose voiced form is the next code point. Up to U+30C2 plain and
// voiced alternate; the small tsu at U+30C3 shifts that rhythm, so tsu, te and to are named
// singly. The ha row runs in threes: plain, voiced, semi-voiced (U+30CF, U+30D0, U+30D1).
bool takesVoicedMark(char32_t full) {
    return (full >= 0x30AB && full <= 0x30C2 && (full - 0x30AB) % 2 == 0) || full == 0x30C4 || full == 0x30C6 ||
           full == 0x30C8 || (full >= 0x30CF && full <= 0x30DB && (full - 0x30CF) % 3 == 0);
}
bool takesSemiVoicedMark(char32_t full) { return full >= 0x30CF && full <= 0x30DB && (full - 0x30CF) % 3 == 0; }

// The inverse of kHalfToFull, built once at the first call: the entry at index i belongs to U+FF61
// + i.
const std::unordered_map<char32_t, char32_t>& fullToHalf() {
    static const std::unordered_map<char32_t, char32_t> m = [] {
        std::unordered_map<char32_t, char32_t> r;
        for (char32_t i = 0; i < std::size(kHalfToFull); ++i) r[kHalfToFull[i]] = 0xFF61 + i;
        return r;
    }();
    return m;
}

// Expects U+0020 to U+007E. Most characters move by a fixed distance ("!" U+0021 to U+FF01); the
// five named ones do not, and toNarrow must list the same pairs in reverse.
char32_t asciiToWide(char32_t c) {
    switch (c) {
    case ' ': return 0x3000;
    case '"': return 0x201D;
    case '\'': return 0x2019;
    case '\\': return 0xFFE5;
    case '~': return 0xFFE3;
    default: return c + 0xFEE0;
    }
}

U32 toWide(const U32& s) {
    U32 out;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0x20 && c <= 0x7E) {
            out.push_back(asciiToWide(c));
        } else if (c >= 0xFF61 && c <= 0xFF9F) {
            char32_t full = kHalfToFull[c - 0xFF61];
            // A half-width sound mark is a character of its own, so the next one is looked at and,
            // when it fits, merged and skipped: U+FF76 U+FF9E gives U+30AB, then U+30AC. The
            // result can thus be shorter than the input. A mark that fits nothing is converted
            // alone in the next round. U+30A6 is handled apart because its voiced form, U+30F4, is
            // not its neighbour.
            char32_t next = i + 1 < s.size() ? s[i + 1] : 0;
            if (next == kVoicedMark && full == 0x30A6) { full = 0x30F4; ++i; }
            else if (next == kVoicedMark && takesVoicedMark(full)) { full += 1; ++i; }
            else if (next == kSemiVoicedMark && takesSemiVoicedMark(full)) { full += 2; ++i; }
            out.push_back(full);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

U32 toNarrow(const U32& s) {
    const auto& half = fullToHalf();
    U32 out;
    for (char32_t c : s) {
        if (c == 0x3000) { out.push_back(' '); continue; }
        if (c >= 0xFF01 && c <= 0xFF5E) { out.push_back(c - 0xFEE0); continue; }
        switch (c) {
        case 0x201D: out.push_back('"'); continue;
        case 0x2019: out.push_back('\''); continue;
        case 0xFFE5: out.push_back('\\'); continue;
        case 0xFFE3: out.push_back('~'); continue;
        default: break;
        }
        if (auto it = half.find(c); it != half.end()) { out.push_back(it->second); continue; }
        if (c == 0x30F4) { out += U32{0xFF73, kVoicedMark}; continue; }
        // Splits a voiced kana into its plain form and a mark: U+30AC gives U+FF76 U+FF9E. The
        // at() calls find their key because every kana the two tests accept is in kHalfToFull. For
        // U+0000 the unsigned subtraction wraps to a huge value, which both tests reject.
        if (takesVoicedMark(c - 1)) { out += U32{half.at(c - 1), kVoicedMark}; continue; }
        if (takesSemiVoicedMark(c - 2)) { out += U32{half.at(c - 2), kSemiVoicedMark}; continue; }
        out.push_back(c);
    }
    return out;
}

char32_t upper(char32_t c) { return c <= 0xFFFF ? QChar(static_cast<char16_t>(c)).toUpper().unicode() : c; }
char32_t lower(char32_t c) { return c <= 0xFFFF ? QChar(static_cast<char16_t>(c)).toLower().unicode() : c; }

// Works with zero-based indexes and returns -1 for no match. from0 must not be negative, since the
// cast would make it a huge position.
long find(const U32& s, const U32& f, long from0) {
    if (from0 > static_cast<long>(s.size())) return -1;
    auto pos = s.find(f, static_cast<size_t>(from0));
    return pos == U32::npos ? -1 : static_cast<long>(pos);
}

// Text of ASCII characters only: each byte is one character, and cutting the bytes gives what
// cutting the characters gives (dates, numbers, codes: most texts the programs cut).
bool ascii(std::string_view s) {
    for (unsigned char ch : s)
        if (ch >= 0x80) return false;
    return true;
}

}  // namespace

long Len(std::string_view s) {
    if (ascii(s)) return static_cast<long>(s.size());
    return static_cast<long>(cps(s).size());
}

std::string Left(std::string_view s, long length) {
    if (length < 0) raise(5);
    if (ascii(s)) return std::string(s.substr(0, static_cast<size_t>(length)));
    U32 c = cps(s);
    return utf8(std::u32string_view(c).substr(0, static_cast<size_t>(length)));
}

std::string Right(std::string_view s, long length) {
    if (length < 0) raise(5);
    // Taking the smaller of the two keeps the unsigned subtraction from wrapping: Right("abc", 5)
    // starts at 0 and returns the whole text.
    if (ascii(s)) return std::string(s.substr(s.size() - std::min(s.size(), static_cast<size_t>(length))));
    U32 c = cps(s);
    size_t n = std::min(c.size(), static_cast<size_t>(length));
    return utf8(std::u32string_view(c).substr(c.size() - n));
}

std::string Mid(std::string_view s, long start) {
    if (start < 1) raise(5);
    // The start is tested first because substr throws when its position lies past the end.
    if (ascii(s)) return static_cast<size_t>(start) > s.size() ? std::string() : std::string(s.substr(static_cast<size_t>(start - 1)));
    U32 c = cps(s);
    if (static_cast<size_t>(start) > c.size()) return {};
    return utf8(std::u32string_view(c).substr(static_cast<size_t>(start - 1)));
}

std::string Mid(std::string_view s, long start, long length) {
    if (start < 1 || length < 0) raise(5);
    if (ascii(s))
        return static_cast<size_t>(start) > s.size()
                   ? std::string()
                   : std::string(s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length)));
    U32 c = cps(s);
    if (static_cast<size_t>(start) > c.size()) return {};
    return utf8(std::u32string_view(c).substr(static_cast<size_t>(start - 1), static_cast<size_t>(length)));
}

long InStr(std::string_view s, std::string_view f, int compare) { return InStr(1, s, f, compare); }

long InStr(long start, std::string_view s, std::string_view f, int compare) {
    if (start < 1) raise(5);
    U32 c = foldIf(cps(s), compare);
    U32 t = foldIf(cps(f), compare);
    // This test comes before the one for an empty search text, so an empty text gives 0 even when
    // nothing is searched for, while InStr(2, "abc", "") gives 2.
    if (static_cast<size_t>(start) > c.size()) return 0;
    if (t.empty()) return start;
    long p = find(c, t, start - 1);
    return p < 0 ? 0 : p + 1;
}

long InStrRev(std::string_view s, std::string_view f, long start, int compare) {
    if (start == 0 || start < -1) raise(5);
    U32 c = foldIf(cps(s), compare);
    U32 t = foldIf(cps(f), compare);
    long n = static_cast<long>(c.size());
    if (start == -1) start = n;
    if (start > n) return 0;
    if (t.empty()) return start;
    // The match must end at or before start, so this is the last zero-based index where it may
    // begin. For "bc" in "abcabc" with start 5 it is 3; rfind then finds index 1 and the result is
    // 2.
    long last = start - static_cast<long>(t.size());
    if (last < 0) return 0;
    auto pos = c.rfind(t, static_cast<size_t>(last));
    return pos == U32::npos ? 0 : static_cast<long>(pos) + 1;
}

// Only U+0020 is removed; tabs and ideographic blanks stay. Searching bytes is enough, as that
// byte never occurs inside a longer UTF-8 sequence.
std::string LTrim(std::string_view s) {
    size_t a = s.find_first_not_of(' ');
    return a == std::string_view::npos ? std::string() : std::string(s.substr(a));
}

std::string RTrim(std::string_view s) {
    size_t b = s.find_last_not_of(' ');
    return b == std::string_view::npos ? std::string() : std::string(s.substr(0, b + 1));
}

std::string Trim(std::string_view s) { return LTrim(RTrim(s)); }

std::string UCase(std::string_view s) {
    U32 c = cps(s);
    for (auto& ch : c) ch = upper(ch);
    return utf8(c);
}

std::string LCase(std::string_view s) {
    U32 c = cps(s);
    for (auto& ch : c) ch = lower(ch);
    return utf8(c);
}

std::string Replace(std::string_view s, std::string_view f, std::string_view r, long start, long count, int compare) {
    if (start < 1 || count < -1) raise(5);
    U32 c = cps(s);
    if (static_cast<size_t>(start) > c.size()) return {};
    // What lies before start is missing from the result too: Replace("abcabc", "b", "x", 3) gives
    // "caxc".
    c.erase(0, static_cast<size_t>(start - 1));
    U32 t = cps(f);
    if (t.empty() || count == 0) return utf8(c);
    U32 folded = foldIf(c, compare);
    U32 tf = foldIf(t, compare);
    U32 rep = cps(r);
    U32 out;
    size_t pos = 0;
    long done = 0;
    while (count < 0 || done < count) {
        // The search resumes after the match, so inserted text is never searched itself. A search
        // text that is not empty, checked above, guarantees progress.
        size_t hit = folded.find(tf, pos);
        if (hit == U32::npos) break;
        out.append(c, pos, hit - pos);
        out += rep;
        pos = hit + t.size();
        ++done;
    }
    out.append(c, pos, U32::npos);
    return utf8(out);
}

std::vector<std::string> Split(std::string_view s, std::string_view delimiter, long limit, int compare) {
    if (limit == 0 || limit < -1) {
        if (limit == 0) return {};
        raise(5);
    }
    std::vector<std::string> out;
    if (s.empty()) return out;
    U32 c = cps(s);
    U32 d = cps(delimiter);
    if (d.empty()) return {std::string(s)};
    U32 folded = foldIf(c, compare);
    U32 df = foldIf(d, compare);
    size_t pos = 0;
    // Stops one piece short of the limit so the last piece takes the whole rest: "a,b,c" with
    // limit 2 gives "a" and "b,c".
    while (limit < 0 || static_cast<long>(out.size()) < limit - 1) {
        size_t hit = folded.find(df, pos);
        if (hit == U32::npos) break;
        out.push_back(utf8(std::u32string_view(c).substr(pos, hit - pos)));
        pos = hit + d.size();
    }
    out.push_back(utf8(std::u32string_view(c).substr(pos)));
    return out;
}

std::string Join(const std::vector<std::string>& parts, std::string_view delimiter) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += delimiter;
        out += parts[i];
    }
    return out;
}

std::string Space(long n) {
    if (n < 0) raise(5);
    return std::string(static_cast<size_t>(n), ' ');
}

std::string String(long n, std::string_view ch) {
    if (n < 0 || ch.empty()) raise(5);
    U32 c = cps(ch);
    // Only the first character of ch is repeated.
    return utf8(U32(static_cast<size_t>(n), c[0]));
}

std::string String(long n, int code) { return String(n, Chr(code)); }

std::string StrReverse(std::string_view s) {
    U32 c = cps(s);
    std::reverse(c.begin(), c.end());
    return utf8(c);
}

int Asc(std::string_view s) {
    U32 c = cps(s);
    if (c.empty()) raise(5);
    int code = sjisCode(c[0]);
    if (code < 0) code = '?';
    // Double-byte codes come back as signed 16-bit numbers, as a VB Integer holds them: 0x82A0
    // (33440) becomes -32096. Chr accepts both forms.
    return code > 0x7FFF ? code - 0x10000 : code;
}

std::string Chr(long code) {
    if (code < -32768 || code > 65535) raise(5);
    if (code < 0) code += 65536;
    char32_t c = sjisChar(static_cast<int>(code));
    // sjisChar returns 0 for a code without a character, which only code 0 itself may legitimately
    // give.
    if (c == 0 && code != 0) raise(5);
    std::string out;
    appendUtf8(out, c);
    return out;
}

int AscW(std::string_view s) {
    U32 c = cps(s);
    if (c.empty()) raise(5);
    char32_t u = c[0];
    // U+20BB7 gives 0xD842, returned below as -10174.
    if (u > 0xFFFF) u = 0xD800 + ((u - 0x10000) >> 10);  // the first UTF-16 unit
    return u > 0x7FFF ? static_cast<int>(u) - 0x10000 : static_cast<int>(u);
}

std::string ChrW(long code) {
    if (code < -32768 || code > 65535) raise(5);
    if (code < 0) code += 65536;
    std::string out;
    appendUtf8(out, static_cast<char32_t>(code));  // a lone surrogate becomes U+FFFD
    return out;
}

std::string StrConv(std::string_view s, int conversion) {
    const int known = vbProperCase | vbWide | vbNarrow | vbKatakana | vbHiragana;
    // Wide with narrow, or katakana with hiragana, contradict each other and are refused, as are
    // unknown bits.
    if ((conversion & ~known) != 0 || (conversion & (vbWide | vbNarrow)) == (vbWide | vbNarrow) ||
        (conversion & (vbKatakana | vbHiragana)) == (vbKatakana | vbHiragana))
        raise(5);
    U32 c = cps(s);
    switch (conversion & vbProperCase) {
    case vbUpperCase:
        for (auto& ch : c) ch = upper(ch);
        break;
    case vbLowerCase:
        for (auto& ch : c) ch = lower(ch);
        break;
    case vbProperCase: {
        bool wordStart = true;
        for (auto& ch : c) {
            // Only these characters end a word, so a letter after a hyphen or an apostrophe is
            // lowered: "o'neil-SMITH" becomes "O'neil-smith".
            bool sep = ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == 0 || ch == 0x3000;
            ch = wordStart ? upper(ch) : lower(ch);
            wordStart = sep;
        }
        break;
    }
    default: break;
    }
    // Widening runs before the kana steps, which know full-width kana only: with vbWide and
    // vbHiragana, U+FF76 becomes U+30AB and then U+304B.
    if (conversion & vbWide) c = toWide(c);
    if (conversion & vbNarrow) c = toNarrow(c);
    if (conversion & vbKatakana)
        for (auto& ch : c)
            if ((ch >= 0x3041 && ch <= 0x3094) || ch == 0x309D || ch == 0x309E) ch += 0x60;
    if (conversion & vbHiragana)
        for (auto& ch : c)
            if ((ch >= 0x30A1 && ch <= 0x30F4) || ch == 0x30FD || ch == 0x30FE) ch -= 0x60;
    return utf8(c);
}

}  // namespace vb
