#include "Application.h"

#include "Units.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {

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
    // Owned by the application: installed translators must live as long as it.
    auto* qt = new QTranslator(qApp);
    const bool loaded = qt->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded)
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    return loaded;
}

}  // namespace ui
