// The deviation tables printed without a window: the work tables (40 lines a page, head and
// totals per page, display numbers, formats, the formula), the choice lists, builds that fail,
// the cells of the sheets page by page, the PDFs read back page by page and the first pages.

#include "DateForms.h"
#include "HensaFixture.h"
#include "schema/PrintedLengths.h"
#include "SheetFixture.h"
#include "reports/core/HensaHyou.h"
#include "sheet/Render.h"
#include "support/CaseNames.h"
#include "support/PaperCheck.h"
#include "vb/Conversion.h"
#include "vb/Format.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace hensa_test {

namespace rc = reports::core;
using Rows = std::vector<std::map<std::string, std::string>>;

class HensaTable : public reports_test::JobSheetFixture {
protected:
    void SetUp() override {
        openJob("rptKansokuHensaHyou.json");
        reports_test::installTemplate(pf, "rptKansokuHensaHyou2.json");
        reports_test::installTemplate(pf, "rptHensaZensen.json");
    }
    static rc::KansokuChoice choiceOf(const KansokuSet& set) {
        return {set.project, set.classNo, set.tableNo, set.kind};
    }
    // Every row of a work table, as column -> text ("<Null>" for Null).
    Rows workRows(const std::string& table, const std::string& order) {
        Rows out;
        dao::Recordset rs = db.OpenRecordset("SELECT * FROM " + table + " ORDER BY " + order, dao::dbOpenSnapshot);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            std::map<std::string, std::string> row;
            for (int i = 0; i < rs.Fields().Count(); ++i) {
                const vb::Variant v = rs.Fields(i).Value();
                row[rs.Fields(i).Name()] = v.isNull() ? std::string("<Null>") : vb::CStr(v);
            }
            out.push_back(std::move(row));
        }
        return out;
    }
    // The sheet of an output that ends with nothing (mode 9), left open for a look.
    sheet::Worksheet& kansokuSheet(const KansokuSet& set) {
        rc::buildKansokushaWorkTables(db, "A", choiceOf(set));
        const rc::OutputResult r =
            rc::fnc_Print_KansokushaHensahyou(spreadsheet, db, choiceOf(set), set.tokyu, 9, "", pf.dir());
        EXPECT_TRUE(r.ok()) << r.message;
        return spreadsheet.app().ActiveSheet();
    }
    sheet::Worksheet& zensenSheet(const std::string& project = kProject) {
        rc::buildZensenWorkTables(db, "A", project);
        const rc::OutputResult r = rc::fnc_Print_ZensenHensahyou(spreadsheet, db, project, 9, "", pf.dir());
        EXPECT_TRUE(r.ok()) << r.message;
        return spreadsheet.app().ActiveSheet();
    }
    // The stored standard deviation of a table, as RAVODEV computed it.
    std::string storedDeviation(const char* table, const std::string& where) {
        dao::Recordset rs = db.OpenRecordset(std::string("SELECT 標準偏差 FROM ") + table + " WHERE " + where,
                                             dao::dbOpenSnapshot);
        return vb::CStr(rs.Fields(0).Value());
    }
};

// ---- Per observer: paging of the work tables and of the sheet ----

struct PagingCase {
    std::string name;
    int sections;
    int pages;
};

