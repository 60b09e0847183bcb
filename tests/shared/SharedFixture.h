#pragma once
// A program folder for the tests of the shared library: Common's state reset and pointed
// at the folder, a scripted prompter installed, and the end of the program recorded
// instead of carried out.

#include "shared/Common.h"
#include "support/ProgramFolder.h"
#include "ui/ScriptedPrompter.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

class SharedFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Common::resetForTests();
        Common::setProgramFolderForTests(pf.dir());
        Common::setProgramEnd([this] { ++programEnds; });
    }
    void TearDown() override { Common::resetForTests(); }

    static QString q(const std::string& s) { return QString::fromStdString(s); }
    bool exists(const std::string& relative) const { return QFile::exists(q(pf.path(relative))); }
    QByteArray bytes(const std::string& relative) const {
        QFile f(q(pf.path(relative)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeBytes(const std::string& relative, const QByteArray& data) const {
        QFile f(q(pf.path(relative)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }

    ravo::test::ProgramFolder pf;
    ui::ScriptedPrompter prompter;
    ui::PrompterScope scope{prompter};
    int programEnds = 0;
};
