// Variation calculation book: build from the observed results, save, reopen, list.
#include "trend/core/Hksnb.h"

#include "trend/core/PrelimText.h"
#include "trend/core/RowSql.h"

#include "shared/KeptRows.h"
#include "shared/RouteWalk.h"

#include "schema/Upgrade.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"
#include "vb/Strings.h"

#include <array>
#include <cmath>
#include <exception>
#include <optional>
#include <vector>

namespace trend {

using detail::numberOf;
using detail::textOf;
using detail::textOrNull;
using detail::trimText;

namespace {

using B = schema::HendokansokuboDataRow;
using KK = schema::KansokuKikanRow;

// The observed book's periods are stored under book kind "0".
constexpr const char* kObservedBookKind = "0";
// The book's period row: job, book kind, book number.
std::string periodCondition() { return rowsql::whereEq<KK>({KK::JobId, KK::観測簿種類, KK::変動観測簿No}); }

// A book row: every column, in stored order.
const schema::Columns<B>& bookColumns() {
    // Built on the first call and shared from then on, so the save's parameters and the reopen's
    // reads follow one and the same column order.
    static const schema::Columns<B> all;
    return all;
}

constexpr const char* HendoFormat = "#0.0";

Outcome trapped(const std::exception& e, const char* title) {
    return Outcome::failed(e.what(), title, Common::Icon::Critical);
}
// The program's own refusals carry the program's title; `title` names the routine of a
// trapped error only.
Outcome refused(const std::string& text, const char* /*title*/) {
    return Outcome::failed(text, "", Common::Icon::Exclamation);
}

// Accepts ASCII digits only and refuses an empty text. checkPeriods relies on this before it calls
// std::stoi, which would throw on a text without digits.
bool allDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char ch : s)
        if (ch < '0' || ch > '9') return false;
    return true;
}

// "year" + "month" of a bound, or the default when the year box is empty.
std::string bound(const std::string& year, const std::string& month, const char* dflt) {
    // Testing the year alone is enough, because checkPeriods has already made sure that year and
    // month are both filled or both empty. It also fixes the length at six characters, so bounds
    // such as "202304" can be compared as plain text in date order.
    return year.empty() ? std::string(dflt) : year + month;
}
void setBoxes(const std::string& b, std::string& year, std::string& month) {
    // Splits a six-character bound: "202304" gives "2023" and "04". An empty text gives two empty
    // boxes.
    year = vb::Left(b, 4);
    month = vb::Right(b, 2);
}
// A bound of the build: a bound that neither a typed box nor a date has moved from its
// start value is no year and month, and leaves its boxes empty.
void setBuiltBoxes(const std::string& b, std::string& year, std::string& month) {
    if (b == "999999" || b == "000000") {
        year.clear();
        month.clear();
        return;
    }
    setBoxes(b, year, month);
}

// Keeps the grid readable by leaving a repeated value blank. Each of the four columns is compared
// on its own, so a new route in the same prefecture writes just the route. The index into the
// array is also the grid column, so the order of the four values must match the grid's first four
// columns.
struct Group {
    std::array<std::string, 4> shown{};  // last written project, route, prefecture, town
    void write(vb::TextGrid& g, int r, const std::array<std::string, 4>& v) {
        for (int c = 0; c < 4; ++c)
            if (v[static_cast<std::size_t>(c)] != shown[static_cast<std::size_t>(c)]) {
                g.set(r, c, v[static_cast<std::size_t>(c)]);
                shown[static_cast<std::size_t>(c)] = v[static_cast<std::size_t>(c)];
            }
    }
};

}  // namespace

