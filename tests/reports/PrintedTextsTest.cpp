// Stored texts as the office reads them on paper, read back from the PDF:
// - a reference date of the variation correction in every form the suite keeps or reads (half-
//   and full-width digits, western years and both eras, with and without zero padding, "/" and
//   年月日) on the variation-correction computation table and on both layouts of the variation
//   results table: each prints whole, as stored or as the date it names;
// - the stored-date table (tests/reports/DateForms.h: the forms that name a day, generated days'
//   forms, forms that store more after the day) on those pages and both variation books' heads:
//   each form prints as its day, followed by "…" where more was stored;
// - places of full-width letters and digits at their lengths on both variation diagrams: a place
//   is words, it wraps or is shortened with the mark, never printed as "#" signs;
// - benchmark names of full-width letters and digits on the preliminary report's charts, whole,
//   and the report's column headings never broken right after an opening bracket.

#include "SeikahyouFixture.h"
#include "SheetFixture.h"
#include "Support.h"
#include "DateForms.h"
#include "KnsbFixture.h"
#include "SokuhouFixture.h"
#include "support/PaperCheck.h"
#include "reports/core/HendHoseiHyou.h"
#include "reports/core/HendKnsb.h"
#include "reports/core/SeikahyouSheet.h"
#include "vb/DateTime.h"
#include "vb/StoredDay.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace printed_dates_test {

namespace rc = reports::core;
using namespace date_forms;

// The page's text with every blank and line break taken out: a date printed on two lines
// or split by the layout still reads whole.
QString joined(const std::vector<std::string>& lines) {
    QString all;
    for (const std::string& l : lines) all += QString::fromStdString(l);
    all.remove(' ');
    all.remove(QChar(0x3000));
    return all;
}


// Whether the page shows the date whole: a date cell shows the day a stored form names, never
// the form itself; a form that names no day prints as stored, in half-width digits and signs.
bool showsWhole(const std::vector<std::string>& page, const DateForm& f) {
    const QString all = joined(page);
    if (!f.day.empty()) return all.contains(QString::fromStdString(f.day));
    return all.contains(halfWidth(QString::fromStdString(f.stored)));
}

std::string dump(const std::vector<std::string>& page) {
    std::string out;
    for (const std::string& l : page) out += l + "\n";
    return out;
}

// ---- the variation-correction computation table ----

class CorrectionTable : public reports_test::JobSheetFixture {
protected:
    void SetUp() override { openJob("rptHendoHoseiKeisan.json"); }
};

// Every form builds the table's work rows (no form is refused for its length) and prints whole
// on each page of the table.
TEST_F(CorrectionTable, EveryDateFormPrintsWhole) {
    const std::string printer = rc::choosePdfPrinter();
    int n = 0;
    for (const DateForm& f : dateForms()) {
        SCOPED_TRACE(f.stored);
        ++n;
        const std::string route = n < 10 ? "010" + std::to_string(n) : "01" + std::to_string(n);
        std::vector<reports_test::HendRow> rows;
        for (int k = 1; k <= 31; ++k) rows.push_back(reports_test::hendOrdinary(k));
        reports_test::insertHendRoute(dbPath, rows, "A", "1 4151015", route + "    ", vb::Variant(f.stored));
        try {
            rc::sub_CreateHendHoseiChiHyouRpt(db, "A", 1, "1 4151015", route);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the table's work rows were refused: " << e.what();
            continue;
        }
        pdfAnswer = pf.path("ref" + std::to_string(n) + ".pdf");
        const rc::OutputResult r =
            rc::fnc_PrintHendHoseichiHyou(spreadsheet, db, rc::ModePdf, printer, "1 4151015", route, "###0.0000", pf.dir());
        ASSERT_TRUE(r.ok()) << r.message;
        const auto pages = reports_test::pdfPages(*pdfAnswer);
        if (pages.empty()) GTEST_SKIP() << "pdftotext is not installed";
        ASSERT_EQ(pages.size(), 2u);
        for (size_t p = 0; p < pages.size(); ++p)
            EXPECT_TRUE(showsWhole(pages[p], f)) << "page " << p + 1 << "\n" << dump(pages[p]);
    }
}

// ---- the variation results table, landscape and portrait ----

