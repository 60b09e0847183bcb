// A new short pair whose previous section the office enters on its second start (or on its
// first): the pair's forward and backward benchmarks are new since the previous survey, but the
// second start is the old benchmark the route passed before the pair. It keeps its previous
// height and its variation on every row, in every reader of them, and its height at the
// reference date in the results table of the variation correction.
//
// By hand (grade 1, both runs, every run mean exact, no rod correction): 1101 typed 26.0000
// →(+0.3000) 1102 26.3000, the pair 1102 → 1103F (+0.5000), 1102 → 1103B (+0.5000), 1103 the
// mean 26.8000 →(+0.4000) 1107 27.2000 →(−0.1000) 1106 27.1000. The previous survey: 1101
// 26.0000, 1101→1102 0.3000, the section over the pair 1102→1107 0.9020 entered on the second
// 1102 row (or on the first start's), 1107→1106 −0.1000. So 1102 was 26.3000 (0.0 mm) on each of its rows, 1107 27.2020
// (−2.0 mm), 1106 27.1020 (−2.0 mm); 1103F and 1103B have no previous height. The variation
// correction combines the new sections over the pair: 1102 → 1107 0.9000 against 0.9020.
// RAVOTREND's preliminary report shows the same previous heights and variations, over the whole
// route and over each part of it, saved and opened again, in its lines for printing and on its
// printed page (never the start row that carries no section blank, nor the pair's leg after
// the section over it at 27.2020, the previous height of 1107).

#include "Legs.h"
#include "Pipeline.h"
#include "ShmJob.h"
#include "reports/Support.h"

