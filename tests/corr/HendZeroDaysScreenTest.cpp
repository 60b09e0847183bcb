// RAVOCORR offscreen: a variation route with a section observed on the same day in both
// surveys (0 days, no change per day). Opening it and 設定 name the section with its route and
// leave its correction blank; the save is refused with the same words and stores nothing.

#include "WindowFixture.h"
#include "corr/Forms.h"
#include "ui/ScriptedPrompter.h"

#include <gtest/gtest.h>

namespace corr_hend_zero_days {

using namespace ravocorr;
using Texts = std::vector<std::string>;
using Rows = std::vector<std::vector<std::string>>;
namespace h = corr::core::hend;

class HendZeroDays : public corr_test::ProgramWindows {
protected:
    void SetUp() override {
        ProgramWindows::SetUp();
        // P → Q observed 2004/04/01 in both surveys; Q → R a year apart.
        results({{"H-1", 11, "P", vb::Null, vb::Null, "1.0000", "20040401", "20040401", "0.9990", "  "},
                 {"H-1", 12, "Q", vb::Null, vb::Null, "0.5000", "20040420", "2003/04/20", "0.4990", "  "},
                 {"H-1", 13, "E", vb::Null, vb::Null, vb::Null, vb::Null, vb::Null, vb::Null, "-1"}});
    }
    static std::string zeroDays() {
        return "路線 H-1 の水準点 P からの区間は、旧観測年月日から新観測年月日までの経過日数が 0 日です。\r"
               "日毎比高変化（比高差÷経過日数）が求められないため、変動補正量は計算していません。\r"
               "観測年月日を確かめてください。";
    }
};

TEST_F(HendZeroDays, SectionOfZeroDaysIsNamedAndTheSaveRefused) {
    openMenu();
    forms::SeikMenu->Command4.click();
    fHHsei& f = *forms::fHHsei;
    f.txtKijunbi.setText("2005/04/01");
    chooseRoute(f.cmbJIgyoBango1, f.cmbRosenBango1, "H-1");
    prompter.clear();
    f.CmdHendDataOpen.click();
    EXPECT_EQ(messages(), Texts{zeroDays()});
    // The section of 0 days shows its change but no change per day, correction nor result;
    // the other section is computed.
    EXPECT_EQ(f.Grid1.TextMatrix(1, h::DAYS_OLD_NEW), "0");
    EXPECT_EQ(f.Grid1.TextMatrix(2, h::CHANGE), "0.0010");
    EXPECT_EQ(f.Grid1.TextMatrix(2, h::DAILY), "");
    EXPECT_EQ(f.Grid1.TextMatrix(2, h::CORR), "");
    EXPECT_EQ(f.Grid1.TextMatrix(2, h::REF_DIFF), "");
    EXPECT_EQ(f.Grid1.TextMatrix(4, h::CORR), "0.0009");

    prompter.clear();
    f.CmdSettei.click();
    EXPECT_EQ(messages(), Texts{zeroDays()});

    prompter.clear();
    f.mitem[1].trigger();
    EXPECT_EQ(messages(), Texts{zeroDays() + "\r保存しませんでした。"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM KansokuSeikaDataHend"), (Rows{{"0"}}));
}

}  // namespace corr_hend_zero_days
