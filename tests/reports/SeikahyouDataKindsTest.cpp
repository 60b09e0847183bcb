// Results tables and the results file over routes of every data kind side by side, each
// kind's correction saved, not saved, or never computed for the route's data kind, read back
// as the user gets them: the pages from the PDF and the results file as written. A route
// whose data kind the correction is never computed for prints its own values; a route that
// could have its correction and has none saved prints no height beside the corrected ones;
// the route distances of the file add up its interval lines; a page after a change of data
// kind carries its own headings; a reference date in a form the correction program keeps
// prints on every page.

#include "SeikahyouFixture.h"
#include "SheetFixture.h"
#include "Support.h"
#include "reports/core/SeikahyouRowsText.h"
#include "reports/core/SeikahyouSheet.h"
#include "resultsfile/core/ResultsFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace seikahyou_test {
namespace {

namespace rf = resultsfile::core;
using K = rc::SeikahyouKind;
using Pages = std::vector<std::vector<std::string>>;

bool noPdfText() { return QStandardPaths::findExecutable("pdftotext").isEmpty(); }

// A value in units of 0.0001 as printed with four decimals.
std::string fixed4(long units) {
    char s[32];
    std::snprintf(s, sizeof s, "%s%ld.%04ld", units < 0 ? "-" : "", std::labs(units) / 10000, std::labs(units) % 10000);
    return s;
}

// Every blank-separated word of the pages, counted.
std::map<std::string, int> wordsOf(const Pages& pages) {
    std::map<std::string, int> out;
    for (const auto& p : pages)
        for (const std::string& l : p)
            for (const QString& w : QString::fromStdString(l).split(' ', Qt::SkipEmptyParts)) ++out[w.toStdString()];
    return out;
}

// The data kinds the correction program computes each correction for: the variation correction
// kind "0" only, the ellipse correction every kind but "1" and "4", the others every kind.
bool computedFor(K kind, const std::string& dataKind) {
    if (kind == K::Hend) return dataKind == "0";
    if (kind == K::Daen) return dataKind != "1" && dataKind != "4";
    return true;
}

// What the correction program can have left for a route of a data kind.
enum class State { Saved, NotSaved, NotComputed };

// The routes of the job: three sections and a route end each, one route of every data kind and
// a second route of kind "0". Heights and means are all different words on the page.
struct RouteSpec {
    std::string kind, route;
};
const std::vector<RouteSpec> kRoutesOfKinds = {{"0", "00000001"}, {"0", "00000002"}, {"1", "AA0011BB"},
                                               {"2", "00000021"}, {"3", "00000031"}, {"4", "00000041"}};
constexpr int kSections = 3;

long meanUnits(size_t r, int i) { return 1000 + 100 * static_cast<long>(r) + i; }
long heightUnits(size_t r, int i) {
    long h = 100000 + 10000 * static_cast<long>(r);
    for (int j = 0; j < i; ++j) h += meanUnits(r, j);
    return h;
}
// The correction saved beside a height (ellipse, single-route) or a difference (variation,
// orthometric), in units of 0.0001.
constexpr long kAdded = 4;

// The routes whose correction the test saves: route 00000001 for every kind, and the route of
// data kind "2" for the kinds computed for it.
bool savedFor(K kind, size_t r) {
    if (r == 0) return true;
    return r == 3 && computedFor(kind, "2");
}
State stateOf(K kind, size_t r) {
    if (savedFor(kind, r)) return State::Saved;
    return computedFor(kind, kRoutesOfKinds[r].kind) ? State::NotSaved : State::NotComputed;
}

std::string fileKind(K k) {
    switch (k) {
    case K::Seihyou: return "1";
    case K::Daen: return "2";
    case K::Hend: return "3";
    default: return "4";
    }
}

class DataKinds : public SeikahyouJob {
protected:
    rc::Spreadsheet spreadsheet;
    std::string pdfFile;

    void SetUp() override {
        SeikahyouJob::SetUp();
        for (const char* t : {"rptSeikahyou.json", "rptSeikaHendhyou.json", "rptSeikahyouYoko.json",
                              "rptSeikaHendhyouYoko.json", "rptSeikaSeihyou.json", "rptSeikaTanrosen.json"})
            reports_test::installTemplate(pf, t);
        sheet::setPdfFileQuestion([this](const std::string&) { return std::optional<std::string>(pdfFile); });
        insert("ComKansokushameiMst",
               {{{"観測者名_分類番号", "1"}, {"観測者名", "YAMADA"}, {"観測者名漢字", "山田太郎"}},
                {{"観測者名_分類番号", "2"}, {"観測者名", "SATO"}, {"観測者名漢字", "佐藤"}}},
               {{"JobId", "A"}});
        insert("ComShiyouKIkaimeiMst", {{{"使用機械名_分類番号", "1"}, {"使用機械名", "N-3"}}}, {{"JobId", "A"}});
        insert("ComShiyouHyoushakuMeiMst",
               {{{"使用標尺名_分類番号", "1"}, {"使用標尺名", "BIS"}, {"膨張係数", "5"}, {"膨張定数", "0.5"}}},
               {{"JobId", "A"}});
        insert("ComJigyoBangoMst", {{{"事業番号", kProject}, {"等級名", "1級"}, {"事業番号B", "4"}, {"事業番号C", "30"}}},
               {{"JobId", "A"}});
    }
    void TearDown() override {
        sheet::setPdfFileQuestion(nullptr);
        SeikahyouJob::TearDown();
    }

