#pragma once
// Preliminary report of the trend program: the 30-column report grid, the load of a
// route's observed results (KansokuSeikaData) between a start and an end benchmark, and
// the computation that completes the grid (run differences, heights carried down the
// route, means of forward/backward benchmark pairs, cumulative distances).
//
// Everything works on a plain grid model; the report form copies it into its grid
// control. Procedures return a Common::Outcome: one that traps an error fails with the
// notice to show and leaves what it already wrote in the grid.

#include "shared/CoreTypes.h"
#include "shared/RouteEdges.h"
#include "shared/RouteWalk.h"

#include "dao/Dao.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace trend {

using Common::Job;
using Common::Message;
using Common::Outcome;

// The statements name their tables and columns through the row types of schema/Rows.h.

inline constexpr int PrCols = 30;
using PrRow = std::array<std::string, PrCols>;

// Columns of the report grid. Odd rows are benchmark rows, the even row below each one
// the interval to the next benchmark.
enum PrCol : int {
    pcBench = 0,       // 水準点
    pcBenchShown = 1,  // 水準点(編集)
    pcDate = 2,        // 観測日
    pcDist = 3,        // 距離: interval distance; start or total distance on a benchmark row
    pcRun1 = 4,        // I
    pcRun2 = 5,        // II
    pcHosei = 6,       // 補正: temperature on a benchmark row, correction on an interval row
    pcChusu = 7,       // 中数(1): height on a benchmark row, mean difference on an interval row
    pcPrevDate = 8,    // 前回観測日
    pcPrev = 9,        // 前回(2)
    pcHendo = 10,      // (1)-(2)mm
    pcOufuku = 11,     // I-II mm
    pcIten = 12,       // 移転量 m
    pcBocho = 13,      // 膨張係数: coefficient on a benchmark row, constant on an interval row
    pcBiko = 14,       // 備考
    pcRuikei = 15,     // 累積
    pcRod = 16,        // 標尺
    pcSetups = 17,     // 測点数
    pcNengoCode = 18,  // 年号Code
    pcNengoKanji = 19, // 年号漢字
    pcHenkoCode = 20,  // 変更Code
    pcHenkoName = 21,  // 変更名
    pcRireki = 22,     // 履歴Flg
    pcAvgTemp = 23,    // 平均温度
    pcKind = 24,       // データ形式
    pcInstrument = 25, // 機械
    pcObserver = 26,   // 観測者
    pcRouteEnd = 27,   // hidden: RosenEndDataFlg
    pcSaveOrder = 28,  // hidden: SaveOrder of the result row
    pcRoute = 29,      // hidden: 路線番号
};

const PrRow& prHeadings();

// The report grid: row 0 the headings, then the laid-out empty rows.
struct PrGrid {
    std::vector<PrRow> rows;
    // The laid-out grid of 13 rows: the heading row and 12 empty rows.
    PrGrid();
    int Rows() const { return static_cast<int>(rows.size()); }
    // Grows the grid to r + 1 rows when row r does not exist yet.
    void moveRow(int r);
    std::string& cell(int r, int c) { return rows.at(static_cast<std::size_t>(r)).at(static_cast<std::size_t>(c)); }
    const std::string& cell(int r, int c) const {
        return rows.at(static_cast<std::size_t>(r)).at(static_cast<std::size_t>(c));
    }
};

// Display formats by grade.
struct PrFormats {
    std::string hikouI, hikouII, hosei, ondo, chusu, hyoko, hendo, oufukuSa, iten, bochoKeisu, bochoTeisu;
};
PrFormats prFormatsFor(int tokyu);

// The choice of the new-report page. Positions are the SaveOrder values of the chosen
// start and end benchmarks; 0 when none is chosen.
struct PrSelection {
    std::string kindCaption;  // its first character is the data kind
    std::string jigyo;        // project number
    std::string rosen;        // route number as shown
    long start = 0;
    long end = 0;
};

