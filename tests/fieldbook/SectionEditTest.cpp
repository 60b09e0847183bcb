// The section editor's edit operations on small grids of two or three groups.

#include "CoreSupport.h"

#include "fieldbook/core/HeightDiff.h"
#include "fieldbook/core/SectionEdit.h"

#include <gtest/gtest.h>

#include "support/Notices.h"

#include <algorithm>

using namespace fieldbook;
using ravo::test::coded;
using ravo::test::took;
using fbtest::gridTexts;

namespace {

// All fields are strings, filled by position in the grids below, so the order here is part of
// every listing. The last two have defaults: a row that stops after its second temperature belongs
// to project "000004" and has no key, as a row has that was not stored yet.
struct R {
    std::string label, from, to, date, dist, setups, height, mean, t1, t2;
    std::string project = "000004";
    std::string key = "";
};

// Route and data kind are the same on every row built here. Columns that are not set, among them
// colRun, colEdit, colResurvey and colPage, start empty, so text found there after an edit was put
// there by the edit or by the test.
SectionRow row(const R& r) {
    SectionRow s{};
    s[colLabel] = r.label;
    s[colJigyo] = r.project;
    s[colRosen] = "01";
    s[colKubun] = "1";
    s[colFrom] = r.from;
    s[colTo] = r.to;
    s[colDate] = r.date;
    s[colDist] = r.dist;
    s[colSetups] = r.setups;
    s[colHeight] = r.height;
    s[colMeanTemp] = r.mean;
    s[colTemp1] = r.t1;
    s[colTemp2] = r.t2;
    s[colKey] = r.key;
    return s;
}

// Row 0 is kept apart from the sections, so the first entry of the list is row 1 and the helpers
// below start there. An entry without a label becomes a wholly empty row: its default project
// "000004" is dropped, because a separator must hold nothing.
SectionGrid grid(const std::vector<R>& rows) {
    SectionGrid g;
    g.rows.resize(1);
    for (const R& r : rows) g.rows.push_back(r.label.empty() ? SectionRow{} : row(r));
    return g;
}

// Stands for the empty row between two groups; grid() recognises it by its empty label.
const R sep{};

// Three groups: a forward run A→C, its partial backward run C→B, and a re-measurement
// of the section B→C.
SectionGrid threeGroups() {
    // Several tests use fixed row numbers of this grid: group 1 is rows 1 to 3, group 2 rows 5 and
    // 6, group 3 rows 8 and 9, with separators at 4, 7 and 10. The keys differ on every row, so a
    // flagged key names exactly one of them, and only group 2 has project "000005". A row added or
    // moved here shifts the literal indices in the tests.
    return grid({
        {"0001-001", "A", "B", "2020/04/01", "100", "2", "1.0000", "21.0", "20", "22", "000004", "11"},
        {"0001-002", "B", "C", "2020/04/02", "200", "4", "2.0000", "19.0", "18", "20", "000004", "12"},
        {"0001-999", "A", "C", "2020/04/02", "300", "6", "3.0000", "20.0", "", "", "000004", "13"},
        sep,
        {"0002-001", "C", "B", "2020/04/03", "150", "3", "-2.0000", "10.0", "10", "10", "000005", "21"},
        {"0002-999", "C", "B", "2020/04/03", "150", "3", "-2.0000", "10.0", "", "", "000005", "22"},
        sep,
        {"0003-001", "B", "C", "2020/04/05", "210", "4", "2.1000", "15.0", "14", "16", "000004", "31"},
        {"0003-999", "B", "C", "2020/04/05", "210", "4", "2.1000", "15.0", "", "", "000004", "32"},
        sep,
    });
}

// Gives the first row with the label, which matters where two rows share one. An absent label
// gives -1, which must not be used as an index; the overwrite test relies on it to show that the
// moved row is gone.
int rowOf(const SectionGrid& g, const std::string& label) {
    for (int i = 1; i < g.Rows(); ++i)
        if (g.cell(i, colLabel) == label) return i;
    return -1;
}

// Separators appear as empty strings, so a comparison with this list also checks how many
// separators are left and where they stand.
std::vector<std::string> labels(const SectionGrid& g) {
    std::vector<std::string> out;
    for (int i = 1; i < g.Rows(); ++i) out.push_back(g.cell(i, colLabel));
    return out;
}

// Collects the keys of stored rows that an edit reports as deleted, in the order reported. The
// callback holds a pointer to this object, so the Recorder must stay alive and in place for as
// long as the EditState may call it.
struct Recorder {
    std::vector<std::string> flagged;
    void attach(EditState& st) {
        st.flagDeleted = [this](const std::string& k) { flagged.push_back(k); };
    }
};

}  // namespace

// ---- Overwrite with a re-measurement ----

