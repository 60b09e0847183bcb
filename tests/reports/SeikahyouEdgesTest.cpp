// The results tables' printed values at their edges: the signed corrections of the ellipse and
// variation kinds on both sides of each rounding edge and of zero (a set's correction too),
// read back from the portrait sheet's PDF.

#include "SeikahyouSheetFixture.h"
#include "support/CaseNames.h"

#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace seikahyou_test {

// Route "09000009": P1 and P2 data rows, a forward/backward set closing on P3, the route end
// P4. One correction value changed by case.
struct EdgeCase {
    std::string name;
    K kind;
    const char* table;    // the correction table
    const char* column;   // its column changed on the case's benchmark
    const char* mark;     // P1 or P2
    const char* stored;
    const char* pattern;  // the printed line, %1 the shown value
    std::string shown;
};

class SeikahyouEdgeRoute : public SeikahyouSheet {
protected:
    void addEdgeRoute(const EdgeCase& c) {
        const Row group{{"観測者名_分類番号", "1"}, {"使用機械名_分類番号", "1"}, {"使用標尺名_分類番号", "1"}};
        std::vector<Row> rows = {
            {{"標石番号", "P1"}, {"標高", "10.0000"}, {"観測年月日", "20230701"}, {"距離", "1000"}, {"測点数", "10"},
             {"中数", "0.1000"}},
            {{"標石番号", "P2"}, {"標高", "10.1000"}, {"観測年月日", "20230702"}, {"距離", "1000"}, {"測点数", "10"},
             {"中数", "0.2000"}},
            {{"標石番号", "P3"}, {"RosenEndDataFlg", "-2"}, {"標高", "10.3000"}, {"観測年月日", "20230703"},
             {"距離", "500"}, {"測点数", "5"}},
            {{"標石番号", "P3"}, {"RosenEndDataFlg", "-2"}, {"標高", "10.3002"}, {"観測年月日", "20230704"},
             {"距離", "1000"}, {"測点数", "10"}, {"中数", "0.0002"}},
            {{"標石番号", "P4"}, {"RosenEndDataFlg", "-1"}, {"標高", "10.4000"}}};
        for (Row& r : rows)
            for (const auto& [k, v] : group) r.try_emplace(k, v);
        addRoute("0", "09000009", rows);
        insert("HyousekiNo", {{{"標石番号", "P1"}, {"標石番号Dum", "P1"}}, {{"標石番号", "P2"}, {"標石番号Dum", "P2"}},
                              {{"標石番号", "P3"}, {"標石番号Dum", "P3"}}, {{"標石番号", "P4"}, {"標石番号Dum", "P4"}}},
               {{"JobId", "A"}});
        const int order = std::string(c.mark) == "P1" ? 1 : 2;
        Row values{{c.column, c.stored}};
        if (std::string(c.table) == "KansokuSeikaDataHend") values.try_emplace("基準観測日", "2023/04/01");
        addCorrection(c.table, "0", "09000009", order, c.mark, values);
    }
};

const char* const kHend = "KansokuSeikaDataHend";
const char* const kDaen = "KansokuSeikaDataDaen";
// Variation kind: the set-closing line "小計 distance setups mean correction corrected mean".
const char* const kSetLine = "^小計 1\\.000 10 \\S+ %1 \\S+$";
// Variation kind: P1's second line ends with its mean, correction and corrected difference.
const char* const kP1Hend = "^230701 1\\.000 10 .*0\\.1000 %1 \\S+$";
// Ellipse kind: P1's first line "P1 height correction" (no corrected height was saved beside it).
const char* const kP1Daen = "^P1 10\\.0000 %1$";