class ResultsTable : public seikahyou_test::SeikahyouJob {
protected:
    rc::Spreadsheet spreadsheet;
    std::string pdfFile;

    void SetUp() override {
        SeikahyouJob::SetUp();
        for (const char* t : {"rptSeikaHendhyou.json", "rptSeikaHendhyouYoko.json"}) reports_test::installTemplate(pf, t);
        sheet::setPdfFileQuestion([this](const std::string&) { return std::optional<std::string>(pdfFile); });
        insert("ComKansokushameiMst", {{{"観測者名_分類番号", "1"}, {"観測者名", "YAMADA"}, {"観測者名漢字", "山田太郎"}}},
               {{"JobId", "A"}});
        insert("ComShiyouKIkaimeiMst", {{{"使用機械名_分類番号", "1"}, {"使用機械名", "N-3"}}}, {{"JobId", "A"}});
        insert("ComShiyouHyoushakuMeiMst",
               {{{"使用標尺名_分類番号", "1"}, {"使用標尺名", "BIS"}, {"膨張係数", "5"}, {"膨張定数", "0.5"}}},
               {{"JobId", "A"}});
    }
    void TearDown() override {
        sheet::setPdfFileQuestion(nullptr);
        SeikahyouJob::TearDown();
    }
    std::vector<std::vector<std::string>> printPdf(const rc::SeikahyouRequest& rq, const std::string& name) {
        pdfFile = pf.path(name + ".pdf");
        QFile::remove(QString::fromStdString(pdfFile));
        rc::SeikahyouOutputRequest out;
        out.mode = rc::ModePdf;
        out.printerText = rc::choosePdfPrinter();
        out.programFolder = pf.dir();
        out.jobFolder = pf.dir() + "A/";
        const rc::OutputResult r = rc::outputSeikahyou(spreadsheet, db, rq, out);
        EXPECT_TRUE(r.ok()) << name << ": " << r.message;
        return reports_test::pdfPages(pdfFile);
    }
};

TEST_F(ResultsTable, EveryDateFormPrintsWholeOnBothLayouts) {
    std::vector<seikahyou_test::Row> rows = seikahyou_test::rowsWithMasters(20);
    rows.back()["RosenEndDataFlg"] = "-1";
    addRoute("0", "00000001", rows);
    int n = 0;
    for (const DateForm& f : dateForms()) {
        SCOPED_TRACE(f.stored);
        db.Execute("DELETE FROM KansokuSeikaDataHend");
        for (int k = 1; k <= 20; ++k)
            addCorrection("KansokuSeikaDataHend", "0", "00000001", k, "P" + std::to_string(k),
                          {{"変動補正量", "0.0001"}, {"変動補正結果", "0.1001"}, {"基準観測日", f.stored}});
        for (bool portrait : {false, true}) {
            const auto pages = printPdf(request(rc::SeikahyouKind::Hend, portrait, "00000001"), "date" + std::to_string(n++));
            if (pages.empty()) GTEST_SKIP() << "pdftotext is not installed";
            for (size_t p = 0; p < pages.size(); ++p)
                EXPECT_TRUE(showsWhole(pages[p], f))
                    << (portrait ? "portrait" : "landscape") << " page " << p + 1 << "\n" << dump(pages[p]);
        }
    }
}

