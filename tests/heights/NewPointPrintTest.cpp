// Benchmarks new since the previous survey, worked by hand, through every reader down to the
// printed pages (read back from PDF) and the results file of the variation kind. Grade 1, every
// run exact; observed 2026/10/01, previous survey 2016/10/01 (3,652 days), reference date
// 2021/04/20 (−1,990 days from the observation).
//
// - one_new_point: 1101 (26.0000, previous 26.0000) →(+0.1000) 1102 →(+0.1500) 1107 →(+0.1510)
//   1105 →(−0.0500) 1106; 1107 new, the previous 1102→1105 0.3000 on 1102's interval, 1101→1102
//   0.1000, 1105→1106 −0.0490. Previous heights 1102 26.1000, 1105 26.4000 (+1.0 mm: 26.4010),
//   1106 26.3510 (0.0). The combined section 0.3010 against 0.3000: change 0.0010, 2.74E-07 a
//   day, correction 0.0010 / 3652 × (−1990) = −0.0005, at the reference date 0.3005 (never
//   0.1500 + (0.1500 − 0.3000) / 3652 × (−1990) = 0.2317); 1105→1106: −0.0010, +0.0005, −0.0495;
//   1101→1102: 0.0000. The route at the reference date: 0.1000 + 0.3005 − 0.0495 = 0.3510.
// - two_new_points: 1102 →(+0.1500) 1107 →(+0.0754) 1108 →(+0.0755) 1105: combined 0.3009
//   against 0.3000: change 0.0009, 2.46E-07 a day, −0.0005, 0.3004; 1105 +0.9 mm.
// - new_point_after_a_pair: 1102 → 1103F +0.5000, 1102 → 1103B +0.5004 (1103 26.6002), 1103B
//   →(+0.1000) 1107 →(+0.1010) 1105; previous legs the same, 1103B→1105 0.2000: 1105 previous
//   26.8002, present 26.8012 (+1.0 mm); combined 0.2010: change 0.0010, −0.0005, 0.2005.
// - new_pair: 1101 →(+0.3000) 1102 → 1103F +0.5000, 1102 → 1103B +0.5004 → 1107 (+0.4000) →
//   1106 (−0.1000); 1103 new, the previous 1102→1107 0.9004 on 1102's interval, 1107→1106
//   −0.1000: 1103F and 1103B have no previous height (never 27.2004 and −400.0 mm on 1103B);
//   the second 1102, the old benchmark the pair starts from, keeps 26.3000 and 0.0 mm; 1107
//   27.2004 and −0.2 mm (present 27.2002), 1106 27.1004, −0.2 mm.
//   Combined 0.9002 against 0.9004: change −0.0002, −5.48E-08 a day, +0.0001, 0.9003.

#include "Legs.h"
#include "Pipeline.h"
#include "ShmJob.h"

#include "corr/core/Numbers.h"
#include "reports/Support.h"
#include "reports/core/HendHoseiHyou.h"
#include "reports/core/HendKnsb.h"
#include "reports/core/SeikahyouSheet.h"
#include "trend/core/Hksnb.h"
#include "vb/TextFile.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace heights {
namespace {

namespace rc = reports::core;
namespace h = corr::core::hend;

constexpr const char* kPrevDate = "2016/10/01";
constexpr const char* kReference = "2021/04/20";

struct Prev {
    std::string bench, mean, height;  // a stored row: its previous mean, a previous height typed
};

struct NamedCase {
    std::string name;
    std::vector<Leg> legs;
    std::vector<Prev> previous;  // one per stored row
    std::string saved;           // "bench=前回標高/変動量" of each stored row after the editor's save
    std::string before;          // the benchmark before the new ones
    std::string newPoint;        // the first new benchmark
    // The combined section on the screen: change|daily|correction|at the reference date on the
    // interval before the new benchmarks, the combined new difference on the new one's row.
    std::string change, daily, corr, result, combined;
    std::string fileBefore;      // the P05 record of the benchmark before: "correction mm/result"
    std::vector<std::string> absent;  // texts no reader may show
};
void PrintTo(const NamedCase& c, std::ostream* os) { *os << c.name; }

class NewPointPrint : public ShmJobTest, public ::testing::WithParamInterface<NamedCase> {
protected:
    rc::Spreadsheet spreadsheet;
    std::string pdfFile;

