// RAVODEV offscreen: the menu and the one-window-at-a-time road, the whole-line screen from
// choosing an interval to saving and reopening it, the per-observer screen with its number
// checks, save and reopen, and an unopenable database reported by the lists.

#include "Fixture.h"
#include "deviation/Forms.h"
#include "shared/Common.h"
#include "support/ProgramFolder.h"
#include "ui/ScriptedPrompter.h"
#include "vb/Conversion.h"
#include "win/Path.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace ravodev;
using deviation_test::Cells;

namespace {

class Ravodev : public ::testing::Test {
protected:
    void SetUp() override {
        Common::resetForTests();
        ravodev::resetForTests();
        Common::setProgramFolderForTests(pf.dir());
        Common::setProgramEnd([this] { ++programEnds; });
        db = pf.addJob('A');
        pf.writeJobSel("A,1");
        setCommandLine(db);
        std::vector<std::vector<vb::Variant>> rows;
        for (const auto& r : deviation_test::threeSections())
            rows.push_back({r.recno, "A", r.project, deviation::core::route8(r.route), r.observer, r.instrument,
                            r.rod, r.date, r.bm, r.metres, r.run1, r.run2, r.kind});
        pf.insertRows(db, "EditTextData",
                      {"RECNO", "JobId", "事業番号", "路線番号", "観測者", "使用測器", "使用標尺", "観測日", "水準点",
                       "距離", "比高Ⅰ", "比高Ⅱ", "DataKubun"},
                      rows);
        pf.insertRows(db, "ComKansokushameiMst", {"JobId", "観測者名_分類番号", "観測者名", "観測者名漢字"},
                      {{"A", "1", "YAMADA", "山田"}});
    }
    void TearDown() override {
        forms::resetAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ravodev::resetForTests();
        Common::resetForTests();
    }
    static void setCommandLine(const std::string& path) {
        const std::string self = QCoreApplication::applicationFilePath().toStdString();
        const char* argv[] = {self.c_str(), path.c_str()};
        win::setCommandLine(2, argv);
    }
    Cells rows(const std::string& sql) const {
        dao::Workspace ws;
        dao::Database d = ws.OpenDatabase(db);
        dao::Recordset rs = d.OpenRecordset(sql, dao::dbOpenSnapshot);
        Cells out;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            std::vector<std::string> r;
            for (int i = 0; i < rs.Fields().Count(); ++i) r.push_back(vb::CStr(rs.Fields(i).Value()));
            out.push_back(r);
        }
        rs.Close();
        d.Close();
        return out;
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& m : prompter.messages()) out.push_back(m.text);
        return out;
    }
    void openMenu() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!forms::frmHensaMenu.exists() || !forms::frmHensaMenu->isVisible()) forms::frmHensaMenu->Show();
    }
    static int indexOf(ui::ListBox& l, const std::string& text) {
        for (int i = 0; i < l.ListCount(); ++i)
            if (l.List(i) == text) return i;
        return -1;
    }

    ravo::test::ProgramFolder pf;
    std::string db;
    ui::ScriptedPrompter prompter;
    ui::PrompterScope scope{prompter};
    int programEnds = 0;
};

TEST_F(Ravodev, MenuShowsOneWindowAtATime) {
    openMenu();
    EXPECT_EQ(forms::frmHensaMenu->Caption(), "偏差表データ作成");
    EXPECT_EQ(Start.DbPath, db);
    EXPECT_EQ(Start.CurJobId, "A");
    EXPECT_EQ(Start.CurTokyu, 1);

    forms::frmHensaMenu->CmdZensenOpen.click();
    ASSERT_TRUE(forms::frmZensen->isVisible());
    EXPECT_FALSE(forms::frmHensaMenu.exists() && forms::frmHensaMenu->isVisible());
    EXPECT_EQ(deviation::core::TableNames[2], "HensaZensenDet");
    EXPECT_EQ(forms::frmZensen->SSTab1.Tab(), 1);
    EXPECT_EQ(forms::frmZensen->LstDataKubun.ListCount(), 3);
    forms::frmZensen->close();  // the close box returns to the menu
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(forms::frmHensaMenu->isVisible());

    forms::frmHensaMenu->CmdKanoskuOpen.click();
    ASSERT_TRUE(forms::frmKansoku->isVisible());
    EXPECT_EQ(deviation::core::TableNames[2], "ComKansokushameiMst");
    EXPECT_EQ(forms::frmKansoku->lblList.Caption(), "観測者:  番号  観測者名      　  漢字");
    EXPECT_EQ(forms::frmKansoku->LstKansokushaBango1.ListCount(), 1);
    forms::frmKansoku->m0item0[2].trigger();
    ASSERT_TRUE(forms::frmHensaMenu->isVisible());
    EXPECT_EQ(programEnds, 0);
    forms::frmHensaMenu->Command2.click();
    EXPECT_EQ(programEnds, 1);
    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();
}