// Rows C to F: each row's observation date, in every form of the stored-date table the
// column's 8 characters hold, prints on both layouts as its day's yymmdd (with the mark where
// more was stored).
TEST_F(ResultsTable, TheStoredDateTablePrintsAsItsDayInTheRowsDates) {
    std::vector<DateForm> forms;
    for (const DateForm& f : storedDateTable())
        if (QString::fromStdString(f.stored).size() <= 8) forms.push_back(f);
    ASSERT_GE(forms.size(), 10u);
    // A row per form, and the route's end after them.
    std::vector<seikahyou_test::Row> rows = seikahyou_test::rowsWithMasters(static_cast<int>(forms.size()) + 1);
    for (std::size_t k = 0; k < forms.size(); ++k) rows[k]["観測年月日"] = forms[k].stored;
    rows.back()["RosenEndDataFlg"] = "-1";
    addRoute("0", "00000001", rows);
    for (std::size_t k = 1; k <= rows.size(); ++k)
        addCorrection("KansokuSeikaDataHend", "0", "00000001", static_cast<int>(k), "P" + std::to_string(k),
                      {{"変動補正量", "0.0001"}, {"変動補正結果", "0.1001"}, {"基準観測日", "2005/04/01"}});
    for (bool portrait : {false, true}) {
        const auto pages = printPdf(request(rc::SeikahyouKind::Hend, portrait, "00000001"),
                                    portrait ? "row_dates_portrait" : "row_dates");
        if (pages.empty()) GTEST_SKIP() << "pdftotext is not installed";
        QString all;
        for (const auto& p : pages) all += joined(p);
        for (const DateForm& f : forms) {
            // The landscape's 月日 column shows the month and day of it.
            const std::string shown = portrait ? f.day.substr(2, 2) + f.day.substr(5, 2) + f.day.substr(8, 2) + f.day.substr(10)
                                               : f.day.substr(5, 5) + f.day.substr(10);
            EXPECT_TRUE(all.contains(QString::fromStdString(shown)))
                << (portrait ? "portrait: " : "landscape: ") << f.stored << " as " << shown;
        }
    }
}

// ---- generated date forms, read from the paper against the model ----

// How many words of the pages read `text` exactly; and every word that shows a cut (the mark
// or "#" signs).
int wordsReading(const std::vector<testsupport::PaperPage>& pages, const QString& text) {
    int n = 0;
    for (const testsupport::PaperPage& p : pages)
        for (const testsupport::PaperWord& w : p.words) n += w.text == text;
    return n;
}
// Keeps a PDF under <build>/reports/paper for a person to look at.
void keepPdf(const std::string& pdf, const std::string& name) {
    const QString dir = QStringLiteral(RAVO_BINARY_DIR "/reports/paper");
    QDir().mkpath(dir);
    QFile::remove(dir + "/" + QString::fromStdString(name));
    QFile::copy(QString::fromStdString(pdf), dir + "/" + QString::fromStdString(name));
}
// Every word that shows a cut (the mark or "#" signs), but for the days with the mark that
// stand for forms that stored more after the day.
std::string cutWords(const std::vector<testsupport::PaperPage>& pages, const std::vector<DateForm>& forms = {}) {
    std::string out;
    for (const testsupport::PaperPage& p : pages)
        for (const testsupport::PaperWord& w : p.words) {
            const bool expected = std::any_of(forms.begin(), forms.end(),
                                              [&](const DateForm& f) { return w.text == QString::fromStdString(f.day); });
            if (!expected && (w.text.contains(QChar(0x2026)) || w.text.contains('#')))
                out += testsupport::describe(w) + "\n";
        }
    return out;
}

// Row 8: a page per form of the stored-date table, each of its 30 rows with the form as its old observation
// date (D) and its reference date (K of the page's first row): every one of the 31 date cells
// of the page shows the day the form names (with the mark where more was stored), as one word,
// legible, with no rule through it.
TEST_F(CorrectionTable, GeneratedDateFormsPrintTheirDayInEveryDateCell) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    const std::vector<DateForm> forms = storedDateTable();
    std::vector<reports_test::HendRow> rows;
    for (std::size_t p = 0; p < forms.size(); ++p)
        for (int k = 1; k <= 30; ++k) {
            reports_test::HendRow r = reports_test::hendOrdinary(static_cast<int>(p) * 30 + k);
            r["旧測年月日"] = forms[p].stored;
            r["基準観測日"] = forms[p].stored;
            rows.push_back(r);
        }
    reports_test::insertHendRoute(dbPath, rows, "A", "1 4151015", "0101    ", vb::Null);
    rc::sub_CreateHendHoseiChiHyouRpt(db, "A", 1, "1 4151015", "0101");
    pdfAnswer = pf.path("generated_dates.pdf");
    const rc::OutputResult r = rc::fnc_PrintHendHoseichiHyou(spreadsheet, db, rc::ModePdf, rc::choosePdfPrinter(),
                                                             "1 4151015", "0101", "###0.0000", pf.dir());
    ASSERT_TRUE(r.ok()) << r.message;
    keepPdf(*pdfAnswer, "variation_correction_dates.pdf");
    const std::vector<testsupport::PaperPage> pages = testsupport::readPaper(*pdfAnswer);
    ASSERT_EQ(pages.size(), forms.size());
    for (std::size_t p = 0; p < forms.size(); ++p) {
        SCOPED_TRACE(forms[p].stored);
        EXPECT_EQ(wordsReading({pages[p]}, QString::fromStdString(forms[p].day)), 31) << "page " << p + 1;
    }
    EXPECT_EQ(cutWords(pages, forms), "");
    EXPECT_EQ(testsupport::paperFaults(pages), std::vector<std::string>{});
}

