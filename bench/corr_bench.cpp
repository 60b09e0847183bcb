// The orthometric, ellipse, single-route and variation corrections of a job with 10,000
// benchmarks on one route: load, recompute, save and reopen, each beside the most direct way
// of doing the same work (SQLite's C API, snprintf, plain loops over doubles) on the same
// database file.
// The counters are those of corr_bench_support.h.

#include "DirectKeptRows.h"
#include "corr_bench_support.h"

#include "corr/core/Corr.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <utility>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace cc = corr::core;
using namespace corr_bench;
constexpr int kBenchmarks = 10000;

const cc::SetKey kKey{"A", "R1", cc::route8("A-1"), "0"};

const std::string& jobDatabase() {
    static const std::string path = [] {
        const std::string p = newJobDatabase("ravo_corrbench_" + std::to_string(::getpid()) + "_job.mdb");
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(p);
        dao::Transaction tx;
        for (int i = 1; i <= kBenchmarks; ++i) {
            const bool last = i == kBenchmarks;
            db.Execute("INSERT INTO KansokuSeikaData (JobId, 事業番号, 路線番号, SaveOrder, DataKubun, 標石番号, 距離, 標高, "
                       "中数, RosenEndDataFlg, 観測年月日, 前回観測日, 前回中数) VALUES ('A', 'R1', ?, ?, '0', ?, ?, ?, ?, ?,"
                       " '20040401', '20030401', ?)",
                       kKey.route, i, "BM" + std::to_string(i), last ? vb::Null : vb::Variant(std::to_string(800 + i % 400)),
                       i % 500 == 1 ? vb::Variant(std::to_string(100 + i / 100) + ".1234") : vb::Null,
                       last ? vb::Null : vb::Variant((i % 2 ? "1." : "-0.") + std::to_string(1000 + i % 9000)),
                       last ? "-1" : "  ",
                       last ? vb::Null : vb::Variant((i % 2 ? "1." : "-0.") + std::to_string(1003 + i % 9000)));
        }
        tx.commit();
        db.Close();
        return p;
    }();
    return path;
}

struct Row {
    std::string bm;
    double height = 0, mean = 0, dist = 0;
    bool end = false;
};

// The direct load: one query, running heights in doubles, texts by snprintf.
std::vector<Row> loadDirect(sqlite3* db, std::vector<std::string>& texts) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT 標石番号, 標高, 中数, RosenEndDataFlg, 距離 FROM KansokuSeikaData WHERE JobId = 'A' AND "
                       "事業番号 = 'R1' AND 路線番号 = 'A-1     ' AND DataKubun = '0' ORDER BY SaveOrder",
                       -1, &st, nullptr);
    std::vector<Row> rows;
    double h = 0;
    char buf[32];
    texts.clear();
    while (sqlite3_step(st) == SQLITE_ROW) {
        Row r;
        r.bm = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (sqlite3_column_type(st, 1) != SQLITE_NULL) h = std::atof(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        r.height = h;
        r.mean = sqlite3_column_type(st, 2) == SQLITE_NULL ? 0 : std::atof(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
        r.dist = sqlite3_column_type(st, 4) == SQLITE_NULL ? 0 : std::atof(reinterpret_cast<const char*>(sqlite3_column_text(st, 4)));
        r.end = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) == "-1";
        std::snprintf(buf, sizeof buf, "%.4f", r.height);
        texts.emplace_back(buf);
        std::snprintf(buf, sizeof buf, "%.4f", r.mean);
        texts.emplace_back(buf);
        std::snprintf(buf, sizeof buf, "%.3f", r.dist / 1000);
        texts.emplace_back(buf);
        h += r.mean;
        rows.push_back(std::move(r));
    }
    sqlite3_finalize(st);
    return rows;
}

// Binds a grid cell's text as the saves store it: an empty cell as Null. The text must
// outlive the statement's step.
void bindTextOrNull(sqlite3_stmt* st, int i, const std::string& t) {
    if (t.empty())
        sqlite3_bind_null(st, i);
    else
        sqlite3_bind_text(st, i, t.c_str(), -1, SQLITE_STATIC);
}

// The set of the benchmarks' route, of data kind "0".
const std::string kSetWhere = " WHERE JobId = 'A' AND 事業番号 = 'R1' AND 路線番号 = 'A-1     ' AND DataKubun = '0'";

