// The grids of the forms laid out as their set-up leaves them, with the programs' fonts:
// every column is wide enough for the widest value it is given to show (a full date, a
// benchmark number of its full length, a number of the most digits the column takes), so
// that no value is cut off at the column's edge. One table per form.

#include "Layout.h"

#include "corr/Forms.h"
#include "corr/fHHksb.h"
#include "deviation/Forms.h"
#include "fieldbook/Forms.h"
#include "fieldbook/fHendo.h"
#include "fieldbook/fSuijyun.h"
#include "fieldbook/fText.h"
#include "hdfile/fZenaki.h"
#include "hdfile/frmCSV.h"
#include "mainframe/masters/frmJobCatalog.h"
#include "trend/VariationForms.h"
#include "trend/fPR.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct GridForm {
    const char* name;  // <form>.<grid>
    std::function<std::unique_ptr<ui::Form>()> make;
    // Sets the grid up as the form does before it fills it; returns it.
    std::function<ui::FlexGrid&(ui::Form&)> setUp;
    std::vector<ravo::test::WidestValue> widest;
};

void PrintTo(const GridForm& g, std::ostream* os) { *os << g.name; }

template <class F>
GridForm gridForm(const char* name, std::function<ui::FlexGrid&(F&)> setUp, std::vector<ravo::test::WidestValue> widest) {
    return GridForm{name, [] { return std::unique_ptr<ui::Form>(new F()); },
                    [setUp](ui::Form& f) -> ui::FlexGrid& { return setUp(static_cast<F&>(f)); }, std::move(widest)};
}

// The section editor: the section label, a project number (A, blank, era, year, work kind,
// area, count), a route number (code, blank, base number, branch), the data kind, benchmark
// numbers of their 11 bytes, a full date, a summed distance, the height difference in the
// first grade's format, and the temperature and page columns at their byte limits.
const std::vector<ravo::test::WidestValue> kSections = {
    {0, "0000-999"},    {1, "9 4302231"},  {2, "Z 001201"},   {3, "4"},     {4, "12345678901"},
    {5, "12345678901"}, {6, "2024/05/31"}, {7, "1234.5"}    , {8, "999"},   {9, "-123.4567"} ,
    {10, "-12.5"},      {11, "-12"},       {12, "-12"},       {13, "9999"}, {14, "II"},
};

// The height-difference editor: project and route numbers, the one-digit observer,
// instrument and rod numbers, a full date, a benchmark kind code, a benchmark number, an
// interval's distance and set-ups, both runs' height differences in the first grade's
// format, a temperature "##0", the old/new class and the data kind.
const std::vector<ravo::test::WidestValue> kHeightDiffs = {
    {0, "9 4302231"}, {1, "Z 001201"}, {2, "9"},          {3, "9"},          {4, "9"},
    {5, "2024/05/31"}, {6, "L0G"},      {7, "12345678901"}, {8, "1234.5"},      {9, "999"},
    {10, "-123.4567"}, {11, "-123.4567"}, {12, "-12"},     {13, "3"},          {14, "4"},
};

// The levelling grid: a route number, the place names at their byte limits (a prefecture
// of five full-width characters, sheet, county and town of ten), the benchmark as observed
// (11 bytes) and as shown (20 bytes), a full date, the distance, both runs' height
// differences and the height in the first grade's format, a temperature, the set-ups.
const std::vector<ravo::test::WidestValue> kLevelling = {
    {1, "Z 001201"},          {2, "５万分の１東京西北部"}, {3, "鹿児島県"},    {4, "西多摩郡奥多摩町大字"},
    {5, "大字小河内字川野原上"}, {6, "12345678901"},          {7, "12345678901234567890"},
    {8, "2024/05/31"},        {9, "1234.5"},               {10, "-123.4567"}, {11, "-123.4567"},
    {12, "-12"},              {13, "1234.5678"},           {14, "999"},
};

// The variation editor: a route number, a benchmark number, both surveys' full dates, both
// runs' height differences, heights and the previous heights in the first grade's format, a
// temperature "##0".
const std::vector<ravo::test::WidestValue> kVariation = {
    {1, "Z 001201"},   {2, "12345678901"}, {3, "2024/05/31"}, {4, "-123.4567"}, {5, "-123.4567"},
    {6, "-12"},        {7, "1234.5678"},   {8, "2024/05/31"}, {9, "1234.5678"}, {10, "-123.4"},
};