// Row 5, landscape: a route per form of the stored-date table, its reference date the form: each
// route's head shows the day the form names (with the mark where more was stored), whole, and
// nothing else is cut.
TEST_F(ResultsTable, GeneratedDateFormsPrintTheirDayOnTheLandscapeHeads) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    const std::vector<DateForm> forms = storedDateTable();
    for (std::size_t i = 0; i < forms.size(); ++i) {
        const std::string route = printed("%08d", static_cast<int>(i) + 1, 0, 0);
        std::vector<seikahyou_test::Row> rows = seikahyou_test::rowsWithMasters(3);
        rows.back()["RosenEndDataFlg"] = "-1";
        addRoute("0", route, rows);
        for (int k = 1; k <= 3; ++k)
            addCorrection("KansokuSeikaDataHend", "0", route, k, "P" + std::to_string(k),
                          {{"変動補正量", "0.0001"}, {"変動補正結果", "0.1001"}, {"基準観測日", forms[i].stored}});
    }
    pdfFile = pf.path("generated_heads.pdf");
    rc::SeikahyouOutputRequest out;
    out.mode = rc::ModePdf;
    out.printerText = rc::choosePdfPrinter();
    out.programFolder = pf.dir();
    out.jobFolder = pf.dir() + "A/";
    const rc::OutputResult r = rc::outputSeikahyou(spreadsheet, db, request(rc::SeikahyouKind::Hend, false, ""), out);
    ASSERT_TRUE(r.ok()) << r.message;
    keepPdf(pdfFile, "variation_results_reference_dates.pdf");
    const std::vector<testsupport::PaperPage> pages = testsupport::readPaper(pdfFile);
    ASSERT_FALSE(pages.empty());
    for (const DateForm& f : forms)
        EXPECT_GE(testsupport::timesPrintedWhole(pages, QString::fromStdString(f.day)), 1) << f.stored;
    EXPECT_EQ(cutWords(pages, forms), "");
}

// ---- the variation books' heads ----

class VariationBooks : public reports_test::JobSheetFixture {
protected:
    void SetUp() override {
        openJob("rptHendKnsb.json");
        reports_test::installTemplate(pf, "rptSeikHendKnsb.json");
    }
    // A book of one page per form, each page's rows with the form as the new observation's date
    // and the next form as the old one's; printed to PDF and read back.
    std::vector<testsupport::PaperPage> printBook(rc::KnsbKind kind, const std::vector<DateForm>& forms) {
        const bool observed = kind == rc::KnsbKind::Observed;
        const std::string table = observed ? "HendokansokuboData" : "KansokuSeikaDataHKSNB";
        db.Execute("DELETE FROM " + table);
        int k = 0;
        for (std::size_t p = 0; p < forms.size(); ++p)
            for (int j = 1; j <= 30; ++j) {
                knsb_test::Row r = knsb_test::observedRow(++k);
                if (!observed) {
                    r.erase("郡市町");
                    r.erase("前回中数");
                    r["郡市"] = "郡";
                    r["町村"] = "町";
                    r["観測比高"] = "1.100";
                    r["正標高補正値"] = "0.0001";
                    r["正標高補正結果"] = "9.100";
                    r["補正値フラグ"] = "0";
                }
                r["JobId"] = "A";
                r["変動観測簿No"] = "1";
                r["SaveOrder"] = k;
                r["今回観測日付"] = forms[p].stored;
                r["前回観測日付"] = forms[(p + 1) % forms.size()].stored;
                knsb_test::insertRow(db, table, r);
            }
        rc::buildKnsbWorkRows(db, kind, "A", "1", 0, "###0.0000");
        const std::string name = observed ? "observed_book_dates.pdf" : "results_book_dates.pdf";
        pdfAnswer = pf.path(name);
        const rc::OutputResult r =
            rc::fnc_Print_HendKnsb(spreadsheet, db, kind, rc::ModePdf, rc::choosePdfPrinter(), 0, pf.dir());
        EXPECT_TRUE(r.ok()) << r.message;
        keepPdf(*pdfAnswer, name);
        return testsupport::readPaper(*pdfAnswer);
    }
};

