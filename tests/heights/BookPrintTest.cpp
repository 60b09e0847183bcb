// RAVOCORR's variation calculation book from results, orthometric basis, printed to PDF and
// read back: the three-route day (route 1 1101 typed 26.0000 → 1102 +0.1545, the pair 1102 →
// 1103F +0.8000, 1102 → 1103B +0.8004, ending on it; route 2 from the pair 1103B → 1104
// +0.2010; route 3 from route 1's 1102 → 1105 +0.3010) prints each benchmark at the walk's
// height, as observed and as the result: 1101 26.0000, 1102 26.1545, 1103F 26.9545, 1103B (route
// 2's start, the mean) 26.9547, 1105 26.4555. (The closing rows of routes 1 and 2 are passed
// over; 1102 shows on two rows before the pair, where the levelling ends a section.)

#include "Legs.h"
#include "Pipeline.h"
#include "ShmJob.h"

#include "corr/core/Hksb.h"
#include "reports/Support.h"
#include "reports/core/HendKnsb.h"

#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace heights {
namespace {

namespace rc = reports::core;

class BookPrint : public ShmJobTest {
protected:
    rc::Spreadsheet spreadsheet;
    std::string pdfFile;

    void SetUp() override {
        ShmJobTest::SetUp();
        for (const char* t : {"rptSeikHendKnsb.json", "rptHendKnsb.json"}) reports_test::installTemplate(*pf, t);
        sheet::setPdfFileQuestion([this](const std::string&) { return std::optional<std::string>(pdfFile); });
    }
    void TearDown() override {
        sheet::setPdfFileQuestion(nullptr);
        ShmJobTest::TearDown();
    }
};

TEST_F(BookPrint, OrthometricBookPrintsTheWalksHeights) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    const std::string R1 = "00000101", R2 = "00000201", R3 = "00000301";
    const Layout L = threeRouteDay();
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    p.corrections(L, modelOf(L), g);
    namespace hk = corr::core::hksb;
    dao::Database db = p.open();
    vb::TextGrid grid;
    hk::initGrid(grid, true);
    hk::Period period;
    hk::build(db, "A", true, 1,
              {hk::routeItem(kProject, R1), hk::routeItem(kProject, R2), hk::routeItem(kProject, R3)}, grid, period);
    hk::setYears(grid, "2026", "2016");
    hk::save(db, "A", true, "1", grid, period);
    rc::buildKnsbWorkRows(db, rc::KnsbKind::Results, "A", "1", 0, "###0.0000");
    pdfFile = pf->path("book.pdf");
    const rc::OutputResult r =
        rc::fnc_Print_HendKnsb(spreadsheet, db, rc::KnsbKind::Results, rc::ModePdf, rc::choosePdfPrinter(), 0, pf->dir());
    db.Close();
    ASSERT_TRUE(r.ok()) << r.message;
    // Each benchmark's entry: its number on the lower line, its observed height and its result
    // (four decimals) on the line above it.
    static const QRegularExpression height(QStringLiteral("^-?\\d+\\.\\d{4}$"));
    static const std::set<std::string> day = {"1101", "1102", "1103F", "1103B", "1104", "1105"};
    std::string printed, text, above;
    for (const auto& page : reports_test::pdfPages(pdfFile))
        for (const std::string& line : page) {
            text += line + "\n";
            if (day.count(line)) {
                std::string hs;
                for (const QString& t : QString::fromStdString(above).split(' '))
                    if (height.match(t).hasMatch()) hs += (hs.empty() ? "" : "/") + t.toStdString();
                printed += (printed.empty() ? "" : " ") + line + "=" + hs;
            }
            above = line;
        }
    EXPECT_EQ(printed,
              "1101=26.0000/26.0000 1102=26.1545/26.1545 1102=26.1545/26.1545 1103F=26.9545/26.9545 "
              "1102=26.1545/26.1545 1103B=26.9547/26.9547 1102=26.1545/26.1545 1105=26.4555/26.4555")
        << text;
}

}  // namespace
}  // namespace heights
