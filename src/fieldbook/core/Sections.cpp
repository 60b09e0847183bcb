#include "fieldbook/core/Sections.h"

#include "fieldbook/core/Text.h"

#include "schema/Rows.h"

#include "vb/CalendarDate.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

namespace fieldbook {

namespace {



// The stored text of an empty cell: one blank.
std::string nullToSpace(const std::string& s) { return s.empty() ? std::string(" ") : s; }

using ED = schema::EditDataRow;

// The stored column of each grid column from 鎖部No. to 再測, in grid order.
constexpr ED::Col StoredColumn[] = {ED::鎖部No, ED::事業番号, ED::路線番号, ED::DataKubun, ED::自水準点, ED::至水準点,
                                    ED::観測日, ED::距離,     ED::測点数,   ED::比高,      ED::平均温度, ED::前温度,
                                    ED::後温度, ED::頁,       ED::往路復路, ED::編集,      ED::再測};
static_assert(std::size(StoredColumn) == colResurvey - colLabel + 1);

// The columns the section save writes: the job, the grid's columns, the group.
const schema::Columns<ED>& savedColumns() {
    static const schema::Columns<ED> cols{ED::JobId,    ED::鎖部No,   ED::事業番号, ED::路線番号, ED::DataKubun,
                                          ED::自水準点, ED::至水準点, ED::観測日,   ED::距離,     ED::測点数,
                                          ED::比高,     ED::平均温度, ED::前温度,   ED::後温度,   ED::頁,
                                          ED::往路復路, ED::編集,     ED::再測,     ED::GroupCount};
    return cols;
}

// The date a section is stored under: yyyy/mm/dd, the form everything that reads the stored
// sections takes. A date shown as the collector printed it (2005/1/9) is stored with its
// leading zeros; any other text is stored as it stands.
std::string storedDate(const std::string& cell) {
    const std::string t = text::trim(cell);
    if (vb::readDate(t, vb::DateForm::Slashed)) return cell;
    const auto d = vb::readDateAt(vb::DatePlace::SectionDate, t);
    return d ? vb::slashedDate(*d) : cell;
}

// Rows of one INSERT statement of the section save (a power of two; see FcAccInsEditData).
constexpr std::size_t InsertBatch = 128;

std::string lastChars(const std::string& s, long n) {
    const text::Line l(s);
    return l.length() <= n ? s : l.mid(l.length() - n + 1, n);
}

// The columns the load reads: 鎖部No, the grid's columns 事業番号 to 往路復路 at their grid
// places, then 再測, GroupCount and UniqueKey.
const schema::Columns<ED>& loadedColumns() {
    static const schema::Columns<ED> cols{ED::鎖部No,   ED::事業番号, ED::路線番号, ED::DataKubun, ED::自水準点, ED::至水準点,
                                          ED::観測日,   ED::距離,     ED::測点数,   ED::比高,      ED::平均温度, ED::前温度,
                                          ED::後温度,   ED::頁,       ED::往路復路, ED::再測,      ED::GroupCount,
                                          ED::UniqueKey};
    return cols;
}
constexpr int LoadedResurvey = colRun + 1;
constexpr int LoadedGroupCount = colRun + 2;
constexpr int LoadedKey = colRun + 3;

// A field of the current row as a text without its leading and trailing spaces (Null as
// ""), read without making its Variant.
std::string trimmedField(const dao::Recordset& rs, int index, std::string& scratch) {
    std::string_view t = rs.TextView(index, scratch);
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return std::string(t);
}

// Whether the last three characters are "999".
bool endsIn999(const std::string& s) {
    if (s.size() < 3 || s.compare(s.size() - 3, 3, "999") != 0) return false;
    const bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii || lastChars(s, 3) == "999";
}

// The label a loaded row shows: the group number in four digits, then "-999" for a
// closing row (no < 0) or the row's number in the group in three.
std::string sectionLabel(std::int16_t group, int no) {
    if (group < 0) {
        const std::string g = vb::Format(vb::Variant(group), "0000");
        return no < 0 ? g + "-999" : g + "-" + vb::Format(vb::Variant(no), "000");
    }
    char label[32];
    if (no < 0) std::snprintf(label, sizeof label, "%04d-999", static_cast<int>(group));
    else std::snprintf(label, sizeof label, "%04d-%03d", static_cast<int>(group), no);
    return label;
}

}  // namespace

const SectionRow& sectionHeadings() {
    static const SectionRow h{"鎖部No.", "事業番号", "路線番号", "データ形式", "自水準点", "至水準点", "観測日",
                              "距離", "測点数", "比高", "平均温度", "温度１", "温度２", "頁",
                              "往復", "編集", "再測", "old_Gruop", "UniqueKey"};
    return h;
}

SectionGrid::SectionGrid() {
    rows.push_back(sectionHeadings());
    rows.emplace_back();
}

int SectionGrid::appendRow() {
    rows.emplace_back();
    current = Rows() - 1;
    return current;
}

SectionGrid loadSections(const Job& job) {
    SectionGrid grid;
    dao::Workspace& ws = dao::DBEngine::Workspaces(0);
    dao::Database db = ws.OpenDatabase(job.dbPath);
    {
        // Room for the rows at once: the stored rows, and a separator row for about every
        // second one (each group ends with its closing row).
        dao::Recordset count =
            db.OpenRecordset("SELECT COUNT(*) AS N FROM " + TblEditData + " WHERE JobId = ?", dao::dbOpenSnapshot, job.jobId);
        const long stored = count.IsEOF() ? 0 : static_cast<long>(text::numberOr0(text::asText(count["N"].Value())));
        count.Close();
        grid.rows.reserve(grid.rows.size() + static_cast<std::size_t>(stored + stored / 2 + 1));
    }
    const schema::Columns<ED>& cols = loadedColumns();
    dao::Recordset rs = db.OpenRecordset(cols.selectFrom() + " WHERE JobId = ? ORDER BY GroupCount,鎖部No",
                                         dao::dbOpenSnapshot, job.jobId);
    std::int16_t group = 0;
    std::int16_t rowsLoaded = 0;
    bool first = true;
    std::string previous;
    std::string scratch;
    int n = 0;
    while (!rs.IsEOF()) {
        const std::string gc = rs.Fields(LoadedGroupCount).Text();
        if (first || gc != previous) {
            ++group;
            n = 0;
            previous = gc;
            first = false;
        }
        ++n;
        SectionRow& row = grid.rows[static_cast<std::size_t>(grid.appendRow())];
        const std::string stored = trimmedField(rs, 0, scratch);
        const bool closing = endsIn999(stored);
        row[colLabel] = sectionLabel(group, closing ? -1 : n);
        for (int c = colJigyo; c <= colRun; ++c) row[static_cast<std::size_t>(c)] = trimmedField(rs, c, scratch);
        if (row[colMeanTemp] == ".0") row[colMeanTemp].clear();
        row[colResurvey] = trimmedField(rs, LoadedResurvey, scratch);
        row[colOldGroup] = text::trim(gc);
        row[colKey] = trimmedField(rs, LoadedKey, scratch);
        ++rowsLoaded;
        if (closing) grid.appendRow();
        rs.MoveNext();
    }
    rs.Close();
    db.Close();
    SectionGroupNo = group;
    SectionRowCount = rowsLoaded;
    grid.current = 1;
    return grid;
}

std::int16_t FcAccTran(const Job& job, TranRec& tr) {
    try {
        if (tr.TranMode == 1) {
            tr.Db = dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath);
            tr.Tran = std::make_shared<dao::Transaction>();
            return 0;
        }
        if (tr.TranMode == 2 && tr.Tran) tr.Tran->commit();
        // Mode 3, and a record whose transaction was never committed: rolled back here.
        tr.Tran.reset();
        if (tr.Db.isOpen()) tr.Db.Close();
        tr.Db = dao::Database();
        return 0;
    } catch (const std::exception& e) {
        tr.ErrText = vb::errorDescription(e);
        // A commit that failed leaves nothing half done: the rest is rolled back.
        tr.Tran.reset();
        tr.Db = dao::Database();
        return -1;
    }
}

