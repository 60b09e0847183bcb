// The ellipse-correction amount table without a window: the two work tables, the cells of
// the sheet, the PDF read back, a page image beside the reference, and failed outputs.

#include "SheetFixture.h"
#include "reports/core/DaenHoseichiHyou.h"
#include "schema/PrintedLengths.h"
#include "sheet/Render.h"
#include "support/CaseNames.h"
#include "vb/Conversion.h"
#include "vb/Error.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

namespace rc = reports::core;
using reports_test::kProject;

class DaenTable : public reports_test::JobSheetFixture {
protected:
    void SetUp() override { openJob("rptDaenHoseichiHyou.json"); }
    void addSections(const std::string& route, int n, int first = 1, const std::string& job = "A",
                     const std::string& project = kProject) {
        pf.insertRows(dbPath, "DaenHoseiChiHyouData", reports_test::kSectionColumns,
                      reports_test::sections(job, project, route, n, first));
    }
    void build(const std::string& projectText = kProject) {
        rc::CreateDaenHoseiChiHyouRpt(db, "A", projectText);
        rc::CreateDaneHoseiChiHyouCap(db);
    }
    // Work rows as "page/position/route/from/to".
    std::vector<std::string> workRows() {
        std::vector<std::string> out;
        dao::Recordset rs = db.OpenRecordset("SELECT * FROM DaenHoseiChiHyouRpt ORDER BY wPage, SaveOrder", dao::dbOpenSnapshot);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            auto t = [&](const char* n) {
                vb::Variant v = rs[n].Value();
                return v.isNull() ? std::string("<Null>") : vb::CStr(v);
            };
            out.push_back(t("wPage") + "/" + t("SaveOrder") + "/" + t("路線番号") + "/" + t("自水準点番号") + "/" +
                          t("至水準点番号"));
        }
        return out;
    }
    // Fills the sheet without printing (an output mode that ends with nothing) and gives it.
    sheet::Worksheet& filledSheet(const std::string& projectText = kProject) {
        rc::OutputResult r = rc::fnc_PrintDaenHoseichiHyou(spreadsheet, db, 9, "", projectText, pf.dir());
        EXPECT_TRUE(r.ok()) << r.message;
        return spreadsheet.app().ActiveSheet();
    }
    // Stores the sections, builds and fills the sheet, checks that nothing on a page overlaps
    // and gives every text printed, one a line.
    QString printedSections(const std::vector<std::vector<vb::Variant>>& rows) {
        pf.insertRows(dbPath, "DaenHoseiChiHyouData", reports_test::kSectionColumns, rows);
        build();
        sheet::Worksheet& ws = filledSheet();
        for (const sheet::Page& page : sheet::paginate(ws)) reports_test::expectNothingOverlaps(page);
        QString printed;
        for (const sheet::Page& page : sheet::paginate(ws))
            for (const sheet::TextPlacement& t : sheet::textPlacements(page)) printed += t.text + QChar('\n');
        return printed;
    }
};

struct PagingCase {
    std::string name;
    int sections;
    int pages;
    std::vector<std::pair<std::string, std::string>> cells;  // address, shown text
    std::vector<std::string> emptyCells;
};

