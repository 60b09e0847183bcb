#include "support/ErrorOf.h"
#include "support/GridKeys.h"
#include "ui/FlexGrid.h"
#include "vb/Error.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>

using namespace ui;

namespace {

using ravo::test::errorOf;

// A grid of one heading row and three columns, with the events it raised in order.
struct UiFlexGrid : ::testing::Test {
    FlexGrid g;
    std::vector<std::string> events;
    void SetUp() override {
        g.resize(400, 300);
        g.setCols(3);
        g.setRows(2);
        g.setFixedCols(0);
        g.setCol(0);
        for (int c = 0; c < 3; ++c) g.setTextMatrix(0, c, "H" + std::to_string(c));
        g.LeaveCell = [this] { events.push_back("Leave" + std::to_string(g.Row())); };
        g.EnterCell = [this] { events.push_back("Enter" + std::to_string(g.Row())); };
        g.RowColChange = [this] { events.push_back("RowCol"); };
        g.SelChange = [this] { events.push_back("Sel"); };
        g.Click = [this] { events.push_back("Click"); };
    }
};

}  // namespace

TEST_F(UiFlexGrid, AddItemSplitsTabsAndInsertsAtIndex) {
    g.AddItem("a\tb\tc");
    g.AddItem("x\ty", 1);
    g.AddItem("1\t2\t3\t4 ignored");
    ASSERT_EQ(g.Rows(), 5);
    EXPECT_EQ(g.TextMatrix(1, 0), "x");
    EXPECT_EQ(g.TextMatrix(1, 1), "y");
    EXPECT_EQ(g.TextMatrix(1, 2), "");
    EXPECT_EQ(g.TextMatrix(2, 0), "");  // the empty row of the set-up
    EXPECT_EQ(g.TextMatrix(3, 2), "c");
    EXPECT_EQ(g.TextMatrix(4, 2), "3");
    EXPECT_EQ(g.TextMatrix(0, 1), "H1");
    // The view shows data rows below the heading, which is the header.
    EXPECT_EQ(g.model()->rowCount(), 4);
    EXPECT_EQ(g.model()->headerData(1, Qt::Horizontal).toString(), "H1");
    EXPECT_EQ(g.model()->index(0, 0).data().toString(), "x");
}

TEST_F(UiFlexGrid, RemoveItemKeepsRowNumberAndRefusesLastDataRow) {
    g.AddItem("a");
    g.AddItem("b");
    g.setRow(2);
    g.RemoveItem(2);
    EXPECT_EQ(g.Row(), 2);  // the row that followed takes its place
    EXPECT_EQ(g.Text(), "b");
    g.RemoveItem(2);        // the last row: the current row becomes the new last row
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_EQ(errorOf([&] { g.RemoveItem(1); }), 30015);
    EXPECT_EQ(errorOf([&] { g.RemoveItem(5); }), 381);
    EXPECT_EQ(g.Rows(), 2);
}

TEST_F(UiFlexGrid, RowsAndColsGrowAndShrinkKeepingContent) {
    g.setTextMatrix(1, 2, "keep");
    g.setRows(4);
    g.setTextMatrix(3, 0, "drop");
    g.setCols(5);
    EXPECT_EQ(g.TextMatrix(1, 2), "keep");
    EXPECT_EQ(g.TextMatrix(3, 4), "");
    g.setRows(2);
    g.setCols(3);
    EXPECT_EQ(g.TextMatrix(1, 2), "keep");
    EXPECT_EQ(errorOf([&] { g.TextMatrix(3, 0); }), 381);
    EXPECT_EQ(errorOf([&] { g.TextMatrix(1, 3); }), 381);
    EXPECT_EQ(errorOf([&] { g.setRow(2); }), 30009);
    EXPECT_EQ(errorOf([&] { g.setCol(3); }), 30010);
}

TEST_F(UiFlexGrid, ResetIdiomLeavesHeadingAndOneEmptyRow) {
    // Fixed rows 0, fixed columns 0, rows 1, rows 2, fixed rows 1.
    for (int i = 0; i < 5; ++i) g.AddItem("r\ts");
    EXPECT_EQ(errorOf([&] { g.setRows(0); }), 30009);  // fewer rows than fixed rows
    g.setFixedRows(0);
    g.setFixedCols(0);
    g.setRows(1);
    g.setRows(2);
    g.setFixedRows(1);
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.TextMatrix(0, 0), "H0");
    EXPECT_EQ(g.TextMatrix(1, 0), "");
    EXPECT_EQ(errorOf([&] { g.setFixedRows(2); }), 380);
}

