// What the results tables print at the foot of a route and of a page, read back from the PDF:
// the rod constant of the landscape sheet's instrument text at zero and at the smallest values
// either side of it (a sign only for a constant above zero), and, on tables of several pages of
// each kind and orientation, every page's own footer: its page number, and the observer,
// instrument and rod of that page's routes.

#include "SeikahyouSheetFixture.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace seikahyou_test {

namespace {

bool noPdfText() { return QStandardPaths::findExecutable("pdftotext").isEmpty(); }

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::string w;
    for (char c : line + " ") {
        if (c == ' ') {
            if (!w.empty()) out.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    return out;
}

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

}  // namespace

// ---- The rod constant of the landscape sheets ----

struct ConstantCase {
    std::string name;
    std::string master;   // 膨張定数 of the rod master, as typed there
    std::string printed;  // the constant's line of the instrument text
};

struct KindCase {
    std::string name;
    K kind;
};

class LandscapeConstant : public SeikahyouSheet, public ::testing::WithParamInterface<KindCase> {};

// The footer row holds the constant as "####0.0###"; the sheet puts "+" before it only when it
// is a number above zero, so zero, and a constant too small to show, print without a sign.
TEST_P(LandscapeConstant, PrintsASignOnlyAboveZero) {
    const std::vector<ConstantCase> cases = {
        {"zero", "0", "20℃0.0μm/m"},
        {"zero_with_decimals", "0.000", "20℃0.0μm/m"},
        {"positive_below_the_last_decimal", "1E-5", "20℃0.0μm/m"},
        {"smallest_positive", "0.0001", "20℃+0.0001μm/m"},
        {"smallest_negative", "-.0001", "20℃-0.0001μm/m"},
        {"positive", "12.5", "20℃+12.5μm/m"},
        {"negative", "-3", "20℃-3.0μm/m"},
        // A constant an older build stored that is no number prints as it is stored: never the
        // number read out of it ("+1.0") nor a date.
        {"stored_text_no_number", "1-2", "20℃1-2μm/m"},
    };
    for (const ConstantCase& c : cases) {
        SCOPED_TRACE(c.name);
        db.Execute("UPDATE ComShiyouHyoushakuMeiMst SET 膨張定数 = ?", dao::Params{vb::Variant(c.master)});
        const auto pages = printPdf(request(GetParam().kind), GetParam().name + "_" + c.name);
        if (noPdfText()) GTEST_SKIP() << "pdftotext is not installed";
        std::vector<std::string> printed;
        for (const auto& page : pages)
            for (const std::string& line : page)
                for (const std::string& w : words(line))
                    if (contains(w, "μm/m")) printed.push_back(w);
        // Every instrument text of the fixture's routes shows the one rod.
        ASSERT_FALSE(printed.empty());
        for (const std::string& w : printed) EXPECT_EQ(w, c.printed);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LandscapeConstant,
                         ::testing::Values(KindCase{"ellipse", K::Daen}, KindCase{"variation", K::Hend},
                                           KindCase{"orthometric", K::Seihyou},
                                           KindCase{"single_route", K::Tanrosen}),
                         [](const auto& info) { return info.param.name; });

// ---- Every page's own footer ----

// The lines of a PDF's pages, runs of blanks made one, empty lines left out.
std::vector<std::vector<std::string>> pagesOf(const std::string& pdf) {
    std::vector<std::vector<std::string>> pages;
    for (const QString& page : reports_test::pdfText(pdf).split('\f')) {
        std::vector<std::string> lines;
        for (const QString& line : page.split('\n'))
            if (!line.simplified().isEmpty()) lines.push_back(line.simplified().toStdString());
        if (!lines.empty()) pages.push_back(lines);
    }
    return pages;
}

// The footer block of a portrait page: its five lines, from "観測者" on, before the page number.
std::vector<std::string> portraitFooter(const std::vector<std::string>& page) {
    std::vector<std::string> out;
    bool in = false;
    for (std::size_t i = 0; i + 1 < page.size(); ++i) {
        in = in || page[i].rfind("観測者 ", 0) == 0;
        if (in) out.push_back(page[i]);
    }
    return out;
}

// A route of 40 benchmarks on three portrait pages.
class PortraitPages : public SeikahyouSheet, public ::testing::WithParamInterface<KindCase> {
protected:
    void SetUp() override {
        SeikahyouSheet::SetUp();
        const std::vector<Row> rows = rowsWithMasters(40);
        addRoute("0", "05000005", rows);
        for (int k = 1; k <= 40; ++k)
            addCorrection("KansokuSeikaDataHend", "0", "05000005", k, "P" + std::to_string(k),
                          {{"変動補正量", "0.0001"}, {"基準観測日", "2023/04/01"}});
    }
    const std::vector<std::string> footer1 = {"観測者 YAMADA 山田太郎", "測器 N-3", "標尺 BIS",
                                              "膨張係数 5.0 (１０ -6 ）", "定数 0.5 (μm/m２０℃）"};
    const char* headTable() const { return GetParam().kind == K::Daen ? "SeikahyouHead" : "SeikahyouHendHead"; }
    const char* footTable() const { return GetParam().kind == K::Daen ? "SeikahyouFoot" : "SeikahyouHendFoot"; }

    // The work tables built, changed by `change`, then printed to PDF; the pages read back.
    std::vector<std::vector<std::string>> printed(const std::string& name, const std::function<void()>& change) {
        const rc::SeikahyouRequest rq = request(GetParam().kind, true, "05000005");
        EXPECT_TRUE(rc::buildSeikahyouWork(db, rq).ok);
        change();
        pdfFile = pf.path(GetParam().name + "_" + name + ".pdf");
        rc::SeikahyouOutputRequest out = output(rc::ModePdf);
        out.firstDataKubun = "0";
        const rc::OutputResult r = rc::PrintSeikahyou(spreadsheet, db, rq, out);
        EXPECT_TRUE(r.ok()) << r.message;
        return pagesOf(pdfFile);
    }
};

// Every page ends with its own number, after the route's footer block.
TEST_P(PortraitPages, EveryPageHasItsOwnNumberBelowTheRoutesFooter) {
    const auto pages = printed("plain", [] {});
    if (noPdfText()) GTEST_SKIP() << "pdftotext is not installed";
    ASSERT_EQ(pages.size(), 3u);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        EXPECT_EQ(pages[p].back(), std::to_string(p + 1) + "/3");
        EXPECT_EQ(portraitFooter(pages[p]), footer1);
    }
}

// Later pages of another data kind: the ellipse table writes the first footer group of each
// later page from that page's data kind (the page copy must not keep page 1's); the variation
// table writes its footer once and every page carries page 1's.
TEST_P(PortraitPages, LaterPagesOfAnotherDataKindShowTheirOwnFooter) {
    const auto pages = printed("kinds", [&] {
        db.Execute(std::string("UPDATE ") + headTable() + " SET DataKubun = '3' WHERE wPage >= 2");
        db.Execute(std::string("INSERT INTO ") + footTable() +
                   " (路線番号, DataKubun, 観測者名, 観測者名漢字, 使用機械名, 使用標尺名, 膨張係数, 膨張定数)"
                   " VALUES ('05000005', '3', 'SUZUKI', '鈴木一郎', 'AT-G2', 'WILD', '1.5', '-0.25')");
    });
    if (noPdfText()) GTEST_SKIP() << "pdftotext is not installed";
    ASSERT_EQ(pages.size(), 3u);
    const std::vector<std::string> footer3 = {"観測者 SUZUKI 鈴木一郎", "測器 AT-G2", "標尺 WILD",
                                              "膨張係数 1.5 (１０ -6 ）", "定数 -0.25 (μm/m２０℃）"};
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        EXPECT_EQ(pages[p].back(), std::to_string(p + 1) + "/3");
        const bool own = GetParam().kind == K::Daen && p > 0;
        EXPECT_EQ(portraitFooter(pages[p]), own ? footer3 : footer1);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PortraitPages,
                         ::testing::Values(KindCase{"ellipse", K::Daen}, KindCase{"variation", K::Hend}),
                         [](const auto& info) { return info.param.name; });

// The big job's twenty routes on landscape pages, every other route observed by another
// observer with another instrument and rod. Each page shows, in its route line, the place the
// first route of the page starts from and the place its last route ends at, the observer block
// of each route on it (forced at the top of a page), and its own page number.
class LandscapeFooters : public SeikahyouSheet, public ::testing::WithParamInterface<KindCase> {
protected:
    void SetUp() override {
        SeikahyouSheet::SetUp();
        db.Execute("DELETE FROM KansokuSeikaData");
        db.Execute("DELETE FROM HyousekiNo");
        addManyRoutes(dbPath);
        db.Execute("UPDATE KansokuSeikaData SET 観測者名_分類番号 = '2', 使用機械名_分類番号 = '2', 使用標尺名_分類番号 = '2'"
                   " WHERE CAST(SUBSTR(路線番号, 3) AS INTEGER) % 2 = 0");
        insert("ComKansokushameiMst", {{{"観測者名_分類番号", "2"}, {"観測者名", "SUZUKI"}, {"観測者名漢字", "鈴木一郎"}}},
               {{"JobId", "A"}});
        insert("ComShiyouKIkaimeiMst", {{{"使用機械名_分類番号", "2"}, {"使用機械名", "AT-G2"}}}, {{"JobId", "A"}});
        insert("ComShiyouHyoushakuMeiMst",
               {{{"使用標尺名_分類番号", "2"}, {"使用標尺名", "WILD"}, {"膨張係数", "1.5"}, {"膨張定数", "-0.25"}}},
               {{"JobId", "A"}});
    }
};

TEST_P(LandscapeFooters, EveryPageShowsItsOwnRoutesFooters) {
    const auto pages = printPdf(request(GetParam().kind), "landscape_" + GetParam().name);
    dump(pages);
    if (noPdfText()) GTEST_SKIP() << "pdftotext is not installed";
    // The routes of each page (the second ten routes as the first ten, ten on).
    const std::vector<std::vector<int>> routesOfPage = {{1}, {1}, {1, 2}, {3}, {4}, {4}, {5}, {6, 7, 8}, {9}, {9}, {9}, {10}};
    const std::size_t count = 2 * routesOfPage.size();
    ASSERT_EQ(pages.size(), count);
    // What an observer block of each observer group prints.
    const std::map<int, std::vector<std::string>> blockWords = {{1, {"山田太郎", "N-3", "BIS", "20℃+0.5μm/m"}},
                                                                {2, {"鈴木一郎", "AT-G2", "WILD", "20℃-0.25μm/m"}}};
    for (std::size_t p = 0; p < count; ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const auto& page = pages[p];
        EXPECT_EQ(QString::fromStdString(page.back()).remove(' ').toStdString(),
                  std::to_string(p + 1) + "/" + std::to_string(count));
        std::vector<int> routes;
        for (int r : routesOfPage[p % routesOfPage.size()]) routes.push_back(r + (p < routesOfPage.size() ? 0 : 10));
        // The route line: from the first route's start (every route starts in group 0), to the
        // last route's end (its length's group of ten).
        const int lastLength = kManyRouteLengths[static_cast<std::size_t>((routes.back() - 1) % 10)];
        const std::string end = std::to_string(lastLength / 10);
        std::string line = "自 県0 市0 町0 至 県" + end + " 市" + end + " 町" + end + " 観測路線番号";
        for (int r : routes) {
            char route[16];
            std::snprintf(route, sizeof route, " ( %06d )", r);
            line += route;
        }
        EXPECT_EQ(page[1], line);
        // The observer blocks: those of the page's routes, and no other.
        std::set<std::string> printed;
        for (const std::string& l : page)
            for (const std::string& w : words(l)) printed.insert(w);
        std::set<int> groups;
        for (int r : routes) groups.insert(r % 2 == 0 ? 2 : 1);
        for (const auto& [group, ws] : blockWords)
            for (const std::string& w : ws) EXPECT_EQ(printed.count(w), groups.count(group)) << w;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LandscapeFooters,
                         ::testing::Values(KindCase{"ellipse", K::Daen}, KindCase{"variation", K::Hend},
                                           KindCase{"orthometric", K::Seihyou},
                                           KindCase{"single_route", K::Tanrosen}),
                         [](const auto& info) { return info.param.name; });

}  // namespace seikahyou_test
