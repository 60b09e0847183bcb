// The orthometric height correction: the grid's rows from the results or from a saved
// correction, the recomputation of a section, and the save of the set.

#include "corr/core/Corr.h"
#include "corr/core/SetWalk.h"
#include "corr/core/SetSql.h"

#include "schema/Rows.h"
#include "shared/KeptRows.h"
#include "vb/Blanks.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Strings.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <string_view>
#include <unordered_set>
#include <optional>
#include <utility>

namespace corr::core::ortho {

using KSD = schema::KansokuSeikaDataRow;

const std::array<std::string, COLS>& headers() {
    static const std::array<std::string, COLS> h = {"水準点", "標高", "正標高補正数", "補正結果", "備考", "", "", "", "", ""};
    return h;
}

const std::array<int, COLS>& widths() {
    static const std::array<int, COLS> w = {1540, 1540, 1540, 1540, 1960, 0, 0, 0, 0, 0};
    return w;
}

void initGrid(TextGrid& g) {
    g = TextGrid(COLS, kGridRowLimit);
    g.setRows(2);
    for (int c = 0; c < COLS; ++c) g.set(0, c, headers()[static_cast<size_t>(c)]);
}

namespace {

using vb::emptyToNull;

// The marks of SAVED_BLANK: a correction, a corrected value (height or difference) stored blank.
constexpr char kBlankCorrection = 'C';
constexpr char kBlankResult = 'R';

bool savedBlank(const TextGrid& g, int r, char mark) { return g.at(r, SAVED_BLANK).find(mark) != std::string::npos; }

void unmark(TextGrid& g, int r, char mark) {
    const std::string& marks = g.at(r, SAVED_BLANK);
    const std::size_t at = marks.find(mark);
    if (at == std::string::npos) return;
    std::string left = marks;
    left.erase(at, 1);
    g.set(r, SAVED_BLANK, std::move(left));
}

// Whether a cell's text is a zero as the reopen shows a blank ("0", "0.0000", "0.000").
bool shownZero(std::string_view text) {
    const std::string_view t = vb::trimmedView(text);
    return !t.empty() && t.front() == '0' && t.find_first_not_of("0.") == std::string_view::npos &&
           t.find('.') == t.rfind('.');
}

// What the save stores for cell (r, c): blank where the reopen found it stored blank and it
// still shows the zero that stands for the blank; else the text, a blank text as Null.
vb::Variant storedCell(const TextGrid& g, int r, int c, char mark) {
    if (savedBlank(g, r, mark) && shownZero(g.at(r, c))) return vb::Null;
    return emptyToNull(g.at(r, c));
}

// A saved set's row for the walk: an interval saved with a mean was observed (the set keeps no
// dates), its corrected difference the one computed (the mean where none was); each benchmark
// stands at its saved corrected height.
void addSaved(SetRows& rows, const std::string& route, const std::string& bench, const std::string& height,
              const std::string& flag, const std::string& mean, const std::string& corrected) {
    rows.add(route, bench, {}, mean, {}, height, flag);
    routewalk::Row& row = rows.rows().back();
    row.dated = !mean.empty() && flag != "-2" && flag != "-1";
    if (row.dated && !corrected.empty()) row.diff = value(corrected);
}

// The saved sets of the routes before `route` (`after`: after it), in route and SaveOrder order,
// each row at its saved corrected height and difference.
void readSavedSets(dao::Database& db, const SetKey& key, const std::string& route, bool after, SetRows& rows) {
    dao::Recordset rs = db.OpenRecordset(
        std::string("SELECT 路線番号, 水準点番号, 標高, RosenEndDataFlg, 中数, 正標高結果 FROM KansokuSeikaDataSeihyou"
                    " WHERE JobId = ? AND 事業番号 = ? AND DataKubun = ? AND 路線番号 ") +
            (after ? ">" : "<") + " ? ORDER BY 路線番号, SaveOrder",
        dao::dbOpenSnapshot, {key.job, key.project, key.code, route});
    for (; !rs.IsEOF(); rs.MoveNext())
        addSaved(rows, trimOrEmpty(rs.Fields(0).Value()), trimOrEmpty(rs.Fields(1).Value()),
                 trimOrEmpty(rs.Fields(2).Value()), trimOrEmpty(rs.Fields(3).Value()),
                 trimOrEmpty(rs.Fields(4).Value()), trimOrEmpty(rs.Fields(5).Value()));
    rs.Close();
}

// The walk of a set's rows for its load and its reopen alike.
SetWalk walkOrthometric(dao::Database& db, const SetKey& key, SetRows& rows, const Formats& f) {
    return walkSet(db, key, rows, setWalkOptions(f, routewalk::Family::Corrections));
}

// The saved corrected heights a section of the chosen route starts from, when a route is
// listed before it: the set's first benchmark where the one walk of the earlier routes' saved
// sets stands at it (the end of the route before it, or a benchmark of an earlier route), and
// a later section's start at the first route end at the same benchmark in the saved set of the
// route listed just before. Each saved set is walked with each benchmark at its saved corrected
// height, so that a route that ends with a benchmark observed twice ends at the pair's mean.
// Read once per load, when a section first asks for it.
class CarriedStarts {
public:
    CarriedStarts(dao::Database& db, const SetKey& key, const std::string& previousRoute, const Formats& f)
        : db_(db), key_(key), previous_(previousRoute), f_(f) {}

    // The corrected height the set's first benchmark (of route firstRoute) starts from; where
    // only a route after the set (up to lastRoute) reaches it (`later`), where that route reaches
    // it with the corrections of the routes it goes on from (see laterStart).
    std::optional<double> first(const std::string& firstRoute, const std::string& lastRoute, const std::string& bm,
                                bool later) {
        if (vb::Trim(previous_).empty() || firstRoute.empty()) return std::nullopt;
        SetRows earlier(key_.code);
        readSaved(earlier, firstRoute, false);
        if (const std::optional<double> h =
                startAfter(earlier, firstRoute, bm, setWalkOptions(f_, routewalk::Family::Corrections)))
            return h;
        if (later && !lastRoute.empty())
            if (const std::optional<double> h = laterStart(firstRoute, lastRoute, bm)) return h;
        return at(bm);
    }