class DaenPaging : public DaenTable, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(DaenPaging, SectionsFillBothColumnsPageByPage) {
    const PagingCase& c = GetParam();
    addSections("01234567", c.sections);
    build();
    std::vector<std::string> rows = workRows();
    ASSERT_EQ(static_cast<int>(rows.size()), c.sections);
    EXPECT_EQ(rows.back().substr(0, rows.back().find('/')), std::to_string(c.pages));
    sheet::Worksheet& ws = filledSheet();
    EXPECT_EQ(static_cast<int>(sheet::paginate(ws).size()), c.pages);
    for (const auto& [address, text] : c.cells) EXPECT_EQ(ws.range(address).Text(), text) << address;
    for (const std::string& address : c.emptyCells) EXPECT_TRUE(ws.range(address).Value().isEmpty()) << address;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DaenPaging,
    ::testing::Values(
        PagingCase{"ten_sections_one_page", 10, 1,
                   {{"A5", "事業番号   4151015"}, {"I1", "Page:     1"}, {"C7", "(234567)"}, {"C9", "地点1"},
                    {"E9", "地点2"}, {"C10", "BM1"}, {"E10", "BM2"}, {"C11", "36°1"}, {"C12", "36°2"},
                    {"C13", "-0°1"}, {"C14", "72°1.0"}, {"C15", "11.25"}, {"C16", "-0.3"}, {"C47", "(234567)"},
                    {"G7", "(234567)"}, {"G10", "BM6"}, {"I10", "BM7"}, {"G56", "-0.3"}, {"G55", "20.25"}},
                   {"C61", "I61"}},
        PagingCase{"eleven_sections_two_pages", 11, 2,
                   {{"C67", "(234567)"}, {"C70", "BM11"}, {"I61", "Page:     2"}, {"A65", "事業番号   4151015"},
                    {"B67", "路線番号"}, {"E68", "至"}},
                   {"G67", "C77"}},
        PagingCase{"twenty_three_sections_three_pages", 23, 3,
                   {{"C127", "(234567)"}, {"C137", "(234567)"}, {"C147", "(234567)"}, {"C150", "BM23"},
                    {"I121", "Page:     3"}, {"F127", "路線番号"}},
                   {"G127", "C157", "G130"}}),
    testsupport::ByNameMember{});

TEST_F(DaenTable, WorkRowsFollowRoutesDisplayNumbersAndTheProjectKey) {
    addSections("01999999", 2, 1);
    addSections("01123456", 2, 50);  // sorts first
    addSections("X", 1, 70);          // shorter than 3 characters: empty parentheses
    addSections("01123456", 3, 80, "B");  // another job
    addSections("01123456", 3, 90, "A", "1 4151016");  // another project
    pf.insertRows(dbPath, "HyousekiNo", {"JobId", "標石番号", "標石番号Dum"},
                  {{"A", "BM50", "交点 50-ABCDEFGHIJ"}, {"B", "BM1", "other job"}, {"A", "BM2", vb::Null}});
    // The combo box text is cut to 9 characters for the selection.
    build(std::string(kProject) + "  (東地区)");
    EXPECT_EQ(workRows(), (std::vector<std::string>{
                              "1/1/(123456)/交点 50-ABCDEFGHIJ/BM51",  // the display number whole
                              "1/2/(123456)/BM51/BM52",
                              "1/3/(999999)/BM1/<Null>",
                              "1/4/(999999)/<Null>/BM3",  // known, but without a display number
                              "1/5/()/BM70/BM71",
                          }));
    dao::Recordset rs = db.OpenRecordset("SELECT 事業番号, K, CalK FROM DaenHoseiChiHyouRpt", dao::dbOpenSnapshot);
    EXPECT_EQ(vb::CStr(rs["事業番号"].Value()), "4151015");
    EXPECT_EQ(vb::CStr(rs["K"].Value()), "-50.5");
    rs.Close();
    // Odd positions of each page in the caption table.
    db.Execute("DELETE FROM DaenHoseiChiHyouData");
    addSections("01234567", 13);
    build();
    std::vector<std::string> caps;
    dao::Recordset cap = db.OpenRecordset("SELECT wPage, SaveOrder FROM DaneHoseiChiHyouCap", dao::dbOpenSnapshot);
    for (; !cap.IsEOF(); cap.MoveNext()) caps.push_back(vb::CStr(cap["wPage"].Value()) + "/" + vb::CStr(cap["SaveOrder"].Value()));
    EXPECT_EQ(caps, (std::vector<std::string>{"1/1", "1/3", "1/5", "1/7", "1/9", "2/1", "2/3"}));
}

