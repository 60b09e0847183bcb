// The work data of the four results tables without a window: one job built whole for each
// kind and checked row by row, portrait paging and subtotals, landscape subtotals, footers,
// place names and heads, and the builds that fail and leave the tables as they were.

#include "SeikahyouFixture.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

namespace seikahyou_test {

using K = rc::SeikahyouKind;

struct WholeJobCase {
    std::string name;
    rc::SeikahyouKind kind;
    std::vector<std::string> columns;
    std::vector<std::string> rows;
};

class WholeJob : public FixtureJob, public ::testing::WithParamInterface<WholeJobCase> {};

TEST_P(WholeJob, EveryRowOfTheLandscapeBuildIsAsWrittenByHand) {
    const WholeJobCase& c = GetParam();
    const rc::SeikahyouResult r = build(request(c.kind));
    EXPECT_EQ(r.firstDataKubun, "0");
    const std::vector<std::string> got = read(rc::seikahyouDataTable(c.kind), c.columns);
    ASSERT_EQ(got.size(), c.rows.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], c.rows[i]) << "row " << i + 1;
}

const std::vector<std::string> kDaenColumns = {"SaveOrder", "wPage",  "路線番号", "編集路線番号", "Col100", "Col108",
                                               "Col109",    "Col110", "Col201",  "Col202",     "Col203", "Col208"};
const std::vector<std::string> kHendColumns = {"SaveOrder", "wPage",  "路線番号", "編集路線番号", "Col100", "Col108",
                                               "Col201",    "Col202", "Col203",  "Col208",     "Col209", "Col210"};

