#include "Application.h"

#include "Controls.h"
#include "FirstPaint.h"
#include "Units.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionButton>
#include <QTranslator>

namespace ui {

namespace {

class SuiteStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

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
