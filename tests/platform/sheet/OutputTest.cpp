// Pages drawn by the one renderer: page images (pictures scaled, brightened, grey), the
// built-in PDF printer with its file question, and failed outputs that say so.

#include "sheet/Render.h"
#include "sheet/Sheet.h"
#include "support/OwnMount.h"
#include "vb/Error.h"
#include "vb/TempSweep.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using sheet::Application;
using sheet::Worksheet;
using vb::Variant;

// Mean grey level of an area of an image (0 black .. 255 white).
double meanGrey(const QImage& img, QRect r) {
    // QRect's bottom() and right() name the last row and column inside the rectangle, hence the <=
    // in both loops. The rectangle must lie within the image, since pixel() is called without a
    // bounds check.
    double sum = 0;
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            sum += qGray(img.pixel(x, y));
            ++n;
        }
    // An area without pixels counts as white. A check for ink then fails on it, while a check for
    // blank paper would pass, so callers have to hand over a rectangle that is not empty.
    return n ? sum / n : 255;
}

// The device rectangle (at 72 dpi: points) of a sheet area on page 1.
QRect areaOnPage(const Worksheet& ws, int r1, int c1, int r2, int c2) {
    // Margin plus the offset of the cell gives the position on the paper. The offsets are measured
    // from the start of the sheet, so the result fits the first page at 100 percent zoom and no
    // later one.
    double x = ws.pageSetup.leftMargin + ws.columnLeft(c1), y = ws.pageSetup.topMargin + ws.rowTop(r1);
    // The far edges come from the start of the next column and row. toAlignedRect() rounds
    // outwards and may take in pixels of a neighbour; the inset of 2 on each side drops those
    // again, together with lines drawn on the cell edges.
    return QRectF(x, y, ws.columnLeft(c2 + 1) - ws.columnLeft(c1), ws.rowTop(r2 + 1) - ws.rowTop(r1))
        .toAlignedRect()
        .adjusted(2, 2, -2, -2);
}

// One setting of the picture and the band its mean grey level has to fall in. The name becomes the
// suffix of the test case, so it must be unique and hold only letters, digits and underscores.
struct PictureCase {
    const char* name;
    double brightness;
    int colorType;
    bool grey;        // red and green channels equal
    double minLevel;  // mean grey at least
    double maxLevel;
};

class Pictures : public ::testing::TestWithParam<PictureCase> {};

TEST_P(Pictures, AreDrawnScaledWithTheirBrightnessAndColourType) {
    QTemporaryDir dir;
    QImage src(100, 50, QImage::Format_RGB32);
    // A strongly red fill lets one pixel tell colour from grey: red exceeds green by 160 here, and
    // the two are equal once the picture is drawn in grey.
    src.fill(QColor(200, 40, 40));
    const QString file = dir.path() + "/p.bmp";
    ASSERT_TRUE(src.save(file));
    Application app;
    Worksheet& ws = app.addWorkbook().ActiveSheet();
    ws.pageSetup.leftMargin = ws.pageSetup.topMargin = 36;
    // The picture is placed at the selected cell, so the selection comes before the insertion. The
    // expected x and y below are worked out from this same cell.
    ws.range("B2").Select();
    sheet::Shape& pic = ws.insertPicture(file.toStdString());
    // The two factors differ on purpose: swapped or ignored scaling would put the edges of the
    // picture elsewhere and fail the checks for white paper below. The reference stays usable
    // because no further shape is added.
    pic.scaleWidth(2.0);
    pic.scaleHeight(0.5);
    pic.brightness = GetParam().brightness;
    pic.colorType = GetParam().colorType;
    auto pages = sheet::paginate(ws);
    ASSERT_EQ(pages.size(), 1u);
    // At 72 dpi one pixel is one point, so margins and cell offsets serve directly as pixel
    // coordinates.
    QImage img = sheet::pageImage(pages[0], 72);
    const double x = 36 + ws.columnLeft(2), y = 36 + ws.rowTop(2);
    // 100 x 50 pixels at 96 dpi are 75 x 37.5 pt; scaled to 150 x 18.75 pt.
    QRect inside = QRectF(x + 2, y + 2, 146, 14.75).toAlignedRect();
    QColor c = img.pixelColor(inside.center());
    // The margin of 20 is far below the 160 of the source because the darker case shrinks the gap
    // between the channels as well.
    if (GetParam().grey) EXPECT_EQ(c.red(), c.green());
    else EXPECT_GT(c.red(), c.green() + 20);
    double level = meanGrey(img, inside);
    EXPECT_GE(level, GetParam().minLevel);
    EXPECT_LE(level, GetParam().maxLevel);
    // Beyond the scaled width and height the page is white.
    EXPECT_EQ(img.pixelColor(QPointF(x + 154, y + 5).toPoint()), QColor(Qt::white));
    // 22 pt down is below the scaled height of 18.75 pt but still within the unscaled 37.5 pt, so
    // a height left unscaled would show as red or grey here.
    EXPECT_EQ(img.pixelColor(QPointF(x + 5, y + 22).toPoint()), QColor(Qt::white));
}

