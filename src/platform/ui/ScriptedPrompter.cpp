/*
 * Answers dialog calls from test data instead of showing windows. Each call builds a PromptRecord,
 * adds it to calls_ and takes its result from the front of the queue for its kind, or from the
 * handler map for a modal form. With nothing prepared, strict_ decides between an exception and a
 * fixed fallback. PrompterScope at the end puts such a prompter in place and must be destroyed in
 * reverse order of creation when scopes nest.
 */
#include "ScriptedPrompter.h"

#include <QWidget>

namespace ui {

int ScriptedPrompter::defaultAnswer(int style) {
    // The default button counts from 1 and the list from 0, so default button 2 reads entry 1. The
    // index holds only while that number lies within the style's button set.
    return msgBoxButtons(style)[static_cast<size_t>(msgBoxDefaultButton(style) - 1)];
}

std::vector<PromptRecord> ScriptedPrompter::messages() const {
    std::vector<PromptRecord> out;
    for (const auto& c : calls_)
        if (c.kind == PromptRecord::MsgBox) out.push_back(c);
    return out;
}

std::string ScriptedPrompter::lastMessage() const {
    // Searches from the newest record back, so the first message box met is the last one shown.
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
        if (it->kind == PromptRecord::MsgBox) return it->text;
    return {};
}

void ScriptedPrompter::clear() {
    // Records, queued answers and modal handlers go; strict_ keeps its setting.
    calls_.clear();
    msgAnswers_.clear();
    inputAnswers_.clear();
    fileAnswers_.clear();
    printAnswers_.clear();
    setupAnswers_.clear();
    modalHandlers_.clear();
}

int ScriptedPrompter::msgBox(const std::string& prompt, int style, const std::string& title) {
    PromptRecord r;
    r.kind = PromptRecord::MsgBox;
    r.text = prompt;
    r.title = title;
    r.style = style;
    // The button set sits in the low three bits: style 36 (32 + 4) gives 4.
    r.buttons = style & 7;
    r.icon = msgBoxIcon(style);
    r.defaultButton = msgBoxDefaultButton(style);
    if (!msgAnswers_.empty()) {
        r.answer = msgAnswers_.front();
        msgAnswers_.pop_front();
    } else if (strict_) {
        // The throw skips the push at the end, so the record is stored here and calls() still
        // shows the refused prompt, with answer 0.
        calls_.push_back(r);
        throw Unexpected("unexpected message box: \"" + prompt + "\" (title \"" + title + "\")");
    } else {
        r.answer = defaultAnswer(style);
    }
    // Stored after the answer is chosen, because the list holds a copy and the answer must be in
    // it.
    calls_.push_back(r);
    return r.answer;
}

std::string ScriptedPrompter::inputBox(const std::string& prompt, const std::string& title,
                                       const std::string& defaultText) {
    PromptRecord r;
    r.kind = PromptRecord::InputBox;
    r.text = prompt;
    r.title = title;
    r.defaultText = defaultText;
    // Stored before the outcome is known, so a strict failure leaves its record too.
    calls_.push_back(r);
    if (!inputAnswers_.empty()) {
        std::string a = inputAnswers_.front();
        inputAnswers_.pop_front();
        return a;
    }
    if (strict_) throw Unexpected("unexpected input box: \"" + prompt + "\"");
    return defaultText;
}

std::optional<std::string> ScriptedPrompter::fileDialog(const FileDialogRequest& request) {
    PromptRecord r;
    r.kind = PromptRecord::FileDialog;
    r.text = request.title;
    r.title = request.title;
    r.file = request;
    calls_.push_back(r);
    if (!fileAnswers_.empty()) {
        // A queued empty optional is a deliberate Cancel: it uses up an entry and does not throw
        // in strict mode, unlike an empty queue.
        auto a = fileAnswers_.front();
        fileAnswers_.pop_front();
        return a;
    }
    if (strict_) throw Unexpected("unexpected file dialog: \"" + request.title + "\"");
    return std::nullopt;
}

std::optional<PrintDialogAnswer> ScriptedPrompter::printDialog(const PrintDialogRequest& request) {
    PromptRecord r;
    r.kind = PromptRecord::PrintDialog;
    r.text = request.printer;
    r.print = request;
    calls_.push_back(r);
    if (!printAnswers_.empty()) {
        auto a = printAnswers_.front();
        printAnswers_.pop_front();
        return a;
    }
    if (strict_) throw Unexpected("unexpected print dialog (printer \"" + request.printer + "\")");
    return std::nullopt;
}

std::string ScriptedPrompter::printerSetup(const std::string& printer) {
    PromptRecord r;
    r.kind = PromptRecord::PrinterSetup;
    r.text = printer;
    r.print.printer = printer;
    calls_.push_back(r);
    if (!setupAnswers_.empty()) {
        std::string a = setupAnswers_.front();
        setupAnswers_.pop_front();
        return a;
    }
    if (strict_) throw Unexpected("unexpected printer set-up dialog (printer \"" + printer + "\")");
    return printer;
}

// The function that would run the real modal loop is left unnamed and is not called.
void ScriptedPrompter::showModal(QWidget* form, const std::function<void()>&) {
    PromptRecord r;
    r.kind = PromptRecord::ShowModal;
    r.text = form ? form->objectName().toStdString() : std::string();
    r.title = form ? form->windowTitle().toStdString() : std::string();
    calls_.push_back(r);
    // The handler stays in the map and serves each later show of the form, whereas queued answers
    // are used once. A null form looks up the empty name.
    auto it = modalHandlers_.find(r.text);
    if (it != modalHandlers_.end()) {
        auto handler = it->second;  // copy: the handler may register others
        handler(form);
        return;
    }
    if (strict_) throw Unexpected("unexpected modal show of form \"" + r.text + "\"");
}

// previous_ is read in the initializer, before the body replaces the installed prompter. The scope
// keeps p's address, so p must outlive it.
PrompterScope::PrompterScope(Prompter& p) : previous_(installedPrompter()) { setPrompter(&p); }
PrompterScope::~PrompterScope() { setPrompter(previous_); }

}  // namespace ui
