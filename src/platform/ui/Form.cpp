#include "Form.h"

#include "Controls.h"
#include "Prompter.h"
#include "Units.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QShowEvent>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace ui {

namespace {
std::vector<Form*>& registry() {
    static std::vector<Form*> forms;
    return forms;
}

// deferStartLoad: the next modeless Show defers its form's load until its first paint.
bool g_deferNextLoad = false;
// The longest a deferred load waits for the first paint.
constexpr int kPendingLoadLimitMs = 1000;

// The program's main loop (exec): its nesting level while it runs, 0 otherwise.
int g_mainLoopLevel = 0;
bool g_endCheckPending = false;

int loopLevel() { return QThread::currentThread()->loopLevel(); }

void checkProgramEnd();

// Looks again once control is back in the event loop: the unloading code may still show
// the next form.
void scheduleEndCheck(int delayMs) {
    if (g_mainLoopLevel == 0 || g_endCheckPending) return;
    g_endCheckPending = true;
    QTimer::singleShot(delayMs, qApp, checkProgramEnd);
}

void checkProgramEnd() {
    g_endCheckPending = false;
    if (g_mainLoopLevel == 0 || !registry().empty()) return;
    if (loopLevel() > g_mainLoopLevel) {
        // A message box or another modal loop is still up: the code that opened it runs on.
        scheduleEndCheck(50);
        return;
    }
    QCoreApplication::exit(0);
}
}  // namespace

Form::Form(const std::string& name, QWidget* parent) : QDialog(parent) {
    setObjectName(QString::fromStdString(name));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromStdString(name));
}

Form::~Form() {
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

void Form::Load() {
    if (loaded_) {
        finishPendingLoad();
        return;
    }
    loaded_ = true;
    registry().push_back(this);
    Form_Load();
    applyTabOrder();
}

void Form::Show(int modal) {
    if (!loaded_ && modal != vbModal && g_deferNextLoad) {
        g_deferNextLoad = false;
        loaded_ = true;
        loadPending_ = true;
        registry().push_back(this);
        show();
        raise();
        activateWindow();
        QTimer::singleShot(kPendingLoadLimitMs, this, [this] { finishPendingLoad(); });
        return;
    }
    Load();
    if (!loaded_) return;  // Form_Load unloaded it
    if (modal == vbModal) {
        QPointer<Form> self(this);
        prompter().showModal(this, [self] {
            if (!self) return;
            self->setWindowModality(Qt::ApplicationModal);
            self->Form_Activate();
            self->exec();
        });
        return;
    }
    show();
    raise();
    activateWindow();
    Form_Activate();
}

void Form::finishPendingLoad(bool activate) {
    if (!loadPending_) return;
    loadPending_ = false;
    if (!loaded_) return;  // unloaded before it was painted
    Form_Load();
    if (!loaded_) return;  // Form_Load unloaded it
    applyTabOrder();
    if (isVisible()) keepLeastSize();
    if (activate && isVisible()) Form_Activate();
}

void Form::paintEvent(QPaintEvent* e) {
    QDialog::paintEvent(e);
    if (!loadPending_ || pendingQueued_) return;
    // Loads once this paint pass has reached the screen.
    pendingQueued_ = true;
    QTimer::singleShot(0, this, [this] { finishPendingLoad(); });
}

void Form::Hide() { hide(); }

bool Form::Unload() { return unloadWith(vbFormCode); }

bool Form::unloadWith(int mode) {
    // A form closed before its first paint finishes loading first, so that its unload
    // steps find what Form_Load set up.
    finishPendingLoad(false);
    if (!loaded_) return true;
    if (unloading_) return false;
    unloading_ = true;
    int cancel = 0;
    Form_QueryUnload(cancel, mode);
    if (cancel == 0) Form_Unload(cancel);
    if (cancel != 0) {
        unloading_ = false;
        return false;
    }
    loaded_ = false;
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
    if (mode != vbFormControlMenu) hide();  // the close box hides the window itself
    unloading_ = false;
    if (r.empty()) scheduleEndCheck(0);
    if (onUnloaded) {
        auto done = onUnloaded;
        done();
    }
    return true;
}

void Form::closeEvent(QCloseEvent* e) {
    if (!loaded_) {
        e->accept();
        return;
    }
    if (unloading_) {
        e->ignore();
        return;
    }
    if (unloadWith(vbFormControlMenu))
        e->accept();
    else
        e->ignore();
}

void Form::reject() {
    // Escape does not close a form; it clicks the form's Cancel button (keyPressEvent).
}

void Form::keyPressEvent(QKeyEvent* e) {
    QWidget* focus = focusWidget();
    if (!focus || focus == this) {
        int code = keyCodeOf(e);
        if (code != 0) Form_KeyDown(code, shiftOf(e));
        if (code == 0) return;
        int ascii = keyAsciiOf(e);
        if (ascii != 0) Form_KeyPress(ascii);
        if (ascii == 0) return;
    }
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    const bool escape = e->key() == Qt::Key_Escape;
    if ((enter || escape) && e->modifiers() == Qt::NoModifier) {
        for (auto* b : findChildren<CommandButton*>()) {
            if ((enter ? b->Default : b->Cancel) && b->isEnabled() && b->isVisibleTo(this)) {
                b->setValue(true);
                return;
            }
        }
    }
    e->ignore();
}

void Form::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    if (menuBar_) menuBar_->setGeometry(0, 0, width(), menuBar_->sizeHint().height());
    if (loaded_) Form_Resize();
}

