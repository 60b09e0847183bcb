#include "hdfile/core/Zenkai.h"

#include "hdfile/core/Era.h"
#include "hdfile/core/Pictures.h"
#include "schema/Rows.h"

#include "vb/CalendarDate.h"
#include "vb/Conversion.h"
#include "vb/FixedFormat.h"
#include "vb/Sjis.h"
#include "vb/Strings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace hdfile::core {

const std::array<ZenkaiHead, kZenkaiCols>& zenkaiHeads() {
    static const std::array<ZenkaiHead, kZenkaiCols> heads = {{{"→", 288.5},
                                                               {"事業番号", 865.5},
                                                               {"路線番号", 865.5},
                                                               {"等級標石番号", 1450},
                                                               {"観測日", 1134},
                                                               {"往路比高", 1134},
                                                               {"復路比高", 1134},
                                                               {"中数", 1134}}};
    return heads;
}

// ---- the mean of an interval ---------------------------------------------------------

namespace {

inline constexpr Picture kMeanPicture{1, 4, 4, true, false};  // "###0.0000"

double signOf(double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }

// Rounds to one decimal, halves away from zero, on the value's 15-digit decimal text (as
// formatting it with "#0.0" and reading it back does).
double roundOneDecimal(double v) {
    // The picture's rounding of the 15-digit text is the fixed-decimal format's.
    if (std::isfinite(v)) return vb::Val(vb::formatFixed(v, 1));
    const std::optional<std::string> t = formatPicture(vb::numberToText(v), pictures::P_0_0);
    return t ? vb::Val(*t) : v;
}

}  // namespace

Chusu FcChusuCalc(double temperature, double run1, double run2, double coefficient, double constant) {
    double s = signOf(run1);
    // A flat first run says nothing of the direction: the second run, measured the other
    // way, gives it reversed.
    if (s == 0) s = -signOf(run2);
    run2 = std::fabs(run2) * s;
    double m = std::fabs(run1 + run2) / 2;
    Chusu c;
    c.correction = roundOneDecimal(1e-6 * ((temperature - 20) * coefficient + constant) * m * 1000);
    // Half up to four decimals on whole units of 0.00001 m (the runs carry four decimals).
    long long y = std::llround(m * 100000.0);
    const long long d = y % 10;
    y = y - d + (d > 4 ? 10 : 0);
    m = static_cast<double>(y) / 100000.0;
    c.mean = (c.correction / 1000 + m) * s;
    if (c.mean == 0) c.mean = 0;  // no "-0"
    return c;
}

std::string formatMean(double mean) {
    // "###0.0000" of the 15-digit text: the fixed-decimal format's text.
    if (std::isfinite(mean)) return vb::formatFixed(mean, 4);
    const std::optional<std::string> t = formatPicture(vb::numberToText(mean), kMeanPicture);
    return t ? *t : vb::numberToText(mean);
}

// ---- errors and file lines -----------------------------------------------------------

ZenkaiReadError::ZenkaiReadError(long lineNo, const std::string& what)
    : vb::Error(13, (lineNo > 0 ? std::to_string(lineNo) + " 行目: " : std::string()) + what), line(lineNo) {}

TextLines textLinesFromBytes(std::string_view bytes) {
    TextLines t;
    t.lastEnded = bytes.empty() || bytes.back() == '\n';
    t.lines.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    size_t from = 0;
    while (from < bytes.size()) {
        size_t end = bytes.find('\n', from);
        const bool ended = end != std::string_view::npos;
        if (!ended) end = bytes.size();
        size_t stop = end;
        if (stop > from && bytes[stop - 1] == '\r') --stop;
        const std::string_view raw = bytes.substr(from, stop - from);
        // ASCII bytes are the same characters in both encodings.
        if (std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            t.lines.emplace_back(raw);
        else
            t.lines.push_back(vb::fromSjis(raw));
        from = ended ? end + 1 : end;
    }
    return t;
}

TextLines readTextLines(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) vb::raise(53, "ファイルが見つかりません。");
    std::string bytes;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec) bytes.reserve(static_cast<size_t>(size));
    char chunk[1 << 16];
    while (f.read(chunk, sizeof chunk) || f.gcount() > 0) bytes.append(chunk, static_cast<size_t>(f.gcount()));
    if (f.bad()) vb::raise(57, "デバイス I/O エラーです。");
    return textLinesFromBytes(bytes);
}

