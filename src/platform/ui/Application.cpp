#include "Application.h"

#include "Controls.h"
#include "FirstPaint.h"
#include "Units.h"

#include <QApplication>
#include <QFont>
#include <QIconEngine>
#include <QPointer>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionButton>
#include <QThreadPool>
#include <QTimer>
#include <QTranslator>

namespace ui {

namespace {

// A standard icon read from the style only when it is first drawn or measured. Every menu bar
// makes its overflow button with such an icon at once, and reading it loads Qt's image-format
// plugins: a cost at every form's start for a button that shows only on a window too narrow
// for its menus.
class DeferredStandardIcon : public QIconEngine {
public:
    DeferredStandardIcon(QStyle* style, QStyle::StandardPixmap which) : style_(style), which_(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new DeferredStandardIcon(*this); }
    QString key() const override { return QStringLiteral("ravo.deferred"); }

private:
    const QIcon& icon() {
        if (!read_) {
            read_ = true;
            if (style_) icon_ = style_->standardIcon(which_);
        }
        return icon_;
    }
    QPointer<QStyle> style_;
    QStyle::StandardPixmap which_;
    bool read_ = false;
    QIcon icon_;
};

class SuiteStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
        if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
            return QIcon(new DeferredStandardIcon(baseStyle(), which));
        return QProxyStyle::standardIcon(which, option, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (element != CE_PushButton || !button) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionButton plain = *button;
        const bool focused = plain.state & State_HasFocus;
        plain.state &= ~State_HasFocus;
        const auto* command = dynamic_cast<const CommandButton*>(widget);
        if (command && !command->Default) plain.features &= ~QStyleOptionButton::DefaultButton;
        QProxyStyle::drawControl(element, &plain, painter, widget);
        if (focused) {
            painter->save();
            painter->setPen(QPen(plain.palette.color(QPalette::ButtonText), 1, Qt::DotLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(plain.rect.adjusted(4, 4, -5, -5));
            painter->restore();
        }
    }
};

// Qt's raster painting hands the filling of long runs of pixel rows (the frame of a tab
// control, the lines of a grid) to the global thread pool, which starts as many threads as the
// processor has on its first use. For the first window of a program, starting those threads
// (and waiting for them on a busy machine) costs more than the few fills they share: until the
// first paint has been done the pool keeps to one thread, then it gets its size back. The
// pixels are the same either way.
class SmallPoolUntilFirstPaint : public QObject {
public:
    explicit SmallPoolUntilFirstPaint(QCoreApplication* app) : QObject(app) {
        QThreadPool* pool = QThreadPool::globalInstance();
        threads_ = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        app->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!painted_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            painted_ = true;
            // Once the paint pass that sent this event has finished.
            QTimer::singleShot(0, this, [this] {
                qApp->removeEventFilter(this);
                QThreadPool::globalInstance()->setMaxThreadCount(threads_);
                deleteLater();
            });
        }
        return false;
    }

private:
    int threads_ = 1;
    bool painted_ = false;
};

}  // namespace

QStyle* makeSuiteStyle() { return new SuiteStyle(); }

QFont dialogFont() { return makeFont(DialogFaceName, DialogFacePoints); }

QFont fixedFont(const QFont& base) {
    QFont f = base;
    f.setFamily(QString::fromStdString(mapFontName(FixedFaceName)));
    f.setFixedPitch(true);
    f.setStyleHint(QFont::Monospace);
    return f;
}

bool initApplication() {
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    QApplication::setFont(dialogFont());
    QApplication::setStyle(makeSuiteStyle());
    static bool poolKept = false;  // once per process: a later call would keep the small size
    if (!poolKept) {
        poolKept = true;
        new SmallPoolUntilFirstPaint(qApp);
    }
    // Owned by the application: installed translators must live as long as it.
    auto* qt = new QTranslator(qApp);
    const bool loaded = qt->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded)
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    installFirstPaintProbe();
    return loaded;
}

}  // namespace ui
