#pragma once
// A program folder for the main frame's tests, placed inside a folder of its own (the
// automatic backup writes beside the program folder). Common and the main frame are reset
// and pointed at it, a scripted prompter answers, and the end of the program is counted
// instead of carried out.

#include "mainframe/Forms.h"
#include "mainframe/Mainframe.h"

#include "dao/Dao.h"
#include "shared/Common.h"
#include "support/ProgramFolder.h"
#include "ui/ScriptedPrompter.h"
#include "vb/Conversion.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

class MainframeFixture : public ::testing::Test {
protected:
    // The name of the folder that holds the program folder.
    virtual std::string containerName() const { return "suite"; }
    virtual ravo::test::ProgramFolder::Options folderOptions() const { return {}; }

    void SetUp() override {
        ASSERT_TRUE(outer.isValid());
        container = outer.path().toStdString() + "/" + containerName();
        ASSERT_TRUE(QDir().mkpath(q(container)));
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QByteArray::fromStdString(container));
        pf = std::make_unique<ravo::test::ProgramFolder>(folderOptions());
        if (oldTmp.isEmpty()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", oldTmp);

        Common::resetForTests();
        Common::setProgramFolderForTests(pf->dir());
        mainframe::resetForTests();
        mainframe::InstanceName = "RAVOHOME-test-" + std::to_string(QCoreApplication::applicationPid());
        mainframe::setProgramEnd([this] { ++ends; });
    }

    void TearDown() override {
        mainframe::resetForTests();
        Common::resetForTests();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static QString q(const std::string& s) { return QString::fromStdString(s); }
    std::string path(const std::string& relative) const { return pf->path(relative); }
    bool exists(const std::string& relative) const { return QFileInfo::exists(q(path(relative))); }
    // A file of the program folder read as Shift-JIS.
    std::string text(const std::string& relative) const {
        QFile f(q(path(relative)));
        if (!f.open(QIODevice::ReadOnly)) return "<missing>";
        QStringDecoder d("windows-31j");
        return QString(d.decode(f.readAll())).toStdString();
    }
    void writeFile(const std::string& relative, const std::string& content) const {
        QFile f(q(path(relative)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << relative;
        f.write(QByteArray::fromStdString(content));
    }
    std::vector<std::string> files(const std::string& relative) const {
        std::vector<std::string> out;
        for (const QString& n : QDir(q(path(relative))).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            out.push_back(n.toStdString());
        return out;
    }
    // The first column of the first row of a query.
    static vb::Variant scalar(const std::string& db, const std::string& sql, const dao::Params& params = {}) {
        dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(db);
        dao::Recordset rs = d.OpenRecordset(sql, dao::dbOpenSnapshot, params);
        vb::Variant v = rs.IsEOF() ? vb::Variant(vb::Null) : rs.Fields(0).Value();
        rs.Close();
        d.Close();
        return v;
    }
    static long count(const std::string& db, const std::string& table, const std::string& where = {}) {
        return vb::CLng(scalar(db, "SELECT COUNT(*) FROM " + table + (where.empty() ? "" : " WHERE " + where)));
    }
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> out;
        for (const auto& m : prompter.messages()) out.push_back(m.text);
        return out;
    }

    QTemporaryDir outer{QDir::tempPath() + "/ravo-mf-XXXXXX"};
    std::string container;
    std::unique_ptr<ravo::test::ProgramFolder> pf;
    ui::ScriptedPrompter prompter;
    ui::PrompterScope scope{prompter};
    int ends = 0;
};
