// Pages of a data set: text pages split at form feeds, the print jobs of a range, the
// second and third kinds with their pictures, and the report page drawn by the page renderer
// (an image beside the reference, and the text of a PDF page read back).

#include "Support.h"
#include "bookview/core/BookView.h"
#include "bookview/core/Pages.h"
#include "support/CaseNames.h"
#include "support/PaperCheck.h"
#include "vb/Error.h"
#include "vb/Sjis.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

namespace bc = bookview::core;
using bookview_test::WorkFolder;

// "L<n>" lines; "FF" stands for a form-feed line, "FF:x" for one carrying text.
std::vector<std::string> lines(std::initializer_list<std::string> items) {
    // A lone "FF" becomes a line holding just the form feed and "FF:x" becomes the form feed with
    // x after it, so a case can tell a plain page break from one with text on its line.
    std::vector<std::string> out;
    for (const std::string& s : items) {
        if (s == "FF") out.push_back("\f");
        else if (s.rfind("FF:", 0) == 0) out.push_back("\f" + s.substr(3));
        else out.push_back(s);
    }
    return out;
}
std::vector<std::string> numbered(const std::string& prefix, int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}
std::vector<std::string> join(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Rows that are not empty, by their 1-based number.
std::map<int, std::string> shown(const std::vector<std::string>& rows) {
    // Empty rows leave gaps in the keys instead of entries: the rows c, blank, e give {1: c, 3:
    // e}. Expectations can then list text alone and still pin each text to its row.
    std::map<int, std::string> out;
    for (size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].empty()) out[static_cast<int>(i) + 1] = rows[i];
    return out;
}

// ------------------------------------------------------------------ text pages

struct PageCase {
    std::string name;
    std::vector<std::string> file;
    int page;
    // Holds just the rows with text, as shown() returns them; an empty map means a page without
    // text.
    std::map<int, std::string> rows;
};

class TextPages : public ::testing::TestWithParam<PageCase> {};

TEST_P(TextPages, RowsOfAPage) {
    const PageCase& c = GetParam();
    WorkFolder wf;
    // writeText ends each item with CR LF, so a form feed item stands on a line of its own in the
    // file.
    wf.writeText("p.txt", c.file);
    const auto rows = bc::loadTextPage(wf.path("p.txt"), c.page);
    // A page comes back padded to 60 rows even when it has little or no text, so the size is
    // checked apart from shown(), which would hide missing blank rows.
    ASSERT_EQ(rows.size(), 60u);
    EXPECT_EQ(shown(rows), c.rows);
}

// A page starts on the line after its form feed. In the third case page 2 begins at "c", the text
// behind the form feed shows nowhere, the blank line keeps its place as row 2, and "f" belongs to
// page 3. In the last case L61 is beyond the 60 rows and is dropped from page 1.
INSTANTIATE_TEST_SUITE_P(
    FormFeeds, TextPages,
    ::testing::Values(
        PageCase{"no_form_feed_all_page_1", lines({"a", "b"}), 1, {{1, "a"}, {2, "b"}}},
        PageCase{"no_form_feed_page_2_empty", lines({"a", "b"}), 2, {}},
        PageCase{"second_page_and_text_after_ff_hidden", lines({"a", "FF:hidden", "c", "", "e", "FF", "f"}), 2,
                 {{1, "c"}, {3, "e"}}},
        PageCase{"last_page_without_closing_ff", lines({"a", "FF", "b"}), 2, {{1, "b"}}},
        PageCase{"page_of_61_lines_shows_60", join({numbered("L", 61), lines({"FF"})}), 1,
                 [] {
                     std::map<int, std::string> m;
                     for (int i = 1; i <= 60; ++i) m[i] = "L" + std::to_string(i);
                     return m;
                 }()}),
    [](const auto& info) { return testsupport::caseName(info.index, info.param.name); });

