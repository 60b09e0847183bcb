#include "bookview/core/Pages.h"

#include "bookview/core/BookView.h"
#include "bookview/core/Model.h"
#include "vb/Error.h"
#include "vb/Sjis.h"
#include "vb/TextFile.h"
#include "vb/Utf8Path.h"
#include "win/Path.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace bookview::core {

namespace {

// A form feed is the same byte in Shift-JIS and in the decoded text, so either form tells.
bool isFormFeed(std::string_view line) { return !line.empty() && line[0] == '\f'; }

// The whole file in one read; false when it is no regular file or cannot be read.
bool readWhole(const std::string& resolved, std::string& bytes) {
    std::error_code ec;
    const std::filesystem::path p = vb::utf8Path(resolved);
    if (!std::filesystem::is_regular_file(p, ec)) return false;
    std::ifstream in(p, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    if (size > 0 && !in.read(bytes.data(), size)) return false;
    return true;
}

// The lines of a page file as Shift-JIS bytes, split as Line Input splits them. A print or
// a page walks every line of the file but shows only some, so only those get decoded.
class PageFileLines {
public:
    // Raises the file error naming `path` (as openFile does) when the file cannot be read.
    explicit PageFileLines(const std::string& path) {
        const std::string resolved = win::resolvePath(path);
        if (readWhole(resolved, data_)) return;
        vb::TextFile f;
        openFile(f, path);  // raises the error that names the file
        if (!readWhole(resolved, data_)) vb::raise(75, {}, path);
    }
    bool eof() const { return pos_ >= data_.size(); }
    // The next line without its end (CR LF, LF or CR; the last line may have none).
    std::string_view next() {
        const char* const begin = data_.data() + pos_;
        const char* const end = data_.data() + data_.size();
        const char* e = begin;
        while (e != end && *e != '\r' && *e != '\n') ++e;
        const std::string_view line(begin, static_cast<size_t>(e - begin));
        if (e != end) {
            if (*e == '\r' && e + 1 != end && e[1] == '\n') ++e;
            ++e;
        }
        pos_ = static_cast<size_t>(e - data_.data());
        return line;
    }

private:
    std::string data_;
    size_t pos_ = 0;
};

QImage loadPicture(const std::string& curDir, const std::string& name, std::string& shownPath) {
    shownPath = win::nativePath(curDir + "\\" + name);
    QImage img(QString::fromStdString(win::resolvePath(shownPath)));
    if (img.isNull()) throw vb::Error(kOwnMessage, "ファイル " + shownPath + " は開けません", "bookview");
    return img;
}

Placed place(const std::string& curDir, const std::string& name, int left, int top) {
    Placed p;
    p.left = left;
    p.top = top;
    p.image = loadPicture(curDir, name, p.file);
    return p;
}

// The lines of the first page (to the first form-feed line or the end of the file).
std::vector<std::string> firstPageLines(const std::string& path) {
    vb::TextFile f;
    openFile(f, path);
    std::vector<std::string> lines;
    while (!f.eof()) {
        std::string line = f.lineInput();
        if (isFormFeed(line)) break;
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace

std::vector<std::string> loadTextPage(const std::string& path, int t) {
    std::vector<std::string> rows(kTextRows);
    PageFileLines f(path);
    int p = 1, r = 1;
    while (!f.eof()) {
        const std::string_view line = f.next();
        if (isFormFeed(line)) {
            if (++p > t) break;
        } else if (p == t) {
            if (r <= kTextRows) rows[static_cast<size_t>(r - 1)] = vb::fromSjis(line);
            ++r;
        }
    }
    return rows;
}

std::vector<PrintedPage> textPagesToPrint(const std::string& path, int pageCount, int first, int last) {
    std::vector<PrintedPage> out;
    PageFileLines f(path);
    int p = 1;
    bool hasRows = false;
    std::vector<std::string> rows;
    for (int rep = 0; rep < pageCount && !f.eof(); ++rep) {
        rows.assign(kTextRows, std::string());
        int r = 1;
        while (!f.eof()) {
            const std::string_view line = f.next();
            if (isFormFeed(line)) {
                if (hasRows) {
                    hasRows = false;
                    out.push_back({p, std::move(rows)});
                }
                ++p;
                break;
            }
            if (first <= p && p <= last) {
                if (r <= kTextRows) rows[static_cast<size_t>(r - 1)] = vb::fromSjis(line);
                ++r;
                hasRows = true;
            }
        }
    }
    // The file ended inside a page: that page is printed as well.
    if (hasRows) out.push_back({p, std::move(rows)});
    return out;
}

KindPage loadSecondKind(const std::string& path, const std::string& curDir) {
    KindPage page;
    const std::vector<std::string> lines = firstPageLines(path);
    const int n = static_cast<int>(lines.size());
    for (int i = 0; i < n && i < kKindRows; ++i) page.rows[static_cast<size_t>(i)] = lines[static_cast<size_t>(i)];
    page.lineCount = n;
    if (n == 0) return page;
    page.image1 = place(curDir, "測定器1.bmp", 220, 120 + 16 * n);
    return page;
}

KindPage loadThirdKind(const std::string& path, const std::string& curDir) {
    KindPage page;
    vb::TextFile f;
    openFile(f, path);
    int n = 0;
    std::string lastLine;
    while (!f.eof()) {
        std::string line = f.lineInput();
        if (isFormFeed(line)) break;
        std::string bytes = vb::toSjis(line);
        if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x96 &&
            static_cast<unsigned char>(bytes[1]) == 0xDA) {
            const char digit = bytes.size() >= 3 ? bytes[2] : '\0';
            const int top = 120 + 16 * n;
            bytes[0] = bytes[1] = ' ';
            if (digit == '1') {
                page.image3 = place(curDir, "FrontEye.bmp", 130, top);
            } else if (digit == '2') {
                page.image4 = place(curDir, "RightEye.bmp", 130, top);
                page.image2 = place(curDir, "Comp_R.bmp", 0, 0);
            } else {
                page.image4 = place(curDir, "DownEye.bmp", 130, top);
                page.image2 = place(curDir, "Comp_D.bmp", 0, 0);
            }
            if (bytes.size() >= 3) bytes[2] = ' ';
            line = vb::fromSjis(bytes);
        }
        if (n < kKindRows) page.rows[static_cast<size_t>(n)] = line;
        lastLine = line;
        ++n;
    }
    page.lineCount = n;
    if (n == 0) return page;
    if (n <= kKindRows) page.rows[static_cast<size_t>(n - 1)].clear();
    page.image1 = place(curDir, "測定器2.bmp", 220, 120 + 16 * (n - 1));
    page.textBox = TextBox{390, 370 + 16 * (n - 1), 100, 100, lastLine};
    if (page.image2) {
        page.image2->left = 370;
        page.image2->top = 370 + 16 * (n + 2);
    }
    return page;
}

ReportPage textReport(int rowLeft, const std::vector<std::string>& rows) {
    ReportPage r;
    r.rowLeft = rowLeft;
    r.rows = rows;
    return r;
}

ReportPage kindReport(const KindPage& page) {
    ReportPage r;
    r.rowLeft = 80;
    r.rows = page.rows;
    r.textBox = page.textBox;
    for (const auto* slot : {&page.image1, &page.image2, &page.image3, &page.image4})
        if (*slot) r.pictures.push_back(**slot);
    return r;
}

sheet::Page ReportSheet::page() const {
    sheet::Page p;
    p.sheet = sheet.get();
    p.firstRow = 1;
    p.lastRow = kTextRows + 1;
    return p;
}

ReportSheet layOut(const ReportPage& report) {
    constexpr double kPad = 1.5;   // the renderer's blank before a cell's text
    constexpr double kPrintableMargin = 14.2;  // pt (5 mm): where a row's text ends at the latest
    constexpr double kInset = 3.6; // the renderer's inset of a text box
    ReportSheet out;
    out.sheet = std::make_unique<sheet::Worksheet>(nullptr, "page");
    sheet::Worksheet& ws = *out.sheet;
    sheet::PageSetup& ps = ws.pageSetup;
    ps.orientation = sheet::xlPortrait;
    ps.paperSize = sheet::xlPaperA4;
    // The cells start at the rows' top-left corner; the margins carry the offset. A row ends
    // inside the paper's printable area (most printers print nothing within about 4 mm of the
    // edge): a row longer than the room up to there is made smaller by the renderer's rule.
    ps.leftMargin = pt(report.rowLeft) - kPad;
    ps.topMargin = pt(120);
    ps.rightMargin = kPrintableMargin;
    ps.bottomMargin = ps.headerMargin = ps.footerMargin = 0;
    const QSizeF paper = sheet::paperSize(ps);
    // One column across the rest of the printable width (whole pixels, none past it); rows of 16
    // pixels, a last one to the bottom.
    ws.setColumnWidth(1, std::floor((paper.width() - ps.leftMargin - ps.rightMargin) / 0.75 - 5) / 8);
    for (int r = 1; r <= kTextRows; ++r) ws.setRowHeight(r, pt(16));
    ws.setRowHeight(kTextRows + 1, paper.height() - ps.topMargin - kTextRows * pt(16));
    sheet::Style st;
    st.font.name = "ＭＳ ゴシック";
    st.font.size = 12;
    st.numberFormat = "@";
    st.horizontalAlignment = sheet::xlLeft;
    st.verticalAlignment = sheet::xlTop;
    for (int r = 1; r <= kTextRows + 1; ++r) ws.setStyle(r, 1, st);
    for (size_t i = 0; i < report.rows.size() && i < static_cast<size_t>(kTextRows); ++i)
        if (!report.rows[i].empty()) ws.cellRef(static_cast<int>(i) + 1, 1).value = vb::Variant(report.rows[i]);

    auto anchor = [&](sheet::Shape& s, double leftPt, double topPt) {
        s.row = s.col = 1;
        s.dx = leftPt - ps.leftMargin;
        s.dy = topPt - ps.topMargin;
    };
    if (report.textBox) {
        sheet::Shape s;
        s.kind = sheet::Shape::Kind::TextBox;
        s.name = "Text Box 1";
        anchor(s, pt(report.textBox->left) - kInset, pt(report.textBox->top) - kInset);
        s.width = pt(report.textBox->width) + 2 * kInset;
        s.height = pt(report.textBox->height) + 2 * kInset;
        s.text = report.textBox->text;
        s.font.name = "ＭＳ ゴシック";
        s.font.size = pt(12);
        s.border = false;
        ws.shapes().push_back(s);
    }
    int n = 0;
    for (const Placed& p : report.pictures) {
        sheet::Shape s;
        s.kind = sheet::Shape::Kind::Picture;
        s.name = "Picture " + std::to_string(++n);
        anchor(s, pt(p.left), pt(p.top));
        s.width = s.originalWidth = pt(p.image.width());
        s.height = s.originalHeight = pt(p.image.height());
        s.image = p.image;
        ws.shapes().push_back(s);
    }
    return out;
}

}  // namespace bookview::core

namespace bookview::core {

std::string dataSetName(const std::string& dataFilePath) {
    const size_t slash = dataFilePath.find_last_of("\\/");
    return slash == std::string::npos ? dataFilePath : dataFilePath.substr(slash + 1);
}

std::string printTitle(const Model& model, const std::string& dataSet, int first, int last, int pageCount) {
    const std::string pages = first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
    return model.program + " 手簿 " + dataSet + " " + pages + "/" + std::to_string(pageCount) + "ページ";
}

bool printReports(const std::vector<ReportPage>& pages, const std::string& printerName,
                  const std::string& suggestedPdfName, const std::string& pdfTitle) {
    if (pages.empty()) return true;
    std::vector<ReportSheet> sheets;
    sheets.reserve(pages.size());
    for (const ReportPage& p : pages) sheets.push_back(layOut(p));
    if (printerName == sheet::kPdfPrinterName) {
        if (!sheet::pdfFileQuestion()) throw vb::Error(sheet::kAppError, "PDF ファイルの保存先を尋ねられません。", "bookview");
        std::optional<std::string> file = sheet::pdfFileQuestion()(suggestedPdfName);
        if (!file || file->empty()) return false;
        std::vector<sheet::Page> all;
        for (const ReportSheet& s : sheets) all.push_back(s.page());
        sheet::writePdf(all, *file, pdfTitle);
        return true;
    }
    sheet::OutputService* out = sheet::outputService();
    if (!out) throw vb::Error(sheet::kAppError, "印刷できません。プリンターがインストールされていません。", "bookview");
    // Each job carries its page's title, so the jobs of a shared queue can be told apart.
    for (size_t i = 0; i < sheets.size(); ++i) out->print({sheets[i].sheet.get()}, printerName, pages[i].title);
    return true;
}

}  // namespace bookview::core
