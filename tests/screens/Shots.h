#pragma once
// Saving a window as the operator sees it: a PNG file with the window's title drawn above
// its content, in the folder named by RAVO_SCREENS_DIR (scripts/screens.sh: docs/screens of
// the source tree), else in screens/ of the build folder.

#include "Layout.h"
#include "ui/Application.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>

namespace ravo::test {

inline QString screensDir() {
    const QByteArray env = qgetenv("RAVO_SCREENS_DIR");
    return env.isEmpty() ? QStringLiteral(RAVO_BINARY_DIR "/screens") : QString::fromLocal8Bit(env);
}

// The window as the desktop shows it: a title bar with the window's title above its content.
inline QImage framed(QWidget& w) {
    const QImage content = w.grab().toImage();
    const QFont titleFont = ui::dialogFont();
    const int bar = QFontMetrics(titleFont).height() + 10;
    QImage out(content.width() + 2, content.height() + bar + 1, QImage::Format_RGB32);
    out.fill(QColor(0x6a, 0x7b, 0x8c));
    QPainter p(&out);
    p.fillRect(1, 1, content.width(), bar - 1, QColor(0x2f, 0x5f, 0x9f));
    p.setPen(Qt::white);
    p.setFont(titleFont);
    p.drawText(QRect(8, 1, content.width() - 8, bar - 1), Qt::AlignLeft | Qt::AlignVCenter, w.windowTitle());
    p.drawImage(1, bar, content);
    return out;
}

// Shows the window when it is hidden and saves it as <name>.png; no control of the window
// may cover another.
inline void saveScreen(QWidget& w, const std::string& name) {
    if (!w.isVisible()) w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w)) << name;
    QApplication::processEvents();
    const std::vector<std::string> covered = coveredControls(w);
    EXPECT_TRUE(covered.empty()) << name << ": " << ::testing::PrintToString(covered);
    ASSERT_TRUE(QDir().mkpath(screensDir()));
    const QString file = QDir(screensDir()).filePath(QString::fromStdString(name) + ".png");
    ASSERT_TRUE(framed(w).save(file, "PNG")) << file.toStdString();
}

}  // namespace ravo::test
