// The variation calculation book of a job with 10,000 benchmarks on 20 routes of 500, with
// their orthometric corrections: building the book from the results and saving it, each beside
// the most direct way of doing the same work (SQLite's C API, a hash of the corrections,
// snprintf) on the same database file.
// The counters are those of corr_bench_support.h.

#include "DirectKeptRows.h"
#include "corr_bench_support.h"

#include "corr/core/Hksb.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

namespace cc = corr::core;
namespace k = corr::core::hksb;
using namespace corr_bench;
// Every route holds 499 measured intervals and one closing row, and neighbouring routes share a
// benchmark. The 20 x 500 result rows therefore name 20 x 499 + 1 = 9,981 different benchmarks,
// BM0 to BM9980. The row checks in BM_BookBuild are worked out from these two numbers.
constexpr int kRoutes = 20;
constexpr int kPerRoute = 500;

// The rows stored, the route items handed to the program and the direct queries all take their
// route number from here, so the three agree on the same text.
std::string routeName(int r) { return cc::route8("A-" + std::to_string(r)); }

// The static is filled on the first call, so the benchmarks of a process share one file, and the
// process id in the name keeps runs side by side apart.
const std::string& jobDatabase() {
    static const std::string path = [] {
        const std::string p = newJobDatabase("ravo_hksbbench_" + std::to_string(::getpid()) + ".mdb");
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(p);
        // Dates come as "yyyymmdd" and as "yyyy/mm/dd".
        db.Execute("ALTER TABLE KansokuSeikaData ALTER COLUMN 観測年月日 TEXT(10)");
        // One transaction takes all 20,000 inserts, which would otherwise each be committed
        // singly. It has to be committed before the database is closed.
        dao::Transaction tx;
        int n = 0;
        for (int r = 1; r <= kRoutes; ++r)
            for (int i = 1; i <= kPerRoute; ++i, ++n) {
                const bool last = i == kPerRoute;
                // With n counted from 0, route 1 runs from BM0 to BM499, and route 2 starts at n =
                // 500 with 500 - 1 = BM499 again.
                const std::string bm = "BM" + std::to_string(n - (r - 1));  // each route ends where the next begins
                // Adding 1000 keeps the decimals at four digits: i = 1 gives "1.1001" and i = 2
                // gives "-0.1002", so the heights rise and fall along the route.
                const std::string mean = (i % 2 ? "1." : "-0.") + std::to_string(1000 + i);
                // The closing row has no interval after it, hence a null mean and the end mark
                // "-1". The days run from 10 to 27, two digits and valid in both months: i = 1
                // gives "2004/04/11" and i = 3 gives "20030513".
                db.Execute("INSERT INTO KansokuSeikaData (JobId, 事業番号, 路線番号, SaveOrder, DataKubun, 標石番号,"
                           " 都道府県, 郡市, 町村, 中数, RosenEndDataFlg, 観測年月日) VALUES ('A', 'R1', ?, ?, '0', ?,"
                           " '東京都', ?, '町', ?, ?, ?)",
                           routeName(r), i, bm, "郡" + std::to_string(i / 100), last ? vb::Null : vb::Variant(mean),
                           last ? "-1" : "  ", (i % 3 ? "2004/04/" : "200305") + std::to_string(10 + i % 18));
                // The correction row carries the same route and SaveOrder as its result row, which
                // is how the two are paired later. Its corrected result equals the mean, so both
                // running sums of the direct build come out alike on this data.
                db.Execute("INSERT INTO KansokuSeikaDataSeihyou (JobId, 事業番号, 路線番号, SaveOrder, DataKubun,"
                           " 水準点番号, 標高, 正標高補正数, 正標高結果, 備考1) VALUES ('A', 'R1', ?, ?, '0', ?, ?, ?, ?, ?)",
                           routeName(r), i, bm, "100.0000", last ? vb::Null : vb::Variant("3"),
                           last ? vb::Null : vb::Variant(mean), i % 50 ? vb::Null : vb::Variant("備考"));
            }
        tx.commit();
        db.Close();
        return p;
    }();
    return path;
}

std::vector<std::string> routeItems() {
    std::vector<std::string> out;
    for (int r = 1; r <= kRoutes; ++r) out.push_back(k::routeItem("R1", routeName(r)));
    return out;
}

