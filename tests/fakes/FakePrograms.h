#pragma once
// Finding and placing the stand-in programs in tests (see fake_program.cpp for the script
// language of the generic fake). Tests that use them call ravo_use_fakes() in CMake.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <stdexcept>
#include <string>

#ifndef RAVO_FAKES_DIR
#define RAVO_FAKES_DIR RAVO_BINARY_DIR "/fakes"
#endif
#ifndef RAVO_EXE_SUFFIX
#define RAVO_EXE_SUFFIX ""
#endif

namespace fakes {

// Folder the fakes are built into.
inline std::string fakesDir() { return RAVO_FAKES_DIR; }

// Path of the built fake program `name` (for example "fake_program").
inline std::string fakePath(const std::string& name) { return fakesDir() + "/" + name + RAVO_EXE_SUFFIX; }

// Copies the generic fake to folder/name (the name an outside program has, for example
// "Fotolay") and writes `script` beside it as folder/name.fake. Returns the program's path.
inline std::string installFake(const std::string& folder, const std::string& name, const std::string& script) {
    const QString target = QString::fromStdString(folder + "/" + name + RAVO_EXE_SUFFIX);
    QDir().mkpath(QString::fromStdString(folder));
    QFile::remove(target);
    if (!QFile::copy(QString::fromStdString(fakePath("fake_program")), target))
        throw std::runtime_error("cannot copy fake_program to " + target.toStdString());
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner);
    QFile s(QString::fromStdString(folder + "/" + name + ".fake"));
    if (!s.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the script of " + name);
    s.write(QByteArray::fromStdString(script));
    return target.toStdString();
}

}  // namespace fakes