// The shared look-up answers as the query per benchmark did: numbers match without regard to
// the case of Latin letters, the first row stored for a number holds, an unknown number shows
// itself, a known one without a display number is Null, and other jobs' rows do not count.
TEST_F(DaenTable, DisplayNumbersAreLookedUpAsTheTableComparesThem) {
    pf.insertRows(dbPath, "HyousekiNo", {"JobId", "標石番号", "標石番号Dum"},
                  {{"A", "bm7", "交点七-ABCDEFGHIJKL"}, {"A", "BM7", "second row"}, {"A", "BM8", vb::Null},
                   {"A", "BM9", ""}, {"B", "BM10", "other job"}, {"A", "120", "百二十"}});
    const rc::DisplayNumbers numbers(db, "A");
    const std::vector<std::pair<vb::Variant, std::string>> cases = {
        {vb::Variant("BM7"), "交点七-ABCDEFGHIJKL"},  // first row, whole
        {vb::Variant("Bm7"), "交点七-ABCDEFGHIJKL"},
        {vb::Variant("BM8"), "<Null>"},
        {vb::Variant("BM9"), "<Null>"},
        {vb::Variant("BM10"), "BM10"},  // only another job knows it
        {vb::Variant("BM11"), "BM11"},
        {vb::Variant(120.0), "百二十"},  // a number read as text
        {vb::Variant(""), "<Null>"},
    };
    for (const auto& [number, shown] : cases) {
        const vb::Variant v = numbers.of(number);
        EXPECT_EQ(v.isNull() ? std::string("<Null>") : vb::CStr(v), shown) << vb::CStr(number);
        const vb::Variant single = rc::benchmarkDisplayNumber(db, "A", number);
        EXPECT_EQ(single.isNull() ? std::string("<Null>") : vb::CStr(single), shown) << vb::CStr(number);
    }
}

TEST_F(DaenTable, ABuilderThatFailsHalfwayLeavesTheLastTableWhole) {
    addSections("01234567", 12);
    build();
    ASSERT_EQ(workRows().size(), 12u);
    // The benchmark lookup fails on the way (its table is gone).
    db.Execute("DROP TABLE HyousekiNo");
    addSections("01234599", 3, 40);
    EXPECT_THROW(rc::CreateDaenHoseiChiHyouRpt(db, "A", kProject), std::exception);
    EXPECT_EQ(workRows().size(), 12u);
}

TEST_F(DaenTable, EmptyProjectTouchesNoSpreadsheet) {
    addSections("01234567", 3);
    build("1 0000000");
    rc::OutputResult r =
        rc::fnc_PrintDaenHoseichiHyou(spreadsheet, db, rc::ModePdf, rc::choosePdfPrinter(), "1 0000000", pf.dir());
    EXPECT_EQ(r.status, rc::OutputResult::Empty);
    EXPECT_EQ(r.message, "該当データは存在しません。");
    EXPECT_FALSE(spreadsheet.isOpen());
    EXPECT_TRUE(asked.empty());
}