// The height and the result are running sums formatted by buildDirect; the other texts are taken
// over as stored.
struct DirectRow {
    std::string bm, height, result, mean, corr, corrResult;
};

// The direct build: per route the corrections into a hash by SaveOrder, then the results in
// order with running sums in doubles written by snprintf.
std::vector<DirectRow> buildDirect(sqlite3* db) {
    sqlite3_stmt* cs = nullptr;
    sqlite3_stmt* rs = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT SaveOrder, 標高, 正標高補正数, 正標高結果 FROM KansokuSeikaDataSeihyou WHERE JobId = 'A'"
                       " AND 事業番号 = 'R1' AND 路線番号 = ? AND DataKubun = '0'",
                       -1, &cs, nullptr);
    sqlite3_prepare_v2(db,
                       "SELECT SaveOrder, 標石番号, 中数, RosenEndDataFlg FROM KansokuSeikaData WHERE JobId = 'A'"
                       " AND 事業番号 = 'R1' AND 路線番号 = ? AND DataKubun = '0' ORDER BY SaveOrder",
                       -1, &rs, nullptr);
    std::vector<DirectRow> out;
    // These live outside the route loop because the sums run on through the whole book. A
    // benchmark's height is the height before it plus the mean stored on the row before it:
    // 100.0000, then 100 + 1.1001 = 101.1001, then 101.1001 - 0.1002 = 100.9999.
    double h = 0, res = 0, prevMean = 0, prevResult = 0;
    char buf[32];
    for (int r = 1; r <= kRoutes; ++r) {
        const std::string route = routeName(r);
        // A fresh hash for each route, since SaveOrder starts again at 1 and corrections of the
        // previous route would otherwise be found under the same keys.
        std::unordered_map<int, std::array<std::string, 3>> corr;
        sqlite3_bind_text(cs, 1, route.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(cs) == SQLITE_ROW) corr[sqlite3_column_int(cs, 0)] = {text(cs, 1), text(cs, 2), text(cs, 3)};
        // SQLite refuses to bind a statement that has been stepped and not reset, so the next
        // route's number could not be set without this.
        sqlite3_reset(cs);
        sqlite3_bind_text(rs, 1, route.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(rs) == SQLITE_ROW) {
            // The closing row's benchmark comes again as the first row of the next route, and
            // skipping it leaves prevMean and prevResult standing for that row. Only the last
            // route's closing benchmark gets no entry at all.
            if (std::string(text(rs, 3)) == "-1") continue;
            // A result without a correction row gets three empty texts here, which atof later
            // reads as 0.
            const auto& c = corr[sqlite3_column_int(rs, 0)];
            DirectRow row;
            row.bm = text(rs, 1);
            row.mean = text(rs, 2);
            row.corr = c[1];
            row.corrResult = c[2];
            // Only the very first benchmark of the book takes its height from the stored
            // elevation; later routes continue the sums.
            if (out.empty()) {
                h = res = std::atof(c[0].c_str());
            } else {
                h += prevMean;
                res += prevResult;
            }
            // Only the text is rounded to four decimals. The double goes on unrounded, so rounding
            // does not build up over the 9,980 rows.
            std::snprintf(buf, sizeof buf, "%.4f", h);
            row.height = buf;
            std::snprintf(buf, sizeof buf, "%.4f", res);
            row.result = buf;
            // Taken after the row's own sums are written, because this mean leads from this
            // benchmark to the next one.
            prevMean = std::atof(row.mean.c_str());
            prevResult = std::atof(row.corrResult.c_str());
            out.push_back(std::move(row));
        }
        sqlite3_reset(rs);
    }
    sqlite3_finalize(cs);
    sqlite3_finalize(rs);
    return out;
}

// A text without its leading and trailing blanks.
std::string_view trimmed(std::string_view t) {
    // Only the plain space counts as a blank, and a text of nothing but blanks gives an empty
    // view. The view points into the caller's text, which must outlive it.
    const size_t a = t.find_first_not_of(' ');
    return a == std::string_view::npos ? std::string_view() : t.substr(a, t.find_last_not_of(' ') - a + 1);
}

// The book saved, book 7 of the orthometric basis.
const std::string kBookWhere = " WHERE JobId = 'A' AND 補正値フラグ = '0' AND Trim(変動観測簿No) = '7'";