    // The corrected height at the first route end at bm in the previous route's saved set (as
    // the lookup by benchmark and mark finds it), when there is one with a height.
    std::optional<double> at(const std::string& bm) {
        if (vb::Trim(previous_).empty()) return std::nullopt;
        if (!read_) read();
        for (std::size_t i = 0; i < ends_.size(); ++i)
            if (rows_.rows()[ends_[i]].bench == bm)
                return endHeights_[i] ? walk_.height(ends_[i]) : std::nullopt;
        return std::nullopt;
    }

    // The corrected estimate of a pair's first leg that ends the previous route on bm (a short
    // pair's xF, a long pair's X) in its saved set: the height saved for the row before the
    // route end plus that interval's corrected difference. None without such a saved leg.
    std::optional<double> firstLeg(const std::string& bm) {
        if (vb::Trim(previous_).empty()) return std::nullopt;
        if (!read_) read();
        const std::vector<routewalk::Row>& rows = rows_.rows();
        for (std::size_t i = 0; i < ends_.size(); ++i) {
            const std::size_t e = ends_[i];
            if (rows[e].bench != bm || e == 0 || rows[e - 1].route != rows[e].route) continue;
            const routewalk::Row& leg = rows[e - 1];
            const std::optional<double> from = walk_.height(e - 1);
            if (!leg.dated || !leg.diff || !from) return std::nullopt;
            return std::round((*from + *leg.diff) * 10000) / 10000;
        }
        return std::nullopt;
    }

    // Whether a start height `own` stored on a section's first record at bm is where the
    // previous route's observed results end at bm (the levelling carries that height into the
    // start): a carried start, not one the office typed.
    bool carriedFromPrevious(const std::string& bm, double own) {
        if (vb::Trim(previous_).empty()) return false;
        SetRows results(key_.code);
        dao::Recordset rs = db_.OpenRecordset(
            schema::Columns<KSD>{KSD::標石番号, KSD::観測年月日, KSD::中数, KSD::標高, KSD::RosenEndDataFlg}.selectFrom() +
                " WHERE JobId = ? AND 事業番号 = ? AND 路線番号 = ? AND DataKubun = ? ORDER BY SaveOrder",
            dao::dbOpenSnapshot, {key_.job, key_.project, route8(previous_), key_.code});
        for (; !rs.IsEOF(); rs.MoveNext())
            results.add("p", trimOrEmpty(rs.Fields(0).Value()), trimOrEmpty(rs.Fields(1).Value()),
                        trimOrEmpty(rs.Fields(2).Value()), {}, trimOrEmpty(rs.Fields(3).Value()),
                        trimOrEmpty(rs.Fields(4).Value()));
        rs.Close();
        const routewalk::Walk walk(results.rows(), setWalkOptions(f_, routewalk::Family::ClosureSets));
        for (const routewalk::Route& route : walk.routes())
            if (results.rows()[route.last].bench == bm)
                return route.end && sameHeight(*route.end, own);
        return false;
    }

private:
    // Where the one walk of the routes after lastRoute puts bm, for a route firstRoute starting
    // on it ahead of them; none when no such route reaches it. The routes before the set stand
    // as their saved sets have them, and each route after it as its saved set has it, else as
    // its results do, starting where the routes before it put its start: a later route going on
    // from a corrected benchmark of an earlier route reaches bm with that route's corrections.
    std::optional<double> laterStart(const std::string& firstRoute, const std::string& lastRoute,
                                     const std::string& bm) {
        SetRows rows(key_.code);
        readSaved(rows, firstRoute, false);
        // The set's first benchmark as a route of its own ahead of them.
        const std::size_t at = rows.rows().size();
        rows.add(firstRoute, bm, {}, {}, {}, {}, "-1");
        readLater(rows, lastRoute);
        routewalk::Options opt = setWalkOptions(f_, routewalk::Family::Corrections);
        opt.laterCarried = true;
        routewalk::Walk walk(rows.rows(), opt);
        // (A route read from its records holds a height given on a short pair's backward
        // benchmark at its leg's estimate, as the set's own walk does.)
        holdGivenBackward(rows.rows(), walk, opt, plainWalk);
        const routewalk::Route& start = walk.routeOf(at);
        if (!start.startFrom || *start.startFrom <= at) return std::nullopt;
        return start.start;
    }

    // The routes after lastRoute, in route and SaveOrder order: a route with a saved set as saved,
    // another one by its results records.
    void readLater(SetRows& rows, const std::string& lastRoute) {
        SetRows saved(key_.code);
        readSaved(saved, lastRoute, true);
        std::vector<std::string> savedRoutes;  // the route numbers of the saved rows, trimmed
        {
            dao::Recordset rs = db_.OpenRecordset(
                "SELECT 路線番号 FROM KansokuSeikaDataSeihyou WHERE JobId = ? AND 事業番号 = ? AND DataKubun = ? AND "
                "路線番号 > ? ORDER BY 路線番号, SaveOrder",
                dao::dbOpenSnapshot, {key_.job, key_.project, key_.code, lastRoute});
            for (; !rs.IsEOF(); rs.MoveNext()) savedRoutes.push_back(trimOrEmpty(rs.Fields(0).Value()));
            rs.Close();
        }
        const std::vector<routewalk::Row>& savedRows = saved.rows();
        std::size_t next = 0;  // the next saved row to add
        // Adds the saved rows of the routes before `route` (all: none given).
        const auto savedUpTo = [&](const std::string* route) {
            for (; next < savedRows.size() && next < savedRoutes.size() && (!route || savedRoutes[next] < *route); ++next)
                rows.rows().push_back(savedRows[next]);
        };
        std::unordered_set<std::string> withSet(savedRoutes.begin(), savedRoutes.end());
        dao::Recordset rs = db_.OpenRecordset(
            "SELECT 路線番号, 標石番号, 観測年月日, 中数, 距離, 標高, RosenEndDataFlg, 標高区分 FROM KansokuSeikaData"
            " WHERE JobId = ? AND 事業番号 = ? AND DataKubun = ? AND 路線番号 > ? ORDER BY 路線番号, SaveOrder",
            dao::dbOpenSnapshot, {key_.job, key_.project, key_.code, lastRoute});
        RecordTexts t(rs);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const std::string route(t.text(0));
            if (withSet.count(route)) continue;
            savedUpTo(&route);
            rows.add(t.raw(0), t.text(1), t.text(2), t.text(3), t.text(4), t.text(5), t.text(6), t.text(7));
        }
        rs.Close();
        savedUpTo(nullptr);
    }

