// Reports printed to PDF with texts at their limits and at their columns' full stored length,
// measured on the paper itself (the words' boxes and the pages' ink as poppler reads the file):
// every word at 6 pt or more, no rule through a word, nothing past the paper, and every text
// printed whole (or shortened with the mark where its report says so).

#include "SeikahyouSheetFixture.h"
#include "SokuhouFixture.h"
#include "HensaFixture.h"
#include "KnsbFixture.h"
#include "reports/core/HendKnsb.h"
#include "reports/core/DaenHoseichiHyou.h"
#include "reports/core/HendHoseiHyou.h"
#include "reports/core/HensaHyou.h"
#include "schema/PrintedLengths.h"
#include "sheet/PageCheck.h"
#include "support/PaperCheck.h"

#include <QDir>
#include <string>

#include <gtest/gtest.h>

namespace paper_test {

using reports_test::ofLength;
using testsupport::PaperPage;
using testsupport::PaperWord;

void expectNoPaperFaults(const std::vector<PaperPage>& pages) {
    const std::vector<std::string> faults = testsupport::paperFaults(pages);
    std::string all;
    for (const std::string& f : faults) all += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << all;
}

// Page images of the cases a change touched, under <build>/reports/paper, for a person to look at.
void keepPages(const std::string& pdf, const std::string& name) {
    const QString dir = QStringLiteral(RAVO_BINARY_DIR "/reports/paper");
    QDir().mkpath(dir);
    QFile::remove(dir + "/" + QString::fromStdString(name) + ".pdf");
    QFile::copy(QString::fromStdString(pdf), dir + "/" + QString::fromStdString(name) + ".pdf");
}

// ---- The preliminary report: the company at its stored length in the head, and the
// continuous chart's benchmark labels, 10 characters each, at every spacing the chart takes.

class SokuhouOnPaper : public sokuhou_test::SokuhouJob, public ::testing::WithParamInterface<int> {};

TEST_P(SokuhouOnPaper, LabelsAtTheirSizeAndNothingCut) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    namespace rc = reports::core;
    const int n = GetParam();
    addReport(sokuhou_test::ordinaryRows(4));
    addContinuous(n);
    const char* const numbers[] = {"交4001", "属1234567", "交12345678", "ABCDEFGHIJ"};
    for (int k = 1; k <= n; ++k)
        db.Execute("UPDATE HyousekiNo SET 標石番号Dum = ? WHERE 標石番号 = ?", numbers[k % 4], "BM" + std::to_string(k));
    rc::sub_SaveMemori(db, -30, 0);
    // The company at the length the programs store it, printed whole as on the covers.
    const std::string company = ofLength("株式会社関東測量設計コンサルタント", schema::kCompanyLength);
    const rc::SokuhouChain ch = rc::fnc_CreateSokuhouTables(db, "A", company, sokuhou_test::kProject,
                                                            sokuhou_test::kRoute, sokuhou_test::kReport, "0");
    ASSERT_TRUE(ch.ok) << ch.message;
    pdfAnswer = pf.path("sokuhou_paper.pdf");
    ASSERT_TRUE(print(ch, rc::ModePdf).ok());
    const std::vector<PaperPage> pages = testsupport::readPaper(*pdfAnswer);
    ASSERT_FALSE(pages.empty());
    expectNoPaperFaults(pages);
    // The continuous chart's model asks for its labels at the least legible size on paper; the
    // single report's chart above it for 8 pt at the page's zoom (93 %: 7.44 pt).
    int labels = 0;
    for (const PaperPage& p : pages)
        for (const PaperWord& w : p.words)
            if (w.turned && (w.text == "交12345678" || w.text == "ABCDEFGHIJ" || w.text == "属1234567")) {
                if (std::abs(w.size - 7.44) < 0.1) continue;
                ++labels;
                EXPECT_NEAR(w.size, sheet::kLeastLegiblePoints, 0.1) << testsupport::describe(w);
            }
    EXPECT_GT(labels, n / 6);
    EXPECT_GE(testsupport::timesPrintedWhole(pages, QString::fromStdString(company)), 1) << company;
    if (n == 80) keepPages(*pdfAnswer, "sokuhou_continuous_labels");
}

INSTANTIATE_TEST_SUITE_P(Points, SokuhouOnPaper, ::testing::Values(40, 80),
                         [](const ::testing::TestParamInfo<int>& i) { return std::to_string(i.param) + "_points"; });

// ---- The results tables (menu rows 3 to 6), landscape and portrait: display numbers at the levelling save's
// 20 bytes (the column's full length; half-width without a blank or a hyphen to break at,
// with hyphens, full-width), on full pages.

