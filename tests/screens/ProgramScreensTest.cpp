// Every form of the programs started from the main menu, drawn offscreen as its constructor
// and its resize lay it out (no job loaded), one PNG file each: "<program>-<form>.png".

#include "Shots.h"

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
#include "reports/Reports.h"
#include "resultsfile/frmSeif.h"
#include "sheets/QualForm.h"
#include "sheets/SheetForms.h"
#include "trend/VariationForms.h"
#include "trend/fMain.h"
#include "trend/fPR.h"
#include "ui/Prompter.h"

#include <QApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the forms of many programs through two checks from one table: a drawing at the size the
// form comes up with, and a search for overlapping controls after enlarging. Each entry pairs a
// file name and an application title with a factory, and the parameterised suite builds a fresh
// form from it in every test. The book viewers' windows belong to a program object instead, so a
// plain test saves them. A last test compares the names from the table and the viewers with the
// pictures kept in the source tree.
struct ProgramForm {
    const char* screen;  // <program>-<form>
    const char* program;
    std::function<std::unique_ptr<ui::Form>()> make;
};

// F must derive from ui::Form and have a default constructor. Its type is lost here, and only the
// stored function still knows which class to build.
template <class F>
ProgramForm form(const char* screen, const char* program) {
    // The form is built when make() is called, not when the table is filled: a widget needs a
    // living QApplication, while the table is already read when the tests are registered.
    return ProgramForm{screen, program, [] { return std::unique_ptr<ui::Form>(new F()); }};
}

const std::vector<ProgramForm>& programForms() {
    // Filled at the first call and shared afterwards, so the suite and the check of committed
    // pictures see the same entries, and a form added here is covered by both.
    static const std::vector<ProgramForm> all = {
        form<fieldbook::fMain>("RAVOBOOK-fMain", "RAVOBOOK"),
        form<fieldbook::fEdit>("RAVOBOOK-fEdit", "RAVOBOOK"),
        form<fieldbook::fShubo>("RAVOBOOK-fShubo", "RAVOBOOK"),
        form<fieldbook::fShuboRead>("RAVOBOOK-fShuboRead", "RAVOBOOK"),
        form<fieldbook::fAutoSort>("RAVOBOOK-fAutoSort", "RAVOBOOK"),
        form<fieldbook::fText>("RAVOBOOK-fText", "RAVOBOOK"),
        form<fieldbook::fSuijyun>("RAVOBOOK-fSuijyun", "RAVOBOOK"),
        form<fieldbook::fHendo>("RAVOBOOK-fHendo", "RAVOBOOK"),
        form<ravocorr::SeikMenu>("RAVOCORR-SeikMenu", "RAVOCORR"),
        form<ravocorr::fSHsei>("RAVOCORR-fSHsei", "RAVOCORR"),
        form<ravocorr::fDHsei>("RAVOCORR-fDHsei", "RAVOCORR"),
        form<ravocorr::fHHsei>("RAVOCORR-fHHsei", "RAVOCORR"),
        form<ravocorr::fTHsei>("RAVOCORR-fTHsei", "RAVOCORR"),
        form<ravocorr::fHHksb>("RAVOCORR-fHHksb", "RAVOCORR"),
        form<ravodev::frmHensaMenu>("RAVODEV-frmHensaMenu", "RAVODEV"),
        form<ravodev::frmKansoku>("RAVODEV-frmKansoku", "RAVODEV"),
        form<ravodev::frmZensen>("RAVODEV-frmZensen", "RAVODEV"),
        form<ravotrend::fMain>("RAVOTREND-fMain", "RAVOTREND"),
        form<ravotrend::fPR>("RAVOTREND-fPR", "RAVOTREND"),
        form<ravotrend::frmHeoduGuraph>("RAVOTREND-frmHeoduGuraph", "RAVOTREND"),
        form<ravotrend::fHKsnb>("RAVOTREND-fHKsnb", "RAVOTREND"),
        form<reports::frmRAVOPRINT>("RAVOPRINT-frmRAVOPRINT", "RAVOPRINT"),
        form<reports::frmDaenHoseichiHyouPrint>("RAVOPRINT-frmDaenHoseichiHyouPrint", "RAVOPRINT"),
        form<reports::frmHendHoseichiHyouPrint>("RAVOPRINT-frmHendHoseichiHyouPrint", "RAVOPRINT"),
        form<reports::frmTiikiRosen>("RAVOPRINT-frmTiikiRosen", "RAVOPRINT"),
        form<reports::frmSeidoKanri>("RAVOPRINT-frmSeidoKanri", "RAVOPRINT"),
        form<reports::frmSyorityu>("RAVOPRINT-frmSyorityu", "RAVOPRINT"),
        form<ravofile::frmSeif>("RAVOFILE-frmSeif", "RAVOFILE"),
        form<ravosheet::frmMain>("RAVOSHEET-frmMain", "RAVOSHEET"),
        form<ravosheet::frmShubo>("RAVOSHEET-frmShubo", "RAVOSHEET"),
        form<ravosheet::frmSokuBessi>("RAVOSHEET-frmSokuBessi", "RAVOSHEET"),
        form<ravosheet::frmSeikaOmote>("RAVOSHEET-frmSeikaOmote", "RAVOSHEET"),
        form<ravosheet::frmSeikaUra>("RAVOSHEET-frmSeikaUra", "RAVOSHEET"),
        form<ravoqual::frmMain>("RAVOQUAL-frmMain", "RAVOQUAL"),
        form<ravoexport::frmCSV>("RAVOEXPORT-frmCSV", "RAVOEXPORT"),
        form<ravoprev::fZenaki>("RAVOPREV-fZenaki", "RAVOPREV"),
        form<ravosafe::frmBakUpRestore>("RAVOSAFE-frmBakUpRestore", "RAVOSAFE"),
    };
    return all;
}

