// Layouts with a benchmark observed twice and a junction after it, carried through the
// levelling save and printed on every results table (the four kinds on the landscape sheet,
// the ellipse and variation kinds on the portrait sheet too), read back from the PDF. The save
// stores a distance and a temperature of 0 also on the rows that observed no interval (the
// rows that close the pair and the route ends): those lines print both blank, while every
// observed interval prints its distance and temperature, a temperature of 0 ℃ as "0℃"; a job
// without temperatures prints none.

#include "fieldbook/LayoutSupport.h"
#include "reports/LayoutCorrections.h"

#include "Support.h"
#include "corr/core/Corr.h"
#include "reports/core/Seikahyou.h"
#include "reports/core/SeikahyouSheet.h"
#include "support/CaseNames.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace unobserved_intervals_test {

namespace rc = reports::core;
namespace cc = corr::core;
using fblayouts::kProject;
using fblayouts::LayoutCase;
using fblayouts::Stored;
using ravo::test::took;

using layout_corrections::kRoutes;
// The observed interval whose temperature is set to 0 ℃: from 8 along the second route.
const char* const kZeroRoute = "00010002";
const char* const kZeroBench = "8";

using Lines = std::vector<std::string>;

// The lines of a PDF, runs of blanks made one blank, empty lines left out.
Lines pdfLines(const std::string& file) {
    Lines lines;
    for (QString line : reports_test::pdfText(file).split(QRegularExpression("[\n\f]"))) {
        line = line.simplified();
        if (!line.isEmpty()) lines.push_back(line.toStdString());
    }
    return lines;
}

QStringList tokens(const std::string& line) { return QString::fromStdString(line).split(' '); }

// The section line under a benchmark line: it opens with the observation day (landscape
// "10/01", portrait "261001") or the distance.
bool isSectionLine(const std::string& line) {
    static const QRegularExpression opens(QStringLiteral("^(\\d{1,2}/\\d{2} |\\d{6} )?\\d+\\.\\d{3}( |$)"));
    return opens.match(QString::fromStdString(line)).hasMatch();
}
// The position of the distance on a section line (-1 when none).
int distanceAt(const QStringList& t) {
    static const QRegularExpression km(QStringLiteral("^\\d+\\.\\d{3}$"));
    for (int i = 0; i < t.size(); ++i)
        if (km.match(t[i]).hasMatch()) return i;
    return -1;
}
std::string distanceOn(const std::string& line) {
    const QStringList t = tokens(line);
    const int at = distanceAt(t);
    return at < 0 ? std::string() : t[at].toStdString();
}
// The temperature printed for a benchmark's interval ("" when none): the landscape sheet
// prints it with "℃" on the benchmark line, the portrait sheet on the section line after the
// distance, the setups and the two height differences.
std::string temperatureOn(bool portrait, const std::string& benchLine, const std::string& sectionLine) {
    if (!portrait) {
        for (const QString& t : tokens(benchLine))
            if (t.endsWith(QStringLiteral("℃")) && t != QStringLiteral("(℃)")) return t.toStdString();
        return {};
    }
    if (!isSectionLine(sectionLine)) return {};
    const QStringList t = tokens(sectionLine);
    const int at = distanceAt(t) + 4;
    return at < t.size() ? t[at].toStdString() + "℃" : std::string();
}

struct Sheet {
    const char* name;
    rc::SeikahyouKind kind;
    bool portrait;
};

void PrintTo(const Sheet& s, std::ostream* os) { *os << s.name; }

struct Param {
    LayoutCase layout;
    Sheet sheet;
};
void PrintTo(const Param& p, std::ostream* os) { *os << p.layout.name << "_" << p.sheet.name; }

class UnobservedIntervals : public fblayouts::LayoutJob, public ::testing::WithParamInterface<Param> {
protected:
    rc::Spreadsheet spreadsheet;
    std::string pdfFile;
    std::vector<Stored> rows;

