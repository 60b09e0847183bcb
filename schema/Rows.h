#pragma once
// Row types of the tables that more than one program or source file reads or writes:
// each table's columns, in stored order with their declared kinds, in one place beside
// the schema script, so that its writers and readers name the same columns.
//
//   const schema::Columns<schema::EditDataRow> cols{schema::EditDataRow::鎖部No, schema::EditDataRow::比高};
//   dao::Recordset rs = db.OpenRecordset(cols.selectFrom() + " WHERE JobId = ?", dao::dbOpenSnapshot, job);
//   schema::EditDataRow row;
//   cols.read(rs, row);                       // row[EditDataRow::比高] is the record's 比高
//   db.Execute(cols.insertInto(), cols.params(row));
//
// The schema test holds every row type against the built master: the same names in the
// same order, the same kinds.

#include "dao/Dao.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace schema {

// One column: its name as stored and its kind as the schema script declares it.
struct Column {
    std::string_view name;
    std::string_view kind;  // "TEXT(8)", "LONG", "DOUBLE", "COUNTER", …
};

// The values of one row, indexed by the row type's column enumeration.
template <std::size_t N>
struct RowValues {
    std::array<vb::Variant, N> values;
    vb::Variant& operator[](int c) { return values.at(static_cast<std::size_t>(c)); }
    const vb::Variant& operator[](int c) const { return values.at(static_cast<std::size_t>(c)); }
};

// EditData: the saved sections of the section editor.
struct EditDataRow : RowValues<22> {
    static constexpr std::string_view table = "EditData";
    enum Col : int {
        JobId, 鎖部No, 事業番号, 路線番号, DataKubun, 自水準点, 至水準点, 観測日, 距離, 測点数, 比高,
        平均温度, 前温度, 後温度, 頁, 往路復路, 編集, 再測, GroupCount, UniqueKey, DelFlg, 等級, ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"鎖部No", "TEXT(8)"}, {"事業番号", "TEXT(9)"}, {"路線番号", "TEXT(8)"},
        {"DataKubun", "TEXT(1)"}, {"自水準点", "TEXT(255)"}, {"至水準点", "TEXT(255)"}, {"観測日", "TEXT(10)"},
        {"距離", "TEXT(255)"}, {"測点数", "TEXT(255)"}, {"比高", "TEXT(255)"}, {"平均温度", "TEXT(255)"},
        {"前温度", "TEXT(255)"}, {"後温度", "TEXT(255)"}, {"頁", "TEXT(255)"}, {"往路復路", "TEXT(2)"},
        {"編集", "TEXT(255)"}, {"再測", "TEXT(255)"}, {"GroupCount", "LONG"}, {"UniqueKey", "COUNTER"},
        {"DelFlg", "LONG"}, {"等級", "TEXT(1)"},
    }};
};

// EditTextData: the benchmark rows of the height-difference editor. Rows are also written
// by position elsewhere, so the stored order matters.
struct EditTextDataRow : RowValues<18> {
    static constexpr std::string_view table = "EditTextData";
    enum Col : int {
        RECNO, JobId, 事業番号, 路線番号, 観測者, 使用測器, 使用標尺, 観測日, 水準点等級, 水準点, 距離, 往復点数,
        比高Ⅰ, 比高Ⅱ, 温度, 新旧区分, DataKubun, 水準点種別, ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"RECNO", "LONG"}, {"JobId", "TEXT(1)"}, {"事業番号", "TEXT(9)"}, {"路線番号", "TEXT(8)"},
        {"観測者", "TEXT(1)"}, {"使用測器", "TEXT(1)"}, {"使用標尺", "TEXT(1)"}, {"観測日", "TEXT(10)"},
        {"水準点等級", "TEXT(1)"}, {"水準点", "TEXT(255)"}, {"距離", "DOUBLE"}, {"往復点数", "TEXT(4)"},
        {"比高Ⅰ", "DOUBLE"}, {"比高Ⅱ", "DOUBLE"}, {"温度", "TEXT(255)"}, {"新旧区分", "TEXT(1)"},
        {"DataKubun", "TEXT(1)"}, {"水準点種別", "TEXT(2)"},
    }};
};

// The partial index of KansokuSeikaData over job and project number (schema/tables.sql): its
// name, and its condition, which a query states to read through it and which no other query
// states, so that no other plan on the results can take it.
inline constexpr std::string_view kResultsProjectIndex = "KansokuSeikaDataProjects";
inline constexpr std::string_view kResultsProjectIndexWhere = "事業番号 = 事業番号";

// KansokuSeikaData: the levelling results of every benchmark. The job export copies it by
// position, so the stored order matters. 標高区分 (appended by the job-open upgrades) records,
// at the levelling save, where the row's 標高 comes from: see HeightSource below.
struct KansokuSeikaDataRow : RowValues<43> {
    static constexpr std::string_view table = "KansokuSeikaData";
    enum Col : int {
        JobId, 事業番号, 路線番号, SaveOrder, DataKubun, 図, 都道府県, 郡市, 町村, 等級, 標石番号, 標石番号Dum,
        測点数, 年号, 観測年月日, 観測者名_分類番号, 使用機械名_分類番号, 使用標尺名_分類番号, 距離, 往観側符号,
        往観側比高, 復観側符号, 復観側比高, 温度符号, 温度, 標高, 中数, 補正値, 前回標高, 前回観測日, 前回中数,
        移転量, 変動量, 新旧区分, 始終点Code, 年号Code, 年号漢字, 変更Code, 変更名, 平均温度符号, 平均温度,
        RosenEndDataFlg, 標高区分, ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"事業番号", "TEXT(9)"}, {"路線番号", "TEXT(8)"}, {"SaveOrder", "LONG"},
        {"DataKubun", "TEXT(1)"}, {"図", "TEXT(10)"}, {"都道府県", "TEXT(10)"}, {"郡市", "TEXT(10)"},
        {"町村", "TEXT(10)"}, {"等級", "TEXT(1)"}, {"標石番号", "TEXT(255)"}, {"標石番号Dum", "TEXT(20)"},
        {"測点数", "TEXT(255)"}, {"年号", "TEXT(255)"}, {"観測年月日", "TEXT(8)"}, {"観測者名_分類番号", "TEXT(1)"},
        {"使用機械名_分類番号", "TEXT(1)"}, {"使用標尺名_分類番号", "TEXT(1)"}, {"距離", "TEXT(255)"},
        {"往観側符号", "TEXT(1)"}, {"往観側比高", "TEXT(255)"}, {"復観側符号", "TEXT(1)"}, {"復観側比高", "TEXT(255)"},
        {"温度符号", "TEXT(1)"}, {"温度", "TEXT(255)"}, {"標高", "TEXT(255)"}, {"中数", "TEXT(255)"},
        {"補正値", "TEXT(255)"}, {"前回標高", "TEXT(255)"}, {"前回観測日", "TEXT(255)"}, {"前回中数", "TEXT(255)"},
        {"移転量", "TEXT(255)"}, {"変動量", "TEXT(255)"}, {"新旧区分", "TEXT(255)"}, {"始終点Code", "TEXT(255)"},
        {"年号Code", "TEXT(255)"}, {"年号漢字", "TEXT(255)"}, {"変更Code", "TEXT(255)"}, {"変更名", "TEXT(255)"},
        {"平均温度符号", "TEXT(255)"}, {"平均温度", "TEXT(255)"}, {"RosenEndDataFlg", "TEXT(2)"},
        {"標高区分", "TEXT(1)"},
    }};
};