    static Row crew(Row r, const std::string& observer = "1") {
        r.try_emplace("観測者名_分類番号", observer);
        r.try_emplace("使用機械名_分類番号", "1");
        r.try_emplace("使用標尺名_分類番号", "1");
        return r;
    }

    // The routes of every data kind, and the corrections the test saves. Route 00000001's
    // second section has a blank date; its runs, mean and distance are stored.
    void addRoutesOfEveryKind() {
        for (size_t r = 0; r < kRoutesOfKinds.size(); ++r) {
            std::vector<Row> rows;
            for (int i = 0; i <= kSections; ++i) {
                const std::string mark = "R" + std::to_string(r) + "P" + std::to_string(i);
                Row row{{"標石番号", mark}, {"標石番号Dum", mark}, {"標高", fixed4(heightUnits(r, i))}};
                if (i < kSections) {
                    const std::string mean = fixed4(meanUnits(r, i));
                    row.insert({{"中数", mean}, {"往観側符号", "+"}, {"往観側比高", "2.0000"}, {"復観側符号", "-"},
                                {"復観側比高", "2.0001"}, {"距離", std::to_string(1000 + 10 * r + static_cast<size_t>(i))},
                                {"測点数", "10"}});
                    if (!(r == 0 && i == 1)) row["観測年月日"] = "2023050" + std::to_string(i + 1);
                } else {
                    row["RosenEndDataFlg"] = "-1";
                }
                rows.push_back(crew(row));
                insert("HyousekiNo", {{{"標石番号", mark}, {"標石番号Dum", mark}}}, {{"JobId", "A"}});
            }
            addRoute(kRoutesOfKinds[r].kind, kRoutesOfKinds[r].route, rows);
            for (K kind : {K::Daen, K::Hend, K::Seihyou, K::Tanrosen})
                if (savedFor(kind, r)) saveCorrection(kind, r);
        }
    }
    void saveCorrection(K kind, size_t r) {
        const RouteSpec& s = kRoutesOfKinds[r];
        for (int i = 0; i <= kSections; ++i) {
            const std::string mark = "R" + std::to_string(r) + "P" + std::to_string(i);
            const std::string height = fixed4(heightUnits(r, i));
            const bool section = i < kSections;
            switch (kind) {
            case K::Daen:
                addCorrection("KansokuSeikaDataDaen", s.kind, s.route, i + 1, mark,
                              {{"標高", height}, {"楕円補正値", "0.4"}, {"楕円補正結果", fixed4(heightUnits(r, i) + kAdded)}});
                break;
            case K::Tanrosen:
                addCorrection("KansokuSeikaDataTanrosen", s.kind, s.route, i + 1, mark,
                              {{"標高", height}, {"単路線補正数", "4"}, {"単路線補正結果", fixed4(heightUnits(r, i) + kAdded)}});
                break;
            case K::Hend:
                addCorrection("KansokuSeikaDataHend", s.kind, s.route, i + 1, mark,
                              section ? Row{{"変動補正量", "0.0004"}, {"変動補正結果", fixed4(meanUnits(r, i) + kAdded)},
                                            {"基準観測日", "2023/04/01"}}
                                      : Row{{"基準観測日", "2023/04/01"}});
                break;
            case K::Seihyou:
                addCorrection("KansokuSeikaDataSeihyou", s.kind, s.route, i + 1, mark,
                              section ? Row{{"標高", height}, {"正標高補正数", "4"},
                                            {"正標高結果", fixed4(meanUnits(r, i) + kAdded)}}
                                      : Row{{"標高", height}});
                break;
            }
        }
    }

    rc::SeikahyouOutputRequest pdfOutput() {
        rc::SeikahyouOutputRequest out;
        out.mode = rc::ModePdf;
        out.printerText = rc::choosePdfPrinter();
        out.programFolder = pf.dir();
        out.jobFolder = pf.dir() + "A/";
        return out;
    }
    Pages printPdf(const rc::SeikahyouRequest& rq, const std::string& name) {
        pdfFile = pf.path(name + ".pdf");
        QFile::remove(QString::fromStdString(pdfFile));
        const rc::OutputResult r = rc::outputSeikahyou(spreadsheet, db, rq, pdfOutput());
        EXPECT_TRUE(r.ok()) << name << ": " << r.message;
        return reports_test::pdfPages(pdfFile);
    }
    bool refused(const rc::SeikahyouRequest& rq) { return !rc::seikahyouCorrectionSaved(db, rq); }