    void SetUp() override {
        LayoutJob::SetUp();
        const LayoutCase& c = GetParam().layout;
        addProject(c);
        for (const char* t : {"rptSeikahyouYoko.json", "rptSeikaHendhyouYoko.json", "rptSeikaSeihyou.json",
                              "rptSeikaTanrosen.json", "rptSeikahyou.json", "rptSeikaHendhyou.json"})
            reports_test::installTemplate(*pf, t);
        sheet::setPdfFileQuestion([this](const std::string&) { return std::optional<std::string>(pdfFile); });
        level(c);
        if (HasFatalFailure()) return;
        {
            dao::Database db = open();
            db.Execute("UPDATE KansokuSeikaData SET 温度 = '0', 温度符号 = ' ' WHERE 路線番号 = ? AND 標石番号 = ?",
                       dao::Params{vb::Variant(kZeroRoute), vb::Variant(kZeroBench)});
            db.Close();
        }
        rows = stored();
        std::vector<std::vector<vb::Variant>> numbers;
        std::set<std::string> seen;
        for (const Stored& s : rows)
            if (seen.insert(s.bench).second) numbers.push_back({"A", s.bench, s.bench});
        ravo::test::ProgramFolder::insertRows(job.dbPath, "HyousekiNo", {"JobId", "標石番号", "標石番号Dum"}, numbers);
        // The corrections as the correction program loads and saves them.
        dao::Database db = open();
        layout_corrections::saveEllipseAndOrthometric(db, tokyu());
        db.Close();
    }
    void TearDown() override {
        sheet::setPdfFileQuestion(nullptr);
        LayoutJob::TearDown();
    }

    // The printed lines of the sheet: the whole project landscape, one route portrait.
    Lines print(const std::string& route) {
        const Sheet& s = GetParam().sheet;
        pdfFile = pf->path(std::string(s.name) + route + ".pdf");
        dao::Database db = open();
        layout_corrections::printResultsTable(spreadsheet, db, s.kind, s.portrait, tokyu(), route, pf->dir());
        db.Close();
        Lines lines = pdfLines(pdfFile);
        // RAVO_DUMP_PAGES set: the lines to stdout and the PDF kept as <build>/reports/<name>.pdf.
        if (qEnvironmentVariableIsSet("RAVO_DUMP_PAGES")) {
            const QString dir = QStringLiteral(RAVO_BINARY_DIR "/reports");
            QDir().mkpath(dir);
            const std::string name = "unobserved_" + GetParam().layout.name + "_" + s.name + route;
            const QString kept = dir + "/" + QString::fromStdString(name) + ".pdf";
            QFile::remove(kept);
            QFile::copy(QString::fromStdString(pdfFile), kept);
            std::printf("==== %s %s (%s)\n", s.name, route.c_str(), kept.toStdString().c_str());
            for (const auto& l : lines) std::printf("%s\n", l.c_str());
        }
        return lines;
    }

    // The stored rows printed in one output, in order.
    std::vector<Stored> rowsOf(const std::string& route) const {
        std::vector<Stored> out;
        for (const Stored& s : rows)
            if (route.empty() || s.route == route) out.push_back(s);
        return out;
    }

    // Every benchmark line of `printed` in order: an unobserved row prints no temperature and
    // no section line (the next row's benchmark line follows it); an observed one prints both,
    // its temperature as stored.
    void expectIntervals(const Lines& lines, const std::vector<Stored>& printed) {
        const bool portrait = GetParam().sheet.portrait;
        std::size_t at = 0;
        for (std::size_t k = 0; k < printed.size(); ++k) {
            const Stored& s = printed[k];
            SCOPED_TRACE(s.route + " " + s.bench + " (SaveOrder " + std::to_string(s.order) + ")");
            while (at < lines.size() && lines[at] != s.bench && lines[at].rfind(s.bench + " ", 0) != 0) ++at;
            ASSERT_LT(at, lines.size()) << "benchmark line missing";
            const std::string& line = lines[at];
            const std::string next = at + 1 < lines.size() ? lines[at + 1] : std::string();
            ++at;
            const bool observed = s.end != "-1" && !s.date.empty();
            if (!observed) {
                EXPECT_EQ(temperatureOn(portrait, line, next), "") << line << " / " << next;
                EXPECT_FALSE(isSectionLine(next)) << next;
                // A set's closing row ("-2") prints the set's section line under it.
                if (s.end != "-1" && s.end != "-2" && k + 1 < printed.size()) {
                    const std::string& bench = printed[k + 1].bench;
                    EXPECT_TRUE(next == bench || next.rfind(bench + " ", 0) == 0) << "after it: " << next;
                }
                continue;
            }
            const bool zero = s.route == kZeroRoute && s.bench == kZeroBench;
            ASSERT_TRUE(isSectionLine(next)) << next;
            // Without temperatures the save stores 0 and no correction: nothing was measured.
            const std::string measured = zero ? "0℃" : "20℃";
            EXPECT_EQ(temperatureOn(portrait, line, next), GetParam().layout.temperatures ? measured : "")
                << line << " / " << next;
            EXPECT_EQ(distanceOn(next), "0.001") << next;
        }
    }
};

