#pragma once
// The work data of the four results tables (成果表): ellipse, variation, orthometric and
// single-route closure corrections. One build fills, in one transaction, the kind's work
// tables from the observed results (KansokuSeikaData) and the kind's correction table:
//
//   work data rows   SeikahyouData (ellipse) / SeikahyouHendData (the other three kinds)
//   footer rows      SeikahyouFoot (ellipse) / SeikahyouHendFoot
//   page head rows   SeikahyouHead (ellipse) / SeikahyouHendHead (variation); none for the
//                    orthometric and single-route kinds
//
// and then the subtotal cells (portrait or landscape) and the place names of each route's
// ends. A failing step stops the build: nothing of it stays, the tables keep their last
// whole content, and the result names the step and the error. (A footer table of an older
// job database that lacks 標石番号 gets 標石番号, 自 and 至 first; that change stays.)
//
// What the sheet outputs read (every cell already formatted text unless said otherwise):
//
//  * Work data rows. Portrait sheets read them by (wPage, SaveOrder), landscape sheets by
//    (DataKubun, 路線番号, SaveOrder). Benchmark side: Col100 number (joined to HyousekiNo for
//    標石番号Dum), Col108 height, Col109/Col110 ellipse correction and result, Col111 remark 1.
//    Section side: Col201 date (last six characters of 観測年月日) or a caption, Col202
//    distance, Col203 setups (whole number), Col204/Col205 forward and backward height
//    differences, Col206 temperature, Col207 correction, Col208 mean, Col209/Col210 the
//    kind's correction and result (variation, orthometric, single-route), Col211 remark 2.
//    Col107 (landscape, and every orthometric and single-route row) is the observer,
//    instrument and rod group key. A Null cell prints empty.
//  * "FBSET" in Col201 marks the row that closes a forward/backward set; it prints as a
//    subtotal line and takes two lines of a portrait page (kLinesOfSetRow). The builder's
//    portrait pages hold at most kPortraitLines lines counted that way; every page after
//    the first opens with a repeat of the previous page's last row.
//  * Portrait subtotals: the last kind-"0" row of every page but the last carries "[小計]"
//    in Col101 with the page's distance and setups in Col102/Col103, its section cells
//    Col201.. (to Col208 ellipse, to Col210 variation) Null; the first row of each later
//    page "[累計]" with the running sums; the last row the last page's subtotal in
//    Col101..Col103 ("[小計]" ellipse, "小計" variation) and the total in Col201..Col203
//    ("[合計]" ellipse, "合計" variation).
//  * Landscape subtotals (kind "0", per route, kLandscapeLines lines a page, the empty line
//    after a set-closing row counted unless the row takes the page's last line, and a new
//    page where a change of group (Col107) would need a fourth observer block): Col104/Col105
//    on the last row of a full page after which the route goes on, "累計" with running sums
//    in Col101..Col103 on the first row of the next page, "小計" with the last page's sums
//    in Col201..Col203 on the route's last row, and an added total row ("合計" in Col201,
//    wPage Null) after every route that ran over a page.
//  * Footer rows: one per data kind, route (padded to 8), observer, instrument, rod (and
//    benchmark, landscape) with the master names, 自 and 至 the place names ("prefecture
//    city town", trimmed parts joined by one blank) of the route's first and last work rows
//    read by (DataKubun, 路線番号, SaveOrder); Null for a route without work rows. Footer and
//    work rows match by DataKubun and 路線番号 with trailing blanks ignored.
//  * Orthometric landscape sheet: a check-survey route (data kind "3") of n work rows takes
//    checkSurveyLines(n) lines (every third line blank).
//  * Head rows: one per page and data kind with its title 表題.

#include "dao/Dao.h"
#include "vb/Variant.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace reports::core {

// The four kinds of results table.
enum class SeikahyouKind { Daen, Hend, Seihyou, Tanrosen };

constexpr int kPortraitLines = 18;   // lines of a portrait page
constexpr int kLandscapeLines = 17;  // data rows of a route on a landscape page
constexpr int kLinesOfSetRow = 2;    // a set-closing ("FBSET") row and the empty line below it
constexpr int kLandscapeBlocks = 3;  // observer blocks of a landscape page

// What the print form hands the build.
struct SeikahyouRequest {
    SeikahyouKind kind = SeikahyouKind::Daen;
    std::string jobId;        // the current job (CurJobId)
    int tokyu = 1;            // the job's grade (CurTokyu): 1 gives four decimals in heights
    std::string projectText;  // the project combo's text; its first nine characters are the project
    std::string routeText;    // the route combo's text (portrait sheet only)
    bool portrait = false;    // the portrait sheet (ellipse and variation kinds only)
};

// The title of a results table's print job: the table's name as the menu gives it, the
// project, the route of a portrait sheet and the job.
std::string seikahyouJobTitle(const SeikahyouRequest& rq);

// The number format of heights: "###0.0000" in grade 1, "###0.000" otherwise.
std::string seikahyouNumFormat(int tokyu);

// The work tables of a kind, from the fixed list of the program.
const char* seikahyouDataTable(SeikahyouKind kind);
const char* seikahyouFootTable(SeikahyouKind kind);
const char* seikahyouHeadTable(SeikahyouKind kind);  // nullptr: the kind has no head rows

