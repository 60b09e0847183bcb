/*
 * Moves field-book lines between text files, the five-column page grid and the ShuboData table.
 * Both file readers go through readPages, which checks the whole file before it appends to the
 * grid; FcShOpenSaved instead replaces the grid with stored lines. File name, date and page stand
 * in a row where they change, and FcShSave carries them forward over the rows below. savedFrom,
 * savedTo and filesRead record where rows came from and decide which stored lines a save deletes
 * first. The remaining functions list stored dates, tell file kinds apart and build file names.
 */
#include "fieldbook/core/Pages.h"

#include "fieldbook/core/Listing.h"
#include "fieldbook/core/Text.h"

#include "dao/Dao.h"
#include "schema/Rows.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Sjis.h"
#include "vb/TextFile.h"

#include <filesystem>
#include <fstream>

namespace fieldbook {

namespace {

const char* const LimitMessage =
    "１度に表示できる行数の限界に近づきました\rデータを保存後,[ファイル(F)][クリア(C)]を指定してください";

// Cells are not trimmed: a cell holding a blank counts as filled.
bool rowEmpty(const PageRow& r) {
    for (const std::string& c : r)
        if (!c.empty()) return false;
    return true;
}

// Adds the read rows to the grid: the first lands on the last row when that row is
// empty, the others follow.
void placeRows(PageGrid& grid, std::vector<PageRow>& rows) {
    std::size_t i = 0;
    // The row count check keeps the heading row from being taken as the landing place. A fresh
    // grid has two rows; three read rows make it four, not five, because the first reuses the
    // empty one.
    if (!rows.empty() && grid.Rows() > 1 && rowEmpty(grid.rows.back())) grid.rows.back() = rows[i++];
    for (; i < rows.size(); ++i) grid.rows.push_back(std::move(rows[i]));
}

// Uses the exclamation icon, because the fault lies in the file's content; exceptions go through
// failed with the critical icon.
ReadOutcome broken(const std::string& path, const std::string& what) {
    ReadOutcome o;
    o.result = ReadResult::Failed;
    o.outcome = Outcome::failed("手簿データに誤りがあります。読み込みを中止します。\r" + path + "\r" + what, "FcShRead",
                                Icon::Exclamation);
    return o;
}

ReadOutcome failed(const std::exception& e) {
    ReadOutcome o;
    o.result = ReadResult::Failed;
    o.outcome = Outcome::failed(vb::errorDescription(e), "FcShRead", Icon::Critical);
    return o;
}

// Refused, unlike Failed, says that the file was not even opened.
ReadOutcome refusedByLimit() {
    ReadOutcome o;
    o.result = ReadResult::Refused;
    o.beep = true;
    o.outcome = Outcome::failed(LimitMessage, "", Icon::None);
    return o;
}

// The rows a checked listing gives the page grid: lines before the first page head as
// they stand (page heads shown before any layout have no place and are dropped); every
// page head with the file name, its date and its page number; a line where the date
// changes inside a page with its date, so that the save stores it as the received import
// does.
std::vector<PageRow> pageRows(const ListingText& text, const ListingPages& pages, const std::string& fileName) {
    std::vector<PageRow> rows;
    // Needs at least one page, since front() on an empty list is undefined.
    const std::size_t first = pages.pages.front().head;
    for (std::size_t i = 0; i < first; ++i)
        if (text.lines[i].find("PAGE") == std::string::npos) rows.push_back({"", "", "", "", text.lines[i]});
    for (const ListingPage& p : pages.pages) {
        const std::string number = std::to_string(p.page);
        // Numbers under three digits are padded to line up: 7 becomes "  7". Longer ones go in as
        // they are.
        rows.push_back({"", fileName, p.date, number.size() < 3 ? text::rightAlign(number, 3) : number,
                        text.lines[p.head]});
        // Starts one past the head, so that i - 1 is at least the head's own index. With line
        // dates A, A, B after each other, just the third row shows a date.
        for (std::size_t i = p.head + 1; i < p.end; ++i)
            rows.push_back({"", "", pages.lineDate[i] != pages.lineDate[i - 1] ? pages.lineDate[i] : std::string(), "",
                            text.lines[i]});
    }
    return rows;
}

// Reads and checks a field-book file for the page grid (both readers).
ReadOutcome readPages(const std::string& path, const std::string& fileName, PageGrid& grid, bool converted) {
    // The subtraction leaves out the heading row and one empty row: a grid of 3002 rows is still
    // read into, one of 3003 is refused. The size of the new file plays no part here.
    if (grid.Rows() - 2 > PageGridReadLimit) return refusedByLimit();
    ListingText text;
    try {
        text = readListing(path);
    } catch (const std::exception& e) {
        return failed(e);
    }
    if (text.empty) return broken(path, EmptyListing);
    ListingPages pages;
    std::string error;
    // Up to this point the grid has not been touched, which is what leaves it as it was for a
    // broken file.
    if (!cutPages(text, pages, error)) return broken(path, error);
    std::vector<PageRow> rows = pageRows(text, pages, fileName);
    // Counts the rows the grid would have, plus the empty row of the converted reader. A grid of 2
    // rows takes 32766 new ones directly, or 32765 converted. The reuse of an empty last row is
    // not credited. The refusal carries error 6, Overflow, and the result keeps its default,
    // Failed.
    if (grid.Rows() + static_cast<long>(rows.size()) + (converted ? 1 : 0) > 32768) {
        ReadOutcome o;
        o.outcome = Outcome::failed(vb::errorText(6), "FcShRead", Icon::Critical);
        return o;
    }
    const bool any = !rows.empty();
    placeRows(grid, rows);
    // The next read lands on this row, because placeRows fills an empty last row first.
    if (converted && any) grid.rows.emplace_back();
    // Marks the file as read whole, so that FcShSave replaces its stored lines of every date, even
    // after FcShOpenSaved has set a date range.
    grid.filesRead.insert(fileName);
    ReadOutcome o;
    o.result = ReadResult::Read;
    o.outcome = Outcome::done(Message{path + "を読み込みました", "", Icon::None});
    return o;
}

}  // namespace

const PageRow& pageHeadings() {
    static const PageRow h{"削除ﾏｰｸ", "ﾌｧｲﾙﾈｰﾑ", "観測日", "Page", "データ"};
    return h;
}

PageGrid::PageGrid() { clear(); }

// The source marks go together with the rows; a date range left behind would make the next save
// delete by a range that no longer belongs to the grid.
void PageGrid::clear() {
    rows.clear();
    rows.push_back(pageHeadings());
    rows.emplace_back();
    savedFrom.clear();
    savedTo.clear();
    filesRead.clear();
}

ReadOutcome readFieldBookFile(const std::string& path, const std::string& fileName, PageGrid& grid) {
    return readPages(path, fileName, grid, false);
}

ReadOutcome readConvertedFile(const std::string& path, const std::string& fileName, PageGrid& grid) {
    return readPages(path, fileName, grid, true);
}

Outcome FcShSetListDate(const Job& job, std::vector<std::string>& dates) {
    dates.clear();
    try {
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath);
        dao::Recordset rs = db.OpenRecordset("SELECT DISTINCT Fil観測日 FROM " + TblShuboData +
                                                 " WHERE JobId = ? ORDER BY Fil観測日",
                                             dao::dbOpenSnapshot, job.jobId);
        while (!rs.IsEOF()) {
            const vb::Variant v = rs["Fil観測日"].Value();
            dates.push_back(v.isNull() ? std::string() : vb::CStr(v));
            rs.MoveNext();
        }
        rs.Close();
        db.Close();
    } catch (const std::exception& e) {
        return Outcome::failed(vb::errorDescription(e), "FcShSetListDate");
    }
    return true;
}

