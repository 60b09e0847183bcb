// RAVOCORR offscreen: every key-edited grid of the correction screens under the keys and
// chords an operator may press, the save of a cell holding a control character, and the
// open buttons with a choice missing.

#include "WindowFixture.h"
#include "corr/Forms.h"
#include "support/GridKeys.h"
#include "ui/ScriptedPrompter.h"
#include "corr/core/Corr.h"
#include "shared/mdlGrid.h"
#include "vb/Conversion.h"
#include "vb/NumberText.h"
#include "vb/Strings.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace corr_keys {

using namespace ravocorr;
using Rows = std::vector<std::vector<std::string>>;
using Texts = std::vector<std::string>;

class Keys : public corr_test::ProgramWindows {
protected:
    void SetUp() override {
        ProgramWindows::SetUp();
        results({
            // An orthometric (and ellipse) route A, B, C.
            {"A-1", 1, "A", "1200", "120.3400", "-10.34", vb::Null, vb::Null, vb::Null, "  "},
            {"A-1", 2, "B", "800", vb::Null, "-11.24", vb::Null, vb::Null, vb::Null, "  "},
            {"A-1", 3, "C", vb::Null, vb::Null, vb::Null, vb::Null, vb::Null, vb::Null, "-1"},
            // A variation route P, Q, E.
            {"H-1", 11, "P", vb::Null, vb::Null, "1.0000", "20040401", "20030401", "2.5000", "  "},
            {"H-1", 12, "Q", vb::Null, vb::Null, "0.5000", "20040420", "2003/04/20", "0.4990", "  "},
            {"H-1", 13, "E", vb::Null, vb::Null, vb::Null, vb::Null, vb::Null, vb::Null, "-1"},
            // A closure route A, B, C with known heights at A and C.
            {"T-1", 1, "A", "1000", "10.0000", "1.0000", vb::Null, vb::Null, vb::Null, "  "},
            {"T-1", 2, "B", "1000", vb::Null, "1.0000", vb::Null, vb::Null, vb::Null, "  "},
            {"T-1", 3, "C", vb::Null, "12.0012", vb::Null, vb::Null, vb::Null, vb::Null, "-1"}});
    }

