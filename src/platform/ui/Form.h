#pragma once
// The form base: a window that is loaded once (Form_Load), shown modeless or modal,
// hidden, and unloaded through the unload question (Form_QueryUnload, then Form_Unload),
// whether code unloads it or the operator closes it with the window's close box.
// Modal shows go through the prompter so that tests can drive them.

#include <functional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDialog>

class QMenuBar;

namespace ui {

enum FormShowConstants : int { vbModeless = 0, vbModal = 1 };
// Why a form is being unloaded.
enum QueryUnloadConstants : int {
    vbFormControlMenu = 0,  // the window's close box
    vbFormCode = 1,         // Unload in code
    vbAppWindows = 2,
    vbAppTaskManager = 3,
};
enum FormWindowStateConstants : int { vbNormal = 0, vbMinimized = 1, vbMaximized = 2 };

class Form : public QDialog {
public:
    // `name` is the form's name (its object name, by which the scripted prompter finds it).
    explicit Form(const std::string& name, QWidget* parent = nullptr);
    ~Form() override;

    // Loads the form: raises Form_Load once; loading a loaded form does nothing.
    void Load();
    // Loads, then shows. vbModal returns when the form is hidden or unloaded.
    void Show(int modal = vbModeless);
    void Hide();
    // Unloads (UnloadMode vbFormCode). Returns false when the unload question kept the form.
    bool Unload();
    bool Loaded() const { return loaded_; }
    // True while a start form shown by deferStartLoad waits for its first paint to load.
    bool LoadPending() const { return loadPending_; }

    std::string Caption() const;
    void setCaption(const std::string& caption);
    bool Visible() const { return isVisible(); }
    bool Enabled() const { return isEnabled(); }
    void Enabled(bool on) { setEnabled(on); }
    int WindowState() const;
    void setWindowState(int state);
    using QDialog::setWindowState;

    // Position and size in twips.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void setLeft(int twips);
    void setTop(int twips);
    void setWidth(int twips);
    void setHeight(int twips);
    void Move(int left, int top, int width = -1, int height = -1);
    int ScaleWidth() const;   // inner size in twips
    int ScaleHeight() const;

    // The control that has the focus in this form (nullptr when none).
    QWidget* ActiveControl() const;
    // The form's controls (its child widgets, in creation order).
    std::vector<QWidget*> Controls() const;
    int MousePointer() const { return mousePointer_; }
    void setMousePointer(int pointer);
    Form& Me() { return *this; }

    // Form-level key events run before the control's when KeyPreview is set.
    bool KeyPreview = false;

    // The menu bar (made on first use); controls are placed below it.
    QMenuBar* menuBar();
    int clientTopPixels() const;
    // Puts the controls that carry a TabIndex in that order.
    void applyTabOrder();
    // Moves the focus on to the next control in tab order.
    void nextControl();

    // Events, overridden by the concrete forms.
    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_QueryUnload(int& /*Cancel*/, int /*UnloadMode*/) {}
    virtual void Form_Unload(int& /*Cancel*/) {}
    virtual void Form_Resize() {}
    virtual void Form_KeyDown(int& /*KeyCode*/, int /*Shift*/) {}
    virtual void Form_KeyPress(int& /*KeyAscii*/) {}

    // Called when the form has been unloaded (FormRef releases its instance here).
    std::function<void()> onUnloaded;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void reject() override;

private:
    bool unloadWith(int mode);
    // Runs a deferred Form_Load, then (with `activate`) the Form_Activate that Show put off.
    void finishPendingLoad(bool activate = true);
    // The least size the operator can shrink the window to (once, when first shown loaded).
    void keepLeastSize();
    void resizeInCode(int w, int h);

    bool loaded_ = false;
    bool unloading_ = false;
    bool minimumSet_ = false;
    bool loadPending_ = false;
    bool pendingQueued_ = false;
    int mousePointer_ = 0;
    QMenuBar* menuBar_ = nullptr;
};

// Program start: the next form shown modeless is painted with its controls first, and its
// Form_Load (then Form_Activate) runs once that first paint is done, so that the window
// is up before the job database is opened and read. A form not painted within a second
// (a minimized start) loads then; loading the form in code meanwhile loads it at once.
// Each program's main calls this before its start form is shown.
void deferStartLoad();
// Runs at once every load that waits for a first paint (test helpers).
void runPendingLoads();
// True while some form waits for its first paint to load.
bool loadsPending();

// The form that contains `w` (nullptr when it is in none).
Form* formOf(const QWidget* w);
// The loaded forms, in load order.
std::vector<Form*> Forms();
// The program's main loop. Runs the application's event loop until no form is loaded any
// more, however the last one went (its exit control, the close box or Unload in code), and
// returns the loop's code. The check waits until control is back in this loop, so a form
// unloaded just before the next one is shown ("Unload Me" then "frmNext.Show") does not end
// the program, nor does one unloaded while a message box is up. Returns 0 at once when no
// form is loaded (a program whose start form unloaded itself). Showing or hiding windows
// never ends the program by itself.
int exec();
// Menu bar height of `parent` when it is a form with a menu, else 0 (pixels).
int clientTopOffset(const QWidget* parent);

// A form variable as the original used it: the form is made on first use and released
// (deleted once control returns to the event loop) when it is unloaded, so that the next
// use loads a fresh one.
template <class F>
class FormRef {
public:
    FormRef() = default;
    FormRef(const FormRef&) = delete;
    FormRef& operator=(const FormRef&) = delete;
    ~FormRef() {
        if (QCoreApplication::instance()) delete p_;  // widgets die only while Qt is up
    }

    F& get() {
        if (!p_) {
            p_ = new F();
            p_->onUnloaded = [this] { release(); };
        }
        return *p_;
    }
    F* operator->() { return &get(); }
    F& operator*() { return get(); }
    bool exists() const { return p_ != nullptr; }
    // Deletes the instance at once (tests).
    void reset() {
        delete p_;
        p_ = nullptr;
    }

private:
    void release() {
        F* p = p_;
        p_ = nullptr;
        if (p) {
            p->onUnloaded = nullptr;
            p->deleteLater();
        }
    }
    F* p_ = nullptr;
};

}  // namespace ui
