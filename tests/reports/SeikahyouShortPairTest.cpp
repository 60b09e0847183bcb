// A benchmark observed twice (a short pair P, xF, P, xB: both legs from P; a long pair xF, X,
// xB, X: both legs from xF's height) on the results tables, in a route whose heights the table
// carries by the means (a data kind the ellipse correction never reaches; the variation kind):
// the second leg starts where the first did, each leg's end shows its own estimate, and the
// route goes on from the pair's mean, as the one walk of the levelling gives them. Read back
// from the PDF where the sheet prints heights, from the work rows where it does not.

#include "SeikahyouSheetFixture.h"

#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <utility>

namespace seikahyou_test {

// The pair's rows: S1 at 10 m, 1.0000 to S2, legs of 0.5000 and 0.5004 from S2 to S3F and S3B,
// 0.2000 from S3B to the route end S4. Stored heights as the levelling gives them.
std::vector<Row> shortPairRoute() {
    const Row g{{"観測者名_分類番号", "1"}, {"使用機械名_分類番号", "1"}, {"使用標尺名_分類番号", "1"}};
    auto r = [&](Row x) {
        for (const auto& [k, v] : g) x.try_emplace(k, v);
        return x;
    };
    return {r({{"標石番号", "S1"}, {"標高", "10.0000"}, {"観測年月日", "20230501"}, {"距離", "1000"}, {"測点数", "10"}, {"中数", "1.0000"}}),
            r({{"標石番号", "S2"}, {"標高", "11.0000"}, {"観測年月日", "20230502"}, {"距離", "500"}, {"測点数", "5"}, {"中数", "0.5000"}}),
            r({{"標石番号", "S3F"}, {"標高", "11.5002"}}),
            r({{"標石番号", "S2"}, {"標高", "11.0000"}, {"観測年月日", "20230503"}, {"距離", "500"}, {"測点数", "5"}, {"中数", "0.5004"}}),
            r({{"標石番号", "S3B"}, {"標高", "11.5004"}, {"観測年月日", "20230504"}, {"距離", "700"}, {"測点数", "7"}, {"中数", "0.2000"}}),
            r({{"標石番号", "S4"}, {"RosenEndDataFlg", "-1"}, {"標高", "11.7002"}})};
}

// The heights worked out by hand: S3F and S3B their own estimates from S2, the route going on
// from their mean 11.5002.
const std::vector<std::pair<std::string, std::string>> kHeights = {
    {"S1", "10.0000"}, {"S2", "11.0000"}, {"S3F", "11.5000"}, {"S2", "11.0000"}, {"S3B", "11.5004"}, {"S4", "11.7002"}};

class ShortPair : public SeikahyouSheet {
protected:
    void SetUp() override {
        SeikahyouSheet::SetUp();
        db.Execute("DELETE FROM KansokuSeikaData");
        db.Execute("DELETE FROM KansokuSeikaDataHend");
        insert("HyousekiNo", {{{"標石番号", "S1"}, {"標石番号Dum", "S1"}}, {{"標石番号", "S2"}, {"標石番号Dum", "S2"}},
                              {{"標石番号", "S3F"}, {"標石番号Dum", "S3F"}}, {{"標石番号", "S3B"}, {"標石番号Dum", "S3B"}},
                              {{"標石番号", "S4"}, {"標石番号Dum", "S4"}}, {{"標石番号", "S5"}, {"標石番号Dum", "S5"}},
                              {{"標石番号", "S7F"}, {"標石番号Dum", "S7F"}}, {{"標石番号", "S8"}, {"標石番号Dum", "S8"}},
                              {{"標石番号", "S7B"}, {"標石番号Dum", "S7B"}}, {{"標石番号", "S9"}, {"標石番号Dum", "S9"}}},
               {{"JobId", "A"}});
    }
};

// A long pair: 7F to 8 and 7B to 8 (both legs from 51.0000), the route going on from their mean
// 51.3002 to 9.
std::vector<Row> longPairRoute() {
    const Row g{{"観測者名_分類番号", "1"}, {"使用機械名_分類番号", "1"}, {"使用標尺名_分類番号", "1"}};
    auto r = [&](Row x) {
        for (const auto& [k, v] : g) x.try_emplace(k, v);
        return x;
    };
    return {r({{"標石番号", "S5"}, {"標高", "50.0000"}, {"観測年月日", "20230501"}, {"距離", "1000"}, {"測点数", "10"}, {"中数", "1.0000"}}),
            r({{"標石番号", "S7F"}, {"標高", "51.0000"}, {"観測年月日", "20230502"}, {"距離", "500"}, {"測点数", "5"}, {"中数", "0.3000"}}),
            r({{"標石番号", "S8"}, {"標高", "51.3002"}}),
            r({{"標石番号", "S7B"}, {"標高", "51.0000"}, {"観測年月日", "20230503"}, {"距離", "500"}, {"測点数", "5"}, {"中数", "0.3004"}}),
            r({{"標石番号", "S8"}, {"標高", "51.3002"}, {"観測年月日", "20230504"}, {"距離", "700"}, {"測点数", "7"}, {"中数", "0.1000"}}),
            r({{"標石番号", "S9"}, {"RosenEndDataFlg", "-1"}, {"標高", "51.4002"}})};
}
const std::vector<std::pair<std::string, std::string>> kLongHeights = {
    {"S5", "50.0000"}, {"S7F", "51.0000"}, {"S8", "51.3000"}, {"S7B", "51.0000"}, {"S8", "51.3004"}, {"S9", "51.4002"}};

struct PrintCase {
    std::string name;
    bool portrait;
    bool longPair;
};

class ShortPairPrinted : public ShortPair, public ::testing::WithParamInterface<PrintCase> {};

// Ellipse kind, a route of data kind "4": each benchmark line prints the height the walk gives.
TEST_P(ShortPairPrinted, TheSecondStartStandsWhereTheFirstStood) {
    addRoute("4", "47000007", GetParam().longPair ? longPairRoute() : shortPairRoute());
    const auto pages = printPdf(request(K::Daen, GetParam().portrait, "47000007"), GetParam().name);
    dump(pages);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    const QRegularExpression line(QStringLiteral("(?:^| )(S\\d[FB]?) (-?\\d+\\.\\d{4})"));
    std::vector<std::pair<std::string, std::string>> printed;
    for (const auto& page : pages)
        for (const std::string& l : page) {
            const auto m = line.match(QString::fromStdString(l));
            if (m.hasMatch()) printed.emplace_back(m.captured(1).toStdString(), m.captured(2).toStdString());
        }
    EXPECT_EQ(printed, GetParam().longPair ? kLongHeights : kHeights);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ShortPairPrinted,
                         ::testing::Values(PrintCase{"landscape", false, false}, PrintCase{"portrait", true, false},
                                           PrintCase{"long_pair_landscape", false, true},
                                           PrintCase{"long_pair_portrait", true, true}),
                         [](const auto& info) { return info.param.name; });

// Variation kind, a route of data kind "0" with its correction saved: the heights of its work
// rows (its sheets print the corrected differences, not the heights).
TEST_F(ShortPair, VariationWorkRowsCarryTheWalksHeights) {
    addRoute("0", "07000007", shortPairRoute());
    for (int i = 1; i <= 6; ++i)
        addCorrection("KansokuSeikaDataHend", "0", "07000007", i, kHeights[static_cast<size_t>(i - 1)].first,
                      {{"変動補正量", "0"}, {"基準観測日", "2023/04/01"}});
    for (bool portrait : {false, true}) {
        SCOPED_TRACE(portrait ? "portrait" : "landscape");
        build(request(K::Hend, portrait, "07000007"));
        std::vector<std::pair<std::string, std::string>> rows;
        for (const std::string& l : read("SeikahyouHendData", {"Col100", "Col108"}, "SaveOrder")) {
            const auto bar = l.find('|');
            rows.emplace_back(l.substr(0, bar), l.substr(bar + 1));
        }
        EXPECT_EQ(rows, kHeights);
    }
}

}  // namespace seikahyou_test