    void readSaved(SetRows& rows, const std::string& route, bool after) { readSavedSets(db_, key_, route, after, rows); }

    void read() {
        read_ = true;
        // The chooser lists trimmed route numbers; the stored ones are padded to 8.
        dao::Recordset rs = db_.OpenRecordset(
            "SELECT 水準点番号, 標高, RosenEndDataFlg, 中数, 正標高結果 FROM KansokuSeikaDataSeihyou WHERE 事業番号 = ?"
            " AND 路線番号 = ? AND DataKubun = ? AND JobId = ? ORDER BY SaveOrder",
            dao::dbOpenSnapshot, {key_.project, route8(previous_), key_.code, key_.job});
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const std::string height = trimOrEmpty(rs.Fields(1).Value());
            const std::string flag = trimOrEmpty(rs.Fields(2).Value());
            addSaved(rows_, "p", trimOrEmpty(rs.Fields(0).Value()), height, flag, trimOrEmpty(rs.Fields(3).Value()),
                     trimOrEmpty(rs.Fields(4).Value()));
            if (flag == "-1") {
                ends_.push_back(rows_.rows().size() - 1);
                endHeights_.push_back(!height.empty());
            }
        }
        rs.Close();
        walk_ = routewalk::Walk(rows_.rows(), setWalkOptions(f_, routewalk::Family::Corrections));
    }

    dao::Database& db_;
    const SetKey& key_;
    const std::string& previous_;
    const Formats& f_;
    bool read_ = false;
    SetRows rows_{key_.code};
    std::vector<std::size_t> ends_;  // the route ends of the saved set
    std::vector<bool> endHeights_;   // whether each has a saved height
    routewalk::Walk walk_;
};

// Whether a section's start height saved on its first record was carried there by the levelling
// (not typed by the office): as the levelling save records it; results saved before the record
// was kept, where the previous route's results end at the benchmark.
bool carriedByLevelling(const routewalk::Row& row, CarriedStarts& starts) {
    if (row.source != routewalk::Row::Source::Unknown) return row.source == routewalk::Row::Source::Carried;
    return row.own && starts.carriedFromPrevious(row.bench, *row.own);
}

// Whether a record's given height starts the running heights again, by the walk's own rule:
// the height read by value (SetRows keeps none for 0, so "0.0000" is no restart either) on a
// record not marked "-2".
bool restartsAt(const routewalk::Row& row) { return row.own.has_value() && row.flag != "-2"; }

// How each record's benchmark is reached, for a recompute: "S" a start of the running
// heights (a section's start, a given height, a benchmark not passed before after the end of a
// section), "A" a benchmark passed before (or a backward benchmark's forward twin) again after
// the end of a section, "" from the benchmark before it, "M" the second leg of a long pair found
// by its shape without "-2" marks (it shows its own estimate; the route goes on from the mean).
// restarts: whether each record's given height starts the heights again.
std::vector<std::string> chainMarks(const SetWalk& walk, const std::vector<routewalk::Row>& rows,
                                    const std::vector<bool>& restarts) {
    std::vector<std::string> out(rows.size());
    // The benchmarks of the section before row i, indexed only when a section end asks.
    std::unordered_set<std::string_view> seen;
    std::size_t indexed = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string& bm = rows[i].bench;
        const bool sectionStart = i == 0 || rows[i - 1].flag == "-1";
        if (sectionStart) {
            seen.clear();
            indexed = i;
        }
        // (A long pair's mean row standing at a height given for its benchmark starts them too.)
        const routewalk::Point& at = walk.walk[walk.at(i)];
        if (sectionStart || restarts[i] || (at.givenPair && at.role == routewalk::Role::LongMean)) {
            out[i].assign(1, 'S');
        } else if (!rows[i - 1].dated || rows[i - 1].bench == bm) {
            for (; indexed < i; ++indexed) seen.insert(rows[indexed].bench);
            const bool again =
                seen.count(bm) || (!bm.empty() && bm.back() == 'B' && seen.count(bm.substr(0, bm.size() - 1) + "F"));
            out[i].assign(1, again ? 'A' : 'S');
        }
        const routewalk::Point& p = walk.walk[walk.at(i)];
        // (A route end with a given height stands at it: a start of the heights.)
        if (p.role == routewalk::Role::LongX2 && !p.meanLine && rows[i].flag != "-2" &&
            !(restarts[i] && rows[i].flag == "-1"))
            out[i].assign(1, 'M');
    }
    return out;
}

}  // namespace

