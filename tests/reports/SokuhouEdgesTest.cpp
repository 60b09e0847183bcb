// The preliminary report's printed values at their edges: subtotals that restart after each
// "[小計]", values on both sides of each rounding edge and of zero in every formatted column,
// and missing values that print blank, read back from the PDF.

#include "SokuhouFixture.h"
#include "schema/PrintedLengths.h"
#include "support/CaseNames.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace sokuhou_test {

// ---- Subtotals restart ---------------------------------------------------------------------

// Three segments closed by subtotals without a distance: each "[小計]" sums the distances
// since the subtotal before it, never those of an earlier segment; "[累計]" shows the row's
// own cumulative distance.
TEST_F(SokuhouJob, EachSubtotalSumsOnlyItsOwnSegment) {
    std::vector<Row> rows = ordinaryRows(9);
    const char* distances[] = {"100", "250", "", "40", "60", "7", "", "1000", ""};
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i]["距離"] = *distances[i] ? vb::Variant(distances[i]) : vb::Null;
    for (int i : {2, 6, 8}) rows[static_cast<std::size_t>(i)]["速報EndDataFlg"] = "-1";
    addReport(rows);
    chain();
    const std::vector<std::string> col102 = workColumn("SokuhoData", "Col102");
    EXPECT_EQ(col102[2], "350");
    EXPECT_EQ(col102[6], "107");
    EXPECT_EQ(col102[8], "1000");
    EXPECT_EQ(workColumn("SokuhoData", "Col101")[8], "[小計]");
    EXPECT_EQ(workColumn("SokuhoData", "Col202")[8], "1900");  // its own 累計
}

// The same restart on the printed page: each subtotal line shows its segment's sum.
TEST_F(SokuhouJob, PrintedSubtotalsRestartAfterEachSubtotal) {
    std::vector<Row> rows = ordinaryRows(6);
    rows[1]["距離"] = "30";
    for (int i : {2, 5}) {
        rows[static_cast<std::size_t>(i)]["速報EndDataFlg"] = "-1";
        rows[static_cast<std::size_t>(i)]["距離"] = vb::Null;
    }
    rows[3]["距離"] = "12";
    rows[4]["距離"] = "5";
    addReport(rows);
    pdfAnswer = pf.path("subtotals.pdf");
    ASSERT_TRUE(print(chain(), rc::ModePdf).ok());
    const QString text = reports_test::pdfText(*pdfAnswer);
    if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    const QRegularExpression subtotal(QStringLiteral("\\[小計\\]\\s+(\\d+)"));
    QStringList sums;
    for (auto it = subtotal.globalMatch(text); it.hasNext();) sums << it.next().captured(1);
    EXPECT_EQ(sums, (QStringList{"130", "17"})) << text.toStdString();
}

// ---- Values at their edges -----------------------------------------------------------------

// One report line's value in one column: what is stored, and what the page shows (empty: the
// line shows nothing between its neighbours).
struct EdgeCase {
    std::string name;
    int tokyu;
    const char* column;  // the KansokuData column changed on the case's row
    vb::Variant stored;
    // The printed line (first or second) as a pattern with %1 standing for the value.
    bool secondLine;
    const char* pattern;
    std::string shown;
};