namespace {

// A line as characters, so that positions count characters whatever their width in bytes.
class Chars {
public:
    explicit Chars(const std::string& utf8) : s_(utf8) {
        ascii_ = true;
        for (unsigned char c : utf8)
            if (c >= 0x80) ascii_ = false;
        len_ = ascii_ ? static_cast<long>(utf8.size()) : vb::Len(utf8);
    }
    long size() const { return len_; }
    // Characters from 1-based position pos, count of them (fewer at the end).
    std::string mid(long pos, long count) const {
        if (pos > len_) return {};
        if (ascii_) return s_.substr(static_cast<size_t>(pos - 1), static_cast<size_t>(count));
        return vb::Mid(s_, pos, count);
    }

private:
    const std::string& s_;
    bool ascii_ = true;
    long len_ = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool allBlank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// A signed number field: blanks, a sign, blanks, digits with at most one point, blanks. A
// field of blanks (with or without a sign) is 0. Anything else is no number.
std::optional<double> fieldNumber(const std::string& field) {
    size_t i = field.find_first_not_of(' ');
    if (i == std::string::npos) return 0.0;
    bool negative = false;
    if (field[i] == '-' || field[i] == '+') {
        negative = field[i] == '-';
        i = field.find_first_not_of(' ', i + 1);
        if (i == std::string::npos) return 0.0;
    }
    const size_t start = i;
    bool point = false, digits = false;
    for (; i < field.size() && field[i] != ' '; ++i) {
        if (isDigit(field[i])) digits = true;
        else if (field[i] == '.' && !point) point = true;
        else return std::nullopt;
    }
    if (!digits || !allBlank(field.substr(i))) return std::nullopt;
    const double v = vb::Val(field.substr(start, i - start));
    return negative ? -v : v;
}

// "-0025.1237" as the grid shows a run: plain decimal text, no trailing zeros.
std::string plainNumber(double v) {
    if (v == 0) return "0";
    return vb::numberToText(v);
}

// plainNumber of a field's value, written from the field's own digits where that gives the
// same text: at most 15 significant digits (they survive the way through the number
// unchanged) and a first one between the places 1E-04 and 1E+14 (written without an
// exponent). field is one that fieldNumber read as v.
std::string plainNumber(const std::string& field, double v) {
    if (v == 0) return "0";
    size_t i = field.find_first_not_of(' ');
    std::string out;
    if (field[i] == '-' || field[i] == '+') {
        if (field[i] == '-') out = "-";
        i = field.find_first_not_of(' ', i + 1);
    }
    size_t stop = field.find(' ', i);
    if (stop == std::string::npos) stop = field.size();
    std::string_view digits(field.data() + i, stop - i);
    const size_t point = std::min(digits.find('.'), digits.size());
    std::string_view whole = digits.substr(0, point), frac = digits.substr(std::min(point + 1, digits.size()));
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    while (!frac.empty() && frac.back() == '0') frac.remove_suffix(1);
    const size_t zeros = whole.empty() ? std::min(frac.find_first_not_of('0'), frac.size()) : 0;
    const size_t significant = whole.size() + frac.size() - zeros;
    const long first = whole.empty() ? -static_cast<long>(zeros) - 1 : static_cast<long>(whole.size()) - 1;
    if (significant == 0 || significant > 15 || first >= 15 || first < -4) return plainNumber(v);
    out += whole.empty() ? std::string_view("0") : whole;
    if (!frac.empty()) {
        out += '.';
        out += frac;
    }
    return out;
}

// The date of a record: era code and six digits, read as an era date (era year, month,
// day) or as a western date (the year's last two digits, month, day). A western year takes
// its century from the era code: the year of that era whose last two digits are written
// (era 1 with 05 is 1905, era 1 with 90 is 1890, era 5 with 50 is 2050), and the date must
// lie within that era.
std::string recordDate(long lineNo, const std::string& eraCodeText, const std::string& six, bool wareki) {
    if (six.size() != 6 || !std::all_of(six.begin(), six.end(), isDigit))
        throw ZenkaiReadError(lineNo, "観測日「" + six + "」は 6 桁の数字ではありません。");
    const int yy = std::stoi(six.substr(0, 2)), mm = std::stoi(six.substr(2, 2)), dd = std::stoi(six.substr(4, 2));
    const Era* era = eraCodeText.size() == 1 ? eraByCode(eraCodeText[0]) : nullptr;
    if (!era) throw ZenkaiReadError(lineNo, "元号コード「" + eraCodeText + "」は 1 から 5 のどれでもありません。");
    const int firstYear = std::stoi(std::string(era->first, 4));
    if (wareki) {
        const int year = firstYear + yy - 1;
        if (yy < 1 || !vb::isCalendarDate(year, mm, dd))
            throw ZenkaiReadError(lineNo, std::string("観測日「") + era->name + six.substr(0, 2) + "年" +
                                              six.substr(2, 2) + "月" + six.substr(4, 2) + "日」はありえない日付です。");
        return vb::slashedDate({year, mm, dd});
    }
    int year = firstYear - firstYear % 100 + yy;
    if (year < firstYear) year += 100;
    const std::string date = vb::slashedDate({year, mm, dd});
    if (!vb::isCalendarDate(year, mm, dd)) throw ZenkaiReadError(lineNo, "観測日「" + six + "」はありえない日付です。");
    const Era* next = era->code < '5' ? eraByCode(static_cast<char>(era->code + 1)) : nullptr;
    if (date < era->first || (next && date >= next->first) || year > 2099)
        throw ZenkaiReadError(lineNo, "観測日「" + six + "」（" + date + "）は元号コード " + eraCodeText + "（" +
                                          era->name + "）の期間にありません。");
    return date;
}

// The shape of a rod line of the master part, read from its end (see the header).
struct RodLine {
    std::string code;
    double constant = 0, coefficient = 0;
};

bool decimalPicture(const std::string& field, size_t decimals) {
    const size_t i = field.find_first_not_of(' ');
    if (i == std::string::npos) return false;
    std::string v = field.substr(i);
    if (v[0] == '-') v = v.substr(1);
    const size_t p = v.find('.');
    if (p == std::string::npos || p == 0 || v.size() - p - 1 != decimals) return false;
    for (size_t k = 0; k < v.size(); ++k)
        if (k != p && !isDigit(v[k])) return false;
    return true;
}

std::optional<RodLine> rodLine(const std::string& line) {
    const Chars c(line);
    const long n = c.size();
    if (n < 39) return std::nullopt;
    const long codeLen = n - 38;
    RodLine r;
    r.code = c.mid(1, codeLen);
    for (char ch : r.code)
        if (!isDigit(ch)) return std::nullopt;
    for (long blank : {codeLen + 1, codeLen + 12, codeLen + 19, codeLen + 26, codeLen + 33})
        if (c.mid(blank, 1) != " ") return std::nullopt;
    const std::string constant = c.mid(codeLen + 27, 6), coefficient = c.mid(codeLen + 34, 5);
    if (!decimalPicture(constant, 1) || !decimalPicture(coefficient, 2)) return std::nullopt;
    r.constant = vb::Val(constant);
    r.coefficient = vb::Val(coefficient);
    return r;
}

long rodIndex(const std::string& code, const std::function<void(const std::string&)>& outOfRange) {
    const double v = vb::Val(code);
    const long index = std::lround(v);
    if (index < 0 || index > 100) outOfRange("標尺の分類番号「" + code + "」が 0 から 100 の範囲にありません。");
    return index;
}

}  // namespace

std::optional<RodTable> fileRods(const std::vector<std::string>& lines) {
    size_t hiko = 0;
    while (hiko < lines.size() && lines[hiko] != "HIKO") ++hiko;
    if (hiko == lines.size()) return std::nullopt;
    size_t first = hiko;
    while (first > 0 && rodLine(lines[first - 1])) --first;
    if (first == hiko) return std::nullopt;
    RodTable t;
    for (size_t i = first; i < hiko; ++i) {
        const RodLine r = *rodLine(lines[i]);
        const long index =
            rodIndex(r.code, [&](const std::string& what) { throw ZenkaiReadError(static_cast<long>(i) + 1, what); });
        t.coefficient[static_cast<size_t>(index)] = r.coefficient;
        t.constant[static_cast<size_t>(index)] = r.constant;
    }
    return t;
}

RodTable jobRods(dao::Database& db, const std::string& jobId) {
    RodTable t;
    using HY = schema::ComShiyouHyoushakuMeiMstRow;
    const std::string code = schema::nameOf<HY>(HY::使用標尺名_分類番号);
    dao::Recordset rs = db.OpenRecordset(
        "SELECT " + code + ", Val(" + schema::nameOf<HY>(HY::膨張定数) + ") AS 式膨張定数, Val(" +
            schema::nameOf<HY>(HY::膨張係数) + ") AS 式膨張係数 FROM " + std::string(HY::table) +
            " WHERE JobId = ? ORDER BY " + code,
        dao::dbOpenSnapshot, jobId);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const std::string value = trimOrEmpty(rs[code].Value());
        const long index =
            rodIndex(value, [](const std::string& what) { vb::raise(9, std::string(HY::table) + ": " + what); });
        t.coefficient[static_cast<size_t>(index)] = vb::Val(trimOrZero(rs["式膨張係数"].Value()));
        t.constant[static_cast<size_t>(index)] = vb::Val(trimOrZero(rs["式膨張定数"].Value()));
    }
    return t;
}

