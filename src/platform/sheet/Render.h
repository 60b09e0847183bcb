#pragma once
// The one renderer of the printed pages: a sheet is cut into pages by its page set-up and
// page breaks, and each page is drawn onto any QPainter. The preview, the printers, the
// built-in PDF printer and the page images of the tests all draw through it.

#include "sheet/ChartPaint.h"
#include "sheet/PaintHelpers.h"
#include "sheet/Sheet.h"

#include <QImage>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

namespace sheet {

// One printed page: the rows and columns it shows.
struct Page {
    const Worksheet* sheet = nullptr;
    int firstRow = 1, lastRow = 1, firstCol = 1, lastCol = 1;
    int number = 1;  // 1-based within its sheet
    int count = 1;   // pages of its sheet
};

// The pages of a sheet, down then across, as the application cuts them: a page ends before
// a manual break or before the row (column) that no longer fits in the printable area at
// the page set-up's zoom. An empty sheet has no page.
std::vector<Page> paginate(const Worksheet& sheet);
std::vector<Page> paginate(const std::vector<const Worksheet*>& sheets);

// Paper size of a page in points as it lies (landscape swaps width and height).
QSizeF paperSize(const PageSetup& setup);

// Draws a page onto the painter, whose user coordinates are points from the paper's
// top-left corner (the caller scales the painter to its device). Fonts named as the
// original application named them are drawn with the IPA faces.
void renderPage(QPainter& painter, const Page& page);

// Where the renderer puts the text of a written cell of the page (sheet coordinates in
// points): the cell's box (its merged area), the room the text may take (wider than the box
// where it runs on over empty neighbours), the rectangle the text takes and whether it is cut
// (does not fit its room, or a number shown as "#" signs). Lets a check find texts that are
// cut or run into another cell.
// The size its glyphs are drawn at (after shrink to fit) and whether it is turned or stacked
// (then its needed rectangle is its cell).
struct TextPlacement {
    int row = 1, col = 1;
    QString text;
    QRectF box, room, needed;
    bool cut = false;
    double size = 0;
    bool turned = false;
    bool keptWhole = false;  // an identifier drawn below the least legible size to print whole
};
std::vector<TextPlacement> textPlacements(const Page& page);

// A text the renderer drew into a cell, as it lies on paper: what a test compares the printed
// page with. Recorded while a TextFrameRecording lives in the drawing thread.
struct DrawnText {
    int page = 0;        // the n-th page drawn since the recording started (in a PDF: its page number)
    int row = 1, col = 1;  // the cell (a merged area's top-left cell)
    QRectF frame;        // the cell or merged area on paper (pt from the paper's top left)
    QRectF ink;          // the box the drawn lines take on paper
    QString text;        // the cell's text as shown
    QString drawn;       // what is printed: its lines joined by '\n', a shortened text ending in "…"
    double degrees = 0;  // turn: 0, 90 upward, -90 downward
    bool stacked = false;  // characters stacked one below the other
    double size = 0;     // the size its glyphs are printed at (pt on paper)
    double ownSize = 0;  // the size of the cell's font (pt on paper): what it is printed at where it fits
    bool shortened = false;  // ends in "…": it does not fit its frame even at the least legible size
    bool fits = true;    // false: not even "…" at the least legible size fits its frame
    // An identifier that does not fit its frame whole at the least legible size, drawn whole
    // smaller still (never shortened: two different ones would print alike).
    bool keptWhole = false;
};

// While one lives, every cell text renderPage draws in this thread is recorded (pages counted
// from 1 at each renderPage call). Recordings do not nest: the latest one records.
class TextFrameRecording {
public:
    TextFrameRecording();
    ~TextFrameRecording();
    TextFrameRecording(const TextFrameRecording&) = delete;
    TextFrameRecording& operator=(const TextFrameRecording&) = delete;
    const std::vector<DrawnText>& texts() const { return texts_; }
    void clear() { texts_.clear(), pages_ = 0; }

private:
    friend struct FrameRecorderAccess;
    std::vector<DrawnText> texts_;
    int pages_ = 0;
    TextFrameRecording* previous_ = nullptr;
};

// Where the charts of a page put their plots and texts (sheet coordinates in points), in the
// sheet's drawing order.
std::vector<ChartInk> chartPlacements(const Page& page);

// What on a page runs into something it must not, one line each naming both (empty when
// nothing does): a cell's text on another cell's text; a chart's text (tick label, data label,
// legend entry, title) reaching into its chart's border blank, into another chart's plot or
// texts, or onto a cell's text; a text box's caption on a chart's text or a cell's text; a
// cell's text inside a chart's plot. A caption may stand on a plot. It adds what the page
// check of sheet/PageCheck.h finds: texts not printed whole and legible, and charts whose own
// texts or legend run into their own plot.
std::vector<std::string> pageOverlaps(const Page& page);

// Sets up a painter on a device of `dpi` so that one user unit is one point.
void scaleToPoints(QPainter& painter, double dpi);

// The page as an image at `dpi` on white (for the tests and for a look at a page).
QImage pageImage(const Page& page, double dpi);

// Writes the pages into a PDF file (the file is replaced only when the whole document was
// written). Raises vb::Error 1004 with the reason when it cannot be written.
void writePdf(const std::vector<Page>& pages, const std::string& path, const std::string& title = {});

}  // namespace sheet
