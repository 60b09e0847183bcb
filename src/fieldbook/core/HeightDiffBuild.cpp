// The three builders of the height-difference grid and the build of a whole job.

#include "fieldbook/core/HeightDiff.h"

#include "fieldbook/core/LevellingText.h"
#include "fieldbook/core/Text.h"

#include "schema/Rows.h"

#include "vb/Blanks.h"
#include "vb/Conversion.h"
#include "vb/DateTime.h"
#include "vb/Error.h"
#include "vb/Format.h"
#include "vb/NumberText.h"
#include "vb/Strings.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <cstdlib>
#include <map>
#include <optional>
#include <unordered_map>

namespace fieldbook {

namespace {

using vb::trimmed;

// A value read back from its 15-digit decimal text, so that 144.49999999999997 (the
// double nearest 14.45 × 10) counts as 144.5, as the runtime's arithmetic gave it.
using lv::decimal15;
double fix15(double x) { return std::trunc(decimal15(x)); }
double floor15(double x) { return std::floor(decimal15(x)); }

// A number as the runtime writes it; a whole number below 10^15 is its digits.
std::string plain(double x) {
    if (x == std::trunc(x) && std::fabs(x) < 1e15) return std::to_string(static_cast<long long>(x));
    return vb::numberToText(x);
}

// Format of a text: a number is formatted as that number, any other text stays.
std::string formatText(const std::string& s, const std::string& pattern) {
    double d = 0;
    if (lv::plainDecimal(s, d)) return lv::fmt(d, pattern);
    if (vb::readNumberText(s, d)) return lv::fmt(d, pattern);
    return s;
}

// The number a height difference must be: a text that is not one raises 13.
double heightOf(const std::string& s) {
    double d = 0;
    if (lv::plainDecimal(s, d)) return d;
    return vb::CDbl(vb::Variant(s));
}

bool sixthIs4(const std::string& jigyo) { return vb::Mid(jigyo, 6, 1) == "4"; }

// Benchmark numbers compare without regard to letter case, as the table's text does.
std::string benchKey(const std::string& s) {
    std::string k = s;
    for (char& c : k)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return k;
}

using ED = schema::EditDataRow;
using ETD = schema::EditTextDataRow;

// Text columns compare without regard to ASCII letter case, as the table's collation does.
std::string folded(const vb::Variant& v) { return benchKey(text::asText(v)); }

// A route's key in the job-wide maps: its three texts as the table compares them.
std::string routeKey(const std::string& jigyo, const std::string& rosen, const std::string& kubun) {
    return benchKey(jigyo) + '\x1f' + benchKey(rosen) + '\x1f' + benchKey(kubun);
}
// The route key of a stored row; none when a key column is Null (no route's "=" finds it).
std::optional<std::string> storedRouteKey(const vb::Variant& jigyo, const vb::Variant& rosen, const vb::Variant& kubun) {
    if (jigyo.isNull() || rosen.isNull() || kubun.isNull()) return std::nullopt;
    return folded(jigyo) + '\x1f' + folded(rosen) + '\x1f' + folded(kubun);
}

// The columns of a saved section that the builders read, after the route's three keys.
const schema::Columns<ED>& sectionColumns() {
    static const schema::Columns<ED> cols{ED::事業番号, ED::路線番号, ED::DataKubun, ED::鎖部No, ED::観測日,
                                          ED::自水準点, ED::至水準点, ED::距離,     ED::比高,   ED::平均温度,
                                          ED::往路復路, ED::測点数, ED::UniqueKey};
    return cols;
}

// The columns of a saved benchmark row that give a benchmark its attributes again.
const schema::Columns<ETD>& attrColumns() {
    static const schema::Columns<ETD> cols{ETD::事業番号, ETD::路線番号,   ETD::DataKubun,  ETD::水準点, ETD::観測者,
                                           ETD::使用測器, ETD::使用標尺, ETD::水準点種別, ETD::水準点等級, ETD::新旧区分};
    return cols;
}

}  // namespace

// The saved rows of a job by route key.
struct JobRows {
    // One saved section as the builders use it: its values trimmed.
    struct Section {
        std::string label, date, from, to, dist, height, mean, run, setups;
        // The trimmed 鎖部No ends in "999": a closing row, which carries its group's totals.
        bool closing = false;
        // The stored 鎖部No is not Null and does not end in "999" (a section, not a closing row).
        bool storedSection = false;
        // The row's UniqueKey, when it has one.
        bool hasKey = false;
        long long key = 0;
    };
    // The attributes saved earlier for one benchmark.
    struct Attrs {
        vb::Variant observer, instrument, rod, kindPrefix, kindLast, oldNew;
    };
    // The first stored row of each benchmark of a route, in RECNO order, by folded number.
    using AttrMap = std::unordered_map<std::string, Attrs>;

    std::unordered_map<std::string, std::vector<Section>> sections;  // GroupCount, 鎖部No order
    std::unordered_map<std::string, AttrMap> attrs;

