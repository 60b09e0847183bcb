// The mouse pointer and the tab order of forms, and the messages of Common shown through
// the prompter.

#include "shared/Common.h"

#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/Prompter.h"
#include "ui/Units.h"
#include "vb/Utf8Path.h"

#include <QTabWidget>
#include <QTableView>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

namespace Common {

namespace {

// Turns the tab stop off through the control's own property, so that turning it on
// again later restores the control's focus behaviour.
template <class W>
bool clearTabStopAs(QWidget* w) {
    auto* control = dynamic_cast<ui::Control<W>*>(w);
    if (!control) return false;
    control->setTabStop(false);
    return true;
}

int showThroughPrompter(const std::string& prompt, int style, const std::string& title) {
    return ui::MsgBox(prompt, style, title);
}

// The current job that ReadCurrentJobAhead read, for the form's next load.
bool g_jobReadAhead = false;

// Answers every question as its first button, without showing it, and notes that one was asked.
class HeldQuestions : public ui::Prompter {
public:
    bool asked = false;
    int msgBox(const std::string& /*prompt*/, int buttons, const std::string& /*title*/) override {
        asked = true;
        return ui::msgBoxButtons(buttons).front();
    }
    std::string inputBox(const std::string&, const std::string&, const std::string&) override {
        asked = true;
        return {};
    }
    std::optional<std::string> fileDialog(const ui::FileDialogRequest&) override {
        asked = true;
        return std::nullopt;
    }
    void showModal(QWidget*, const std::function<void()>&) override { asked = true; }
};

}  // namespace

namespace detail {

int routeMessagesToPrompter() {
    setMessageShower(&showThroughPrompter);
    return 1;
}

}  // namespace detail

void ReadCurrentJobAhead() {
    g_jobReadAhead = false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(vb::utf8Path(ProgramFolder() + "/JobSel.txt"), ec)) return;
    const std::string dbPath = DbPath, appDir = AppDir, jobId = CurJobId;
    const auto grade = CurTokyu;
    HeldQuestions held;
    ui::Prompter* before = ui::installedPrompter();
    ui::setPrompter(&held);
    bool found = false;
    try {
        DbPath = GetCommandLine();
        found = ReadCurrentJob();
    } catch (...) {
        found = false;
    }
    ui::setPrompter(before);
    if (found && !held.asked) {
        g_jobReadAhead = true;
        return;
    }
    // The load reads it again, and tells what is wrong, as it does without this.
    DbPath = dbPath;
    AppDir = appDir;
    CurJobId = jobId;
    CurTokyu = grade;
}

bool TakeCurrentJobReadAhead() { return std::exchange(g_jobReadAhead, false); }

bool CurrentJobReadAhead() { return g_jobReadAhead; }

void SetMousePointer(std::int16_t code) {
    ui::setMousePointer(code);
}

bool FcClearTabStop(ui::Form& form) {
    for (QWidget* control : form.Controls()) {
        const bool done = clearTabStopAs<QLineEdit>(control) || clearTabStopAs<QComboBox>(control) ||
                          clearTabStopAs<QListWidget>(control) || clearTabStopAs<QRadioButton>(control) ||
                          clearTabStopAs<QCheckBox>(control) || clearTabStopAs<QPushButton>(control) ||
                          clearTabStopAs<QTableView>(control) || clearTabStopAs<QTabWidget>(control);
        // Any other control that takes the focus leaves the tab order but keeps taking it
        // by click; labels and frames take no focus and have no tab stop to clear.
        if (!done && control->focusPolicy() != Qt::NoFocus) control->setFocusPolicy(Qt::ClickFocus);
    }
    return true;
}

int IconStyle(Icon icon) {
    switch (icon) {
    case Icon::Critical: return ui::vbCritical;
    case Icon::Exclamation: return ui::vbExclamation;
    case Icon::Information: return ui::vbInformation;
    case Icon::Question: return ui::vbQuestion;
    case Icon::None: break;
    }
    return ui::vbOKOnly;
}

void ShowNotice(const Message& notice) { ui::MsgBox(notice.text, IconStyle(notice.icon), notice.title); }

void ShowNotices(const Messages& notices) {
    for (const Message& n : notices) ShowNotice(n);
}

}  // namespace Common
