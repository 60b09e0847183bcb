// First paint and first filled form of each program's start form on a job of 10,000
// benchmarks, beside a trivial Qt window (first_paint_window, one window with a line of text)
// started the same way.
//
// A program folder is laid out once in the temporary folder as an installed suite: the
// programs copied from the build, the templates, the master database naming the folder, the
// two ini files, JobData.txt and JobSel.txt choosing job A, dir.tmp naming the folder itself as
// the field-book display programs' data folder, and job A's database holding ten routes of
// 1,000 benchmarks: the height-difference rows, 10,000 sections, the results
// (KansokuSeikaData, HyousekiNo) and 100,000 field-book lines. Each program is started
// offscreen in that folder with the job database as its argument (those the main menu starts
// on the current job; the main menu, the receiver and the field-book display programs without
// one, as they are started), with RAVO_FIRST_PAINT set and a runtime folder of the suite's own
// (another run of the benchmark at the same time then holds none of its single-instance
// locks). The probe (src/platform/ui/FirstPaint.h) writes a line once the first window has
// been painted and another once that window is filled and usable (the load a start form
// defers until its first paint done, and the event loop idle), then ends the process. The
// times are from the spawn to the moment stamped on each line (the program's steady clock when
// it reached that state), so they hold the process start, Qt's start and the program's own
// start, and not the wait for this process to be scheduled to read the line.
//
// Each iteration starts the program, the trivial window and the trivial window at the size of
// the program's start form, so the three are timed under the same load:
//   program_ms  median time of the program to its first painted form
//   window_ms   median time of the trivial window (400 by 300 pixels) to its first paint
//   ratio       program_ms / window_ms
//   sized_window_ms, sized_ratio  the same for the trivial window as large as the start form:
//               a larger window takes longer to its first paint by itself (its pixels are drawn
//               and the memory under them touched for the first time)
//   program_filled_ms, sized_window_filled_ms, filled_ratio  the same to the filled, idle form
//               (the trivial window has nothing to load: idle after its first paint)
//   program_cpu_ms, window_cpu_ms, cpu_ratio  the processor time of the program and of the
//               trivial window of its size (user and system, to the filled form): steadier
//               than the times on a loaded machine
// Before timing, one untimed start checks that the first painted window is the program's
// start form (its title), not a message, and that it is still that form once filled.

#include <benchmark/benchmark.h>

#include "schema/Schema.h"

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRoutes = 10;
constexpr int kBenchmarksPerRoute = 1000;
constexpr int kFieldBookLines = 100000;
const char* const kProject = "12 3101";

struct Program {
    const char* name;
    const char* title;  // the caption of its start form
    bool jobArgument;   // started with the job database as its argument
};

// The programs that the main menu starts on the current job, the main menu itself, the
// receiver and the two field-book display programs.
const Program kPrograms[] = {
    {"RAVOHOME", "ジョブ選択", false},
    {"RAVOBOOK", "手簿ﾃﾞｰﾀ取込・編集ﾌﾟﾛｸﾞﾗﾑﾒﾆｭｰ", true},
    {"RAVOPREV", "前回データ", true},
    {"RAVOTREND", "速報データ作成プログラムメニュー", true},
    {"RAVOCORR", "成果表データ作成メニュー", true},
    {"RAVODEV", "偏差表データ作成", true},
    {"RAVOQUAL", "精度管理表作成", true},
    {"RAVOSHEET", "観測地域図・路線図作成プログラムメニュー", true},
    {"RAVOPRINT", "印刷メニュー", true},
    {"RAVOFILE", "成果表ファイル出力", true},
    {"RAVOEXPORT", "観測比高データファイル", true},
    {"RAVOSAFE", "バックアップ・リストア", true},
    {"RAVORECV", "Ｖａｎｄｒｅｌデータ処理プログラム", false},
    {"Tarvikview", "Ｔａｒｖｉｋデータ処理プログラム", false},
    {"Morvikview", "Ｍｏｒｖｉｋデータ処理プログラム", false},
};

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "first_paint_bench: %s\n", err ? err : "sqlite error");
        std::exit(1);
    }
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "first_paint_bench: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    return st;
}