// The rows of the ordinary report print: first line "No.k date height previous 2.1 0.0000",
// second line "100 0.5123 -0.5121 18 0.0 0.5122 0.5101 0.2" (grade 1; three decimals and
// whole tenths for the others).
const char* const kHeightThen = "No\\.%2\\s+23/04/\\d\\d\\s+%1\\s+\\d+\\.\\d+\\s+2(\\.1)?\\s";
// A benchmark without a previous height shows no change either.
const char* const kPreviousThen = "No\\.%2\\s+23/04/\\d\\d\\s+\\d+\\.\\d+\\s+%1\\s+(2\\.1\\s+)?0\\.000";
const char* const kChangeThen = "No\\.%2\\s+23/04/\\d\\d\\s+\\d+\\.\\d+\\s+\\d+\\.\\d+\\s+%1\\s+0\\.000";
const char* const kCorrectionThen = "^\\s*100\\s+0\\.512\\d?\\s+-0\\.512\\d?\\s+18\\s+%1\\s+0\\.512\\d?\\s";
// Grade 2 leaves a zero correction blank.
const char* const kMeanThen = "^\\s*100\\s+0\\.512\\d?\\s+-0\\.512\\d?\\s+18\\s+(0\\.0\\s+)?%1\\s+0\\.510\\d?\\s";
const char* const kBackThen = "^\\s*100\\s+0\\.512\\d?\\s+%1\\s+18\\s";
const char* const kTemperatureThen = "^\\s*100\\s+0\\.512\\d?\\s+-0\\.512\\d?\\s+%1\\s+\\S+\\s+0\\.512\\d?\\s";
const char* const kRunsThen = "0\\.512\\d?\\s+0\\.510\\d?\\s+%1\\s*$";

class SokuhouEdges : public SokuhouJob, public ::testing::WithParamInterface<EdgeCase> {};

