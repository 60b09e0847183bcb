#pragma once
// The spreadsheet application that the report forms drive: application, workbooks opened
// from the JSON templates, worksheets with cells (values, number formats, fonts, alignment,
// borders), merged areas, row heights and column widths, shapes (pictures, text boxes and,
// later, charts) anchored in cells, page set-up and page breaks. Values follow the
// application's rules: a text written into a cell that reads as a number or a date becomes
// one, so the number format set earlier shows it.
//
// Distances are in points; column widths are in characters of the standard font as the
// application counts them (ColumnWidth), row heights in points (RowHeight).
//
// Failures raise vb::Error with the application's error number 1004 and its message.

#include "sheet/PackedValue.h"
#include "vb/Variant.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sheet {

// Constants of the application's object model.
enum : int {
    // HorizontalAlignment
    xlGeneral = 1,
    xlLeft = -4131,
    xlCenter = -4108,
    xlRight = -4152,
    xlCenterAcrossSelection = 7,
    xlDistributed = -4117,
    xlJustify = -4130,
    // Orientation of a cell's text (or degrees from -90 to 90)
    xlHorizontal = -4128,
    xlVertical = -4166,  // characters stacked one below the other
    xlUpward = -4171,    // turned 90 degrees, read from the bottom
    xlDownward = -4170,  // turned -90 degrees, read from the top
    // VerticalAlignment
    xlTop = -4160,
    xlBottom = -4107,
    // Borders index
    xlDiagonalDown = 5,
    xlDiagonalUp = 6,
    xlEdgeLeft = 7,
    xlEdgeTop = 8,
    xlEdgeBottom = 9,
    xlEdgeRight = 10,
    xlInsideVertical = 11,
    xlInsideHorizontal = 12,
    // LineStyle
    xlContinuous = 1,
    xlDash = -4115,
    xlDot = -4118,
    xlDouble = -4119,
    xlDashDot = 4,
    xlDashDotDot = 5,
    xlLineStyleNone = -4142,
    // Weight
    xlHairline = 1,
    xlThin = 2,
    xlMedium = -4138,
    xlThick = 4,
    // ColorIndex
    xlColorIndexAutomatic = -4105,
    // PageSetup
    xlPortrait = 1,
    xlLandscape = 2,
    xlPaperA3 = 8,
    xlPaperA4 = 9,
    xlPaperA5 = 11,
    xlPaperB4 = 12,
    xlPaperB5 = 13,
    xlPaperLetter = 1,
    // WindowState
    xlNormal = -4143,
    xlMinimized = -4140,
    xlMaximized = -4137,
    // PictureFormat.ColorType
    msoPictureAutomatic = 1,
    msoPictureGrayscale = 2,
    msoPictureBlackAndWhite = 3,
    msoPictureWatermark = 4,
};

// Error number the application raises for a failed method or property.
constexpr long kAppError = 1004;

struct Font {
    std::string name = "ＭＳ Ｐゴシック";
    double size = 11;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int colorIndex = xlColorIndexAutomatic;
    bool operator==(const Font&) const = default;
};

struct Border {
    int lineStyle = xlLineStyleNone;
    int weight = xlThin;
    int colorIndex = xlColorIndexAutomatic;
    bool visible() const { return lineStyle != xlLineStyleNone; }
    bool operator==(const Border&) const = default;
};

// Everything of a cell but its value. Cells hold it through internStyle, so that the cells of
// one look share one copy (a report of thousands of pages has a few dozen looks).
struct Style {
    std::string numberFormat = "General";
    int horizontalAlignment = xlGeneral;
    int verticalAlignment = xlBottom;
    bool wrapText = false;
    bool shrinkToFit = false;
    // The cell holds an identifier (a benchmark's display number, an instrument's number): the
    // renderer never shortens it, so that two different ones never print alike (below).
    bool identifier = false;
    int orientation = xlHorizontal;  // xlHorizontal, xlVertical, xlUpward, xlDownward or degrees
    Font font;
    // left, top, bottom, right, diagonal down, diagonal up
    Border left, top, bottom, right, diagonalDown, diagonalUp;
    int interiorColorIndex = xlColorIndexAutomatic;  // automatic: no fill
    bool operator==(const Style&) const = default;
};