// The orthometric and the single-route corrections: benchmark numbers, distances
// "###0.000", heights and results in the first grade's format, corrections "##0.0".
const std::vector<ravo::test::WidestValue> kOrtho = {
    {0, "12345678901"}, {1, "1234.5678"}, {2, "-123.4"}, {3, "1234.5678"},
};
const std::vector<ravo::test::WidestValue> kSingleRoute = {
    {0, "12345678901"}, {1, "1234.567"}, {2, "1234.5678"}, {3, "-123.4"}, {4, "1234.5678"},
};

// The variation correction to a reference date: a benchmark number, both surveys' full
// dates, height differences, changes and corrections in the first grade's format, days of
// five digits, the daily change "0.00E+00" with its sign, the data kind.
const std::vector<ravo::test::WidestValue> kReferenceDate = {
    {0, "12345678901"}, {1, "2024/05/31"}, {2, "-123.4567"}, {3, "2024/05/31"}, {4, "-123.4567"},
    {5, "-123.4567"},   {6, "12345"},      {7, "-1.23E-05"}, {8, "12345"},      {9, "-123.4567"},
    {10, "-123.4567"},  {13, "0"},
};

// The ellipse correction: benchmark numbers of 11 bytes, distances "###0.000", heights and
// results in the first grade's format, corrections "##0.0", the data kind; the section
// table's benchmarks, corrections and mean heights.
const std::vector<ravo::test::WidestValue> kEllipse = {
    {0, "12345678901"}, {1, "1234.567"}, {2, "1234.5678"}, {3, "-123.4"}, {4, "1234.5678"}, {6, "4"},
};
const std::vector<ravo::test::WidestValue> kEllipseSections = {
    {2, "12345678901"}, {3, "12345678901"}, {8, "-123.4"}, {9, "1234.5678"}, {10, "-123.4"},
};

// The variation calculation book: project and route numbers, the place names at their byte
// limits, an 11-byte benchmark number, heights, results and mean results in the first grade's
// format, corrections and variations in tenths of a millimetre.
const std::vector<ravo::test::WidestValue> kVariationBook = {
    {0, "9 4302231"}, {1, "Z 001201"},   {2, "鹿児島県"},   {3, "西多摩郡奥多摩町大字"}, {4, "大字小河内字川野原上"},
    {5, "12345678901"}, {6, "-123.4567"}, {7, "-123.4"},     {8, "1234.5678"},            {9, "1234.5678"},
    {10, "-123.4"},
};

// The file-intake page grid: the delete mark, a collector file name, the observation date,
// a page number of three digits.
const std::vector<ravo::test::WidestValue> kPages = {
    {0, "Del"}, {1, "A0000001.TXT"}, {2, "2024/05/31"}, {3, "999"},
};

// The whole-line deviation: benchmark numbers, interval distances "#0.000" in km, counts,
// UU/S; the sums row with its standard deviation "#0.00"; the section table with the
// round-trip difference in the first grade's tenths.
const std::vector<ravo::test::WidestValue> kWholeLine = {
    {0, "12345678901"}, {1, "12345678901"}, {2, "12.345"}, {3, "999"}, {4, "999"}, {5, "999"}, {6, "999"},
    {7, "123.456"},
};
const std::vector<ravo::test::WidestValue> kWholeLineSums = {
    {0, "1234.567"}, {1, "9999"}, {2, "9999"}, {3, "9999"}, {4, "9999"}, {5, "1234.567"}, {6, "12.34"},
};
const std::vector<ravo::test::WidestValue> kWholeLineSections = {
    {0, "999"}, {1, "12345678901"}, {2, "12345678901"}, {3, "12.345"}, {4, "-12.3"}, {5, "123.456"},
};

// The observer deviation: section number, benchmark numbers, a full date, the round-trip
// difference, the distance and UU/S; the sums row with counts, sums "#0.0#" of the first
// grade, distance and UU/S sums "#0.000#" and the deviation.
const std::vector<ravo::test::WidestValue> kObserver = {
    {0, "999"}, {1, "12345678901"}, {2, "12345678901"}, {3, "2024/05/31"}, {4, "-12.3"}, {5, "12.345"},
    {6, "123.456"},
};
const std::vector<ravo::test::WidestValue> kObserverSums = {
    {0, "9999"}, {1, "9999"},     {2, "1234.56"},  {3, "9999"},     {4, "-1234.56"},
    {5, "9999"}, {6, "-1234.56"}, {7, "1234.567"}, {8, "1234.567"}, {9, "12.34"},
};

// The preliminary report grid: benchmark numbers as read and as shown, full dates, the
// distance, both runs, the correction "#0.0", heights and previous heights in the first
// grade's format, the variation and the run difference in tenths of a millimetre.
const std::vector<ravo::test::WidestValue> kPrelim = {
    {0, "12345678901"}, {1, "12345678901"}, {2, "2024/05/31"}, {3, "1234.5"},  {4, "-123.4567"},
    {5, "-123.4567"},   {6, "-12.3"},       {7, "1234.5678"},  {8, "2024/05/31"}, {9, "1234.5678"},
    {10, "-123.4"},     {11, "-12.3"},
};

