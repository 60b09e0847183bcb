#include "backup/core/Dump.h"
#include "backup/core/Maintenance.h"

#include "dao/Dao.h"
#include "shared/CrashPoint.h"
#include "vb/AtomicFile.h"
#include "vb/Conversion.h"
#include "vb/DateTime.h"
#include "vb/Error.h"
#include "vb/Sjis.h"
#include "vb/Unicode.h"
#include "vb/Utf8Path.h"


#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <cstdio>
#include <cstring>
#include <vector>

namespace backup {

namespace fs = std::filesystem;

namespace {

constexpr const char* NullText = "Null";
constexpr const char* DumpHeaderTag = "BackUpRestoreVer";
constexpr const char* NoTableText = "バックアップのデータにテーブルがありません。";
constexpr const char* EmptyText = "Space(0)";

template <class T>
std::string shortestDigits(T value) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

// A double as the language writes it when that reads back exactly, else its shortest
// exact digits.
std::string doubleText(double d) {
    std::string s = vb::numberToText(d);
    double back = 0;
    if (vb::parseNumber(s, back) && back == d) return s;
    return shortestDigits(d);
}

std::string singleText(float f) {
    std::string s = vb::CStr(vb::Variant(f));
    double back = 0;
    if (vb::parseNumber(s, back) && static_cast<float>(back) == f) return s;
    return shortestDigits(f);
}

std::string dateText(double serial) {
    std::string s = vb::dateToText(serial);
    if (auto back = vb::parseDate(s); back && *back == serial) return s;
    return doubleText(serial);  // a time finer than seconds: the serial itself
}

bool plainAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80 || c == '\r' || c == '\n') return false;
    return true;
}

// Whether the text must be escaped: a line break, a text that reads as Null or as the
// empty text, or a character that does not survive code page 932.
bool needsEscape(const std::string& s, const std::u32string& cps) {
    if (s == NullText || s == EmptyText) return true;
    for (char32_t cp : cps) {
        if (cp == U'\r' || cp == U'\n') return true;
        const int code = vb::sjisCode(cp);
        if (code < 0 || vb::sjisChar(code) != cp) return true;
    }
    return false;
}

std::string escapeText(const std::u32string& cps) {
    std::string out;
    for (char32_t cp : cps) {
        if (cp == U'\\') {
            out += "\\\\";
        } else if (cp == U'\r') {
            out += "\\r";
        } else if (cp == U'\n') {
            out += "\\n";
        } else {
            const int code = vb::sjisCode(cp);
            if (code < 0 || vb::sjisChar(code) != cp) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "\\u{%X}", static_cast<unsigned>(cp));
                out += buf;
            } else {
                vb::appendUtf8(out, cp);
            }
        }
    }
    return out;
}

// A header text kept to its line: line breaks become blanks.
std::string oneLine(std::string s) {
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

// The code page 932 code of each character of the basic plane that converts there and back
// unchanged, -1 for the others (those need the escaped form). Worked out once.
const std::vector<int>& exactCodes() {
    static const std::vector<int> codes = [] {
        std::vector<int> v(0x10000, -1);
        for (char32_t cp = 0; cp < 0x10000; ++cp) {
            const int code = vb::sjisCode(cp);
            if (code >= 0 && vb::sjisChar(code) == cp) v[cp] = code;
        }
        return v;
    }();
    return codes;
}

// Appends the code page 932 bytes of a text that can be written as it stands (no line break,
// every character held by the code page, well-formed UTF-8 of the basic plane); false, with
// out as it was, for any other text, which then takes the general way.
bool appendExactSjis(std::string& out, std::string_view s) {
    const size_t start = out.size();
    const std::vector<int>& codes = exactCodes();
    const auto fail = [&] {
        out.resize(start);
        return false;
    };
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            // A run of ASCII goes in at once: each of its characters is its own code, and
            // only a line break needs the escaped form.
            size_t end = i;
            while (end < s.size()) {
                const unsigned char a = static_cast<unsigned char>(s[end]);
                if (a >= 0x80) break;
                if (a == '\r' || a == '\n') return fail();
                ++end;
            }
            out.append(s.data() + i, end - i);
            i = end;
            continue;
        }
        char32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
            cp = (static_cast<char32_t>(c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
            i += 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80 &&
                   (static_cast<unsigned char>(s[i + 2]) & 0xC0) == 0x80) {
            cp = (static_cast<char32_t>(c & 0x0F) << 12) |
                 (static_cast<char32_t>(static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) |
                 (static_cast<unsigned char>(s[i + 2]) & 0x3F);
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return fail();
            i += 3;
        } else {
            return fail();
        }
        const int code = codes[cp];
        if (code < 0) return fail();
        if (code < 0x100) {
            out += static_cast<char>(code);
        } else {
            out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
        }
    }
    return true;
}

// Appends the "Dat:" bytes of a text value that needs no escape and is written as it stands;
// false, with out as it was, for every other value.
bool appendPlainText(std::string& out, const vb::Variant& v) {
    if (v.type() != vb::VarType::String) return false;
    const std::string& s = v.str();
    if (s.empty() || s == NullText || s == EmptyText) return false;
    return appendExactSjis(out, s);
}

// Code page 932 bytes decoded into UTF-8 as vb::fromSjis decodes them, through tables of the
// UTF-8 form of each byte and each double-byte code, worked out once by vb::fromSjis itself:
// a run of bytes below 0x80 (the same in both encodings) is copied as it stands, a lead byte
// with a trail byte is one character, any other byte is one character (a lead byte without
// its trail the code page's default character).
class SjisDecoder {
public:
    SjisDecoder() {
        for (int b = 0; b < 0x100; ++b) {
            const char one = static_cast<char>(b);
            set(single_[static_cast<size_t>(b)], vb::fromSjis(std::string_view(&one, 1)));
        }
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!isLead(static_cast<unsigned char>(lead))) continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                if (!isTrail(static_cast<unsigned char>(trail))) continue;
                const char two[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                set(double_[static_cast<size_t>(lead << 8 | trail)], vb::fromSjis(std::string_view(two, 2)));
            }
        }
    }

    void append(std::string& out, std::string_view sjis) const {
        const auto* p = reinterpret_cast<const unsigned char*>(sjis.data());
        const size_t n = sjis.size();
        size_t i = 0;
        while (i < n) {
            size_t run = i;
            while (run < n && p[run] < 0x80) ++run;
            out.append(sjis.data() + i, run - i);
            i = run;
            if (i >= n) break;
            const unsigned char b = p[i];
            if (isLead(b) && i + 1 < n && isTrail(p[i + 1])) {
                put(out, double_[static_cast<size_t>(b << 8 | p[i + 1])]);
                i += 2;
            } else {
                put(out, single_[b]);
                i += 1;
            }
        }
    }