    // The results file of a kind, each line split at its commas.
    std::vector<QStringList> file(K kind) {
        const std::string path = pf.path("results" + fileKind(kind) + ".txt");
        rf::Request r;
        r.jobId = "A";
        r.project = kProject;
        r.kind = fileKind(kind);
        r.grade = 1;
        const rf::Outcome o = rf::writeResultsFile(db, r, path);
        EXPECT_EQ(o.status, rf::Status::Written) << o.message;
        std::vector<QStringList> lines;
        QFile f(QString::fromStdString(path));
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& l : f.readAll().split('\n'))
                if (!l.trimmed().isEmpty()) lines.push_back(QString::fromLatin1(l.trimmed()).split(','));
        return lines;
    }
};

// ---- every data kind beside the others ----

struct KindCase {
    std::string name;
    K kind;
};

class EveryDataKind : public DataKinds, public ::testing::WithParamInterface<KindCase> {};

// The landscape table of the whole project, and for the two kinds with one a portrait table of
// every route: each route prints by what the correction program can have left for it.
TEST_P(EveryDataKind, EachRoutePrintsWhatItHas) {
    const K kind = GetParam().kind;
    addRoutesOfEveryKind();
    EXPECT_FALSE(refused(request(kind)));
    if (noPdfText()) GTEST_SKIP() << "pdftotext is not installed";
    const Pages landscape = printPdf(request(kind), GetParam().name);
    const std::map<std::string, int> words = wordsOf(landscape);
    const auto count = [&words](const std::string& w) {
        const auto it = words.find(w);
        return it == words.end() ? 0 : it->second;
    };
    for (size_t r = 0; r < kRoutesOfKinds.size(); ++r) {
        const State state = stateOf(kind, r);
        SCOPED_TRACE("route " + kRoutesOfKinds[r].route + " of data kind " + kRoutesOfKinds[r].kind + ", state " +
                     std::to_string(static_cast<int>(state)));
        for (int i = 0; i <= kSections; ++i) {
            SCOPED_TRACE("benchmark " + std::to_string(i));
            const std::string height = fixed4(heightUnits(r, i)), mean = fixed4(meanUnits(r, i));
            const std::string correctedHeight = fixed4(heightUnits(r, i) + kAdded);
            const std::string correctedMean = fixed4(meanUnits(r, i) + kAdded);
            const bool section = i < kSections;
            // Nothing of the observed section is lost, whatever the correction (the
            // orthometric sheet prints the corrected difference in the mean's place).
            if (section && kind != K::Seihyou) {
                EXPECT_GE(count(mean), 1) << mean;
            }
            switch (kind) {
            case K::Daen:
                // Height, then the corrected height: a route never corrected stands at its own
                // heights; one that could be corrected and was not prints none.
                EXPECT_EQ(count(height), state == State::NotSaved ? 0 : state == State::Saved ? 1 : 2) << height;
                EXPECT_EQ(count(correctedHeight), state == State::Saved ? 1 : 0) << correctedHeight;
                break;
            case K::Tanrosen:
                EXPECT_EQ(count(height), state == State::NotSaved ? 0 : 1) << height;
                EXPECT_EQ(count(correctedHeight), state == State::Saved ? 1 : 0) << correctedHeight;
                break;
            case K::Hend:
                // Mean, correction and corrected difference: a route of a data kind never
                // corrected shows its mean as its difference.
                if (section) {
                    EXPECT_EQ(count(mean), state == State::NotComputed ? 2 : 1) << mean;
                    EXPECT_EQ(count(correctedMean), state == State::Saved ? 1 : 0) << correctedMean;
                }
                break;
            case K::Seihyou:
                if (state == State::NotSaved) {
                    EXPECT_EQ(count(height), 0) << height;
                }
                if (section) {
                    EXPECT_EQ(count(correctedMean), state == State::Saved ? 1 : 0) << correctedMean;
                }
                break;
            }
        }
    }

    if (kind != K::Daen && kind != K::Hend) return;
    // The portrait table of each route: refused only where the correction could be saved and
    // was not; a route never corrected prints its own values.
    for (size_t r = 0; r < kRoutesOfKinds.size(); ++r) {
        SCOPED_TRACE("portrait, route " + kRoutesOfKinds[r].route);
        const State state = stateOf(kind, r);
        const rc::SeikahyouRequest rq = request(kind, true, kRoutesOfKinds[r].route);
        EXPECT_EQ(refused(rq), state == State::NotSaved);
        if (state != State::NotComputed) continue;
        const std::map<std::string, int> portrait = wordsOf(printPdf(rq, GetParam().name + "_portrait_" + std::to_string(r)));
        for (int i = 0; i <= kSections; ++i) {
            // The ellipse sheet: height and corrected height; the variation sheet prints no
            // heights, its corrected difference is the section's mean.
            const std::string height = fixed4(heightUnits(r, i));
            const auto it = portrait.find(height);
            if (kind == K::Daen) {
                EXPECT_EQ(it == portrait.end() ? 0 : it->second, 2) << height;
            }
            if (i < kSections && kind == K::Hend) {
                const auto m = portrait.find(fixed4(meanUnits(r, i)));
                EXPECT_EQ(m == portrait.end() ? 0 : m->second, 2) << fixed4(meanUnits(r, i));
            }
        }
    }
}

