// The previous-survey reader: the rod-corrected mean, files written by the export program
// read back, the two record layouts, closing records, the rods of the file against the
// current job's, and broken files refused with the line named.

#include "hdfile/core/Pictures.h"
#include "hdfile/core/WsFile.h"
#include "hdfile/core/Zenkai.h"

#include "support/ProgramFolder.h"
#include "vb/Conversion.h"
#include "vb/Sjis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

using namespace hdfile::core;
using ravo::test::ProgramFolder;

namespace {

// ---- the mean of an interval -------------------------------------------------------

struct MeanCase {
    const char* what;
    double temperature, run1, run2, coefficient, constant;
    const char* mean;
};

TEST(ZenkaiMean, CasesOfTheRodCorrectedMean) {
    const MeanCase cases[] = {
        // The worked example: m 25.12355, correction 1.884… mm → 1.9, m → 25.1236.
        {"example, temperature 31", 31, 25.1234, -25.1237, 5, 20, "25.1255"},
        {"example, temperature kept at 31.4", 31.4, 25.1234, -25.1237, 5, 20, "25.1255"},
        {"no rod row: no correction", 31, 25.1234, -25.1237, 0, 0, "25.1236"},
        {"negative first run", 31, -25.1234, -25.1237, 5, 20, "-25.1255"},
        {"negative first run, positive second", 31, -25.1234, 25.1237, 5, 20, "-25.1255"},
        // A blank temperature field reads 0 degrees: (0 − 20) × 5 + 20 = −80 → −2.0 mm.
        {"temperature 0", 0, 25.1234, -25.1237, 5, 20, "25.1216"},
        // The decimals of the temperature count: 8.6 degrees over 20 on 100 m.
        {"temperature 28.6", 28.6, 100, -100, 10, 0, "100.0086"},
        {"temperature -3.5", -3.5, 100, -100, 10, 0, "99.9765"},
        // Half up to four decimals of the mean of the two runs.
        {"mean half up", 20, 0.1234, -0.1235, 0, 0, "0.1235"},
        {"mean below half", 20, 0.1234, -0.1234, 0, 0, "0.1234"},
        // The correction is rounded to one decimal of a millimetre, halves away from zero.
        {"correction +0.05 mm", 20, 1, -1, 0, 50, "1.0001"},
        {"correction -0.05 mm", 20, 1, -1, 0, -50, "0.9999"},
        // A first run of zero takes the direction from the second run, reversed.
        {"first run 0, second negative", 20, 0, -0.0002, 0, 0, "0.0001"},
        {"first run 0, second positive", 20, 0, 0.0002, 0, 0, "-0.0001"},
        {"both runs 0", 25, 0, 0, 5, 20, "0.0000"},
    };
    for (const MeanCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(formatMean(FcChusuCalc(c.temperature, c.run1, c.run2, c.coefficient, c.constant).mean), c.mean);
    }
    EXPECT_DOUBLE_EQ(FcChusuCalc(31, 25.1234, -25.1237, 5, 20).correction, 1.9);
}

// ---- hand-made records -------------------------------------------------------------

std::string place(std::string line, size_t pos, const std::string& v) {
    line.replace(pos - 1, v.size(), v);
    return line;
}

struct Rec {
    std::string era = "4", six = "300512", bench = "L0 0000000012";
    std::string run1 = " 0025.1234", run2 = "-0025.1237", temp = " 31.4";
    std::string rod = "1", jigyo = "1", rosen = "1";
    std::string distance = "00100    3";  // distance and set-ups; "99999 9999" in a closing record
};

// The 77-character record (long layout) or the 74-character one (short layout, an
// 11-character benchmark field and the runs three places further left).
std::string longRecord(const Rec& r) {
    std::string l(77, ' ');
    l = place(l, 1, r.jigyo);
    l = place(l, 3, r.rosen);
    l = place(l, 9, r.rod);
    l = place(l, 11, r.era + r.six);
    l = place(l, 19, r.bench);
    l = place(l, 33, r.distance);
    l = place(l, 44, r.run1);
    l = place(l, 55, r.run2);
    return place(l, 66, r.temp);
}
std::string shortRecord(const Rec& r) {
    std::string l(74, ' ');
    l = place(l, 1, r.jigyo);
    l = place(l, 3, r.rosen);
    l = place(l, 9, r.rod);
    l = place(l, 11, r.era + r.six);
    l = place(l, 19, r.bench.substr(0, 11));
    l = place(l, 41, r.run1);
    l = place(l, 52, r.run2);
    return place(l, 63, r.temp);
}

// The rod line of the master part as the export program writes it.
std::string rodLine(const std::string& code, const std::string& constant, const std::string& coefficient) {
    return code + " " + padRight("標尺Ａ", 10) + " " + padLeft("A123", 6) + " " + padLeft("B456", 6) + " " +
           padLeft(constant, 6) + " " + padLeft(coefficient, 5);
}

const std::vector<std::string> kMastersWithoutRods = {"東地区", "1 415101", "1 0012  ", "1 山田太郎",
                                                      "1 N3            12345"};

TextLines fileOf(std::vector<std::string> masters, const std::vector<std::string>& records) {
    TextLines t;
    t.lines = std::move(masters);
    t.lines.push_back("HIKO");
    for (const std::string& r : records) t.lines.push_back(r);
    t.lines.push_back("RIREKI");
    t.lines.push_back("L01000000001 5 4010203  0000.0000  0012.3456 4 354112.3456 1394501.5    979799.12");
    return t;
}

// The file's text: every line ended by CR LF.
std::string toFileBytesOf(const TextLines& t) {
    std::string s;
    for (const std::string& l : t.lines) s += l + "\r\n";
    return s;
}

// Job rods: rod 1 with coefficient 5 and constant 20; counts the calls.
struct JobRods {
    int calls = 0;
    RodTable operator()() {
        ++calls;
        RodTable t;
        t.coefficient[1] = 5;
        t.constant[1] = 20;
        return t;
    }
};

std::vector<std::string> column(const ZenkaiRead& r, int col) {
    std::vector<std::string> out;
    for (const ZenkaiRow& row : r.rows) out.push_back(row[static_cast<size_t>(col)]);
    return out;
}

TEST(ZenkaiRead, LongAndShortLayoutsAreRead) {
    Rec a, b;
    b.bench = "L0 0000000034";
    b.run1 = "-0001.5000";
    b.run2 = " 0001.5002";
    b.temp = "-03.5";
    const std::string longA = longRecord(a), shortB = shortRecord(b);
    ASSERT_EQ(longA.size(), 77u);
    ASSERT_EQ(shortB.size(), 74u);
    JobRods rods;
    // A record with one blank after it still reads; an empty line is passed over.
    const ZenkaiRead r = readZenkai(fileOf(kMastersWithoutRods, {longA, shortB, longA + " ", shortB + " ", ""}), true,
                                    std::ref(rods));
    EXPECT_EQ(r.records, 4);
    ASSERT_EQ(r.rows.size(), 8u);
    EXPECT_EQ(column(r, zcHyoseki), (std::vector<std::string>{"L0 0000000012", "", "L0 00000000", "", "L0 0000000012",
                                                              "", "L0 00000000", ""}));
    EXPECT_EQ(r.rows[0][zcDate], "2018/05/12");
    EXPECT_EQ(r.rows[1][zcRun1], "25.1234");
    EXPECT_EQ(r.rows[1][zcRun2], "-25.1237");
    EXPECT_EQ(r.rows[1][zcMean], "25.1255");
    EXPECT_EQ(r.rows[3][zcRun1], "-1.5");
    EXPECT_EQ(r.rows[3][zcRun2], "1.5002");
    // 1.5001 m at −3.5 degrees: ((−23.5) × 5 + 20) × 1.5001 µm → −0.1 mm, then the sign of run 1.
    EXPECT_EQ(r.rows[3][zcMean], "-1.5000");
    // Project and route only where they change.
    EXPECT_EQ(column(r, zcJigyo), (std::vector<std::string>{"1", "", "", "", "", "", "", ""}));
    EXPECT_EQ(column(r, zcRosen), (std::vector<std::string>{"1", "", "", "", "", "", "", ""}));
    // No rod line in the master part: the current job's rods, read once.
    EXPECT_EQ(r.rods, RodSource::Job);
    EXPECT_EQ(rods.calls, 1);
}

TEST(ZenkaiRead, DatesInEraAndWesternForm) {
    // A western year takes its century from the era code written beside it.
    struct Case {
        const char* era;
        const char* six;
        bool wareki;
        const char* date;  // nullptr: refused
    } cases[] = {
        {"4", "300512", true, "2018/05/12"},  {"5", "300512", false, "2030/05/12"},
        {"4", "990512", false, "1999/05/12"}, {"3", "500101", false, "1950/01/01"},
        {"1", "000101", false, "1900/01/01"}, {"1", "050101", false, "1905/01/01"},
        {"1", "900101", false, "1890/01/01"}, {"3", "270101", false, "1927/01/01"},
        {"5", "500101", false, "2050/01/01"}, {"5", "190501", false, "2019/05/01"},
        {"3", "640107", true, "1989/01/07"},  {"5", "010601", true, "2019/06/01"},
        {"1", "450729", true, "1912/07/29"},  {"5", "310229", false, nullptr},
        {"4", "300512", false, nullptr},      {"5", "190430", false, nullptr},
        {"2", "261225", false, nullptr},      {" ", "990512", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.era) + c.six + (c.wareki ? " era" : " western"));
        Rec rec;
        rec.era = c.era;
        rec.six = c.six;
        if (!c.date) {
            // 2031 is no leap year, 2030 no year of 平成, 2019/04/30 still 平成, 1926/12/25
            // already 昭和, and a blank era code gives no century: refused.
            EXPECT_THROW(readZenkai(fileOf(kMastersWithoutRods, {longRecord(rec)}), c.wareki, JobRods{}), ZenkaiReadError);
            continue;
        }
        const ZenkaiRead r = readZenkai(fileOf(kMastersWithoutRods, {longRecord(rec)}), c.wareki, JobRods{});
        ASSERT_EQ(r.rows.size(), 2u);
        EXPECT_EQ(r.rows[0][zcDate], c.date);
    }
}