INSTANTIATE_TEST_SUITE_P(
    Kinds, WholeJob,
    ::testing::Values(
        WholeJobCase{"ellipse", K::Daen, kDaenColumns,
                     {"1|1|01000001|( 000001 )|BM1|10.0000|0.2|10.0002|230501|1.235|12|1.2345",
                      "2|1|01000001|( 000001 )|BM2|11.2345|0.3|11.2348|230502|1.000|10|-0.5001",
                      "3|1|01000001|( 000001 )|BM3|10.7344|~|~|230503|~|~|~",
                      "4|1|01000001|( 000001 )|BM3|10.7350|~|~|FBSET|1.600|16|10.7347",
                      "5|1|01000001|( 000001 )|BM4|10.7360|-0.1|~|230505|0.900|9|0.1001",
                      "6|1|01000001|( 000001 )|BM5|10.8361|~|~|小計|2.500|25|~",
                      "1|1|0102    |( 02     )|BM10|~|~|~|230510|0.500|5|2.0001",
                      "2|1|0102    |( 02     )|BM11|22.0003|0.5|22.0008|230511|0.500|5|-2.0001",
                      "3|1|0102    |( 02     )|BM10|20.0002|~|~|小計|1.000|10|~",
                      "1|2|AA0201BB|( 0201 )|BM20|5.0000|0.0|5.0000|230520|0.300|3|0.5000",
                      "2|2|AA0201BB|( 0201 )|BM21|5.5000|0.0|5.5000|~|~|~|~",
                      "1|2|AA0201BB|( 0201 )|BM21|5.5000|0.0|5.5000|230521|0.300|3|0.2500",
                      "2|2|AA0201BB|( 0201 )|BM22|5.7500|0.0|5.7500|~|~|~|~",
                      "1|3|03000003|( 000003 )|BM30|~|~|~|230601|0.100|1|0.1000",
                      "2|3|03000003|( 000003 )|BM31|~|~|~|230602|0.200|2|0.2000",
                      "3|3|03000003|( 000003 )|BM32|~|~|~|230603|0.300|3|0.3000",
                      "4|3|03000003|( 000003 )|BM33|~|~|~|~|~|~|~"}},
        WholeJobCase{"variation", K::Hend, kHendColumns,
                     {"1|1|01000001|( 000001 )|BM1|10.0000|230501|1.235|12|1.2345|0.1|1.2346",
                      "2|1|01000001|( 000001 )|BM2|11.2346|230502|1.000|10|-0.5001||",
                      "3|1|01000001|( 000001 )|BM3|10.7345|230503|~|~|~||",
                      "4|1|01000001|( 000001 )|BM3|10.2344|FBSET|1.600|16|-0.5001|-0.2|-0.5003",
                      "5|1|01000001|( 000001 )|BM4|10.7360|230505|0.900|9|0.1001|~|~",
                      "6|1|01000001|( 000001 )|BM5|10.8361|小計|2.500|25|~|~|~",
                      "7|1|0102    |( 02     )|BM10|~|230510|0.500|5|2.0001|~|~",
                      "8|1|0102    |( 02     )|BM11|~|230511|0.500|5|-2.0001|~|~",
                      "9|1|0102    |( 02     )|BM10|~|小計|1.000|10|~|~|~",
                      "10|2|AA0201BB|( 0201 )|BM20|5.0000|230520|0.300|3|0.5000|0.0|0.5000",
                      "11|2|AA0201BB|( 0201 )|BM21|5.5000|~|~|~|~|~|~",
                      "12|2|AA0201BB|( 0201 )|BM21|5.5000|230521|0.300|3|0.2500|0.0|0.2500",
                      "13|2|AA0201BB|( 0201 )|BM22|5.7500|~|~|~|~|~|~",
                      "14|3|03000003|( 000003 )|BM30|30.0000|230601|0.100|1|0.1000|0.0|0.1000",
                      "15|3|03000003|( 000003 )|BM31|30.1000|230602|0.200|2|0.2000|0.0|0.2000",
                      "16|3|03000003|( 000003 )|BM32|30.3000|230603|0.300|3|0.3000|0.0|0.3000",
                      "17|3|03000003|( 000003 )|BM33|30.6000|~|~|~|~|~|~"}},
        WholeJobCase{"orthometric", K::Seihyou, kHendColumns,
                     {"1|1|01000001|( 000001 )|BM1|10.0000|230501|1.235|12|1.2345|2|1.2347",
                      "2|1|01000001|( 000001 )|BM2|11.2347|230502|1.000|10|-0.5001|-1|-0.5001",
                      "3|1|01000001|( 000001 )|BM3|~|230503|~|~|~|~|~",
                      "4|1|01000001|( 000001 )|BM3|~|FBSET|1.600|16|~|~|10.7346",
                      "5|1|01000001|( 000001 )|BM4|10.7360|230505|0.900|9|0.1001|~|~",
                      "6|1|01000001|( 000001 )|BM5|10.8361|小計|2.500|25|~|~|~",
                      "1|1|0102    |( 02     )|BM10|~|230510|0.500|5|2.0001|~|~",
                      "2|1|0102    |( 02     )|BM11|~|230511|0.500|5|-2.0001|~|~",
                      "3|1|0102    |( 02     )|BM10|~|小計|1.000|10|~|~|~",
                      "1|2|AA0201BB|( 0201 )|BM20|~|230520|0.300|3|0.5000|~|~",
                      "2|2|AA0201BB|( 0201 )|BM21|~|~|~|~|~|~|~",
                      "1|2|AA0201BB|( 0201 )|BM21|~|230521|0.300|3|0.2500|~|~",
                      "2|2|AA0201BB|( 0201 )|BM22|~|~|~|~|~|~|~",
                      "1|3|03000003|( 000003 )|BM30|30.0000|230601|0.100|1|0.1000|~|0.1000",
                      "2|3|03000003|( 000003 )|BM31|30.1000|~|~|~|~|~|~",
                      "3|3|03000003|( 000003 )|BM31|30.1000|230602|0.200|2|0.2000|1|0.2000",
                      "4|3|03000003|( 000003 )|BM32|30.3001|~|~|~|~|~|~",
                      "5|3|03000003|( 000003 )|BM32|30.3000|230603|0.300|3|0.3000|~|0.3000",
                      "6|3|03000003|( 000003 )|BM33|30.6000|~|~|~|~|~|~"}},
        WholeJobCase{"single_route", K::Tanrosen, kHendColumns,
                     {"1|1|01000001|( 000001 )|BM1|10.0000|230501|1.235|12|1.2345|3|10.0003",
                      "2|1|01000001|( 000001 )|BM2|11.2345|230502|1.000|10|-0.5001|~|~",
                      "3|1|01000001|( 000001 )|BM3|10.7344|230503|~|~|~|~|~",
                      "4|1|01000001|( 000001 )|BM3|10.7350|FBSET|1.600|16|10.7347|~|~",
                      "5|1|01000001|( 000001 )|BM4|10.7360|230505|0.900|9|0.1001|~|~",
                      "6|1|01000001|( 000001 )|BM5|10.8365|小計|2.500|25|~|4|10.8369",
                      "1|1|0102    |( 02     )|BM10|~|230510|0.500|5|2.0001|~|~",
                      "2|1|0102    |( 02     )|BM11|~|230511|0.500|5|-2.0001|~|~",
                      "3|1|0102    |( 02     )|BM10|~|小計|1.000|10|~|~|~",
                      "1|2|AA0201BB|( 0201 )|BM20|~|230520|0.300|3|0.5000|~|~",
                      "2|2|AA0201BB|( 0201 )|BM21|~|~|~|~|~|~|~",
                      "1|2|AA0201BB|( 0201 )|BM21|~|230521|0.300|3|0.2500|~|~",
                      "2|2|AA0201BB|( 0201 )|BM22|~|~|~|~|~|~|~",
                      "1|3|03000003|( 000003 )|BM30|~|230601|0.100|1|0.1000|~|~",
                      "2|3|03000003|( 000003 )|BM31|~|230602|0.200|2|0.2000|~|~",
                      "3|3|03000003|( 000003 )|BM32|~|230603|0.300|3|0.3000|~|~",
                      "4|3|03000003|( 000003 )|BM33|~|~|~|~|~|~|~"}}),
    testsupport::ByNameMember());

