#include "win/SingleInstance.h"

#include <QDeadlineTimer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// A name no real program of the suite uses, different per test run.
std::string uniqueName(const char* what) {
    return std::string("test_win_") + what + "_" + std::to_string(QCoreApplication::applicationPid());
}

// Runs this test program in its probe mode: 3 when another guard of name is alive.
int probe(const std::string& name) {
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--probe-instance"), QString::fromStdString(name)});
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
        return -1;
    }
    return p.exitCode();
}

TEST(WinSingleInstance, SecondGuardInAnotherProcessSeesTheFirst) {
    const std::string name = uniqueName("other");
    {
        win::SingleInstance guard(name);
        ASSERT_FALSE(guard.alreadyRunning());
        EXPECT_EQ(probe(name), 3);
        // Names compare without regard to case.
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(probe(upper), 3);
        // Another program's name is not affected.
        EXPECT_EQ(probe(name + "_x"), 0);
    }
    EXPECT_EQ(probe(name), 0);  // released with the guard
}

TEST(WinSingleInstance, SecondGuardInTheSameProcessSeesTheFirst) {
    const std::string name = uniqueName("same");
    auto first = std::make_unique<win::SingleInstance>(name);
    ASSERT_FALSE(first->alreadyRunning());
    EXPECT_TRUE(win::SingleInstance(name).alreadyRunning());
    first.reset();
    EXPECT_FALSE(win::SingleInstance(name).alreadyRunning());
}

// Test programs run with temporary and runtime folders of their own, so no test takes the
// lock of a program the user runs, and two test runs at once never share a lock.
TEST(WinSingleInstance, TestRunsTakeLocksInTheirOwnFolder) {
    const char* own = std::getenv("RAVO_TEST_PRIVATE_DIR");
    ASSERT_NE(own, nullptr);
    const std::string lock = win::SingleInstance::lockFilePath("RAVOHOME");
    EXPECT_EQ(lock.rfind(std::string(own) + "/", 0), 0u) << lock;
    EXPECT_EQ(QDir::tempPath().toStdString(), own);
}

TEST(WinSingleInstance, LockOfACrashedProgramIsTakenOver) {
    const std::string name = uniqueName("crash");
    QTemporaryDir tmp;
    const QString ready = tmp.filePath(QStringLiteral("ready"));
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--hold-instance"), QString::fromStdString(name), ready});
    ASSERT_TRUE(holder.waitForStarted(10000));
    for (QDeadlineTimer limit(10000); !QFileInfo::exists(ready) && holder.state() == QProcess::Running && !limit.hasExpired();)
        QThread::msleep(10);
    ASSERT_TRUE(QFileInfo::exists(ready));

    EXPECT_TRUE(win::SingleInstance(name).alreadyRunning());
    holder.kill();  // ends without releasing anything
    holder.waitForFinished(10000);
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(win::SingleInstance::lockFilePath(name))));

    win::SingleInstance after(name);
    EXPECT_FALSE(after.alreadyRunning());
}

}  // namespace
