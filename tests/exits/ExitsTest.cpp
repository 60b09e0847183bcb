// Each program started on a job ends through each of its exit controls (a menu's 終了, a
// 戻る or 終了 button, the close box of its start form): the program's main loop returns,
// so the process ends and the main menu that waits for it comes back.

#include "support/JobProgram.h"

#include "backup/frmBakUpRestore.h"
#include "corr/Forms.h"
#include "deviation/Forms.h"
#include "fieldbook/Forms.h"
#include "hdfile/fZenaki.h"
#include "hdfile/frmCSV.h"
#include "reports/Reports.h"
#include "resultsfile/frmSeif.h"
#include "sheets/QualForm.h"
#include "sheets/SheetForms.h"
#include "trend/Program.h"
#include "trend/fMain.h"
#include "ui/Form.h"

#include <QApplication>
#include <QTimer>

#include <functional>

namespace {

// Exit code of a loop that did not end by itself.
constexpr int kHung = 99;

struct ExitCase {
    const char* name;
    std::function<bool()> start;      // the program's start; false when it did not start
    std::function<ui::Form&()> form;  // the start form
    std::function<void()> leave;      // the exit control used
};


class ProgramExit : public ravo::test::JobProgramTest, public ::testing::WithParamInterface<ExitCase> {
protected:
    void TearDown() override {
        for (ui::Form* f : ui::Forms()) f->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Common::resetForTests();
    }
};

TEST_P(ProgramExit, ProgramEnds) {
    const ExitCase& c = GetParam();
    startOnJobA("A,1");
    // An explicit end of the program leaves the loop as the process would end.
    Common::setProgramEnd([this] {
        ++programEnds;
        QCoreApplication::exit(0);
    });
    ASSERT_TRUE(c.start()) << c.name;
    ASSERT_TRUE(c.form().isVisible()) << c.name;
    QTimer::singleShot(0, qApp, c.leave);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(kHung); });
    guard.start(10000);
    EXPECT_EQ(ui::exec(), 0) << c.name << ": the program stays after its exit";
    EXPECT_TRUE(programEnds > 0 || ui::Forms().empty()) << c.name;
    for (ui::Form* f : ui::Forms()) EXPECT_FALSE(f->isVisible()) << c.name << ": " << f->objectName().toStdString();
}

template <class F>
ExitCase menuCase(const char* name, std::function<bool()> start, ui::FormRef<F>& ref, std::function<void(F&)> leave) {
    return ExitCase{name, std::move(start), [&ref]() -> ui::Form& { return *ref; },
                    [&ref, leave] { leave(*ref); }};
}

template <class F>
ExitCase closeBoxCase(const char* name, std::function<bool()> start, ui::FormRef<F>& ref) {
    return ExitCase{name, std::move(start), [&ref]() -> ui::Form& { return *ref; }, [&ref] { ref->close(); }};
}

