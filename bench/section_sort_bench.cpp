// The section editor's heavy paths. The automatic sort of a field book of 10,000
// section rows (5,000 groups of one section and its closing row, runs forward and back
// over 2,500 benchmarks, shuffled) beside the most direct way of the same chain sort;
// and a job of 10,000 sections (20,000 stored rows with their closing rows): its load,
// its save and its automatic sort, each beside the most direct way (SQLite's C API, a
// plain chain sort through hash tables). The sorts and the grid shown run side by side with
// their direct ways in every iteration (counters layer_ms, direct_ms, ratio; see sideBySide).

#include <benchmark/benchmark.h>

#include "fieldbook/Forms.h"
#include "fieldbook/core/SectionEdit.h"
#include "fieldbook/core/Sections.h"
#include "schema/Schema.h"
#include "SideBySide.h"

#include <QApplication>
#include <QString>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <unordered_map>
#include <string>
#include <string_view>
#include <cstdio>

namespace {

// The most direct way of the automatic sort's work: the same rows trimmed in place into a
// working table (the grid's rows, by place), the same start (the group of the first closing
// row carrying the pair), the same chain of forward and backward runs found through hash
// tables of the closing rows by pair, by from- and by to-benchmark (views of the cells, each
// list walked once), the run marks written, the untaken rows after the chain, and the grid
// rebuilt by moving each row to its place with a separator after each closing row. Plain
// code, no editor state; the benchmarks check once, untimed, that its grid is the program's.
// (It did the same work with copies before: every row copied into the working table and
// back, every key a new text, each row's group found again for every row above it, which
// made it twice the program's time and the pair's ratio 0.5.)
namespace direct {

using fieldbook::SectionRow;

std::string_view trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return s.substr(b, e - b);
}

void trimInPlace(std::string& s) {
    if (s.empty() || (s.front() != ' ' && s.back() != ' ')) return;
    const std::string_view t = trimmed(s);
    s = std::string(t);
}

bool closingLabel(std::string_view s) { return s.size() >= 3 && s.substr(s.size() - 3) == "999"; }

// The first four characters of a label (UTF-8).
std::string_view groupOf(std::string_view s) {
    std::size_t i = 0;
    for (int n = 0; n < 4 && i < s.size(); ++n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    }
    return s.substr(0, std::min(i, s.size()));
}

struct PairHash {
    std::size_t operator()(const std::pair<std::string_view, std::string_view>& p) const {
        return std::hash<std::string_view>()(p.first) * 31 + std::hash<std::string_view>()(p.second);
    }
};

// The closing rows under one key, in working order, and how far the chain has passed over
// taken ones.
struct Chain {
    std::vector<std::size_t> rows;
    std::size_t cursor = 0;
};

bool chainSort(fieldbook::SectionGrid& g, const std::string& fromIn, const std::string& toIn) {
    using namespace fieldbook;
    const std::string J(trimmed(fromIn)), T(trimmed(toIn));
    if (J.empty() || T.empty()) return false;
    std::size_t start = 0;
    for (std::size_t i = 1; i < g.rows.size() && start == 0; ++i)
        if (closingLabel(trimmed(g.rows[i][colLabel])) && trimmed(g.rows[i][colFrom]) == J &&
            trimmed(g.rows[i][colTo]) == T)
            start = i;
    if (start == 0) return false;
    const std::string key(groupOf(trimmed(g.rows[start][colLabel])));
    while (start > 1) {
        const std::string_view above = groupOf(trimmed(g.rows[start - 1][colLabel]));
        if (above.empty() || above != key) break;
        --start;
    }
    std::vector<std::size_t> place;
    place.reserve(g.rows.size() - start);
    for (std::size_t r = start; r < g.rows.size(); ++r) {
        SectionRow& row = g.rows[r];
        if (trimmed(row[colLabel]).empty()) continue;
        for (int c = 0; c <= colOldGroup; ++c) trimInPlace(row[static_cast<std::size_t>(c)]);
        row[colEdit].clear();
        row[colKey].clear();
        place.push_back(r);
    }
    const std::size_t n = place.size();
    auto work = [&](std::size_t i) -> SectionRow& { return g.rows[place[i]]; };
    std::unordered_map<std::pair<std::string_view, std::string_view>, std::vector<std::size_t>, PairHash> byPair;
    std::unordered_map<std::string_view, Chain> byFrom, byTo;
    std::vector<std::string_view> group(n);
    std::vector<std::size_t> first(n, 0), order;
    std::vector<char> taken(n, 0);
    order.reserve(n);
    for (std::size_t r = 0; r < n; ++r) {
        const SectionRow& row = work(r);
        group[r] = groupOf(row[colLabel]);
        if (!closingLabel(row[colLabel])) continue;
        byPair[{row[colFrom], row[colTo]}].push_back(r);
        byFrom[row[colFrom]].rows.push_back(r);
        byTo[row[colTo]].rows.push_back(r);
        std::size_t s = r;
        while (s > 0 && !group[s - 1].empty() && group[s - 1] == group[r]) --s;
        first[r] = s;
    }
    const auto take = [&](const std::string& from, const std::string& to, const char* run) {
        const auto it = byPair.find({from, to});
        if (it == byPair.end()) return false;
        bool any = false;
        for (std::size_t r : it->second) {
            if (taken[r]) continue;
            any = true;
            work(r)[colRun] = run;
            for (std::size_t j = first[r]; j <= r; ++j) {
                taken[j] = 1;
                order.push_back(j);
            }
        }
        return any;
    };
    const auto firstFree = [&](std::unordered_map<std::string_view, Chain>& index, const std::string& k) -> long {
        const auto it = index.find(k);
        if (it == index.end()) return -1;
        Chain& c = it->second;
        while (c.cursor < c.rows.size() && taken[c.rows[c.cursor]]) ++c.cursor;
        return c.cursor < c.rows.size() ? static_cast<long>(c.rows[c.cursor]) : -1;
    };
    // A UTF-8 text whose last byte is "F" ends in the character "F".
    const auto endsF = [](const std::string& s) { return !s.empty() && s.back() == 'F'; };
    const auto asB = [](const std::string& s) { return s.substr(0, s.size() - 1) + "B"; };
    std::string from = J, to = T;
    for (;;) {
        take(from, to, "I");
        std::swap(from, to);
        if (!take(from, to, "II")) break;
        long next = -1;
        std::string nf;
        if (endsF(to) && (next = firstFree(byFrom, asB(to))) >= 0)
            nf = work(static_cast<std::size_t>(next))[colFrom];
        else if (endsF(from) && (next = firstFree(byTo, asB(from))) >= 0)
            nf = work(static_cast<std::size_t>(next))[colFrom];
        else if ((next = firstFree(byFrom, from)) >= 0)
            nf = from;
        else
            break;
        to = work(static_cast<std::size_t>(next))[colTo];
        from = std::move(nf);
    }
    for (std::size_t r = 0; r < n; ++r)
        if (!taken[r]) order.push_back(r);
    // Each row moved to its last place in the order (a row in two groups is copied to the
    // first), a separator after each closing row.
    std::vector<std::size_t> lastAt(n, 0);
    for (std::size_t k = 0; k < order.size(); ++k) lastAt[order[k]] = k;
    std::vector<SectionRow> rebuilt;
    rebuilt.reserve(start + 2 * order.size());
    for (std::size_t r = 0; r < start; ++r) {
        rebuilt.push_back(std::move(g.rows[r]));
        if (r > 0) rebuilt.back()[colEdit].clear();
    }
    for (std::size_t k = 0; k < order.size(); ++k) {
        SectionRow& row = work(order[k]);
        const bool closing = closingLabel(row[colLabel]);
        if (lastAt[order[k]] == k)
            rebuilt.push_back(std::move(row));
        else
            rebuilt.push_back(row);
        if (closing) rebuilt.emplace_back();
    }
    g.rows = std::move(rebuilt);
    g.current = static_cast<int>(std::min(start, g.rows.size() - 1));
    return true;
}

}  // namespace direct