// Rows K and L: the head of each page shows its two observation dates as every date column
// does: the day each form names, with the mark where more was stored, never "#" signs.
TEST_F(VariationBooks, TheStoredDateTablePrintsAsItsDayOnBothBooksHeads) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    const std::vector<DateForm> forms = storedDateTable();
    for (rc::KnsbKind kind : {rc::KnsbKind::Observed, rc::KnsbKind::Results}) {
        SCOPED_TRACE(kind == rc::KnsbKind::Observed ? "observed book" : "results book");
        const std::vector<testsupport::PaperPage> pages = printBook(kind, forms);
        // The dates each page's head is written from: those of the page's first work row.
        std::map<long, std::pair<std::string, std::string>> heads;
        dao::Recordset rs = db.OpenRecordset(std::string("SELECT wPage, 今回観測日付, 前回観測日付 FROM ") +
                                             (kind == rc::KnsbKind::Observed ? "HendKnsbRpt" : "SeikaHendKnsbRpt") +
                                             " ORDER BY wPage, SaveOrder");
        for (; !rs.IsEOF(); rs.MoveNext())
            heads.emplace(vb::CLng(rs["wPage"].Value()),
                          std::pair{vb::CStr(rs["今回観測日付"].Value()), vb::CStr(rs["前回観測日付"].Value())});
        rs.Close();
        ASSERT_EQ(pages.size(), heads.size());
        auto dayOf = [&](const std::string& stored) {
            for (const DateForm& f : forms)
                if (f.stored == stored) return QString::fromStdString(f.day);
            ADD_FAILURE() << stored << " is not in the table";
            return QString();
        };
        std::set<std::string> seen;
        for (const auto& [page, dates] : heads) {
            SCOPED_TRACE(dates.first + " / " + dates.second + ", page " + std::to_string(page));
            const QString now = dayOf(dates.first), before = dayOf(dates.second);
            const testsupport::PaperPage& onPaper = pages.at(static_cast<std::size_t>(page - 1));
            EXPECT_EQ(wordsReading({onPaper}, now), now == before ? 2 : 1);
            EXPECT_EQ(wordsReading({onPaper}, before), now == before ? 2 : 1);
            seen.insert(dates.first);
        }
        EXPECT_EQ(seen.size(), forms.size());
        EXPECT_EQ(cutWords(pages, forms), "");
        EXPECT_EQ(testsupport::paperFaults(pages), std::vector<std::string>{});
    }
}

// ---- stored texts written as dates that name no day ----

// Texts written as dates that name no day (31 April, 30 February, month 13, a weekday not the
// day's, a time past the day's last second): words as any other text, never a day.
const char* const kNoDays[] = {"平成十七年四月三十一日", "２００５年２月３０日", "令和五年十三月一日",
                               "2005年4月1日(月)", "2005年4月1日(月) 12:00", "2005/04/011", "H17.4.1X"};

TEST(StoredDay, ATextThatNamesNoDayIsNone) {
    for (const char* t : kNoDays) EXPECT_FALSE(rc::storedDay(t).has_value()) << t;
    for (const char* t : kNoDays) EXPECT_FALSE(vb::printedDay(t).has_value()) << t;
    EXPECT_FALSE(rc::storedDay("2005年4月1日 24時00分").has_value());
    EXPECT_FALSE(rc::storedDay("2005/04/01 25:00:00").has_value());
    EXPECT_FALSE(rc::storedDay("2005年4月1日 23時60分").has_value());
    // Past the twelfth hour of a named half of the day.
    EXPECT_FALSE(rc::storedDay("平成１７年１２月３１日（土）　午後１３時００分").has_value());
    EXPECT_FALSE(rc::storedDay("2005/04/01 午前 13:00:00").has_value());
}