// The values of KansokuSeikaData.標高区分: the office gave the row's 標高 (typed, or a known
// height given for the benchmark), or the levelling computation carried it there from another
// route; "0" for a row that holds no height (blank, or the levelling's 0 for a blank start).
// Null (a row saved before the column existed): the readers work it out from the heights.
inline constexpr std::string_view kHeightNone = "0";
inline constexpr std::string_view kHeightGiven = "1";
inline constexpr std::string_view kHeightCarried = "2";

// ShuboData: the stored lines of the field books.
struct ShuboDataRow : RowValues<6> {
    static constexpr std::string_view table = "ShuboData";
    enum Col : int { JobId, FilName, Fil観測日, FilPAGE, FilData, SaveOrder, ColumnCount };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"FilName", "TEXT(255)"}, {"Fil観測日", "TEXT(10)"}, {"FilPAGE", "SHORT"},
        {"FilData", "TEXT(255)"}, {"SaveOrder", "LONG"},
    }};
};

// HyousekiNo: the display number of each benchmark number. Also filled by position.
struct HyousekiNoRow : RowValues<3> {
    static constexpr std::string_view table = "HyousekiNo";
    enum Col : int { JobId, 標石番号, 標石番号Dum, ColumnCount };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"標石番号", "TEXT(255)"}, {"標石番号Dum", "TEXT(20)"},
    }};
};

// ZenkaiData: the previous survey's values of each benchmark, read from survey files.
struct ZenkaiDataRow : RowValues<10> {
    static constexpr std::string_view table = "ZenkaiData";
    enum Col : int {
        JobId, FilName, 事業番号, 路線番号, 等級標石番号, 前回観測日, 前回観測比高1, 前回観測比高2, 前回中数, SaveOrder,
        ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"FilName", "TEXT(255)"}, {"事業番号", "TEXT(9)"}, {"路線番号", "TEXT(8)"},
        {"等級標石番号", "TEXT(13)"}, {"前回観測日", "TEXT(10)"}, {"前回観測比高1", "TEXT(255)"},
        {"前回観測比高2", "TEXT(255)"}, {"前回中数", "TEXT(255)"}, {"SaveOrder", "LONG"},
    }};
};

// KansokuSeikaDataDaen: the ellipse correction of each benchmark, written by the correction program.
struct KansokuSeikaDataDaenRow : RowValues<14> {
    static constexpr std::string_view table = "KansokuSeikaDataDaen";
    enum Col : int {
        JobId, SaveOrder, 事業番号, 路線番号, 標石番号, 距離, 楕円補正値, 標高, 中数, 楕円補正結果, 備考1, 備考2, DataKubun, RosenEndDataFlg,
        ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"SaveOrder", "SHORT"}, {"事業番号", "TEXT(9)"}, {"路線番号", "TEXT(8)"},
        {"標石番号", "TEXT(255)"}, {"距離", "DOUBLE"}, {"楕円補正値", "TEXT(255)"}, {"標高", "TEXT(255)"},
        {"中数", "TEXT(255)"}, {"楕円補正結果", "TEXT(255)"}, {"備考1", "TEXT(255)"}, {"備考2", "TEXT(255)"},
        {"DataKubun", "TEXT(1)"}, {"RosenEndDataFlg", "TEXT(2)"},
    }};
};

// KansokuSeikaDataHend: the crustal-movement correction of each benchmark, written by the correction program.
struct KansokuSeikaDataHendRow : RowValues<32> {
    static constexpr std::string_view table = "KansokuSeikaDataHend";
    enum Col : int {
        JobId, SaveOrder, 事業番号, 路線番号, 標石番号, 基準観測日, DataKubun, RosenEndDataFlg, 新観測年月日, 新観測比高, 旧測年月日, 旧観測比高,
        比高差, 新_旧経過日数, 日毎比高変化, 基準_新経過日数, 変動補正量, 変動補正結果, 備考1, 備考2, 新設点BrankFlg, 新設点Flg, 新設点用変動補正量, 新設点用新観測比高,
        新設点用旧測年月日, 新設点用旧観測比高, 新設点用比高差, 新設点用新_旧経過日数, 新設点用基準_新経過日数, 新設点用日毎比高変化, 新設点用変動補正結果, 新設点用平均_新観測年月日,
        ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"SaveOrder", "SHORT"}, {"事業番号", "TEXT(9)"}, {"路線番号", "TEXT(8)"},
        {"標石番号", "TEXT(255)"}, {"基準観測日", "TEXT(255)"}, {"DataKubun", "TEXT(1)"},
        {"RosenEndDataFlg", "TEXT(2)"}, {"新観測年月日", "TEXT(10)"}, {"新観測比高", "TEXT(255)"},
        {"旧測年月日", "TEXT(255)"}, {"旧観測比高", "TEXT(255)"}, {"比高差", "TEXT(255)"}, {"新_旧経過日数", "TEXT(255)"},
        {"日毎比高変化", "TEXT(255)"}, {"基準_新経過日数", "TEXT(255)"}, {"変動補正量", "TEXT(255)"}, {"変動補正結果", "TEXT(255)"},
        {"備考1", "TEXT(255)"}, {"備考2", "TEXT(255)"}, {"新設点BrankFlg", "TEXT(2)"}, {"新設点Flg", "TEXT(2)"},
        {"新設点用変動補正量", "TEXT(255)"}, {"新設点用新観測比高", "TEXT(255)"}, {"新設点用旧測年月日", "TEXT(255)"},
        {"新設点用旧観測比高", "TEXT(255)"}, {"新設点用比高差", "TEXT(255)"}, {"新設点用新_旧経過日数", "TEXT(255)"},
        {"新設点用基準_新経過日数", "TEXT(255)"}, {"新設点用日毎比高変化", "TEXT(255)"}, {"新設点用変動補正結果", "TEXT(255)"},
        {"新設点用平均_新観測年月日", "TEXT(255)"},
    }};
};