namespace {

// Positions of one record layout (1-based, lengths).
struct Layout {
    long hyoseki, hyosekiLen, run1, run2, temperature;
};
constexpr Layout kLong{19, 13, 44, 55, 66};
constexpr Layout kShort{19, 11, 41, 52, 63};

// A record whose fields stand at their places: blanks between the leading one-character
// fields, after the date, before each run and the temperature and after the temperature,
// and nothing but a blank after the last field of the layout. A record with one character
// too many inside it (a run or a number one wider) fails here instead of being read
// shifted.
bool fieldsInPlace(const Chars& c, const Layout& l) {
    const long tail = l.temperature + 5;
    for (long p : {2L, 4L, 6L, 8L, 10L, 18L, l.run1 - 1, l.run2 - 1, l.temperature - 1, tail})
        if (c.mid(p, 1) != " ") return false;
    for (long p = tail + 2; p <= c.size(); ++p)
        if (c.mid(p, 1) != " ") return false;
    return true;
}

bool closingFiller(const std::string& run1Field) {
    std::string v = vb::Trim(run1Field);
    if (!v.empty() && (v[0] == '-' || v[0] == '+')) v = vb::Trim(v.substr(1));
    return v == "9999.9999";
}

// A closing record written before any dated record of its project number: no date field,
// so 70 characters, the distance "99999" at 26 and the filler of run 1 at 37.
bool datelessClosing(const Chars& c) {
    return (c.size() == 70 || c.size() == 71) && c.mid(11, 1) == " " && c.mid(26, 5) == "99999" &&
           closingFiller(c.mid(37, 10));
}

}  // namespace