TEST(TextPagesFile, MissingFileRaisesTheFileError) {
    WorkFolder wf;
    const std::string none = wf.path("none.txt");
    // The readers capture the path and the folder by reference, which works because both outlive
    // this list. The "folder" entry passes a directory where a file is expected and must fail just
    // as a missing file does.
    const std::vector<std::pair<std::string, std::function<void()>>> reads = {
        {"page", [&] { bc::loadTextPage(none, 1); }},
        {"print", [&] { bc::textPagesToPrint(none, 1, 1, 1); }},
        {"folder", [&] { bc::textPagesToPrint(wf.cur, 1, 1, 1); }},
    };
    for (const auto& [name, read] : reads) {
        SCOPED_TRACE(name);
        try {
            read();
            // Reached when the read threw nothing. FAIL returns from the test, so the readers
            // after this one are not tried.
            FAIL();
        } catch (const vb::Error& e) {
            // 53 is Visual Basic's "File not found", and Source carries the path that was asked
            // for, which errorMessage later puts into its text.
            EXPECT_EQ(e.Number, 53);
            EXPECT_EQ(e.Source, name == "folder" ? wf.cur : none);
        }
    }
    try {
        bc::loadTextPage(none, 1);
        FAIL();
    } catch (const vb::Error& e) {
        // The message joins its text and the path with a lone CR, not with CR LF.
        EXPECT_EQ(bc::errorMessage(e), "ファイルが見つかりません。\r" + none);
    }
}

// Lines end as Line Input ends them (CR LF, LF, a lone CR, none at the end of the file) and
// are Shift-JIS text; a lead byte cut off by its line end shows the default character. The
// preview's page and the print's pages hold the same rows.
TEST(TextPagesFile, LineEndsAndShiftJisGiveTheSameRowsToPreviewAndPrint) {
    WorkFolder wf;
    // Written as raw bytes because writeText would give each line the same CR LF. 0x82 is a
    // Shift-JIS lead byte, and here the CR follows it: the line end must still count, so "d" and
    // the replacement character make row 4 and the next line is still seen as a form feed.
    wf.writeBytes("p.txt", "a\r\n" + vb::toSjis("観測 BM.12") + "\nc\rd\x82\r\n\f hidden\r\n\r\nf\n\f\rg");
    // Page 2 starts with a blank line, so its "f" is on row 2; page 3 has neither a line end nor a
    // closing form feed after "g".
    const std::vector<std::map<int, std::string>> want = {
        {{1, "a"}, {2, "観測 BM.12"}, {3, "c"}, {4, "d・"}},
        {{2, "f"}},
        {{1, "g"}},
    };
    const auto printed = bc::textPagesToPrint(wf.path("p.txt"), 3, 1, 3);
    ASSERT_EQ(printed.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(printed[i].number, static_cast<int>(i) + 1);
        EXPECT_EQ(shown(printed[i].rows), want[i]);
        // Compares all 60 rows, blank ones included, where the check before it sees just the rows
        // with text.
        EXPECT_EQ(printed[i].rows, bc::loadTextPage(wf.path("p.txt"), static_cast<int>(i) + 1));
    }
}

struct PrintCase {
    std::string name;
    std::vector<std::string> file;
    // The page count limits how far the file is read, while first and last choose the pages to
    // print from it, both ends included.
    int pageCount, first, last;
    std::vector<std::pair<int, std::string>> jobs;  // page number, first row
};

class PrintJobs : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintJobs, OneJobPerPrintedPage) {
    const PrintCase& c = GetParam();
    WorkFolder wf;
    wf.writeText("p.txt", c.file);
    std::vector<std::pair<int, std::string>> got;
    for (const auto& p : bc::textPagesToPrint(wf.path("p.txt"), c.pageCount, c.first, c.last)) {
        // Must hold before the first row is taken below, since an empty row list has no element 0.
        ASSERT_EQ(p.rows.size(), 60u);
        got.emplace_back(p.number, p.rows[0]);
    }
    // Comparing whole lists also checks the order of the jobs and that no extra one was made.
    EXPECT_EQ(got, c.jobs);
}