// The direct save, in one transaction: the grid's cells, trimmed, bound straight into one
// prepared statement per benchmark (the same columns the program stores), written over the
// book's stored row of the same SaveOrder where a column differs or inserted where the book
// holds none, the stored rows left over deleted; then the book's period the same way.
void saveDirect(sqlite3* db, const cc::TextGrid& g) {
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    {
        // Columns given a literal take no parameter; the others are numbered from 1 in list order,
        // SaveOrder being 1 and RosenEndFlg 19. The bind calls below rely on that order, so a
        // column added without a literal shifts the numbers after it.
        bench::DirectKeptRows kept(
            db, "KansokuSeikaDataHKSNB", kBookWhere, {"SaveOrder"},
            {{"JobId", "'A'"}, {"SaveOrder"}, {"事業番号"}, {"路線番号"}, {"変動観測簿No", "'7'"}, {"補正値フラグ", "'0'"},
             {"都道府県"}, {"郡市"}, {"町村"}, {"水準点番号"}, {"観測比高"}, {"今回観測成果"}, {"前回観測成果"},
             {"今回中数"}, {"正標高補正値"}, {"正標高補正結果"}, {"変動量"}, {"備考1"}, {"備考2"}, {"今回観測日付"},
             {"前回観測日付"}, {"RosenEndFlg"}});
        sqlite3_stmt* st = nullptr;
        // Empty cells are stored as NULL. The statement is captured by reference because it is set
        // anew for each benchmark, and SQLITE_STATIC makes SQLite keep the pointer without
        // copying, so the grid must not change until the row is written.
        auto bind = [&st](int i, std::string_view t) {
            if (t.empty())
                sqlite3_bind_null(st, i);
            else
                sqlite3_bind_text(st, i, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
        };
        // The part of a heading after its first colon, so one ending in ":2004" gives "2004"; a
        // heading without a colon is taken whole.
        auto year = [](const std::string& header) {
            const std::string_view t = trimmed(header);
            const size_t p = t.find(':');
            return p == std::string_view::npos ? t : t.substr(p + 1);
        };
        const std::string_view resultYear = year(g.at(0, k::RESULT)), meanYear = year(g.at(0, k::MEAN));
        // The grid shows project and route only where they change, so the last ones seen are
        // carried down to the rows that leave them blank.
        std::string_view project, route;
        int order = 0;
        // Row 0 is the heading; from there a benchmark stands on each odd row and its interval on
        // the row below. The built grid has 1 + 2 x 9,981 = 19,963 rows, so r ends at 19,961 and r
        // + 1 is still inside.
        for (int r = 1; r <= g.Rows() - 1; r += 2) {
            if (!trimmed(g.at(r, k::PROJECT)).empty()) project = trimmed(g.at(r, k::PROJECT));
            if (!trimmed(g.at(r, k::ROUTE)).empty()) route = trimmed(g.at(r, k::ROUTE));
            const std::string_view bm = trimmed(g.at(r, k::BM));
            // Passed over before the order is raised, so the stored SaveOrder runs from 1 without
            // gaps.
            if (bm.empty()) continue;
            st = kept.row({std::to_string(++order)});
            sqlite3_bind_int(st, 1, order);
            bind(2, project);
            bind(3, route);
            bind(4, trimmed(g.at(r, k::PREF)));
            bind(5, trimmed(g.at(r, k::GUN)));
            bind(6, trimmed(g.at(r, k::TOWN)));
            bind(7, bm);
            bind(8, trimmed(g.at(r, k::HEIGHT)));
            bind(9, trimmed(g.at(r, k::RESULT)));
            bind(10, trimmed(g.at(r, k::MEAN)));
            // The interval row keeps the mean in its height column and the corrected result in its
            // result column, so the same grid columns go to different table columns for r and r +
            // 1.
            bind(11, trimmed(g.at(r + 1, k::HEIGHT)));
            bind(12, trimmed(g.at(r + 1, k::CORR)));
            bind(13, trimmed(g.at(r + 1, k::RESULT)));
            bind(14, trimmed(g.at(r, k::VARIATION)));
            bind(15, trimmed(g.at(r, k::REMARK)));
            bind(16, trimmed(g.at(r + 1, k::REMARK)));
            bind(17, resultYear);
            bind(18, meanYear);
            const std::string_view mark = trimmed(g.at(r, k::MARK));
            // Unlike the other cells, an empty mark is stored as an empty text. An empty view from
            // trimmed has a null pointer, which SQLite would bind as NULL, hence the "".
            sqlite3_bind_text(st, 19, mark.empty() ? "" : mark.data(), static_cast<int>(mark.size()), SQLITE_STATIC);
            kept.write();
        }
        // Has to follow the last benchmark, since only then is it known which stored rows were not
        // matched.
        kept.finish();
    }
    // All values are literals, so nothing is bound. The new period is that of the generated dates,
    // whose earliest month is 2003/05 and latest 2004/04, and must follow them if they change.
    bench::DirectKeptRows period(db, "KansokuKikan",
                                 " WHERE JobId = 'A' AND 観測簿種類 = '1' AND Trim(変動観測簿No) = '7'", {"変動観測簿No"},
                                 {{"JobId", "'A'"}, {"観測簿種類", "'1'"}, {"変動観測簿No", "'7'"},
                                  {"新観測年月From", "'200305'"}, {"新観測年月To", "'200404'"},
                                  {"旧観測年月From", "' '"}, {"旧観測年月To", "' '"}});
    period.row({"7"});
    period.write();
    period.finish();
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Gives each benchmark a DAO connection for the program and a raw SQLite handle for the direct
// way, both on the one job file.
struct Fixture : Connections {
    Fixture() : Connections(jobDatabase()) {}
};

void BM_BookBuild(benchmark::State& state) {
    Fixture fx;
    const auto items = routeItems();
    cc::TextGrid g;
    std::vector<DirectRow> direct;
    compare(
        state,
        [&] {
            k::initGrid(g, true);
            k::Period p;
            k::build(fx.db, "A", true, 1, items, g, p);
        },
        [&] { direct = buildDirect(fx.raw); });
    // 19 closing rows passed over; the last route's closing row ends the book.
    if (g.Rows() != 2 * (kRoutes * (kPerRoute - 1) + 1) + 1) state.SkipWithError("rows");
    // The direct build leaves out the last closing benchmark too, so it has 20 x 499 = 9,980 rows
    // against the 9,981 entries of the program's book.
    if (direct.size() != static_cast<size_t>(kRoutes * (kPerRoute - 1))) state.SkipWithError("direct rows");
}

// The orthometric book of every route built into `g`, its period into `p`.
void buildBook(Fixture& fx, cc::TextGrid& g, k::Period& p) {
    k::initGrid(g, true);
    k::build(fx.db, "A", true, 1, routeItems(), g, p);
}

void BM_BookSave(benchmark::State& state) {
    Fixture fx;
    cc::TextGrid g;
    k::Period p;
    buildBook(fx, g, p);
    // Must precede the saves, because the direct one reads both years back out of the grid's
    // headings.
    k::setYears(g, "2004", "2000");
    compareSaves(state, fx.raw, {"KansokuSeikaDataHKSNB", "KansokuKikan"}, kBookWhere,
                 [&] { k::save(fx.db, "A", true, "7", g, p); }, [&] { saveDirect(fx.raw, g); });
}

// The direct reopen: the book's rows read in order and trimmed into a grid of the
// program's shape (header row with the book's years, a benchmark row and an interval row
// per benchmark, the project and route numbers only where they change), then its period.
struct DirectBook {
    std::vector<std::string> cells;  // row by row, k::COLS a row
    std::array<std::string, 4> period;
    bool hasPeriod = false;
    int rows() const { return static_cast<int>(cells.size() / k::COLS); }
    std::string* row(int r) { return cells.data() + static_cast<size_t>(r) * k::COLS; }
    const std::string& at(int r, int c) const { return cells[static_cast<size_t>(r) * k::COLS + static_cast<size_t>(c)]; }
    // Growing the vector may move the cells, so a pointer from row or addRow holds only until the
    // next addRow.
    std::string* addRow() {
        cells.resize(cells.size() + k::COLS);
        return row(rows() - 1);
    }
};

void reopenDirect(sqlite3* db, const std::array<std::string, k::COLS>& headers, DirectBook& book) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT 事業番号, 路線番号, 都道府県, 郡市, 町村, 水準点番号, 観測比高, 今回観測成果,"
                       " 前回観測成果, 正標高補正値, 変動量, 備考1, RosenEndFlg, 今回中数, 正標高補正結果, 備考2,"
                       " 今回観測日付, 前回観測日付 FROM KansokuSeikaDataHKSNB WHERE JobId = 'A'"
                       " AND 補正値フラグ = '0' AND Trim(変動観測簿No) = '7' ORDER BY SaveOrder",
                       -1, &st, nullptr);
    // The book is used again in each iteration, so rows and period of the previous one are dropped
    // first.
    book = DirectBook{};
    std::copy(headers.begin(), headers.end(), book.addRow());
    const auto field = [st](int c) { return std::string(trimmed(text(st, c))); };
    std::string lastProject, lastRoute;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Only the heading exists at this point, so this is the first stored row, and its two
        // years complete the headings. An empty book keeps them plain.
        if (book.rows() == 1) {
            book.row(0)[k::RESULT] = k::kResultHeader + field(16);
            book.row(0)[k::MEAN] = k::kMeanHeader + field(17);
        }
        book.addRow();
        // Both rows are added before either pointer is taken: the second call may move the first
        // row, so the benchmark row is found by stepping back one row from the new end.
        std::string* bm = book.addRow() - k::COLS;
        std::string* interval = bm + k::COLS;
        std::string project = field(0), route = field(1);
        if (project != lastProject) bm[k::PROJECT] = lastProject = project;
        if (route != lastRoute) bm[k::ROUTE] = lastRoute = route;
        bm[k::PREF] = field(2);
        bm[k::GUN] = field(3);
        bm[k::TOWN] = field(4);
        bm[k::BM] = field(5);
        bm[k::HEIGHT] = field(6);
        bm[k::RESULT] = field(7);
        bm[k::MEAN] = field(8);
        bm[k::VARIATION] = field(10);
        bm[k::REMARK] = field(11);
        bm[k::MARK] = field(12);
        // The reverse of the save: the stored mean returns to the interval's height column and the
        // corrected result to its result column.
        interval[k::HEIGHT] = field(13);
        interval[k::CORR] = field(9);
        interval[k::RESULT] = field(14);
        interval[k::REMARK] = field(15);
    }
    sqlite3_finalize(st);
    // A book without rows still gets one blank row under its heading.
    if (book.rows() == 1) book.addRow();
    sqlite3_prepare_v2(db,
                       "SELECT 新観測年月From, 新観測年月To, 旧観測年月From, 旧観測年月To FROM KansokuKikan"
                       " WHERE JobId = 'A' AND 観測簿種類 = '1' AND Trim(変動観測簿No) = '7'",
                       -1, &st, nullptr);
    book.hasPeriod = sqlite3_step(st) == SQLITE_ROW;
    if (book.hasPeriod)
        for (int c = 0; c < 4; ++c) book.period[static_cast<size_t>(c)] = text(st, c);
    sqlite3_finalize(st);
}