// Each case changes row 2 of a three-row report (grade by case) and reads the printed line
// back from the PDF.
TEST_P(SokuhouEdges, PrintedValueAtItsEdge) {
    const EdgeCase& c = GetParam();
    std::vector<Row> rows = ordinaryRows(3);
    rows[1][c.column] = c.stored;
    if (std::string(c.column) == "復観側比高") rows[1]["復観側符号"] = "-";
    addReport(rows);
    pdfAnswer = pf.path("edge.pdf");
    ASSERT_TRUE(print(chain(), rc::ModePdf, c.tokyu).ok());
    const QString text = reports_test::pdfText(*pdfAnswer);
    if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    const QString value = c.shown.empty() ? QString() : QRegularExpression::escape(QString::fromStdString(c.shown));
    QString pattern = QString::fromUtf8(c.pattern).arg(value);
    if (pattern.contains("%2")) pattern = pattern.arg(2);
    // An empty value: its neighbours stand side by side.
    pattern.replace(QStringLiteral("\\s+\\s+"), QStringLiteral("\\s+"));
    pattern.replace(QStringLiteral("\\s+\\s*$"), QStringLiteral("\\s*$"));
    const QStringList lines = text.split('\n');
    // The second line of row 2 is the line after "No.2"'s line.
    int row2 = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains(QRegularExpression(QStringLiteral("No\\.2\\s")))) row2 = i;
    ASSERT_GE(row2, 0) << text.toStdString();
    QString line = lines[row2];
    if (c.secondLine)
        for (int i = row2 + 1; i < lines.size(); ++i)
            if (!lines[i].trimmed().isEmpty()) {
                line = lines[i];
                break;
            }
    EXPECT_TRUE(line.contains(QRegularExpression(pattern))) << pattern.toStdString() << "\n" << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Columns, SokuhouEdges,
    ::testing::Values(
        // Heights to 0.0001 m (grade 1) or 0.001 m: both sides of the last digit's half.
        EdgeCase{"height_half_up", 1, "標高", "10.99995", false, kHeightThen, "11.0000"},
        EdgeCase{"height_below_half", 1, "標高", "10.99994", false, kHeightThen, "10.9999"},
        EdgeCase{"height_grade2_half_up", 2, "標高", "10.9995", false, kHeightThen, "11.000"},
        EdgeCase{"height_grade2_below_half", 2, "標高", "10.99949", false, kHeightThen, "10.999"},
        EdgeCase{"height_missing", 1, "標高", vb::Null, false, kHeightThen, ""},
        EdgeCase{"previous_height_missing", 1, "前回標高", vb::Null, false, kPreviousThen, ""},
        // The change since the previous survey in mm, to 0.1 (grade 1) or 1 mm.
        EdgeCase{"change_half_up", 1, "標高_前回標高", "0.05", false, kChangeThen, "0.1"},
        EdgeCase{"change_below_half", 1, "標高_前回標高", "0.049", false, kChangeThen, "0.0"},
        EdgeCase{"change_negative_half", 1, "標高_前回標高", "-0.05", false, kChangeThen, "-0.1"},
        EdgeCase{"change_zero", 1, "標高_前回標高", "0", false, kChangeThen, "0.0"},
        EdgeCase{"change_carry_to_whole", 1, "標高_前回標高", "-9.95", false, kChangeThen, "-10.0"},
        EdgeCase{"change_grade2_half_up", 2, "標高_前回標高", "2.5", false, kChangeThen, "3"},
        EdgeCase{"change_grade2_negative_half", 2, "標高_前回標高", "-2.5", false, kChangeThen, "-3"},
        EdgeCase{"change_missing", 1, "標高_前回標高", vb::Null, false, kChangeThen, ""},
        // The backward run's difference: its sign joined to the value; a zero shows no sign.
        EdgeCase{"backward_zero_with_minus", 1, "復観側比高", "0.0000", true, kBackThen, "0.0000"},
        EdgeCase{"backward_half_up", 1, "復観側比高", "0.51235", true, kBackThen, "-0.5124"},
        EdgeCase{"backward_missing", 1, "復観側比高", vb::Null, true, kBackThen, ""},
        // Temperature in whole degrees.
        EdgeCase{"temperature_half_up", 1, "温度", "17.5", true, kTemperatureThen, "18"},
        EdgeCase{"temperature_below_half", 1, "温度", "18.49", true, kTemperatureThen, "18"},
        // The correction to 0.1 (grade 1) or 1: edges and a missing one.
        EdgeCase{"correction_half_up", 1, "補正値", "0.25", true, kCorrectionThen, "0.3"},
        EdgeCase{"correction_negative_half", 1, "補正値", "-0.25", true, kCorrectionThen, "-0.3"},
        EdgeCase{"correction_below_half", 1, "補正値", "-0.0499", true, kCorrectionThen, "-0.0"},
        EdgeCase{"correction_missing", 1, "補正値", vb::Null, true, kCorrectionThen, ""},
        // A text an older build stored that is no number prints as stored: never the day
        // number of a date nor a number read out of it.
        EdgeCase{"correction_stored_text_not_a_number", 1, "補正値", "1-2", true, kCorrectionThen, "1-2"},
        EdgeCase{"correction_grade3_half_up", 3, "補正値", "0.5", true, kCorrectionThen, "1"},
        // The mean of the runs, with the height's decimals; missing: blank.
        EdgeCase{"mean_half_up", 1, "中数", "0.51225", true, kMeanThen, "0.5123"},
        EdgeCase{"mean_grade2_half_up", 2, "中数", "0.5125", true, kMeanThen, "0.513"},
        EdgeCase{"mean_missing", 1, "中数", vb::Null, true, kMeanThen, ""},
        // The difference of the two runs, to 0.1 mm.
        EdgeCase{"runs_half_up", 1, "I_II", "0.15", true, kRunsThen, "0.2"},
        EdgeCase{"runs_negative_half", 1, "I_II", "-0.15", true, kRunsThen, "-0.2"},
        EdgeCase{"runs_missing", 1, "I_II", vb::Null, true, kRunsThen, ""}),
    testsupport::ByNameMember{});

// The heads of the pages with long texts in their frames (the district and the observer at the
// longest the head prints, the company at the 40 characters the set-up takes, the instrument and
// the rod at 39 characters), on two pages with the charts: every text shrinks to no less than
// 6 pt and wraps inside its frame, none is cut, runs across a rule or past the page.
struct HeadTexts {
    std::string name;
    int district, company, observer, instrument;
};

class SokuhouHeadTexts : public SokuhouJob, public ::testing::WithParamInterface<HeadTexts> {};

