// Workbooks from templates, sheet copies, row blocks with their pictures, clearing, borders,
// merges, page set-up and the pages a sheet is cut into.

#include "sheet/Render.h"
#include "sheet/Sheet.h"
#include "support/CaseNames.h"
#include "vb/Error.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using sheet::Application;
using sheet::Worksheet;
using vb::Variant;

// A folder with a small template workbook ("tpl.xls" -> tpl.json) and a picture.
struct TemplateFolder {
    QTemporaryDir dir;
    std::string path(const char* name) const { return (dir.path() + "/" + name).toStdString(); }
    void write(const char* name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
    }
    TemplateFolder() {
        write("tpl.json", R"({
  "sheets": [
    { "name": "other", "values": [ { "cell": "A1", "value": "x" } ] },
    { "name": "rpt",
      "font": { "name": "ＭＳ 明朝", "size": 10 },
      "columns": [ { "columns": "A", "width": 2 }, { "columns": "B:C", "width": 12 } ],
      "rows": [ { "rows": "1:10", "height": 15 } ],
      "styles": [
        { "range": "B2:C4", "numberFormat": "###0.000", "align": "right",
          "borders": { "outline": "medium", "insideHorizontal": "hair" } },
        { "range": "B1", "font": { "bold": true, "size": 14 }, "align": "center" }
      ],
      "merges": [ "B1:C1" ],
      "values": [ { "cell": "B1", "value": "表題" }, { "cell": "A2", "value": "φ1" } ],
      "pageSetup": { "orientation": 1, "paperSize": 9,
                     "margins": { "left": 40, "right": 40, "top": 30, "bottom": 30 } },
      "pageBreaks": [ 6 ] }
  ] })");
        QImage img(40, 20, QImage::Format_RGB32);
        img.fill(QColor(200, 40, 40));
        img.save(QString::fromStdString(path("map.bmp")));
    }
};

TEST(Templates, OpenGivesTheSheetsAsTheTemplateLaysThemOut) {
    TemplateFolder f;
    Application app;
    sheet::Workbook& book = app.open(f.path("tpl.xls"));
    EXPECT_EQ(book.Name(), "tpl.xls");
    ASSERT_EQ(book.sheetCount(), 2);
    Worksheet& ws = book.sheet("rpt");
    EXPECT_DOUBLE_EQ(ws.columnWidth(1), 2);
    EXPECT_DOUBLE_EQ(ws.columnWidth(3), 12);
    EXPECT_DOUBLE_EQ(ws.rowHeight(10), 15);
    EXPECT_DOUBLE_EQ(ws.rowHeight(11), ws.standardHeight);
    EXPECT_EQ(ws.range("B1").Text(), "表題");
    EXPECT_TRUE(ws.range("C1").MergeCells());
    EXPECT_TRUE(ws.range("B1").font().bold);
    EXPECT_EQ(ws.range("A2").font().name, "ＭＳ 明朝");  // the sheet's standard font
    EXPECT_EQ(ws.range("B3").border(sheet::xlEdgeLeft).weight, sheet::xlMedium);
    EXPECT_EQ(ws.range("B3").border(sheet::xlEdgeTop).weight, sheet::xlHairline);
    EXPECT_FALSE(ws.range("B3").border(sheet::xlEdgeRight).visible());
    EXPECT_TRUE(ws.range("C3").border(sheet::xlEdgeRight).visible());
    EXPECT_FALSE(ws.range("A3").border(sheet::xlEdgeRight).visible());
    EXPECT_EQ(ws.range("C4").HorizontalAlignment(), sheet::xlRight);
    EXPECT_DOUBLE_EQ(ws.pageSetup.leftMargin, 40);
    EXPECT_EQ(ws.hPageBreaks.count(6), 1u);
    // The format of the template shows the value written later.
    ws.range("C3").setValue(Variant("5.5"));
    EXPECT_EQ(ws.range("C3").Text(), "5.500");
}

struct BadTemplate {
    std::string name;
    std::string text;  // empty: no file
    std::string messagePart;
};

class BadTemplates : public ::testing::TestWithParam<BadTemplate> {};