// The columns of a work data row, in the table's order.
enum SeikahyouCol : int {
    wSaveOrder, w事業番号, w路線番号, w編集路線番号, wPageNo, wDataKubun, w図, w都道府県, w郡市, w町村, w基準観測日,
    wCol100, wCol101, wCol102, wCol103, wCol104, wCol105, wCol106, wCol107, wCol108, wCol109, wCol110, wCol111,
    wCol200, wCol201, wCol202, wCol203, wCol204, wCol205, wCol206, wCol207, wCol208, wCol209, wCol210, wCol211,
    kSeikahyouColumns
};
extern const std::array<const char*, kSeikahyouColumns> kSeikahyouColumnNames;

// One work data row; cells never set are Null.
struct SeikahyouRow {
    std::array<vb::Variant, kSeikahyouColumns> cell;
    SeikahyouRow() { cell.fill(vb::Null); }
    vb::Variant& operator[](SeikahyouCol c) { return cell[static_cast<size_t>(c)]; }
    const vb::Variant& operator[](SeikahyouCol c) const { return cell[static_cast<size_t>(c)]; }
};

// The work data rows of a build, held packed: each row's cells one after the other in large
// blocks (a type byte and the value's bytes, a text as its length and bytes), read back with
// every cell as it was set. A row object takes some 1.4 kB whatever it holds; packed, a row of
// short texts and Nulls takes a tenth of that, and a build of 100,000 benchmarks no longer
// spends a third of its time faulting in the memory of its rows. The row added last stays
// unpacked (back()) until the next is added, so that the walk may still change it.
class SeikahyouRows {
public:
    SeikahyouRows() = default;
    SeikahyouRows(SeikahyouRows&&) noexcept = default;
    SeikahyouRows& operator=(SeikahyouRows&&) noexcept = default;

    size_t size() const { return where_.size() + (pending_ ? 1 : 0); }
    bool empty() const { return size() == 0; }
    // Room for the places of `n` rows.
    void reserve(size_t n) { where_.reserve(n); }
    // Adds a row at the end.
    void push_back(SeikahyouRow row);
    // The row added last (the list is not empty), changeable until the next push_back.
    SeikahyouRow& back();
    // Row i (below size()) into `out`, every cell replaced.
    void read(size_t i, SeikahyouRow& out) const;
    SeikahyouRow operator[](size_t i) const {
        SeikahyouRow r;
        read(i, r);
        return r;
    }
    // One cell of row i.
    vb::Variant cell(size_t i, SeikahyouCol c) const;
    // The first `count` cells of row i (all of them unless given) into out[0] .. out[count - 1].
    void readCells(size_t i, vb::Variant* out, int count = kSeikahyouColumns) const;
    // Replaces row i.
    void write(size_t i, const SeikahyouRow& row);
    // Puts each of `extra` right after the row of its index (indexes below size(), ascending).
    void insertAfter(std::vector<std::pair<size_t, SeikahyouRow>> extra);

private:
    struct Place {
        std::uint32_t block;
        std::uint32_t offset;
    };
    Place pack(const SeikahyouRow& row);
    const char* at(size_t i) const;
    void flush();

    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t blockUsed_ = 0;  // bytes taken of the last block
    size_t blockSize_ = 0;  // bytes of the last block
    std::vector<Place> where_;
    std::string scratch_;  // the row being packed
    std::unique_ptr<SeikahyouRow> pending_;  // the row added last, not yet packed
};

// The work data rows of the request, in the order they are written (portrait: page order
// with the repeated rows; landscape: data kind, route, SaveOrder). `firstDataKubun` gets
// the data kind of the first selected result row (left as it was for an empty selection).
SeikahyouRows buildSeikahyouRows(dao::Database& db, const SeikahyouRequest& rq, std::string& firstDataKubun);

// The subtotal cells of the portrait sheet, written into the rows (ellipse and variation kinds).
void addPortraitSubtotals(SeikahyouRows& rows, SeikahyouKind kind);
// The subtotal cells and total rows of the landscape sheet (every kind).
void addLandscapeSubtotals(SeikahyouRows& rows);

// The lines a portrait page gives a row: two for a set-closing row, one for any other.
int portraitLinesOf(const vb::Variant& col201);

// The sheet lines an orthometric check-survey route (data kind "3") of n work rows takes:
// every third line is left blank, so 1, 2, 3, 4, 5 rows take 1, 2, 4, 5, 7 lines.
int checkSurveyLines(int n);

// How a build ended.
struct SeikahyouResult {
    bool ok = true;
    std::string step;            // the failing step's name (the title of its message)
    std::string message;         // the error's description
    std::string firstDataKubun;  // the data kind of the first selected result row
};

// The whole chain of one output: work data rows, footer rows, page head rows (ellipse and
// variation kinds), the portrait or landscape subtotals, and the place names of the route
// ends, in one transaction. Preview, print and PDF all read the rows it leaves.
SeikahyouResult buildSeikahyouWork(dao::Database& db, const SeikahyouRequest& rq);

// The page-break rebuild of a printed portrait sheet (ellipse and variation kinds): empties the
// kind's work data table and writes the portrait rows of the request again with their
// subtotals, the same rows the build writes, so that print shows what preview and PDF show.
// Raises the error of a failing step; nothing of it stays then.
void rebuildPortraitPages(dao::Database& db, const SeikahyouRequest& rq);

}  // namespace reports::core