std::int16_t FcAccDelEditData(const Job& job, TranRec& tr) {
    try {
        tr.SqlText = "DELETE FROM " + TblEditData + " WHERE JobId = ?";
        tr.Db.Execute(tr.SqlText, job.jobId);
        return 0;
    } catch (const std::exception& e) {
        tr.ErrText = vb::errorDescription(e);
        return -1;
    }
}

std::int16_t FcAccInsEditData(const Job& job, TranRec& tr, const SectionGrid& grid) {
    try {
        tr.SqlText = "SELECT MAX(GroupCount) AS GCNT FROM " + TblEditData + " WHERE JobId = ?";
        dao::Recordset rs = tr.Db.OpenRecordset(tr.SqlText, dao::dbOpenSnapshot, job.jobId);
        long g = 0;
        if (!rs.IsEOF()) g = static_cast<long>(text::numberOr0(text::trim(text::asText(rs["GCNT"].Value())))) + 1;
        rs.Close();
        // The rows go in as multi-row INSERTs of InsertBatch rows (the rest in batches of
        // the powers of two below it), in grid order. Inside the transaction every
        // statement keeps a copy of each page it changes until the save ends, so a
        // statement per row would copy the table's last pages once for every row; a much
        // longer statement takes longer to prepare than it saves.
        // The rows, their order and the keys the table gives them are those of one
        // INSERT per row; a failing row fails its statement and the save.
        const schema::Columns<ED>& cols = savedColumns();
        const std::size_t perRow = cols.cols().size();
        const std::string single = cols.insertInto();
        const std::string head = single.substr(0, single.find(" VALUES ") + 8);
        const std::string marks = single.substr(head.size());
        const auto batchSql = [&](std::size_t rows) {
            std::string sql = head;
            sql.reserve(head.size() + rows * (marks.size() + 1));
            for (std::size_t k = 0; k < rows; ++k) {
                if (k) sql += ',';
                sql += marks;
            }
            return sql;
        };
        dao::Params params;
        params.reserve(InsertBatch * perRow);
        std::size_t pending = 0;
        const auto flush = [&](std::size_t rows) {
            tr.SqlText = batchSql(rows);
            if (rows == pending) {
                tr.Db.Execute(tr.SqlText, params);
                params.clear();
            } else {
                // The first `rows` of the pending rows; the others stay pending.
                const auto cut = params.begin() + static_cast<std::ptrdiff_t>(rows * perRow);
                dao::Params first(std::make_move_iterator(params.begin()), std::make_move_iterator(cut));
                params.erase(params.begin(), cut);
                tr.Db.Execute(tr.SqlText, first);
            }
            pending -= rows;
        };
        ED row;
        std::string previousTail;
        for (int r = 1; r < grid.Rows(); ++r) {
            const std::string tail = lastChars(grid.cell(r, colLabel), 3);
            if (tail.empty()) continue;
            if (previousTail == "999") ++g;
            row[ED::JobId] = vb::Variant(job.jobId);
            for (int c = colLabel; c <= colResurvey; ++c)
                row[StoredColumn[c]] = vb::Variant(nullToSpace(c == colDate ? storedDate(grid.cell(r, c)) : grid.cell(r, c)));
            row[ED::GroupCount] = vb::Variant(static_cast<std::int32_t>(g));
            for (ED::Col c : cols.cols()) params.push_back(std::move(row[c]));
            previousTail = tail;
            if (++pending == InsertBatch) flush(InsertBatch);
        }
        for (std::size_t rows = InsertBatch / 2; pending > 0; rows /= 2)
            if (pending >= rows) flush(rows);
        return 0;
    } catch (const std::exception& e) {
        tr.ErrText = vb::errorDescription(e);
        return -1;
    }
}