// The section cells of the first rows of each kind: the two height differences, temperature,
// correction and the group key; zero differences of data kind "3" are empty in the ellipse
// kind only.
TEST_F(FixtureJob, SectionCellsOfEachKind) {
    const std::vector<std::string> cols = {"Col100", "Col204", "Col205", "Col206", "Col207", "Col107", "Col111"};
    struct Expect {
        rc::SeikahyouKind kind;
        std::string bm1, bm2, bm30;
    };
    // BM2 has no correction, BM30 neither temperature nor correction: blank, never 0.
    const std::vector<Expect> cases = {
        {K::Daen, "BM1|1.2340|-1.2350|15.5|0.3|111|~", "BM2|-0.5000|0.5002|-2|~|111|~", "BM30|~|-0.1000|~|~|111|~"},
        {K::Hend, "BM1|1.2340|-1.2350|15.5|0.3|111|~", "BM2|-0.5000|0.5002|-2||111|~",
         "BM30|0.0000|-0.1000|||111|~"},
        {K::Seihyou, "BM1|1.2340|-1.2350|15.5|0.3|111|~", "BM2|-0.5000|0.5002|-2||111|~",
         "BM30|0.0000|-0.1000|||111|~"},
        {K::Tanrosen, "BM1|1.2340|-1.2350|15.5|0.3|111|~", "BM2|-0.5000|0.5002|-2||111|~",
         "BM30|0.0000|-0.1000|||111|~"}};
    for (const Expect& e : cases) {
        build(request(e.kind));
        const std::vector<std::string> rows = read(rc::seikahyouDataTable(e.kind), cols);
        auto find = [&](const std::string& bm) {
            for (const std::string& r : rows)
                if (r.rfind(bm + "|", 0) == 0) return r;
            return std::string();
        };
        EXPECT_EQ(find("BM1"), e.bm1);
        EXPECT_EQ(find("BM2"), e.bm2);
        EXPECT_EQ(find("BM30"), e.bm30);
    }
}

// A grade-2 job: a zero temperature and a zero correction are empty text in the variation
// and single-route kinds, "0" and "0.0" in the others; heights take three decimals.
TEST_F(FixtureJob, GradeTwoBlanksZeroTemperatureAndCorrection) {
    db.Execute("UPDATE KansokuSeikaData SET 温度 = '0', 補正値 = '0' WHERE 標石番号 = 'BM30'");
    struct Expect {
        rc::SeikahyouKind kind;
        std::string bm30;
    };
    for (const Expect& e : std::vector<Expect>{{K::Daen, "BM30|~|0|0.0"},
                                               {K::Hend, "BM30|30.000||"},
                                               {K::Seihyou, "BM30|30.000|0|0.0"},
                                               {K::Tanrosen, "BM30|~||"}}) {
        build(request(e.kind, false, "", 2));
        const std::vector<std::string> rows =
            read(rc::seikahyouDataTable(e.kind), {"Col100", "Col108", "Col206", "Col207"});
        bool found = false;
        for (const std::string& r : rows)
            if (r.rfind("BM30|", 0) == 0) {
                EXPECT_EQ(r, e.bm30);
                found = true;
            }
        EXPECT_TRUE(found);
    }
}

// Footer rows (landscape: one per benchmark) with the master names, and the place names of
// each route's ends: an apostrophe is stored as typed, a padded route is matched, a loop
// route starts and ends at the same place.
TEST_F(FixtureJob, FooterRowsCarryNamesAndRouteEndPlaces) {
    build(request(K::Hend));
    const std::vector<std::string> got =
        read("SeikahyouHendFoot",
             {"路線番号", "DataKubun", "観測者名", "観測者名漢字", "使用機械名", "使用標尺名", "膨張係数", "膨張定数", "標石番号", "自", "至"},
             "DataKubun, 路線番号, 標石番号");
    const std::vector<std::string> want = {
        "01000001|0|YAMADA|山田太郎|N-3|BIS|5.0|0.5|BM1|東京都 千代田区 丸の内|神奈川県  O'Hara",
        "01000001|0|YAMADA|山田太郎|N-3|BIS|5.0|0.5|BM2|東京都 千代田区 丸の内|神奈川県  O'Hara",
        "01000001|0|YAMADA|山田太郎|N-3|BIS|5.0|0.5|BM3|東京都 千代田区 丸の内|神奈川県  O'Hara",
        "01000001|0|YAMADA|山田太郎|N-3|BIS|5.0|0.5|BM4|東京都 千代田区 丸の内|神奈川県  O'Hara",
        "01000001|0|YAMADA|山田太郎|N-3|BIS|5.0|0.5|BM5|東京都 千代田区 丸の内|神奈川県  O'Hara",
        "0102    |0|YAMADA|山田太郎|N-3|BIS|5.0|0.5|BM10|埼玉県  川口|埼玉県  川口",
        "0102    |0|YAMADA|山田太郎|N-3|BIS|5.0|0.5|BM11|埼玉県  川口|埼玉県  川口",
        "AA0201BB|1|YAMADA|山田太郎|N-3|BIS|5.0|0.5|BM20|  |  ",
        "AA0201BB|1|YAMADA|山田太郎|N-3|BIS|5.0|0.5|BM21|  |  ",
        "AA0201BB|1|YAMADA|山田太郎|N-3|BIS|5.0|0.5|BM21|  |  ",
        "AA0201BB|1|YAMADA|山田太郎|N-3|BIS|5.0|0.5|BM22|  |  ",
        "03000003|3|YAMADA|山田太郎|N-3|BIS|5.0|0.5|BM30|  |  ",
        "03000003|3|YAMADA|山田太郎|N-3|BIS|5.0|0.5|BM31|  |  ",
        "03000003|3|YAMADA|山田太郎|N-3|BIS|5.0|0.5|BM32|  |  ",
        "03000003|3|YAMADA|山田太郎|N-3|BIS|5.0|0.5|BM33|  |  "};
    EXPECT_EQ(got, want);
}