TEST(ZenkaiRead, RecordsOfOtherLengthsOrOutOfPlaceAreRefused) {
    Rec a, run;
    run.run1 = "-9999.4999";
    const std::string longA = longRecord(a), shortA = shortRecord(a);
    // A 78-character record with one more digit in its benchmark number: every later field
    // stands one place to the right.
    std::string shifted = longRecord(run);
    shifted.insert(25, "0");
    const struct {
        const char* what;
        std::string record;
        const char* words;
    } cases[] = {
        {"76 characters", longA.substr(0, 76), "長さが 76 文字"},
        {"79 characters", longA + "xy", "長さが 79 文字"},
        {"73 characters", shortA.substr(0, 73), "長さが 73 文字"},
        {"one character", "x", "長さが 1 文字"},
        {"78 characters, fields one place right", shifted, "決まった位置"},
        {"78 characters, a mark after the record", longA + "*", "決まった位置"},
        {"75 characters, a mark after the record", shortA + "*", "決まった位置"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            readZenkai(fileOf(kMastersWithoutRods, {longA, c.record}), true, JobRods{});
            ADD_FAILURE() << "read without error";
        } catch (const ZenkaiReadError& e) {
            EXPECT_EQ(e.line, 8);
            EXPECT_NE(e.Description.find(c.words), std::string::npos) << e.Description;
        }
    }
}