Outcome FcShOpenSaved(const Job& job, const std::string& fromText, const std::string& toText, PageGrid& grid) {
    const std::string from = text::trim(fromText), to = text::trim(toText);
    if (from.empty() || to.empty()) return false;
    try {
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath);
        using SD = schema::ShuboDataRow;
        const schema::Columns<SD> all;
        // The range compares text, so it follows the calendar as long as dates are written year
        // first with leading zeros.
        dao::Recordset rs = db.OpenRecordset(all.selectFrom() + " WHERE JobId = ? AND TRIM(Fil観測日) BETWEEN ? AND ?"
                                                 " ORDER BY Fil観測日,FilPAGE,SaveOrder",
                                             dao::dbOpenSnapshot, job.jobId, from, to);
        if (rs.IsEOF()) {
            rs.Close();
            db.Close();
            return false;
        }
        // Collected apart from the grid, so an error halfway through the read leaves the grid as
        // it was.
        std::vector<PageRow> rows;
        std::string prevName, prevDate;
        // FcShSave also starts from page 0, so a first line with page 0 or Null may show an empty
        // page cell and is still saved as page 0.
        long prevPage = 0;
        SD stored;
        while (!rs.IsEOF()) {
            all.read(rs, stored);
            auto text = [&](SD::Col c) {
                const vb::Variant& v = stored[c];
                return v.isNull() ? std::string() : vb::CStr(v);
            };
            const std::string name = text(SD::FilName), date = text(SD::Fil観測日), data = text(SD::FilData);
            const vb::Variant pv = stored[SD::FilPAGE];
            const long page = pv.isNull() ? 0 : vb::CLng(pv);
            PageRow row;
            // Shows a value where it differs from the line before: pages 1, 1, 2 give the cells
            // "1", "" and "2". FcShSave fills the gaps again.
            if (name != prevName) row[pcFile] = name;
            if (date != prevDate) row[pcDate] = date;
            if (page != prevPage) row[pcPage] = std::to_string(page);
            row[pcData] = data;
            rows.push_back(std::move(row));
            prevName = name;
            prevDate = date;
            prevPage = page;
            rs.MoveNext();
        }
        rs.Close();
        db.Close();
        grid.clear();
        // Drops the empty row that clear adds, so the stored lines follow the heading directly.
        grid.rows.resize(1);
        for (PageRow& r : rows) grid.rows.push_back(std::move(r));
        // Must come after clear, which empties both. With filesRead empty as well, the next save
        // deletes within this range.
        grid.savedFrom = from;
        grid.savedTo = to;
        return true;
    } catch (const std::exception& e) {
        return Outcome::failed(Message{vb::errorDescription(e), "FcShOpenSaved", Icon::Critical});
    }
}

