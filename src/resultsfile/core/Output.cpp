// The records of the results file and the writing of the whole file.

#include "resultsfile/core/ResultsFile.h"
#include "schema/Rows.h"
#include "shared/CorrectionReach.h"

#include "vb/AtomicFile.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Sjis.h"
#include "vb/Strings.h"

#include <algorithm>
#include <string_view>

namespace resultsfile::core {

namespace {

// Builds one record line, refusing a value that would move the fields behind it. The place
// named in the refusal (a route, and a benchmark of it) is put together only then.
class Record {
public:
    Record(const char* code, std::string_view where) : where_(where) { start(code); }
    Record(const char* code, std::string_view where, std::string_view bm) : where_(where), bm_(bm), hasBm_(true) {
        start(code);
    }
    Record& add(std::string_view value) {
        ++n_;
        for (const char c : value)
            if (c == ',' || c == '\r' || c == '\n') refuse(value);
        line_ += value;
        line_ += ',';
        return *this;
    }
    std::string str() { return std::move(line_); }

private:
    void start(const char* code) {
        line_.reserve(96);
        line_ += code;
        line_ += ',';
    }
    [[noreturn]] void refuse(std::string_view value) const {
        std::string where(where_);
        if (hasBm_) where += "　標石 " + std::string(bm_);
        throw OutputError("区切り文字（カンマまたは改行）を含む値は書き出せません。\n" + where + "　" +
                          line_.substr(0, 3) + " の " + std::to_string(n_) + " 番目の値：" + std::string(value));
    }
    std::string_view where_, bm_;
    bool hasBm_ = false;
    std::string line_;
    int n_ = 0;
};

HeadValues readHead(dao::Database& db, const Request& r) {
    using JB = schema::ComJigyoBangoMstRow;
    static const schema::Columns<JB> cols{JB::事業番号B, JB::事業番号C, JB::地区名漢字, JB::等級名};
    dao::Recordset rs = db.OpenRecordset(cols.selectFrom() + " WHERE TRIM(" + schema::nameOf<JB>(JB::事業番号) +
                                             ") = ? AND JobId = ? ORDER BY rowid",
                                         dao::dbOpenSnapshot, vb::Trim(r.project), r.jobId);
    if (rs.IsEOF()) {
        rs.Close();
        throw OutputError("事業番号「" + r.project +
                          "」が事業番号マスタにないため、成果表ファイルの見出しを作れません。\n"
                          "コメントマスタに事業番号を登録してください。");
    }
    JB head;
    cols.read(rs, head);
    rs.Close();
    const vb::Variant& b = head[JB::事業番号B];
    const vb::Variant& c = head[JB::事業番号C];
    const vb::Variant& district = head[JB::地区名漢字];
    const vb::Variant& grade = head[JB::等級名];
    if (c.isNull())
        throw OutputError("事業番号「" + r.project + "」の年度が事業番号マスタにないため、成果表ファイルの見出しを作れません。");
    return headValues(b, c, district, grade);
}

// The value of a text of one or two digits, or -1 for any other text.
int smallNumber(std::string_view t) {
    if (t.empty() || t.size() > 2) return -1;
    int n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Observation day of an interval: month and day as numbers ("4/15"; "0/0" when empty).
std::string observationDay(const std::string& date) {
    // A stored date of ASCII characters has its month and day where its bytes are; a
    // month and day of digits are written as they read.
    if (std::all_of(date.begin(), date.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        const std::string_view d(date);
        const int month = smallNumber(d.size() >= 5 ? d.substr(4, 2) : std::string_view());
        const int day = smallNumber(d.substr(d.size() - std::min<size_t>(d.size(), 2)));
        if (month >= 0 && day >= 0) return std::to_string(month) + "/" + std::to_string(day);
    }
    const double month = numberOf(vb::Mid(date, 5, 2));
    const double day = numberOf(vb::Right(date, 2));
    return vb::numberToText(month) + "/" + vb::numberToText(day);
}

// Appends the Shift-JIS form of a UTF-8 line: its runs of ASCII characters as they are (they
// are their own Shift-JIS form), the runs of other characters converted.
void appendSjis(std::string& out, std::string_view line) {
    const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    auto at = line.begin();
    while (at != line.end()) {
        const auto other = std::find_if_not(at, line.end(), ascii);
        out.append(at, other);
        at = std::find_if(other, line.end(), ascii);
        if (other != at) out += vb::toSjis(std::string_view(&*other, static_cast<size_t>(at - other)));
    }
}

// The correction of a kind ("1" to "4") as the correction program names it.
corrections::Correction correctionOf(const std::string& kind) {
    using C = corrections::Correction;
    if (kind == "1") return C::Orthometric;
    if (kind == "2") return C::Ellipse;
    if (kind == "3") return C::Variation;
    return C::SingleRoute;
}

// A correction of a found row through a pattern, scaled; blank where none was saved (no row
// found, or a row with a blank correction): a correction never computed is no 0.0. A route of
// a data kind the correction cannot reach has none to wait for: 0.0 where none is stored.
std::string correctionText(const Correction& c, bool reached, double times, double divisor, const char* pattern) {
    if (reached && (!c.found || vb::Trim(c.value).empty())) return {};
    return formatNumber(numberOf(c.value) * times / divisor, pattern);
}

std::string temperatureOf(const ResultRow& row) {
    // The magnitude is stored apart from its sign.
    if (row.tempSign == "-" && !row.temperature.empty() && row.temperature[0] != '-') return "-" + row.temperature;
    return row.temperature;
}

}  // namespace

std::vector<std::string> buildLines(dao::Database& db, const Request& r) {
    if (!knownCorrectionKind(r.kind)) throw OutputError(kUnknownCorrection);
    const std::vector<Block> blocks = readBlocks(db, r.jobId, r.project);
    if (blocks.empty()) throw OutputError(kNoData);
    const HeadValues head = readHead(db, r);

    CorrectionTable table;
    table.load(db, r.kind, r.jobId, r.project);
    // No correction of the kind saved for the project: the file would carry blank heights
    // and corrections. Nothing is written; the operator is told which correction to save first.
    // Routes of data kinds the correction cannot reach have none to save: they alone are written.
    const corrections::Correction correction = correctionOf(r.kind);
    const bool reachable = std::any_of(blocks.begin(), blocks.end(),
                                       [&](const Block& b) { return corrections::reaches(correction, b.kind); });
    if (table.size() == 0 && reachable) throw OutputError(missingCorrectionMessage(r.kind));
    Masters masters;
    masters.load(db, r.jobId);

    const double gradeDivisor = r.grade == 1 ? 10.0 : 1.0;
    std::vector<std::string> lines;
    size_t rowCount = 0;
    for (const Block& b : blocks) rowCount += b.rows.size();
    lines.reserve(rowCount * 2 + blocks.size() * 8 + 8);

    std::string resultsTitle = head.resultsTitle;
    if (r.kind == "3") {
        const ResultRow& first = blocks.front().rows.front();
        resultsTitle += "基準日" + table.referenceDate(first.route, first.bm);
    }
    const std::string headWhere = "見出し";
    lines.push_back("Z00,SEIKA,4,02.00,");
    lines.push_back(Record("Z01", headWhere).add(head.surveyTitle).str());
    lines.push_back(Record("Z03", headWhere).add(resultsTitle).str());
    lines.push_back("P00,");

    static const Correction kNone;
    double total = 0;
    std::vector<const Correction*> found;
    for (const Block& b : blocks) {
        const std::string where = "路線 " + b.route;
        const ResultRow& first = b.rows.front();
        const ResultRow& last = b.rows.back();

        const bool reached = corrections::reaches(correction, b.kind);
        // The correction of each row, for that row's pass of its benchmark.
        table.findAll(b, found);
        for (const Correction*& c : found)
            if (!c) c = &kNone;

        std::string route = first.route;
        if (const size_t blank = route.find(' '); blank != std::string::npos) route = route.substr(blank + 1);
        lines.push_back(Record("P01", where).add(route).str());
        lines.push_back(Record("P02", where)
                            .add(first.bmDum)
                            .add(last.bmDum)
                            .add(first.pref + first.city + first.town)
                            .add(last.pref + last.city + last.town)
                            .str());
        for (const CrewEntry& e : crewEntries(b, masters)) {
            if (!completeEntry(e)) continue;
            Record rec("P03", where);
            for (const std::string& v : e) rec.add(v);
            lines.push_back(rec.str());
        }

        for (size_t i : intervalRows(b)) {
            const ResultRow& row = b.rows[i];
            const Correction& c = *found[i];
            const std::string_view next = i + 1 < b.rows.size() ? std::string_view(b.rows[i + 1].bmDum) : std::string_view();
            Record rec("P05", where, row.bmDum);
            rec.add(row.bmDum)
                .add(next)
                .add(formatNumber(numberOf(row.distance) / 1000, "#0.000"))
                .add(row.setups)
                .add(row.fwdSign + formatText(row.fwdHeight, "#0.0000"))
                .add(row.backSign + formatText(row.backHeight, "#0.0000"))
                .add(r.useTemperature ? temperatureOf(row) : std::string())
                .add(row.correction)
                .add(row.mean)
                .add(observationDay(row.date));
            if (r.kind == "1") {
                rec.add(correctionText(c, reached, 1, gradeDivisor, "#0.0")).add("").add(c.result);
            } else if (r.kind == "3") {
                rec.add("").add(correctionText(c, reached, 1000, 1, "#0.0")).add(c.result);
            } else {
                rec.add("").add("").add("");
            }
            rec.add(c.remark2);
            lines.push_back(rec.str());
        }

        for (size_t i = 0; i < b.rows.size(); ++i) {
            const ResultRow& row = b.rows[i];
            const Correction& c = *found[i];
            Record rec("P06", where, row.bmDum);
            rec.add(row.bmDum);
            if (r.kind == "1") {
                rec.add(formatText(c.height, "#0.0000")).add("").add("").add(formatText(c.height, "#0.0000"));
            } else if (r.kind == "2") {
                rec.add(formatText(c.height, "#0.0000")).add(c.value).add("").add(formatText(c.result, "#0.0000"));
            } else if (r.kind == "3") {
                rec.add("").add("").add("").add("");
            } else {
                rec.add(formatText(c.height, "#0.0000"))
                    .add("")
                    .add(correctionText(c, reached, 1, gradeDivisor, "#0.0"))
                    .add(formatText(c.result, "#0.0000"));
            }
            rec.add(row.height.empty() ? "0" : "1").add(c.remark1);
            lines.push_back(rec.str());
        }

        // The routes of the same data kind around it.
        const size_t at = static_cast<size_t>(&b - blocks.data());
        const Block* before = at > 0 && blocks[at - 1].kind == b.kind ? &blocks[at - 1] : nullptr;
        const Block* after = at + 1 < blocks.size() && blocks[at + 1].kind == b.kind ? &blocks[at + 1] : nullptr;
        const double km = routeDistance(b, before, after) / 1000;
        total += km;
        lines.push_back(Record("P07", where).add(formatNumber(km, "#0.000")).str());
        lines.push_back("P04,");
    }
    lines.push_back(Record("P08", "").add(formatNumber(total, "#0.000")).str());
    lines.push_back("P99,");
    return lines;
}

Outcome readResultsFile(dao::Database& db, const Request& r, std::vector<std::string>& lines) {
    lines.clear();
    try {
        lines = buildLines(db, r);
    } catch (const OutputError& e) {
        return {std::string(e.what()) == kNoData ? Status::NoData : Status::Failed, e.what()};
    } catch (const std::exception& e) {
        return {Status::Failed, vb::errorDescription(e)};
    }
    return {};
}

Outcome putResultsFile(const std::vector<std::string>& lines, const std::string& path) {
    try {
        std::string bytes;
        size_t size = 0;
        for (const std::string& l : lines) size += l.size() + 2;
        bytes.reserve(size);
        for (const std::string& l : lines) {
            appendSjis(bytes, l);
            bytes += "\r\n";
        }
        vb::AtomicFile file(path);
        file.write(bytes);
        file.commit();
    } catch (const std::exception& e) {
        return {Status::Failed, vb::errorDescription(e)};
    }
    return {};
}

Outcome writeResultsFile(dao::Database& db, const Request& r, const std::string& path) {
    std::vector<std::string> lines;
    if (Outcome read = readResultsFile(db, r, lines); read.status != Status::Written) return read;
    return putResultsFile(lines, path);
}

}  // namespace resultsfile::core
