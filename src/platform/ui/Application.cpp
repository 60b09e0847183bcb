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
