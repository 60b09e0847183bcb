#pragma once
// Masked edit box: each placeholder of the mask ("#" a digit, "9" an optional digit,
// "?" a letter, "A"/"a" a letter or digit, "&"/"C" any character) takes one typed
// character, literals ("/" in "####/##/##") stay, and empty places show the prompt
// character. Text holds literals and prompts; ClipText only what was typed.
// Without a mask the box is a plain text box.

#include "Controls.h"

namespace ui {

class MaskEdBox : public Control<QLineEdit> {
public:
    explicit MaskEdBox(QWidget* parent = nullptr);

    std::function<void()> Change;

    std::string Mask() const { return mask_; }
    // Setting the mask empties the box (all prompts).
    void setMask(const std::string& mask);
    std::string PromptChar() const;
    void setPromptChar(const std::string& c);
    std::string Text() const { return text().toStdString(); }
    // With a mask: "" empties the box; a text that fits the mask (with its literals, or
    // the placeholders alone) fills it; any other text raises error 380.
    void setText(const std::string& s);
    std::string ClipText() const;
    std::string Format() const { return format_; }
    void setFormat(const std::string& f) { format_ = f; }
    int MaxLength() const { return slots_.empty() ? maxLength_ : static_cast<int>(slots_.size()); }
    void setMaxLength(int n) { maxLength_ = n; }
    int SelStart() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }
    void setSelStart(int n) { setCursorPosition(n); }
    int SelLength() const { return hasSelectedText() ? static_cast<int>(selectedText().size()) : 0; }
    void setSelLength(int n) { setSelection(SelStart(), n); }
    // A box that takes a number: one whose mask has digit places only ("####/##/##"), or one
    // marked so. Full-width digits, signs and points typed or pasted into it arrive half-width.
    void setNumberEntry(bool on) { numberEntry_ = on; }
    bool entersNumber() const override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

private:
    struct Slot {
        QChar literal;     // the literal, when kind is 0
        char kind = 0;     // placeholder character of the mask, 0 for a literal
    };
    bool accepts(const Slot& s, QChar c) const;
    QString emptyText() const;
    void typeChar(QChar c);
    void maskKey(QKeyEvent* e);
    void clearSelection();

    std::string mask_;
    std::string format_;
    std::vector<Slot> slots_;
    QChar prompt_ = QLatin1Char('_');
    int maxLength_ = 0;
    bool numberEntry_ = false;
};

}  // namespace ui
