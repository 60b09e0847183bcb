// The part of Common that needs no window, linked without widgets and run without an
// application object: its messages go to the shower the program installs, with the style
// and title the message box would have had.

#include "shared/CommonCore.h"
#include "support/ProgramFolder.h"
#include "vb/Error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Shown {
    std::string prompt;
    int style;
    std::string title;
};
std::vector<Shown> g_shown;

int record(const std::string& prompt, int style, const std::string& title) {
    g_shown.push_back({prompt, style, title});
    return 1;
}

class SharedCore : public ::testing::Test {
protected:
    void SetUp() override {
        Common::resetForTests();
        Common::setProgramFolderForTests(pf.dir());
        Common::setProgramEnd([this] { ++programEnds; });
        Common::setMessageShower(&record);
        g_shown.clear();
    }
    void TearDown() override {
        Common::setMessageShower(nullptr);
        Common::resetForTests();
    }
    ravo::test::ProgramFolder pf;
    int programEnds = 0;
};

void makeReadOnly(const std::string& path) {
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
}

// A rollback that fails while a change is undone has no caller left to tell; the program
// shows it as a critical message.
TEST_F(SharedCore, DatabaseFailuresWithoutACallerAreShown) {
    dao::DBEngine::reportFailure(vb::Error(3420, "ジョブ.mdb: the transaction could not be ended"));
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].prompt, "ジョブ.mdb: the transaction could not be ended");
    EXPECT_EQ(g_shown[0].style, 16);
    dao::DBEngine::clearErrors();
}

TEST_F(SharedCore, FailuresAreShownThroughTheInstalledShower) {
    const struct {
        const char* name;
        std::function<bool(ravo::test::ProgramFolder&)> run;  // the procedure's result
        std::string prompt;
        int style;
        const char* title;
        int ends;
    } cases[] = {
        {"grade_no_digit", [](auto& pf) { pf.writeJobSel("B,x"); return Common::ReadCurrentJob(); },
         vb::errorText(13), 0, "", 0},
        {"empty_job_sel", [](auto& pf) { pf.writeTextFile("JobSel.txt", {}); return Common::ReadCurrentJob(); },
         vb::errorText(62), 0, "", 0},
        {"ini_not_writable",
         [](auto& pf) {
             pf.writeTextFile("RAVOinf.ini", {"[RAVO]", "User=kept"});
             makeReadOnly(pf.path("RAVOinf.ini"));
             return Common::fnc_PutSyteminfo("RAVO", "User", "lost");
         },
         "RAVOinf.iniファイルへの出力に失敗しました。システムを終了します。", 16, "fnc_PutSyteminfo", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ravo::test::ProgramFolder pf;
        Common::setProgramFolderForTests(pf.dir());
        g_shown.clear();
        programEnds = 0;
        EXPECT_FALSE(c.run(pf));
        ASSERT_EQ(g_shown.size(), 1u);
        EXPECT_EQ(g_shown[0].prompt, c.prompt);
        EXPECT_EQ(g_shown[0].style, c.style);
        EXPECT_EQ(g_shown[0].title, c.title);
        EXPECT_EQ(programEnds, c.ends);
        if (std::filesystem::exists(pf.path("RAVOinf.ini")))
            std::filesystem::permissions(pf.path("RAVOinf.ini"),
                                         std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
}

TEST_F(SharedCore, TheJobIsReadWithoutAnyMessage) {
    pf.writeJobSel("C,2");
    EXPECT_TRUE(Common::ReadCurrentJob());
    EXPECT_EQ(Common::CurJobId, "C");
    EXPECT_EQ(Common::CurTokyu, 2);
    EXPECT_EQ(Common::AppDir, pf.dir());
    EXPECT_TRUE(g_shown.empty());
}

// Without a shower a message goes to the standard error and is answered with the style's
// first button, so a procedure without windows never waits for an answer.
TEST_F(SharedCore, WithoutAShowerTheFirstButtonAnswers) {
    Common::setMessageShower(nullptr);
    const struct {
        int style;
        int answer;
    } cases[] = {{0, 1}, {1, 1}, {2, 3}, {3, 6}, {4, 6}, {5, 4}, {16 + 4 + 256, 6}};
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Common::ShowMessage("text", c.style, "title"), c.answer) << c.style;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "title: text\n");
    }
}

}  // namespace
