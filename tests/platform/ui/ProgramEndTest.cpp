// The program's end: ui::exec returns once the last loaded form is gone, however it went,
// and not while a next form is about to be shown or a modal loop is still up.

#include "ui/ScriptedPrompter.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace ui;

namespace {

// Exit code of the loop when the program did not end by itself.
constexpr int kHung = 99;

class frmOnly : public Form {
public:
    frmOnly() : Form("frmOnly") {
        cmdEnd.Click = [this] { Unload(); };
        cmdEnd.Move(120, 120, 1200, 420);
    }
    CommandButton cmdEnd{this, "終了"};
};

struct ProgramEnd : ::testing::Test {
    ScriptedPrompter sp;
    PrompterScope scope{sp};
    // Runs the program's loop with `action` as its first event and a guard that stops a
    // loop that does not end by itself.
    int run(const std::function<void()>& action) {
        QTimer::singleShot(0, qApp, action);
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(kHung); });
        guard.start(5000);
        return ui::exec();
    }
};

struct LastFormCase {
    const char* name;
    std::function<void(frmOnly&)> leave;
};

class LastFormGoes : public ProgramEnd, public ::testing::WithParamInterface<LastFormCase> {};

TEST_P(LastFormGoes, ExecReturns) {
    frmOnly f;
    f.Show();
    EXPECT_EQ(run([&f] { GetParam().leave(f); }), 0);
    EXPECT_FALSE(f.Loaded());
    EXPECT_TRUE(Forms().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LastFormGoes,
    ::testing::Values(LastFormCase{"UnloadInCode", [](frmOnly& f) { f.Unload(); }},
                      LastFormCase{"ExitButton", [](frmOnly& f) { f.cmdEnd.click(); }},
                      LastFormCase{"CloseBox", [](frmOnly& f) { f.close(); }},
                      LastFormCase{"UnloadWhileHidden",
                                   [](frmOnly& f) {
                                       f.Hide();
                                       f.Unload();
                                   }}),
    [](const ::testing::TestParamInfo<LastFormCase>& i) { return std::string(i.param.name); });

TEST_F(ProgramEnd, ExecReturnsAtOnceWithoutForms) {
    EXPECT_EQ(ui::exec(), 0);
}

// "Unload Me" followed by the next form's Show keeps the program; hiding the only form
// keeps it too; the next form's unload ends it.
TEST_F(ProgramEnd, NextFormShownAfterUnloadAndHiddenFormsKeepTheProgram) {
    frmOnly first;
    frmOnly second;
    first.Show();
    bool stillRunning = false;
    const int code = run([&] {
        first.Unload();
        second.Show();
        second.Hide();
        QTimer::singleShot(100, qApp, [&] {
            stillRunning = true;
            second.Unload();
        });
    });
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(code, 0);
}

// The last form unloaded while a modal loop runs: that loop ends by its own code, the
// program only afterwards.
TEST_F(ProgramEnd, ModalLoopFinishesBeforeTheProgramEnds) {
    frmOnly f;
    f.Show();
    int inner = -1;
    const int code = run([&] {
        QEventLoop modal;
        f.Unload();
        QTimer::singleShot(150, &modal, [&modal] { modal.exit(7); });
        inner = modal.exec();
    });
    EXPECT_EQ(inner, 7);
    EXPECT_EQ(code, 0);
}

// A form that refuses its unload keeps the program.
TEST_F(ProgramEnd, RefusedUnloadKeepsTheProgram) {
    struct frmKeep : frmOnly {
        void Form_QueryUnload(int& Cancel, int) override { Cancel = refuse ? 1 : 0; }
        bool refuse = true;
    } f;
    f.Show();
    bool stillRunning = false;
    const int code = run([&] {
        f.close();
        QTimer::singleShot(100, qApp, [&] {
            stillRunning = f.Loaded();
            f.refuse = false;
            f.cmdEnd.click();
        });
    });
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(code, 0);
}

}  // namespace