TEST_F(DaenTable, PdfHoldsEveryPageWithHeadingsAndFormattedValues) {
    addSections("01234567", 23);
    build();
    pdfAnswer = pf.path("daen.pdf");
    const std::string printer = rc::choosePdfPrinter();
    EXPECT_EQ(printer, std::string(sheet::kPdfPrinterName) + " on " + sheet::kPdfPrinterPort);
    rc::OutputResult r = rc::fnc_PrintDaenHoseichiHyou(spreadsheet, db, rc::ModePdf, printer, kProject, pf.dir());
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(asked, std::vector<std::string>{"rptDaenHoseichiHyou.pdf"});
    EXPECT_FALSE(spreadsheet.isOpen());  // quit after the output
    QString text = reports_test::pdfText(*pdfAnswer);
    if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    QStringList pages = text.split('\f');
    ASSERT_EQ(pages.size(), 4);  // three pages, then what follows the last form feed
    EXPECT_TRUE(pages[3].trimmed().isEmpty());
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p + 1);
        const QString& page = pages[p];
        EXPECT_TRUE(page.contains(QStringLiteral("楕円補正量計算表")));
        EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("事業番号\\s+4151015"))));
        EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("Page:\\s+%1").arg(p + 1))));
        EXPECT_TRUE(page.contains(QStringLiteral("補正量（mm）")));
    }
    // Page breaks: sections 1 to 10 on page 1, 11 to 20 on page 2, 21 to 23 on page 3.
    auto holds = [&](int page, int bm) {
        return pages[page].contains(QRegularExpression(QStringLiteral("\\bBM%1\\b").arg(bm)));
    };
    EXPECT_TRUE(holds(0, 1) && holds(0, 10) && !holds(0, 12));
    EXPECT_TRUE(holds(1, 12) && holds(1, 20) && !holds(1, 22));
    EXPECT_TRUE(holds(2, 22) && holds(2, 24) && !holds(2, 20));
    // Values in the template's formats: H "#0.0#", CalK "0.0" (half away from zero).
    EXPECT_TRUE(pages[0].contains(QStringLiteral("11.25")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("33.25")));
    EXPECT_EQ(pages[0].count(QStringLiteral("-0.3")), 10);
    EXPECT_FALSE(text.contains(QStringLiteral("-0.25")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("(234567)")));
}

TEST_F(DaenTable, FirstPageLooksAsTheReferenceImage) {
    addSections("01234567", 12);
    build();
    sheet::Worksheet& ws = filledSheet();
    reports_test::expectFirstPageLooksAsReference(ws, "daen_page1.png", "ellipse_correction");
}

// Place names typed into the section grid, up to the longest that prints whole in its cell
// (shrunk to no less than 6 pt, then on two lines), on every page: neither cut nor drawn across
// the rule onto the neighbouring name.
class DaenPlaceNames : public DaenTable, public ::testing::WithParamInterface<int> {};

TEST_P(DaenPlaceNames, PrintWholeBesideEachOther) {
    std::vector<std::vector<vb::Variant>> rows = reports_test::sections("A", kProject, "01234567", 12);
    const QString seed = QStringLiteral("千葉県館山市北条字六軒町地先南房総市白浜町");
    for (std::size_t k = 0; k < rows.size(); ++k) {
        rows[k][4] = vb::Variant(seed.repeated(4).mid(static_cast<int>(k), GetParam()).toStdString());
        rows[k][5] = vb::Variant(seed.repeated(4).mid(static_cast<int>(k) + 1, GetParam()).toStdString());
    }
    const QString printed = printedSections(rows);
    for (const auto& row : rows)
        EXPECT_TRUE(printed.contains(QString::fromStdString(vb::CStr(row[4])))) << vb::CStr(row[4]);
}

INSTANTIATE_TEST_SUITE_P(Lengths, DaenPlaceNames, ::testing::Values(4, 9, 10, 16, rc::kDaenPlaceNameLength),
                         [](const auto& info) { return std::to_string(info.param) + "_characters"; });