Outcome FcShSave(const Job& job, const PageGrid& grid) {
    // Declared outside the try block so that the handler can still close it.
    dao::Database db;
    try {
        db = dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath);
        dao::Transaction tx;
        // A file read whole from disk replaces all its stored lines; lines shown from
        // the store replace only the stored lines of the dates that were read.
        std::set<std::string> names;
        // Deletes for all files run before the first insert, so no row stored below can be hit. A
        // file under a "Del" mark is deleted here too and then not stored again.
        for (int r = 1; r < grid.Rows(); ++r) {
            const std::string name = text::trim(grid.cell(r, pcFile));
            // insert reports false for a name already seen, which gives one delete per file
            // however many named rows it has.
            if (name.empty() || !names.insert(name).second) continue;
            if (grid.filesRead.count(name) == 0 && !grid.savedFrom.empty())
                db.Execute("DELETE FROM " + TblShuboData + " WHERE FilName = ? AND JobId = ? AND Fil観測日 BETWEEN ? AND ?",
                           name, job.jobId, grid.savedFrom, grid.savedTo);
            else
                db.Execute("DELETE FROM " + TblShuboData + " WHERE FilName = ? AND JobId = ?", name, job.jobId);
        }
        dao::Recordset rs = db.OpenRecordset("SELECT MAX(SaveOrder) AS M FROM " + TblShuboData + " WHERE JobId = ?",
                                             dao::dbOpenSnapshot, job.jobId);
        // Numbering goes on above the highest number left after the deletes: with 120 left the
        // first new line gets 121, with no rows left it gets 1.
        long n = 0;
        if (!rs.IsEOF()) {
            const vb::Variant m = rs["M"].Value();
            if (!m.isNull()) n = vb::CLng(m);
        }
        rs.Close();
        // Every column in stored order: JobId, FilName, Fil観測日, FilPAGE, FilData, SaveOrder.
        const std::string sql = schema::Columns<schema::ShuboDataRow>().insertInto();
        // These four carry over from row to row until a filled cell changes them.
        std::string name, date;
        std::int16_t page = 0;
        bool deleted = false;
        for (int r = 1; r < grid.Rows(); ++r) {
            const std::string rowName = text::trim(grid.cell(r, pcFile));
            if (!rowName.empty()) {
                name = rowName;
                // The mark is read on named rows alone, so it holds for the unnamed rows below
                // until the next file name.
                deleted = grid.cell(r, pcDelete) == "Del";
            }
            const std::string rowDate = text::trim(grid.cell(r, pcDate));
            if (!rowDate.empty()) date = rowDate;
            const std::string rowPage = text::trim(grid.cell(r, pcPage));
            if (!rowPage.empty()) page = vb::CInt(vb::Variant(vb::Val(rowPage)));
            // Lines before the first name or date have nothing to be stored under and are left
            // out. The counter is raised after this test, so skipped rows use no number.
            if (deleted || name.empty() || date.empty()) continue;
            db.Execute(sql, job.jobId, name, date, page, grid.cell(r, pcData), static_cast<std::int32_t>(++n));
        }
        tx.commit();
        db.Close();
        return Outcome::done({"保存しました", "", Icon::None});
    } catch (const std::exception& e) {
        // The transaction rolled back on the way out of the block.
        try {
            if (db.isOpen()) db.Close();
        } catch (const std::exception&) {
        }
        return Outcome::failed(Message{vb::errorDescription(e), "FcShSave", Icon::Critical});
    }
}