// The results file of the same job beside the landscape table: each route's distance is the sum
// of its interval lines' distances (a section with a blank date among them), the total the sum
// of the routes'; every mean and every corrected value the file writes is on the paper, and the
// file carries a corrected value exactly where the route has its correction saved.
TEST_P(EveryDataKind, TheFileAgreesWithThePaper) {
    const K kind = GetParam().kind;
    addRoutesOfEveryKind();
    const std::vector<QStringList> lines = file(kind);
    ASSERT_FALSE(lines.empty());
    std::vector<long> p07, sums;
    long p08 = -1, sum = 0, total = 0;
    size_t block = 0;
    const auto metres = [](const QString& km) { return std::lround(km.toDouble() * 1000); };
    std::vector<std::pair<size_t, QString>> corrected;  // route, corrected value written
    std::vector<QString> means;
    for (const QStringList& f : lines) {
        const QString code = f.front();
        if (code == "P01") sum = 0;
        if (code == "P05") {
            ASSERT_GE(f.size(), 15);
            sum += metres(f[3]);
            means.push_back(f[9]);
            const QString value = kind == K::Hend || kind == K::Seihyou ? f[13] : QString();
            if (!value.isEmpty()) corrected.emplace_back(block, value);
        }
        if (code == "P06" && (kind == K::Daen || kind == K::Tanrosen)) {
            ASSERT_GE(f.size(), 8);
            if (!f[5].isEmpty()) corrected.emplace_back(block, f[5]);
        }
        if (code == "P07") {
            p07.push_back(metres(f[1]));
            sums.push_back(sum);
            total += metres(f[1]);
            ++block;
        }
        if (code == "P08") p08 = metres(f[1]);
    }
    EXPECT_EQ(p07, sums);
    EXPECT_EQ(p08, total);
    ASSERT_EQ(block, kRoutesOfKinds.size());
    // Blocks come in the order of data kind and route, as the routes are listed.
    std::set<size_t> routesWithValues;
    for (const auto& [r, value] : corrected) routesWithValues.insert(r);
    for (size_t r = 0; r < kRoutesOfKinds.size(); ++r)
        EXPECT_EQ(routesWithValues.count(r) > 0, stateOf(kind, r) == State::Saved) << kRoutesOfKinds[r].route;

    if (noPdfText()) GTEST_SKIP() << "pdftotext is not installed";
    const std::map<std::string, int> words = wordsOf(printPdf(request(kind), GetParam().name + "_beside_file"));
    // (The orthometric sheet prints the corrected difference in the mean's place.)
    for (const QString& m : means)
        if (!m.isEmpty() && kind != K::Seihyou) {
            EXPECT_TRUE(words.count(m.toStdString())) << "mean " << m.toStdString();
        }
    for (const auto& [r, value] : corrected) EXPECT_TRUE(words.count(value.toStdString())) << value.toStdString();
    // Each route's subtotal on the variation and ellipse sheets is its distance in the file.
    if (kind == K::Daen || kind == K::Hend) {
        // The routes of data kind "0" carry their subtotal (the first two blocks), after its
        // caption on the route's last line.
        std::multiset<long> subtotals, distances(p07.begin(), p07.begin() + 2);
        for (const auto& p : printPdf(request(kind), GetParam().name + "_subtotals")) {
            for (const std::string& l : p) {
                const QStringList w = QString::fromStdString(l).split(' ', Qt::SkipEmptyParts);
                for (int i = 0; i + 1 < w.size(); ++i)
                    if (w[i] == QStringLiteral("小計")) subtotals.insert(metres(w[i + 1]));
            }
        }
        EXPECT_EQ(subtotals, distances);
    }
}

// The correction a route's line carries: the one saved (0.4), 0.0 where the correction cannot
// reach the route's data kind, blank where it could and none is saved.
QString correctionWritten(State s) {
    switch (s) {
    case State::Saved: return "0.4";
    case State::NotComputed: return "0.0";
    default: return "";
    }
}