// Page heads of the variation kind: one per page and data kind, titled with the project's grade
// name ("(履歴)" for history data); without a grade row of the job the title stands alone.
TEST_F(FixtureJob, PageHeadsTitleEachPageByItsDataKind) {
    addRoute("4", "04000004", plainRows(2));
    build(request(K::Hend));
    EXPECT_EQ(read("SeikahyouHendHead", {"事業番号", "路線番号", "wPage", "DataKubun", "表題"}, "wPage"),
              (std::vector<std::string>{"4151015|      |1|0|1級水準測量観測成果表", "4151015|      |2|1|1級水準測量観測成果表",
                                        "4151015|      |3|3|1級水準測量観測成果表",
                                        "4151015|      |4|4|1級水準測量観測成果表(履歴)"}));
    db.Execute("UPDATE ComJigyoBangoMst SET JobId = 'B'");
    build(request(K::Hend));
    EXPECT_EQ(read("SeikahyouHendHead", {"表題"}, "wPage").back(), "水準測量観測成果表(履歴)");
}

// A footer table of an older job database without the benchmark and place-name columns gets
// them at the first build.
TEST_F(FixtureJob, AnOlderFooterTableGetsItsThreeColumns) {
    db.Execute("DROP TABLE SeikahyouHendFoot");
    db.Execute("CREATE TABLE SeikahyouHendFoot (路線番号 TEXT(8), DataKubun TEXT(1), 観測者名 TEXT(255), "
               "観測者名漢字 TEXT(255), 使用機械名 TEXT(255), 使用標尺名 TEXT(255), 膨張係数 TEXT(255), 膨張定数 TEXT(255))");
    build(request(K::Tanrosen));
    EXPECT_EQ(read("SeikahyouHendFoot", {"標石番号", "自", "至"}, "路線番号, 標石番号").front(),
              "BM1|東京都 千代田区 丸の内|神奈川県  O'Hara");
}

// Portrait footer: one row per route group, the chosen route only; a route typed shorter than
// its stored, padded number is found.
TEST_F(FixtureJob, PortraitBuildFindsThePaddedRouteAndHeadsItsPage) {
    const rc::SeikahyouResult r = build(request(K::Daen, true, "0102"));
    EXPECT_EQ(read("SeikahyouData", {"Col100", "wPage"}), (std::vector<std::string>{"BM10|1", "BM11|1", "BM10|1"}));
    EXPECT_EQ(read("SeikahyouFoot", {"路線番号", "標石番号", "自", "至"}),
              (std::vector<std::string>{"0102    |~|埼玉県  川口|埼玉県  川口"}));
    EXPECT_EQ(read("SeikahyouHead", {"事業番号", "路線番号", "wPage", "DataKubun", "表題"}),
              (std::vector<std::string>{"4151015|02    |1|0|1級水準測量観測成果表"}));
    EXPECT_EQ(r.firstDataKubun, "0");
}

// A portrait route of data kind "1" takes every route of its group.
TEST_F(FixtureJob, PortraitGroupRouteTakesBothRoutesOfTheGroup) {
    const rc::SeikahyouResult r = build(request(K::Hend, true, "AA0201BB"));
    EXPECT_EQ(r.firstDataKubun, "1");
    EXPECT_EQ(read("SeikahyouHendData", {"路線番号", "Col100"}),
              (std::vector<std::string>{"AA0201BB|BM20", "AA0201BB|BM21", "AA0201BB|BM21", "AA0201BB|BM22"}));
    EXPECT_EQ(read("SeikahyouHendHead", {"wPage", "表題"}), (std::vector<std::string>{"1|1級水準測量観測成果表"}));
}

// ---- portrait paging and subtotals ----

class Portrait : public SeikahyouJob {
protected:
    // The SaveOrders of each page, in print order.
    std::vector<std::vector<long>> pages(rc::SeikahyouKind kind = K::Daen) {
        std::vector<std::vector<long>> out;
        for (const std::string& line : read(rc::seikahyouDataTable(kind), {"wPage", "SaveOrder"}, "wPage, SaveOrder")) {
            const long page = std::stol(line.substr(0, line.find('|')));
            const long order = std::stol(line.substr(line.find('|') + 1));
            if (static_cast<long>(out.size()) < page) out.resize(static_cast<size_t>(page));
            out[static_cast<size_t>(page - 1)].push_back(order);
        }
        return out;
    }
    static std::vector<long> range(long a, long b) {
        std::vector<long> v;
        for (long i = a; i <= b; ++i) v.push_back(i);
        return v;
    }
};

struct PagingCase {
    std::string name;
    int rows;
    std::vector<std::pair<long, long>> pages;  // first and last SaveOrder of each page
};