// The key of a row told by its SaveOrder alone.
std::string orderKey(int order) { return std::to_string(order); }

// The direct single-route save, in one transaction: each benchmark line of the grid with the
// 14 columns the program's save stores (an empty cell as Null, the next line's height as the
// mean but at a route's end), written over the set's stored row of the same SaveOrder where a
// column differs or inserted where the set holds none; the stored rows left over deleted.
void saveTanrosenDirect(sqlite3* db, const cc::TextGrid& g) {
    namespace t = cc::tanrosen;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    bench::DirectKeptRows kept(db, "KansokuSeikaDataTanrosen", kSetWhere, {"SaveOrder"},
                               {{"JobId", "'A'"}, {"事業番号", "'R1'"}, {"路線番号"}, {"DataKubun", "'0'"}, {"SaveOrder"},
                                {"水準点番号"}, {"距離"}, {"標高"}, {"単路線補正数"}, {"単路線補正結果"}, {"備考1"},
                                {"備考2"}, {"RosenEndDataFlg"}, {"中数"}});
    sqlite3_stmt* st = nullptr;
    auto bind = [&st](int i, const std::string& text) { bindTextOrNull(st, i, text); };
    const std::string none;
    int order = 0;
    const int last = g.Rows() - 1;
    for (int i = 1; i <= last; ++i) {
        if (g.at(i, t::BM).empty()) continue;
        const std::string& flag = g.at(i, t::FLAG);
        st = kept.row({orderKey(++order)});
        bind(1, g.at(i, t::ROUTE));
        sqlite3_bind_int(st, 2, order);
        bind(3, g.at(i, t::BM));
        bind(4, g.at(i, t::DIST));
        bind(5, g.at(i, t::HEIGHT));
        bind(6, g.at(i, t::CORR));
        bind(7, g.at(i, t::RESULT));
        bind(8, g.at(i, t::REMARK));
        bind(9, g.at(i + 1, t::REMARK));
        bind(10, flag);
        bind(11, flag == "-1" ? none : g.at(i + 1, t::HEIGHT));
        kept.write();
    }
    kept.finish();
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// The direct recomputation: the program's pass over the same grid cells, done with plain
// code (numbers read with strtod and written with to_chars, four decimals): from the route
// end above the row on, each benchmark from the one before by its interval's mean and
// correction; the running heights start again where the load started them (a given height,
// a section start) or where a height was typed over; a benchmark reached again after an
// unobserved interval at the height it was left with (kept in a hash map only when the grid
// has such a benchmark); a "-2" pair's mean written on the row after it; a "-3" pair's
// backward twin going on from the mean of the two; an interval without a mean stays blank.
// Each computed height is written with its copy in the hidden column the program keeps.
void recomputeDirect(cc::TextGrid& g, int r0, double perUnit) {
    namespace o = cc::ortho;
    auto number = [](const std::string& t) { return t.empty() ? 0.0 : std::strtod(t.c_str(), nullptr); };
    char buf[40];
    auto text = [&](double v) {
        const char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4).ptr;
        return std::string(buf, static_cast<std::size_t>(end - buf));
    };
    auto put = [&](int r, double h) {
        g.set(r, o::RESULT, text(h));
        g.set(r, o::WRITTEN, g.at(r, o::RESULT));
    };
    const int s = o::sectionStart(g, r0);
    const int last = g.Rows() - 1;
    bool reachedAgain = false, pairs3 = false;
    for (int r = s; r <= last; r += 2) {
        reachedAgain = reachedAgain || g.at(r, o::CHAIN) == "A";
        pairs3 = pairs3 || g.at(r, o::FLAG) == "-3";
    }
    std::unordered_map<std::string, std::pair<double, std::string>> passed;
    double H = 0, D = 0, M = 0;
    int k = 0;
    bool meanFormed = false;
    for (int r = s; r <= last; r += 2) {
        const std::string& bm = g.at(r, o::BM);
        if (bm.empty()) continue;
        const std::string& chain = g.at(r, o::CHAIN);
        const std::string& flag = g.at(r, o::FLAG);
        const bool typedOver = g.at(r, o::WRITTEN).empty() ? (r + 2 < last) && g.at(r + 2, o::FLAG) == "-2"
                                                            : g.at(r, o::RESULT) != g.at(r, o::WRITTEN);
        if (r == s || chain == "S" || typedOver) {
            H = number(g.at(r, o::RESULT));
        } else if (meanFormed) {
        } else if (chain == "A" && (passed.count(bm) || (bm.back() == 'B' && passed.count(bm.substr(0, bm.size() - 1) + "F")))) {
            auto it = passed.find(bm);
            if (it == passed.end()) it = passed.find(bm.substr(0, bm.size() - 1) + "F");
            H = it->second.first;
            put(r, H);
        } else {
            H += D;
            put(r, H);
        }
        meanFormed = false;
        if (flag == "-2" && ++k > 0) {
            M += H;
            if (k == 2) {
                H = std::floor(M / 2 * 10000 + 0.5) / 10000;
                D = 0;
                if (r + 2 <= last) put(r + 2, H);
                meanFormed = true;
                M = 0;
                k = 0;
            }
        }
        if (pairs3 && flag != "-2" && bm.back() == 'B') {
            const auto twin = passed.find(bm.substr(0, bm.size() - 1) + "F");
            if (twin != passed.end() && twin->second.second == "-3")
                H = std::floor((twin->second.first + H) / 2 * 10000 + 0.5) / 10000;
        }
        if (reachedAgain || pairs3) passed[bm] = {H, flag};
        if (flag != "-2" && flag != "-1") {
            const bool observed = r + 1 <= last && !g.at(r + 1, o::HEIGHT).empty();
            D = observed ? number(g.at(r + 1, o::HEIGHT)) + number(g.at(r + 1, o::CORR)) / perUnit : 0;
            if (observed) g.set(r + 1, o::RESULT, text(D));
        }
        if (flag == "-1") break;
    }
}

