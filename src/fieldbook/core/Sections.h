#pragma once
// Section rows of the section editor and their store in EditData: the 19-column row,
// the grid of rows the layout parsers append to, the load and the save of a job's
// sections, and the deletion flag the cut commands set.

#include "fieldbook/core/Fieldbook.h"

#include "dao/Dao.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fieldbook {

inline constexpr int SectionCols = 19;
using SectionRow = std::array<std::string, SectionCols>;

// Column numbers of the section row.
enum SectionCol : int {
    colLabel = 0,      // 鎖部No.
    colJigyo = 1,      // 事業番号
    colRosen = 2,      // 路線番号
    colKubun = 3,      // データ形式
    colFrom = 4,       // 自水準点
    colTo = 5,         // 至水準点
    colDate = 6,       // 観測日
    colDist = 7,       // 距離
    colSetups = 8,     // 測点数
    colHeight = 9,     // 比高
    colMeanTemp = 10,  // 平均温度
    colTemp1 = 11,     // 温度１
    colTemp2 = 12,     // 温度２
    colPage = 13,      // 頁
    colRun = 14,       // 往復
    colEdit = 15,      // 編集
    colResurvey = 16,  // 再測
    colOldGroup = 17,  // old_Gruop
    colKey = 18,       // UniqueKey
};

// The headings of the 19 columns.
const SectionRow& sectionHeadings();

// The section grid as plain rows: row 0 is the heading row, rows 1 … hold sections,
// closing rows (label ending "999") and empty separator rows. `current` is the row the
// last append made current.
struct SectionGrid {
    std::vector<SectionRow> rows;
    int current = 1;

    // Heading row and one empty row.
    SectionGrid();
    int Rows() const { return static_cast<int>(rows.size()); }
    // Appends an empty row at the end and makes it current; returns its number.
    int appendRow();
    std::string& cell(int r, int c) { return rows.at(static_cast<std::size_t>(r)).at(static_cast<std::size_t>(c)); }
    const std::string& cell(int r, int c) const {
        return rows.at(static_cast<std::size_t>(r)).at(static_cast<std::size_t>(c));
    }
};

// Reads every EditData row of the job into a fresh grid, in the order of GroupCount and
// 鎖部No: groups numbered from 1, a separator row after every closing row. Sets
// SectionGroupNo and SectionRowCount. Errors pass to the caller.
SectionGrid loadSections(const Job& job);

// The state one section save carries from step to step.
struct TranRec {
    dao::Database Db;
    std::string SqlText;
    std::string ErrText;
    std::int16_t TranMode = 0;  // 1 begin, 2 commit, 3 roll back
    // The open transaction between mode 1 and mode 2 or 3; a record that goes away before
    // either rolls it back.
    std::shared_ptr<dao::Transaction> Tran;
};

// 1: opens the job database and begins a transaction; 2: commits; 3: rolls back; after
// 2 and 3 the database is closed. 0 done, -1 failed (ErrText set).
std::int16_t FcAccTran(const Job& job, TranRec& tr);
// Deletes every EditData row of the job. 0 done, -1 failed.
std::int16_t FcAccDelEditData(const Job& job, TranRec& tr);
// Inserts one EditData row per non-separator grid row, GroupCount counted from one above
// the job's highest (1 inside the save) and raised after every closing row; a date shown as
// a collector printed it (2005/1/9) is stored yyyy/mm/dd. 0, or -1.
std::int16_t FcAccInsEditData(const Job& job, TranRec& tr, const SectionGrid& grid);
// The message of a save's outcome (0 success, -1 failure).
Message FcSaveMsg(std::int16_t status);
// The whole save in the order the steps rely on: begin, delete, insert, commit or roll
// back. 0 when every step succeeded, -1 otherwise (nothing of the job changed then).
std::int16_t saveSections(const Job& job, const SectionGrid& grid, std::string* errText = nullptr);

// Sets DelFlg of the stored row whose UniqueKey is the numeric value of keyText (0 when
// empty). Fails with the database's message when the row cannot be written.
Outcome FccAccSetDelFlg(const Job& job, const std::string& keyText, std::int16_t flag);

}  // namespace fieldbook
