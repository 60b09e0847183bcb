#include "fieldbook/core/Listing.h"

#include "fieldbook/core/Text.h"

#include "vb/CalendarDate.h"
#include "vb/Error.h"
#include "vb/Sjis.h"
#include "vb/Unicode.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fieldbook {

namespace {

std::string lineNo(std::size_t i) { return std::to_string(i + 1) + "行目"; }

std::string pageName(const ListingPage& p) {
    return "頁 " + std::to_string(p.page) + "（" + lineNo(p.head) + "から）";
}

// At most n bytes of s from pos, ending on a whole character.
std::string cutText(const std::string& s, std::size_t pos, std::size_t n) {
    std::size_t end = std::min(s.size(), pos + n);
    while (end > pos && end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return s.substr(pos, end - pos);
}

// The number after "PAGE" of a page head: blanks, "=", blanks, then digits that end the
// line or stand before a blank. False, with what stands there in shown, when it is no
// whole number of 0 to 32767.
bool pageNumber(const std::string& line, std::int16_t& page, std::string& shown) {
    std::size_t i = line.find("PAGE");
    i += 4;
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size() || line[i] != '=') {
        shown = cutText(line, line.find("PAGE"), 12);
        return false;
    }
    ++i;
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t from = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    std::size_t stop = i;
    while (stop < line.size() && line[stop] != ' ') ++stop;
    shown = cutText(line, from, std::min<std::size_t>(stop - from, 12));
    if (i == from || i != stop || i - from > 5) return false;
    const long v = std::stol(line.substr(from, i - from));
    if (v > 32767) return false;
    page = static_cast<std::int16_t>(v);
    return true;
}

bool dateKey(const std::string& line, std::int16_t layout) {
    return line.find(layout == LayoutSecond ? "観測日" : "ﾃﾝｺｳ") != std::string::npos;
}

// The observation date of a date line, "yyyy/mm/dd"; false with the text as written in
// shown when it is no calendar date in a form of its layout (vb::datePlaces): the second
// layout's date as printed, the first layout's two-digit year with its century.
bool pageDate(const std::string& line, std::int16_t layout, std::string& date, std::string& shown) {
    const text::Line l(text::printedLine(line));
    const bool second = layout == LayoutSecond;
    shown = second ? l.mid(11, 10) : l.mid(11, 8);
    const auto d = vb::readDateAt(second ? vb::DatePlace::SecondLayoutHead : vb::DatePlace::FirstLayoutHead, shown);
    if (!d) return false;
    date = vb::slashedDate(*d);
    return true;
}

// What is wrong with the bytes of a line of a listing, empty when nothing: bytes that are
// no Shift-JIS or control characters other than tab and form feed (a listing broken in
// transmission), anywhere in the listing.
std::string lineBytesFault(const std::string& line, bool badBytes) {
    if (badBytes) return "Shift-JIS の文字でないバイトがあります。";
    for (unsigned char c : line)
        if ((c < 0x20 && c != '\t' && c != '\f') || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "%02X", c);
            return std::string("制御文字（0x") + buf + "）があります。";
        }
    return {};
}

// What is wrong with a line as the store would take it, empty when nothing.
std::string storedLineFault(const std::string& line) {
    // A line has at most as many characters as bytes.
    if (line.size() <= MaxStoredLineChars) return {};
    const std::size_t chars = vb::toCodePoints(line).size();
    if (chars > MaxStoredLineChars)
        return "長さが " + std::to_string(chars) + " 文字で、保存できる " + std::to_string(MaxStoredLineChars) +
               " 文字を超えています。";
    return {};
}

bool contains(const std::string& s, std::string_view key) { return s.find(key) != std::string::npos; }

