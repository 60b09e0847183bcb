// Routes sharing a landscape page of the results table, read back from the PDF: a tall first
// route (observer groups that need a fourth block, so its last lines go on a page with one
// block and more lines than that block's height), a long second route and a short third route
// of another data kind. The second route is placed by the lines the page holds as written:
// it neither lands on the first route's last lines nor runs past the page's lines. A row that
// holds only its mean prints its interval; a row that holds nothing prints it blank.

#include "SeikahyouSheetFixture.h"

#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace seikahyou_test {

class LandscapeRoutes : public SeikahyouSheet {
protected:
    void SetUp() override {
        SeikahyouSheet::SetUp();
        db.Execute("DELETE FROM KansokuSeikaData");
        insert("ComKansokushameiMst",
               {{{"観測者名_分類番号", "1"}, {"観測者名", "YAMADA"}, {"観測者名漢字", "山田太郎"}},
                {{"観測者名_分類番号", "2"}, {"観測者名", "SATO"}, {"観測者名漢字", "佐藤"}}},
               {{"JobId", "A"}});
        insert("ComShiyouKIkaimeiMst", {{{"使用機械名_分類番号", "1"}, {"使用機械名", "N-3"}}}, {{"JobId", "A"}});
        insert("ComShiyouHyoushakuMeiMst", {{{"使用標尺名_分類番号", "1"}, {"使用標尺名", "BIS"}}}, {{"JobId", "A"}});
    }
    // A route of one benchmark per observer letter, the last one its end; each section 1 km
    // ("1.000" on paper) with a mean of its own ("0.<tag><k>").
    void route(const std::string& kind, const std::string& number, const std::string& observers, int tag) {
        std::vector<Row> rows;
        const int n = static_cast<int>(observers.size());
        for (int k = 0; k < n; ++k) {
            Row row{{"標石番号", "T" + std::to_string(tag) + "-" + std::to_string(k)}, {"標高", "10.0000"},
                    {"観測者名_分類番号", std::string(1, observers[static_cast<size_t>(k)])},
                    {"使用機械名_分類番号", "1"}, {"使用標尺名_分類番号", "1"}};
            if (k + 1 < n) {
                char mean[16];
                std::snprintf(mean, sizeof mean, "0.%d%03d", tag, k);
                row.insert({{"中数", std::string(mean)}, {"距離", "1000"}, {"測点数", "1"}, {"観測年月日", "20230501"}});
                means.push_back(mean);
            } else {
                row["RosenEndDataFlg"] = "-1";
            }
            rows.push_back(row);
        }
        addRoute(kind, number, rows);
    }
    std::vector<std::string> means;
};

struct ThreeRoutesCase {
    std::string name;
    std::string second;                // the second route's observers, one a benchmark
    std::vector<std::string> lists;    // the routes each page lists
    std::map<std::string, size_t> at;  // means and the page they stand on
};

void PrintTo(const ThreeRoutesCase& c, std::ostream* os) { *os << c.name; }

class ThreeRoutes : public LandscapeRoutes, public ::testing::WithParamInterface<ThreeRoutesCase> {};

TEST_P(ThreeRoutes, EachRouteBelowTheLinesWrittenAndWithinThePage) {
    const ThreeRoutesCase& c = GetParam();
    route("3", "00000001", "122112222222", 1);  // four observer groups: its last seven lines on page 2
    route("3", "00000002", c.second, 2);
    route("4", "00000003", "11", 3);
    const auto pages = printPdf(request(K::Daen), c.name);
    dump(pages);
    if (pages.empty()) GTEST_SKIP() << "pdftotext is not installed";
    // The routes each page lists, and where each mean and each section's distance stands.
    const QRegularExpression routeList(QStringLiteral("観測路線番号((?: \\( \\d+ \\))+)"));
    std::vector<std::string> lists;
    std::map<std::string, size_t> meanPage;
    int distances = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        std::string list;
        for (const std::string& line : pages[p]) {
            const QString l = QString::fromStdString(line);
            const auto m = routeList.match(l);
            if (m.hasMatch() && list.empty()) list = m.captured(1).trimmed().toStdString();
            // A route head's project number never stands in a distance column.
            EXPECT_FALSE(l.contains(QStringLiteral("4151015.000"))) << "page " << p + 1 << ": " << line;
            distances += static_cast<int>(l.count(QRegularExpression(QStringLiteral("(^|\\s)1\\.000(\\s|$)"))));
            for (const std::string& mean : means)
                if (l.contains(QRegularExpression("(^|\\s)" + QRegularExpression::escape(QString::fromStdString(mean)) + "(\\s|$)")))
                    meanPage[mean] = p + 1;
        }
        lists.push_back(list);
    }
    // Every section once on paper.
    EXPECT_EQ(distances, static_cast<int>(means.size()));
    for (const std::string& mean : means) EXPECT_TRUE(meanPage.count(mean)) << "mean " << mean << " missing";
    EXPECT_EQ(lists, c.lists);
    for (const auto& [mean, page] : c.at) EXPECT_EQ(meanPage[mean], page) << "mean " << mean;
}

