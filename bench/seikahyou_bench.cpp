// The work data of the results tables for a job of 10,000 benchmarks (100 routes of 100,
// every benchmark corrected in all four correction tables): the whole build of one output
// of each kind (work rows, footers, heads, landscape subtotals, place names, one transaction)
// beside the most direct way of writing the same work rows and footers with SQLite's C API
// (one prepared selection, the height chain and the cells formatted as they are read, one
// prepared insert, footers and place names by plain statements). For the ellipse kind the
// direct way writes the program's whole result (buildDirectEllipse, see BM_SeikahyouWorkGrowth);
// for the other three kinds it writes the work rows and footers without the subtotals and
// heads, the cells formatted with snprintf.
//
// And a 400-page results table of each layout (ellipse kind) printed to PDF: the landscape
// sheet (400 routes of 17 benchmarks, a page each) and the portrait sheet (one route of 6,800
// benchmarks), from the work tables already built, beside a direct QPdfWriter drawing of the
// same rows and texts (the work rows read with SQLite, the landscape route headings from the
// footer rows as the sheet's, every cell's text at fixed places, the column borders and a
// border under each row of cells, the frame's rules); the direct run checks once, untimed, that its PDF has the
// program's pages. Counters: pages, and the layer's and the direct writer's
// milliseconds as above.
//   layer_ms   time of the build per iteration
//   direct_ms  time of the direct way per iteration
//   ratio      layer / direct over all iterations
//   rows_ms    time of the work rows alone (selection, walk, cells; part of layer_ms, measured apart)
//   rows       work rows written by the build
// BM_SeikahyouWorkGrowth: the ellipse kind's build at 1,000, 10,000 and 100,000 benchmarks
// beside the direct way (medians of the iterations, processor times as well), to show that
// the build grows with the job as the direct way does. Its direct way does the program's whole
// work for this job (landscape sheet): every cell of the work rows formatted and rounded as
// the program does, the landscape subtotals and total rows, the page heads, the footers in the
// program's order with their expansion figures formatted and their route ends; once, untimed,
// it checks that it wrote the program's three tables, row for row and cell for cell.

#include "reports/core/Seikahyou.h"
#include "reports/core/SeikahyouSheet.h"
#include "ReportBench.h"
#include "SeikahyouDirect.h"

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <unordered_map>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kPerRoute = 100;
constexpr int kPortraitLinesDirect = 18;   // rows a page number stands for
constexpr int kLandscapeLinesDirect = 17;  // rows of a route on a landscape page
constexpr int kBenchmarks = 10000;  // of the job the four kinds are built from
const char* const kProject = "1 4151015";
using report_bench::Clock;
using report_bench::millisecondsBetween;
namespace rc = reports::core;
using seikahyou_direct::pdfPages;

std::string tempPath(const std::string& name) { return report_bench::tempPath("seikahyou", name); }

std::string routeOf(int r) {
    char s[16];
    std::snprintf(s, sizeof s, "01%06d", r);
    return s;
}

// A job of `benchmarks` benchmarks (routes of 100), made once a run.
std::string makeJobDatabase(int benchmarks) {
    return report_bench::createJobDatabase(tempPath("job" + std::to_string(benchmarks) + ".mdb"), [benchmarks](dao::Database& db) {
        char buf[64];
        for (int r = 1; r <= benchmarks / kPerRoute; ++r) {
            const std::string route = routeOf(r);
            for (int k = 1; k <= kPerRoute; ++k) {
                const bool end = k == kPerRoute;
                const std::string mark = "BM" + std::to_string(r) + "-" + std::to_string(k);
                std::snprintf(buf, sizeof buf, "%.4f", 100.0 + 0.1234 * k);
                const std::string height = buf;
                db.Execute("INSERT INTO KansokuSeikaData (JobId, 事業番号, 路線番号, SaveOrder, DataKubun, 図, 都道府県, "
                           "郡市, 町村, 標石番号, 測点数, 観測年月日, 観測者名_分類番号, 使用機械名_分類番号, "
                           "使用標尺名_分類番号, 距離, 往観側符号, 往観側比高, 復観側符号, 復観側比高, 温度符号, 温度, "
                           "標高, 中数, 補正値, RosenEndDataFlg) VALUES ('A', ?, ?, ?, '0', '東京', '東京都', '千代田区', "
                           "?, ?, ?, ?, '1', '1', '1', ?, '+', '0.1235', '-', '0.1233', '+', '15.5', ?, ?, '0.1', ?)",
                           dao::Params{kProject, route, k, "町" + std::to_string(k % 7), mark,
                                       end ? vb::Null : vb::Variant("12"), end ? vb::Null : vb::Variant("20230501"),
                                       end ? vb::Null : vb::Variant("1234.5"), height,
                                       end ? vb::Null : vb::Variant("0.1234"), end ? vb::Variant("-1") : vb::Variant("0")});
                const dao::Params key{kProject, route, k, mark};
                db.Execute("INSERT INTO KansokuSeikaDataDaen (JobId, DataKubun, 事業番号, 路線番号, SaveOrder, 標石番号, "
                           "標高, 楕円補正値, 楕円補正結果, 備考1) VALUES ('A', '0', ?, ?, ?, ?, ?, '0.2', ?, '備考')",
                           dao::Params{kProject, route, k, mark, height, height});
                db.Execute("INSERT INTO KansokuSeikaDataHend (JobId, DataKubun, 事業番号, 路線番号, SaveOrder, 標石番号, "
                           "変動補正量, 変動補正結果, 基準観測日) VALUES ('A', '0', ?, ?, ?, ?, '0.0001', '0.1235', "
                           "'2023/04/01')",
                           key);
                db.Execute("INSERT INTO KansokuSeikaDataSeihyou (JobId, DataKubun, 事業番号, 路線番号, SaveOrder, "
                           "水準点番号, 標高, 正標高補正数, 正標高結果) VALUES ('A', '0', ?, ?, ?, ?, ?, '2', '0.1236')",
                           dao::Params{kProject, route, k, mark, height});
                db.Execute("INSERT INTO KansokuSeikaDataTanrosen (JobId, Datakubun, 事業番号, 路線番号, SaveOrder, "
                           "水準点番号, 標高, 単路線補正数, 単路線補正結果) VALUES ('A', '0', ?, ?, ?, ?, ?, '3', ?)",
                           dao::Params{kProject, route, k, mark, height, height});
            }
        }
        db.Execute("INSERT INTO ComKansokushameiMst (JobId, 観測者名_分類番号, 観測者名, 観測者名漢字) VALUES "
                   "('A', '1', 'YAMADA', '山田太郎')");
        db.Execute("INSERT INTO ComShiyouKIkaimeiMst (JobId, 使用機械名_分類番号, 使用機械名) VALUES ('A', '1', 'N-3')");
        db.Execute("INSERT INTO ComShiyouHyoushakuMeiMst (JobId, 使用標尺名_分類番号, 使用標尺名, 膨張係数, 膨張定数) "
                   "VALUES ('A', '1', 'BIS', '5', '0.5')");
        db.Execute("INSERT INTO ComJigyoBangoMst (JobId, 事業番号, 等級名) VALUES ('A', ?, '1級')", dao::Params{kProject});
    });
}