    void SetUp() override {
        ShmJobTest::SetUp();
        for (const char* t : {"rptSeikaHendhyou.json", "rptSeikaHendhyouYoko.json", "rptSeikahyouYoko.json",
                              "rptHendoHoseiKeisan.json", "rptHendKnsb.json"})
            reports_test::installTemplate(*pf, t);
        sheet::setPdfFileQuestion([this](const std::string&) { return std::optional<std::string>(pdfFile); });
    }
    void TearDown() override {
        sheet::setPdfFileQuestion(nullptr);
        ShmJobTest::TearDown();
    }
    // The printed text of a PDF, its lines joined.
    std::string printed(const std::string& file) {
        std::string text;
        for (const auto& page : reports_test::pdfPages(file))
            for (const std::string& line : page) text += line + "\n";
        return text;
    }
    // The printed line that starts with a benchmark (its first such line).
    static std::string lineOf(const std::string& text, const std::string& bench) {
        std::size_t at = 0;
        while ((at = text.find(bench + " ", at)) != std::string::npos) {
            if (at == 0 || text[at - 1] == '\n') return text.substr(at, text.find('\n', at) - at);
            ++at;
        }
        return {};
    }
};

TEST_P(NewPointPrint, EveryReaderAndEveryPage) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    const NamedCase& c = GetParam();
    const std::string R1 = "00000101";
    Layout L;
    L.kind = "0";
    L.grade = 1;
    L.routes = {{R1, c.legs}};
    L.typed = {{R1, c.legs.front().from, 260000}};
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    ASSERT_EQ(g.levelled.size(), c.previous.size()) << dumpText(L, g);
    ravo::test::ProgramFolder::insertRows(job.dbPath, "HyousekiNo", {"JobId", "標石番号", "標石番号Dum"},
                                          {{"A", "1101", "1101"}, {"A", "1102", "1102"}, {"A", "1103F", "1103F"},
                                           {"A", "1103B", "1103B"}, {"A", "1105", "1105"}, {"A", "1106", "1106"},
                                           {"A", "1107", "1107"}, {"A", "1108", "1108"}});
    {
        dao::Database db = p.open();
        db.Execute("UPDATE ComJigyoBangoMst SET 事業番号B = '5', 事業番号C = '8', 地区名漢字 = '東京地区'");
        for (std::size_t i = 0; i < g.levelled.size(); ++i) {
            const StoredRow& s = g.levelled[i];
            const Prev& e = c.previous[i];
            ASSERT_EQ(s.bench, e.bench) << dumpText(L, g);
            const bool has = !e.mean.empty();
            db.Execute("UPDATE KansokuSeikaData SET 前回標高 = ?, 前回観測日 = ?, 前回中数 = ? WHERE 路線番号 = ? AND "
                       "SaveOrder = ?",
                       dao::Params{e.height.empty() ? vb::Variant::null() : vb::Variant(e.height),
                                   has ? vb::Variant(kPrevDate) : vb::Variant::null(),
                                   has ? vb::Variant(e.mean) : vb::Variant::null(), vb::Variant(s.route),
                                   vb::Variant(static_cast<std::int32_t>(s.order))});
        }
        db.Close();
    }
    std::string everything;  // every text a reader gave, for the texts none may show

    // The variation editor, loaded, computed and saved.
    fieldbook::VarContext ctx = fieldbook::variationContext(1, "0");
    fieldbook::VarGrid grid;
    Common::Messages m;
    ASSERT_TRUE(ravo::test::took(fieldbook::openVariation(job, kProject, ctx, grid), m));
    ASSERT_TRUE(ravo::test::took(fieldbook::Fnc_HendoSave(job, kProject, "0:", grid, ctx), m));
    std::string saved;
    for (const StoredRow& s : p.stored())
        saved += (saved.empty() ? "" : " ") + s.bench + "=" + s.prevHeight + "/" + s.variation;
    EXPECT_EQ(saved, c.saved) << "variation editor's save";