TEST(SectionEditOverwrite, ReMeasurementReplacesTargetAndRecomputesBothGroups) {
    // The source is row 8 and the target row 2, in different groups, so one edit has to bring two
    // closing rows up to date.
    SectionGrid g = threeGroups();
    EditState st;
    Recorder rec;
    rec.attach(st);
    st.EditPending = true;
    st.EditKind = kindOverwrite;
    st.EditSourceNo = "0003-001";
    st.EditTargetNo = "0001-002";
    st.EditApplyMode = applyOverwrite;
    g.current = rowOf(g, "0001-002");
    // Source and target differ in the first and the last copied columns too.
    g.cell(rowOf(g, "0003-001"), colPage) = "7";
    g.cell(rowOf(g, "0001-002"), colPage) = "2";
    g.cell(rowOf(g, "0003-001"), colJigyo) = "000006";
    const int before = g.Rows();
    Messages msgs;
    EXPECT_TRUE(took(FcEditExecute(g, st), msgs));

    EXPECT_TRUE(msgs.empty());
    EXPECT_FALSE(st.EditPending);
    // The moved row is gone, one trailing separator was added.
    EXPECT_EQ(g.Rows(), before);
    EXPECT_EQ(rowOf(g, "0003-001"), -1);
    EXPECT_EQ(rec.flagged, std::vector<std::string>{"31"});
    // The target row takes date, height, mean, temperatures, page and project from the source, but
    // keeps its own label, distance and key: the expected distance is 200, not the 210 of the
    // re-measurement. The closing height is therefore 1.0000 + 2.1000 = 3.1000, its distance 100 +
    // 200 = 300 and its mean (21.0 + 15.0) / 2 = 18.0.
    const int t = rowOf(g, "0001-002");
    ASSERT_EQ(t, 2);
    EXPECT_EQ(g.current, t);
    // label|from|to|date|dist|setups|height|mean|t1|t2|page
    EXPECT_EQ(fbtest::rowText(g.rows[2]), "0001-002|B|C|2020/04/05|200|4|2.1000|15.0|14|16|7");
    EXPECT_EQ(g.cell(t, colResurvey), "再測");
    EXPECT_EQ(g.cell(t, colJigyo), "000006");
    EXPECT_EQ(g.cell(t, colRun), "");
    EXPECT_EQ(g.cell(t, colKey), "12");
    // Target closing row: later date, own distance and setups, new height and mean
    // (21.0 of the first row, the re-measurement's own 15.0).
    EXPECT_EQ(fbtest::rowText(g.rows[3]), "0001-999|A|C|2020/04/05|300|6|3.1000|18.0|||");
    // The source group's closing row keeps its totals when no member is left.
    EXPECT_EQ(g.cell(rowOf(g, "0003-999"), colDist), "210");
    // The edit marks have to be gone from the whole grid once the edit is done, not only from the
    // rows it touched.
    for (int i = 1; i < g.Rows(); ++i) EXPECT_EQ(g.cell(i, colEdit), "") << i;
}

// A refused overwrite must leave the grid text as it was, give exactly one message and flag no
// stored row, since a flagged key would mean a deletion for an edit that did not happen.
TEST(SectionEditOverwrite, RefusesTargetsThatWouldLoseRows) {
    struct Case {
        const char* name;
        std::string source, targetLabel;
        bool twoRowSource;
    };
    // In the third case the section has two rows and the target is row 2. The second source row
    // would have to go to row 3, which is the closing row 0001-999, so the whole edit is refused
    // instead of writing the first row alone.
    const Case cases[] = {
        {"closing row as target", "0003-001", "0001-999", false},
        {"source onto itself", "0003-001", "0003-001", false},
        {"two rows onto the last member", "0003-001", "0001-002", true},
        {"no such source", "0009-001", "0001-001", false},
    };
    for (const Case& c : cases) {
        SectionGrid g = threeGroups();
        if (c.twoRowSource) {  // the section 0003-001 carried by two rows
            const SectionRow copy = g.rows[static_cast<std::size_t>(rowOf(g, "0003-001"))];
            g.rows.insert(g.rows.begin() + rowOf(g, "0003-001"), copy);
        }
        // Taken after the duplicate row is put in, so the comparison is with the grid the edit
        // really received.
        const SectionGrid before = g;
        EditState st;
        Recorder rec;
        rec.attach(st);
        st.EditKind = kindOverwrite;
        st.EditApplyMode = applyOverwrite;
        st.EditSourceNo = c.source;
        st.EditTargetNo = c.targetLabel;
        g.current = rowOf(g, c.targetLabel);
        Messages msgs;
        EXPECT_FALSE(took(FcEditExecute(g, st), msgs)) << c.name;
        // The compared text runs from the label to the page column. A change in the key, project
        // or edit mark would not show here.
        EXPECT_EQ(gridTexts(g), gridTexts(before)) << c.name;
        EXPECT_EQ(msgs.size(), 1u) << c.name;
        EXPECT_TRUE(rec.flagged.empty()) << c.name;
    }
}

TEST(SectionEditOverwrite, TwoRowSectionKeepsEachTargetLabel) {
    // Rows 5 and 6 share the label 0002-001 and form one section of two rows. They go onto rows 1
    // and 2, which follow each other from the target on, and each of these keeps its own label
    // instead of taking the source's.
    SectionGrid g = grid({
        {"0001-001", "A", "B", "2020/04/01", "100", "2", "1.0000", "", "20", "20"},
        {"0001-002", "B", "C", "2020/04/01", "100", "2", "1.0000", "", "20", "20"},
        {"0001-999", "A", "C", "2020/04/01", "200", "4", "2.0000", "", "", ""},
        sep,
        {"0002-001", "A", "B", "2020/04/07", "101", "2", "1.1000", "20.0", "20", "20"},
        {"0002-001", "B", "C", "2020/04/08", "101", "2", "1.2000", "20.0", "20", "20"},
        {"0002-999", "A", "C", "2020/04/08", "202", "4", "2.3000", "", "", ""},
        sep,
    });
    EditState st;
    st.EditKind = kindOverwrite;
    st.EditApplyMode = applyOverwrite;
    st.EditSourceNo = "0002-001";
    st.EditTargetNo = "0001-001";
    // Row 1 is 0001-001, the row that EditTargetNo names as well.
    g.current = 1;
    FcEditExecute(g, st);
    // Labels stay unique within the group, so the stored key cannot collide on save.
    EXPECT_EQ(labels(g), (std::vector<std::string>{"0001-001", "0001-002", "0001-999", "", "0002-999", "", "",
                                                   ""}));
    // The closing row follows both new members: the later of 2020/04/07 and 2020/04/08, and 1.1000
    // + 1.2000 = 2.3000.
    EXPECT_EQ(g.cell(3, colDate), "2020/04/08");
    EXPECT_EQ(g.cell(3, colHeight), "2.3000");
}

// ---- Moving and cutting groups ----

