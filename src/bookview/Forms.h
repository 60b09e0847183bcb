#pragma once
// The windows of the display programs. They copy between their controls and the core
// (core/), ask nothing, and show operator errors in the two message dialogs and failed
// file steps in an error message box.

#include "bookview/core/BookView.h"
#include "bookview/core/Pages.h"
#include "ui/Form.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>

#include <exception>
#include <functional>
#include <memory>

namespace bookview {

class Program;

// A window of the program: fixed caption of the model, centred, always on top unless a step
// takes that away.
class Window : public ui::Form {
public:
    Window(Program& app, const std::string& name, int width, int height);
    void setOnTop(bool on);
    // Tool window frame without system buttons (no close box).
    void setToolFrame();
    bool onTop() const { return onTop_; }
    // A button at (x, y) of the window, or of `parent` (a frame) when one is given.
    QPushButton* button(const QString& text, int x, int y, int w, int h, QWidget* parent = nullptr);
    QLabel* label(const QString& text, int x, int y, int px = 16, bool bold = false);
    // A titled frame that holds buttons.
    QGroupBox* group(const QString& title, int x, int y, int w, int h);
    // The heads over the columns of the id lines of a list whose left edge is at x; the
    // first row of two-row heads stands at top.
    void columnHeads(int x, int top);
    QListWidget* idList(int x, int y, int w, int h, bool multi);

protected:
    Program& app;

private:
    bool onTop_ = true;
};

// Operation-error dialog: two fixed lines and "ＯＫ".
class TErrDlg1 : public Window {
public:
    explicit TErrDlg1(Program& app);
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* Button1;
};

// Check-error dialog: the message and the failing id line.
class TErrDlg2 : public Window {
public:
    explicit TErrDlg2(Program& app);
    QLabel* Label1;
    QListWidget* ListBox1;
    QPushButton* Button1;
};

class TFileSelect : public Window {
public:
    explicit TFileSelect(Program& app);
    QPushButton* Button1;  // ＯＫ
    QPushButton* Button2;  // 戻る(&U)
    void Button1Click();
};

class TDataSelect : public Window {
public:
    explicit TDataSelect(Program& app);
    QLineEdit* Edit2;
    QListWidget* ListBox1;
    QGroupBox* GroupBox1;  // 表示印刷
    QGroupBox* GroupBox2;  // 受信データ編集
    QGroupBox* GroupBox3;  // PDFデータ保存
    QPushButton *Button1, *Button2, *Button4, *Button5, *Button3;
    void fillList();
    void Button1Click();  // 表示
    void Button3Click();  // 戻る(&U)
};

// Preview of one data kind: the report page at 100 % in the window's own report area.
class TPreView : public Window {
public:
    TPreView(Program& app, int kind);
    int kind;
    QScrollArea* QRPreview1;
    QLabel* pageLabel;
    QPushButton* BitBtn[11];  // 1..10
    int CurrentPage = 1;
    int PageCount = 1;
    std::string DataFilePath;
    std::vector<std::string> rows;  // text pages
    core::KindPage kindPage;        // second and third kinds
    // Loads page 1 of the data set (DispDataRead1/2/3); raises on a failed file step.
    void load(const std::string& path, int pageCount);
    void setArea(int left, int width);
    void render();
    core::ReportPage report() const;
    void loadPage(int t);
    void BitBtn8Click();  // プリンタ設定
    void BitBtn9Click();  // 印刷
    void BitBtn10Click(); // 閉じる
};

// The print window (action "印刷") and the PDF save window (action "保存").
class TDataPick : public Window {
public:
    TDataPick(Program& app, bool save);
    bool save;
    QListWidget* ListBox1;
    QListWidget* ListBox2;
    QPushButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6;
    core::PickLists lists;
    std::vector<std::string> paths;  // page files of the sets that passed
    void open();
    void showLists();
    void Button5Click();
};

class TDataEdit : public Window {
public:
    explicit TDataEdit(Program& app);
    QListWidget* ListBox1;
    QListWidget* ListBox2;
    QPushButton *Button1, *Button2, *Button5, *Button6;
    std::vector<std::string> recv, del;
    void open();
    void showLists();
    void Button6Click();
};

class TDelFile : public Window {
public:
    explicit TDelFile(Program& app);
    QPushButton* Button1;  // ＯＫ
    QPushButton* Button6;  // 戻る(&U)
    void Button1Click();
};

// The file steps of the start window's creation (core::startUp) and the failure they raised.
// They need no window, so a program runs them before its windows are made.
struct StartSteps {
    core::State state;
    std::exception_ptr failure;
};
StartSteps runStartSteps(const std::string& curDir);

// The whole program: its model, state, current printer and windows.
class Program {
public:
    // All the windows; with `startWindowOnly` the start window alone, the others made when it
    // opens the data window (createWindows), so that a start makes only the window it shows.
    explicit Program(const core::Model& model, bool startWindowOnly = false);
    ~Program();
    const core::Model& model;
    core::State state;
    std::string printer;  // the program's current printer; empty until first needed
    // The current printer, the system's first (else the built-in PDF printer) on first use.
    const std::string& currentPrinter();
    bool busy = false;    // an outside program runs for a button
    std::function<void()> onEnd;  // the start window was closed: the program ends
    std::unique_ptr<TFileSelect> fileSelect;
    std::unique_ptr<TDataSelect> dataSelect;
    std::unique_ptr<TErrDlg1> errDlg1;
    std::unique_ptr<TPreView> preview1, preview2, preview3;
    std::unique_ptr<TErrDlg2> errDlg2;
    std::unique_ptr<TDataEdit> dataEdit;
    std::unique_ptr<TDataPick> dataSave;
    std::unique_ptr<TDelFile> delFile;
    std::unique_ptr<TDataPick> dataPrint;

    // The windows other than the start window, unless they are made already.
    void createWindows();
    // Start: the windows, then the start window's creation step (its failure is shown).
    void start(const std::string& curDir);
    // The same with the file steps already run: their failure is shown, then the start window.
    void start(StartSteps steps);
    // The error's message box, in front of the program's windows: it is shown as a dialog of
    // the window in front (topWindow), which is made the active window first.
    void showError(const std::exception& e);
    // The shown window the operator works in: the one that stays on top (the latest opened
    // where several do), else any shown window; nullptr when none is shown.
    Window* topWindow() const;
    void operationError(const std::string& line1, const std::string& line2);
    void checkError(const std::string& idLine);
    // Runs the check of an id line for a window; nothing while another check runs.
    std::optional<std::string> check(const std::string& idLine, Window* caller, bool returnTop = true);
    // Print dialog or printer set-up ended on the refused driver: back to the remembered printer.
    bool refuse(const std::string& chosen, const std::string& remembered, Window* w);
    // Prints the data set of an id line without a preview (PrintProc1/2/3).
    void printSet(const std::string& idLine);
};

}  // namespace bookview
