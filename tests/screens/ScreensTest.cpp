// Screens of every form of the main frame and the receiver, drawn offscreen as the operator
// sees them: the programs' fonts and Japanese standard texts, a few records entered. Each
// screen is saved as a PNG file with its window title drawn above it, into the folder named
// by RAVO_SCREENS_DIR (scripts/screens.sh: docs/screens of the source tree), else into
// screens/ of the build folder.

#include "mainframe/MainframeFixture.h"

#include "mainframe/masters/Masters.h"
#include "mainframe/masters/frmCommentDg.h"
#include "mainframe/masters/frmSubComDg.h"
#include "receiver/RavorecvApp.h"
#include "receiver/RavorecvDlg.h"
#include "support/ModalCatcher.h"
#include "Shots.h"
#include "ui/Application.h"
#include "ui/Units.h"

#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <set>

extern bool g_translationsLoaded;

using mainframe::forms::frmJobSelect;
using mainframe::forms::frmMainFrm;

namespace {

// Every screen the run saves; each must also be committed under docs/screens.
const std::set<std::string> kScreens = {
    "frmSyorityu",
    "frmJobSelect",
    "frmJobCatalog",
    "frmMainFrm",
    "frmMainFrm-start-failure-1",
    "frmMainFrm-start-failure-2",
    "frmComment-routes",
    "frmComment-observers",
    "frmComment-instruments",
    "frmComment-rods",
    "frmCommentDg",
    "frmSubComRosenDg",
    "frmSubComKskDg",
    "frmSubComKikDg",
    "frmSubComHskDg",
    "CRavorecvDlg",
    "CRavorecvDlg-file",
    "CRavorecvDlg-no-display",
};

void save(QWidget& w, const std::string& name) {
    ASSERT_TRUE(kScreens.count(name)) << name << " is not in the list of screens";
    ravo::test::saveScreen(w, name);
}

// The programs' look: the dialog face and the fixed-width face resolve to the IPA fonts,
// Japanese glyphs come from them, and Qt's standard texts are Japanese.
TEST(JapaneseDesktop, FontsAndStandardTextsAreJapanese) {
    EXPECT_TRUE(g_translationsLoaded);
    const QFont app = QApplication::font();
    EXPECT_EQ(QFontInfo(app).family(), QStringLiteral("IPAPGothic"));
    EXPECT_DOUBLE_EQ(app.pointSizeF(), 9.0);
    EXPECT_EQ(QFontInfo(ui::fixedFont(app)).family(), QStringLiteral("IPAGothic"));
    for (const QString& text : {QStringLiteral("手簿データ取込"), QStringLiteral("ｷｬﾝｾﾙ")})
        for (QChar c : text) EXPECT_TRUE(QFontMetrics(app).inFont(c)) << text.toStdString();
    for (const char* english : {"Look in:", "File &name:", "Files of type:", "&Open"}) {
        const QString shown = QCoreApplication::translate("QFileDialog", english);
        EXPECT_NE(shown, QString::fromLatin1(english)) << english;
    }
    EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

// Every screen the run saves has a committed copy, so that the README shows every form.
TEST(JapaneseDesktop, EveryScreenIsCommitted) {
    for (const std::string& name : kScreens)
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral(RAVO_SOURCE_DIR "/docs/screens/") + QString::fromStdString(name) +
                                      ".png"))
            << name << ": run scripts/screens.sh and commit docs/screens";
}

class Screens : public MainframeFixture {
protected:
    void SetUp() override {
        MainframeFixture::SetUp();
        ui::setAppTitle("RAVOHOME");
    }
    void TearDown() override {
        ui::setAppTitle({});
        ui::setPrompter(&prompter);
        masters::forms::frmComment.reset();
        masters::forms::frmJobCatalog.reset();
        MainframeFixture::TearDown();
    }
    // Shows a modal call-up dialog as a window with its first entry chosen, saves it and
    // confirms the choice.
    template <class Dialog>
    void onDialog(const std::string& name, ui::ComboBox Dialog::*list) {
        prompter.onModal(name, [name, list](QWidget* w) {
            auto& d = *static_cast<Dialog*>(w);
            if ((d.*list).ListCount() > 0) (d.*list).setListIndex(0);
            save(d, name);
            d.cmdOkBtn.click();
        });
    }
};