// The one shortening of a stored text longer than its frame prints: whole up to the length,
// beyond it the first characters and the mark, so that the printed text never exceeds the
// length; counted in characters of either width, or in bytes of the code page.
TEST(PrintedText, WholeUpToTheLengthAndShortenedWithTheMarkBeyond) {
    const std::string mark = rc::kShortenedMark;
    EXPECT_EQ(mark, "…");
    struct Case {
        std::string text;
        int length;
        std::string shown;
    };
    for (const Case& c : std::vector<Case>{{"", 3, ""},
                                           {"房総", 3, "房総"},
                                           {"房総半", 3, "房総半"},
                                           {"房総半島", 3, "房総" + mark},
                                           {"ABCDEFGH", 5, "ABCD" + mark},
                                           {"交4001", 1, mark}}) {
        EXPECT_EQ(rc::printedText(c.text, c.length), c.shown) << c.text;
        EXPECT_EQ(vb::CStr(rc::printedText(vb::Variant(c.text), c.length)), c.shown) << c.text;
    }
    EXPECT_TRUE(rc::printedText(vb::Null, 3).isNull());
    EXPECT_EQ(rc::printedText(vb::Variant(123456.5), 3).toDouble(), 123456.5);
    // Bytes: a full-width character two, the mark two.
    EXPECT_EQ(vb::CStr(rc::printedBytes(vb::Variant("ABCDEF"), 6)), "ABCDEF");
    EXPECT_EQ(vb::CStr(rc::printedBytes(vb::Variant("ABCDEFG"), 6)), "ABCD" + mark);
    EXPECT_EQ(vb::CStr(rc::printedBytes(vb::Variant("長谷川健一郎"), 6)), "長谷" + mark);
    EXPECT_EQ(vb::CStr(rc::printedBytes(vb::Variant("長谷川健一郎"), 7)), "長谷" + mark);
    EXPECT_TRUE(rc::printedBytes(vb::Null, 6).isNull());
}

// Texts the observer master and the catalogue take by bytes (a full-width character two, a
// half-width one, letters, digits and kana, one), in every mixture of widths: whatever the box
// takes prints whole; a longer stored text prints its longest start of no more bytes, less the
// mark's two, and the mark. Generated texts against a count written here.
TEST(PrintedBytes, WhatTheBoxTakesWholeALongerTextCutCountedAsTheBoxCounts) {
    const std::string mark = rc::kShortenedMark;
    // Characters and their bytes in the code page.
    const std::vector<std::pair<std::string, int>> pool = {{"W", 1}, {" ", 1}, {"7", 1}, {"ｶ", 1},
                                                           {"長", 2}, {"　", 2}, {"Ｗ", 2}, {"ー", 2}};
    int cases = 0;
    for (int limit : {schema::kObserverNameBytes, schema::kObserverKanjiBytes, schema::kDistrictBytes})
        for (int seed = 1; seed <= 40; ++seed)
            for (int extra : {-1, 0, 1, 2, 7}) {
                // Characters drawn by the seed until the text's bytes reach limit + extra.
                std::string text;
                std::vector<std::pair<std::string, int>> chars;
                int bytes = 0;
                for (unsigned k = static_cast<unsigned>(seed) * 2654435761u; bytes < limit + extra; k = k * 1103515245u + 12345u) {
                    const auto& c = pool[(k >> 16) % pool.size()];
                    if (bytes + c.second > limit + extra) continue;
                    chars.push_back(c);
                    text += c.first;
                    bytes += c.second;
                }
                // The reference: whole within the limit, else the longest start of limit − 2 bytes and the mark.
                std::string shown = text;
                if (bytes > limit) {
                    shown.clear();
                    int used = 0;
                    for (const auto& c : chars) {
                        if (used + c.second > limit - 2) break;
                        shown += c.first;
                        used += c.second;
                    }
                    shown += mark;
                }
                ++cases;
                EXPECT_EQ(rc::printedBytes(text, limit), shown) << text << " (" << bytes << " of " << limit << " bytes)";
                EXPECT_EQ(vb::CStr(rc::printedBytes(vb::Variant(text), limit)), shown) << text;
            }
    EXPECT_EQ(cases, 3 * 40 * 5);
}

// Place names stored longer than the grid takes (an older job, a restored dump, a survey data
// file), up to the column's full width: the cell prints the first characters and the mark,
// shrunk and wrapped in its two lines like a name at the limit, neither cut nor across a rule.
class DaenStoredPlaceNames : public DaenTable, public ::testing::WithParamInterface<int> {};

