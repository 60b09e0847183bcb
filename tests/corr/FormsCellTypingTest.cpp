// RAVOCORR offscreen: a mouse click on a cell of a correction grid that takes keys, then typed
// keys, land in that cell on every correction screen (the single-route screen's known height
// among them, which a closure needs before it computes); and numbers typed into the cells
// whose Enter checks and computes (the orthometric and variation corrections) are read with
// every digit they hold.

#include "WindowFixture.h"
#include "corr/Forms.h"
#include "support/GridKeys.h"
#include "ui/ScriptedPrompter.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace corr_cell_typing {

using namespace ravocorr;
using Texts = std::vector<std::string>;
namespace o = corr::core::ortho;
namespace e = corr::core::ellipse;
namespace h = corr::core::hend;
namespace t = corr::core::tanrosen;

class CellTyping : public corr_test::ProgramWindows {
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
            // A closure route K, L, M, 1 km apart each, with a known height at K only (benchmarks
            // of their own: a route starting on another route's benchmark starts at its height).
            {"T-1", 1, "K", "1000", "10.0000", "1.0000", vb::Null, vb::Null, vb::Null, "  "},
            {"T-1", 2, "L", "1000", vb::Null, "1.0000", vb::Null, vb::Null, vb::Null, "  "},
            {"T-1", 3, "M", vb::Null, vb::Null, vb::Null, vb::Null, vb::Null, vb::Null, "-1"}});
    }

    static fSHsei& openOrtho() {
        openMenu();
        forms::SeikMenu->Command1.click();
        fSHsei& f = *forms::fSHsei;
        f.LstDataKubun.setListIndex(0);
        chooseRoute(f.cmbJIgyoBango1, f.cmbRosenBango1, "A-1");
        f.CmdDataOpen.click();
        return f;
    }
    static fDHsei& openEllipse() {
        openMenu();
        forms::SeikMenu->Command2.click();
        fDHsei& f = *forms::fDHsei;
        f.LstDataKubun.setListIndex(0);
        chooseRoute(f.cmbJIgyoBango1, f.cmbRosenBango1, "A-1");
        f.CmdKanSeiDataOpen.click();
        return f;
    }
    static fHHsei& openVariation() {
        openMenu();
        forms::SeikMenu->Command4.click();
        fHHsei& f = *forms::fHHsei;
        f.txtKijunbi.setText("2005/04/01");
        chooseRoute(f.cmbJIgyoBango1, f.cmbRosenBango1, "H-1");
        f.CmdHendDataOpen.click();
        return f;
    }
    static fTHsei& openClosure() {
        openMenu();
        forms::SeikMenu->Command5.click();
        fTHsei& f = *forms::fTHsei;
        f.LstDataKubun.setListIndex(0);
        chooseRoute(f.cmbJIgyoBango1, f.cmbRosenBango1, "T-1");
        f.CmdDataOpen.click();
        return f;
    }

    // A left click in the middle of cell (r, c) of a shown grid, as the mouse gives it.
    static void clickCell(ui::FlexGrid& g, int r, int c) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(g.window()));
        const QModelIndex at = g.model()->index(r - g.FixedRows(), c - g.FixedCols());
        g.scrollTo(at);
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(at).center());
        QCoreApplication::processEvents();
    }
};

// The newcomer's road on the single-route screen: a known point without a known height is
// refused at 計算; a click on its known-height cell and the digits typed give it one, and the
// closure is then spread to it (+1.2 mm over 2 km at grade 1: 6 at L, 12 at M).
TEST_F(CellTyping, AKnownHeightIsTypedIntoTheClosureCellClicked) {
    fTHsei& f = openClosure();
    EXPECT_EQ(items(f.lstKiti), Texts{"K"});
    f.lstSuijyun.setListIndex(2);
    f.Command1.click();
    ASSERT_EQ(items(f.lstKiti), (Texts{"K", "M"}));
    prompter.clear();
    f.cmdCalc.click();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("既知点 M に既知標高がありません"), std::string::npos) << messages()[0];

    clickCell(f.Grid1, 5, t::RESULT);
    EXPECT_EQ(f.Grid1.Row(), 5);
    EXPECT_EQ(f.Grid1.Col(), t::RESULT);
    QTest::keyClicks(&f.Grid1, "12.0012");
    EXPECT_EQ(f.Grid1.TextMatrix(5, t::RESULT), "12.0012");
    EXPECT_EQ(f.grid.at(5, t::RESULT), "12.0012");

    prompter.clear();
    f.cmdCalc.click();
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(column(f.Grid1, t::CORR), (Texts{"0", "", "6", "", "12", ""}));
    EXPECT_EQ(column(f.Grid1, t::RESULT), (Texts{"10.0000", "", "11.0006", "", "12.0012", ""}));
}