// Qt's qGray weighs (11 r + 16 g + 5 b) / 32, which makes the source (2200 + 640 + 200) / 32 = 95.
// Unchanged brightness therefore has to stay in 60..110, while the bands for 0.8 and 0.2 lie
// wholly above and below that value, so a brightness that is not applied fails.
INSTANTIATE_TEST_SUITE_P(Cases, Pictures,
                         ::testing::Values(PictureCase{"as_is", 0.5, sheet::msoPictureAutomatic, false, 60, 110},
                                           PictureCase{"grey", 0.5, sheet::msoPictureGrayscale, true, 60, 110},
                                           PictureCase{"grey_brighter", 0.8, sheet::msoPictureGrayscale, true, 200, 255},
                                           PictureCase{"darker", 0.2, sheet::msoPictureAutomatic, false, 0, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PageImages, DrawTextBordersAndMergedCaptions) {
    Application app;
    Worksheet& ws = app.addWorkbook().ActiveSheet();
    ws.pageSetup.leftMargin = ws.pageSetup.topMargin = 36;
    ws.range("B2").setValue(Variant("楕円補正"));
    ws.range("B4:D4").Merge();
    ws.range("B4:D4").setHorizontalAlignment(sheet::xlCenter);
    ws.range("B4").setValue(Variant("中央"));
    auto e = ws.range("B6:C6").Borders(sheet::xlEdgeBottom);
    e.setLineStyle(sheet::xlContinuous);
    e.setWeight(sheet::xlThick);
    // 144 dpi gives two pixels for each point. Every position in points is doubled before it is
    // used on this image, by the helper below or by the factors of 2 further down.
    QImage img = sheet::pageImage(sheet::paginate(ws)[0], 144);
    auto scaled = [](QRect r) { return QRect(r.topLeft() * 2, r.size() * 2); };
    EXPECT_LT(meanGrey(img, scaled(areaOnPage(ws, 2, 2, 2, 2))), 250);  // text drawn
    // Exactly 255 means not one pixel is tinted: an empty row gets no grid lines and no overflow
    // from the rows next to it.
    EXPECT_EQ(meanGrey(img, scaled(areaOnPage(ws, 3, 2, 3, 4))), 255);  // empty row
    // The merged caption is centred: ink in column C, none at the left of B.
    EXPECT_LT(meanGrey(img, scaled(areaOnPage(ws, 4, 3, 4, 3))), 250);
    QRect leftOfB = scaled(areaOnPage(ws, 4, 2, 4, 2));
    // Just the left third of B is checked, since a centred caption may reach into the rest of the
    // column.
    leftOfB.setWidth(leftOfB.width() / 3);
    EXPECT_EQ(meanGrey(img, leftOfB), 255);
    // The thick bottom edge under B6:C6, not under D6.
    double yEdge = (36 + ws.rowTop(7)) * 2;
    // Row 6 ends where row 7 begins, so rowTop(7) is the height of the edge. Both probes sit 10 pt
    // inside their column, away from the corners where a line could end.
    double xB = (36 + ws.columnLeft(2) + 10) * 2, xD = (36 + ws.columnLeft(4) + 10) * 2;
    EXPECT_LT(qGray(img.pixel(int(xB), int(yEdge))), 100);
    EXPECT_EQ(qGray(img.pixel(int(xD), int(yEdge))), 255);
}

// The scripted side of the outputs: a PDF file question and a recording output service.
struct Outputs : ::testing::Test {
    QTemporaryDir dir;
    // Names the file question suggested, in the order it was asked; an empty list shows that the
    // PDF path was not taken.
    std::vector<std::string> asked;
    // Reply to the file question. Without a value it stands for a cancelled dialog, which is also
    // the state a test starts in.
    std::optional<std::string> answer;
    // Stands in for the system printers: it offers one device and records each call, so a test can
    // tell which path an output took.
    struct Service : sheet::OutputService {
        std::vector<std::string> printed;
        int previews = 0;
        std::vector<std::pair<std::string, std::string>> printers() override { return {{"Office Laser", "usb1"}}; }
        void print(const std::vector<const Worksheet*>&, const std::string& device) override { printed.push_back(device); }
        void preview(const std::vector<const Worksheet*>&) override { ++previews; }
    } service;
    // The callback reads the answer when the question is asked, not when it is installed, so a
    // test may set or change it at any time before printing.
    void SetUp() override {
        sheet::setPdfFileQuestion([this](const std::string& suggested) {
            asked.push_back(suggested);
            return answer;
        });
        sheet::setOutputService(&service);
    }
    // Both hooks are global and refer to members of this fixture. They have to be taken out before
    // it is destroyed, or a later test would call into a dead object.
    void TearDown() override {
        sheet::setPdfFileQuestion(nullptr);
        sheet::setOutputService(nullptr);
    }
    // The value in row 100 stretches the printed range over two pages, which the page counts in
    // the tests rely on. The sheet name is what the suggested file name is built from.
    Worksheet& filled(Application& app) {
        Worksheet& ws = app.addWorkbook().ActiveSheet();
        ws.setName("rptTest");
        ws.range("A1").setValue(Variant("水準点"));
        ws.range("A100").setValue(Variant("end"));
        return ws;
    }
    // An active printer is named in the form "name on port"; the system printer is chosen by the
    // same pattern, as "Office Laser on usb1".
    std::string pdfPrinter() const { return std::string(sheet::kPdfPrinterName) + " on " + sheet::kPdfPrinterPort; }
};

TEST_F(Outputs, PdfPrinterAsksForTheFileAndWritesEveryPage) {
    Application app;
    filled(app);
    auto printers = sheet::installedPrinters();
    ASSERT_EQ(printers.size(), 2u);
    // The built-in PDF printer comes ahead of the one device the service reports, which makes two
    // in all.
    EXPECT_EQ(printers[0].first, sheet::kPdfPrinterName);
    app.setActivePrinter(pdfPrinter());
    EXPECT_EQ(app.ActivePrinter(), pdfPrinter());
    answer = (dir.path() + "/out.pdf").toStdString();
    app.PrintOut();
    ASSERT_EQ(asked, std::vector<std::string>{"rptTest.pdf"});
    QFile pdf(QString::fromStdString(*answer));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The character after "Page" is part of each pattern so that the "/Type /Pages" node of the
    // page tree is not counted as a page.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 2);
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    // Skipping leaves the test at this point, but the checks already made on the file still count.
    if (tool.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    QProcess p;
    p.start(tool, {"-layout", QString::fromStdString(*answer), "-"});
    ASSERT_TRUE(p.waitForFinished(10000));
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("水準点"))) << text.toStdString();  // real, searchable text
    // pdftotext ends each page with a form feed, so two of them mean two pages.
    EXPECT_EQ(text.count('\f'), 2);
    // The IPA face is embedded in the file.
    QProcess fonts;
    fonts.start(QStandardPaths::findExecutable("pdffonts"), {QString::fromStdString(*answer)});
    ASSERT_TRUE(fonts.waitForFinished(10000));
    const QString list = QString::fromUtf8(fonts.readAllStandardOutput());
    EXPECT_TRUE(list.contains(QRegularExpression(QStringLiteral("IPAPGothic.*yes")))) << list.toStdString();
}

TEST_F(Outputs, PdfPagesTakeThePaperAndOrientationOfTheirSheet) {
    Application app;
    Worksheet& ws = filled(app);
    ws.pageSetup.orientation = sheet::xlLandscape;
    ws.pageSetup.paperSize = sheet::xlPaperA3;
    app.setActivePrinter(pdfPrinter());
    answer = (dir.path() + "/a3.pdf").toStdString();
    // 100 rows of 13.5 pt do not fit the 698 pt of an A3 sheet lying on its side: two pages.
    app.PrintOut();
    const QString tool = QStandardPaths::findExecutable("pdfinfo");
    if (tool.isEmpty()) GTEST_SKIP() << "pdfinfo is not installed";
    QProcess p;
    p.start(tool, {QString::fromStdString(*answer)});
    ASSERT_TRUE(p.waitForFinished(10000));
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    // A3 is 297 x 420 mm, that is 842 x 1191 pt; the larger number first shows that the page
    // itself lies on its side.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+1191 x 842 pts")))) << info.toStdString();
    // One page holds 51 rows (688.5 pt), so two pages take the 100 rows. The word boundary keeps a
    // count such as 20 from matching.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b")))) << info.toStdString();
}

TEST_F(Outputs, TextBoxesAndFootersAreDrawnOnTheirPages) {
    Application app;
    Worksheet& ws = filled(app);
    // The box lies over the printed cells (shapes do not widen the printed range).
    ws.range("E1").setValue(Variant("備考"));
    sheet::Shape& box = ws.addTextBox(100, 40, 120, 30);
    box.text = "標高断面図";
    EXPECT_EQ(box.name, "Text Box 1");
    // In a footer &P stands for the page number and &N for the number of pages, so the two pages
    // should read 1 / 2 and 2 / 2.
    ws.pageSetup.centerFooter = "&P / &N";
    app.setActivePrinter(pdfPrinter());
    answer = (dir.path() + "/box.pdf").toStdString();
    app.PrintOut();
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    QProcess p;
    p.start(tool, {"-layout", QString::fromStdString(*answer), "-"});
    ASSERT_TRUE(p.waitForFinished(10000));
    // The form feed after the last page leaves an empty piece at the end, so the list may be
    // longer than the number of pages.
    const QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split('\f');
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("標高断面図")));
    EXPECT_FALSE(pages[1].contains(QStringLiteral("標高断面図")));
    EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("1\\s*/\\s*2"))));
    EXPECT_TRUE(pages[1].contains(QRegularExpression(QStringLiteral("2\\s*/\\s*2"))));
}