// Where a listing that stops inside its last page shows it: the page's last line is the
// first line of a leg (the line of its two benchmarks), whose second line never came.
std::string cutInside(const ListingText& text, const ListingPage& p) {
    const bool second = p.layout == LayoutSecond;
    std::size_t dateLine = p.head;
    while (dateLine < p.end && !dateKey(text.lines[dateLine], p.layout)) ++dateLine;
    std::size_t last = p.end;
    while (last > dateLine + 1 && text::trim(text.lines[last - 1]).empty()) --last;
    if (last > dateLine + 1 && contains(text.lines[last - 1], second ? "自水準点No." : "ｼﾞ ﾅﾝﾊﾞｰ"))
        return pageName(p) + "の" + lineNo(last - 1) + "の次の行がないまま、データが終わっています。";
    return {};
}

}  // namespace

std::int16_t FcTempKind(const std::string& line) {
    if (line.find("水準観測") != std::string::npos || line.find("点検") != std::string::npos) return LayoutSecond;
    if (line.find("ﾄｳｷｭｳ") != std::string::npos) return LayoutFirst;
    return LayoutNone;
}

namespace {

bool sjisLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool sjisTrail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// Decodes one line's Shift-JIS bytes as vb::fromSjis does, appending the UTF-8 text to
// line. True when the text encodes back to the very same bytes (vb::toSjis of the text
// equals raw): each character's code is compared in turn against the bytes it must give,
// so a line is decoded once and nothing is built to compare.
bool decodeLine(std::string_view raw, std::string& line) {
    constexpr char32_t defaultChar = 0x30FB;  // what fromSjis puts for bytes of no character
    line.reserve(raw.size() + raw.size() / 2);
    std::size_t back = 0;  // bytes of raw matched by the codes of the characters so far
    bool same = true;
    auto encodesBack = [&](char32_t cp) {
        if (!same) return;
        const int code = vb::sjisCode(cp);
        if (code >= 0 && code < 0x100) {
            same = back < raw.size() && static_cast<unsigned char>(raw[back]) == code;
            back += 1;
        } else if (code >= 0x100) {
            same = back + 1 < raw.size() && static_cast<unsigned char>(raw[back]) == (code >> 8) &&
                   static_cast<unsigned char>(raw[back + 1]) == (code & 0xFF);
            back += 2;
        } else {
            same = back < raw.size() && raw[back] == '?';
            back += 1;
        }
    };
    std::size_t i = 0;
    while (i < raw.size()) {
        const unsigned char b = static_cast<unsigned char>(raw[i]);
        if (b < 0x80) {  // ASCII: the same byte both ways
            line.push_back(static_cast<char>(b));
            if (same) same = back < raw.size() && static_cast<unsigned char>(raw[back]) == b;
            ++back;
            ++i;
            continue;
        }
        char32_t cp;
        if (sjisLead(b)) {
            if (i + 1 < raw.size() && sjisTrail(static_cast<unsigned char>(raw[i + 1]))) {
                cp = vb::sjisChar(b << 8 | static_cast<unsigned char>(raw[i + 1]));
                if (cp == 0) cp = defaultChar;
                i += 2;
            } else {
                cp = defaultChar;
                i += 1;
            }
        } else {
            cp = vb::sjisChar(b);
            i += 1;
        }
        vb::appendUtf8(line, cp);
        encodesBack(cp);
    }
    return same && back == raw.size();
}

}  // namespace

ListingText listingFromBytes(std::string_view bytes) {
    ListingText t;
    t.empty = bytes.empty();
    const std::size_t ends = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    t.lines.reserve(ends);
    t.badBytes.reserve(ends);
    std::size_t from = 0;
    while (from < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", from);
        const bool ended = end != std::string_view::npos;
        if (!ended) end = bytes.size();
        const std::string_view raw = bytes.substr(from, end - from);
        from = end;
        if (ended) {
            from = end + 1;
            if (bytes[end] == '\r' && from < bytes.size() && bytes[from] == '\n') ++from;
        }
        // The end-of-file mark, or the form feed a printer ends its last page with, after
        // the last line end is no line.
        if (!ended && raw.find_first_not_of("\x1A\f \t") == std::string_view::npos) break;
        std::string line;
        t.badBytes.push_back(!decodeLine(raw, line));
        t.lines.push_back(std::move(line));
        t.lastEnded = ended;
    }
    return t;
}