// The positions are 1-based byte places in Shift-JIS, where a kanji takes two bytes: "鎖部No" fills
// bytes 2 to 7. The line is therefore converted before it is cut, and the pieces are converted
// back to compare.
CodedOutcome FcShOldNewCheck(const std::string& path, std::string& answer) {
    static const struct {
        int start, bytes;
        const char* caption;
    } fields[12] = {{2, 6, "鎖部No"},   {11, 6, "自測点"},   {20, 6, "至測点"}, {29, 4, "距離"},
                    {36, 4, "比高"},     {43, 8, "平均温度"}, {54, 2, "頁"},     {59, 8, "往路復路"},
                    {70, 6, "前温度"},   {79, 6, "後温度"},   {88, 4, "編集"},   {95, 4, "再測"}};
    // Cleared before the file is opened, so that an empty or unreadable file leaves no fields of
    // an earlier check.
    for (int i = 0; i < 12; ++i) GridRowBuf[static_cast<std::size_t>(i)].clear();
    try {
        vb::TextFile f;
        f.openInput(path);
        if (f.eof()) return {1, true};
        const std::string bytes = vb::toSjis(f.lineInput());
        f.close();
        for (int i = 0; i < 12; ++i) {
            const auto start = static_cast<std::size_t>(fields[i].start - 1);
            // The test covers short lines: substr throws when the start lies beyond the end, while
            // a field cut off by the end is simply shorter.
            GridRowBuf[static_cast<std::size_t>(i)] =
                start < bytes.size() ? vb::fromSjis(bytes.substr(start, static_cast<std::size_t>(fields[i].bytes))) : "";
        }
        // Stays "Old" when the twelve titles match exactly, blanks included; the first difference
        // settles it as "New".
        answer = "Old";
        for (int i = 0; i < 12; ++i)
            if (GridRowBuf[static_cast<std::size_t>(i)] != fields[i].caption) {
                answer = "New";
                break;
            }
        return {-1, true};
    } catch (const std::exception& e) {
        return {0, Outcome::failed(vb::errorDescription(e), "", Icon::Critical)};
    }
}

std::string FcShJoinPath(const std::string& folder, const std::string& name) {
    // Either slash counts as a separator already present.
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder + name;
    return folder + "/" + name;
}

bool isCollectorFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // 53 is Visual Basic's "File not found"; raising it keeps an unopenable file apart from a text
    // file, which returns false.
    if (!f) vb::raise(53);
    char c = 0;
    return f.get(c) && static_cast<unsigned char>(c) == 27;
}

std::string convertedFileName(const std::string& name) {
    // Searches from the left, so "A.01.DAT" becomes "A.txt".
    const auto p = name.find('.');
    return p == std::string::npos ? std::string("txt") : name.substr(0, p + 1) + "txt";
}

bool readCheckAnswer(const std::string& path, std::string& line) {
    // A missing file is an ordinary "no answer yet" result, not an error; line keeps its value in
    // both false cases.
    if (!std::filesystem::exists(path)) return false;
    vb::TextFile f;
    f.openInput(path);
    if (f.eof()) return false;
    line = text::trim(f.lineInput());
    return true;
}

}  // namespace fieldbook