TEST_F(Ravodev, WholeLineReadsComputesSavesAndReopens) {
    openMenu();
    forms::frmHensaMenu->CmdZensenOpen.click();
    frmZensen& f = *forms::frmZensen;
    f.LstDataKubun.setListIndex(0);
    ASSERT_EQ(f.CmbJigyoBango1.ListCount(), 1);
    f.CmbJigyoBango1.setListIndex(0);
    ASSERT_EQ(f.CmbRosenBango1.ListCount(), 1);
    EXPECT_EQ(f.CmbRosenBango1.List(0), "R1");
    f.CmbRosenBango1.setListIndex(0);
    ASSERT_EQ(f.LstJISuiJunTen.ListCount(), 4);
    f.LstJISuiJunTen.setListIndex(0);
    f.LstItaruSuiJunTen.setListIndex(3);
    EXPECT_EQ(f.lblItaruSuiJunTen.Caption(), "D");
    f.CmdOpen.click();
    EXPECT_EQ(f.SSTab1.Tab(), 0);
    EXPECT_EQ(f.Grid1.tabIndex(), 1) << "the keyboard order follows the tab shown";
    EXPECT_EQ(f.Grid2.tabIndex(), 4);
    EXPECT_EQ(f.lblJigyoBango.Caption(), "P1");
    EXPECT_EQ(f.Grid1.TextMatrix(1, 2), "3.500");
    EXPECT_EQ(f.Grid3.TextMatrix(3, 2), "D");

    // Keys reach the remark only.
    f.Grid1.setRow(1);
    f.Grid1.setCol(0);
    int key = 'x';
    f.Grid1_KeyPress(key);
    EXPECT_EQ(f.Grid1.TextMatrix(1, 0), "A");
    f.Grid1.setCol(8);
    key = 'm';
    f.Grid1_KeyPress(key);
    f.CmdHensa.click();
    EXPECT_EQ(f.Grid2.TextMatrix(1, 6), "0.32");
    f.m0Item1[1].trigger();
    EXPECT_EQ(messages(), std::vector<std::string>{"保存しました"});
    EXPECT_EQ(rows("SELECT 事業番号, 距離, 備考 FROM HensaZensenDet"), (Cells{{"P1", "3.500", "m"}}));

    f.m0Item1[0].trigger();
    EXPECT_EQ(f.Grid1.TextMatrix(1, 0), "");
    f.CmbJigyoBango2.AddItem("P1");
    f.CmbJigyoBango2.setListIndex(0);
    f.CmdReOpen.click();
    EXPECT_EQ(f.Grid1.TextMatrix(1, 8), "m");
    EXPECT_EQ(f.Grid2.TextMatrix(1, 6), "0.32");
    EXPECT_EQ(f.lblDatakubun.Caption(), "0:1往復 本作業、検測、取付");
}

TEST_F(Ravodev, PerObserverChecksTheNumberSavesAndReopens) {
    openMenu();
    forms::frmHensaMenu->CmdKanoskuOpen.click();
    frmKansoku& f = *forms::frmKansoku;
    f.LstKansokushaBango1.setListIndex(0);
    EXPECT_EQ(f.lblKansokushaBunruiBango1.Caption(), "1");
    f.LstDataKubun.setListIndex(0);
    f.CmbJigyoBango1.setListIndex(0);
    f.CmbRosenBango1.setListIndex(0);
    ASSERT_EQ(f.LstJISuiJunTen.ListCount(), 4);
    f.LstJISuiJunTen.setListIndex(0);
    f.LstItaruSuiJunTen.setListIndex(indexOf(f.LstItaruSuiJunTen, "C"));
    f.txtNo.setText("12a");
    f.CmdOpen.click();
    EXPECT_EQ(messages(), std::vector<std::string>{"No.は数字を入力してください。"});
    EXPECT_EQ(f.Grid1.TextMatrix(1, 0), "");
    f.txtNo.setText("12");
    f.CmdOpen.click();
    EXPECT_EQ(f.SSTab1.Tab(), 0);
    EXPECT_EQ(f.Grid1.TextMatrix(3, 2), "D");
    EXPECT_EQ(f.lblNo.Caption(), "12");
    EXPECT_EQ(f.lblKikanFrom.Caption(), "2024/05/01");
    f.CmdHensa.click();
    EXPECT_EQ(f.Grid2.TextMatrix(1, 0), "3");
    f.m0item0[1].trigger();
    EXPECT_EQ(messages().back(), "保存しました");
    EXPECT_EQ(rows("SELECT 偏差表No, 処理区分 FROM HensaKansokuHead"), (Cells{{"12", "0"}}));

    f.m0item0[0].trigger();
    f.CmbJigyoBango2.AddItem("P1");
    f.CmbJigyoBango2.setListIndex(0);
    ASSERT_EQ(f.LstKansokushaBango2.ListCount(), 1);
    f.LstKansokushaBango2.setListIndex(0);
    f.LstKansokushaBango2_LostFocus();
    ASSERT_EQ(f.CmbHensahyouNo.ListCount(), 1);
    f.CmbHensahyouNo.setListIndex(0);
    f.CmdReOpen.click();
    EXPECT_EQ(f.Grid1.TextMatrix(3, 0), "3");
    EXPECT_EQ(f.Grid2.TextMatrix(1, 0), "3");
    EXPECT_EQ(f.lblKansokushaMei2.Caption(), "YAMADA");
}

TEST_F(Ravodev, UnopenableDatabaseIsReportedByTheLists) {
    setCommandLine(pf.dir() + "missing/RAVOBASE.mdb");
    openMenu();
    forms::frmHensaMenu->CmdZensenOpen.click();
    frmZensen& f = *forms::frmZensen;
    f.LstDataKubun.setListIndex(0);
    const auto ms = prompter.messages();
    ASSERT_FALSE(ms.empty());
    EXPECT_EQ(ms.back().title, "FcZenSetCmbJigyoBango");
    EXPECT_EQ(ms.back().icon, ui::vbCritical);
}

}  // namespace