Message FcSaveMsg(std::int16_t status) {
    if (status == -1) return {"システムエラーが発生しました", "Mission Incomplete!", Icon::Critical};
    return {"保存しました", "Mission Complete!", Icon::Information};
}

std::int16_t saveSections(const Job& job, const SectionGrid& grid, std::string* errText) {
    TranRec tr;
    tr.TranMode = 1;
    if (FcAccTran(job, tr) == -1) {
        if (errText) *errText = tr.ErrText;
        return -1;
    }
    std::int16_t last = FcAccDelEditData(job, tr);
    if (last == 0) last = FcAccInsEditData(job, tr, grid);
    const std::string stepError = tr.ErrText;
    tr.TranMode = last == -1 ? 3 : 2;
    const std::int16_t closed = FcAccTran(job, tr);
    if (errText) *errText = stepError.empty() ? tr.ErrText : stepError;
    return (last == 0 && closed == 0) ? 0 : -1;
}

Outcome FccAccSetDelFlg(const Job& job, const std::string& keyText, std::int16_t flag) {
    try {
        const double key = vb::Val(keyText);
        dao::Workspace& ws = dao::DBEngine::Workspaces(0);
        dao::Database db = ws.OpenDatabase(job.dbPath);
        db.Execute("UPDATE " + TblEditData + " SET DelFlg = ? WHERE " + TblEditData + ".UniqueKey = ?",
                   static_cast<std::int32_t>(flag), key);
        db.Close();
        return true;
    } catch (const std::exception& e) {
        return Outcome::failed(vb::errorDescription(e), "FccAccSetDelFlg");
    }
}

}  // namespace fieldbook