class HensaPaging : public HensaTable, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(HensaPaging, FortyLinesAPageHeadOnEveryPageTotalsOnceBelowTheLastLine) {
    const PagingCase& c = GetParam();
    KansokuSet set;
    set.sections = c.sections;
    saveKansoku(db, "A", set);
    rc::buildKansokushaWorkTables(db, "A", choiceOf(set));
    const Rows lines = workRows("HensaKansokuDetRpt", "wPage, LENGTH(鎖部数), 鎖部数");
    ASSERT_EQ(static_cast<int>(lines.size()), c.sections);
    for (int i = 0; i < c.sections; ++i) {
        EXPECT_EQ(lines[i].at("鎖部数"), std::to_string(i + 1));  // numeric order of the texts
        EXPECT_EQ(lines[i].at("wPage"), std::to_string(i / 40 + 1));
    }
    for (const char* table : {"HensaKansokuHeadRpt", "HensaKansokuFootRpt"}) {
        Rows rows = workRows(table, "wPage");
        ASSERT_EQ(static_cast<int>(rows.size()), c.pages) << table;
        for (int p = 0; p < c.pages; ++p) {
            EXPECT_EQ(rows[p].at("wPage"), std::to_string(p + 1));
            rows[p].erase("wPage");
            EXPECT_EQ(rows[p], rows[0]) << table << " page " << p + 1;
        }
    }
    if (c.sections == 0) {
        // Nothing to print: the message, and no spreadsheet is started.
        const rc::OutputResult r =
            rc::fnc_Print_KansokushaHensahyou(spreadsheet, db, choiceOf(set), 1, rc::ModePreview, "", pf.dir());
        EXPECT_EQ(r.status, rc::OutputResult::Empty);
        EXPECT_EQ(r.message, "該当データは存在しません。");
        EXPECT_FALSE(spreadsheet.isOpen());
        return;
    }
    sheet::Worksheet& ws = kansokuSheet(set);
    ASSERT_EQ(static_cast<int>(sheet::paginate(ws).size()), c.pages);
    for (int p = 1; p <= c.pages; ++p) {
        SCOPED_TRACE(p);
        const int o = 64 * (p - 1);
        auto at = [&](const char* col, int row) { return ws.range(col + std::to_string(row + o)).Text(); };
        EXPECT_EQ(at("F", 1), "Ｎｏ.  1");
        EXPECT_EQ(at("H", 1), "Page  " + std::to_string(p));
        EXPECT_EQ(at("B", 3), "4151015");
        EXPECT_EQ(at("A", 10), "鎖部");  // the template's headings on every page
        EXPECT_EQ(at("A", 12), std::to_string(40 * (p - 1) + 1));
        const int onPage = p < c.pages ? 40 : c.sections - 40 * (c.pages - 1);
        EXPECT_EQ(at("A", 11 + onPage), std::to_string(40 * (p - 1) + onPage));
        const int q = 12 + onPage;
        if (p < c.pages) {
            EXPECT_EQ(at("A", q + 2), "") << "no totals on a page that another follows";
        } else {
            EXPECT_EQ(at("A", q), "");
            EXPECT_EQ(ws.range("A" + std::to_string(q + o)).border(sheet::xlEdgeBottom).lineStyle, sheet::xlDot);
            EXPECT_EQ(ws.range("H" + std::to_string(q + o)).border(sheet::xlEdgeBottom).lineStyle, sheet::xlDot);
            EXPECT_EQ(at("A", q + 2), "　　　計＝" + rc::fnc_RightAlign6(std::to_string(c.sections)));
            EXPECT_EQ(at("E", q + 5), "ｍ＝     " + vb::Format(vb::Variant(storedDeviation(
                                                               "HensaKansokuFoot", "JobId = 'A'")), "#0.00#"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HensaPaging,
                         ::testing::Values(PagingCase{"no_section", 0, 1}, PagingCase{"thirty_nine", 39, 1},
                                           PagingCase{"forty", 40, 1}, PagingCase{"forty_one", 41, 2},
                                           PagingCase{"eighty", 80, 2}),
                         testsupport::ByNameMember{});

// ---- Per observer: the values of a small table by grade ----

struct GradeCase {
    std::string name;
    std::int16_t tokyu;
    double scale;  // of the round-trip differences
    std::map<std::string, std::string> foot;  // work-table totals
    std::vector<std::pair<std::string, std::string>> cells;
};

class HensaGrade : public HensaTable, public ::testing::WithParamInterface<GradeCase> {};

TEST_P(HensaGrade, TotalsFormulaAndCellsFollowTheGrade) {
    const GradeCase& c = GetParam();
    // Sections 1 to 3: 0.2, -0.2 and 0.5 mm (times the scale) over 337, 374 and 411 m.
    KansokuSet set;
    set.tokyu = c.tokyu;
    set.sections = 3;
    dc::kansoku::Screen s;
    saveKansoku(db, "A", set);
    if (c.scale != 1) {
        for (int k = 1; k <= 3; ++k) {
            const dc::SectionValues v =
                dc::sectionValues(sectionMetres(k), sectionDifference(k) * c.scale / 1000.0, 0, c.tokyu);
            db.Execute("UPDATE HensaKansokuDet SET 往復差 = ?, UUperS = ? WHERE 鎖部数 = ?",
                       {v.uText, v.qText, std::to_string(k)});
        }
        // The totals as the deviation program computes them from those sections.
        dc::kansoku::initGrids(s);
        for (int k = 1; k <= 3; ++k) {
            const dc::SectionValues v =
                dc::sectionValues(sectionMetres(k), sectionDifference(k) * c.scale / 1000.0, 0, c.tokyu);
            s.g1.moveRow(k);
            s.g1.set(k, dc::kansoku::SABUSU, std::to_string(k));
            s.g1.set(k, dc::kansoku::U, v.uText);
            s.g1.set(k, dc::kansoku::S, v.sText);
            s.g1.set(k, dc::kansoku::UUS, v.qText);
        }
        dc::kansoku::calculate(s, c.tokyu);
        const char* columns[] = {"計", "正の回数", "正の総和", "負の回数", "負の総和", "零の回数",
                                 "往復差の総和", "距離の総和", "UUperSの総和", "標準偏差"};
        for (int i = 0; i < 10; ++i)
            db.Execute(std::string("UPDATE HensaKansokuFoot SET ") + columns[i] + " = ?", {s.g2.at(1, i)});
    }
    pf.insertRows(dbPath, "HyousekiNo", {"JobId", "標石番号", "標石番号Dum"},
                  {{"A", "BM1", "交点1-ABCDEFGHIJ"}, {"A", "BM3", "3"}, {"B", "BM2", "other job"},
                   {"A", "bm4", "4号"}, {"A", "BM4", "not the first row"}});
    rc::buildKansokushaWorkTables(db, "A", choiceOf(set));
    const Rows foot = workRows("HensaKansokuFootRpt", "wPage");
    ASSERT_EQ(foot.size(), 1u);
    for (const auto& [column, value] : c.foot) EXPECT_EQ(foot[0].at(column), value) << column;
    const Rows head = workRows("HensaKansokuHeadRpt", "wPage");
    ASSERT_EQ(head.size(), 1u);
    EXPECT_EQ(head[0].at("事業番号"), "4151015");
    EXPECT_EQ(head[0].at("自水準点番号"), "交点1-ABCDEFGHIJ");  // the display number, whole
    EXPECT_EQ(head[0].at("自観測年月日"), "2023/04/03");
    EXPECT_EQ(head[0].at("至観測年月日"), "2023/05/21");
    const Rows lines = workRows("HensaKansokuDetRpt", "鎖部数");
    EXPECT_EQ(lines[0].at("事業番号"), kProject);  // the detail rows keep the whole number
    EXPECT_EQ(lines[1].at("自水準点番号"), "BM2");  // another job's display number is not taken
    EXPECT_EQ(lines[1].at("至水準点番号"), "3");
    // Numbers compare as the database compares them, and the first row found counts.
    EXPECT_EQ(head[0].at("至水準点番号"), "4号");
    EXPECT_EQ(lines[2].at("至水準点番号"), "4号");

    sheet::Worksheet& ws = kansokuSheet(set);
    const std::vector<std::pair<std::string, std::string>> common = {
        {"B5", "交点1-ABCDEFGHIJ"}, {"D5", "4号"}, {"B6", "YAMADA"}, {"D6", "山田太郎"},
        {"B7", "2023/04/03 ～ 2023/05/21"}, {"B8", "DiNi12"}, {"B9", "LD13"}, {"A12", "1"},
        {"B12", "交点1-ABCDEFGHIJ"}, {"C13", "3"}, {"E12", "0.337"}, {"H13", "再測"}, {"A15", ""}, {"E17", "1.122"}};
    for (const auto& [address, text] : common) EXPECT_EQ(ws.range(address).Text(), text) << address;
    for (const auto& [address, text] : c.cells) EXPECT_EQ(ws.range(address).Text(), text) << address;
    EXPECT_EQ(ws.range("D17").HorizontalAlignment(), sheet::xlRight);
    EXPECT_EQ(ws.range("C19").HorizontalAlignment(), sheet::xlLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HensaGrade,
    ::testing::Values(
        GradeCase{"grade1_tenths_of_a_millimetre",
                  1,
                  1,
                  {{"計", "3"}, {"正の総和", "0.7"}, {"負の総和", "-0.2"}, {"往復差の総和", "0.5"},
                   {"距離の総和", "1.122"}, {"UUperSの総和", "0.834"}, {"標準偏差", "0.26"},
                   {"mの二乗式", "ｍの２乗＝(0.25×0.834)÷3"}},
                  {{"D12", "0.2"}, {"D13", "-0.2"}, {"F12", "0.119"}, {"F14", "0.608"},
                   {"A17", "　　　計＝     3"}, {"D17", "0.5"}, {"F17", "0.834"}, {"A19", "正の回数＝     2"},
                   {"C19", "正の総和＝   0.7"}, {"E19", "ｍの２乗＝(0.25×0.834)÷3"}, {"A20", "負の回数＝     1"},
                   {"C20", "負の総和＝  -0.2"}, {"E20", "ｍ＝     0.26"}, {"A21", "零の回数＝     0"}}},
        GradeCase{"grade2_whole_millimetres",
                  2,
                  10,
                  {{"計", "3"}, {"正の総和", "7.0"}, {"負の総和", "-2.0"}, {"往復差の総和", "5.0"},
                   {"UUperSの総和", "83.391"}, {"標準偏差", "2.64"}, {"mの二乗式", "ｍの２乗＝(0.25×83.391)÷3"}},
                  {{"D12", "2"}, {"D13", "-2"}, {"F12", "11.869"}, {"D17", "5"}, {"C19", "正の総和＝     7"},
                   {"C20", "負の総和＝    -2"}, {"E20", "ｍ＝     2.64"}}}),
    testsupport::ByNameMember{});

// ---- Choice lists ----

TEST_F(HensaTable, ListsOfferTheJobsTablesOfTheKindAndTheWholeLineProjectsOfTheJob) {
    KansokuSet a;
    saveKansoku(db, "A", a);
    a.classNo = "2";
    a.tableNo = "10";
    saveKansoku(db, "A", a);
    a.tableNo = "2";
    saveKansoku(db, "A", a);
    KansokuSet instrumentOnly;
    instrumentOnly.project = "1 4151016";
    instrumentOnly.kind = 1;
    instrumentOnly.classNo = "3";
    saveKansoku(db, "A", instrumentOnly);
    KansokuSet other = a;
    other.project = "1 4159999";
    saveKansoku(db, "B", other);
    saveZensen(db, "A", 2);
    saveZensen(db, "B", 2, "1 4159999");

    using V = std::vector<std::string>;
    EXPECT_EQ(rc::kansokuProjectNumbers(db, "A", 0), V{kProject});
    EXPECT_EQ(rc::kansokuProjectNumbers(db, "A", 1), V{"1 4151016"});
    auto classes = rc::kansokuClassNumbers(db, "A", 0, std::string(kProject) + "(東地区)");  // first nine characters
    std::sort(classes.begin(), classes.end());
    EXPECT_EQ(classes, (V{"1", "2"}));
    EXPECT_EQ(rc::kansokuClassNumbers(db, "A", 1, kProject), V{});
    EXPECT_EQ(rc::kansokuTableNumbers(db, "A", 0, kProject, "2"), (V{"10", "2"}));
    EXPECT_EQ(rc::kansokuTableNumbers(db, "A", 1, "1 4151016", "3"), V{"1"});
    // Only the job's own whole-line projects.
    EXPECT_EQ(rc::zensenProjectNumbers(db, "A"), V{kProject});
}

// ---- A build that fails keeps every work table as it was ----

struct FailureCase {
    std::string name;
    bool zensen;
    std::string spoil;      // a statement that makes one builder fail
    std::string procedure;  // the builder named
};

class HensaBuildFailure : public HensaTable, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HensaBuildFailure, NamesTheBuilderAndLeavesTheLastWholeTables) {
    const FailureCase& c = GetParam();
    KansokuSet good, bad;
    good.sections = 5;
    bad.classNo = "2";
    bad.sections = 45;
    saveKansoku(db, "A", good);
    saveKansoku(db, "A", bad);
    saveZensen(db, "A", 5);
    saveZensen(db, "A", 45, "1 4151016");
    rc::buildKansokushaWorkTables(db, "A", choiceOf(good));
    rc::buildZensenWorkTables(db, "A", kProject);
    const char* tables[] = {"HensaKansokuDetRpt", "HensaKansokuHeadRpt", "HensaKansokuFootRpt", "HensaZensenDetRpt",
                            "HensaZensenFootRpt"};
    std::vector<Rows> before;
    for (const char* t : tables) before.push_back(workRows(t, "wPage"));
    // The spoiling statements, one a line.
    for (std::size_t from = 0; from < c.spoil.size();) {
        const std::size_t end = std::min(c.spoil.find('\n', from), c.spoil.size());
        db.Execute(c.spoil.substr(from, end - from));
        from = end + 1;
    }
    try {
        if (c.zensen) rc::buildZensenWorkTables(db, "A", "1 4151016");
        else rc::buildKansokushaWorkTables(db, "A", choiceOf(bad));
        ADD_FAILURE() << "the build did not fail";
    } catch (const rc::WorkTableError& e) {
        EXPECT_EQ(e.procedure, c.procedure);
        EXPECT_FALSE(std::string(e.what()).empty());
    }
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(workRows(tables[i], "wPage"), before[i]) << tables[i];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HensaBuildFailure,
    ::testing::Values(
        // A first date an older job holds in a wider column, no date and too long for the
        // head row's date (a text that is no date goes on as it is stored; a day with its time
        // prints as the day).
        FailureCase{"head_date_too_long", false,
                    "ALTER TABLE HensaKansokuHead ALTER COLUMN 自観測年月日 TEXT(255)\n"
                    "UPDATE HensaKansokuHead SET 自観測年月日 = '2023年4月上旬の観測' WHERE 観測者名_分類番号 = '2'",
                    "CreateKansokushaHeadRpt"},
        // A sum of UU/S whose formula text is longer than its column.
        FailureCase{"formula_too_long", true,
                    "UPDATE HensaZensenFoot SET UUperSの総和 = '" + std::string(250, '9') +
                        "' WHERE 事業番号 = '1 4151016'",
                    "sub_CreateZensenFootRpt"}),
    testsupport::ByNameMember{});

// ---- The period of a table's head, stored in every form of the stored-date table ----

// Row I: the observation period an older job keeps in a wider column, in every form of the
// stored-date table that names its day alone, prints on paper as those days; and the day
// with its time an older program stored prints as the day. (A day followed by more is eleven
// characters with its mark, more than the work row's date takes: only a wider column holds
// one, and it prints as stored where it fits.)
TEST_F(HensaTable, TheStoredDateTablePrintsAsItsDayInThePeriod) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    KansokuSet set;
    saveKansoku(db, "A", set);
    db.Execute("ALTER TABLE HensaKansokuHead ALTER COLUMN 自観測年月日 TEXT(255)");
    db.Execute("ALTER TABLE HensaKansokuHead ALTER COLUMN 至観測年月日 TEXT(255)");
    std::vector<date_forms::DateForm> forms = {{"2023/04/03 09:00", "2023/04/03"}};
    for (const date_forms::DateForm& f : date_forms::storedDateTable())
        if (!QString::fromStdString(f.day).endsWith(QChar(0x2026))) forms.push_back(f);
    for (std::size_t i = 0; i < forms.size(); ++i) {
        const date_forms::DateForm &from = forms[i], &to = forms[(i + 1) % forms.size()];
        SCOPED_TRACE(from.stored + " ～ " + to.stored);
        db.Execute("UPDATE HensaKansokuHead SET 自観測年月日 = ?, 至観測年月日 = ?",
                   {vb::Variant(from.stored), vb::Variant(to.stored)});
        rc::buildKansokushaWorkTables(db, "A", choiceOf(set));
        pdfAnswer = pf.path("period.pdf");
        const rc::OutputResult r = rc::fnc_Print_KansokushaHensahyou(spreadsheet, db, choiceOf(set), set.tokyu,
                                                                     rc::ModePdf, rc::choosePdfPrinter(), pf.dir());
        ASSERT_TRUE(r.ok()) << r.message;
        const std::vector<testsupport::PaperPage> pages = testsupport::readPaper(*pdfAnswer);
        auto words = [&](const std::string& text) {
            int n = 0;
            for (const testsupport::PaperPage& p : pages)
                for (const testsupport::PaperWord& w : p.words) n += w.text == QString::fromStdString(text);
            return n;
        };
        const int each = from.day == to.day ? 2 : 1;
        EXPECT_EQ(words(from.day), each) << testsupport::paperText(pages).toStdString();
        EXPECT_EQ(words(to.day), each);
    }
}

// ---- Whole line: the lines' benchmarks under their display numbers ----

// Each benchmark of a line under the whole display number HyousekiNo first holds for it (two
// that share their first 11 characters never print alike) in the job (Latin letters of any case), else under its own number; none
// printed for an empty one. The lines keep their saved order.
TEST_F(HensaTable, WholeLineLinesShowEachBenchmarksDisplayNumber) {
    saveZensen(db, "A", 9);
    db.Execute("UPDATE HensaZensenDet SET SaveOrder = 100 WHERE 自水準点番号 = 'BM1'");
    db.Execute("UPDATE HensaZensenDet SET 至水準点番号 = NULL WHERE 自水準点番号 = 'BM8'");
    db.Execute("UPDATE HensaZensenDet SET 至水準点番号 = '' WHERE 自水準点番号 = 'BM9'");
    const std::vector<std::array<vb::Variant, 3>> numbers = {
        {"A", "bm1", "交点1"},        {"A", "BM2", "第一"},  {"A", "BM2", "第二"},       {"A", "BM3", vb::Null},
        {"A", "BM4", ""},             {"A", "BM5", "あいうえおかきくけこさし"},        {"B", "BM6", "他の仕事"},
        {"A", vb::Null, "番号なし"}, {"A", "BM7 ", "空白付き"}};
    for (const auto& [job, number, shown] : numbers)
        db.Execute("INSERT INTO HyousekiNo (JobId, 標石番号, 標石番号Dum) VALUES (?, ?, ?)", {job, number, shown});
    rc::buildZensenWorkTables(db, "A", kProject);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"第一", "<Null>"}, {"<Null>", "<Null>"}, {"<Null>", "あいうえおかきくけこさし"}, {"あいうえおかきくけこさし", "BM6"},
        {"BM6", "BM7"},     {"BM7", "BM8"},       {"BM8", "<Null>"},                  {"BM9", "<Null>"},
        {"交点1", "第一"}};
    const Rows lines = workRows("HensaZensenDetRpt", "wPage, SaveOrder");
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].at("wPage"), "1");
        EXPECT_EQ(lines[i].at("自水準点番号"), expected[i].first);
        EXPECT_EQ(lines[i].at("至水準点番号"), expected[i].second);
        EXPECT_EQ(lines[i].at("事業番号"), kProject);
    }
}

