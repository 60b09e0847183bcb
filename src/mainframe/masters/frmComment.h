#pragma once
// The comment masters form: one project number of the job in the upper area (new or
// edit mode), and one tab each for the routes, observers, instruments and levelling rods,
// walked through record by record. The form holds the job database open from load to
// unload; the saving and stepping operations (mdlDataKousin) and the input checks
// (mdlNyuuryokuChk) work on its controls.

#include "dao/Dao.h"
#include "ui/Ui.h"

#include <QObject>

#include <functional>
#include <map>
#include <string>

namespace masters {

// Input method modes of the text boxes (the platform may ignore them).
enum IMEModeConstants : int { vbIMENoOp = 0, vbIMEOff = 2, vbIMEDisable = 3, vbIMEHiragana = 4, vbIMEAlpha = 8 };

// Gives the focus to the tab strip when one of its tabs is chosen by its access key.
class TabKeyFocus : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class frmComment : public ui::Form {
public:
    frmComment();

    // ---- Form state ----
    dao::Database JobDb;
    // 0 while loading (open the database), 1 while unloading (close it).
    int ConnectState = 0;
    // The next project classification number, shown in txt事業番号A in new mode.
    int NextJigyoBunrui = 0;

    // ---- Project-number area ----
    ui::Label lbl事業番号{this, "事業番号"};
    ui::Label lbl等級{this, "等級"};
    ui::ComboBox cmb等級名{this, ui::ComboBox::vbComboDropdownList};
    ui::Label lbl地区名見出し{this, "地区名"};
    ui::Label lbl地区名{this};
    ui::Label lbl地区名漢字{this};
    ui::Frame fraMode{this};
    ui::OptionButton optSinki{&fraMode, "新 規"};
    ui::OptionButton optHensyu{&fraMode, "編 集"};
    ui::Label lbl事業番号A{this, "分類番号"};
    ui::TextBox txt事業番号A{this};
    ui::Label lbl事業番号B{this, "年号"};
    ui::ComboBox cmb事業番号B{this, ui::ComboBox::vbComboDropdownList};
    ui::Label lbl事業番号C{this, "年度"};
    ui::TextBox txt事業番号C{this};
    ui::Label lbl事業番号D{this, "作業種類"};
    ui::ComboBox cmb事業番号D{this, ui::ComboBox::vbComboDropdown};
    ui::Label lbl事業番号E{this, "地区名"};
    ui::ComboBox cmb事業番号E{this, ui::ComboBox::vbComboDropdown};
    ui::Label lbl事業番号F{this, "回数"};
    ui::TextBox txt事業番号F{this};
    ui::CommandButton cmdCallBtn{this, "呼出(&R)"};
    ui::CommandButton cmdJigyoSet{this, "設定(&I)"};
    ui::CommandButton cmdDelBtn{this, "事業番号の削除(&D)"};
    ui::CommandButton cmdClearBtn{this, "クリア(&C)"};
    ui::CommandButton cmdCloseBtn{this, "閉じる(&X)"};

    // ---- The four tabs ----
    ui::SSTab SSTab1{this, 4};

    // Tab 0: routes
    ui::Label lbl路線_分類番号{SSTab1.page(0), "分類番号"};
    ui::TextBox txt路線_分類番号{SSTab1.page(0)};
    ui::Label lbl基本路線番号{SSTab1.page(0), "基本路線番号"};
    ui::TextBox txt基本路線番号{SSTab1.page(0)};
    ui::Label lbl枝番{SSTab1.page(0), "枝番"};
    ui::TextBox txt枝番{SSTab1.page(0)};
    ui::CommandButton cmdNextBtn1{SSTab1.page(0), "設定(&N)"};
    ui::CommandButton cmdFrontBtn1{SSTab1.page(0), "前(&F)"};
    ui::CommandButton cmdCallBtn1{SSTab1.page(0), "呼出(&Y)"};
    ui::CommandButton cmdDelBtn1{SSTab1.page(0), "路線番号の削除(&S)"};

    // Tab 1: observers
    ui::Label lbl観測者名_分類番号{SSTab1.page(1), "分類番号"};
    ui::TextBox txt観測者名_分類番号{SSTab1.page(1)};
    ui::Label lbl観測者名{SSTab1.page(1), "観測者名"};
    ui::TextBox txt観測者名{SSTab1.page(1)};
    ui::TextBox txt観測者名漢字{SSTab1.page(1)};
    ui::CommandButton cmdNextBtn2{SSTab1.page(1), "設定(&N)"};
    ui::CommandButton cmdFrontBtn2{SSTab1.page(1), "前(&F)"};
    ui::CommandButton cmdCallBtn2{SSTab1.page(1), "呼出(&Y)"};
    ui::CommandButton cmdDelBtn2{SSTab1.page(1), "観測者名の削除(&S)"};

