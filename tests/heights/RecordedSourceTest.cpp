// Every corrected reader follows where the levelling stored a route start's height from: named
// layouts carried through every program's core, each benchmark line held against the height
// worked out by hand.
//
// - A start counted back from a typed junction start that a later route also reaches (kinds 0
//   and 1, grade 1; every mean the half of both runs, half away from zero at 0.0001 m):
//   00000101 M101 typed 635.0437 → M102 (+1.3079/−1.3073: +1.3076) → M103 (+1.7815/−1.7811:
//   +1.7813); 00000201 M104 untyped → M105 (−2.4666/+2.4660: −2.4663) → M106 (+1.6385/−1.6381:
//   +1.6383); 00000301 M106 typed 632.7741 → M107 (+0.5000); 00000401 M101 → M104
//   (−1.4405/+1.4410: −1.44075, −1.4408).
//   The levelling counts route 2's start back from route 3's typed M106: M105 632.7741 − 1.6383
//   = 631.1358, M104 631.1358 + 2.4663 = 633.6021, and stores it so. Route 4 reaches M104 at
//   635.0437 − 1.4408 = 633.6029, 0.8 mm off: that reach is route 4's end, not route 2's start.
//   Every reader takes route 2 from the stored 633.6021 (M105 631.1358, M106 632.7741), never
//   from route 4's reach (633.6029, M105 631.1366).

#include "EveryReader.h"
#include "Legs.h"
#include "Pipeline.h"
#include "ShmJob.h"
#include "CorrectedReaders.h"

#include "corr/core/Corr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace heights {
namespace {

const std::string R1 = "00000101", R2 = "00000201", R3 = "00000301", R4 = "00000401";

std::vector<NamedLayout> cases() {
    std::vector<NamedLayout> out;
    for (const char* kind : {"0", "1"}) {
        Layout L = layoutOf(kind, 1);
        L.routes = {{R1, {leg("M101", "M102", Role::Plain, 13079, -13073), leg("M102", "M103", Role::Plain, 17815, -17811)}},
                    {R2, {leg("M104", "M105", Role::Plain, -24666, 24660), leg("M105", "M106", Role::Plain, 16385, -16381)}},
                    {R3, {both("M106", "M107", Role::Plain, 5000)}},
                    {R4, {leg("M101", "M104", Role::Plain, -14405, 14410)}}};
        L.typed = {{R1, "M101", 6350437}, {R3, "M106", 6327741}};
        out.push_back({std::string("start_counted_back_that_a_later_route_reaches_kind_") + kind,
                       L,
                       {{R1, "M101", 6350437, {}},
                        {R1, "M102", 6363513, {}},
                        {R1, "M103", 6381326, {}},
                        {R2, "M104", 6336021, {}},
                        {R2, "M105", 6311358, {}},
                        {R2, "M106", 6327741, {}},
                        {R3, "M106", 6327741, {}},
                        {R3, "M107", 6332741, {}},
                        {R4, "M101", 6350437, {}}}});
    }
    // A typed junction start after a chain counted back, with an orthometric correction of +7 mm
    // typed on the chain's first interval (kind 2, grade 2): 00000101 A → B +1.000, A untyped;
    // 00000201 B typed 217.348 → C +0.500; 00000301 C typed 217.851 (3 mm off the 217.848 route 2
    // reaches) → D +0.200. A is counted back from B: 216.348 in every reader (the correction
    // shows as route 1's misclosure on the typed B). Both typed starts hold in every reader, the
    // correction before them changing nothing after them: D 218.051.
    {
        Layout L = layoutOf("2", 2);
        L.orthometric = 7;
        L.routes = {{R1, {both("A", "B", Role::Plain, 10000)}},
                    {R2, {both("B", "C", Role::Plain, 5000)}},
                    {R3, {both("C", "D", Role::Plain, 2000)}}};
        L.typed = {{R2, "B", 2173480}, {R3, "C", 2178510}};
        out.push_back({"typed_junction_start_after_a_chain_back_with_a_correction_typed",
                       L,
                       {{R1, "A", 2163480, {}},
                        {R2, "B", 2173480, {}},
                        {R3, "C", 2178510, {}},
                        {R3, "D", 2180510, {}}}});
    }
    return out;
}

class RecordedSource : public EveryReaderTest, public ::testing::WithParamInterface<NamedLayout> {};

TEST_P(RecordedSource, EveryReaderShowsTheOneHeight) {
    expectEveryReaderShowsTheOneHeight(GetParam(), "RECORDED_SOURCE_DUMP");
}

// Sets an earlier release saved on a chain counted back through a height given inside its route:
// 00000101 1001 → 1002 +0.1000 (1002 given 24.9608) → 1003 +0.0400; 00000201 1003 typed 25.0000 →
// 1004 +0.0700. The levelling counts 1001 back from the typed 1003 going through 1002: 25.0000 −
// 0.0400 − 0.1000 = 24.8600, and stores it so. The orthometric and ellipse sets of route 1 saved
// with 1001 at −0.0008 (that release's rule) are named when they are opened again, with both
// heights, and nothing is stored before the office saves. The ellipse set shows 24.8600 (its
// observed heights are not typed), and saved holds it and opens again naming nothing; the given
// 1002 stays where it was. The orthometric set shows the stored −0.0008 (the office may type a
// start over in that set) until the office types 24.8600 there; saved so, it names nothing.
class EarlierReleaseSets : public ShmJobTest {
protected:
    static std::string benchColumn(const std::string& table) {
        return table == "KansokuSeikaDataDaen" ? "標石番号" : "水準点番号";
    }
    std::string storedHeight(const char* table, const char* bench) {
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath);
        dao::Recordset rs = db.OpenRecordset(std::string("SELECT 標高 FROM ") + table + " WHERE 路線番号 = '00000101' AND " +
                                                 benchColumn(table) + " = ? ORDER BY SaveOrder",
                                             dao::dbOpenSnapshot, dao::Params{vb::Variant(std::string(bench))});
        const std::string h = rs.IsEOF() ? std::string("(none)") : vb::Trim(textOf(rs.Fields(0).Value()));
        rs.Close();
        db.Close();
        return h;
    }
};