// ---- Whole line: totals on every page inside the page ----

class ZensenPaging : public HensaTable, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(ZensenPaging, EveryPageEndsWithItsTotalsAndTheNextPageKeepsItsHead) {
    const PagingCase& c = GetParam();
    saveZensen(db, "A", c.sections);
    rc::buildZensenWorkTables(db, "A", kProject);
    const Rows foot = workRows("HensaZensenFootRpt", "wPage");
    ASSERT_EQ(static_cast<int>(foot.size()), c.pages);
    EXPECT_EQ(foot[0].at("事業番号"), "4151015");
    const std::string uus = foot[0].at("UUperSの総和");
    EXPECT_EQ(foot[0].at("mの二乗式"), "ｍの２乗＝(0.25×" + uus + ")÷" + foot[0].at("鎖部数の総和"));
    const Rows lines = workRows("HensaZensenDetRpt", "wPage, SaveOrder");
    ASSERT_EQ(static_cast<int>(lines.size()), c.sections);
    EXPECT_EQ(lines.back().at("wPage"), std::to_string(c.pages));

    sheet::Worksheet& ws = zensenSheet();
    ASSERT_EQ(static_cast<int>(sheet::paginate(ws).size()), c.pages);
    for (int p = 1; p <= c.pages; ++p) {
        SCOPED_TRACE(p);
        const int o = 50 * (p - 1);
        auto at = [&](const char* col, int row) { return ws.range(col + std::to_string(row + o)).Text(); };
        // The head of the page as the template has it, nothing written over it.
        EXPECT_EQ(at("B", 1), "4151015");
        EXPECT_EQ(at("D", 1), "往復差による偏差表（全線）");
        for (int row = 2; row <= 3; ++row)
            for (const char* col : {"A", "C", "D", "G", "H"}) EXPECT_EQ(at(col, row), "") << col << row;
        EXPECT_EQ(at("A", 4), "水準点番号");
        EXPECT_EQ(at("F", 5), "正");
        EXPECT_EQ(at("A", 6), "BM" + std::to_string(40 * (p - 1) + 1));
        const int onPage = p < c.pages ? 40 : c.sections - 40 * (c.pages - 1);
        const int q = 6 + onPage;
        ASSERT_LE(q + 4, 50) << "the totals stay inside their page";
        EXPECT_EQ(ws.range("J" + std::to_string(q + o)).border(sheet::xlEdgeBottom).lineStyle, sheet::xlDot);
        EXPECT_EQ(at("A", q + 2), "計");
        EXPECT_EQ(at("C", q + 2), foot[0].at("距離の総和"));
        EXPECT_EQ(at("D", q + 2), uus);
        EXPECT_EQ(at("E", q + 2), foot[0].at("鎖部数の総和"));
        EXPECT_EQ(at("G", q + 3), foot[0].at("mの二乗式"));
        EXPECT_EQ(at("G", q + 4), "ｍ＝");
        EXPECT_EQ(at("H", q + 4), storedDeviation("HensaZensenFoot", "JobId = 'A'"));
        EXPECT_EQ(ws.range("G" + std::to_string(q + 3 + o)).HorizontalAlignment(), sheet::xlLeft);
    }
    const std::set<int> breaks(ws.hPageBreaks.begin(), ws.hPageBreaks.end());
    EXPECT_EQ(breaks.size(), static_cast<size_t>(c.pages - 1));
    if (c.pages == 2) {
        EXPECT_TRUE(breaks.count(51));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ZensenPaging,
                         ::testing::Values(PagingCase{"one", 1, 1}, PagingCase{"thirty_nine", 39, 1},
                                           PagingCase{"forty", 40, 1}, PagingCase{"forty_one", 41, 2},
                                           PagingCase{"eighty", 80, 2}, PagingCase{"eighty_one", 81, 3}),
                         testsupport::ByNameMember{});

TEST_F(HensaTable, WholeLineWithoutStretchesOrAnotherJobsProjectPrintsNothing) {
    saveZensen(db, "A", 0);
    saveZensen(db, "B", 3, "1 4151016");
    for (const char* project : {kProject, "1 4151016"}) {
        rc::buildZensenWorkTables(db, "A", project);
        const rc::OutputResult r = rc::fnc_Print_ZensenHensahyou(spreadsheet, db, project, rc::ModePrint, "", pf.dir());
        EXPECT_EQ(r.status, rc::OutputResult::Empty) << project;
        EXPECT_EQ(r.message, "該当データは存在しません。");
        EXPECT_FALSE(spreadsheet.isOpen());
    }
    EXPECT_EQ(workRows("HensaZensenFootRpt", "wPage").size(), 0u);  // the other job's totals are not taken
}

// An output that cannot finish fails whole: no PDF, the application quit.
struct OutputFailureCase {
    std::string name;
    bool removeTemplate;
    std::string spoil;  // a statement run after the build (empty: none)
};

class HensaOutputFailure : public HensaTable, public ::testing::WithParamInterface<OutputFailureCase> {};

TEST_P(HensaOutputFailure, PrintsNothing) {
    KansokuSet set;
    saveKansoku(db, "A", set);
    rc::buildKansokushaWorkTables(db, "A", choiceOf(set));
    if (GetParam().removeTemplate) QFile::remove(QString::fromStdString(pf.path("rptKansokuHensaHyou.json")));
    if (!GetParam().spoil.empty()) db.Execute(GetParam().spoil);
    pdfAnswer = pf.path("none.pdf");
    const rc::OutputResult r = rc::fnc_Print_KansokushaHensahyou(spreadsheet, db, choiceOf(set), 1, rc::ModePdf,
                                                                 rc::choosePdfPrinter(), pf.dir());
    EXPECT_EQ(r.status, rc::OutputResult::Failed);
    EXPECT_FALSE(r.message.empty());
    EXPECT_FALSE(spreadsheet.isOpen());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(*pdfAnswer)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HensaOutputFailure,
    ::testing::Values(
        OutputFailureCase{"template_missing", true, ""},
        // A count that cannot be shown after its caption.
        OutputFailureCase{"count_null", false, "UPDATE HensaKansokuFootRpt SET 負の回数 = NULL"}),
    testsupport::ByNameMember{});

// ---- The PDFs read back page by page ----

// How many lines of a page match a pattern.
int linesMatching(const QString& page, const QString& pattern) {
    const QRegularExpression line(pattern, QRegularExpression::MultilineOption);
    int n = 0;
    for (auto it = line.globalMatch(page); it.hasNext(); it.next()) ++n;
    return n;
}
// The data lines of a page of the per-observer table (section, two benchmarks, difference,
// distance, UU/S) and of the whole-line table (two benchmarks, distance, UU/S, four counts).
int kansokuLines(const QString& page) {
    return linesMatching(
        page, QStringLiteral("^\\s*\\d+\\s+\\S+\\s+\\S+\\s+-?\\d+\\.\\d\\s+\\d+\\.\\d{3}\\s+\\d+\\.\\d{3}"));
}
int zensenLines(const QString& page) {
    return linesMatching(
        page, QStringLiteral("^\\s*BM\\d+\\s+BM\\d+\\s+\\d+\\.\\d{3}\\s+\\d+\\.\\d{3}\\s+\\d+\\s+\\d+\\s+\\d+\\s+\\d+"));
}

TEST_F(HensaTable, PerObserverAndInstrumentPdfsReadBackPageByPage) {
    // One observer of 39 sections, three more of 40, 41 and 80, two instruments of 41 and 80.
    struct Table {
        std::string classNo;
        int kind;
        int sections;
    };
    const std::vector<Table> tables = {{"1", 0, 39}, {"2", 0, 40}, {"3", 0, 41}, {"4", 0, 80}, {"5", 1, 41}, {"6", 1, 80}};
    for (const Table& t : tables) {
        KansokuSet set;
        set.classNo = t.classNo;
        set.kind = t.kind;
        set.sections = t.sections;
        set.name = t.kind ? "DiNi12 " + t.classNo : "OBSERVER" + t.classNo;
        set.instrument = t.kind ? "YAMADA" : "DiNi12";
        saveKansoku(db, "A", set);
    }
    pf.insertRows(dbPath, "HyousekiNo", {"JobId", "標石番号", "標石番号Dum"}, {{"A", "BM41", "交41"}});
    const std::string printer = rc::choosePdfPrinter();
    for (const Table& t : tables) {
        SCOPED_TRACE(t.classNo);
        const rc::KansokuChoice choice{kProject, t.classNo, "1", t.kind};
        rc::buildKansokushaWorkTables(db, "A", choice);
        pdfAnswer = pf.path("kansoku" + t.classNo + ".pdf");
        const rc::OutputResult r =
            rc::fnc_Print_KansokushaHensahyou(spreadsheet, db, choice, 1, rc::ModePdf, printer, pf.dir());
        ASSERT_TRUE(r.ok()) << r.message;
        EXPECT_FALSE(spreadsheet.isOpen());
        const QString text = reports_test::pdfText(*pdfAnswer);
        if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
        const QStringList pages = text.split('\f');
        const int pageCount = (t.sections + 39) / 40;
        ASSERT_EQ(pages.size(), pageCount + 1);
        const std::string sigma = vb::Format(
            vb::Variant(storedDeviation("HensaKansokuFoot", "観測者名_分類番号 = '" + t.classNo + "'")), "#0.00#");
        for (int p = 0; p < pageCount; ++p) {
            SCOPED_TRACE(p + 1);
            const QString& page = pages[p];
            EXPECT_TRUE(page.contains(t.kind ? QStringLiteral("往復差による偏差表（測器別）")
                                             : QStringLiteral("往復差による偏差表（観測者別）")));
            EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("Ｎｏ.\\s+1\\s+Page\\s+%1").arg(p + 1))));
            EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("事\\s*業\\s*番\\s*号\\s+4151015"))));
            // The PDF's text maps the full-width tilde's glyph to the wave dash.
            EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("2023/04/03 [～〜] 2023/05/21"))))
                << page.toStdString();
            EXPECT_TRUE(page.contains(t.kind ? QStringLiteral("DiNi12 %1").arg(QString::fromStdString(t.classNo))
                                             : QStringLiteral("OBSERVER%1").arg(QString::fromStdString(t.classNo))));
            const int onPage = p + 1 < pageCount ? 40 : t.sections - 40 * p;
            EXPECT_EQ(kansokuLines(page), onPage) << page.toStdString();
            // Totals and the formula once, on the last page only.
            const bool last = p + 1 == pageCount;
            EXPECT_EQ(page.contains(QStringLiteral("計＝")), last);
            EXPECT_EQ(page.contains(QStringLiteral("ｍの２乗＝(0.25×")), last);
            if (last) {
                EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("計＝\\s+%1\\s").arg(t.sections))));
                EXPECT_TRUE(page.contains(QRegularExpression(
                    QStringLiteral("ｍ＝\\s+%1\\s").arg(QRegularExpression::escape(QString::fromStdString(sigma))))))
                    << sigma;
            }
        }
        if (t.sections > 40) {
            // Section 41's display number opens page 2.
            EXPECT_TRUE(pages[1].contains(QRegularExpression(QStringLiteral("^\\s*41\\s+交41\\s+BM42\\s"),
                                                             QRegularExpression::MultilineOption)));
            EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("^\\s*40\\s+BM40\\s+交41\\s"),
                                                             QRegularExpression::MultilineOption)));
        }
    }
}