class SeikahyouEdges : public SeikahyouEdgeRoute, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(SeikahyouEdges, PrintedValueAtItsEdge) {
    const EdgeCase& c = GetParam();
    addEdgeRoute(c);
    const auto pages = printPdf(request(c.kind, true, "09000009"), c.name);
    dump(pages);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    ASSERT_EQ(pages.size(), 1u);
    const QRegularExpression re(
        QString::fromUtf8(c.pattern).arg(QRegularExpression::escape(QString::fromStdString(c.shown))));
    bool found = false;
    std::string all;
    for (const std::string& line : pages[0]) {
        found = found || re.match(QString::fromStdString(line)).hasMatch();
        all += line + "\n";
    }
    EXPECT_TRUE(found) << re.pattern().toStdString() << "\n" << all;
    // The set-closing work row carries the same text for every reader of the work table.
    if (std::string(c.pattern) == kSetLine) {
        EXPECT_EQ(read("SeikahyouHendData", {"Col209"}, "rowid", "Col201 = 'FBSET'"), std::vector<std::string>{c.shown});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, SeikahyouEdges,
    ::testing::Values(
        // The set's correction: the mean of its two legs' corrections to 0.1 mm, halves away
        // from zero, a zero without its sign.
        EdgeCase{"set_negative_half", K::Hend, kHend, "変動補正量", "P2", "-0.00005", kSetLine, "-0.1"},
        EdgeCase{"set_half_up", K::Hend, kHend, "変動補正量", "P2", "0.00015", kSetLine, "0.2"},
        EdgeCase{"set_below_half", K::Hend, kHend, "変動補正量", "P2", "0.00014", kSetLine, "0.1"},
        EdgeCase{"set_negative_below_half", K::Hend, kHend, "変動補正量", "P2", "-0.00004", kSetLine, "0.0"},
        EdgeCase{"set_carry", K::Hend, kHend, "変動補正量", "P2", "-0.00995", kSetLine, "-10.0"},
        // A data row's correction.
        EdgeCase{"row_negative_half", K::Hend, kHend, "変動補正量", "P1", "-0.00005", kP1Hend, "-0.1"},
        EdgeCase{"row_half_up", K::Hend, kHend, "変動補正量", "P1", "0.00025", kP1Hend, "0.3"},
        EdgeCase{"row_below_half", K::Hend, kHend, "変動補正量", "P1", "0.000249", kP1Hend, "0.2"},
        EdgeCase{"row_zero", K::Hend, kHend, "変動補正量", "P1", "0", kP1Hend, "0.0"},
        // The ellipse correction of a benchmark.
        EdgeCase{"ellipse_negative_half", K::Daen, kDaen, "楕円補正値", "P1", "-0.25", kP1Daen, "-0.3"},
        EdgeCase{"ellipse_half_up", K::Daen, kDaen, "楕円補正値", "P1", "0.05", kP1Daen, "0.1"},
        EdgeCase{"ellipse_below_half", K::Daen, kDaen, "楕円補正値", "P1", "0.0499", kP1Daen, "0.0"},
        EdgeCase{"ellipse_carry", K::Daen, kDaen, "楕円補正値", "P1", "-9.95", kP1Daen, "-10.0"},
        EdgeCase{"ellipse_zero", K::Daen, kDaen, "楕円補正値", "P1", "0", kP1Daen, "0.0"}),
    testsupport::ByNameMember{});

}  // namespace seikahyou_test

namespace seikahyou_test {

// A section whose distance is missing prints no distance, not 0.000: P1's line goes from its
// date straight to its setups, on both kinds.
TEST_F(SeikahyouEdgeRoute, MissingDistancePrintsBlank) {
    for (K kind : {K::Hend, K::Daen}) {
        SCOPED_TRACE(kind == K::Hend ? "variation" : "ellipse");
        db.Execute("DELETE FROM KansokuSeikaData WHERE 路線番号 = '09000009'");
        db.Execute("DELETE FROM HyousekiNo WHERE 標石番号 LIKE 'P%'");
        addEdgeRoute(EdgeCase{"", kind, "KansokuSeikaDataDaen", "楕円補正値", "P2", "0.1", "", ""});
        db.Execute("UPDATE KansokuSeikaData SET 距離 = NULL WHERE 路線番号 = '09000009' AND 標石番号 = 'P1'");
        const auto pages = printPdf(request(kind, true, "09000009"), "distance");
        if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
        ASSERT_EQ(pages.size(), 1u);
        bool found = false;
        for (const std::string& line : pages[0]) found = found || line.rfind("230701 10 ", 0) == 0;
        EXPECT_TRUE(found) << ::testing::PrintToString(pages[0]);
    }
}

}  // namespace seikahyou_test