// Every correction screen: a click on a cell that takes keys, then keys, land in that cell.
TEST_F(CellTyping, KeysTypedAfterAClickLandInTheCellClickedOnEveryCorrectionScreen) {
    struct Case {
        const char* name;
        std::function<CorrectionScreen&()> open;
        int row, col;
        const char* keys;
    };
    const std::vector<Case> cases = {
        {"orthometric correction", [] () -> CorrectionScreen& { return openOrtho(); }, 2, o::CORR, "19"},
        {"orthometric remark", [] () -> CorrectionScreen& { return openOrtho(); }, 3, o::REMARK, "ok"},
        {"ellipse remark", [] () -> CorrectionScreen& { return openEllipse(); }, 1, e::REMARK, "ok"},
        {"variation correction", [] () -> CorrectionScreen& { return openVariation(); }, 2, h::CORR, "19"},
        {"variation remark", [] () -> CorrectionScreen& { return openVariation(); }, 1, h::REMARK, "ok"},
        {"closure correction", [] () -> CorrectionScreen& { return openClosure(); }, 3, t::CORR, "19"},
        {"closure known height", [] () -> CorrectionScreen& { return openClosure(); }, 3, t::RESULT, "11.5"},
        {"closure remark", [] () -> CorrectionScreen& { return openClosure(); }, 4, t::REMARK, "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CorrectionScreen& f = c.open();
        const std::string before = f.Grid1.TextMatrix(c.row, c.col);
        clickCell(f.Grid1, c.row, c.col);
        EXPECT_EQ(f.Grid1.Row(), c.row);
        EXPECT_EQ(f.Grid1.Col(), c.col);
        QTest::keyClicks(&f.Grid1, c.keys);
        const std::string shown = f.Grid1.TextMatrix(c.row, c.col);
        // The keys typed stand at the end of the cell (the closure screen's first key replaces
        // what the cell showed).
        ASSERT_GE(shown.size(), std::string(c.keys).size()) << shown;
        EXPECT_EQ(shown.substr(shown.size() - std::string(c.keys).size()), c.keys) << "before: " << before;
        f.mitem[2].trigger();
    }
}

// Numbers typed into the cells whose Enter checks them and computes: accepted, and read with
// every digit. Orthometric (grade 1, tenths of a millimetre): B = 120.3400 − 10.3400 + the
// correction; variation (metres): the result = 1.0000 + the correction.
TEST_F(CellTyping, EnterTakesEveryDigitOfATypedCorrection) {
    struct Case {
        const char* name;
        const char* typed;
        std::function<CorrectionScreen&()> open;
        int row, col;        // the cell typed into
        int outRow, outCol;  // the cell Enter computes
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"orthometric -9", "-9", [] () -> CorrectionScreen& { return openOrtho(); }, 2, o::CORR, 3, o::RESULT, "109.9991"},
        {"orthometric 19", "19", [] () -> CorrectionScreen& { return openOrtho(); }, 2, o::CORR, 3, o::RESULT, "110.0019"},
        {"orthometric -19", "-19", [] () -> CorrectionScreen& { return openOrtho(); }, 2, o::CORR, 3, o::RESULT,
         "109.9981"},
        {"variation -9", "-9", [] () -> CorrectionScreen& { return openVariation(); }, 2, h::CORR, 2, h::REF_DIFF,
         "-8.0000"},
        {"variation 19", "19", [] () -> CorrectionScreen& { return openVariation(); }, 2, h::CORR, 2, h::REF_DIFF,
         "20.0000"},
        {"variation -0.0019", "-0.0019", [] () -> CorrectionScreen& { return openVariation(); }, 2, h::CORR, 2,
         h::REF_DIFF, "0.9981"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CorrectionScreen& f = c.open();
        f.Grid1.setTextMatrix(c.row, c.col, "");
        ravo::test::typeInto(f.Grid1, c.row, c.col, c.typed);
        prompter.clear();
        ravo::test::pressEnter(f.Grid1);
        EXPECT_TRUE(messages().empty());
        EXPECT_EQ(f.Grid1.TextMatrix(c.row, c.col), c.typed);
        EXPECT_EQ(f.Grid1.TextMatrix(c.outRow, c.outCol), c.expected);
        f.mitem[2].trigger();
    }
}

}  // namespace corr_cell_typing