struct NumberCase {
    std::string name;
    reports::core::SeikahyouKind kind;
    bool portrait = false;
};

class ResultsTablesOnPaper : public seikahyou_test::SeikahyouSheet, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(ResultsTablesOnPaper, DisplayNumbersWholeInsideTheirColumn) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    db.Execute("DELETE FROM KansokuSeikaData");
    db.Execute("DELETE FROM HyousekiNo");
    seikahyou_test::addManyRoutes(dbPath);
    for (const std::string& number :
         {std::string("BM2024KT00012345678"), std::string("BM2024KT000123456789"), std::string("BM-2024-KT-000123456"),
          ofLength("交点第一二三四五六七八九十", 10)}) {
        SCOPED_TRACE(number);
        db.Execute("UPDATE HyousekiNo SET 標石番号Dum = ?", number);
        const std::string name = GetParam().name + "_" + std::to_string(number.size());
        pdfFile = pf.path(name + ".pdf");
        const reports::core::OutputResult r =
            reports::core::outputSeikahyou(spreadsheet, db, request(GetParam().kind, GetParam().portrait, GetParam().portrait ? seikahyou_test::manyRoute(1) : ""),
                                           output(reports::core::ModePdf));
        ASSERT_TRUE(r.ok()) << r.message;
        const std::vector<PaperPage> pages = testsupport::readPaper(pdfFile);
        ASSERT_FALSE(pages.empty());
        expectNoPaperFaults(pages);
        // Whole on the lines that are not a page's closing line.
        EXPECT_GT(testsupport::timesPrintedWhole(pages, QString::fromStdString(number)), GetParam().portrait ? 8 : 17);
        if (number.size() == 19 && GetParam().kind == reports::core::SeikahyouKind::Daen) keepPages(pdfFile, name);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ResultsTablesOnPaper,
                         ::testing::Values(NumberCase{"landscape_ellipse", reports::core::SeikahyouKind::Daen},
                                           NumberCase{"landscape_variation", reports::core::SeikahyouKind::Hend},
                                           NumberCase{"landscape_orthometric", reports::core::SeikahyouKind::Seihyou},
                                           NumberCase{"landscape_single_route", reports::core::SeikahyouKind::Tanrosen},
                                           NumberCase{"portrait_ellipse", reports::core::SeikahyouKind::Daen, true},
                                           NumberCase{"portrait_variation", reports::core::SeikahyouKind::Hend, true}),
                         [](const auto& info) { return info.param.name; });

// ---- The ellipse-correction table (menu row 7) and the variation-correction table (row 8):
// display numbers at their column's full 20 bytes print whole (two never print alike); the
// ellipse table's place names at their column's full length print
// shortened with the mark; nothing else is cut, small or across a rule.

namespace rc = reports::core;

const std::string kLongNumber = "BM2024KT000123456789";

class CorrectionTablesOnPaper : public reports_test::JobSheetFixture {
protected:
    // Display numbers of BM1..BMn at the column's full length.
    void longNumbers(int n) {
        std::vector<std::vector<vb::Variant>> numbers;
        for (int k = 1; k <= n; ++k) numbers.push_back({"A", "BM" + std::to_string(k), kLongNumber});
        ravo::test::ProgramFolder::insertRows(dbPath, "HyousekiNo", {"JobId", "標石番号", "標石番号Dum"}, numbers);
    }
    std::vector<PaperPage> printed() {
        std::vector<PaperPage> pages = testsupport::readPaper(*pdfAnswer);
        EXPECT_FALSE(pages.empty());
        expectNoPaperFaults(pages);
        const QString number = QString::fromStdString(kLongNumber);
        EXPECT_GT(testsupport::timesPrintedWhole(pages, number), 0);
        return pages;
    }
};

TEST_F(CorrectionTablesOnPaper, EllipseTable) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    openJob("rptDaenHoseichiHyou.json");
    pf.insertRows(dbPath, "DaenHoseiChiHyouData", reports_test::kSectionColumns,
                  reports_test::sections("A", reports_test::kProject, "01234567", 12));
    const std::string place = ofLength("千葉県南房総市白浜町滝口字下原", 255);
    db.Execute("UPDATE DaenHoseiChiHyouData SET 自首末地 = ?, 至首末地 = ?", place, place);
    longNumbers(13);
    rc::buildDaenWorkTables(db, "A", reports_test::kProject);
    pdfAnswer = pf.path("daen_paper.pdf");
    const rc::OutputResult r = rc::fnc_PrintDaenHoseichiHyou(spreadsheet, db, rc::ModePdf, rc::choosePdfPrinter(),
                                                             reports_test::kProject, pf.dir());
    ASSERT_TRUE(r.ok()) << r.message;
    const std::vector<PaperPage> pages = printed();
    const QString shortened = QString::fromStdString(place).left(rc::kDaenPlaceNameLength - 1) +
                              QString::fromUtf8(rc::kShortenedMark);
    EXPECT_GT(testsupport::timesPrintedWhole(pages, shortened), 0) << shortened.toStdString();
    keepPages(*pdfAnswer, "daen_long_texts");
}