TEST(ZenkaiRead, ClosingRecords) {
    Rec dated, closing, closingMinus;
    closing.bench = "L0 0000000013";
    closing.run1 = " 9999.9999";
    closing.run2 = "-9999.9999";
    closing.distance = "99999 9999";
    closingMinus = closing;
    closingMinus.bench = "L0 0000000014";
    // The writer puts the row's own sign on the filler.
    closingMinus.run1 = "-9999.9999";
    closingMinus.run2 = " 9999.9999";
    // A closing record of a project before any of its dated records: no date field, 70
    // characters; its benchmark is the route's end and stays.
    std::string dateless = longRecord(closing);
    dateless.erase(10, 7);
    dateless = place(dateless, 1, "2");
    ASSERT_EQ(dateless.size(), 70u);
    const ZenkaiRead r = readZenkai(
        fileOf(kMastersWithoutRods, {longRecord(dated), longRecord(closing), longRecord(closingMinus), dateless}), true,
        JobRods{});
    ASSERT_EQ(r.rows.size(), 8u);
    EXPECT_EQ(r.rows[1][zcMean], "25.1255");
    for (size_t interval : {3u, 5u, 7u}) {
        SCOPED_TRACE(interval);
        EXPECT_EQ(r.rows[interval], ZenkaiRow{});
    }
    EXPECT_EQ(r.rows[2][zcHyoseki], "L0 0000000013");
    EXPECT_EQ(r.rows[4][zcHyoseki], "L0 0000000014");
    EXPECT_EQ(r.rows[6][zcHyoseki], "L0 0000000013");
    EXPECT_EQ(r.rows[6][zcDate], "");
    EXPECT_EQ(r.rows[6][zcJigyo], "2");
}