TEST_P(UnobservedIntervals, PrintBlankDistanceAndTemperature) {
    if (HasFatalFailure()) return;
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    // The levelling save keeps storing its 0 on the unobserved rows.
    std::size_t unobserved = 0;
    for (const Stored& s : rows) unobserved += s.end == "-1" || s.date.empty();
    ASSERT_GE(unobserved, 3u);
    if (GetParam().sheet.portrait) {
        for (const std::string route : kRoutes) {
            SCOPED_TRACE("route " + route);
            expectIntervals(print(route), rowsOf(route));
        }
    } else {
        expectIntervals(print(""), rowsOf(""));
    }
}

std::vector<Param> params() {
    const Sheet sheets[] = {{"ellipse", rc::SeikahyouKind::Daen, false},
                            {"variation", rc::SeikahyouKind::Hend, false},
                            {"orthometric", rc::SeikahyouKind::Seihyou, false},
                            {"single_route", rc::SeikahyouKind::Tanrosen, false},
                            {"ellipse_portrait", rc::SeikahyouKind::Daen, true},
                            {"variation_portrait", rc::SeikahyouKind::Hend, true}};
    std::vector<Param> out;
    // A grade-3 job without temperatures: its intervals print no temperature (never "0℃").
    LayoutCase untempered = fblayouts::pairThenJunction();
    untempered.name += "_grade_3_without_temperatures";
    untempered.grade = "3級";
    untempered.temperatures = false;
    for (const LayoutCase& l : {fblayouts::pairThenJunction(), fblayouts::longPairThenJunction()})
        for (const Sheet& s : sheets) out.push_back({l, s});
    // On the landscape sheets, where a printed temperature carries its "℃" (the portrait sheets
    // print it in a column of its own, which a blank leaves out of the read line).
    for (const Sheet& s : sheets)
        if (!s.portrait) out.push_back({untempered, s});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Layouts, UnobservedIntervals, ::testing::ValuesIn(params()),
                         [](const ::testing::TestParamInfo<Param>& i) {
                             return i.param.layout.name + "_" + i.param.sheet.name;
                         });

// One-way data (data kind "3"): the row that observed no interval (a short pair's forward
// benchmark, a long pair's first reach of its benchmark) prints no figure of an interval on
// any sheet: no corrected difference of 0.0000 on the variation sheet.
struct OneWayCase {
    LayoutCase layout;
    std::string unobserved;  // the benchmark line of the row that observed no interval
    std::string next;        // the benchmark line after it
    Sheet sheet;
};
void PrintTo(const OneWayCase& c, std::ostream* os) { *os << c.layout.name << "_" << c.sheet.name; }

class OneWayUnobserved : public fblayouts::LayoutJob, public ::testing::WithParamInterface<OneWayCase> {
protected:
    rc::Spreadsheet spreadsheet;
    std::string pdfFile;
    void SetUp() override {
        LayoutJob::SetUp();
        const LayoutCase& c = GetParam().layout;
        addProject(c);
        for (const char* t : {"rptSeikahyouYoko.json", "rptSeikaHendhyouYoko.json", "rptSeikaSeihyou.json",
                              "rptSeikaTanrosen.json", "rptSeikahyou.json", "rptSeikaHendhyou.json"})
            reports_test::installTemplate(*pf, t);
        sheet::setPdfFileQuestion([this](const std::string&) { return std::optional<std::string>(pdfFile); });
        level(c);
        if (HasFatalFailure()) return;
        std::vector<std::vector<vb::Variant>> numbers;
        std::set<std::string> seen;
        for (const Stored& s : stored())
            if (seen.insert(s.bench).second) numbers.push_back({"A", s.bench, s.bench});
        ravo::test::ProgramFolder::insertRows(job.dbPath, "HyousekiNo", {"JobId", "標石番号", "標石番号Dum"}, numbers);
        dao::Database db = open();
        const cc::Formats f(static_cast<std::int16_t>(tokyu()));
        const cc::SetKey key{"A", kProject, c.routes.front().route, c.kind};
        vb::TextGrid g1, g2, g;
        cc::ellipse::initGrids(g1, g2);
        cc::ellipse::load(db, key, f, g1);
        cc::ellipse::save(db, key, g1, g2);
        cc::ortho::initGrid(g);
        cc::ortho::load(db, key, "", f, g);
        cc::ortho::save(db, key, g);
        db.Close();
    }
    void TearDown() override {
        sheet::setPdfFileQuestion(nullptr);
        LayoutJob::TearDown();
    }
};

