// The database layer's heavy paths, each beside the same work written directly
// against SQLite's C API (same database file and schema, WAL, synchronous=NORMAL,
// statements prepared once). Every benchmark runs both sides in each iteration, on
// fresh copies of the same database, and reports:
//   layer_ms   time of the layer's side per iteration
//   direct_ms  time of the direct side per iteration
//   ratio      layer / direct over all iterations
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true for medians.

#include "dao/Dao.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRows = 10000;
// Size of the big master, used where the cost of opening, walking or copying a large table is the
// point.
constexpr int kBigRows = 100000;
const char* const kLine = " 0012  BM-12F   1.23456   12.3456  23.4  0.000123  ";

using Clock = std::chrono::steady_clock;

// The process id keeps two runs at the same time apart. Within one run the same name gives the
// same path again, so whoever creates a file there must clear the old one first.
std::string benchPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("ravo_bench_" + name + "_" + std::to_string(::getpid()) + ".mdb"))
        .string();
}

// The -wal and -shm files must go with the main file: a log left behind could be taken up by the
// next database made under the same name. A file that does not exist is no error for remove, so
// this can be called before the first use of a path.
void removeDatabase(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

// Paths of the masters built so far, filled by makeDatabase and emptied from the disk by main at
// the end. The copies made for an iteration are not listed here, since the code that made them
// removes them.
std::vector<std::string>& created() {
    static std::vector<std::string> paths;
    return paths;
}

// A database with the field-book table (and an index on SaveOrder), holding `rows` rows.
std::string makeDatabase(const std::string& name, int rows) {
    const std::string path = benchPath(name);
    removeDatabase(path);
    dao::Database db = dao::DBEngine::Workspaces(0).CreateDatabase(path);
    db.Execute("CREATE TABLE ShuboData (JobId TEXT(1), FilName TEXT(255), Fil観測日 TEXT(10), FilPAGE SHORT, "
               "FilData TEXT(255), SaveOrder LONG)");
    // The look-ups and updates by SaveOrder need this index; without it each of their 10,000
    // statements would scan the whole table. It is not unique, so repeated SaveOrder values are
    // accepted.
    db.Execute("CREATE INDEX ShuboOrder ON ShuboData (SaveOrder)");
    if (rows > 0) {
        auto& ws = dao::DBEngine::Workspaces(0);
        // One transaction around the whole fill, so the rows are not committed one by one.
        ws.BeginTrans();
        // Pages start at 1 and change at each multiple of 40: rows 1 to 39 get page 1, row 40 gets
        // 40 / 40 + 1 = 2, and row 100,000 gets 2501, which still fits a SHORT.
        for (int i = 1; i <= rows; ++i)
            db.Execute("INSERT INTO ShuboData VALUES ('A', 'field0001.dat', '2024/05/01', ?, ?, ?)", i / 40 + 1,
                       kLine, i);
        ws.CommitTrans();
    }
    db.Close();  // the last connection's close moves the log into the main file
    created().push_back(path);
    return path;
}

// A copy of a prepared database for one side of one iteration.
std::string copyOf(const std::string& master, const std::string& name) {
    const std::string path = benchPath(name);
    // copy_file throws when the target exists, so a copy left by an earlier iteration has to be
    // cleared first, together with its log.
    removeDatabase(path);
    // Copies the main file alone. This is complete because makeDatabase closed the master, which
    // left no rows behind in a log.
    std::filesystem::copy_file(master, path);
    return path;
}

// ---- the direct side ------------------------------------------------------------

struct Direct {
    // Owned by this struct and closed by its destructor. Statements from prepare are not tracked
    // here, so callers finalize them before the struct goes out of scope; close_v2 would otherwise
    // put off the real close until the last one is gone.
    sqlite3* db = nullptr;
    explicit Direct(const std::string& path) {
        // Without SQLITE_OPEN_CREATE a wrong path fails here instead of giving a new empty
        // database. NOMUTEX drops the connection's own locking, which holds as long as one thread
        // at a time uses the connection.
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            throw std::runtime_error("open");
        exec("PRAGMA journal_mode = WAL");
        // Unlike WAL mode, which is kept in the database file, this setting belongs to the
        // connection and has to be made at each open.
        exec("PRAGMA synchronous = NORMAL");
    }
    ~Direct() { sqlite3_close_v2(db); }
    void exec(const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    }
    // The caller owns the returned statement and must finalize it. Bad SQL throws with SQLite's
    // message, so the result is not null for the statements used here.
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
        return st;
    }
};