TEST(ZenkaiRead, TheFilesOwnRodsOutrankTheJobs) {
    std::vector<std::string> masters = kMastersWithoutRods;
    masters.push_back(rodLine("0", "0.0", "0.00"));
    masters.push_back(rodLine("1", "20.0", "5.00"));
    masters.push_back(rodLine("2", "-12.4", "1.25"));
    Rec rod1, rod2;
    rod2.rod = "2";
    JobRods rods;
    // The current job's rod 1 would give no correction at all.
    const auto noRods = [&rods] {
        ++rods.calls;
        return RodTable{};
    };
    const ZenkaiRead r = readZenkai(fileOf(masters, {longRecord(rod1), longRecord(rod2)}), true, noRods);
    EXPECT_EQ(r.rods, RodSource::File);
    EXPECT_EQ(rods.calls, 0);
    EXPECT_EQ(r.rows[1][zcMean], "25.1255");
    // (11.4 × 1.25 − 12.4) × 25.12355 µm = 0.046… mm → 0.0.
    EXPECT_EQ(r.rows[3][zcMean], "25.1236");

    // An instrument line right before "HIKO" (a job without rods) is no rod line.
    const ZenkaiRead j = readZenkai(fileOf(kMastersWithoutRods, {longRecord(rod1)}), true, noRods);
    EXPECT_EQ(j.rods, RodSource::Job);
    EXPECT_EQ(j.rows[1][zcMean], "25.1236");
}

TEST(ZenkaiRead, AFileWithoutHikoPartIsRefusedAndAnEmptyPartReadsNothing) {
    TextLines noHiko;
    noHiko.lines = kMastersWithoutRods;
    EXPECT_THROW(readZenkai(noHiko, true, JobRods{}), ZenkaiReadError);
    // Binary junk, an empty file and one long line are no height-difference file either.
    for (const std::string& bytes : {std::string("\x00\x01\xFF\xFEjunk\n\x1A", 10), std::string(),
                                    std::string(1 << 20, 'A')}) {
        try {
            readZenkai(textLinesFromBytes(bytes), true, JobRods{});
            ADD_FAILURE() << "read without error";
        } catch (const ZenkaiReadError& e) {
            EXPECT_NE(e.Description.find(bytes.empty() ? "ファイルが空です" : "\"HIKO\" の行がありません"),
                      std::string::npos)
                << e.Description;
        }
    }
    EXPECT_TRUE(readZenkai(fileOf(kMastersWithoutRods, {}), true, JobRods{}).rows.empty());
}