// A skipped page still uses up its number: in "empty_page_skipped" the second form feed closes an
// empty page 2, so "c" is printed as page 3. A page count of 2 stops before "c" although the range
// runs to 3, and a count of 5 adds no blank pages to a file with one.
INSTANTIATE_TEST_SUITE_P(
    Ranges, PrintJobs,
    ::testing::Values(
        PrintCase{"all_pages_closed_by_ff", lines({"a", "FF", "b", "FF", "c", "FF"}), 3, 1, 3, {{1, "a"}, {2, "b"}, {3, "c"}}},
        PrintCase{"last_page_without_ff_printed_too", lines({"a", "FF", "b"}), 2, 1, 2, {{1, "a"}, {2, "b"}}},
        PrintCase{"empty_page_skipped", lines({"a", "FF", "FF", "c", "FF"}), 3, 1, 3, {{1, "a"}, {3, "c"}}},
        PrintCase{"range_2_to_3", lines({"a", "FF", "b", "FF", "c", "FF", "d", "FF"}), 4, 2, 3, {{2, "b"}, {3, "c"}}},
        PrintCase{"range_3_to_2_nothing", lines({"a", "FF", "b", "FF", "c", "FF"}), 3, 3, 2, {}},
        PrintCase{"pages_after_page_count_not_read", lines({"a", "FF", "b", "FF", "c"}), 2, 1, 3, {{1, "a"}, {2, "b"}}},
        PrintCase{"page_count_past_the_file", lines({"a", "FF"}), 5, 1, 5, {{1, "a"}}},
        PrintCase{"empty_file", {}, 2, 1, 2, {}}),
    [](const auto& info) { return testsupport::caseName(info.index, info.param.name); });

// ------------------------------------------------------------------ second and third kinds

class Kinds : public ::testing::Test {
protected:
    WorkFolder wf;
    // Runs before each test on a new folder, so a test may delete or replace a picture without
    // affecting the others.
    void SetUp() override {
        wf.writePicture("測定器1.bmp", 40, 30, Qt::red);
        // One pixel larger each way than the first picture, so the size check in the second-kind
        // test shows which of the two was loaded.
        wf.writePicture("測定器2.bmp", 41, 31, Qt::green);
        for (const char* n : {"FrontEye.bmp", "RightEye.bmp", "DownEye.bmp", "Comp_R.bmp", "Comp_D.bmp"})
            wf.writePicture(n, 20, 10, Qt::blue);
    }
    // Gives the bare file name, or "-" when no picture was placed, so that absence can be compared
    // like a name.
    static std::string fileOf(const std::optional<bc::Placed>& p) {
        if (!p) return "-";
        return QFileInfo(QString::fromStdString(p->file)).fileName().toStdString();
    }
};