std::string hksnbVariation(const std::string& newHeight, const std::string& oldHeight, const std::string& stored) {
    // Without an old height there is nothing to compare with, so even a stored variation is
    // dropped. When the old height is filled but one of the two heights does not read as a number,
    // the stored text is kept instead.
    if (trimText(oldHeight).empty()) return {};
    double h = 0, o = 0;
    if (!numberOf(newHeight, h) || !numberOf(oldHeight, o)) return stored;
    const double mm = (h - o) * 1000.0;
    double s = 0;
    // 0.05 is half of the shown tenth, and 1e-9 absorbs floating-point noise at that limit. With
    // heights 12.3456 and 12.3400 the difference is 5.6 mm: a stored "5.6" or "5.64" stays as
    // written, while a stored "5.5" is off by 0.1 and is replaced by "5.6".
    if (numberOf(stored, s) && std::fabs(s - mm) <= 0.05 + 1e-9) return stored;
    return text::fmt(vb::Round(mm, 1), HendoFormat);
}

// Checks and tidies the boxes in place, one pair after the other, and stops at the first bad one.
// Pairs before it are already rewritten by then, so the build and the save both pass a copy and
// the caller's boxes stay as typed after a refusal.
Outcome checkPeriods(HksnbPeriods& p, const char* title) {
    struct Box {
        std::string* year;
        std::string* month;
        const char* name;
    };
    const Box boxes[] = {{&p.fresh.yearFr, &p.fresh.monFr, "新観測年月（開始）"},
                         {&p.fresh.yearTo, &p.fresh.monTo, "新観測年月（終了）"},
                         {&p.old.yearFr, &p.old.monFr, "旧観測年月（開始）"},
                         {&p.old.yearTo, &p.old.monTo, "旧観測年月（終了）"}};
    for (const Box& b : boxes) {
        const std::string y = trimText(*b.year), m = trimText(*b.month);
        // A pair left blank is allowed and means no bound. Clearing it removes any blanks typed in
        // the boxes, so that later tests for an empty year work.
        if (y.empty() && m.empty()) {
            b.year->clear();
            b.month->clear();
            continue;
        }
        if (y.empty() || m.empty())
            return refused(std::string(b.name) + "は年と月を両方入力してください。", title);
        // The order of the tests matters: length and digits are checked before std::stoi runs, so
        // it sees one or two digits and can neither throw nor overflow. A month "00" or "13" fails
        // the range test, and "4" passes and is stored as "04".
        if (y.size() != 4 || !allDigits(y) || m.size() > 2 || !allDigits(m) || std::stoi(m) < 1 || std::stoi(m) > 12)
            return refused(std::string(b.name) + "の年は4桁、月は1～12で入力してください。", title);
        *b.year = y;
        *b.month = m.size() == 1 ? "0" + m : m;
    }
    return true;
}

// The save and the reopen work through the full column list of the book table, which includes this
// column, so an older table needs it before either of them runs.
Outcome FcAddRosenEndFlg(dao::Database& db) {
    try {
        schema::upgradeColumn<B>(db, B::RosenEndFlg);
        return true;
    } catch (const std::exception& e) {
        return trapped(e, "FcAddRosenEndFlg");
    }
}