TEST_F(HensaTable, WholeLinePdfReadsBackWithTotalsOnEveryPage) {
    const std::pair<const char*, int> projects[] = {
        {"1 4151011", 39}, {"1 4151012", 40}, {"1 4151013", 41}, {"1 4151014", 80}};
    for (const auto& [project, stretches] : projects) saveZensen(db, "A", stretches, project);
    const std::string printer = rc::choosePdfPrinter();
    for (const auto& [project, stretches] : projects) {
        SCOPED_TRACE(project);
        rc::buildZensenWorkTables(db, "A", project);
        pdfAnswer = pf.path(std::string("zensen") + project + ".pdf");
        const rc::OutputResult r =
            rc::fnc_Print_ZensenHensahyou(spreadsheet, db, project, rc::ModePdf, printer, pf.dir());
        ASSERT_TRUE(r.ok()) << r.message;
        const QString text = reports_test::pdfText(*pdfAnswer);
        if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
        const QStringList pages = text.split('\f');
        const int pageCount = (stretches + 39) / 40;
        ASSERT_EQ(pages.size(), pageCount + 1);
        const QString sigma = QString::fromStdString(
            vb::Format(vb::Variant(storedDeviation("HensaZensenFoot", std::string("事業番号 = '") + project + "'")),
                       "###0.00"));
        const QString shown = QString::fromUtf8(project + 2);
        for (int p = 0; p < pageCount; ++p) {
            SCOPED_TRACE(p + 1);
            const QString& page = pages[p];
            EXPECT_TRUE(page.contains(QRegularExpression("事\\s*業\\s*番\\s*号\\s+" + shown)));
            EXPECT_TRUE(page.contains(QStringLiteral("往復差による偏差表（全線）")));
            EXPECT_TRUE(page.contains(QStringLiteral("往復差の符号別回数")));
            const int onPage = p + 1 < pageCount ? 40 : stretches - 40 * p;
            EXPECT_EQ(zensenLines(page), onPage) << page.toStdString();
            // Each page's totals on that page, after its lines.
            const int lastLine = page.lastIndexOf(QRegularExpression(QStringLiteral("BM%1\\s").arg(40 * p + onPage + 1)));
            const int totals = page.indexOf(QRegularExpression(QStringLiteral("(^|\\n)\\s*計\\s")));
            EXPECT_GT(totals, lastLine);
            EXPECT_TRUE(page.contains(QStringLiteral("ｍの２乗＝(0.25×")));
            EXPECT_TRUE(page.contains(QRegularExpression("ｍ＝\\s+" + QRegularExpression::escape(sigma))));
        }
    }
}