// The one shared copy of a style; equal styles give the same pointer. The copies live as long
// as the process (distinct looks are few), so a cell copied into another sheet or workbook
// keeps its style whatever happens to the sheet it came from.
const Style* internStyle(const Style& style);

struct Cell {
    vb::Variant value;            // Empty, number, date, text or boolean
    const Style* style = nullptr;  // from internStyle; nullptr: the sheet's standard style
};

// A cell of a sheet as cell() reads it: its value (Empty when it holds none) and its style
// (nullptr: the sheet's standard style).
struct CellView {
    vb::Variant value;
    const Style* style;
};

class Worksheet;

// The value of a cell to write (cellRef(r, c).value = ...); an Empty value leaves the cell
// without one.
struct CellSlot {
    struct Value {
        Worksheet& sheet;
        int row, column;
        Value& operator=(const vb::Variant& v);
    } value;
};

// A rectangle of cells, 1-based and inclusive.
struct Area {
    int row1 = 1, col1 = 1, row2 = 1, col2 = 1;
    bool contains(int r, int c) const { return r >= row1 && r <= row2 && c >= col1 && c <= col2; }
    bool intersects(const Area& o) const {
        return row1 <= o.row2 && o.row1 <= row2 && col1 <= o.col2 && o.col1 <= col2;
    }
    bool operator==(const Area&) const = default;
};

// Reads an address of the application's A1 notation: "B7", "A1:C3", "$A$1:$C$3", rows
// "1:60" or "5", columns "C:E". Raises 1004 when the text is no address.
Area parseAddress(const std::string& address);
// "A", "B", ..., "Z", "AA", ... for 1, 2, ...
std::string columnLetters(int column);
// "C7" for row 7, column 3.
std::string cellAddress(int row, int column);

class Chart;  // sheet/Chart.h

// The chart of a chart object; copying a shape copies its chart, so a pasted row block or a
// copied sheet gets charts of its own.
class ChartHandle {
public:
    ChartHandle();
    ~ChartHandle();
    ChartHandle(const ChartHandle& o);
    ChartHandle& operator=(const ChartHandle& o);
    ChartHandle(ChartHandle&&) noexcept;
    ChartHandle& operator=(ChartHandle&&) noexcept;
    static ChartHandle make();
    Chart* get() const { return p_.get(); }
    Chart& operator*() const { return *p_; }
    Chart* operator->() const { return p_.get(); }
    explicit operator bool() const { return p_ != nullptr; }

private:
    std::unique_ptr<Chart> p_;
};

// A drawing object anchored in a cell: a picture, a text box or an embedded chart.
struct Shape {
    enum class Kind { Picture, TextBox, Chart };
    Kind kind = Kind::Picture;
    std::string name;        // "Picture 1", "Text Box 2", "Chart 3"
    int row = 1, col = 1;    // top-left anchor cell
    double dx = 0, dy = 0;   // offset from the anchor cell's top-left corner (pt)
    double width = 0, height = 0;  // pt
    double originalWidth = 0, originalHeight = 0;  // size when inserted (pt)
    // Picture
    QImage image;
    double brightness = 0.5;            // 0 to 1; 0.5 leaves the picture as it is
    int colorType = msoPictureAutomatic;
    // Text box: Line.Visible (border) and Fill.Visible (fill); a box with neither shows only
    // its text, so a caption laid over a chart hides nothing of it.
    std::string text;
    Font font;
    bool border = true;
    bool fill = true;
    // Chart object: its chart (ChartObject.Chart).
    ChartHandle chart;

    // ScaleWidth / ScaleHeight with the top-left corner fixed: by a factor of the present
    // size, or of the size when inserted.
    void scaleWidth(double factor, bool relativeToOriginal = false);
    void scaleHeight(double factor, bool relativeToOriginal = false);
    // IncrementLeft / IncrementTop: moves the shape by points; it stays anchored in its cell,
    // so a row-block copy carries it with the same offset.
    void incrementLeft(double points) { dx += points; }
    void incrementTop(double points) { dy += points; }
};