    // One correction screen: how the menu shows it, the set it opens and the table it saves.
    struct Screen {
        const char* name;
        std::function<CorrectionScreen&()> open;  // shows the screen from the menu
        std::function<void(CorrectionScreen&)> chooseAndLoad;
        std::vector<ui::FlexGrid*> (*grids)(CorrectionScreen&);
        const char* table;
        ui::CommandButton& (*openButton)(int tab);  // the open button of chooser tab 1 or 2
    };
    static std::vector<Screen> screens() {
        auto show = [](ui::CommandButton& (*button)(), CorrectionScreen& (*form)()) {
            return [button, form]() -> CorrectionScreen& {
                openMenu();
                button().click();
                return form();
            };
        };
        return {
            {"orthometric", show([]() -> ui::CommandButton& { return forms::SeikMenu->Command1; },
                                 []() -> CorrectionScreen& { return *forms::fSHsei; }),
             [](CorrectionScreen& f) {
                 f.LstDataKubun.setListIndex(0);
                 chooseRoute(f.cmbJIgyoBango1, f.cmbRosenBango1, "A-1");
                 forms::fSHsei->CmdDataOpen.click();
             },
             [](CorrectionScreen& f) { return std::vector<ui::FlexGrid*>{&f.Grid1}; }, "KansokuSeikaDataSeihyou",
             [](int tab) -> ui::CommandButton& { return tab == 1 ? forms::fSHsei->CmdDataOpen : forms::fSHsei->CmdReOpen; }},
            {"ellipse", show([]() -> ui::CommandButton& { return forms::SeikMenu->Command2; },
                             []() -> CorrectionScreen& { return *forms::fDHsei; }),
             [](CorrectionScreen& f) {
                 f.LstDataKubun.setListIndex(0);
                 chooseRoute(f.cmbJIgyoBango1, f.cmbRosenBango1, "A-1");
                 forms::fDHsei->CmdKanSeiDataOpen.click();
             },
             [](CorrectionScreen& f) {
                 return std::vector<ui::FlexGrid*>{&f.Grid1, &forms::fDHsei->Grid2};
             },
             "KansokuSeikaDataDaen",
             [](int tab) -> ui::CommandButton& {
                 return tab == 1 ? forms::fDHsei->CmdKanSeiDataOpen : forms::fDHsei->CmdKanDaenReOpen;
             }},
            {"variation", show([]() -> ui::CommandButton& { return forms::SeikMenu->Command4; },
                               []() -> CorrectionScreen& { return *forms::fHHsei; }),
             [](CorrectionScreen& f) {
                 forms::fHHsei->txtKijunbi.setText("2005/04/01");
                 chooseRoute(f.cmbJIgyoBango1, f.cmbRosenBango1, "H-1");
                 forms::fHHsei->CmdHendDataOpen.click();
             },
             [](CorrectionScreen& f) { return std::vector<ui::FlexGrid*>{&f.Grid1}; }, "KansokuSeikaDataHend",
             [](int tab) -> ui::CommandButton& {
                 return tab == 1 ? forms::fHHsei->CmdHendDataOpen : forms::fHHsei->CmdHendReOpen;
             }},
            {"closure", show([]() -> ui::CommandButton& { return forms::SeikMenu->Command5; },
                             []() -> CorrectionScreen& { return *forms::fTHsei; }),
             [](CorrectionScreen& f) {
                 f.LstDataKubun.setListIndex(0);
                 chooseRoute(f.cmbJIgyoBango1, f.cmbRosenBango1, "T-1");
                 forms::fTHsei->CmdDataOpen.click();
             },
             [](CorrectionScreen& f) { return std::vector<ui::FlexGrid*>{&f.Grid1}; }, "KansokuSeikaDataTanrosen",
             [](int tab) -> ui::CommandButton& { return tab == 1 ? forms::fTHsei->CmdDataOpen : forms::fTHsei->CmdReOpen; }},
        };
    }
    // The cells of a saved table holding a control character.
    std::vector<std::string> savedControlCharacters(const std::string& table) const {
        std::vector<std::string> out;
        for (const auto& row : rows("SELECT * FROM " + table))
            for (const std::string& v : row)
                for (unsigned char ch : v)
                    if (ch < 32 || ch == 127) {
                        out.push_back(v);
                        break;
                    }
        return out;
    }
    static Texts cells(const ui::FlexGrid& g) {
        Texts out;
        for (int r = 0; r < g.Rows(); ++r)
            for (int c = 0; c < g.Cols(); ++c) out.push_back(g.TextMatrix(r, c));
        return out;
    }
};

// Every chord in every cell of every grid of the correction screens: no cell takes a
// control character, and the save stores none.
TEST_F(Keys, ChordsAndPastesLeaveNoControlCharacterInAnyCorrectionGrid) {
    for (const Screen& s : screens()) {
        SCOPED_TRACE(s.name);
        CorrectionScreen& f = s.open();
        s.chooseAndLoad(f);
        ASSERT_EQ(f.SSTab1.Tab(), 0);
        for (ui::FlexGrid* g : s.grids(f)) {
            ravo::test::pressEveryChord(*g);
            EXPECT_EQ(ravo::test::cellsWithControlCharacters(*g), Texts{});
        }
        // The pastes typed through the cells' own rules: a text cell took "7", "ab", "5" (the
        // first line of "5\r\n6") and "8" (the first cell of "8\t9"), nothing of the control
        // characters.
        const Texts shown = cells(*s.grids(f).front());
        EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                               [](const std::string& t) { return t.find("7ab58") != std::string::npos; }),
                  shown.end());
        // The save stores the grid, or refuses a number cell the pasted letters reached.
        prompter.clear();
        f.mitem[1].trigger();
        ASSERT_EQ(messages().size(), 1u);
        const std::string said = messages()[0];
        EXPECT_TRUE(said == "保存しました" || said.find("に数値にない文字があります。") != std::string::npos) << said;
        EXPECT_EQ(savedControlCharacters(s.table), Texts{});
        f.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A cell holding a control character (read back from an earlier save) refuses the save with
