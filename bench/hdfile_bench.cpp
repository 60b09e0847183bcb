// ws.txt of a job with 10,000 benchmark rows: the export writer (database layer, pictures
// that refuse to cut, Shift-JIS, write-then-rename) beside the most direct way of writing the
// same records (SQLite's C API, snprintf, iconv, one fwrite, fsync, rename), which reads the
// same columns and makes the same checks as the writer (see writeDirect). Both read the same
// database file. BM_WsTxtOf10000Benchmarks times the writer alone, BM_WsTxtOf10000BenchmarksDirect
// the direct way alone, and BM_WsTxtOf10000BenchmarksSideBySide both in each iteration with
// the counters layer_ms, direct_ms and ratio (see FileBench.h).

#include "FileBench.h"

#include "hdfile/core/WsFile.h"
#include "schema/Schema.h"

#include "dao/Dao.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// The benchmark names spell out this count, so changing it here would leave them wrong. The fill
// loop cycles through four kinds, giving 2,500 rows each.
constexpr int kBenchmarks = 10000;

std::string tempPath(const std::string& name) { return filebench::tempPath("ravo_hdbench_", name); }

// The static's initializer builds the database on the first call and later calls only return its
// path, so every benchmark reads the same rows. The cleanup passed in main calls this too, and
// would build the file first if nothing had done so.
const std::string& jobDatabase() {
    static const std::string path = [] {
        const std::string p = tempPath("job.mdb");
        filebench::removeDatabase(p);
        schema::createMaster(p);
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(p);
        auto& ws = dao::DBEngine::Workspaces(0);
        // One transaction around all the inserts spares a commit for each of the 10,000 rows.
        ws.BeginTrans();
        db.Execute("INSERT INTO ComJigyoBangoMst (JobId, 地区名, 事業番号) VALUES ('A', '東地区', '1 415101')");
        db.Execute("INSERT INTO ComRosenBangoMst (JobId, 路線_分類番号, 路線番号) VALUES ('A', '1', '1 0012  ')");
        db.Execute("INSERT INTO ComKansokushameiMst (JobId, 観測者名_分類番号, 観測者名) VALUES ('A', '1', '山田')");
        for (int i = 1; i <= kBenchmarks; ++i) {
            // Every 50th row gets a blank date, which writeDirect takes as a closing record.
            // Multiples of 50 are even, so the 200 closing rows fall only in kinds "0" and "1".
            const bool closing = i % 50 == 0;
            const char* kinds[] = {"0", "2", "1", "3"};
            db.Execute("INSERT INTO EditTextData VALUES (?, 'A', '1 415101', ?, '1', '1', '1', ?, '1', ?, ?, '12', ?, ?, "
                       "'23.4', ' ', ?, 'L0')",
                       i, "1 00" + std::to_string(10 + i % 7) + "  ", closing ? std::string(" ") : "2019/06/01",
                       std::to_string(100000 + i), 1234.5 + i % 10, 1.23456 + i * 0.001, -1.23454 - i * 0.001,
                       kinds[i % 4]);
        }
        for (int i = 1; i <= 100; ++i)
            db.Execute("INSERT INTO Rireki VALUES ('A', ?, '1', ?, 5, 4, '010203', 12.5, 12.6, 35, 41, 12.3456, 139, "
                       "45, 1.5, 979799.12, 'L0', 4)",
                       i, std::to_string(200000 + i));
        ws.CommitTrans();
        db.Close();
        return p;
    }();
    return path;
}

// A result column as text with its blanks trimmed; Null and blanks read empty.
std::string trimmed(sqlite3_stmt* st, int c) {
    // SQLite owns this text and may drop it at the next step, so the function returns a copy.
    const unsigned char* t = sqlite3_column_text(st, c);
    if (!t) return {};
    std::string_view v(reinterpret_cast<const char*>(t));
    const std::size_t a = v.find_first_not_of(' ');
    if (a == std::string_view::npos) return {};
    return std::string(v.substr(a, v.find_last_not_of(' ') - a + 1));
}