// Works in two passes. The first reads the rows of all chosen routes into one list, over which the
// walk computes the heights; the second goes through the same recordsets again and writes the
// grid. An error in the second pass leaves the rows written so far in the grid, but the periods
// unchanged.
Outcome HKsnbGetDbGrid1FromKansokuData(dao::Database& db, const Job& job, const std::vector<std::string>& routeItems,
                                       vb::TextGrid& grid, HksnbPeriods& periods) {
    const char* title = "HKsnbGetDbGrid1FromKansokuData";
    // The checks and the bounds work on this copy; the caller's periods are assigned only after
    // the grid is complete.
    HksnbPeriods start = periods;
    if (Outcome o = checkPeriods(start, title); !o) return o;
    // The start values are reversed on purpose: an empty "from" begins above any real month and an
    // empty "to" below it, so the first date found replaces both. A typed bound can only move
    // outwards: "202304" becomes "202302" when a date in February 2023 turns up, and a date in
    // June leaves it alone.
    std::string newFr = bound(start.fresh.yearFr, start.fresh.monFr, "999999");
    std::string newTo = bound(start.fresh.yearTo, start.fresh.monTo, "000000");
    std::string oldFr = bound(start.old.yearFr, start.old.monFr, "999999");
    std::string oldTo = bound(start.old.yearTo, start.old.monTo, "000000");
    const std::string fmt = hksnbFormat(job.tokyu);
    auto shownText = [&](const std::optional<double>& h) { return h ? text::fmt(*h, fmt) : std::string(); };
    try {
        // Read by position below, in the order of this list.
        using S = schema::KansokuSeikaDataRow;
        static const schema::Columns<S> results{S::都道府県, S::郡市, S::町村, S::標石番号, S::標高, S::前回標高,
                                                S::変動量, S::中数, S::前回中数, S::RosenEndDataFlg,
                                                S::観測年月日, S::前回観測日};
        using Texts = std::array<std::string, 12>;
        // Each chosen route's rows, read twice: once for the walk, once for the grid.
        struct ItemRows {
            ItemKey key;
            dao::Recordset rs;
            std::size_t first = 0, count = 0;  // its rows in the walk
        };
        std::vector<ItemRows> items;
        items.reserve(routeItems.size());
        std::vector<routewalk::Row> rows;
        // One buffer for each text passed to Row::stored, because the five views are in use at the
        // same time in that call. The second pass needs just one, since it copies each view before
        // it asks for the next.
        std::string scratch[5];
        for (const std::string& item : routeItems) {
            ItemRows& it = items.emplace_back();
            it.key = parseRouteItem(item);
            const ItemKey& k = it.key;
            // A snapshot does not change after it is opened, so the second pass meets the same
            // rows in the same order as the first. The matching of grid rows to walk rows by index
            // depends on that.
            it.rs = db.OpenRecordset(
                results.selectFrom() + rowsql::whereEq<S>({S::JobId, S::事業番号, S::路線番号}) + rowsql::kind0<S>() +
                    " ORDER BY " + schema::nameOf<S>(S::SaveOrder),
                dao::dbOpenSnapshot, dao::Params{vb::Variant(job.jobId), vb::Variant(k.jigyo), vb::Variant(k.rosen)});
            dao::Recordset& rs = it.rs;
            it.first = rows.size();
            if (!rs.IsEOF()) {
                // DAO gives the full RecordCount only after the last record has been visited. The
                // move would fail on an empty recordset, hence the test before it.
                rs.MoveLast();
                rows.reserve(rows.size() + static_cast<std::size_t>(rs.RecordCount()));
                rs.MoveFirst();
            }
            // Each item is a route of its own for the walk.
            const std::string routeKey = std::to_string(items.size());
            for (; !rs.IsEOF(); rs.MoveNext())
                rows.push_back(routewalk::Row::stored(routeKey, rs.TextView(3, scratch[0]), rs.TextView(10, scratch[1]),
                                                      rs.TextView(7, scratch[2]), {}, rs.TextView(4, scratch[3]),
                                                      rs.TextView(9, scratch[4])));
            // first and count mark the route's slice of the common list. With two routes of 3 and
            // 2 rows the slices begin at 0 and 3, and the second route's row j is walk row 3 + j.
            it.count = rows.size() - it.first;
        }
        // The heights of every benchmark from the one walk of the routes: a route starts from
        // its own known height, at a junction from the height the route before ends with.
        routewalk::Options walkOptions;
        walkOptions.grade = job.tokyu;
        // Built after the last route has been read, because a height can pass from one route to
        // the next.
        const routewalk::Walk walk(rows, walkOptions);
        // A previous height of 0 on a row without a previous date is no previous height (a
        // survey without a previous survey, as an earlier build stored it): blank.
        auto previousOf = [](const Texts& t) {
            // Example: a previous height "0.0000" with a blank previous date becomes blank, and
            // the variation then comes out blank too. With a previous date the 0 is taken as a
            // real height.
            double v = 0;
            if (trimText(t[11]).empty() && numberOf(t[5], v) && v == 0) return std::string();
            return t[5];
        };

        Group group;
        int r = 1;  // next benchmark row
        // A route's end row is held back instead of written, and any row that follows it clears
        // this flag. Only the end row that closes the whole book is therefore shown. Route 1-2-3
        // followed by route 3-4 gives benchmarks 1, 2, 3, 4 in grid rows 1, 3, 5, 7: the 3 is the
        // second route's own row and the 4 is the closing row.
        bool lastWasEnd = false;
        std::array<std::string, 4> endGroup{};
        std::string endBench, endPrev, endHendo, endHeight;
        grid.reserveRows(1 + 2 * static_cast<int>(rows.size()) + 1);
        Texts t;
        for (ItemRows& it : items) {
            const ItemKey& k = it.key;
            // A route without results adds nothing and leaves lastWasEnd as the route before set
            // it. MoveFirst would fail on its empty recordset.
            if (it.count == 0) continue;
            it.rs.MoveFirst();
            for (std::size_t j = 0; j < it.count; ++j, it.rs.MoveNext()) {
                const std::size_t i = it.first + j;
                // Each column's text (Null as empty, trimmed), into the texts of the row before.
                for (int c = 0; c < 12; ++c) t[static_cast<std::size_t>(c)].assign(vb::trimmedView(it.rs.TextView(c, scratch[0])));
                const std::string& flag = t[9];
                const std::array<std::string, 4> g{k.jigyo, k.rosen, t[0], t[1] + t[2]};
                lastWasEnd = flag == "-1";
                if (lastWasEnd) {
                    endGroup = g;
                    endBench = t[3];
                    endPrev = previousOf(t);
                    endHendo = t[6];
                    // A route ending on a pair ends at the benchmark's one height (the pair's
                    // mean, or the height given for it).
                    const routewalk::Point& end = walk[i];
                    endHeight = shownText(routewalk::endsOnPairsOneHeight(end) ? end.height : end.shown);
                    // Leaves before r moves on, so an end row takes no grid row here and its dates
                    // do not touch the periods.
                    continue;
                }
                // A benchmark takes two rows: r for the heights and r + 1 for the means. Both have
                // to exist before the cells are set.
                grid.moveRow(r + 1);
                grid.set(r, kcEndFlg, flag);
                group.write(grid, r, g);
                grid.set(r, kcBench, t[3]);
                // The book's first benchmark shows its stored height as it stands.
                const std::string height = r == 1 ? t[4] : shownText(walk.shown(i));
                const std::string previous = previousOf(t);
                grid.set(r, kcNew, height);
                grid.set(r, kcOld, previous);
                // Computed from the texts shown in the two height cells, not from unrounded
                // heights, so the variation agrees with the numbers a reader can subtract on the
                // page.
                grid.set(r, kcHendo, hksnbVariation(height, previous, t[6]));
                grid.set(r + 1, kcNew, t[7]);
                grid.set(r + 1, kcOld, t[8]);
                // The two dates are cut differently. This one takes its first six characters, so
                // "20230415" gives "202304". The previous date is read as having a separator after
                // the year: characters 1 to 4 and 6 to 7 of "2023/04/15" give the same "202304".
                const std::string newDate = vb::Left(t[10], 6);
                if (!newDate.empty()) {
                    if (newDate < newFr) newFr = newDate;
                    if (newDate > newTo) newTo = newDate;
                }
                const std::string oldDate =
                    t[11].empty() ? std::string() : vb::Left(t[11], 4) + (vb::Len(t[11]) >= 6 ? vb::Mid(t[11], 6, 2) : "");
                if (!oldDate.empty()) {
                    if (oldDate < oldFr) oldFr = oldDate;
                    if (oldDate > oldTo) oldTo = oldDate;
                }
                r += 2;
            }
        }
        // Writes the held-back end row of the last route that had rows. It closes the book, so it
        // gets a benchmark row without a row of means below it.
        if (lastWasEnd) {
            grid.moveRow(r);
            grid.set(r, kcEndFlg, "-1");
            group.write(grid, r, endGroup);
            grid.set(r, kcBench, endBench);
            grid.set(r, kcNew, endHeight);
            grid.set(r, kcOld, endPrev);
            grid.set(r, kcHendo, hksnbVariation(endHeight, endPrev, endHendo));
        }
    } catch (const std::exception& e) {
        return trapped(e, title);
    }
    // Reached only when the grid was built without an error.
    setBuiltBoxes(newFr, periods.fresh.yearFr, periods.fresh.monFr);
    setBuiltBoxes(newTo, periods.fresh.yearTo, periods.fresh.monTo);
    setBuiltBoxes(oldFr, periods.old.yearFr, periods.old.monFr);
    setBuiltBoxes(oldTo, periods.old.yearTo, periods.old.monTo);
    return true;
}