// Every interval and benchmark line of the results file, field by field, against the lines a
// model of the format gives for each route by what the correction program can have left for it.
TEST_P(EveryDataKind, TheFileWritesEachFieldByWhatTheRouteHas) {
    const K kind = GetParam().kind;
    addRoutesOfEveryKind();
    std::vector<QStringList> intervals, benchmarks;
    for (const QStringList& f : file(kind)) {
        if (f.front() == "P05") intervals.push_back(f);
        if (f.front() == "P06") benchmarks.push_back(f);
    }
    std::vector<QStringList> wantIntervals, wantBenchmarks;
    for (size_t r = 0; r < kRoutesOfKinds.size(); ++r) {
        const State state = stateOf(kind, r);
        const bool saved = state == State::Saved;
        const auto mark = [r](int i) { return QString("R%1P%2").arg(r).arg(i); };
        for (int i = 0; i < kSections; ++i) {
            const QString mean = QString::fromStdString(fixed4(meanUnits(r, i)));
            const QString corrected = saved ? QString::fromStdString(fixed4(meanUnits(r, i) + kAdded)) : QString();
            QStringList f = {"P05", mark(i), mark(i + 1), QString::asprintf("%.3f", (1000.0 + 10.0 * r + i) / 1000),
                             "10", "+2.0000", "-2.0001", "", "", mean, r == 0 && i == 1 ? "0/0" : QString("5/%1").arg(i + 1)};
            switch (kind) {
            case K::Seihyou: f << correctionWritten(state) << "" << corrected << ""; break;
            case K::Hend: f << "" << correctionWritten(state) << corrected << ""; break;
            default: f << "" << "" << "" << ""; break;
            }
            wantIntervals.push_back(f << "");
        }
        for (int i = 0; i <= kSections; ++i) {
            const QString height = saved ? QString::fromStdString(fixed4(heightUnits(r, i))) : QString();
            const QString corrected = saved ? QString::fromStdString(fixed4(heightUnits(r, i) + kAdded)) : QString();
            QStringList f = {"P06", mark(i)};
            switch (kind) {
            case K::Seihyou: f << height << "" << "" << height; break;
            // The ellipse correction is written as stored.
            case K::Daen: f << height << (saved ? "0.4" : "") << "" << corrected; break;
            case K::Hend: f << "" << "" << "" << ""; break;
            case K::Tanrosen: f << height << "" << correctionWritten(state) << corrected; break;
            }
            wantBenchmarks.push_back(f << "1" << "" << "");
        }
    }
    ASSERT_EQ(intervals.size(), wantIntervals.size());
    ASSERT_EQ(benchmarks.size(), wantBenchmarks.size());
    for (auto [got, want] : {std::pair{&intervals, &wantIntervals}, std::pair{&benchmarks, &wantBenchmarks}})
        for (size_t l = 0; l < want->size(); ++l) {
            ASSERT_EQ((*got)[l].size(), (*want)[l].size()) << (*got)[l].join(',').toStdString();
            for (int k = 1; k < (*want)[l].size(); ++k) {
                EXPECT_EQ((*got)[l][k].toStdString(), (*want)[l][k].toStdString())
                    << "field " << k << " of " << (*got)[l].join(',').toStdString();
            }
        }
}