void Form::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A form whose load waits for its first paint takes its least size once loaded.
    if (!loadPending_) keepLeastSize();
}

void Form::keepLeastSize() {
    if (minimumSet_) return;
    minimumSet_ = true;
    // The operator cannot shrink the window below the controls it was shown with (nor below
    // its own size where controls reach beyond it), so none of them can be pushed out of
    // sight.
    QRect used;
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || w->isHidden() || w == menuBar_) continue;
        used = used.united(w->geometry());
    }
    if (used.isEmpty()) return;
    const QSize least(std::min(used.right() + 1, width()), std::min(used.bottom() + 1, height()));
    setMinimumSize(minimumSize().expandedTo(least));
}

std::string Form::Caption() const { return windowTitle().toStdString(); }
void Form::setCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

int Form::WindowState() const {
    if (isMinimized()) return vbMinimized;
    if (isMaximized()) return vbMaximized;
    return vbNormal;
}

void Form::setWindowState(int state) {
    switch (state) {
    case vbMinimized: QDialog::setWindowState(Qt::WindowMinimized); break;
    case vbMaximized: QDialog::setWindowState(Qt::WindowMaximized); break;
    default: QDialog::setWindowState(Qt::WindowNoState); break;
    }
}

int Form::Left() const { return static_cast<int>(pixelsToTwips(x())); }
int Form::Top() const { return static_cast<int>(pixelsToTwips(y())); }
int Form::Width() const { return static_cast<int>(pixelsToTwips(width())); }
int Form::Height() const { return static_cast<int>(pixelsToTwips(height())); }
void Form::setLeft(int t) { move(twipsToPixels(t), y()); }
void Form::setTop(int t) { move(x(), twipsToPixels(t)); }
// A size set in code is taken as it is: the least size shrinks to it where needed.
void Form::resizeInCode(int w, int h) {
    setMinimumSize(minimumSize().boundedTo(QSize(w, h)));
    resize(w, h);
}
void Form::setWidth(int t) { resizeInCode(twipsToPixels(t), height()); }
void Form::setHeight(int t) { resizeInCode(width(), twipsToPixels(t)); }
void Form::Move(int left, int top, int w, int h) {
    move(twipsToPixels(left), twipsToPixels(top));
    if (w >= 0 || h >= 0)
        resizeInCode(w >= 0 ? twipsToPixels(w) : width(), h >= 0 ? twipsToPixels(h) : height());
}
int Form::ScaleWidth() const { return static_cast<int>(pixelsToTwips(width())); }
int Form::ScaleHeight() const {
    return static_cast<int>(pixelsToTwips(height() - clientTopPixels()));
}

QWidget* Form::ActiveControl() const {
    QWidget* f = QApplication::focusWidget();
    if (f && f != this && isAncestorOf(f)) return f;
    QWidget* own = focusWidget();
    return own == this ? nullptr : own;
}