TEST_F(Kinds, SecondKindPictureBelowTheLastLine) {
    struct Case {
        std::vector<std::string> file;
        // A pictureTop of -1 means that no picture is expected.
        int count, pictureTop;
        std::map<int, std::string> rows;
    };
    // The top is 120 + 16 × the line count: 12 lines give 312 and 4 give 184, the blank one
    // counted. With 50 lines it is 920, so the picture follows the full count even though 45 rows
    // are shown. A form feed on the first line leaves a count of 0 and no picture.
    const std::vector<Case> cases = {
        {join({numbered("L", 12), lines({"FF", "next"})}), 12, 312, {}},
        {numbered("L", 50), 50, 920, {}},
        {lines({"a", "b", "", "d"}), 4, 184, {{1, "a"}, {2, "b"}, {4, "d"}}},
        {lines({"FF:x", "a"}), 0, -1, {}},
        {{}, 0, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        wf.writeText("k2.txt", c.file);
        const bc::KindPage page = bc::loadSecondKind(wf.path("k2.txt"), wf.cur);
        EXPECT_EQ(page.lineCount, c.count);
        // An empty map here means "not compared", unlike in PageCase; such cases are held by the
        // count of rows below.
        if (!c.rows.empty()) {
            EXPECT_EQ(shown(page.rows), c.rows);
        }
        // At most 45 rows are shown, and the four-line case has one blank line that shown() leaves
        // out: min(4, 45) - 1 = 3.
        EXPECT_EQ(shown(page.rows).size(), static_cast<size_t>(std::min(c.count, 45)) - (c.count == 4 ? 1 : 0));
        if (c.pictureTop < 0) {
            EXPECT_FALSE(page.image1);
        } else {
            ASSERT_TRUE(page.image1);
            EXPECT_EQ(page.image1->left, 220);
            EXPECT_EQ(page.image1->top, c.pictureTop);
            EXPECT_EQ(page.image1->image.size(), QSize(40, 30));
        }
    }
}

TEST_F(Kinds, ThirdKindMarkersPlaceTheEyePictures) {
    // 目1 front eye on row 2, 目2 right eye on row 3, the last line leaves the rows.
    wf.writeText("k3.txt", {"head", "目1front", "目2right", "tail line", "\f", "never"});
    bc::KindPage page = bc::loadThirdKind(wf.path("k3.txt"), wf.cur);
    // The form feed ends the page, so "never" is not counted, while the line that goes to the text
    // box is.
    EXPECT_EQ(page.lineCount, 4);
    // A marker is replaced by as many blanks as the columns it filled, two for 目 and one for the
    // digit, so the text after it stays in its column.
    EXPECT_EQ(shown(page.rows), (std::map<int, std::string>{{1, "head"}, {2, "   front"}, {3, "   right"}}));
    EXPECT_EQ(fileOf(page.image3), "FrontEye.bmp");
    // Row k starts at 120 + 16 (k - 1): the marker on row 2 gives 136, and the one on row 3 gives
    // 152 for the other picture.
    EXPECT_EQ(page.image3->top, 136);
    EXPECT_EQ(page.image3->left, 130);
    EXPECT_EQ(fileOf(page.image4), "RightEye.bmp");
    EXPECT_EQ(page.image4->top, 152);
    EXPECT_EQ(fileOf(page.image2), "Comp_R.bmp");
    EXPECT_EQ(page.image2->left, 370);
    EXPECT_EQ(page.image2->top, 370 + 16 * 6);
    ASSERT_TRUE(page.image1);
    // Both this picture and the text box go down 16 for each line before the last: with 4 lines
    // that is 3 steps, 168 here and 418 for the box.
    EXPECT_EQ(page.image1->top, 120 + 16 * 3);
    ASSERT_TRUE(page.textBox);
    EXPECT_EQ(page.textBox->text, "tail line");
    EXPECT_EQ(page.textBox->left, 390);
    EXPECT_EQ(page.textBox->top, 370 + 16 * 3);

    // A bare marker as the last line: a down-eye marker, shown with its blanks in the box.
    wf.writeText("k3.txt", {"head", "目"});
    page = bc::loadThirdKind(wf.path("k3.txt"), wf.cur);
    // Without a digit the marker selects the down-eye picture, which takes the same place as the
    // right-eye one, and its companion changes from Comp_R to Comp_D.
    EXPECT_EQ(fileOf(page.image4), "DownEye.bmp");
    EXPECT_EQ(fileOf(page.image2), "Comp_D.bmp");
    EXPECT_EQ(fileOf(page.image3), "-");  // nothing kept from the earlier page
    // The marker is already two blanks when the last line moves to the box, so the box gets the
    // blanks and not 目.
    EXPECT_EQ(page.textBox->text, "  ");
    EXPECT_EQ(shown(page.rows), (std::map<int, std::string>{{1, "head"}}));

    // 50 lines: no row is cleared, the box at 1154, the instrument picture at 904.
    wf.writeText("k3.txt", numbered("L", 50));
    page = bc::loadThirdKind(wf.path("k3.txt"), wf.cur);
    EXPECT_EQ(shown(page.rows).size(), 45u);
    // 370 + 16 × 49 = 1154; the instrument picture follows the same count with 120 + 16 × 49 =
    // 904.
    EXPECT_EQ(page.textBox->top, 1154);
    EXPECT_EQ(page.textBox->text, "L50");
    EXPECT_EQ(page.image1->top, 904);
}

TEST_F(Kinds, MissingPictureNamesItsPath) {
    // The text file itself is present and readable, so the error can come from the picture alone.
    QFile::remove(QString::fromStdString(wf.path("測定器1.bmp")));
    wf.writeText("k2.txt", {"a"});
    try {
        bc::loadSecondKind(wf.path("k2.txt"), wf.cur);
        FAIL();
    } catch (const vb::Error& e) {
        EXPECT_EQ(bc::errorMessage(e), "ファイル " + wf.cur + "/測定器1.bmp は開けません。");
    }
}

// ------------------------------------------------------------------ the report page

std::vector<std::string> sampleRows() {
    // The samples sit on rows 1, 2, 30 and 60, so both ends and the middle of the page are
    // covered.
    std::vector<std::string> rows(60);
    rows[0] = "観測手簿　路線 0123  2026/12/13";
    rows[1] = "No.  BM-1      12.3456   0.0012";
    rows[29] = "ページ中ほど ABCDEFGHIJ";
    rows[59] = "最終行 60";
    return rows;
}

TEST(ReportPage, PreviewedPageLooksAsTheReferenceImage) {
    WorkFolder wf;
    wf.writePicture("測定器1.bmp", 60, 40, Qt::darkGray);
    wf.writeText("k2.txt", {"第二種 1", "第二種 2"});
    for (const auto& [name, report] :
         {std::pair{std::string("text_page"), bc::textReport(80, sampleRows())},
          std::pair{std::string("second_kind"), bc::kindReport(bc::loadSecondKind(wf.path("k2.txt"), wf.cur))}}) {
        SCOPED_TRACE(name);
        const bc::ReportSheet rs = bc::layOut(report);
        // At 48 the image has half the width and height of the 96 one measured in the next test.
        // Turning it to grey leaves brightness as the one thing compared.
        QImage page = sheet::pageImage(rs.page(), 48).convertToFormat(QImage::Format_Grayscale8);
        const QString reference = QStringLiteral(RAVO_SOURCE_DIR "/tests/bookview/data/") + QString::fromStdString(name) + ".png";
        // With the variable set, the new page is saved first and then read back as its own
        // reference, so such a run records images and does not test the drawing.
        if (qEnvironmentVariableIsSet("RAVO_UPDATE_TEST_IMAGES")) page.save(reference);
        QImage ref(reference);
        ASSERT_FALSE(ref.isNull()) << "no reference image; run once with RAVO_UPDATE_TEST_IMAGES=1";
        ref = ref.convertToFormat(QImage::Format_Grayscale8);
        // Must stop the test on a mismatch, because the loops below use the page's bounds to read
        // the reference.
        ASSERT_EQ(ref.size(), page.size());
        long differing = 0;
        double sum = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const int d = std::abs(qGray(page.pixel(x, y)) - qGray(ref.pixel(x, y)));
                sum += d;
                // Two limits work together: the mean catches a slight change over the whole page,
                // and the share of pixels more than 64 levels off catches a small part that moved
                // or vanished, which the mean would hide.
                if (d > 64) ++differing;
            }
        const double pixels = double(page.width()) * page.height();
        EXPECT_LT(sum / pixels, 2.0);
        EXPECT_LT(differing / pixels, 0.01);
    }
}