struct PageSetup {
    int orientation = xlPortrait;
    int paperSize = xlPaperA4;
    // Margins in points.
    double leftMargin = 54, rightMargin = 54, topMargin = 72, bottomMargin = 72;
    double headerMargin = 36, footerMargin = 36;
    bool centerHorizontally = false;
    bool centerVertically = false;
    int zoom = 100;  // percent
    std::string centerFooter;  // "&P" is the page number, "&N" the number of pages
    bool operator==(const PageSetup&) const = default;
};

// Paper size in points (width, height as held upright) of a paper code; A4 for unknown codes.
std::pair<double, double> paperPoints(int paperSize);

class Workbook;
class Application;
class Range;

class Worksheet {
public:
    Worksheet(Workbook* book, std::string name);

    const std::string& Name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    Workbook* Parent() const { return book_; }

    Range range(const std::string& address);
    Range cells(int row, int column);
    Range rows(int first, int last);

    void Activate();
    void Select();
    // Copies the sheet into a new workbook, which becomes the active workbook.
    Worksheet& Copy();

    // Cell access (1-based). cell() gives nothing for a cell that holds neither a value nor a
    // style of its own.
    std::optional<CellView> cell(int row, int column) const;
    CellSlot cellRef(int row, int column);
    const Style& styleAt(int row, int column) const;
    void setStyle(int row, int column, const Style& style);
    // Whether a cell holds a value, and its own style (nullptr: the standard one), without
    // reading the value out.
    bool holdsValue(int row, int column) const;
    const Style* ownStyle(int row, int column) const;
    // Makes room for `count` more values in a row: a row written cell by cell then takes its
    // memory once (a report writing thousands of rows a few cells at a time otherwise grows
    // each row's list again and again).
    void reserveValues(int row, int count);

    // Column widths (characters) and row heights (pt).
    double columnWidth(int column) const;
    void setColumnWidth(int column, double width);
    double rowHeight(int row) const;
    void setRowHeight(int row, double height);
    double columnWidthPoints(int column) const;
    double standardWidth = 8.38;
    double standardHeight = 13.5;
    Style standardStyle;

    // Left edge of a column and top edge of a row, in points from the sheet's top-left.
    double columnLeft(int column) const;
    double rowTop(int row) const;

    // Merged areas.
    const std::vector<Area>& merges() const { return merges_; }
    void merge(const Area& a);
    void unmerge(const Area& a);
    // The merged area that holds the cell, if any.
    const Area* mergeAt(int row, int column) const;

    // Shapes in the order they were added (the drawing order). A reference to a shape holds
    // until the next shape is added.
    std::vector<Shape>& shapes() { return shapes_; }
    const std::vector<Shape>& shapes() const { return shapes_; }
    Shape& shape(const std::string& name);  // 1004 when there is none of that name
    // Inserts a picture file at the active cell ("Picture n"); 1004 when it cannot be read.
    Shape& insertPicture(const std::string& path);
    Shape& addTextBox(double left, double top, double width, double height);
    // ChartObjects.Add: an empty line chart ("Chart n") at a position in points; the chart
    // is filled through shape.chart (sheet/Chart.h).
    Shape& addChart(double left, double top, double width, double height);
    // ChartObjects(index), 1-based in the order the charts were added; 1004 when missing.
    Shape& chartObject(int index);
    int chartObjectCount() const;
    // Top-left position of a shape on the sheet, in points.
    double shapeLeft(const Shape& s) const { return columnLeft(s.col) + s.dx; }
    double shapeTop(const Shape& s) const { return rowTop(s.row) + s.dy; }

    PageSetup pageSetup;
    // Manual page breaks: a row before which a new page begins (HPageBreaks) and a column
    // before which one begins (VPageBreaks).
    std::set<int> hPageBreaks;
    std::set<int> vPageBreaks;

    // The last row and column that hold a value, a style other than the standard one, a
    // merged area or a shape (the used range the printed pages cover); 0 when none.
    int lastRow() const;
    int lastColumn() const;

    // Active cell and selection.
    int activeRow = 1, activeCol = 1;
    Area selection{1, 1, 1, 1};

