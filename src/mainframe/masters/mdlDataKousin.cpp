// Saving, stepping, code allocation and the area list of the comment masters.

#include "mdlDataKousin.h"

#include "mainframe/core/Codes.h"

#include "frmComment.h"
#include "mdlNyuuryokuChk.h"
#include "shared/Common.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Strings.h"

#include <set>
#include <utility>

namespace masters::mdlDataKousin {

using Columns = std::vector<std::pair<std::string, std::string>>;

std::string errorMessage(const std::exception& e) { return vb::errorDescription(e); }

// ---- Compositions ----

std::string composeJigyoNo(const std::string& a, const std::string& b, const std::string& c,
                           const std::string& d, const std::string& e, const std::string& f) {
    return a + " " + b + c + d + e + f;
}

std::string padYear(const std::string& year) {
    const std::string y = vb::Trim(year);
    return vb::Len(y) == 1 ? "0" + y : y;
}

std::string padBaseRoute(const std::string& base) {
    std::string b = base;
    while (vb::Len(b) < 4) b = "0" + b;
    return b;
}

std::string padBranch(const std::string& branch) {
    if (branch.empty()) return "00";
    return vb::Len(branch) == 1 ? "0" + branch : branch;
}

std::string composeRosenNo(const std::string& code, const std::string& paddedBase, const std::string& branchBox) {
    return code + " " + paddedBase + (branchBox.empty() ? std::string("  ") : padBranch(branchBox));
}

std::string composeKikaimei(const std::string& name, const std::string& number) {
    return vb::Left(name + vb::Space(18), 18) + " " + number;
}

std::string composeHyoushakumei(const std::string& name, const std::string& rodA, const std::string& rodB) {
    return vb::Left(name + vb::Space(10), 10) + " " + rodA + " " + rodB;
}

// ---- Values ----

std::string fnc_NullToEmpty(const vb::Variant& v) {
    return v.isNull() ? std::string() : vb::CStr(v);
}

std::string fnc_BlankIfEmpty(const vb::Variant& v) {
    return Common::NullToSpace(v);
}

// ---- Classification codes ----

const std::vector<std::string>& codeSequence() { return mainframe::core::codeSequence(); }

std::string codeAfter(const std::string& highest) { return mainframe::core::codeAfter(highest); }

void fnc_GetNextBunruiNo(frmComment& f, const std::string& table, std::string& nextCode) {
    try {
        const std::string next = mainframe::core::nextFreeCode(f.JobDb, table, Common::CurJobId);
        if (next.empty()) {
            ui::MsgBox("分類番号の空きがありません。", ui::vbOKOnly);
            return;
        }
        nextCode = next;
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbOKOnly);
    }
}

// ---- Area list ----

namespace {

const std::vector<std::string>& areaList() {
    static const std::vector<std::string> list = {
        "00 全国", "21 北海道", "22 東北", "23 関東", "24 中部", "25 北陸", "26 近畿", "27 中国",
        "28 四国", "29 九州", "30 沖縄本島", "31 その他諸島", "32 根室", "33 房総", "34 伊豆",
        "35 東海", "36 丹後", "37 桜島", "38 阿蘇", "39 浅間山", "40 松代", "41 雲仙", "42 牡鹿",
        "43 北海道駒ヶ岳", "44 有珠山", "45 樽前山", "46 十勝", "47 霧島", "48 伊豆諸島",
        "49 東京湾", "71 松本周辺", "72 紀伊半島", "73 室戸岬", "74 足摺", "75 中越", "51 札幌",
        "52 青森", "53 仙台", "54 新潟", "55 上越", "56 首都圏", "57 中京", "58 富山", "59 京阪",
        "60 佐賀", "61 古河", "62 八戸", "63 金沢", "64 福井", "81 その他",
    };
    return list;
}

// The entries whose codes lie in [from, to], in list order.
void addRange(std::vector<std::string>& out, int from, int to) {
    for (const std::string& e : areaList()) {
        const int code = std::stoi(e.substr(0, 2));
        if (code >= from && code <= to) out.push_back(e);
    }
}

}  // namespace

std::vector<std::string> areaEntriesFor(char workKind) {
    std::vector<std::string> out;
    switch (workKind) {
    case '1': addRange(out, 0, 0); break;
    case '2': addRange(out, 21, 31); break;
    case '3':
        addRange(out, 32, 49);
        addRange(out, 71, 75);
        break;
    case '4': addRange(out, 51, 64); break;
    case '5': addRange(out, 81, 81); break;
    case '7':
    case '8':
        addRange(out, 21, 49);
        addRange(out, 51, 64);
        addRange(out, 71, 73);
        break;
    default: break;
    }
    return out;
}