// KansokuSeikaDataSeihyou: the orthometric-height correction of each benchmark, written by the correction program.
struct KansokuSeikaDataSeihyouRow : RowValues<13> {
    static constexpr std::string_view table = "KansokuSeikaDataSeihyou";
    enum Col : int {
        JobId, DataKubun, 事業番号, 路線番号, SaveOrder, 水準点番号, 中数, 標高, 正標高補正数, 正標高結果, RosenEndDataFlg, 備考1, 備考2,
        ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"DataKubun", "TEXT(1)"}, {"事業番号", "TEXT(9)"}, {"路線番号", "TEXT(8)"},
        {"SaveOrder", "SHORT"}, {"水準点番号", "TEXT(255)"}, {"中数", "TEXT(255)"}, {"標高", "TEXT(255)"},
        {"正標高補正数", "TEXT(255)"}, {"正標高結果", "TEXT(255)"}, {"RosenEndDataFlg", "TEXT(2)"}, {"備考1", "TEXT(255)"},
        {"備考2", "TEXT(255)"},
    }};
};

// KansokuSeikaDataTanrosen: the single-route adjustment of each benchmark, written by the correction program.
struct KansokuSeikaDataTanrosenRow : RowValues<14> {
    static constexpr std::string_view table = "KansokuSeikaDataTanrosen";
    enum Col : int {
        JobId, Datakubun, 事業番号, 路線番号, SaveOrder, 水準点番号, 距離, 標高, 中数, 単路線補正数, 単路線補正結果, RosenEndDataFlg, 備考1,
        備考2, ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"Datakubun", "TEXT(1)"}, {"事業番号", "TEXT(9)"}, {"路線番号", "TEXT(8)"},
        {"SaveOrder", "SHORT"}, {"水準点番号", "TEXT(255)"}, {"距離", "TEXT(255)"}, {"標高", "TEXT(255)"},
        {"中数", "TEXT(255)"}, {"単路線補正数", "TEXT(255)"}, {"単路線補正結果", "TEXT(255)"},
        {"RosenEndDataFlg", "TEXT(2)"}, {"備考1", "TEXT(255)"}, {"備考2", "TEXT(255)"},
    }};
};

// KansokuSeikaDataHKSNB: the movement-survey book rows, written by the correction program.
struct KansokuSeikaDataHKSNBRow : RowValues<22> {
    static constexpr std::string_view table = "KansokuSeikaDataHKSNB";
    enum Col : int {
        JobId, SaveOrder, 変動観測簿No, 事業番号, 路線番号, 補正値フラグ, 水準点番号, 都道府県, 郡市, 町村, 観測比高, 今回中数, 正標高補正値, 正標高補正結果,
        今回観測成果, 前回観測成果, 変動量, 備考1, 備考2, 今回観測日付, 前回観測日付, RosenEndFlg, ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"SaveOrder", "SHORT"}, {"変動観測簿No", "TEXT(255)"}, {"事業番号", "TEXT(9)"},
        {"路線番号", "TEXT(8)"}, {"補正値フラグ", "TEXT(1)"}, {"水準点番号", "TEXT(255)"}, {"都道府県", "TEXT(255)"},
        {"郡市", "TEXT(255)"}, {"町村", "TEXT(255)"}, {"観測比高", "TEXT(255)"}, {"今回中数", "TEXT(255)"},
        {"正標高補正値", "TEXT(255)"}, {"正標高補正結果", "TEXT(255)"}, {"今回観測成果", "TEXT(255)"}, {"前回観測成果", "TEXT(255)"},
        {"変動量", "TEXT(255)"}, {"備考1", "TEXT(255)"}, {"備考2", "TEXT(255)"}, {"今回観測日付", "TEXT(255)"},
        {"前回観測日付", "TEXT(255)"}, {"RosenEndFlg", "TEXT(2)"},
    }};
};

// ComJigyoBangoMst: the project numbers of each job, with the grade and district of each.
struct ComJigyoBangoMstRow : RowValues<11> {
    static constexpr std::string_view table = "ComJigyoBangoMst";
    enum Col : int {
        JobId, 等級名, 地区名, 地区名漢字, 事業番号A, 事業番号B, 事業番号C, 事業番号D, 事業番号E, 事業番号F, 事業番号, ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"等級名", "TEXT(255)"}, {"地区名", "TEXT(80)"}, {"地区名漢字", "TEXT(250)"},
        {"事業番号A", "TEXT(1)"}, {"事業番号B", "TEXT(1)"}, {"事業番号C", "TEXT(2)"}, {"事業番号D", "TEXT(1)"},
        {"事業番号E", "TEXT(2)"}, {"事業番号F", "TEXT(1)"}, {"事業番号", "TEXT(9)"},
    }};
};

// ComKansokushameiMst: the observers of each job by their one-character code.
struct ComKansokushameiMstRow : RowValues<4> {
    static constexpr std::string_view table = "ComKansokushameiMst";
    enum Col : int { JobId, 観測者名_分類番号, 観測者名, 観測者名漢字, ColumnCount };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"観測者名_分類番号", "TEXT(1)"}, {"観測者名", "TEXT(78)"}, {"観測者名漢字", "TEXT(249)"},
    }};
};

// ComRosenBangoMst: the route numbers of each job by their one-character code.
struct ComRosenBangoMstRow : RowValues<5> {
    static constexpr std::string_view table = "ComRosenBangoMst";
    enum Col : int { JobId, 路線_分類番号, 基本路線番号, 枝番, 路線番号, ColumnCount };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"路線_分類番号", "TEXT(1)"}, {"基本路線番号", "TEXT(4)"}, {"枝番", "TEXT(2)"},
        {"路線番号", "TEXT(8)"},
    }};
};