    // Row blocks: copies rows first..last (values, styles, heights, merges, shapes anchored in
    // them) to the rows from `dest`.
    void copyRows(int first, int last, int dest);
    // Pastes what the application's clipboard holds at the selection's top-left cell.
    void Paste();

    // Clears values and styles (Clear) or values only (ClearContents) of an area; Clear also
    // removes merged areas inside it.
    void clear(const Area& a, bool contentsOnly);

private:
    friend class Range;
    friend class Workbook;
    // The styles of a row's cells by column (nullptr: standard), held once for every row that
    // looks alike: the pages a report copies from its template repeat a few dozen rows, and a
    // list of style pointers a row took as much as the cells' values. A list is read-only; a
    // change finds (or makes) the list the row has then. Standard cells at its end are left out.
    class RowStyles {
    public:
        struct Shared;  // the list with its count of rows (Sheet.cpp)
        RowStyles() = default;
        RowStyles(const RowStyles& o);
        RowStyles(RowStyles&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
        RowStyles& operator=(RowStyles o) noexcept {
            std::swap(p_, o.p_);
            return *this;
        }
        ~RowStyles();
        // The list of `styles` ([column - 1]).
        static RowStyles of(std::vector<const Style*> styles);
        const Style* at(int column) const;
        // The last column whose style is not the standard one; 0 when none.
        int size() const;
        // The list with the style of a column replaced.
        RowStyles with(int column, const Style* style) const;
        // The list with the columns col1..col2 standard.
        RowStyles cleared(int col1, int col2) const;

    private:
        explicit RowStyles(const Shared* p) : p_(p) {}
        const Shared* p_ = nullptr;
    };
    // A row: the styles of its cells by column and only the values it holds, by column. The
    // pages a report copies from its template are mostly empty cells with borders: a pointer
    // each, where a whole cell with its value slot took six times as much. The values are
    // packed (PackedValue): a report of thousands of pages holds a million of them.
    struct Row {
        double height = -1;  // < 0: standard height
        RowStyles styles;
        std::vector<PackedValue> values;  // by column, ascending; none Empty
        const Style* style(int column) const { return styles.at(column); }
        void setStyle(int column, const Style* style);
        const PackedValue* value(int column) const;
        // Writes a cell's value; an empty value leaves the cell without one.
        void setValue(int column, const vb::Variant& value);
        void setCell(int column, const Cell& cell);
        void clear(int col1, int col2, bool contentsOnly);
        bool used() const;
        int lastUsedColumn() const;
    };
    Row& rowRef(int row);
    // Writes a cell's value; an empty value leaves the cell without one.
    void setValueAt(int row, int column, const vb::Variant& value);
    friend struct CellSlot::Value;
    Workbook* book_;
    std::string name_;
    std::vector<Row> rows_;
    std::map<int, double> colWidths_;
    std::vector<Area> merges_;
    std::vector<Shape> shapes_;
    int shapeCounter_ = 0;
    // Cached column edges (invalidated by width changes).
    mutable std::vector<double> colLeft_;
    mutable std::vector<double> rowTop_;
    mutable bool rowTopValid_ = false;
    void invalidateRows() { rowTopValid_ = false; }
    // Merged areas by row, rebuilt after a change: the indexes into merges_ of the areas on
    // row r are mergeOnRow_[mergeRowStart_[r]] to mergeOnRow_[mergeRowStart_[r + 1] - 1], in
    // the order of merges_. Two flat lists rather than a list a row: a sheet of thousands of
    // pages has merged areas on most of its rows.
    mutable std::vector<std::uint32_t> mergeRowStart_;
    mutable std::vector<std::uint32_t> mergeOnRow_;
    mutable bool mergeIndexValid_ = false;
    std::string nextShapeName(const char* kind);
    Shape& addAnchored(Shape s, double left, double top);
};

// The clipboard's content: a block of rows or of cells.
struct Clipboard {
    bool holdsRows = false;
    Area area;
    std::vector<std::vector<Cell>> cells;  // [row][col] relative
    std::vector<double> rowHeights;        // row blocks only (< 0 standard)
    std::vector<Area> merges;              // relative to the block's top-left (0-based)
    std::vector<Shape> shapes;             // anchors relative to the block (0-based)
    bool empty() const { return cells.empty(); }
};

// A range of cells, as the application's Range object.
class Range {
public:
    Range(Worksheet* sheet, Area area) : sheet_(sheet), area_(area) {}