    // The job's distinct routes as the table lists them (project, route, data kind as
    // stored, Null read as ""), sorted; unsure when one route's texts differ in letter case
    // between its rows, since the list would then hold only one spelling of them.
    struct Route {
        std::string jigyo, rosen, kubun;
    };
    std::vector<Route> routes;
    bool routesUnsure = false;
};

namespace {

using StoredSection = JobRows::Section;
using SavedAttrs = JobRows::Attrs;
using AttrMap = JobRows::AttrMap;

// A saved section from its values: label (鎖部No), date, from, to, distance, height, mean
// temperature, run and set-ups.
StoredSection sectionOf(const vb::Variant& label, const vb::Variant& date, const vb::Variant& from, const vb::Variant& to,
                     const vb::Variant& dist, const vb::Variant& height, const vb::Variant& mean,
                     const vb::Variant& run, const vb::Variant& setups, const vb::Variant& key) {
    StoredSection s{trimmed(label), trimmed(date), trimmed(from), trimmed(to),     trimmed(dist),
                 trimmed(height), trimmed(mean), trimmed(run), trimmed(setups), false, false};
    if (!key.isNull() && vb::IsNumeric(key)) {
        s.hasKey = true;
        s.key = static_cast<long long>(vb::CDbl(key));
    }
    // The last three characters are "999" exactly when the last three bytes are (no byte of a
    // longer UTF-8 character is an ASCII digit); a shorter label is never "999".
    auto ends999 = [](std::string_view t) { return t.size() >= 3 && t.substr(t.size() - 3) == "999"; };
    s.closing = ends999(s.label);
    if (!label.isNull()) s.storedSection = !(label.isString() ? ends999(label.str()) : ends999(vb::CStr(label)));
    return s;
}

StoredSection sectionOf(const ED& row) {
    return sectionOf(row[ED::鎖部No], row[ED::観測日], row[ED::自水準点], row[ED::至水準点], row[ED::距離], row[ED::比高],
                     row[ED::平均温度], row[ED::往路復路], row[ED::測点数], row[ED::UniqueKey]);
}

// Keeps the attributes of a benchmark (its number, observer, instrument, rod, kind and
// kind class, old/new) unless an earlier row gave them.
void addAttrs(AttrMap& map, const vb::Variant& bench, const vb::Variant& observer, const vb::Variant& instrument,
              const vb::Variant& rod, const vb::Variant& kindPrefix, const vb::Variant& kindLast,
              const vb::Variant& oldNew) {
    std::string key = benchKey(text::asText(bench));
    if (map.find(key) == map.end())
        map.emplace(std::move(key), SavedAttrs{observer, instrument, rod, kindPrefix, kindLast, oldNew});
}

void addAttrs(AttrMap& map, const ETD& row) {
    addAttrs(map, row[ETD::水準点], row[ETD::観測者], row[ETD::使用測器], row[ETD::使用標尺], row[ETD::水準点種別],
             row[ETD::水準点等級], row[ETD::新旧区分]);
}

// The sections of one route, from the job's rows or read for the route alone.
const std::vector<StoredSection>& routeSections(BuildContext& ctx, const std::string& jigyo, const std::string& rosen,
                                             const std::string& kubun, std::vector<StoredSection>& own) {
    if (ctx.rows) {
        const auto it = ctx.rows->sections.find(routeKey(jigyo, rosen, kubun));
        if (it != ctx.rows->sections.end()) return it->second;
        return own;
    }
    const schema::Columns<ED>& cols = sectionColumns();
    dao::Recordset rs = ctx.db.OpenRecordset(
        cols.selectFrom() +
            " WHERE JobId = ? AND DataKubun = ? AND 事業番号 = ? AND 路線番号 = ? ORDER BY GroupCount,鎖部No,rowid",
        dao::dbOpenSnapshot, ctx.job.jobId, kubun, jigyo, rosen);
    ED row;
    while (!rs.IsEOF()) {
        cols.read(rs, row);
        own.push_back(sectionOf(row));
        rs.MoveNext();
    }
    rs.Close();
    return own;
}

class AttrLookup {
public:
    AttrLookup(BuildContext& ctx, const std::string& jigyo, const std::string& rosen, const std::string& kubun) {
        if (ctx.rows) {
            const auto it = ctx.rows->attrs.find(routeKey(jigyo, rosen, kubun));
            if (it != ctx.rows->attrs.end()) map_ = &it->second;
            return;
        }
        const schema::Columns<ETD>& cols = attrColumns();
        dao::Recordset rs = ctx.db.OpenRecordset(
            cols.selectFrom() + " WHERE JobId = ? AND DataKubun = ? AND 事業番号 = ? AND 路線番号 = ? ORDER BY RECNO,rowid",
            dao::dbOpenSnapshot, ctx.job.jobId, kubun, jigyo, rosen);
        ETD row;
        while (!rs.IsEOF()) {
            cols.read(rs, row);
            addAttrs(own_, row);
            rs.MoveNext();
        }
        rs.Close();
        map_ = &own_;
    }