TEST_F(Outputs, NumbersTooWideShortenInGeneralAndShowSignsOtherwise) {
    Application app;
    Worksheet& ws = app.addWorkbook().ActiveSheet();
    ws.setColumnWidth(1, 5);
    ws.setColumnWidth(2, 5);
    ws.range("A1").setValue(Variant(1.0 / 3.0));  // General
    // A fixed number of decimals cannot be cut to fit the column, so this cell has to show signs,
    // whereas the General cell beside it may drop digits.
    ws.range("B1").setNumberFormatLocal("###0.0000");
    ws.range("B1").setValue(Variant("123456.5"));
    app.setActivePrinter(pdfPrinter());
    answer = (dir.path() + "/narrow.pdf").toStdString();
    app.PrintOut();
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    QProcess p;
    p.start(tool, {"-layout", QString::fromStdString(*answer), "-"});
    ASSERT_TRUE(p.waitForFinished(10000));
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    // The pattern accepts any number of digits that fits the column; the next check rules out the
    // value at full length.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\b0\\.33\\d*\\b")))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("0.333333333"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("###"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("123456"))) << text.toStdString();
}

TEST_F(Outputs, FailedOutputsSaySoAndLeaveNoFile) {
    Application app;
    filled(app);
    struct Case {
        const char* name;
        std::optional<std::string> answer;
        const char* messagePart;
    };
    const std::string unwritable = (dir.path() + "/no/such/folder/x.pdf").toStdString();
    for (const Case& c : {Case{"cancelled", std::nullopt, "取り消されました"},
                          Case{"unwritable", unwritable, "作成できませんでした"}}) {
        SCOPED_TRACE(c.name);
        app.setActivePrinter(pdfPrinter());
        answer = c.answer;
        try {
            app.PrintOut();
            // ADD_FAILURE records the failure without leaving the test, so the second case still
            // runs; FAIL would return here.
            ADD_FAILURE() << "printed";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number, sheet::kAppError);
            EXPECT_NE(e.Description.find(c.messagePart), std::string::npos) << e.Description;
        }
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(unwritable)));
    // A printer that is not installed cannot become the active printer.
    EXPECT_THROW(app.setActivePrinter(""), vb::Error);
    // The text has the right form, but no installed printer matches it.
    EXPECT_THROW(app.setActivePrinter("Acrobat PDFWriter on LPT1:"), vb::Error);
    // Without any printer service, printing on a system printer fails.
    sheet::setOutputService(nullptr);
    // The PDF printer is built in and can still be chosen without a service. The choice belongs to
    // this application alone: the next one has none made and falls back on a system printer.
    app.setActivePrinter(pdfPrinter());
    Application plain;
    filled(plain);
    EXPECT_THROW(plain.PrintOut(), vb::Error);
    EXPECT_THROW(plain.PrintPreview(), vb::Error);
}