    // Tab 2: instruments
    ui::Label lbl使用機械名_分類番号{SSTab1.page(2), "分類番号"};
    ui::TextBox txt使用機械名_分類番号{SSTab1.page(2)};
    ui::Label lbl使用機械名{SSTab1.page(2), "使用機械名     機械番号"};
    ui::TextBox txt使用機械名{SSTab1.page(2)};
    ui::TextBox txt使用機械番号{SSTab1.page(2)};
    ui::CommandButton cmdNextBtn3{SSTab1.page(2), "設定(&N)"};
    ui::CommandButton cmdFrontBtn3{SSTab1.page(2), "前(&F)"};
    ui::CommandButton cmdCallBtn3{SSTab1.page(2), "呼出(&Y)"};
    ui::CommandButton cmdDelBtn3{SSTab1.page(2), "使用機械名の削除(&S)"};

    // Tab 3: levelling rods
    ui::Label lbl使用標尺名_分類番号{SSTab1.page(3), "分類番号"};
    ui::TextBox txt使用標尺名_分類番号{SSTab1.page(3)};
    ui::Label lbl使用標尺名{SSTab1.page(3), "使用標尺名"};
    ui::TextBox txt使用標尺名{SSTab1.page(3)};
    ui::TextBox txtA標尺番号{SSTab1.page(3)};
    ui::TextBox txtB標尺番号{SSTab1.page(3)};
    ui::Label lbl膨張係数{SSTab1.page(3), "膨張係数"};
    ui::TextBox txt膨張係数{SSTab1.page(3)};
    ui::Label lbl膨張べき数前{SSTab1.page(3), "×１０"};
    ui::Label lbl膨張べき数符号{SSTab1.page(3), "－"};
    ui::TextBox txt膨張べき数{SSTab1.page(3)};
    ui::Label lbl膨張定数前{SSTab1.page(3), "（定数"};
    ui::TextBox txt膨張定数{SSTab1.page(3)};
    ui::Label lbl膨張定数後{SSTab1.page(3), "μｍ/ｍ２０℃）"};
    ui::CommandButton cmdNextBtn4{SSTab1.page(3), "設定(&N)"};
    ui::CommandButton cmdFrontBtn4{SSTab1.page(3), "前(&F)"};
    ui::CommandButton cmdCallBtn4{SSTab1.page(3), "呼出(&Y)"};
    ui::CommandButton cmdDelBtn4{SSTab1.page(3), "使用標尺名の削除(&S)"};

    // ---- Events ----
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void SSTab1_Click(int PreviousTab);
    void optSinki_Click();
    void optHensyu_Click();
    void cmdCallBtn_Click();
    void cmdJigyoSet_Click();
    void cmdDelBtn_Click();
    void cmdClearBtn_Click();
    void cmdCloseBtn_Click();
    void cmdFrontBtn1_Click();
    void cmdNextBtn1_Click();
    void cmdFrontBtn2_Click();
    void cmdNextBtn2_Click();
    void cmdFrontBtn3_Click();
    void cmdNextBtn3_Click();
    void cmdFrontBtn4_Click();
    void cmdNextBtn4_Click();
    void cmdCallBtn1_Click();
    void cmdCallBtn2_Click();
    void cmdCallBtn3_Click();
    void cmdCallBtn4_Click();
    void cmdDelBtn1_Click();
    void cmdDelBtn2_Click();
    void cmdDelBtn3_Click();
    void cmdDelBtn4_Click();
    void cmb事業番号D_Change();
    void cmb事業番号D_Click();
    void cmb事業番号D_KeyPress(int& KeyAscii);
    void cmb事業番号E_KeyPress(int& KeyAscii);
    void txt枝番_LostFocus();

    // ---- Values shown from their stored rows ----
    // A box filled from its stored column (a step or a call-up) remembers the column's value.
    // While the box still shows what it was filled with, the value is the stored one: the
    // input checks let it pass (a value stored under an earlier rule, longer than today's
    // limit or no number, is shown whole and told once, never cut), and a save writes the
    // stored value unchanged, byte for byte. Typing into the box makes it a value of its own.
    void showStored(ui::TextBox& box, const std::string& stored, const std::string& shown);
    void forgetStored(const ui::TextBox& box);
    // True while the box shows the value it was filled with from its stored row.
    bool showsStored(const ui::TextBox& box) const;
    // What a save writes for the box: the stored value while the box shows it, else its text.
    std::string valueToSave(const ui::TextBox& box) const;
    // True once the box's stored value has been told as broken by today's rule; marks it told.
    bool tellStoredOnce(const ui::TextBox& box);
    // True the first time a warning about text typed into the box is due (the text differs
    // from the last one warned about there); remembers the text.
    bool warnOnce(const ui::TextBox& box, const std::string& text);

    // ---- Procedures ----
    void sub_ItemClear();
    void sub_ListSet();
    void sub_OpenCloseDB();
    bool fnc_blnNextJigyoBunrui(bool& result);
    void sub_SinkiJigyoNo();
    void sub_ModeSet(int mode);

private:
    TabKeyFocus tabKeys_;
    struct StoredValue {
        std::string stored, shown;
        bool told = false;
    };
    std::map<const ui::TextBox*, StoredValue> storedValues_;
    std::map<const ui::TextBox*, std::string> warned_;

    void layout();
    void wireEvents();
    // Whether the focus is leaving a box because a mouse press is taking it to one of the
    // form's buttons (whose click follows on the release).
    bool pressTakesFocusToButton() const;
    void setTabOrder();
    void newModeStart();
};

}  // namespace masters
