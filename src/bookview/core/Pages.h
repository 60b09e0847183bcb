#pragma once
// Pages of a data set and the report page they are drawn on.
//
// A page file is Shift-JIS text; a line starting with the form feed 0x0C ends a page (the
// rest of that line is never shown). Text pages (kind 1) show up to 60 rows; the second
// and third kinds show the first page in up to 45 rows with pictures placed by the lines.
//
// A report page is an A4 portrait page whose items stand at report pixels (96 to the inch)
// from the paper's top-left corner. It is laid out as a sheet of the spreadsheet stand-in,
// so that the one page renderer draws it for the preview, the printers, the built-in PDF
// printer and the page images of the tests.

#include "sheet/Render.h"
#include "sheet/Sheet.h"

#include <QImage>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bookview::core {

inline constexpr int kTextRows = 60;
inline constexpr int kKindRows = 45;

// Rows of text page t (1-based, counted in file order): the lines between the (t-1)-th and
// the t-th form-feed line, the first 60 of them; missing rows are empty. A page past the end
// of the file has no rows. Raises when the file cannot be read.
std::vector<std::string> loadTextPage(const std::string& path, int t);

// One page to print: its number in the file and its rows.
struct PrintedPage {
    int number = 0;
    std::vector<std::string> rows;  // 60
};
// The pages of a print of pages first..last of a file of pageCount pages, one print job
// each, in order: a page is printed when it has lines and lies in the range; pages after the
// pageCount-th form feed are not read. A last page without a closing form feed is printed
// too (it is shown in the preview, so it is printed as well).
std::vector<PrintedPage> textPagesToPrint(const std::string& path, int pageCount, int first, int last);

// A picture placed on the report page.
struct Placed {
    std::string file;  // full path as built (CurDir\name)
    int left = 0, top = 0;
    QImage image;
};
struct TextBox {
    int left = 0, top = 0, width = 100, height = 100;
    std::string text;
};

// What a loader of the second or third kind leaves.
struct KindPage {
    std::vector<std::string> rows = std::vector<std::string>(kKindRows);
    int lineCount = 0;                         // lines of the first page, also past row 45
    std::optional<Placed> image1, image2, image3, image4;  // instrument, direction, front eye, right/down eye
    std::optional<TextBox> textBox;            // third kind: the last line
};
// Second kind: rows, and the instrument picture "測定器1.bmp" one row below the last line.
// Raises the file error, or kOwnMessage "ファイル <path> は開けません" for a picture.
KindPage loadSecondKind(const std::string& path, const std::string& curDir);
// Third kind: eye markers ("目" + digit) place the eye and direction pictures; the last line
// leaves the rows for a text box below the instrument picture "測定器2.bmp".
KindPage loadThirdKind(const std::string& path, const std::string& curDir);

// A report page in report pixels.
struct ReportPage {
    std::string title;  // what its print job is called in the print queue
    int rowLeft = 80;
    std::vector<std::string> rows;   // row k at top 120 + 16 (k - 1)
    std::optional<TextBox> textBox;  // drawn below the pictures
    std::vector<Placed> pictures;    // in drawing order, above the rows
};
ReportPage textReport(int rowLeft, const std::vector<std::string>& rows);
ReportPage kindReport(const KindPage& page);

// The report page as a one-page sheet and its page.
struct ReportSheet {
    std::unique_ptr<sheet::Worksheet> sheet;
    sheet::Page page() const;
};
ReportSheet layOut(const ReportPage& report);

// Report pixels to points.
inline double pt(double px) { return px * 0.75; }

}  // namespace bookview::core

namespace bookview::core {

struct Model;

// The name of a data set: its page file's name without the folder ("A0000001.TXT").
std::string dataSetName(const std::string& dataFilePath);

// The title of a print job or PDF: the program's field book, the data set and the pages it
// holds of the set's pageCount ("Tarvikview 手簿 A0000001.TXT 2/3ページ",
// "Tarvikview 手簿 A0000001.TXT 1-3/3ページ").
std::string printTitle(const Model& model, const std::string& dataSet, int first, int last, int pageCount);

// Prints report pages on a printer, one print job per page titled with the page's title,
// through the sheet stand-in's output service. The built-in PDF printer (sheet::kPdfPrinterName)
// asks once for the file, proposing suggestedPdfName, and writes all the pages into it under
// pdfTitle. Returns false when that question was cancelled (nothing written). Raises
// vb::Error when a printer or the file fails.
bool printReports(const std::vector<ReportPage>& pages, const std::string& printerName,
                  const std::string& suggestedPdfName, const std::string& pdfTitle);

}  // namespace bookview::core
