// The field-book intake on a 100,000-line field book: the import of the received
// listing into ShuboData beside the most direct way of the same work, and the parse of
// the stored pages into sections beside a plain scan of the same lines.
//
// The direct import does what the program's import does, in plain C and SQLite's C API:
// it reads the Shift-JIS file, converts it with iconv (which refuses bytes that are no
// Shift-JIS), splits the lines, refuses control characters, reads each page head's number
// and each page's date line (calendar date, within the page's first eleven lines), checks
// each line's length in characters against the column, reads the highest SaveOrder, and
// inserts the rows with one prepared statement in one transaction, on a connection set up
// as the program's are (WAL, synchronous=NORMAL).
//
// The import is timed twice: warm (in a process that has imported before) and as the
// first import of a fresh process (BM_*FirstInProcess: the benchmark starts this program
// again for each iteration and takes the time the child measured around its one import),
// so one-time set-up costs show.

#include <benchmark/benchmark.h>

#include "SideBySide.h"
#include "fieldbook/core/Parsers.h"
#include "fieldbook/core/ReceivedImport.h"
#include "schema/Schema.h"
#include "vb/TextFile.h"

#include "first_run_support.h"

#include <iconv.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::size_t Lines = 100000;

// The two complete sections of the hand-written second-layout page fixture, repeated
// until the field book holds 100,000 lines.
std::vector<std::string> fieldBook() {
    vb::TextFile f;
    f.openInput(std::string(RAVO_SOURCE_DIR) + "/tests/fixtures/fieldbook/second_grade1.txt");
    std::vector<std::string> all;
    while (!f.eof()) all.push_back(f.lineInput());
    std::vector<std::string> pages;
    bool inPages = false;
    int heads = 0;
    for (const std::string& l : all) {
        if (l.find("PAGE=") != std::string::npos) {
            inPages = true;
            if (++heads == 3) break;
        }
        if (inPages) pages.push_back(l);
    }
    std::vector<std::string> book;
    book.reserve(Lines);
    while (book.size() < Lines)
        for (const std::string& l : pages)
            if (book.size() < Lines) book.push_back(l);
    return book;
}