TEST_P(DaenStoredPlaceNames, PrintShortenedWithTheMark) {
    std::vector<std::vector<vb::Variant>> rows = reports_test::sections("A", kProject, "01234567", 12);
    const QString seed = QStringLiteral("千葉県館山市北条字六軒町地先南房総市白浜町");
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // Full-width names on the even sections, half-width of the widest letter on the odd.
        const QString name = k % 2 == 0 ? seed.repeated(13).mid(static_cast<int>(k), GetParam())
                                        : QString(GetParam(), QChar('W'));
        rows[k][4] = vb::Variant(name.toStdString());
        rows[k][5] = vb::Variant((k % 2 == 0 ? seed.repeated(13).mid(static_cast<int>(k) + 1, GetParam()) : name)
                                     .toStdString());
    }
    const QString printed = printedSections(rows);
    const QString mark = QString::fromUtf8(rc::kShortenedMark);
    for (const auto& row : rows)
        for (int c : {4, 5}) {
            const QString name = QString::fromStdString(vb::CStr(row[c]));
            const QString shown = name.left(rc::kDaenPlaceNameLength - 1) + mark;
            EXPECT_TRUE(printed.split(QChar('\n')).contains(shown)) << shown.toStdString();
        }
    if (GetParam() == 255) {
        const QString dir = QStringLiteral(RAVO_BINARY_DIR "/reports");
        QDir().mkpath(dir);
        sheet::pageImage(sheet::paginate(spreadsheet.app().ActiveSheet()).at(0), 100)
            .save(dir + "/ellipse_correction_stored_places.png");
    }
}

// Benchmark display numbers at their column's full width (20 characters, full-width): printed
// whole in their cells (smaller where they must be: two never print alike), nothing cut or
// across a rule.
TEST_F(DaenTable, DisplayNumbersAtTheirColumnsWidthPrintWhole) {
    std::vector<std::vector<vb::Variant>> numbers;
    for (int k = 1; k <= 13; ++k)
        numbers.push_back({"A", "BM" + std::to_string(k),
                           reports_test::ofLength("交点第" + std::to_string(k) + "号館山市北条六丁目地先", 20)});
    pf.insertRows(dbPath, "HyousekiNo", {"JobId", "標石番号", "標石番号Dum"}, numbers);
    const QString printed = printedSections(reports_test::sections("A", kProject, "01234567", 12));
    EXPECT_TRUE(printed.split(QChar('\n')).contains(QString::fromStdString(vb::CStr(numbers[0][2]))));
}

INSTANTIATE_TEST_SUITE_P(Lengths, DaenStoredPlaceNames, ::testing::Values(rc::kDaenPlaceNameLength + 1, 255),
                         [](const auto& info) { return std::to_string(info.param) + "_characters"; });

// The section grid counts characters of either width alike: half-width words at its limit,
// which wrap only between words, and a half-width text of the widest letter print whole too.
TEST_F(DaenTable, HalfWidthPlaceNamesAtTheGridsLimitPrintWhole) {
    std::vector<std::vector<vb::Variant>> rows = reports_test::sections("A", kProject, "01234567", 12);
    const QString seed = QStringLiteral("Tateyama-shi Hojo 1234 ROKKENCHO Shirahama-machi ");
    for (std::size_t k = 0; k < rows.size(); ++k) {
        rows[k][4] = vb::Variant(seed.repeated(4).mid(static_cast<int>(k), rc::kDaenPlaceNameLength).toStdString());
        rows[k][5] = vb::Variant(QString(rc::kDaenPlaceNameLength, QChar('W')).toStdString());
    }
    const QString printed = printedSections(rows);
    for (const auto& row : rows)
        for (int c : {4, 5}) EXPECT_TRUE(printed.contains(QString::fromStdString(vb::CStr(row[c])))) << vb::CStr(row[c]);
}