class PortraitPaging : public Portrait, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(PortraitPaging, EachPageAfterTheFirstOpensWithTheLastRowOfThePageBefore) {
    addRoute("0", "01000001", plainRows(GetParam().rows));
    build(request(K::Daen, true, "01000001"));
    std::vector<std::vector<long>> want;
    for (const auto& [a, b] : GetParam().pages) want.push_back(range(a, b));
    EXPECT_EQ(pages(), want);
}

INSTANTIATE_TEST_SUITE_P(Rows, PortraitPaging,
                         ::testing::Values(PagingCase{"rows17", 17, {{1, 17}}}, PagingCase{"rows18", 18, {{1, 18}}},
                                           PagingCase{"rows19", 19, {{1, 18}, {18, 19}}},
                                           PagingCase{"rows40", 40, {{1, 18}, {18, 35}, {35, 40}}}),
                         testsupport::ByNameMember());

// Subtotals of 40 rows of 1 km and one setup each: every page closes with the sums of its own
// rows, the next page opens with the running sums, the last row carries the last page and
// the total.
TEST_F(Portrait, SubtotalsOfFortyRows) {
    addRoute("0", "01000001", plainRows(40));
    build(request(K::Daen, true, "01000001"));
    const std::vector<std::string> rows =
        read("SeikahyouData", {"wPage", "SaveOrder", "Col101", "Col102", "Col103", "Col201", "Col202", "Col203", "Col208"},
             "wPage, SaveOrder");
    ASSERT_EQ(rows.size(), 42u);
    EXPECT_EQ(rows[0], "1|1|~|~|~|230501|1.000|1|0.1000");
    EXPECT_EQ(rows[17], "1|18|[小計]|17.000|17|~|~|~|~");
    EXPECT_EQ(rows[18], "2|18|[累計]|17.000|17|230501|1.000|1|0.1000");
    EXPECT_EQ(rows[35], "2|35|[小計]|17.000|17|~|~|~|~");
    EXPECT_EQ(rows[36], "3|35|[累計]|34.000|34|230501|1.000|1|0.1000");
    EXPECT_EQ(rows[41], "3|40|[小計]|6.000|6|[合計]|40.000|40|0.1000");
}

// Subtotals where a forward/backward set closes: its own distance and setups restart every
// sum (rows before it no longer count), and the variation kind writes its captions plainly
// on the last row.
struct SetCase {
    std::string name;
    rc::SeikahyouKind kind;
    int rowsBefore;  // plain rows before the set's two mean rows
    int rowsAfter;
    std::string lastRow;  // Col101..Col103, Col201..Col203 of the last row
};

class PortraitSets : public Portrait, public ::testing::WithParamInterface<SetCase> {};

TEST_P(PortraitSets, AClosedSetRestartsTheSums) {
    const SetCase& c = GetParam();
    std::vector<Row> rows = plainRows(c.rowsBefore + 2 + c.rowsAfter);
    Row& first = rows[static_cast<size_t>(c.rowsBefore)];
    first["RosenEndDataFlg"] = "-2";
    first.erase("中数");
    Row& closing = rows[static_cast<size_t>(c.rowsBefore + 1)];
    closing["RosenEndDataFlg"] = "-2";
    closing["距離"] = "5000";
    closing["測点数"] = "50";
    addRoute("0", "01000001", rows);
    build(request(c.kind, true, "01000001"));
    const std::vector<std::string> got = read(rc::seikahyouDataTable(c.kind),
                                              {"Col101", "Col102", "Col103", "Col201", "Col202", "Col203"},
                                              "wPage, SaveOrder");
    EXPECT_EQ(got.back(), c.lastRow);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, PortraitSets,
    ::testing::Values(SetCase{"ellipse_set_at_row5", K::Daen, 3, 2, "[小計]|7.000|52|[合計]|7.000|52"},
                      SetCase{"variation_set_at_row5", K::Hend, 3, 2, "小計|7.000|52|合計|7.000|52"},
                      SetCase{"ellipse_set_first", K::Daen, 0, 4, "[小計]|9.000|54|[合計]|9.000|54"},
                      SetCase{"ellipse_set_on_page_two", K::Daen, 20, 3,
                              "[小計]|8.000|53|[合計]|8.000|53"}),
    testsupport::ByNameMember());

// A set-closing row prints as two lines of a portrait page: a page holding one holds one row
// less, so the closing line never runs into the page's footer.
TEST_F(Portrait, ASetClosingRowTakesTwoLinesOfItsPage) {
    std::vector<Row> rows = plainRows(20);
    rows[3]["RosenEndDataFlg"] = "-2";
    rows[3].erase("中数");
    rows[4]["RosenEndDataFlg"] = "-2";
    addRoute("0", "01000001", rows);
    build(request(K::Daen, true, "01000001"));
    const std::vector<std::vector<long>> p = pages();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0], range(1, 17));
    EXPECT_EQ(p[1], range(17, 20));
}

