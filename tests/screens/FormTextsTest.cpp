// Every form shows the texts its layout gives: window caption, captions and labels, frame
// titles, column heads over lists, button, option, tab and menu captions. One table of form
// → texts, each text as many times as the form shows it; a form may show more (values,
// empty name labels filled at load), never fewer.

#include "backup/frmBakUpRestore.h"
#include "bookview/Forms.h"
#include "bookview/core/Model.h"
#include "corr/Forms.h"
#include "corr/fHHksb.h"
#include "deviation/Forms.h"
#include "fieldbook/Forms.h"
#include "fieldbook/fAutoSort.h"
#include "fieldbook/fHendo.h"
#include "fieldbook/fSuijyun.h"
#include "fieldbook/fText.h"
#include "hdfile/fZenaki.h"
#include "hdfile/frmCSV.h"
#include "mainframe/Forms.h"
#include "mainframe/masters/frmComment.h"
#include "mainframe/masters/frmCommentDg.h"
#include "mainframe/masters/frmJobCatalog.h"
#include "mainframe/masters/frmSubComDg.h"
#include "receiver/RavorecvDlg.h"
#include "reports/Reports.h"
#include "resultsfile/frmSeif.h"
#include "sheets/QualForm.h"
#include "sheets/SheetForms.h"
#include "trend/VariationForms.h"
#include "trend/fMain.h"
#include "trend/fPR.h"
#include "ui/Application.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTabBar>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