namespace {

// Takes the part after the first colon, or the whole text when there is none. "新観測:2023" gives
// "2023", which the reopen puts behind the same prefix again.
std::string labelOf(const std::string& header) {
    const std::string h = trimText(header);
    const auto colon = h.find(':');
    return trimText(colon == std::string::npos ? h : h.substr(colon + 1));
}

// A cell of the height or mean columns must be empty or a number.
bool numericCell(const std::string& text) {
    // Blank passes because a benchmark may lack a height, a mean or a variation.
    double v = 0;
    return trimText(text).empty() || numberOf(text, v);
}

}  // namespace

// Turns the whole grid into parameter sets first and opens the transaction only when each row has
// passed, so a refusal leaves the stored book untouched. The periods come by value: months padded
// by the check do not reach the caller's boxes.
Outcome HKsnbSave(dao::Database& db, const Job& job, const std::string& bookNo, const vb::TextGrid& grid,
                  HksnbPeriods periods) {
    const char* title = "HKsnbSave";
    const std::string no = trimText(bookNo);
    if (no.empty()) return refused("変動図Noを入力してください。", title);
    if (Outcome o = checkPeriods(periods, title); !o) return o;
    const std::string newLabel = labelOf(grid.at(0, kcNew)), oldLabel = labelOf(grid.at(0, kcOld));

    // The rows of the book, checked before anything is written.
    const schema::Columns<B>& all = bookColumns();
    std::vector<dao::Params> rows;
    B line;
    // The grid shows project and route only where they change, so the last value seen is carried
    // down and stored with each benchmark. They are declared outside the loop for that reason.
    std::string project, route;
    for (int r = 1; r < grid.Rows(); r += 2) {
        auto cell = [&](int row, int c) { return trimText(grid.at(row, c)); };
        if (!cell(r, kcJigyo).empty()) project = cell(r, kcJigyo);
        if (!cell(r, kcRosen).empty()) route = cell(r, kcRosen);
        const std::string bench = cell(r, kcBench);
        // A pair of rows without a benchmark number is not stored, but a project or route written
        // on it still counts for the benchmarks below.
        if (!bench.empty()) {
            // Checks the two heights and the variation on the benchmark row and the two means on
            // the row below. The message names the column by its heading up to the colon.
            for (auto [row, c] : {std::pair{r, int(kcNew)}, std::pair{r, int(kcOld)}, std::pair{r, int(kcHendo)},
                                  std::pair{r + 1, int(kcNew)}, std::pair{r + 1, int(kcOld)}})
                if (!numericCell(grid.at(row, c)))
                    return refused("水準点 " + bench + " の「" + grid.at(0, c).substr(0, grid.at(0, c).find(':')) +
                                       "」欄が数値ではありません。保存できません。",
                                   title);
            line[B::JobId] = vb::Variant(job.jobId);
            // Numbers the stored benchmarks from 1 without gaps: with benchmarks in grid rows 1
            // and 5 and row 3 blank, they get 1 and 2. The replacement below matches stored rows
            // by this number, and the reopen sorts by it.
            line[B::SaveOrder] = vb::Variant(static_cast<long>(rows.size() + 1));
            line[B::事業番号] = textOrNull(project);
            line[B::路線番号] = textOrNull(route);
            line[B::変動観測簿No] = vb::Variant(no);
            // Prefecture and town are stored as the row shows them, without carrying a value down.
            // A blank therefore stays blank and the reopen, which copies them unchanged, gives
            // back the same picture.
            line[B::都道府県] = textOrNull(cell(r, kcPref));
            line[B::郡市町] = textOrNull(cell(r, kcCity));
            line[B::水準点番号] = vb::Variant(bench);
            line[B::今回観測成果] = textOrNull(cell(r, kcNew));
            line[B::前回観測成果] = textOrNull(cell(r, kcOld));
            line[B::今回中数] = textOrNull(cell(r + 1, kcNew));
            line[B::前回中数] = textOrNull(cell(r + 1, kcOld));
            line[B::変動量] = textOrNull(cell(r, kcHendo));
            line[B::備考1] = textOrNull(cell(r, kcBiko));
            line[B::備考2] = textOrNull(cell(r + 1, kcBiko));
            line[B::今回観測日付] = textOrNull(newLabel);
            line[B::前回観測日付] = textOrNull(oldLabel);
            line[B::RosenEndFlg] = vb::Variant(grid.at(r, kcEndFlg));
            rows.push_back(all.takeParams(line));
        }
        // A project or route on the second row of the pair is picked up after the benchmark is
        // stored, so it applies from the next benchmark on.
        if (!cell(r + 1, kcJigyo).empty()) project = cell(r + 1, kcJigyo);
        if (!cell(r + 1, kcRosen).empty()) route = cell(r + 1, kcRosen);
    }
    // Refusing here keeps an empty grid from replacing a stored book with nothing.
    if (rows.empty()) return refused("保存する変動量計算簿のデータがありません。", title);
    try {
        // The book rows and the period row share this transaction and the commit comes last, so a
        // failure in between cannot store one without the other.
        dao::Transaction tx;
        // Each row is written over the book's stored row of the same SaveOrder, and the period
        // over the book's stored period, where they stand.
        keptrows::Replacement<B> stored(db, rowsql::whereEq<B>({B::JobId, B::変動観測簿No}),
                                        dao::Params{vb::Variant(job.jobId), vb::Variant(no)}, B::SaveOrder, all);
        for (const dao::Params& p : rows) stored.write(p);
        stored.finish();
        static const schema::Columns<KK> periodCols;
        keptrows::Replacement<KK> periodRow(
            db, periodCondition(),
            dao::Params{vb::Variant(job.jobId), vb::Variant(kObservedBookKind), vb::Variant(no)}, KK::変動観測簿No,
            periodCols);
        KK kikan;
        kikan[KK::JobId] = vb::Variant(job.jobId);
        kikan[KK::観測簿種類] = vb::Variant(kObservedBookKind);
        kikan[KK::変動観測簿No] = vb::Variant(no);
        // Each bound is stored as year and month joined. After checkPeriods it has six characters
        // or none, which is the form setBoxes splits again on reopening.
        kikan[KK::新観測年月From] = vb::Variant(periods.fresh.yearFr + periods.fresh.monFr);
        kikan[KK::新観測年月To] = vb::Variant(periods.fresh.yearTo + periods.fresh.monTo);
        kikan[KK::旧観測年月From] = vb::Variant(periods.old.yearFr + periods.old.monFr);
        kikan[KK::旧観測年月To] = vb::Variant(periods.old.yearTo + periods.old.monTo);
        periodRow.write(periodCols.takeParams(kikan));
        periodRow.finish();
        tx.commit();
    } catch (const std::exception& e) {
        return trapped(e, title);
    }
    return Outcome::done(Message{"保存しました", "", Common::Icon::None});
}