bool startBook() { return fieldbook::Main(); }
bool startCorr() {
    ravocorr::resetForTests();  // the single-instance lock of an earlier case
    return ravocorr::Main();
}
bool startDev() {
    ravodev::resetForTests();  // the single-instance lock of an earlier case
    return ravodev::Main();
}
bool startTrend() {
    ravotrend::resetForTests();  // the single-instance lock of an earlier case
    return ravotrend::Main();
}
bool startPrint() {
    reports::resetForTests();
    reports::Main();
    return reports::forms::frmRAVOPRINT.exists() && reports::forms::frmRAVOPRINT->Loaded();
}
bool startFile() {
    ravofile::Main();
    return ravofile::forms::frmSeif.exists() && ravofile::forms::frmSeif->Loaded();
}
bool startSheet() {
    ravosheet::resetForTests();  // the single-instance lock of an earlier case
    return ravosheet::Main();
}
bool startQual() {
    ravoqual::Main();
    return ravoqual::forms::frmMain.exists() && ravoqual::forms::frmMain->Loaded();
}
bool startExport() {
    ravoexport::resetForTests();  // the single-instance lock of an earlier case
    return ravoexport::Main();
}
bool startPrev() {
    ravoprev::resetForTests();  // the single-instance lock of an earlier case
    return ravoprev::Main();
}
bool startSafe() {
    ravosafe::resetForTests();  // the single-instance lock of an earlier case
    return ravosafe::Main();
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramExit,
    ::testing::Values(
        menuCase<fieldbook::fMain>("RAVOBOOK_Back", startBook, fieldbook::forms::fMain,
                                   [](auto& f) { f.Command1[5]->click(); }),
        closeBoxCase("RAVOBOOK_CloseBox", startBook, fieldbook::forms::fMain),
        menuCase<ravocorr::SeikMenu>("RAVOCORR_Back", startCorr, ravocorr::forms::SeikMenu,
                                     [](auto& f) { f.Command3.click(); }),
        closeBoxCase("RAVOCORR_CloseBox", startCorr, ravocorr::forms::SeikMenu),
        menuCase<ravodev::frmHensaMenu>("RAVODEV_Back", startDev, ravodev::forms::frmHensaMenu,
                                        [](auto& f) { f.Command2.click(); }),
        closeBoxCase("RAVODEV_CloseBox", startDev, ravodev::forms::frmHensaMenu),
        menuCase<ravotrend::fMain>("RAVOTREND_Back", startTrend, ravotrend::forms::fMain,
                                   [](auto& f) { f.Command1[3].click(); }),
        closeBoxCase("RAVOTREND_CloseBox", startTrend, ravotrend::forms::fMain),
        menuCase<reports::frmRAVOPRINT>("RAVOPRINT_Back", startPrint, reports::forms::frmRAVOPRINT,
                                        [](auto& f) { f.MainFrmCmdEnd.click(); }),
        closeBoxCase("RAVOPRINT_CloseBox", startPrint, reports::forms::frmRAVOPRINT),
        menuCase<ravofile::frmSeif>("RAVOFILE_MenuExit", startFile, ravofile::forms::frmSeif,
                                    [](auto& f) { f.mitem[0].trigger(); }),
        closeBoxCase("RAVOFILE_CloseBox", startFile, ravofile::forms::frmSeif),
        menuCase<ravosheet::frmMain>("RAVOSHEET_Back", startSheet, ravosheet::forms::frmMain,
                                     [](auto& f) { f.Command1[4].click(); }),
        closeBoxCase("RAVOSHEET_CloseBox", startSheet, ravosheet::forms::frmMain),
        menuCase<ravoqual::frmMain>("RAVOQUAL_MenuExit", startQual, ravoqual::forms::frmMain,
                                    [](auto& f) { f.mItem1.trigger(); }),
        closeBoxCase("RAVOQUAL_CloseBox", startQual, ravoqual::forms::frmMain),
        menuCase<ravoexport::frmCSV>("RAVOEXPORT_MenuExit", startExport, ravoexport::forms::frmCSV,
                                     [](auto& f) { f.m1item[2].trigger(); }),
        closeBoxCase("RAVOEXPORT_CloseBox", startExport, ravoexport::forms::frmCSV),
        menuCase<ravoprev::fZenaki>("RAVOPREV_MenuExit", startPrev, ravoprev::forms::fZenaki,
                                    [](auto& f) { f.m1item[2].trigger(); }),
        closeBoxCase("RAVOPREV_CloseBox", startPrev, ravoprev::forms::fZenaki),
        menuCase<ravosafe::frmBakUpRestore>("RAVOSAFE_MenuExit", startSafe, ravosafe::forms::frmBakUpRestore,
                                            [](auto& f) { f.m1item1.trigger(); }),
        closeBoxCase("RAVOSAFE_CloseBox", startSafe, ravosafe::forms::frmBakUpRestore)),
    [](const ::testing::TestParamInfo<ExitCase>& i) { return std::string(i.param.name); });

}  // namespace