// The program's automatic sort of a book beside the direct sort of the same book, each on a
// fresh copy of it (made untimed), the two taking turns in every iteration (see sideBySide).
// Once, untimed, both sorts of the book must give the same grid.
void sortSideBySide(benchmark::State& state, const fieldbook::SectionGrid& book) {
    fieldbook::SectionGrid program = book, plain = book;
    fieldbook::FcAutoSortExecute(program, "BM0", "BM1");
    if (!direct::chainSort(plain, "BM0", "BM1") || program.rows != plain.rows || program.current != plain.current) {
        state.SkipWithError("direct sort differs from the program's");
        return;
    }
    bool sorted = true;
    bench::sideBySide(
        state, [&] { sorted = fieldbook::FcAutoSortExecute(program, "BM0", "BM1") && sorted; },
        [&] { sorted = direct::chainSort(plain, "BM0", "BM1") && sorted; }, [&] { program = book; },
        [&] { plain = book; });
    if (!sorted) state.SkipWithError("not sorted");
}

fieldbook::SectionGrid shuffledBook() {
    using namespace fieldbook;
    std::vector<std::vector<SectionRow>> groups;
    int no = 0;
    const auto add = [&](const std::string& from, const std::string& to) {
        ++no;
        char key[8];
        std::snprintf(key, sizeof key, "%04d", no % 10000);
        SectionRow member{}, closing{};
        member[colLabel] = std::string(key) + "-001";
        closing[colLabel] = std::string(key) + "-999";
        for (SectionRow* r : {&member, &closing}) {
            (*r)[colFrom] = from;
            (*r)[colTo] = to;
            (*r)[colDist] = "100";
            (*r)[colHeight] = "1.0000";
        }
        groups.push_back({member, closing});
    };
    for (int b = 0; b < 2500; ++b) {
        const std::string a = "BM" + std::to_string(b), c = "BM" + std::to_string(b + 1);
        add(a, c);
        add(c, a);
    }
    std::mt19937 rng(7);
    std::shuffle(groups.begin() + 1, groups.end(), rng);
    SectionGrid g;
    g.rows.resize(1);
    for (const auto& grp : groups) {
        for (const SectionRow& r : grp) g.rows.push_back(r);
        g.rows.emplace_back();
    }
    return g;
}