// The first route runs over onto page 2 with seven lines below one block. A second route of
// eight lines does not fit below them with the three lines between (7 + 3 + 8 > 17): it opens
// page 3, the short route of the other kind below it. One of five lines stays on page 2,
// three lines below the first route's last line (not at the row of the next block, which
// those lines hold), and the short route follows on page 3.
INSTANTIATE_TEST_SUITE_P(
    Routes, ThreeRoutes,
    ::testing::Values(ThreeRoutesCase{"long_second",
                                      "11111111",
                                      {"( 000001 )", "( 000001 )", "( 000002 ) ( 000003 )"},
                                      {{"0.1004", 1}, {"0.1010", 2}, {"0.2000", 3}, {"0.2006", 3}, {"0.3000", 3}}},
                      ThreeRoutesCase{"shorter_second",
                                      "11111",
                                      {"( 000001 )", "( 000001 ) ( 000002 )", "( 000003 )"},
                                      {{"0.1010", 2}, {"0.2000", 2}, {"0.2003", 2}, {"0.3000", 3}}}),
    [](const ::testing::TestParamInfo<ThreeRoutesCase>& info) { return info.param.name; });

}  // namespace seikahyou_test

namespace seikahyou_test {

// A stored row that holds only its mean (no date, no height difference of either run: a pair's
// mean interval as the levelling save keeps it) observed its interval: its distance, setups and
// temperature print; a row that holds none of them prints them blank, though stored as 0.
struct MeanOnlyCase {
    std::string name;
    K kind;
    bool portrait;
};
void PrintTo(const MeanOnlyCase& c, std::ostream* os) { *os << c.name; }

class MeanOnlyRow : public LandscapeRoutes, public ::testing::WithParamInterface<MeanOnlyCase> {};

TEST_P(MeanOnlyRow, PrintsItsIntervalAndAnEmptyRowDoesNot) {
    const MeanOnlyCase& c = GetParam();
    const Row crew{{"観測者名_分類番号", "1"}, {"使用機械名_分類番号", "1"}, {"使用標尺名_分類番号", "1"}};
    auto with = [&](Row r) {
        for (const auto& [k, v] : crew) r.try_emplace(k, v);
        return r;
    };
    addRoute("0", "00000009",
             {with({{"標石番号", "M1"}, {"標高", "10.0000"}, {"観測年月日", "20230501"}, {"距離", "1000"}, {"測点数", "10"},
                    {"往観側符号", "+"}, {"往観側比高", "0.1000"}, {"復観側符号", "-"}, {"復観側比高", "0.1002"},
                    {"温度符号", "+"}, {"温度", "15.5"}, {"補正値", "0.3"}, {"中数", "0.1001"}}),
              with({{"標石番号", "M2"}, {"標高", "10.1001"}, {"距離", "1234"}, {"測点数", "7"}, {"温度符号", "+"},
                    {"温度", "12.5"}, {"補正値", "0.2"}, {"中数", "0.3003"}}),
              with({{"標石番号", "M3"}, {"標高", "10.4004"}, {"距離", "0"}, {"測点数", "0"}, {"温度符号", "+"},
                    {"温度", "0"}}),
              with({{"標石番号", "M4"}, {"標高", "10.4004"}, {"RosenEndDataFlg", "-1"}, {"距離", "0"}, {"温度", "0"}})});
    for (int k = 1; k <= 4; ++k) {
        const std::string m = "M" + std::to_string(k);
        addCorrection(c.kind == K::Hend ? "KansokuSeikaDataHend" : "KansokuSeikaDataDaen", "0", "00000009", k, m,
                      c.kind == K::Hend ? Row{{"変動補正量", "0.0001"}, {"基準観測日", "2023/04/01"}}
                                        : Row{{"楕円補正値", "0.1"}});
    }
    const auto pages = printPdf(request(c.kind, c.portrait, c.portrait ? "00000009" : ""), c.name);
    dump(pages);
    if (pages.empty()) GTEST_SKIP() << "pdftotext is not installed";
    std::string all;
    for (const auto& p : pages)
        for (const std::string& l : p) all += " " + l + " ";
    const QString text = QString::fromStdString(all);
    auto has = [&](const char* pattern) { return text.contains(QRegularExpression(QString::fromUtf8(pattern))); };
    // The observed row and the mean-only row with their distances, setups and temperatures.
    EXPECT_TRUE(has("\\s1\\.000\\s+10\\s")) << all;
    EXPECT_TRUE(has("\\s1\\.234\\s+7\\s")) << all;
    EXPECT_TRUE(has(c.portrait ? "\\s1\\.234\\s+7\\s+13\\s" : "\\s12\\.5℃")) << all;  // the portrait rounds it
    EXPECT_TRUE(has("\\s0\\.3003\\s")) << all;
    // The empty row: no distance of 0, no temperature of 0.
    EXPECT_FALSE(has("\\s0\\.000\\s")) << all;
    EXPECT_FALSE(has("\\s0℃?\\s")) << all;
}

INSTANTIATE_TEST_SUITE_P(Sheets, MeanOnlyRow,
                         ::testing::Values(MeanOnlyCase{"ellipse_landscape", K::Daen, false},
                                           MeanOnlyCase{"ellipse_portrait", K::Daen, true},
                                           MeanOnlyCase{"variation_landscape", K::Hend, false},
                                           MeanOnlyCase{"variation_portrait", K::Hend, true}),
                         [](const ::testing::TestParamInfo<MeanOnlyCase>& info) { return info.param.name; });

}  // namespace seikahyou_test