// A stored date as every page reads it: the day it names alone, or the day and the mark where
// more was stored after it; the day of a two-digit year is the one the runtime's own reading
// (CDate, IsDate) gives, and the day alone is what the stored-date reader of the screens takes.
TEST(StoredDay, EachFormReadsAsItsDayAndTheMarkWhereMoreWasStored) {
    for (const DateForm& f : dateForms()) {
        SCOPED_TRACE(f.stored);
        const std::optional<std::string> printedText = vb::printedDay(f.stored);
        EXPECT_EQ(printedText.value_or(""), f.day);
        const bool more = QString::fromStdString(f.day).endsWith(QChar(0x2026));
        EXPECT_EQ(rc::storedDay(f.stored).has_value(), !f.day.empty() && !more);
    }
    for (const char* t : {"05/04/01", "99/12/31", "29-1-5", "30-1-5", "05年4月1日"}) {
        SCOPED_TRACE(t);
        const std::optional<double> runtime = vb::parseDate(t);
        const std::optional<vb::CalendarDate> d = rc::storedDay(t);
        ASSERT_TRUE(runtime.has_value());
        ASSERT_TRUE(d.has_value());
        const vb::DateParts p = vb::partsFromSerial(*runtime);
        EXPECT_EQ(vb::CalendarDate({p.year, p.month, p.day}), *d);
    }
}

// Whether the pages show a text whole, or its start ending in the mark; and no "#" signs.
std::string proseFaults(const std::vector<testsupport::PaperPage>& pages, const QString& stored) {
    std::string out;
    for (const testsupport::PaperPage& p : pages)
        for (const testsupport::PaperWord& w : p.words)
            if (w.text.contains('#')) out += "signs: " + testsupport::describe(w) + "\n";
    QString all = testsupport::paperText(pages);
    all.remove(' ');
    const QString text = halfWidth(stored).remove(' ').remove(QChar(0x3000));
    if (all.contains(text)) return out;
    for (qsizetype n = text.size() - 1; n >= 2; --n)
        if (all.contains(text.left(n) + QChar(0x2026))) return out;
    return out + "\"" + stored.toStdString() + "\" is not on the pages whole nor shortened with the mark\n";
}

// Row 8: the old observation dates and the reference date of a page are such a text: each
// prints as words, whole or shortened with the mark, never as "#" signs.
TEST_F(CorrectionTable, ATextThatNamesNoDayPrintsAsWordsNeverSigns) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    std::vector<reports_test::HendRow> rows;
    int k = 0;
    for (const char* t : kNoDays)
        for (int j = 1; j <= 30; ++j) {
            reports_test::HendRow r = reports_test::hendOrdinary(++k);
            r["旧測年月日"] = std::string(t);
            r["基準観測日"] = std::string(t);
            rows.push_back(r);
        }
    reports_test::insertHendRoute(dbPath, rows, "A", "1 4151015", "0101    ", vb::Null);
    rc::sub_CreateHendHoseiChiHyouRpt(db, "A", 1, "1 4151015", "0101");
    pdfAnswer = pf.path("no_days.pdf");
    const rc::OutputResult r = rc::fnc_PrintHendHoseichiHyou(spreadsheet, db, rc::ModePdf, rc::choosePdfPrinter(),
                                                             "1 4151015", "0101", "###0.0000", pf.dir());
    ASSERT_TRUE(r.ok()) << r.message;
    keepPdf(*pdfAnswer, "variation_correction_no_days.pdf");
    const std::vector<testsupport::PaperPage> pages = testsupport::readPaper(*pdfAnswer);
    ASSERT_EQ(pages.size(), std::size(kNoDays));
    for (std::size_t p = 0; p < pages.size(); ++p) EXPECT_EQ(proseFaults({pages[p]}, kNoDays[p]), "") << kNoDays[p];
    EXPECT_EQ(testsupport::paperFaults(pages), std::vector<std::string>{});
}