// ComShiyouHyoushakuMeiMst: the rod pairs of each job with their expansion constants.
struct ComShiyouHyoushakuMeiMstRow : RowValues<8> {
    static constexpr std::string_view table = "ComShiyouHyoushakuMeiMst";
    enum Col : int { JobId, 使用標尺名_分類番号, 使用標尺名, A標尺番号, B標尺番号, 膨張係数, 膨張べき数, 膨張定数, ColumnCount };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"使用標尺名_分類番号", "TEXT(1)"}, {"使用標尺名", "TEXT(24)"}, {"A標尺番号", "TEXT(6)"},
        {"B標尺番号", "TEXT(6)"}, {"膨張係数", "TEXT(5)"}, {"膨張べき数", "TEXT(3)"}, {"膨張定数", "TEXT(6)"},
    }};
};

// ComShiyouKIkaimeiMst: the instruments of each job by their one-character code.
struct ComShiyouKIkaimeiMstRow : RowValues<4> {
    static constexpr std::string_view table = "ComShiyouKIkaimeiMst";
    enum Col : int { JobId, 使用機械名_分類番号, 使用機械名, 使用機械番号, ColumnCount };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"使用機械名_分類番号", "TEXT(1)"}, {"使用機械名", "TEXT(78)"}, {"使用機械番号", "TEXT(59)"},
    }};
};

// JobData: the jobs of the master, one row each. Also filled by position.
struct JobDataRow : RowValues<5> {
    static constexpr std::string_view table = "JobData";
    enum Col : int { JobId, 地区名, 地区名漢字, Tokyu, JikkouFlg, ColumnCount };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"地区名", "TEXT(80)"}, {"地区名漢字", "TEXT(250)"}, {"Tokyu", "LONG"}, {"JikkouFlg", "LONG"},
    }};
};

// A_ExePath: the suite's program folder, one row. Filled by position.
struct A_ExePathRow : RowValues<2> {
    static constexpr std::string_view table = "A_ExePath";
    enum Col : int { Exe_Path, Exe_Dir, ColumnCount };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"Exe_Path", "TEXT(255)"}, {"Exe_Dir", "TEXT(255)"},
    }};
};

// HendokansokuboData: the rows of each variation observation book, written by the trend program,
// printed by the reports.
struct HendokansokuboDataRow : RowValues<18> {
    static constexpr std::string_view table = "HendokansokuboData";
    enum Col : int {
        JobId, SaveOrder, 事業番号, 路線番号, 変動観測簿No, 都道府県, 郡市町, 水準点番号, 今回観測成果,
        前回観測成果, 今回中数, 前回中数, 変動量, 備考1, 備考2, 今回観測日付, 前回観測日付, RosenEndFlg,
        ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"SaveOrder", "LONG"}, {"事業番号", "TEXT(9)"}, {"路線番号", "TEXT(8)"},
        {"変動観測簿No", "TEXT(255)"}, {"都道府県", "TEXT(255)"}, {"郡市町", "TEXT(255)"},
        {"水準点番号", "TEXT(255)"}, {"今回観測成果", "TEXT(255)"}, {"前回観測成果", "TEXT(255)"},
        {"今回中数", "TEXT(255)"}, {"前回中数", "TEXT(255)"}, {"変動量", "TEXT(255)"}, {"備考1", "TEXT(255)"},
        {"備考2", "TEXT(255)"}, {"今回観測日付", "TEXT(255)"}, {"前回観測日付", "TEXT(255)"},
        {"RosenEndFlg", "TEXT(2)"},
    }};
};

// HensaKansokuHead: the head of each observer's deviation table, written by the deviation program.
struct HensaKansokuHeadRow : RowValues<16> {
    static constexpr std::string_view table = "HensaKansokuHead";
    enum Col : int {
        JobId, 偏差表No, 事業番号, 自水準点番号, 至水準点番号, 自観測年月日, 至観測年月日, 観測者名_分類番号,
        観測者名, 観測者名漢字, 使用機械名, 使用標尺名, 処理区分, Datakubun, 使用機械名_分類番号,
        使用標尺名_分類番号, ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"偏差表No", "TEXT(255)"}, {"事業番号", "TEXT(9)"}, {"自水準点番号", "TEXT(255)"},
        {"至水準点番号", "TEXT(255)"}, {"自観測年月日", "TEXT(8)"}, {"至観測年月日", "TEXT(8)"},
        {"観測者名_分類番号", "TEXT(1)"}, {"観測者名", "TEXT(255)"}, {"観測者名漢字", "TEXT(255)"},
        {"使用機械名", "TEXT(255)"}, {"使用標尺名", "TEXT(255)"}, {"処理区分", "TEXT(1)"},
        {"Datakubun", "TEXT(1)"}, {"使用機械名_分類番号", "TEXT(1)"}, {"使用標尺名_分類番号", "TEXT(1)"},
    }};
};

// HensaKansokuDet: the sections of each observer's deviation table.
struct HensaKansokuDetRow : RowValues<14> {
    static constexpr std::string_view table = "HensaKansokuDet";
    enum Col : int {
        JobId, 偏差表No, 事業番号, 観測者名_分類番号, 鎖部数, 自水準点番号, 至水準点番号, 距離, 往復差, UUperS,
        備考, 観測年月日, 処理区分, Datakubun, ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"偏差表No", "TEXT(255)"}, {"事業番号", "TEXT(9)"},
        {"観測者名_分類番号", "TEXT(1)"}, {"鎖部数", "TEXT(255)"}, {"自水準点番号", "TEXT(255)"},
        {"至水準点番号", "TEXT(255)"}, {"距離", "TEXT(255)"}, {"往復差", "TEXT(255)"}, {"UUperS", "TEXT(255)"},
        {"備考", "TEXT(255)"}, {"観測年月日", "TEXT(10)"}, {"処理区分", "TEXT(1)"}, {"Datakubun", "TEXT(1)"},
    }};
};

// HensaKansokuFoot: the totals of each observer's deviation table.
struct HensaKansokuFootRow : RowValues<15> {
    static constexpr std::string_view table = "HensaKansokuFoot";
    enum Col : int {
        JobId, 偏差表No, 事業番号, 観測者名_分類番号, 計, 正の回数, 正の総和, 負の回数, 負の総和, 零の回数,
        往復差の総和, 距離の総和, UUperSの総和, 標準偏差, 処理区分, ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"偏差表No", "TEXT(255)"}, {"事業番号", "TEXT(9)"},
        {"観測者名_分類番号", "TEXT(1)"}, {"計", "TEXT(255)"}, {"正の回数", "TEXT(255)"},
        {"正の総和", "TEXT(255)"}, {"負の回数", "TEXT(255)"}, {"負の総和", "TEXT(255)"},
        {"零の回数", "TEXT(255)"}, {"往復差の総和", "TEXT(255)"}, {"距離の総和", "TEXT(255)"},
        {"UUperSの総和", "TEXT(255)"}, {"標準偏差", "TEXT(255)"}, {"処理区分", "TEXT(1)"},
    }};
};