    // RAVOTREND's variation book, saved, and printed (row K).
    {
        vb::TextGrid book = trend::HKsnbSetFcInitToGrid1();
        trend::HksnbPeriods periods;
        dao::Database db = p.open();
        Common::Message bm;
        ASSERT_TRUE(ravo::test::took(
            trend::HKsnbGetDbGrid1FromKansokuData(db, job, {trend::routeItem(kProject, R1)}, book, periods), bm))
            << bm.text;
        std::string lines;
        for (int r = 1; r < book.Rows(); r += 2)
            if (!book.at(r, trend::kcBench).empty())
                lines += (lines.empty() ? "" : " ") + book.at(r, trend::kcBench) + "=" + book.at(r, trend::kcOld) +
                         "/" + book.at(r, trend::kcHendo);
        EXPECT_EQ(lines, c.saved) << "variation book (RAVOTREND)";
        ASSERT_TRUE(ravo::test::took(trend::HKsnbSave(db, job, "1", book, periods), bm)) << bm.text;
        rc::buildKnsbWorkRows(db, rc::KnsbKind::Observed, "A", "1", 0, "###0.0000");
        pdfFile = pf->path("bookK.pdf");
        const rc::OutputResult r =
            rc::fnc_Print_HendKnsb(spreadsheet, db, rc::KnsbKind::Observed, rc::ModePdf, rc::choosePdfPrinter(), 0, pf->dir());
        db.Close();
        ASSERT_TRUE(r.ok()) << r.message;
        const std::string text = printed(pdfFile);
        everything += text;
        // Each benchmark's previous height printed where the book has one, none for a new one.
        // (A pair's legs show the pair's one height there.)
        for (const StoredRow& s : p.stored()) {
            if (s.prevHeight.empty() || s.bench.back() == 'F' || s.bench.back() == 'B') continue;
            EXPECT_NE(text.find(s.prevHeight), std::string::npos) << "row K lacks " << s.bench << "'s " << s.prevHeight
                                                                  << "\n" << text;
        }
    }

    // The variation correction: computed to the reference date, saved, reopened.
    const corr::core::SetKey key{"A", kProject, R1, "0"};
    const h::HendFormats f(1);
    vb::TextGrid hg;
    h::initGrid(hg);
    {
        dao::Database db = p.open();
        h::load(db, key, f, hg);
        db.Close();
    }
    h::compute(hg, kReference, f);
    int P = 0, N = 0;
    for (int r = 1; r < hg.Rows(); r += 2) {
        if (hg.at(r, h::BM) == c.newPoint && N == 0) N = r;
    }
    ASSERT_GT(N, 2);
    P = N - 2;
    ASSERT_EQ(hg.at(P, h::BM), c.before);
    EXPECT_EQ(hg.at(P + 1, h::CHANGE) + "|" + hg.at(P + 1, h::DAILY) + "|" + hg.at(P + 1, h::CORR) + "|" +
                  hg.at(P + 1, h::REF_DIFF) + "|" + hg.at(N, h::NEW_DIFF) + "|" + hg.at(N, h::CORR),
              c.change + "|" + c.daily + "|" + c.corr + "|" + c.result + "|" + c.combined + "|" + c.corr)
        << "variation correction screen";
    for (int r = 1; r < hg.Rows(); ++r)
        for (int col = 0; col < h::COLS; ++col) everything += hg.at(r, col) + "\n";
    {
        dao::Database db = p.open();
        h::save(db, key, kReference, hg);
        vb::TextGrid back;
        h::initGrid(back);
        ASSERT_TRUE(h::reopen(db, key, back).has_value());
        h::compute(back, kReference, f);
        EXPECT_EQ(back.at(P + 1, h::REF_DIFF), c.result) << "reopened";
        dao::Recordset rs = db.OpenRecordset(
            "SELECT 標石番号, 変動補正量, 変動補正結果, 新設点用変動補正量, 新設点用比高差, 新設点用日毎比高変化, "
            "新設点用変動補正結果 FROM KansokuSeikaDataHend ORDER BY SaveOrder",
            dao::dbOpenSnapshot);
        std::string rows;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            std::string line;
            for (int k = 0; k < 7; ++k) {
                const vb::Variant v = rs.Fields(k).Value();
                line += (k ? "|" : "") + (v.isNull() ? std::string() : vb::Trim(vb::CStr(v)));
            }
            rows += line + "\n";
            if (line.rfind(c.before + "|", 0) == 0 && line.find("|" + c.corr + "|" + c.result + "|") != std::string::npos)
                rows += "(before)\n";
            if (line.rfind(c.newPoint + "|", 0) == 0 &&
                line.find("|" + c.corr + "|" + c.change + "|" + c.daily + "|" + c.result) != std::string::npos)
                rows += "(new)\n";
        }
        rs.Close();
        everything += rows;
        EXPECT_NE(rows.find("(before)"), std::string::npos) << "stored: the section before the new point\n" << rows;
        EXPECT_NE(rows.find("(new)"), std::string::npos) << "stored: the new point's combined section\n" << rows;