    // Writes the saved attributes of bench into row r. The three codes as stored, or as
    // whole numbers (wholeNumbers); a Null code (or a Null old/new classification unless
    // nullOldNewEmpty) raises 94, a code that is no number under wholeNumbers raises 13.
    void write(TextGrid& g, int r, const std::string& bench, bool wholeNumbers, bool nullOldNewEmpty) const {
        if (!map_) return;
        const auto it = map_->find(benchKey(bench));
        if (it == map_->end()) return;
        const SavedAttrs& a = it->second;
        auto code = [&](const vb::Variant& v) {
            return wholeNumbers ? std::to_string(vb::CInt(v)) : vb::CStr(v);
        };
        const std::string observer = code(a.observer);
        const std::string instrument = code(a.instrument);
        const std::string rod = code(a.rod);
        const std::string oldNew = nullOldNewEmpty ? text::asText(a.oldNew) : vb::CStr(a.oldNew);
        g.cell(r, tcObserver) = observer;
        g.cell(r, tcInstrument) = instrument;
        g.cell(r, tcRod) = rod;
        g.cell(r, tcKind) = trimmed(a.kindPrefix) + text::asText(a.kindLast);
        g.cell(r, tcOldNew) = oldNew;
    }

private:
    AttrMap own_;
    const AttrMap* map_ = nullptr;
};

void writeRouteCells(TextGrid& g, int r, const std::string& jigyo, const std::string& rosen, const std::string& kubun,
                     const std::string& bench) {
    g.cell(r, tcJigyo) = jigyo;
    g.cell(r, tcRosen) = rosen;
    g.cell(r, tcDataKubun) = kubun;
    g.cell(r, tcBench) = bench;
}

Outcome failed(const std::exception& e, const char* title) {
    return Outcome::failed(Message{vb::errorDescription(e), title, Icon::Critical});
}

constexpr std::size_t MaxTotals = 1000;

struct RunTotal {
    std::string from, to, dist, height, mean, setups, date;
};

struct Interval {
    std::string from, to, date, temp;
    double dist = 0, h1 = 0, h2 = 0, setups = 0;
    bool endFlag = false;
};

std::string stem(const std::string& s) { return s.substr(0, s.size() - 1); }

// The mean of two height differences rounded to four decimals, halves away from zero.
double meanRounded4(double e, double h) {
    const double m = (e + h) / 2;
    const double r = floor15(std::fabs(m) * 10000 + 0.5) / 10000;
    return m < 0 ? -r : r;
}

}  // namespace

const TextRow& textHeadings() {
    static const TextRow h{"事業番号", "路線番号", "観測者", "使用測器", "使用標尺", "観測日",   "水準点等級", "水準点",
                           "距離",     "往復点数", "比高Ⅰ", "比高Ⅱ",   "温度",     "新旧区分", "データ形式"};
    return h;
}

const std::array<int, TextCols>& textColumnWidths() {
    static const std::array<int, TextCols> w{1540, 1540, 910, 910, 910, 1120, 1120, 1540,
                                             700,  1120, 1120, 1120, 700, 910, 1120};
    return w;
}

TextGrid::TextGrid() {
    rows.push_back(textHeadings());
    rows.emplace_back();
}

void TextGrid::moveRow(int r) {
    if (r < 1) return;
    while (Rows() < r + 1) rows.emplace_back();
}

bool TextGrid::isData(int r) const { return !text::trim(cell(r, tcJigyo)).empty(); }

TextFormats textFormatsFor(int tokyu) {
    TextFormats f;
    f.hiko1 = f.hiko2 = tokyu == 1 ? "###0.0000" : "###0.000";
    return f;
}

void projectGrade(dao::Database& db, const Job& job, const std::string& jigyo, int& tokyu, bool& useTemperature) {
    using P = schema::ComJigyoBangoMstRow;
    dao::Recordset rs = db.OpenRecordset(schema::Columns<P>{P::等級名}.selectFrom() + " WHERE JobId = ? AND " +
                                             schema::nameOf<P>(P::事業番号) + " = ?",
                                         dao::dbOpenSnapshot, job.jobId, jigyo);
    if (rs.IsEOF()) {
        rs.Close();
        return;
    }
    const std::string name = text::asText(rs.Fields(0).Value());
    rs.Close();
    if (name == "一等" || name == "1級") {
        tokyu = 1;
        useTemperature = true;
    } else if (name == "二等" || name == "2級") {
        tokyu = 2;
        static const schema::Columns<ED> temperatures{ED::前温度, ED::後温度};
        dao::Recordset rows = db.OpenRecordset(
            temperatures.selectFrom() + " WHERE JobId = ? AND 事業番号 = ? ORDER BY GroupCount,鎖部No",
            dao::dbOpenSnapshot, job.jobId, jigyo);
        bool found = false;
        for (int i = 0; i < 5 && !rows.IsEOF() && !found; ++i) {
            found = !trimmed(rows.Fields(0).Value()).empty() || !trimmed(rows.Fields(1).Value()).empty();
            rows.MoveNext();
        }
        rows.Close();
        useTemperature = found;
    } else if (name == "3級") {
        tokyu = 3;
        useTemperature = false;
    } else if (name == "4級") {
        tokyu = 4;
        useTemperature = false;
    }
}

double FcRoundTenth(double x) {
    double t = x * 10;
    t = t >= 0 ? t + 0.5 : t - 0.5;
    return fix15(t) / 10;
}

std::string FcDateTyusu(const std::string& first, const std::string& second) {
    const vb::Variant d1 = vb::CDate(vb::Variant(first));
    const vb::Variant d2 = vb::CDate(vb::Variant(second));
    const std::int16_t n = vb::CInt(vb::Variant(static_cast<long>(vb::DateDiff("d", d1, d2))));
    const double half = vb::Int(n / 2.0 + 0.5);
    return vb::Format(vb::DateAdd("d", half, d1), "yyyy/mm/dd");
}

// ---- Sections without a run mark ----

std::string runName(const std::string& run) {
    if (run == "I") return "往路";
    if (run == "II") return "復路";
    return std::string();
}

std::string unmarkedLine(const UnmarkedSection& s) {
    std::string line = s.route.jigyo + "  " + s.route.rosen + "  " + s.route.kubun + "  " + s.label + "  " + s.from +
                       "→" + s.to + "  " + s.date;
    line += s.mark.empty() ? "  （区分なし）" : "  " + runName(s.mark);
    return line;
}

namespace {

std::string routeWords(const RouteKey& k) {
    return "事業番号 " + k.jigyo + "  路線番号 " + k.rosen + "  データ形式 " + k.kubun;
}

// The sections of the list still without a run, "B→X、X→Y".
std::string unmarkedNames(const std::vector<UnmarkedSection>& sections, const RouteKey* route) {
    std::string names;
    for (const UnmarkedSection& s : sections) {
        if (!s.mark.empty() || (route && !(s.route == *route))) continue;
        names += (names.empty() ? "" : "、") + s.from + "→" + s.to;
    }
    return names;
}

// The run of a row: its stored mark; for a closing row stored without one, the run given in
// the window (none when none was given), and the row goes to the route's list.
std::string runOf(BuildContext& ctx, const StoredSection& row, const RouteKey& route,
                  std::vector<UnmarkedSection>& list) {
    if (row.run == "I" || row.run == "II" || !row.closing) return row.run;
    std::string mark;
    if (row.hasKey && ctx.marks) {
        const auto it = ctx.marks->find(row.key);
        if (it != ctx.marks->end() && (it->second == "I" || it->second == "II")) mark = it->second;
    }
    list.push_back({route, row.hasKey ? row.key : -1, row.label, row.from, row.to, row.date, mark});
    return mark;
}

// Hands the route's list to the context; without a list there, the notice goes with the
// route's outcome.
Outcome routeDone(BuildContext& ctx, const RouteKey& route, std::vector<UnmarkedSection>& list) {
    if (ctx.unmarked) {
        for (UnmarkedSection& s : list) ctx.unmarked->push_back(std::move(s));
        return true;
    }
    const std::string text = unmarkedRouteMessage(route, list);
    if (text.empty()) return true;
    return Outcome::done(Message{text, "", Icon::Exclamation});
}

}  // namespace

std::string unmarkedRouteMessage(const RouteKey& route, const std::vector<UnmarkedSection>& sections) {
    const std::string names = unmarkedNames(sections, &route);
    if (names.empty()) return std::string();
    return routeWords(route) +
           "：往路・復路の区分がない区間は比高データに入れていません（自動並替で鎖から外れた区間）。"
           "「往路・復路」タブで区分を指定すると比高データに入ります。\n" +
           names;
}

std::string unmarkedSaveMessage(const std::vector<UnmarkedSection>& sections) {
    std::string text;
    std::vector<RouteKey> routes;
    for (const UnmarkedSection& s : sections)
        if (s.mark.empty() && std::find(routes.begin(), routes.end(), s.route) == routes.end()) routes.push_back(s.route);
    for (const RouteKey& k : routes) text += "\n" + routeWords(k) + "：" + unmarkedNames(sections, &k);
    if (text.empty()) return text;
    return "往路・復路の区分がない次の区間は比高データに保存していません（自動並替で鎖から外れた区間）。"
           "保存するには「往路・復路」タブで区分を指定してから保存してください。" +
           text;
}

// ---- Round-trip section totals (kinds 0, 2, 4) ----

Outcome FcPrintDataNewOpen(BuildContext& ctx, TextGrid& grid, int& count, const std::string& jigyo,
                           const std::string& rosen, const std::string& kubun) {
    try {
        const bool mid = sixthIs4(jigyo);
        std::vector<RunTotal> run1, run2;
        // Sections with neither run mark (a branch the automatic sorting left off the chain):
        // no record is made of them unless the operator gives them a run here, and the
        // operator is told which.
        const RouteKey route{jigyo, rosen, kubun};
        std::vector<UnmarkedSection> unmarked;
        {
            std::vector<StoredSection> own;
            std::string running;
            for (const StoredSection& row : routeSections(ctx, jigyo, rosen, kubun, own)) {
                const std::string& date = row.date;
                if (date > running) running = date;
                if (row.closing) {
                    if (mid) running = date;
                    const std::string run = runOf(ctx, row, route, unmarked);
                    if (run == "I" || run == "II") {
                        std::vector<RunTotal>& list = run == "I" ? run1 : run2;
                        // The totals of one run are kept in a list of 1000 entries.
                        if (list.size() >= MaxTotals) vb::raise(9);
                        list.push_back({row.from, row.to, row.dist, row.height, row.mean, row.setups, running});
                    }
                    running.clear();
                }
            }
        }

        // Pair every run-I total with the first run-II total of the same interval run the
        // other way.
        std::unordered_map<std::string, std::size_t> firstBack;
        for (std::size_t i = 0; i < run2.size(); ++i) firstBack.emplace(run2[i].from + '\x1f' + run2[i].to, i);
        std::vector<Interval> intervals;
        for (const RunTotal& a : run1) {
            const auto it = firstBack.find(a.to + '\x1f' + a.from);
            if (it == firstBack.end()) continue;
            const RunTotal& b = run2[it->second];
            Interval iv;
            iv.from = a.from;
            iv.to = a.to;
            iv.dist = lv::val(a.dist) + lv::val(b.dist);
            iv.h1 = heightOf(a.height);
            iv.h2 = heightOf(b.height);
            iv.setups = lv::val(a.setups) + lv::val(b.setups);
            if (mid) {
                const bool aLater = a.date > b.date;
                iv.date = FcDateTyusu(aLater ? b.date : a.date, aLater ? a.date : b.date);
            } else {
                iv.date = a.date > b.date ? a.date : b.date;
            }
            // A run without its mean temperature leaves the interval's blank: the levelling
            // reports it rather than correcting the rods for 0 degrees.
            if (ctx.useTemperature && !lv::blank(a.mean) && !lv::blank(b.mean)) {
                double t = (lv::val(a.mean) + lv::val(b.mean)) / 2;
                t = FcRoundTenth(t);
                t = t >= 0 ? t + 0.5 : t - 0.5;
                iv.temp = plain(fix15(t));
            }
            intervals.push_back(std::move(iv));
        }

        // End flags around benchmarks passed twice ("…F" forward, "…B" backward).
        const std::size_t m = intervals.size();
        for (std::size_t i = 0; i + 1 < m; ++i) {
            if (!text::endsWith(intervals[i].from, 'F')) continue;
            const std::string s = stem(intervals[i].from);
            for (std::size_t j = i + 1; j < m; ++j) {
                const std::string& f = intervals[j].from;
                if (text::endsWith(f, 'B') && stem(f) == s) {
                    intervals[i].endFlag = intervals[j].endFlag = true;
                    break;
                }
            }
        }
        for (std::size_t k = 0; k + 1 < m; ++k) {
            if (!text::endsWith(intervals[k].to, 'F')) continue;
            const std::string s = stem(intervals[k].to);
            for (std::size_t r = k + 1; r < m; ++r) {
                const std::string& t = intervals[r].to;
                if (text::endsWith(t, 'B') && stem(t) == s) {
                    if (k > 0) intervals[k - 1].endFlag = true;
                    intervals[r - 1].endFlag = true;
                    break;
                }
            }
        }

        AttrLookup attrs(ctx, jigyo, rosen, kubun);
        int g = 2 * count - 1;
        int written = 0;
        auto endRecord = [&](const std::string& bench) {
            g += 2;
            grid.moveRow(g);
            writeRouteCells(grid, g, jigyo, rosen, kubun, bench);
            attrs.write(grid, g, bench, false, false);
            ++written;
        };
        for (std::size_t k = 0; k < m; ++k) {
            const Interval& iv = intervals[k];
            g += 2;
            grid.moveRow(g);
            writeRouteCells(grid, g, jigyo, rosen, kubun, iv.from);
            grid.cell(g, tcDate) = iv.date;
            grid.cell(g, tcDist) = plain(iv.dist);
            grid.cell(g, tcSetups) = plain(iv.setups);
            grid.cell(g, tcHeight1) = lv::fmt(iv.h1, ctx.formats.hiko1);
            grid.cell(g, tcHeight2) = lv::fmt(iv.h2, ctx.formats.hiko2);
            grid.cell(g, tcTemp) = iv.temp.empty() ? std::string() : formatText(iv.temp, ctx.formats.ondo);
            attrs.write(grid, g, iv.from, false, false);
            ++written;
            // A section that the next one does not go on from ends in a record of its own:
            // no benchmark of the sections is lost.
            if (iv.endFlag || (k + 1 < m && intervals[k + 1].from != iv.to)) endRecord(iv.to);
        }
        if (!intervals.empty()) endRecord(intervals.back().to);
        count += written;
        return routeDone(ctx, route, unmarked);
    } catch (const std::exception& e) {
        return failed(e, "FcPrintDataNewOpen");
    }
}

// ---- Two round trips (kind 1) ----

namespace {
const char* const MoreInGroup2 =
    "第2グループの区間数が第1グループより多いため、この路線の比高データを作成できません。";
const char* const MoreInGroup4 =
    "第4グループの区間数が第3グループより多いため、この路線の比高データを作成できません。";
}  // namespace

Outcome FcPrAcc4AvrgFix(BuildContext& ctx, TextGrid& grid, int& count, const std::string& jigyo,
                        const std::string& rosen, const std::string& kubun) {
    try {
        const int n = count;
        const int firstRow = 2 * n + 1;
        AttrLookup attrs(ctx, jigyo, rosen, kubun);
        std::vector<StoredSection> own;
        const std::vector<StoredSection>& rows = routeSections(ctx, jigyo, rosen, kubun, own);
        std::vector<double> listA, listB;
        int c1 = 2 * n, c3 = 2 * n - 3, c2 = 0, c4 = 0;
        std::size_t counterA = 0, counterB = 0;
        int group = 0;
        std::string previousHead;
        bool first = true;
        // Rows whose interval lacks a run's temperature: their mean of four stays blank
        // rather than the mean of the others taken over four.
        std::set<int> noTemperature;
        for (const StoredSection& row : rows) {
            // Closing rows carry the totals of a group; this builder takes the sections.
            if (!row.storedSection) continue;
            const std::string head = vb::Left(row.label, 4);
            if (first || head != previousHead) {
                ++group;
                c2 = c1 + 1;
                c4 = c3 + 4;
                counterA = counterB = 0;
                previousHead = head;
                first = false;
            }
            const std::string& from = row.from;
            const std::string& to = row.to;
            const std::string& dist = row.dist;
            const std::string& height = row.height;
            const std::string& mean = row.mean;
            const std::string& date = row.date;
            const std::string& setups = row.setups;
            switch (group) {
            case 1: {
                c1 += 1;
                grid.addRow();
                grid.moveRow(c1);
                writeRouteCells(grid, c1, jigyo, rosen, kubun, from);
                attrs.write(grid, c1, from, true, true);
                grid.cell(c1, tcDate) = date;
                grid.cell(c1, tcDist) = dist;
                grid.cell(c1, tcSetups) = setups;
                grid.cell(c1, tcTemp) = formatText(mean, ctx.formats.ondo);
                if (lv::blank(mean)) noTemperature.insert(c1);
                listA.push_back(heightOf(height));
                c1 += 2;
                grid.addRow();
                grid.addRow();
                grid.moveRow(c1);
                writeRouteCells(grid, c1, jigyo, rosen, kubun, to);
                attrs.write(grid, c1, to, true, true);
                c1 += 1;
                grid.addRow();
                break;
            }
            case 2: {
                c2 -= 4;
                // More sections than the first run: the row would lie above this route.
                if (c2 < firstRow) vb::raise(9, MoreInGroup2);
                grid.moveRow(c2);
                grid.cell(c2, tcDist) = plain(vb::Val(grid.cell(c2, tcDist)) + vb::Val(dist));
                grid.cell(c2, tcSetups) =
                    std::to_string(vb::CLng(vb::Variant(vb::Val(grid.cell(c2, tcSetups)) + vb::Val(setups))));
                listB.push_back(heightOf(height));
                grid.cell(c2, tcTemp) = plain(vb::Val(grid.cell(c2, tcTemp)) + vb::Val(mean));
                if (lv::blank(mean)) noTemperature.insert(c2);
                break;
            }
            case 3: {
                if (counterA >= listA.size()) vb::raise(9);
                c3 += 4;
                grid.moveRow(c3);
                const double e = listA[counterA++];
                grid.cell(c3, tcHeight1) = vb::Format(vb::Variant(meanRounded4(e, heightOf(height))), "0.0000");
                grid.cell(c3, tcTemp) = plain(vb::Val(grid.cell(c3, tcTemp)) + vb::Val(mean));
                if (lv::blank(mean)) noTemperature.insert(c3);
                break;
            }
            case 4: {
                c4 -= 4;
                if (c4 < firstRow) vb::raise(9, MoreInGroup4);
                if (counterB >= listB.size()) vb::raise(9);
                grid.moveRow(c4);
                const double e = listB[counterB++];
                grid.cell(c4, tcHeight2) = vb::Format(vb::Variant(meanRounded4(e, heightOf(height))), "0.0000");
                if (lv::blank(mean) || noTemperature.count(c4))
                    grid.cell(c4, tcTemp).clear();
                else
                    grid.cell(c4, tcTemp) =
                        vb::Format(vb::Variant((vb::Val(grid.cell(c4, tcTemp)) + vb::Val(mean)) / 4), ctx.formats.ondo);
                break;
            }
            default: break;
            }
        }
        count += (c1 - 2 * n) / 2;
        grid.addRow();
        return true;
    } catch (const std::exception& e) {
        return failed(e, "FcPrAcc4AvrgFix");
    }
}

// ---- One-way runs (kind 3) ----

Outcome FcPrAccKatamichi(BuildContext& ctx, TextGrid& grid, int& count, const std::string& jigyo,
                         const std::string& rosen, const std::string& kubun) {
    try {
        AttrLookup attrs(ctx, jigyo, rosen, kubun);
        std::vector<StoredSection> own;
        const std::vector<StoredSection>& rows = routeSections(ctx, jigyo, rosen, kubun, own);
        int c = 2 * count;
        int added = 0;
        std::string previous;
        const RouteKey route{jigyo, rosen, kubun};
        std::vector<UnmarkedSection> unmarked;
        for (const StoredSection& row : rows) {
            const std::string run = runOf(ctx, row, route, unmarked);
            if (run == "I" || run == "II") {
                const std::string s = plain(2 * vb::Val(row.setups));
                const std::string& from = row.from;
                const std::string& to = row.to;
                const std::string& start = run == "I" ? from : to;
                const std::string& end = run == "I" ? to : from;
                added += 2;
                c += (!previous.empty() && start != previous) ? 3 : 1;
                grid.addRow();
                grid.moveRow(c);
                writeRouteCells(grid, c, jigyo, rosen, kubun, start);
                grid.cell(c, tcDate) = row.date;
                grid.cell(c, tcDist) = plain(2 * vb::Val(row.dist));
                attrs.write(grid, c, start, false, false);
                grid.cell(c, tcSetups) = s;
                grid.cell(c, run == "I" ? tcHeight1 : tcHeight2) = row.height;
                grid.cell(c, tcTemp) = formatText(row.mean, ctx.formats.ondo);
                c += 1;
                grid.addRow();
                grid.moveRow(c + 1);
                writeRouteCells(grid, c + 1, jigyo, rosen, kubun, end);
                attrs.write(grid, c + 1, end, false, false);
                previous = end;
            }
        }
        count += added;
        return routeDone(ctx, route, unmarked);
    } catch (const std::exception& e) {
        return failed(e, "FcPrAccKatamichi");
    }
}

// ---- The whole job ----

namespace {

// The job's sections and saved benchmark attributes by route, in the order each builder
// reads them for its route: one full read of each table instead of one per route. A row
// belongs to the routes whose key texts its own equal without regard to letter case.
JobRows readJobRows(dao::Database& db, const Job& job) {
    JobRows out;
    {
        const schema::Columns<ED>& cols = sectionColumns();
        dao::Recordset rs = db.OpenRecordset(
            cols.selectFrom() + " WHERE JobId = ? ORDER BY 事業番号,路線番号,DataKubun,GroupCount,鎖部No,rowid",
            dao::dbOpenSnapshot, job.jobId);
        // The fields are taken once and read row by row in the order of sectionColumns().
        std::vector<dao::Field> fields;
        for (int i = 0; i < static_cast<int>(cols.size()); ++i) fields.push_back(rs.Fields(i));
        std::array<vb::Variant, 13> v;
        std::vector<StoredSection>* current = nullptr;  // the rows of the current route key
        std::array<std::string, 3> last;             // the last row's key texts as stored
        std::array<bool, 3> lastNull{};
        bool first = true;
        while (!rs.IsEOF()) {
            for (std::size_t i = 0; i < 5; ++i) v[i] = fields[i].Value();
            // A section of a round-trip route (kinds 0, 2, 4) gives only its date to the
            // builder; the other values are read for closing rows and the other kinds.
            const bool roundTrip = v[2].isString() && (v[2].str() == "0" || v[2].str() == "2" || v[2].str() == "4");
            const bool closing = [&] {
                if (v[3].isNull()) return false;
                const std::string label = trimmed(v[3]);
                return label.size() >= 3 && std::string_view(label).substr(label.size() - 3) == "999";
            }();
            for (std::size_t i = 5; i < v.size(); ++i) {
                if (roundTrip && !closing) v[i] = vb::Variant();
                else v[i] = fields[i].Value();
            }
            std::array<std::string, 3> raw;
            std::array<bool, 3> isNull{};
            const vb::Variant* keys[3] = {&v[0], &v[1], &v[2]};
            for (std::size_t i = 0; i < 3; ++i) {
                isNull[i] = keys[i]->isNull();
                if (!isNull[i]) raw[i] = keys[i]->isString() ? keys[i]->str() : vb::CStr(*keys[i]);
            }
            // Rows come sorted by the three texts without regard to letter case, so a route's
            // rows follow one another.
            const bool exact = !first && raw == last && isNull == lastNull;
            bool same = exact;
            if (!first && !exact) {
                same = isNull == lastNull;
                for (std::size_t i = 0; i < 3 && same; ++i) same = benchKey(raw[i]) == benchKey(last[i]);
                if (same) out.routesUnsure = true;  // one route spelled two ways
            }
            if (!same) {
                out.routes.push_back({raw[0], raw[1], text::trim(raw[2])});
                current = (isNull[0] || isNull[1] || isNull[2]) ? nullptr
                                                                : &out.sections[routeKey(raw[0], raw[1], raw[2])];
            }
            if (current) current->push_back(sectionOf(v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12]));
            last = std::move(raw);
            lastNull = isNull;
            first = false;
            rs.MoveNext();
        }
        rs.Close();
    }
    {
        const schema::Columns<ETD>& cols = attrColumns();
        dao::Recordset rs =
            db.OpenRecordset(cols.selectFrom() + " WHERE JobId = ? ORDER BY RECNO,rowid", dao::dbOpenSnapshot, job.jobId);
        // The fields are taken once and read row by row in the order of attrColumns().
        std::vector<dao::Field> fields;
        for (int i = 0; i < static_cast<int>(cols.size()); ++i) fields.push_back(rs.Fields(i));
        std::array<vb::Variant, 10> v;
        AttrMap* current = nullptr;  // the map of the last row's route
        std::array<vb::Variant, 3> last;
        bool first = true;
        while (!rs.IsEOF()) {
            for (std::size_t i = 0; i < v.size(); ++i) v[i] = fields[i].Value();
            const vb::Variant* keys = v.data();
            if (first || !(keys[0].isString() && keys[1].isString() && keys[2].isString() && last[0].isString() &&
                           last[1].isString() && last[2].isString() && keys[0].str() == last[0].str() &&
                           keys[1].str() == last[1].str() && keys[2].str() == last[2].str())) {
                const std::optional<std::string> key = storedRouteKey(keys[0], keys[1], keys[2]);
                current = key ? &out.attrs[*key] : nullptr;
                last = {keys[0], keys[1], keys[2]};
                first = false;
            }
            if (current) addAttrs(*current, v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
            rs.MoveNext();
        }
        rs.Close();
    }
    return out;
}

// At most how many grid rows the builders make of the job's routes, so that the grid is
// laid out once instead of moving its rows as it grows: a round-trip route makes at most
// two records of each run total (a closing row) and one more, two grid rows each; the
// other kinds at most four rows of each section.
std::size_t rowsBound(const JobRows& rows, const std::vector<JobRows::Route>& routes) {
    std::size_t bound = 2;
    for (const JobRows::Route& r : routes) {
        const std::string kubun = numericForm(r.kubun);
        const auto it = rows.sections.find(routeKey(r.jigyo, r.rosen, kubun));
        if (it == rows.sections.end()) continue;
        std::size_t n = it->second.size();
        if (kubun == "0" || kubun == "2" || kubun == "4") {
            n = 0;
            for (const StoredSection& s : it->second) n += s.closing ? 1 : 0;
        }
        bound += 4 * n + 4;
    }
    return bound;
}

}  // namespace

BuildResult buildTextGrid(const Job& job, TextGrid& grid, const RunMarks& marks, bool tellUnmarked) {
    BuildResult result;
    grid = TextGrid();
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath);
    // Every route's rows in one read of each table; when that read fails, each builder reads
    // (and reports) its own route.
    std::optional<JobRows> rows;
    try {
        rows = readJobRows(db, job);
    } catch (const std::exception&) {
        rows.reset();
    }
    using Route = JobRows::Route;
    std::vector<Route> routes;
    if (rows && !rows->routesUnsure) {
        routes = rows->routes;
    } else {
        static const schema::Columns<ED> keys{ED::事業番号, ED::路線番号, ED::DataKubun};
        dao::Recordset rs = db.OpenRecordset("SELECT DISTINCT " + keys.list() + " FROM " + std::string(ED::table) +
                                                 " WHERE JobId = ? ORDER BY 事業番号,路線番号,DataKubun",
                                             dao::dbOpenSnapshot, job.jobId);
        while (!rs.IsEOF()) {
            routes.push_back({text::asText(rs.Fields(0).Value()), text::asText(rs.Fields(1).Value()), trimmed(rs.Fields(2).Value())});
            rs.MoveNext();
        }
        rs.Close();
    }
    if (routes.empty()) {
        result.noData = true;
        result.outcome = Outcome::failed("対象データが存在しません。手簿並替編集画面にて処理を行ってください。", "",
                                         Icon::Critical);
        db.Close();
        return result;
    }
    if (rows) grid.rows.reserve(rowsBound(*rows, routes));
    std::map<std::string, std::pair<int, bool>> grades;
    std::optional<Route> previous;
    for (const Route& r : routes) {
        if (previous && previous->jigyo == r.jigyo && previous->rosen == r.rosen && previous->kubun == r.kubun)
            continue;
        previous = r;
        const std::string kubun = numericForm(r.kubun);
        auto it = grades.find(r.jigyo);
        if (it == grades.end()) {
            int tokyu = job.tokyu;
            bool useTemperature = false;
            projectGrade(db, job, r.jigyo, tokyu, useTemperature);
            it = grades.emplace(r.jigyo, std::make_pair(tokyu, useTemperature)).first;
        }
        std::vector<UnmarkedSection> unmarked;
        BuildContext ctx{db,      job, it->second.second, textFormatsFor(it->second.first), rows ? &*rows : nullptr,
                         &marks, &unmarked};
        const int startRow = 2 * result.count + 1;
        Outcome built;
        if (kubun == "0" || kubun == "2" || kubun == "4")
            built = FcPrintDataNewOpen(ctx, grid, result.count, r.jigyo, r.rosen, kubun);
        else if (kubun == "1")
            built = FcPrAcc4AvrgFix(ctx, grid, result.count, r.jigyo, r.rosen, kubun);
        else if (kubun == "3")
            built = FcPrAccKatamichi(ctx, grid, result.count, r.jigyo, r.rosen, kubun);
        else
            continue;
        ++result.routes;
        if (built) {
            result.outcome.add(built);
            // What the route's records leave out for want of a run mark.
            const RouteKey key{r.jigyo, r.rosen, kubun};
            if (const std::string text = unmarkedRouteMessage(key, unmarked); tellUnmarked && !text.empty())
                result.outcome.add(Outcome::done(Message{text, "", Icon::Exclamation}));
            for (UnmarkedSection& s : unmarked) result.unmarked.push_back(std::move(s));
        } else {
            result.failed.push_back({{r.jigyo, r.rosen, kubun}, startRow});
            Message m = built.notice();
            m.text += "\n事業番号 " + r.jigyo + "  路線番号 " + r.rosen + "  データ形式 " + kubun +
                      "：この路線の保存済みの比高データは保存しても変わりません。";
            result.outcome.add(Outcome::failed(std::move(m)));
        }
    }
    db.Close();
    return result;
}

}  // namespace fieldbook