void BM_BookReopen(benchmark::State& state) {
    Fixture fx;
    cc::TextGrid g;
    k::Period p;
    buildBook(fx, g, p);
    // Stored here so that the reopening does not depend on BM_BookSave having run before.
    k::save(fx.db, "A", true, "7", g, p);
    const auto headers = k::headers(true);
    DirectBook book;
    k::Reopened reopened;
    compare(
        state,
        [&] {
            k::initGrid(g, true);
            reopened = k::reopen(fx.db, "A", true, "7", g);
        },
        [&] { reopenDirect(fx.raw, headers, book); });
    // Once, untimed: the direct grid and period are the program's.
    bool same = reopened.found && book.hasPeriod == reopened.hasPeriod && g.Rows() == book.rows();
    for (int r = 0; same && r < g.Rows(); ++r)
        for (int c = 0; same && c < k::COLS; ++c) same = g.at(r, c) == book.at(r, c);
    const auto& q = book.period;
    // The year is the first four characters and the month the last two, so "200305" is compared as
    // 2003 and 05.
    same = same && reopened.current == k::Period{q[0].substr(0, 4), q[0].substr(q[0].size() - 2), q[1].substr(0, 4),
                                                 q[1].substr(q[1].size() - 2)};
    if (!same) state.SkipWithError("direct reopen differs from the program's");
}

BENCHMARK(BM_BookBuild)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_BookSave)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_BookReopen)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);

}  // namespace

BENCHMARK_MAIN();