// A set-closing row repeated at the top of the next page is the same line again: its set is
// not closed a second time from the emptied sums (which printed half the height).
TEST_F(Portrait, ARepeatedSetClosingRowKeepsItsSet) {
    std::vector<Row> rows = plainRows(20);
    rows[15]["RosenEndDataFlg"] = "-2";  // the set's first mean row, line 16
    rows[15].erase("中数");
    rows[16]["RosenEndDataFlg"] = "-2";  // its closing row, lines 17 and 18
    addRoute("0", "01000001", rows);
    build(request(K::Daen, true, "01000001"));
    const std::vector<std::string> got =
        read("SeikahyouData", {"wPage", "SaveOrder", "Col108", "Col201", "Col208"}, "wPage, SaveOrder");
    ASSERT_EQ(got.size(), 21u);
    EXPECT_EQ(got[15], "1|16|11.5000|230501|~");
    EXPECT_EQ(got[16], "1|17|11.6000|~|~") << "the page's closing line";
    EXPECT_EQ(got[17], "2|17|11.6000|FBSET|11.5500") << "its repeat";
    EXPECT_EQ(got[18], "2|18|11.7000|230501|0.1000");
}

// Page numbers for sequences of data kinds: a kind that begins on the row that would also
// pass the page's limit opens one page, not two.
struct KindSequence {
    std::string name;
    std::vector<std::pair<std::string, int>> routes;  // data kind, rows
    long pages;
};

class PageCounts : public Portrait, public ::testing::WithParamInterface<KindSequence> {};

TEST_P(PageCounts, PagesAreNumberedWithoutGaps) {
    for (const auto& [kind, rows] : GetParam().routes) addRoute(kind, "01000001", plainRows(rows));
    build(request(K::Hend, false));
    std::vector<std::string> want;
    for (long p = 1; p <= GetParam().pages; ++p) want.push_back(std::to_string(p));
    EXPECT_EQ(read("SeikahyouHendData", {"DISTINCT wPage"}, "wPage", "wPage IS NOT NULL"), want);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, PageCounts,
    ::testing::Values(KindSequence{"kind0_18_then_kind1", {{"0", 18}, {"1", 3}}, 2},
                      KindSequence{"kind0_17_then_kind1", {{"0", 17}, {"1", 3}}, 2},
                      KindSequence{"kind0_40", {{"0", 40}}, 3},
                      KindSequence{"kind0_18_kind3_18_kind4_1", {{"0", 18}, {"3", 18}, {"4", 1}}, 3},
                      KindSequence{"kind0_19_then_kind1", {{"0", 19}, {"1", 1}}, 3}),
    testsupport::ByNameMember());

// ---- landscape subtotals ----

struct LandscapeCase {
    std::string name;
    std::vector<int> routes;  // rows of each route of data kind "0"
    std::vector<std::string> marked;  // SaveOrder|route -> Col101|Col102|Col103|Col104|Col105|Col201|Col202|Col203
};

class LandscapeSubtotals : public SeikahyouJob, public ::testing::WithParamInterface<LandscapeCase> {};

TEST_P(LandscapeSubtotals, PagesOfSeventeenRowsPerRoute) {
    int r = 0;
    for (int n : GetParam().routes) addRoute("0", "0100000" + std::to_string(++r), plainRows(n));
    build(request(K::Seihyou));
    // The rows that carry a subtotal cell.
    EXPECT_EQ(read("SeikahyouHendData",
                   {"路線番号", "SaveOrder", "Col101", "Col102", "Col103", "Col104", "Col105", "Col201", "Col202", "Col203"},
                   "DataKubun, 路線番号, SaveOrder",
                   "Col101 IS NOT NULL OR Col104 IS NOT NULL OR Col201 IN ('小計', '合計')"),
              GetParam().marked);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, LandscapeSubtotals,
    ::testing::Values(
        LandscapeCase{"one_row", {1}, {"01000001|1|~|~|~|~|~|小計|1.000|1"}},
        LandscapeCase{"rows17", {17}, {"01000001|17|~|~|~|~|~|小計|17.000|17"}},
        LandscapeCase{"rows18",
                      {18},
                      {"01000001|17|~|~|~|17.000|17|230501|1.000|1", "01000001|18|累計|17.000|17|~|~|小計|1.000|1",
                       "01000001|19|~|~|~|~|~|合計|18.000|18"}},
        LandscapeCase{"rows35",
                      {35},
                      {"01000001|17|~|~|~|17.000|17|230501|1.000|1", "01000001|18|累計|17.000|17|~|~|230501|1.000|1",
                       "01000001|34|~|~|~|17.000|17|230501|1.000|1", "01000001|35|累計|34.000|34|~|~|小計|1.000|1",
                       "01000001|36|~|~|~|~|~|合計|35.000|35"}},
        LandscapeCase{"rows34_then_2",
                      {34, 2},
                      {"01000001|17|~|~|~|17.000|17|230501|1.000|1", "01000001|18|累計|17.000|17|~|~|230501|1.000|1",
                       "01000001|34|~|~|~|~|~|小計|17.000|17", "01000001|35|~|~|~|~|~|合計|34.000|34",
                       "01000002|2|~|~|~|~|~|小計|2.000|2"}}),
    testsupport::ByNameMember());

// ---- rows that do not come in the sheet's order ----