// Rows = 1 under a fixed heading row keeps the heading alone; the grid can then be
// laid out again from row 0.
TEST_F(UiFlexGrid, RowsDownToTheFixedRowsKeepsTheHeading) {
    for (int i = 0; i < 5; ++i) g.AddItem("r\ts");
    g.setRow(4);
    g.setRows(1);
    EXPECT_EQ(g.Rows(), 1);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.Row(), 0);
    EXPECT_EQ(g.TextMatrix(0, 1), "H1");
    g.setCol(0);
    g.setColSel(2);
    g.setText("");
    EXPECT_EQ(g.TextMatrix(0, 0), "");
    g.setRows(13);
    g.setRow(1);
    EXPECT_EQ(g.Rows(), 13);
    EXPECT_EQ(g.TextMatrix(12, 2), "");
    EXPECT_EQ(g.model()->rowCount(), 12);
}

// The heading row and the fixed column are sized to their labels in the font they are
// drawn in (the grid's own; headings are never drawn bold): a two-line heading makes the
// row two lines tall, and the fixed column is as wide as its widest label.
TEST(UiFlexGridHeadings, SizedToTheirLabelsInTheGridsFont) {
    FlexGrid g;
    g.resize(400, 300);
    g.setCols(3);
    g.setRows(3);
    g.setTextMatrix(1, 0, "1");
    g.setTextMatrix(2, 0, "中数(1):2024");
    g.show();
    QApplication::processEvents();
    const QFontMetrics fm(g.font());
    const int margin = g.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &g);
    EXPECT_EQ(g.horizontalHeader()->height(), fm.height() + 2 * margin);
    EXPECT_EQ(g.verticalHeader()->width(), fm.horizontalAdvance(QStringLiteral("中数(1):2024")) + 2 * margin);
    g.setTextMatrix(0, 1, "標高\n(m)");
    QApplication::processEvents();
    EXPECT_EQ(g.horizontalHeader()->height(), fm.size(0, QStringLiteral("標高\n(m)")).height() + 2 * margin);
    EXPECT_GT(g.horizontalHeader()->height(), fm.height() + 2 * margin);
}

// The headings' sizes are kept by text: a grid given another font measures them again.
TEST(UiFlexGridHeadings, MeasuredAgainInANewFont) {
    FlexGrid g;
    g.resize(400, 300);
    g.setCols(3);
    g.setRows(3);
    g.setTextMatrix(0, 1, "標高");
    g.setTextMatrix(1, 0, "中数(1):2024");
    g.show();
    QApplication::processEvents();
    QFont larger = g.font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    g.setFont(larger);
    QApplication::processEvents();
    const QFontMetrics fm(larger);
    const int margin = g.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &g);
    EXPECT_EQ(g.horizontalHeader()->height(), fm.height() + 2 * margin);
    EXPECT_EQ(g.verticalHeader()->width(), fm.size(0, QStringLiteral("中数(1):2024")).width() + 2 * margin);
}

// A grid's scroll bars look exactly as the style draws them in one go, at any size and
// position (the grid draws them in pieces).
TEST(UiFlexGridScrollBars, LookAsTheStyleDrawsThemWhole) {
    struct Case {
        int width, height;  // of the grid, in pixels
        int rows, cols;
        bool atEnd;  // scrolled to the last row and column
    };
    const Case cases[] = {
        {400, 300, 80, 60, false}, {400, 300, 80, 60, true}, {200, 700, 300, 10, true},
        {700, 150, 30, 200, false}, {120, 110, 40, 40, true},
        // Bars a little longer than a band, and a long one with its handle between bands.
        {90, 300, 40, 30, false}, {150, 100, 40, 12, true}, {1000, 200, 40, 300, false},
    };
    struct Opener : QScrollBar {
        using QScrollBar::initStyleOption;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.atEnd ? " at end" : ""));
        FlexGrid g;
        g.resize(c.width, c.height);
        g.setCols(c.cols);
        g.setRows(c.rows);
        g.show();
        QApplication::processEvents();
        if (c.atEnd) {
            g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum());
            g.horizontalScrollBar()->setValue(g.horizontalScrollBar()->maximum());
            QApplication::processEvents();
        }
        for (QScrollBar* bar : {g.verticalScrollBar(), g.horizontalScrollBar()}) {
            ASSERT_TRUE(bar->isVisible());
            const qreal dpr = bar->devicePixelRatioF();
            QImage whole(bar->size() * dpr, QImage::Format_ARGB32_Premultiplied);
            whole.setDevicePixelRatio(dpr);
            whole.fill(Qt::transparent);
            {
                QStyleOptionSlider opt;
                (bar->*&Opener::initStyleOption)(&opt);
                opt.subControls = QStyle::SC_All;
                opt.activeSubControls = QStyle::SC_None;
                QPainter p(&whole);
                bar->style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &p, bar);
            }
            QImage drawn(bar->size() * dpr, QImage::Format_ARGB32_Premultiplied);
            drawn.setDevicePixelRatio(dpr);
            drawn.fill(Qt::transparent);
            bar->render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
            EXPECT_TRUE(drawn == whole) << (bar == g.verticalScrollBar() ? "vertical" : "horizontal");
        }
    }
}