TEST_F(CorrectionTablesOnPaper, VariationTable) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    openJob("rptHendoHoseiKeisan.json");
    std::vector<reports_test::HendRow> rows;
    for (int k = 1; k <= 12; ++k) rows.push_back(reports_test::hendOrdinary(k));
    reports_test::insertHendRoute(dbPath, rows, "A", reports_test::kProject, "01234567", vb::Variant("2023/04/01"));
    longNumbers(12);
    rc::sub_CreateHendHoseiChiHyouRpt(db, "A", 1, reports_test::kProject, "01234567");
    pdfAnswer = pf.path("hend_paper.pdf");
    const rc::OutputResult r = rc::fnc_PrintHendHoseichiHyou(spreadsheet, db, rc::ModePdf, rc::choosePdfPrinter(),
                                                             reports_test::kProject, "01234567", "###0.0000", pf.dir());
    ASSERT_TRUE(r.ok()) << r.message;
    printed();
}

// ---- The deviation tables (menu rows 9 and 10): display numbers at their column's full 20
// bytes print their first 11 characters; the observer's name in kanji at the longest the
// observer master takes.

TEST_F(CorrectionTablesOnPaper, DeviationTables) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    openJob("rptKansokuHensaHyou.json");
    reports_test::installTemplate(pf, "rptHensaZensen.json");
    hensa_test::KansokuSet set;
    set.sections = 30;
    set.kanji = ofLength("長谷川健一郎", schema::kObserverKanjiLength);
    hensa_test::saveKansoku(db, "A", set);
    hensa_test::saveZensen(db, "A", 30);
    longNumbers(31);
    const rc::KansokuChoice choice{hensa_test::kProject, set.classNo, set.tableNo, set.kind};
    rc::buildKansokushaWorkTables(db, "A", choice);
    pdfAnswer = pf.path("observer_paper.pdf");
    rc::OutputResult r = rc::fnc_Print_KansokushaHensahyou(spreadsheet, db, choice, 1, rc::ModePdf,
                                                           rc::choosePdfPrinter(), pf.dir());
    ASSERT_TRUE(r.ok()) << r.message;
    printed();
    keepPages(*pdfAnswer, "deviation_observer");
    rc::buildZensenWorkTables(db, "A", hensa_test::kProject);
    pdfAnswer = pf.path("zensen_paper.pdf");
    r = rc::fnc_Print_ZensenHensahyou(spreadsheet, db, hensa_test::kProject, rc::ModePdf, rc::choosePdfPrinter(),
                                      pf.dir());
    ASSERT_TRUE(r.ok()) << r.message;
    printed();
}

// ---- The variation calculation books (menu rows 11 and 12), observed and results: display
// numbers at their column's full 20 bytes (half-width and full-width) print whole; place names
// and remarks stored at their columns' full length print shortened with the mark; a book with
// and without the previous survey's values (blank 前回観測成果); two pages, nothing small, cut
// or past the paper.

struct KnsbPaperCase {
    std::string name;
    rc::KnsbKind kind;
    bool previousBlank;
};

class KnsbBookOnPaper : public reports_test::JobSheetFixture, public ::testing::WithParamInterface<KnsbPaperCase> {};