TEST(ReportPage, RowsStandWhereTheLayoutPutsThem) {
    // Row k's text begins at left 80 (second model 40), top 120 + 16 (k - 1) report pixels.
    for (int left : {80, 40}) {
        std::vector<std::string> rows(60);
        // Solid squares are used because their ink nearly fills the character cell, so its bounds
        // show where the row stands. Index 9 is row 10, which must lie between 264 and 282.
        rows[9] = "■■■■";
        const bc::ReportSheet rs = bc::layOut(bc::textReport(left, rows));
        const QImage img = sheet::pageImage(rs.page(), 96);
        // This is A4 at 96 dots per inch, where one image pixel equals one report pixel, so the
        // layout's numbers can be compared directly.
        ASSERT_EQ(img.size(), QSize(794, 1123));
        // Starts as a null rectangle; uniting it with each dark pixel grows it to the bounds of
        // all the ink.
        QRect ink;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
        SCOPED_TRACE(left);
        EXPECT_NEAR(ink.left(), left, 3);
        EXPECT_GE(ink.top(), 120 + 16 * 9);
        EXPECT_LE(ink.bottom(), 120 + 16 * 10 + 2);
    }
}

TEST(ReportPage, BuiltInPdfPrinterWritesThePagesAsText) {
    WorkFolder wf;
    const std::string pdf = wf.path("out.pdf");
    std::vector<std::string> asked;
    // Stands in for the file dialog: it records the suggested name and answers with a path in the
    // work folder. It refers to locals of this test, so it has to be removed before they go.
    sheet::setPdfFileQuestion([&](const std::string& s) -> std::optional<std::string> {
        asked.push_back(s);
        return pdf;
    });
    std::vector<std::string> second(60);
    second[0] = "二ページ目の行";
    ASSERT_TRUE(bc::printReports({bc::textReport(80, sampleRows()), bc::textReport(80, second)},
                                 sheet::kPdfPrinterName, "A0000001.pdf", "Tarvikview 手簿 A0000001.TXT 1-2/2ページ"));
    sheet::setPdfFileQuestion(nullptr);
    // One entry for two reports: they go into a single document, and the file is asked for once.
    EXPECT_EQ(asked, std::vector<std::string>{"A0000001.pdf"});
    const QString text = bookview_test::pdfText(pdf);
    if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    // pdftotext lays the blanks out anew: compare without them.
    QStringList pages = text.split(QChar('\f'), Qt::SkipEmptyParts);
    // "No.  BM-1      12.3456" becomes "No.BM-112.3456", which is why the expected texts below run
    // their fields together.
    for (QString& p : pages) p.remove(QRegularExpression(QStringLiteral("\\s")));
    // pdftotext ends each page with a form feed; the empty piece after the last one was dropped by
    // the split, so the pieces are pages.
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("観測手簿路線01232026/12/13")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("No.BM-112.34560.0012")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("最終行60")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("二ページ目の行")));
    // The document is titled with the program's field book, the data set and its pages.
    const QString info = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    // A plain return, not a skip, because the page texts have already been checked by now.
    if (info.isEmpty()) return;
    QProcess p;
    p.start(info, {QString::fromStdString(pdf)});
    p.waitForFinished(20000);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("Tarvikview 手簿 A0000001.TXT 1-2/2ページ")));
}