// Cells look as Qt's own item painting draws them: empty cells, filled cells, fixed cells of
// the button colour, the selection and the current cell with and without the focus (the grid
// leaves out the cells that would show nothing).
TEST(UiFlexGridCells, LookAsQtDrawsThem) {
    struct Case {
        const char* name;
        int fixedRows, fixedCols;
        bool selectRange, focus;
        int highLight;
    };
    const Case cases[] = {
        {"plain", 1, 1, false, false, flexHighlightAlways},
        {"range selected", 1, 1, true, false, flexHighlightAlways},
        {"focused", 1, 0, true, true, flexHighlightWithFocus},
        {"fixed cells", 2, 2, true, true, flexHighlightAlways},
        {"never lit", 1, 1, true, true, flexHighlightNever},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlexGrid g;
        g.resize(360, 240);
        g.setCols(12);
        g.setRows(15);
        g.setFixedRows(c.fixedRows);
        g.setFixedCols(c.fixedCols);
        g.setHighLight(c.highLight);
        g.setTextMatrix(0, 3, "H");
        g.setTextMatrix(c.fixedRows, c.fixedCols, "12.5");
        g.setTextMatrix(4, 4, "文字");
        g.setTextMatrix(1, 5, "x");
        g.setRow(3);
        g.setCol(3);
        if (c.selectRange) {
            g.setRowSel(6);
            g.setColSel(5);
        }
        g.show();
        if (c.focus) {
            g.activateWindow();
            g.setFocus();
        }
        QApplication::processEvents();
        if (c.focus) {
            ASSERT_TRUE(g.hasFocus());
        }
        const QImage drawn = g.grab().toImage();
        g.setItemDelegate(new QStyledItemDelegate(&g));
        QApplication::processEvents();
        EXPECT_TRUE(g.grab().toImage() == drawn);
    }
}

TEST_F(UiFlexGrid, HiddenColumnsAndWidthsInTwips) {
    g.setColWidth(0, 1500);
    g.setColWidth(2, 0);
    EXPECT_EQ(g.ColWidth(0), 1500);
    EXPECT_EQ(g.columnWidth(0), 100);
    EXPECT_TRUE(g.isColumnHidden(2));
    EXPECT_FALSE(g.isColumnHidden(1));
    g.setColWidth(2, 600);
    EXPECT_FALSE(g.isColumnHidden(2));
    // Arrow keys step over hidden columns.
    g.setColWidth(1, 0);
    g.setRow(1);
    g.setCol(0);
    g.setFocus();
    QTest::keyClick(&g, Qt::Key_Right);
    EXPECT_EQ(g.Col(), 2);
}

// Widths set one column at a time, across the grid's changes of shape (columns added, a
// heading column, rows added), each show in the view as set, hidden where zero and the
// default where never set.
TEST_F(UiFlexGrid, EachColumnShowsItsWidthAfterEveryChangeOfShape) {
    auto expectViewAsSet = [&](const char* when) {
        SCOPED_TRACE(when);
        const int hc = g.FixedCols() > 0 ? 1 : 0;
        for (int c = hc; c < g.Cols(); ++c) {
            const int mc = c - hc;
            EXPECT_EQ(g.isColumnHidden(mc), g.ColWidth(c) == 0) << c;
            if (g.ColWidth(c) > 0) {
                EXPECT_EQ(g.columnWidth(mc), twipsToPixels(g.ColWidth(c))) << c;
            }
        }
    };
    g.setCols(101);
    for (int c = 0; c < 101; ++c) g.setColWidth(c, c % 10 == 3 ? 0 : 300 + 15 * c);
    expectViewAsSet("set one by one");
    g.setColWidth(7, 0);
    g.setColWidth(13, 900);
    expectViewAsSet("changed again");
    g.setCols(120);
    expectViewAsSet("columns added");
    g.setFixedCols(1);
    expectViewAsSet("a heading column");
    g.setColWidth(50, 2000);
    g.setRows(30);
    expectViewAsSet("rows added");
    g.setColWidth(-1, 450);
    expectViewAsSet("every column at once");
}