TEST_P(SokuhouHeadTexts, PrintWholeOnEveryPage) {
    const HeadTexts& c = GetParam();
    auto ofLength = [](const std::string& seed, int n) {
        const QString s = QString::fromStdString(seed);
        QString out;
        while (out.size() < n) out += s;
        return out.left(n).toStdString();
    };
    const std::string district = ofLength("房総半島南部（館山・南房総）", c.district);
    db.Execute("UPDATE ComJigyoBangoMst SET 地区名漢字 = ?", district);
    // The grade as the catalogue stores it: its own two characters, or its column's full width.
    const std::string grade = c.district > rc::kSokuhouDistrictLength ? ofLength("一等二等三等", 255) : "一等";
    db.Execute("UPDATE ComJigyoBangoMst SET 等級名 = ?", grade);
    db.Execute("UPDATE ComKansokushameiMst SET 観測者名漢字 = ? WHERE 観測者名_分類番号 = '1'",
               ofLength("長谷川健一郎", c.observer));
    db.Execute("UPDATE KansokuHead SET 使用機械名 = ?, 使用標尺名 = ?", ofLength("電子レベル　ＤＬ－５０２", c.instrument),
               ofLength("バーコード標尺", c.instrument));
    addReport(ordinaryRows(20));
    addContinuous(40);
    rc::sub_SaveMemori(db, -30, 0);
    const std::string company = ofLength("株式会社関東測量設計コンサルタント", c.company);
    rc::SokuhouChain ch = rc::fnc_CreateSokuhouTables(db, "A", company, kProject, kRoute, kReport, "0");
    ASSERT_TRUE(ch.ok) << ch.message;
    ASSERT_TRUE(print(ch).ok());
    const std::vector<sheet::Page> pages = sheet::paginate(reportSheet());
    ASSERT_GE(pages.size(), 2u);
    QString printed;
    for (const sheet::Page& page : pages) {
        reports_test::expectNothingOverlaps(page);
        for (const sheet::TextPlacement& t : sheet::textPlacements(page)) printed += t.text + QChar('\n');
    }
    // Whole up to the length its frame prints; a longer stored text as its first characters and
    // the mark. The instrument and the rod, whose numbers identify them, whole at any length
    // (smaller still where they must be: two never print alike).
    const QString mark = QString::fromUtf8(rc::kShortenedMark);
    auto shown = [&](const std::string& text, int length) {
        const QString whole = QString::fromStdString(text);
        return whole.size() <= length ? whole : whole.left(length - 1) + mark;
    };
    const std::string observer = ofLength("長谷川健一郎", c.observer);
    const std::string rod = ofLength("バーコード標尺", c.instrument);
    const std::string instrument = ofLength("電子レベル　ＤＬ－５０２", c.instrument);
    for (const auto& [text, length] : {std::pair{district, rc::kSokuhouDistrictLength},
                                       std::pair{company, rc::kSokuhouCompanyLength},
                                       std::pair{observer, rc::kSokuhouObserverLength}})
        EXPECT_TRUE(printed.split(QChar('\n')).contains(shown(text, length))) << shown(text, length).toStdString();
    for (const std::string& whole : {rod, instrument})
        EXPECT_TRUE(printed.split(QChar('\n')).contains(QString::fromStdString(whole))) << whole;
    const QString title = shown(grade, schema::kGradeLength) + QStringLiteral("水準測量");
    EXPECT_TRUE(printed.split(QChar('\n')).contains(title)) << title.toStdString();
    // The longest as a picture for review, in <build>/reports.
    if (c.name == "longest_printed") {
        const QString dir = QStringLiteral(RAVO_BINARY_DIR "/reports");
        QDir().mkpath(dir);
        sheet::pageImage(pages.at(0), 100).save(dir + "/sokuhou_long_head.png");
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, SokuhouHeadTexts,
                         ::testing::Values(HeadTexts{"short", 6, 6, 4, 6}, HeadTexts{"long", 40, 30, 16, 16},
                                           HeadTexts{"longest_printed", rc::kSokuhouDistrictLength,
                                                     rc::kSokuhouCompanyLength, rc::kSokuhouObserverLength,
                                                     rc::kSokuhouRodLength},
                                           // An older job or a restored dump: each text at its
                                           // column's full width, the company as long.
                                           HeadTexts{"stored", 250, 255, 249, 255}),
                         testsupport::ByNameMember{});

// The lines' remarks and benchmark numbers stored at their columns' full width (an older job, a
// restored dump): printed shortened with the mark, nothing cut or across a rule.
TEST_F(SokuhouJob, StoredLineTextsPrintShortenedWithTheMark) {
    std::vector<Row> rows = ordinaryRows(20);
    for (Row& r : rows) {
        r["備考1"] = reports_test::ofLength("再測区間（降雨中断）", 255);
        r["備考2"] = reports_test::ofLength("標石亡失のため移転", 255);
        r["標石番号Dum"] = reports_test::ofLength("交点第一二三四五", 255);
    }
    addReport(rows);
    addContinuous(20);
    rc::sub_SaveMemori(db, -30, 0);
    ASSERT_TRUE(print(chain()).ok());
    QString printed;
    for (const sheet::Page& page : sheet::paginate(reportSheet())) {
        reports_test::expectNothingOverlaps(page);
        for (const sheet::TextPlacement& t : sheet::textPlacements(page)) printed += t.text + QChar('\n');
    }
    EXPECT_TRUE(printed.contains(QString::fromUtf8(rc::kShortenedMark)));
}

}  // namespace sokuhou_test