void load(dao::Database& db, const SetKey& key, const std::string& previousRoute, const Formats& f, TextGrid& g,
          SetEdges* edges) {
    dao::Params params;
    const std::string cond = detail::setCondition(key, "", params);
    dao::Recordset rs = db.OpenRecordset(
        schema::Columns<KSD>{KSD::標石番号, KSD::標高, KSD::中数, KSD::RosenEndDataFlg, KSD::路線番号, KSD::観測年月日,
                             KSD::標高区分}
                .selectFrom() +
            cond + " ORDER BY 路線番号, SaveOrder",
        dao::dbOpenSnapshot, params);
    // The rows of the grid as the records give them; the benchmark rows' heights then come
    // from the one walk of the set's routes (a route end at the benchmark's one height, the
    // mean of a pair ending the route, as the other correction sets show it).
    SetRows rows(key.code);
    std::vector<int> benchRows;  // each record's benchmark row (0: none)
    std::vector<bool> restarts;  // a given height (not 0) that starts the running heights again
    std::vector<std::string> routeNumbers;  // each record's route number as stored
    int r = 0;
    std::string firstRoute;
    RecordTexts t(rs);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const std::string_view bmText = t.raw(0);
        const bool noBench = bmText.empty() && t.null(0);
        std::string bm(vb::trimmedView(bmText));
        const std::string_view flagText = t.raw(3);
        // An unmarked record carries two blanks; Null counts as unmarked too.
        const bool storedMean = flagText == "-2";
        const std::string mean(t.text(2));
        std::string flag(vb::trimmedView(flagText));
        std::string route(t.raw(4));
        rows.add(route, bm, t.text(5), mean, {}, t.text(1), flag, t.text(6));
        restarts.push_back(restartsAt(rows.rows().back()));
        routeNumbers.push_back(route);
        if (benchRows.empty()) firstRoute = route;
        const bool routeEnd = flag == "-1";
        if (!noBench) {
            g.moveRow(++r);
            benchRows.push_back(r);
            g.set(r, BM, std::move(bm));
            g.set(r, FLAG, std::move(flag));
            g.set(r, ROUTE, std::move(route));
        } else {
            benchRows.push_back(0);
        }
        if (!routeEnd) {
            g.moveRow(++r);
            if (!storedMean) g.set(r, HEIGHT, f.fmtHeightText(mean));
        }
    }
    rs.Close();
    if (benchRows.empty()) return;
    const std::vector<routewalk::Row>& walkRows = rows.rows();
    // The set's first benchmark stands where the routes before it give it; a pair whose legs
    // are in this route and a neighbouring one is averaged.
    const SetWalk walk = walkOrthometric(db, key, rows, f);
    if (edges) *edges = walk.edges;
    const std::vector<std::string> chains = chainMarks(walk, walkRows, restarts);

    // A section's start takes the corrected height the routes before give its benchmark (see
    // CarriedStarts), when there is one: the corrected heights run that far from the observed
    // ones until a given height starts them again.
    double offset = 0;
    std::vector<double> offsets(benchRows.size(), 0.0);  // each record's, for the routes going on from it
    CarriedStarts carriedStarts(db, key, previousRoute, f);
    // The row of a pair's second leg whose first leg ends the route before (a pair split over
    // the two routes: P, xF | P, xB or xF, X | xB, X), the route going on after it. Its line
    // shows the leg's own estimate, reached from the pair's start and corrected as that start
    // is, whatever height the record carries for the pair. (Ending the route, it shows the
    // pair's one height instead.)
    const auto splitSecondLeg = [&](std::size_t i) {
        const std::size_t at = walk.at(i);
        const routewalk::Point& p = walk.walk[at];
        if (p.route == 0 || p.routeStart || p.routeEnd || at != walk.walk.routes()[p.route].first + 1) return false;
        return p.role == routewalk::Role::ShortB || p.role == routewalk::Role::LongX2;
    };
    // The same where the route before ends on a height given for the pair's benchmark: the
    // route goes on from the given height, which no correction changes.
    const auto fromGivenEnd = [&](std::size_t i) {
        const std::size_t at = walk.at(i);
        const routewalk::Point& p = walk.walk[at];
        if (p.route == 0 || p.routeStart || at != walk.walk.routes()[p.route].first + 1) return false;
        const routewalk::Point& end = walk.walk[walk.walk.routes()[p.route - 1].last];
        return end.reached && end.height && *end.reached != *end.height && p.height == end.height;
    };
    // The mean of a split pair whose second leg is set row i (shown at its estimate moved by
    // `legOffset`) and whose first leg ends the route before, as that route's saved set has it.
    const auto splitMean = [&](std::size_t i, double legOffset) -> std::optional<double> {
        if (walk.edges.before.size() != 2) return std::nullopt;
        const std::optional<double> first = carriedStarts.firstLeg(walk.edges.before.back().bench);
        const std::optional<double> second = walk.lineHeight(i);
        if (!first || !second || !walk.height(i)) return std::nullopt;
        return meanRound(*first + *second + legOffset, f.unitsPerMetre);
    };
    for (std::size_t i = 0; i < benchRows.size(); ++i) {
        const bool sectionStart = i == 0 || walkRows[i - 1].flag == "-1";
        // A benchmark passed before in the section and reached again after an unobserved
        // interval ("A") stands where the walk passed it, corrected as it was there.
        if (!sectionStart && chains[i] == "A")
            if (const std::optional<std::size_t>& w = walk.walk[walk.at(i)].passed)
                if (const std::optional<std::size_t> from = walk.setRow(*w); from && *from < i) offset = offsets[*from];
        if (sectionStart) {
            const routewalk::Route& route = walk.walk.routeOf(walk.at(i));
            // The next route number of a set of data kind "1" going on from the route before it
            // in the set (its end, or a benchmark it passed) goes on from the corrected height
            // the set gives it there: the walk's, whatever another route's saved set ends on at
            // the same benchmark.
            // Through routes of other groups between the two route numbers, the saved set of the
            // route before comes first (its own corrections), else the set's height carried on.
            const std::optional<std::size_t> from = i > 0 ? walk.carriedFrom(i) : std::nullopt;
            const bool fromTheSet = i > 0 && routeNumbers[i] != routeNumbers[i - 1] && from && *from < i;
            const bool direct = fromTheSet && walk.carriedWithin(i);
            if (direct) {
                offset = offsets[*from];
            } else {
                // A start height the office typed holds: the walk starts there, from no other
                // route, and it is not where the previous route's results end (the height the
                // levelling carries into such a start).
                std::optional<double> carried;
                if (i == 0) {
                    if (!walk.typedStart)
                        carried = carriedStarts.first(firstRoute, routeNumbers.back(), walkRows[i].bench,
                                                      walk.startsLater);
                } else if ((carried = carriedStarts.at(walkRows[i].bench)) && restarts[i] && !route.junction &&
                           !route.startFrom && !carriedByLevelling(walkRows[i], carriedStarts)) {
                    carried.reset();
                }
                offset = carried ? *carried - walk.height(i).value_or(0) : fromTheSet ? offsets[*from] : 0;
            }
        }
        // A split pair's second leg carries the pair's height from the route before (a given
        // one, or the levelled mean) on its record: its own estimate is still corrected as the
        // route's rows are, and the rows after it go on from that height.
        const bool splitLeg = splitSecondLeg(i);
        // A height given inside the route for a pair's benchmark: the route goes on from it
        // uncorrected; a short pair's backward row and a long pair's mean row show it, a long
        // pair's leg row its leg's corrected estimate.
        const routewalk::Point& point = walk.walk[walk.at(i)];
        const bool givenPair = !sectionStart && point.givenPair;
        // (A long pair's leg row shows its leg's corrected estimate, whatever height it carries.)
        const bool legRow = !point.routeEnd && (point.role == routewalk::Role::LongX1 ||
                                                (point.role == routewalk::Role::LongX2 && point.meanLine));
        if (!sectionStart && restarts[i] && !splitLeg && !givenPair && !legRow) offset = 0;
        // (A split pair's second leg ending its route shows the height given where the route
        // before ends on the pair: no correction changes it.)
        const bool givenEnd = fromGivenEnd(i);
        const double rowOffset =
            (givenEnd && point.routeEnd) ||
                    (givenPair && (point.role == routewalk::Role::LongMean || point.role == routewalk::Role::ShortB))
                ? 0
                : offset;
        if ((splitLeg && restarts[i]) || givenEnd || givenPair) offset = 0;
        // The route goes on from the pair's mean: its first leg's estimate as the saved set of
        // the route before corrected it, its second leg's as corrected here (a typed start of
        // this route moves only the second leg, so the mean moves by its own amount).
        if (splitLeg && !restarts[i] && !givenEnd)
            if (const std::optional<double> mean = splitMean(i, rowOffset)) offset = *mean - walk.height(i).value_or(0);
        offsets[i] = offset;
        const int b = benchRows[i];
        if (b == 0) continue;
        const double obs = walk.lineHeight(i).value_or(0);
        const double result = obs + rowOffset;
        // (A height given for a long pair's X on a leg's row, which shows the leg's estimate.)
        if (edges && restarts[i] && (point.role == routewalk::Role::LongX1 || point.role == routewalk::Role::LongX2) &&
            walkRows[i].own && !sameHeight(*walkRows[i].own, result))
            edges->givenOnLegs[b] = *walkRows[i].own;
        std::string obsText = f.fmtHeight(obs);
        // The same number is the same text: written once.
        g.set(b, RESULT, std::bit_cast<std::uint64_t>(result) == std::bit_cast<std::uint64_t>(obs) ? obsText
                                                                                                      : f.fmtHeight(result));
        g.set(b, HEIGHT, std::move(obsText));
        g.set(b, CHAIN, chains[i]);
        g.set(b, WRITTEN, g.at(b, RESULT));
    }
}