// its row and column named, and the saved set stays as it was.
TEST_F(Keys, SaveRefusesACellHoldingAControlCharacter) {
    for (const Screen& s : screens()) {
        SCOPED_TRACE(s.name);
        CorrectionScreen& f = s.open();
        s.chooseAndLoad(f);
        f.mitem[1].trigger();
        const Rows saved = rows(std::string("SELECT * FROM ") + s.table);
        ui::FlexGrid& g = *s.grids(f).front();
        g.setTextMatrix(2, 1, std::string("\x16\x10") + "3");
        prompter.clear();
        f.mitem[1].trigger();
        ASSERT_EQ(prompter.messages().size(), 1u);
        EXPECT_EQ(prompter.messages()[0].text,
                  "2行目の「" + vb::Trim(g.TextMatrix(0, 1)) +
                      "」に数値にも文字にもならない文字があります。\r入力し直してから保存してください。");
        EXPECT_EQ(prompter.messages()[0].title, ui::appTitle());
        EXPECT_EQ(rows(std::string("SELECT * FROM ") + s.table), saved);
        f.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// An open button with a choice missing says which, and leaves the screen as it was.
TEST_F(Keys, OpenWithAChoiceMissingSaysWhichAndChangesNothing) {
    struct Case {
        const char* name;
        bool kind, project;
        const char* message;
    };
    const Case cases[] = {
        {"nothing chosen", false, false, "データ区分が未入力です。"},
        {"data kind only", true, false, "事業番号が未入力です。"},
        {"no route", true, true, "路線番号が未入力です。"},
    };
    for (const Screen& s : screens()) {
        const bool kindNeeded = std::string(s.name) != "variation";
        for (int tab : {1, 2}) {
            for (const Case& c : cases) {
                if (!kindNeeded && !c.kind) continue;
                SCOPED_TRACE(std::string(s.name) + " tab " + std::to_string(tab) + ": " + c.name);
                CorrectionScreen& f = s.open();
                s.chooseAndLoad(f);
                f.mitem[1].trigger();  // a saved set, so that the saved-sets tab lists it
                f.SSTab1.setTab(tab);
                const Texts before = cells(f.Grid1);
                const std::string labels = f.lblJigyobango.Caption() + "|" + f.lblRosenbango.Caption();
                ui::ListBox& kinds = tab == 1 ? f.LstDataKubun : f.LstDataKubun1;
                ui::ComboBox& projects = tab == 1 ? f.cmbJIgyoBango1 : f.cmbJIgyoBango2;
                ui::ComboBox& routes = tab == 1 ? f.cmbRosenBango1 : f.cmbRosenBango2;
                if (kindNeeded) kinds.setListIndex(c.kind ? 0 : -1);
                if (!c.kind) projects.Clear();
                projects.setListIndex(-1);
                if (c.project) {
                    ASSERT_GT(projects.ListCount(), 0);
                    projects.setListIndex(0);
                }
                routes.setListIndex(-1);
                prompter.clear();
                s.openButton(tab).click();
                EXPECT_EQ(messages(), Texts{c.message});
                ASSERT_FALSE(prompter.messages().empty());
                EXPECT_EQ(prompter.messages()[0].title, ui::appTitle());
                EXPECT_EQ(cells(f.Grid1), before);
                EXPECT_EQ(f.lblJigyobango.Caption() + "|" + f.lblRosenbango.Caption(), labels);
                EXPECT_EQ(f.SSTab1.Tab(), tab);
                f.Unload();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
    }
}

// A correction typed into the orthometric grid, then Enter, then save. A text of number
// characters that makes no number ("1-2", a slip for "-12") is refused at the save with its
// row and column and nothing is stored; a number is stored exactly as the cell shows it, and
// the heights the screen computed on Enter are the ones stored.
TEST_F(Keys, ATypedCorrectionIsANumberFromTheKeyToTheTable) {
    namespace o = corr::core::ortho;
    struct Case {
        const char* typed;
        bool number;
    };
    const Case cases[] = {
        {"1-2", false}, {"1-1", false},  {"0.7224-", false}, {"--1", false},  {"1.2.3", false},
        {"+", false},   {".", false},    {"-12", true},      {"+0.5", true},  {".5", true},
        {"12.", true},
    };
    const Screen s = screens().front();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CorrectionScreen& f = s.open();
        s.chooseAndLoad(f);
        f.mitem[1].trigger();
        const Rows saved = rows("SELECT * FROM KansokuSeikaDataSeihyou ORDER BY SaveOrder");
        // Row 2: the interval A to B, whose correction Enter recomputes the section by.
        const int r = 2;
        f.Grid1.setTextMatrix(r, o::CORR, "");
        ravo::test::typeInto(f.Grid1, r, o::CORR, c.typed);
        ASSERT_EQ(f.Grid1.TextMatrix(r, o::CORR), c.typed);
        const std::string heightBefore = f.Grid1.TextMatrix(r + 1, o::RESULT);
        prompter.clear();
        ravo::test::pressEnter(f.Grid1);
        EXPECT_EQ(f.Grid1.TextMatrix(r, o::CORR), c.typed);
        const std::string caption = vb::Trim(f.Grid1.TextMatrix(0, o::CORR));
        if (c.number) {
            EXPECT_TRUE(messages().empty());
        } else {
            // Enter names the cell and computes nothing from it.
            EXPECT_EQ(messages(), Texts{mdlGrid::numberShapeMessage(r, o::CORR, caption, c.typed, false)});
            EXPECT_EQ(f.Grid1.TextMatrix(r + 1, o::RESULT), heightBefore);
        }
        const std::string shownB = f.Grid1.TextMatrix(r + 1, o::RESULT);
        const std::string shownDiff = f.Grid1.TextMatrix(r, o::RESULT);
        prompter.clear();
        f.mitem[1].trigger();
        ASSERT_EQ(messages().size(), 1u);
        if (!c.number) {
            EXPECT_EQ(messages()[0], mdlGrid::numberShapeMessage(r, o::CORR, vb::Trim(f.Grid1.TextMatrix(0, o::CORR)),
                                                                 c.typed));
            EXPECT_EQ(prompter.messages()[0].title, ui::appTitle());
            EXPECT_EQ(rows("SELECT * FROM KansokuSeikaDataSeihyou ORDER BY SaveOrder"), saved);
        } else {
            EXPECT_EQ(messages()[0], "保存しました");
            // The interval's row: the correction as the cell shows it, the difference computed
            // on Enter; B's row: the height computed on Enter.
            EXPECT_EQ(rows("SELECT 正標高補正数, 正標高結果 FROM KansokuSeikaDataSeihyou WHERE SaveOrder = 1"),
                      (Rows{{c.typed, shownDiff}}));
            const Rows b = rows("SELECT 標高 FROM KansokuSeikaDataSeihyou WHERE 水準点番号 = 'B'");
            ASSERT_EQ(b.size(), 1u);
            EXPECT_EQ(b[0][0], shownB);
            // What the screen computed with is the stored text's one value.
            EXPECT_DOUBLE_EQ(vb::Val(c.typed), vb::numberValue(c.typed));
        }
        f.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The same from the key to the table on the variation correction: the correction typed on
// a section's row, Enter computes its corrected difference, the save refuses what is no
// number and stores a number with the difference the screen showed.
TEST_F(Keys, ATypedVariationCorrectionIsANumberFromTheKeyToTheTable) {
    namespace h = corr::core::hend;
    struct Case {
        const char* typed;
        bool number;
    };
    const Case cases[] = {{"1-2", false}, {"0.7224-", false}, {"--1", false}, {"1.2.3", false}, {"+", false},
                          {".", false},   {"-12", true},      {"+0.5", true}, {".5", true},     {"12.", true}};
    const std::vector<Screen> all = screens();
    const Screen& s = all[2];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CorrectionScreen& f = s.open();
        s.chooseAndLoad(f);
        f.mitem[1].trigger();
        const Rows saved = rows("SELECT * FROM KansokuSeikaDataHend ORDER BY SaveOrder");
        const int r = 2;  // the first section's row
        f.Grid1.setTextMatrix(r, h::CORR, "");
        ravo::test::typeInto(f.Grid1, r, h::CORR, c.typed);
        const std::string resultBefore = f.Grid1.TextMatrix(r, h::REF_DIFF);
        prompter.clear();
        ravo::test::pressEnter(f.Grid1);
        EXPECT_EQ(f.Grid1.TextMatrix(r, h::CORR), c.typed);
        if (c.number) {
            EXPECT_TRUE(messages().empty());
        } else {
            // Enter names the cell and computes nothing from it.
            EXPECT_EQ(messages(), Texts{mdlGrid::numberShapeMessage(r, h::CORR, vb::Trim(f.Grid1.TextMatrix(0, h::CORR)),
                                                                    c.typed, false)});
            EXPECT_EQ(f.Grid1.TextMatrix(r, h::REF_DIFF), resultBefore);
        }
        const std::string shownResult = f.Grid1.TextMatrix(r, h::REF_DIFF);
        prompter.clear();
        f.mitem[1].trigger();
        ASSERT_EQ(messages().size(), 1u);
        if (!c.number) {
            EXPECT_EQ(messages()[0], mdlGrid::numberShapeMessage(r, h::CORR, vb::Trim(f.Grid1.TextMatrix(0, h::CORR)),
                                                                 c.typed));
            EXPECT_EQ(rows("SELECT * FROM KansokuSeikaDataHend ORDER BY SaveOrder"), saved);
        } else {
            EXPECT_EQ(messages()[0], "保存しました");
            const Rows stored = rows("SELECT 変動補正量, 変動補正結果 FROM KansokuSeikaDataHend WHERE 変動補正結果 = '" +
                                     shownResult + "'");
            ASSERT_EQ(stored.size(), 1u) << shownResult;
            EXPECT_DOUBLE_EQ(vb::numberValue(stored[0][0]), vb::numberValue(c.typed));
        }
        f.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The closure's 計算 with a typed known height that is no number: the cell is named and
// nothing is computed; the save refuses it too.
TEST_F(Keys, ClosureComputationNamesATypedHeightThatIsNoNumber) {
    namespace t = corr::core::tanrosen;
    const std::vector<Screen> all = screens();
    const Screen& s = all[3];
    ASSERT_EQ(std::string(s.name), "closure");
    CorrectionScreen& f = s.open();
    s.chooseAndLoad(f);
    const int r = 1;  // the route's first benchmark, a known point
    f.Grid1.setRow(r);
    f.Grid1.setCol(t::RESULT);
    ravo::test::typeInto(f.Grid1, r, t::RESULT, "10-1");
    ASSERT_EQ(f.Grid1.TextMatrix(r, t::RESULT), "10-1");
    const Texts shown = cells(f.Grid1);
    prompter.clear();
    forms::fTHsei->cmdCalc.click();
    const std::string caption = vb::Trim(f.Grid1.TextMatrix(0, t::RESULT));
    EXPECT_EQ(messages(), Texts{mdlGrid::numberShapeMessage(r, t::RESULT, caption, "10-1", false)});
    EXPECT_EQ(prompter.messages()[0].title, ui::appTitle());
    EXPECT_EQ(cells(f.Grid1), shown);
    prompter.clear();
    f.mitem[1].trigger();
    EXPECT_EQ(messages(), Texts{mdlGrid::numberShapeMessage(r, t::RESULT, caption, "10-1")});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM KansokuSeikaDataTanrosen"), (Rows{{"0"}}));
    f.Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// 設定 and the save of the variation correction with a reference date that names no day:
// the message says so, the grid keeps what it showed and nothing is stored.
TEST_F(Keys, AReferenceDateThatIsNoDateIsRefusedBySetAndSave) {
    const std::vector<Screen> all = screens();
    const Screen& s = all[2];
    ASSERT_EQ(std::string(s.name), "variation");
    CorrectionScreen& f = s.open();
    s.chooseAndLoad(f);
    f.mitem[1].trigger();
    const Rows saved = rows("SELECT * FROM KansokuSeikaDataHend ORDER BY SaveOrder");
    const Texts shown = cells(f.Grid1);
    for (const char* bad : {"1-2", "2005/13/01"}) {
        SCOPED_TRACE(bad);
        forms::fHHsei->txtKijunbi.setText(bad);
        prompter.clear();
        forms::fHHsei->CmdSettei.click();
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0], corr::core::hend::referenceDateProblem(bad));
        EXPECT_EQ(prompter.messages()[0].title, ui::appTitle());
        EXPECT_EQ(cells(f.Grid1), shown);
        prompter.clear();
        f.mitem[1].trigger();
        EXPECT_EQ(messages(), Texts{corr::core::hend::referenceDateProblem(bad)});
        EXPECT_EQ(rows("SELECT * FROM KansokuSeikaDataHend ORDER BY SaveOrder"), saved);
    }
    // The same day in another written form computes the same grid.
    forms::fHHsei->txtKijunbi.setText("20050401");
    prompter.clear();
    forms::fHHsei->CmdSettei.click();
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(cells(f.Grid1), shown);
    f.Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace corr_keys

namespace corr_keys {

// A reference date an earlier build stored in another written form ("2005-04-01", "05/04/01",
// "2005年4月1日") reopens as the day it names: shown as stored, said once, the corrections the
// same as the save computed (no question about typed corrections), and a save after editing a
// remark keeps the stored date's text byte for byte.
TEST_F(Keys, AReferenceDateStoredInAnOlderFormReopensAsItsDayAndIsKept) {
    namespace h = corr::core::hend;
    const std::vector<Screen> all = screens();
    const Screen& s = all[2];
    ASSERT_EQ(std::string(s.name), "variation");
    CorrectionScreen& f = s.open();
    s.chooseAndLoad(f);
    prompter.clear();
    f.mitem[1].trigger();
    ASSERT_EQ(messages(), Texts{"保存しました"});
    const std::string figures = "SELECT 変動補正量, 変動補正結果, 基準_新経過日数 FROM KansokuSeikaDataHend ORDER BY SaveOrder";
    const Rows computed = rows(figures);
    // The corrections column without the empty rows the grid ends with.
    auto corrections = [](ui::FlexGrid& grid) {
        Texts t = column(grid, h::CORR);
        while (!t.empty() && t.back().empty()) t.pop_back();
        return t;
    };
    const Texts shown = corrections(f.Grid1);
    ASSERT_NE(std::find_if(shown.begin(), shown.end(),
                           [](const std::string& t) { return !t.empty() && vb::numberValue(t) != 0; }),
              shown.end());
    // Shown anew, the screen lists the saved route.
    f.Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CorrectionScreen& g = s.open();
    for (const char* older : {"2005-04-01", "05/04/01", "2005年4月1日"}) {
        SCOPED_TRACE(older);
        {
            dao::Workspace ws;
            dao::Database d = ws.OpenDatabase(db);
            d.Execute("UPDATE KansokuSeikaDataHend SET 基準観測日 = ?", {vb::Variant(std::string(older))});
            d.Close();
        }
        chooseRoute(g.cmbJIgyoBango2, g.cmbRosenBango2, "H-1");
        prompter.clear();
        forms::fHHsei->CmdHendReOpen.click();
        EXPECT_EQ(forms::fHHsei->txtKijunbi.Text(), older);
        EXPECT_EQ(messages(), Texts{"保存された基準日「" + std::string(older) +
                                    "」は以前の書き方です。\r2005/04/01 として計算し、変更しない限り保存された書き方のまま残します。"});
        EXPECT_EQ(corrections(g.Grid1), shown);
        // 設定 computes the same.
        prompter.clear();
        forms::fHHsei->CmdSettei.click();
        EXPECT_TRUE(messages().empty());
        EXPECT_EQ(corrections(g.Grid1), shown);
        // A remark edited and saved: the date's text stays as stored, the figures as computed.
        ravo::test::typeInto(g.Grid1, 1, h::REMARK, "x");
        prompter.clear();
        g.mitem[1].trigger();
        EXPECT_EQ(messages(), Texts{"保存しました"});
        for (const auto& row : rows("SELECT 基準観測日 FROM KansokuSeikaDataHend")) EXPECT_EQ(row[0], older);
        EXPECT_EQ(rows(figures), computed);
    }
    // A date typed anew is held to today's rule.
    forms::fHHsei->txtKijunbi.setText("2005-04-02");
    prompter.clear();
    forms::fHHsei->CmdSettei.click();
    EXPECT_EQ(messages(), Texts{corr::core::hend::referenceDateProblem("2005-04-02")});
    g.Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace corr_keys

namespace corr_keys {

// The reference date typed with full-width digits and slashes reads as the day they write.
TEST_F(Keys, AReferenceDateTypedFullWidthIsFoldedAndComputes) {
    const std::vector<Screen> all = screens();
    const Screen& s = all[2];
    CorrectionScreen& f = s.open();
    s.chooseAndLoad(f);
    const Texts shown = cells(f.Grid1);
    ui::TextBox& box = forms::fHHsei->txtKijunbi;
    box.setText("");
    for (const QChar ch : QString::fromUtf8("２００５／０４／０１")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(&box, &press);
    }
    EXPECT_EQ(box.Text(), "2005/04/01");
    prompter.clear();
    forms::fHHsei->CmdSettei.click();
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(cells(f.Grid1), shown);
    f.Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace corr_keys
