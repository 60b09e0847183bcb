/*
 * Turns the grid's row pairs into ZenkaiData rows and back, one stored row for each pair. Saving
 * walks the grid two rows at a time, checks the dates first, then deletes the old set and inserts
 * the new one inside a single transaction. Reopening reads the rows by SaveOrder and splits each
 * into a benchmark row and an interval row. Both directions treat project and route as running
 * values, stored in full but shown only on change.
 */
#include "hdfile/core/ZenkaiSets.h"

#include "hdfile/core/Pictures.h"

#include "schema/Rows.h"
#include "schema/Upgrade.h"
#include "vb/Blanks.h"
#include "vb/CalendarDate.h"
#include "vb/Strings.h"

namespace hdfile::core {

void FcZeAlterTable(dao::Database& db) { schema::upgradeColumn<schema::ZenkaiDataRow>(db, schema::ZenkaiDataRow::等級標石番号); }

void AddColumn(dao::Database& db) { schema::upgradeColumn<schema::ZenkaiDataRow>(db, schema::ZenkaiDataRow::SaveOrder); }

std::string zenkaiKey(const std::string& typed) { return vb::Trim(typed); }

std::vector<std::string> FcZeFileList(dao::Database& db, const std::string& jobId) {
    std::vector<std::string> names;
    // Grouping on the trimmed name without regard to case merges spellings such as "ab" and " AB "
    // into one entry, matching how the other queries here compare names.
    dao::Recordset rs = db.OpenRecordset(
        "SELECT TRIM(FilName) COLLATE NOCASE AS k FROM ZenkaiData WHERE JobId = ? AND FilName IS NOT NULL "
        "AND TRIM(FilName) <> '' GROUP BY k ORDER BY k",
        dao::dbOpenSnapshot, jobId);
    for (; !rs.IsEOF(); rs.MoveNext()) names.push_back(trimOrEmpty(rs.Fields(0).Value()));
    return names;
}

bool zenkaiSetExists(dao::Database& db, const std::string& jobId, const std::string& key) {
    dao::Recordset rs = db.OpenRecordset(
        "SELECT 1 FROM ZenkaiData WHERE JobId = ? AND TRIM(FilName) = ? COLLATE NOCASE LIMIT 1", dao::dbOpenSnapshot,
        jobId, zenkaiKey(key));
    return !rs.IsEOF();
}

namespace {

// A row past the end reads as empty, so a last benchmark without an interval row below it can
// still be saved.
const std::string& cell(const std::vector<ZenkaiRow>& grid, size_t row, int col) {
    static const std::string empty;
    return row < grid.size() ? grid[row][static_cast<size_t>(col)] : empty;
}

bool noBenchmark(const std::vector<ZenkaiRow>& grid, size_t row) {
    return vb::Trim(cell(grid, row, zcHyoseki)).empty();
}

using vb::emptyToNull;

}  // namespace

long zenkaiRowsToSave(const std::vector<ZenkaiRow>& grid) {
    long n = 0;
    // Benchmarks at indexes 0 and 4 with a blank one at 2 count as 1: the first gap ends the set,
    // whatever follows it.
    for (size_t r = 0; r < grid.size() && !noBenchmark(grid, r); r += 2) ++n;
    return n;
}

long FcZeSaveDB(dao::Database& db, const std::string& jobId, const std::string& key,
                const std::vector<ZenkaiRow>& grid) {
    const std::string k = zenkaiKey(key);
    // Every date typed or read must be a calendar date "yyyy/mm/dd" before anything is stored.
    for (size_t r = 0; r < grid.size() && !noBenchmark(grid, r); r += 2) {
        const std::string& d = cell(grid, r, zcDate);
        // An empty date passes and is stored as Null. Index r is grid row r + 1 because the
        // heading takes grid row 0.
        if (!d.empty() && !vb::readDateAt(vb::DatePlace::PreviousSurvey, d))
            vb::raise(13, std::to_string(r + 1) + " 行目の観測日「" + d + "」は yyyy/mm/dd の形の暦にある日付ではありません。");
    }
    // The insert below names SaveOrder, so the column has to exist by then.
    AddColumn(db);
    dao::Transaction t;
    // With no benchmark in the grid the loop inserts nothing, so this delete alone takes effect
    // and 0 is returned.
    db.Execute("DELETE FROM ZenkaiData WHERE JobId = ? AND TRIM(FilName) = ? COLLATE NOCASE", jobId, k);
    std::string project, route;
    long n = 0;
    for (size_t r = 0; r < grid.size() && !noBenchmark(grid, r); r += 2) {
        const std::string& p = cell(grid, r, zcJigyo);
        const std::string& q = cell(grid, r, zcRosen);
        // A blank cell keeps the value above: "A", blank, "B" is stored as A, A, B. Before any
        // value appears, Null is stored.
        if (!p.empty()) project = firstChars(p, 9);
        if (!q.empty()) route = firstChars(q, 8);
        const std::string benchmark = firstChars(padRight(cell(grid, r, zcHyoseki), 13), 13);
        ++n;
        using ZD = schema::ZenkaiDataRow;
        // Date and benchmark come from row r, the two runs and the mean from row r + 1.
        db.Execute(
            schema::Columns<ZD>{ZD::JobId, ZD::FilName, ZD::SaveOrder, ZD::事業番号, ZD::路線番号, ZD::等級標石番号,
                                ZD::前回観測日, ZD::前回観測比高1, ZD::前回観測比高2, ZD::前回中数}
                .insertInto(),
            dao::Params{jobId, k, vb::Variant(static_cast<long>(n)), emptyToNull(project), emptyToNull(route),
                        benchmark, emptyToNull(cell(grid, r, zcDate)), emptyToNull(cell(grid, r + 1, zcRun1)),
                        emptyToNull(cell(grid, r + 1, zcRun2)), emptyToNull(cell(grid, r + 1, zcMean))});
    }
    t.commit();
    return n;
}

std::vector<ZenkaiRow> FcZeReadDB(dao::Database& db, const std::string& jobId, const std::string& key) {
    AddColumn(db);
    std::vector<ZenkaiRow> rows;
    dao::Recordset rs = db.OpenRecordset(
        schema::Columns<schema::ZenkaiDataRow>{schema::ZenkaiDataRow::事業番号, schema::ZenkaiDataRow::路線番号,
                                               schema::ZenkaiDataRow::等級標石番号, schema::ZenkaiDataRow::前回観測日,
                                               schema::ZenkaiDataRow::前回観測比高1, schema::ZenkaiDataRow::前回観測比高2,
                                               schema::ZenkaiDataRow::前回中数}
                .selectFrom() +
            " WHERE TRIM(FilName) = ? COLLATE NOCASE AND JobId = ? ORDER BY SaveOrder",
        dao::dbOpenSnapshot, zenkaiKey(key), jobId);
    std::string project, route;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        ZenkaiRow bench{}, interval{};
        const vb::Variant p = rs.Fields(0).Value(), q = rs.Fields(1).Value();
        // Stored A, A, B shows as "A", blank, "B", which a save fills in again. A Null leaves the
        // cell blank and the remembered value unchanged.
        if (!p.isNull() && trimOrEmpty(p) != project) bench[zcJigyo] = project = trimOrEmpty(p);
        if (!q.isNull() && trimOrEmpty(q) != route) bench[zcRosen] = route = trimOrEmpty(q);
        bench[zcHyoseki] = trimOrEmpty(rs.Fields(2).Value());
        bench[zcDate] = trimOrEmpty(rs.Fields(3).Value());
        interval[zcRun1] = trimOrEmpty(rs.Fields(4).Value());
        interval[zcRun2] = trimOrEmpty(rs.Fields(5).Value());
        interval[zcMean] = trimOrEmpty(rs.Fields(6).Value());
        // The pair is pushed together, benchmark first, keeping benchmarks on even indexes as the
        // save loops expect.
        rows.push_back(bench);
        rows.push_back(interval);
    }
    return rows;
}

}  // namespace hdfile::core