ListingText readListing(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) vb::raise(53);
    std::ifstream f(path, std::ios::binary);
    if (!f) vb::raise(75);
    std::string bytes;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec) bytes.reserve(static_cast<std::size_t>(size));
    char chunk[1 << 16];
    while (f.read(chunk, sizeof chunk) || f.gcount() > 0) bytes.append(chunk, static_cast<std::size_t>(f.gcount()));
    if (f.bad()) vb::raise(75);
    return listingFromBytes(bytes);
}

bool cutPages(const ListingText& text, ListingPages& out, std::string& error) {
    out = ListingPages{};
    auto fail = [&](const std::string& what) {
        error = what;
        out.pages.clear();
        out.lineDate.clear();
        return false;
    };
    const auto& lines = text.lines;
    // Lines of nothing but blanks, tabs and form feeds: a file with nothing to read.
    if (std::all_of(lines.begin(), lines.end(),
                    [](const std::string& l) { return l.find_first_not_of(" \t\f") == std::string::npos; }))
        return fail(EmptyListing);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string fault = lineBytesFault(lines[i], i < text.badBytes.size() && text.badBytes[i]);
        if (!fault.empty()) return fail(lineNo(i) + "に" + fault);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (out.layout == LayoutNone) {
            out.layout = FcTempKind(lines[i]);
            if (out.layout == LayoutNone) continue;
        }
        if (contains(lines[i], "PAGE")) {
            if (!out.pages.empty()) out.pages.back().end = i;
            ListingPage p;
            p.head = i;
            const std::int16_t shown = FcTempKind(lines[i]);
            p.layout = shown != LayoutNone ? shown : out.layout;
            std::string number;
            if (!pageNumber(lines[i], p.page, number))
                return fail(lineNo(i) + "の頁番号「" + number + "」が 0 から 32767 までの数ではありません。");
            out.pages.push_back(p);
        }
    }
    if (out.layout == LayoutNone)
        return fail("手簿の形式を示す行（\"水準観測\"、\"点検\"、\"ﾄｳｷｭｳ\" を含む行）がありません。");
    if (out.pages.empty()) return fail("頁の見出し（\"PAGE\" を含む行）がありません。");
    out.pages.back().end = lines.size();

    out.lineDate.assign(lines.size(), std::string());
    for (ListingPage& p : out.pages) {
        std::string current;
        for (std::size_t i = p.head; i < p.end; ++i) {
            const std::string fault = storedLineFault(lines[i]);
            if (!fault.empty()) return fail(lineNo(i) + "に" + fault);
            if (dateKey(lines[i], p.layout)) {
                std::string date, shown;
                if (p.date.empty() && i > p.head + 10)
                    return fail(pageName(p) + "の観測日の行が頁の初めの 11 行にありません。");
                if (!pageDate(lines[i], p.layout, date, shown))
                    return fail(lineNo(i) + "の観測日「" + shown + "」は " +
                                (p.layout == LayoutSecond ? "yyyy/mm/dd（yyyy/m/d）" : "yy/mm/dd（yy/m/d）") +
                                " の形の暦にある日付ではありません。");
                if (p.date.empty()) {
                    p.date = date;
                    // The lines up to the first date line take its date.
                    for (std::size_t k = p.head; k < i; ++k) out.lineDate[k] = date;
                }
                current = date;
            }
            out.lineDate[i] = current;
        }
        if (p.date.empty()) {
            if (&p == &out.pages.back() && p.end - p.head <= 10)
                return fail(pageName(p) + "の途中でデータが終わっています。");
            return fail(pageName(p) + "に観測日の行がありません。");
        }
    }
    if (!text.lastEnded)
        return fail("最後の行（" + lineNo(lines.size() - 1) + "）に改行がなく、データが途中で切れています。");
    const std::string cut = cutInside(text, out.pages.back());
    if (!cut.empty()) return fail(cut);
    return true;
}

}  // namespace fieldbook