// The variation diagram's series: a benchmark number, a full date, the height in the first
// grade's format, the variation in tenths of a millimetre.
const std::vector<ravo::test::WidestValue> kDiagramSeries = {
    {0, "12345678901"}, {1, "2024/05/31"}, {2, "1234.5678"}, {3, "-123.4"},
};

// The variation book of the variation program: project and route numbers, the prefecture,
// county and town joined, a benchmark number, new and old heights, the variation.
const std::vector<ravo::test::WidestValue> kTrendBook = {
    {0, "9 4302231"},  {1, "Z 001201"},  {2, "鹿児島県"},  {3, "西多摩郡奥多摩町大字小河内"},
    {4, "12345678901"}, {5, "1234.5678"}, {6, "1234.5678"}, {7, "-123.4"},
};

// The text-to-grid screen: a line number of four digits, one character a cell (a full-width
// one the widest), the column numbers up to 100.
const std::vector<ravo::test::WidestValue> kCharacters = {
    {0, "9999"}, {1, "漢"}, {50, "漢"}, {100, "100"},
};

// The previous-survey data: the mark, project and route numbers, the grade and benchmark
// number of 13 characters, a full date, both runs and the mean in the first grade's format.
const std::vector<ravo::test::WidestValue> kPrevious = {
    {0, "→"},        {1, "9 4302231"}, {2, "Z 001201"},  {3, "1234567890123"},
    {4, "2024/05/31"}, {5, "-123.4567"}, {6, "-123.4567"}, {7, "1234.5678"},
};

// The job catalogue: the job letter, "削除", an area name and its kanji form of a long
// district, the grade.
const std::vector<ravo::test::WidestValue> kJobs = {
    {0, "J"}, {1, "削除"}, {2, "ﾄｳｷｮｳﾄ ﾆｼﾀﾏｸﾞﾝ ｵｸﾀﾏﾏﾁ"}, {3, "東京都西多摩郡奥多摩町地区"}, {4, "1"},
};