// What the load, the computation and the cumulative pass share.
struct PrState {
    std::int16_t recCount = 0;   // benchmark records in the grid
    double startRuikei = 0;      // cumulative distance of the route at the first loaded benchmark
    double startHyoko = 0;       // height at the first loaded benchmark
    // A report started inside its route: the route's rows before its first benchmark, for the
    // walk of the report's rows to see the route as the report from its first benchmark does
    // (a pair around the start whole, the route's heights up to it).
    // A pair whose forward leg ends the route before and whose backward leg opens this route
    // (or whose forward leg ends this route, its backward leg opening the route after) is one
    // pair: routeBefore then begins with the route before's last two rows, and routeAfter
    // holds the route after's first two rows when the report reaches its route's end; each
    // under its own route key, so that the walk averages the pair on either side. Empty otherwise.
    std::vector<routewalk::Row> routeBefore;
    std::vector<routewalk::Row> routeAfter;
    // The report's first row opens a later route number of its group (two round trips) after the
    // rows before it: a height known on it is a start height, the route going on from it.
    bool firstJoint = false;
    // The report stops before its route's last row: the interval below its last row goes on in
    // the route, which the report does not read.
    bool stopsInside = false;
    std::vector<std::string> pairNames;  // base numbers of the benchmark pairs found, in grid order
    int tokyu = 1;
    bool useTemperature = false;
    PrFormats formats = prFormatsFor(1);
    std::string jigyoBox, rosenBox;  // the key boxes the load fills
    // What the form keeps beside the grid for a save and what a reopen gives back.
    std::string kind;          // data kind digit of the loaded report
    std::string sokuhouNo;     // report number
    std::string rosenTop;      // "1" when the report begins at the first benchmark of its route
    std::string kansokuNen;    // observation year
    std::string kansokuZennen; // previous observation year
};

// The route number padded with blanks and cut to 8 characters.
std::string padRoute(const std::string& rosen);

// Cumulative distance and height of the route at `position`, from the one walk of the
// route's result rows as the report from its first benchmark shows them there (a benchmark
// observed twice at the mean of its two estimates, a pair counting once in the distance by
// the mean of its two legs; grade `tokyu` rounds the means). startHyoko is added to the
// route's heights. `before`, when given, takes the route's rows before the position as the
// walk reads them (PrState::routeBefore). Errors pass to the caller.
void FcPrAccStartRuikei(dao::Database& db, const Job& job, const std::string& kind, const std::string& paddedRoute,
                        const std::string& jigyo, long position, double startHyoko, double& distance,
                        double& height, int tokyu = 1, std::vector<routewalk::Row>* before = nullptr,
                        bool* joint = nullptr);

// The rows of a pair whose legs lie in a report's route and a route next to it, read once
// for a load or reopen: the route before's last two rows (its pair's first leg), the route
// after's first two (its pair's second leg), the SaveOrder of the route's last row and the
// route's first and last two benchmarks. Errors pass to the caller.
struct PrRouteEdges {
    std::vector<routewalk::Row> before, after;
    long lastOrder = 0;
    std::vector<std::string> firstBenches, lastBenches;
    routeedges::Span span;  // the route numbers of the report's route (data kind "1": its run)
};
// `firstTwo`, `lastTwo` (when given): the route's first and last two benchmarks as the caller
// read them; the route's ends are read again only where they carry a pair's mark.
PrRouteEdges prRouteEdges(dao::Database& db, const Job& job, const std::string& kind, const std::string& paddedRoute,
                          const std::string& jigyo, int tokyu, const std::vector<std::string>* firstTwo = nullptr,
                          const std::vector<std::string>* lastTwo = nullptr);
// FcPrAccStartRuikei with the rows around the route read already.
void FcPrAccStartRuikei(dao::Database& db, const Job& job, const std::string& kind, const std::string& paddedRoute,
                        const std::string& jigyo, long position, double startHyoko, double& distance,
                        double& height, int tokyu, const PrRouteEdges& edges, std::vector<routewalk::Row>* before,
                        bool* joint = nullptr);
// The SaveOrder of the route's last result row (data kind "1": of its run); 0 when it has none.
// Errors pass to the caller.
long prRouteLastOrder(dao::Database& db, const Job& job, const std::string& kind, const std::string& paddedRoute,
                      const std::string& jigyo);
// prRouteAfter with the rows around the route read already.
std::vector<routewalk::Row> prRouteAfter(const PrRouteEdges& edges, long lastPosition);

// The first two rows of the route after a report's route as the report's walk reads them
// (PrState::routeAfter): when they hold the second leg of a pair whose first leg ends the
// route and the report reaches the route's last row (`lastPosition`, its SaveOrder); empty
// otherwise. Errors pass to the caller.
std::vector<routewalk::Row> prRouteAfter(dao::Database& db, const Job& job, const std::string& kind,
                                         const std::string& paddedRoute, const std::string& jigyo, long lastPosition,
                                         int tokyu);