TEST_P(KnsbBookOnPaper, LongTextsWholeOrShortenedAndNothingCut) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    const bool observed = GetParam().kind == rc::KnsbKind::Observed;
    openJob("rptHendKnsb.json");
    reports_test::installTemplate(pf, "rptSeikHendKnsb.json");
    const std::string halfNumber = kLongNumber;                        // 20 bytes
    const std::string fullNumber = ofLength("交点第一二三四五六七八九十", 10);  // 20 bytes
    const std::string pref = ofLength("鹿児島県薩摩川内市字", 255);
    const std::string city = ofLength("東白川郡矢祭町大字東", 255);
    const std::string village = ofLength("上ノ原二丁目北側東端", 255);
    const std::string remark1 = ofLength("再測区間（降雨中断）", 255);
    const std::string remark2 = ofLength("標石亡失のため移転", 255);
    const int n = 45;
    for (int k = 1; k <= n; ++k) {
        knsb_test::Row r = knsb_test::observedRow(k);
        r["都道府県"] = pref;
        r["備考1"] = remark1;
        r["備考2"] = remark2;
        if (observed) {
            r["郡市町"] = city;
        } else {
            r.erase("郡市町");
            r.erase("前回中数");
            r["郡市"] = city;
            r["町村"] = village;
            r["観測比高"] = "1." + std::to_string(100 + k);
            r["正標高補正値"] = "0.000" + std::to_string(k % 10);
            r["正標高補正結果"] = "9." + std::to_string(100 + k);
            r["補正値フラグ"] = "0";
        }
        if (GetParam().previousBlank) {
            r["前回観測成果"] = vb::Null;
            if (observed) r["前回中数"] = vb::Null;
            r["変動量"] = vb::Null;
        }
        r["JobId"] = "A";
        r["変動観測簿No"] = "1";
        r["SaveOrder"] = k;
        knsb_test::insertRow(db, observed ? "HendokansokuboData" : "KansokuSeikaDataHKSNB", r);
        db.Execute("INSERT INTO HyousekiNo (JobId, 標石番号, 標石番号Dum) VALUES ('A', ?, ?)",
                   dao::Params{"BM" + std::to_string(k), k % 2 ? halfNumber : fullNumber});
    }
    rc::buildKnsbWorkRows(db, GetParam().kind, "A", "1", 0, "###0.0000");
    pdfAnswer = pf.path("knsb_" + GetParam().name + ".pdf");
    const rc::OutputResult out =
        rc::fnc_Print_HendKnsb(spreadsheet, db, GetParam().kind, rc::ModePdf, rc::choosePdfPrinter(), 0, pf.dir());
    ASSERT_TRUE(out.ok()) << out.message;
    const std::vector<PaperPage> pages = testsupport::readPaper(*pdfAnswer);
    ASSERT_EQ(pages.size(), 2u);
    // The pages' words in two parts: the display numbers' pieces and everything else.
    std::vector<PaperPage> numbers = pages, others = pages;
    const QString half = QString::fromStdString(halfNumber), full = QString::fromStdString(fullNumber);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        numbers[p].words.clear();
        others[p].words.clear();
        for (const PaperWord& w : pages[p].words)
            (half.contains(w.text) || full.contains(w.text) ? numbers : others)[p].words.push_back(w);
    }
    expectNoPaperFaults(others);
    // Every entry's display number whole (page 2 opens with page 1's last entry, 30, again).
    EXPECT_EQ(testsupport::timesPrintedWhole(pages, half), (n + 1) / 2);
    EXPECT_EQ(testsupport::timesPrintedWhole(pages, full), n / 2 + 1);
    const QString mark = QString::fromUtf8(rc::kShortenedMark);
    auto shortened = [&](const std::string& text, int length) {
        return QString::fromStdString(text).left(length - 1) + mark;
    };
    EXPECT_GT(testsupport::timesPrintedWhole(pages, shortened(pref, schema::kPlaceNameLength)), 0);
    if (observed)
        EXPECT_GT(testsupport::timesPrintedWhole(pages, shortened(city, schema::kJoinedPlaceLength)), 0);
    else
        EXPECT_GT(testsupport::timesPrintedWhole(pages, shortened(city, schema::kPlaceNameLength) +
                                                            shortened(village, schema::kPlaceNameLength)),
                  0);
    const int remarkLength = observed ? schema::kObservedBookRemarkLength : schema::kResultsBookRemarkLength;
    EXPECT_GT(testsupport::timesPrintedWhole(pages, shortened(remark1, remarkLength)), 0);
    // The present heights print on every entry; the previous ones only where the book has them.
    EXPECT_EQ(testsupport::timesPrintedWhole(pages, QStringLiteral("12.1000")), 1);
    EXPECT_EQ(testsupport::timesPrintedWhole(pages, QStringLiteral("12.1010")), GetParam().previousBlank ? 0 : 1);
    keepPages(*pdfAnswer, "knsb_" + GetParam().name);
    expectNoPaperFaults(numbers);
}

INSTANTIATE_TEST_SUITE_P(Books, KnsbBookOnPaper,
                         ::testing::Values(KnsbPaperCase{"observed", rc::KnsbKind::Observed, false},
                                           KnsbPaperCase{"observed_no_previous", rc::KnsbKind::Observed, true},
                                           KnsbPaperCase{"results", rc::KnsbKind::Results, false},
                                           KnsbPaperCase{"results_no_previous", rc::KnsbKind::Results, true}),
                         [](const auto& info) { return info.param.name; });

}  // namespace paper_test