    const Area& area() const { return area_; }
    Worksheet& Worksheet_() const { return *sheet_; }
    int Row() const { return area_.row1; }
    int Column() const { return area_.col1; }
    std::string Address() const;

    // Value: setting it writes every cell of the range (a text is read as the application
    // reads an entry); reading gives the top-left cell's value.
    void setValue(const vb::Variant& v);
    vb::Variant Value() const;
    // The shown text of the top-left cell.
    std::string Text() const;

    std::string NumberFormat() const;
    void setNumberFormat(const std::string& f);
    std::string NumberFormatLocal() const;
    void setNumberFormatLocal(const std::string& f);

    void setHorizontalAlignment(int a);
    int HorizontalAlignment() const;
    void setVerticalAlignment(int a);
    int VerticalAlignment() const;
    void setWrapText(bool w);
    void setShrinkToFit(bool s);
    bool ShrinkToFit() const;
    // Marks the cells as holding identifiers: a text that does not fit its cell whole even at the
    // least legible size is drawn smaller still, never shortened with "…" nor shown as "#" signs
    // (two different identifiers would print alike).
    void setIdentifier(bool identifier);
    // xlHorizontal, xlVertical, xlUpward, xlDownward or degrees from -90 to 90; 1004 otherwise.
    void setOrientation(int o);
    int Orientation() const;
    void setFont(const std::function<void(Font&)>& change);
    Font font() const;
    void setInteriorColorIndex(int c);

    // Borders(index): sets the line style, weight and colour of one edge kind of the
    // range (the outer edges, the inside lines or the diagonals). Borders() without an
    // index sets every edge of every cell.
    // The setter keeps its own copy of the range, so it may outlive a temporary Range.
    struct BorderSetter;
    BorderSetter Borders(int index = 0) const;
    Border border(int index) const;  // of the top-left cell

    void Merge();
    void UnMerge();
    bool MergeCells() const;
    void Clear();
    void ClearContents();
    void Select();
    void Activate();
    void Copy();
    void setRowHeight(double h);
    void setColumnWidth(double w);

private:
    friend struct BorderSetter;
    void changeStyle(const std::function<void(Style&)>& change);
    void changeEdge(int index, const std::function<void(Border&)>& change);
    Worksheet* sheet_;
    Area area_;
};

struct Range::BorderSetter {
    Range range;
    int index;  // 0: all
    void setLineStyle(int style);
    void setWeight(int weight);
    void setColorIndex(int color);
};

inline Range::BorderSetter Range::Borders(int index) const { return BorderSetter{*this, index}; }

class Workbook {
public:
    Workbook(Application* app, std::string name, std::string path);
    const std::string& Name() const { return name_; }
    const std::string& FullName() const { return path_; }
    Application* Parent() const { return app_; }

    int sheetCount() const { return static_cast<int>(sheets_.size()); }
    Worksheet& sheet(int index);  // 1-based
    Worksheet& sheet(const std::string& name);  // 1004 (subscript out of range) when missing
    Worksheet* findSheet(const std::string& name);
    Worksheet& addSheet(const std::string& name);
    Worksheet& ActiveSheet();
    void setActiveSheet(Worksheet* s) { active_ = s; }
    // Selected sheets (what the window's SelectedSheets prints); the active one by default.
    std::vector<Worksheet*> SelectedSheets();
    void setSelectedSheets(std::vector<Worksheet*> s) { selected_ = std::move(s); }
    // Worksheets.Copy: copies every sheet (with its shapes and charts) into a new workbook,
    // which becomes the active workbook; its active sheet is the copy of this one's.
    Workbook& CopyWorksheets();