// The file and its log written out to disk, so that the writing back of a job just made does
// not go on under the timed builds (and hold up the first repetitions' log checkpoints).
void flushToDisk(const std::string& path) {
    for (const std::string& f : {path, path + "-wal"}) {
        const int fd = ::open(f.c_str(), O_RDONLY);
        if (fd < 0) continue;
        ::fsync(fd);
        ::close(fd);
    }
}

const std::string& jobDatabase(int benchmarks = kBenchmarks) {
    static std::map<int, std::string> made;
    auto it = made.find(benchmarks);
    if (it == made.end()) {
        it = made.emplace(benchmarks, makeJobDatabase(benchmarks)).first;
        flushToDisk(it->second);
    }
    return it->second;
}

// The correction table and columns of each kind, for the direct way.
struct DirectKind {
    const char* table;
    const char* mark;
    const char* amount;
    const char* result;
    const char* workTable;
    const char* footTable;
};
DirectKind directKind(rc::SeikahyouKind k) {
    switch (k) {
    case rc::SeikahyouKind::Daen:
        return {"KansokuSeikaDataDaen", "標石番号", "楕円補正値", "楕円補正結果", "SeikahyouData", "SeikahyouFoot"};
    case rc::SeikahyouKind::Hend:
        return {"KansokuSeikaDataHend", "標石番号", "変動補正量", "変動補正結果", "SeikahyouHendData", "SeikahyouHendFoot"};
    case rc::SeikahyouKind::Seihyou:
        return {"KansokuSeikaDataSeihyou", "水準点番号", "正標高補正数", "正標高結果", "SeikahyouHendData",
                "SeikahyouHendFoot"};
    default:
        return {"KansokuSeikaDataTanrosen", "水準点番号", "単路線補正数", "単路線補正結果", "SeikahyouHendData",
                "SeikahyouHendFoot"};
    }
}