private:
    struct Utf8 {
        char bytes[4] = {};
        unsigned char size = 0;
    };
    static bool isLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
    static bool isTrail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
    static void set(Utf8& u, const std::string& text) {
        u.size = static_cast<unsigned char>(std::min<size_t>(text.size(), sizeof u.bytes));
        std::copy_n(text.data(), u.size, u.bytes);
    }
    static void put(std::string& out, const Utf8& u) { out.append(u.bytes, u.size); }

    Utf8 single_[0x100];
    std::vector<Utf8> double_ = std::vector<Utf8>(0x10000);
};

// Text read from a dump.
std::string textOfSjis(std::string_view sjis) {
    static const SjisDecoder decoder;
    std::string text;
    text.reserve(sjis.size() + sjis.size() / 2);
    decoder.append(text, sjis);
    return text;
}

void appendNumber(std::string& out, size_t n) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, r.ptr);
}

}  // namespace

std::string dumpValueText(const vb::Variant& v, bool& escaped) {
    escaped = false;
    switch (v.type()) {
    case vb::VarType::Null: return NullText;
    case vb::VarType::Empty: return EmptyText;
    case vb::VarType::String: {
        const std::string& s = v.str();
        if (s.empty()) return EmptyText;
        if (plainAscii(s) && s != NullText && s != EmptyText) return s;
        const std::u32string cps = vb::toCodePoints(s);
        if (!needsEscape(s, cps)) return s;
        escaped = true;
        return escapeText(cps);
    }
    case vb::VarType::Double:
    case vb::VarType::Currency: return doubleText(std::get<double>(v.storage()));
    case vb::VarType::Single: return singleText(std::get<float>(v.storage()));
    case vb::VarType::Date: return dateText(v.dateSerial());
    default: return vb::CStr(v);
    }
}

std::string unescapeDumpText(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        const char n = s[i + 1];
        if (n == '\\') {
            out += '\\';
            ++i;
        } else if (n == 'r') {
            out += '\r';
            ++i;
        } else if (n == 'n') {
            out += '\n';
            ++i;
        } else if (n == 'u' && i + 2 < s.size() && s[i + 2] == '{') {
            const size_t close = s.find('}', i + 3);
            unsigned long cp = 0;
            const char* first = s.data() + i + 3;
            const char* last = close == std::string::npos ? first : s.data() + close;
            const auto r = std::from_chars(first, last, cp, 16);
            if (close == std::string::npos || r.ptr != last || first == last || cp > 0x10FFFF) {
                out += s[i];  // not an escape: kept as it stands
                continue;
            }
            vb::appendUtf8(out, static_cast<char32_t>(cp));
            i = close;
        } else {
            out += s[i];
        }
    }
    return out;
}

// ---- Writer ----------------------------------------------------------------