TEST_F(Screens, MainFrame) {
    masters::installHooks();
    Common::AppDir = pf->dir();
    Common::DbPath = pf->masterPath();

    {
        mainframe::frmSyorityu notice;
        notice.Show();
        save(notice, "frmSyorityu");
        notice.Unload();
    }

    pf->writeJobData({"A,ｶﾝｿｸﾁｸ,関東地区水準測量,1", "B,ﾄｳｶｲ,東海地区地盤沈下,2"});
    pf->addJob('A');
    frmJobSelect->Show();
    frmJobSelect->cmbDisp.setListIndex(1);
    save(*frmJobSelect, "frmJobSelect");

    frmJobSelect->cmdJobIds.click();
    ASSERT_TRUE(masters::forms::frmJobCatalog.exists());
    save(*masters::forms::frmJobCatalog, "frmJobCatalog");
    masters::forms::frmJobCatalog->cmdBack.click();
    QApplication::processEvents();
    if (!frmJobSelect->isVisible()) frmJobSelect->Show();
    frmJobSelect->cmbDisp.setListIndex(1);

    frmJobSelect->cmdOk.click();
    ASSERT_TRUE(frmMainFrm.exists());
    save(*frmMainFrm, "frmMainFrm");

    // A program that cannot be started: the real boxes, one after the other.
    {
        int n = 0;
        ui::setPrompter(nullptr);
        ravo::test::ModalCatcher catcher([&n](QDialog* d) { save(*d, "frmMainFrm-start-failure-" + std::to_string(++n)); });
        frmMainFrm->cmdKanri.click();
        ui::setPrompter(&prompter);
        EXPECT_EQ(n, 2);
    }

    // The comment masters with one record of each kind.
    frmMainFrm->cmdComment.click();
    ASSERT_TRUE(masters::forms::frmComment.exists());
    masters::frmComment& c = *masters::forms::frmComment;
    c.cmb等級名.setListIndex(0);
    c.cmb事業番号B.setListIndex(3);
    c.txt事業番号C.setText("30");
    c.cmb事業番号D.setText("1 改測");
    c.cmb事業番号E.setText("23 関東");
    c.txt事業番号F.setText("1");
    c.cmdJigyoSet.click();
    c.SSTab1.setTab(0);
    c.txt基本路線番号.setText("0012");
    c.txt枝番.setText("00");
    c.cmdNextBtn1.click();
    c.SSTab1.setTab(1);
    c.txt観測者名.setText("YAMADA TARO");
    c.txt観測者名漢字.setText("山田　太郎");
    c.cmdNextBtn2.click();
    c.SSTab1.setTab(2);
    c.txt使用機械名.setText("DL-101C");
    c.txt使用機械番号.setText("700123");
    c.cmdNextBtn3.click();
    c.SSTab1.setTab(3);
    c.txt使用標尺名.setText("BIS30");
    c.txtA標尺番号.setText("1001");
    c.txtB標尺番号.setText("1002");
    c.txt膨張係数.setText("1.0");
    c.txt膨張べき数.setText("6");
    c.txt膨張定数.setText("0");
    c.cmdNextBtn4.click();

    // Each master's call-up dialog brings its record back into its tab.
    const struct {
        int tab;
        const char* dialog;
        ui::CommandButton masters::frmComment::*call;
        const char* screen;
    } tabs[] = {
        {0, "frmSubComRosenDg", &masters::frmComment::cmdCallBtn1, "frmComment-routes"},
        {1, "frmSubComKskDg", &masters::frmComment::cmdCallBtn2, "frmComment-observers"},
        {2, "frmSubComKikDg", &masters::frmComment::cmdCallBtn3, "frmComment-instruments"},
        {3, "frmSubComHskDg", &masters::frmComment::cmdCallBtn4, "frmComment-rods"},
    };
    for (const auto& t : tabs) {
        c.SSTab1.setTab(t.tab);
        onDialog(t.dialog, &masters::frmSubComDg::cmbCode);
        (c.*(t.call)).click();
        save(c, t.screen);
    }

    c.optHensyu.setValue(true);
    onDialog(std::string("frmCommentDg"), &masters::frmCommentDg::cmb事業番号);
    c.cmdCallBtn.click();
    c.cmdCloseBtn.click();
}

TEST_F(Screens, Receiver) {
    const QString work = QStringLiteral(RAVO_BINARY_DIR "/screens-work/RAVORECV");
    QDir(work).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(work));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work));
    QFile com(QDir(work).filePath("Com_Data.tmp"));
    ASSERT_TRUE(com.open(QIODevice::WriteOnly));
    com.write("1");
    com.close();

    {
        ravorecv::CRavorecvDlg dlg;
        save(dlg, "CRavorecvDlg");
        // The file choice of a transfer from a memory stick: Qt's file dialog in Japanese.
        ui::setPrompter(nullptr);
        int n = 0;
        ravo::test::ModalCatcher catcher([&n](QDialog* d) {
            ++n;
            save(*d, "CRavorecvDlg-file");
            // Every place of the side bar whole in the dialog face ("コンピュータ").
            auto* side = d->findChild<QListView*>(QStringLiteral("sidebar"));
            ASSERT_NE(side, nullptr);
            EXPECT_GT(side->model()->rowCount(), 0);
            EXPECT_GE(side->viewport()->width(), side->sizeHintForColumn(0));
        });
        dlg.btnUsbMemory->click();
        ui::setPrompter(&prompter);
        EXPECT_EQ(n, 1);
    }
    {
        // No display program in the folder: the receiver says so and ends.
        ravorecv::CRavorecvDlg dlg;
        dlg.startKestrum = [] { return ravorecv::startKestrum(); };
        dlg.show();
        ui::setPrompter(nullptr);
        int n = 0;
        ravo::test::ModalCatcher catcher([&n](QDialog* d) {
            ++n;
            save(*d, "CRavorecvDlg-no-display");
        });
        dlg.btnCom->click();
        ui::setPrompter(&prompter);
        EXPECT_EQ(n, 1);
    }
    QDir::setCurrent(before);
}

}  // namespace