std::vector<QWidget*> Form::Controls() const {
    std::vector<QWidget*> out;
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w == menuBar_ || (menuBar_ && menuBar_->isAncestorOf(w))) continue;
        if (w->objectName().startsWith(QLatin1String("qt_"))) continue;  // Qt's own parts
        if (dynamic_cast<const ControlTag*>(w)) out.push_back(w);
    }
    return out;
}

void Form::setMousePointer(int pointer) {
    mousePointer_ = pointer;
    ui::setMousePointer(this, pointer);
}

namespace {
// The height of a form's menu bar, which places every control below it: the bar's size hint
// lays out all its menus' titles again each time it is asked, once for every control placed.
// Kept until anything happens to the bar (a menu added, changed or taken away, its font or
// style changed) or the form's width (which the bar lays its menus out in) changes.
class MenuBarHeight : public QObject {
public:
    explicit MenuBarHeight(QMenuBar* bar) : QObject(bar), bar_(bar) {
        setObjectName(QLatin1String(kName));
        bar->installEventFilter(this);
    }
    static constexpr const char* kName = "qt_ravo_menubar_height";
    int height(int formWidth) {
        if (height_ < 0 || width_ != formWidth) {
            height_ = bar_->sizeHint().height();
            width_ = formWidth;
        }
        return height_;
    }
    bool eventFilter(QObject* /*watched*/, QEvent* /*event*/) override {
        height_ = -1;
        return false;
    }

private:
    QMenuBar* bar_;
    int height_ = -1;
    int width_ = -1;
};
}  // namespace

QMenuBar* Form::menuBar() {
    if (!menuBar_) {
        menuBar_ = new QMenuBar(this);
        new MenuBarHeight(menuBar_);
        menuBar_->setNativeMenuBar(false);
        menuBar_->setGeometry(0, 0, width(), menuBar_->sizeHint().height());
        menuBar_->show();
    }
    return menuBar_;
}

int Form::clientTopPixels() const {
    if (!menuBar_) return 0;
    if (auto* kept = menuBar_->findChild<QObject*>(QLatin1String(MenuBarHeight::kName), Qt::FindDirectChildrenOnly))
        return static_cast<MenuBarHeight*>(kept)->height(width());
    return menuBar_->sizeHint().height();
}

void Form::applyTabOrder() {
    std::vector<std::pair<int, QWidget*>> ordered;
    for (QWidget* w : findChildren<QWidget*>()) {
        if (auto* t = dynamic_cast<ControlTag*>(w); t && t->tabIndex() >= 0) ordered.emplace_back(t->tabIndex(), w);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < ordered.size(); ++i) QWidget::setTabOrder(ordered[i - 1].second, ordered[i].second);
}

void Form::nextControl() {
    if (QWidget* f = focusWidget())
        SendTab(f);
    else
        focusNextChild();
}

Form* formOf(const QWidget* w) {
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (auto* f = dynamic_cast<const Form*>(p)) return const_cast<Form*>(f);
    return nullptr;
}

std::vector<Form*> Forms() { return registry(); }

void deferStartLoad() { g_deferNextLoad = true; }

void runPendingLoads() {
    std::vector<QPointer<Form>> waiting;
    for (Form* f : registry())
        if (f->LoadPending()) waiting.emplace_back(f);
    for (const QPointer<Form>& f : waiting)
        if (f) f->Load();
}

bool loadsPending() {
    return std::any_of(registry().begin(), registry().end(), [](const Form* f) { return f->LoadPending(); });
}

int exec() {
    // Forms replace each other, hiding one before the next shows: only the unload of the
    // last form ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    if (registry().empty()) return 0;
    const int outer = g_mainLoopLevel;
    g_mainLoopLevel = loopLevel() + 1;
    const int code = QApplication::exec();
    g_mainLoopLevel = outer;
    g_endCheckPending = false;
    return code;
}

int clientTopOffset(const QWidget* parent) {
    if (auto* f = dynamic_cast<const Form*>(parent)) return f->clientTopPixels();
    return 0;
}

}  // namespace ui