// HensaZensenDet: the routes of the whole-line deviation table.
struct HensaZensenDetRow : RowValues<13> {
    static constexpr std::string_view table = "HensaZensenDet";
    enum Col : int {
        JobId, SaveOrder, 事業番号, 自水準点番号, 至水準点番号, 距離, 鎖部数, 正の回数, 負の回数, 零の回数,
        UUperS, 備考, Datakubun, ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"SaveOrder", "LONG"}, {"事業番号", "TEXT(9)"}, {"自水準点番号", "TEXT(255)"},
        {"至水準点番号", "TEXT(255)"}, {"距離", "TEXT(255)"}, {"鎖部数", "TEXT(255)"},
        {"正の回数", "TEXT(255)"}, {"負の回数", "TEXT(255)"}, {"零の回数", "TEXT(255)"},
        {"UUperS", "TEXT(255)"}, {"備考", "TEXT(255)"}, {"Datakubun", "TEXT(1)"},
    }};
};

// HensaZensenFoot: the totals of the whole-line deviation table.
struct HensaZensenFootRow : RowValues<10> {
    static constexpr std::string_view table = "HensaZensenFoot";
    enum Col : int {
        JobId, 事業番号, 距離の総和, 鎖部数の総和, 正の回数総和, 負の回数総和, 零の回数総和, UUperSの総和,
        標準偏差, Datakubun, ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"事業番号", "TEXT(9)"}, {"距離の総和", "TEXT(255)"},
        {"鎖部数の総和", "TEXT(255)"}, {"正の回数総和", "TEXT(255)"}, {"負の回数総和", "TEXT(255)"},
        {"零の回数総和", "TEXT(255)"}, {"UUperSの総和", "TEXT(255)"}, {"標準偏差", "TEXT(255)"},
        {"Datakubun", "TEXT(1)"},
    }};
};

// KansokuHead: one row per saved preliminary report, written by the trend program.
struct KansokuHeadRow : RowValues<18> {
    static constexpr std::string_view table = "KansokuHead";
    enum Col : int {
        JobId, 事業番号, 事業番号A, 路線_分類番号, 観測者名_分類番号, 使用機械名_分類番号, 使用標尺名_分類番号,
        速報No, 年号漢字, 観測者名, 使用機械名, 使用標尺名, 膨張係数, 膨張べき数, 膨張定数, 観測年, 観測前年,
        路線番号, ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"事業番号", "TEXT(9)"}, {"事業番号A", "TEXT(1)"}, {"路線_分類番号", "TEXT(1)"},
        {"観測者名_分類番号", "TEXT(1)"}, {"使用機械名_分類番号", "TEXT(1)"},
        {"使用標尺名_分類番号", "TEXT(1)"}, {"速報No", "TEXT(255)"}, {"年号漢字", "TEXT(255)"},
        {"観測者名", "TEXT(255)"}, {"使用機械名", "TEXT(255)"}, {"使用標尺名", "TEXT(255)"},
        {"膨張係数", "TEXT(255)"}, {"膨張べき数", "TEXT(255)"}, {"膨張定数", "TEXT(255)"},
        {"観測年", "TEXT(255)"}, {"観測前年", "TEXT(255)"}, {"路線番号", "TEXT(8)"},
    }};
};

// KansokuData: the benchmark rows of each saved preliminary report.
struct KansokuDataRow : RowValues<51> {
    static constexpr std::string_view table = "KansokuData";
    enum Col : int {
        SaveOrder, JobId, 事業番号, 事業番号A, 路線_分類番号, 路線番号, 速報No, 観測者名_分類番号,
        使用機械名_分類番号, 使用標尺名_分類番号, 年号, 観測年月日, 前回観測日, 等級, 標石番号, 等級標石番号,
        標石番号Dum, 基本路線番号, 距離, 往観側符号, 往観側比高, 復観側符号, 復観側比高, 温度符号, 温度, 補正値,
        標高, 中数, 前回標高, 前回中数, 標高_前回標高, 移転量, I_II, 膨張係数, 膨張べき数, 膨張定数, 備考1,
        備考2, 累計, 詳細使用標尺名_分類番号, 測点数, 年号Code, 年号漢字, 変更Code, 変更名, DataKubun,
        RosenEndDataFlg, 誤差, 速報EndDataFlg, 平均温度符号, 平均温度, ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"SaveOrder", "LONG"}, {"JobId", "TEXT(1)"}, {"事業番号", "TEXT(9)"}, {"事業番号A", "TEXT(1)"},
        {"路線_分類番号", "TEXT(1)"}, {"路線番号", "TEXT(8)"}, {"速報No", "TEXT(255)"},
        {"観測者名_分類番号", "TEXT(1)"}, {"使用機械名_分類番号", "TEXT(1)"},
        {"使用標尺名_分類番号", "TEXT(1)"}, {"年号", "TEXT(1)"}, {"観測年月日", "TEXT(8)"},
        {"前回観測日", "TEXT(255)"}, {"等級", "TEXT(1)"}, {"標石番号", "TEXT(255)"},
        {"等級標石番号", "TEXT(255)"}, {"標石番号Dum", "TEXT(255)"}, {"基本路線番号", "TEXT(4)"},
        {"距離", "TEXT(255)"}, {"往観側符号", "TEXT(1)"}, {"往観側比高", "TEXT(255)"},
        {"復観側符号", "TEXT(1)"}, {"復観側比高", "TEXT(255)"}, {"温度符号", "TEXT(1)"}, {"温度", "DOUBLE"},
        {"補正値", "TEXT(255)"}, {"標高", "TEXT(255)"}, {"中数", "TEXT(255)"}, {"前回標高", "TEXT(255)"},
        {"前回中数", "TEXT(255)"}, {"標高_前回標高", "TEXT(255)"}, {"移転量", "TEXT(255)"},
        {"I_II", "TEXT(255)"}, {"膨張係数", "TEXT(255)"}, {"膨張べき数", "TEXT(255)"},
        {"膨張定数", "TEXT(255)"}, {"備考1", "TEXT(255)"}, {"備考2", "TEXT(255)"}, {"累計", "TEXT(255)"},
        {"詳細使用標尺名_分類番号", "TEXT(1)"}, {"測点数", "TEXT(255)"}, {"年号Code", "TEXT(255)"},
        {"年号漢字", "TEXT(255)"}, {"変更Code", "TEXT(255)"}, {"変更名", "TEXT(255)"}, {"DataKubun", "TEXT(1)"},
        {"RosenEndDataFlg", "TEXT(2)"}, {"誤差", "LONG"}, {"速報EndDataFlg", "TEXT(2)"},
        {"平均温度符号", "TEXT(1)"}, {"平均温度", "DOUBLE"},
    }};
};

