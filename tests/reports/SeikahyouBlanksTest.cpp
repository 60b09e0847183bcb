// The results tables read back from their PDF where a value is missing or a route ends on a
// full page: a benchmark without a stored height prints blank heights on every sheet (never
// 0.0000 or a figure carried on from 0), and a route that fills its last landscape page closes
// that page with its total instead of opening a page for the total alone.

#include "SeikahyouSheetFixture.h"
#include "reports/core/HendHoseiHyou.h"
#include "support/CaseNames.h"

#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace seikahyou_blanks_test {

using namespace seikahyou_test;

bool noPdfText() { return QStandardPaths::findExecutable("pdftotext").isEmpty(); }

// The lines of the pages that hold `needle`.
std::vector<std::string> linesWith(const std::vector<std::vector<std::string>>& pages, const std::string& needle) {
    std::vector<std::string> out;
    for (const auto& page : pages)
        for (const std::string& line : page)
            if (line.find(needle) != std::string::npos) out.push_back(line);
    return out;
}

// A height figure of the grade-1 format on a line.
bool holdsHeight(const std::string& line, const std::string& height) {
    const QRegularExpression re("(^| )" + QRegularExpression::escape(QString::fromStdString(height)) + "( |$)");
    return re.match(QString::fromStdString(line)).hasMatch();
}

struct SheetCase {
    std::string name;
    K kind;
    bool portrait;
};

// BM4 follows the forward/backward set of route 01000001 and is where the set's run takes its
// stored height again. Without a stored 標高 (and without a height in the correction tables)
// its row and the route end carried from it print no height; the corrected height that the
// correction table does give (single-route kind, BM5) still prints.
class SetRowWithoutHeight : public SeikahyouSheet, public ::testing::WithParamInterface<SheetCase> {};

TEST_P(SetRowWithoutHeight, PrintsBlankHeights) {
    const SheetCase& c = GetParam();
    addPrintedNumbers();
    db.Execute("UPDATE KansokuSeikaData SET 標高 = NULL WHERE 標石番号 IN ('BM4', 'BM5')");
    db.Execute("UPDATE KansokuSeikaDataDaen SET 標高 = NULL WHERE 標石番号 = 'BM4'");
    db.Execute("UPDATE KansokuSeikaDataSeihyou SET 標高 = NULL WHERE 水準点番号 = 'BM4'");
    const auto pages = printPdf(request(c.kind, c.portrait, c.portrait ? "01000001" : ""), c.name);
    if (noPdfText()) GTEST_SKIP() << "pdftotext is not installed";
    dump(pages);
    const std::vector<std::string> rows = linesWith(pages, "1-004");
    ASSERT_FALSE(rows.empty());
    for (const std::string& line : rows) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(holdsHeight(line, "0.0000"));
        // The set's mean height (10.7347) carried on would print 10.8348 at BM4.
        EXPECT_FALSE(holdsHeight(line, "10.8348"));
        // 0 carried on by BM4's mean.
        EXPECT_FALSE(holdsHeight(line, "0.1001") && line.find("05/05") == std::string::npos);
    }
    for (const auto& page : pages)
        for (const std::string& line : page) {
            SCOPED_TRACE(line);
            EXPECT_FALSE(holdsHeight(line, "0.0000") && line.find("06/01") == std::string::npos);
        }
    if (c.kind == K::Tanrosen) {
        // BM5's corrected height comes from the correction table and stays.
        bool corrected = false;
        for (const auto& page : pages)
            for (const std::string& line : page) corrected = corrected || holdsHeight(line, "10.8369");
        EXPECT_TRUE(corrected);
    }
}

INSTANTIATE_TEST_SUITE_P(Sheets, SetRowWithoutHeight,
                         ::testing::Values(SheetCase{"ellipse_landscape", K::Daen, false},
                                           SheetCase{"variation_landscape", K::Hend, false},
                                           SheetCase{"orthometric_landscape", K::Seihyou, false},
                                           SheetCase{"single_route_landscape", K::Tanrosen, false},
                                           SheetCase{"ellipse_portrait", K::Daen, true},
                                           SheetCase{"variation_portrait", K::Hend, true}),
                         testsupport::ByNameMember{});

// The same row without a correction either: no correction of 0 beside its blank heights (the
// ellipse kind's "0.0", landscape "0"; the single-route and orthometric kinds' "0").
class SetRowWithoutHeightOrCorrection : public SeikahyouSheet, public ::testing::WithParamInterface<SheetCase> {};

