#include "backup/core/Dump.h"
#include "backup/core/Maintenance.h"

#include "dao/Dao.h"
#include "vb/AtomicFile.h"
#include "vb/Conversion.h"
#include "vb/DateTime.h"
#include "vb/Error.h"
#include "vb/Sjis.h"
#include "vb/Unicode.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <charconv>
#include <optional>
#include <cstdio>
#include <vector>

namespace backup {

namespace {

constexpr const char* NullText = "Null";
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
            if (c == '\r' || c == '\n' || codes[c] != c) return fail();
            out += static_cast<char>(c);
            ++i;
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

// Text read from a dump: bytes below 0x80 are the same in both encodings.
std::string textOfSjis(std::string_view sjis) {
    for (char c : sjis)
        if (static_cast<unsigned char>(c) >= 0x80) return vb::fromSjis(sjis);
    return std::string(sjis);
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
                if (caption) show(caption, std::to_string(result.rows));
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
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray all = f.readAll();
    bytes.assign(all.constData(), static_cast<size_t>(all.size()));
    return true;
}

struct Length {
    size_t bytes = 0;
    bool escaped = false;
};

// The lengths of an "Inf:" line: digits gathered up to each ",", an "S" marking an
// escaped value; other characters are passed over.
std::vector<Length> parseLengths(std::string_view payload) {
    std::vector<Length> out;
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
    return out;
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

vb::Variant loadedValue(std::string_view sjis, bool escaped) {
    std::string text = textOfSjis(sjis);
    if (escaped) return vb::Variant(unescapeDumpText(text));
    if (text == NullText) return vb::Null;
    if (text == EmptyText) return vb::Variant(std::string());
    return vb::Variant(std::move(text));
}

}  // namespace

std::string dumpFault(std::string_view bytes) {
    const auto where = [](const std::string& table, size_t line) {
        return "（" + (table.empty() ? std::string("見出し") : "テーブル「" + table + "」") + "、" +
               std::to_string(line) + " 行目）。";
    };
    bool open = false;     // a "Tbl:" line came and its "End:" line not yet
    bool anyTable = false;
    std::string table;     // the last table opened
    size_t number = 0;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = bytes.substr(pos, end - pos);
        const bool ended = end < bytes.size();
        ++number;
        pos = end;
        if (pos < bytes.size()) pos += (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ? 2 : 1;

        const std::string_view kind = line.substr(0, 3);
        if (kind == "Tbl") {
            if (open) return "バックアップのデータの End: がないまま次のテーブルが始まっています" + where(table, number);
            const std::string_view payload = line.size() > 4 ? line.substr(4) : std::string_view();
            table = textOfSjis(payload.substr(0, payload.find(',')));
            open = true;
            anyTable = true;
        } else if (!open) {
            // Before the first table stands the header; after a table only the next table (an
            // empty line loses nothing).
            if (anyTable && !line.empty()) return "バックアップのデータのテーブルの後に、データではない行があります" + where(table, number);
        } else if (kind == "End") {
            open = false;
        }
        if (!ended) return "バックアップのデータが途中で切れています" + where(table, number);
    }
    if (open) return "バックアップのデータが途中で切れています" + where(table, number);
    return {};
}

LoadResult LoadDataBase(const std::string& textPath, const std::string& dbPath, const CaptionSink& caption) {
    LoadResult result;
    std::string bytes;
    if (!readWholeFile(textPath, bytes)) return result;
    // A dump that is not whole adds nothing: its rows would replace whole tables in part.
    result.fault = dumpFault(bytes);
    if (!result.fault.empty()) return result;
    dao::Workspace& ws = dao::DBEngine::Workspaces(0);
    dao::Database db;
    try {
        db = ws.OpenDatabase(dbPath);
    } catch (const std::exception&) {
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
    std::vector<int> fieldOf;  // field index of each dump column, -1 when the table lacks it
    std::vector<Length> lengths;

    // Closes the open table; its rows are committed only when its "End:" line came.
    const auto closeTable = [&](bool ended) {
        if (!open) return;
        open = false;
        try {
            rs.Close();
        } catch (const std::exception&) {
        }
        try {
            if (tx && ended) tx->commit();
        } catch (const std::exception&) {
        }
        tx.reset();  // rolls back what was not committed
    };
    const auto mapNames = [&] {
        fieldOf.assign(names.size(), -1);
        dao::Fields fields = rs.Fields();
        const int n = fields.Count();
        for (size_t j = 0; j < names.size(); ++j)
            for (int i = 0; i < n; ++i)
                if (fields(i).Name() == names[j]) {
                    fieldOf[j] = i;
                    break;
                }
    };

    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = bytes.size();
        const std::string_view line(bytes.data() + pos, end - pos);
        pos = end;
        if (pos < bytes.size()) pos += (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ? 2 : 1;

        if (!memoSeen) {
            if (const size_t m = line.find("MEMO"); m != std::string_view::npos) {
                memoSeen = true;
                result.comment = m + 6 <= line.size() ? vb::fromSjis(line.substr(m + 6)) : std::string();
            }
        }
        if (line.size() < 3) continue;
        const std::string_view kind = line.substr(0, 3);
        const std::string_view payload = line.size() > 4 ? line.substr(4) : std::string_view();
        if (kind == "Tbl") {
            closeTable(false);
            const std::string name = vb::fromSjis(payload.substr(0, payload.find(',')));
            try {
                if (std::find(tables.begin(), tables.end(), name) != tables.end()) {
                    rs = db.OpenRecordset("SELECT * FROM [" + name + "] WHERE 0 = 1", dao::dbOpenDynaset);
                    tx.emplace();
                    open = true;
                }
            } catch (const std::exception&) {
                tx.reset();
                open = false;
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
                fieldOf.assign(names.size(), -1);
            }
        } else if (kind == "Inf") {
            lengths = parseLengths(payload);
        } else if (kind == "Dat") {
            try {
                rs.AddNew();
            } catch (const std::exception&) {
                ++result.refused;
                continue;
            }
            size_t at = 0;
            for (size_t j = 0; j < lengths.size(); ++j) {
                const size_t from = std::min(at, payload.size());
                const std::string_view piece = payload.substr(from, lengths[j].bytes);
                at += lengths[j].bytes;
                if (j >= fieldOf.size() || fieldOf[j] < 0) continue;
                try {
                    rs.Fields(fieldOf[j]) = loadedValue(piece, lengths[j].escaped);
                } catch (const std::exception&) {
                    ++result.skippedValues;
                }
            }
            try {
                rs.Update();
                ++result.rows;
                if (caption) show(caption, std::to_string(result.rows));
            } catch (const std::exception&) {
                ++result.refused;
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
    result.ok = true;
    show(caption, WindowCaption);
    return result;
}

DumpSummary readDumpSummary(const std::string& textPath) {
    DumpSummary summary;
    std::string bytes;
    if (!readWholeFile(textPath, bytes)) return summary;
    summary.readable = true;
    summary.isDump = bytes.rfind("BackUpRestoreVer", 0) == 0;
    if (!summary.isDump) return summary;
    summary.fault = dumpFault(bytes);
    int jobColumn = -1;
    std::string table;
    std::vector<Length> lengths;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = bytes.size();
        const std::string_view line(bytes.data() + pos, end - pos);
        pos = end;
        if (pos < bytes.size()) pos += (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ? 2 : 1;
        if (line.size() < 3) continue;
        const std::string_view kind = line.substr(0, 3);
        const std::string_view payload = line.size() > 4 ? line.substr(4) : std::string_view();
        if (kind == "Tbl") {
            jobColumn = -1;
            table = vb::fromSjis(payload.substr(0, payload.find(',')));
            lengths.clear();
        } else if (kind == "Fld") {
            const std::vector<std::string> names = splitNames(vb::fromSjis(payload));
            jobColumn = -1;
            for (size_t j = 0; j < names.size(); ++j)
                if (names[j] == "JobId") jobColumn = static_cast<int>(j);
        } else if (kind == "Inf") {
            lengths = parseLengths(payload);
        } else if (kind == "Dat" && jobColumn >= 0 && static_cast<size_t>(jobColumn) < lengths.size()) {
            size_t at = 0;
            for (int j = 0; j < jobColumn; ++j) at += lengths[static_cast<size_t>(j)].bytes;
            const Length& len = lengths[static_cast<size_t>(jobColumn)];
            const vb::Variant v = loadedValue(payload.substr(std::min(at, payload.size()), len.bytes), len.escaped);
            if (!v.isNull() && !v.str().empty()) summary.jobIds[table].insert(v.str());
        }
    }
    return summary;
}

}  // namespace backup
