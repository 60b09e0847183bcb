// The distance subtotals of the results tables, read back from the PDF: a benchmark observed
// twice from one benchmark (6→7F, 6→7B) counts once, by the mean of its two legs in whole
// metres (half up), and every other section once, on every sheet that prints them.

#include "fieldbook/LayoutSupport.h"
#include "reports/LayoutCorrections.h"

#include "Support.h"
#include "reports/core/Seikahyou.h"
#include "reports/core/SeikahyouSheet.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace seikahyou_subtotals_test {

namespace rc = reports::core;
using fblayouts::kProject;
using fblayouts::Stored;
using layout_corrections::kRoutes;

struct Sheet {
    const char* name;
    rc::SeikahyouKind kind;
    bool portrait;
};
void PrintTo(const Sheet& s, std::ostream* os) { *os << s.name; }

// The observed sections of each route in order, in metres: route 1 is 5→6, 6→7F, 6→7B,
// 7B→8 (the pair's legs 301 and 304 count 303, half of 605 rounded up), route 2 8→9, 9→10.
const std::map<std::string, std::vector<const char*>> kSections = {
    {"00010001", {"1200", "301", "304", "250"}},
    {"00010002", {"400", "120"}},
};
// The subtotal each route prints: 1200 + 303 + 250 and 400 + 120 metres.
const std::map<std::string, std::string> kSubtotal = {{"00010001", "1.753"}, {"00010002", "0.520"}};

class SeikahyouSubtotals : public fblayouts::LayoutJob, public ::testing::WithParamInterface<Sheet> {
protected:
    rc::Spreadsheet spreadsheet;
    std::string pdfFile;

    void SetUp() override {
        LayoutJob::SetUp();
        const fblayouts::LayoutCase c = fblayouts::pairThenJunction();
        addProject(c);
        for (const char* t : {"rptSeikahyouYoko.json", "rptSeikaHendhyouYoko.json", "rptSeikaSeihyou.json",
                              "rptSeikaTanrosen.json", "rptSeikahyou.json", "rptSeikaHendhyou.json"})
            reports_test::installTemplate(*pf, t);
        sheet::setPdfFileQuestion([this](const std::string&) { return std::optional<std::string>(pdfFile); });
        level(c);
        if (HasFatalFailure()) return;
        dao::Database db = open();
        std::map<std::string, std::size_t> next;
        std::vector<std::vector<vb::Variant>> numbers;
        for (const Stored& s : stored()) {
            numbers.push_back({"A", s.bench, s.bench});
            if (s.date.empty() || s.end == "-1") continue;
            const std::vector<const char*>& d = kSections.at(s.route);
            std::size_t& k = next[s.route];
            ASSERT_LT(k, d.size()) << s.route << " " << s.bench;
            db.Execute("UPDATE KansokuSeikaData SET 距離 = ? WHERE 路線番号 = ? AND SaveOrder = ?",
                       dao::Params{vb::Variant(d[k++]), vb::Variant(s.route), vb::Variant(s.order)});
        }
        for (const auto& [route, d] : kSections) ASSERT_EQ(next[route], d.size()) << route;
        layout_corrections::saveEllipseAndOrthometric(db, tokyu());
        db.Close();
        ravo::test::ProgramFolder::insertRows(job.dbPath, "HyousekiNo", {"JobId", "標石番号", "標石番号Dum"}, numbers);
    }
    void TearDown() override {
        sheet::setPdfFileQuestion(nullptr);
        LayoutJob::TearDown();
    }

    // The printed text of the sheet: the whole project landscape, one route portrait.
    QString print(const std::string& route) {
        const Sheet& s = GetParam();
        pdfFile = pf->path(std::string(s.name) + route + ".pdf");
        dao::Database db = open();
        layout_corrections::printResultsTable(spreadsheet, db, s.kind, s.portrait, tokyu(), route, pf->dir());
        db.Close();
        return reports_test::pdfText(pdfFile);
    }
};

// The distances printed after a caption (the words "小計", "[小計]", "合計", "[合計]"), in order.
std::vector<std::string> after(const QString& text, const QStringList& captions) {
    std::vector<std::string> out;
    for (const QString& line : text.split(QRegularExpression("[\n\f]"))) {
        const QStringList t = line.simplified().split(' ');
        for (int i = 0; i + 1 < t.size(); ++i)
            if (captions.contains(t[i])) out.push_back(t[i + 1].toStdString());
    }
    return out;
}

TEST_P(SeikahyouSubtotals, APairCountsOnceByTheMeanOfItsLegs) {
    if (HasFatalFailure()) return;
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    const QStringList subtotal{QStringLiteral("小計"), QStringLiteral("[小計]")};
    const QStringList total{QStringLiteral("合計"), QStringLiteral("[合計]")};
    if (!GetParam().portrait) {
        // One output of both routes: each route ends with its subtotal.
        const QString text = print("");
        EXPECT_EQ(after(text, subtotal), (std::vector<std::string>{kSubtotal.at(kRoutes[0]), kSubtotal.at(kRoutes[1])}))
            << text.toStdString();
        return;
    }
    for (const std::string route : kRoutes) {
        SCOPED_TRACE(route);
        const QString text = print(route);
        // One page: its subtotal and the grand total are the route's distance.
        EXPECT_EQ(after(text, subtotal), std::vector<std::string>{kSubtotal.at(route)}) << text.toStdString();
        EXPECT_EQ(after(text, total), std::vector<std::string>{kSubtotal.at(route)}) << text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Sheets, SeikahyouSubtotals,
                         ::testing::Values(Sheet{"ellipse", rc::SeikahyouKind::Daen, false},
                                           Sheet{"variation", rc::SeikahyouKind::Hend, false},
                                           Sheet{"orthometric", rc::SeikahyouKind::Seihyou, false},
                                           Sheet{"single_route", rc::SeikahyouKind::Tanrosen, false},
                                           Sheet{"ellipse_portrait", rc::SeikahyouKind::Daen, true},
                                           Sheet{"variation_portrait", rc::SeikahyouKind::Hend, true}),
                         [](const ::testing::TestParamInfo<Sheet>& i) { return std::string(i.param.name); });

}  // namespace seikahyou_subtotals_test