TEST_P(SetRowWithoutHeightOrCorrection, PrintsNoCorrection) {
    const SheetCase& c = GetParam();
    addPrintedNumbers();
    db.Execute("UPDATE KansokuSeikaData SET 標高 = NULL WHERE 標石番号 IN ('BM4', 'BM5')");
    db.Execute("UPDATE KansokuSeikaDataDaen SET 標高 = NULL, 楕円補正値 = NULL, 楕円補正結果 = NULL WHERE 標石番号 = 'BM4'");
    db.Execute("UPDATE KansokuSeikaDataSeihyou SET 標高 = NULL, 正標高補正数 = NULL, 正標高結果 = NULL WHERE 水準点番号 = 'BM4'");
    db.Execute("UPDATE KansokuSeikaDataTanrosen SET 標高 = NULL, 単路線補正数 = NULL, 単路線補正結果 = NULL WHERE 水準点番号 IN ('BM4', 'BM5')");
    const auto pages = printPdf(request(c.kind, c.portrait, c.portrait ? "01000001" : ""), c.name);
    if (noPdfText()) GTEST_SKIP() << "pdftotext is not installed";
    dump(pages);
    const std::vector<std::string> rows = linesWith(pages, "1-004");
    ASSERT_FALSE(rows.empty());
    const QRegularExpression zero(QStringLiteral("(^| )-?0(\\.0+)?( |$)"));
    for (const std::string& line : rows) EXPECT_FALSE(zero.match(QString::fromStdString(line)).hasMatch()) << line;
}

INSTANTIATE_TEST_SUITE_P(Sheets, SetRowWithoutHeightOrCorrection,
                         ::testing::Values(SheetCase{"ellipse_landscape", K::Daen, false},
                                           SheetCase{"ellipse_portrait", K::Daen, true},
                                           SheetCase{"orthometric_landscape", K::Seihyou, false},
                                           SheetCase{"single_route_landscape", K::Tanrosen, false}),
                         testsupport::ByNameMember{});

// BM2's section without its mean, temperature and correction: its lines print none of them
// (no 0 ℃, no 0.0 correction, no 0.0000 mean or corrected difference); what the section does
// have (distance, setups, the two runs, the kind's correction amount) stays.
struct SectionCase {
    std::string name;
    K kind;
    bool portrait;
    std::string upper, lower;  // the lines of BM2 (printed number 1-002)
};

class SectionWithoutMean : public SeikahyouSheet, public ::testing::WithParamInterface<SectionCase> {};

TEST_P(SectionWithoutMean, PrintsItsMissingValuesBlank) {
    const SectionCase& c = GetParam();
    addPrintedNumbers();
    db.Execute("UPDATE KansokuSeikaData SET 中数 = NULL, 温度 = NULL, 温度符号 = NULL, 補正値 = NULL "
               "WHERE 標石番号 = 'BM2'");
    const auto pages = printPdf(request(c.kind, c.portrait, c.portrait ? "01000001" : ""), c.name);
    if (noPdfText()) GTEST_SKIP() << "pdftotext is not installed";
    dump(pages);
    const std::vector<std::string> upper = linesWith(pages, "1-002");
    ASSERT_EQ(upper.size(), 1u);
    EXPECT_EQ(upper[0], c.upper);
    const std::vector<std::string> lower = linesWith(pages, c.portrait ? "230502" : "05/02");
    ASSERT_EQ(lower.size(), 1u);
    EXPECT_EQ(lower[0], c.lower);
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, SectionWithoutMean,
    ::testing::Values(
        SectionCase{"ellipse_landscape", K::Daen, false, "No. 1-002 11.2345 3 11.2348",
                    "20℃+0.5μm/m 05/02 1.000 10 -0.5000 0.5002"},
        SectionCase{"variation_landscape", K::Hend, false, "No. 1-002", "20℃+0.5μm/m 05/02 1.000 10 -0.5000 0.5002"},
        SectionCase{"orthometric_landscape", K::Seihyou, false, "No. 1-002 11.2347 11.2347",
                    "20℃+0.5μm/m 05/02 1.000 10 -0.5000 0.5002 -1"},
        SectionCase{"single_route_landscape", K::Tanrosen, false, "No. 1-002 11.2345",
                    "20℃+0.5μm/m 05/02 1.000 10 -0.5000 0.5002"},
        SectionCase{"ellipse_portrait", K::Daen, true, "1-002 11.2345 0.3 11.2348", "230502 1.000 10 -0.5000 0.5002"},
        SectionCase{"variation_portrait", K::Hend, true, "1-002", "230502 1.000 10 -0.5000 0.5002"}),
    testsupport::ByNameMember{});

// One route of 34 benchmarks: 17 on each of two pages. Its total closes the second page,
// which carries the route's heading; no third page is printed.
class FullLastPage : public SeikahyouSheet, public ::testing::WithParamInterface<SheetCase> {};

