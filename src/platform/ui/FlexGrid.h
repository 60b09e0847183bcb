#pragma once
// A grid of text cells addressed like the original flex grid: rows and columns count
// from 0 including the fixed (heading) rows and columns, so row 0 is the heading row
// when FixedRows is 1. The first fixed row and column are drawn as the view's headers
// and stay in place while the rest scrolls. The grid has no in-place editor: typing
// raises KeyPress on the grid, and the form decides what a key does to a cell. Paste
// (Ctrl+V) raises KeyPress for each character of the clipboard's first field (up to a Tab or
// line break); chords, Tab and Escape raise none. In a number column full-width digits,
// signs and points arrive as their half-width characters.

#include "Controls.h"

#include <QTableView>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ui {

enum FlexAlignmentConstants : int {
    flexAlignLeftTop = 0,
    flexAlignLeftCenter = 1,
    flexAlignLeftBottom = 2,
    flexAlignCenterTop = 3,
    flexAlignCenterCenter = 4,
    flexAlignCenterBottom = 5,
    flexAlignRightTop = 6,
    flexAlignRightCenter = 7,
    flexAlignRightBottom = 8,
    flexAlignGeneral = 9,  // text left, numbers right, vertically centred
};
enum FlexFillStyleConstants : int { flexFillSingle = 0, flexFillRepeat = 1 };
enum FlexSelectionModeConstants : int { flexSelectionFree = 0, flexSelectionByRow = 1, flexSelectionByColumn = 2 };
enum FlexHighLightConstants : int { flexHighlightNever = 0, flexHighlightAlways = 1, flexHighlightWithFocus = 2 };

class FlexGridModel;

class FlexGrid : public Control<QTableView> {
public:
    explicit FlexGrid(QWidget* parent = nullptr);
    ~FlexGrid() override;

    // Events. Code that moves the current cell raises LeaveCell, EnterCell, RowColChange;
    // a changed selection raises SelChange. A mouse click raises MouseDown, the cell
    // events, MouseUp and Click.
    std::function<void()> Click;
    std::function<void()> DblClick;
    std::function<void()> RowColChange;
    std::function<void()> EnterCell;
    std::function<void()> LeaveCell;
    std::function<void()> SelChange;
    std::function<void()> Scroll;
    std::function<void(int Button, int Shift, double X, double Y)> MouseDown;
    std::function<void(int Button, int Shift, double X, double Y)> MouseUp;

    int Rows() const { return static_cast<int>(rows_.size()); }
    void setRows(int n);
    int Cols() const { return cols_; }
    void setCols(int n);
    int FixedRows() const { return fixedRows_; }
    void setFixedRows(int n);
    int FixedCols() const { return fixedCols_; }
    void setFixedCols(int n);

    int Row() const { return row_; }
    void setRow(int r);
    int Col() const { return col_; }
    void setCol(int c);
    int RowSel() const { return rowSel_; }
    void setRowSel(int r);
    int ColSel() const { return colSel_; }
    void setColSel(int c);
    int TopRow() const;
    void setTopRow(int r);
    int LeftCol() const;
    void setLeftCol(int c);
    int MouseRow() const { return mouseRow_; }
    int MouseCol() const { return mouseCol_; }

    // The current cell's text; with FillStyle repeat, setting it fills the selection.
    std::string Text() const;
    void setText(const std::string& s);
    std::string TextMatrix(int r, int c) const;
    void setTextMatrix(int r, int c, const std::string& s);
    // Inserts a row (at the end when index is -1) whose cells are the Tab-separated parts.
    void AddItem(const std::string& item, int index = -1);
    // Removes a row; removing the last non-fixed row raises error 30015.
    void RemoveItem(int index);
    // Empties every cell; the shape stays.
    void Clear();

    // Widths and heights in twips; a width of 0 hides the column, -1 the default.
    int ColWidth(int c) const;
    void setColWidth(int c, double twips);
    int RowHeight(int r) const;
    void setRowHeight(int r, double twips);
    // Widens column c, when it is narrower, so that a cell shows `text` whole in the grid's
    // font (its widest value: a full date, a number of the most digits it takes).
    void widenColumnFor(int c, const std::string& text);
    int ColAlignment(int c) const;
    void setColAlignment(int c, int a);
    int FixedAlignment(int c) const;
    void setFixedAlignment(int c, int a);
    // The columns that hold numbers: a full-width digit, sign or point typed or pasted into a
    // cell of one reaches KeyPress as its half-width character.
    void setNumberCols(std::vector<int> cols) { numberCols_ = std::move(cols); }
    const std::vector<int>& NumberCols() const { return numberCols_; }
    bool NumberCol(int c) const;
    bool entersNumber() const override { return NumberCol(col_); }
    // Alignment of the current cell (of the selection with FillStyle repeat).
    int CellAlignment() const;
    void setCellAlignment(int a);
    // Position and size of the current cell in twips, relative to the grid.
    int CellLeft() const;
    int CellTop() const;
    int CellWidth() const;
    int CellHeight() const;