TEST_P(BadTemplates, FailWithTheApplicationsErrorAndOpenNothing) {
    TemplateFolder f;
    if (!GetParam().text.empty()) f.write("bad.json", GetParam().text);
    Application app;
    try {
        app.open(f.path("bad.xls"));
        FAIL() << "opened";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number, sheet::kAppError);
        EXPECT_NE(e.Description.find(GetParam().messagePart), std::string::npos) << e.Description;
    }
    EXPECT_EQ(app.workbookCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadTemplates,
    ::testing::Values(BadTemplate{"missing", "", "'bad.xls' が見つかりません"},
                      BadTemplate{"not_json", "{ sheets: ", "bad.json"},
                      BadTemplate{"no_sheets", R"({"sheets": []})", "シートがありません"},
                      BadTemplate{"bad_border", R"({"sheets":[{"name":"s","styles":[{"range":"A1","borders":{"top":"wavy"}}]}]})",
                                  "wavy"},
                      BadTemplate{"bad_address", R"({"sheets":[{"name":"s","values":[{"cell":"1A","value":1}]}]})", "1A"},
                      // Numbers beyond an int, or with a fraction where a whole number belongs,
                      // are refused by name instead of converted.
                      BadTemplate{"page_break_beyond_int", R"({"sheets":[{"name":"s","pageBreaks":[99999999999]}]})",
                                  "pageBreaks"},
                      BadTemplate{"page_break_huge_unsigned",
                                  R"({"sheets":[{"name":"s","pageBreaks":[18446744073709551615]}]})", "pageBreaks"},
                      BadTemplate{"page_break_fraction", R"({"sheets":[{"name":"s","pageBreaks":[1e300]}]})", "pageBreaks"},
                      BadTemplate{"page_break_zero", R"({"sheets":[{"name":"s","pageBreaks":[0]}]})", "pageBreaks"},
                      BadTemplate{"zoom_beyond_int", R"({"sheets":[{"name":"s","pageSetup":{"zoom":4294967396}}]})", "zoom"},
                      BadTemplate{"orientation_negative", R"({"sheets":[{"name":"s","pageSetup":{"orientation":-1}}]})",
                                  "orientation"},
                      BadTemplate{"fill_fraction", R"({"sheets":[{"name":"s","styles":[{"range":"A1","fill":3.5}]}]})",
                                  "fill"},
                      BadTemplate{"width_huge", R"({"sheets":[{"name":"s","columns":[{"columns":"A","width":1e300}]}]})",
                                  "width"},
                      BadTemplate{"font_size_text", R"({"sheets":[{"name":"s","font":{"size":"11"}}]})", "size"},
                      BadTemplate{"margin_negative",
                                  R"({"sheets":[{"name":"s","pageSetup":{"margins":{"left":-5}}}]})", "left"}),
    testsupport::ByNameMember{});

TEST(Workbooks, SheetCopyGoesIntoANewActiveWorkbookAndLeavesTheTemplateAsItWas) {
    TemplateFolder f;
    Application app;
    app.open(f.path("tpl.xls"));
    app.activateWindow("tpl.xls");
    app.ActiveWorkbook().sheet("rpt").Activate();
    Worksheet& copy = app.ActiveSheet().Copy();
    EXPECT_EQ(copy.Name(), "rpt");
    EXPECT_EQ(app.ActiveWorkbook().Name(), "Book1");
    EXPECT_EQ(&app.ActiveSheet(), &copy);
    copy.range("B2").setValue(Variant("1"));
    copy.pageSetup.orientation = sheet::xlLandscape;
    app.closeWindow("tpl.xls");
    EXPECT_EQ(app.workbookCount(), 1);
    EXPECT_EQ(copy.range("B2").Text(), "1.000");
    // A second open of the template finds it untouched.
    Worksheet& again = app.open(f.path("tpl.xls")).sheet("rpt");
    EXPECT_TRUE(again.range("B2").Value().isEmpty());
    EXPECT_EQ(again.pageSetup.orientation, sheet::xlPortrait);
    // Closing without saving and quitting leave nothing open; nothing is written.
    app.ActiveWorkbook().Close(false);
    app.Quit();
    EXPECT_EQ(app.workbookCount(), 0);
    EXPECT_TRUE(app.quitted());
    EXPECT_THROW(app.activateWindow("Book1"), vb::Error);
}