// A PDF onto a full disk or into a folder that cannot be written says so in Japanese, naming
// the file; no file and no part-written temporary is left, and an earlier file stays whole.
TEST_F(Outputs, PdfOnAFullOrReadOnlyDiskSaysWhyAndKeepsTheEarlierFile) {
    Application app;
    Worksheet& ws = filled(app);
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full disk" : "read-only folder");
        const std::string folder = (dir.path() + (full ? "/full" : "/ro")).toStdString();
        std::filesystem::create_directories(folder);
        const std::string pdf = folder + "/帳票 1.pdf";
        {
            // Going through u8string makes the path read as UTF-8 whatever the locale, which the
            // Japanese file name needs. The inner block closes the stream, so the content is
            // written out before the folder is mounted over.
            std::ofstream earlier(std::filesystem::path(std::u8string(pdf.begin(), pdf.end())), std::ios::binary);
            earlier << "earlier";
        }
        testsupport::OwnMount m(folder);
        if (full ? !m.tmpfs("64k") : !m.readOnlyBind()) GTEST_SKIP() << "cannot mount here (needs CAP_SYS_ADMIN)";
        // The filling follows the mount, so it uses up the 64k file system and not the disk
        // beneath.
        if (full) testsupport::fillDisk(folder);
        try {
            // Calling the writer directly leaves out the printer and the file question, so the
            // error comes from the writing alone.
            sheet::writePdf(sheet::paginate(ws), pdf);
            ADD_FAILURE() << "written";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number, sheet::kAppError);
            const std::string cause = full ? "ディスクの空き容量が不足しているため、'" + pdf + "' に書き込めませんでした。"
                                           : "'" + pdf + "' またはそのフォルダが読み取り専用のため、書き込めませんでした。";
            // The whole text is compared: a fixed sentence naming the file, followed by the cause
            // for this kind of disk.
            EXPECT_EQ(e.Description, "PDF ファイル '" + pdf + "' を作成できませんでした。" + cause);
        }
        if (full) std::filesystem::remove(folder + "/filler");
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            const std::u8string n = e.path().filename().u8string();
            EXPECT_FALSE(vb::isWriteTemporaryName(std::string(n.begin(), n.end()))) << e.path();
        }
        std::ifstream in(std::filesystem::path(std::u8string(pdf.begin(), pdf.end())), std::ios::binary);
        std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(kept, "earlier");
        // The checks above look into the mounted folder, so the mount is released after them.
        m.unmount();
    }
}

TEST_F(Outputs, SystemPrintersAndPreviewGoThroughTheService) {
    Application app;
    filled(app);
    app.setActivePrinter("Office Laser on usb1");
    app.PrintOut();
    app.PrintPreview();
    // The service is given the bare device name, without the " on usb1" that was used to choose
    // it.
    EXPECT_EQ(service.printed, std::vector<std::string>{"Office Laser"});
    EXPECT_EQ(service.previews, 1);
    EXPECT_TRUE(asked.empty());
    // An empty sheet has nothing to print.
    Application empty;
    empty.addWorkbook();
    // The service is still installed here, so the error comes from a sheet that yields no pages
    // and not from a lack of printers.
    EXPECT_THROW(empty.PrintOut(), vb::Error);
}

}  // namespace