    int FillStyle() const { return fillStyle_; }
    void setFillStyle(int f) { fillStyle_ = f; }
    int SelectionMode() const { return selectionMode_; }
    void setSelectionMode(int m) { selectionMode_ = m; }
    int HighLight() const { return highLight_; }
    void setHighLight(int h);
    bool Redraw() const { return redraw_; }
    void setRedraw(bool on);
    // Properties that only change the look.
    void setFocusRect(int) {}
    void setAllowUserResizing(int) {}
    void setScrollBars(int) {}
    void setGridLines(int) {}
    void setWordWrap(bool) {}

    // Whether the view's cell shows nothing at all: empty, of no colour of its own.
    bool cellBare(const QModelIndex& viewIndex) const;

    // The view's own parts. The grid keeps its cells itself and sets its view up only as it
    // is first shown or first asked about the view, so a grid built on a page not shown
    // costs the window's start nothing; these see the view as it would have been all along.
    QAbstractItemModel* model() const;
    QItemSelectionModel* selectionModel() const;
    QHeaderView* horizontalHeader() const;
    QHeaderView* verticalHeader() const;
    int columnWidth(int column) const;
    int rowHeight(int row) const;
    bool isColumnHidden(int column) const;
    // Off: a change of shape reaches a shown view at each step, never waiting (tests compare).
    void setWaitsForTests(bool on) { waits_ = on; }

protected:
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    friend class FlexGridModel;
    int headerRows() const { return fixedRows_ > 0 ? 1 : 0; }
    int headerCols() const { return fixedCols_ > 0 ? 1 : 0; }
    void checkRow(int r, long err) const;
    void checkCol(int c, long err) const;
    // Rebuilds the view after a change of shape, or marks it to be rebuilt once, as the grid
    // is next shown, painted, laid out or looked at: before it is set up, and while a shown
    // view waits for the rest of a change of shape made of several steps.
    void rebuild();
    // A wait: begins with the view as it stands; ends with the view rebuilt.
    void beginWait();
    void endWait();
    // Whether showing the cell r, c (as the view does after each step of a change) would leave
    // a waiting view unscrolled, as it stands: the wait may go on. hr and hc: heading row and
    // column (0 or 1), cols: columns, as they are (or are about to be).
    bool syncLeavesViewInPlace(int r, int c, int hr, int hc, int cols) const;
    // Sets the view up and rebuilds it if it does not show the cells as they are.
    void ensureView() const;
    void setUpView();
    void rebuildView();
    void applyWidths();
    // One data column's width (or its hiding) in the view.
    void applyWidth(int c);
    void cellChanged(int r, int c);
    void moveTo(int r, int c, bool extend);
    void syncView();
    // Grid cell under a point of the viewport (false outside the cells).
    bool cellAt(const QPoint& viewportPos, int& r, int& c) const;
    void navigate(QKeyEvent* e);
    int alignmentOf(int r, int c) const;

    struct Cell {
        QString text;
        int align = -1;  // -1: the column's
    };
    struct GridRow {
        std::vector<Cell> cells;
        int height = -1;  // twips, -1 default
    };

    FlexGridModel* model_;
    std::vector<GridRow> rows_;
    int cols_ = 2;
    int fixedRows_ = 1;
    int fixedCols_ = 1;
    int row_ = 1;
    int col_ = 1;
    int rowSel_ = 1;
    int colSel_ = 1;
    int mouseRow_ = 0;
    int mouseCol_ = 0;
    int fillStyle_ = flexFillSingle;
    int selectionMode_ = flexSelectionFree;
    int highLight_ = flexHighlightAlways;
    bool redraw_ = true;
    bool dragging_ = false;
    bool viewReady_ = false;  // the view's model, delegate and headers are set up
    bool viewStale_ = true;   // the view does not show the grid's shape (always so before it is set up)
    bool waits_ = true;       // a shown view may wait for the rest of a change of shape
    bool waiting_ = false;    // a shown view waits to be rebuilt (viewStale_ with it)
    bool headingSizesKept_ = true;    // no heading's height or width set in the wait
    bool headingsUntold_ = false;     // the headers may not have been told of headings written
    bool acrossShownAtWait_ = false;  // the heading row, and the heading column, shown as the wait began
    bool downShownAtWait_ = false;
    QSize waitRoom_;                  // the room the cells surely have in the view
    int defaultRowHeight_ = 240;  // twips
    std::vector<int> colWidth_;      // twips, -1 default
    std::vector<int> colAlign_;      // flexAlign*, default general
    std::vector<int> fixedAlign_;    // -1: as the column
    std::vector<int> numberCols_;
};

}  // namespace ui