// ---- First pages as pictures ----

// Writes the first page at 100 dpi into <build>/reports/<name>.png, and holds it (at 50 dpi)
// against the reference tests/reports/data/<name>.png.
void keepFirstPage(sheet::Worksheet& ws, const std::string& name) {
    QDir().mkpath(QStringLiteral(RAVO_BINARY_DIR "/reports"));
    const QString file = QStringLiteral(RAVO_BINARY_DIR "/reports/") + QString::fromStdString(name) + ".png";
    EXPECT_TRUE(sheet::pageImage(sheet::paginate(ws)[0], 100).save(file));
    reports_test::expectFirstPageLooksAsReference(ws, (name + ".png").c_str());
}

TEST_F(HensaTable, FirstPagesLookAsTheReferenceImages) {
    KansokuSet observer;
    observer.sections = 41;
    saveKansoku(db, "A", observer);
    KansokuSet instrument;
    instrument.kind = 1;
    instrument.classNo = "2";
    instrument.sections = 12;
    instrument.name = "DiNi12";
    instrument.kanji = "700123";
    instrument.instrument = "YAMADA";
    saveKansoku(db, "A", instrument);
    saveZensen(db, "A", 23);
    pf.insertRows(dbPath, "HyousekiNo", {"JobId", "標石番号", "標石番号Dum"}, {{"A", "BM1", "交1"}});
    keepFirstPage(kansokuSheet(observer), "hensa_kansoku_page1");
    spreadsheet.quit();
    keepFirstPage(kansokuSheet(instrument), "hensa_sokuki_page1");
    spreadsheet.quit();
    keepFirstPage(zensenSheet(), "hensa_zensen_page1");
}

}  // namespace hensa_test