// SokuhouRenzokuHendouGraph: the points of each saved continuous variation chart.
struct SokuhouRenzokuHendouGraphRow : RowValues<10> {
    static constexpr std::string_view table = "SokuhouRenzokuHendouGraph";
    enum Col : int {
        JobId, 事業番号, 路線番号, 速報No, 変動図Code, 観測年月日, 標石番号, 標高, 中数_前回, XOrder,
        ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"事業番号", "TEXT(9)"}, {"路線番号", "TEXT(8)"}, {"速報No", "TEXT(255)"},
        {"変動図Code", "TEXT(22)"}, {"観測年月日", "TEXT(8)"}, {"標石番号", "TEXT(255)"}, {"標高", "DOUBLE"},
        {"中数_前回", "DOUBLE"}, {"XOrder", "SHORT"},
    }};
};

// SokuhoHead: the page heads of the preliminary report as laid out for printing.
struct SokuhoHeadRow : RowValues<19> {
    static constexpr std::string_view table = "SokuhoHead";
    enum Col : int {
        等級名, UserName, 地区名, 地区名漢字, 路線番号, 事業番号, 速報No, 観測年月日From, 観測年月日To,
        年号漢字, 観測者名, 観測者名漢字, 使用機械名, 使用標尺名, 初期値膨張係数, 初期値膨張定数, 観測年,
        観測前年, wPage, ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"等級名", "TEXT(255)"}, {"UserName", "TEXT(255)"}, {"地区名", "TEXT(255)"},
        {"地区名漢字", "TEXT(255)"}, {"路線番号", "TEXT(8)"}, {"事業番号", "TEXT(9)"}, {"速報No", "TEXT(255)"},
        {"観測年月日From", "TEXT(255)"}, {"観測年月日To", "TEXT(255)"}, {"年号漢字", "TEXT(255)"},
        {"観測者名", "TEXT(255)"}, {"観測者名漢字", "TEXT(255)"}, {"使用機械名", "TEXT(255)"},
        {"使用標尺名", "TEXT(255)"}, {"初期値膨張係数", "TEXT(255)"}, {"初期値膨張定数", "TEXT(255)"},
        {"観測年", "TEXT(255)"}, {"観測前年", "TEXT(255)"}, {"wPage", "SHORT"},
    }};
};

// SokuhoData: the page lines of the preliminary report as laid out for printing.
struct SokuhoDataRow : RowValues<34> {
    static constexpr std::string_view table = "SokuhoData";
    enum Col : int {
        路線番号, 事業番号, 速報No, Col100, Col101, Col102, Col103, Col104, Col105, Col106, Col107, Col108,
        Col109, Col110, Col111, Col112, Col113, Col200, Col201, Col202, Col203, Col204, Col205, Col206, Col207,
        Col208, Col209, Col210, Col211, Col212, Col213, wPage, SaveOrder, 地区名, ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"路線番号", "TEXT(8)"}, {"事業番号", "TEXT(9)"}, {"速報No", "TEXT(255)"}, {"Col100", "TEXT(255)"},
        {"Col101", "TEXT(255)"}, {"Col102", "TEXT(255)"}, {"Col103", "TEXT(255)"}, {"Col104", "TEXT(255)"},
        {"Col105", "TEXT(255)"}, {"Col106", "TEXT(255)"}, {"Col107", "TEXT(255)"}, {"Col108", "TEXT(255)"},
        {"Col109", "TEXT(255)"}, {"Col110", "TEXT(255)"}, {"Col111", "TEXT(255)"}, {"Col112", "TEXT(255)"},
        {"Col113", "TEXT(255)"}, {"Col200", "TEXT(255)"}, {"Col201", "TEXT(255)"}, {"Col202", "TEXT(255)"},
        {"Col203", "TEXT(255)"}, {"Col204", "TEXT(255)"}, {"Col205", "TEXT(255)"}, {"Col206", "TEXT(255)"},
        {"Col207", "TEXT(255)"}, {"Col208", "TEXT(255)"}, {"Col209", "TEXT(255)"}, {"Col210", "TEXT(255)"},
        {"Col211", "TEXT(255)"}, {"Col212", "TEXT(255)"}, {"Col213", "TEXT(255)"}, {"wPage", "SHORT"},
        {"SaveOrder", "SHORT"}, {"地区名", "TEXT(255)"},
    }};
};

// SokuhoHendouData: the points of the preliminary report's variation chart, as laid out for
// printing.
struct SokuhoHendouDataRow : RowValues<7> {
    static constexpr std::string_view table = "SokuhoHendouData";
    enum Col : int {
        XOrder, 標石番号, 路線番号, 事業番号, 速報No, 標高, 中数_前回, ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"XOrder", "SHORT"}, {"標石番号", "TEXT(10)"}, {"路線番号", "TEXT(8)"}, {"事業番号", "TEXT(9)"},
        {"速報No", "TEXT(255)"}, {"標高", "DOUBLE"}, {"中数_前回", "DOUBLE"},
    }};
};

// SokuhouGraph: the points of the preliminary report's height chart, as laid out for printing.
struct SokuhouGraphRow : RowValues<7> {
    static constexpr std::string_view table = "SokuhouGraph";
    enum Col : int {
        XOrder, 標石番号, 路線番号, 事業番号, 速報No, 標高, 中数_前回, ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"XOrder", "SHORT"}, {"標石番号", "TEXT(10)"}, {"路線番号", "TEXT(8)"}, {"事業番号", "TEXT(9)"},
        {"速報No", "TEXT(255)"}, {"標高", "DOUBLE"}, {"中数_前回", "DOUBLE"},
    }};
};