// Row 5, landscape: a route's reference date such a text: its head shows it as words.
TEST_F(ResultsTable, ATextThatNamesNoDayPrintsAsWordsOnTheLandscapeHead) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    for (std::size_t i = 0; i < std::size(kNoDays); ++i) {
        db.Execute("DELETE FROM KansokuSeikaDataHend");
        db.Execute("DELETE FROM KansokuSeikaData");
        std::vector<seikahyou_test::Row> rows = seikahyou_test::rowsWithMasters(3);
        rows.back()["RosenEndDataFlg"] = "-1";
        addRoute("0", "00000001", rows);
        for (int k = 1; k <= 3; ++k)
            addCorrection("KansokuSeikaDataHend", "0", "00000001", k, "P" + std::to_string(k),
                          {{"変動補正量", "0.0001"}, {"変動補正結果", "0.1001"}, {"基準観測日", kNoDays[i]}});
        pdfFile = pf.path("no_day_head" + std::to_string(i) + ".pdf");
        rc::SeikahyouOutputRequest out;
        out.mode = rc::ModePdf;
        out.printerText = rc::choosePdfPrinter();
        out.programFolder = pf.dir();
        out.jobFolder = pf.dir() + "A/";
        const rc::OutputResult r = rc::outputSeikahyou(spreadsheet, db, request(rc::SeikahyouKind::Hend, false, ""), out);
        ASSERT_TRUE(r.ok()) << r.message;
        const std::vector<testsupport::PaperPage> pages = testsupport::readPaper(pdfFile);
        ASSERT_FALSE(pages.empty());
        EXPECT_EQ(proseFaults(pages, kNoDays[i]), "") << kNoDays[i];
        EXPECT_EQ(testsupport::paperFaults(pages), std::vector<std::string>{}) << kNoDays[i];
    }
}

// ---- places on the variation diagrams ----

// n full-width letters (from the k-th letter on, so that texts of different k differ) or digits.
std::string fullWidth(int n, int k, bool digits) {
    QString out;
    for (int i = 0; i < n; ++i)
        out += digits ? QChar(0xFF10 + (k + i) % 10) : QChar(0xFF21 + (k + i) % 26);
    return out.toStdString();
}

struct PlaceCase {
    const char* name;
    rc::KnsbKind kind;
    bool shared;  // the last three benchmarks have no place: the fifth's box spans four columns
};