// The correction cell of each line of the ellipse and variation tables, landscape and portrait,
// read from the PDF: the saved correction, 0.0 where the correction cannot reach the route's
// data kind (between the value and the corrected value), nothing where it could and none is
// saved. Ellipse lines read height, correction, corrected height; variation lines mean,
// correction, corrected difference. The landscape sheet shows the correction in tenths of a
// millimetre.
TEST_F(DataKinds, TheCorrectionCellOfEachRouteOnPaper) {
    if (noPdfText()) GTEST_SKIP() << "pdftotext is not installed";
    addRoutesOfEveryKind();
    struct Case {
        std::string name;
        K kind;
        bool portrait;
    };
    const std::vector<Case> cases = {{"ellipse", K::Daen, false},
                                     {"ellipse_portrait", K::Daen, true},
                                     {"variation", K::Hend, false},
                                     {"variation_portrait", K::Hend, true}};
    const QRegularExpression oneDecimal(QStringLiteral("^-?\\d+\\.\\d$"));
    for (const Case& c : cases) {
        for (size_t r = 0; r < kRoutesOfKinds.size(); ++r) {
            const State state = stateOf(c.kind, r);
            SCOPED_TRACE(c.name + ", route " + kRoutesOfKinds[r].route + " of data kind " + kRoutesOfKinds[r].kind);
            // A portrait table is printed route by route (one the correction could reach and
            // that has none saved is refused); the landscape table holds every route.
            if (c.portrait && state == State::NotSaved) continue;
            if (!c.portrait && r > 0) continue;
            const std::string name = c.name + "_" + std::to_string(r);
            const Pages pages = printPdf(request(c.kind, c.portrait, c.portrait ? kRoutesOfKinds[r].route : ""), name);
            for (size_t route = c.portrait ? r : 0; route < (c.portrait ? r + 1 : kRoutesOfKinds.size()); ++route) {
                const State st = stateOf(c.kind, route);
                // Each value the cell follows, with the corrected value after the cell.
                std::vector<std::pair<std::string, std::string>> values;
                if (c.kind == K::Daen)
                    for (int i = 0; i <= kSections; ++i)
                        values.emplace_back(fixed4(heightUnits(route, i)),
                                            fixed4(heightUnits(route, i) + (st == State::Saved ? kAdded : 0)));
                else
                    for (int i = 0; i < kSections; ++i)
                        values.emplace_back(fixed4(meanUnits(route, i)),
                                            fixed4(meanUnits(route, i) + (st == State::Saved ? kAdded : 0)));
                for (const auto& [value, corrected] : values) {
                    // The words after the value's first place on the paper.
                    std::vector<QString> after;
                    for (const auto& p : pages)
                        for (const std::string& l : p) {
                            const QStringList w = QString::fromStdString(l).split(' ', Qt::SkipEmptyParts);
                            const int at = static_cast<int>(w.indexOf(QString::fromStdString(value)));
                            if (at >= 0 && after.empty()) after = {w.value(at + 1), w.value(at + 2)};
                        }
                    if (st == State::NotSaved) {
                        // The ellipse table prints no height of such a route; the variation
                        // table its mean with no correction beside it.
                        if (c.kind == K::Daen) {
                            EXPECT_TRUE(after.empty()) << value;
                        } else {
                            ASSERT_FALSE(after.empty()) << value;
                            EXPECT_FALSE(oneDecimal.match(after[0]).hasMatch()) << value << " " << after[0].toStdString();
                        }
                        continue;
                    }
                    ASSERT_FALSE(after.empty()) << value << " not on the paper";
                    // The landscape sheet of a grade-1 job counts the correction in tenths of a
                    // millimetre (4 for 0.4, 0 for 0.0).
                    const QString cell = c.portrait ? correctionWritten(st) : st == State::Saved ? "4" : "0";
                    EXPECT_EQ(after[0].toStdString(), cell.toStdString()) << "after " << value;
                    EXPECT_EQ(after[1].toStdString(), corrected) << "after " << value;
                }
            }
        }
    }
}