void sub_Sagyoushurui(frmComment& f) {
    try {
        const std::string kind = f.cmb事業番号D.Text();
        f.cmb事業番号E.Clear();
        if (kind.empty() || kind[0] < '0' || kind[0] > '9') return;
        for (const std::string& e : areaEntriesFor(kind[0])) f.cmb事業番号E.AddItem(e);
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, "sub_Sagyoushurui");
    }
}

// ---- Saving ----

namespace {

// Adds the job's row of `code` or edits it, setting the given columns.
void writeRow(frmComment& f, const std::string& table, const std::string& codeColumn, const std::string& code,
              const Columns& columns) {
    dao::Recordset rs = f.JobDb.OpenRecordset("SELECT * FROM " + table + " WHERE " + codeColumn +
                                                  " = ? AND JobId = ?",
                                              dao::dbOpenDynaset, vb::Variant(code), vb::Variant(Common::CurJobId));
    if (rs.IsEOF()) {
        rs.AddNew();
        rs["JobId"] = vb::Variant(Common::CurJobId);
        rs[codeColumn] = vb::Variant(code);
    } else {
        rs.Edit();
    }
    for (const auto& [name, value] : columns) rs[name] = vb::Variant(value);
    rs.Update();
    rs.Close();
}

// Gives an empty code box the next free code of the table.
// Gives an empty code box the next free code. False when none could be given (the
// reason has been shown): the save then stops, since a row without a code would take the
// place of another one.
bool allocateIfEmpty(frmComment& f, ui::TextBox& box, const std::string& table) {
    if (!box.Text().empty()) return true;
    std::string next;
    fnc_GetNextBunruiNo(f, table, next);
    box.setText(next);
    return !next.empty();
}

bool isLowGrade(const frmComment& f) {
    const std::string g = f.cmb等級名.Text();
    return g == "3級" || g == "4級";
}

}  // namespace

bool fnc_ComtSetDbJIgyoNoToJIgyoNo(frmComment& f, std::string& jigyoNo) {
    try {
        if (f.cmb等級名.Text().empty()) {
            ui::MsgBox("等級が選択されていません。", ui::vbOKOnly);
            return false;
        }
        if (f.txt事業番号A.Text().empty() || f.cmb事業番号B.Text().empty() || f.txt事業番号C.Text().empty() ||
            f.cmb事業番号D.Text().empty() || f.txt事業番号F.Text().empty() || vb::Len(f.cmb事業番号E.Text()) < 2) {
            ui::MsgBox("事業番号に未入力項目があります。", ui::vbOKOnly);
            return false;
        }
        const std::string a = f.txt事業番号A.Text();
        const std::string b = vb::Left(f.cmb事業番号B.Text(), 1);
        const std::string c = padYear(f.txt事業番号C.Text());
        const std::string d = vb::Left(f.cmb事業番号D.Text(), 1);
        const std::string e = vb::Left(f.cmb事業番号E.Text(), 2);
        const std::string fc = f.txt事業番号F.Text();
        jigyoNo = composeJigyoNo(a, b, c, d, e, fc);

        dao::Recordset rs = f.JobDb.OpenRecordset("SELECT * FROM ComJigyoBangoMst WHERE 事業番号 = ? AND JobId = ?",
                                                  dao::dbOpenDynaset, vb::Variant(jigyoNo),
                                                  vb::Variant(Common::CurJobId));
        if (!mdlNyuuryokuChk::fnc_ChkJigyoNo(f)) {
            rs.Close();
            return false;
        }
        if (rs.IsEOF()) {
            rs.AddNew();
            rs["JobId"] = vb::Variant(Common::CurJobId);
            rs["事業番号A"] = vb::Variant(a);
            rs["事業番号B"] = vb::Variant(b);
            rs["事業番号C"] = vb::Variant(c);
            rs["事業番号D"] = vb::Variant(d);
            rs["事業番号E"] = vb::Variant(e);
            rs["事業番号F"] = vb::Variant(fc);
            rs["事業番号"] = vb::Variant(jigyoNo);
        } else {
            rs.Edit();
        }
        rs["等級名"] = vb::Variant(f.cmb等級名.Text());
        rs["地区名"] = vb::Variant(f.lbl地区名.Caption());
        rs["地区名漢字"] = vb::Variant(f.lbl地区名漢字.Caption());
        rs.Update();
        rs.Close();
        return true;
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, "fnc_ComtSetDbJIgyoNoToJIgyoNo");
        return false;
    }
}

