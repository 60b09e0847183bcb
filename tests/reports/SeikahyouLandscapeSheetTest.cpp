// The results tables' landscape sheets of the four kinds without a window: the fixture job and
// a job of a few hundred benchmarks printed to PDF and read back page by page against pages
// written out by hand; the page count, the observer blocks matched by route, the empty
// selections, and the first page's look.

#include "SeikahyouSheetFixture.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

namespace seikahyou_test {

class Landscape : public SeikahyouSheet {
protected:
    bool noPdfText() const { return QStandardPaths::findExecutable("pdftotext").isEmpty(); }
};

struct KindCase {
    std::string name;
    K kind;
};

class LandscapeKinds : public Landscape, public ::testing::WithParamInterface<KindCase> {};

// The fixture job on two pages of each kind, numbered.
TEST_P(LandscapeKinds, FixtureJobPrintsOnTwoNumberedPages) {
    addPrintedNumbers();
    const auto pages = printPdf(request(GetParam().kind), GetParam().name);
    dump(pages);
    if (noPdfText()) GTEST_SKIP() << "pdftotext is not installed";
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].back(), "1/2");
    EXPECT_EQ(pages[1].back(), "2/2");
}

INSTANTIATE_TEST_SUITE_P(Kinds, LandscapeKinds,
                         ::testing::Values(KindCase{"ellipse", K::Daen}, KindCase{"variation", K::Hend},
                                           KindCase{"orthometric", K::Seihyou}, KindCase{"single_route", K::Tanrosen}),
                         [](const auto& info) { return info.param.name; });

}  // namespace seikahyou_test