// A blank or unknown book number is not an error: no rows are found, grid and periods stay as they
// were, and the outcome is success.
Outcome HKsnbReopen(dao::Database& db, const Job& job, const std::string& bookNo, vb::TextGrid& grid,
                    HksnbPeriods& periods) {
    const std::string no = trimText(bookNo);
    try {
        const schema::Columns<B>& all = bookColumns();
        dao::Recordset rs = db.OpenRecordset(all.selectFrom() + rowsql::whereEq<B>({B::JobId, B::変動観測簿No}) +
                                                 " ORDER BY " + schema::nameOf<B>(B::SaveOrder),
                                             dao::dbOpenSnapshot, dao::Params{vb::Variant(job.jobId), vb::Variant(no)});
        B row;
        // The header labels are stored with each row of the book, so the first row is enough. This
        // read does not move on; the loop below starts with the same record.
        if (!rs.IsEOF()) {
            all.read(rs, row);
            grid.set(0, kcNew, "新観測:" + textOf(row[B::今回観測日付]));
            grid.set(0, kcOld, "旧観測:" + textOf(row[B::前回観測日付]));
        }
        int r = 1;
        std::string lastProject, lastRoute;
        bool first = true;
        for (; !rs.IsEOF(); rs.MoveNext(), r += 2) {
            all.read(rs, row);
            auto v = [&](B::Col c) { return textOf(row[c]); };
            grid.moveRow(r + 1);
            const std::string project = v(B::事業番号), route = v(B::路線番号);
            // Project and route are compared separately, as the save carries them down separately.
            // When the project changes but the route number does not, the route cell stays blank
            // and a new save fills it in from above.
            if (first || project != lastProject) grid.set(r, kcJigyo, project);
            if (first || route != lastRoute) grid.set(r, kcRosen, route);
            lastProject = project;
            lastRoute = route;
            first = false;
            grid.set(r, kcPref, v(B::都道府県));
            grid.set(r, kcCity, v(B::郡市町));
            grid.set(r, kcBench, v(B::水準点番号));
            grid.set(r, kcNew, v(B::今回観測成果));
            grid.set(r, kcOld, v(B::前回観測成果));
            grid.set(r, kcHendo, v(B::変動量));
            grid.set(r, kcBiko, v(B::備考1));
            grid.set(r, kcEndFlg, v(B::RosenEndFlg));
            grid.set(r + 1, kcNew, v(B::今回中数));
            grid.set(r + 1, kcOld, v(B::前回中数));
            grid.set(r + 1, kcBiko, v(B::備考2));
        }
        static const schema::Columns<KK> shown{KK::新観測年月From, KK::新観測年月To, KK::旧観測年月From,
                                               KK::旧観測年月To};
        dao::Recordset pk = db.OpenRecordset(
            shown.selectFrom() + periodCondition(), dao::dbOpenSnapshot,
            dao::Params{vb::Variant(job.jobId), vb::Variant(kObservedBookKind), vb::Variant(no)});
        // A book without a period row leaves the boxes with the values they had.
        if (!pk.IsEOF()) {
            KK kikan;
            shown.read(pk, kikan);
            setBoxes(textOf(kikan[KK::新観測年月From]), periods.fresh.yearFr, periods.fresh.monFr);
            setBoxes(textOf(kikan[KK::新観測年月To]), periods.fresh.yearTo, periods.fresh.monTo);
            setBoxes(textOf(kikan[KK::旧観測年月From]), periods.old.yearFr, periods.old.monFr);
            setBoxes(textOf(kikan[KK::旧観測年月To]), periods.old.yearTo, periods.old.monTo);
        }
        return true;
    } catch (const std::exception& e) {
        return trapped(e, "HKsnbReopen");
    }
}

// The table holds a row per benchmark, so the query asks for distinct numbers: a book of 20
// benchmarks gives one entry. The list is cleared first, and after an error it holds the entries
// read up to then.
Outcome HKsnbGetDbLstFromHendokansokuboData(dao::Database& db, const Job& job, std::vector<std::string>& out) {
    out.clear();
    try {
        static const schema::Columns<B> bookNo{B::変動観測簿No};
        dao::Recordset rs = db.OpenRecordset(bookNo.selectDistinctFrom() + rowsql::whereEq<B>({B::JobId}) +
                                                 " ORDER BY " + bookNo.list(),
                                             dao::dbOpenSnapshot, dao::Params{vb::Variant(job.jobId)});
        for (; !rs.IsEOF(); rs.MoveNext()) out.push_back(textOf(rs.Fields(0).Value()));
        return true;
    } catch (const std::exception& e) {
        return trapped(e, "HKsnbGetDbLstFromHendokansokuboData");
    }
}

}  // namespace trend