TEST(RowBlocks, CopiesCarryValuesStylesHeightsMergesAndPictures) {
    TemplateFolder f;
    Application app;
    Worksheet& ws = app.open(f.path("tpl.xls")).sheet("rpt").Copy();
    ws.range("B3").Select();
    sheet::Shape& pic = ws.insertPicture(f.path("map.bmp"));
    EXPECT_EQ(pic.name, "Picture 1");
    const double insertedWidth = pic.originalWidth;  // the reference does not outlive later shapes
    ws.shape("Picture 1").scaleWidth(0.5);
    ws.shape("Picture 1").incrementLeft(4.5);
    ws.shape("Picture 1").incrementTop(2);
    ws.range("C2").setValue(Variant("2.25"));

    // Through the clipboard, as the forms do it: Rows("1:10").Copy, Rows("11:20").Select, Paste.
    ws.rows(1, 10).Copy();
    ws.rows(11, 20).Select();
    ws.Paste();
    // And directly, for later pages.
    ws.copyRows(1, 10, 21);

    EXPECT_EQ(ws.range("C12").Text(), "2.250");
    EXPECT_EQ(ws.range("C22").Text(), "2.250");
    EXPECT_EQ(ws.range("B11").Text(), "表題");
    EXPECT_TRUE(ws.range("C21").MergeCells());
    EXPECT_DOUBLE_EQ(ws.rowHeight(20), 15);
    EXPECT_EQ(ws.range("B14").border(sheet::xlEdgeBottom).weight, sheet::xlMedium);
    ASSERT_EQ(ws.shapes().size(), 3u);
    EXPECT_EQ(ws.shapes()[1].name, "Picture 2");
    EXPECT_EQ(ws.shapes()[1].row, 13);
    EXPECT_EQ(ws.shapes()[2].row, 23);
    EXPECT_EQ(ws.shapes()[2].col, 2);
    EXPECT_DOUBLE_EQ(ws.shapes()[2].width, insertedWidth * 0.5);
    EXPECT_DOUBLE_EQ(ws.shapeLeft(ws.shapes()[2]), ws.columnLeft(2) + 4.5);  // moved with its offset
    EXPECT_DOUBLE_EQ(ws.shapeTop(ws.shapes()[2]), ws.rowTop(23) + 2);
    // A later change of page 1 does not reach the copies.
    ws.range("C2").setValue(Variant("9"));
    EXPECT_EQ(ws.range("C12").Text(), "2.250");
    // Pasting with an empty clipboard fails as the application does.
    Application other;
    Worksheet& empty = other.addWorkbook().ActiveSheet();
    EXPECT_THROW(empty.Paste(), vb::Error);
}