DumpResult DumpDataBase(const std::string& dbPath, const std::string& textPath, const std::string& saveTime,
                        const std::string& comment, const CaptionSink& caption, const NoticeSink& notices) {
    DumpResult result;
    dao::Database db;
    try {
        vb::AtomicFile file(textPath);
        std::string out;
        const auto line = [&](const std::string& utf8) {
            out += vb::toSjis(utf8);
            out += "\r\n";
        };
        const auto flush = [&] {
            file.write(out);
            out.clear();
        };
        db = dao::DBEngine::Workspaces(0).OpenDatabase(dbPath);
        line(std::string(DumpVersion) + " " + "保存時刻 = " + oneLine(saveTime));
        line(std::string(DumpVersion) + " " + "MEMO =" + oneLine(comment));

        std::string inf, dat;
        CountCaption rowsShown(caption);
        dao::TableDefs defs = db.TableDefs();
        for (int t = 0; t < defs.Count(); ++t) {
            const std::string name = defs(t).Name();
            if (isSystemTable(name)) continue;
            line("Tbl:" + name + ",");
            dao::Recordset rs = db.OpenRecordset(name, dao::dbOpenTable);
            const dao::Fields fields = rs.Fields();
            const int n = fields.Count();
            std::string fld = "Fld:";
            for (int i = 0; i < n; ++i) fld += fields(i).Name() + ",";
            line(fld);
            while (!rs.IsEOF()) {
                ++result.rows;
                rowsShown.count(result.rows);
                inf.assign("Inf:");
                dat.assign("Dat:");
                for (int i = 0; i < n; ++i) {
                    const vb::Variant v = fields(i).Value();
                    const size_t before = dat.size();
                    bool escaped = false;
                    if (!appendPlainText(dat, v)) {
                        std::string text = dumpValueText(v, escaped);
                        if (plainAscii(text)) dat += text;
                        else dat += vb::toSjis(text);
                    }
                    if (escaped) inf += 'S';
                    appendNumber(inf, dat.size() - before);
                    inf += ',';
                }
                out += inf;
                out += "\r\n";
                out += dat;
                out += "\r\n";
                if (out.size() > (1u << 20)) flush();
                rs.MoveNext();
            }
            rs.Close();
            line("End:");
        }
        db.Close();
        flush();
        file.commit();
        rowsShown.finish(result.rows);
        result.ok = true;
    } catch (const std::exception& e) {
        if (db.isOpen()) db.Close();
        tell(notices, {vb::errorDescription(e), ProgramTitle, Icon::None});
        return result;
    }
    show(caption, WindowCaption);
    return result;
}

// ---- Reader ----------------------------------------------------------------

