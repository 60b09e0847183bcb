// The project-number call-up dialog.

#include "frmCommentDg.h"

#include "frmComment.h"
#include "mdlDataKousin.h"
#include "shared/Common.h"
#include "ui/Application.h"
#include "vb/Conversion.h"
#include "vb/Error.h"

namespace masters {

using mdlDataKousin::errorMessage;

frmCommentDg::frmCommentDg(frmComment& owner) : ui::Form("frmCommentDg"), owner_(owner) {
    setCaption("呼び出し");
    setWidth(4800);
    setHeight(2200);
    lbl事業番号.Move(240, 300, 1000, 300);
    cmb事業番号.Move(1300, 260, 3000, 360);
    cmdOkBtn.Move(1300, 1100, 1400, 420);
    CloseBtn.Move(2900, 1100, 1400, 420);
    cmb事業番号.setTabIndex(0);
    cmdOkBtn.setTabIndex(1);
    CloseBtn.setTabIndex(2);
    cmb事業番号.EnterMovesFocus = true;
    // The entries are padded to columns: a fixed-width face lines them up.
    cmb事業番号.setFont(ui::fixedFont(cmb事業番号.font()));
    cmdOkBtn.Click = [this] { cmdOkBtn_Click(); };
    CloseBtn.Click = [this] { CloseBtn_Click(); };
}

void frmCommentDg::Form_Load() {
    try {
        dao::Recordset rs = owner_.JobDb.OpenRecordset(
            "SELECT DISTINCT ComJigyoBangoMst.事業番号 FROM ComJigyoBangoMst WHERE JobId = ? "
            "ORDER BY ComJigyoBangoMst.事業番号",
            dao::dbOpenDynaset, vb::Variant(Common::CurJobId));
        for (; !rs.IsEOF(); rs.MoveNext()) cmb事業番号.AddItem(mdlDataKousin::fnc_NullToEmpty(rs["事業番号"].Value()));
        rs.Close();
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbOKOnly);
    }
    sub_TikuMeiSet();
}

void frmCommentDg::sub_TikuMeiSet() {
    static const std::pair<int, const char*> names[] = {
        {0, "全国"},       {21, "北海道"},   {22, "東北"},     {23, "関東"},     {24, "中部"},
        {25, "北陸"},      {26, "近畿"},     {27, "中国"},     {28, "四国"},     {29, "九州"},
        {30, "沖縄本島"},  {31, "その他諸島"}, {32, "根室"},   {33, "房総"},     {34, "伊豆"},
        {35, "東海"},      {36, "丹後"},     {37, "桜島"},     {38, "阿蘇"},     {39, "浅間山"},
        {40, "松代"},      {41, "雲仙"},     {42, "牡鹿"},     {43, "北海道駒ヶ岳"}, {44, "有珠山"},
        {45, "樽前山"},    {46, "十勝"},     {47, "霧島"},     {48, "伊豆諸島"}, {49, "東京湾"},
        {51, "札幌"},      {52, "青森"},     {53, "仙台"},     {54, "新潟"},     {55, "上越"},
        {56, "首都圏"},    {57, "中京"},     {58, "富山"},     {59, "京阪"},     {60, "佐賀"},
        {61, "古河"},      {62, "八戸"},     {63, "金沢"},     {64, "福井"},     {71, "松本周辺"},
        {72, "紀伊半島"},  {73, "室戸岬"},   {81, "その他"},
    };
    TikuMei.fill(std::string());
    for (const auto& [code, name] : names) TikuMei[static_cast<size_t>(code)] = name;
}

namespace {

// A stored part compared as a number: the numeric value, or -1 when the text is none.
int numberOf(const std::string& s) {
    return vb::IsNumeric(vb::Variant(s)) ? static_cast<int>(vb::CDbl(vb::Variant(s))) : -1;
}

std::string eraText(const std::string& stored) {
    static const char* eras[] = {"明治", "大正", "昭和", "平成", "令和"};
    const int n = numberOf(stored);
    if (n >= 1 && n <= 5) return std::to_string(n) + " " + eras[n - 1];
    return stored;
}

std::string workKindText(const std::string& stored) {
    switch (numberOf(stored)) {
    case 1: return "1 改測";
    case 2: return "2 検測";
    case 3: return "3 重点";
    case 4: return "4 地盤沈下";
    case 5: return "5 単独再設";
    case 7: return "7 本作業での検測";
    default: return stored;
    }
}

}  // namespace

void frmCommentDg::cmdOkBtn_Click() {
    try {
        const std::string number = cmb事業番号.Text();
        dao::Recordset rs = owner_.JobDb.OpenRecordset(
            "SELECT * FROM ComJigyoBangoMst WHERE ComJigyoBangoMst.jobId = ? AND ComJigyoBangoMst.事業番号 = ?",
            dao::dbOpenDynaset, vb::Variant(Common::CurJobId), vb::Variant(number));
        if (!rs.IsEOF()) {
            // A Null part raises an error here, as reading it as text does.
            const std::string grade = vb::CStr(rs["等級名"].Value());
            int i = owner_.cmb等級名.ListCount() - 1;
            for (; i >= 0; --i) {
                owner_.cmb等級名.setListIndex(i);
                if (owner_.cmb等級名.Text() == grade) break;
            }
            if (i < 0) owner_.cmb等級名.setListIndex(-1);
            owner_.txt事業番号A.setText(vb::CStr(rs["事業番号A"].Value()));
            owner_.cmb事業番号B.setText(eraText(vb::CStr(rs["事業番号B"].Value())));
            owner_.txt事業番号C.setText(vb::CStr(rs["事業番号C"].Value()));
            owner_.cmb事業番号D.setText(workKindText(vb::CStr(rs["事業番号D"].Value())));
            const std::string area = vb::CStr(rs["事業番号E"].Value());
            const int code = vb::CInt(vb::Variant(area));
            if (code < 0 || code > 99) vb::raise(9);
            owner_.cmb事業番号E.setText(area + " " + TikuMei[static_cast<size_t>(code)]);
            owner_.txt事業番号F.setText(vb::CStr(rs["事業番号F"].Value()));
        }
        rs.Close();
        Unload();
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, "frmCommentDgOkBtnClk");
    }
}

void frmCommentDg::CloseBtn_Click() {
    Unload();
}


}  // namespace masters
