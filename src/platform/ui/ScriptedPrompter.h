#pragma once
// A prompter for tests: records every message box, input box, file dialog, print and
// printer set-up dialog and modal show in order, and answers from queues the test
// fills. Without a queued answer a message box gets its default button, an input box
// its default text, a file or print dialog is cancelled, a printer set-up keeps the
// printer and a modal form returns at once. In strict mode a prompt without a
// queued answer (or a modal show without a handler) throws ScriptedPrompter::Unexpected.

#include "Prompter.h"

#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace ui {

struct PromptRecord {
    enum Kind { MsgBox, InputBox, FileDialog, ShowModal, PrintDialog, PrinterSetup };
    Kind kind = MsgBox;
    std::string text;        // prompt; for a modal show the form's object name
    std::string title;       // title; for a modal show the form's caption
    int buttons = 0;         // button set of a message box (0..5)
    int icon = 0;            // vbCritical, vbQuestion, vbExclamation, vbInformation or 0
    int defaultButton = 1;   // 1, 2 or 3
    int style = 0;           // the whole style value as given
    std::string defaultText; // input box default
    FileDialogRequest file;  // file dialog request
    PrintDialogRequest print;  // print dialog request; for a printer set-up its printer
    int answer = 0;          // message box answer given
};

class ScriptedPrompter : public Prompter {
public:
    class Unexpected : public std::logic_error {
    public:
        using std::logic_error::logic_error;
    };

    // Answers used in order, one queue per kind.
    void answerMsgBox(int result) { msgAnswers_.push_back(result); }
    void answerInputBox(std::string text) { inputAnswers_.push_back(std::move(text)); }
    void answerFileDialog(std::optional<std::string> path) { fileAnswers_.push_back(std::move(path)); }
    // A print dialog's choice, or nothing for Cancel. Unanswered, the dialog is cancelled.
    void answerPrintDialog(std::optional<PrintDialogAnswer> a) { printAnswers_.push_back(std::move(a)); }
    // The printer a printer set-up dialog leaves chosen. Unanswered, the printer stays.
    void answerPrinterSetup(std::string printer) { setupAnswers_.push_back(std::move(printer)); }
    // Runs `handler` instead of a modal loop when the form with this object name is shown
    // modally. The handler drives the form (clicks, typing) and usually unloads or hides it.
    void onModal(const std::string& formName, std::function<void(QWidget*)> handler) {
        modalHandlers_[formName] = std::move(handler);
    }
    void setStrict(bool strict) { strict_ = strict; }

    const std::vector<PromptRecord>& calls() const { return calls_; }
    // The message box records alone.
    std::vector<PromptRecord> messages() const;
    // Text of the last message box, or "" when there was none.
    std::string lastMessage() const;
    bool unansweredLeft() const {
        return !msgAnswers_.empty() || !inputAnswers_.empty() || !fileAnswers_.empty() ||
               !printAnswers_.empty() || !setupAnswers_.empty();
    }
    void clear();

    // The answer a message box gives when its default button is accepted.
    static int defaultAnswer(int style);

    int msgBox(const std::string& prompt, int buttons, const std::string& title) override;
    std::string inputBox(const std::string& prompt, const std::string& title,
                         const std::string& defaultText) override;
    std::optional<std::string> fileDialog(const FileDialogRequest& request) override;
    void showModal(QWidget* form, const std::function<void()>& show) override;
    std::optional<PrintDialogAnswer> printDialog(const PrintDialogRequest& request) override;
    std::string printerSetup(const std::string& printer) override;

private:
    bool strict_ = false;
    std::vector<PromptRecord> calls_;
    std::deque<int> msgAnswers_;
    std::deque<std::string> inputAnswers_;
    std::deque<std::optional<std::string>> fileAnswers_;
    std::deque<std::optional<PrintDialogAnswer>> printAnswers_;
    std::deque<std::string> setupAnswers_;
    std::map<std::string, std::function<void(QWidget*)>> modalHandlers_;
};

// Installs a prompter for the lifetime of this object and restores the previous one.
class PrompterScope {
public:
    explicit PrompterScope(Prompter& p);
    ~PrompterScope();
    PrompterScope(const PrompterScope&) = delete;
    PrompterScope& operator=(const PrompterScope&) = delete;

private:
    Prompter* previous_;
};

}  // namespace ui