// PrState::routeBefore and routeAfter of a report whose rows are known by their benchmarks
// only (`benches`, trimmed, in order; the one-way report keeps no SaveOrder): the route
// before's rows when the report's first two benchmarks are the route's first two, the route
// after's when its last two are the route's last two (st.tokyu rounds). Errors pass to the caller.
void prPairAcrossByBenchmarks(dao::Database& db, const Job& job, const std::string& kind,
                              const std::string& paddedRoute, const std::string& jigyo,
                              const std::vector<std::string>& benches, PrState& st);

// Loads the results of kinds "0", "1", "2", "4" from the start to the end benchmark into
// a freshly laid-out grid; adds the records loaded to st.recCount and sets the start
// values. False with the message for a missing or wrong benchmark choice, a range
// without results, or an error.
Outcome FcPrintDataNewOpen(dao::Database& db, const Job& job, const PrSelection& sel, PrState& st, PrGrid& grid);
// The one-way load (kind "3").
Outcome FcPrAccKatamichi(dao::Database& db, const Job& job, const PrSelection& sel, PrState& st, PrGrid& grid);

// Run differences, heights down the route, pair means, missing previous values.
Outcome FcPrCalculate(PrGrid& grid, PrState& st);
// Cumulative distances after a new load.
Outcome FcPrGridRuikeiCal(PrGrid& grid, const PrState& st);
// FcPrCalculate, then FcPrGridRuikeiCal over the same walk of the grid's rows (a new load).
Outcome FcPrCalculateWithRuikei(PrGrid& grid, PrState& st);
// One-way data: cumulative distance and heights down to the first benchmark without a date.
Outcome FcPrCalculateKatamichi(PrGrid& grid, const PrState& st);

// The load chain of the new-report button: load, then computation and cumulative
// distances (kind "3": the one-way load and its computation), each step only after the
// one before succeeded. False with the failing step's message; a caption without a data
// kind is refused.
Outcome loadNewReport(dao::Database& db, const Job& job, const PrSelection& sel, PrState& st, PrGrid& grid);

// ---- Selection lists ----

// The five items of both data-kind lists, in order.
const std::vector<std::string>& prDataKindItems();
// The data kind of a list item or caption: its first character after trimming.
std::string prKindOf(const std::string& caption);

// The list fills. Each clears `items` and fills it in the order given; false with the
// message after an error (the items added before it stay). Kind "0" also takes rows
// without a data kind. Rows whose listed value is Null are passed over.
// Projects of the observed results of the job and kind, in project order.
Outcome FcPrAccKansokuSetCmbJIgyo(dao::Database& db, const Job& job, const std::string& kind,
                                  std::vector<std::string>& items);
// Routes of the observed results of a project and kind, in route order (as stored: 8 characters).
Outcome FcPrAccSetCmbRosenBango(dao::Database& db, const Job& job, const std::string& kind, const std::string& jigyo,
                                std::vector<std::string>& items);
// Projects of the saved reports of the job and kind.
Outcome FcPrAccKansokuSetCmbJIgyo2(dao::Database& db, const Job& job, const std::string& kind,
                                   std::vector<std::string>& items);
// Routes of the saved reports of a project and kind.
Outcome FcPrAccSetCmbRosenBango2(dao::Database& db, const Job& job, const std::string& kind, const std::string& jigyo,
                                 std::vector<std::string>& items);
// Report numbers saved under a project, route and kind (trimmed; numbers in numeric order first).
Outcome FcPrAccSetCmbSokuhoNo(dao::Database& db, const Job& job, const std::string& kind, const std::string& jigyo,
                              const std::string& rosen, std::vector<std::string>& items);

// Benchmarks of a route in SaveOrder order: the numbers to show and, entry for entry, their
// SaveOrder (the positions a PrSelection takes).
struct PrBenchList {
    std::vector<std::string> names;
    std::vector<long> orders;
};
// The start and end lists of the new-report page. Kind "1" gathers every route sharing
// characters 3 to 6 and leaves `names` empty (the whole route is loaded: the first and
// the last entry of `orders`).
Outcome FcPrAccSetCmbHyousekiNo(dao::Database& db, const Job& job, const std::string& kind, const std::string& jigyo,
                                const std::string& rosen, PrBenchList& list);