// A column narrower than its widest text grows until a cell shows it whole (the text, the
// style's margins on both sides, the grid line); a wide enough column keeps its width.
TEST_F(UiFlexGrid, WidenColumnForItsWidestText) {
    g.setColWidth(0, 300);
    g.setColWidth(1, 6000);
    g.widenColumnFor(0, "2024/05/31");
    g.widenColumnFor(1, "2024/05/31");
    EXPECT_EQ(g.ColWidth(1), 6000);
    const int margin = g.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &g) + 1;
    const int text = static_cast<int>(std::ceil(QFontMetricsF(g.font()).horizontalAdvance(QStringLiteral("2024/05/31"))));
    EXPECT_EQ(twipsToPixels(g.ColWidth(0)), text + 2 * margin + 1);
    EXPECT_GE(g.columnWidth(0), text + 2 * margin + 1);
}

TEST_F(UiFlexGrid, CodeMovesRaiseCellEventsInOrder) {
    g.AddItem("a");
    g.setRow(1);
    events.clear();
    g.setRow(2);
    EXPECT_EQ(events, (std::vector<std::string>{"Leave1", "Enter2", "RowCol", "Sel"}));
    events.clear();
    g.setRow(2);  // no move, no events
    EXPECT_TRUE(events.empty());
    g.setRowSel(1);
    EXPECT_EQ(events, (std::vector<std::string>{"Sel"}));
    EXPECT_EQ(g.RowSel(), 1);
    g.setCol(2);  // a move collapses the selection to the current cell
    EXPECT_EQ(g.RowSel(), 2);
    EXPECT_EQ(g.ColSel(), 2);
}

TEST_F(UiFlexGrid, FillStyleRepeatFillsSelection) {
    g.setRows(4);
    g.setRow(1);
    g.setCol(0);
    g.setRowSel(3);
    g.setColSel(2);
    g.setFillStyle(flexFillRepeat);
    g.setText("z");
    g.setFillStyle(flexFillSingle);
    for (int r = 1; r <= 3; ++r)
        for (int c = 0; c <= 2; ++c) EXPECT_EQ(g.TextMatrix(r, c), "z") << r << "," << c;
    EXPECT_EQ(g.TextMatrix(0, 0), "H0");
}