// Pasted pages share the looks of their rows with the page they came from: a change of one
// cell's look, a cleared block or a closed source sheet reaches no other row, and a merged
// area is found on whichever page it was pasted to.
TEST(RowBlocks, PastedPagesKeepTheirOwnLooksAndMerges) {
    Application app;
    Worksheet& ws = app.addWorkbook().ActiveSheet();
    ws.range("A1:D3").setNumberFormat("0.0");
    ws.range("A2:D2").Borders(sheet::xlEdgeBottom).setLineStyle(sheet::xlDouble);
    ws.range("B3:C3").Merge();
    ws.range("A1").setValue(Variant("1"));
    ws.rows(1, 3).Copy();
    for (int page = 2; page <= 200; ++page) {
        ws.rows(3 * page - 2, 3 * page).Select();
        ws.Paste();
    }
    EXPECT_EQ(ws.cell(2, 1)->style, ws.cell(599, 1)->style);
    ws.range("B5").setNumberFormat("0.000");  // page 2 only
    ws.range("C8").Borders(sheet::xlEdgeTop).setLineStyle(sheet::xlContinuous);  // page 3 only
    ws.range("A10:D12").Clear();  // page 4
    ws.range("D13").setValue(Variant("2"));
    ws.range("D13").setValue(Variant(""));  // written empty: no value, as never written
    for (int page = 1; page <= 200; ++page) {
        const int top = 3 * page - 2;
        SCOPED_TRACE(page);
        EXPECT_EQ(ws.range("B" + std::to_string(top + 1)).NumberFormat(), page == 4 ? "General" : page == 2 ? "0.000" : "0.0");
        EXPECT_EQ(ws.range("A" + std::to_string(top + 1)).NumberFormat(), page == 4 ? "General" : "0.0");
        EXPECT_EQ(ws.range("C" + std::to_string(top + 1)).border(sheet::xlEdgeTop).visible(), page == 3);
        EXPECT_EQ(ws.range("D" + std::to_string(top + 1)).border(sheet::xlEdgeBottom).lineStyle,
                  page == 4 ? sheet::xlLineStyleNone : sheet::xlDouble);
        EXPECT_EQ(ws.range("C" + std::to_string(top + 2)).MergeCells(), page != 4);
        EXPECT_EQ(ws.range("A" + std::to_string(top)).Text(), page == 4 ? "" : "1.0");
    }
    ASSERT_TRUE(ws.cell(13, 4));
    EXPECT_TRUE(ws.cell(13, 4)->value.isEmpty());
    EXPECT_EQ(ws.lastRow(), 600);
    // A copy of the sheet keeps every look after the sheet it came from is closed.
    Worksheet& copy = ws.Copy();
    app.closeWindow(ws.Parent()->Name());
    EXPECT_EQ(copy.range("B5").NumberFormat(), "0.000");
    EXPECT_EQ(copy.range("D599").border(sheet::xlEdgeBottom).lineStyle, sheet::xlDouble);
    EXPECT_TRUE(copy.range("B597").MergeCells());
    copy.range("B599").Merge();  // a later merge is found as well
    copy.range("B599:C599").Merge();
    EXPECT_TRUE(copy.range("C599").MergeCells());
    EXPECT_FALSE(copy.range("C598").MergeCells());
}

TEST(Cells, ClearRemovesValuesAndFormatsClearContentsOnlyValues) {
    TemplateFolder f;
    Application app;
    Worksheet& ws = app.open(f.path("tpl.xls")).sheet("rpt");
    ws.range("B2:C3").setValue(Variant("4"));
    ws.range("B2:B3").ClearContents();
    EXPECT_TRUE(ws.range("B2").Value().isEmpty());
    EXPECT_EQ(ws.range("B2").NumberFormat(), "###0.000");
    EXPECT_EQ(ws.range("C2").Text(), "4.000");
    ws.range("A1:C3").Clear();
    EXPECT_TRUE(ws.range("C2").Value().isEmpty());
    EXPECT_EQ(ws.range("C2").NumberFormat(), "General");
    EXPECT_FALSE(ws.range("B2").border(sheet::xlEdgeLeft).visible());
    EXPECT_FALSE(ws.range("B1").MergeCells());
    EXPECT_EQ(ws.range("C4").NumberFormat(), "###0.000");  // outside the cleared area
}