// A footer row's first and last benchmark (parameters 10 and 11) from the route's ends; Null when
// the route has none.
void bindRouteEnds(sqlite3_stmt* foot, const std::map<std::string, std::pair<std::string, std::string>>& routeEnds,
                   const std::string& route) {
    const auto ends = routeEnds.find(route);
    if (ends != routeEnds.end()) {
        sqlite3_bind_text(foot, 10, ends->second.first.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(foot, 11, ends->second.second.c_str(), -1, SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_null(foot, 10);
        sqlite3_bind_null(foot, 11);
    }
}

// The direct way: the work rows of the project (heights carried by the mean, the cells
// formatted with snprintf), one footer row per benchmark with the place names of its route's
// ends. (The place names were once written by an UPDATE per route over the whole footer
// table, which grew with routes times benchmarks: at 100,000 benchmarks the direct way took
// 38 times its time at 10,000.)

void buildDirect(sqlite3* db, rc::SeikahyouKind kind) {
    const DirectKind d = directKind(kind);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(db, (std::string("DELETE FROM ") + d.workTable).c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, (std::string("DELETE FROM ") + d.footTable).c_str(), nullptr, nullptr, nullptr);
    const std::string select =
        std::string("SELECT K.SaveOrder, K.事業番号, K.路線番号, K.DataKubun, K.図, K.都道府県, K.郡市, K.町村, "
                    "K.標石番号, K.観測年月日, K.距離, K.測点数, K.往観側符号 || K.往観側比高, K.復観側符号 || K.復観側比高, "
                    "K.温度符号 || K.温度, K.補正値, K.中数, K.標高, C.") +
        d.amount + ", C." + d.result + ", C.備考1, C.備考2, K.RosenEndDataFlg FROM KansokuSeikaData K LEFT JOIN " + d.table +
        " C ON K.JobId = C.JobId AND K.DataKubun = C.DataKubun AND K.SaveOrder = C.SaveOrder AND K.事業番号 = C.事業番号"
        " AND K.路線番号 = C.路線番号 AND K.標石番号 = C." + d.mark +
        " WHERE K.JobId = 'A' AND K.事業番号 = ? ORDER BY K.DataKubun, K.路線番号, K.SaveOrder";
    sqlite3_stmt* sel = nullptr;
    sqlite3_prepare_v2(db, select.c_str(), -1, &sel, nullptr);
    sqlite3_bind_text(sel, 1, kProject, -1, SQLITE_STATIC);
    const std::string insert =
        std::string("INSERT INTO ") + d.workTable +
        " (SaveOrder, 事業番号, 路線番号, 編集路線番号, wPage, DataKubun, 図, 都道府県, 郡市, 町村, Col100, Col107, "
        "Col108, Col109, Col110, Col111, Col201, Col202, Col203, Col204, Col205, Col206, Col207, Col208, Col209, Col210, "
        "Col211) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '111', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, insert.c_str(), -1, &ins, nullptr);
    auto text = [&](int c) {
        const unsigned char* t = sqlite3_column_text(sel, c);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    auto bindText = [&](int i, const std::string& s) { sqlite3_bind_text(ins, i, s.c_str(), -1, SQLITE_TRANSIENT); };
    char buf[64];
    auto fmt = [&](const char* pattern, double v) {
        std::snprintf(buf, sizeof buf, pattern, v);
        return std::string(buf);
    };
    std::string route;
    std::map<std::string, std::pair<std::string, std::string>> routeEnds;  // route -> from, to
    double height = 0, increment = 0;
    int count = 0, page = 1;
    while (sqlite3_step(sel) == SQLITE_ROW) {
        if (++count > 18) {
            ++page;
            count = 1;
        }
        const std::string r = text(2);
        const std::string place = text(5) + " " + text(6) + " " + text(7);
        auto& ends = routeEnds[r];
        if (ends.first.empty()) ends.first = place;
        ends.second = place;
        if (r != route) {
            route = r;
            height = std::atof(text(17).c_str());
            increment = 0;
        } else {
            height += increment;
        }
        increment = std::atof(text(16).c_str());
        sqlite3_reset(ins);
        sqlite3_bind_int(ins, 1, sqlite3_column_int(sel, 0));
        for (int c = 1; c <= 3; ++c) bindText(c + 1, text(c));
        bindText(4, "( " + r.substr(2, 6) + " )");
        sqlite3_bind_int(ins, 5, page);
        bindText(6, text(3));
        for (int c = 4; c <= 8; ++c) bindText(c + 3, text(c));  // 図, places, benchmark
        bindText(12, fmt("%.4f", height));
        bindText(13, fmt("%.1f", std::atof(text(18).c_str())));
        bindText(14, fmt("%.4f", std::atof(text(19).c_str())));
        bindText(15, text(20));
        const std::string date = text(9);
        bindText(16, date.size() > 6 ? date.substr(date.size() - 6) : date);
        bindText(17, fmt("%.3f", std::atof(text(10).c_str()) / 1000));
        bindText(18, text(11));
        bindText(19, fmt("%.4f", std::atof(text(12).c_str())));
        bindText(20, fmt("%.4f", std::atof(text(13).c_str())));
        bindText(21, fmt("%g", std::atof(text(14).c_str())));
        bindText(22, fmt("%.1f", std::atof(text(15).c_str())));
        bindText(23, fmt("%.4f", increment));
        bindText(24, fmt("%.1f", std::atof(text(18).c_str()) * 1000));
        bindText(25, fmt("%.4f", std::atof(text(19).c_str())));
        bindText(26, text(21));
        sqlite3_step(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_finalize(sel);
    // The footers, one per distinct benchmark row with its master names, each with the place
    // names of its route's ends (自, 至) as it is written, as the program writes them.
    sqlite3_stmt* distinct = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT DISTINCT K.路線番号, K.DataKubun, O.観測者名, O.観測者名漢字, I.使用機械名, R.使用標尺名,"
                       " R.膨張係数, R.膨張定数, K.標石番号 FROM KansokuSeikaData K"
                       " LEFT JOIN ComKansokushameiMst O ON K.JobId = O.JobId AND K.観測者名_分類番号 = O.観測者名_分類番号"
                       " LEFT JOIN ComShiyouHyoushakuMeiMst R ON K.JobId = R.JobId AND K.使用標尺名_分類番号 = R.使用標尺名_分類番号"
                       " LEFT JOIN ComShiyouKIkaimeiMst I ON K.JobId = I.JobId AND K.使用機械名_分類番号 = I.使用機械名_分類番号"
                       " WHERE K.JobId = 'A' AND K.事業番号 = ?",
                       -1, &distinct, nullptr);
    sqlite3_bind_text(distinct, 1, kProject, -1, SQLITE_STATIC);
    sqlite3_stmt* foot = nullptr;
    sqlite3_prepare_v2(db,
                       (std::string("INSERT INTO ") + d.footTable +
                        " (路線番号, DataKubun, 観測者名, 観測者名漢字, 使用機械名, 使用標尺名, 膨張係数, 膨張定数, 標石番号,"
                        " 自, 至) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                           .c_str(),
                       -1, &foot, nullptr);
    while (sqlite3_step(distinct) == SQLITE_ROW) {
        sqlite3_reset(foot);
        for (int c = 0; c < 9; ++c) sqlite3_bind_value(foot, c + 1, sqlite3_column_value(distinct, c));
        bindRouteEnds(foot, routeEnds, reinterpret_cast<const char*>(sqlite3_column_text(distinct, 0)));
        sqlite3_step(foot);
    }
    sqlite3_finalize(foot);
    sqlite3_finalize(distinct);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// ---- the direct way of the ellipse kind, the program's whole result ----

// A number with `decimals` decimals as the program's formats write it: its 15 significant
// digits, rounded half away from zero at the last decimal kept ("0" before the point).
std::string fixedText(double v, int decimals) {
    char e[32];
    std::snprintf(e, sizeof e, "%.14e", v);  // d.dddddddddddddde±x
    const bool negative = e[0] == '-';
    const char* m = e + (negative ? 1 : 0);
    char digits[17];
    digits[0] = '0';  // room for a carry
    digits[1] = m[0];
    std::memcpy(digits + 2, m + 2, 14);
    int exponent = std::atoi(m + 17) + 1;  // digits[1..15] = 0.ddd x 10^exponent
    int kept = exponent + decimals;        // digits kept after digits[0]
    std::string out;
    if (kept < 0) kept = -1;
    if (kept >= 0 && kept < 15) {
        if (digits[1 + kept] >= '5') {
            int at = kept;
            while (at > 0 && digits[at] == '9') digits[at--] = '0';
            ++digits[at];
        }
        for (int i = 1 + kept; i < 16; ++i) digits[i] = '0';
    } else if (kept < 0) {
        for (int i = 0; i < 16; ++i) digits[i] = '0';
    }
    // digits[0..15] is the number x 10^-(exponent + 1) with a leading carry place.
    const int whole = exponent + 1;  // digits before the point, counting digits[0]
    auto digit = [&](int i) { return i >= 0 && i < 16 ? digits[i] : '0'; };
    int first = 0;
    while (first < whole - 1 && digit(first) == '0') ++first;
    bool zero = true;
    for (int i = 0; i < whole + decimals; ++i) zero = zero && digit(i) == '0';
    if (negative && !zero) out += '-';
    if (whole <= 0) out += '0';
    for (int i = first; i < whole; ++i) out += digit(i);
    if (decimals > 0) {
        out += '.';
        for (int i = whole; i < whole + decimals; ++i) out += digit(i);
    }
    return out;
}

// A text with its leading and trailing blanks taken off.
std::string trimmedText(const std::string& t) {
    const size_t a = t.find_first_not_of(' ');
    if (a == std::string::npos) return std::string();
    return t.substr(a, t.find_last_not_of(' ') - a + 1);
}

// The ellipse kind's build done directly: the work rows of the project by one selection in
// the landscape sheet's order, the height carried by the mean and every cell formatted as the
// program formats it, a route's rows held until its end to give them the landscape
// subtotals (累計 and the page's sums on a page turn, 小計 on the route's last row, a 合計 row
// after a route of more than a page), one head row per page with the grade's title, and one
// footer row per distinct benchmark row with its master names and the place names of its
// route's ends, in one transaction.
enum DirectCell : int {
    cSaveOrder, c事業番号, c路線番号, c編集路線番号, cPage, cDataKubun, c図, c都道府県, c郡市, c町村, c基準観測日,
    c100, c101, c102, c103, c104, c105, c106, c107, c108, c109, c110, c111,
    c200, c201, c202, c203, c204, c205, c206, c207, c208, c209, c210, c211, cCells
};
struct DirectRow {
    std::array<std::string, cCells> text;
    std::array<char, cCells> type{};  // 0 Null, 't' text, 'i' whole number
    void clear() { type.fill(0); }
    void set(int c, std::string v) {
        text[static_cast<size_t>(c)] = std::move(v);
        type[static_cast<size_t>(c)] = 't';
    }
    void setInt(int c, long v) {
        text[static_cast<size_t>(c)] = std::to_string(v);
        type[static_cast<size_t>(c)] = 'i';
    }
    bool isNull(int c) const { return type[static_cast<size_t>(c)] == 0; }
    const std::string& at(int c) const { return text[static_cast<size_t>(c)]; }
};

void buildDirectEllipse(sqlite3* db) {
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "DELETE FROM SeikahyouData", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "DELETE FROM SeikahyouFoot", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "DELETE FROM SeikahyouHead", nullptr, nullptr, nullptr);
    // The grade of the project, for the page titles.
    std::string grade;
    {
        sqlite3_stmt* g = nullptr;
        sqlite3_prepare_v2(db, "SELECT 等級名 FROM ComJigyoBangoMst WHERE 事業番号 = ?", -1, &g, nullptr);
        sqlite3_bind_text(g, 1, kProject, -1, SQLITE_STATIC);
        if (sqlite3_step(g) == SQLITE_ROW && sqlite3_column_text(g, 0))
            grade = reinterpret_cast<const char*>(sqlite3_column_text(g, 0));
        sqlite3_finalize(g);
    }
    enum { kSaveOrder, kProjectNo, kRoute, kKind, kMap, kPref, kCity, kTown, kMark, kDate, kDistance, kSetups,
           kForward, kForwardSign, kBackward, kBackwardSign, kTemperature, kTemperatureSign, kCorrection, kMean,
           kHeight, kObserver, kInstrument, kRod, kFlag, kObserved, kAmount, kResult, kNote1, kNote2 };
    sqlite3_stmt* sel = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT K.SaveOrder, K.事業番号, K.路線番号, K.DataKubun, K.図, K.都道府県, K.郡市, K.町村, "
                       "K.標石番号, K.観測年月日, K.距離, K.測点数, K.往観側比高, K.往観側符号, K.復観側比高, K.復観側符号, "
                       "K.温度, K.温度符号, K.補正値, K.中数, K.標高, K.観測者名_分類番号, K.使用機械名_分類番号, "
                       "K.使用標尺名_分類番号, K.RosenEndDataFlg, C.標高, C.楕円補正値, C.楕円補正結果, C.備考1, C.備考2"
                       " FROM KansokuSeikaData K LEFT JOIN KansokuSeikaDataDaen C ON K.JobId = C.JobId AND "
                       "K.DataKubun = C.DataKubun AND K.SaveOrder = C.SaveOrder AND K.事業番号 = C.事業番号 AND "
                       "K.路線番号 = C.路線番号 AND K.標石番号 = C.標石番号 WHERE K.JobId = 'A' AND K.事業番号 = ?"
                       " ORDER BY K.DataKubun, K.路線番号, K.SaveOrder",
                       -1, &sel, nullptr);
    sqlite3_bind_text(sel, 1, kProject, -1, SQLITE_STATIC);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO SeikahyouData (SaveOrder, 事業番号, 路線番号, 編集路線番号, wPage, DataKubun, 図, "
                       "都道府県, 郡市, 町村, 基準観測日, Col100, Col101, Col102, Col103, Col104, Col105, Col106, Col107, "
                       "Col108, Col109, Col110, Col111, Col200, Col201, Col202, Col203, Col204, Col205, Col206, Col207, "
                       "Col208, Col209, Col210, Col211) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &ins, nullptr);
    sqlite3_stmt* head = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO SeikahyouHead (事業番号, 路線番号, wPage, DataKubun, 表題) VALUES (?, ?, ?, ?, ?)",
                       -1, &head, nullptr);
    const std::string projectNo = std::string(kProject).substr(2, 7);
    const std::string title = grade + "水準測量観測成果表";
    auto writeRow = [&](const DirectRow& w) {
        sqlite3_reset(ins);
        for (int c = 0; c < cCells; ++c) {
            if (w.isNull(c)) sqlite3_bind_null(ins, c + 1);
            else if (w.type[static_cast<size_t>(c)] == 'i') sqlite3_bind_int64(ins, c + 1, std::atoll(w.at(c).c_str()));
            else sqlite3_bind_text(ins, c + 1, w.at(c).c_str(), static_cast<int>(w.at(c).size()), SQLITE_STATIC);
        }
        sqlite3_step(ins);
    };
    auto has = [&](int c) { return sqlite3_column_type(sel, c) != SQLITE_NULL; };
    auto text = [&](int c) {
        const unsigned char* t = sqlite3_column_text(sel, c);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    auto spaceIfBlank = [&](int c) {
        std::string t = text(c);
        return t.empty() ? std::string(" ") : t;
    };
    auto number = [&](int c) { return std::atof(text(c).c_str()); };
    // The rows of the route being walked, its page sums (distance and setups of the page and
    // of the route so far) and whether it ran over a page.
    std::vector<DirectRow> route(128);
    size_t routeRows = 0;
    double pageDistance = 0, distance = 0;
    long pageSetups = 0, setups = 0;
    int lines = 0;
    bool turned = false;
    std::map<std::string, std::pair<std::string, std::string>> routeEnds;  // route (8) -> from, to
    auto finishRoute = [&] {
        if (routeRows == 0) return;
        DirectRow& last = route[routeRows - 1];
        last.set(c201, "小計");
        last.set(c202, fixedText(pageDistance, 3));
        last.setInt(c203, pageSetups);
        for (size_t i = 0; i < routeRows; ++i) writeRow(route[i]);
        if (turned) {
            DirectRow& total = route[routeRows];
            total.clear();
            total.setInt(cSaveOrder, std::atol(last.at(cSaveOrder).c_str()) + 1);
            for (int c : {c事業番号, c路線番号, c編集路線番号, cDataKubun, c図, c都道府県, c郡市, c町村})
                total.set(c, last.at(c));
            total.set(c201, "合計");
            total.set(c202, fixedText(distance, 3));
            total.setInt(c203, setups);
            writeRow(total);
        }
        routeRows = 0;
        pageDistance = distance = 0;
        pageSetups = setups = 0;
        lines = 0;
        turned = false;
    };
    std::string curRoute, curKind;
    double height = 0, increment = 0;
    bool firstRow = true, lastWasEnd = false;
    int count = 0, page = 1, headPage = 0;
    while (sqlite3_step(sel) == SQLITE_ROW) {
        const std::string kind = text(kKind);
        const std::string r = text(kRoute);
        if (curKind.empty()) curKind = kind;
        if (kind != curKind) {
            // A change of data kind opens a page of its own.
            curKind = kind;
            ++page;
            count = 1;
        } else if (++count > kPortraitLinesDirect) {
            ++page;
            count = 1;
        }
        if (page != headPage) {
            headPage = page;
            sqlite3_reset(head);
            sqlite3_bind_text(head, 1, projectNo.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(head, 2, "      ", -1, SQLITE_STATIC);
            sqlite3_bind_int(head, 3, page);
            sqlite3_bind_text(head, 4, kind.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(head, 5, title.c_str(), -1, SQLITE_STATIC);
            sqlite3_step(head);
        }
        if (lastWasEnd) curRoute.clear();
        const std::string flag = text(kFlag);
        lastWasEnd = flag == "-1";
        if (routeRows > 0 && r != route[0].at(c路線番号)) finishRoute();
        if (routeRows + 2 > route.size()) route.resize(route.size() * 2);
        DirectRow& w = route[routeRows];
        w.clear();
        w.setInt(cSaveOrder, sqlite3_column_int(sel, kSaveOrder));
        w.set(c事業番号, text(kProjectNo));
        w.set(c路線番号, r);
        w.set(c編集路線番号, "( " + r.substr(2, 6) + " )");
        w.setInt(cPage, page);
        w.set(cDataKubun, kind);
        w.set(c図, spaceIfBlank(kMap));
        w.set(c都道府県, spaceIfBlank(kPref));
        w.set(c郡市, spaceIfBlank(kCity));
        w.set(c町村, spaceIfBlank(kTown));
        w.set(c100, text(kMark));
        if (has(kNote1)) w.set(c111, text(kNote1));
        if (has(kDate)) {
            const std::string d = text(kDate);
            w.set(c201, d.size() > 6 ? d.substr(d.size() - 6) : d);
        }
        if (has(kNote2)) w.set(c211, text(kNote2));
        w.set(c107, text(kObserver) + text(kInstrument) + text(kRod));
        const std::string place = trimmedText(text(kPref)) + " " + trimmedText(text(kCity)) + " " +
                                  trimmedText(text(kTown));
        auto& ends = routeEnds[(r + "        ").substr(0, 8)];
        if (routeRows == 0) ends.first = place;
        ends.second = place;
        if (flag == "-1") {
            // The route's end: its height and the correction beside it.
            if (has(kObserved)) height = number(kObserved);
            else height += increment;
            w.set(c108, fixedText(height, 4));
            w.set(c109, fixedText(has(kAmount) ? number(kAmount) : 0, 1));
            w.set(c110, has(kResult) ? fixedText(number(kResult), 4) : fixedText(height, 4));
        } else {
            if (r != curRoute) {
                curRoute = r;
                height = number(kHeight);
                increment = 0;
                firstRow = true;
            }
            if (has(kObserved)) height = number(kObserved);
            else height += increment;
            if (!(firstRow && !has(kHeight))) {
                w.set(c108, fixedText(height, 4));
                w.set(c109, fixedText(has(kAmount) ? number(kAmount) : 0, 1));
                w.set(c110, has(kResult) ? fixedText(number(kResult), 4) : fixedText(height, 4));
            }
            if (has(kDistance)) w.set(c202, fixedText(number(kDistance) / 1000, 3));
            if (has(kSetups)) w.set(c203, text(kSetups));
            if (has(kForward)) w.set(c204, fixedText(std::atof((text(kForwardSign) + text(kForward)).c_str()), 4));
            if (has(kBackward)) w.set(c205, fixedText(std::atof((text(kBackwardSign) + text(kBackward)).c_str()), 4));
            if (has(kTemperature)) {
                char t[32];
                std::snprintf(t, sizeof t, "%.15g", std::atof((text(kTemperatureSign) + text(kTemperature)).c_str()));
                w.set(c206, t);
            }
            if (has(kCorrection)) w.set(c207, fixedText(number(kCorrection), 1));
            increment = has(kMean) ? number(kMean) : 0;
            if (has(kMean)) w.set(c208, fixedText(increment, 4));
            firstRow = false;
        }
        // The landscape pages of the route: 17 lines a page; the first row of a new page
        // carries the route's sums so far (累計), the row before it the page's sums.
        if (++lines > kLandscapeLinesDirect) {
            w.set(c101, "累計");
            w.set(c102, fixedText(distance, 3));
            w.setInt(c103, setups);
            DirectRow& prev = route[routeRows - 1];
            prev.set(c104, fixedText(pageDistance, 3));
            prev.setInt(c105, pageSetups);
            pageDistance = 0;
            pageSetups = 0;
            lines = 1;
            turned = true;
        }
        const double d = w.isNull(c202) ? 0 : std::atof(w.at(c202).c_str());
        const long n = w.isNull(c203) ? 0 : std::atol(w.at(c203).c_str());
        pageDistance += d;
        distance += d;
        pageSetups += n;
        setups += n;
        ++routeRows;
    }
    finishRoute();
    sqlite3_finalize(head);
    sqlite3_finalize(ins);
    sqlite3_finalize(sel);
    // The footers, one per distinct benchmark row with its master names (the expansion figures
    // with one decimal at least), each with the place names of its route's ends.
    sqlite3_stmt* distinct = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT DISTINCT K.事業番号, K.路線番号, K.DataKubun, K.観測者名_分類番号, K.使用機械名_分類番号, "
                       "K.使用標尺名_分類番号, K.標石番号, O.観測者名, O.観測者名漢字, R.使用標尺名, R.膨張係数, R.膨張定数, "
                       "I.使用機械名 FROM KansokuSeikaData K"
                       " LEFT JOIN ComKansokushameiMst O ON K.JobId = O.JobId AND K.観測者名_分類番号 = O.観測者名_分類番号"
                       " LEFT JOIN ComShiyouHyoushakuMeiMst R ON K.JobId = R.JobId AND K.使用標尺名_分類番号 = R.使用標尺名_分類番号"
                       " LEFT JOIN ComShiyouKIkaimeiMst I ON K.JobId = I.JobId AND K.使用機械名_分類番号 = I.使用機械名_分類番号"
                       " WHERE K.事業番号 = ? AND K.JobId = 'A' ORDER BY K.事業番号, K.DataKubun, K.路線番号, "
                       "K.観測者名_分類番号, K.使用機械名_分類番号, K.使用標尺名_分類番号",
                       -1, &distinct, nullptr);
    sqlite3_bind_text(distinct, 1, kProject, -1, SQLITE_STATIC);
    sqlite3_stmt* foot = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO SeikahyouFoot (路線番号, 観測者名, 観測者名漢字, 使用標尺名, 膨張係数, 膨張定数, "
                       "使用機械名, DataKubun, 標石番号, 自, 至) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &foot, nullptr);
    auto expansion = [&](int column, int at) {
        if (sqlite3_column_type(distinct, column) == SQLITE_NULL) {
            sqlite3_bind_null(foot, at);
            return;
        }
        // "####0.0###": one to four decimals.
        std::string t = fixedText(std::atof(reinterpret_cast<const char*>(sqlite3_column_text(distinct, column))), 4);
        while (t.back() == '0' && t[t.size() - 2] != '.') t.pop_back();
        sqlite3_bind_text(foot, at, t.c_str(), -1, SQLITE_TRANSIENT);
    };
    while (sqlite3_step(distinct) == SQLITE_ROW) {
        sqlite3_reset(foot);
        const unsigned char* r = sqlite3_column_text(distinct, 1);
        const std::string route8 = (std::string(r ? reinterpret_cast<const char*>(r) : "") + "        ").substr(0, 8);
        sqlite3_bind_text(foot, 1, route8.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_value(foot, 2, sqlite3_column_value(distinct, 7));
        sqlite3_bind_value(foot, 3, sqlite3_column_value(distinct, 8));
        sqlite3_bind_value(foot, 4, sqlite3_column_value(distinct, 9));
        expansion(10, 5);
        expansion(11, 6);
        sqlite3_bind_value(foot, 7, sqlite3_column_value(distinct, 12));
        sqlite3_bind_value(foot, 8, sqlite3_column_value(distinct, 2));
        sqlite3_bind_value(foot, 9, sqlite3_column_value(distinct, 6));
        bindRouteEnds(foot, routeEnds, route8);
        sqlite3_step(foot);
    }
    sqlite3_finalize(foot);
    sqlite3_finalize(distinct);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Every row of a work table in rowid order, each cell as its storage type and text.
std::vector<std::string> tableLines(sqlite3* db, const char* table) {
    std::vector<std::string> lines;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, (std::string("SELECT * FROM ") + table + " ORDER BY rowid").c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string line;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            line += std::to_string(sqlite3_column_type(st, c)) + ':';
            if (const unsigned char* t = sqlite3_column_text(st, c)) line += reinterpret_cast<const char*>(t);
            line += '|';
        }
        lines.push_back(std::move(line));
    }
    sqlite3_finalize(st);
    return lines;
}

// Once, untimed: the direct way of the ellipse kind wrote the program's work rows, footers
// and heads. An empty text when it did, else the first difference.
std::string directDiffers(dao::Database& db, sqlite3* direct, const rc::SeikahyouRequest& rq) {
    const char* tables[] = {"SeikahyouData", "SeikahyouFoot", "SeikahyouHead"};
    if (const rc::SeikahyouResult r = rc::buildSeikahyouWork(db, rq); !r.ok) return r.message;
    std::vector<std::vector<std::string>> program;
    for (const char* t : tables) program.push_back(tableLines(direct, t));
    buildDirectEllipse(direct);
    for (size_t i = 0; i < std::size(tables); ++i) {
        const std::vector<std::string> mine = tableLines(direct, tables[i]);
        if (mine.size() != program[i].size())
            return std::string(tables[i]) + ": " + std::to_string(mine.size()) + " rows, the program's " +
                   std::to_string(program[i].size());
        for (size_t k = 0; k < mine.size(); ++k)
            if (mine[k] != program[i][k])
                return std::string(tables[i]) + " row " + std::to_string(k + 1) + ": " + mine[k] + " against the program's " +
                       program[i][k];
    }
    return {};
}

void BM_SeikahyouWork(benchmark::State& state) {
    const auto kind = static_cast<rc::SeikahyouKind>(state.range(0));
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(jobDatabase());
    sqlite3* direct = nullptr;
    sqlite3_open(jobDatabase().c_str(), &direct);
    rc::SeikahyouRequest rq;
    rq.kind = kind;
    rq.jobId = "A";
    rq.tokyu = 1;
    rq.projectText = kProject;
    report_bench::LayerAgainstDirect times;
    double rowsTotal = 0;
    for (auto _ : state) {
        // The work rows alone (selection, walk and cells), measured apart.
        auto tr = Clock::now();
        std::string first;
        benchmark::DoNotOptimize(rc::buildSeikahyouRows(db, rq, first));
        rowsTotal += millisecondsBetween(tr, Clock::now());
        auto t0 = Clock::now();
        const rc::SeikahyouResult r = rc::buildSeikahyouWork(db, rq);
        auto t1 = Clock::now();
        if (!r.ok) state.SkipWithError((r.step + ": " + r.message).c_str());
        if (kind == rc::SeikahyouKind::Daen) buildDirectEllipse(direct);
        else buildDirect(direct, kind);
        auto t2 = Clock::now();
        times.layer += millisecondsBetween(t0, t1);
        times.direct += millisecondsBetween(t1, t2);
    }
    times.report(state);
    state.counters["rows_ms"] = rowsTotal / static_cast<double>(state.iterations());
    rc::buildSeikahyouWork(db, rq);
    dao::Recordset rs = db.OpenRecordset(std::string("SELECT COUNT(*) AS n FROM ") + rc::seikahyouDataTable(kind),
                                         dao::dbOpenSnapshot);
    state.counters["rows"] = rs["n"].Value().toDouble();
    rs.Close();
    sqlite3_close(direct);
    db.Close();
}

BENCHMARK(BM_SeikahyouWork)
    ->ArgName("kind")
    ->Arg(static_cast<int>(rc::SeikahyouKind::Daen))
    ->Arg(static_cast<int>(rc::SeikahyouKind::Hend))
    ->Arg(static_cast<int>(rc::SeikahyouKind::Seihyou))
    ->Arg(static_cast<int>(rc::SeikahyouKind::Tanrosen))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The ellipse kind's build at 1,000, 10,000 and 100,000 benchmarks beside the direct way, to
// show how each grows with the job: the two ways take turns at going first, and the counters
// are the medians of the iterations (wall clock and processor time, see LayerAgainstDirect).
// Where the time goes as the job grows (perf record and timed steps, 10,000 against 100,000
// benchmarks): both ways are led by the same SQLite work, which grows a little faster than
// the job (the selection's automatic index on the correction table and its sort, the footers'
// DISTINCT and sort, the log copied back into the file at a commit past 1,000 pages); the
// program's own steps (the walk and its cells, the packed rows written, subtotals, route
// ends, heads) grow with the job. The program's route ends and subtotal order once sorted
// every row (the rows come sorted: now only checked), and its subtotals unpacked every row.
// The walk once kept a copy of every selected row (33 values each, in a vector grown without
// room made for it: at 100,000 benchmarks some 130 MB copied and touched, x15.5 from 10,000
// where the direct way grows x12.5); it now walks the snapshot twice, the pairs first.
void BM_SeikahyouWorkGrowth(benchmark::State& state) {
    const int benchmarks = static_cast<int>(state.range(0));
    const std::string& file = jobDatabase(benchmarks);
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(file);
    sqlite3* direct = nullptr;
    sqlite3_open(file.c_str(), &direct);
    // The program's connection writes with synchronous NORMAL (no flush to disk at each commit of
    // its log): the direct way writes as it does.
    sqlite3_exec(direct, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    rc::SeikahyouRequest rq;
    rq.kind = rc::SeikahyouKind::Daen;
    rq.jobId = "A";
    rq.tokyu = 1;
    rq.projectText = kProject;
    // Both once, untimed: the file's pages are read and the tables hold rows, for either way.
    if (const rc::SeikahyouResult r = rc::buildSeikahyouWork(db, rq); !r.ok) state.SkipWithError(r.message.c_str());
    buildDirectEllipse(direct);
    report_bench::LayerAgainstDirect times;
    // Each way starts from an empty log: the log is checkpointed, untimed, before each. (Left to
    // itself the log is copied back into the file at the commit that takes it past 1,000
    // pages: at 10,000 benchmarks every other build's, the program's or the direct way's by
    // turns, some 10 ms that decided which way looked faster in a run.)
    const auto fromEmptyLog = [direct](auto&& work) {
        sqlite3_wal_checkpoint_v2(direct, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
        const report_bench::Stopwatch t;
        work();
        return t.lap();
    };
    bool programFirst = true;
    for (auto _ : state) {
        rc::SeikahyouResult r;
        const auto program = [&] { r = rc::buildSeikahyouWork(db, rq); };
        const auto directWay = [&] { buildDirectEllipse(direct); };
        report_bench::Stopwatch::Lap p{}, d{};
        if (programFirst) {
            p = fromEmptyLog(program);
            d = fromEmptyLog(directWay);
        } else {
            d = fromEmptyLog(directWay);
            p = fromEmptyLog(program);
        }
        programFirst = !programFirst;
        times.add(p, d);
        if (!r.ok) state.SkipWithError((r.step + ": " + r.message).c_str());
    }
    times.report(state);
    state.counters["benchmarks"] = benchmarks;
    if (const std::string diff = directDiffers(db, direct, rq); !diff.empty())
        state.SkipWithError(("the direct way's tables differ from the program's: " + diff).c_str());
    sqlite3_close(direct);
    db.Close();
}
// Each repetition takes the medians of several iterations (more where they are short), so
// that one iteration held up by load from elsewhere does not decide a run.
BENCHMARK(BM_SeikahyouWorkGrowth)->ArgName("benchmarks")->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(41);
BENCHMARK(BM_SeikahyouWorkGrowth)->ArgName("benchmarks")->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_SeikahyouWorkGrowth)->ArgName("benchmarks")->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(7);


// ---- the 400-page results tables to PDF ----

constexpr int kSheetPages = 400;
constexpr int kLandscapeRowsPerRoute = 17;
constexpr int kPortraitRows = kSheetPages * 17 + 1;  // 17 new rows a page, the first page 18
const char* const kLandscapeProject = "1 5000001";
const char* const kPortraitProject = "1 5000002";
const char* const kPortraitRoute = "05000001";

const std::string& sheetDatabase() {
    static const std::string path = report_bench::createJobDatabase(tempPath("sheet.mdb"), [](dao::Database& db) {
        char height[32];
        auto add = [&](const char* project, const std::string& route, int k, bool end) {
            const std::string mark = "S" + route + "-" + std::to_string(k);
            std::snprintf(height, sizeof height, "%.4f", 100.0 + 0.001 * k);
            db.Execute("INSERT INTO KansokuSeikaData (JobId, 事業番号, 路線番号, SaveOrder, DataKubun, 図, 都道府県, 郡市, "
                       "町村, 標石番号, 測点数, 観測年月日, 観測者名_分類番号, 使用機械名_分類番号, 使用標尺名_分類番号, "
                       "距離, 往観側符号, 往観側比高, 復観側符号, 復観側比高, 温度符号, 温度, 標高, 中数, 補正値, "
                       "RosenEndDataFlg) VALUES ('A', ?, ?, ?, '0', ?, '東京都', ?, ?, ?, '2', '20230501', '1', '1', "
                       "'1', '1234.5', '+', '0.1235', '-', '0.1233', '+', '15.5', ?, '0.0010', '0.1', ?)",
                       dao::Params{project, route, k, "図" + std::to_string(k / 12), "市" + std::to_string(k / 30),
                                   "町" + std::to_string(k % 7), mark, std::string(height),
                                   end ? vb::Variant("-1") : vb::Variant("0")});
            db.Execute("INSERT INTO KansokuSeikaDataDaen (JobId, DataKubun, 事業番号, 路線番号, SaveOrder, 標石番号, "
                       "標高, 楕円補正値, 楕円補正結果, 備考1) VALUES ('A', '0', ?, ?, ?, ?, ?, '0.2', ?, '備考')",
                       dao::Params{project, route, k, mark, std::string(height), std::string(height)});
            db.Execute("INSERT INTO HyousekiNo (JobId, 標石番号, 標石番号Dum) VALUES ('A', ?, ?)",
                       dao::Params{mark, std::to_string(k) + "-" + route.substr(4)});
        };
        for (int r = 1; r <= kSheetPages; ++r) {
            char route[16];
            std::snprintf(route, sizeof route, "04%06d", r);
            for (int k = 1; k <= kLandscapeRowsPerRoute; ++k) add(kLandscapeProject, route, k, false);
        }
        for (int k = 1; k <= kPortraitRows; ++k) add(kPortraitProject, kPortraitRoute, k, k == kPortraitRows);
        db.Execute("INSERT INTO ComKansokushameiMst (JobId, 観測者名_分類番号, 観測者名, 観測者名漢字) VALUES "
                   "('A', '1', 'YAMADA', '山田太郎')");
        db.Execute("INSERT INTO ComShiyouKIkaimeiMst (JobId, 使用機械名_分類番号, 使用機械名) VALUES ('A', '1', 'N-3')");
        db.Execute("INSERT INTO ComShiyouHyoushakuMeiMst (JobId, 使用標尺名_分類番号, 使用標尺名, 膨張係数, 膨張定数) "
                   "VALUES ('A', '1', 'BIS', '5', '0.5')");
        for (const char* project : {kLandscapeProject, kPortraitProject})
            db.Execute("INSERT INTO ComJigyoBangoMst (JobId, 事業番号, 等級名) VALUES ('A', ?, '1級')", dao::Params{project});
    });
    return path;
}

rc::SeikahyouRequest sheetRequest(bool portrait) {
    rc::SeikahyouRequest rq;
    rq.kind = rc::SeikahyouKind::Daen;
    rq.jobId = "A";
    rq.tokyu = 1;
    rq.portrait = portrait;
    rq.projectText = portrait ? kPortraitProject : kLandscapeProject;
    rq.routeText = portrait ? kPortraitRoute : "";
    return rq;
}

// One layout: the work tables built once, then per iteration the output to PDF and the direct
// drawing of the same pages.
void sheetToPdf(benchmark::State& state, bool portrait, bool direct) {
    reports::core::Spreadsheet spreadsheet;
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(sheetDatabase());
    const rc::SeikahyouRequest rq = sheetRequest(portrait);
    const rc::SeikahyouResult built = rc::buildSeikahyouWork(db, rq);
    if (!built.ok) {
        state.SkipWithError((built.step + ": " + built.message).c_str());
        return;
    }
    const report_bench::PdfOutputs files(portrait ? "sheet_portrait" : "sheet_landscape");
    rc::SeikahyouOutputRequest out;
    out.mode = rc::ModePdf;
    out.printerText = rc::choosePdfPrinter();
    out.programFolder = RAVO_SOURCE_DIR "/templates";
    out.jobFolder = tempPath("nojob/");
    out.firstDataKubun = built.firstDataKubun;
    for (auto _ : state) {
        if (direct) {
            if (portrait)
                seikahyou_direct::writePortraitDirect(sheetDatabase(), kPortraitProject, kSheetPages, files.direct);
            else
                seikahyou_direct::writeLandscapeDirect(sheetDatabase(), kLandscapeProject, kSheetPages, files.direct);
        } else {
            const rc::OutputResult r = rc::PrintSeikahyou(spreadsheet, db, rq, out);
            if (!r.ok()) state.SkipWithError(r.message.c_str());
        }
    }
    state.counters["pages"] = kSheetPages;
    // Once, untimed: the direct drawing has the program's pages.
    if (direct) {
        const rc::OutputResult r = rc::PrintSeikahyou(spreadsheet, db, rq, out);
        if (!r.ok() || pdfPages(files.pdf) != kSheetPages || pdfPages(files.direct) != kSheetPages)
            state.SkipWithError("the direct drawing's pages differ from the program's");
    }
    db.Close();
}

void BM_SeikahyouLandscapePdf(benchmark::State& state) { sheetToPdf(state, false, false); }
void BM_SeikahyouLandscapePdfDirect(benchmark::State& state) { sheetToPdf(state, false, true); }
void BM_SeikahyouPortraitPdf(benchmark::State& state) { sheetToPdf(state, true, false); }
void BM_SeikahyouPortraitPdfDirect(benchmark::State& state) { sheetToPdf(state, true, true); }
BENCHMARK(BM_SeikahyouLandscapePdf)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SeikahyouLandscapePdfDirect)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SeikahyouPortraitPdf)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SeikahyouPortraitPdfDirect)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    const int r = report_bench::runReportBenchmarks(argc, argv, tempPath("job10000.mdb"));
    for (const char* made : {"job1000.mdb", "job100000.mdb", "sheet.mdb"}) report_bench::removeDatabase(tempPath(made));
    return r;
}