struct Fixture : Connections {
    Fixture() : Connections(jobDatabase()) {}
    std::vector<std::string> texts;
    const cc::Formats f{1};
};

void BM_OrthoLoad(benchmark::State& state) {
    Fixture fx;
    cc::TextGrid g;
    compare(
        state,
        [&] {
            cc::ortho::initGrid(g);
            cc::ortho::load(fx.db, kKey, "", fx.f, g);
        },
        [&] { loadDirect(fx.raw, fx.texts); });
    if (g.Rows() != 2 * kBenchmarks) state.SkipWithError("rows");
}

void BM_OrthoRecompute(benchmark::State& state) {
    Fixture fx;
    cc::TextGrid g;
    cc::ortho::initGrid(g);
    cc::ortho::load(fx.db, kKey, "", fx.f, g);
    for (int r = 2; r < g.Rows(); r += 2) g.set(r, cc::ortho::CORR, "3");
    // Once, untimed: the direct pass leaves in its grid the cells the program's leaves.
    cc::TextGrid direct = g;
    cc::ortho::recompute(g, 2, fx.f);
    recomputeDirect(direct, 2, fx.f.unitsPerMetre);
    if (direct.cells() != g.cells()) {
        state.SkipWithError("the direct recomputation does not give the program's grid");
        return;
    }
    compare(state, [&] { cc::ortho::recompute(g, 2, fx.f); }, [&] { recomputeDirect(direct, 2, fx.f.unitsPerMetre); });
}