// A report of thousands of pages has a few dozen looks: cells of the same look hold one style,
// whichever sheet or workbook they are in, and a copied sheet keeps its styles after the
// sheet it came from is closed.
TEST(Cells, EqualLooksShareOneStyleThatOutlivesItsWorkbook) {
    Application app;
    Worksheet& first = app.addWorkbook().ActiveSheet();
    first.range("B2:D40").setNumberFormat("0.00");
    first.range("B2:D40").Borders(sheet::xlEdgeBottom).setLineStyle(sheet::xlDouble);
    Worksheet& second = app.addWorkbook().ActiveSheet();
    second.range("F9").setNumberFormat("0.00");
    second.range("F9").Borders(sheet::xlEdgeBottom).setLineStyle(sheet::xlDouble);
    ASSERT_TRUE(first.cell(40, 3) && second.cell(9, 6));
    EXPECT_EQ(first.cell(40, 3)->style, second.cell(9, 6)->style);
    EXPECT_EQ(first.cell(2, 2)->style, first.cell(3, 2)->style);
    EXPECT_NE(first.cell(40, 3)->style, first.cell(39, 3)->style);  // no bottom border inside

    first.range("C5").setValue(Variant("1.5"));
    Worksheet& copy = first.Copy();
    app.closeWindow(first.Parent()->Name());
    EXPECT_EQ(copy.range("C5").Text(), "1.50");
    EXPECT_EQ(copy.range("D40").border(sheet::xlEdgeBottom).lineStyle, sheet::xlDouble);
    // The used range follows what is left: values and styles of its own.
    EXPECT_EQ(copy.lastRow(), 40);
    copy.range("A30:D40").Clear();
    EXPECT_EQ(copy.lastRow(), 29);
    EXPECT_EQ(copy.lastColumn(), 4);
    copy.range("B2:D29").Clear();
    copy.range("G3").setValue(Variant("x"));
    EXPECT_EQ(copy.lastRow(), 3);
    EXPECT_EQ(copy.lastColumn(), 7);
    EXPECT_FALSE(copy.cell(2, 2));
}

// A cell gives back the value written into it, of the same kind and to the bit, whatever the
// kind and whatever the length of a text (texts are kept in the cell up to a length, longer
// ones apart); pasted pages and copied sheets keep their own values when the cells they came
// from are written over or their workbook is closed.
TEST(Cells, ValuesReadBackAsWrittenOfEveryKindAndLength) {
    const std::string nul("a\0b", 3);
    const std::vector<Variant> values = {
        vb::Null, Variant(true), Variant(false), Variant(std::uint8_t{200}), Variant(std::int16_t{-12345}),
        Variant(-2000000000), Variant(1.5f), Variant(0.1), Variant(-1e300), Variant::date(45000.25),
        Variant(std::string()), Variant(nul), Variant("abcdefghijklm"), Variant("abcdefghijklmn"),
        Variant("観測路線番号"), Variant(std::string(300, 'x'))};
    Application app;
    Worksheet& ws = app.addWorkbook().ActiveSheet();
    for (size_t i = 0; i < values.size(); ++i) ws.cellRef(1, static_cast<int>(i) + 1).value = values[i];
    auto expectRow = [&](const Worksheet& s, int row) {
        for (size_t i = 0; i < values.size(); ++i) {
            SCOPED_TRACE(std::to_string(row) + ":" + std::to_string(i));
            const std::optional<sheet::CellView> c = s.cell(row, static_cast<int>(i) + 1);
            ASSERT_TRUE(c);
            EXPECT_EQ(c->value.type(), values[i].type());
            EXPECT_EQ(c->value, values[i]);
            EXPECT_TRUE(s.holdsValue(row, static_cast<int>(i) + 1));
        }
    };
    expectRow(ws, 1);
    // Written empty: the cell holds no value.
    ws.cellRef(1, 40).value = Variant("x");
    ws.cellRef(1, 40).value = Variant();
    EXPECT_FALSE(ws.holdsValue(1, 40));
    EXPECT_FALSE(ws.cell(1, 40));

    ws.rows(1, 1).Copy();
    for (int row = 2; row <= 50; ++row) {
        ws.rows(row, row).Select();
        ws.Paste();
    }
    Worksheet& copy = ws.Copy();
    // The first row written over, long texts by short ones and the other way round.
    for (size_t i = 0; i < values.size(); ++i)
        ws.cellRef(1, static_cast<int>(i) + 1).value = values[values.size() - 1 - i];
    ws.cellRef(1, 16).value = ws.range("P1").Value();  // a cell written from its own value
    EXPECT_EQ(ws.range("P1").Value(), values.front());
    EXPECT_EQ(ws.range("A1").Value(), values.back());
    expectRow(ws, 2);
    expectRow(ws, 50);
    app.closeWindow(ws.Parent()->Name());
    expectRow(copy, 1);
    expectRow(copy, 50);
    // Through Range.Value a text is read as the application reads an entry.
    copy.range("B60").setValue(Variant("12.5"));
    EXPECT_EQ(copy.range("B60").Value(), Variant(12.5));
}