    void Activate();
    // Closes the workbook. Saving is not supported: a workbook is closed without saving
    // whatever the argument, as the report forms ask.
    void Close(bool saveChanges = false);

private:
    friend class Worksheet;
    friend class Application;
    Application* app_;
    std::string name_;
    std::string path_;
    std::vector<std::unique_ptr<Worksheet>> sheets_;
    Worksheet* active_ = nullptr;
    std::vector<Worksheet*> selected_;
};

// Where the printed pages go: printing on a named printer and the print preview. The
// built-in PDF printer is handled by the application itself; the window layer installs
// the system printers and the preview dialog (sheet/Print.h), tests their own.
class OutputService {
public:
    virtual ~OutputService() = default;
    // Installed system printers as (device name, port), in the platform's order.
    virtual std::vector<std::pair<std::string, std::string>> printers() = 0;
    // Prints the sheets on the named system printer; raises vb::Error when it cannot.
    virtual void print(const std::vector<const Worksheet*>& sheets, const std::string& deviceName) = 0;
    // The same as one job carrying `title` (what a shared queue shows); a service that keeps
    // no titles prints without it.
    virtual void print(const std::vector<const Worksheet*>& sheets, const std::string& deviceName,
                       const std::string& title) {
        (void)title;
        print(sheets, deviceName);
    }
    // Shows the print preview of the sheets; returns when the user closes it.
    virtual void preview(const std::vector<const Worksheet*>& sheets) = 0;
};
void setOutputService(OutputService* s);  // nullptr: none (no system printer, no preview)
OutputService* outputService();

// The built-in PDF printer: its device name and port, and the question for the file name.
extern const char* const kPdfPrinterName;
extern const char* const kPdfPrinterPort;
// Asks for the PDF file's name as a PDF printer driver does; nothing when cancelled. The
// window layer installs a save dialog; without one the printing fails.
using PdfFileQuestion = std::function<std::optional<std::string>(const std::string& suggestedName)>;
void setPdfFileQuestion(PdfFileQuestion q);
const PdfFileQuestion& pdfFileQuestion();
// "device on port" texts of all printers: the built-in PDF printer first, then the system's.
std::vector<std::pair<std::string, std::string>> installedPrinters();

// Folder the templates are opened from when a workbook is opened by a ".xls" name: the
// JSON file of the same name with ".json" (rptX.xls -> rptX.json) in the same folder.
class Application {
public:
    Application();
    ~Application();

    bool Visible = false;
    int WindowState = xlNormal;
    bool DisplayAlerts = true;
    std::string ActivePrinter() const { return activePrinter_; }
    // Takes "device on port" of an installed printer; raises 1004 otherwise.
    void setActivePrinter(const std::string& text);

    // Opens a template workbook: the path names the original ".xls"; the JSON template of
    // the same name (".json") beside it is read. 1004 when neither can be read.
    Workbook& open(const std::string& path);
    Workbook& addWorkbook();
    int workbookCount() const { return static_cast<int>(books_.size()); }
    Workbook& workbook(int index);  // 1-based
    Workbook* findWorkbook(const std::string& name);
    Workbook& ActiveWorkbook();
    Worksheet& ActiveSheet();
    // Windows(name).Activate: the workbook's window.
    void activateWindow(const std::string& name);
    // Windows(name).Close.
    void closeWindow(const std::string& name);

    Clipboard& clipboard() { return clipboard_; }

    // Prints the selected sheets of the active workbook on the active printer: the built-in
    // PDF printer asks for the file name and writes the PDF; any other goes to the output
    // service. Raises vb::Error on failure (no printer, file not written, cancelled). The
    // job (or PDF document) carries `title`, by default the first sheet's name.
    void PrintOut(const std::string& title = {});
    // Print preview of the selected sheets; returns when the preview is closed.
    void PrintPreview();
    // Closes every workbook without saving.
    void Quit();
    bool quitted() const { return quit_; }

private:
    friend class Workbook;
    void removeBook(Workbook* b);
    std::vector<std::unique_ptr<Workbook>> books_;
    Workbook* active_ = nullptr;
    std::string activePrinter_;
    Clipboard clipboard_;
    int bookCounter_ = 0;
    bool quit_ = false;
};

// Reads a JSON template into a new workbook of the application (see templates/README.md
// for the layout). Raises 1004 with the reason when the file cannot be read or is no template.
void loadTemplate(Workbook& book, const std::string& jsonPath);

}  // namespace sheet