void step(sqlite3_stmt* st) {
    if (sqlite3_step(st) != SQLITE_DONE) {
        std::fprintf(stderr, "first_paint_bench: insert failed: %s\n", sqlite3_errmsg(sqlite3_db_handle(st)));
        std::exit(1);
    }
    sqlite3_reset(st);
}

void bindText(sqlite3_stmt* st, int i, const std::string& s) {
    sqlite3_bind_text(st, i, s.c_str(), -1, SQLITE_TRANSIENT);
}

// A text file in Shift-JIS with CR LF line ends, as the programs read them.
void writeText(const fs::path& path, const std::vector<std::string>& lines) {
    QStringEncoder encoder("windows-31j");
    QByteArray bytes;
    for (const std::string& line : lines) {
        bytes += encoder.encode(QString::fromStdString(line));
        bytes += "\r\n";
    }
    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

// Job A's database: ten routes of 1,000 benchmarks.
void fillJob(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    exec(db, "BEGIN");
    exec(db, "INSERT INTO JobData (JobId,地区名,地区名漢字,Tokyu,JikkouFlg) VALUES ('A','地区','地区漢字',1,1)");
    exec(db, "INSERT INTO ComJigyoBangoMst (JobId,事業番号,等級名,地区名,地区名漢字) VALUES ('A','12 3101','一等','地区','地区漢字')");
    exec(db, "INSERT INTO ComShiyouHyoushakuMeiMst (JobId,使用標尺名_分類番号,膨張係数,膨張定数) VALUES ('A','1','0.6','12')");
    exec(db, "INSERT INTO ComKansokushameiMst (JobId,観測者名_分類番号,観測者名) VALUES ('A','1','山田')");
    sqlite3_stmt* rosen = prepare(db, "INSERT INTO ComRosenBangoMst (JobId,路線_分類番号,基本路線番号,路線番号) VALUES ('A','1',?,?)");
    sqlite3_stmt* text = prepare(db,
        "INSERT INTO EditTextData (RECNO,JobId,事業番号,路線番号,観測者,使用測器,使用標尺,観測日,水準点,距離,往復点数,"
        "比高Ⅰ,比高Ⅱ,温度,DataKubun) VALUES (?,'A','12 3101',?,'1','2','1',?,?,?,?,?,?,?,'0')");
    sqlite3_stmt* section = prepare(db,
        "INSERT INTO EditData (JobId,鎖部No,事業番号,路線番号,DataKubun,自水準点,至水準点,観測日,距離,測点数,比高,"
        "平均温度,往路復路,GroupCount) VALUES ('A',?,'12 3101',?,'0',?,?,'2019/05/01','512','12',?,'14','往',?)");
    sqlite3_stmt* result = prepare(db,
        "INSERT INTO KansokuSeikaData (JobId,事業番号,路線番号,SaveOrder,DataKubun,図,都道府県,標石番号,観測年月日,距離,"
        "往観側比高,復観側比高,標高,中数,RosenEndDataFlg) VALUES ('A','12 3101',?,?,'0','東京','東京都',?,'20190501',"
        "'0.512',?,?,?,?,?)");
    sqlite3_stmt* mark = prepare(db, "INSERT INTO HyousekiNo (JobId,標石番号,標石番号Dum) VALUES ('A',?,?)");
    int n = 0;
    for (int route = 0; route < kRoutes; ++route) {
        const std::string name = "R " + std::to_string(1000 + route);
        bindText(rosen, 1, std::to_string(1000 + route));
        bindText(rosen, 2, name);
        step(rosen);
        for (int k = 0; k < kBenchmarksPerRoute; ++k, ++n) {
            const bool last = k == kBenchmarksPerRoute - 1;
            const std::string bench = "BM" + std::to_string(n);
            const double h = (k % 2 ? -1 : 1) * (0.1234 + (k % 97) * 1e-4);
            sqlite3_bind_int(text, 1, n + 1);
            bindText(text, 2, name);
            bindText(text, 3, last ? " " : "2019/05/01");
            bindText(text, 4, bench);
            sqlite3_bind_double(text, 5, last ? 0 : 512);
            bindText(text, 6, last ? "0" : "12");
            sqlite3_bind_double(text, 7, last ? 0 : h);
            sqlite3_bind_double(text, 8, last ? 0 : -h - 0.0001);
            bindText(text, 9, last ? " " : "14");
            step(text);

            char label[16];
            std::snprintf(label, sizeof label, "%04d-%03d", route + 1, k % 1000);
            bindText(section, 1, label);
            bindText(section, 2, name);
            bindText(section, 3, bench);
            bindText(section, 4, "BM" + std::to_string(n + 1));
            bindText(section, 5, std::to_string(h));
            sqlite3_bind_int(section, 6, n + 1);
            step(section);

            bindText(result, 1, name);
            sqlite3_bind_int(result, 2, k + 1);
            bindText(result, 3, bench);
            bindText(result, 4, std::to_string(h));
            bindText(result, 5, std::to_string(-h - 0.0001));
            bindText(result, 6, std::to_string(10.0 + n * 0.0001));
            bindText(result, 7, std::to_string(h + 0.00005));
            bindText(result, 8, last ? "-1" : "  ");
            step(result);

            bindText(mark, 1, bench);
            bindText(mark, 2, "交点" + std::to_string(n));
            step(mark);
        }
    }
    for (sqlite3_stmt* st : {rosen, text, section, result, mark}) sqlite3_finalize(st);
    sqlite3_stmt* line = prepare(db,
        "INSERT INTO ShuboData (JobId,FilName,Fil観測日,FilPAGE,FilData,SaveOrder) "
        "VALUES ('A','field0001.dat','2019/05/01',?,?,?)");
    const std::string data = " 0012  BM-12F   1.23456   12.3456  23.4  0.000123  後視  前視 ";
    for (int i = 1; i <= kFieldBookLines; ++i) {
        sqlite3_bind_int(line, 1, i / 40 + 1);
        bindText(line, 2, data);
        sqlite3_bind_int(line, 3, i);
        step(line);
    }
    sqlite3_finalize(line);
    exec(db, "COMMIT");
    sqlite3_close(db);
}

// The program folder with job A, laid out once.
struct Suite {
    fs::path dir;
    fs::path runtime;
    std::string job;

    Suite() {
        dir = fs::temp_directory_path() / ("ravo_first_paint_bench_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        for (const Program& p : kPrograms)
            fs::copy_file(fs::path(RAVO_PROGRAM_DIR) / p.name, dir / p.name, fs::copy_options::overwrite_existing);
        for (const auto& e : fs::directory_iterator(fs::path(RAVO_SOURCE_DIR) / "templates"))
            if (e.path().extension() == ".json") fs::copy_file(e.path(), dir / e.path().filename());
        const std::string folder = dir.string() + "/";
        const std::string master = folder + "RAVOBASE.mdb";
        schema::createMaster(master);
        sqlite3* db = nullptr;
        sqlite3_open(master.c_str(), &db);
        sqlite3_stmt* st = prepare(db, "INSERT INTO A_ExePath (Exe_Path,Exe_Dir) VALUES (?,?)");
        bindText(st, 1, folder + "RAVOEXPORT.exe");
        bindText(st, 2, folder);
        step(st);
        sqlite3_finalize(st);
        sqlite3_close(db);
        writeText(dir / "RAVOinf.ini", {"[RAVO]", "User=テスト測量株式会社"});
        writeText(dir / "RAVOver.ini", {"[RAVO]", "Ver=Ver 1.0.0"});
        writeText(dir / "JobData.txt", {"A,地区,地区漢字,1"});
        writeText(dir / "JobSel.txt", {"A,1"});
        writeText(dir / "dir.tmp", {""});
        const fs::path a = dir / "A";
        for (const char* sub : {"bin_data", "datmorvik", "dattarvik", "bmp_data", "map_data"})
            fs::create_directories(a / sub);
        // A runtime folder of this run's own, beside the program folder: the programs'
        // single-instance locks live there, so a start here never meets a program of another
        // run of this benchmark.
        runtime = dir.string() + "_runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        job = (a / "RAVOBASE.mdb").string();
        fs::copy_file(master, job);
        fillJob(job);
    }
    ~Suite() {
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::remove_all(runtime, ec);
    }
};

Suite& suite() {
    static Suite s;
    return s;
}

struct Start {
    double ms = -1;        // spawn to the first paint's line; negative when the start failed
    double filledMs = -1;  // spawn to the filled form's line
    double cpuMs = 0;      // processor time of the process (user and system), to its end
    std::string title;     // the first painted window's title at its first paint
    std::string filledTitle;    // and once filled
    std::string width, height;  // its size in pixels at its first paint
};

// "what\ttitle\tWIDTHxHEIGHT\tNS": the title, the size, and the moment on the steady clock in
// nanoseconds (negative when the line has none).
long long splitProbeLine(const std::string& line, std::string& title, std::string* width, std::string* height) {
    std::vector<std::string> fields;
    for (std::size_t from = 0;;) {
        const std::size_t tab = line.find('\t', from);
        fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos) break;
        from = tab + 1;
    }
    if (fields.size() < 3) return -1;
    title = fields[1];
    const std::string& size = fields[2];
    const std::size_t x = size.find('x');
    if (width) *width = size.substr(0, x);
    if (height && x != std::string::npos) *height = size.substr(x + 1);
    if (fields.size() < 4 || fields[3].empty() ||
        fields[3].find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoll(fields[3]);
}

// Starts `exe` (with `args`) offscreen in the program folder and times it to the two lines its
// probe writes. A start that is not filled within a minute is ended and fails.
Start startToFirstPaint(const std::string& exe, const std::vector<std::string>& args) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0 && std::strncmp(*e, "RAVO_FIRST_PAINT=", 17) != 0 &&
            std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0)
            env.emplace_back(*e);
    env.emplace_back("QT_QPA_PLATFORM=offscreen");
    env.emplace_back("RAVO_FIRST_PAINT=1");
    env.emplace_back("XDG_RUNTIME_DIR=" + suite().runtime.string());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> all{exe};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    Start result;
    int out[2];
    if (::pipe(out) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addchdir_np(&actions, suite().dir.c_str());
    pid_t pid = 0;
    const auto t0 = Clock::now();
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string reply, paintLine, filledLine;
    Clock::time_point painted, filled;
    while (rc == 0 && filledLine.empty()) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 60000) <= 0) break;
        char buf[256];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        const auto now = Clock::now();
        reply.append(buf, static_cast<std::size_t>(n));
        for (std::size_t end; (end = reply.find('\n')) != std::string::npos; reply.erase(0, end + 1)) {
            const std::string line = reply.substr(0, end);
            if (line.rfind("paint\t", 0) == 0 && paintLine.empty()) {
                paintLine = line;
                painted = now;
            } else if (line.rfind("filled\t", 0) == 0 && filledLine.empty()) {
                filledLine = line;
                filled = now;
            }
        }
    }
    ::close(out[0]);
    if (rc != 0) return result;
    if (filledLine.empty()) ::kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    // The probe ends the program at once, so its single-instance lock stays behind; a program
    // closed by its user removes it. Removed here, so that the next start meets what a user's
    // next start meets, not a stale lock to clear first.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(suite().runtime, ec))
        if (e.path().filename().string().rfind("ravo-instance-", 0) == 0) fs::remove(e.path(), ec);
    if (paintLine.empty() || filledLine.empty()) return result;
    result.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                   (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    // The moments the program stamped on its lines (the same steady clock as t0): when the
    // state was reached, not when this reader was next scheduled to read the line, which on a
    // busy processor can be behind the program's exit. Without a stamp, when the line was read.
    const long long paintNs = splitProbeLine(paintLine, result.title, &result.width, &result.height);
    const long long filledNs = splitProbeLine(filledLine, result.filledTitle, nullptr, nullptr);
    const auto stamped = [](long long ns) { return Clock::time_point(std::chrono::nanoseconds(ns)); };
    if (paintNs >= 0) painted = stamped(paintNs);
    if (filledNs >= 0) filled = stamped(filledNs);
    result.ms = std::chrono::duration<double, std::milli>(painted - t0).count();
    result.filledMs = std::chrono::duration<double, std::milli>(filled - t0).count();
    return result;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void firstPaint(benchmark::State& state, const Program& p) {
    const std::string exe = (suite().dir / p.name).string();
    const std::vector<std::string> args = p.jobArgument ? std::vector<std::string>{suite().job} : std::vector<std::string>{};
    const std::string window = (fs::path(RAVO_BENCH_DIR) / "first_paint_window").string();

    // Untimed: the first painted window is the start form, and both files are in the cache.
    const Start check = startToFirstPaint(exe, args);
    if (check.ms < 0) {
        state.SkipWithError("the program painted no window");
        return;
    }
    if (check.title != p.title || check.filledTitle != p.title) {
        state.SkipWithError(("first painted window \"" + check.title + "\", filled \"" + check.filledTitle +
                             "\", not \"" + p.title + "\"")
                                .c_str());
        return;
    }
    const std::vector<std::string> formSize{check.width, check.height};
    const Start sizedCheck = startToFirstPaint(window, formSize);
    if (startToFirstPaint(window, {}).ms < 0 || sizedCheck.ms < 0) {
        state.SkipWithError("the trivial window painted nothing");
        return;
    }
    if (sizedCheck.width != check.width || sizedCheck.height != check.height) {
        state.SkipWithError(("the trivial window painted at " + sizedCheck.width + "x" + sizedCheck.height +
                             ", not at the start form's " + check.width + "x" + check.height)
                                .c_str());
        return;
    }

    std::vector<double> program, trivial, sized, programFilled, sizedFilled, programCpu, sizedCpu;
    for (auto _ : state) {
        const Start a = startToFirstPaint(exe, args);
        const Start b = startToFirstPaint(window, {});
        const Start c = startToFirstPaint(window, formSize);
        if (a.ms < 0 || b.ms < 0 || c.ms < 0) {
            state.SkipWithError("a start failed");
            return;
        }
        program.push_back(a.ms);
        trivial.push_back(b.ms);
        sized.push_back(c.ms);
        programFilled.push_back(a.filledMs);
        sizedFilled.push_back(c.filledMs);
        programCpu.push_back(a.cpuMs);
        sizedCpu.push_back(c.cpuMs);
        state.SetIterationTime(a.filledMs / 1000);
    }
    const double pm = median(program), wm = median(trivial), sm = median(sized);
    state.counters["program_ms"] = pm;
    state.counters["window_ms"] = wm;
    state.counters["ratio"] = wm > 0 ? pm / wm : 0;
    state.counters["sized_window_ms"] = sm;
    state.counters["sized_ratio"] = sm > 0 ? pm / sm : 0;
    const double pf = median(programFilled), sf = median(sizedFilled);
    state.counters["program_filled_ms"] = pf;
    state.counters["sized_window_filled_ms"] = sf;
    state.counters["filled_ratio"] = sf > 0 ? pf / sf : 0;
    const double pc = median(programCpu), wc = median(sizedCpu);
    state.counters["program_cpu_ms"] = pc;
    state.counters["window_cpu_ms"] = wc;
    state.counters["cpu_ratio"] = wc > 0 ? pc / wc : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A start takes about 50 ms, and a single start can be held up by anything else on the
    // machine: each repetition's times are the medians of 11 starts of each.
    for (const Program& p : kPrograms)
        benchmark::RegisterBenchmark((std::string("BM_FirstPaint/") + p.name).c_str(),
                                     [&p](benchmark::State& state) { firstPaint(state, p); })
            ->UseManualTime()
            ->Iterations(11)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