namespace form_texts {
namespace {

// Shown unless it or a container above it (other than a tab page) is hidden.
bool shownIn(const QWidget& window, const QWidget* w) {
    // Climbs from the widget towards the window and stops there, so the window's own state is not
    // looked at. The tests below do not show their forms, and isVisible() would then be false for
    // every child; isHidden() still tells a child that was hidden on purpose from one that only
    // waits for its window. A QStackedWidget hides the pages that are not current, so a hidden
    // widget directly inside one is let through, but the climb goes on: a hidden container further
    // up still rules the page out.
    for (; w && w != &window; w = w->parentWidget())
        if (w->isHidden() && !qobject_cast<const QStackedWidget*>(w->parentWidget())) return false;
    // Reached when no container on the way was hidden, and at once when the widget is the window
    // itself.
    return true;
}

// How many times the window shows each text.
std::map<std::string, int> shownTexts(const QWidget& window) {
    // Keyed by the UTF-8 bytes of the text, so a full-width letter and its half-width twin are two
    // different texts.
    std::map<std::string, int> out;
    // The lambda holds `out` by reference and is called only inside this function, while the map
    // is alive.
    auto add = [&out](const QString& t) {
        // Blank labels leave no entry at all. For the others operator[] starts a new count at 0,
        // so the first sighting makes it 1.
        if (!t.isEmpty()) ++out[t.toStdString()];
    };
    // The caption goes into the same tally as the widgets' texts. A form whose caption equals one
    // of its labels has to list that text twice to have both checked.
    add(window.windowTitle());
    // findChildren goes down through all levels and also returns hidden widgets and the pages of
    // tabs not in front, which is why the filter on the next line is needed.
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        // Child windows such as owned dialogs and popup menus are not part of this window's
        // layout. Skipping them drops only the window widget itself; the labels inside an unopened
        // dialog are dropped by shownIn, which meets the hidden dialog on its climb.
        if (w->isWindow() || !shownIn(window, w)) continue;
        // Each widget is read by the first class that fits. QAbstractButton covers push, option,
        // check and tool buttons alike, and a tab bar gives one text for each tab. Widgets of
        // other classes, such as text boxes and item views with their headers, add nothing, so a
        // column head is counted only where a label or button shows it.
        if (const auto* l = qobject_cast<const QLabel*>(w)) add(l->text());
        else if (const auto* b = qobject_cast<const QAbstractButton*>(w)) add(b->text());
        else if (const auto* g = qobject_cast<const QGroupBox*>(w)) add(g->title());
        else if (const auto* t = qobject_cast<const QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i) add(t->tabText(i));
        else if (const auto* m = qobject_cast<const QMenuBar*>(w))
            for (const QAction* a : m->actions()) {
                // The text is taken with its & mark, so the tables must spell a menu as "ファイル(&F)"
                // and not as the user sees it.
                add(a->text());
                // An entry of the bar that is a plain command has no menu, hence the test. Only
                // one level is opened: an entry that itself leads to a submenu gives its own text,
                // but the submenu's entries are not read. Separators without a text fall out in
                // `add`.
                if (a->menu())
                    for (const QAction* item : a->menu()->actions()) add(item->text());
            }
    }
    return out;
}

// "text: shown n of m" for each text the window shows fewer times than its layout gives.
std::vector<std::string> missingTexts(const QWidget& window, const std::vector<std::string>& wanted) {
    // Turns the list into counts, so the order of texts in a table row has no meaning but
    // repetition does.
    std::map<std::string, int> want;
    // For example, a list with "→", "→" and "OK" gives "→" 2 and "OK" 1.
    for (const std::string& t : wanted) ++want[t];
    // The window is read once, before the loop, so all texts are judged against the same state.
    const std::map<std::string, int> shown = shownTexts(window);
    std::vector<std::string> out;
    // A std::map is walked in key order, so the messages come sorted by text and not in the order
    // of the table row.
    for (const auto& [text, n] : want) {
        // find() is used because `shown` is const, and operator[] would add an entry for each text
        // that is absent.
        const auto it = shown.find(text);
        const int has = it == shown.end() ? 0 : it->second;
        // Only a shortfall is reported. With "→" wanted 3 times, 2 shown gives "→": shown 2 of 3,
        // while 4 shown passes. Texts the window shows but the list does not name are not looked
        // at.
        if (has < n) out.push_back("\"" + text + "\": shown " + std::to_string(has) + " of " + std::to_string(n));
    }
    return out;
}

// Repeats each text of `texts` n times.
std::vector<std::string> times(int n, const std::vector<std::string>& texts) {
    // The whole list is repeated in turn: times(2, {"年", "月"}) gives 年, 月, 年, 月. With n at 0 the
    // result is empty.
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.insert(out.end(), texts.begin(), texts.end());
    return out;
}

// Joins the parts of a table row. The left part must be written as std::vector<std::string>{...},
// because a bare braced list cannot be an operand of +; that is why rows with a + name the type
// and the others do not. Both operands are std types, so the operator is found by scope and has to
// stay visible where the tables are built.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    // `a` is a copy of the left operand, or takes over a temporary, so neither the shared button
    // lists nor the heads are changed by the append.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ------------------------------------------------------------------ the programs' forms

struct FormTexts {
    // Also becomes the last part of the test's name, so it may hold only ASCII letters, digits and
    // underscores and must be unique in the table. The program prefix keeps forms with the same
    // class name apart, as in RAVOPRINT_frmSyorityu and RAVOHOME_frmSyorityu.
    const char* name;
    // Given to ui::setAppTitle before the form is made.
    const char* program;
    // A factory and not a finished form, so that building the table creates no widget; the form
    // comes into being inside its own test.
    std::function<std::unique_ptr<QWidget>()> make;
    // A text listed n times must be shown at least n times.
    std::vector<std::string> texts;
};

// F needs a constructor without arguments. A form that takes arguments is wrapped in a type that
// supplies them, as CommentDg and SubComDg do below.
template <class F>
std::function<std::unique_ptr<QWidget>()> maker() {
    // The form is handed on as a QWidget; its virtual destructor lets the unique_ptr delete the
    // whole form through that base.
    return [] { return std::unique_ptr<QWidget>(new F()); };
}

// The comment masters' call-up dialogs, each with the masters form that opens it.
struct CommentOwner {
    // Held in a struct of its own so that it can be a base class, and so be built before the
    // dialog that is given a reference to it.
    masters::frmComment owner;
};
// The order of the bases matters. Bases are built from left to right and destroyed in reverse, so
// `owner` exists before frmCommentDg's constructor receives it and outlives the dialog. With the
// bases swapped the dialog would be given an object not yet constructed. CommentOwner contains a
// form but is not a widget itself, so the conversion to QWidget stays unambiguous.
struct CommentDg : CommentOwner, masters::frmCommentDg {
    CommentDg() : masters::frmCommentDg(owner) {}
};
// The kind is a template argument so that each kind gives a type of its own that can be built
// without arguments, as maker needs. The order of the bases matters here for the same reason as in
// CommentDg.
template <masters::frmSubComDg::Kind K>
struct SubComDg : CommentOwner, masters::frmSubComDg {
    SubComDg() : masters::frmSubComDg(owner, K) {}
};

// Shared by the five call-up dialogs of the comment masters; each row adds the one heading that
// differs, 事業番号 or 分類番号. This list and the ones below are set up before the table functions are
// used further down, as objects of one source file are initialised in the order they are written.
const std::vector<std::string> kCallUp = {"呼び出し", "確認(&O)", "閉じる(&X)"};

// Shared by RAVOQUAL's main form and the four sheet forms of RAVOSHEET. RAVOSHEET's menu form has
// other buttons and lists its own.
const std::vector<std::string> kSheetButtons = {"作成(&G)", "観測地図(&H)", "ファイル(&F)", "終了(&X)"};

// Shared by the four print forms that have a 事業番号 choice. These captions carry no & mark, unlike
// most in this table.
const std::vector<std::string> kReportButtons = {"プレビュー", "印刷", "PDF", "閉じる"};

// A row covers all pages of its form at once, since pages of a stack count as shown even when not
// in front. Repeats must therefore be added up over the pages. In RAVOCORR_fHHksb "→" stands once
// in step A and twice in step B, so 3 are wanted; times(2, ...) asks for 年 and 月 4 times each and
// ～ twice. When a page gains another button with a text already listed, the text has to be listed
// once more to be checked.
const std::vector<FormTexts>& programForms() {
    // Built at the first call and kept to the end of the run, so the returned reference stays
    // valid.
    static const std::vector<FormTexts> all = {
        {"RAVOQUAL_frmMain", "RAVOQUAL", maker<ravoqual::frmMain>(),
         std::vector<std::string>{"精度管理表作成", "事業番号", "作業名", "作業計画機関名", "作業責任者名", "主任技術者",
                                  "作業班長", "点検者", "閉合差ｍｍ", "許容範囲", "総距離", "摘要",
                                  // frame "観測者", rows １ to ３, each "経験年数" before its box
                                  "観測者", "１", "２", "３", "経験年数", "経験年数", "経験年数",
                                  // frames "測器" and "標尺", rows １ and ２, each "検定年月日" before its box
                                  "測器", "標尺", "１", "２", "１", "２", "検定年月日", "検定年月日", "検定年月日",
                                  "検定年月日", "埋標点数", "標石", "金属標", "再測量", "総測点数",
                                  "平均計算による１ｋｍ当りの標準偏差", "交点の標準偏差", "１２０％"} +
             kSheetButtons},
        {"RAVOSHEET_frmMain", "RAVOSHEET", maker<ravosheet::frmMain>(),
         {"観測地域図・路線図作成プログラムメニュー", "実行(&S)", "実行(&D)", "実行(&F)", "実行(&G)", "観測手簿の表紙",
          "速報別紙", "観測成果表の表紙", "観測成果表の表紙裏側", "戻る (&U)"}},
        {"RAVOSHEET_frmShubo", "RAVOSHEET", maker<ravosheet::frmShubo>(),
         std::vector<std::string>{"観測手簿の表紙", "地区名", "等級", "会社名", "事業番号", "作業経費", "観測年度",
                                  "観測期間", "～"} +
             kSheetButtons},
        {"RAVOSHEET_frmSeikaOmote", "RAVOSHEET", maker<ravosheet::frmSeikaOmote>(),
         std::vector<std::string>{"観測成果表の表紙", "地区名", "等級", "会社名", "事業番号", "作業経費", "観測年度",
                                  "観測期間", "～"} +
             kSheetButtons},
        {"RAVOSHEET_frmSeikaUra", "RAVOSHEET", maker<ravosheet::frmSeikaUra>(),
         std::vector<std::string>{"観測成果表の表紙裏側", "事業番号", "縮尺", "1 :", "作業経費", "作業目的", "作業結果"} +
             kSheetButtons},
        {"RAVOSHEET_frmSokuBessi", "RAVOSHEET", maker<ravosheet::frmSokuBessi>(),
         std::vector<std::string>{"速報別紙", "地区名", "事業番号", "観測年度", "不動点名"} + kSheetButtons},
        {"RAVOCORR_fHHksb", "RAVOCORR", maker<ravocorr::fHHksb>(),
         std::vector<std::string>{"変動量計算簿・変動図", "処理A", "処理(&A)", "処理(&B)", "処理(&C)", "保存ﾃﾞｰﾀ開く(&D)",
                                  "ファイル(&F)", "終了(&X)",
                                  // step A
                                  "成果選択", "正標高補正", "楕円補正", "データを表示する順序", "事業番号 路線番号", "→",
                                  "←", "次へ",
                                  // step B
                                  "水準点の順序", "→", "→", "↑", "↓", "入れ替え", "観測成果年度", "平均成果年度",
                                  "設定", "変動量計算", "戻る", "次へ",
                                  // step C
                                  "変動量計算簿・変動図Ｎｏ", "新観測年月", "旧観測年月", "画像貼付(&H)", "戻る", "完了"} +
             times(2, {"年", "月", "年", "月", "～"}) +
             // saved books
             std::vector<std::string>{"成果選択", "正標高補正", "楕円補正", "変動量計算簿・変動図Ｎｏ", "OK"}},
        {"RAVOHOME_frmComment", "RAVOHOME", maker<masters::frmComment>(),
         std::vector<std::string>{"コメント", "事業番号", "等級", "分類番号", "年号", "年度", "作業種類", "地区名", "回数",
                                  "地区名", "新 規", "編 集", "呼出(&R)", "設定(&I)", "事業番号の削除(&D)",
                                  "クリア(&C)", "閉じる(&X)",
                                  // the four tabs
                                  "路線番号(&A)", "観測者名(&B)", "使用機械名(&C)", "使用標尺名(&D)", "分類番号",
                                  "基本路線番号", "枝番", "路線番号の削除(&S)", "分類番号", "観測者名",
                                  "観測者名の削除(&S)", "分類番号", "使用機械名     機械番号", "使用機械名の削除(&S)",
                                  "分類番号", "使用標尺名", "膨張係数", "×１０", "－", "（定数", "μｍ/ｍ２０℃）",
                                  "使用標尺名の削除(&S)"} +
             times(4, {"前(&F)", "設定(&N)", "呼出(&Y)"})},
        {"RAVOEXPORT_frmCSV", "RAVOEXPORT", maker<ravoexport::frmCSV>(),
         // the history tab and the menu
         {"等級", "標石番号", "検索", "変更コード", "変更年月日", "年", "月", "日", "旧点標高", "新点標高", "新点緯度", "度",
          "分", "秒", "新点経度", "度", "分", "秒", "新点重力値", "更新", "削除", "表示クリア", "測定方法", "ファイル(&F)",
          "ｸﾘｱ(&C)", "保存(&S)", "終了(&X)"}},
        {"RAVOCORR_SeikMenu", "RAVOCORR", maker<ravocorr::SeikMenu>(),
         {"成果表データ作成メニュー", "実行(&A)", "正標高補正計算", "実行(&B)", "楕円補正計算", "実行(&C)", "変動補正計算",
          "実行(&D)", "単路線閉合差補正計算", "実行(&E)", "変動量計算簿・変動図", "戻る(&U)"}},
        {"RAVODEV_frmHensaMenu", "RAVODEV", maker<ravodev::frmHensaMenu>(),
         {"偏差表データ作成", "観測者毎の１ｋｍ当たりの標準偏差", "実行(&A)", "全線の１ｋｍ当たりの標準偏差", "実行(&B)",
          "戻る(&U)"}},
        {"RAVOTREND_fMain", "RAVOTREND", maker<ravotrend::fMain>(),
         {"速報データ作成プログラムメニュー", "実行(&N)", "速報データ", "実行(&G)", "連続変動図", "実行(&S)",
          "変動量計算簿・変動図", "戻る (&U)"}},
        {"RAVOPRINT_frmRAVOPRINT", "RAVOPRINT", maker<reports::frmRAVOPRINT>(),
         {"印刷メニュー", "手簿", "印刷(&A)", "速報", "印刷(&B)", "成果表(正標高補正)", "印刷(&C)", "成果表(楕円補正)",
          "印刷(&D)", "成果表(変動補正)", "印刷(&E)", "成果表(単路線閉合差補正)", "印刷(&F)", "楕円補正量の計算",
          "印刷(&G)", "変動補正計算", "印刷(&H)", "観測者毎の１ｋｍ当たりの標準偏差", "印刷(&I)",
          "全線の１ｋｍ当たりの標準偏差", "印刷(&J)", "変動量計算簿・変動図(観測)", "印刷(&K)",
          "変動量計算簿・変動図(成果)", "印刷(&L)", "精度管理表", "印刷(&M)", "観測地域図・路線図", "印刷(&N)",
          "戻る(&U)"}},
        {"RAVOFILE_frmSeif", "RAVOFILE", maker<ravofile::frmSeif>(),
         {"成果表ファイル出力", "事業番号", "補正選択", "OK", "ﾌｧｲﾙ(&F)", "終了(&X)"}},
        {"RAVOBOOK_fMain", "RAVOBOOK", maker<fieldbook::fMain>(),
         {"手簿ﾃﾞｰﾀ取込・編集ﾌﾟﾛｸﾞﾗﾑﾒﾆｭｰ", "実行(&A)", "Vandrelﾃﾞｰﾀ取り込み", "実行(&B)", "手簿並替編集", "実行(&C)",
          "比高ﾃﾞｰﾀﾌｧｲﾙ編集", "実行(&D)", "水準点編集", "実行(&E)", "変動量編集", "戻る (&U)"}},
        {"RAVOPREV_fZenaki", "RAVOPREV", maker<ravoprev::fZenaki>(),
         {"前回データ", "ファイル(&F)", "クリア(&C)", "保存(&S)", "終了(&X)", "前回ﾃﾞｰﾀ(&A)", "ファイルを開く(&B)",
          "保存データ開く(&C)", "読み込むデータが和暦", "参照", "OK"}},
        {"RAVOSAFE_frmBakUpRestore", "RAVOSAFE", maker<ravosafe::frmBakUpRestore>(),
         {"バックアップ・リストア", "バックアップ(&A)", "リストア(&B)", "エクスポート(&C)", "ﾌｧｲﾙ(&F)", "終了(&X)",
          // backup
          "バックアップ元", "コメント欄", "バックアップ先", "編集データのみバックアップ",
          "バックアップしてから元のデータを全て削除する", "開始",
          // restore
          "リストア元", "リストア先", "コメント欄", "開始",
          // export
          "エクスポート元ジョブID：", "エクスポート先ジョブID：(複数選択可)", "エクスポート対象テーブルの選択", "全て",
          "コメントのみ", "開始"}},
        {"RAVOBOOK_fShubo", "RAVOBOOK", maker<fieldbook::fShubo>(),
         {"手簿データ", "手簿データ(&A)", "ファイルを開く(&B)", "保存データ開く(&C)", "ドライブ", "ディレクトリ",
          "ファイル名", "OK", "OK", "ﾌｧｲﾙ(&F)", "クリア(&C)", "保存(&S)", "終了(&X)"}},
        {"RAVOBOOK_fShuboRead", "RAVOBOOK", maker<fieldbook::fShuboRead>(), {"手簿データ読込", "OK", "戻る"}},
        {"RAVOBOOK_fSuijyun", "RAVOBOOK", maker<fieldbook::fSuijyun>(),
         {"水準点編集", "計算表(&A)", "ﾃﾞｰﾀ開く(&B)", "並べ替え(&C)", "OK", "→", "→", "OK", "事業番号",
          "事業番号を指定", "路線番号", "路線番号", "水準点", "水準点", "↑", "↓", "ファイル(&F)", "クリア(&C)",
          "保存(&S)", "終了(&X)",
          // the entry pages below the grid
          "図、所在地(&I)", "水準点編集(&J)", "標高(&K)", "設定(&L)", "設定(&M)", "設定(&N)", "図", "都道府県", "郡市",
          "町村"
          // its labels "標石番号:", "移転量:" and "備考:" belong to no page and are kept hidden
         }},
        {"RAVOBOOK_fEdit", "RAVOBOOK", maker<fieldbook::fEdit>(),
         std::vector<std::string>{"手簿並替編集", "事業番号", "データ形式", "路線番号", "往路・復路", "ﾌｧｲﾙ(&F)",
                                  "保存(&S)", "手簿データ読込(&R)", "手簿データファイル読込(&D)", "終了(&X)", "編集(&E)",
                                  "自動並替え(&S)", "切り取り(区間単位)(&C)", "切り取り(鎖部単位)(&D)",
                                  "貼り付け（区間単位）(&P)", "移動(区間単位)(&M)", "移動(鎖部単位)(&A)",
                                  "鎖部の接合(&J)"} +
             times(4, {"設定"})},
        {"RAVOBOOK_fText", "RAVOBOOK", maker<fieldbook::fText>(),
         std::vector<std::string>{"比高データファイル編集", "観測者(&A)", "使用測器(&B)", "使用標尺(&C)",
                                  "水準点等級(&D)", "新旧区分(&E)", "ﾌｧｲﾙ(&F)", "保存(&S)", "終了(&X)"} +
             times(5, {"設定"})},
        {"RAVOBOOK_fHendo", "RAVOBOOK", maker<fieldbook::fHendo>(),
         {"変動量編集", "計算表(&A)", "ﾃﾞｰﾀ開く(&B)", "事業番号", "前回標高(&H)", "前回中数(&J)", "移転量(&K)",
          "設定(&O)", "設定(&P)", "設定(&Q)", "事業番号を指定", "OK", "ファイル(&F)", "クリア(&C)", "保存(&S)",
          "終了(&X)"
          // its labels "備考:", "移転量:" and "標石番号:" are touched by nothing and kept hidden
         }},
        {"RAVOBOOK_fAutoSort", "RAVOBOOK", maker<fieldbook::fAutoSort>(),
         {"自動並替え", "自水準点", "至水準点", "開始点を指定してください", "実行", "戻る"}},
        {"RAVOCORR_fSHsei", "RAVOCORR", maker<ravocorr::fSHsei>(),
         std::vector<std::string>{"正標高補正", "計算表(&A)", "元データ開く(&B)", "保存データ開く(&C)", "事業番号",
                                  "路線番号", "データ形式", "ファイル(&F)", "クリア(&C)", "保存(&S)", "終了(&X)"} +
             times(2, {"事業番号を指定", "路線番号を指定", "OK"})},
        {"RAVOCORR_fTHsei", "RAVOCORR", maker<ravocorr::fTHsei>(),
         std::vector<std::string>{"単路線閉合差補正", "計算表(&A)", "元データ開く(&B)", "保存データ開く(&C)", "事業番号",
                                  "路線番号", "データ形式", "ファイル(&F)", "クリア(&C)", "保存(&S)", "終了(&X)",
                                  "全水準点", "追加", "削除", "既知点", "計算"} +
             times(2, {"事業番号を指定", "路線番号を指定", "OK"})},
        {"RAVOCORR_fHHsei", "RAVOCORR", maker<ravocorr::fHHsei>(),
         std::vector<std::string>{"変動補正計算", "計算表(&A)", "元データ開く(&B)", "保存データ開く(&C)", "基準日",
                                  "設定", "画像貼付(&H)", "１２０％", "事業番号", "路線番号", "ファイル(&F)",
                                  "クリア(&C)", "保存(&S)", "終了(&X)"} +
             times(2, {"事業番号を指定", "路線番号を指定", "OK"})},
        {"RAVOCORR_fDHsei", "RAVOCORR", maker<ravocorr::fDHsei>(),
         std::vector<std::string>{"楕円補正量の計算", "計算表(&A)", "元データ開く(&B)", "保存データ開く(&C)", "楕円(&D)",
                                  "事業番号", "路線番号", "画像貼付(&H)", "１２０％", "ファイル(&F)", "クリア(&C)",
                                  "保存(&S)", "終了(&X)",
                                  // the section tab
                                  "出発点緯度", "度", "分", "終末点緯度", "度", "分", "OK", "区間平均標高", "区間補正値",
                                  "計算用フィールド", "事業番号   路線番号  自水準点  至水準点   参照補正値",
                                  "選択行を削除"} +
             times(2, {"事業番号を指定", "路線番号を指定", "OK"})},
        {"RAVODEV_frmZensen", "RAVODEV", maker<ravodev::frmZensen>(),
         {"全線１ｋｍ当たりの標準偏差", "計算表(&A)", "元データ開く(&B)", "保存データ開く(&C)", "事業番号",
          "選択行を削除", "計算", "総和", "事業番号", "路線番号", "水準点", "～", "OK", "事業番号", "OK", "ファイル(&F)",
          "クリア(&C)", "保存(&S)", "終了(&X)"}},
        {"RAVODEV_frmKansoku", "RAVODEV", maker<ravodev::frmKansoku>(),
         {"観測者毎の１km当たりの標準偏差", "計算表(&A)", "元データ開く(&B)", "保存データ開く(&C)",
          // the result heading
          "Ｎｏ．", "事業番号", "自　　：", "至　　：", "観測者：", "器　機：", "標　尺：", "期　間：", "～", "計算",
          // the source data (the list heads follow the mode chosen, set at load)
          "処理選択", "観測者", "測器", "事業番号", "路線番号", "水準点", "～",
          "Ｎｏ．", "OK",
          // the saved tables
          "処理選択", "観測者", "測器", "事業番号", "路線番号", "Ｎｏ．", "OK",
          "ファイル(&F)", "クリア(&C)", "保存(&S)", "終了(&X)"}},
        {"RAVOTREND_fPR", "RAVOTREND", maker<ravotrend::fPR>(),
         {"速報データ", "計算表(&A)", "元データ開く(&B)", "保存データ開く(&C)",
          // the table
          "事業番号", "路線番号", "備考:", "設定(&R)", "画像貼付(&H)", "観測年度", "前回観測年度",
          // the source data
          "事業番号を指定", "路線番号を指定", "水準点を指定", "スタート", "エンド", "速報No", "OK",
          // the saved reports
          "事業番号を指定", "路線番号を指定", "速報Noを指定", "OK", "ファイル(&F)", "クリア", "保存(&S)", "終了(&X)"}},
        {"RAVOTREND_fHKsnb", "RAVOTREND", maker<ravotrend::fHKsnb>(),
         std::vector<std::string>{"変動量計算簿・変動図", "処理A", "処理(&A)", "処理(&B)", "処理(&C)",
                                  "保存データ開く(&D)", "ファイル(&F)", "終了(&X)",
                                  // step A
                                  "事業番号 路線番号", "データを表示する順序", "→", "←", "次へ",
                                  // step B
                                  "標石番号の順序", "→", "→", "入れ替え", "↑", "↓", "新観測年度", "旧観測年度", "設定",
                                  "戻る", "次へ",
                                  // step C
                                  "新観測年月", "旧観測年月", "変動量計算簿・変動図Ｎｏ", "画像貼付(&H)", "戻る", "完了"} +
             times(2, {"年", "月", "年", "月", "～"}) +
             // saved books
             std::vector<std::string>{"変動量計算簿・変動図Ｎｏ", "OK"}},
        {"RAVOTREND_frmHeoduGuraph", "RAVOTREND", maker<ravotrend::frmHeoduGuraph>(),
         {"連続変動図作成", "処理A", "処理(&A)", "処理(&B)", "処理(&C)", "処理(&D)", "処理(&E)", "ファイル(&F)",
          "終了(&X)",
          // A
          "事業番号を指定", "路線番号を指定", "速報Noを指定", "次へ",
          // B
          "変動図", "新規に作成", "参照して作成", "戻る",
          // C
          "事業番号 路線番号 速報No", "データを表示する順序", "→", "←", "戻る", "次へ",
          // D
          "水準点の順序", "→", "→", "↑", "↓", "入れ替え", "戻る", "次へ",
          // E
          "連続変動図のコード", "戻る", "完了"}},
        {"RAVOPRINT_frmSeidoKanri", "RAVOPRINT", maker<reports::frmSeidoKanri>(),
         std::vector<std::string>{"精度管理表の印刷", "事業番号"} + kReportButtons},
        {"RAVOPRINT_frmTiikiRosen", "RAVOPRINT", maker<reports::frmTiikiRosen>(),
         std::vector<std::string>{"観測地域図・路線図", "観測略図(観測手簿表紙)", "観測地域図(速報別紙)",
                                  "観測略図(観測成果表表紙)", "観測路線図(観測成果表表紙裏)", "事業番号"} +
             kReportButtons},
        {"RAVOPRINT_frmDaenHoseichiHyouPrint", "RAVOPRINT", maker<reports::frmDaenHoseichiHyouPrint>(),
         std::vector<std::string>{"楕円補正値表の印刷", "事業番号"} + kReportButtons},
        {"RAVOPRINT_frmHendHoseichiHyouPrint", "RAVOPRINT", maker<reports::frmHendHoseichiHyouPrint>(),
         std::vector<std::string>{"変動補正計算の印刷", "事業番号", "路線番号"} + kReportButtons},
        {"RAVOPRINT_frmSyorityu", "RAVOPRINT", maker<reports::frmSyorityu>(), {"処理中", "処理中です．．．お待ちください"}},
        {"RAVOHOME_frmJobSelect", "RAVOHOME", maker<mainframe::frmJobSelect>(),
         {"ジョブ選択", "ヌベラ水準測量観測成果表作成プログラム", "Ｖａｎｄｒｅｌ", "ＩＤ", "地区名", "地区名漢字", "等級",
          "選択(&O)", "ジョブ登録・変更(&U)"}},
        {"RAVOHOME_frmJobCatalog", "RAVOHOME", maker<masters::frmJobCatalog>(),
         {"ジョブ登録・変更", "会社名", "選択行", "設定(&L)", "更新(&U)", "戻る(&X)"}},
        {"RAVOHOME_frmMainFrm", "RAVOHOME", maker<mainframe::frmMainFrm>(),
         {"メインメニュー", "準備作業", "データ作成", "データ出力", "コメント入力（&A)", "前回データ（&B)",
          "手簿データ取込・編集プログラム（&D)", "速報データ作成プログラム（&E)", "成果表データ作成プログラム（&F)",
          "偏差表データ作成プログラム（&G)", "精度管理表作成プログラム(&H)", "観測地域図・路線図作成プログラム(&Y)",
          "データベース削除（&T)", "印刷（ＰＤＦ）メニュー（&I)", "成果表(数値データ)ファイル(&J)",
          "観測比高データファイル（&K)", "データのバックアップ･リストア（&L)", "終了（&X)"}},
        {"RAVOHOME_frmCommentDg", "RAVOHOME", maker<CommentDg>(), std::vector<std::string>{"事業番号"} + kCallUp},
        {"RAVOHOME_frmSubComRosenDg", "RAVOHOME", maker<SubComDg<masters::frmSubComDg::Rosen>>(),
         std::vector<std::string>{"分類番号"} + kCallUp},
        {"RAVOHOME_frmSubComKskDg", "RAVOHOME", maker<SubComDg<masters::frmSubComDg::Ksk>>(),
         std::vector<std::string>{"分類番号"} + kCallUp},
        {"RAVOHOME_frmSubComKikDg", "RAVOHOME", maker<SubComDg<masters::frmSubComDg::Kik>>(),
         std::vector<std::string>{"分類番号"} + kCallUp},
        {"RAVOHOME_frmSubComHskDg", "RAVOHOME", maker<SubComDg<masters::frmSubComDg::Hsk>>(),
         std::vector<std::string>{"分類番号"} + kCallUp},
        {"RAVOHOME_frmSyorityu", "RAVOHOME", maker<mainframe::frmSyorityu>(),
         {"ヌベラ水準測量観測成果表作成プログラム", "処理中です。お待ちください"}},
        {"RAVORECV_CRavorecvDlg", "RAVORECV", maker<ravorecv::CRavorecvDlg>(),
         {"Ｖａｎｄｒｅｌデータ処理プログラム", "先にケーブル又はメモリの準備をしてください",
          "シリアルデータ転送の場合　⇒\n\n\nＵＳＢデータ転送の場合　⇒\n\n\nＵＳＢメモリ転送の場合　⇒",
          // the first button's "COM通信" gives way to the port's name at start
          "USB通信", "USBメモリ", "ｷｬﾝｾﾙ"}},
    };
    return all;
}

// googletest finds this overload through the namespace of FormTexts, so it must stay in the same
// one. Without it a failing test would describe its parameter as a dump of the struct's bytes.
void PrintTo(const FormTexts& f, std::ostream* os) { *os << f.name; }

// One test is made from each row of the table, so a form with missing texts fails alone and the
// others still run.
class FormTextsShown : public ::testing::TestWithParam<FormTexts> {
protected:
    // The title is state shared by the whole application. TearDown runs after a failed check too,
    // so the next test does not start with this program's title. The form is a local of the test
    // body and is already gone by then.
    void TearDown() override { ui::setAppTitle({}); }
};

TEST_P(FormTextsShown, EveryLayoutTextIsShown) {
    const FormTexts& f = GetParam();
    // Set before the form is made, so that whatever the constructor takes from the application
    // title is this program's.
    ui::setAppTitle(f.program);
    // The form is built but not shown by the test; shownIn is written to work on such a window.
    const std::unique_ptr<QWidget> form = f.make();
    // Compared with an empty list and not just tested for emptiness, so that a failure prints each
    // missing text with its counts.
    EXPECT_EQ(missingTexts(*form, f.texts), std::vector<std::string>{}) << f.name;
}

// The last argument names the tests by row, which gives for example
// Programs/FormTextsShown.EveryLayoutTextIsShown/RAVOBOOK_fEdit. A single form can then be picked
// with a filter, and adding a row does not rename the others, as numbered tests would be.
INSTANTIATE_TEST_SUITE_P(Programs, FormTextsShown, ::testing::ValuesIn(programForms()),
                         [](const ::testing::TestParamInfo<FormTexts>& i) { return std::string(i.param.name); });

// ------------------------------------------------------------------ the field-book viewers

struct ViewerTexts {
    // Follows the same naming rules as FormTexts::name; the prefix separates the two models'
    // windows of the same class.
    const char* name;
    // True builds the Program on core::firstModel(), false on core::secondModel(). The caption and
    // heads in `texts` have to be those of the same model.
    bool firstModel;
    // Picks the window under test out of a Program. The pointer is only borrowed and must not be
    // used after that Program is gone.
    bookview::Window* (*window)(bookview::Program&);
    std::vector<std::string> texts;
};

// "Page" is listed twice, once after Start and once after End. The two models' heads differ only
// in the second and third entries, and a window with two lists needs the whole row twice.
const std::vector<std::string> kFirstHeads = {"観測日", "データ種別", "略称", "Start", "Page", "End", "Page"};
const std::vector<std::string> kSecondHeads = {"観測日", "データ", "種別", "Start", "Page", "End", "Page"};
const std::string kFirstCaption = "Ｔａｒｖｉｋデータ処理プログラム";
const std::string kSecondCaption = "Ｍｏｒｖｉｋデータ処理プログラム";

// This window has one list, so the heads are added once. The heading begins with two full-width
// spaces that are part of the text: nothing is trimmed before comparing.
std::vector<std::string> dataWindow(const std::string& caption, const std::vector<std::string>& heads) {
    return std::vector<std::string>{caption, "　　手簿の印刷（データ選択）", "表示印刷", "表示", "データ印刷",
                                    "受信データ編集", "データ編集", "PDFデータ保存", "保存", "戻る(&U)"} +
           heads;
}

// Serves both the print and the save window, which differ in three texts chosen by `save`: the
// heading, the title of the second list and the action button. `allBack` is a parameter because
// the models write that button differently, "＜Ａｌｌ" for the first and "＜All" for the second.
std::vector<std::string> pickWindow(const std::string& caption, const std::vector<std::string>& heads, bool save,
                                    const std::string& allBack) {
    // With the seven heads doubled for the two lists, this makes 10 + 14 = 24 texts, among them
    // "Start" twice and "Page" 4 times.
    return std::vector<std::string>{caption,
                                    save ? "　　受信データ保存（データ選択）" : "　　印刷データ（データ選択）",
                                    "受信データ一覧",
                                    save ? "保存データ一覧" : "印刷データ一覧",
                                    "＞＞",
                                    "＜＜",
                                    "All＞",
                                    allBack,
                                    save ? "保存" : "印刷",
                                    "戻る(&U)"} +
           times(2, heads);
}

// Two lists again, so the heads are doubled, but without the two buttons that move everything: 8 +
// 14 = 22 texts.
std::vector<std::string> editWindow(const std::string& caption, const std::vector<std::string>& heads) {
    return std::vector<std::string>{caption,  "　　受信データ編集（データ選択）", "受信データ一覧", "削除データ一覧",
                                    "＞＞",   "＜＜", "削除", "戻る(&U)"} +
           times(2, heads);
}

// `ok` is passed in because the first model's button is the full-width "ＯＫ" and the second's the
// half-width "OK", which do not compare equal.
std::vector<std::string> deleteWindow(const std::string& caption, const std::string& ok) {
    return {caption, "　　削除データ確認", "選択されたデータを削除します。", "よろしいですか？",
            "注）削除されたデータは復帰できません。", ok, "戻る(&U)"};
}

// The two models differ here in the caption alone.
std::vector<std::string> startWindow(const std::string& caption) {
    return {caption, "　　手簿の印刷", "保存されている全データを表示します", "よろしいですか", "ＯＫ", "戻る(&U)"};
}

// These small functions give windows of different members one common signature, so that a table
// row can hold a plain function pointer. get() leaves the ownership with the Program.
bookview::Window* fileSelect(bookview::Program& p) { return p.fileSelect.get(); }
bookview::Window* dataSelect(bookview::Program& p) { return p.dataSelect.get(); }
bookview::Window* dataPrint(bookview::Program& p) { return p.dataPrint.get(); }
bookview::Window* dataSave(bookview::Program& p) { return p.dataSave.get(); }
bookview::Window* dataEdit(bookview::Program& p) { return p.dataEdit.get(); }
bookview::Window* delFile(bookview::Program& p) { return p.delFile.get(); }
bookview::Window* errDlg1(bookview::Program& p) { return p.errDlg1.get(); }
bookview::Window* errDlg2(bookview::Program& p) { return p.errDlg2.get(); }

// Eight windows for each of the two models, with the same eight pickers used in both halves. A
// window added to the viewers needs a picker above and a row in each half.
const std::vector<ViewerTexts>& viewerWindows() {
    static const std::vector<ViewerTexts> all = {
        {"Tarvikview_TFileSelect", true, fileSelect, startWindow(kFirstCaption)},
        {"Tarvikview_TDataSelect", true, dataSelect, dataWindow(kFirstCaption, kFirstHeads)},
        {"Tarvikview_TDataPrint", true, dataPrint, pickWindow(kFirstCaption, kFirstHeads, false, "＜Ａｌｌ")},
        {"Tarvikview_TDataSave", true, dataSave, pickWindow(kFirstCaption, kFirstHeads, true, "＜Ａｌｌ")},
        {"Tarvikview_TDataEdit", true, dataEdit, editWindow(kFirstCaption, kFirstHeads)},
        {"Tarvikview_TDelFile", true, delFile, deleteWindow(kFirstCaption, "ＯＫ")},
        {"Tarvikview_TErrDlg1", true, errDlg1, {kFirstCaption, "　　操作エラー", "ＯＫ"}},
        {"Tarvikview_TErrDlg2", true, errDlg2, {kFirstCaption, "　　手簿チェックエラー", "ＯＫ"}},
        {"Morvikview_TFileSelect", false, fileSelect, startWindow(kSecondCaption)},
        {"Morvikview_TDataSelect", false, dataSelect, dataWindow(kSecondCaption, kSecondHeads)},
        {"Morvikview_TDataPrint", false, dataPrint, pickWindow(kSecondCaption, kSecondHeads, false, "＜All")},
        {"Morvikview_TDataSave", false, dataSave, pickWindow(kSecondCaption, kSecondHeads, true, "＜All")},
        {"Morvikview_TDataEdit", false, dataEdit, editWindow(kSecondCaption, kSecondHeads)},
        {"Morvikview_TDelFile", false, delFile, deleteWindow(kSecondCaption, "OK")},
        {"Morvikview_TErrDlg1", false, errDlg1, {kSecondCaption, "　　操作エラー", "ＯＫ"}},
        {"Morvikview_TErrDlg2", false, errDlg2, {kSecondCaption, "　　手簿チェックエラー", "ＯＫ"}},
    };
    return all;
}

// A separate overload is needed because ViewerTexts is a type unrelated to FormTexts.
void PrintTo(const ViewerTexts& v, std::ostream* os) { *os << v.name; }

class ViewerTextsShown : public ::testing::TestWithParam<ViewerTexts> {
protected:
    // The test body sets no title itself; this drops whatever title stands when the body ends, so
    // it cannot carry over into another test.
    void TearDown() override { ui::setAppTitle({}); }
};

TEST_P(ViewerTextsShown, EveryLayoutTextIsShown) {
    const ViewerTexts& v = GetParam();
    // A new Program for each row, so no window sees what an earlier test left behind. It is a
    // local declared before `w` and stays alive through the checks that use the window.
    bookview::Program program(v.firstModel ? bookview::core::firstModel() : bookview::core::secondModel());
    bookview::Window* w = v.window(program);
    // ASSERT and not EXPECT: it leaves the test at once, since the next check dereferences the
    // pointer.
    ASSERT_NE(w, nullptr) << v.name;
    // The same check as for the programs' forms, so here too extra texts pass and only missing
    // ones are listed.
    EXPECT_EQ(missingTexts(*w, v.texts), std::vector<std::string>{}) << v.name;
}

// Gives names such as Viewers/ViewerTextsShown.EveryLayoutTextIsShown/Morvikview_TDelFile.
INSTANTIATE_TEST_SUITE_P(Viewers, ViewerTextsShown, ::testing::ValuesIn(viewerWindows()),
                         [](const ::testing::TestParamInfo<ViewerTexts>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace form_texts