TEST_P(OneWayUnobserved, RowPrintsNoIntervalFigure) {
    if (HasFatalFailure()) return;
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    const OneWayCase& c = GetParam();
    rc::SeikahyouRequest rq;
    rq.kind = c.sheet.kind;
    rq.jobId = "A";
    rq.tokyu = tokyu();
    rq.projectText = kProject;
    rq.portrait = c.sheet.portrait;
    rq.routeText = c.sheet.portrait ? c.layout.routes.front().route : std::string();
    rc::SeikahyouOutputRequest out;
    out.mode = rc::ModePdf;
    out.printerText = rc::choosePdfPrinter();
    out.programFolder = pf->dir();
    out.jobFolder = pf->dir() + "A/";
    pdfFile = pf->path(std::string(c.sheet.name) + ".pdf");
    dao::Database db = open();
    const rc::OutputResult r = rc::outputSeikahyou(spreadsheet, db, rq, out);
    db.Close();
    ASSERT_TRUE(r.ok()) << r.message;
    const Lines lines = pdfLines(pdfFile);
    std::size_t at = 0;
    while (at < lines.size() && lines[at] != c.unobserved && lines[at].rfind(c.unobserved + " ", 0) != 0) ++at;
    ASSERT_LT(at, lines.size()) << "no line of " << c.unobserved;
    // Its own line shows the benchmark (and its height where the sheet has one); the lines up
    // to the next benchmark line print nothing of an interval.
    static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?℃?$"));
    for (std::size_t k = at + 1; k < lines.size(); ++k) {
        if (lines[k] == c.next || lines[k].rfind(c.next + " ", 0) == 0) break;
        for (const QString& t : tokens(lines[k])) EXPECT_FALSE(number.match(t).hasMatch()) << lines[k];
    }
}

std::vector<OneWayCase> oneWayCases() {
    const LayoutCase shortPair{"one_way_short_pair", "3", "1級", true,
                               {{"00010001",
                                 {{"BM1", "BM2", "-2.3456", ""},
                                  {"BM2", "BM3F", "0.8000", ""},
                                  {"BM2", "BM3B", "0.8010", ""},
                                  {"BM3B", "BM4", "1.1000", ""}}}},
                               {{"00010001", "BM1", "120.0000"}},
                               {}};
    const LayoutCase longPair{"one_way_long_pair", "3", "1級", true,
                              {{"00010001",
                                {{"5", "7F", "1.0000", ""}, {"7F", "8", "0.3000", ""}, {"7B", "8", "0.3004", ""},
                                 {"8", "9", "0.1000", ""}}}},
                              {{"00010001", "5", "50.0000"}},
                              {}};
    const Sheet sheets[] = {{"variation", rc::SeikahyouKind::Hend, false},
                            {"variation_portrait", rc::SeikahyouKind::Hend, true},
                            {"ellipse", rc::SeikahyouKind::Daen, false},
                            {"orthometric", rc::SeikahyouKind::Seihyou, false}};
    std::vector<OneWayCase> out;
    for (const Sheet& s : sheets) {
        out.push_back({shortPair, "BM3F", "BM2", s});
        out.push_back({longPair, "8", "7B", s});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Layouts, OneWayUnobserved, ::testing::ValuesIn(oneWayCases()),
                         [](const ::testing::TestParamInfo<OneWayCase>& i) {
                             return i.param.layout.name + "_" + i.param.sheet.name;
                         });

}  // namespace unobserved_intervals_test
