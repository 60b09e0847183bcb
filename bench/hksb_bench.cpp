// The variation calculation book of a job with 10,000 benchmarks on 20 routes of 500, with
// their orthometric corrections: building the book from the results and saving it, each beside
// the most direct way of doing the same work (SQLite's C API, a hash of the corrections,
// snprintf) on the same database file.
// The counters are those of corr_bench_support.h.

#include "corr_bench_support.h"

#include "corr/core/Hksb.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

namespace cc = corr::core;
namespace k = corr::core::hksb;
using namespace corr_bench;
constexpr int kRoutes = 20;
constexpr int kPerRoute = 500;

std::string routeName(int r) { return cc::route8("A-" + std::to_string(r)); }

const std::string& jobDatabase() {
    static const std::string path = [] {
        const std::string p = newJobDatabase("ravo_hksbbench_" + std::to_string(::getpid()) + ".mdb");
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(p);
        // Dates come as "yyyymmdd" and as "yyyy/mm/dd".
        db.Execute("ALTER TABLE KansokuSeikaData ALTER COLUMN 観測年月日 TEXT(10)");
        dao::Transaction tx;
        int n = 0;
        for (int r = 1; r <= kRoutes; ++r)
            for (int i = 1; i <= kPerRoute; ++i, ++n) {
                const bool last = i == kPerRoute;
                const std::string bm = "BM" + std::to_string(n - (r - 1));  // each route ends where the next begins
                const std::string mean = (i % 2 ? "1." : "-0.") + std::to_string(1000 + i);
                db.Execute("INSERT INTO KansokuSeikaData (JobId, 事業番号, 路線番号, SaveOrder, DataKubun, 標石番号,"
                           " 都道府県, 郡市, 町村, 中数, RosenEndDataFlg, 観測年月日) VALUES ('A', 'R1', ?, ?, '0', ?,"
                           " '東京都', ?, '町', ?, ?, ?)",
                           routeName(r), i, bm, "郡" + std::to_string(i / 100), last ? vb::Null : vb::Variant(mean),
                           last ? "-1" : "  ", (i % 3 ? "2004/04/" : "200305") + std::to_string(10 + i % 18));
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
    double h = 0, res = 0, prevMean = 0, prevResult = 0;
    char buf[32];
    for (int r = 1; r <= kRoutes; ++r) {
        const std::string route = routeName(r);
        std::unordered_map<int, std::array<std::string, 3>> corr;
        sqlite3_bind_text(cs, 1, route.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(cs) == SQLITE_ROW) corr[sqlite3_column_int(cs, 0)] = {text(cs, 1), text(cs, 2), text(cs, 3)};
        sqlite3_reset(cs);
        sqlite3_bind_text(rs, 1, route.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(rs) == SQLITE_ROW) {
            if (std::string(text(rs, 3)) == "-1") continue;
            const auto& c = corr[sqlite3_column_int(rs, 0)];
            DirectRow row;
            row.bm = text(rs, 1);
            row.mean = text(rs, 2);
            row.corr = c[1];
            row.corrResult = c[2];
            if (out.empty()) {
                h = res = std::atof(c[0].c_str());
            } else {
                h += prevMean;
                res += prevResult;
            }
            std::snprintf(buf, sizeof buf, "%.4f", h);
            row.height = buf;
            std::snprintf(buf, sizeof buf, "%.4f", res);
            row.result = buf;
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

// The direct save: delete the book, insert one row per benchmark, in one transaction.
void saveDirect(sqlite3* db, const std::vector<DirectRow>& rows) {
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "DELETE FROM KansokuSeikaDataHKSNB WHERE JobId = 'A' AND 補正値フラグ = '0' AND 変動観測簿No = '8'",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO KansokuSeikaDataHKSNB (JobId, SaveOrder, 事業番号, 路線番号, 変動観測簿No, 補正値フラグ,"
                       " 水準点番号, 観測比高, 今回観測成果, 今回中数, 正標高補正値, 正標高補正結果, RosenEndFlg)"
                       " VALUES ('A', ?, 'R1', 'A-1', '8', '0', ?, ?, ?, ?, ?, ?, '')",
                       -1, &st, nullptr);
    int order = 0;
    for (const DirectRow& r : rows) {
        sqlite3_bind_int(st, 1, ++order);
        sqlite3_bind_text(st, 2, r.bm.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, r.height.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 4, r.result.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 5, r.mean.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 6, r.corr.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 7, r.corrResult.c_str(), -1, SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "DELETE FROM KansokuKikan WHERE JobId = 'A' AND 観測簿種類 = '1' AND 変動観測簿No = '8'", nullptr,
                 nullptr, nullptr);
    sqlite3_exec(db, "INSERT INTO KansokuKikan VALUES ('A', '1', '8', '200305', '200404', ' ', ' ')", nullptr, nullptr,
                 nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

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
    k::setYears(g, "2004", "2000");
    const std::vector<DirectRow> direct = buildDirect(fx.raw);
    compare(state, [&] { k::save(fx.db, "A", true, "7", g, p); }, [&] { saveDirect(fx.raw, direct); });
}

void BM_BookReopen(benchmark::State& state) {
    Fixture fx;
    cc::TextGrid g;
    k::Period p;
    buildBook(fx, g, p);
    k::save(fx.db, "A", true, "7", g, p);
    saveDirect(fx.raw, buildDirect(fx.raw));
    std::vector<std::string> texts;
    compare(
        state,
        [&] {
            k::initGrid(g, true);
            k::reopen(fx.db, "A", true, "7", g);
        },
        [&] {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(fx.raw,
                               "SELECT * FROM KansokuSeikaDataHKSNB WHERE JobId = 'A' AND 補正値フラグ = '0'"
                               " AND 変動観測簿No = '7' ORDER BY SaveOrder",
                               -1, &st, nullptr);
            texts.clear();
            while (sqlite3_step(st) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(st); ++c) texts.emplace_back(text(st, c));
            sqlite3_finalize(st);
        });
}

BENCHMARK(BM_BookBuild)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BookSave)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BookReopen)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