// The route's benchmarks for a saved report (always the exact route number).
Outcome sub_SetlstHyousekiNo(dao::Database& db, const Job& job, const std::string& kind, const std::string& jigyo,
                             const std::string& rosen, PrBenchList& list);

// Grade and temperature use of a project from ComJigyoBangoMst (the grade name of its first
// row; grade 2 uses temperatures when one of the project's first five EditData rows carries
// one). Sets st.tokyu, st.useTemperature and st.formats; an unknown project keeps them.
Outcome FcGetJigyoToukyu(dao::Database& db, const Job& job, const std::string& jigyo, PrState& st);

// Display number of a benchmark: 標石番号Dum of its HyousekiNo row, else the number itself.
Outcome FcHyousekiNoLook(dao::Database& db, const Job& job, const std::string& number, std::string& shown);

// ---- Save ----

// Distance check and cumulative distances before a save: when the report begins at the
// first benchmark of its route (st.rosenTop "1") the starting distance in row 1 must be
// digits only ("距離に数字以外が入力されています。", exclamation, grid unchanged); then the
// cumulative distances are rewritten from row 1's distance, counting every pair.
Outcome FcPrAccKyoriRuikei(PrGrid& grid, const PrState& st);
inline Outcome FcPrKyoriCheck(PrGrid& grid, const PrState& st) {
    return FcPrAccKyoriRuikei(grid, st);
}

// Saves the report of the grid under its key (st.jigyoBox, st.rosenBox, st.sokuhouNo,
// st.kind) in one transaction: the head row in KansokuHead, the report's old rows of
// KansokuData replaced by one row per benchmark, and, when st.rosenTop is "1", the
// starting distance on the route's first results row. Only the report's own rows are
// replaced: the same project, report number, data kind and route (kind "1": every route
// sharing characters 3 to 6). A blank key gives "キー項目を入力してください。"; an error
// rolls everything back and gives its text with the title "FcPrintDataSave" (or
// "FcPrintHeadDataSave"): what was stored before stays as it was. The grid is not changed.
Outcome FcPrintDataSave(dao::Database& db, const Job& job, const PrGrid& grid, const PrState& st);

// The save of the menu and of the closing question: kinds "0", "1", "2" run the distance
// check first and stop when it refuses; then FcPrintDataSave. No data kind: false.
Outcome saveReport(dao::Database& db, const Job& job, PrGrid& grid, const PrState& st);

// ---- Reopen ----

// The choice of the saved-report page.
struct PrReopenSelection {
    std::string kindCaption;  // its first character is the data kind
    std::string jigyo;        // project number
    std::string rosen;        // route number as shown
    std::string sokuhouNo;    // report number
};

// Start values before a reopen: startRuikei 0, startHyoko the height on the report's first row.
Outcome FcPrAccZenkaiSokuhouData(dao::Database& db, const Job& job, const PrReopenSelection& sel, PrState& st);
// Loads a saved report of kind "0", "1", "2" or "4" into the grid from row 2 × recCount + 1
// on; adds the records to st.recCount and fills the key boxes, the year boxes and
// st.rosenTop. Fails without a notice when a key is missing; fails with the
// notice after an error (the grid then stays as it was).
Outcome FcPrintDataReOpen(dao::Database& db, const Job& job, const PrReopenSelection& sel, PrState& st, PrGrid& grid);
// The reopen of a one-way report (kind "3").
Outcome FcPrintDataReOpen4AvrgFix(dao::Database& db, const Job& job, const PrReopenSelection& sel, PrState& st,
                                  PrGrid& grid);
// Cumulative distances after the reopen of kind "4": from row 1's distance, without the
// digit check.
Outcome FcPrGridRuikeiCalReOpen(PrGrid& grid, const PrState& st);

// The chain of the reopen button on a freshly laid-out grid: kinds "0", "1", "2": previous
// report, reopen, computation, distance pass; kind "4" the same with its own distance
// pass; kind "3" the one-way reopen and its computation. Stops at the first failing step
// and then leaves grid and state as they were. Fails without a notice when a key is
// missing or no kind is chosen (nothing to show).
Outcome reopenReport(dao::Database& db, const Job& job, const PrReopenSelection& sel, PrState& st, PrGrid& grid);

}  // namespace trend