TEST(SectionEditGroups, MoveGroupPlacesCopiesAfterPickedSeparator) {
    // The source is named by its second member, yet all three rows of group 1 move. The picked
    // separator is row 7, behind 0002-999. The separator that group 1 leaves behind becomes the
    // first row, and the moved copy has one of its own, so the grid ends one row longer.
    SectionGrid g = threeGroups();
    EditState st;
    st.EditKind = kindMoveGroup;
    st.EditApplyMode = applyInsert;
    st.EditSourceGroup = "0001-002";
    st.EditSourceNo = "0001-002";
    g.current = rowOf(g, "0002-999") + 1;
    FcEditExecute(g, st);
    EXPECT_EQ(labels(g), (std::vector<std::string>{"", "0002-001", "0002-999", "", "0001-001", "0001-002", "0001-999",
                                                   "", "0003-001", "0003-999", ""}));
    // The selection goes to the copy of the row named as source, not to the first row of the moved
    // group. The copies carry no key, so they no longer point to the stored rows they came from.
    EXPECT_EQ(g.current, rowOf(g, "0001-002"));
    EXPECT_EQ(g.cell(rowOf(g, "0001-001"), colKey), "");
    EXPECT_EQ(g.cell(rowOf(g, "0001-999"), colDist), "300");
    EXPECT_FALSE(st.EditPending);
}

TEST(SectionEditGroups, CutRemovesWholeGroupAndFlagsStoredRows) {
    // One member's label is enough to cut the group, closing row included, and blanks around the
    // label do not matter. Both separators around the group stay, which leaves two empty rows next
    // to each other. The keys of both removed rows are flagged, 21 before 22.
    SectionGrid g = threeGroups();
    EditState st;
    Recorder rec;
    rec.attach(st);
    st.EditSourceNo = " 0002-001 ";
    ASSERT_TRUE(FcEditCutChain(g, st));
    EXPECT_EQ(labels(g), (std::vector<std::string>{"0001-001", "0001-002", "0001-999", "", "", "0003-001",
                                                   "0003-999", ""}));
    EXPECT_EQ(rec.flagged, (std::vector<std::string>{"21", "22"}));
}

TEST(SectionEditGroups, CutSectionRecomputesSourceTotalsByGrade) {
    // After 0001-001 is cut, 0001-002 (temperatures emptied) is the group's only member.
    struct Case {
        // With tokyu 1 a missing mean is written as ".0" and the height keeps four decimals; with
        // 2 or 3 the mean stays blank and the height has three decimals.
        std::int16_t tokyu;
        std::string mean, height;
    };
    for (const Case& c : {Case{1, ".0", "2.0000"}, Case{2, "", "2.000"}, Case{3, "", "2.000"}}) {
        SectionGrid g = threeGroups();
        // The temperatures are emptied while 0001-002 is still row 2. The erase then moves it to
        // row 1 and the closing row to row 2, where the checks look. The other order would empty
        // the closing row's temperatures instead.
        g.cell(2, colTemp1) = "";
        g.cell(2, colTemp2) = "";
        g.rows.erase(g.rows.begin() + 1);
        EditState st;
        st.tokyu = c.tokyu;
        // The named row is already out of the grid at this point. The group is still found by its
        // number, so the sums can be renewed after the cut: distance goes from 300 to 200 and
        // setups from 6 to 4.
        st.EditSourceNo = "0001-001";
        ASSERT_TRUE(FcEditSumSourceGroup(g, st));
        EXPECT_EQ(g.cell(1, colMeanTemp), c.mean) << c.tokyu;
        EXPECT_EQ(fbtest::rowText(g.rows[2]), "0001-999|A|C|2020/04/02|200|4|" + c.height + "|" + c.mean + "|||")
            << c.tokyu;
    }
    EditState blank;
    SectionGrid g = threeGroups();
    // Without a source the call has to stop before it clears any edit mark, so the mark set here
    // must survive.
    g.cell(1, colEdit) = "Copy元";
    EXPECT_FALSE(FcEditSumSourceGroup(g, blank));
    EXPECT_EQ(g.cell(1, colEdit), "Copy元");
}

// ---- Joining ----

TEST(SectionEditJoin, JoinsSourceAfterTargetWithNewClosingRow) {
    // The closing row is built from all three members: distance 100 + 200 + 150 = 450, setups 2 +
    // 4 + 3 = 9, height 1.0000 + 2.0000 - 2.0000 = 1.0000 and mean (21.0 + 19.0 + 10.0) / 3 =
    // 16.7. It runs from the first member's A to the last member's B and takes the latest date.
    // The source member is numbered on as 0001-003, and both old closing rows are replaced by the
    // new one.
    SectionGrid g = threeGroups();
    EditState st;
    st.EditKind = kindJoin;
    st.EditApplyMode = applyInsert;
    st.EditSourceGroup = st.EditSourceNo = "0002-001";
    st.JoinSourceFrom = "C";
    // These values are set by hand here. In the lookup test further down, FcEditFindJoinSource
    // fills the source's two from the closing row of its group. Source start and target end are
    // both C, so the two runs meet.
    st.JoinSourceDate = "2020/04/03";
    st.EditTargetNo = "0001-002";
    st.JoinTargetTo = "C";
    st.JoinTargetDate = "2020/04/02";
    g.current = rowOf(g, "0001-002");
    st.EditPending = true;
    Messages msgs;
    EXPECT_TRUE(took(FcEditExecute(g, st), msgs));
    EXPECT_TRUE(msgs.empty());
    EXPECT_FALSE(st.EditPending);
    EXPECT_EQ(gridTexts(g), (std::vector<std::string>{
                                "",
                                "0001-001|A|B|2020/04/01|100|2|1.0000|21.0|20|22|",
                                "0001-002|B|C|2020/04/02|200|4|2.0000|19.0|18|20|",
                                "0001-003|C|B|2020/04/03|150|3|-2.0000|10.0|10|10|",
                                "0001-999|A|B|2020/04/03|450|9|1.0000|16.7|||",
                                "",
                                "",
                                "0003-001|B|C|2020/04/05|210|4|2.1000|15.0|14|16|",
                                "0003-999|B|C|2020/04/05|210|4|2.1000|15.0|||",
                                "",
                            }));
    // The joined group takes the project number of the source, so the target's own "000004" is
    // replaced.
    for (int i = 2; i <= 5; ++i) EXPECT_EQ(g.cell(i, colJigyo), "000005") << i;
    EXPECT_EQ(g.current, rowOf(g, "0001-002"));
}