TEST_F(UiFlexGrid, MouseClickAndKeysDriveTheGrid) {
    for (int i = 0; i < 4; ++i) g.AddItem("row" + std::to_string(i));
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    g.setRow(1);
    g.setCol(0);
    events.clear();
    const QRect cell = g.visualRect(g.model()->index(2, 1));  // grid row 3, column 1
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(g.Col(), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"Leave1", "Enter3", "RowCol", "Sel", "Click"}));
    QTest::keyClick(&g, Qt::Key_Down);
    EXPECT_EQ(g.Row(), 4);
    QTest::keyClick(&g, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(g.Row(), 4);
    EXPECT_EQ(g.RowSel(), 5);
    QTest::keyClick(&g, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(g.Row(), 3);
    // Up from the first data row stays there (the heading row is not entered).
    g.setRow(1);
    QTest::keyClick(&g, Qt::Key_Up);
    EXPECT_EQ(g.Row(), 1);
}

TEST_F(UiFlexGrid, TypingRaisesKeyPressAndEditsNothingByItself) {
    std::vector<int> keys;
    g.KeyPress = [&](int& k) {
        keys.push_back(k);
        if (k == 'x') k = 0;
    };
    g.setRow(1);
    g.setCol(0);
    QTest::keyClicks(&g, "ab");
    QTest::keyClick(&g, Qt::Key_Return);
    QTest::keyClick(&g, Qt::Key_Backspace);
    EXPECT_EQ(keys, (std::vector<int>{'a', 'b', 13, 8}));
    EXPECT_EQ(g.Text(), "");
}

// What KeyPress sees for each key and chord: only characters, Enter and Backspace. A paste
// raises KeyPress for each character of the clipboard's first line (control characters and
// characters without a code page 932 code left out); nothing reaches KeyPress otherwise.
TEST_F(UiFlexGrid, KeyPressSeesCharactersEnterBackspaceAndPastedCharactersOnly) {
    struct Case {
        ravo::test::KeyChord chord;
        std::vector<int> seen;
    };
    const QString ctrlV(QChar(22));
    const std::vector<Case> cases = {
        {{"letter", Qt::Key_A, Qt::NoModifier, "a", nullptr}, {'a'}},
        {{"Ctrl+A", Qt::Key_A, Qt::ControlModifier, QString(QChar(1)), nullptr}, {}},
        {{"Ctrl+P", Qt::Key_P, Qt::ControlModifier, QString(QChar(16)), nullptr}, {}},
        {{"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, QString(QChar(26)), nullptr}, {}},
        {{"Tab", Qt::Key_Tab, Qt::NoModifier, "\t", nullptr}, {}},
        {{"Escape", Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)), nullptr}, {}},
        {{"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, "\n", nullptr}, {}},
        {{"Enter", Qt::Key_Return, Qt::NoModifier, "\r", nullptr}, {13}},
        {{"Backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", nullptr}, {8}},
        {{"Delete", Qt::Key_Delete, Qt::NoModifier, QString(QChar(127)), nullptr}, {}},
        {{"Ctrl+V number", Qt::Key_V, Qt::ControlModifier, ctrlV, "12"}, {'1', '2'}},
        {{"Ctrl+V first line only", Qt::Key_V, Qt::ControlModifier, ctrlV, "3.5\r\n9"}, {'3', '.', '5'}},
        {{"Ctrl+V first field, control characters left out", Qt::Key_V, Qt::ControlModifier, ctrlV, "\x10" "4\t5\x1b"}, {'4'}},
        {{"Ctrl+V full width", Qt::Key_V, Qt::ControlModifier, ctrlV, "あ"}, {-32096}},
        {{"Ctrl+V empty", Qt::Key_V, Qt::ControlModifier, ctrlV, ""}, {}},
        {{"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier, {}, "7"}, {'7'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chord.name);
        std::vector<int> seen;
        g.KeyPress = [&](int& k) { seen.push_back(k); };
        g.setRow(1);
        g.setCol(0);
        ravo::test::sendChord(&g, c.chord);
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(g.Text(), "");  // the grid itself edits nothing
    }
}

TEST_F(UiFlexGrid, AlignmentsAndTopRow) {
    g.setColAlignment(0, flexAlignRightCenter);
    g.setFixedAlignment(0, flexAlignLeftBottom);
    g.setTextMatrix(1, 0, "x");
    EXPECT_EQ(g.ColAlignment(0), flexAlignRightCenter);
    EXPECT_EQ(g.FixedAlignment(0), flexAlignLeftBottom);
    EXPECT_EQ(g.model()->index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(g.model()->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignLeft | Qt::AlignBottom);
    // General alignment: numbers right, text left.
    g.setTextMatrix(1, 1, "12.5");
    g.setTextMatrix(1, 2, "abc");
    EXPECT_EQ(g.model()->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(g.model()->index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);
    g.setRows(60);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    g.setTopRow(20);
    EXPECT_EQ(g.TopRow(), 20);
    g.setTopRow(1);
    EXPECT_EQ(g.TopRow(), 1);
}

namespace {

// What a grid shows and answers, through its own properties and through its view.
std::vector<std::string> gridState(FlexGrid& g) {
    std::vector<std::string> s;
    auto add = [&](const std::string& name, const auto& value) {
        std::ostringstream o;
        o << name << '=' << value;
        s.push_back(o.str());
    };
    add("Rows", g.Rows());
    add("Cols", g.Cols());
    add("FixedRows", g.FixedRows());
    add("FixedCols", g.FixedCols());
    add("Row", g.Row());
    add("Col", g.Col());
    add("RowSel", g.RowSel());
    add("ColSel", g.ColSel());
    add("TopRow", g.TopRow());
    add("LeftCol", g.LeftCol());
    add("CellLeft", g.CellLeft());
    add("CellTop", g.CellTop());
    add("CellWidth", g.CellWidth());
    add("CellHeight", g.CellHeight());
    add("CellAlignment", g.CellAlignment());
    for (int r = 0; r < g.Rows(); ++r) {
        add("RowHeight" + std::to_string(r), g.RowHeight(r));
        for (int c = 0; c < g.Cols(); ++c) add("Text" + std::to_string(r) + "," + std::to_string(c), g.TextMatrix(r, c));
    }
    for (int c = 0; c < g.Cols(); ++c) {
        add("ColWidth" + std::to_string(c), g.ColWidth(c));
        add("ColAlignment" + std::to_string(c), g.ColAlignment(c));
    }
    const QAbstractItemModel* m = g.model();
    add("view rows", m->rowCount());
    add("view columns", m->columnCount());
    add("heading row shown", g.horizontalHeader()->isVisible());
    add("heading column shown", g.verticalHeader()->isVisible());
    add("heading row height", g.horizontalHeader()->height());
    add("heading column width", g.verticalHeader()->width());
    for (int mc = 0; mc < m->columnCount(); ++mc) {
        add("view width" + std::to_string(mc), g.columnWidth(mc));
        add("view hidden" + std::to_string(mc), g.isColumnHidden(mc));
        add("view heading" + std::to_string(mc), m->headerData(mc, Qt::Horizontal).toString().toStdString());
    }
    for (int mr = 0; mr < m->rowCount(); ++mr) {
        add("view height" + std::to_string(mr), g.rowHeight(mr));
        add("view side heading" + std::to_string(mr), m->headerData(mr, Qt::Vertical).toString().toStdString());
        for (int mc = 0; mc < m->columnCount(); ++mc)
            add("view cell" + std::to_string(mr) + "," + std::to_string(mc), m->index(mr, mc).data().toString().toStdString());
    }
    const QModelIndex current = g.selectionModel()->currentIndex();
    add("view current", std::to_string(current.row()) + "," + std::to_string(current.column()));
    add("view selected", g.selectionModel()->selectedIndexes().size());
    return s;
}

}  // namespace

// A grid sets its view up only when it is first shown or looked at: whatever is done to it
// before (shapes, widths, heights, texts, rows added and removed), it answers and shows
// exactly as a grid whose view was set up from the start.
TEST(UiFlexGridView, SameWhetherSetUpAtOnceOrWhenShown) {
    struct Case {
        const char* name;
        std::function<void(FlexGrid&)> use;
    };
    const std::vector<Case> cases = {
        {"untouched", [](FlexGrid&) {}},
        {"reshaped with headings and widths",
         [](FlexGrid& g) {
             g.setFixedRows(0);
             g.setFixedCols(0);
             g.setRows(1);
             g.setRows(2);
             g.setFixedRows(1);
             g.setCols(1);
             g.setCols(41);
             g.setRows(12);
             g.setTextMatrix(0, 0, "行");
             g.setColWidth(0, 567);
             for (int c = 1; c < 41; ++c) {
                 g.setTextMatrix(0, c, std::to_string(c));
                 g.setColWidth(c, c % 7 == 0 ? 0 : 283.5);
                 g.widenColumnFor(c, std::to_string(c));
             }
             g.setRow(3);
             g.setCol(5);
         }},
        {"heading column, heights and alignments",
         [](FlexGrid& g) {
             g.setCols(6);
             g.setRows(5);
             g.setFixedCols(1);
             g.setColWidth(0, 1200);
             g.setColWidth(-1, 800);
             g.setColWidth(3, 0);
             g.setRowHeight(0, 480);
             g.setRowHeight(2, 600);
             g.setColAlignment(2, flexAlignCenterCenter);
             g.setFixedAlignment(1, flexAlignRightCenter);
             g.setTextMatrix(1, 0, "中数(1):2024");
             g.setTextMatrix(2, 4, "12.5");
             g.setRow(2);
             g.setCol(4);
             g.setCellAlignment(flexAlignLeftTop);
         }},
        {"rows added, removed and a heading row inserted",
         [](FlexGrid& g) {
             g.setCols(4);
             g.AddItem("a\tb\tc\td");
             g.AddItem("e\tf", 1);
             g.AddItem("h0\th1\th2\th3", 0);
             g.RemoveItem(2);
             g.setRows(9);
             g.setRowHeight(-1, 300);
             g.setRow(8);
             g.setColSel(3);
         }},
        {"filled with Redraw off, rows fewer at the end",
         [](FlexGrid& g) {
             g.setRedraw(false);
             g.setCols(8);
             g.setRows(40);
             for (int r = 1; r < 40; ++r) g.setTextMatrix(r, 1, std::to_string(r * 3));
             g.setColWidth(2, 0);
             g.setRows(25);
             g.setRow(20);
             g.setRedraw(true);
         }},
        {"cleared, selection filled",
         [](FlexGrid& g) {
             g.setCols(5);
             g.setRows(6);
             g.setFillStyle(flexFillRepeat);
             g.setRow(2);
             g.setCol(1);
             g.setRowSel(4);
             g.setColSel(3);
             g.setText("x");
             g.Clear();
             g.setTextMatrix(5, 4, "y");
             g.setHighLight(flexHighlightNever);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Looked at as soon as it is built (its view set up at once), then used, then shown;
        // used, then shown.
        FlexGrid atOnce, whenShown;
        ASSERT_NE(atOnce.model(), nullptr);
        for (FlexGrid* g : {&atOnce, &whenShown}) {
            g->resize(420, 260);
            c.use(*g);
        }
        EXPECT_EQ(whenShown.Rows(), atOnce.Rows());
        EXPECT_EQ(whenShown.ColWidth(whenShown.Cols() - 1), atOnce.ColWidth(atOnce.Cols() - 1));
        for (FlexGrid* g : {&atOnce, &whenShown}) g->show();
        QApplication::processEvents();
        // Drawn as they stand, before anything more is asked of them.
        EXPECT_TRUE(whenShown.grab().toImage() == atOnce.grab().toImage());
        EXPECT_EQ(gridState(whenShown), gridState(atOnce));
    }
}

namespace {

// How a grid of many rows and columns stands, shown, as a change begins.
enum class Start { Blank, Headed, Scrolled };

// Blank: empty headings, not scrolled, the first cell current (as a window's grid first
// shows). Headed: with headings. Scrolled: with headings, scrolled to its far corner with a
// cell there current.
void showFilled(FlexGrid& g, Start start) {
    g.resize(420, 260);
    g.setCols(30);
    g.setRows(60);
    for (int r = 1; r < 60; r += 7) g.setTextMatrix(r, 1 + r % 28, std::to_string(r));
    if (start != Start::Blank) {
        for (int r = 0; r < 60; ++r) g.setTextMatrix(r, 0, std::to_string(r));
        for (int c = 1; c < 30; ++c) g.setTextMatrix(0, c, "C" + std::to_string(c));
    }
    g.show();
    QApplication::processEvents();
    if (start == Start::Scrolled) {
        g.setRow(55);
        g.setCol(27);
        g.setTopRow(50);
        g.setLeftCol(25);
    }
    QApplication::processEvents();
}

// The empty grid of the export window: a heading row numbering 100 character columns.
void resetToCharacterGrid(FlexGrid& g) {
    g.setFixedRows(0);
    g.setFixedCols(0);
    g.setRows(1);
    g.setRows(2);
    g.setFixedRows(1);
    g.Clear();
    g.setCols(1);
    g.setCols(101);
    g.setRows(20);
    g.setTextMatrix(0, 0, "行");
    g.setColWidth(0, 567);
    for (int c = 1; c <= 100; ++c) {
        g.setTextMatrix(0, c, std::to_string(c));
        g.setColWidth(c, 283.5);
        g.widenColumnFor(c, std::to_string(c));
    }
    g.setRow(1);
    g.setCol(0);
}

}  // namespace

// Changes of shape made to a grid already shown may reach its view once, before it is next
// painted or looked at; the grid then answers, shows, scrolls and selects exactly as one
// whose view follows each step at once.
TEST(UiFlexGridView, SameWhetherReshapedAtOnceOrBeforeTheNextPaint) {
    struct Case {
        const char* name;
        std::function<void(FlexGrid&)> use;
    };
    const std::vector<Case> cases = {
        {"emptied to the export window's grid", [](FlexGrid& g) { resetToCharacterGrid(g); }},
        {"emptied with Redraw off, filled, Redraw on",
         [](FlexGrid& g) {
             g.setRedraw(false);
             resetToCharacterGrid(g);
             for (int r = 1; r < 30; ++r) {
                 if (r >= g.Rows()) g.setRows(r + 1);
                 g.setTextMatrix(r, 0, std::to_string(r));
                 g.setTextMatrix(r, r % 100 + 1, "x");
             }
             g.setCols(121);
             g.setRedraw(true);
         }},
        {"reshaped with Redraw left off, looked at between",
         [](FlexGrid& g) {
             g.setRedraw(false);
             g.setFixedCols(0);
             g.setCols(12);
             (void)g.TopRow();
             g.setRows(8);
         }},
        {"a far cell chosen in the change",
         [](FlexGrid& g) {
             g.setCols(20);
             g.setRow(50);
             g.setCol(15);
             g.setRows(55);
         }},
        {"a heading of five lines written in the change",
         [](FlexGrid& g) {
             g.setRow(11);
             g.setFixedCols(0);
             g.setTextMatrix(0, 3, "a\nb\nc\nd\ne");
             g.setFixedCols(1);
         }},
        {"shrunk below where it is scrolled",
         [](FlexGrid& g) {
             g.setCols(4);
             g.setRows(6);
             g.setFixedCols(0);
         }},
        {"grown, then scrolled and a cell chosen",
         [](FlexGrid& g) {
             g.setCols(50);
             g.setRows(90);
             g.setFixedRows(2);
             g.setTopRow(80);
             g.setLeftCol(45);
             g.setRow(85);
             g.setCol(47);
         }},
        {"heading column dropped and given back, a range selected",
         [](FlexGrid& g) {
             g.setFixedCols(0);
             g.setColWidth(3, 0);
             g.setFixedCols(1);
             g.setRow(10);
             g.setCol(4);
             g.setRowSel(14);
             g.setColSel(8);
         }},
        {"heading row inserted and removed",
         [](FlexGrid& g) {
             g.AddItem("h\ti", 0);
             g.RemoveItem(0);
             g.setRowHeight(0, 480);
             g.setFixedRows(0);
         }},
        {"reshaped while hidden, shown again",
         [](FlexGrid& g) {
             g.hide();
             resetToCharacterGrid(g);
             g.setRow(15);
             g.setCol(90);
             g.show();
         }},
        {"columns widened past the current cell, then reshaped",
         [](FlexGrid& g) {
             g.setRows(40);
             for (int c = 0; c < 4; ++c) g.setColWidth(c, 4000);
             g.setCols(20);
             g.setFixedCols(0);
             g.setRows(30);
         }},
        {"columns widened past the current cell after the last step",
         [](FlexGrid& g) {
             g.setRow(2);
             g.setCol(2);
             g.setCols(12);
             g.setRows(10);
             for (int c = 1; c < 12; ++c) g.setColWidth(c, 7000);
             for (int r = 1; r < 10; ++r) g.setRowHeight(r, 4000);
         }},
        {"rows added and removed, headings written",
         [](FlexGrid& g) {
             g.setCols(8);
             g.AddItem("a\tb\tc");
             g.RemoveItem(3);
             g.setFixedCols(0);
             g.setTextMatrix(0, 2, "見出し");
             g.setTextMatrix(4, 0, "12345678");
             g.setFixedCols(1);
         }},
    };
    for (const Case& c : cases) {
        for (const Start start : {Start::Blank, Start::Headed, Start::Scrolled}) {
            SCOPED_TRACE(std::string(c.name) + (start == Start::Blank    ? ", blank"
                                                : start == Start::Headed ? ", headed"
                                                                         : ", scrolled"));
            FlexGrid atOnce, deferred;
            atOnce.setWaitsForTests(false);
            for (FlexGrid* g : {&atOnce, &deferred}) {
                showFilled(*g, start);
                c.use(*g);
            }
            QApplication::processEvents();
            // Drawn as they stand, before anything more is asked of them (a grid left with
            // Redraw off draws nothing of its own).
            if (atOnce.Redraw()) {
                EXPECT_TRUE(deferred.grab().toImage() == atOnce.grab().toImage());
            }
            EXPECT_EQ(deferred.verticalScrollBar()->value(), atOnce.verticalScrollBar()->value());
            EXPECT_EQ(deferred.horizontalScrollBar()->value(), atOnce.horizontalScrollBar()->value());
            EXPECT_EQ(deferred.verticalScrollBar()->maximum(), atOnce.verticalScrollBar()->maximum());
            EXPECT_EQ(deferred.horizontalScrollBar()->maximum(), atOnce.horizontalScrollBar()->maximum());
            EXPECT_EQ(gridState(deferred), gridState(atOnce));
        }
    }
}

// A change of shape in several steps on a grid as it first shows resets its view once.
TEST(UiFlexGridView, ReshapeOfManyStepsResetsTheShownViewOnce) {
    FlexGrid g;
    g.resize(420, 260);
    g.show();
    QApplication::processEvents();
    int resets = 0;
    QObject::connect(g.model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    resetToCharacterGrid(g);
    QApplication::processEvents();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(g.model()->columnCount(), 101);
    EXPECT_EQ(g.horizontalHeader()->count(), 101);
    // A grid closed in the middle of a change goes without rebuilding its view.
    auto closed = std::make_unique<FlexGrid>();
    closed->resize(420, 260);
    closed->show();
    QApplication::processEvents();
    closed->setCols(40);
    closed.reset();
    QApplication::processEvents();
}