TEST(ZenkaiRead, BrokenFilesNameTheLine) {
    Rec good;
    auto with = [&](auto change) {
        Rec r = good;
        change(r);
        return longRecord(r);
    };
    struct Case {
        const char* what;
        TextLines text;
        bool wareki;
        long line;
        const char* words;
    };
    TextLines endsAfterHiko;
    endsAfterHiko.lines = kMastersWithoutRods;
    endsAfterHiko.lines.push_back("HIKO");
    TextLines cutInRecords = endsAfterHiko;
    cutInRecords.lines.push_back(longRecord(good));
    cutInRecords.lines.push_back(longRecord(good).substr(0, 40));
    cutInRecords.lastEnded = false;
    std::vector<Case> cases = {
        {"ends right after HIKO", endsAfterHiko, true, 6, "途中で終わっています"},
        {"cut inside a record", cutInRecords, true, 8, "改行がなく"},
        {"letter in run 1", fileOf(kMastersWithoutRods, {longRecord(good), with([](Rec& r) { r.run1 = " 0025.12x4"; })}),
         true, 8, "往路比高「 0025.12x4」"},
        {"two points in run 2", fileOf(kMastersWithoutRods, {with([](Rec& r) { r.run2 = "-0025.12.7"; })}), true, 7,
         "復路比高"},
        {"letter in the temperature", fileOf(kMastersWithoutRods, {with([](Rec& r) { r.temp = " 3A.4"; })}), true, 7,
         "温度"},
        {"era day that does not exist", fileOf(kMastersWithoutRods, {with([](Rec& r) { r.six = "310229"; })}), true, 7,
         "平成31年02月29日"},
        {"month 13", fileOf(kMastersWithoutRods, {with([](Rec& r) { r.six = "301301"; })}), false, 7, "ありえない"},
        {"unknown era code", fileOf(kMastersWithoutRods, {with([](Rec& r) { r.era = "7"; })}), true, 7, "元号コード「7」"},
        {"blank date", fileOf(kMastersWithoutRods, {with([](Rec& r) { r.six = "      "; })}), true, 7, "6 桁の数字"},
        {"rod number 101 in the master", fileOf({"東地区", rodLine("101", "0.0", "0.00")}, {longRecord(good)}), true, 2,
         "0 から 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            readZenkai(c.text, c.wareki, JobRods{});
            ADD_FAILURE() << "read without error";
        } catch (const ZenkaiReadError& e) {
            EXPECT_EQ(e.line, c.line);
            EXPECT_EQ(e.Description.rfind(std::to_string(c.line) + " 行目: ", 0), 0u) << e.Description;
            EXPECT_NE(e.Description.find(c.words), std::string::npos) << e.Description;
        }
    }
}

TEST(ZenkaiRead, SignAndBlanksInARunReadAsZero) {
    // Data kind 3 writes a zero height as nine blanks; a tiny negative one keeps its "-".
    Rec r;
    r.run1 = " 0000.1000";
    r.run2 = "-         ";
    const ZenkaiRead z = readZenkai(fileOf(kMastersWithoutRods, {longRecord(r)}), true, JobRods{});
    EXPECT_EQ(z.rows[1][zcRun2], "0");
    EXPECT_EQ(z.rows[1][zcMean], "0.0500");
}

TEST(ZenkaiRead, RunsShowAsTheNumbersTheyHold) {
    // Each run shows as its value's text: no leading or trailing zeros, a plain decimal down
    // to 0.0001, an exponent below that, "0" for any zero.
    const char* const fields[] = {" 0001.5000", "-0001.5000", " 0025.1237", "-0000.0001", " 0000.0000", "-0000.0000",
                                  " 1234.5678", "+0012.3400", "- 012.3400", " 9999.9998", "  12.3    ", "- 0.00001 ",
                                  " 0.000012 ", " 100000   ", " 120.     ", "  .5      ", " 0000.0010", "-123456789"};
    for (const char* field : fields) {
        Rec r;
        r.run1 = field;
        r.run2 = field;
        const std::string record = longRecord(r);
        ASSERT_EQ(record.size(), 77u) << "[" << field << "]";
        const ZenkaiRead z = readZenkai(fileOf(kMastersWithoutRods, {record}), true, JobRods{});
        std::string digits = field;
        digits.erase(std::remove(digits.begin(), digits.end(), ' '), digits.end());
        const double v = vb::Val(digits);
        const std::string shown = v == 0 ? "0" : vb::numberToText(v);
        EXPECT_EQ(z.rows[1][zcRun1], shown) << "[" << field << "]";
        EXPECT_EQ(z.rows[1][zcRun2], shown) << "[" << field << "]";
    }
}