bool fnc_ComtSetDbRosenNoToRosenNo(frmComment& f, std::string& rosenNo) {
    try {
        if (!allocateIfEmpty(f, f.txt路線_分類番号, "ComRosenBangoMst")) return false;
        if (f.txt基本路線番号.Text().empty()) return true;
        const std::string code = f.txt路線_分類番号.Text();
        const std::string base = padBaseRoute(f.txt基本路線番号.Text());
        f.txt基本路線番号.setText(base);
        const std::string branchBox = f.txt枝番.Text();
        if (!branchBox.empty()) f.txt枝番.setText(padBranch(branchBox));
        rosenNo = composeRosenNo(code, base, branchBox);
        writeRow(f, "ComRosenBangoMst", "路線_分類番号", code,
                 {{"基本路線番号", base}, {"枝番", padBranch(branchBox)}, {"路線番号", rosenNo}});
        return true;
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, "fnc_ComtSetDbRosenNoToRosenNo");
        return false;
    }
}

bool fnc_ComtSetDbKansokushaTokansokusha(frmComment& f, std::string& code) {
    try {
        if (!allocateIfEmpty(f, f.txt観測者名_分類番号, "ComKansokushameiMst")) return false;
        if (f.txt観測者名.Text().empty()) return true;
        code = f.txt観測者名_分類番号.Text();
        writeRow(f, "ComKansokushameiMst", "観測者名_分類番号", code,
                 {{"観測者名", f.txt観測者名.Text()},
                  {"観測者名漢字", fnc_BlankIfEmpty(vb::Variant(f.txt観測者名漢字.Text()))}});
        return true;
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, "fnc_ComtSetDbKansokushaTokansokusha");
        return false;
    }
}

bool fnc_ComtSetDbKikaimeiToKikaimei(frmComment& f, std::string& code) {
    try {
        if (!allocateIfEmpty(f, f.txt使用機械名_分類番号, "ComShiyouKIkaimeiMst")) return false;
        if (f.txt使用機械名.Text().empty() || f.txt使用機械番号.Text().empty()) return true;
        code = f.txt使用機械名_分類番号.Text();
        writeRow(f, "ComShiyouKIkaimeiMst", "使用機械名_分類番号", code,
                 {{"使用機械名", composeKikaimei(f.txt使用機械名.Text(), f.txt使用機械番号.Text())},
                  {"使用機械番号", f.txt使用機械番号.Text()}});
        return true;
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, "fnc_ComtSetDbKikaimeiToKikaimei");
        return false;
    }
}

bool fnc_ComtSetDbHyoushakuToHyoushaku(frmComment& f, std::string& code) {
    try {
        if (!allocateIfEmpty(f, f.txt使用標尺名_分類番号, "ComShiyouHyoushakuMeiMst")) return false;
        if (f.txtA標尺番号.Text().empty() || f.txtB標尺番号.Text().empty()) return true;
        if (isLowGrade(f)) {
            if (f.txt膨張係数.Text().empty()) f.txt膨張係数.setText("0");
            if (f.txt膨張定数.Text().empty()) f.txt膨張定数.setText("0");
        } else if (f.txt膨張係数.Text().empty() || f.txt膨張べき数.Text().empty() || f.txt膨張定数.Text().empty()) {
            return true;
        }
        code = f.txt使用標尺名_分類番号.Text();
        writeRow(f, "ComShiyouHyoushakuMeiMst", "使用標尺名_分類番号", code,
                 {{"使用標尺名",
                   composeHyoushakumei(f.txt使用標尺名.Text(), f.txtA標尺番号.Text(), f.txtB標尺番号.Text())},
                  {"A標尺番号", f.txtA標尺番号.Text()},
                  {"B標尺番号", f.txtB標尺番号.Text()},
                  {"膨張係数", f.txt膨張係数.Text()},
                  {"膨張べき数", f.txt膨張べき数.Text()},
                  {"膨張定数", f.txt膨張定数.Text()}});
        return true;
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, "fnc_ComtSetDbHyoushakuToHyoushaku");
        return false;
    }
}

// ---- Stepping ----