void reopen(dao::Database& db, const SetKey& key, const Formats& f, TextGrid& g, SetEdges* edges,
            std::vector<MovedStart>* moved) {
    // The set's result records by route and benchmark number, in SaveOrder order: the n-th
    // saved row of a benchmark pairs with its n-th result record, whatever the results'
    // SaveOrder values are.
    struct Observed {
        vb::Variant height, mean, flag, date;
    };
    std::map<std::pair<std::string, std::string>, std::vector<Observed>> observed;
    {
        dao::Params params;
        const std::string cond = detail::setCondition(key, "", params);
        dao::Recordset rs = db.OpenRecordset(
            schema::Columns<KSD>{KSD::路線番号, KSD::標石番号, KSD::標高, KSD::中数, KSD::RosenEndDataFlg,
                                 KSD::観測年月日}
                    .selectFrom() +
                cond + " ORDER BY SaveOrder",
            dao::dbOpenSnapshot, params);
        for (; !rs.IsEOF(); rs.MoveNext())
            observed[{vb::UCase(trimOrEmpty(rs.Fields(0).Value())), vb::UCase(trimOrEmpty(rs.Fields(1).Value()))}]
                .push_back({rs.Fields(2).Value(), rs.Fields(3).Value(), rs.Fields(4).Value(), rs.Fields(5).Value()});
        rs.Close();
    }
    std::map<std::pair<std::string, std::string>, size_t> seen;
    auto recordOf = [&](const vb::Variant& route, const vb::Variant& bm) -> const Observed* {
        const std::pair<std::string, std::string> k{vb::UCase(trimOrEmpty(route)), vb::UCase(trimOrEmpty(bm))};
        const size_t n = seen[k]++;
        auto it = observed.find(k);
        if (it == observed.end() || n >= it->second.size()) return nullptr;
        return &it->second[n];
    };
    auto orZero = [](const vb::Variant& v) {
        std::string t = trimOrEmpty(v);
        return t.empty() ? std::string("0") : t;
    };

    dao::Params params;
    const std::string cond = detail::setCondition(key, "", params);
    using S = schema::KansokuSeikaDataSeihyouRow;
    static const schema::Columns<S> cols{S::路線番号,  S::水準点番号, S::標高, S::中数, S::正標高補正数,
                                         S::正標高結果, S::備考1,      S::備考2, S::RosenEndDataFlg};
    dao::Recordset rs = db.OpenRecordset(cols.selectFrom() + cond + " ORDER BY SaveOrder", dao::dbOpenSnapshot, params);
    // The observed heights come from the one walk of the paired result records, so that a
    // reopened set shows the observed column the load showed.
    struct Saved {
        vb::Variant route;
        std::string bm, flag, result, mean, correction, diff, remark1, remark2;
        bool hasMean = false;
        // Stored blank and shown as a zero: the corrected height, the correction, the
        // corrected difference.
        bool blankResult = false, blankCorrection = false, blankDiff = false;
    };
    std::vector<Saved> saved;
    SetRows walkRows(key.code);
    std::vector<bool> restarts;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        Saved sv;
        sv.route = rs.Fields(0).Value();
        const Observed* rec = recordOf(sv.route, rs.Fields(1).Value());
        sv.bm = trimOrEmpty(rs.Fields(1).Value());
        sv.flag = trimOrEmpty(rs.Fields(8).Value());
        sv.blankResult = trimOrEmpty(rs.Fields(2).Value()).empty();
        sv.blankCorrection = trimOrEmpty(rs.Fields(4).Value()).empty();
        sv.blankDiff = trimOrEmpty(rs.Fields(5).Value()).empty();
        // A corrected height, correction or corrected difference stands as stored (a value the
        // office typed keeps its own text; a computed one was stored formatted); one stored
        // blank shows as 0 (formatted, but a correction as typed), marked SAVED_BLANK.
        sv.result = sv.blankResult ? f.fmtHeightText(orZero(rs.Fields(2).Value())) : detail::storedText(rs.Fields(2).Value());
        sv.hasMean = !trimOrEmpty(rs.Fields(3).Value()).empty();
        sv.mean = f.fmtHeightText(orZero(rs.Fields(3).Value()));
        sv.correction = sv.blankCorrection ? orZero(rs.Fields(4).Value()) : detail::storedText(rs.Fields(4).Value());
        sv.diff = sv.blankDiff ? f.fmtHeightText(orZero(rs.Fields(5).Value())) : detail::storedText(rs.Fields(5).Value());
        // A remark as stored, blanks at its ends included: the save stores it again as it stands.
        sv.remark1 = detail::storedText(rs.Fields(6).Value());
        sv.remark2 = detail::storedText(rs.Fields(7).Value());
        const std::string route = sv.route.isNull() ? std::string() : vb::CStr(sv.route);
        const std::string given = rec ? trimOrEmpty(rec->height) : std::string();
        const std::string recFlag = rec ? trimOrEmpty(rec->flag) : sv.flag;
        // A pair member's interval is saved empty: its difference comes from its record.
        if (rec)
            walkRows.add(route, sv.bm, trimOrEmpty(rec->date), trimOrEmpty(rec->mean), {}, given, recFlag);
        else
            walkRows.add(route, sv.bm, {}, trimOrEmpty(rs.Fields(3).Value()), {}, {}, sv.flag);
        restarts.push_back(restartsAt(walkRows.rows().back()));
        saved.push_back(std::move(sv));
    }
    rs.Close();
    if (saved.empty()) return;
    // The set's first benchmark stands where the routes before it give it; a pair whose legs
    // are in this route and a neighbouring one is averaged.
    const SetWalk walk = walkOrthometric(db, key, walkRows, f);
    if (edges) *edges = walk.edges;
    const std::vector<std::string> chains = chainMarks(walk, walkRows.rows(), restarts);
    std::vector<int> benchRow(saved.size(), 0);
    int r = 0;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        const Saved& sv = saved[i];
        g.moveRow(++r);
        benchRow[i] = r;
        g.set(r, BM, sv.bm);
        g.set(r, HEIGHT, f.fmtHeight(walk.lineHeight(i).value_or(0)));
        g.set(r, RESULT, sv.result);
        g.set(r, REMARK, sv.remark1);
        g.set(r, FLAG, sv.flag);
        g.set(r, ROUTE, sv.route.isNull() ? std::string() : vb::CStr(sv.route));
        g.set(r, CHAIN, chains[i]);
        g.set(r, WRITTEN, sv.result);
        if (sv.blankResult) g.set(r, SAVED_BLANK, std::string(1, kBlankResult));
        // (A height given for a long pair's X on a leg's row, which shows the leg's estimate, as
        // the load keeps it: the recompute goes on from the given height.)
        if (edges && restarts[i]) {
            const routewalk::Role role = walk.walk[walk.at(i)].role;
            const std::optional<double>& own = walkRows.rows()[i].own;
            if ((role == routewalk::Role::LongX1 || role == routewalk::Role::LongX2) && own &&
                !sameHeight(*own, detail::plainValue(sv.result)))
                edges->givenOnLegs[r] = *own;
        }
        if (sv.flag != "-1") {
            g.moveRow(++r);
            g.set(r, REMARK, sv.remark2);
            // An interval saved without a mean was not observed: it stays blank.
            if (sv.flag != "-2" && sv.hasMean) {
                g.set(r, HEIGHT, sv.mean);
                g.set(r, CORR, sv.correction);
                g.set(r, RESULT, sv.diff);
                std::string blanks;
                if (sv.blankCorrection) blanks += kBlankCorrection;
                if (sv.blankDiff) blanks += kBlankResult;
                g.set(r, SAVED_BLANK, std::move(blanks));
            }
        }
    }
    // A route start whose height the levelling's record alone gives (given or typed on its row,
    // counted back from a typed height, or 0 where nothing gives it: no route's corrections reach
    // it) stands at that height, unless the office typed another one over it in the set. A set an
    // earlier release saved by another rule may hold another one there too: which of the two it
    // is the set cannot tell, so the start stays as stored and is named with both heights.
    if (!moved) return;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        const Saved& sv = saved[i];
        if (sv.blankResult || (i > 0 && saved[i - 1].flag != "-1")) continue;
        const std::size_t at = walk.at(i);
        const routewalk::Route& route = walk.walk.routeOf(at);
        if (!walk.walk[at].routeStart || route.first != at || route.junction ||
            (route.startFrom && !route.countedBack) || !route.start)
            continue;
        if (sameHeight(detail::plainValue(sv.result), *route.start)) continue;
        moved->push_back({vb::Trim(g.at(benchRow[i], ROUTE)), sv.bm, vb::Trim(sv.result), f.fmtHeight(*route.start)});
    }
}