TEST_P(FullLastPage, TakesTheTotalOnItsClosingLine) {
    const SheetCase& c = GetParam();
    db.Execute("DELETE FROM KansokuSeikaData");
    const std::vector<Row> rows = rowsWithMasters(34);
    addRoute("0", "01000001", rows);
    const auto pages = printPdf(request(c.kind), c.name);
    if (noPdfText()) GTEST_SKIP() << "pdftotext is not installed";
    dump(pages);
    ASSERT_EQ(pages.size(), 2u);
    const std::vector<std::string>& last = pages[1];
    ASSERT_GE(last.size(), 3u);
    EXPECT_NE(last[1].find("観測路線番号 ( 000001 )"), std::string::npos) << last[1];
    EXPECT_EQ(last.back(), "2/2");
    // The total is the page's last line above its number, after the route's last row.
    EXPECT_EQ(last[last.size() - 2], "合計 34.000 34");
    EXPECT_EQ(linesWith(pages, "合計").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FullLastPage,
                         ::testing::Values(SheetCase{"ellipse", K::Daen, false}, SheetCase{"variation", K::Hend, false},
                                           SheetCase{"orthometric", K::Seihyou, false},
                                           SheetCase{"single_route", K::Tanrosen, false}),
                         testsupport::ByNameMember{});

// A correction an older build stored as "1-2" (a slip for "-12" that its save let through):
// every results table and the variation-correction computation table print the stored text,
// never the day number of the date 2 January (46024) that a number cell would make of it, and
// never a number read out of it. The computation table's build takes such a text as the
// computations do and fails on none of its figures.
struct StoredTextCase {
    std::string name;
    K kind;
    bool portrait;
    const char* update;
    bool computationTable = false;  // the variation-correction computation table of route 01000001
};

class StoredCorrectionText : public SeikahyouSheet, public ::testing::WithParamInterface<StoredTextCase> {};

TEST_P(StoredCorrectionText, PrintsAsStoredNeverAsADate) {
    const StoredTextCase& c = GetParam();
    addPrintedNumbers();
    db.Execute(c.update);
    std::vector<std::vector<std::string>> pages;
    if (c.computationTable) {
        reports_test::installTemplate(pf, "rptHendoHoseiKeisan.json");
        rc::sub_CreateHendHoseiChiHyouRpt(db, "A", 1, kProject, "01000001");
        pdfFile = pf.path(c.name + ".pdf");
        const rc::OutputResult r = rc::fnc_PrintHendHoseichiHyou(spreadsheet, db, rc::ModePdf, rc::choosePdfPrinter(),
                                                                 kProject, "01000001", "###0.0000", pf.dir());
        ASSERT_TRUE(r.ok()) << r.message;
        pages = pdfPages();
    } else {
        pages = printPdf(request(c.kind, c.portrait, c.portrait ? "01000001" : ""), c.name);
    }
    if (noPdfText()) GTEST_SKIP() << "pdftotext is not installed";
    dump(pages);
    const QRegularExpression stored(QStringLiteral("(^| )1-2( |$)"));
    const QRegularExpression dayNumber(QStringLiteral("4602[0-9]"));
    bool printed = false;
    for (const auto& page : pages)
        for (const std::string& line : page) {
            SCOPED_TRACE(line);
            printed = printed || stored.match(QString::fromStdString(line)).hasMatch();
            EXPECT_FALSE(dayNumber.match(QString::fromStdString(line)).hasMatch());
        }
    EXPECT_TRUE(printed);
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, StoredCorrectionText,
    ::testing::Values(
        StoredTextCase{"orthometric_landscape", K::Seihyou, false,
                       "UPDATE KansokuSeikaDataSeihyou SET 正標高補正数 = '1-2' WHERE 水準点番号 = 'BM2'"},
        StoredTextCase{"single_route_landscape", K::Tanrosen, false,
                       "UPDATE KansokuSeikaDataTanrosen SET 単路線補正数 = '1-2' WHERE 水準点番号 = 'BM5'"},
        StoredTextCase{"ellipse_landscape", K::Daen, false,
                       "UPDATE KansokuSeikaDataDaen SET 楕円補正値 = '1-2' WHERE 標石番号 = 'BM4'"},
        StoredTextCase{"ellipse_portrait", K::Daen, true,
                       "UPDATE KansokuSeikaDataDaen SET 楕円補正値 = '1-2' WHERE 標石番号 = 'BM4'"},
        StoredTextCase{"variation_computation_correction", K::Hend, false,
                       "UPDATE KansokuSeikaDataHend SET 新観測年月日 = '2023/03/03', 新観測比高 = '2.1234', "
                       "変動補正量 = '1-2', 変動補正結果 = '2.1235' WHERE 標石番号 = 'BM2'",
                       true},
        StoredTextCase{"variation_computation_height_difference", K::Hend, false,
                       "UPDATE KansokuSeikaDataHend SET 新観測年月日 = '2023/03/03', 新観測比高 = '1-2', "
                       "旧観測比高 = '2.1200', 比高差 = '0.0034', 新_旧経過日数 = '1-2', 変動補正量 = '0.0001' "
                       "WHERE 標石番号 = 'BM2'",
                       true},
        StoredTextCase{"variation_computation_new_point", K::Hend, false,
                       "UPDATE KansokuSeikaDataHend SET 新設点Flg = '-1', 新設点用日毎比高変化 = '1.92E-06', "
                       "新設点用新観測比高 = '1-2', 新設点用変動補正量 = '0.0001' WHERE 標石番号 = 'BM2'",
                       true}),
    testsupport::ByNameMember{});

}  // namespace seikahyou_blanks_test