TEST_F(DaenTable, FailedOutputsSaySoQuitAndPrintNothing) {
    addSections("01234567", 11);
    build();
    struct Case {
        const char* name;
        std::string printer;
        std::optional<std::string> file;
        const char* messagePart;
    };
    const std::string unwritable = pf.path("no-such-folder/x.pdf");
    for (const Case& c : {Case{"no_pdf_printer", "", std::nullopt, "ActivePrinter"},
                          Case{"unwritable_file", rc::choosePdfPrinter(), unwritable, "作成できませんでした"},
                          Case{"file_question_cancelled", rc::choosePdfPrinter(), std::nullopt, "取り消されました"}}) {
        SCOPED_TRACE(c.name);
        pdfAnswer = c.file;
        rc::OutputResult r = rc::fnc_PrintDaenHoseichiHyou(spreadsheet, db, rc::ModePdf, c.printer, kProject, pf.dir());
        EXPECT_EQ(r.status, rc::OutputResult::Failed);
        EXPECT_NE(r.message.find(c.messagePart), std::string::npos) << r.message;
        EXPECT_FALSE(spreadsheet.isOpen());
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(unwritable)));
    // Printing with no printer installed fails the same way.
    pdfAnswer.reset();
    rc::OutputResult r = rc::fnc_PrintDaenHoseichiHyou(spreadsheet, db, rc::ModePrint, "", kProject, pf.dir());
    EXPECT_EQ(r.status, rc::OutputResult::Failed);
    // The work tables are as the builders left them.
    EXPECT_EQ(workRows().size(), 11u);
    // A template that is missing from the program folder.
    QFile::remove(QString::fromStdString(pf.path("rptDaenHoseichiHyou.json")));
    r = rc::fnc_PrintDaenHoseichiHyou(spreadsheet, db, rc::ModePreview, "", kProject, pf.dir());
    EXPECT_EQ(r.status, rc::OutputResult::Failed);
    EXPECT_NE(r.message.find("rptDaenHoseichiHyou.xls"), std::string::npos) << r.message;
}

// The application a preview leaves open belongs to the session that made it: the next output of
// that session takes it over and quits it; another session's outputs neither use nor quit it.
TEST_F(DaenTable, APreviewLeavesTheApplicationToTheNextOutputOfItsSessionOnly) {
    addSections("01234567", 11);
    build();
    reports_test::RecordingOutput service;
    sheet::setOutputService(&service);
    ASSERT_TRUE(rc::fnc_PrintDaenHoseichiHyou(spreadsheet, db, rc::ModePreview, "", kProject, pf.dir()).ok());
    EXPECT_EQ(service.previews, 1);
    ASSERT_TRUE(spreadsheet.isOpen());
    sheet::Application* previewed = &spreadsheet.app();
    EXPECT_TRUE(previewed->Visible);
    EXPECT_EQ(previewed->workbookCount(), 1);  // the unsaved copy

    rc::Spreadsheet other;
    pdfAnswer = pf.path("other.pdf");
    ASSERT_TRUE(rc::fnc_PrintDaenHoseichiHyou(other, db, rc::ModePdf, rc::choosePdfPrinter(), kProject, pf.dir()).ok());
    EXPECT_FALSE(other.isOpen());
    ASSERT_TRUE(spreadsheet.isOpen());
    EXPECT_EQ(&spreadsheet.app(), previewed);
    EXPECT_EQ(previewed->workbookCount(), 1);

    pdfAnswer = pf.path("again.pdf");
    ASSERT_TRUE(
        rc::fnc_PrintDaenHoseichiHyou(spreadsheet, db, rc::ModePdf, rc::choosePdfPrinter(), kProject, pf.dir()).ok());
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_FALSE(spreadsheet.isOpen());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(*pdfAnswer)));
    sheet::setOutputService(nullptr);
}

TEST(NullToSpace, NullBecomesOneBlankEmptyStaysEmpty) {
    EXPECT_EQ(rc::fnc_NullToSpace(vb::Null), vb::Variant(" "));
    EXPECT_EQ(rc::fnc_NullToSpace(vb::Variant("")), vb::Variant(""));
    EXPECT_EQ(rc::fnc_NullToSpace(vb::Variant(3)), vb::Variant(3));
}

}  // namespace