TEST_F(EarlierReleaseSets, StartMovedFromTheLevellingsRecordIsNamedAtTheReopen) {
    namespace cc = corr::core;
    Layout L = layoutOf("0", 1);
    L.routes = {{R1, {both("1001", "1002", Role::Plain, 1000), both("1002", "1003", Role::Plain, 400)}},
                {R2, {both("1003", "1004", Role::Plain, 700)}}};
    L.typed = {{R1, "1002", 249608}, {R2, "1003", 250000}};
    const Model M = modelOf(L);
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    p.corrections(L, M, g);
    ASSERT_EQ(storedHeight("KansokuSeikaDataSeihyou", "1001"), "24.8600");
    ASSERT_EQ(storedHeight("KansokuSeikaDataDaen", "1001"), "24.8600");
    {
        dao::Database db = p.open();
        for (const char* table : {"KansokuSeikaDataSeihyou", "KansokuSeikaDataDaen"})
            db.Execute(std::string("UPDATE ") + table + " SET 標高 = '-0.0008' WHERE " + benchColumn(table) + " = '1001'");
        db.Close();
    }
    const cc::Formats f(1);
    const cc::SetKey key{"A", kProject, R1, "0"};
    auto line = [](const vb::TextGrid& grid, int bm, int col, const char* bench) {
        for (int r = 1; r < grid.Rows(); ++r)
            if (grid.at(r, bm) == bench) return grid.at(r, col);
        return std::string("(none)");
    };
    // The orthometric set.
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "orthometric, first reopen" : "orthometric, reopened after the start typed and saved");
        dao::Database db = p.open();
        vb::TextGrid grid;
        cc::ortho::initGrid(grid);
        cc::SetEdges edges;
        std::vector<cc::MovedStart> moved;
        cc::ortho::reopen(db, key, f, grid, &edges, &moved);
        EXPECT_EQ(line(grid, cc::ortho::BM, cc::ortho::RESULT, "1002"), "24.9608");
        if (first) {
            EXPECT_EQ(line(grid, cc::ortho::BM, cc::ortho::RESULT, "1001"), "-0.0008");
            ASSERT_EQ(moved.size(), 1u);
            EXPECT_EQ(moved[0].route, R1);
            EXPECT_EQ(moved[0].bench, "1001");
            EXPECT_EQ(moved[0].stored, "-0.0008");
            EXPECT_EQ(moved[0].levelled, "24.8600");
            const std::optional<std::string> notice = cc::movedStartsNotice(moved, false);
            ASSERT_TRUE(notice.has_value());
            EXPECT_NE(notice->find("水準点 1001：路線番号 00000101 -0.0008 → 24.8600"), std::string::npos) << *notice;
            EXPECT_EQ(storedHeight("KansokuSeikaDataSeihyou", "1001"), "-0.0008");
            // The office types the recorded start and recomputes from it.
            grid.set(1, cc::ortho::RESULT, "24.8600");
            cc::ortho::cellTyped(grid, 1, cc::ortho::RESULT);
            cc::ortho::recompute(grid, 2, f, &edges);
            cc::ortho::save(db, key, grid);
            EXPECT_EQ(storedHeight("KansokuSeikaDataSeihyou", "1001"), "24.8600");
            EXPECT_EQ(storedHeight("KansokuSeikaDataSeihyou", "1002"), "24.9608");
        } else {
            EXPECT_EQ(line(grid, cc::ortho::BM, cc::ortho::RESULT, "1001"), "24.8600");
            EXPECT_TRUE(moved.empty());
            EXPECT_FALSE(cc::movedStartsNotice(moved, false).has_value());
        }
        db.Close();
    }
    // The ellipse set.
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "ellipse, first reopen" : "ellipse, reopened after the save");
        dao::Database db = p.open();
        vb::TextGrid g1, g2;
        cc::ellipse::initGrids(g1, g2);
        cc::SetEdges edges;
        std::vector<cc::MovedStart> moved;
        cc::ellipse::reopen(db, key, f, g1, &edges, &moved);
        cc::ellipse::reopenSections(db, key, g2);
        EXPECT_EQ(line(g1, cc::ellipse::BM, cc::ellipse::HEIGHT, "1001"), "24.8600");
        EXPECT_EQ(line(g1, cc::ellipse::BM, cc::ellipse::HEIGHT, "1002"), "24.9608");
        if (save) {
            ASSERT_EQ(moved.size(), 1u);
            EXPECT_EQ(moved[0].bench, "1001");
            EXPECT_EQ(moved[0].stored, "-0.0008");
            EXPECT_EQ(moved[0].levelled, "24.8600");
            const std::optional<std::string> notice = cc::movedStartsNotice(moved, true);
            ASSERT_TRUE(notice.has_value());
            EXPECT_NE(notice->find("保存すると次の標高に置き換わります"), std::string::npos) << *notice;
            EXPECT_EQ(storedHeight("KansokuSeikaDataDaen", "1001"), "-0.0008");
            cc::ellipse::save(db, key, g1, g2);
            EXPECT_EQ(storedHeight("KansokuSeikaDataDaen", "1001"), "24.8600");
        } else {
            EXPECT_TRUE(moved.empty());
        }
        db.Close();
    }
}

INSTANTIATE_TEST_SUITE_P(Named, RecordedSource, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<NamedLayout>& i) { return i.param.name; });

}  // namespace
}  // namespace heights