// DaenHoseiChiHyouData: the ellipse correction table of each route, written by the correction
// program, printed by the reports.
struct DaenHoseiChiHyouDataRow : RowValues<16> {
    static constexpr std::string_view table = "DaenHoseiChiHyouData";
    enum Col : int {
        JobId, SaveOrder, 事業番号, 路線番号, 自首末地, 至首末地, 自水準点番号, 至水準点番号, B1, B2, B1_B2,
        B1plusB2, H, k, CalK, DataKubun, ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"SaveOrder", "LONG"}, {"事業番号", "TEXT(9)"}, {"路線番号", "TEXT(8)"},
        {"自首末地", "TEXT(255)"}, {"至首末地", "TEXT(255)"}, {"自水準点番号", "TEXT(255)"},
        {"至水準点番号", "TEXT(255)"}, {"B1", "TEXT(255)"}, {"B2", "TEXT(255)"}, {"B1_B2", "TEXT(255)"},
        {"B1plusB2", "TEXT(255)"}, {"H", "TEXT(255)"}, {"k", "TEXT(255)"}, {"CalK", "TEXT(255)"},
        {"DataKubun", "TEXT(1)"},
    }};
};

// KansokuKikan: the observation periods of each variation book, written by the trend and correction
// programs.
struct KansokuKikanRow : RowValues<7> {
    static constexpr std::string_view table = "KansokuKikan";
    enum Col : int {
        JobId, 観測簿種類, 変動観測簿No, 新観測年月From, 新観測年月To, 旧観測年月From, 旧観測年月To, ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"観測簿種類", "TEXT(1)"}, {"変動観測簿No", "TEXT(255)"},
        {"新観測年月From", "TEXT(6)"}, {"新観測年月To", "TEXT(6)"}, {"旧観測年月From", "TEXT(6)"},
        {"旧観測年月To", "TEXT(6)"},
    }};
};

// wShuboHyousi: the cover of the field books, written by the cover-sheet program, printed by the
// reports.
struct wShuboHyousiRow : RowValues<9> {
    static constexpr std::string_view table = "wShuboHyousi";
    enum Col : int {
        JobId, 事業番号, 地区名, 等級名, 会社名, 作業経費, 観測年度, 観測期間From, 観測期間To, ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"事業番号", "TEXT(9)"}, {"地区名", "TEXT(255)"}, {"等級名", "TEXT(255)"},
        {"会社名", "TEXT(255)"}, {"作業経費", "TEXT(255)"}, {"観測年度", "TEXT(255)"},
        {"観測期間From", "TEXT(10)"}, {"観測期間To", "TEXT(10)"},
    }};
};

// wSeikahyouHyousi: the cover of the results table.
struct wSeikahyouHyousiRow : RowValues<9> {
    static constexpr std::string_view table = "wSeikahyouHyousi";
    enum Col : int {
        JobId, 事業番号, 地区名, 等級名, 会社名, 作業経費, 観測年度, 観測期間From, 観測期間To, ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"事業番号", "TEXT(9)"}, {"地区名", "TEXT(255)"}, {"等級名", "TEXT(255)"},
        {"会社名", "TEXT(255)"}, {"作業経費", "TEXT(255)"}, {"観測年度", "TEXT(255)"},
        {"観測期間From", "TEXT(10)"}, {"観測期間To", "TEXT(10)"},
    }};
};

// wSeikahyouUra: the back of the results-table cover.
struct wSeikahyouUraRow : RowValues<6> {
    static constexpr std::string_view table = "wSeikahyouUra";
    enum Col : int {
        JobId, 事業番号, 作業経費, 作業目的, 作業結果, 縮尺, ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"事業番号", "TEXT(9)"}, {"作業経費", "TEXT(255)"}, {"作業目的", "TEXT(255)"},
        {"作業結果", "TEXT(255)"}, {"縮尺", "TEXT(255)"},
    }};
};

// wSokuhouBessi: the attachment of the preliminary report.
struct wSokuhouBessiRow : RowValues<5> {
    static constexpr std::string_view table = "wSokuhouBessi";
    enum Col : int {
        JobId, 事業番号, 地区名, 観測年度, 不動点名, ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"事業番号", "TEXT(9)"}, {"地区名", "TEXT(255)"}, {"観測年度", "TEXT(255)"},
        {"不動点名", "TEXT(255)"},
    }};
};

// wSeidoKanri: the accuracy-control sheet, written by the accuracy-control program, printed by the
// reports.
struct wSeidoKanriRow : RowValues<33> {
    static constexpr std::string_view table = "wSeidoKanri";
    enum Col : int {
        JobId, 事業番号, 作業名, 作業計画機関名, 主任技術者, 作業班長, 点検者, 閉合差, 許容範囲, 総距離, 摘要,
        観測者１, 経験年数１, 観測者２, 経験年数２, 観測者３, 経験年数３, 測器１, 測器１検定年月日, 測器２,
        測器２検定年月日, 標尺１, 標尺１検定年月日, 標尺２, 標尺２検定年月日, 埋標点数, 標石, 金属標, 再測量,
        総測点数, 再測率, 標準偏差_１ｋｍ当り /* １ｋｍ当りの標準偏差 */, 交点の標準偏差, ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"事業番号", "TEXT(9)"}, {"作業名", "TEXT(255)"}, {"作業計画機関名", "TEXT(255)"},
        {"主任技術者", "TEXT(255)"}, {"作業班長", "TEXT(255)"}, {"点検者", "TEXT(255)"},
        {"閉合差", "TEXT(255)"}, {"許容範囲", "TEXT(255)"}, {"総距離", "TEXT(255)"}, {"摘要", "TEXT(255)"},
        {"観測者１", "TEXT(1)"}, {"経験年数１", "TEXT(255)"}, {"観測者２", "TEXT(1)"},
        {"経験年数２", "TEXT(255)"}, {"観測者３", "TEXT(1)"}, {"経験年数３", "TEXT(255)"},
        {"測器１", "TEXT(1)"}, {"測器１検定年月日", "TEXT(10)"}, {"測器２", "TEXT(1)"},
        {"測器２検定年月日", "TEXT(10)"}, {"標尺１", "TEXT(1)"}, {"標尺１検定年月日", "TEXT(10)"},
        {"標尺２", "TEXT(1)"}, {"標尺２検定年月日", "TEXT(10)"}, {"埋標点数", "TEXT(255)"},
        {"標石", "TEXT(255)"}, {"金属標", "TEXT(255)"}, {"再測量", "TEXT(255)"}, {"総測点数", "TEXT(255)"},
        {"再測率", "TEXT(255)"}, {"１ｋｍ当りの標準偏差", "TEXT(255)"}, {"交点の標準偏差", "TEXT(255)"},
    }};
};