// The routes of a group of data kind "1" are written under the group's first route, each with
// its own SaveOrders: the group's ends are its first and last rows by SaveOrder, though the
// selection gives the rows route after route (here the later route holds the lower SaveOrders).
TEST_F(SeikahyouJob, AGroupOfRoutesEndsAtItsFirstAndLastSaveOrder) {
    auto rowsOf = [](std::initializer_list<int> orders) {
        std::vector<Row> rows;
        for (int k : orders) {
            Row r = plainRows(1).front();
            r["SaveOrder"] = k;
            r["標石番号"] = "P" + std::to_string(k);
            r["都道府県"] = "県" + std::to_string(k);
            rows.push_back(r);
        }
        return rows;
    };
    addRoute("1", "XX0201YY", rowsOf({3, 4}));
    addRoute("1", "ZZ0201WW", rowsOf({1, 2}));
    for (const K kind : {K::Daen, K::Tanrosen}) {
        SCOPED_TRACE(rc::seikahyouFootTable(kind));
        build(request(kind));
        EXPECT_EQ(read(rc::seikahyouFootTable(kind), {"路線番号", "標石番号", "自", "至"}, "rowid"),
                  (std::vector<std::string>{"XX0201YY|P3|県1  |県4  ", "XX0201YY|P4|県1  |県4  ",
                                            "XX0201YY|P1|県1  |県4  ", "XX0201YY|P2|県1  |県4  "}));
    }
}

// ---- the orthometric check-survey lines ----

TEST(CheckSurveyLines, EveryThirdLineOfARouteIsBlank) {
    const std::vector<std::pair<int, int>> cases = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 5},
                                                    {5, 7}, {6, 8}, {7, 10}, {9, 13}, {17, 25}};
    for (const auto& [rows, lines] : cases) EXPECT_EQ(rc::checkSurveyLines(rows), lines) << rows << " rows";
}

// ---- the packed work rows ----

// Every kind of value comes back from the packed rows as it was set (a text longer than 127
// bytes included), whether the row was packed, changed after, is the one added last or was
// put in between; cells read one at a time agree with whole rows.
TEST(SeikahyouRows, GiveBackEveryCellAsSetThroughChangesAndInsertions) {
    const std::vector<vb::Variant> values = {vb::Variant(), vb::Null, vb::Variant(true), vb::Variant(std::uint8_t(7)),
                                             vb::Variant(std::int16_t(-3)), vb::Variant(123456), vb::Variant(1.5f),
                                             vb::Variant(100.1234), vb::Variant::date(45000.25), vb::Variant(""),
                                             vb::Variant("水準点"), vb::Variant(std::string(300, 'x'))};
    auto rowOf = [&](int n) {
        rc::SeikahyouRow r;
        for (int c = 0; c < rc::kSeikahyouColumns; ++c)
            r.cell[static_cast<size_t>(c)] = values[static_cast<size_t>((c + n) % static_cast<int>(values.size()))];
        return r;
    };
    std::vector<rc::SeikahyouRow> expected;
    rc::SeikahyouRows rows;
    for (int n = 0; n < 5000; ++n) {  // several blocks of packed rows
        rows.push_back(rowOf(n));
        expected.push_back(rowOf(n));
    }
    rows.back()[rc::wCol209] = vb::Variant("");  // the row added last changes in place
    expected.back()[rc::wCol209] = vb::Variant("");
    rc::SeikahyouRow changed = rowOf(7);
    changed[rc::wCol101] = vb::Variant(std::string(200, 'y'));  // longer than it was
    rows.write(3, changed);
    expected[3] = changed;
    std::vector<std::pair<size_t, rc::SeikahyouRow>> totals = {{0, rowOf(100)}, {2500, rowOf(101)}, {4999, rowOf(102)}};
    rows.insertAfter(totals);
    for (auto it = totals.rbegin(); it != totals.rend(); ++it)
        expected.insert(expected.begin() + static_cast<long>(it->first) + 1, it->second);
    rows.back()[rc::wCol100] = vb::Variant("last");  // the last row, packed by the insertion, changes again
    expected.back()[rc::wCol100] = vb::Variant("last");
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_TRUE(rows[i].cell == expected[i].cell) << "row " << i;
        for (int c : {0, 9, rc::kSeikahyouColumns - 1})
            ASSERT_TRUE(rows.cell(i, static_cast<rc::SeikahyouCol>(c)) == expected[i].cell[static_cast<size_t>(c)])
                << "row " << i << " column " << c;
    }
}

// ---- print reads the rows of preview and PDF ----

TEST_F(FixtureJob, ThePageBreakRebuildWritesTheRowsPreviewAndPdfRead) {
    for (K kind : {K::Daen, K::Hend}) {
        for (const std::string route : {"01000001", "0102", "AA0201BB"}) {
            build(request(kind, true, route));
            const std::vector<std::string> all(rc::kSeikahyouColumnNames.begin(), rc::kSeikahyouColumnNames.end());
            const std::vector<std::string> built = read(rc::seikahyouDataTable(kind), all, "wPage, SaveOrder");
            rc::rebuildPortraitPages(db, request(kind, true, route));
            EXPECT_EQ(read(rc::seikahyouDataTable(kind), all, "wPage, SaveOrder"), built) << route;
            EXPECT_FALSE(built.empty());
        }
    }
}