        // The variation correction table (row H), printed.
        rc::sub_CreateHendHoseiChiHyouRpt(db, "A", 1, kProject, R1);
        pdfFile = pf->path("tableH.pdf");
        const rc::OutputResult r = rc::fnc_PrintHendHoseichiHyou(spreadsheet, db, rc::ModePdf, rc::choosePdfPrinter(),
                                                                 kProject, R1, "###0.0000", pf->dir());
        db.Close();
        ASSERT_TRUE(r.ok()) << r.message;
        const std::string text = printed(pdfFile);
        everything += text;
        for (const std::string& v : {c.change, c.daily, c.corr, c.result, c.combined})
            EXPECT_NE(text.find(v), std::string::npos) << "row H lacks " << v << "\n" << text;
    }

    // The results table with the variation correction (row E), both layouts.
    for (const bool portrait : {false, true}) {
        rc::SeikahyouRequest rq;
        rq.kind = rc::SeikahyouKind::Hend;
        rq.jobId = "A";
        rq.tokyu = 1;
        rq.projectText = kProject;
        rq.portrait = portrait;
        rq.routeText = R1;
        rc::SeikahyouOutputRequest out;
        out.mode = rc::ModePdf;
        out.printerText = rc::choosePdfPrinter();
        out.programFolder = pf->dir();
        out.jobFolder = pf->dir() + "A/";
        pdfFile = pf->path(portrait ? "tableE1.pdf" : "tableE0.pdf");
        dao::Database db = p.open();
        const rc::OutputResult r = rc::outputSeikahyou(spreadsheet, db, rq, out);
        db.Close();
        ASSERT_TRUE(r.ok()) << r.message;
        const std::string text = printed(pdfFile);
        everything += text;
        // The section before the new benchmarks: its correction (the portrait sheet in mm, the
        // landscape one in 0.1 mm) beside its difference at the reference date.
        const std::string mm = c.fileBefore.substr(0, c.fileBefore.find('/'));
        const std::string shown = portrait ? mm : std::to_string(std::lround(std::stod(mm) * 10));
        EXPECT_NE(text.find(" " + shown + " " + c.result + "\n"), std::string::npos)
            << (portrait ? "row E portrait" : "row E") << "\n" << text;
    }

    // The results file of the variation kind, read as a file.
    {
        dao::Database db = p.open();
        const std::string path = pf->path("results3.txt");
        const resultsfile::core::Outcome out = resultsfile::core::writeResultsFile(db, {"A", kProject, "3", 1, true}, path);
        db.Close();
        ASSERT_EQ(out.status, resultsfile::core::Status::Written) << out.message;
        vb::TextFile file;
        file.openInput(path);
        std::string before, all;
        while (!file.eof()) {
            const std::string line = file.lineInput();
            all += line + "\n";
            if (line.rfind("P05," + c.before + "," + c.newPoint + ",", 0) == 0 ||
                (c.newPoint == "1103F" && line.rfind("P05," + c.before + ",1103F,", 0) == 0)) {
                std::vector<std::string> fields;
                std::size_t at = 0;
                while (true) {
                    const std::size_t comma = line.find(',', at);
                    fields.push_back(line.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
                    if (comma == std::string::npos) break;
                    at = comma + 1;
                }
                if (fields.size() > 13) before = fields[12] + "/" + fields[13];
            }
        }
        everything += all;
        EXPECT_EQ(before, c.fileBefore) << all;
    }
    for (const std::string& a : c.absent) EXPECT_EQ(everything.find(a), std::string::npos) << a << " shown somewhere";
}

