// The preliminary report's charts on its printed pages: the single report's chart and the
// continuous chart with heights on the secondary axis, for series of 1 to 300 points. No tick
// label, data label, legend entry or cell text runs into another chart, a text or the chart's
// border, and a series of a single point shows it.

#include "SokuhouFixture.h"
#include "sheet/PageCheck.h"
#include "sheet/Render.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

namespace sokuhou_chart_pages_test {

using namespace sokuhou_test;

struct PointsCase {
    std::string name;
    int points;
};

class SokuhouChartPages : public SokuhouJob, public ::testing::WithParamInterface<PointsCase> {};

TEST_P(SokuhouChartPages, NothingOverlapsAndALonePointShows) {
    const int n = GetParam().points;
    std::vector<Row> rows = ordinaryRows(n);
    // Changes near both ends of the variation scale and one without a previous height.
    for (std::size_t k = 0; k < rows.size(); ++k)
        rows[k]["標高_前回標高"] = k % 3 == 0 ? "28.5" : k % 3 == 1 ? "-29.5" : "2.1";
    if (n > 2) rows[1]["前回標高"] = vb::Null;
    addReport(rows);
    addContinuous(n);
    rc::sub_SaveMemori(db, -30, 0);
    ASSERT_TRUE(print(chain()).ok());
    sheet::Worksheet& ws = reportSheet();
    ASSERT_GE(ws.chartObjectCount(), 2);
    EXPECT_TRUE(ws.chartObject(1).chart->hasSecondaryAxis());
    // Every seventh point of the continuous series has no change: a gap, not a zero.
    if (n >= 7) {
        EXPECT_TRUE(ws.chartObject(2).chart->SeriesCollection("(1)-(2)").values[6].isEmpty());
    }
    int charted = 0;
    for (const sheet::Page& page : sheet::paginate(ws)) {
        reports_test::expectNothingOverlaps(page);
        for (const sheet::ChartInk& chart : sheet::chartPlacements(page)) {
            ++charted;
            // A lone point: the change's marker and the height's dot.
            if (n == 1) {
                EXPECT_EQ(chart.marks.size(), 2u) << "page " << page.number;
            }
        }
    }
    EXPECT_EQ(charted, ws.chartObjectCount());
}

INSTANTIATE_TEST_SUITE_P(Points, SokuhouChartPages,
                         ::testing::Values(PointsCase{"p1", 1}, PointsCase{"p30", 30}, PointsCase{"p31", 31},
                                           PointsCase{"p50", 50}, PointsCase{"p51", 51}, PointsCase{"p300", 300}),
                         testsupport::ByNameMember{});

// The continuous chart's benchmark labels as long as they come (a junction, a benchmark of
// seven digits, ten characters), at every spacing the chart takes: at 6 pt or more on the
// paper the page prints at its zoom, clear of each other and of the plot.
class SokuhouChartLabels : public SokuhouJob, public ::testing::WithParamInterface<PointsCase> {};

TEST_P(SokuhouChartLabels, PrintLegiblyOnThePage) {
    const int n = GetParam().points;
    addReport(ordinaryRows(4));
    const char* const numbers[] = {"交4001", "属1234567", "交12345678", "ABCDEFGHIJ"};
    addContinuous(n);
    for (int k = 1; k <= n; ++k)
        db.Execute("UPDATE HyousekiNo SET 標石番号Dum = ? WHERE 標石番号 = ?", numbers[k % 4], "BM" + std::to_string(k));
    rc::sub_SaveMemori(db, -30, 0);
    ASSERT_TRUE(print(chain()).ok());
    sheet::Worksheet& ws = reportSheet();
    const double zoom = ws.pageSetup.zoom / 100.0;
    int labels = 0;
    for (const sheet::Page& page : sheet::paginate(ws)) {
        reports_test::expectNothingOverlaps(page);
        for (const sheet::ChartInk& chart : sheet::chartPlacements(page))
            for (const sheet::ChartText& t : chart.texts)
                if (t.kind == sheet::ChartText::CategoryTick) {
                    ++labels;
                    EXPECT_GE(t.size * zoom, sheet::kLeastLegiblePoints - 0.01) << t.text.toStdString();
                }
    }
    EXPECT_GT(labels, 0);
    EXPECT_EQ(ws.chartObject(2).chart->categories().at(1), "交12345678");
}

INSTANTIATE_TEST_SUITE_P(Points, SokuhouChartLabels,
                         ::testing::Values(PointsCase{"p40", 40}, PointsCase{"p60", 60}, PointsCase{"p80", 80}),
                         testsupport::ByNameMember{});

}  // namespace sokuhou_chart_pages_test