namespace {

struct StepTab {
    const char* table;
    const char* codeColumn;
    ui::TextBox* codeBox;
    // Boxes and the columns they show, in order; `firstChars` > 0 shows only that many
    // characters of the column; `trim` false shows the value as stored.
    struct Box {
        ui::TextBox* box;
        const char* column;
        int firstChars;
        bool trim;
    };
    std::vector<Box> boxes;
    bool (*check)(frmComment&);
    const char* title;
};

// Reads the first row of the chosen side (or of all rows when `all`), shows it and runs
// the tab's check; past either end the tab becomes an empty new record.
bool step(frmComment& f, const StepTab& t, const std::string& whereColumn, const std::string& boundary,
          const std::string& direction, bool all, bool allDescending) {
    try {
        const bool asc = direction == "Asc";
        std::string sql = std::string("SELECT * FROM ") + t.table + " WHERE JobId = ?";
        dao::Params params{vb::Variant(Common::CurJobId)};
        if (!all) {
            sql += " AND " + whereColumn + (asc ? " > ?" : " < ?");
            params.push_back(vb::Variant(boundary));
        }
        const bool orderAsc = all ? !allDescending && asc : asc;
        sql += std::string(" ORDER BY ") + t.codeColumn + (orderAsc ? " ASC" : " DESC");
        dao::Recordset rs = f.JobDb.OpenRecordset(sql, dao::dbOpenDynaset, params);
        const bool found = !rs.IsEOF();
        if (found) {
            for (const auto& b : t.boxes) {
                std::string v = fnc_NullToEmpty(rs[b.column].Value());
                if (b.firstChars > 0) v = vb::Left(v, b.firstChars);
                b.box->setText(b.trim ? vb::Trim(v) : v);
            }
        }
        rs.Close();
        if (!t.check(f)) return false;
        if (!found) {
            std::string next;
            fnc_GetNextBunruiNo(f, t.table, next);
            t.codeBox->setText(next);
            for (const auto& b : t.boxes)
                if (b.box != t.codeBox) b.box->setText("");
            if (t.codeBox == &f.txt使用標尺名_分類番号) f.txt膨張べき数.setText("6");
        }
        return true;
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, t.title);
        return false;
    }
}

}  // namespace

bool fnc_ComtSetDbComRosenBangoMstTofrm(frmComment& f, const std::string& rosenNo, const std::string& direction) {
    const StepTab t{"ComRosenBangoMst",
                    "路線_分類番号",
                    &f.txt路線_分類番号,
                    {{&f.txt路線_分類番号, "路線_分類番号", 0, true},
                     {&f.txt基本路線番号, "基本路線番号", 0, true},
                     {&f.txt枝番, "枝番", 0, true}},
                    &mdlNyuuryokuChk::fnc_ChkRosenNo,
                    "fnc_ComtSetDbComRosenBangoMstTofrm"};
    const bool all = f.txt路線_分類番号.Text().empty() || f.txt基本路線番号.Text().empty();
    return step(f, t, "路線番号", rosenNo, direction, all, true);
}

bool fnc_ComtSetDbComKansokushameiMstTofrm(frmComment& f, const std::string& direction) {
    const StepTab t{"ComKansokushameiMst",
                    "観測者名_分類番号",
                    &f.txt観測者名_分類番号,
                    {{&f.txt観測者名_分類番号, "観測者名_分類番号", 0, true},
                     {&f.txt観測者名, "観測者名", 0, true},
                     {&f.txt観測者名漢字, "観測者名漢字", 0, true}},
                    &mdlNyuuryokuChk::fnc_ChkKansokusha,
                    "fnc_ComtSetDbComKansokushameiMstTofrm"};
    return step(f, t, t.codeColumn, f.txt観測者名_分類番号.Text(), direction, false, false);
}

bool fnc_ComtSetDbKikaimeiTofrm(frmComment& f, const std::string& direction) {
    const StepTab t{"ComShiyouKIkaimeiMst",
                    "使用機械名_分類番号",
                    &f.txt使用機械名_分類番号,
                    {{&f.txt使用機械名_分類番号, "使用機械名_分類番号", 0, true},
                     {&f.txt使用機械名, "使用機械名", 18, true},
                     {&f.txt使用機械番号, "使用機械番号", 0, true}},
                    &mdlNyuuryokuChk::fnc_ChkKikaimei,
                    "fnc_ComtSetDbKikaimeiTofrm"};
    return step(f, t, t.codeColumn, f.txt使用機械名_分類番号.Text(), direction, false, false);
}

bool fnc_ComtSetDbComShiyouHyoushakuMeiMstTofrm(frmComment& f, const std::string& direction) {
    const StepTab t{"ComShiyouHyoushakuMeiMst",
                    "使用標尺名_分類番号",
                    &f.txt使用標尺名_分類番号,
                    {{&f.txt使用標尺名_分類番号, "使用標尺名_分類番号", 0, true},
                     {&f.txt使用標尺名, "使用標尺名", 10, true},
                     {&f.txtA標尺番号, "A標尺番号", 0, true},
                     {&f.txtB標尺番号, "B標尺番号", 0, true},
                     {&f.txt膨張係数, "膨張係数", 0, true},
                     {&f.txt膨張べき数, "膨張べき数", 0, true},
                     {&f.txt膨張定数, "膨張定数", 0, false}},
                    &mdlNyuuryokuChk::fnc_ChkHyoushaku,
                    "fnc_ComtSetDbComShiyouHyoushakuMeiMstTofrm"};
    const bool all = f.txt使用標尺名_分類番号.Text().empty();
    return step(f, t, t.codeColumn, f.txt使用標尺名_分類番号.Text(), direction, all, false);
}

}  // namespace masters::mdlDataKousin