TEST(Cells, BordersByEdgeAndMerge) {
    Application app;
    Worksheet& ws = app.addWorkbook().ActiveSheet();
    auto top = ws.range("A2:C3").Borders(sheet::xlEdgeTop);
    top.setLineStyle(sheet::xlContinuous);
    top.setWeight(sheet::xlThick);
    ws.range("A2:C3").Borders(sheet::xlInsideVertical).setLineStyle(sheet::xlDot);
    EXPECT_EQ(ws.range("B2").border(sheet::xlEdgeTop).weight, sheet::xlThick);
    EXPECT_FALSE(ws.range("B3").border(sheet::xlEdgeTop).visible());
    EXPECT_EQ(ws.range("B3").border(sheet::xlEdgeLeft).lineStyle, sheet::xlDot);
    EXPECT_FALSE(ws.range("A3").border(sheet::xlEdgeLeft).visible());
    EXPECT_THROW(ws.range("A1").Borders(3).setLineStyle(sheet::xlContinuous), vb::Error);
    EXPECT_THROW(top.setWeight(77), vb::Error);
    ws.range("A5:C6").Merge();
    EXPECT_TRUE(ws.range("B6").MergeCells());
    ws.range("A5").UnMerge();
    EXPECT_FALSE(ws.range("B6").MergeCells());
}

TEST(Addresses, ReadAsTheApplicationWritesThem) {
    EXPECT_EQ(sheet::parseAddress("C67"), (sheet::Area{67, 3, 67, 3}));
    EXPECT_EQ(sheet::parseAddress("$A$1:$I$60"), (sheet::Area{1, 1, 60, 9}));
    EXPECT_EQ(sheet::parseAddress("61:120").row2, 120);
    EXPECT_EQ(sheet::parseAddress("AA:AB").col1, 27);
    EXPECT_EQ(sheet::columnLetters(28), "AB");
    for (const char* bad : {"", "1A", "A0", "ABCD1", "A1:", "A-1"}) EXPECT_THROW(sheet::parseAddress(bad), vb::Error) << bad;
}

// Pages: rows of 15 pt on A4 portrait with 30 pt margins hold 781.89 / 15 = 52 rows.
TEST(Pages, CutByHeightManualBreaksZoomAndWidth) {
    Application app;
    Worksheet& ws = app.addWorkbook().ActiveSheet();
    ws.standardHeight = 15;
    ws.pageSetup.topMargin = ws.pageSetup.bottomMargin = 30;
    ws.range("A120").setValue(Variant("end"));
    auto pages = sheet::paginate(ws);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].lastRow, 52);
    EXPECT_EQ(pages[1].firstRow, 53);
    EXPECT_EQ(pages[2].lastRow, 120);
    EXPECT_EQ(pages[2].count, 3);

    ws.hPageBreaks.insert(61);
    pages = sheet::paginate(ws);
    EXPECT_EQ(pages[0].lastRow, 52);
    EXPECT_EQ(pages[1].lastRow, 60);
    EXPECT_EQ(pages[2].firstRow, 61);

    ws.hPageBreaks.clear();
    ws.pageSetup.zoom = 50;  // half size: twice the rows
    EXPECT_EQ(sheet::paginate(ws)[0].lastRow, 104);

    ws.pageSetup.zoom = 100;
    ws.pageSetup.orientation = sheet::xlLandscape;  // 535.28 / 15 = 35 rows
    EXPECT_EQ(sheet::paginate(ws)[0].lastRow, 35);

    // Columns wider than the page go onto pages to the right, printed after the rows.
    ws.pageSetup.orientation = sheet::xlPortrait;
    ws.range("Z1").setValue(Variant("far"));
    pages = sheet::paginate(ws);
    ASSERT_EQ(pages.size(), 9u);  // 26 columns of 54 pt: three runs of columns
    EXPECT_EQ(pages[3].firstRow, 1);
    EXPECT_GT(pages[3].firstCol, 1);

    Application none;
    EXPECT_TRUE(sheet::paginate(none.addWorkbook().ActiveSheet()).empty());
}

}  // namespace