// Rireki: the history of each benchmark (changes, era date, heights, position, gravity), written by
// the survey-file program and written out into the survey data file.
struct RirekiRow : RowValues<18> {
    static constexpr std::string_view table = "Rireki";
    enum Col : int {
        JobId, RecNo, 等級, 標石番号, 変更コード, 年号, 年月日, 旧点標高, 新点標高, 新点緯度_度, 新点緯度_分,
        新点緯度_秒, 新点経度_度, 新点経度_分, 新点経度_秒, 新点重力値, 水準点種別, 測定方法, ColumnCount
    };
    static constexpr std::array<Column, ColumnCount> columns{{
        {"JobId", "TEXT(1)"}, {"RecNo", "LONG"}, {"等級", "TEXT(1)"}, {"標石番号", "TEXT(255)"},
        {"変更コード", "LONG"}, {"年号", "LONG"}, {"年月日", "TEXT(6)"}, {"旧点標高", "DOUBLE"},
        {"新点標高", "DOUBLE"}, {"新点緯度_度", "LONG"}, {"新点緯度_分", "LONG"}, {"新点緯度_秒", "DOUBLE"},
        {"新点経度_度", "LONG"}, {"新点経度_分", "LONG"}, {"新点経度_秒", "DOUBLE"}, {"新点重力値", "DOUBLE"},
        {"水準点種別", "TEXT(2)"}, {"測定方法", "SHORT"},
    }};
};

// The stored name of one column of a row type, for a WHERE clause or a read by name:
//   rs[schema::columnName<JobDataRow>(JobDataRow::Tokyu)]
template <class Row>
constexpr std::string_view columnName(typename Row::Col c) {
    return Row::columns[static_cast<std::size_t>(c)].name;
}

// The same name as a string, for building a statement: "WHERE " + nameOf<Row>(Row::X) + " = ?".
template <class Row>
std::string nameOf(typename Row::Col c) {
    return std::string(columnName<Row>(c));
}

// The name qualified by a table alias of a join: nameAs<Row>("h", Row::X) is "h.X".
template <class Row>
std::string nameAs(std::string_view alias, typename Row::Col c) {
    return std::string(alias) + '.' + nameOf<Row>(c);
}

// Exe_Dir of the first A_ExePath row: nothing when the table has no row, "" when the
// value is Null.
std::optional<std::string> readExeDir(dao::Database& db);

// The column names of a list, comma-separated, as a SELECT or INSERT list takes them.
std::string joinNames(const std::vector<Column>& cols);

// The columns of a row type that one statement reads or writes, in the order of its list.
template <class Row>
class Columns {
public:
    using Col = typename Row::Col;

    // Every column, in stored order.
    Columns() {
        for (int c = 0; c < Row::ColumnCount; ++c) cols_.push_back(static_cast<Col>(c));
        names_ = joinNames(defs());
    }
    Columns(std::initializer_list<Col> cols) : cols_(cols) { names_ = joinNames(defs()); }
    explicit Columns(std::vector<Col> cols) : cols_(std::move(cols)) { names_ = joinNames(defs()); }

    const std::vector<Col>& cols() const { return cols_; }
    std::size_t size() const { return cols_.size(); }
    // "a,b,c"
    const std::string& list() const { return names_; }
    // "x.a,x.b,x.c": the list qualified by the alias of its table in a join.
    std::string listAs(std::string_view alias) const {
        std::string s;
        for (std::size_t i = 0; i < cols_.size(); ++i) {
            if (i) s += ',';
            s += std::string(alias) + '.' + std::string(Row::columns[static_cast<std::size_t>(cols_[i])].name);
        }
        return s;
    }
    // "SELECT a,b,c FROM <table>"
    std::string selectFrom() const { return "SELECT " + names_ + " FROM " + std::string(Row::table); }
    // "SELECT DISTINCT a,b,c FROM <table>"
    std::string selectDistinctFrom() const { return "SELECT DISTINCT " + names_ + " FROM " + std::string(Row::table); }
    // "INSERT INTO <table> (a,b,c) VALUES (?,?,?)"
    std::string insertInto() const {
        std::string marks;
        for (std::size_t i = 0; i < cols_.size(); ++i) marks += i ? ",?" : "?";
        return "INSERT INTO " + std::string(Row::table) + " (" + names_ + ") VALUES (" + marks + ")";
    }
    // "UPDATE <table> SET a = ?,b = ?,c = ?"
    std::string updateSet() const {
        std::string sql = "UPDATE " + std::string(Row::table) + " SET ";
        for (std::size_t i = 0; i < cols_.size(); ++i) {
            if (i) sql += ',';
            sql += std::string(Row::columns[static_cast<std::size_t>(cols_[i])].name) + " = ?";
        }
        return sql;
    }
    // Copies the current record of a recordset opened on this list into row.
    void read(const dao::Recordset& rs, Row& row) const {
        for (std::size_t i = 0; i < cols_.size(); ++i) row[cols_[i]] = rs.Fields(static_cast<int>(i)).Value();
    }
    // The row's values in the order of this list, moved out of the row: for a row filled
    // afresh before each statement, so that its values are not copied once more.
    dao::Params takeParams(Row& row) const {
        dao::Params p;
        p.reserve(cols_.size());
        for (Col c : cols_) p.push_back(std::move(row[c]));
        return p;
    }
    // The row's values in the order of this list, for binding.
    dao::Params params(const Row& row) const {
        dao::Params p;
        p.reserve(cols_.size());
        for (Col c : cols_) p.push_back(row[c]);
        return p;
    }

private:
    std::vector<Column> defs() const {
        std::vector<Column> d;
        d.reserve(cols_.size());
        for (Col c : cols_) d.push_back(Row::columns[static_cast<std::size_t>(c)]);
        return d;
    }
    std::vector<Col> cols_;
    std::string names_;
};

// " WHERE a = ? AND b = ?": every column bound, in the order given.
template <class Row>
std::string whereEq(std::initializer_list<typename Row::Col> cols) {
    std::string sql;
    for (typename Row::Col c : cols) sql += (sql.empty() ? " WHERE " : " AND ") + nameOf<Row>(c) + " = ?";
    return sql;
}

// The same over the columns of a list, so that the list's values bind to it.
template <class Row>
std::string whereEq(const Columns<Row>& cols) {
    std::string sql;
    for (typename Row::Col c : cols.cols()) sql += (sql.empty() ? " WHERE " : " AND ") + nameOf<Row>(c) + " = ?";
    return sql;
}

}  // namespace schema