// The text is fetched before its length, because sqlite3_column_text may convert the value and
// sqlite3_column_bytes then counts the converted form. A NULL column gives a null pointer and
// length 0, hence an empty string. The result is a copy, so it outlives the next step or reset of
// the statement.
std::string text(sqlite3_stmt* st, int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, col)));
}

// SQLITE_TRANSIENT makes SQLite take its own copy. That is needed because callers pass literals,
// which become temporary strings that are gone before the statement is stepped.
void bindText(sqlite3_stmt* st, int i, const std::string& s) {
    sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// ---- the pairing ----------------------------------------------------------------

// Runs `layer` and `direct` once per iteration, each on its own copy of `master`
// (or a fresh empty table when master is empty), and reports the ratio.
void pair(benchmark::State& state, const std::string& master, const std::function<void(const std::string&)>& layer,
          const std::function<void(const std::string&)>& direct, int items) {
    double layerTotal = 0, directTotal = 0;
    for (auto _ : state) {
        // Both copies are made before the clock starts and removed after it stops, so preparing
        // them is not measured. What a side writes does not reach the next iteration, which starts
        // from the master again.
        const std::string a = copyOf(master, "layer");
        const std::string b = copyOf(master, "direct");
        // Three readings bound the two steps: t1 ends the layer's and starts the direct one's.
        // Opening and closing the database happen inside the steps and are part of both times.
        auto t0 = Clock::now();
        layer(a);
        auto t1 = Clock::now();
        direct(b);
        auto t2 = Clock::now();
        const double l = std::chrono::duration<double>(t1 - t0).count();
        const double d = std::chrono::duration<double>(t2 - t1).count();
        layerTotal += l;
        directTotal += d;
        // The layer's time alone is handed to the library, so its time column and its choice of
        // iteration count follow the layer; the direct side appears in the counters. This needs
        // UseManualTime at each registration.
        state.SetIterationTime(l);
        removeDatabase(a);
        removeDatabase(b);
    }
    // Totals are in seconds and the counters in milliseconds per iteration: 0.5 s over 10
    // iterations gives 0.5 / 10 * 1e3 = 50.
    const double n = static_cast<double>(state.iterations());
    state.counters["layer_ms"] = layerTotal / n * 1e3;
    state.counters["direct_ms"] = directTotal / n * 1e3;
    // Taken from the sums, not as a mean of single ratios: layer times of 30 and 50 ms against 20
    // and 20 ms give 80 / 40 = 2. A direct total of zero reports 0 instead of dividing.
    state.counters["ratio"] = directTotal > 0 ? layerTotal / directTotal : 0;
    state.SetItemsProcessed(state.iterations() * items);
}

// Each master is built at the first call and kept for the process, since the library may call a
// benchmark function several times. A run filtered to some benchmarks builds just the masters they
// ask for.
const std::string& emptyMaster() {
    static const std::string p = makeDatabase("empty", 0);
    return p;
}
const std::string& smallMaster() {
    static const std::string p = makeDatabase("small", kRows);
    return p;
}
const std::string& bigMaster() {
    static const std::string p = makeDatabase("big", kBigRows);
    return p;
}

dao::Database open(const std::string& path) { return dao::DBEngine::Workspaces(0).OpenDatabase(path); }

// ---- append ---------------------------------------------------------------------

void layerAppend(const std::string& path, bool inTransaction) {
    auto& ws = dao::DBEngine::Workspaces(0);
    dao::Database db = open(path);
    // The transaction belongs to the workspace, not to the database object, and is opened before
    // the recordset so that all the appended rows fall into it.
    if (inTransaction) ws.BeginTrans();
    auto rs = db.OpenRecordset("ShuboData", dao::dbOpenTable);
    for (int i = 1; i <= kRows; ++i) {
        // One record per round: AddNew starts it, the assignments fill it and Update stores it.
        // Without Update the values would not reach the table.
        rs.AddNew();
        rs.Fields("JobId") = "A";
        rs.Fields("FilName") = "field0001.dat";
        rs.Fields("Fil観測日") = "2024/05/01";
        rs.Fields("FilPAGE") = i / 40 + 1;
        rs.Fields("FilData") = kLine;
        rs.Fields("SaveOrder") = i;
        rs.Update();
    }
    // The recordset is closed before the commit and the database last. All of this is timed, as
    // are the finalize, the COMMIT and the closing destructor on the direct side.
    rs.Close();
    if (inTransaction) ws.CommitTrans();
    db.Close();
}

void directAppend(const std::string& path, bool inTransaction) {
    Direct d(path);
    if (inTransaction) d.exec("BEGIN");
    sqlite3_stmt* st = d.prepare("INSERT INTO ShuboData (JobId, FilName, Fil観測日, FilPAGE, FilData, SaveOrder) "
                                 "VALUES (?, ?, ?, ?, ?, ?)");
    for (int i = 1; i <= kRows; ++i) {
        bindText(st, 1, "A");
        bindText(st, 2, "field0001.dat");
        bindText(st, 3, "2024/05/01");
        sqlite3_bind_int(st, 4, i / 40 + 1);
        bindText(st, 5, kLine);
        sqlite3_bind_int(st, 6, i);
        // An INSERT returns no rows, so success is SQLITE_DONE. The reset after it is required,
        // because SQLite refuses new bindings on a statement that has been stepped and not reset.
        if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(d.db));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    if (inTransaction) d.exec("COMMIT");
}

// With no transaction opened, each INSERT of the direct side commits by itself, so 10,000 commits
// weigh on the result. The next benchmark does the same work in one commit.
void BM_AppendAutocommit(benchmark::State& state) {
    pair(state, emptyMaster(), [](auto& p) { layerAppend(p, false); }, [](auto& p) { directAppend(p, false); },
         kRows);
}
BENCHMARK(BM_AppendAutocommit)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_AppendInTransaction(benchmark::State& state) {
    pair(state, emptyMaster(), [](auto& p) { layerAppend(p, true); }, [](auto& p) { directAppend(p, true); }, kRows);
}
BENCHMARK(BM_AppendInTransaction)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- walk -----------------------------------------------------------------------

void BM_WalkDynaset(benchmark::State& state) {
    pair(
        state, smallMaster(),
        [](const std::string& path) {
            dao::Database db = open(path);
            // All rows carry JobId 'A', so the filter keeps the whole table. The one index is on
            // SaveOrder and does not serve this order, so SQLite has to sort the rows on both
            // sides.
            auto rs = db.OpenRecordset(
                "SELECT * FROM ShuboData WHERE JobId = ? ORDER BY Fil観測日, FilPAGE, SaveOrder", dao::dbOpenDynaset,
                "A");
            long n = 0;
            while (!rs.IsEOF()) {
                // DoNotOptimize keeps the compiler from dropping reads whose values are not used
                // further.
                benchmark::DoNotOptimize(rs.Fields("FilData").Value());
                benchmark::DoNotOptimize(rs.Fields("SaveOrder").Value());
                ++n;
                rs.MoveNext();
            }
            // A side that stopped early would look fast, so a wrong count ends the run with an
            // exception.
            if (n != kRows) throw std::runtime_error("row count");
            rs.Close();
            db.Close();
        },
        [](const std::string& path) {
            Direct d(path);
            sqlite3_stmt* st =
                d.prepare("SELECT * FROM ShuboData WHERE JobId = ? ORDER BY Fil観測日, FilPAGE, SaveOrder");
            bindText(st, 1, "A");
            long n = 0;
            while (sqlite3_step(st) == SQLITE_ROW) {
                // Columns are counted from 0 in the order of CREATE TABLE: FilData is 4 and
                // SaveOrder is 5. A change of the table's columns must be carried over to these
                // numbers.
                benchmark::DoNotOptimize(text(st, 4));
                benchmark::DoNotOptimize(sqlite3_column_int(st, 5));
                ++n;
            }
            sqlite3_finalize(st);
            if (n != kRows) throw std::runtime_error("row count");
        },
        kRows);
}
BENCHMARK(BM_WalkDynaset)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- edit walk ------------------------------------------------------------------

void BM_EditUpdateWalk(benchmark::State& state) {
    pair(
        state, smallMaster(),
        [](const std::string& path) {
            auto& ws = dao::DBEngine::Workspaces(0);
            dao::Database db = open(path);
            ws.BeginTrans();
            auto rs = db.OpenRecordset("SELECT * FROM ShuboData WHERE JobId = ? ORDER BY SaveOrder",
                                       dao::dbOpenDynaset, "A");
            while (!rs.IsEOF()) {
                // Edit opens the current record for change, and Update must come before MoveNext,
                // because moving on drops an edit that has not been stored.
                rs.Edit();
                rs.Fields("FilPAGE") = rs.Fields("FilPAGE").Value().toLong() + 1;
                rs.Update();
                rs.MoveNext();
            }
            rs.Close();
            ws.CommitTrans();
            db.Close();
        },
        [](const std::string& path) {
            Direct d(path);
            d.exec("BEGIN");
            // The rows are read while the other statement updates the same table. That does not
            // disturb the walk, because FilPAGE is neither in the filter nor in the order or the
            // index, so no row changes its place.
            sqlite3_stmt* sel = d.prepare("SELECT rowid, * FROM ShuboData WHERE JobId = ? ORDER BY SaveOrder");
            sqlite3_stmt* upd = d.prepare("UPDATE ShuboData SET FilPAGE = ? WHERE rowid = ?");
            bindText(sel, 1, "A");
            while (sqlite3_step(sel) == SQLITE_ROW) {
                // With rowid selected first, the table's columns shift by one and FilPAGE is
                // column 4, not 3. Row 40, for example, goes from page 2 to 3.
                sqlite3_bind_int(upd, 1, sqlite3_column_int(sel, 4) + 1);
                sqlite3_bind_int64(upd, 2, sqlite3_column_int64(sel, 0));
                if (sqlite3_step(upd) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(d.db));
                sqlite3_reset(upd);
            }
            sqlite3_finalize(sel);
            sqlite3_finalize(upd);
            d.exec("COMMIT");
        },
        kRows);
}
BENCHMARK(BM_EditUpdateWalk)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- keyed look-ups -------------------------------------------------------------

void lookups(benchmark::State& state, int type) {
    // The recordset type matters to the layer's side alone; the direct side is the same for both
    // types, so their ratios can be set against each other.
    pair(
        state, smallMaster(),
        [type](const std::string& path) {
            dao::Database db = open(path);
            // Each round opens and closes a recordset of its own for one row, so the cost of
            // opening is what counts here. The direct side prepares its statement once and rebinds
            // it.
            for (int i = 1; i <= kRows; ++i) {
                auto rs = db.OpenRecordset("SELECT * FROM ShuboData WHERE SaveOrder = ?", type, i);
                if (rs.IsEOF()) throw std::runtime_error("missing row");
                benchmark::DoNotOptimize(rs.Fields("FilData").Value());
                rs.Close();
            }
            db.Close();
        },
        [](const std::string& path) {
            Direct d(path);
            sqlite3_stmt* st = d.prepare("SELECT * FROM ShuboData WHERE SaveOrder = ?");
            for (int i = 1; i <= kRows; ++i) {
                sqlite3_bind_int(st, 1, i);
                if (sqlite3_step(st) != SQLITE_ROW) throw std::runtime_error("missing row");
                benchmark::DoNotOptimize(text(st, 4));
                // The statement still stands on its row, and the reset ends that read so the next
                // key can be bound. The text was copied before, as SQLite's own pointer does not
                // survive the reset.
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
        },
        kRows);
}

void BM_KeyedLookupDynaset(benchmark::State& state) { lookups(state, dao::dbOpenDynaset); }
BENCHMARK(BM_KeyedLookupDynaset)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_KeyedLookupSnapshot(benchmark::State& state) { lookups(state, dao::dbOpenSnapshot); }
BENCHMARK(BM_KeyedLookupSnapshot)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- table-type recordsets on a large table -------------------------------------

// Opens a table-type recordset on 100,000 rows and reads the first row.
void BM_TableOpen(benchmark::State& state) {
    pair(
        state, bigMaster(),
        [](const std::string& path) {
            dao::Database db = open(path);
            // A hundred opens make one iteration, which is why 100 is passed as the item count:
            // the times are for all of them, the rate is per open.
            for (int i = 0; i < 100; ++i) {
                auto rs = db.OpenRecordset("ShuboData", dao::dbOpenTable);
                // Read without any move, as a recordset that has rows stands on the first one
                // after opening.
                benchmark::DoNotOptimize(rs.Fields("FilData").Value());
                rs.Close();
            }
            db.Close();
        },
        [](const std::string& path) {
            Direct d(path);
            for (int i = 0; i < 100; ++i) {
                // Prepared anew in each round, unlike in the other benchmarks, because preparing
                // is part of what an open costs. Rowid order is the order in which the table is
                // stored, so one step yields the first row without sorting or reading the rest.
                sqlite3_stmt* st = d.prepare("SELECT * FROM ShuboData ORDER BY rowid");
                if (sqlite3_step(st) != SQLITE_ROW) throw std::runtime_error("no row");
                benchmark::DoNotOptimize(text(st, 4));
                sqlite3_finalize(st);
            }
        },
        100);
}
BENCHMARK(BM_TableOpen)->UseManualTime()->Unit(benchmark::kMillisecond);

// Walks all 100,000 rows of a table-type recordset. Profile: the layer's extra time
// is its batches (cells kept per row, a Variant per value read) and the keyed
// statement each batch starts; SQLite's stepping and page reads are shared with the
// direct side. Both sides find the field by its name and make the text of each row;
// the lengths of the texts read are compared after the timing.
void BM_TableWalk(benchmark::State& state) {
    // Filled by the two steps through references. Each iteration overwrites them, so after pair
    // they hold the lengths from the last one.
    size_t layerChars = 0, directChars = 0;
    pair(
        state, bigMaster(),
        [&layerChars](const std::string& path) {
            dao::Database db = open(path);
            auto rs = db.OpenRecordset("ShuboData", dao::dbOpenTable);
            long n = 0;
            size_t chars = 0;
            while (!rs.IsEOF()) {
                const vb::Variant v = rs.Fields("FilData").Value();
                chars += v.str().size();
                benchmark::DoNotOptimize(v);
                ++n;
                rs.MoveNext();
            }
            if (n != kBigRows) throw std::runtime_error("row count");
            rs.Close();
            db.Close();
            layerChars = chars;
        },
        [&directChars](const std::string& path) {
            Direct d(path);
            sqlite3_stmt* st = d.prepare("SELECT * FROM ShuboData");
            // -1 means not found yet, and the loop ends at the first match. The comparison ignores
            // ASCII case; with this table it stops at column 4.
            int col = -1;
            for (int i = 0; i < sqlite3_column_count(st) && col < 0; ++i)
                if (sqlite3_stricmp(sqlite3_column_name(st, i), "FilData") == 0) col = i;
            if (col < 0) throw std::runtime_error("no such field");
            long n = 0;
            size_t chars = 0;
            while (sqlite3_step(st) == SQLITE_ROW) {
                const std::string v = text(st, col);
                chars += v.size();
                benchmark::DoNotOptimize(v);
                ++n;
            }
            sqlite3_finalize(st);
            if (n != kBigRows) throw std::runtime_error("row count");
            directChars = chars;
        },
        kBigRows);
    // Equal totals show that both sides read the same amount of text, not that each row matched. A
    // difference marks this benchmark as failed and lets the others run on.
    if (layerChars != directChars) state.SkipWithError("the two sides read different texts");
}
BENCHMARK(BM_TableWalk)->UseManualTime()->Unit(benchmark::kMillisecond);

// Opens a table-type recordset on 100,000 rows to append 100 rows.
void BM_TableOpenToAppend(benchmark::State& state) {
    constexpr int kAdd = 100;
    pair(
        state, bigMaster(),
        [](const std::string& path) {
            auto& ws = dao::DBEngine::Workspaces(0);
            dao::Database db = open(path);
            ws.BeginTrans();
            auto rs = db.OpenRecordset("ShuboData", dao::dbOpenTable);
            for (int i = 1; i <= kAdd; ++i) {
                rs.AddNew();
                // SaveOrder 1 to 100 already exists in the big master, which its index allows;
                // JobId 'B' sets the new rows apart from the old ones.
                rs.Fields("JobId") = "B";
                rs.Fields("FilData") = kLine;
                rs.Fields("SaveOrder") = i;
                rs.Update();
            }
            rs.Close();
            ws.CommitTrans();
            db.Close();
        },
        [](const std::string& path) {
            Direct d(path);
            d.exec("BEGIN");
            // The columns not named here become NULL, matching the fields that the layer's side
            // leaves unassigned.
            sqlite3_stmt* st = d.prepare("INSERT INTO ShuboData (JobId, FilData, SaveOrder) VALUES (?, ?, ?)");
            for (int i = 1; i <= kAdd; ++i) {
                bindText(st, 1, "B");
                bindText(st, 2, kLine);
                sqlite3_bind_int(st, 3, i);
                if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(d.db));
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
            d.exec("COMMIT");
        },
        kAdd);
}
BENCHMARK(BM_TableOpenToAppend)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- Execute ----------------------------------------------------------------------

void BM_ExecuteUpdateInTransaction(benchmark::State& state) {
    pair(
        state, smallMaster(),
        [](const std::string& path) {
            auto& ws = dao::DBEngine::Workspaces(0);
            dao::Database db = open(path);
            ws.BeginTrans();
            // The layer is handed the SQL text anew for each row, while the direct side keeps one
            // prepared statement. Pages run through 0 to 299, so row 299 gets 299 and row 300 gets
            // 0.
            for (int i = 1; i <= kRows; ++i)
                db.Execute("UPDATE ShuboData SET FilPAGE = ? WHERE SaveOrder = ?", i % 300, i);
            ws.CommitTrans();
            db.Close();
        },
        [](const std::string& path) {
            Direct d(path);
            d.exec("BEGIN");
            sqlite3_stmt* st = d.prepare("UPDATE ShuboData SET FilPAGE = ? WHERE SaveOrder = ?");
            for (int i = 1; i <= kRows; ++i) {
                sqlite3_bind_int(st, 1, i % 300);
                sqlite3_bind_int(st, 2, i);
                // An UPDATE that matches no row also ends with SQLITE_DONE, so this check catches
                // errors and not missing rows.
                if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(d.db));
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
            d.exec("COMMIT");
        },
        kRows);
}
BENCHMARK(BM_ExecuteUpdateInTransaction)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- copying a table between files -----------------------------------------------

void BM_CopyTableRows(benchmark::State& state) {
    pair(
        state, bigMaster(),
        [](const std::string& path) {
            // The target is copied and removed inside the step, so this work is part of the time
            // on both sides.
            const std::string target = copyOf(emptyMaster(), "copy_layer");
            if (dao::copyTableRows(path, target, "ShuboData") != kBigRows) throw std::runtime_error("row count");
            removeDatabase(target);
        },
        [](const std::string& path) {
            const std::string target = copyOf(emptyMaster(), "copy_direct");
            {
                // The inner block closes the target's connection before its files are removed.
                Direct d(target);
                // The file name is bound as a parameter, so a path with quotes in it needs no
                // escaping.
                sqlite3_stmt* st = d.prepare("ATTACH DATABASE ? AS src");
                bindText(st, 1, path);
                sqlite3_step(st);
                sqlite3_finalize(st);
                // SELECT * pairs the columns by position, which works because both tables come
                // from the same CREATE TABLE. The statement commits by itself, and it has to be
                // finished before the DETACH, which SQLite refuses inside a transaction.
                d.exec("INSERT INTO main.ShuboData SELECT * FROM src.ShuboData");
                d.exec("DETACH DATABASE src");
            }
            removeDatabase(target);
        },
        kBigRows);
}
BENCHMARK(BM_CopyTableRows)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Initialize takes the library's own flags out of argv. Anything left over is reported as
    // unknown and ends the program before a database has been built.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The masters can go once all benchmarks have run, since each iteration copies from them. The
    // list holds just those that this run built.
    for (const auto& p : created()) removeDatabase(p);
    return 0;
}