// The program's sort beside the same work done the most direct way (see direct::chainSort).
void BM_AutoSort(benchmark::State& state) { sortSideBySide(state, shuffledBook()); }
BENCHMARK(BM_AutoSort)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

// ---- Loading and saving a job of 10,000 sections ----

namespace {

// 10,000 sections, each a group of its own with its closing row (20,000 stored rows):
// forward and back over 5,000 intervals, with the project, route and date a save asks for.
fieldbook::SectionGrid storedBook() {
    using namespace fieldbook;
    SectionGrid g;
    g.rows.resize(2);  // heading row and the top separator row
    char label[16];
    int s = 0;
    const auto add = [&](const std::string& from, const std::string& to) {
        ++s;
        for (const char* tail : {"-001", "-999"}) {
            std::snprintf(label, sizeof label, "%04d%s", s % 10000, tail);
            SectionRow r{};
            r[colLabel] = label;
            r[colJigyo] = "000004";
            r[colRosen] = "01";
            r[colKubun] = "0";
            r[colFrom] = from;
            r[colTo] = to;
            r[colDate] = "2020/04/0" + std::to_string(1 + s % 9);
            r[colDist] = "100";
            r[colSetups] = "2";
            r[colHeight] = "1.0000";
            r[colMeanTemp] = "20.0";
            r[colTemp1] = "19";
            r[colTemp2] = "21";
            r[colPage] = std::to_string(s);
            g.rows.push_back(r);
        }
        g.rows.emplace_back();
    };
    for (int b = 0; b < 5000; ++b) {
        const std::string a = "BM" + std::to_string(b), c = "BM" + std::to_string(b + 1);
        add(a, c);
        add(c, a);
    }
    return g;
}

// The same book with its groups shuffled (the first group stays first).
fieldbook::SectionGrid shuffledStoredBook() {
    fieldbook::SectionGrid book = storedBook();
    std::mt19937 rng(11);
    std::vector<std::vector<fieldbook::SectionRow>> groups;
    for (std::size_t i = 2; i + 2 < book.rows.size(); i += 3) groups.push_back({book.rows[i], book.rows[i + 1]});
    std::shuffle(groups.begin() + 1, groups.end(), rng);
    book.rows.resize(2);
    for (const auto& grp : groups) {
        for (const auto& r : grp) book.rows.push_back(r);
        book.rows.emplace_back();
    }
    return book;
}

struct JobFolder {
    std::filesystem::path dir;
    fieldbook::Job job;
    fieldbook::SectionGrid book = storedBook();
    JobFolder() {
        dir = std::filesystem::temp_directory_path() /
              ("ravo_section_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(dir);
        job = {(dir / "RAVOBASE.mdb").string(), "A", 1};
        schema::createMaster(job.dbPath);
        fieldbook::SectionGrid g = book;
        if (fieldbook::FcEditSaveGrid(job, g).code != 0) std::abort();
    }
    ~JobFolder() { std::filesystem::remove_all(dir); }
};

JobFolder& jobFolder() {
    static JobFolder f;
    return f;
}

// The loader's work done the most direct way: one count and one prepared SELECT of the
// job's rows in the loader's order, the grid's rows reserved up front, the heading row
// and the top separator, each cell trimmed, the labels renumbered by group
// ("0001-001" …, "0001-999"), a mean temperature of ".0" left empty, the stored group
// and key kept, a separator after every closing row. Checked once, untimed, against
// the program's grid.
fieldbook::SectionGrid directLoad(const std::string& dbPath) {
    using namespace fieldbook;
    sqlite3* h = nullptr;
    sqlite3_open_v2(dbPath.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::size_t stored = 0;
    sqlite3_prepare_v2(h, "SELECT COUNT(*) FROM EditData WHERE JobId = 'A'", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) stored = static_cast<std::size_t>(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    sqlite3_prepare_v2(h,
                       "SELECT 鎖部No,事業番号,路線番号,DataKubun,自水準点,至水準点,観測日,距離,測点数,比高,平均温度,"
                       "前温度,後温度,頁,往路復路,編集,再測,GroupCount,UniqueKey FROM EditData WHERE JobId = 'A' "
                       "ORDER BY GroupCount,鎖部No",
                       -1, &st, nullptr);
    SectionGrid g;
    g.rows.reserve(2 + stored + stored / 2 + 1);
    const auto trimmed = [&](int c) {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        std::string_view v = t ? std::string_view(t, static_cast<std::size_t>(sqlite3_column_bytes(st, c))) : "";
        while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
        while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
        return std::string(v);
    };
    int group = 0, n = 0;
    std::string previous;
    bool first = true;
    char label[32];
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string gc = trimmed(17);
        if (first || gc != previous) {
            ++group;
            n = 0;
            previous = gc;
            first = false;
        }
        ++n;
        SectionRow& r = g.rows.emplace_back();
        const std::string storedLabel = trimmed(0);
        const bool closing = storedLabel.size() >= 3 && storedLabel.compare(storedLabel.size() - 3, 3, "999") == 0;
        if (closing) std::snprintf(label, sizeof label, "%04d-999", group);
        else std::snprintf(label, sizeof label, "%04d-%03d", group, n);
        r[colLabel] = label;
        for (int c = colJigyo; c <= colResurvey; ++c) r[static_cast<std::size_t>(c)] = trimmed(c);
        if (r[colMeanTemp] == ".0") r[colMeanTemp].clear();
        r[colOldGroup] = std::move(gc);
        r[colKey] = trimmed(18);
        if (closing) g.rows.emplace_back();
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    g.current = 1;
    return g;
}

// The loader and the direct load side by side in every iteration (the direct load checked
// once, untimed, against the program's grid).
void BM_SectionLoad(benchmark::State& state) {
    JobFolder& f = jobFolder();
    {
        const fieldbook::SectionGrid program = fieldbook::loadSections(f.job);
        const fieldbook::SectionGrid direct = directLoad(f.job.dbPath);
        if (program.Rows() < 30000) {
            state.SkipWithError("rows missing");
            return;
        }
        if (program.rows != direct.rows || program.current != direct.current) {
            state.SkipWithError("direct load differs from the program's");
            return;
        }
    }
    bench::sideBySide(
        state,
        [&] {
            const fieldbook::SectionGrid g = fieldbook::loadSections(f.job);
            benchmark::DoNotOptimize(g.rows.data());
        },
        [&] {
            const fieldbook::SectionGrid g = directLoad(f.job.dbPath);
            benchmark::DoNotOptimize(g.rows.data());
        });
}
BENCHMARK(BM_SectionLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SectionSave(benchmark::State& state) {
    JobFolder& f = jobFolder();
    for (auto _ : state) {
        state.PauseTiming();
        fieldbook::SectionGrid g = f.book;
        state.ResumeTiming();
        if (fieldbook::FcEditSaveGrid(f.job, g).code != 0) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SectionSave)->Unit(benchmark::kMillisecond);

// Every stored EditData row (all its columns, the keys the table gave included), in rowid order.
std::vector<std::string> storedEditData(const std::string& dbPath) {
    std::vector<std::string> rows;
    sqlite3* h = nullptr;
    sqlite3_open_v2(dbPath.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT rowid, * FROM EditData ORDER BY rowid", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            row += std::to_string(sqlite3_column_type(st, c)) + ":" + (t ? t : "") + "|";
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return rows;
}

// The same rows written the most direct way: delete and one prepared INSERT in one
// transaction, on a connection set up as the program's are (WAL, synchronous=NORMAL, a
// page cache of 32 MB).
void BM_SectionSaveDirectSqlite(benchmark::State& state) {
    JobFolder& f = jobFolder();
    for (auto _ : state) {
        sqlite3* h = nullptr;
        sqlite3_open(f.job.dbPath.c_str(), &h);
        sqlite3_exec(h, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA cache_size = -32768", nullptr,
                     nullptr, nullptr);
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_exec(h, "DELETE FROM EditData WHERE JobId = 'A'", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h,
                           "INSERT INTO EditData (JobId,鎖部No,事業番号,路線番号,DataKubun,自水準点,至水準点,観測日,距離,"
                           "測点数,比高,平均温度,前温度,後温度,頁,往路復路,編集,再測,GroupCount) VALUES "
                           "('A',?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                           -1, &st, nullptr);
        int group = 1;
        for (std::size_t i = 1; i < f.book.rows.size(); ++i) {
            const fieldbook::SectionRow& r = f.book.rows[i];
            if (r[0].empty()) continue;
            for (int c = 0; c <= fieldbook::colResurvey; ++c)
                sqlite3_bind_text(st, c + 1, r[static_cast<std::size_t>(c)].empty() ? " " : r[static_cast<std::size_t>(c)].c_str(),
                                  -1, SQLITE_STATIC);
            sqlite3_bind_int(st, 18, group);
            sqlite3_step(st);
            sqlite3_reset(st);
            if (r[0].size() >= 3 && r[0].compare(r[0].size() - 3, 3, "999") == 0) ++group;
        }
        sqlite3_finalize(st);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
    // Once, untimed: the table as the direct way left it is the table the program's save leaves.
    const std::vector<std::string> direct = storedEditData(f.job.dbPath);
    fieldbook::SectionGrid g = f.book;
    if (fieldbook::FcEditSaveGrid(f.job, g).code != 0 || storedEditData(f.job.dbPath) != direct || direct.size() != 20000)
        state.SkipWithError("direct save differs from the program's");
}
BENCHMARK(BM_SectionSaveDirectSqlite)->Unit(benchmark::kMillisecond);

// The automatic sort of the same 10,000 sections, shuffled, beside the same chain sort
// done the most direct way (see direct::chainSort).
void BM_AutoSortTenThousandSections(benchmark::State& state) { sortSideBySide(state, shuffledStoredBook()); }
BENCHMARK(BM_AutoSortTenThousandSections)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

// ---- The editor's grid control: showing the loaded job and reading it back ----

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication a(argc, argv);
    return a;
}

// The loaded job shown in the editor's grid, beside the most direct way of holding the same
// texts for a view: one flat table of QStrings, every cell converted as the grid converts it.
// (Qt's general QStandardItemModel took about five times the grid's time for the same cells.)
// The two take turns in every iteration (see sideBySide): timed apart, a burst of load from
// elsewhere during one of them decided a run (2.78 in one run of five).
void BM_SectionShowGrid(benchmark::State& state) {
    app();
    const fieldbook::SectionGrid g = fieldbook::loadSections(jobFolder().job);
    bench::sideBySide(
        state,
        [&] {
            ui::FlexGrid grid;
            grid.setCols(fieldbook::SectionCols);
            fieldbook::showSections(grid, g);
            benchmark::DoNotOptimize(grid.Rows());
        },
        [&] {
            std::vector<QString> cells(static_cast<size_t>(std::max(g.Rows(), 2)) * fieldbook::SectionCols);
            for (int r = 1; r < g.Rows(); ++r)
                for (int c = 0; c < fieldbook::SectionCols; ++c)
                    cells[static_cast<size_t>(r) * fieldbook::SectionCols + c] = QString::fromStdString(g.cell(r, c));
            benchmark::DoNotOptimize(cells.data());
        });
}
BENCHMARK(BM_SectionShowGrid)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The grid read back into rows, as every edit of the form does before the core works.
void BM_SectionReadGrid(benchmark::State& state) {
    app();
    ui::FlexGrid grid;
    grid.setCols(fieldbook::SectionCols);
    fieldbook::showSections(grid, fieldbook::loadSections(jobFolder().job));
    for (auto _ : state) {
        const fieldbook::SectionGrid g = fieldbook::sectionModel(grid);
        benchmark::DoNotOptimize(g.rows.data());
    }
}
BENCHMARK(BM_SectionReadGrid)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