// The month is tested before it indexes the table, since && stops at the first failure. 2000 is a
// leap year by the 400 rule, 1900 is not.
bool calendarDate(int y, int m, int d) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m >= 1 && m <= 12 && d >= 1 && d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

// The date field of a record: era code, era year, month, day; empty when the date is no
// calendar date "yyyy/mm/dd" of 1900 to 2099.
std::string eraField(const std::string& date) {
    // The eras stand in order of their first day, which the search below relies on. Each base is
    // the year before the era's year 1, so subtracting it gives the era year.
    static const struct {
        const char* first;
        char code;
        int base;
    } eras[] = {{"1868/01/01", '1', 1867}, {"1912/07/30", '2', 1911}, {"1926/12/25", '3', 1925},
                {"1989/01/08", '4', 1988}, {"2019/05/01", '5', 2018}};
    int y = 0, m = 0, d = 0;
    if (date.size() != 10 || std::sscanf(date.c_str(), "%4d/%2d/%2d", &y, &m, &d) != 3 || y < 1900 || y > 2099 ||
        !calendarDate(y, m, d))
        return {};
    // Zero-padded dates compare correctly as text, so the walk goes back from the latest era to
    // the first one that has begun. 2019/06/01 stays at the last entry and gives "5010601";
    // 2019/04/30 steps back once and gives "4310430".
    int k = 4;
    while (k > 0 && date < eras[k].first) --k;
    char out[48];
    std::snprintf(out, sizeof out, "%c%02d%02d%02d", eras[k].code, (y - eras[k].base) % 100, m, d);
    return out;
}

// Appends a number in a field of `width` characters; false when it does not fit.
bool field(std::string& line, const char* format, double v, int width) {
    char buf[64];
    // snprintf returns the length the whole number needs, even when the buffer cuts it off, so an
    // oversized value is caught here before anything is appended to the line.
    const int n = std::snprintf(buf, sizeof buf, format, v);
    if (n < 0 || n > width) return false;
    line.append(static_cast<std::size_t>(width - n), ' ');
    line.append(buf, static_cast<std::size_t>(n));
    return true;
}