namespace fieldbook {

namespace {

// The values the operator types or sets in a row of the grid.
constexpr int typedCols[] = {tcObserver, tcInstrument, tcRod, tcDate, tcKind, tcDist, tcOldNew};
constexpr int attributeCols[] = {tcObserver, tcInstrument, tcRod, tcKind, tcOldNew};

// A data row's place: its route, its benchmark, whether it carries an interval, and the
// benchmark of the route's next record; then how often that place came before in the grid.
std::vector<std::pair<int, std::string>> rowPlaces(const TextGrid& g) {
    std::vector<std::pair<int, std::string>> out;
    std::map<std::string, int> seen;
    std::vector<int> data;
    for (int r = 1; r < g.Rows(); ++r)
        if (g.isData(r)) data.push_back(r);
    for (std::size_t i = 0; i < data.size(); ++i) {
        const int r = data[i];
        const std::string route = g.cell(r, tcJigyo) + '\x1f' + g.cell(r, tcRosen) + '\x1f' + g.cell(r, tcDataKubun);
        std::string next;
        if (i + 1 < data.size()) {
            const int n = data[i + 1];
            if (g.cell(n, tcJigyo) + '\x1f' + g.cell(n, tcRosen) + '\x1f' + g.cell(n, tcDataKubun) == route)
                next = g.cell(n, tcBench);
        }
        const bool interval = !g.cell(r, tcHeight1).empty() || !g.cell(r, tcHeight2).empty() || !g.cell(r, tcSetups).empty();
        std::string place = route + '\x1f' + g.cell(r, tcBench) + '\x1f' + (interval ? "1" : "0") + '\x1f' + next;
        const int k = seen[place]++;
        out.emplace_back(r, place + '\x1f' + std::to_string(k));
    }
    return out;
}

std::string benchPlace(const TextGrid& g, int r) {
    return g.cell(r, tcJigyo) + '\x1f' + g.cell(r, tcRosen) + '\x1f' + g.cell(r, tcDataKubun) + '\x1f' + g.cell(r, tcBench);
}

}  // namespace

void keepTypedValues(const TextGrid& before, TextGrid& after) {
    std::map<std::string, int> byPlace;
    std::map<std::string, int> byBench;
    for (const auto& [r, place] : rowPlaces(before)) {
        byPlace.emplace(place, r);
        byBench.emplace(benchPlace(before, r), r);
    }
    for (const auto& [r, place] : rowPlaces(after)) {
        if (const auto it = byPlace.find(place); it != byPlace.end()) {
            for (int c : typedCols) after.cell(r, c) = before.cell(it->second, c);
        } else if (const auto b = byBench.find(benchPlace(after, r)); b != byBench.end()) {
            for (int c : attributeCols) after.cell(r, c) = before.cell(b->second, c);
        }
    }
}

}  // namespace fieldbook