#include "corr/core/Corr.h"
#include "reports/core/Seikahyou.h"
#include "reports/core/Sokuhou.h"
#include "trend/core/Hksnb.h"
#include "trend/core/Prelim.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace heights {
namespace {

const std::string R1 = "00000101";
constexpr const char* kPrevDate = "2016/10/01";

// The text of a column of a row, blank for Null.
std::string textOf(const vb::Variant& v) { return v.isNull() ? std::string() : vb::Trim(vb::CStr(v)); }

// Benchmark lines "bench=previous height/variation" of a preliminary report grid.
std::string previousLines(const trend::PrGrid& grid) {
    std::string lines;
    for (int r = 1; r < grid.Rows(); r += 2)
        if (!grid.cell(r, trend::pcBench).empty())
            lines += (lines.empty() ? "" : " ") + grid.cell(r, trend::pcBench) + "=" + grid.cell(r, trend::pcPrev) +
                     "/" + grid.cell(r, trend::pcHendo);
    return lines;
}

// The `count` lines of `lines` (one blank apart) from the `from`-th on.
std::string part(const std::string& lines, long from, long count) {
    std::vector<std::string> words;
    for (std::size_t at = 0; at <= lines.size();) {
        const std::size_t blank = std::min(lines.find(' ', at), lines.size());
        words.push_back(lines.substr(at, blank - at));
        at = blank + 1;
    }
    std::string out;
    for (long i = from; i < from + count && i < static_cast<long>(words.size()); ++i)
        out += (out.empty() ? "" : " ") + words[static_cast<std::size_t>(i)];
    return out;
}

// A preliminary report's previous heights and variations, as each of its readers shows them.
struct Prelim {
    std::string grid, saved, reopened, lines;
    std::string sections;  // the grid's "bench=前回観測日|前回(2) of the interval below" of each line
    std::vector<std::string> printed;  // the printed pages' lines (`pdf` given and pdftotext at hand)
};

// The preliminary report of the route between two SaveOrders: loaded, saved as report 1, its
// saved rows, opened again, the lines for printing made from the saved report and, with `pdf`
// given, the report printed to that file (the template in `programFolder`) and read back.
Prelim prelim(dao::Database& db, const fieldbook::Job& job, long from, long to, const std::string& pdf = {},
              const std::string& programFolder = {}) {
    using ravo::test::took;
    Prelim out;
    trend::PrSelection sel{"0:", kProject, R1, from, to};
    trend::PrState st;
    st.tokyu = 1;
    trend::PrGrid grid;
    Common::Message m;
    if (!took(trend::loadNewReport(db, job, sel, st, grid), m)) {
        out.grid = "refused: " + m.text;
        return out;
    }
    out.grid = previousLines(grid);
    for (int r = 1; r + 1 < grid.Rows(); r += 2)
        if (!grid.cell(r, trend::pcBench).empty())
            out.sections += (out.sections.empty() ? "" : " ") + grid.cell(r, trend::pcBench) + "=" +
                            grid.cell(r, trend::pcPrevDate) + "|" + grid.cell(r + 1, trend::pcPrev);
    st.sokuhouNo = "1";
    st.kansokuNen = "2026";
    st.kansokuZennen = "2016";
    if (!took(trend::saveReport(db, job, grid, st), m)) {
        out.saved = "not saved: " + m.text;
        return out;
    }
    {
        dao::Recordset rs = db.OpenRecordset(
            "SELECT 標石番号, 前回標高, 標高_前回標高 FROM KansokuData WHERE 速報No = '1' ORDER BY SaveOrder",
            dao::dbOpenSnapshot);
        for (; !rs.IsEOF(); rs.MoveNext())
            out.saved += (out.saved.empty() ? "" : " ") + textOf(rs.Fields(0).Value()) + "=" +
                         textOf(rs.Fields(1).Value()) + "/" + textOf(rs.Fields(2).Value());
        rs.Close();
    }
    trend::PrState back;
    back.tokyu = 1;
    trend::PrGrid again;
    if (took(trend::reopenReport(db, job, {sel.kindCaption, kProject, R1, "1"}, back, again), m))
        out.reopened = previousLines(again);
    else
        out.reopened = "not reopened: " + m.text;
    const reports::core::SokuhouChain ch =
        reports::core::fnc_CreateSokuhouTables(db, "A", "測量株式会社", kProject, R1, "1", "0");
    if (!ch.ok) {
        out.lines = ch.failedStep + ": " + ch.message;
        return out;
    }
    dao::Recordset rs = db.OpenRecordset(
        "SELECT Col100, Col108, Col109 FROM SokuhoData WHERE Col100 IS NOT NULL ORDER BY wPage, SaveOrder",
        dao::dbOpenSnapshot);
    for (; !rs.IsEOF(); rs.MoveNext())
        out.lines += (out.lines.empty() ? "" : " ") + textOf(rs.Fields(0).Value()) + "=" +
                     textOf(rs.Fields(1).Value()) + "/" + textOf(rs.Fields(2).Value());
    rs.Close();
    if (pdf.empty() || QStandardPaths::findExecutable("pdftotext").isEmpty()) return out;
    reports::core::Spreadsheet spreadsheet;
    reports::core::SokuhouPrintRequest rq;
    rq.run = ch.run;
    rq.pdf = true;
    reports::core::SheetOutputContext ctx;
    ctx.jobId = "A";
    ctx.programFolder = programFolder;
    ctx.jobFolder = programFolder + "A\\";
    ctx.mode = reports::core::ModePdf;
    ctx.printerText = reports::core::choosePdfPrinter();
    const reports::core::OutputResult printed = reports::core::fnc_PrintSokuhou(spreadsheet, db, rq, ctx);
    if (!printed.ok()) {
        out.printed.push_back("not printed: " + printed.message);
        return out;
    }
    for (const auto& page : reports_test::pdfPages(pdf))
        for (const std::string& line : page) out.printed.push_back(line);
    return out;
}

// The benchmark lines of the printed preliminary report as "bench=previous height/variation":
// each line that starts with one of the benchmarks `benches` and shows a height (標高, then
// 前回標高 and 変動量 where the line has them; the chart's labels show none, an interval's line
// starts with its distance).
std::string printedLines(const std::vector<std::string>& printed, const std::set<std::string>& benches) {
    static const QRegularExpression height(QStringLiteral("^-?\\d+\\.\\d{4}$"));
    static const QRegularExpression mm(QStringLiteral("^-?\\d+\\.\\d$"));
    std::string out;
    for (const std::string& line : printed) {
        const QStringList w = QString::fromStdString(line).split(' ', Qt::SkipEmptyParts);
        if (w.isEmpty() || !benches.count(w[0].toStdString())) continue;
        std::vector<int> heights;
        for (int i = 1; i < w.size(); ++i)
            if (height.match(w[i]).hasMatch()) heights.push_back(i);
        if (heights.empty()) continue;
        std::string previous, variation;
        if (heights.size() >= 2) {
            const int at = heights[1];
            previous = w[at].toStdString();
            if (at + 1 < w.size() && mm.match(w[at + 1]).hasMatch()) variation = w[at + 1].toStdString();
        }
        out += (out.empty() ? "" : " ") + w[0].toStdString() + "=" + previous + "/" + variation;
    }
    return out;
}

// The spans a preliminary report is loaded over: the whole route, and from every benchmark
// inside it to its end and from its start to every benchmark inside it.
struct PrelimSpan {
    long from, to;
};
std::vector<PrelimSpan> prelimSpans(long first, long last) {
    std::vector<PrelimSpan> out{{first, last}};
    for (long k = first + 1; k <= last; ++k) out.push_back({k, last});
    for (long k = first + 1; k < last; ++k) out.push_back({first, k});
    return out;
}

// The parameter: the previous section over the pair entered on the second start (true) or on
// the first (false); the previous survey, and so every value, is the same.
class NewPairOnItsSecondStartByHand : public ShmJobTest, public ::testing::WithParamInterface<bool> {
protected:
    std::string pdfFile;
    void SetUp() override {
        ShmJobTest::SetUp();
        reports_test::installTemplate(*pf, "rptSokuhou.json");
        sheet::setPdfFileQuestion([this](const std::string&) { return std::optional<std::string>(pdfFile); });
    }
    void TearDown() override {
        sheet::setPdfFileQuestion(nullptr);
        ShmJobTest::TearDown();
    }
};

TEST_P(NewPairOnItsSecondStartByHand, OldBenchmarkKeepsItsPreviousHeightOnEveryRow) {
    const std::string sectionBefore = GetParam() ? "1103B" : "1103F";
    Layout L;
    L.kind = "0";
    L.grade = 1;
    L.routes = {{R1,
                 {both("1101", "1102", Role::Plain, 3000), both("1102", "1103F", Role::ShortF, 5000),
                  both("1102", "1103B", Role::ShortB, 5000), both("1103B", "1107", Role::Plain, 4000),
                  both("1107", "1106", Role::Plain, -1000)}}};
    L.typed = {{R1, "1101", 260000}};
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    {
        dao::Database db = p.open();
        for (std::size_t i = 0; i < g.levelled.size(); ++i) {
            const StoredRow& s = g.levelled[i];
            std::string mean;
            if (s.bench == "1101") mean = "0.3000";
            if (s.bench == "1102" && i + 1 < g.levelled.size() && g.levelled[i + 1].bench == sectionBefore) mean = "0.9020";
            if (s.bench == "1107") mean = "-0.1000";
            db.Execute("UPDATE KansokuSeikaData SET 前回標高 = ?, 前回観測日 = ?, 前回中数 = ? WHERE 路線番号 = ? AND "
                       "SaveOrder = ?",
                       dao::Params{i == 0 ? vb::Variant("26.0000") : vb::Variant::null(),
                                   mean.empty() ? vb::Variant::null() : vb::Variant(kPrevDate),
                                   mean.empty() ? vb::Variant::null() : vb::Variant(mean), vb::Variant(s.route),
                                   vb::Variant(static_cast<std::int32_t>(s.order))});
        }
        db.Close();
    }
    const std::string want =
        "1101=26.0000/0.0 1102=26.3000/0.0 1102=26.3000/0.0 1103F=/ 1102=26.3000/0.0 1103B=/ 1107=27.2020/-2.0 "
        "1106=27.1020/-2.0";

    // The variation editor (RAVOBOOK) as it shows the rows, and as it stores them.
    fieldbook::VarContext ctx = fieldbook::variationContext(1, "0");
    fieldbook::VarGrid grid;
    Common::Messages m;
    ASSERT_TRUE(ravo::test::took(fieldbook::openVariation(job, kProject, ctx, grid), m));
    std::string shown;
    for (int r = 1; r + 1 < grid.Rows(); r += 2)
        if (!grid.cell(r, fieldbook::vcBench).empty())
            shown += (shown.empty() ? "" : " ") + grid.cell(r, fieldbook::vcBench) + "=" +
                     grid.cell(r, fieldbook::vcPrevHeight) + "/" + grid.cell(r, fieldbook::vcVariation);
    EXPECT_EQ(shown, want) << "variation editor";
    // The previous sections as the editor shows them: each row's previous date and the previous
    // mean of the interval below it.
    std::string sections;
    for (int r = 1; r + 1 < grid.Rows(); r += 2)
        if (!grid.cell(r, fieldbook::vcBench).empty())
            sections += (sections.empty() ? "" : " ") + grid.cell(r, fieldbook::vcBench) + "=" +
                        grid.cell(r, fieldbook::vcPrevDate) + "|" + grid.intervalDifference(r + 1, fieldbook::vcPrevHeight);
    ASSERT_TRUE(ravo::test::took(fieldbook::Fnc_HendoSave(job, kProject, "0:", grid, ctx), m));
    std::string saved;
    for (const StoredRow& s : p.stored())
        saved += (saved.empty() ? "" : " ") + s.bench + "=" + s.prevHeight + "/" + s.variation;
    EXPECT_EQ(saved, want) << "variation editor's save";

    dao::Database db = p.open();
    // RAVOTREND's variation book built from the stored results.
    {
        vb::TextGrid book = trend::HKsnbSetFcInitToGrid1();
        trend::HksnbPeriods periods;
        Common::Message bm;
        ASSERT_TRUE(ravo::test::took(
            trend::HKsnbGetDbGrid1FromKansokuData(db, job, {trend::routeItem(kProject, R1)}, book, periods), bm))
            << bm.text;
        std::string lines;
        for (int r = 1; r < book.Rows(); r += 2)
            if (!book.at(r, trend::kcBench).empty())
                lines += (lines.empty() ? "" : " ") + book.at(r, trend::kcBench) + "=" + book.at(r, trend::kcOld) + "/" +
                         book.at(r, trend::kcHendo);
        EXPECT_EQ(lines, want) << "variation book (RAVOTREND)";
    }
    // RAVOTREND's preliminary report of the route, from its first benchmark to its last and from
    // benchmarks inside it: each benchmark line's previous height and variation as the grid
    // shows them, as the report's saved lines keep them, opened again, and as the report's
    // lines for printing (and the printed page) carry them.
    {
        const long first = g.levelled.front().order, last = g.levelled.back().order;
        for (const PrelimSpan& span : prelimSpans(first, last)) {
            SCOPED_TRACE("preliminary report from SaveOrder " + std::to_string(span.from) + " to " +
                         std::to_string(span.to));
            const bool whole = span.from == first && span.to == last;
            pdfFile = pf->path("sokuhou" + std::to_string(span.from) + ".pdf");
            const Prelim r = prelim(db, job, span.from, span.to, whole ? pdfFile : std::string(), pf->dir());
            if (whole && !QStandardPaths::findExecutable("pdftotext").isEmpty()) {
                std::set<std::string> benches;
                for (const StoredRow& s : g.levelled) benches.insert(s.bench);
                EXPECT_EQ(printedLines(r.printed, benches), want) << "preliminary report printed";
            }
            const std::string cut = part(want, span.from - first, span.to - span.from + 1);
            EXPECT_EQ(r.grid, cut) << "preliminary report";
            if (whole) {
                EXPECT_EQ(r.sections, sections) << "preliminary report's previous sections";
            }
            EXPECT_EQ(r.saved, cut) << "preliminary report's saved lines";
            EXPECT_EQ(r.reopened, cut) << "preliminary report opened again";
            EXPECT_EQ(r.lines, cut) << "preliminary report's lines for printing";
        }
    }
    // RAVOCORR's variation correction still works the section over the pair from 1102 to 1107,
    // on the 1102 row before the pair.
    {
        namespace h = corr::core::hend;
        const h::HendFormats hf(1);
        vb::TextGrid hg;
        h::initGrid(hg);
        h::load(db, {"A", kProject, R1, "0"}, hf, hg);
        h::compute(hg, "2027/10/01", hf);
        const std::vector<char> marked = h::newPointRows(hg, hf);
        std::string combined;
        for (int r = 3; r < hg.Rows(); r += 2) {
            if (marked.empty() || !marked[static_cast<std::size_t>(r)] || hg.at(r, h::NEW_DIFF).empty()) continue;
            combined += (combined.empty() ? "" : " ") + hg.at(r, h::BM) + ":" + hg.at(r, h::NEW_DIFF) + "/" +
                        hg.at(r - 1, h::OLD_DIFF) + "/" + hg.at(r - 1, h::CHANGE);
        }
        EXPECT_EQ(combined, "1103F:0.9000/0.9020/-0.0020");

        // Saved, the results table of the variation kind: the heights at the reference date go
        // on from 1102 by the combined section (0.9000 − 0.0002 = 0.8998), never from the mean
        // of a leg holding it and a leg holding nothing (26.7499).
        h::save(db, {"A", kProject, R1, "0"}, "2027/10/01", hg);
        namespace rc = reports::core;
        for (const bool portrait : {false, true}) {
            rc::SeikahyouRequest rq;
            rq.kind = rc::SeikahyouKind::Hend;
            rq.jobId = "A";
            rq.tokyu = 1;
            rq.projectText = kProject;
            rq.portrait = portrait;
            rq.routeText = R1;
            std::string firstKind;
            const rc::SeikahyouRows rows = rc::buildSeikahyouRows(db, rq, firstKind);
            std::string heights;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const vb::Variant bench = rows.cell(i, rc::wCol100), height = rows.cell(i, rc::wCol108);
                if (bench.isNull()) continue;
                heights +=
                    (heights.empty() ? "" : " ") + vb::CStr(bench) + "=" + (height.isNull() ? "" : vb::CStr(height));
            }
            // The second start stands at the reference date where 1102's other rows do; the
            // pair's legs, new, have no height there of their own.
            EXPECT_EQ(heights,
                      "1101=26.0000 1102=26.3000 1102=26.3000 1103F= 1102=26.3000 1103B= 1107=27.1998 1106=27.0998")
                << (portrait ? "portrait" : "landscape");
        }
    }
    db.Close();
}

INSTANTIATE_TEST_SUITE_P(SectionOverThePair, NewPairOnItsSecondStartByHand, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return i.param ? std::string("on_the_second_start") : std::string("on_the_first_start");
                         });

}  // namespace
}  // namespace heights