// The same file written the most direct way, doing the writer's work: the master lines
// from their tables, every row of each exported kind with the columns a record takes
// (texts trimmed, the benchmark number of a Null row repeated, the date turned into its
// era, each number checked against its field's width), the history rows, the whole text
// converted to Shift-JIS with iconv, written to a temporary file, synced and renamed.
bool writeDirect(const std::string& dbPath, const std::string& out) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::string text;
    sqlite3_stmt* st = nullptr;
    // Runs one master query and writes a line per row, values parted by blanks. Texts go out as
    // stored, padding included, unlike the trimmed columns of the records below. The statement is
    // finalized each time, which frees st for the next query.
    auto lines = [&](const char* sql, int columns) {
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                if (c) text += ' ';
                const unsigned char* t = sqlite3_column_text(st, c);
                text += t ? reinterpret_cast<const char*>(t) : " ";
            }
            text += "\r\n";
        }
        sqlite3_finalize(st);
    };
    lines("SELECT DISTINCT 地区名 FROM ComJigyoBangoMst WHERE JobId = 'A'", 1);
    lines("SELECT 事業番号 FROM ComJigyoBangoMst WHERE JobId = 'A' ORDER BY 事業番号", 1);
    lines("SELECT DISTINCT 路線番号 FROM ComRosenBangoMst WHERE JobId = 'A' ORDER BY 路線番号", 1);
    lines("SELECT DISTINCT 観測者名_分類番号, 観測者名 FROM ComKansokushameiMst WHERE JobId = 'A' ORDER BY 1, 2", 2);
    lines("SELECT DISTINCT 使用機械名_分類番号, 使用機械名, 使用機械番号 FROM ComShiyouKIkaimeiMst WHERE JobId = 'A' "
          "ORDER BY 1", 3);
    lines("SELECT DISTINCT 使用標尺名_分類番号, 使用標尺名, A標尺番号, B標尺番号, 膨張定数, 膨張係数 "
          "FROM ComShiyouHyoushakuMeiMst WHERE JobId = 'A' ORDER BY 1", 6);
    text += "HIKO\r\n";
    // Prepared once and run four times with another DataKubun. RECNO is selected last and only
    // sorts; the record uses columns 0 to 14.
    sqlite3_prepare_v2(db,
                       "SELECT 事業番号, 路線番号, 観測者, 使用測器, 使用標尺, 観測日, 水準点等級, 水準点, 距離, 往復点数, "
                       "比高Ⅰ, 比高Ⅱ, 温度, 新旧区分, 水準点種別, RECNO FROM EditTextData "
                       "WHERE JobId = 'A' AND 事業番号 = '1 415101' AND DataKubun = ? ORDER BY 路線番号, RECNO",
                       -1, &st, nullptr);
    bool ok = true;
    // Both values carry over from row to row, and from one kind to the next: closing rows repeat
    // the last date, Null numbers the last number.
    std::string lastDate, lastNumber = "0000000000";
    for (const char* kind : {"0", "2", "1", "3"}) {
        sqlite3_bind_text(st, 1, kind, -1, SQLITE_STATIC);
        // The first record that fails a check ends this loop and keeps the remaining kinds from
        // being read.
        while (ok && sqlite3_step(st) == SQLITE_ROW) {
            std::string f[15];
            for (int c = 0; c < 15; ++c) f[c] = trimmed(st, c);
            std::string line;
            // A full record is 79 bytes with its line end, so it fits without growing the string.
            line.reserve(80);
            // The first two codes are cut to their first character, the next three to their last:
            // "1 415101" becomes "1".
            for (int c : {0, 1}) line += (f[c].empty() ? std::string(" ") : f[c].substr(0, 1)) + " ";
            for (int c : {2, 3, 4}) line += (f[c].empty() ? std::string(" ") : f[c].substr(f[c].size() - 1)) + " ";
            const bool closing = f[5].empty();
            if (!closing) lastDate = eraField(f[5]);
            // A blank date is allowed and marks a closing row, but a date that is present and
            // cannot be turned into an era fails the file.
            ok = ok && (closing || !lastDate.empty());
            line += lastDate + " ";
            const std::string kindText = f[14] + f[6];
            ok = ok && kindText.size() <= 3;
            // Right-aligned in three columns; "L0" and grade "1" fill it as "L01". The min keeps
            // the unsigned subtraction from wrapping when the text is too long.
            line += std::string(3 - std::min<std::size_t>(3, kindText.size()), ' ') + kindText;
            // Kind "0" takes its own number even when it is Null, which gives ten zeros. The other
            // kinds repeat the previous number for a Null.
            if (kind[0] == '0' || sqlite3_column_type(st, 7) != SQLITE_NULL) {
                ok = ok && f[7].size() <= 10;
                lastNumber = std::string(10 - std::min<std::size_t>(10, f[7].size()), '0') + f[7];
            }
            line += lastNumber + " ";
            const double h1 = sqlite3_column_double(st, 10), h2 = sqlite3_column_double(st, 11);
            if (closing) {
                // The nines fill the same 38 columns as the measured values in the other branch.
                // Only the signs of the two heights come from the row.
                line += std::string("99999 9999 ") + (h1 < 0 ? "-" : " ") + "9999.9999 " + (h2 < 0 ? "-" : " ") +
                        "9999.9999  99.9";
            } else {
                // std::round takes halves away from zero, while printf rounds an exact half to
                // even: 1234.5 must become 01235, not 01234.
                ok = ok && field(line, "%05.0f", std::round(sqlite3_column_double(st, 8)), 5);
                line += ' ';
                ok = ok && field(line, "%.0f", std::atof(f[9].c_str()), 4);
                line += ' ';
                for (double h : {h1, h2}) {
                    // The sign has a column of its own, so the absolute value is formatted:
                    // -1.23554 becomes "-" and "0001.2355".
                    line += h < 0 ? '-' : ' ';
                    ok = ok && field(line, "%09.4f", std::fabs(h), 9);
                    line += ' ';
                }
                const double t = std::atof(f[12].c_str());
                line += t < 0 ? '-' : ' ';
                ok = ok && field(line, "%04.1f", std::fabs(t), 4);
            }
            line += ' ';
            line += f[13].empty() || f[13] == "0" ? std::string(" ") : f[13];
            line += "     \r\n";
            text += line;
        }
        // A statement that has been stepped refuses new bindings until it is reset, so the next
        // kind could not be bound without this.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    text += "RIREKI\r\n";
    sqlite3_prepare_v2(db,
                       "SELECT 水準点種別, 等級, 標石番号, 変更コード, 年号, 年月日, 旧点標高, 新点標高, 測定方法, "
                       "新点緯度_度, 新点緯度_分, 新点緯度_秒, 新点経度_度, 新点経度_分, 新点経度_秒, 新点重力値 "
                       "FROM Rireki WHERE JobId = 'A' ORDER BY 変更コード DESC, RecNo",
                       -1, &st, nullptr);
    char line[160];
    while (sqlite3_step(st) == SQLITE_ROW) {
        auto t = [&](int c) { return trimmed(st, c); };
        auto d = [&](int c) { return sqlite3_column_double(st, c); };
        const std::string number = t(2);
        ok = ok && number.size() <= 10;
        // Latitude and longitude run together as degrees, minutes and seconds: 35, 41, 12.3456
        // gives "354112.3456", and 139, 45, 1.5 gives "13945 1.5000" with a blank padding the
        // seconds.
        std::snprintf(line, sizeof line, "%s%s%010lld %s %s%s  %09.4f  %09.4f %s %02.0f%02.0f%7.4f %03.0f%02.0f%7.4f %9.2f\r\n",
                      t(0).c_str(), t(1).c_str(), std::atoll(number.c_str()), t(3).c_str(), t(4).c_str(), t(5).c_str(),
                      d(6), d(7), t(8).c_str(), d(9), d(10), d(11), d(12), d(13), d(14), d(15));
        text += line;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    std::string bytes;
    // Conversion and writing happen only when every check has passed, so a failed run does not
    // touch the output path.
    ok = ok && filebench::toShiftJis(text, bytes);
    if (ok) filebench::writeThenRename(bytes, out);
    return ok;
}

std::optional<std::string> writeWs(const std::string& db, const std::string& out) {
    const hdfile::core::WsResult r = hdfile::core::writeWsFile(db, out, "A", {true, 1});
    // A message means failure and an empty optional success.
    if (!r.ok) return r.message;
    return std::nullopt;
}

void BM_WsTxtOf10000Benchmarks(benchmark::State& state) {
    // Fetched before the timing starts, so building the database on first use is not counted.
    const std::string db = jobDatabase();
    const std::string layerOut = tempPath("layer_ws.txt");
    filebench::timeAlone(state, [&] { return writeWs(db, layerOut); });
    std::filesystem::remove(layerOut);
}
BENCHMARK(BM_WsTxtOf10000Benchmarks)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WsTxtOf10000BenchmarksDirect(benchmark::State& state) {
    const std::string db = jobDatabase();
    const std::string directOut = tempPath("direct_ws.txt");
    filebench::timeDirect(state, [&] {
        // writeDirect returns only a bool, so the failure is reported to the benchmark state here.
        if (!writeDirect(db, directOut)) state.SkipWithError("direct write failed");
    });
    std::filesystem::remove(directOut);
}
BENCHMARK(BM_WsTxtOf10000BenchmarksDirect)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WsTxtOf10000BenchmarksSideBySide(benchmark::State& state) {
    const std::string db = jobDatabase();
    // Separate output files keep the two ways from replacing each other's result.
    const std::string layerOut = tempPath("layer_ws.txt"), directOut = tempPath("direct_ws.txt");
    filebench::timeBesideDirect(
        state, [&] { return writeWs(db, layerOut); },
        [&] {
            if (!writeDirect(db, directOut)) state.SkipWithError("direct write failed");
        });
    std::filesystem::remove(layerOut);
    std::filesystem::remove(directOut);
}
BENCHMARK(BM_WsTxtOf10000BenchmarksSideBySide)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return filebench::runBenchmarks(argc, argv, [] { filebench::removeDatabase(jobDatabase()); });
}