KeyUse keyUse(const TextGrid& g, int r, int c) {
    const int rows = g.Rows();
    if (r < 1 || r >= rows) return KeyUse::None;
    switch (c) {
    case CORR:
        // An interval without a mean (not observed) takes no correction.
        if (r + 1 < rows && g.at(r, BM).empty() && g.at(r - 1, FLAG) != "-2" && !g.at(r + 1, BM).empty() &&
            !vb::Trim(g.at(r, HEIGHT)).empty())
            return KeyUse::EditEnterRecomputes;
        return KeyUse::None;
    case RESULT:
        if (r == 1 || (r + 2 < rows && g.at(r + 2, FLAG) == "-2")) return KeyUse::Edit;
        return KeyUse::None;
    case REMARK: return KeyUse::Edit;
    default: return KeyUse::None;
    }
}

void cellTyped(TextGrid& g, int r, int c) {
    if (r < 1 || r >= g.Rows()) return;
    if (c == CORR) unmark(g, r, kBlankCorrection);
    if (c == RESULT) unmark(g, r, kBlankResult);
}

int sectionStart(const TextGrid& g, int r0) {
    for (int r = r0; r >= 1; --r)
        if (g.at(r, FLAG) == "-1") return r + 1;
    return 1;
}

void recompute(TextGrid& g, int r0, const Formats& f, const SetEdges* edges) {
    const int s = sectionStart(g, r0);
    // The row where Enter was pressed is itself a route end only when it is a benchmark
    // row; an interval row holds no flag, so the search above finds the route end above.
    const int last = g.Rows() - 1;
    // The corrected heights are the one walk of the section's corrected differences, taken as
    // the load walked the observed ones: from the benchmark before along an observed interval;
    // after the end of a section a benchmark passed before at its corrected height again; a
    // benchmark observed twice at the mean of its two estimates, the route going on from it
    // (a route end shows the mean). A start of the running heights ("S") and a height typed over (not the one last computed)
    // keep their heights.
    struct Line {
        int r;
        bool keeps;
    };
    std::vector<Line> lines;
    std::vector<routewalk::Row> rows;
    lines.reserve(static_cast<std::size_t>(last - s) / 2 + 2);
    rows.reserve(static_cast<std::size_t>(last - s) / 2 + 6);
    // A pair whose first leg ends the route before the set and whose second leg opens it (P, xF
    // | P, xB or xF, X | xB, X) is one pair: the walk takes in the route before's last two
    // records, its first standing where the section starts (the pair's common start).
    std::size_t before = 0;
    const std::string firstBench(vb::trimmedView(g.at(s, BM)));
    const auto opensPair = [&](const std::vector<routewalk::Row>& e) {
        const std::string& b0 = e.front().bench;
        return b0 == firstBench ||
               (!firstBench.empty() && firstBench.back() == 'B' && b0 == firstBench.substr(0, firstBench.size() - 1) + "F");
    };
    if (s == 1 && edges && edges->before.size() == 2 && opensPair(edges->before)) {
        for (const routewalk::Row& e : edges->before) {
            rows.push_back(e);
            rows.back().route = "\x1f" "before";
            rows.back().own.reset();
        }
        rows.front().own = value(g.at(s, RESULT));
        // A height given for the pair's benchmark where the route before ends on it holds there,
        // as the load took it: the route goes on from it.
        if (const std::optional<double>& given = edges->before.back().own; given && *given != 0)
            rows.back().own = given;
        before = rows.size();
    }
    // The next route number of a set of data kind "1" whose first benchmark the section's route
    // ends on, or one it passed, at the height the load carried there (not one typed for it):
    // its heights go on from the corrected ones, as they do where the route numbers follow each
    // other with no route end between them. Returns the row it starts on, or -1.
    // Whether the benchmark of row `start` (its height as the load carried it, not typed over)
    // was passed before in the section at that height: the walk gives it its corrected one.
    const auto passedAtItsHeight = [&](int start) {
        if (g.at(start, WRITTEN).empty() || g.at(start, RESULT) != g.at(start, WRITTEN)) return false;
        const std::string bm(vb::trimmedView(g.at(start, BM)));
        const std::string twin =
            !bm.empty() && bm.back() == 'B' ? bm.substr(0, bm.size() - 1) + "F" : std::string();
        for (const Line& l : lines) {
            const std::string_view b = vb::trimmedView(g.at(l.r, BM));
            if ((b == bm || (!twin.empty() && b == twin)) && g.at(l.r, RESULT) == g.at(start, RESULT)) return true;
        }
        return false;
    };
    const auto carriedSection = [&](int end) {
        int start = -1;
        for (int r = end + 1; r <= last && start < 0; ++r)
            if (!g.at(r, BM).empty()) start = r;
        if (start < 0 || g.at(start, ROUTE) == g.at(end, ROUTE)) return -1;
        return passedAtItsHeight(start) ? start : -1;
    };
    std::string routeKey;  // the first section keeps the empty route key; a carried one its own
    for (int r = s; r <= last; r += 2) {
        if (g.at(r, BM).empty()) continue;
        const std::string& chain = g.at(r, CHAIN);
        const std::string& flag = g.at(r, FLAG);
        // A row without a computed height (a grid filled otherwise) keeps the value before a
        // pair of "-2" records, the one a height is typed over.
        const bool typedOver = g.at(r, WRITTEN).empty() ? (r + 2 < last) && g.at(r + 2, FLAG) == "-2"
                                                        : g.at(r, RESULT) != g.at(r, WRITTEN);
        const bool carriedStart = !routeKey.empty() && !rows.empty() && rows.back().flag == "-1";
        // The pair's second leg after the first leg in the route before shows its own estimate
        // along its corrected leg, whatever height its record carries for the pair.
        const bool splitSecondLeg = before > 0 && lines.size() == 1;
        // A data kind "1" route number going on, after an unobserved interval, from a benchmark
        // an earlier number of its set passed, at the height the load carried from there.
        const bool carriedRestart = r != s && chain == "S" && !typedOver && g.at(r, ROUTE) != g.at(s, ROUTE) &&
                                    vb::trimmedView(g.at(r - 1, HEIGHT)).empty() && passedAtItsHeight(r);
        // A long pair's leg row whose X has a height given: the row shows its leg's corrected
        // estimate, the route going on from the given height.
        const auto givenLeg = edges && r != s && !typedOver ? edges->givenOnLegs.find(r) : std::map<int, double>::const_iterator();
        const bool onLeg = edges && r != s && !typedOver && givenLeg != edges->givenOnLegs.end();
        const bool keeps =
            !onLeg && (r == s || (chain == "S" && !carriedStart && !splitSecondLeg && !carriedRestart) || typedOver);
        routewalk::Row row;
        row.route = routeKey;
        row.bench = std::string(vb::trimmedView(g.at(r, BM)));
        row.flag = std::string(vb::trimmedView(flag));
        if (keeps) row.own = value(g.at(r, RESULT));
        if (onLeg) row.own = givenLeg->second;
        if (flag != "-2" && flag != "-1") {
            // An interval without a mean was not observed: it takes no difference and stays
            // blank, whatever was typed into it.
            const bool observedRow = r + 1 <= last && !vb::trimmedView(g.at(r + 1, HEIGHT)).empty();
            if (observedRow) {
                const double D = value(g.at(r + 1, HEIGHT)) + value(g.at(r + 1, CORR)) / f.unitsPerMetre;
                g.set(r + 1, RESULT, f.fmtHeight(D));
                unmark(g, r + 1, kBlankResult);
                row.dated = true;
                row.diff = D;
            }
        } else if (flag == "-2" && r + 2 <= last && !g.at(r + 2, BM).empty() && g.at(r + 2, CHAIN).empty() &&
                   !g.at(r + 2, WRITTEN).empty()) {
            // A "-2" record's interval shows no mean and takes no correction; where the load
            // went on along it, the difference is the one between the two observed heights.
            row.dated = true;
            row.diff = value(g.at(r + 2, HEIGHT)) - value(g.at(r, HEIGHT));
        }
        lines.push_back({r, keeps});
        rows.push_back(std::move(row));
        if (flag == "-1") {
            const int following = carriedSection(r);
            if (following < 0) break;
            routeKey = "\x1f" "carried" + std::to_string(following);
            r = following - 2;
        }
    }
    // A pair whose first leg ends the section's route and whose second leg opens the next route
    // is one pair: the walk takes in the next route's first two records, from the grid (their
    // corrected differences) or, at the grid's end, from around the set.
    int next = -1;
    for (int r = lines.empty() ? last + 1 : lines.back().r + 1; r <= last && next < 0; ++r)
        if (!g.at(r, BM).empty()) next = r;
    if (next > 0 && g.at(lines.back().r, FLAG) == "-1") {
        int taken = 0;
        for (int r = next; r <= last && taken < 2; ++r) {
            if (g.at(r, BM).empty()) continue;
            routewalk::Row row;
            row.route = "\x1fnext";
            row.bench = std::string(vb::trimmedView(g.at(r, BM)));
            row.flag = std::string(vb::trimmedView(g.at(r, FLAG)));
            if (row.flag != "-2" && row.flag != "-1" && r + 1 <= last && g.at(r + 1, BM).empty() &&
                !vb::trimmedView(g.at(r + 1, HEIGHT)).empty()) {
                row.dated = true;
                row.diff = value(g.at(r + 1, HEIGHT)) + value(g.at(r + 1, CORR)) / f.unitsPerMetre;
            }
            rows.push_back(std::move(row));
            ++taken;
        }
    } else if (next < 0 && edges) {
        // (The route after's start keeps a height typed for it, which the load kept on its
        // record: its leg of a pair split over the two routes goes from there.)
        for (const routewalk::Row& e : edges->after) {
            rows.push_back(e);
            if (&e != &edges->after.front()) rows.back().own.reset();
        }
    }
    const routewalk::Options walkOpt = setWalkOptions(f, routewalk::Family::Corrections);
    // (The section's start keeps the height the load gave it, a start a later route gives
    // included: the plain walk, made again by the same.)
    routewalk::Walk walk(rows, walkOpt);
    // (A height given on a short pair's backward benchmark holds, even at its leg's estimate.)
    holdGivenBackward(rows, walk, walkOpt, plainWalk);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].keeps) continue;
        const int r = lines[i].r;
        std::string text = f.fmtHeight(lineHeight(walk, before + i).value_or(0));
        g.set(r, WRITTEN, text);
        g.set(r, RESULT, std::move(text));
        unmark(g, r, kBlankResult);
    }
}

