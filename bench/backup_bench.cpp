// The backup program's text dump of a large job (10,000 benchmarks in KansokuSeikaData,
// 100,000 field-book lines in ShuboData) and its reload into an empty job database,
// each beside the same work done directly on SQLite's C API; and the whole backup run
// (dump, compaction, archive written and read back) and restore run (archive unpacked,
// dump reloaded into a staged copy, put in place) beside the same steps done directly.
//
// The direct ways do the work the program must do, no less: the dump is the same file
// (every table in the program's order, Shift-JIS, the lengths line, Null and the empty text
// written as words, a text that code page 932 cannot carry exactly found and written escaped),
// written under a temporary name, synced and renamed, with its folder synced; the reload
// reads that file (decoding Shift-JIS, undoing escapes) rather than copying rows from the
// source database, checks each text against its column's size and commits one transaction
// per table; the restore unpacks the archive, reads the dump once for its job check, copies
// the live database to a staged one through the engine, clears it, reloads the dump, compacts
// it, moves the job folder's other files aside for the staged ones and writes the staged pages
// into the live database through a connection that holds it whole (as the suite must: a
// database another program may open is never renamed over nor copied by plain file calls). Each pair checks once, untimed, that both ways made the same dump or the same rows.
//
// Each pair reports layer_ms, direct_ms and their ratio (bench/SideBySide.h). The reload and
// the restore are waits of half a second and more, and so are their direct ways: the time is
// the work itself, decoding and inserting the dump's 110,000 rows with their checks,
// compacting the database and syncing each file before its rename, which no way of doing the
// same restore can leave out. RAVO_BENCH_KEEP=1 keeps the bench's files (in the temporary
// folder, ravo_backup_bench_<process>) to compare what the program wrote.

#include "SideBySide.h"
#include "backup/core/Dump.h"
#include "backup/core/Runs.h"
#include "lha/Lha.h"
#include "schema/Schema.h"
#include "vb/Sjis.h"
#include "vb/Unicode.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kBenchmarks = 10000;
constexpr int kLines = 100000;

fs::path benchDir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("ravo_backup_bench_" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

void removeDatabase(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
}

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err);
        sqlite3_free(err);
    }
}

void syncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// An empty job database made from the schema.
std::string emptyJob(const char* name) {
    const std::string path = (benchDir() / name).string();
    removeDatabase(path);
    schema::createMaster(path);
    return path;
}