// A forward/backward set of a route the variation correction cannot reach (two round trips,
// data kind "1"): its closing row carries the set's correction of 0.0 beside its mean, as every
// section of the route does; the section before the set's first mean row prints on the set.
TEST_F(DataKinds, ASetOfARouteTheVariationCannotReachCarriesItsCorrection) {
    std::vector<Row> rows = plainRows(5);
    rows[1]["RosenEndDataFlg"] = "-2";
    rows[1].erase("中数");
    rows[2]["RosenEndDataFlg"] = "-2";
    rows[4]["RosenEndDataFlg"] = "-1";
    rows[4].erase("中数");
    for (bool portrait : {false, true}) {
        SCOPED_TRACE(portrait ? "portrait" : "landscape");
        db.Execute("DELETE FROM KansokuSeikaData");
        addRoute("1", "AA0011BB", rows);
        build(request(K::Hend, portrait, "AA0011BB"));
        EXPECT_EQ(read("SeikahyouHendData", {"Col100", "Col201", "Col208", "Col209", "Col210"}, "wPage, SaveOrder"),
                  (std::vector<std::string>{"P1|230501|0.1000||", "P2|230501|~||", "P3|FBSET|0.1000|0.0|0.1000",
                                            "P4|230501|0.1000|0.0|0.1000", "P5|230501|~|~|~"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryDataKind,
                         ::testing::Values(KindCase{"ellipse", K::Daen}, KindCase{"variation", K::Hend},
                                           KindCase{"orthometric", K::Seihyou}, KindCase{"single_route", K::Tanrosen}),
                         [](const auto& info) { return info.param.name; });

// A table refuses only where a printed route could have the correction and none of them has it;
// the refusal says that loading the route and saving it is enough.
TEST_F(DataKinds, ARefusalOnlyWhereACorrectionCouldBeSaved) {
    struct Case {
        std::vector<std::string> kinds;  // the data kinds of the project's routes, none saved
        K kind;
        bool refused;
    };
    const std::vector<Case> cases = {
        {{"3"}, K::Hend, false},      {{"1", "2", "4"}, K::Hend, false}, {{"0", "3"}, K::Hend, true},
        {{"1", "4"}, K::Daen, false}, {{"1", "3"}, K::Daen, true},       {{"1"}, K::Seihyou, true},
        {{"4"}, K::Tanrosen, true},
    };
    // A route of each data kind whose third to sixth characters name it alone.
    const auto routeOfKind = [](const std::string& k) { return "0" + k + k + k + k + k + "01"; };
    for (const Case& c : cases) {
        db.Execute("DELETE FROM KansokuSeikaData");
        std::string name;
        for (const std::string& k : c.kinds) {
            name += k;
            std::vector<Row> rows = rowsWithMasters(3);
            rows.back()["RosenEndDataFlg"] = "-1";
            addRoute(k, routeOfKind(k), rows);
        }
        SCOPED_TRACE(std::string(rc::seikahyouCorrectionName(c.kind)) + " over data kinds " + name);
        EXPECT_EQ(refused(request(c.kind)), c.refused);
        if (c.kind != K::Daen && c.kind != K::Hend) continue;
        for (const std::string& k : c.kinds)
            EXPECT_EQ(refused(request(c.kind, true, routeOfKind(k))), computedFor(c.kind, k)) << k;
    }
    const std::string message = rc::seikahyouNoCorrectionMessage(request(K::Hend, true, "00000001"));
    EXPECT_NE(message.find("変動補正の路線を読み込んで保存すれば出力できます"), std::string::npos) << message;
    EXPECT_EQ(message.find("計算して"), std::string::npos) << message;
}

// ---- the page after a change of data kind ----

// Generated projects of short and long routes of every data kind, observer groups changing
// inside routes, and two written out: a route whose last benchmark alone opens a page, and a
// route below another of the same observer. Every landscape page opens with its route line and
// its headings and every section's mean is on the paper; read back page by page, each 小計
// is the sum of the section distances standing above it on its page (a page without a section
// has none), each 累計 the route's distances of the pages before and each 合計 the route's
// whole distance, and the observer of each route's first benchmark stands in the observer
// column of the page its head is on.
TEST_F(DataKinds, EveryLandscapePageCarriesItsHeadings) {
    if (noPdfText()) GTEST_SKIP() << "pdftotext is not installed";
    struct Shape {
        std::string kind, observers;  // one observer ("1" or "2") per benchmark
    };
    std::vector<std::vector<Shape>> jobs = {
        {{"0", "1112211111112"}, {"3", "111"}},  // the end benchmark needs a fourth block
        {{"0", "11"}, {"1", "1111"}},              // the route below has the same observer
    };
    unsigned state = 7;
    const auto next = [&state](unsigned n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    for (int job = 0; job < 8; ++job) {
        std::vector<Shape> routes(2 + next(5));
        for (Shape& r : routes) {
            r.kind = std::to_string(next(5));
            const unsigned n = 2 + next(21);
            char observer = '1';
            for (unsigned k = 0; k < n; ++k) {
                if (next(3) == 0) observer = static_cast<char>('1' + next(2));
                r.observers += observer;
            }
        }
        jobs.push_back(routes);
    }
    const std::map<char, std::string> observerName = {{'1', "山田太郎"}, {'2', "佐藤"}};
    const QRegularExpression section(QStringLiteral("05/01 (\\d+\\.\\d{3}) (\\d+)")),
        summed(QStringLiteral("(小計|累計|合計) (\\d+\\.\\d{3})(?: (\\d+))?")), head(QStringLiteral("\\( \\S+ \\) 4151015")),
        name(QStringLiteral("^(山田太郎|佐藤)"));
    const auto metres = [](const QString& km) { return std::lround(km.toDouble() * 1000); };
    for (size_t job = 0; job < jobs.size(); ++job) {
        db.Execute("DELETE FROM KansokuSeikaData");
        std::vector<std::string> means;
        long meanNo = 1000 + static_cast<long>(job) * 200;
        std::string shape;
        // The routes in the order they print (data kind, then route number): the kind and the
        // first observer of each.
        std::vector<std::pair<std::string, Shape>> printed;
        for (size_t r = 0; r < jobs[job].size(); ++r) {
            const Shape& s = jobs[job][r];
            const size_t n = s.observers.size();
            std::vector<Row> rows;
            for (size_t k = 0; k < n; ++k) {
                // Each section's distance is its own: 1 km and the route and section numbers in metres.
                Row row{{"標石番号", "G" + std::to_string(r) + "-" + std::to_string(k)}, {"標高", "10.0000"},
                        {"距離", std::to_string(1000 + 20 * r + k)}, {"測点数", "1"}, {"観測年月日", "20230501"}};
                if (k + 1 < n) {
                    row["中数"] = fixed4(++meanNo);
                    means.push_back(fixed4(meanNo));
                } else {
                    row["RosenEndDataFlg"] = "-1";
                }
                rows.push_back(crew(row, std::string(1, s.observers[k])));
            }
            char route[64];
            std::snprintf(route, sizeof route, "0%zu%02zu%04zu", r, r, r);
            addRoute(s.kind, route, rows);
            printed.push_back({s.kind + route, s});
            shape += " " + s.kind + ":" + s.observers;
        }
        std::sort(printed.begin(), printed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (K kind : {K::Daen, K::Hend, K::Seihyou, K::Tanrosen}) {
            SCOPED_TRACE("job " + std::to_string(job) + " (data kind:observers" + shape + "), " +
                         rc::seikahyouCorrectionName(kind));
            const Pages pages = printPdf(request(kind), "headings" + std::to_string(job));
            ASSERT_FALSE(pages.empty());
            size_t route = 0;          // routes whose head was read
            long sinceSum = 0, sections = 0, routeSum = 0, routeSections = 0;
            for (size_t p = 0; p < pages.size(); ++p) {
                ASSERT_GT(pages[p].size(), 3u) << "page " << p + 1;
                EXPECT_EQ(pages[p][1].rfind("自 ", 0), 0u) << "page " << p + 1 << ": " << pages[p][1];
                EXPECT_NE(pages[p][1].find("観測路線番号"), std::string::npos) << "page " << p + 1;
                EXPECT_EQ(pages[p][2], "所 在 観測比高 温度") << "page " << p + 1;
                std::multiset<std::string> names, headed;
                sinceSum = sections = 0;
                for (const std::string& text : pages[p]) {
                    const QString l = QString::fromStdString(text);
                    if (const auto m = name.match(l); m.hasMatch()) names.insert(m.captured(1).toStdString());
                    if (head.match(l).hasMatch()) {
                        ASSERT_LT(route, printed.size()) << "page " << p + 1;
                        headed.insert(observerName.at(printed[route++].second.observers.front()));
                        sinceSum = sections = routeSum = routeSections = 0;
                    }
                    if (const auto m = summed.match(l); m.hasMatch()) {
                        const QString what = m.captured(1);
                        const long value = metres(m.captured(2)), setups = m.captured(3).toLong();
                        if (what == QStringLiteral("小計")) {
                            EXPECT_GT(sections, 0) << "page " << p + 1 << ": " << text;
                            EXPECT_EQ(value, sinceSum) << "page " << p + 1 << ": " << text;
                            EXPECT_EQ(setups, sections) << "page " << p + 1 << ": " << text;
                            sinceSum = sections = 0;
                        } else {
                            // 累計 opens a page with what the route had before it; 合計 closes the route.
                            EXPECT_EQ(value, what == QStringLiteral("累計") ? routeSum - sinceSum : routeSum)
                                << "page " << p + 1 << ": " << text;
                            EXPECT_EQ(setups, what == QStringLiteral("累計") ? routeSections - sections : routeSections)
                                << "page " << p + 1 << ": " << text;
                        }
                    }
                    if (const auto m = section.match(l); m.hasMatch()) {
                        sinceSum += metres(m.captured(1));
                        routeSum += metres(m.captured(1));
                        ++sections;
                        ++routeSections;
                    }
                }
                // Each route headed on the page has its observer beside it.
                for (const std::string& n : headed)
                    EXPECT_GE(names.count(n), headed.count(n)) << "page " << p + 1 << ": observer " << n;
            }
            EXPECT_EQ(route, printed.size());
            const std::map<std::string, int> words = wordsOf(pages);
            for (const std::string& m : means) EXPECT_TRUE(words.count(m)) << "mean " << m;
        }
    }
}

// ---- reference dates ----

// A reference date in every form the correction program reads and keeps as stored prints on
// every page of the variation table, landscape and portrait, as the day it names.
TEST_F(DataKinds, AReferenceDateInAKeptFormPrintsOnEveryPage) {
    if (noPdfText()) GTEST_SKIP() << "pdftotext is not installed";
    const std::vector<std::pair<std::string, std::string>> forms = {{"2005年4月1日", "2005/04/01"},
                                                                    {"平成17年4月1日", "2005/04/01"},
                                                                    {"H17.4.1", "2005/04/01"},
                                                                    {"2005/4/1", "2005/04/01"}};
    std::vector<Row> rows = rowsWithMasters(40);
    rows.back()["RosenEndDataFlg"] = "-1";
    addRoute("0", "00000001", rows);
    int n = 0;
    for (const auto& [stored, printed] : forms) {
        SCOPED_TRACE(stored);
        db.Execute("DELETE FROM KansokuSeikaDataHend");
        for (int k = 1; k <= 40; ++k)
            addCorrection("KansokuSeikaDataHend", "0", "00000001", k, "P" + std::to_string(k),
                          {{"変動補正量", "0.0001"}, {"変動補正結果", "0.1001"}, {"基準観測日", stored}});
        for (bool portrait : {false, true}) {
            const Pages pages = printPdf(request(K::Hend, portrait, "00000001"), "date" + std::to_string(n++));
            ASSERT_GE(pages.size(), portrait ? 2u : 3u);
            for (size_t p = 0; p < pages.size(); ++p) {
                std::string all;
                for (const std::string& l : pages[p]) all += l + "\n";
                EXPECT_NE(all.find(printed), std::string::npos) << (portrait ? "portrait" : "landscape") << " page "
                                                                << p + 1 << "\n" << all;
            }
        }
    }
}

}  // namespace
}  // namespace seikahyou_test