TEST(ZenkaiMean, MeansAndCorrectionsRoundAsTheirPicturesDo) {
    // The mean's text is "###0.0000" of the value's 15-digit text, the correction "##0.0" of
    // it read back: halves away from zero, carries, a minus kept on a value rounded to zero.
    const double values[] = {0.0,     -0.0,    0.00005, -0.00005,  0.000049, 1.23455,  -1.23455, 9.99995,
                             -9.99995, 0.05,   -0.05,   0.04999,   2.675,    1e-9,     -1e-9,    123456.78945,
                             1e15,    2.5e16,  1.0 / 3, -2.0 / 3,  25.12355, 0.1 + 0.2, 99.95,   -1.5e-5};
    for (double v : values) {
        EXPECT_EQ(formatMean(v), *formatPicture(vb::numberToText(v), Picture{1, 4, 4, true, false})) << v;
        // At 20 degrees with a constant of 1000 the correction is 1e-6 × 1000 × m × 1000 mm.
        const double correction = 1e-6 * ((20.0 - 20) * 0 + 1000) * std::fabs(v) * 1000;
        const double shown = vb::Val(*formatPicture(vb::numberToText(correction), pictures::P_0_0));
        EXPECT_EQ(FcChusuCalc(20, v, -v, 0, 1000).correction, shown) << v;
    }
}

// ---- a file of the export program read back ----------------------------------------

class ZenkaiRoundTrip : public ::testing::Test {
protected:
    ProgramFolder pf;
    std::string previous = pf.addJob('A');  // the earlier survey, written out
    std::string current = pf.addJob('B');   // the job that reads it
};