// A correction the office types on either row of the combined section (the interval before
// the new benchmarks, or the first new benchmark's row) is the combined section's: both rows
// show it and its result, the stored table keeps it on both, and row H prints it on both lines.
// The new benchmarks have no section of their own and so no day counts, on the screen, in the
// stored table and on row H.
TEST_P(NewPointPrint, CorrectionTypedOnEitherRowAndNoDayCountsOfNewBenchmarks) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    const NamedCase& c = GetParam();
    const std::string R1 = "00000101";
    Layout L;
    L.kind = "0";
    L.grade = 1;
    L.routes = {{R1, c.legs}};
    L.typed = {{R1, c.legs.front().from, 260000}};
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    ASSERT_EQ(g.levelled.size(), c.previous.size()) << dumpText(L, g);
    {
        dao::Database db = p.open();
        for (std::size_t i = 0; i < g.levelled.size(); ++i) {
            const StoredRow& s = g.levelled[i];
            const Prev& e = c.previous[i];
            const bool has = !e.mean.empty();
            db.Execute("UPDATE KansokuSeikaData SET 前回標高 = ?, 前回観測日 = ?, 前回中数 = ? WHERE 路線番号 = ? AND "
                       "SaveOrder = ?",
                       dao::Params{e.height.empty() ? vb::Variant::null() : vb::Variant(e.height),
                                   has ? vb::Variant(kPrevDate) : vb::Variant::null(),
                                   has ? vb::Variant(e.mean) : vb::Variant::null(), vb::Variant(s.route),
                                   vb::Variant(static_cast<std::int32_t>(s.order))});
        }
        db.Close();
    }
    const std::string typed = "-0.0006";
    const std::string result = corr::core::detail::formatNumber(std::stod(c.combined) + std::stod(typed), "###0.0000");
    const corr::core::SetKey key{"A", kProject, R1, "0"};
    const h::HendFormats f(1);
    for (const bool onNewRow : {false, true}) {
        SCOPED_TRACE(onNewRow ? "typed on the new benchmark's row" : "typed on the interval before");
        vb::TextGrid hg;
        h::initGrid(hg);
        dao::Database db = p.open();
        h::load(db, key, f, hg);
        h::compute(hg, kReference, f);
        const std::vector<char> fresh = h::newPointRows(hg, f);
        int N = 0;
        for (int r = 1; r < hg.Rows() && N == 0; r += 2)
            if (hg.at(r, h::BM) == c.newPoint) N = r;
        ASSERT_GT(N, 2);
        const int at = onNewRow ? N : N - 1;
        hg.set(at, h::CORR, typed);
        h::correctionTyped(hg, at, f);
        EXPECT_EQ(hg.at(N - 1, h::CORR) + "/" + hg.at(N - 1, h::REF_DIFF) + " " + hg.at(N, h::CORR),
                  typed + "/" + result + " " + typed)
            << "screen";
        std::string days, noDays;
        for (int r = 1; r < hg.Rows(); r += 2)
            if (static_cast<std::size_t>(r) < fresh.size() && fresh[static_cast<std::size_t>(r)]) {
                days += " " + hg.at(r, h::BM) + "=" + hg.at(r, h::DAYS_OLD_NEW) + "/" + hg.at(r, h::DAYS_NEW_REF);
                noDays += " " + hg.at(r, h::BM) + "=/";
            }
        EXPECT_EQ(days, noDays) << "screen: day counts of the new benchmarks";

        h::save(db, key, kReference, hg);
        dao::Recordset rs = db.OpenRecordset(
            "SELECT 標石番号, 新設点Flg, 変動補正量, 変動補正結果, 新設点用変動補正量, 新設点用変動補正結果, "
            "新_旧経過日数, 基準_新経過日数 FROM KansokuSeikaDataHend ORDER BY SaveOrder",
            dao::dbOpenSnapshot);
        std::string stored, want;
        int r = 1;
        for (; !rs.IsEOF(); rs.MoveNext(), r += 2) {
            auto t = [&rs](int k) {
                const vb::Variant v = rs.Fields(k).Value();
                return v.isNull() ? std::string() : vb::Trim(vb::CStr(v));
            };
            if (r == N - 2) {
                stored += " before " + t(0) + "=" + t(2) + "/" + t(3);
                want += " before " + c.before + "=" + typed + "/" + result;
            }
            if (r == N) {
                stored += " new " + t(0) + "=" + t(4) + "/" + t(5);
                want += " new " + c.newPoint + "=" + typed + "/" + result;
            }
            if (static_cast<std::size_t>(r) < fresh.size() && fresh[static_cast<std::size_t>(r)]) {
                stored += " " + t(0) + ":" + t(6) + "/" + t(7);
                want += " " + t(0) + ":/";
            }
        }
        rs.Close();
        EXPECT_EQ(stored, want) << "stored";

        // Row H, printed: the typed correction beside its result on the section's line and the
        // new benchmark's; the computed correction and a new benchmark's own day count nowhere.
        rc::sub_CreateHendHoseiChiHyouRpt(db, "A", 1, kProject, R1);
        pdfFile = pf->path(onNewRow ? "tableH1.pdf" : "tableH0.pdf");
        const rc::OutputResult out = rc::fnc_PrintHendHoseichiHyou(spreadsheet, db, rc::ModePdf,
                                                                   rc::choosePdfPrinter(), kProject, R1, "###0.0000",
                                                                   pf->dir());
        db.Close();
        ASSERT_TRUE(out.ok()) << out.message;
        const std::string text = printed(pdfFile);
        std::size_t typedLines = 0;
        for (std::size_t at2 = 0; (at2 = text.find(typed, at2)) != std::string::npos; ++at2) ++typedLines;
        EXPECT_EQ(typedLines, 2u) << "row H: the typed correction on both lines\n" << text;
        EXPECT_EQ(text.find(" " + c.corr + " "), std::string::npos) << "row H: the computed correction\n" << text;
        EXPECT_EQ(text.find(" " + c.corr + "\n"), std::string::npos) << "row H: the computed correction\n" << text;
        // Each benchmark prints on two lines: the combined section's figures beside its number
        // (the first new benchmark's only), its own section's on the line below.
        for (int k = 1; k < hg.Rows(); k += 2)
            if (static_cast<std::size_t>(k) < fresh.size() && fresh[static_cast<std::size_t>(k)]) {
                const std::string& bench = hg.at(k, h::BM);
                const std::size_t from = text.find("\n" + bench + (text.find("\n" + bench + " ") == std::string::npos ? "\n" : " "));
                ASSERT_NE(from, std::string::npos) << bench << "\n" << text;
                const std::size_t below = text.find('\n', from + 1) + 1;
                const std::string line = text.substr(from + 1, below - from - 2);
                const std::string own = text.substr(below, text.find('\n', below) - below);
                EXPECT_TRUE((k == N || line.find("-1990") == std::string::npos) && own.find("-1990") == std::string::npos)
                    << "row H: " << line << " / " << own << "\n" << text;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NewPointPrint,
    ::testing::Values(
        NamedCase{"one_new_point",
                  {both("1101", "1102", Role::Plain, 1000), both("1102", "1107", Role::Plain, 1500),
                   both("1107", "1105", Role::Plain, 1510), both("1105", "1106", Role::Plain, -500)},
                  {{"1101", "0.1000", "26.0000"}, {"1102", "0.3000", ""}, {"1107", "", ""}, {"1105", "-0.0490", ""},
                   {"1106", "", ""}},
                  "1101=26.0000/0.0 1102=26.1000/0.0 1107=/ 1105=26.4000/1.0 1106=26.3510/0.0",
                  "1102", "1107", "0.0010", "2.74E-07", "-0.0005", "0.3005", "0.3010", "-0.5/0.3005",
                  {"0.2317"}},
        NamedCase{"two_new_points",
                  {both("1101", "1102", Role::Plain, 1000), both("1102", "1107", Role::Plain, 1500),
                   both("1107", "1108", Role::Plain, 754), both("1108", "1105", Role::Plain, 755)},
                  {{"1101", "0.1000", "26.0000"}, {"1102", "0.3000", ""}, {"1107", "", ""}, {"1108", "", ""},
                   {"1105", "", ""}},
                  "1101=26.0000/0.0 1102=26.1000/0.0 1107=/ 1108=/ 1105=26.4000/0.9",
                  "1102", "1107", "0.0009", "2.46E-07", "-0.0005", "0.3004", "0.3009", "-0.5/0.3004",
                  {"0.2317", "0.2090"}},
        NamedCase{"new_point_after_a_pair",
                  {both("1101", "1102", Role::Plain, 1000), both("1102", "1103F", Role::ShortF, 5000),
                   both("1102", "1103B", Role::ShortB, 5004), both("1103B", "1107", Role::Plain, 1000),
                   both("1107", "1105", Role::Plain, 1010)},
                  {{"1101", "0.1000", "26.0000"}, {"1102", "", ""}, {"1102", "0.5000", ""}, {"1103F", "", ""},
                   {"1102", "0.5004", ""}, {"1103B", "0.2000", ""}, {"1107", "", ""}, {"1105", "", ""}},
                  "1101=26.0000/0.0 1102=26.1000/0.0 1102=26.1000/0.0 1103F=26.6000/0.0 1102=26.1000/0.0 "
                  "1103B=26.6004/0.0 1107=/ 1105=26.8002/1.0",
                  "1103B", "1107", "0.0010", "2.74E-07", "-0.0005", "0.2005", "0.2010", "-0.5/0.2005", {}},
        NamedCase{"new_pair",
                  {both("1101", "1102", Role::Plain, 3000), both("1102", "1103F", Role::ShortF, 5000),
                   both("1102", "1103B", Role::ShortB, 5004), both("1103B", "1107", Role::Plain, 4000),
                   both("1107", "1106", Role::Plain, -1000)},
                  {{"1101", "0.3000", "26.0000"}, {"1102", "", ""}, {"1102", "0.9004", ""}, {"1103F", "", ""},
                   {"1102", "", ""}, {"1103B", "", ""}, {"1107", "-0.1000", ""}, {"1106", "", ""}},
                  "1101=26.0000/0.0 1102=26.3000/0.0 1102=26.3000/0.0 1103F=/ 1102=26.3000/0.0 1103B=/ 1107=27.2004/-0.2 "
                  "1106=27.1004/-0.2",
                  "1102", "1103F", "-0.0002", "-5.48E-08", "0.0001", "0.9003", "0.9002", "0.1/0.9003",
                  {"-400.0"}},
        // The same pair with the previous 1102→1107 on the second 1102 row, the one that leads on
        // through 1103B to 1107: every reader reads it as on the first.
        NamedCase{"new_pair_mean_on_second_start",
                  {both("1101", "1102", Role::Plain, 3000), both("1102", "1103F", Role::ShortF, 5000),
                   both("1102", "1103B", Role::ShortB, 5004), both("1103B", "1107", Role::Plain, 4000),
                   both("1107", "1106", Role::Plain, -1000)},
                  {{"1101", "0.3000", "26.0000"}, {"1102", "", ""}, {"1102", "", ""}, {"1103F", "", ""},
                   {"1102", "0.9004", ""}, {"1103B", "", ""}, {"1107", "-0.1000", ""}, {"1106", "", ""}},
                  "1101=26.0000/0.0 1102=26.3000/0.0 1102=26.3000/0.0 1103F=/ 1102=26.3000/0.0 1103B=/ 1107=27.2004/-0.2 "
                  "1106=27.1004/-0.2",
                  "1102", "1103F", "-0.0002", "-5.48E-08", "0.0001", "0.9003", "0.9002", "0.1/0.9003",
                  {"-400.0", "27.2004 -400"}}),
    [](const ::testing::TestParamInfo<NamedCase>& i) { return i.param.name; });

}  // namespace
}  // namespace heights