class ProgramScreens : public ::testing::TestWithParam<ProgramForm> {
protected:
    // The title is shared by the whole process. Resetting it here, not at the end of a test body,
    // also covers a body left early by a failed ASSERT.
    void TearDown() override { ui::setAppTitle({}); }
};

TEST_P(ProgramScreens, Drawn) {
    const ProgramForm& p = GetParam();
    // The title is set before make(), so the form's constructor already runs under its own
    // program's title.
    ui::setAppTitle(p.program);
    const std::unique_ptr<ui::Form> f = p.make();
    // The qualified name picks QWidget's show even where a form class declares a show of its own.
    f->QWidget::show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    f->Form_Resize();
    // Besides writing the picture, saveScreen reports covered controls, so the size drawn here is
    // checked for overlaps too.
    ravo::test::saveScreen(*f, p.screen);
    f->hide();
}

// Enlarged to half again and to twice its designed size, a form keeps every control clear of
// the others: what follows a growing grid down moves with it.
TEST_P(ProgramScreens, EnlargedNoControlCoversAnother) {
    const ProgramForm& p = GetParam();
    ui::setAppTitle(p.program);
    const std::unique_ptr<ui::Form> f = p.make();
    f->QWidget::show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    // Taken once, before the loop, so both factors apply to the same base: 400x300 becomes 600x450
    // and then 800x600, not 1200x900.
    const QSize design = f->size();
    for (const double k : {1.5, 2.0}) {
        f->resize(design * k);
        // Pending events are handled before Form_Resize lays out the new size, and again after it,
        // so that the geometry read by coveredControls has settled.
        QApplication::processEvents();
        f->Form_Resize();
        QApplication::processEvents();
        const std::vector<std::string> covered = ravo::test::coveredControls(*f);
        // EXPECT lets the loop go on, so an overlap at 1.5 does not hide one at 2.0.
        EXPECT_TRUE(covered.empty()) << p.screen << " at " << k << ": " << ::testing::PrintToString(covered);
    }
    f->hide();
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramScreens, ::testing::ValuesIn(programForms()),
                         [](const ::testing::TestParamInfo<ProgramForm>& i) {
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter name, so "RAVOBOOK-fMain" becomes "RAVOBOOK_fMain". The
                             // names must also be unique: the program prefix keeps this fMain
                             // apart from "RAVOTREND_fMain".
                             std::string n = i.param.screen;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

// The field-book viewers' windows, for both collector models.
TEST(ViewerScreens, Drawn) {
    // The names are std::string from the start, so that name + "-" + form below joins strings
    // instead of adding pointers.
    for (const auto& [model, name] : {std::pair{&bookview::core::firstModel(), std::string("Tarvikview")},
                                      std::pair{&bookview::core::secondModel(), std::string("Morvikview")}}) {
        bookview::Program program(*model);
        // These are bare pointers taken with get(), valid only while program lives. The second
        // text becomes part of the file name and need not match the member, as with dataSave and
        // "TDataPick".
        const std::vector<std::pair<ui::Form*, std::string>> windows = {
            {program.fileSelect.get(), "TFileSelect"}, {program.dataSelect.get(), "TDataSelect"},
            {program.preview1.get(), "TPreView"},      {program.dataEdit.get(), "TDataEdit"},
            {program.dataSave.get(), "TDataPick"},     {program.delFile.get(), "TDelFile"},
            {program.errDlg1.get(), "TErrDlg1"},       {program.errDlg2.get(), "TErrDlg2"}};
        for (const auto& [w, form] : windows) {
            // saveScreen takes a reference, so a null window has to stop the test before it is
            // dereferenced.
            ASSERT_NE(w, nullptr) << form;
            ravo::test::saveScreen(*w, name + "-" + form);
            // saveScreen leaves the window shown. Hiding it keeps one viewer window from staying
            // up while the next is drawn.
            w->hide();
        }
    }
    // The TearDown of ProgramScreens does not run for this suite, so the title is put back here.
    ui::setAppTitle({});
}

// Every screen of the programs has a committed copy under docs/screens.
TEST(ViewerScreens, EveryProgramScreenIsCommitted) {
    std::vector<std::string> names;
    for (const ProgramForm& p : programForms()) names.push_back(p.screen);
    // Two viewers with eight windows each add 16 names, such as "Tarvikview-TFileSelect". They
    // repeat the texts used in ViewerScreens.Drawn, so a window added or renamed there must be
    // changed here as well.
    for (const char* viewer : {"Tarvikview", "Morvikview"})
        for (const char* form :
             {"TFileSelect", "TDataSelect", "TPreView", "TDataEdit", "TDataPick", "TDelFile", "TErrDlg1", "TErrDlg2"})
            names.push_back(std::string(viewer) + "-" + form);
    // Only the presence of each file in the source tree is tested, not its content or what this
    // run has drawn. EXPECT names every missing picture in one run.
    for (const std::string& name : names)
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral(RAVO_SOURCE_DIR "/docs/screens/") + QString::fromStdString(name) +
                                      ".png"))
            << name << ": run scripts/screens.sh and commit docs/screens";
}

}  // namespace