// What the rebuild shows where rebuilding straight from the stored values lost it: the repeat
// at a page top and the route end after it carry the height chain (no correction row for
// them; no corrected height was saved there, so none prints), and a last row on line 18
// keeps its interval.
TEST_F(Portrait, TheRebuildCarriesHeightsAcrossThePageAndKeepsTheLastInterval) {
    std::vector<Row> rows = plainRows(19);
    rows[18]["RosenEndDataFlg"] = "-1";
    addRoute("0", "01000001", rows);
    addCorrection("KansokuSeikaDataDaen", "0", "01000001", 1, "P1", {{"標高", "10.0000"}});
    for (const char* key : {"標高"}) db.Execute(std::string("UPDATE KansokuSeikaData SET ") + key + " = NULL WHERE SaveOrder > 1");
    rc::rebuildPortraitPages(db, request(K::Daen, true, "01000001"));
    const std::vector<std::string> got = read("SeikahyouData", {"wPage", "Col100", "Col108", "Col110"}, "wPage, SaveOrder");
    ASSERT_EQ(got.size(), 20u);
    EXPECT_EQ(got[18], "2|P18|11.7000|~") << "the repeat of line 18";
    EXPECT_EQ(got[19], "2|P19|11.8000|~") << "the route end";
}

TEST_F(Portrait, TheRebuildKeepsTheIntervalOfALastRowOnLineEighteen) {
    addRoute("0", "01000001", plainRows(18));
    rc::rebuildPortraitPages(db, request(K::Hend, true, "01000001"));
    const std::vector<std::string> got = read("SeikahyouHendData", {"Col100", "Col208", "Col210"}, "wPage, SaveOrder");
    ASSERT_EQ(got.size(), 18u);
    EXPECT_EQ(got[17], "P18|0.1000|0.1000");
}

// ---- builds that fail ----

// A failing step stops the build, names itself, and leaves every work table as the last whole
// build left it.
struct FailureCase {
    std::string name;
    rc::SeikahyouKind kind;
    bool portrait;
    std::string step;
    std::string messagePart;
};

class FailingBuild : public FixtureJob, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailingBuild, StopsWithItsMessageAndKeepsTheTables) {
    const FailureCase& c = GetParam();
    const rc::SeikahyouRequest rq = request(c.kind, c.portrait, "01000001");
    build(rq);
    const std::vector<std::string> all(rc::kSeikahyouColumnNames.begin(), rc::kSeikahyouColumnNames.end());
    const std::vector<std::string> before = read(rc::seikahyouDataTable(c.kind), all);
    const std::vector<std::string> footBefore = read(rc::seikahyouFootTable(c.kind), {"路線番号", "自", "至"});
    const long headsBefore = rc::seikahyouHeadTable(c.kind) ? count(rc::seikahyouHeadTable(c.kind)) : 0;
    if (c.step == "CreateSeikahyouHeadData" || c.step == "sub_CreateSeikaHendHead")
        db.Execute("UPDATE ComJigyoBangoMst SET 等級名 = NULL");
    else if (c.step == "CreateSeikaYokoShokei")
        db.Execute("UPDATE KansokuSeikaData SET 測点数 = '20000' WHERE 標石番号 IN ('BM1', 'BM2')");
    else
        db.Execute("UPDATE KansokuSeikaData SET 標高 = 'abc' WHERE 標石番号 = 'BM10'");
    const rc::SeikahyouResult r = rc::buildSeikahyouWork(db, rq);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.step, c.step);
    EXPECT_NE(r.message.find(c.messagePart), std::string::npos) << r.message;
    EXPECT_EQ(read(rc::seikahyouDataTable(c.kind), all), before);
    EXPECT_EQ(read(rc::seikahyouFootTable(c.kind), {"路線番号", "自", "至"}), footBefore);
    if (rc::seikahyouHeadTable(c.kind)) {
        EXPECT_EQ(count(rc::seikahyouHeadTable(c.kind)), headsBefore);
        EXPECT_GT(headsBefore, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FailingBuild,
    ::testing::Values(FailureCase{"ellipse_head_without_grade", K::Daen, true, "CreateSeikahyouHeadData", "等級名"},
                      FailureCase{"variation_head_without_grade", K::Hend, false, "sub_CreateSeikaHendHead", "等級名"},
                      FailureCase{"orthometric_height_not_a_number", K::Seihyou, false, "sub_CreateSeikaSeihyouData",
                                  "型が一致しません"},
                      FailureCase{"single_route_setups_overflow", K::Tanrosen, false, "CreateSeikaYokoShokei",
                                  "オーバーフロー"}),
    testsupport::ByNameMember());

// An empty selection empties the work tables and is no failure.
TEST_F(FixtureJob, AProjectWithoutResultsEmptiesTheTables) {
    build(request(K::Daen));
    rc::SeikahyouRequest rq = request(K::Daen);
    rq.projectText = "9 9999999";
    const rc::SeikahyouResult r = build(rq);
    EXPECT_TRUE(r.firstDataKubun.empty());
    EXPECT_EQ(count("SeikahyouData"), 0);
    EXPECT_EQ(count("SeikahyouFoot"), 0);
    EXPECT_EQ(count("SeikahyouHead"), 0);
}

}  // namespace seikahyou_test