namespace sokuhou_test {

// Benchmark display numbers at their column's full 20 characters (half-width, mixed, and
// full-width as only another way than the levelling save stores them) and at the most the
// number column holds: each prints whole in the number column of its line (wrapped onto the
// line's second row where one row does not hold it), never cut or across a rule, at no less
// than 6 pt on paper where the column holds it so; the 20 full-width characters print whole
// smaller still (a number is never shortened: two would print alike).
struct DisplayNumber {
    std::string name;
    std::string number;
};

class SokuhouDisplayNumbers : public SokuhouJob, public ::testing::WithParamInterface<DisplayNumber> {};

TEST_P(SokuhouDisplayNumbers, PrintWholeInTheirColumn) {
    addReport(ordinaryRows(20));
    addContinuous(20);
    rc::sub_SaveMemori(db, -30, 0);
    db.Execute("UPDATE HyousekiNo SET 標石番号Dum = ?", GetParam().number);
    ASSERT_TRUE(print(chain()).ok());
    const std::string& shown = GetParam().number;
    int found = 0;
    for (const sheet::Page& page : sheet::paginate(reportSheet())) {
        reports_test::expectNothingOverlaps(page);
        for (const sheet::TextPlacement& t : sheet::textPlacements(page))
            if (t.col == 2 && t.text == QString::fromStdString(shown)) ++found;
    }
    EXPECT_EQ(found, 20) << "lines printing " << shown;
    if (GetParam().name == "half_width") {
        const QString dir = QStringLiteral(RAVO_BINARY_DIR "/reports");
        QDir().mkpath(dir);
        sheet::pageImage(sheet::paginate(reportSheet()).at(0), 100).save(dir + "/sokuhou_long_numbers.png");
    }
}

INSTANTIATE_TEST_SUITE_P(Numbers, SokuhouDisplayNumbers,
                         ::testing::Values(DisplayNumber{"half_width", "BM-2024-KT-000123456"},
                                           DisplayNumber{"mixed", "交点第一二-12345-6789"},
                                           DisplayNumber{"full_width_held", reports_test::ofLength("交点第一二三四五六七八九十", schema::kBenchmarkNumberBytes / 2)},
                                           DisplayNumber{"full_width", reports_test::ofLength("交点第一二三四五六七八九十", 20)}),
                         testsupport::ByNameMember{});

// ---- Every data kind ----------------------------------------------------------------------

// Reports of routes of the five data kinds saved side by side in one job, each printed to PDF
// and read back against its saved rows: every row of its own report in the saved order with
// its height, previous height and distance, no row of another kind's report, and the subtotal
// the sum of the report's distances.
TEST_F(SokuhouJob, EachDataKindPrintsItsOwnReportRowByRow) {
    struct Saved {
        std::string kind, route;
        int first, n;  // benchmarks BM<first> .. BM<first + n - 1>
    };
    std::vector<Saved> reports;
    int order = 1;
    for (int k = 0; k <= 4; ++k) {
        const std::string d = std::to_string(k);
        // Routes differing in characters 3 to 6, as a kind-1 report finds its route.
        Saved r{d, "0" + d + "0" + d + "0" + d + "0" + d, 30 * k + 30, 3 + k};
        std::vector<Row> rows = ordinaryRows(r.n, r.first);
        for (int i = 0; i < r.n; ++i) rows[static_cast<std::size_t>(i)]["距離"] = std::to_string(100 + 10 * k + i);
        rows.back()["速報EndDataFlg"] = "-1";
        rows.back()["距離"] = vb::Null;
        addHead(r.route, "1", "器械A", "2023");
        addReport(rows, r.route, r.kind, true, order);
        order += r.n;
        reports.push_back(r);
    }
    for (const Saved& r : reports) {
        SCOPED_TRACE("data kind " + r.kind);
        const rc::SokuhouChain ch = chain(r.kind, r.route);
        pdfAnswer = pf.path("kind" + r.kind + ".pdf");
        ASSERT_TRUE(print(ch, rc::ModePdf).ok());
        const QString text = reports_test::pdfText(*pdfAnswer);
        if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
        // Its own rows in their order: number, date, height and previous height on the first
        // line, the distance opening the second. Kinds "0" to "2": the last row shows the
        // subtotal, the sum of the distances above it, in the date's place; kinds "3" and "4":
        // every row its own date and its stored cumulative distance, no subtotal.
        const bool subtotalled = r.kind <= "2";
        qsizetype at = 0;
        int sum = 0;
        for (int i = 0; i < r.n; ++i) {
            const int k = r.first + i;
            const double height = 10 + k * 0.5 + 0.0001 * k;
            const bool last = i + 1 == r.n;
            const int distance = 100 + 10 * std::stoi(r.kind) + i;
            const QString date = QStringLiteral("23/04/%1").arg(k % 28 + 1, 2, 10, QChar('0'));
            const QString opening = !subtotalled ? date + QStringLiteral("\\s+%1").arg(1000 + 100 * k)
                                    : last       ? QStringLiteral("\\[小計\\]\\s+%1").arg(sum)
                                                 : date + QStringLiteral("(\\s+\\d+)?");
            const QString line = QStringLiteral("No\\.%1\\s+%2\\s+%3\\s+%4\\s%5")
                                     .arg(k)
                                     .arg(opening)
                                     .arg(QString::number(height, 'f', 4), QString::number(height - 0.0021, 'f', 4))
                                     .arg(last ? QStringLiteral("[^\\n]*\\n\\s*(\\[累計\\]\\s+\\d+\\s+)?0\\.5123\\s")
                                               : QStringLiteral("[^\\n]*\\n\\s*%1\\s+0\\.5123\\s").arg(distance));
            const QRegularExpressionMatch m = QRegularExpression(line).match(text, at);
            ASSERT_TRUE(m.hasMatch()) << "row " << i + 1 << ": " << line.toStdString() << "\n" << text.toStdString();
            at = m.capturedEnd();
            sum += distance;
        }
        EXPECT_EQ(text.contains(QStringLiteral("[小計]")), subtotalled);
        for (const Saved& other : reports)
            if (other.kind != r.kind) {
                for (int k = other.first; k < other.first + other.n; ++k)
                    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("No\\.%1\\s").arg(k))))
                        << "data kind " << other.kind << ", BM" << k;
            }
    }
}

}  // namespace sokuhou_test