TEST_F(ZenkaiRoundTrip, ExportedFileReadsBackToTheSameBenchmarksHeightsAndDates) {
    const vb::Variant N = vb::Null;
    ProgramFolder::insertRows(previous, "ComJigyoBangoMst", {"JobId", "地区名", "事業番号"},
                              {{"A", "東地区", "1 415101"}, {"A", "東地区", "2 415102"}});
    ProgramFolder::insertRows(previous, "ComShiyouHyoushakuMeiMst",
                              {"JobId", "使用標尺名_分類番号", "使用標尺名", "A標尺番号", "B標尺番号", "膨張係数",
                               "膨張べき数", "膨張定数"},
                              {{"A", "1", "標尺Ａ", "A1", "B1", "5", "-6", "20"}});
    // The current job's rod 1 differs: the file's own rod must be the one used.
    ProgramFolder::insertRows(current, "ComShiyouHyoushakuMeiMst",
                              {"JobId", "使用標尺名_分類番号", "使用標尺名", "膨張係数", "膨張定数"},
                              {{"B", "1", "別標尺", "0", "0"}});
    const std::vector<std::string> cols = {"RECNO", "JobId", "事業番号", "路線番号", "観測者", "使用測器", "使用標尺",
                                           "観測日", "水準点等級", "水準点", "距離", "往復点数", "比高Ⅰ", "比高Ⅱ",
                                           "温度", "新旧区分", "DataKubun", "水準点種別"};
    ProgramFolder::insertRows(
        previous, "EditTextData", cols,
        {
            {1, "A", "1 415101", "1 0012  ", "1", "1", "1", "2019/06/01", "1", "12", 1200.0, "12", 25.1234, -25.1237,
             "31.4", "", "0", "L0"},
            {2, "A", "1 415101", "1 0012  ", "1", "1", "1", "1989/01/07", "1", "13", 80.0, "2", -1.5, 1.5002, "-3.5",
             "", "0", "L0"},
            // the route's closing row, with a negative height: the filler gets a "-"
            {3, "A", "1 415101", "1 0012  ", "1", "1", "1", "", "1", "14", 0.0, "0", -0.5, 0.5, "", "", "0", "L0"},
            {4, "A", "1 415101", "2 0013  ", "1", "1", "1", "2000/02/29", "0", "98765", 10.0, "2", 0.0, -0.0002, "20",
             "", "0", "GR"},
            // project 2 begins with its closing row: no dated record before it
            {5, "A", "2 415102", "1 0012  ", "1", "1", "1", "", "1", "77", 0.0, "0", 1.0, -1.0, "", "", "0", "L0"},
        });
    (void)N;
    const std::string file = pf.path("prev.txt");
    ASSERT_TRUE(writeWsFile(previous, file, "A", HikoOptions{true, 1}).ok);

    const ZenkaiRead r = readZenkaiFile(file, true, current, "B");
    EXPECT_EQ(r.rods, RodSource::File);
    EXPECT_EQ(column(r, zcHyoseki),
              (std::vector<std::string>{"L010000000012", "", "L010000000013", "", "L010000000014", "", "GR00000098765", "",
                                        "L010000000077", ""}));
    EXPECT_EQ(column(r, zcDate),
              (std::vector<std::string>{"2019/06/01", "", "1989/01/07", "", "1989/01/07", "", "2000/02/29", "", "", ""}));
    EXPECT_EQ(column(r, zcRun1), (std::vector<std::string>{"", "25.1234", "", "-1.5", "", "", "", "0", "", ""}));
    EXPECT_EQ(column(r, zcRun2), (std::vector<std::string>{"", "-25.1237", "", "1.5002", "", "", "", "-0.0002", "", ""}));
    EXPECT_EQ(column(r, zcMean), (std::vector<std::string>{"", "25.1255", "", "-1.5000", "", "", "", "0.0001", "", ""}));
    EXPECT_EQ(column(r, zcJigyo), (std::vector<std::string>{"1", "", "", "", "", "", "", "", "2", ""}));
    EXPECT_EQ(column(r, zcRosen), (std::vector<std::string>{"1", "", "", "", "", "", "2", "", "1", ""}));

    // The same file with western dates.
    ASSERT_TRUE(writeWsFile(previous, file, "A", HikoOptions{false, 1}).ok);
    const ZenkaiRead w = readZenkaiFile(file, false, current, "B");
    EXPECT_EQ(column(w, zcDate), column(r, zcDate));
    EXPECT_EQ(column(w, zcMean), column(r, zcMean));
}

TEST_F(ZenkaiRoundTrip, AFileWithoutRodLinesTakesTheCurrentJobsRodMaster) {
    ProgramFolder::insertRows(current, "ComShiyouHyoushakuMeiMst",
                              {"JobId", "使用標尺名_分類番号", "使用標尺名", "膨張係数", "膨張定数"},
                              {{"B", "1", "標尺", " 5 ", "20"}, {"A", "1", "他の作業", "0", "0"}});
    Rec rec;
    const std::string path = pf.path("norods.txt");
    {
        std::ofstream out(path, std::ios::binary);
        out << vb::toSjis(toFileBytesOf(fileOf(kMastersWithoutRods, {longRecord(rec)})));
    }
    const ZenkaiRead r = readZenkaiFile(path, true, current, "B");
    EXPECT_EQ(r.rods, RodSource::Job);
    EXPECT_EQ(r.rows.at(1)[zcMean], "25.1255");
}

TEST_F(ZenkaiRoundTrip, MissingFileIsAFileError) {
    EXPECT_THROW(readZenkaiFile(pf.path("none.txt"), true, current, "B"), vb::Error);
}

}  // namespace