struct Folder {
    std::filesystem::path dir;
    std::string listing, db;
    std::vector<std::string> lines;
    Folder() {
        dir = std::filesystem::temp_directory_path() / ("ravo_fieldbook_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        listing = (dir / "temp.dat").string();
        db = (dir / "RAVOBASE.mdb").string();
        schema::createMaster(db);
        lines = fieldBook();
        vb::TextFile f;
        f.openOutput(listing);
        for (const std::string& l : lines) f.print(l);
        f.close();
    }
    ~Folder() { std::filesystem::remove_all(dir); }
    void emptyTable() const {
        sqlite3* h = nullptr;
        sqlite3_open(db.c_str(), &h);
        sqlite3_exec(h, "DELETE FROM ShuboData", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
};

Folder& folder() {
    static Folder f;
    return f;
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool calendarDate(int y, int m, int d) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m >= 1 && m <= 12 && d >= 1 && d <= days[m - 1] + (m == 2 && leapYear(y) ? 1 : 0);
}

std::size_t utf8Chars(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// The direct import (see the head of this file). Returns the rows stored, -1 when the
// listing is refused or a write fails.
long directImport(const std::string& listingPath, const std::string& dbPath) {
    FILE* in = std::fopen(listingPath.c_str(), "rb");
    if (!in) return -1;
    std::string bytes;
    char chunk[1 << 16];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) bytes.append(chunk, n);
    std::fclose(in);

    std::string text(bytes.size() * 3 / 2 + 16, '\0');
    iconv_t cd = iconv_open("UTF-8", "CP932");
    char* src = bytes.data();
    char* dst = text.data();
    std::size_t srcLeft = bytes.size(), dstLeft = text.size();
    const bool converted = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!converted) return -1;
    text.resize(text.size() - dstLeft);

    struct Row {
        std::string_view data;
        int page;
        std::size_t date;  // index into dates
    };
    std::vector<Row> rows;
    std::vector<std::string> dates;
    rows.reserve(Lines);
    int page = -1;
    std::size_t pageHead = 0, lineNo = 0;
    bool dated = false;
    for (std::size_t from = 0; from < text.size(); ++lineNo) {
        std::size_t end = text.find_first_of("\r\n", from);
        if (end == std::string::npos) return -1;  // the last line must end
        const std::string_view line(text.data() + from, end - from);
        from = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
        for (unsigned char c : line)
            if ((c < 0x20 && c != '\t' && c != '\f') || c == 0x7F) return -1;
        if (const std::size_t at = line.find("PAGE"); at != std::string_view::npos) {
            if (page >= 0 && !dated) return -1;
            const std::size_t eq = line.find('=', at);
            if (eq == std::string_view::npos) return -1;
            char* stop = nullptr;
            const long n = std::strtol(line.data() + eq + 1, &stop, 10);
            if (stop == line.data() + eq + 1 || n < 0 || n > 32767) return -1;
            page = static_cast<int>(n);
            pageHead = lineNo;
            dated = false;
        }
        if (page < 0) continue;
        if (utf8Chars(std::string(line)) > fieldbook::MaxStoredLineChars) return -1;
        if (line.find("観測日") != std::string_view::npos) {
            if (!dated && lineNo > pageHead + 10) return -1;
            const std::size_t digit = line.find_first_of("0123456789");
            int y = 0, m = 0, d = 0;
            if (digit == std::string_view::npos ||
                std::sscanf(std::string(line.substr(digit, 10)).c_str(), "%4d/%2d/%2d", &y, &m, &d) != 3 ||
                !calendarDate(y, m, d))
                return -1;
            char date[40];
            std::snprintf(date, sizeof date, "%04d/%02d/%02d", y, m, d);
            if (!dated)  // the lines before a page's first date line take its date
                for (std::size_t k = rows.size(); k > 0 && rows[k - 1].page == page && rows[k - 1].date == dates.size(); --k)
                    rows[k - 1].date = dates.size();
            dates.emplace_back(date);
            dated = true;
        }
        rows.push_back({line, page, dated ? dates.size() - 1 : dates.size()});
    }
    if (page < 0 || !dated) return -1;

    sqlite3* h = nullptr;
    if (sqlite3_open(dbPath.c_str(), &h) != SQLITE_OK) return -1;
    sqlite3_exec(h, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    long order = 0;
    sqlite3_prepare_v2(h, "SELECT MAX(SaveOrder) FROM ShuboData", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) order = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(h,
                       "INSERT INTO ShuboData (JobId,FilName,Fil観測日,FilPAGE,FilData,SaveOrder) VALUES "
                       "('A','',?,?,?,?)",
                       -1, &st, nullptr);
    bool ok = true;
    for (const Row& r : rows) {
        const std::string& date = dates[r.date];
        sqlite3_bind_text(st, 1, date.data(), static_cast<int>(date.size()), SQLITE_STATIC);
        sqlite3_bind_int(st, 2, r.page);
        sqlite3_bind_text(st, 3, r.data.data(), static_cast<int>(r.data.size()), SQLITE_STATIC);
        sqlite3_bind_int(st, 4, static_cast<int>(++order));
        ok = ok && sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(h);
    return ok ? static_cast<long>(rows.size()) : -1;
}

// The program's import and the direct import side by side in every iteration, each into
// the emptied table (untimed). Each way imports once untimed first, so the growth of the
// fresh database file, which only the very first import pays, is charged to neither.
void BM_ImportListing(benchmark::State& state) {
    Folder& f = folder();
    const fieldbook::Job job{f.db, "A", 1};
    bool failed = false;
    const auto program = [&] {
        const fieldbook::ImportOutcome o = fieldbook::FcTempImport(job, f.listing);
        failed = failed || !o.outcome.ok || o.rows != static_cast<long>(Lines);
    };
    const auto direct = [&] { failed = failed || directImport(f.listing, f.db) != static_cast<long>(Lines); };
    const auto empty = [&] { f.emptyTable(); };
    empty();
    program();
    empty();
    direct();
    bench::sideBySide(state, program, direct, empty, empty);
    if (failed) state.SkipWithError("import failed");
    state.SetItemsProcessed(state.iterations() * static_cast<long>(Lines));
}

// The child's side of a first import: runs one import of the given kind and prints the
// milliseconds it took. Returns the process's exit code.
int firstImportChild(const std::string& kind, const std::string& listing, const std::string& db) {
    const auto t0 = std::chrono::steady_clock::now();
    bool ok = false;
    if (kind == "program") {
        const fieldbook::ImportOutcome o = fieldbook::FcTempImport(fieldbook::Job{db, "A", 1}, listing);
        ok = o.outcome.ok && o.rows == static_cast<long>(Lines);
    } else {
        ok = directImport(listing, db) == static_cast<long>(Lines);
    }
    const auto t1 = std::chrono::steady_clock::now();
    if (!ok) return 1;
    std::printf("%.6f\n", std::chrono::duration<double>(t1 - t0).count());
    return 0;
}

constexpr const char* FirstImportFlag = "--first-import";

void firstImport(benchmark::State& state, const char* kind) {
    Folder& f = folder();
    for (auto _ : state) {
        f.emptyTable();
        const double seconds = firstrun::secondsOfChild({FirstImportFlag, kind, f.listing, f.db});
        if (seconds < 0) {
            state.SkipWithError("first import failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(Lines));
}

void BM_ImportListingFirstInProcess(benchmark::State& state) { firstImport(state, "program"); }
void BM_ImportDirectFirstInProcess(benchmark::State& state) { firstImport(state, "direct"); }

std::vector<fieldbook::LineRow> lineRows() {
    std::vector<fieldbook::StoredLine> rows;
    fieldbook::cutListing(folder().lines, rows, nullptr);
    std::vector<fieldbook::LineRow> out;
    for (const auto& r : rows) out.push_back({r.data, r.date});
    return out;
}

// The most direct way of the same parse: one plain pass over the same lines, written
// for the one layout this field book holds (second layout, first grade), doing what the
// program does for it: each line searched for the same words (the stop mark, a head of
// the other layout, the title, the eight head lines and the body words), a page's date
// change starting the head again, every cut field read by character columns from the
// decoded line, the set-ups counted, the temperatures formatted, and every section row,
// closing row and separator row written into a section grid with the same cells.
// Returns false on a line the program would treat otherwise than this loop does.
namespace direct {

std::u32string decode(const std::string& s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < n && i + static_cast<std::size_t>(k) < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(n);
    }
    return out;
}

void encode(std::u32string_view cps, std::string& out) {
    for (char32_t c : cps) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

// Characters start.. (1-based) of the decoded line, blanks trimmed when asked.
std::string cut(const std::u32string& l, std::size_t start, std::size_t len, bool trimmed = true) {
    std::string out;
    if (start > l.size()) return out;
    std::u32string_view v = std::u32string_view(l).substr(start - 1, len);
    if (trimmed) {
        while (!v.empty() && v.front() == U' ') v.remove_prefix(1);
        while (!v.empty() && v.back() == U' ') v.remove_suffix(1);
    }
    encode(v, out);
    return out;
}

std::string rightAlign(const std::string& s, std::size_t n) {
    const std::u32string c = decode(s);
    if (c.size() >= n) return cut(c, c.size() - n + 1, n, false);
    std::string out(n - c.size(), ' ');
    return out + s;
}

bool nonZeroNumber(const std::string& s) {
    if (s.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    return *end == '\0' && v != 0.0;
}

// "##.0": one decimal, no leading zero.
std::string meanTemp(const std::string& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", std::strtod(t.c_str(), nullptr));
    std::string s = buf;
    if (s.rfind("0.", 0) == 0) s.erase(0, 1);
    if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
    return s;
}

bool has(const std::string& l, const char* w) { return l.find(w) != std::string::npos; }

bool parse(const std::vector<fieldbook::LineRow>& lines, fieldbook::SectionGrid& grid) {
    using namespace fieldbook;
    const std::string rule = std::string(5, ' ') + std::string(70, '-');
    std::size_t i = 0;
    while (i < lines.size() && !has(lines[i].data, "PAGE")) ++i;
    std::string curDate = lines.empty() ? std::string() : lines.front().date;
    bool headPhase = true, headTemp = false, fromSeen = false, pending = false;
    int headStep = 1, bodyStep = 1, group = 0, place = 0, setups = 0;
    bool flags[9] = {};
    std::string page, date, startBm, endBm, temp1, temp2, prevPoint, lastSetup, setupTotal;
    std::string pointNo, legDist, legHd, legTemp, totalDist, totalHd, endTemp;
    const auto write = [&](std::string lab, const std::string& from, const std::string& to, const std::string& dist,
                           std::string count, const std::string& height, const std::string& mean) {
        SectionRow& r = grid.rows.emplace_back();
        grid.current = grid.Rows() - 1;
        r[colLabel] = std::move(lab);
        r[colFrom] = from;
        r[colTo] = to;
        r[colDate] = rightAlign(date, 10);
        r[colDist] = rightAlign(dist, 4);
        r[colSetups] = std::move(count);
        r[colHeight] = rightAlign(height, 9);
        r[colMeanTemp] = mean;
        r[colTemp1] = temp1;
        r[colTemp2] = temp2;
        r[colPage] = rightAlign(page, 3);
    };
    const auto label = [&](bool closing) {
        char b[32];
        std::snprintf(b, sizeof b, closing ? "%04d-999" : "%04d-%03d", group, place);
        return std::string(b);
    };
    for (; i < lines.size(); ++i) {
        const std::string& s = lines[i].data;
        if (has(s, "S.P.")) return false;
        if (has(s, "PAGE") && has(s, "ﾄｳｷｭｳ") && !has(s, "水準観測") && !has(s, "点検")) return false;
        if (lines[i].date != curDate) {
            curDate = lines[i].date;
            headPhase = true, headStep = 1, headTemp = false, fromSeen = false;
            std::fill(std::begin(flags), std::end(flags), false);
        }
        const std::u32string l = decode(s);
        if (has(s, "水準観測")) {
            const std::size_t p = l.find(U"水準観測");
            if (p < 2) return false;
            const std::string g = cut(l, p - 1, 2);
            if (!g.empty() && std::string("一等、１級").find(g) == std::string::npos) return false;
            std::fill(std::begin(flags), std::end(flags), false);
            flags[1] = true;
            headStep = 1, headPhase = true, headTemp = false;
            page = cut(l, 67, 3);
        }
        if (headPhase) {
            switch (headStep) {
            case 2: flags[2] = has(s, "(") && has(s, "自水準点No."); break;
            case 3: {
                flags[3] = has(s, "観測日") && has(s, "ﾟC");
                date = cut(l, 11, 10);
                std::string t = cut(l, 58, 4);
                if (!t.empty()) temp1 = std::move(t), headTemp = true;
                break;
            }
            case 4: flags[4] = has(s, "測器"); break;
            case 5: flags[5] = has(s, "標尺"); break;
            case 6: flags[6] = has(s, "天候"); break;
            case 7: flags[7] = s.find(rule) != std::string::npos; break;
            case 8: flags[8] = has(s, "No  距離"); break;
            default: break;
            }
            if (headStep == 8) {
                bool complete = true;
                for (int f = 1; f <= 8; ++f) complete = complete && flags[f];
                if (!complete) return false;
                headPhase = false, bodyStep = 1, headStep = 0, place = 0, pending = false, setups = 0;
                ++group;
                prevPoint.clear(), legDist.clear(), legHd.clear(), lastSetup.clear(), setupTotal.clear(), temp2.clear();
                if (!headTemp) temp1.clear();
                std::fill(std::begin(flags), std::end(flags), false);
                headTemp = false;
                continue;
            }
            ++headStep;
        }
        if (headPhase) continue;
        if (bodyStep == 1) {
            std::string n = cut(l, 7, 3);
            if (cut(l, 8, 2) == "--")
                setupTotal = lastSetup;
            else if (nonZeroNumber(n))
                lastSetup = std::move(n), ++setups;
            fromSeen = has(s, "自水準点No.") && has(s, "ﾟC");
            if (fromSeen) startBm = cut(l, 14, 12), endBm = cut(l, 35, 12), temp2 = cut(l, 61, 5);
        } else if (bodyStep == 2) {
            const bool point = has(s, "固定点No."), temp = has(s, "ﾟC");
            bodyStep = 0;
            if (point && temp) {
                ++place, ++SectionRowCount;
                pointNo = cut(l, 12, 2), legDist = cut(l, 18, 3), legHd = cut(l, 33, 9), legTemp = cut(l, 62, 5);
                write(label(false), prevPoint.empty() ? startBm : prevPoint, pointNo, legDist, std::to_string(setups),
                      legHd, meanTemp(legTemp));
                setups = 0, temp1 = temp2, prevPoint = pointNo, pending = true;
                SectionGroupNo = static_cast<std::int16_t>(group);
            } else if (!point && temp) {
                bodyStep = 2;
                ++place, ++SectionRowCount;
                legDist = cut(l, 21, 3), totalDist = cut(l, 28, 4), legHd = cut(l, 36, 9), totalHd = cut(l, 49, 9);
                endTemp = cut(l, 65, 5);
                const std::string mean = meanTemp(endTemp);
                if (pending) {
                    write(label(false), prevPoint, endBm, legDist, std::to_string(setups), legHd, mean);
                    temp1.clear(), temp2.clear(), ++SectionRowCount, pending = false;
                }
                write(label(true), startBm, endBm, totalDist, setupTotal, totalHd, mean);
                setups = 0;
            } else {
                temp1 = temp2;
            }
        } else if (bodyStep == 3) {
            if (has(s, "補正")) {
                fromSeen = true, bodyStep = 3;
            } else if (has(s, "S2=")) {
                grid.appendRow();
                headPhase = true;
                SectionGroupNo = static_cast<std::int16_t>(group);
            } else {
                fromSeen = false;
            }
        } else if (bodyStep == 4) {
            if (nonZeroNumber(cut(l, 28, 4))) {
                grid.cell(grid.current, colDist) = rightAlign(cut(l, 28, 4, false), 4);
                grid.appendRow();
                headPhase = true;
                SectionGroupNo = static_cast<std::int16_t>(group);
            }
        }
        if (fromSeen) ++bodyStep;
    }
    return true;
}

}  // namespace direct

// The program's parse and the direct scan side by side in every iteration (bench/SideBySide.h):
// each takes some tens of milliseconds, and run apart they saw different load. Each starts
// from an empty grid made outside its timing. Checked once, untimed: the direct grid is the
// program's.
void BM_ParsePages(benchmark::State& state) {
    const std::vector<fieldbook::LineRow> rows = lineRows();
    const auto fresh = [](fieldbook::SectionGrid& grid) {
        fieldbook::SectionGroupNo = 0;
        fieldbook::SectionRowCount = 0;
        grid = fieldbook::SectionGrid();
    };
    fieldbook::SectionGrid program, plain;
    fresh(program);
    fieldbook::parsePages(rows, program, 1);
    fresh(plain);
    if (!direct::parse(rows, plain)) {
        state.SkipWithError("direct parse refused a line");
        return;
    }
    if (program.rows != plain.rows) {
        state.SkipWithError("direct parse differs from the program's");
        return;
    }
    bench::sideBySide(
        state,
        [&] {
            fieldbook::parsePages(rows, program, 1);
            benchmark::DoNotOptimize(program.rows.data());
        },
        [&] {
            direct::parse(rows, plain);
            benchmark::DoNotOptimize(plain.rows.data());
        },
        [&] { fresh(program); }, [&] { fresh(plain); });
    state.counters["rows"] = static_cast<double>(program.rows.size());
    state.SetItemsProcessed(state.iterations() * static_cast<long>(rows.size()));
}

// Eight iterations of both ways (a few seconds), fixed so that interleaved repetitions keep them.
BENCHMARK(BM_ImportListing)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_ImportListingFirstInProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ImportDirectFirstInProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ParsePages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], FirstImportFlag) == 0) return firstImportChild(argv[2], argv[3], argv[4]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
