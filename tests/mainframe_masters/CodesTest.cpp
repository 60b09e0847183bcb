// Classification codes, area lists and the stored compositions of the masters.

#include "mainframe/masters/mdlDataKousin.h"

#include <gtest/gtest.h>

using namespace masters::mdlDataKousin;

namespace {

TEST(MastersCodes, NextCodeFollowsTheSequence) {
    struct Case {
        const char* highest;
        const char* next;
    } cases[] = {
        {"1", "2"}, {"8", "9"}, {"9", "A"}, {"A", "B"}, {"Y", "Z"}, {"Z", "ｱ"}, {"ｱ", "ｲ"},
        {"ﾜ", "ﾝ"}, {"ﾝ", ""},  {"0", ""},  {"a", ""},  {"ｦ", ""},  {"AB", "B"},
    };
    for (const auto& c : cases) EXPECT_EQ(codeAfter(c.highest), c.next) << c.highest;
}

TEST(MastersCodes, SequenceHoldsEightyCodesInOrder) {
    const auto& seq = codeSequence();
    ASSERT_EQ(seq.size(), 80u);
    EXPECT_EQ(seq.front(), "1");
    EXPECT_EQ(seq[9], "A");
    EXPECT_EQ(seq[35], "ｱ");
    EXPECT_EQ(seq.back(), "ﾝ");
    for (size_t i = 0; i + 1 < seq.size(); ++i) EXPECT_EQ(codeAfter(seq[i]), seq[i + 1]);
}

TEST(MastersCodes, AreaEntriesByWorkKind) {
    struct Case {
        char kind;
        size_t count;
        const char* first;
        const char* last;
    } cases[] = {
        {'1', 1, "00 全国", "00 全国"},         {'2', 11, "21 北海道", "31 その他諸島"},
        {'3', 23, "32 根室", "75 中越"},        {'4', 14, "51 札幌", "64 福井"},
        {'5', 1, "81 その他", "81 その他"},     {'7', 46, "21 北海道", "73 室戸岬"},
        {'8', 46, "21 北海道", "73 室戸岬"},
    };
    for (const auto& c : cases) {
        const auto e = areaEntriesFor(c.kind);
        ASSERT_EQ(e.size(), c.count) << c.kind;
        EXPECT_EQ(e.front(), c.first);
        EXPECT_EQ(e.back(), c.last);
    }
    for (char k : {'0', '6', '9'}) EXPECT_TRUE(areaEntriesFor(k).empty());
    const auto seven = areaEntriesFor('7');
    EXPECT_EQ(std::count(seven.begin(), seven.end(), "74 足摺"), 0);
    EXPECT_EQ(std::count(seven.begin(), seven.end(), "49 東京湾"), 1);
}

TEST(MastersCodes, Compositions) {
    EXPECT_EQ(composeJigyoNo("1", "4", padYear("5"), "2", "21", "1"), "1 4052211");
    EXPECT_EQ(padYear(" 12 "), "12");
    struct Route {
        const char* base;
        const char* branch;
        const char* padded;
        const char* stored;
        const char* number;
    } routes[] = {
        {"12", "5", "0012", "05", "1 001205"},
        {"12", "", "0012", "00", "1 0012  "},
        {"1234", "10", "1234", "10", "1 123410"},
    };
    for (const auto& r : routes) {
        EXPECT_EQ(padBaseRoute(r.base), r.padded);
        EXPECT_EQ(padBranch(r.branch), r.stored);
        EXPECT_EQ(composeRosenNo("1", padBaseRoute(r.base), r.branch), r.number);
    }
    EXPECT_EQ(composeKikaimei("AB", "123"), "AB" + std::string(16, ' ') + " 123");
    EXPECT_EQ(composeKikaimei("ABCDEFGHIJKLMNOPQRST", "9"), "ABCDEFGHIJKLMNOPQR 9");
    EXPECT_EQ(composeKikaimei("測量機械", "1"), "測量機械" + std::string(14, ' ') + " 1");
    EXPECT_EQ(composeHyoushakumei("ROD", "12", "34"), "ROD        12 34");
    EXPECT_EQ(fnc_BlankIfEmpty(vb::Variant("")), " ");
    EXPECT_EQ(fnc_BlankIfEmpty(vb::Null), " ");
    EXPECT_EQ(fnc_NullToEmpty(vb::Null), "");
}

}  // namespace