ZenkaiRead readZenkai(const TextLines& text, bool wareki, const std::function<RodTable()>& jobRodsFn) {
    ZenkaiRead out;
    std::optional<RodTable> rods;
    const auto& lines = text.lines;
    out.rows.reserve(2 * lines.size());  // a benchmark row and an interval row per record at most

    std::string prevJigyo, prevRosen;
    std::string lastDateKey, lastDate;  // era code and six digits of the last dated record, its date
    bool inHiko = false, ended = false;
    for (size_t i = 0; i < lines.size() && !ended; ++i) {
        const std::string& line = lines[i];
        const long lineNo = static_cast<long>(i) + 1;
        if (line == "HIKO") {
            inHiko = true;
            continue;
        }
        if (line == "RIREKI") {
            ended = true;
            break;
        }
        if (!inHiko) continue;

        if (line.empty()) continue;
        const Chars c(line);
        const Layout* layout = nullptr;
        bool dateless = false;
        if (c.size() == 77 || c.size() == 78) layout = &kLong;
        else if (c.size() == 74 || c.size() == 75) layout = &kShort;
        else if (datelessClosing(c)) dateless = true;
        else if (i + 1 == lines.size() && !text.lastEnded)
            throw ZenkaiReadError(lineNo, "ファイルが途中で終わっています（最後の行に改行がなく、\"RIREKI\" の行がありません）。");
        else
            throw ZenkaiReadError(lineNo, "レコードの長さが " + std::to_string(c.size()) +
                                              " 文字です（比高レコードは 77 文字、短い形は 74 文字）。");
        if (layout && !fieldsInPlace(c, *layout))
            throw ZenkaiReadError(lineNo, "レコードの項目が決まった位置にありません（" + std::to_string(c.size()) +
                                              " 文字のレコードの区切りの空白が欠けています）。");

        if (!rods) {
            if (std::optional<RodTable> f = fileRods(lines)) rods = f, out.rods = RodSource::File;
            else rods = jobRodsFn(), out.rods = RodSource::Job;
        }

        ZenkaiRow bench{}, interval{};
        const std::string jigyo = c.mid(1, 1), rosen = c.mid(3, 1);
        if (jigyo != prevJigyo) bench[zcJigyo] = jigyo;
        if (rosen != prevRosen) bench[zcRosen] = rosen;
        prevJigyo = jigyo;
        prevRosen = rosen;
        ++out.records;
        if (dateless) {
            bench[zcHyoseki] = c.mid(12, 13);
            out.rows.push_back(std::move(bench));
            out.rows.push_back(std::move(interval));
            continue;
        }
        bench[zcHyoseki] = c.mid(layout->hyoseki, layout->hyosekiLen);
        // Records of one day follow one another: the date read before is taken again.
        std::string dateKey = c.mid(11, 7);
        if (dateKey != lastDateKey) {
            lastDate = recordDate(lineNo, c.mid(11, 1), c.mid(12, 6), wareki);
            lastDateKey = std::move(dateKey);
        }
        bench[zcDate] = lastDate;
        out.rows.push_back(std::move(bench));

        const std::string run1Field = c.mid(layout->run1, 10);
        if (closingFiller(run1Field)) {
            out.rows.push_back(std::move(interval));
            continue;
        }
        auto number = [&](const char* name, const std::string& field) {
            const std::optional<double> v = fieldNumber(field);
            if (!v) throw ZenkaiReadError(lineNo, std::string(name) + "「" + field + "」は数値ではありません。");
            return *v;
        };
        const double run1 = number("往路比高", run1Field);
        const std::string run2Field = c.mid(layout->run2, 10);
        const double run2 = number("復路比高", run2Field);
        const double temperature = number("温度", c.mid(layout->temperature, 5));
        const std::string rodChar = c.mid(9, 1);
        const size_t rod = rodChar.size() == 1 && isDigit(rodChar[0]) ? static_cast<size_t>(rodChar[0] - '0') : 0;
        const Chusu m = FcChusuCalc(temperature, run1, run2, rods->coefficient[rod], rods->constant[rod]);
        interval[zcRun1] = plainNumber(run1Field, run1);
        interval[zcRun2] = plainNumber(run2Field, run2);
        interval[zcMean] = formatMean(m.mean);
        out.rows.push_back(std::move(interval));
    }
    if (!inHiko) {
        if (lines.empty()) throw ZenkaiReadError(0, "ファイルが空です。");
        throw ZenkaiReadError(static_cast<long>(lines.size()),
                              "観測比高データファイルではありません（\"HIKO\" の行がありません）。");
    }
    if (inHiko && !ended) {
        const long last = static_cast<long>(lines.size());
        throw ZenkaiReadError(last, text.lastEnded
                                        ? "ファイルが途中で終わっています（\"RIREKI\" の行がありません）。"
                                        : "ファイルが途中で終わっています（最後の行に改行がなく、\"RIREKI\" の行がありません）。");
    }
    return out;
}

ZenkaiRead readZenkaiFile(const std::string& path, bool wareki, const std::string& dbPath, const std::string& jobId) {
    const TextLines text = readTextLines(path);
    return readZenkai(text, wareki, [&] {
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(dbPath);
        struct Closer {
            dao::Database& db;
            ~Closer() {
                try {
                    if (db.isOpen()) db.Close();
                } catch (...) {
                }
            }
        } closer{db};
        return jobRods(db, jobId);
    });
}

}  // namespace hdfile::core
