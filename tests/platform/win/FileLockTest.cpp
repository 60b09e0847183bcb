// The lock of a lock file: an owner refuses another owner; a look never makes an owner taking
// the lock at that moment find it held; asking whether an owner holds it takes nothing.
#include "win/FileLock.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;

TEST(FileLock, AnOwnerRefusesAnotherOwnerAndALook) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/x.lock";
    EXPECT_FALSE(win::FileLock::ownedElsewhere(path));
    {
        win::FileLock owner(path);
        ASSERT_TRUE(owner.held());
        EXPECT_TRUE(fs::exists(path));
        EXPECT_TRUE(win::FileLock::ownedElsewhere(path));
        win::FileLock second(path);
        EXPECT_FALSE(second.held());
        EXPECT_TRUE(second.heldElsewhere());
        win::FileLock look(path, win::FileLock::Strength::Look);
        EXPECT_FALSE(look.held());
        EXPECT_TRUE(look.heldElsewhere());
    }
    EXPECT_FALSE(fs::exists(path));  // the owner removed it as it let go
    EXPECT_FALSE(win::FileLock::ownedElsewhere(path));
    // A look that finds no file makes none when told not to.
    win::FileLock none(path, win::FileLock::Strength::Look, false);
    EXPECT_FALSE(none.held());
    EXPECT_FALSE(none.heldElsewhere());
    EXPECT_FALSE(fs::exists(path));
}

// A look is no owner: an owner taking meanwhile waits for its moment, and a look grown into an
// owner's lock refuses the next owner.
TEST(FileLock, ALookDelaysAnOwnerButNeverRefusesIt) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/x.lock";
    auto look = std::make_unique<win::FileLock>(path, win::FileLock::Strength::Look);
    ASSERT_TRUE(look->held());
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        look.reset();
    });
    win::FileLock owner(path);
    letGo.join();
    EXPECT_TRUE(owner.held());
    EXPECT_TRUE(fs::exists(path));
    owner.release();

    win::FileLock grown(path, win::FileLock::Strength::Look);
    ASSERT_TRUE(grown.becomeOwner());
    EXPECT_TRUE(win::FileLock::ownedElsewhere(path));
    win::FileLock refused(path);
    EXPECT_FALSE(refused.held());
    EXPECT_TRUE(refused.heldElsewhere());
}

// Owners taking and letting go in a loop while others only ask, or look, all the time: no owner
// is ever refused, and no lock file is left.
TEST(FileLock, AskingAndLookingNeverRefuseAnOwner) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/x.lock";
    std::atomic<bool> stop{false};
    std::thread asker([&] {
        while (!stop) (void)win::FileLock::ownedElsewhere(path);
    });
    std::thread looker([&] {
        while (!stop) win::FileLock look(path, win::FileLock::Strength::Look, false);
    });
    int refused = 0;
    for (int i = 0; i < 3000; ++i) {
        win::FileLock owner(path);
        if (!owner.held()) ++refused;
    }
    stop = true;
    asker.join();
    looker.join();
    EXPECT_EQ(refused, 0);
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