int save(dao::Database& db, const SetKey& key, const TextGrid& g) {
    dao::Transaction tx;
    using S = schema::KansokuSeikaDataSeihyouRow;
    static const schema::Columns<S> written{S::JobId,   S::事業番号, S::路線番号, S::DataKubun,       S::SaveOrder,
                                           S::水準点番号, S::標高,     S::備考1,    S::備考2,          S::RosenEndDataFlg,
                                           S::中数,     S::正標高補正数, S::正標高結果};
    // Each row is written over the set's stored row of the same SaveOrder, where it stands.
    dao::Params params;
    const std::string cond = detail::setCondition(key, "", params);
    keptrows::Replacement<S> stored(db, cond, params, S::SaveOrder, written);
    std::string bm, remark1, flag, route, remark2, mean;
    vb::Variant height = vb::Null, correction = vb::Null, diff = vb::Null;
    bool benchmarkSeen = false;
    int order = 0;
    for (int r = 1; r < g.Rows(); ++r) {
        const bool interval = g.at(r, BM).empty();
        if (!interval) {
            bm = g.at(r, BM);
            height = storedCell(g, r, RESULT, kBlankResult);
            remark1 = g.at(r, REMARK);
            flag = g.at(r, FLAG);
            route = g.at(r, ROUTE);
            remark2.clear();
            benchmarkSeen = true;
        } else {
            // An empty row before any benchmark (an empty or cleared grid) is no row of the set.
            if (!benchmarkSeen && g.rowEmpty(r)) continue;
            remark2 = g.at(r, REMARK);
            mean = g.at(r, HEIGHT);
            correction = storedCell(g, r, CORR, kBlankCorrection);
            diff = storedCell(g, r, RESULT, kBlankResult);
        }
        const bool routeEnd = g.at(r, FLAG) == "-1";
        if (!interval && !routeEnd) continue;
        ++order;
        if (order > 32767) vb::raise(3349);
        stored.write({key.job, key.project, emptyToNull(route), key.code, static_cast<std::int16_t>(order),
                      emptyToNull(bm), height, emptyToNull(remark1), emptyToNull(remark2),
                      emptyToNull(flag), routeEnd ? vb::Null : emptyToNull(mean),
                      routeEnd ? vb::Null : correction, routeEnd ? vb::Null : diff});
    }
    stored.finish();
    tx.commit();
    return order;
}

}  // namespace corr::core::ortho
