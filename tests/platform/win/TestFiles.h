/*
 * Moves bytes between tests and disk unchanged, and converts between UTF-8 strings and windows-31j
 * bytes by way of QString.
 */
#pragma once
// Small file helpers of the platform tests.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <string>

#include <gtest/gtest.h>

namespace testfiles {

inline QString q(const std::string& s) { return QString::fromStdString(s); }

// Creates missing folders first. A failed open ends this function, not the calling test.
inline void writeBytes(const std::string& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(q(path)).absolutePath());
    QFile f(q(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path;
    f.write(bytes);
}

// A file that cannot be opened gives the same empty result as an empty file.
inline QByteArray readBytes(const std::string& path) {
    QFile f(q(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

inline QByteArray toShiftJis(const std::string& utf8) {
    QStringEncoder enc("windows-31j");
    return enc.encode(q(utf8));
}

inline std::string fromShiftJis(const QByteArray& bytes) {
    QStringDecoder dec("windows-31j");
    return QString(dec.decode(bytes)).toStdString();
}

}  // namespace testfiles