class DiagramPlaces : public reports_test::JobSheetFixture, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(DiagramPlaces, APlaceOfFullWidthLettersAndDigitsIsNeverSigns) {
    const PlaceCase& c = GetParam();
    const bool observed = c.kind == rc::KnsbKind::Observed;
    openJob("rptHendKnsb.json");
    for (const char* t : {"rptSeikHendKnsb.json", "変動図（観測）.json", "観測変動図.json"})
        reports_test::installTemplate(pf, t);
    const int n = 8;
    std::vector<std::string> prefectures;
    for (int k = 1; k <= n; ++k) {
        const int p = k;  // the place's own letters
        knsb_test::Row r = knsb_test::observedRow(k);
        const bool placed = !(c.shared && k > 5);  // a benchmark without a place joins the group before
        r.erase("都道府県");
        r.erase("郡市町");
        if (placed) {
            r["都道府県"] = fullWidth(10, p, false);
            prefectures.push_back(fullWidth(10, p, false));
        }
        if (observed) {
            if (placed) r["郡市町"] = fullWidth(10, p + 3, false) + fullWidth(10, p, true);
        } else {
            r.erase("前回中数");
            if (placed) {
                r["郡市"] = fullWidth(10, p + 3, false);
                r["町村"] = fullWidth(10, p, true);
            }
            r["観測比高"] = "1." + std::to_string(100 + k);
            r["正標高補正値"] = "0.0001";
            r["正標高補正結果"] = "9." + std::to_string(100 + k);
            r["補正値フラグ"] = "0";
        }
        r["JobId"] = "A";
        r["変動観測簿No"] = "1";
        r["SaveOrder"] = k;
        knsb_test::insertRow(db, observed ? "HendokansokuboData" : "KansokuSeikaDataHKSNB", r);
        db.Execute("INSERT INTO HyousekiNo (JobId, 標石番号, 標石番号Dum) VALUES ('A', ?, ?)",
                   dao::Params{"BM" + std::to_string(k), "D" + std::to_string(k)});
    }
    rc::buildKnsbWorkRows(db, c.kind, "A", "1", 0, "###0.0000");
    rc::buildKnsbGraph(db, c.kind, "A", "1", 0, "###0.0000");
    rc::KnsbDiagramRequest rq;
    rq.kind = c.kind;
    rq.jobId = "A";
    rq.bookNo = "1";
    rq.jobFolder = pf.dir() + "A\\";
    rq.programFolder = pf.dir();
    rq.hendoMin = "-30";
    rq.hyokoMin = "0";
    rq.heightFormat = "###0.0000";
    rq.mode = rc::ModePdf;
    rq.printerText = rc::choosePdfPrinter();
    pdfAnswer = pf.path(std::string("places_") + c.name + ".pdf");
    const rc::OutputResult r = rc::fnc_Print_Hendouzu2(spreadsheet, db, rq);
    ASSERT_TRUE(r.ok()) << r.message;
    const QString text = reports_test::pdfText(*pdfAnswer);
    if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_FALSE(text.contains('#')) << text.toStdString();
    // Every place's box shows its place's first characters.
    QString all = text;
    all.remove(QRegularExpression(QStringLiteral("\\s")));
    for (const std::string& p : prefectures)
        EXPECT_TRUE(all.contains(QString::fromStdString(p).left(1))) << p << "\n" << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Diagrams, DiagramPlaces,
                         ::testing::Values(PlaceCase{"observed", rc::KnsbKind::Observed, false},
                                           PlaceCase{"observed_shared", rc::KnsbKind::Observed, true},
                                           PlaceCase{"results", rc::KnsbKind::Results, false},
                                           PlaceCase{"results_shared", rc::KnsbKind::Results, true}),
                         [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

// ---- the preliminary report: its charts' benchmark names and its column headings ----

class PreliminaryReport : public sokuhou_test::SokuhouJob {};

TEST_F(PreliminaryReport, FullWidthNamesWholeOnTheChartsAndHeadingsApartFromTheirBrackets) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    addReport(sokuhou_test::ordinaryRows(4));
    const int n = 12;
    addContinuous(n);
    // Display numbers of ten full-width letters and digits, pairs that differ in the last one.
    std::vector<std::string> names;
    for (int k = 1; k <= n; ++k) {
        names.push_back(fullWidth(9, k / 2, k % 4 < 2) + fullWidth(1, k, true));
        db.Execute("UPDATE HyousekiNo SET 標石番号Dum = ? WHERE 標石番号 = ?", names.back(), "BM" + std::to_string(k));
    }
    rc::sub_SaveMemori(db, -30, 0);
    const rc::SokuhouChain ch = chain();
    ASSERT_TRUE(ch.ok) << ch.message;
    pdfAnswer = pf.path("sokuhou_names.pdf");
    ASSERT_TRUE(print(ch, rc::ModePdf).ok());
    const std::vector<testsupport::PaperPage> pages = testsupport::readPaper(*pdfAnswer);
    ASSERT_FALSE(pages.empty());
    const QString all = testsupport::paperText(pages);
    EXPECT_FALSE(all.contains('#')) << all.toStdString();
    // On the charts a name's last ten bytes (five full-width characters), each label whole (the
    // four reported benchmarks are on both charts); in the report's table, the whole name.
    for (size_t k = 0; k < names.size(); ++k) {
        const QString name = QString::fromStdString(names[k]);
        EXPECT_GE(testsupport::timesPrintedWhole(pages, name.right(5)), k < 4 ? 2 : 1) << names[k];
        if (k < 4) {
            EXPECT_GE(testsupport::timesPrintedWhole(pages, name), 1) << names[k];
        }
    }
    // No word of the page ends on an opening bracket or starts with a closing one (a heading
    // such as "(10-6)/(μm)" broken after its "(").
    for (const testsupport::PaperPage& p : pages)
        for (const testsupport::PaperWord& w : p.words) {
            EXPECT_FALSE(w.text.endsWith('(') || w.text.endsWith(QChar(0xFF08))) << testsupport::describe(w);
            EXPECT_FALSE(w.text.startsWith(')') || w.text.startsWith(QChar(0xFF09))) << testsupport::describe(w);
        }
}

}  // namespace printed_dates_test