namespace hensa_test {

using reports_test::ofLength;

// The observer's and the instrument's tables with the names at the longest their masters take
// (the observer of the widest letters and in kanji, the instrument a full-width name of 18 and
// its number, the rod a full-width name of 10 and its numbers): on every page neither cut nor
// run past a rule, shrunk to no less than 6 pt.
TEST_F(HensaTable, LongestNamesPrintWholeOnEveryPage) {
    KansokuSet observer;
    observer.sections = 41;
    observer.name = ofLength("WAWAWAWA MWMWMWMWMW ", schema::kObserverNameBytes);
    observer.kanji = ofLength("長谷川健一郎", schema::kObserverKanjiLength);
    observer.instrument = ofLength("電子レベル　ＤＬ－５０２", 18) + " " + ofLength("1234567890", schema::kInstrumentNumberLength);
    observer.rod = ofLength("バーコード標尺", 10) + " 123456 234567";
    saveKansoku(db, "A", observer);
    KansokuSet instrument = observer;
    instrument.kind = 1;
    instrument.classNo = "2";
    instrument.sections = 12;
    instrument.name = ofLength("電子レベル　ＤＬ－５０２", 18);
    instrument.kanji = ofLength("1234567890", schema::kInstrumentNumberLength);
    saveKansoku(db, "A", instrument);
    for (const KansokuSet* set : {&observer, &instrument}) {
        sheet::Worksheet& ws = kansokuSheet(*set);
        for (const sheet::Page& page : sheet::paginate(ws)) reports_test::expectNothingOverlaps(page);
        QDir().mkpath(QStringLiteral(RAVO_BINARY_DIR "/reports"));
        sheet::pageImage(sheet::paginate(ws)[0], 100)
            .save(QStringLiteral(RAVO_BINARY_DIR "/reports/hensa_long_") + (set->kind ? "sokuki" : "kansoku") + ".png");
        spreadsheet.quit();
    }
}

// The same heads with every name stored at its column's full width in full-width characters
// (an older job, a restored dump, a deviation set saved before the masters' limits): printed
// shortened with the mark, nothing cut or across a rule.
TEST_F(HensaTable, StoredNamesPrintShortenedWithTheMark) {
    KansokuSet observer;
    observer.sections = 41;
    observer.name = ofLength("長谷川健一郎", 255);
    observer.kanji = ofLength("長谷川健一郎", 255);
    observer.instrument = ofLength("電子レベル　ＤＬ－５０２", 255);
    observer.rod = ofLength("バーコード標尺", 255);
    saveKansoku(db, "A", observer);
    KansokuSet instrument = observer;
    instrument.kind = 1;
    instrument.classNo = "2";
    instrument.sections = 12;
    saveKansoku(db, "A", instrument);
    for (const KansokuSet* set : {&observer, &instrument}) {
        sheet::Worksheet& ws = kansokuSheet(*set);
        QString printed;
        for (const sheet::Page& page : sheet::paginate(ws)) {
            reports_test::expectNothingOverlaps(page);
            for (const sheet::TextPlacement& t : sheet::textPlacements(page)) printed += t.text + QChar('\n');
        }
        EXPECT_TRUE(printed.contains(QString::fromUtf8(rc::kShortenedMark))) << set->kind;
        spreadsheet.quit();
    }
}

// The lines' remarks stored at their column's full width, in both tables: printed shortened
// with the mark, nothing cut or across a rule.
TEST_F(HensaTable, StoredRemarksPrintShortenedWithTheMark) {
    KansokuSet observer;
    observer.sections = 12;
    saveKansoku(db, "A", observer);
    saveZensen(db, "A", 12);
    const std::string remark = ofLength("再測区間（降雨中断）", 255);
    db.Execute("UPDATE HensaKansokuDet SET 備考 = ?", remark);
    db.Execute("UPDATE HensaZensenDet SET 備考 = ?", remark);
    for (int table = 0; table < 2; ++table) {
        sheet::Worksheet& ws = table == 0 ? kansokuSheet(observer) : zensenSheet();
        QString printed;
        for (const sheet::Page& page : sheet::paginate(ws)) {
            reports_test::expectNothingOverlaps(page);
            for (const sheet::TextPlacement& t : sheet::textPlacements(page)) printed += t.text + QChar('\n');
        }
        EXPECT_TRUE(printed.contains(QString::fromUtf8(rc::kShortenedMark))) << table;
        spreadsheet.quit();
    }
}

}  // namespace hensa_test
