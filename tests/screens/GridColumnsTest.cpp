// The grids of the forms laid out as their set-up leaves them, with the programs' fonts:
// every column is wide enough for the widest value it is given to show (a full date, a
// benchmark number of its full length, a number of the most digits the column takes), so
// that no value is cut off at the column's edge. One table per form.

#include "Layout.h"

#include "corr/Forms.h"
#include "fieldbook/Forms.h"
#include "fieldbook/fHendo.h"
#include "fieldbook/fSuijyun.h"
#include "fieldbook/fText.h"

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
