// The results file without a window: the four golden files of a two-route job, the head
// titles by era, the look-ups (loops, padded routes, apostrophes, SaveOrder of the ellipse
// table), the crew entries, and the outputs that must leave no file behind.

#include "Fixture.h"

#include "resultsfile/core/ResultsFile.h"

#include "dao/Dao.h"
#include "support/CaseNames.h"
#include "support/CommaLocale.h"
#include "vb/Format.h"
#include "vb/NumberText.h"
#include "vb/Sjis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace resultsfile_test;
namespace core = resultsfile::core;

namespace {

class ResultsFile : public ::testing::Test {
protected:
    void SetUp() override {
        dbPath = pf.addJob('A');
        fillMasters(dbPath);
        fillResults(dbPath);
        fillCorrections(dbPath);
    }
    void TearDown() override {
        if (db.isOpen()) db.Close();
    }
    dao::Database& open() {
        if (!db.isOpen()) db = dao::DBEngine::Workspaces(0).OpenDatabase(dbPath);
        return db;
    }
    core::Request request(const std::string& kind) const { return {"A", kProject, kind, 1, true}; }
    std::vector<std::string> lines(const core::Request& r) { return core::buildLines(open(), r); }
    // The lines of one record kind.
    std::vector<std::string> records(const core::Request& r, const std::string& code) {
        std::vector<std::string> out;
        for (const std::string& l : lines(r))
            if (l.rfind(code + ",", 0) == 0) out.push_back(l);
        return out;
    }
    std::vector<std::string> folderNames() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(pf.dir())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void exec(const std::string& sql, const dao::Params& params = {}) { open().Execute(sql, params); }