namespace {

bool readWholeFile(const std::string& path, std::string& bytes) {
    const fs::path file = vb::utf8Path(path);
    std::error_code ec;
    if (fs::is_directory(file, ec)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    // Read straight into the text, sized by the file; a file that grew meanwhile is read on
    // to its end.
    const std::uintmax_t size = fs::file_size(file, ec);
    bytes.resize(ec ? 0 : static_cast<size_t>(size));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    char buf[1 << 16];
    while (in) {
        in.read(buf, sizeof buf);
        bytes.append(buf, static_cast<size_t>(in.gcount()));
    }
    return !in.bad();
}

// The line that starts at pos, without its end (CR LF, LF or CR); pos moves past the end.
// ended tells whether an end followed it (false for a last line without one).
std::string_view nextLine(std::string_view bytes, size_t& pos, bool& ended) {
    const size_t start = pos;
    // The line's end (the first CR or LF) is looked for with the library's block search, a
    // stretch of bytes at a time (a dump's lines run to hundreds of bytes, and every reading
    // of a dump walks all of them); the stretch keeps a file whose lines end otherwise than
    // the writer's from being searched to its end for each line.
    constexpr size_t Stretch = 1024;
    size_t end = start;
    while (end < bytes.size()) {
        const char* from = bytes.data() + end;
        const size_t span = std::min(Stretch, bytes.size() - end);
        const void* cr = std::memchr(from, '\r', span);
        const size_t crAt = cr ? static_cast<size_t>(static_cast<const char*>(cr) - from) : span;
        const void* lf = std::memchr(from, '\n', crAt);
        if (lf) {
            end += static_cast<size_t>(static_cast<const char*>(lf) - from);
            break;
        }
        end += crAt;
        if (cr) break;
    }
    ended = end < bytes.size();
    pos = end;
    if (ended) pos += (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ? 2 : 1;
    return bytes.substr(start, end - start);
}

// What follows a dump line's four-character kind ("Tbl:", "Dat:" …); empty when nothing does.
std::string_view payloadOf(std::string_view line) { return line.size() > 4 ? line.substr(4) : std::string_view(); }

struct Length {
    size_t bytes = 0;
    bool escaped = false;
};

// The lengths of an "Inf:" line into out: digits gathered up to each ",", an "S" marking an
// escaped value; other characters are passed over.
void parseLengths(std::string_view payload, std::vector<Length>& out) {
    out.clear();
    Length cur;
    for (char c : payload) {
        if (c >= '0' && c <= '9') {
            cur.bytes = cur.bytes * 10 + static_cast<size_t>(c - '0');
        } else if (c == 'S') {
            cur.escaped = true;
        } else if (c == ',') {
            out.push_back(cur);
            cur = Length{};
        }
    }
}

std::vector<std::string> splitNames(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t comma = s.find(',', start);
        if (comma == std::string::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, comma - start));
        start = comma + 1;
    }
}

bool isAscii(std::string_view bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The text of a value read from a dump into text; false for Null.
bool loadedText(std::string_view sjis, bool escaped, std::string& text) {
    // Bytes below 0x80 are the same in both encodings.
    if (isAscii(sjis))
        text.assign(sjis);
    else
        text = textOfSjis(sjis);
    if (escaped) {
        text = unescapeDumpText(text);
    } else if (text == NullText) {
        return false;
    } else if (text == EmptyText) {
        text.clear();
    }
    return true;
}

}  // namespace

namespace {

constexpr const char* KnownVersion = "4.0";

// Whether a word reads as a version number ("4.0", "3.00"): digits and dots, led by a digit.
bool isVersionWord(std::string_view w) {
    if (w.empty() || w[0] < '0' || w[0] > '9') return false;
    return std::all_of(w.begin(), w.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// Why a dump of the given header version cannot be read, or empty for the one version whose
// writer and table list this program knows.
std::string versionFault(std::string_view version) {
    if (version == KnownVersion) return {};
    if (!isVersionWord(version)) return "バックアップのデータの見出しに版がありません";
    return "バックアップのデータの版「" + textOfSjis(version) + "」は、このシステムでは読めません";
}

// The word behind the header tag of a header line ("4.0" of "BackUpRestoreVer 4.0 MEMO =").
std::string_view headerVersion(std::string_view line) {
    const std::string_view tag(DumpHeaderTag);
    if (line.size() <= tag.size() || line[tag.size()] != ' ') return {};
    const std::string_view rest = line.substr(tag.size() + 1);
    return rest.substr(0, rest.find(' '));
}

// The column names of a "Fld:" payload as the writer writes them: each name followed by ",",
// none empty and none twice. False for a payload of another form.
bool strictNames(std::string_view payload, std::vector<std::string_view>& names) {
    names.clear();
    if (payload.empty() || payload.back() != ',') return false;
    std::set<std::string_view> seen;
    size_t start = 0;
    while (start < payload.size()) {
        const size_t comma = payload.find(',', start);
        const std::string_view name = payload.substr(start, comma - start);
        if (name.empty() || !seen.insert(name).second) return false;
        names.push_back(name);
        start = comma + 1;
    }
    return true;
}

// The lengths of an "Inf:" payload as the writer writes them: each a decimal number, an "S"
// before it for an escaped value, followed by ","; their count and sum. False for another form.
bool strictLengths(std::string_view payload, std::vector<Length>& lengths, size_t& sum) {
    lengths.clear();
    sum = 0;
    if (payload.empty() || payload.back() != ',') return false;
    size_t i = 0;
    while (i < payload.size()) {
        const bool escaped = payload[i] == 'S';
        if (escaped) ++i;
        const size_t digits = i;
        size_t value = 0;
        while (i < payload.size() && payload[i] >= '0' && payload[i] <= '9') {
            if (value > (SIZE_MAX - 9) / 10) return false;
            value = value * 10 + static_cast<size_t>(payload[i] - '0');
            ++i;
        }
        if (i == digits || i >= payload.size() || payload[i] != ',') return false;
        ++i;
        lengths.push_back({value, escaped});
        if (sum > SIZE_MAX - value) return false;
        sum += value;
    }
    return true;
}

// Where a value's bytes are not code page 932 as a writer writes it: a lead byte without its
// trail byte, or a double-byte code that is no character. npos when every byte reads.
size_t badSjisAt(std::string_view v) {
    const auto isLead = [](unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); };
    const auto isTrail = [](unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; };
    for (size_t i = 0; i < v.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(v[i]);
        if (b < 0x80 || !isLead(b)) continue;
        if (i + 1 >= v.size()) return i;
        const unsigned char t = static_cast<unsigned char>(v[i + 1]);
        if (!isTrail(t) || vb::sjisChar(b << 8 | t) == 0) return i;
        ++i;
    }
    return std::string_view::npos;
}

// The first escape of an escaped value that the writer does not write ("\\", "\r", "\n" and
// "\u{…}" of a character: hexadecimal digits of a code point up to U+10FFFF, no surrogate);
// empty when there is none.
std::string badEscape(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') continue;
        const char n = i + 1 < text.size() ? text[i + 1] : '\0';
        if (n == '\\' || n == 'r' || n == 'n') {
            ++i;
            continue;
        }
        if (n == 'u' && i + 2 < text.size() && text[i + 2] == '{') {
            const size_t close = text.find('}', i + 3);
            if (close != std::string_view::npos) {
                unsigned long cp = 0;
                const char* first = text.data() + i + 3;
                const char* last = text.data() + close;
                const auto r = std::from_chars(first, last, cp, 16);
                if (r.ec == std::errc() && r.ptr == last && first != last && cp <= 0x10FFFF &&
                    !(cp >= 0xD800 && cp <= 0xDFFF)) {
                    i = close;
                    continue;
                }
                return std::string(text.substr(i, close + 1 - i));
            }
        }
        return std::string(text.substr(i, std::min<size_t>(2, text.size() - i)));
    }
    return {};
}

}  // namespace

std::string dumpFault(std::string_view bytes) {
    const auto where = [](const std::string& table, size_t line) {
        return "（" + (table.empty() ? std::string("見出し") : "テーブル「" + table + "」") + "、" +
               std::to_string(line) + " 行目）。";
    };
    // What a table's next line must be, as the writer writes them: its "Fld:" line after the
    // "Tbl:" line, then per row an "Inf:" line and its "Dat:" line, then "End:".
    enum class Next { Fld, InfOrEnd, Dat };
    bool open = false;     // a "Tbl:" line came and its "End:" line not yet
    bool anyTable = false;
    bool anyHeader = false;
    Next next = Next::Fld;
    std::vector<std::string_view> names;  // the open table's column names
    std::vector<Length> lengths;          // the last "Inf:" line's lengths
    size_t rowBytes = 0;   // the byte count that the last "Inf:" line gives its "Dat:" line
    std::string table;     // the last table opened
    size_t number = 0;
    size_t pos = 0;
    const auto cut = [&] { return "バックアップのデータが途中で切れています" + where(table, number); };
    while (pos < bytes.size()) {
        bool ended = false;
        const std::string_view line = nextLine(bytes, pos, ended);
        ++number;

        const std::string_view kind = line.substr(0, 4);
        const std::string_view payload = payloadOf(line);
        if (!open) {
            if (kind == "Tbl:") {
                table = textOfSjis(payload.substr(0, payload.find(',')));
                // Every dump begins with its header, which names its version.
                if (!anyHeader) return "バックアップのデータに見出しがありません" + where(table, number);
                if (payload.empty() || payload.back() != ',' || payload.find(',') != payload.size() - 1)
                    return "バックアップのデータのテーブルの行（Tbl:）の形が違います" + where(table, number);
                open = true;
                anyTable = true;
                next = Next::Fld;
            } else if (!line.empty() && anyTable) {
                // After a table only the next table stands (an empty line loses nothing).
                return "バックアップのデータのテーブルの後に、データではない行があります" + where(table, number);
            } else if (!line.empty()) {
                // Before the first table stand only the header lines, each of the one version.
                if (line.rfind(DumpHeaderTag, 0) != 0)
                    return "バックアップのデータの見出しの中に、見出しではない行があります" + where(table, number);
                if (!ended) return cut();
                if (const std::string v = versionFault(headerVersion(line)); !v.empty()) return v + where(table, number);
                anyHeader = true;
            }
            if (!ended) return cut();
            continue;
        }
        // Inside a table every line is whole and of the kind the writer puts there.
        if (!ended) return cut();
        if (kind == "Tbl:" && next != Next::Fld)
            return "バックアップのデータの End: がないまま次のテーブルが始まっています" + where(table, number);
        switch (next) {
        case Next::Fld:
            if (kind != "Fld:") return "バックアップのデータのテーブルに列の行（Fld:）がありません" + where(table, number);
            if (!strictNames(payload, names))
                return "バックアップのデータの列の行（Fld:）の形が違います" + where(table, number);
            next = Next::InfOrEnd;
            break;
        case Next::InfOrEnd:
            if (kind == "End:" && payload.empty()) {
                open = false;
            } else if (kind == "Inf:") {
                if (!strictLengths(payload, lengths, rowBytes))
                    return "バックアップのデータの長さの行（Inf:）の形が違います" + where(table, number);
                if (lengths.size() != names.size())
                    return "バックアップのデータの長さの数（" + std::to_string(lengths.size()) + " 個）が列の数（" +
                           std::to_string(names.size()) + " 個）と合いません" + where(table, number);
                next = Next::Dat;
            } else if (kind == "Dat:") {
                return "バックアップのデータの値の行（Dat:）の前に長さの行（Inf:）がありません" + where(table, number);
            } else {
                return "バックアップのデータのテーブルの中に、データではない行があります" + where(table, number);
            }
            break;
        case Next::Dat:
            if (kind != "Dat:")
                return "バックアップのデータの長さの行（Inf:）の後に値の行（Dat:）がありません" + where(table, number);
            if (line.size() - 4 != rowBytes)
                return "バックアップのデータの値の長さ（" + std::to_string(line.size() - 4) + " バイト）が長さの合計（" +
                       std::to_string(rowBytes) + " バイト）と合いません" + where(table, number);
            // Every value is text of the code page, and an escaped one holds only the writer's escapes.
            for (size_t j = 0, at = 0; j < lengths.size(); at += lengths[j].bytes, ++j) {
                const std::string_view value = payload.substr(at, lengths[j].bytes);
                const auto column = [&] { return "列「" + textOfSjis(names[j]) + "」の値"; };
                if (badSjisAt(value) != std::string_view::npos)
                    return "バックアップのデータの" + column() + "に、文字として読めないバイトがあります" +
                           where(table, number);
                if (!lengths[j].escaped) continue;
                if (const std::string bad = badEscape(textOfSjis(value)); !bad.empty())
                    return "バックアップのデータの" + column() + "の「" + bad + "」は、文字を表していません" +
                           where(table, number);
            }
            next = Next::InfOrEnd;
            break;
        }
    }
    if (open) return cut();
    // The writer dumps every table, empty ones too: a dump without one is cut or no dump.
    if (!anyTable) return NoTableText;
    return {};
}

std::string dumpVersionFault(const std::string& version) {
    const std::string v = versionFault(version);
    return v.empty() ? v : v + "。";
}

namespace {

// Whether an error of the engine is the database that cannot be written (a full disk, a file
// or folder that cannot be written), rather than a row or a value the database refuses.
bool cannotWrite(const std::exception& e) {
    const long n = vb::errorNumber(e);
    return n == 61 || n == 3026 || n == 75 || n == 3027 || n == 57;
}

// Reads the dump's bytes into the database; fault is what dumpFault found of them.
LoadResult loadDump(std::string_view bytes, std::string fault, const std::string& dbPath, const CaptionSink& caption) {
    LoadResult result;
    CountCaption rowsShown(caption);
    // A dump that is not whole adds nothing: its rows would replace whole tables in part.
    result.fault = std::move(fault);
    if (!result.fault.empty()) return result;
    dao::Workspace& ws = dao::DBEngine::Workspaces(0);
    dao::Database db;
    // The first failure of the database itself; the loading stops there.
    bool stopped = false;
    const auto databaseFailed = [&](const std::exception& e) {
        if (stopped) return;
        stopped = true;
        result.writeErrorNumber = vb::errorNumber(e);
        if (result.writeErrorNumber == 0) result.writeErrorNumber = 57;
        result.writeError = vb::errorDescription(e);
    };
    try {
        db = ws.OpenDatabase(dbPath);
    } catch (const std::exception& e) {
        if (cannotWrite(e)) databaseFailed(e);
        return result;
    }
    // The database's tables, read once: a dump names each of them.
    std::vector<std::string> tables;
    try {
        dao::TableDefs defs = db.TableDefs();
        for (int t = 0; t < defs.Count(); ++t) tables.push_back(defs(t).Name());
    } catch (const std::exception&) {
        tables.clear();
    }

    bool memoSeen = false;
    bool open = false;
    dao::Recordset rs;
    std::optional<dao::Transaction> tx;  // the rows of the open table
    std::vector<std::string> names;
    std::vector<std::optional<dao::Field>> fieldOf;  // the field of each dump column, none when the table lacks it
    std::vector<Length> lengths;
    std::string text;

    bool firstClosed = false;
    // Closes the open table; its rows are committed only when its "End:" line came.
    const auto closeTable = [&](bool ended) {
        if (!open) return;
        open = false;
        fieldOf.clear();
        try {
            rs.Close();
        } catch (const std::exception&) {
        }
        try {
            if (tx && ended) tx->commit();
        } catch (const std::exception& e) {
            // The table's rows are not in the database.
            databaseFailed(e);
        }
        tx.reset();  // rolls back what was not committed
        // Once, with the database open and its log beside it.
        if (ended && !firstClosed) {
            firstClosed = true;
            RAVO_CRASH_POINT("reload: first table loaded");
        }
    };
    const auto mapNames = [&] {
        fieldOf.assign(names.size(), std::nullopt);
        dao::Fields fields = rs.Fields();
        const int n = fields.Count();
        for (size_t j = 0; j < names.size(); ++j)
            for (int i = 0; i < n; ++i)
                if (fields(i).Name() == names[j]) {
                    fieldOf[j] = fields(i);
                    break;
                }
    };

    size_t pos = 0;
    while (pos < bytes.size() && !stopped) {
        bool ended = false;
        const std::string_view line = nextLine(bytes, pos, ended);

        if (!memoSeen) {
            if (const size_t m = line.find("MEMO"); m != std::string_view::npos) {
                memoSeen = true;
                result.comment = m + 6 <= line.size() ? vb::fromSjis(line.substr(m + 6)) : std::string();
            }
        }
        if (line.size() < 3) continue;
        const std::string_view kind = line.substr(0, 3);
        const std::string_view payload = payloadOf(line);
        if (kind == "Tbl") {
            closeTable(false);
            const std::string name = vb::fromSjis(payload.substr(0, payload.find(',')));
            try {
                if (std::find(tables.begin(), tables.end(), name) != tables.end()) {
                    rs = db.OpenRecordset("SELECT * FROM [" + name + "] WHERE 0 = 1", dao::dbOpenDynaset);
                    tx.emplace();
                    open = true;
                }
            } catch (const std::exception& e) {
                tx.reset();
                open = false;
                if (cannotWrite(e)) databaseFailed(e);
            }
            names.clear();
            fieldOf.clear();
            lengths.clear();
        } else if (!open) {
            continue;
        } else if (kind == "Fld") {
            names = splitNames(vb::fromSjis(payload));
            try {
                mapNames();
            } catch (const std::exception&) {
                fieldOf.assign(names.size(), std::nullopt);
            }
        } else if (kind == "Inf") {
            parseLengths(payload, lengths);
        } else if (kind == "Dat") {
            try {
                rs.AddNew();
            } catch (const std::exception& e) {
                if (cannotWrite(e)) databaseFailed(e);
                else ++result.refused;
                continue;
            }
            size_t at = 0;
            for (size_t j = 0; j < lengths.size(); ++j) {
                const size_t from = std::min(at, payload.size());
                const std::string_view piece = payload.substr(from, lengths[j].bytes);
                at += lengths[j].bytes;
                if (j >= fieldOf.size() || !fieldOf[j]) continue;
                try {
                    if (loadedText(piece, lengths[j].escaped, text)) fieldOf[j]->setValue(vb::Variant(std::move(text)));
                    else fieldOf[j]->setValue(vb::Null);
                } catch (const std::exception&) {
                    ++result.skippedValues;
                }
            }
            try {
                rs.Update();
                ++result.rows;
                rowsShown.count(result.rows);
            } catch (const std::exception& e) {
                if (cannotWrite(e)) databaseFailed(e);
                else ++result.refused;
                try {
                    rs.CancelUpdate();
                } catch (const std::exception&) {
                }
            }
        } else if (kind == "End") {
            closeTable(true);
        }
    }
    closeTable(false);
    try {
        db.Close();
    } catch (const std::exception&) {
    }
    result.ok = !stopped;
    rowsShown.finish(result.rows);
    show(caption, WindowCaption);
    return result;
}

}  // namespace

LoadResult LoadDataBase(const std::string& textPath, const std::string& dbPath, const CaptionSink& caption) {
    std::string bytes;
    if (!readWholeFile(textPath, bytes)) return {};
    std::string fault = dumpFault(bytes);
    return loadDump(bytes, std::move(fault), dbPath, caption);
}

LoadResult LoadDataBase(const DumpSummary& summary, const std::string& dbPath, const CaptionSink& caption) {
    if (!summary.readable) return {};
    return loadDump(summary.bytes, summary.fault, dbPath, caption);
}

DumpSummary readDumpSummary(const std::string& textPath) {
    DumpSummary summary;
    std::string& bytes = summary.bytes;
    if (!readWholeFile(textPath, bytes)) return summary;
    summary.readable = true;
    summary.isDump = bytes.rfind(DumpHeaderTag, 0) == 0;
    summary.fault = dumpFault(bytes);
    if (!summary.isDump) return summary;
    {
        // "BackUpRestoreVer 4.0 ...": the word after the tag.
        const size_t from = std::string_view(DumpHeaderTag).size() + 1;
        const size_t end = bytes.find_first_of(" \r\n", from);
        if (from <= bytes.size()) summary.version = bytes.substr(from, (end == std::string::npos ? bytes.size() : end) - from);
    }
    int jobColumn = -1;
    std::string table;
    std::set<std::string>* ids = nullptr;  // the table's entry, made at its first value
    std::string id, lastId;                // the value read last, most often the next one too
    std::vector<Length> lengths;
    size_t pos = 0;
    while (pos < bytes.size()) {
        bool ended = false;
        const std::string_view line = nextLine(bytes, pos, ended);
        if (line.size() < 3) continue;
        const std::string_view kind = line.substr(0, 3);
        const std::string_view payload = payloadOf(line);
        if (kind == "Tbl") {
            jobColumn = -1;
            table = vb::fromSjis(payload.substr(0, payload.find(',')));
            summary.tables.push_back(table);
            ids = nullptr;
            lengths.clear();
        } else if (kind == "Fld") {
            const std::vector<std::string> names = splitNames(vb::fromSjis(payload));
            jobColumn = -1;
            for (size_t j = 0; j < names.size(); ++j)
                if (names[j] == "JobId") jobColumn = static_cast<int>(j);
        } else if (kind == "Inf") {
            parseLengths(payload, lengths);
        } else if (kind == "Dat" && jobColumn >= 0 && static_cast<size_t>(jobColumn) < lengths.size()) {
            size_t at = 0;
            for (int j = 0; j < jobColumn; ++j) at += lengths[static_cast<size_t>(j)].bytes;
            const Length& len = lengths[static_cast<size_t>(jobColumn)];
            if (!loadedText(payload.substr(std::min(at, payload.size()), len.bytes), len.escaped, id) || id.empty())
                continue;
            if (!ids) {
                ids = &summary.jobIds[table];
            } else if (id == lastId) {
                continue;  // already in the table's set
            }
            ids->insert(id);
            lastId = id;
        }
    }
    return summary;
}

namespace {

// What a stored value means as a dump's value: none for Null, else its text.
std::optional<std::string> storedMeaning(const vb::Variant& v) {
    if (v.isNull()) return std::nullopt;
    if (v.type() == vb::VarType::String) return v.str();
    bool escaped = false;
    return dumpValueText(v, escaped);
}

// Whether a value read back is the dump's value: the same text, or the same number written
// another way ("1.50" read back as 1.5).
bool sameMeaning(const std::optional<std::string>& dumped, const std::optional<std::string>& back) {
    if (dumped.has_value() != back.has_value()) return false;
    if (!dumped || *dumped == *back) return true;
    double a = 0, b = 0;
    return vb::parseNumber(*dumped, a) && vb::parseNumber(*back, b) && a == b;
}

// Compares the database with the dump, table by table, as a dump written back from it would
// read: the first difference, or empty.
std::string compareWithDump(dao::Database& db, std::string_view bytes) {
    const auto where = [](size_t row, size_t line) {
        return "（" + std::to_string(row) + " 件目、" + std::to_string(line) + " 行目）。";
    };
    bool open = false;
    dao::Recordset rs;
    std::optional<dao::Fields> fields;
    std::string table;
    std::vector<std::string> names;
    std::vector<int> fieldOf;  // the field index of each dump column, -1 when the table lacks it
    std::vector<Length> lengths;
    std::string text;
    size_t row = 0, number = 0, pos = 0;
    while (pos < bytes.size()) {
        bool ended = false;
        const std::string_view line = nextLine(bytes, pos, ended);
        ++number;
        const std::string_view kind = line.substr(0, 4);
        const std::string_view payload = payloadOf(line);
        if (kind == "Tbl:") {
            table = vb::fromSjis(payload.substr(0, payload.find(',')));
            rs = db.OpenRecordset(table, dao::dbOpenTable);
            fields = rs.Fields();
            open = true;
            row = 0;
        } else if (!open) {
            continue;
        } else if (kind == "Fld:") {
            names = splitNames(vb::fromSjis(payload));
            if (!names.empty() && names.back().empty()) names.pop_back();
            fieldOf.assign(names.size(), -1);
            const int n = fields->Count();
            for (size_t j = 0; j < names.size(); ++j)
                for (int i = 0; i < n; ++i)
                    if ((*fields)(i).Name() == names[j]) {
                        fieldOf[j] = i;
                        break;
                    }
        } else if (kind == "Inf:") {
            parseLengths(payload, lengths);
        } else if (kind == "Dat:") {
            ++row;
            if (rs.IsEOF())
                return "リストアしたデータベースのテーブル「" + table + "」に、バックアップのデータの行がありません" +
                       where(row, number);
            size_t at = 0;
            for (size_t j = 0; j < lengths.size() && j < names.size(); ++j) {
                const std::string_view piece = payload.substr(std::min(at, payload.size()), lengths[j].bytes);
                at += lengths[j].bytes;
                const bool notNull = loadedText(piece, lengths[j].escaped, text);
                if (fieldOf[j] < 0) {
                    if (notNull)
                        return "バックアップのデータの列「" + names[j] + "」は、リストア先のテーブル「" + table +
                               "」にありません" + where(row, number);
                    continue;
                }
                const vb::Variant stored = (*fields)(fieldOf[j]).Value();
                // Most values are texts read back as the dump holds them: compared in place.
                if (notNull && stored.isString() && stored.str() == text) continue;
                if (!sameMeaning(notNull ? std::optional<std::string>(text) : std::nullopt, storedMeaning(stored)))
                    return "リストアしたデータベースのテーブル「" + table + "」の列「" + names[j] +
                           "」の値が、バックアップのデータのとおりではありません" + where(row, number);
            }
            rs.MoveNext();
        } else if (kind == "End:") {
            if (!rs.IsEOF())
                return "リストアしたデータベースのテーブル「" + table + "」に、バックアップのデータにない行があります（" +
                       std::to_string(number) + " 行目）。";
            rs.Close();
            open = false;
        }
    }
    return {};
}

}  // namespace

std::string reloadedFault(const DumpSummary& summary, const std::string& dbPath) {
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(dbPath);
    std::string fault;
    try {
        fault = compareWithDump(db, summary.bytes);
    } catch (...) {
        db.Close();
        throw;
    }
    db.Close();
    return fault;
}

std::vector<std::string> databaseTableNames(const std::string& dbPath) {
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(dbPath);
    std::vector<std::string> names;
    try {
        dao::TableDefs defs = db.TableDefs();
        for (int t = 0; t < defs.Count(); ++t)
            if (const std::string name = defs(t).Name(); !isSystemTable(name)) names.push_back(name);
    } catch (...) {
        db.Close();
        throw;
    }
    db.Close();
    return names;
}

std::string dumpTablesFault(const DumpSummary& summary, const std::vector<std::string>& databaseTables) {
    // Only a dump of the version whose writer this program knows has a known table list; one
    // of any other version is refused rather than held to part of the checks.
    if (const std::string v = dumpVersionFault(summary.version); !v.empty()) return v;
    if (summary.tables.empty()) return NoTableText;
    std::set<std::string> seen;
    for (const std::string& t : summary.tables) {
        if (std::find(databaseTables.begin(), databaseTables.end(), t) == databaseTables.end())
            return "バックアップのデータのテーブル「" + t + "」は、リストア先のデータベースにありません。";
        if (!seen.insert(t).second) return "バックアップのデータにテーブル「" + t + "」が二つあります。";
    }
    // The writer of version 4.0 (this program's and the earlier program's) dumps every table of
    // the database but the engine's own, empty ones too, and every job database and the master
    // hold the same tables.
    std::vector<std::string> missing;
    for (const std::string& t : databaseTables)
        if (!seen.count(t)) missing.push_back(t);
    if (missing.empty()) return {};
    std::string text = "バックアップのデータにテーブル「" + missing.front() + "」がありません";
    if (missing.size() > 1) text += "（ほか " + std::to_string(missing.size() - 1) + " 個のテーブルも）";
    return text + "。途中で切れているか、一部が抜けています。";
}

}  // namespace backup