// The large job, made once.
const std::string& largeJob() {
    static const std::string path = [] {
        const std::string p = emptyJob("job.mdb");
        sqlite3* db = nullptr;
        sqlite3_open(p.c_str(), &db);
        exec(db, "BEGIN");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO KansokuSeikaData (JobId, 事業番号, 路線番号, SaveOrder, DataKubun, 図, 都道府県, "
                           "標石番号, 観測年月日, 距離, 往観側比高, 復観側比高, 標高, 中数, 変更名) "
                           "VALUES ('A', '1234567', ?1, ?2, '0', '東京', '東京都', ?3, '20240501', '1.234', "
                           "'+0.12345', '-0.12346', ?4, '0.12345', '再設')",
                           -1, &st, nullptr);
        for (int i = 1; i <= kBenchmarks; ++i) {
            // Appended, not concatenated to a literal: GCC 12 warns falsely (-Wrestrict) on the latter here.
            const std::string route = std::string("R").append(std::to_string(i / 100));
            const std::string bench = std::string("BM").append(std::to_string(i));
            sqlite3_bind_text(st, 1, route.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 2, i % 100 + 1);
            sqlite3_bind_text(st, 3, bench.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, std::to_string(10.0 + i * 0.0001).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db,
                           "INSERT INTO ShuboData (JobId, FilName, Fil観測日, FilPAGE, FilData, SaveOrder) "
                           "VALUES ('A', 'field0001.dat', '2024/05/01', ?1, ?2, ?3)",
                           -1, &st, nullptr);
        const std::string line = " 0012  BM-12F   1.23456   12.3456  23.4  0.000123  後視  前視 ";
        for (int i = 1; i <= kLines; ++i) {
            sqlite3_bind_int(st, 1, i / 40 + 1);
            sqlite3_bind_text(st, 2, line.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(st, 3, i);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        exec(db, "COMMIT");
        sqlite3_close(db);
        syncFile(p);
        return p;
    }();
    return path;
}


// ---- The direct ways ----

// Bytes written under a temporary name beside the file, synced, renamed into place, and the
// folder synced, as the program replaces every file it writes.
void replaceDirect(const std::string& path, const std::string& bytes) {
    const std::string temp = path + ".direct.tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fflush(f);
    ::fsync(::fileno(f));
    std::fclose(f);
    std::rename(temp.c_str(), path.c_str());
    syncFile(fs::path(path).parent_path().string());
}

std::vector<std::string> userTables(sqlite3* db) {
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' AND "
                       "name NOT LIKE 'MSys%' AND name NOT LIKE 'ravo%' ORDER BY name COLLATE NOCASE",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

// A value's Shift-JIS bytes, escaped where code page 932 does not carry it back exactly.
void appendDirectValue(std::string& dat, std::string& inf, const unsigned char* t, int bytes) {
    const size_t before = dat.size();
    if (!t) {
        dat += "Null";
    } else if (bytes == 0) {
        dat += "Space(0)";
    } else {
        const std::string_view text(reinterpret_cast<const char*>(t), static_cast<size_t>(bytes));
        bool ascii = true;
        for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80 && c != '\r' && c != '\n';
        if (ascii && text != "Null" && text != "Space(0)") {
            dat += text;
        } else {
            // Each character looked up once in a table of the codes that convert there and back.
            static const std::vector<int> codes = [] {
                std::vector<int> v(0x10000, -1);
                for (char32_t cp = 0; cp < 0x10000; ++cp)
                    if (const int code = vb::sjisCode(cp); code >= 0 && vb::sjisChar(code) == cp) v[cp] = code;
                return v;
            }();
            std::string sjis;
            bool exact = text != "Null" && text != "Space(0)";
            for (char32_t cp : vb::toCodePoints(text)) {
                const int code = cp < 0x10000 && cp != U'\r' && cp != U'\n' ? codes[cp] : -1;
                if (code < 0) {
                    exact = false;
                    break;
                }
                if (code > 0xFF) sjis += static_cast<char>(code >> 8);
                sjis += static_cast<char>(code & 0xFF);
            }
            if (exact) {
                dat += sjis;
            } else {
                inf += 'S';
                std::string escaped;
                for (char32_t cp : vb::toCodePoints(text)) {
                    const int code = vb::sjisCode(cp);
                    if (cp == U'\\') escaped += "\\\\";
                    else if (cp == U'\r') escaped += "\\r";
                    else if (cp == U'\n') escaped += "\\n";
                    else if (code < 0 || vb::sjisChar(code) != cp) {
                        char buf[16];
                        std::snprintf(buf, sizeof buf, "\\u{%X}", static_cast<unsigned>(cp));
                        escaped += buf;
                    }
                    else vb::appendUtf8(escaped, cp);
                }
                dat += vb::toSjis(escaped);
            }
        }
    }
    inf += std::to_string(dat.size() - before);
    inf += ',';
}

// Every table of the database written as the dump's lines straight from SQLite.
void dumpDirect(const std::string& dbPath, const std::string& out) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::string bytes = "BackUpRestoreVer 4.0 " + vb::toSjis("保存時刻 = 2024/05/01 12:00:00") +
                        "\r\nBackUpRestoreVer 4.0 MEMO =bench\r\n";
    std::string inf, dat;
    for (const std::string& table : userTables(db)) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\"").c_str(), -1, &st, nullptr);
        const int n = sqlite3_column_count(st);
        bytes += vb::toSjis("Tbl:" + table + ",") + "\r\n";
        std::string fld = "Fld:";
        for (int i = 0; i < n; ++i) fld += std::string(sqlite3_column_name(st, i)) + ",";
        bytes += vb::toSjis(fld) + "\r\n";
        while (sqlite3_step(st) == SQLITE_ROW) {
            inf.assign("Inf:");
            dat.assign("Dat:");
            for (int i = 0; i < n; ++i) {
                const unsigned char* t = sqlite3_column_text(st, i);
                appendDirectValue(dat, inf, t, sqlite3_column_bytes(st, i));
            }
            bytes += inf;
            bytes += "\r\n";
            bytes += dat;
            bytes += "\r\n";
        }
        sqlite3_finalize(st);
        bytes += "End:\r\n";
    }
    sqlite3_close(db);
    replaceDirect(out, bytes);
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The line of the bytes at pos, without its CR LF; pos moves past it.
std::string_view nextLine(const std::string& bytes, size_t& pos) {
    size_t end = bytes.find("\r\n", pos);
    if (end == std::string::npos) end = bytes.size();
    const std::string_view line(bytes.data() + pos, end - pos);
    pos = end + 2;
    return line;
}

// The dump's rows inserted with prepared statements, one transaction per table, each text
// decoded from Shift-JIS, its escapes undone and its length checked against its column's.
// Gives the number of rows added.
long reloadDirect(const std::string& dumpPath, sqlite3* db) {
    const std::string bytes = readAll(dumpPath);
    long rows = 0;
    sqlite3_stmt* ins = nullptr;
    std::vector<long> sizes;  // text size of each dump column, 0 where unlimited
    std::vector<std::pair<size_t, bool>> lengths;
    size_t pos = 0;
    while (pos < bytes.size()) {
        const std::string_view line = nextLine(bytes, pos);
        if (line.size() < 4) continue;
        const std::string_view kind = line.substr(0, 3), payload = line.substr(4);
        if (kind == "Tbl") {
            const std::string table = vb::fromSjis(payload.substr(0, payload.find(',')));
            // The table's columns of the dump's "Fld:" line follow.
            std::string names = vb::fromSjis(nextLine(bytes, pos).substr(4));
            std::vector<std::string> cols;
            for (size_t a = 0, b; (b = names.find(',', a)) != std::string::npos; a = b + 1) cols.push_back(names.substr(a, b - a));
            sizes.assign(cols.size(), 0);
            sqlite3_stmt* info = nullptr;
            sqlite3_prepare_v2(db, ("PRAGMA table_info(\"" + table + "\")").c_str(), -1, &info, nullptr);
            while (sqlite3_step(info) == SQLITE_ROW) {
                const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
                const char* decl = reinterpret_cast<const char*>(sqlite3_column_text(info, 2));
                const char* open = decl ? std::strchr(decl, '(') : nullptr;
                for (size_t j = 0; j < cols.size(); ++j)
                    if (cols[j] == name && open) sizes[j] = std::atol(open + 1);
            }
            sqlite3_finalize(info);
            std::string sql = "INSERT INTO \"" + table + "\" (", marks;
            for (size_t j = 0; j < cols.size(); ++j) {
                sql += (j ? ",\"" : "\"") + cols[j] + "\"";
                marks += j ? ",?" : "?";
            }
            sqlite3_prepare_v2(db, (sql + ") VALUES (" + marks + ")").c_str(), -1, &ins, nullptr);
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        } else if (kind == "Inf") {
            lengths.clear();
            size_t n = 0;
            bool escaped = false;
            for (char c : payload) {
                if (c == 'S') escaped = true;
                else if (c == ',') {
                    lengths.push_back({n, escaped});
                    n = 0;
                    escaped = false;
                } else n = n * 10 + static_cast<size_t>(c - '0');
            }
        } else if (kind == "Dat") {
            size_t at = 0;
            for (size_t j = 0; j < lengths.size(); ++j) {
                const std::string_view piece = payload.substr(at, lengths[j].first);
                at += lengths[j].first;
                const int index = static_cast<int>(j) + 1;
                if (!lengths[j].second && piece == "Null") {
                    sqlite3_bind_null(ins, index);
                    continue;
                }
                std::string text = piece == "Space(0)" && !lengths[j].second ? std::string() : vb::fromSjis(piece);
                if (lengths[j].second) text = backup::unescapeDumpText(text);
                if (sizes[j] > 0) {
                    long chars = 0;
                    for (char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
                    if (chars > sizes[j]) std::abort();
                }
                sqlite3_bind_text(ins, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            }
            if (sqlite3_step(ins) == SQLITE_DONE) ++rows;
            sqlite3_reset(ins);
        } else if (kind == "End") {
            sqlite3_finalize(ins);
            ins = nullptr;
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
    }
    return rows;
}


// The database checked in, compacted into a new file, kept as the previous copy, and the
// compacted file copied into its place under a temporary name, synced and renamed.
// A copy of the database at `from` written to the new file `to` through SQLite's backup
// interface (a database that a program may have open is read only through the engine).
void backupFileDirect(sqlite3* from, const std::string& to) {
    removeDatabase(to);
    sqlite3* dst = nullptr;
    sqlite3_open(to.c_str(), &dst);
    exec(dst, "PRAGMA journal_mode=OFF");
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", from, "main");
    sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    sqlite3_close(dst);
    syncFile(to);
}

// The live database's pages replaced by those of the file `staged`, through a connection that
// holds the live database whole (the backup interface into it, in one transaction).
void writeIntoLiveDirect(const std::string& live, const std::string& staged) {
    sqlite3* db = nullptr;
    sqlite3_open(live.c_str(), &db);
    exec(db, "PRAGMA locking_mode=EXCLUSIVE");
    exec(db, "BEGIN EXCLUSIVE");
    exec(db, "COMMIT");
    sqlite3* from = nullptr;
    sqlite3_open(staged.c_str(), &from);
    sqlite3_backup* b = sqlite3_backup_init(db, "main", from, "main");
    sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    sqlite3_close(from);
    sqlite3_close(db);
}

// The compaction: a compacted copy written beside, the database as it was copied through the
// engine, and the compacted pages written into the held database.
void compactDirect(const std::string& dbPath, const std::string& appDir) {
    const std::string compacted = appDir + "BkrstNEW.MDB", previous = appDir + "Bkrst.MDB";
    removeDatabase(compacted);
    removeDatabase(previous);
    sqlite3* db = nullptr;
    sqlite3_open(dbPath.c_str(), &db);
    exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, compacted.c_str(), -1, SQLITE_STATIC);
    sqlite3_step(st);
    sqlite3_finalize(st);
    backupFileDirect(db, previous);
    sqlite3_close(db);
    writeIntoLiveDirect(dbPath, compacted);
}

// The JobId values of the dump's rows, as a restore checks them before it clears anything.
long dumpJobIds(const std::string& dumpPath, const std::string& jobId) {
    const std::string bytes = readAll(dumpPath);
    long others = 0;
    int column = -1;
    std::vector<size_t> lengths;
    size_t pos = 0;
    while (pos < bytes.size()) {
        const std::string_view line = nextLine(bytes, pos);
        if (line.size() < 4) continue;
        const std::string_view kind = line.substr(0, 3), payload = line.substr(4);
        if (kind == "Fld") {
            column = -1;
            int j = 0;
            for (size_t a = 0, b; (b = payload.find(',', a)) != std::string_view::npos; a = b + 1, ++j)
                if (payload.substr(a, b - a) == "JobId") column = j;
        } else if (kind == "Inf") {
            lengths.clear();
            size_t n = 0;
            for (char c : payload) {
                if (c == ',') {
                    lengths.push_back(n);
                    n = 0;
                } else if (c != 'S') n = n * 10 + static_cast<size_t>(c - '0');
            }
        } else if (kind == "Dat" && column >= 0) {
            size_t at = 0;
            for (int j = 0; j < column; ++j) at += lengths[static_cast<size_t>(j)];
            if (vb::fromSjis(payload.substr(at, lengths[static_cast<size_t>(column)])) != jobId) ++others;
        }
    }
    return others;
}

const std::string& dumpFile() {
    static const std::string path = [] {
        const std::string p = (benchDir() / "DB.txt").string();
        backup::DumpDataBase(largeJob(), p, "2024/05/01 12:00:00", "bench");
        return p;
    }();
    return path;
}

// Every row of each user table of two databases, compared: whether they hold the same rows.
bool sameRows(const std::string& a, const std::string& b) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(a.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS other", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, b.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
    bool same = true;
    for (const std::string& table : userTables(db)) {
        const std::string t = "\"" + table + "\"";
        const std::string sql = "SELECT (SELECT count(*) FROM main." + t + ") - (SELECT count(*) FROM other." + t +
                                "), (SELECT count(*) FROM (SELECT * FROM main." + t + " EXCEPT SELECT * FROM other." + t +
                                ")), (SELECT count(*) FROM (SELECT * FROM other." + t + " EXCEPT SELECT * FROM main." + t +
                                "))";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK || sqlite3_step(st) != SQLITE_ROW ||
            sqlite3_column_int(st, 0) != 0 || sqlite3_column_int(st, 1) != 0 || sqlite3_column_int(st, 2) != 0)
            same = false;
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return same;
}

// Each pair runs both ways in every iteration, taking turns at going first (bench/SideBySide.h):
// a run takes 0.1 to 1 s and syncs files of 10 to 15 MB, and the disk and processors of the
// shared machine are loaded differently from one second to the next. Both ways run once
// before the timing (and are checked then to have made the same result): what only the
// first run in a process pays (the code page tables, the files read into the cache) and the
// write-back of the job made for the bench are paid by neither.

void BM_DumpJob(benchmark::State& state) {
    const std::string program = (benchDir() / "dump_out.txt").string();
    const std::string direct = (benchDir() / "direct_out.txt").string();
    const std::string& job = largeJob();
    const auto programWay = [&] {
        if (!backup::DumpDataBase(job, program, "2024/05/01 12:00:00", "bench").ok) state.SkipWithError("dump failed");
    };
    const auto directWay = [&] { dumpDirect(job, direct); };
    programWay();
    directWay();
    if (readAll(program) != readAll(direct)) {
        state.SkipWithError("the direct dump differs from the program's");
        return;
    }
    bench::sideBySide(state, programWay, directWay);
    state.SetItemsProcessed(state.iterations() * (kBenchmarks + kLines));
}
BENCHMARK(BM_DumpJob)->Unit(benchmark::kMillisecond)->Iterations(8);

// The same dump read and its rows inserted with prepared statements, one transaction per table.
void BM_ReloadJob(benchmark::State& state) {
    const std::string& dump = dumpFile();
    std::string program, direct;
    const auto programSetUp = [&] { program = emptyJob("reload.mdb"); };
    const auto directSetUp = [&] { direct = emptyJob("direct.mdb"); };
    const auto programWay = [&] {
        if (backup::LoadDataBase(dump, program).rows != kBenchmarks + kLines) state.SkipWithError("reload lost rows");
    };
    const auto directWay = [&] {
        sqlite3* db = nullptr;
        sqlite3_open(direct.c_str(), &db);
        exec(db, "PRAGMA journal_mode=WAL");
        exec(db, "PRAGMA synchronous=NORMAL");
        if (reloadDirect(dump, db) != kBenchmarks + kLines) state.SkipWithError("direct reload lost rows");
        sqlite3_close(db);
    };
    programSetUp();
    programWay();
    directSetUp();
    directWay();
    if (!sameRows(program, direct)) {
        state.SkipWithError("the direct reload differs from the program's");
        return;
    }
    bench::sideBySide(state, programWay, directWay, programSetUp, directSetUp);
    state.SetItemsProcessed(state.iterations() * (kBenchmarks + kLines));
}
BENCHMARK(BM_ReloadJob)->Unit(benchmark::kMillisecond)->Iterations(8);

// ---- The runs ----

// A program folder holding the large job as job A.
const std::string& programFolder() {
    static const std::string dir = [] {
        const fs::path d = benchDir() / "prog";
        fs::create_directories(d / "A" / "bin_data");
        fs::create_directories(d / "map_data");
        fs::copy_file(largeJob(), d / "A" / "RAVOBASE.mdb", fs::copy_options::overwrite_existing);
        syncFile((d / "A" / "RAVOBASE.mdb").string());
        std::FILE* f = std::fopen((d / "JobData.txt").c_str(), "wb");
        std::fputs("A,bench,bench,1\r\n", f);
        std::fclose(f);
        return d.string() + "/";
    }();
    return dir;
}

// A program folder of its own for the direct backup and restore, holding the large job as job A.
const std::string& directFolder() {
    static const std::string dir = [] {
        const fs::path d = benchDir() / "direct_prog";
        fs::create_directories(d / "A" / "bin_data");
        fs::copy_file(largeJob(), d / "A" / "RAVOBASE.mdb", fs::copy_options::overwrite_existing);
        syncFile((d / "A" / "RAVOBASE.mdb").string());
        return d.string() + "/";
    }();
    return dir;
}

const std::string& backupArchive() {
    static const std::string path = [] {
        const std::string p = (benchDir() / "backup.lzh").string();
        backup::backupRun({programFolder(), "A", p, "2024/05/01 12:00:00", "bench", false, false}, {});
        return p;
    }();
    return path;
}

// The dump written directly, the database compacted into place, the flag file written and
// both packed into an archive that is read back and compared.
void directBackup(const std::string& folder, const std::string& dest) {
    const std::string dump = folder + "A/DB.txt", flag = folder + "NewBackupSysFlg.txt";
    dumpDirect(folder + "A/RAVOBASE.mdb", dump);
    compactDirect(folder + "A/RAVOBASE.mdb", folder);
    replaceDirect(flag, "A\r\n");
    const std::vector<lha::Member> members = {{"NewBackupSysFlg.txt", flag},
                                              {"A/DB.txt", dump},
                                              {"A/bin_data", folder + "A/bin_data"}};
    lha::writeArchive(dest, members);
    lha::verifyArchive(dest, members);
    fs::remove(flag);
    fs::remove(dump);
}

void BM_BackupRun(benchmark::State& state) {
    const std::string program = (benchDir() / "run.lzh").string();
    const std::string direct = (benchDir() / "direct_backup.lzh").string();
    const std::string& folder = programFolder();
    const std::string& directSide = directFolder();
    const auto programWay = [&] {
        if (!backup::backupRun({folder, "A", program, "2024/05/01 12:00:00", "bench", false, false}, {}).ok)
            state.SkipWithError("backup failed");
    };
    const auto directWay = [&] { directBackup(directSide, direct); };
    programWay();
    directWay();
    bench::sideBySide(state, programWay, directWay);
    state.SetItemsProcessed(state.iterations() * (kBenchmarks + kLines));
}
BENCHMARK(BM_BackupRun)->Unit(benchmark::kMillisecond)->Iterations(4);

// The archive unpacked, its dump checked for the job, the live database copied to a staged
// folder, cleared, refilled from the dump and compacted, and the staged folder renamed into
// place of the job's, the old one removed.
void directRestore(const std::string& archive, const std::string& folder) {
    const std::string unpack = folder + ".unpack", staged = folder + "A.restoring";
    const fs::path old = folder + "A.old";
    fs::remove_all(unpack);
    lha::listArchive(archive);
    lha::extractArchive(archive, unpack);
    if (readAll(unpack + "/NewBackupSysFlg.txt").rfind("A\r\n", 0) != 0) std::abort();
    if (dumpJobIds(unpack + "/A/DB.txt", "A") != 0) std::abort();
    replaceDirect(folder + "journal", "prepare");
    fs::remove_all(staged);
    fs::copy(unpack + "/A", staged, fs::copy_options::recursive);
    sqlite3* db = nullptr;
    sqlite3_open((folder + "A/RAVOBASE.mdb").c_str(), &db);
    backupFileDirect(db, staged + "/RAVOBASE.mdb");
    sqlite3_close(db);
    sqlite3_open((staged + "/RAVOBASE.mdb").c_str(), &db);
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=NORMAL");
    exec(db, "BEGIN");
    for (const std::string& table : userTables(db)) exec(db, ("DELETE FROM \"" + table + "\"").c_str());
    exec(db, "COMMIT");
    if (reloadDirect(staged + "/DB.txt", db) != kBenchmarks + kLines) std::abort();
    sqlite3_close(db);
    compactDirect(staged + "/RAVOBASE.mdb", folder);
    fs::remove(staged + "/DB.txt");
    replaceDirect(folder + "journal", "commit");
    // The job folder's files go aside and the staged ones take their place; the database
    // keeps its file and takes the staged pages through the engine.
    fs::create_directories(old);
    for (const auto& e : fs::directory_iterator(folder + "A"))
        if (e.path().filename().string().rfind("RAVOBASE.mdb", 0) != 0) fs::rename(e.path(), old / e.path().filename());
    for (const auto& e : fs::directory_iterator(staged))
        if (e.path().filename().string().rfind("RAVOBASE.mdb", 0) != 0)
            fs::rename(e.path(), fs::path(folder + "A") / e.path().filename());
    syncFile(folder + "A");
    writeIntoLiveDirect(folder + "A/RAVOBASE.mdb", staged + "/RAVOBASE.mdb");
    fs::remove_all(old);
    fs::remove_all(staged);
    fs::remove_all(unpack);
    fs::remove(folder + "journal");
}

void BM_RestoreRun(benchmark::State& state) {
    const std::string& archive = backupArchive();
    const std::string& folder = programFolder();
    const std::string& directSide = directFolder();
    const auto programWay = [&] {
        if (!backup::restoreRun({folder, "A", archive}, {}, {}).ok) state.SkipWithError("restore failed");
    };
    const auto directWay = [&] { directRestore(archive, directSide); };
    programWay();
    directWay();
    if (!sameRows(folder + "A/RAVOBASE.mdb", directSide + "A/RAVOBASE.mdb")) {
        state.SkipWithError("the direct restore differs from the program's");
        return;
    }
    bench::sideBySide(state, programWay, directWay);
    state.SetItemsProcessed(state.iterations() * (kBenchmarks + kLines));
}
BENCHMARK(BM_RestoreRun)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The bench's files (some 150 MB) go with it, unless RAVO_BENCH_KEEP asks to keep them
    // (to compare what the program wrote).
    std::error_code ec;
    if (!std::getenv("RAVO_BENCH_KEEP")) fs::remove_all(benchDir(), ec);
    return 0;
}