    ProgramFolder pf;
    std::string dbPath;
    dao::Database db;
};

struct GoldenCase {
    std::string name;
    std::string kind;
    std::string file;
};

class GoldenFile : public ResultsFile, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(GoldenFile, WholeFileMatchesByteForByte) {
    const std::string path = pf.path("out.txt");
    const core::Outcome out = core::writeResultsFile(open(), request(GetParam().kind), path);
    ASSERT_EQ(out.status, core::Status::Written) << out.message;
    const std::string expected = golden(GetParam().file);
    ASSERT_FALSE(expected.empty());
    const std::string written = readBytes(path);
    EXPECT_EQ(written, expected) << vb::fromSjis(written);
}

INSTANTIATE_TEST_SUITE_P(Kinds, GoldenFile,
                         ::testing::Values(GoldenCase{"orthometric", "1", "results_ortho.txt"},
                                           GoldenCase{"ellipse", "2", "results_ellipse.txt"},
                                           GoldenCase{"variation", "3", "results_variation.txt"},
                                           GoldenCase{"single_route", "4", "results_single.txt"}),
                         testsupport::ByNameMember());

TEST_F(ResultsFile, NumbersKeepTheirPointUnderACommaDecimalLocale) {
    // The program takes the user's locale at start; the file's numbers must not follow it.
    testsupport::CommaDecimalLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no comma-decimal locale installed";
    const std::string path = pf.path("comma_locale.txt");
    ASSERT_EQ(core::writeResultsFile(open(), request("2"), path).status, core::Status::Written);
    EXPECT_EQ(readBytes(path), golden("results_ellipse.txt"));
}

// ---- Head ----

struct EraCase {
    std::string name;
    vb::Variant code, year;
    std::string survey, results;
};

class EraTitles : public ::testing::TestWithParam<EraCase> {};

TEST_P(EraTitles, SurveyAndResultsTitles) {
    const EraCase& c = GetParam();
    const core::HeadValues h = core::headValues(c.code, c.year, "東京地区", "一等");
    EXPECT_EQ(h.surveyTitle, c.survey);
    EXPECT_EQ(h.resultsTitle, c.results);
}

INSTANTIATE_TEST_SUITE_P(
    Eras, EraTitles,
    ::testing::Values(
        EraCase{"meiji_45", "1", "45", "明治４５年度東京地区一等水準測量", "１９１２年度観測成果"},
        EraCase{"taisho_1", "2", "01", "大正０１年度東京地区一等水準測量", "１９１２年度観測成果"},
        EraCase{"taisho_15", "2", "15", "大正１５年度東京地区一等水準測量", "１９２６年度観測成果"},
        EraCase{"showa_1", "3", "01", "昭和０１年度東京地区一等水準測量", "１９２６年度観測成果"},
        EraCase{"showa_64", "3", "64", "昭和６４年度東京地区一等水準測量", "１９８９年度観測成果"},
        EraCase{"heisei_1", "4", "01", "平成０１年度東京地区一等水準測量", "１９８９年度観測成果"},
        EraCase{"heisei_30", "4", "30", "平成３０年度東京地区一等水準測量", "２０１８年度観測成果"},
        EraCase{"heisei_31", "4", "31", "平成３１年度東京地区一等水準測量", "２０１９年度観測成果"},
        EraCase{"reiwa_1", "5", "01", "令和０１年度東京地区一等水準測量", "２０１９年度観測成果"},
        EraCase{"code_0_is_reiwa", "0", "06", "令和０６年度東京地区一等水準測量", "２０２４年度観測成果"},
        EraCase{"blank_code_is_reiwa", " ", "06", "令和０６年度東京地区一等水準測量", "２０２４年度観測成果"},
        EraCase{"null_code_is_reiwa", vb::Null, "06", "令和０６年度東京地区一等水準測量", "２０２４年度観測成果"},
        EraCase{"year_with_letters", "4", "2X", "平成２年度東京地区一等水準測量", "１９９０年度観測成果"}),
    testsupport::ByNameMember());

TEST(HeadValues, NullDistrictAndGradeAddNothingAndAreNotTrimmed) {
    EXPECT_EQ(core::headValues("4", "30", vb::Null, vb::Null).surveyTitle, "平成３０年度水準測量");
    EXPECT_EQ(core::headValues("4", "30", " 東京 ", "1級").surveyTitle, "平成３０年度 東京 1級水準測量");
}

TEST_F(ResultsFile, EveryRecordKindStandsWhereTheFormatPutsIt) {
    std::vector<std::string> codes;
    for (const std::string& l : lines(request("1"))) codes.push_back(l.substr(0, 3));
    const std::vector<std::string> block1 = {"P01", "P02", "P03", "P03", "P05", "P05", "P06", "P06", "P06", "P07", "P04"};
    const std::vector<std::string> block2 = {"P01", "P02", "P03", "P05", "P05", "P05", "P05",
                                             "P06", "P06", "P06", "P06", "P06", "P07", "P04"};
    std::vector<std::string> expected = {"Z00", "Z01", "Z03", "P00"};
    expected.insert(expected.end(), block1.begin(), block1.end());
    expected.insert(expected.end(), block2.begin(), block2.end());
    expected.push_back("P08");
    expected.push_back("P99");
    EXPECT_EQ(codes, expected);
}

// ---- Intervals and look-ups ----

TEST_F(ResultsFile, LoopRouteListsTheEndBenchmarkInMidRouteSoIntervalsAddUpToTheRoute) {
    const auto p05 = records(request("1"), "P05");
    ASSERT_EQ(p05.size(), 6u);
    // Route 0013: 2001 → 2002 → 2001 → 2003 → 2001, four intervals of 0.5 + 0.6 + 0.7 + 0.8 km.
    EXPECT_EQ(p05[4].substr(0, 23), "P05,2001,2003,0.700,6,-");
    double sum = 0;
    for (size_t i = 2; i < p05.size(); ++i) sum += std::stod(p05[i].substr(14, 5));
    EXPECT_NEAR(sum, 2.6, 1e-9);
    EXPECT_EQ(records(request("1"), "P07")[1], "P07,2.600,");
}

// A route's distance counts every interval a row observed: one with a date, or one whose date is
// blank but whose runs are stored (its P05 line prints its distance); not a route end, not a row
// that observed nothing, and a short pair once by the mean of its legs (its mean row, a mean
// without runs, counts nothing).
TEST(RouteDistance, EveryObservedIntervalOnceAndAPairByTheMeanOfItsLegs) {
    struct R {
        const char *bm, *date, *run, *mean, *distance, *flag;
    };
    struct Case {
        const char* name;
        std::vector<R> rows;
        double metres;
    } cases[] = {
        {"dated", {{"A", "20230501", "1.0", "1.0", "1000", ""}, {"B", "20230502", "1.0", "1.0", "987", ""},
                   {"C", "", "", "", "0", "-1"}}, 1987},
        {"blank_date_with_runs", {{"A", "20230501", "1.0", "1.0", "2340", ""}, {"B", "", "1.0", "1.0", "987", ""},
                                  {"C", "20230503", "1.0", "1.0", "1000", ""}, {"D", "", "", "", "0", "-1"}}, 4327},
        {"nothing_observed", {{"A", "20230501", "1.0", "1.0", "1000", ""}, {"B", "", "", "", "500", ""},
                              {"C", "", "", "", "700", "-1"}}, 1000},
        {"short_pair", {{"P", "20230501", "1.0", "1.0", "301", ""}, {"XF", "", "", "", "0", "-3"},
                        {"P", "20230502", "1.0", "1.0", "304", ""}, {"XB", "", "", "1.0", "303", "-3"},
                        {"Q", "20230503", "1.0", "1.0", "250", ""}, {"R", "", "", "", "0", "-1"}}, 553},
    };
    for (const Case& c : cases) {
        core::Block b;
        b.kind = "0";
        b.route = "00010001";
        for (const R& r : c.rows) {
            core::ResultRow row;
            row.route = b.route;
            row.kind = "0";
            row.bm = row.bmDum = r.bm;
            row.date = r.date;
            row.fwdHeight = row.backHeight = r.run;
            row.mean = r.mean;
            row.distance = r.distance;
            row.flag = r.flag;
            b.rows.push_back(row);
        }
        EXPECT_DOUBLE_EQ(core::routeDistance(b), c.metres) << c.name;
    }
}

TEST(IntervalRows, EveryRowBeforeTheClosingRowsAndAlwaysTheFirst) {
    struct Case {
        std::vector<std::string> marks;
        std::vector<size_t> rows;
    } cases[] = {
        {{"A", "B", "C"}, {0, 1}},
        {{"A", "B", "A", "C", "A"}, {0, 1, 2, 3}},  // passes its end mark in mid-route
        {{"A", "B", "A"}, {0, 1}},                  // closed loop
        {{"A", "B", "C", "C"}, {0, 1}},             // two closing rows of the end benchmark
        {{"A"}, {0}},
    };
    for (const Case& c : cases) {
        core::Block b;
        for (const std::string& m : c.marks) {
            core::ResultRow r;
            r.bmDum = m;
            b.rows.push_back(r);
        }
        EXPECT_EQ(core::intervalRows(b), c.rows) << ::testing::PrintToString(c.marks);
    }
}

TEST_F(ResultsFile, EachPassOfALoopBenchmarkGetsItsOwnCorrection) {
    const auto p06 = records(request("1"), "P06");
    ASSERT_EQ(p06.size(), 8u);
    EXPECT_EQ(p06[3], "P06,2001,5.0000,,,5.0000,1,,");
    EXPECT_EQ(p06[5], "P06,2001,5.3005,,,5.3005,0,,");
    EXPECT_EQ(p06[7], "P06,2001,5.0001,,,5.0001,1,閉合,");
    // A benchmark with fewer correction rows than passes takes its first row.
    exec("DELETE FROM KansokuSeikaDataSeihyou WHERE 水準点番号 = '2001' AND SaveOrder > 1");
    const auto again = records(request("1"), "P06");
    EXPECT_EQ(again[5], "P06,2001,5.0000,,,5.0000,0,,");
    EXPECT_EQ(again[7], "P06,2001,5.0000,,,5.0000,1,,");
}

TEST_F(ResultsFile, RouteNumbersPaddedOrNotFindEachOther) {
    // The results keep their padded route numbers; the corrections are stored trimmed.
    exec("UPDATE KansokuSeikaDataSeihyou SET 路線番号 = TRIM(路線番号)");
    exec("UPDATE KansokuSeikaDataDaen SET 路線番号 = TRIM(路線番号)");
    EXPECT_EQ(records(request("1"), "P06")[0], "P06,1001,10.1234,,,10.1234,1,一等水準点,");
    EXPECT_EQ(records(request("2"), "P06")[0], "P06,1001,10.1234,0.3,,10.1237,1,BM1,");
    // And the other way round: trimmed results, padded corrections, one block per route.
    exec("UPDATE KansokuSeikaData SET 路線番号 = TRIM(路線番号) WHERE SaveOrder = 2");
    const auto p01 = records(request("1"), "P01");
    EXPECT_EQ(p01, (std::vector<std::string>{"P01,0012,", "P01,0013,"}));
    EXPECT_EQ(records(request("1"), "P06")[1], "P06,1002,11.3594,,,11.3594,0,,");
}

TEST_F(ResultsFile, BenchmarkNumbersWithApostrophesAreFound) {
    exec("UPDATE KansokuSeikaData SET 標石番号 = ?, 標石番号Dum = ? WHERE 標石番号 = '1002'", {"10'02", "10'02"});
    exec("UPDATE KansokuSeikaDataSeihyou SET 水準点番号 = ? WHERE 水準点番号 = '1002'", {"10'02"});
    exec("UPDATE KansokuSeikaDataHend SET 標石番号 = ? WHERE 標石番号 = '1002'", {"10'02"});
    EXPECT_EQ(records(request("1"), "P06")[1], "P06,10'02,11.3594,,,11.3594,0,,");
    EXPECT_EQ(records(request("3"), "P05")[1].substr(0, 14), "P05,10'02,1003");
    const std::string p05 = records(request("3"), "P05")[1];
    EXPECT_TRUE(p05.ends_with(",4/16,,-0.4,-0.5005,,")) << p05;
}

TEST_F(ResultsFile, IntervalDayIsTheMonthAndDayOfTheDateAsNumbers) {
    // Month: characters 5 and 6 of the stored date; day: its last two; each read as Val reads.
    const struct {
        vb::Variant date;
        std::string day;
    } cases[] = {
        {"20190415", "4/15"},  {"20191231", "12/31"}, {"20190400", "4/0"},  {"2019041", "4/41"},
        {"20190", "0/90"},     {"2019", "0/19"},      {"201904", "4/4"},    {"2019 4 5", "4/5"},
        {"2019041a", "4/1"},   {"19/04/15", "4/15"},  {"２０１９０４１５", "0/0"}, {"2019年4月5", "0/0"},
        {"年2019045", "90/45"},
        {N, "0/0"},
    };
    for (const auto& c : cases) {
        exec("UPDATE KansokuSeikaData SET 観測年月日 = ? WHERE 標石番号 = '1001'", {c.date});
        const std::string p05 = records(request("1"), "P05")[0];
        EXPECT_TRUE(p05.ends_with("," + c.day + ",1.2,,1.2360,,")) << c.day << ": " << p05;
    }
}

TEST_F(ResultsFile, RoutesFollowInTheOrderOfTheDatabaseWithoutRegardToCase) {
    // a to z compare as A to Z; texts equal but for their case stay two routes.
    exec("UPDATE KansokuSeikaData SET 路線番号 = '1 b012' WHERE 路線番号 = ?", {kRouteA});
    exec("UPDATE KansokuSeikaData SET 路線番号 = '1 C013' WHERE 路線番号 = ?", {kRouteB});
    EXPECT_EQ(records(request("1"), "P01"), (std::vector<std::string>{"P01,b012,", "P01,C013,"}));
    exec("UPDATE KansokuSeikaData SET 路線番号 = '1 a013' WHERE 路線番号 = '1 C013'");
    EXPECT_EQ(records(request("1"), "P01"), (std::vector<std::string>{"P01,a013,", "P01,b012,"}));
    exec("UPDATE KansokuSeikaData SET 路線番号 = '1 B012' WHERE 路線番号 = '1 b012' AND SaveOrder = 3");
    EXPECT_EQ(records(request("1"), "P01"), (std::vector<std::string>{"P01,a013,", "P01,B012,", "P01,b012,"}));
}

TEST_F(ResultsFile, EllipseRowUnderAnotherSaveOrderIsNotFound) {
    EXPECT_EQ(records(request("2"), "P06")[6], "P06,2003,,,,,0,,");
}

TEST_F(ResultsFile, GradeAndTemperatureChoices) {
    core::Request r = request("1");
    r.grade = 2;
    r.useTemperature = false;
    const auto p05 = records(r, "P05");
    // No temperature field, and the orthometric correction is not divided by 10.
    EXPECT_EQ(p05[0], "P05,1001,1002,1.235,12,1.2345,1.2351,,0.1,1.2348,4/15,12.0,,1.2360,,");
    EXPECT_EQ(p05[1], "P05,1002,1003,0.876,8,-0.5000,-0.5002,,-0.2,-0.5001,4/16,-3.0,,-0.5004,区間備考,");
    r.kind = "4";
    EXPECT_EQ(records(r, "P06")[2], "P06,1003,10.8590,,-7.0,10.8583,1,,");
}

TEST_F(ResultsFile, ReferenceDateIsFoundForAnyDataKind) {
    exec("UPDATE KansokuSeikaDataHend SET DataKubun = '2', 基準観測日 = '2020/01/10' WHERE 標石番号 = '1001'");
    EXPECT_EQ(records(request("3"), "Z03")[0], "Z03,２０１８年度観測成果基準日2020/01/10,");
    // The first benchmark without a saved row of its own: no reference date is found for it.
    exec("DELETE FROM KansokuSeikaDataHend WHERE 標石番号 = '1001'");
    EXPECT_EQ(records(request("3"), "Z03")[0], "Z03,２０１８年度観測成果基準日,");
}

// An output of a correction the project has none of saved is refused with a message naming
// the correction, and writes no file (an old file of the same name stays whole), where it
// would have written blank heights and corrections and said it had finished.
TEST_F(ResultsFile, ACorrectionWithNothingSavedIsRefusedAndWritesNoFile) {
    const struct {
        const char* kind;
        const char* table;
        const char* name;
    } cases[] = {{"1", "KansokuSeikaDataSeihyou", "正標高"},
                 {"2", "KansokuSeikaDataDaen", "楕円"},
                 {"3", "KansokuSeikaDataHend", "変動"},
                 {"4", "KansokuSeikaDataTanrosen", "単路線"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = pf.path(std::string("refused_") + c.kind + ".txt");
        ASSERT_EQ(core::writeResultsFile(open(), request(c.kind), path).status, core::Status::Written);
        const std::string before = readBytes(path);
        exec(std::string("DELETE FROM ") + c.table);
        const core::Outcome out = core::writeResultsFile(open(), request(c.kind), path);
        EXPECT_EQ(out.status, core::Status::Failed);
        EXPECT_EQ(out.message, core::missingCorrectionMessage(c.kind));
        EXPECT_NE(out.message.find(std::string("この事業番号の") + c.name + "補正の結果が保存されていません。"),
                  std::string::npos)
            << out.message;
        // The way to the output in the words the report program uses for the same want.
        EXPECT_NE(out.message.find(std::string("補正計算で") + c.name + "補正の路線を読み込んで保存すれば出力できます。"),
                  std::string::npos)
            << out.message;
        EXPECT_EQ(readBytes(path), before);
        EXPECT_FALSE(std::filesystem::exists(pf.path(std::string("new_") + c.kind + ".txt")));
        EXPECT_EQ(core::writeResultsFile(open(), request(c.kind), pf.path(std::string("new_") + c.kind + ".txt")).status,
                  core::Status::Failed);
        EXPECT_FALSE(std::filesystem::exists(pf.path(std::string("new_") + c.kind + ".txt")));
    }
}

// Without any correction saved, the output is refused only where a route's data kind is one the
// correction can reach: the variation correction reaches data kind "0" alone, the ellipse
// correction every kind but "1" and "4". A project of other routes alone is written, each of its
// correction fields 0.0 (the ellipse correction written as stored).
TEST_F(ResultsFile, NothingSavedIsRefusedOnlyWhereTheCorrectionCouldBeSaved) {
    const struct {
        const char* kind;
        const char* table;
        const char* kindOfRouteA;  // data kind of route 0012
        const char* kindOfRouteB;  // data kind of route 0013
        bool refused;
    } cases[] = {
        {"3", "KansokuSeikaDataHend", "1", "4", false},   {"3", "KansokuSeikaDataHend", "2", "3", false},
        {"3", "KansokuSeikaDataHend", "0", "3", true},    {"2", "KansokuSeikaDataDaen", "1", "4", false},
        {"2", "KansokuSeikaDataDaen", "1", "3", true},    {"1", "KansokuSeikaDataSeihyou", "1", "4", true},
        {"4", "KansokuSeikaDataTanrosen", "3", "4", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("correction ") + c.kind + ", data kinds " + c.kindOfRouteA + " and " + c.kindOfRouteB);
        exec("DELETE FROM " + std::string(c.table));
        exec("UPDATE KansokuSeikaData SET DataKubun = ? WHERE TRIM(路線番号) = '1 0012'", {vb::Variant(c.kindOfRouteA)});
        exec("UPDATE KansokuSeikaData SET DataKubun = ? WHERE TRIM(路線番号) = '1 0013'", {vb::Variant(c.kindOfRouteB)});
        const std::string path = pf.path(std::string("unreached_") + c.kind + c.kindOfRouteA + c.kindOfRouteB + ".txt");
        const core::Outcome out = core::writeResultsFile(open(), request(c.kind), path);
        EXPECT_EQ(out.status, c.refused ? core::Status::Failed : core::Status::Written) << out.message;
        EXPECT_EQ(std::filesystem::exists(path), !c.refused);
        if (c.refused) {
            EXPECT_EQ(out.message, core::missingCorrectionMessage(c.kind));
            continue;
        }
        int fields = 0;
        for (const std::string& l : lines(request(c.kind))) {
            const std::string code = l.substr(0, 3);
            std::vector<std::string> f;
            for (size_t at = 0, comma; (comma = l.find(',', at)) != std::string::npos; at = comma + 1)
                f.push_back(l.substr(at, comma - at));
            if (code == "P05" && std::string(c.kind) == "3") {
                EXPECT_EQ(f.at(12), "0.0") << l;
                EXPECT_EQ(f.at(13), "") << l;
                ++fields;
            }
            if (code == "P06" && std::string(c.kind) == "2") {
                EXPECT_EQ(f.at(3), "") << l;
                ++fields;
            }
        }
        EXPECT_GT(fields, 0);
    }
}

// ---- Crew entries ----

TEST(CutBeforeNumber, CutsTheNumberThatFollowsTheName) {
    struct Case {
        std::string name, number, expected;
    } cases[] = {
        {"DiNi12             700123", "700123", "DiNi12"},
        {"LD13       1234 5678", "1234", "LD13"},
        {"N3 3", "3", "N3"},              // the number also stands inside the name
        {"700123 DiNi", "700123", "700123 DiNi"},  // begins with its number
        {"DiNi12", "", "DiNi12"},
        {"DiNi12", "999", "DiNi12"},
        {"DiNi12 4567", "456", "DiNi12 4567"},  // only a whole word is a number
    };
    for (const Case& c : cases) EXPECT_EQ(core::cutBeforeNumber(c.name, c.number), c.expected) << c.name;
}

TEST_F(ResultsFile, CrewEntriesNeedEveryValue) {
    ProgramFolder::insertRows(dbPath, "ComShiyouHyoushakuMeiMst",
                              {"JobId", "使用標尺名_分類番号", "使用標尺名", "A標尺番号", "B標尺番号", "膨張係数", "膨張定数"},
                              {{"A", "2", "LD13       4321", "4321", N, "0.6", "-1.2"},
                               {"A", "3", "LD13", N, N, "0.6", "-1.2"},
                               {"A", "4", "LD13       1111 2222", "1111", "2222", " ", "-1.2"}});
    // Route 0013 observed with rods 2 (A number only), 3 (no numbers), 4 (no coefficient)
    // and 9 (not in the masters).
    exec("UPDATE KansokuSeikaData SET 使用標尺名_分類番号 = CAST(SaveOrder AS TEXT) WHERE 路線番号 = ?", {kRouteB});
    exec("UPDATE KansokuSeikaData SET 使用標尺名_分類番号 = '9' WHERE 路線番号 = ? AND SaveOrder = 5", {kRouteB});
    const auto p03 = records(request("1"), "P03");
    ASSERT_EQ(p03.size(), 4u);
    EXPECT_EQ(p03[2], "P03,山田太郎,DiNi12,700123,LD13,1234 5678,0.6,-1.2,");
    EXPECT_EQ(p03[3], "P03,山田太郎,DiNi12,700123,LD13,4321 ,0.6,-1.2,");
}

// Masters stored by an earlier build with values over today's entry limits (an observer of
// 28 full-width characters, an instrument number of 50) and a rod constant that is no
// number: the crew entries carry them whole, as stored.
TEST_F(ResultsFile, CrewEntriesCarryValuesStoredUnderEarlierRulesWhole) {
    std::string kanji;
    for (int i = 0; i < 28; ++i) kanji += "観";
    const std::string number(50, '7');
    exec("UPDATE ComKansokushameiMst SET 観測者名漢字 = ?", {vb::Variant(kanji)});
    exec("UPDATE ComShiyouKIkaimeiMst SET 使用機械名 = ?, 使用機械番号 = ?",
         {vb::Variant("DiNi12" + std::string(12, ' ') + " " + number), vb::Variant(number)});
    exec("UPDATE ComShiyouHyoushakuMeiMst SET 膨張定数 = '1-2'");
    const auto p03 = records(request("1"), "P03");
    ASSERT_FALSE(p03.empty());
    for (const std::string& line : p03) {
        EXPECT_EQ(line.rfind("P03," + kanji + ",DiNi12," + number + ",", 0), 0u) << line;
        EXPECT_NE(line.find(",1-2,"), std::string::npos) << line;
    }
}

// ---- Outputs that write nothing ----

struct RefusedCase {
    std::string name;
    std::string kind;
    std::vector<std::string> statements;
    std::string messagePart;
    core::Status status = core::Status::Failed;
};

class Refused : public ResultsFile, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, LeavesTheOldFileAsItWasAndSaysWhy) {
    const RefusedCase& c = GetParam();
    for (const std::string& s : c.statements) exec(s);
    const std::string path = pf.path("kept.txt");
    {
        std::ofstream f(path, std::ios::binary);
        f << "old";
    }
    const std::vector<std::string> before = folderNames();
    const core::Outcome out = core::writeResultsFile(open(), request(c.kind), path);
    EXPECT_EQ(out.status, c.status);
    EXPECT_NE(out.message.find(c.messagePart), std::string::npos) << out.message;
    EXPECT_EQ(readBytes(path), "old");
    // No temporary file is left beside it.
    EXPECT_EQ(folderNames(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, Refused,
    ::testing::Values(
        RefusedCase{"unknown_correction_kind", "5", {}, "補正の選択"},
        RefusedCase{"no_results", "1", {"DELETE FROM KansokuSeikaData"}, "該当データは存在しません。",
                    core::Status::NoData},
        RefusedCase{"no_master_row", "1", {"DELETE FROM ComJigyoBangoMst"}, "事業番号マスタ"},
        RefusedCase{"master_without_year", "1", {"UPDATE ComJigyoBangoMst SET 事業番号C = NULL"}, "年度"},
        RefusedCase{"failing_lookup", "3", {"DROP TABLE KansokuSeikaDataHend"}, "KansokuSeikaDataHend"},
        RefusedCase{"comma_in_remark", "1", {"UPDATE KansokuSeikaDataSeihyou SET 備考1 = 'a,b' WHERE 水準点番号 = '1003'"},
                    "a,b"},
        RefusedCase{"comma_in_district", "2", {"UPDATE ComJigyoBangoMst SET 地区名漢字 = '東京,西'"}, "東京,西"},
        RefusedCase{"line_break_in_place", "4", {"UPDATE KansokuSeikaData SET 町村 = 'x' || char(10) || 'y'"}, "P02"}),
    testsupport::ByNameMember());

TEST_F(ResultsFile, AFailedWriteIsReportedAndNotTakenForAFile) {
    const core::Outcome out = core::writeResultsFile(open(), request("1"), pf.path("missing/out.txt"));
    EXPECT_EQ(out.status, core::Status::Failed);
    EXPECT_FALSE(out.message.empty());
    EXPECT_FALSE(std::filesystem::exists(pf.path("missing")));
}

// The project numbers of a job's results, read through the project index and, in a database
// that lacks it, by a pass over the rows: the same list both ways.
struct ProjectListCase {
    std::string name;
    std::vector<Row> rows;  // JobId, 事業番号, in stored order
    std::vector<std::string> listed;
};

class ProjectList : public ::testing::TestWithParam<ProjectListCase> {};

TEST_P(ProjectList, SameThroughTheIndexAndWithoutIt) {
    const ProjectListCase& c = GetParam();
    for (const bool indexed : {true, false}) {
        SCOPED_TRACE(indexed ? "through the index" : "without the index");
        ProgramFolder pf;
        const std::string path = pf.addJob('A');
        if (!c.rows.empty()) ProgramFolder::insertRows(path, "KansokuSeikaData", {"JobId", "事業番号"}, c.rows);
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(path);
        if (!indexed) db.Execute("DROP INDEX KansokuSeikaDataProjects ON KansokuSeikaData");
        EXPECT_EQ(core::projectNumbers(db, "A"), c.listed);
        db.Close();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, ProjectList,
    ::testing::Values(
        ProjectListCase{"NoRows", {}, {}},
        ProjectListCase{"OnlyAnotherJobs", {{"B", "1 4301011"}}, {}},
        ProjectListCase{"OneNumberOnManyRows", {{"A", "1 4301011"}, {"B", "2 0000001"}, {"A", "1 4301011"}}, {"1 4301011"}},
        // In the order of each number's first row, not sorted.
        ProjectListCase{"ManyInTheOrderOfTheirFirstRows",
                        {{"A", "9 9"}, {"A", "1 1"}, {"B", "0 0"}, {"A", "9 9"}, {"A", "5 5"}, {"A", "1 1"}},
                        {"9 9", "1 1", "5 5"}},
        ProjectListCase{"NullIsNoNumber", {{"A", N}, {"A", "2 2"}, {"A", N}, {"A", "1 1"}}, {"2 2", "1 1"}},
        ProjectListCase{"OnlyNull", {{"A", N}}, {}},
        // Equal without regard to case: once, as its first row spells it.
        ProjectListCase{"CaseVariantsAreOneSpeltAsTheFirst",
                        {{"A", "y2"}, {"A", "x1"}, {"A", "Y2"}, {"A", "X1"}, {"A", "x1"}},
                        {"y2", "x1"}},
        // Blanks count: an empty text, a blank and a trailing blank are numbers of their own.
        ProjectListCase{"BlanksAreKept",
                        {{"A", "1 1 "}, {"A", ""}, {"A", "1 1"}, {"A", " "}, {"A", ""}},
                        {"1 1 ", "", "1 1", " "}},
        // The job letter compares without regard to case, as the column does.
        ProjectListCase{"JobLetterInLowerCase", {{"a", "3 3"}, {"A", "2 2"}, {"a", "2 2"}}, {"3 3", "2 2"}}),
    [](const ::testing::TestParamInfo<ProjectListCase>& info) { return info.param.name; });

TEST(CorrectionKind, FirstCharacterOfTheText) {
    EXPECT_EQ(core::correctionKind("1.正標高"), "1");
    EXPECT_EQ(core::correctionKind(" 1.正標高"), "");
    EXPECT_EQ(core::correctionKind(""), "");
    EXPECT_EQ(core::correctionKind("5"), "5");
    EXPECT_FALSE(core::knownCorrectionKind("5"));
    EXPECT_TRUE(core::knownCorrectionKind("4"));
}

// The file's fixed-decimal numbers read as the general number format writes them: halves
// away from zero on the 15-digit form, carries into a new digit, a minus on a value that
// rounds to zero, none on zero itself, very small and very large values.
TEST(FormatNumber, FixedDecimalsAsTheNumberFormatWritesThem) {
    const double values[] = {0.0,      -0.0,      1.0,        -1.0,        0.5,          0.0005,     -0.0005,
                             0.00049,  -0.00001,  1.2345,     -1.23455,    12.34565,     9.9995,     -9.99995,
                             99.95,    0.05,      1e-20,      -1e-20,      123456789.0,  1e15,       1.5e16,
                             1e22,     -3.75e20,  2.675,      1.005,       1234.5 / 1000, 0.1 + 0.2, 1.0 / 3,
                             -2.0 / 3, 979799.12, 1e-5,       4.35 * 100,  0.000049999999999999996};
    for (const char* pattern : {"#0.0", "#0.000", "#0.0000", "#0", "##0", "###0.0000"})
        for (double v : values)
            EXPECT_EQ(core::formatNumber(v, pattern), vb::Format(vb::Variant(v), pattern)) << pattern << " " << v;
}

// The file reads a stored number column as every other reader does (vb::numberValue): the
// computations' value, also for a text an older build stored that is no number ("1-2" is
// the 1 the heights were computed with), and writes it as a number, never the stored text.
TEST(StoredNumbers, ReadAsTheComputationsReadThem) {
    for (const char* text : {"-12", "+0.5", ".5", "12.", "1-2", "1-1", "0.7224-", "--1", "1.2.3", "+", ".", "1e3",
                             "２", "－１２", "1,000", "(5)"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(core::numberOf(text), vb::numberValue(text));
        EXPECT_EQ(core::formatText(text, "#0.0000"), core::formatNumber(vb::numberValue(text), "#0.0000"));
    }
    EXPECT_EQ(core::formatText("1-2", "#0.0"), "1.0");
    EXPECT_EQ(core::formatText("", "#0.0"), "");
}

}  // namespace