const std::vector<GridForm>& gridForms() {
    static const std::vector<GridForm> all = {
        gridForm<fieldbook::fEdit>("fEdit.Grid1",
                                   [](fieldbook::fEdit& f) -> ui::FlexGrid& {
                                       f.FcEditInitGrid();
                                       return f.Grid1;
                                   },
                                   kSections),
        gridForm<fieldbook::fText>("fText.Grid1",
                                   [](fieldbook::fText& f) -> ui::FlexGrid& {
                                       f.FcTextInitGrid();
                                       return f.Grid1;
                                   },
                                   kHeightDiffs),
        gridForm<fieldbook::fSuijyun>("fSuijyun.Grid1",
                                      [](fieldbook::fSuijyun& f) -> ui::FlexGrid& {
                                          f.FcSuijyunInitGrid();
                                          return f.Grid1;
                                      },
                                      kLevelling),
        gridForm<fieldbook::fHendo>("fHendo.Grid1",
                                    [](fieldbook::fHendo& f) -> ui::FlexGrid& {
                                        f.Fnc_HendoInitGrid();
                                        return f.Grid1;
                                    },
                                    kVariation),
        gridForm<ravocorr::fSHsei>("fSHsei.Grid1",
                                   [](ravocorr::fSHsei& f) -> ui::FlexGrid& {
                                       f.FcInitGrid1();
                                       return f.Grid1;
                                   },
                                   kOrtho),
        gridForm<ravocorr::fTHsei>("fTHsei.Grid1",
                                   [](ravocorr::fTHsei& f) -> ui::FlexGrid& {
                                       f.FcTanrosenInitGrid();
                                       return f.Grid1;
                                   },
                                   kSingleRoute),
        gridForm<ravocorr::fHHsei>("fHHsei.Grid1",
                                   [](ravocorr::fHHsei& f) -> ui::FlexGrid& {
                                       f.FcHendInitGrid1();
                                       return f.Grid1;
                                   },
                                   kReferenceDate),
        gridForm<ravocorr::fDHsei>("fDHsei.Grid1",
                                   [](ravocorr::fDHsei& f) -> ui::FlexGrid& {
                                       f.FcDHseiInitGrid();
                                       return f.Grid1;
                                   },
                                   kEllipse),
        gridForm<ravocorr::fDHsei>("fDHsei.Grid2",
                                   [](ravocorr::fDHsei& f) -> ui::FlexGrid& {
                                       f.FcDHseiInitGrid();
                                       return f.Grid2;
                                   },
                                   kEllipseSections),
        gridForm<ravocorr::fHHksb>("fHHksb.Grid1",
                                   [](ravocorr::fHHksb& f) -> ui::FlexGrid& {
                                       f.FcHHKSB_InitGrid1();
                                       return f.Grid1;
                                   },
                                   kVariationBook),
        gridForm<fieldbook::fShubo>("fShubo.Grid1",
                                    [](fieldbook::fShubo& f) -> ui::FlexGrid& {
                                        f.refreshGrid();
                                        return f.Grid1;
                                    },
                                    kPages),
        gridForm<ravodev::frmZensen>("frmZensen.Grid1",
                                     [](ravodev::frmZensen& f) -> ui::FlexGrid& {
                                         f.FcZenInitGrids();
                                         return f.Grid1;
                                     },
                                     kWholeLine),
        gridForm<ravodev::frmZensen>("frmZensen.Grid2",
                                     [](ravodev::frmZensen& f) -> ui::FlexGrid& {
                                         f.FcZenInitGrids();
                                         return f.Grid2;
                                     },
                                     kWholeLineSums),
        gridForm<ravodev::frmZensen>("frmZensen.Grid3",
                                     [](ravodev::frmZensen& f) -> ui::FlexGrid& {
                                         f.FcZenInitGrids();
                                         return f.Grid3;
                                     },
                                     kWholeLineSections),
        gridForm<ravodev::frmKansoku>("frmKansoku.Grid1",
                                      [](ravodev::frmKansoku& f) -> ui::FlexGrid& {
                                          f.FcKansokuInitGrids();
                                          return f.Grid1;
                                      },
                                      kObserver),
        gridForm<ravodev::frmKansoku>("frmKansoku.Grid2",
                                      [](ravodev::frmKansoku& f) -> ui::FlexGrid& {
                                          f.FcKansokuInitGrids();
                                          return f.Grid2;
                                      },
                                      kObserverSums),
        gridForm<ravotrend::fPR>("fPR.Grid1",
                                 [](ravotrend::fPR& f) -> ui::FlexGrid& {
                                     f.FcPrInitGrid();
                                     return f.Grid1;
                                 },
                                 kPrelim),
        gridForm<ravotrend::frmHeoduGuraph>("frmHeoduGuraph.Grid1",
                                            [](ravotrend::frmHeoduGuraph& f) -> ui::FlexGrid& {
                                                f.initGrid();
                                                return f.Grid1;
                                            },
                                            kDiagramSeries),
        gridForm<ravotrend::fHKsnb>("fHKsnb.Grid1",
                                    [](ravotrend::fHKsnb& f) -> ui::FlexGrid& {
                                        f.initGrid();
                                        return f.Grid1;
                                    },
                                    kTrendBook),
        gridForm<ravoexport::frmCSV>("frmCSV.Grid1",
                                     [](ravoexport::frmCSV& f) -> ui::FlexGrid& {
                                         f.FcInitCSVGrid();
                                         return f.Grid1;
                                     },
                                     kCharacters),
        gridForm<ravoprev::fZenaki>("fZenaki.Grid1",
                                    [](ravoprev::fZenaki& f) -> ui::FlexGrid& {
                                        f.FcGridHead();
                                        return f.Grid1;
                                    },
                                    kPrevious),
        gridForm<masters::frmJobCatalog>("frmJobCatalog.grdJobIds",
                                         [](masters::frmJobCatalog& f) -> ui::FlexGrid& {
                                             f.initGrid();
                                             return f.grdJobIds;
                                         },
                                         kJobs),
    };
    return all;
}

class GridColumns : public ::testing::TestWithParam<GridForm> {};

TEST_P(GridColumns, NoColumnCutsItsWidestValue) {
    const GridForm& g = GetParam();
    const std::unique_ptr<ui::Form> form = g.make();
    form->QWidget::show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->Form_Resize();
    ui::FlexGrid& grid = g.setUp(*form);
    QApplication::processEvents();
    const std::vector<std::string> cut = ravo::test::cutColumns(grid, g.widest);
    EXPECT_TRUE(cut.empty()) << g.name << ": " << ::testing::PrintToString(cut);
    form->hide();
}

INSTANTIATE_TEST_SUITE_P(Forms, GridColumns, ::testing::ValuesIn(gridForms()),
                         [](const ::testing::TestParamInfo<GridForm>& i) {
                             std::string n = i.param.name;
                             for (char& c : n)
                                 if (c == '.') c = '_';
                             return n;
                         });

}  // namespace