// The orthometric save the most direct way, in one transaction: one row per interval line of
// the grid (and per route end) with the same 13 columns the program writes (the benchmark's
// cells from the line above, the interval's from its own line, an empty cell as Null),
// written over the set's stored row of the same SaveOrder where a column differs or inserted
// where the set holds none; the stored rows left over deleted.
void saveOrthoDirect(sqlite3* db, const cc::TextGrid& g) {
    namespace o = cc::ortho;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    bench::DirectKeptRows kept(db, "KansokuSeikaDataSeihyou", kSetWhere, {"SaveOrder"},
                               {{"JobId", "'A'"}, {"事業番号", "'R1'"}, {"路線番号"}, {"DataKubun", "'0'"}, {"SaveOrder"},
                                {"水準点番号"}, {"標高"}, {"備考1"}, {"備考2"}, {"RosenEndDataFlg"}, {"中数"},
                                {"正標高補正数"}, {"正標高結果"}});
    sqlite3_stmt* st = nullptr;
    auto bind = [&st](int i, const std::string& t) { bindTextOrNull(st, i, t); };
    const std::string none;
    int benchmark = 0, order = 0;
    for (int r = 1; r < g.Rows(); ++r) {
        const bool interval = g.at(r, o::BM).empty();
        if (!interval) benchmark = r;
        if (interval && benchmark == 0) continue;
        const bool end = g.at(r, o::FLAG) == "-1";
        if (!interval && !end) continue;
        const int b = benchmark;
        st = kept.row({orderKey(++order)});
        bind(1, g.at(b, o::ROUTE));
        sqlite3_bind_int(st, 2, order);
        bind(3, g.at(b, o::BM));
        bind(4, g.at(b, o::RESULT));
        bind(5, g.at(b, o::REMARK));
        bind(6, interval ? g.at(r, o::REMARK) : none);
        bind(7, g.at(b, o::FLAG));
        bind(8, end || !interval ? none : g.at(r, o::HEIGHT));
        bind(9, end || !interval ? none : g.at(r, o::CORR));
        bind(10, end || !interval ? none : g.at(r, o::RESULT));
        kept.write();
    }
    kept.finish();
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_OrthoSave(benchmark::State& state) {
    Fixture fx;
    cc::TextGrid g;
    cc::ortho::initGrid(g);
    cc::ortho::load(fx.db, kKey, "", fx.f, g);
    compareSaves(state, fx.raw, {"KansokuSeikaDataSeihyou"}, kSetWhere, [&] { cc::ortho::save(fx.db, kKey, g); },
                 [&] { saveOrthoDirect(fx.raw, g); });
}

void BM_EllipseLoad(benchmark::State& state) {
    Fixture fx;
    cc::TextGrid g1, g2;
    compare(
        state,
        [&] {
            cc::ellipse::initGrids(g1, g2);
            cc::ellipse::load(fx.db, kKey, fx.f, g1);
        },
        [&] { loadDirect(fx.raw, fx.texts); });
}

// One section over the whole route: mean height, the formula and the spread. The loaded grids
// are put back before each section, untimed: the operator computes on the grid on screen.
void BM_EllipseSection(benchmark::State& state) {
    Fixture fx;
    cc::TextGrid g1, g2, base1, base2;
    cc::ellipse::initGrids(base1, base2);
    cc::ellipse::load(fx.db, kKey, fx.f, base1);
    const std::vector<Row> rows = loadDirect(fx.raw, fx.texts);
    const cc::ellipse::SectionInput in{"BM1", "BM" + std::to_string(kBenchmarks), "36", "10", "35", "0", "0"};
    compare(
        state,
        [&] {
            g1 = base1;
            g2 = base2;
        },
        [&] { cc::ellipse::computeSection(g1, g2, in, fx.f); },
        [&] {
            double sum = 0, dist = 0;
            for (const Row& r : rows) {
                sum += r.height;
                dist += r.dist;
            }
            const double E = cc::ellipse::daenHosei(36 + 10.0 / 60, 35, std::fabs(sum / rows.size()));
            char buf[32];
            double c = 0;
            fx.texts.assign(rows.size() * 2, std::string());
            for (size_t i = 0; i < rows.size(); ++i) {
                c += rows[i].dist;
                const double share = std::round(c / dist * E * 10) / 10;
                std::snprintf(buf, sizeof buf, "%.1f", share);
                fx.texts[2 * i] = buf;
                std::snprintf(buf, sizeof buf, "%.4f", share / 1000 + rows[i].height);
                fx.texts[2 * i + 1] = buf;
            }
        });
}

// The ellipse save the most direct way, in one transaction: each record of the grid (two
// lines a benchmark, one at a route end) with the same 14 columns the program writes, an
// empty cell as Null, written over the set's stored row of the same route and SaveOrder where
// a column differs or inserted where the set holds none; the stored rows left over deleted.
// The grid holds no section: the set's stored sections are deleted.
void saveEllipseDirect(sqlite3* db, const cc::TextGrid& g) {
    namespace e = cc::ellipse;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    bench::DirectKeptRows kept(db, "KansokuSeikaDataDaen", kSetWhere, {"路線番号", "SaveOrder"},
                               {{"JobId", "'A'"}, {"SaveOrder"}, {"事業番号", "'R1'"}, {"路線番号"}, {"標石番号"},
                                {"距離"}, {"楕円補正値"}, {"標高"}, {"中数"}, {"楕円補正結果"}, {"備考1"}, {"備考2"},
                                {"DataKubun", "'0'"}, {"RosenEndDataFlg"}});
    sqlite3_stmt* st = nullptr;
    auto bind = [&st](int i, const std::string& t) { bindTextOrNull(st, i, t); };
    const std::string none;
    const int n = g.Rows();
    for (int i = 1; i < n;) {
        const std::string& mark = g.at(i, e::MARK);
        const bool end = mark == "-1";
        if (!g.at(i, e::BM).empty() || !g.at(i, e::ORDER).empty()) {
            const int order = std::atoi(g.at(i, e::ORDER).c_str());
            st = kept.row({g.at(i, e::ROUTE), orderKey(order)});
            sqlite3_bind_int(st, 1, order);
            bind(2, g.at(i, e::ROUTE));
            bind(3, g.at(i, e::BM));
            sqlite3_bind_double(st, 4, end ? 0 : std::round(std::atof(g.at(i + 1, e::DIST).c_str()) * 1000 * 1000) / 1000);
            bind(5, g.at(i, e::CORR));
            bind(6, g.at(i, e::HEIGHT));
            bind(7, end ? none : g.at(i + 1, e::HEIGHT));
            bind(8, g.at(i, e::RESULT));
            bind(9, g.at(i, e::REMARK));
            bind(10, end ? none : g.at(i + 1, e::REMARK));
            bind(11, mark);
            kept.write();
        }
        i += end ? 1 : 2;
    }
    kept.finish();
    sqlite3_exec(db, ("DELETE FROM DaenHoseiChiHyouData" + kSetWhere).c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_EllipseSave(benchmark::State& state) {
    Fixture fx;
    cc::TextGrid g1, g2;
    cc::ellipse::initGrids(g1, g2);
    cc::ellipse::load(fx.db, kKey, fx.f, g1);
    compareSaves(state, fx.raw, {"KansokuSeikaDataDaen"}, kSetWhere,
                 [&] { cc::ellipse::save(fx.db, kKey, g1, g2); }, [&] { saveEllipseDirect(fx.raw, g1); });
}

void BM_TanrosenLoad(benchmark::State& state) {
    Fixture fx;
    cc::TextGrid g;
    compare(
        state,
        [&] {
            cc::tanrosen::initGrid(g);
            cc::tanrosen::Lists lists;
            cc::tanrosen::load(fx.db, kKey, fx.f, g, lists);
        },
        [&] { loadDirect(fx.raw, fx.texts); });
}

// The closure spread over the whole route with a known point every 500 benchmarks, on the
// loaded grid put back before each computation (untimed).
void BM_TanrosenCompute(benchmark::State& state) {
    Fixture fx;
    cc::TextGrid base, g;
    cc::tanrosen::initGrid(base);
    cc::tanrosen::Lists lists;
    cc::tanrosen::load(fx.db, kKey, fx.f, base, lists);
    const std::vector<Row> rows = loadDirect(fx.raw, fx.texts);
    compare(
        state, [&] { g = base; }, [&] { cc::tanrosen::compute(g, "0", lists.known, fx.f); },
        [&] {
            char buf[32];
            double c = 0, total = 0;
            for (const Row& r : rows) total += r.dist;
            fx.texts.assign(rows.size() * 2, std::string());
            for (size_t i = 0; i < rows.size(); ++i) {
                c += rows[i].dist;
                const double v = std::round(0.0012 * c / total * 10000);
                std::snprintf(buf, sizeof buf, "%.0f", v);
                fx.texts[2 * i] = buf;
                std::snprintf(buf, sizeof buf, "%.4f", v / 10000 + rows[i].height);
                fx.texts[2 * i + 1] = buf;
            }
        });
}

void BM_TanrosenSave(benchmark::State& state) {
    Fixture fx;
    cc::TextGrid g;
    cc::tanrosen::initGrid(g);
    cc::tanrosen::Lists lists;
    cc::tanrosen::load(fx.db, kKey, fx.f, g, lists);
    cc::tanrosen::compute(g, "0", lists.known, fx.f);
    compareSaves(state, fx.raw, {"KansokuSeikaDataTanrosen"}, kSetWhere,
                 [&] { cc::tanrosen::save(fx.db, kKey, g); }, [&] { saveTanrosenDirect(fx.raw, g); });
}

// The variation correction: load with dates, then every section to a reference date.

// Days since 1970-01-01 of a "yyyy/mm/dd" or "yyyymmdd" text (the civil calendar); nullopt
// for any other text.
std::optional<long> directDays(const std::string& t) {
    int y = 0, m = 0, d = 0;
    if (t.size() == 10 && std::sscanf(t.c_str(), "%4d/%2d/%2d", &y, &m, &d) != 3) return std::nullopt;
    if (t.size() == 8 && std::sscanf(t.c_str(), "%4d%2d%2d", &y, &m, &d) != 3) return std::nullopt;
    if (t.size() != 10 && t.size() != 8) return std::nullopt;
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

// The direct computation of one record to a reference date from its date and difference
// texts: the two day counts, the change, the daily change, the correction and the height
// difference at the reference date, written by snprintf into out[0..5].
void directVariation(const std::string& newDate, const std::string& oldDate, const std::string& refDate,
                     const char* newDiff, const char* oldDiff, std::string* out) {
    char buf[32];
    const auto n = directDays(newDate), o = directDays(oldDate), ref = directDays(refDate);
    const long d1 = n && o ? *n - *o : 0, d2 = n && ref ? *ref - *n : 0;
    out[0] = n && o ? std::to_string(d1) : std::string();
    out[1] = n && ref ? std::to_string(d2) : std::string();
    const double nd = std::atof(newDiff), od = std::atof(oldDiff);
    const double delta = (nd * 10000 - od * 10000) / 10000, daily = d1 == 0 ? 0 : delta / static_cast<double>(d1);
    std::snprintf(buf, sizeof buf, "%.4f", delta);
    out[2] = buf;
    std::snprintf(buf, sizeof buf, "%.2E", daily);
    out[3] = buf;
    std::snprintf(buf, sizeof buf, "%.4f", daily * static_cast<double>(d2));
    out[4] = buf;
    std::snprintf(buf, sizeof buf, "%.4f", std::atof(buf) + nd);
    out[5] = buf;
}

// The variation correction of the route loaded and computed to 2005/04/01 into `g`.
void loadVariation(Fixture& fx, cc::TextGrid& g) {
    const cc::hend::HendFormats hf(1);
    cc::hend::initGrid(g);
    cc::hend::load(fx.db, kKey, hf, g);
    cc::hend::compute(g, "2005/04/01", hf);
}

// The direct way: one query of the same columns, the dates written with slashes, the
// differences by snprintf and each record computed from those texts.
void BM_HendLoadCompute(benchmark::State& state) {
    Fixture fx;
    cc::TextGrid g;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(fx.raw,
                       "SELECT 標石番号, 観測年月日, 中数, 前回観測日, 前回中数, SaveOrder, RosenEndDataFlg"
                       " FROM KansokuSeikaData WHERE JobId = 'A' AND 事業番号 = 'R1' AND 路線番号 = 'A-1     '"
                       " AND DataKubun = '0' ORDER BY DataKubun, SaveOrder",
                       -1, &st, nullptr);
    constexpr int kTexts = 13;
    compare(
        state, [&] { loadVariation(fx, g); },
        [&] {
            char buf[32];
            fx.texts.clear();
            fx.texts.reserve(static_cast<size_t>(kBenchmarks) * kTexts);
            auto slashed = [](const char* t) {
                const std::string s = t;
                return s.size() == 8 ? s.substr(0, 4) + "/" + s.substr(4, 2) + "/" + s.substr(6, 2) : s;
            };
            while (sqlite3_step(st) == SQLITE_ROW) {
                const size_t at = fx.texts.size();
                fx.texts.resize(at + kTexts);
                std::string* out = &fx.texts[at];
                out[0] = text(st, 0);
                out[1] = text(st, 5);
                out[2] = text(st, 6);
                if (out[2] == "-1") continue;
                out[3] = slashed(text(st, 1));
                out[4] = slashed(text(st, 3));
                std::snprintf(buf, sizeof buf, "%.4f", std::atof(text(st, 2)));
                out[5] = buf;
                std::snprintf(buf, sizeof buf, "%.4f", std::atof(text(st, 4)));
                out[6] = buf;
                directVariation(out[3], out[4], "2005/04/01", out[5].c_str(), out[6].c_str(), out + 7);
            }
            sqlite3_reset(st);
        });
    sqlite3_finalize(st);
    if (g.at(1, cc::hend::DAYS_OLD_NEW) != "366" || fx.texts[7] != "366") state.SkipWithError("days");
}

// The direct save of a variation correction, in one transaction: each record's texts bound
// straight into one prepared statement, written over the set's stored row of the same
// SaveOrder where a column differs or inserted where the set holds none; the stored rows left
// over deleted.
void saveHendDirect(sqlite3* db, const cc::TextGrid& g) {
    namespace h = cc::hend;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    bench::DirectKeptRows kept(
        db, "KansokuSeikaDataHend", kSetWhere, {"SaveOrder"},
        {{"JobId", "'A'"}, {"SaveOrder"}, {"事業番号", "'R1'"}, {"路線番号", "'A-1     '"}, {"標石番号"},
         {"基準観測日", "'2005/04/01'"}, {"DataKubun", "'0'"}, {"RosenEndDataFlg"}, {"新観測年月日"}, {"新観測比高"},
         {"旧測年月日"}, {"旧観測比高"}, {"比高差"}, {"新_旧経過日数"}, {"日毎比高変化"}, {"基準_新経過日数"},
         {"変動補正量"}, {"変動補正結果"}, {"備考1"}, {"備考2"}, {"新設点BrankFlg"}, {"新設点Flg"},
         {"新設点用変動補正量"}, {"新設点用新観測比高"}, {"新設点用旧測年月日"}, {"新設点用旧観測比高"},
         {"新設点用比高差"}, {"新設点用新_旧経過日数"}, {"新設点用基準_新経過日数"}, {"新設点用日毎比高変化"},
         {"新設点用変動補正結果"}, {"新設点用平均_新観測年月日"}});
    sqlite3_stmt* st = nullptr;
    auto bind = [&st](int i, const std::string& t) { bindTextOrNull(st, i, t); };
    for (int r = 1; r < g.Rows(); r += 2) {
        const int order = std::atoi(g.at(r, h::ORDER).c_str());
        st = kept.row({orderKey(order)});
        sqlite3_bind_int(st, 1, order);
        bind(2, g.at(r, h::BM));
        bind(3, g.at(r, h::MARK));
        bind(4, g.at(r, h::NEW_DATE));
        bind(5, g.at(r + 1, h::NEW_DIFF));
        bind(6, g.at(r, h::OLD_DATE));
        bind(7, g.at(r + 1, h::OLD_DIFF));
        bind(8, g.at(r + 1, h::CHANGE));
        bind(9, g.at(r, h::DAYS_OLD_NEW));
        bind(10, g.at(r + 1, h::DAILY));
        bind(11, g.at(r, h::DAYS_NEW_REF));
        bind(12, g.at(r + 1, h::CORR));
        bind(13, g.at(r + 1, h::REF_DIFF));
        bind(14, g.at(r, h::REMARK));
        bind(15, g.at(r + 1, h::REMARK));
        // A new point (no old date, no route end or closing mark, below the first record)
        // keeps its own copy of the values around it; the record above it is marked.
        auto isNew = [&](int row) {
            const std::string& m = g.at(row, h::MARK);
            return row >= 3 && g.at(row, h::OLD_DATE).empty() && m != "-1" && m != "-2";
        };
        const bool np = isNew(r);
        const bool blank = g.at(r, h::MARK) != "-1" && r + 2 < g.Rows() && isNew(r + 2);
        static const std::string mark = "-1", none;
        bind(16, blank ? mark : none);
        bind(17, np ? mark : none);
        const std::pair<int, int> copies[] = {{0, h::CORR},         {0, h::NEW_DIFF},     {-2, h::OLD_DATE},
                                              {-1, h::OLD_DIFF},    {-1, h::CHANGE},      {-2, h::DAYS_OLD_NEW},
                                              {-2, h::DAYS_NEW_REF}, {-1, h::DAILY},       {-1, h::REF_DIFF},
                                              {-1, h::NEW_DATE}};
        int p = 18;
        for (const auto& [dr, c] : copies) {
            bind(p++, np ? g.at(r + dr, c) : none);
        }
        kept.write();
        if (g.at(r, h::MARK) == "-1") break;
    }
    kept.finish();
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_HendSave(benchmark::State& state) {
    Fixture fx;
    cc::TextGrid g;
    loadVariation(fx, g);
    int written = 0;
    compareSaves(
        state, fx.raw, {"KansokuSeikaDataHend"}, kSetWhere,
        [&] { written = cc::hend::save(fx.db, kKey, "2005/04/01", g); }, [&] { saveHendDirect(fx.raw, g); });
    if (written != kBenchmarks) state.SkipWithError("rows");
}

// The reopen of a saved variation correction, recomputed and checked for typed corrections,
// beside one query whose texts are copied into rows, each record computed again from its
// date and difference texts and its saved correction and result compared with that.
// Where the time goes (perf, 10,000 records): the program's step holds the screen's grid
// twice (two rows of 15 cells a record, one heap block a row: the reopened grid and the
// copy the screen computes on to find typed corrections) beside the snapshot of the saved
// rows, about 25 MB against the direct way's 6 MB. Without freed memory kept for reuse about
// 60% of the step was first touches of fresh heap pages (174 ms against 36 ms); with
// vb::keepFreedMemoryForReuse in effect (the database layer asks for it) the same run
// measured 48 ms against 37 ms, a ratio of 1.3 (medians of 3). The computation itself is
// about 6%.
void BM_HendReopen(benchmark::State& state) {
    Fixture fx;
    const cc::hend::HendFormats hf(1);
    cc::TextGrid g;
    loadVariation(fx, g);
    cc::hend::save(fx.db, kKey, "2005/04/01", g);
    size_t typed = 1, directTyped = 1;
    std::vector<std::vector<std::string>> direct;
    compare(
        state,
        [&] {
            cc::TextGrid back;
            cc::hend::initGrid(back);
            const auto reference = cc::hend::reopen(fx.db, kKey, back);
            cc::TextGrid computed = back;
            cc::hend::compute(computed, reference.value_or(""), hf);
            typed = cc::hend::typedRows(back, computed).size();
        },
        [&] {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(fx.raw,
                               "SELECT SaveOrder, 標石番号, 基準観測日, RosenEndDataFlg, 新観測年月日, 新観測比高,"
                               " 旧測年月日, 旧観測比高, 比高差, 新_旧経過日数, 日毎比高変化, 基準_新経過日数,"
                               " 変動補正量, 変動補正結果, 新設点用変動補正量, 備考1, 備考2 FROM KansokuSeikaDataHend"
                               " WHERE JobId = 'A' AND 事業番号 = 'R1' AND 路線番号 = 'A-1     ' AND DataKubun = '0'"
                               " ORDER BY SaveOrder",
                               -1, &st, nullptr);
            direct.clear();
            directTyped = 0;
            std::string computed[6];
            while (sqlite3_step(st) == SQLITE_ROW) {
                std::vector<std::string> row(17);
                for (int i = 0; i < 17; ++i)
                    if (const unsigned char* t = sqlite3_column_text(st, i)) row[static_cast<size_t>(i)] = reinterpret_cast<const char*>(t);
                if (row[3] != "-1") {
                    directVariation(row[4], row[6], row[2], row[5].c_str(), row[7].c_str(), computed);
                    if (computed[4] != row[12] || computed[5] != row[13]) ++directTyped;
                }
                direct.push_back(std::move(row));
            }
            sqlite3_finalize(st);
        });
    if (typed != 0 || directTyped != 0 || direct.size() != static_cast<size_t>(kBenchmarks))
        state.SkipWithError("reopen");
}

BENCHMARK(BM_OrthoLoad)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_OrthoRecompute)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_OrthoSave)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_EllipseLoad)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_EllipseSection)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_EllipseSave)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_TanrosenLoad)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_TanrosenCompute)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_TanrosenSave)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_HendLoadCompute)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_HendSave)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_HendReopen)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(jobDatabase() + s);
    return 0;
}