TEST(SectionEditJoin, RefusesSameGroupAndChangesNothing) {
    SectionGrid g = threeGroups();
    const SectionGrid before = g;
    EditState st;
    // Both labels carry the group number 0001. A group joined to itself would be cut from the very
    // place it is to be put, so the join is refused with a message.
    st.EditSourceNo = "0001-001";
    st.EditTargetNo = "0001-002";
    int r = 2;
    Message m;
    EXPECT_FALSE(took(FcEditJoinChain(g, st, r), m));
    EXPECT_FALSE(m.text.empty());
    EXPECT_EQ(gridTexts(g), gridTexts(before));
}

// The join's source is its group's closing row: its 始点 and date are what the target must
// meet. A blank source, a group without a closing row, or a label that only starts like
// the closing one give nothing, and an earlier lookup's values do not stay.
TEST(SectionEditJoin, SourceIsTheClosingRowOfItsGroup) {
    SectionGrid g = threeGroups();
    // The longer label leaves group 3 without a closing row and catches a lookup that compares
    // only the first eight characters.
    g.cell(rowOf(g, "0003-999"), colLabel) = "0003-9990";
    // The second case shows that the group's values count, not the named row's: 0001-002 itself
    // starts at B, but the answer is the closing row's A. Naming the closing row directly gives
    // the same answer.
    struct Case {
        const char* source;
        const char* from;
        const char* date;
    } cases[] = {
        {"0002-001", "C", "2020/04/03"},
        {"0001-002", "A", "2020/04/02"},
        {"0001-999", "A", "2020/04/02"},
        {"0003-001", "", ""},
        {"0004-001", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EditState st;
        st.EditSourceNo = c.source;
        st.JoinSourceFrom = "stale";
        st.JoinSourceDate = "stale";
        FcEditFindJoinSource(g, st);
        EXPECT_EQ(st.JoinSourceFrom, c.from) << c.source;
        EXPECT_EQ(st.JoinSourceDate, c.date) << c.source;
    }
}

class SectionEditSave : public fbtest::JobDbTest {};

TEST_F(SectionEditSave, EditedGridSavesAndReloadsTheSameRows) {
    // Two edits run one after the other on the same grid and EditState before the save, so rows
    // that were overwritten, renumbered and joined all pass through the database.
    SectionGrid g = threeGroups();
    g.cell(1, colJigyo) = "O'Neil";  // typed text with an apostrophe is stored as typed
    EditState st;
    st.EditKind = kindOverwrite;
    st.EditApplyMode = applyOverwrite;
    st.EditSourceNo = "0003-001";
    st.EditTargetNo = "0001-002";
    g.current = rowOf(g, "0001-002");
    FcEditExecute(g, st);
    st.EditKind = kindJoin;
    st.EditApplyMode = applyInsert;
    st.EditSourceNo = "0002-001";
    st.EditTargetNo = "0001-001";
    // The first edit brought the date 2020/04/05 into group 1 with the re-measurement, so the
    // target date here is that one and no longer the 2020/04/02 of the starting grid.
    st.JoinSourceDate = "2020/04/03";
    st.JoinTargetDate = "2020/04/05";
    g.current = rowOf(g, "0001-001");
    FcEditExecute(g, st);
    ASSERT_EQ(saveSections(job, g), 0);
    ASSERT_EQ(saveSections(job, g), 0);  // a second save of the same grid succeeds too
    const SectionGrid back = loadSections(job);
    // Reduces a grid to what has to survive a save. The first eight characters, which are the
    // label, are cut off, so numbering is not compared, and separators are skipped. Project and
    // re-measurement mark are added because rowText does not give them. The order of the rows
    // still counts.
    const auto content = [](const SectionGrid& grid) {
        std::vector<std::string> out;
        for (int i = 1; i < grid.Rows(); ++i)
            if (!grid.cell(i, colLabel).empty())
                out.push_back(fbtest::rowText(grid.rows[static_cast<std::size_t>(i)]).substr(8) + "|" +
                              grid.cell(i, colJigyo) + "|" + grid.cell(i, colResurvey));
        return out;
    };
    EXPECT_EQ(content(back), content(g));
}

// ---- Dates ----

TEST(SectionEditDates, MiddleDate) {
    // When the middle falls between two days the later one is taken: 04/01 and 04/04 lie three
    // days apart, half is 1.5, and the result is 04/03. The order of the two dates makes no
    // difference. The last case counts the leap day: two days from 02/28 to 03/01, so the middle
    // is 02/29.
    const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
        {{"2020/04/01", "2020/04/04"}, "2020/04/03"},
        {{"2020/04/01", "2020/04/02"}, "2020/04/02"},
        {{"2020/04/01", "2020/04/01"}, "2020/04/01"},
        {{"2020/04/04", "2020/04/01"}, "2020/04/03"},
        {{"2020/02/28", "2020/03/01"}, "2020/02/29"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(FcDateTyusu(in.first, in.second), out) << in.first << in.second;
    // An empty date raises an exception here, whereas FcKansokubiTyusu answers an empty member
    // date with false and a message.
    EXPECT_THROW(FcDateTyusu("", "2020/04/01"), std::exception);
}

TEST(SectionEditDates, ClosingRowTakesMiddleDateOfGradeFourProjects) {
    SectionGrid g = threeGroups();
    Message m;
    ASSERT_TRUE(took(FcKansokubiTyusu(g), m));
    EXPECT_EQ(g.cell(3, colDate), "2020/04/02");  // 04/01 and 04/02: the later middle day
    EXPECT_EQ(g.cell(rowOf(g, "0002-999"), colDate), "2020/04/03");  // "000005": untouched
    // The closing row already had the date 2020/04/02 expected above, so new member dates are
    // needed to see it change: 03/01 to 03/05 is four days, and the middle is 03/03.
    g.cell(1, colDate) = "2020/03/01";
    g.cell(2, colDate) = "2020/03/05";
    ASSERT_TRUE(took(FcKansokubiTyusu(g), m));
    EXPECT_EQ(g.cell(3, colDate), "2020/03/03");
    g.cell(1, colDate) = "";
    EXPECT_FALSE(took(FcKansokubiTyusu(g), m));
    EXPECT_EQ(m.title, "FcKansokubiTyusu");
}

// ---- Automatic sort ----

namespace {
// Separators are uneven on purpose: none stands between 0004-999 and 0005-001, and two stand at
// the end. Groups therefore have to be told apart by their labels. After the sort each group is
// followed by exactly one separator.
SectionGrid shuffledBook() {
    return grid({
        {"0001-001", "BM1", "BM2", "2020/05/01", "500", "10", "1.0000", "", "", ""},
        {"0001-999", "BM1", "BM2", "2020/05/01", "500", "10", "1.0000", "", "", ""},
        sep,
        {"0002-001", "BM9", "BM8", "2020/05/09", "50", "1", "0.5000", "", "", ""},
        {"0002-999", "BM9", "BM8", "2020/05/09", "50", "1", "0.5000", "", "", ""},
        sep,
        {"0003-001", "BM3", "BM2", "2020/05/04", "400", "8", "-2.0000", "", "", ""},
        {"0003-999", "BM3", "BM2", "2020/05/04", "400", "8", "-2.0000", "", "", ""},
        sep,
        {"0004-001", "BM2", "BM1", "2020/05/02", "500", "10", "-1.0000", "", "", ""},
        {"0004-999", "BM2", "BM1", "2020/05/02", "500", "10", "-1.0000", "", "", ""},
        {"0005-001", "BM2", "BM3", "2020/05/03", "400", "8", "2.0000", "", "", ""},
        {"0005-999", "BM2", "BM3", "2020/05/03", "400", "8", "2.0000", "", "", ""},
        sep,
        sep,
    });
}
// Gives the closing rows in grid order with their run mark. A group the sort did not reach has an
// empty mark and shows as its label with a trailing blank, as in "0002-999 ".
std::vector<std::string> closingOrder(const SectionGrid& g) {
    std::vector<std::string> out;
    for (int i = 1; i < g.Rows(); ++i)
        if (isClosingLabel(g.cell(i, colLabel)))
            out.push_back(g.cell(i, colLabel) + " " + g.cell(i, colRun));
    return out;
}
}  // namespace

TEST(SectionEditSort, ShuffledBookBecomesForwardAndBackwardRuns) {
    SectionGrid g = shuffledBook();
    ASSERT_TRUE(FcAutoSortExecute(g, " BM1", "BM2 "));
    EXPECT_EQ(closingOrder(g), (std::vector<std::string>{"0001-999 I", "0004-999 II", "0005-999 I", "0003-999 II",
                                                         "0002-999 "}));
    EXPECT_EQ(labels(g), (std::vector<std::string>{"0001-001", "0001-999", "", "0004-001", "0004-999", "", "0005-001",
                                                   "0005-999", "", "0003-001", "0003-999", "", "0002-001",
                                                   "0002-999", ""}));
    for (int i = 1; i < g.Rows(); ++i) EXPECT_EQ(g.cell(i, colEdit), "");
    ASSERT_TRUE(FcAutoSortSelectNoSearch(g, "BM2", "BM3"));
    EXPECT_EQ(g.current, rowOf(g, "0005-999"));
}

TEST(SectionEditSort, RowsAboveStartStayAndUnknownPairLeavesGrid) {
    SectionGrid g = shuffledBook();
    const SectionGrid before = g;
    EXPECT_FALSE(FcAutoSortExecute(g, "", "BM2"));
    EXPECT_FALSE(FcAutoSortExecute(g, "BM7", "BM2"));
    EXPECT_EQ(gridTexts(g), gridTexts(before));
    EXPECT_FALSE(FcAutoSortSelectNoSearch(g, "BM7", "BM2"));

    // The start is group 0003, so 0001 and 0002 above it keep their places and get no mark. After
    // 0003 and its reverse 0005 the chain goes on from BM2 with 0004 to BM1. The reverse of that
    // would be 0001, but it stands above the start and is not taken.
    ASSERT_TRUE(FcAutoSortExecute(g, "BM3", "BM2"));
    EXPECT_EQ(closingOrder(g), (std::vector<std::string>{"0001-999 ", "0002-999 ", "0003-999 I", "0005-999 II",
                                                         "0004-999 I"}));
}

TEST(SectionEditSort, ForwardPointFollowedByItsBackTwin) {
    // No group is left that continues from 12F once 0001 and 0003 are taken. The next one is 0004,
    // whose end point is 12B, the twin of 12F, and it counts as a forward run. Group 0002 touches
    // neither point and stays last without a mark.
    SectionGrid g = grid({
        {"0001-999", "BM1", "12F", "", "", "", "", "", "", ""},
        {"0002-999", "20", "21", "", "", "", "", "", "", ""},
        {"0003-999", "12F", "BM1", "", "", "", "", "", "", ""},
        {"0004-999", "11", "12B", "", "", "", "", "", "", ""},
    });
    ASSERT_TRUE(FcAutoSortExecute(g, "BM1", "12F"));
    EXPECT_EQ(closingOrder(g), (std::vector<std::string>{"0001-999 I", "0003-999 II", "0004-999 I", "0002-999 "}));
}

// Two closing rows of one group number next to each other: the second's group takes
// the first again, and both places of that row keep its whole text.
TEST(SectionEditSort, RowTakenTwiceKeepsItsTextAtBothPlaces) {
    SectionGrid g = grid({
        {"0001-999", "BM1", "BM2", "2020/05/01", "500", "10", "1.0000", "", "", ""},
        {"0001-999", "BM2", "BM1", "2020/05/02", "500", "10", "-1.0000", "", "", ""},
    });
    ASSERT_TRUE(FcAutoSortExecute(g, "BM1", "BM2"));
    EXPECT_EQ(closingOrder(g), (std::vector<std::string>{"0001-999 I", "0001-999 I", "0001-999 II"}));
    // Each group taken is followed by a separator, so the three closing rows stand at rows 1, 3
    // and 5. The first two are the same source row, and a row moved out instead of copied would
    // leave one of them empty.
    const std::vector<std::pair<int, std::string>> cells{{1, "BM1"}, {3, "BM1"}, {5, "BM2"}};
    for (const auto& [row, from] : cells) {
        EXPECT_EQ(g.cell(row, colFrom), from) << row;
        EXPECT_EQ(g.cell(row, colHeight), from == "BM1" ? "1.0000" : "-1.0000") << row;
    }
}

// Each step takes every untaken group that carries its pair, whole and in the order of the
// rows: both forward groups go out as I, then both backward groups as II.
TEST(SectionEditSort, StepTakesEveryGroupOfItsPairInRowOrder) {
    SectionGrid g = grid({
        {"0001-001", "BM1", "BM2", "", "", "", "", "", "", ""},
        {"0001-999", "BM1", "BM2", "", "", "", "", "", "", ""},
        sep,
        {"0002-999", "BM2", "BM1", "", "", "", "", "", "", ""},
        sep,
        {"0003-001", "BM1", "BM2", "", "", "", "", "", "", ""},
        {"0003-002", "BM1", "BM2", "", "", "", "", "", "", ""},
        {"0003-999", "BM1", "BM2", "", "", "", "", "", "", ""},
        sep,
        {"0004-999", "BM2", "BM1", "", "", "", "", "", "", ""},
        sep,
    });
    ASSERT_TRUE(FcAutoSortExecute(g, "BM1", "BM2"));
    EXPECT_EQ(closingOrder(g), (std::vector<std::string>{"0001-999 I", "0003-999 I", "0002-999 II", "0004-999 II"}));
    EXPECT_EQ(labels(g), (std::vector<std::string>{"0001-001", "0001-999", "", "0003-001", "0003-002", "0003-999", "",
                                                   "0002-999", "", "0004-999", ""}));
}

TEST(SectionEditSort, ListKeepsLongBenchmarksAndMarksRepeats) {
    // Only closing rows are listed, so rows 2 and 6 give no item. The star marks a pair equal to
    // the item directly before it: the fourth item repeats the first two, but C to D stands
    // between, so it has no star. Points are padded on the left to eleven characters, and a longer
    // one such as the twelve digits here is kept whole.
    SectionGrid g = grid({
        {"0001-999", "123456789012", "B", "", "", "", "", "", "", ""},
        sep,
        {"0002-999", "123456789012", "B", "", "", "", "", "", "", ""},
        {"0003-999", "C", "D", "", "", "", "", "", "", ""},
        {"0004-999", "123456789012", "B", "", "", "", "", "", "", ""},
        {"0005-001", "C", "D", "", "", "", "", "", "", ""},
    });
    const AutoSortList list = FcAccSetCmbHyouseki(g, 4);
    ASSERT_EQ(list.items.size(), 4u);
    EXPECT_EQ(list.items[0].text, " 123456789012;          B");
    EXPECT_EQ(list.items[1].text, "*123456789012;          B");
    EXPECT_EQ(list.items[2].text, "           C;          D");
    EXPECT_EQ(list.items[3].text, " 123456789012;          B");
    EXPECT_EQ(list.items[0].from, "123456789012");
    // The given row 4 is 0003-999, the third closing row, hence index 2. Row 6 below is no closing
    // row and gives -1.
    EXPECT_EQ(list.chosen, 2);
    EXPECT_EQ(FcAccSetCmbHyouseki(g, 6).chosen, -1);
    // The full pair sorts: no character was lost on the way.
    EXPECT_TRUE(FcAutoSortExecute(g, list.items[0].from, list.items[0].to));
}

// ---- Numeric check ----

TEST(SectionEditNumCheck, Table) {
    // Code 2 means a minus sign anywhere but in front, code 1 any other fault, such as a foreign
    // character, a second point or no digit at all. When both apply, 1 wins, as "1-2x" shows.
    // Blanks and full-width digits are foreign characters. Empty text passes with 0, so a caller
    // that needs a value has to check for it separately.
    const std::pair<const char*, int> cases[] = {
        {"", 0},     {"-12.5", 0}, {"12.5", 0},   {"5", 0},    {"-.5", 0}, {"-", 1},
        {".", 1},    {"1.2.3", 1}, {"-.", 1},     {"12-5", 2}, {"--5", 2}, {"5-", 2},
        {"12a", 1},  {" 12", 1},   {"1-2x", 1},   {"１２", 1},
    };
    for (const auto& [in, code] : cases) EXPECT_EQ(FcNumCheck(in), code) << '"' << in << '"';
}

// ---- Cutting and pasting single sections ----

TEST(SectionEditCutSection, WhatIsLeftOfTheGroup) {
    struct Case {
        const char* name;
        std::vector<R> rows;
        std::string cut;
        std::vector<std::string> labelsAfter;
    };
    // The last case has neither closing row nor separator. The group ends where the label changes
    // to 0005, and the one row left, 0004-002, is renumbered to 0004-999.
    const Case cases[] = {
        {"middle member: two rows left as they are",
         {{"0003-001", "A", "B", "2020/04/01", "100", "2", "1.0000", "", "20", "22", "000004", "1"},
          {"0003-002", "B", "C", "2020/04/02", "200", "4", "2.0000", "", "18", "20", "000004", "2"},
          {"0003-999", "A", "C", "2020/04/02", "300", "6", "3.0000", "", "", "", "000004", "3"},
          sep},
         "0003-002",
         {"0003-001", "0003-999", ""}},
        {"only member: the closing row stays alone with its number",
         {{"0003-001", "A", "B", "2020/04/01", "100", "2", "1.0000", "", "20", "22", "000004", "1"},
          {"0003-999", "A", "B", "2020/04/01", "100", "2", "1.0000", "", "", "", "000004", "2"},
          sep},
         "0003-001",
         {"0003-999", ""}},
        {"no closing row: the row left closes the group",
         {{"0004-001", "A", "B", "2020/04/01", "100", "2", "1.0000", "", "20", "22", "000004", "1"},
          {"0004-002", "B", "C", "2020/04/02", "200", "4", "2.0000", "", "18", "20", "000004", "2"},
          {"0005-001", "C", "D", "2020/04/02", "200", "4", "2.0000", "", "18", "20", "000004", "3"}},
         "0004-001",
         {"0004-999", "0005-001"}},
    };
    for (const Case& c : cases) {
        SectionGrid g = grid(c.rows);
        EditState st;
        Recorder rec;
        rec.attach(st);
        SectionRow clip{};
        const int r = rowOf(g, c.cut);
        // Copied before the cut, because the row index means another row afterwards. The clip has
        // to equal the whole row, key included, and that same key is flagged as deleted.
        const SectionRow cutRow = g.rows[static_cast<std::size_t>(r)];
        ASSERT_TRUE(FcEditCutSection(g, st, r, clip)) << c.name;
        EXPECT_EQ(labels(g), c.labelsAfter) << c.name;
        EXPECT_EQ(clip, cutRow) << c.name;
        EXPECT_EQ(rec.flagged, std::vector<std::string>{cutRow[colKey]}) << c.name;
    }
    // The totals follow the members left: 0003-001 alone.
    SectionGrid g = grid(cases[0].rows);
    EditState st;
    SectionRow clip{};
    ASSERT_TRUE(FcEditCutSection(g, st, 2, clip));
    // The sums come from 0003-001 alone, with the mean (20 + 22) / 2 = 21.0. The end point C and
    // the date 2020/04/02 stay as they were, although the member left ends at B and dates from
    // 04/01.
    EXPECT_EQ(fbtest::rowText(g.rows[2]), "0003-999|A|C|2020/04/02|100|2|1.0000|21.0|||");
    // A separator row is no section: nothing is cut.
    const SectionGrid before = g;
    // Row 3 is the separator only because the cut above moved everything below it up by one;
    // before that it was the closing row.
    EXPECT_FALSE(FcEditCutSection(g, st, 3, clip));
    EXPECT_EQ(gridTexts(g), gridTexts(before));
}

TEST(SectionEditCutSection, PasteStandsAloneAndRenumbersTheGroupsBelow) {
    struct Case {
        const char* name;
        int at;  // separator row picked
        std::vector<std::string> labelsAfter;
    };
    // With the extra top row the separators are rows 1, 5, 8 and 11. The pasted section becomes a
    // group of one closing row with its own separator behind it. It takes the number after the
    // group above, and the groups below go up by one: pasted at 5 it is 0002-999, and the old 0002
    // and 0003 become 0003 and 0004.
    const Case cases[] = {
        {"top separator", 1,
         {"", "0001-999", "", "0002-001", "0002-002", "0002-999", "", "0003-001", "0003-999", "", "0004-001",
          "0004-999", ""}},
        {"between the first and second group", 5,
         {"", "0001-001", "0001-002", "0001-999", "", "0002-999", "", "0003-001", "0003-999", "", "0004-001",
          "0004-999", ""}},
        {"last separator", 11,
         {"", "0001-001", "0001-002", "0001-999", "", "0002-001", "0002-999", "", "0003-001", "0003-999", "",
          "0004-999", ""}},
    };
    for (const Case& c : cases) {
        SectionGrid g = threeGroups();
        g.rows.insert(g.rows.begin() + 1, SectionRow{});  // the top separator row of a loaded grid
        ASSERT_TRUE(g.cell(c.at, colLabel).empty()) << c.name;
        // The row is only copied, so 0001-002 also stays in its group in the expected lists. The
        // pasted row keeps the clip's key, unlike the rows of a moved group.
        SectionRow clip = g.rows[3];  // 0001-002, cut before
        ASSERT_TRUE(FcEditPasteSection(g, c.at, clip)) << c.name;
        EXPECT_EQ(labels(g), c.labelsAfter) << c.name;
        EXPECT_EQ(g.current, c.at + 1) << c.name;
        EXPECT_EQ(g.cell(c.at + 1, colFrom), "B") << c.name;
        EXPECT_EQ(g.cell(c.at + 1, colKey), "12") << c.name;
    }
    SectionGrid g = threeGroups();
    const SectionGrid before = g;
    // Two conditions are checked apart from each other: the place must be a separator, and the
    // clip must hold a section.
    EXPECT_FALSE(FcEditPasteSection(g, 1, g.rows[2]));       // a numbered row
    EXPECT_FALSE(FcEditPasteSection(g, 4, SectionRow{}));     // nothing cut
    EXPECT_EQ(gridTexts(g), gridTexts(before));
}

TEST(SectionEditCutSection, SumGroupsRecomputesEveryClosingRow) {
    SectionGrid g = threeGroups();
    g.cell(rowOf(g, "0001-999"), colDist) = "1";
    g.cell(rowOf(g, "0003-999"), colHeight) = "9";
    // The mark decides where the mean comes from. The temperatures 14 and 16 would give 15.0, but
    // a row marked as re-measured keeps the 12.0 written in it, and the closing row follows.
    g.cell(rowOf(g, "0003-001"), colResurvey) = "再測";  // keeps its own mean
    g.cell(rowOf(g, "0003-001"), colMeanTemp) = "12.0";
    EditState st;
    ASSERT_TRUE(FcEditSumGroups(g, st));
    EXPECT_EQ(fbtest::rowText(g.rows[static_cast<std::size_t>(rowOf(g, "0001-999"))]),
              "0001-999|A|C|2020/04/02|300|6|3.0000|20.0|||");
    EXPECT_EQ(fbtest::rowText(g.rows[static_cast<std::size_t>(rowOf(g, "0003-999"))]),
              "0003-999|B|C|2020/04/05|210|4|2.1000|12.0|||");
    // A setup sum beyond the 16-bit range changes nothing and says so.
    g.cell(1, colSetups) = "40000";
    const SectionGrid before = g;
    Message m;
    EXPECT_FALSE(took(FcEditSumGroups(g, st), m));
    EXPECT_FALSE(m.text.empty());
    EXPECT_EQ(gridTexts(g), gridTexts(before));
}

// ---- Typing and the setting buttons ----

TEST(SectionEditTyping, ColumnLimitsAndTheDateColumnsKeys) {
    struct Case {
        int col;
        int key;
        bool taken;
        int limit;
    };
    // The limit depends on the column alone: '-' is refused in the date column, but the limit
    // there is still 10. Columns that take no typing have limit 0. Key 8 is the backspace
    // character, which the date column must let through so that typing can be corrected.
    const Case cases[] = {
        {colLabel, 'A', true, 8},  {colJigyo, '1', false, 0}, {colRosen, '1', false, 0},
        {colKubun, '3', true, 1},  {colFrom, 'x', true, 11},  {colDate, '/', true, 10},
        {colDate, '7', true, 10},  {colDate, 8, true, 10},    {colDate, '-', false, 10},
        {colSetups, '1', true, 3}, {colPage, '1', true, 4},   {colRun, 'I', false, 0},
        {colKey, '1', false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sectionKeyTaken(c.col, c.key), c.taken) << c.col << " " << c.key;
        EXPECT_EQ(sectionKeyLimit(c.col), c.limit) << c.col;
    }
}

TEST(SectionEditTyping, SettingButtonsWriteTheSelectedRows) {
    struct Case {
        const char* name;
        int button;
        std::string chosen;
        int col;
        std::vector<std::string> after;  // the column over rows 1 to 4
    };
    // The chosen text is turned into what the column stores: 復路 becomes "II", and of the data kind
    // only the leading digit is kept. Row 4 is a separator inside the selection and must stay
    // empty, since a value there would make it look like part of a section.
    const Case cases[] = {
        {"run only into the closing row", 3, "復路", colRun, {"", "", "II", ""}},
        {"project trimmed", 0, "  P-1  ", colJigyo, {"P-1", "P-1", "P-1", ""}},
        {"empty project changes nothing", 0, "", colJigyo, {"000004", "000004", "000004", ""}},
        {"data kind digit", 2, "3: 片道 検測", colKubun, {"3", "3", "3", ""}},
        {"route", 1, "R'2", colRosen, {"R'2", "R'2", "R'2", ""}},
    };
    for (const Case& c : cases) {
        SectionGrid g = threeGroups();
        // Set beforehand so that the first case shows an existing mark being replaced, not just an
        // empty cell being filled.
        g.cell(3, colRun) = "I";
        FcEditSetGridColumn(g, c.button, c.chosen, 4, 1);  // either order of the ends
        std::vector<std::string> got;
        for (int r = 1; r <= 4; ++r) got.push_back(g.cell(r, c.col));
        EXPECT_EQ(got, c.after) << c.name;
        EXPECT_EQ(g.cell(5, colJigyo), "000005") << c.name;  // outside the selection
    }
    SectionGrid g = threeGroups();
    g.cell(3, colRun) = "II";
    // The choice 取消 clears the run mark, while an empty choice for the project above leaves the
    // column alone.
    FcEditSetGridColumn(g, 3, "取消", 1, 3);
    EXPECT_EQ(g.cell(3, colRun), "");
}

// ---- Save through the editor ----

class SectionEditFormSave : public fbtest::JobDbTest {};

TEST_F(SectionEditFormSave, ChecksThenSavesOrRollsBackWithTheStepsMessage) {
    SectionGrid g = threeGroups();
    // A single closing row without a date is enough to stop the save before anything is written,
    // and the table stays empty.
    g.cell(rowOf(g, "0002-999"), colDate) = "";
    Messages msgs;
    EXPECT_EQ(coded(FcEditSaveGrid(job, g), msgs), -1);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0], (Message{"観測日を入力して下さい", "", Icon::Exclamation}));
    EXPECT_EQ(count("EditData"), 0);

    g = threeGroups();
    // A date outside the range of the members, so that the recomputed one can be told from it. The
    // save writes the middle date into the caller's grid as well, not only into the table.
    g.cell(rowOf(g, "0001-999"), colDate) = "2020/04/09";
    msgs.clear();
    ASSERT_EQ(coded(FcEditSaveGrid(job, g), msgs), 0);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].text, "保存しました");
    // Grade-four project: the closing row took the middle date of its members.
    EXPECT_EQ(g.cell(rowOf(g, "0001-999"), colDate), "2020/04/02");
    // Three, two and two rows of the groups; the separators are not stored.
    EXPECT_EQ(count("EditData"), 7);

    // A project number too long for its column fails the insert: rolled back, the
    // insert's own message first.
    g.cell(1, colJigyo) = "0123456789";
    msgs.clear();
    EXPECT_EQ(coded(FcEditSaveGrid(job, g), msgs), -1);
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].title, "FcEditSaveRows");
    EXPECT_EQ(msgs[0].icon, Icon::Critical);
    EXPECT_EQ(msgs[1], (Message{"システムエラーが発生しました", "Mission Incomplete!", Icon::Critical}));
    // Shows the rollback: the table still has the seven rows of the earlier save, with the earlier
    // project number in the first.
    EXPECT_EQ(column("SELECT 事業番号 FROM EditData ORDER BY GroupCount, 鎖部No", "事業番号")[0], "000004");
    EXPECT_EQ(count("EditData"), 7);
}

TEST_F(SectionEditFormSave, AGridWithoutSectionsSaysSoAndSavesAndDeletesNothing) {
    SectionGrid stored = threeGroups();
    Messages msgs;
    ASSERT_EQ(coded(FcEditSaveGrid(job, stored), msgs), 0);
    SectionGrid empty;
    msgs.clear();
    // The result 1 is neither the 0 of a save nor the -1 of a failed check or insert, so a caller
    // can tell that there was nothing to save. The seven rows stored before must still be there.
    EXPECT_EQ(coded(FcEditSaveGrid(job, empty), msgs), 1);
    EXPECT_EQ(msgs, (Messages{{"保存する区間がありません。", "", Icon::Exclamation}}));
    EXPECT_EQ(count("EditData"), 7);
}