// Rows of 100 columns (half-width characters, full-width ones, blanks between fields), on a
// text page of either model, printed to PDF and read back: every word inside the paper's
// printable area (12 pt clear of each edge, where most printers cannot print), at 6 pt or
// more, each row whole on its line.
TEST(ReportPage, HundredColumnRowsKeepInsideThePrintableMargin) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    constexpr double kPrintable = 12;  // pt
    std::string digits, fields;
    for (int i = 0; i < 10; ++i) digits += "1234567890";
    for (int i = 0; i < 10; ++i) fields += "BM-" + std::to_string(i) + " 12.3";
    std::string full;
    for (int i = 0; i < 5; ++i) full += "観測手簿一二三四五六七八九十観測値";
    // Cut by bytes: a full-width character takes two in Shift-JIS, so 100 bytes are 50 characters
    // and the even cut splits none of them.
    full = vb::fromSjis(vb::toSjis(full).substr(0, 100));
    std::vector<std::string> rows(60);
    rows[0] = digits;
    rows[1] = full;
    rows[2] = fields;
    rows[59] = digits;
    for (int left : {bc::firstModel().rowLeft, bc::secondModel().rowLeft}) {
        SCOPED_TRACE(left);
        WorkFolder wf;
        const std::string pdf = wf.path("rows.pdf");
        // Set again for each model, because the path it returns belongs to this turn of the loop.
        sheet::setPdfFileQuestion([&](const std::string&) -> std::optional<std::string> { return pdf; });
        ASSERT_TRUE(bc::printReports({bc::textReport(left, rows)}, sheet::kPdfPrinterName, "rows.pdf", "rows"));
        sheet::setPdfFileQuestion(nullptr);
        const std::vector<testsupport::PaperPage> pages = testsupport::readPaper(pdf, 0);
        ASSERT_EQ(pages.size(), 1u);
        const testsupport::PaperPage& page = pages[0];
        ASSERT_FALSE(page.words.empty());
        // The box is in points and shrinks by 12 on each side; a word touching the margin with any
        // part of its box fails.
        const QRectF printable = QRectF(QPointF(0, 0), page.size).adjusted(kPrintable, kPrintable, -kPrintable, -kPrintable);
        std::map<int, QString> lines;  // by the word's top, to the point
        for (const testsupport::PaperWord& w : page.words) {
            EXPECT_TRUE(printable.contains(w.box)) << testsupport::describe(w) << " is outside the printable area";
            // The 0.05 allows for rounding in the reported box heights.
            EXPECT_GE(w.box.height(), 6 - 0.05) << testsupport::describe(w);
            // Words whose tops round to the same point are joined into one row in the order they
            // were read, and the map's keys put the rows from top to bottom.
            lines[static_cast<int>(std::lround(w.box.top()))] += w.text;
        }
        std::vector<QString> read;
        for (const auto& [top, text] : lines) read.push_back(text);
        const QString blanks = QStringLiteral(" ");
        // Four rows carry text, so a row wrapped onto a second line would appear as a fifth entry.
        ASSERT_EQ(read.size(), 4u);
        EXPECT_EQ(read[0].toStdString(), digits);
        EXPECT_EQ(read[1].toStdString(), full);
        // The words are joined without the blanks that parted them, so the blanks are taken out of
        // the expected row too.
        EXPECT_EQ(read[2].toStdString(), QString::fromStdString(fields).remove(blanks).toStdString());
        EXPECT_EQ(read[3].toStdString(), digits);
    }
}

}  // namespace
