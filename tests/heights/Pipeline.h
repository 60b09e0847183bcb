#pragma once
// A generated layout carried through the programs' cores as an office carries it: sections
// as the section editor saves them, the height-difference records, the levelling grid with
// its computation and save, the variation editor (load and save), the correction program's
// orthometric, ellipse and single-route loads (each route's orthometric set saved before
// the next route's is loaded), and the preliminary report of each route. What each reader
// shows for each benchmark is gathered as lines, for the test to hold against the model.

#include "Model.h"

#include "fieldbook/CoreSupport.h"
#include "support/Notices.h"

#include "corr/core/Corr.h"
#include "corr/core/Hksb.h"
#include "fieldbook/core/HeightDiff.h"
#include "fieldbook/core/Levelling.h"
#include "fieldbook/core/Variation.h"
#include "reports/core/Seikahyou.h"
#include "resultsfile/core/ResultsFile.h"
#include "trend/core/Diagram.h"
#include "trend/core/Hksnb.h"
#include "trend/core/Prelim.h"
#include "vb/Strings.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <random>
#include <string>
#include <vector>

namespace heights {

inline constexpr const char* kProject = "P1";
inline constexpr int kBlankTemperature = -1000;
inline int tempII(const Leg& l) { return l.blankTemp2 ? kBlankTemperature : l.temp2; }

// A benchmark line of a reader: the benchmark, and its height as the reader shows it.
// `mean`: the line shows a pair's mean (the variation editor's row below a backward
// benchmark).
struct Line {
    std::string route, bench, height;
    bool mean = false;
};

// One stored row of KansokuSeikaData.
struct StoredRow {
    std::string route, bench, date, mean, height, end, dist, prevHeight, variation;
    long order = 0;
};

// A reader's route as it shows it: its lines, and (where it shows them) the cumulative
// distances beside the lines.
struct Reading {
    std::string reader;
    std::string route;
    std::vector<Line> lines;
    std::vector<std::string> cumulative;  // one per line, or empty
    bool corrected = false;               // shows the orthometrically corrected stage
    bool givenRestarts = false;           // restarts at given heights inside its routes
};

// The single-route closure of a route computed between its first and last benchmark, the
// last one known 1.2 mm (grade 1; 12 mm otherwise) above the model's height: each
// benchmark line's correction and corrected height.
struct Closure {
    std::string route;
    bool endLine = false;  // the route's end line was found
    std::string known;     // the height typed at the end
    std::vector<Line> corrections, results;
};

// The ellipse correction of one section over a whole route: E, and each benchmark line's
// correction.
struct EllipseShares {
    std::string route;
    bool computed = false;
    double E = 0;
    std::vector<Line> corrections;
};

// Everything gathered from one layout.
// A stored row that the levelling opened again, computed and saved moved: its route and
// benchmark, and the row (every column) before and after; `what` says which ("" when none moved).
struct Moved {
    std::string what, route, bench, before, after;
};

struct Gathered {
    std::vector<StoredRow> levelled;            // after the levelling save
    Moved reopened;                             // the levelling opened again, computed and saved
    Moved reopenedUnrecorded;                   // the same with the record of where heights come from cleared
    std::vector<Reading> readings;              // every reader's lines
    std::vector<StoredRow> variationSaved;      // after the variation editor's save
    std::vector<std::string> problems;          // a step that refused or failed, with its message
    std::vector<Closure> closures;              // the single-route closure of each route
    std::vector<Line> bookVariations;           // the variation book's 変動量 of each benchmark line
    std::vector<EllipseShares> ellipses;        // one section over each route
    std::vector<std::pair<std::string, std::string>> fileDistances;  // each route's P07 (km) in the results file
};

inline std::string runText(const Layout& L, Units u) { return L.grade == 1 ? fixed4(u) : fixed3(u); }
inline std::string heightText(const Layout& L, Units u) { return L.grade == 1 ? fixed4(u) : fixed3(u); }

// A record of the results file as its comma-separated fields, the record's name first.
inline std::vector<std::string> recordFields(const std::string& line) {
    std::vector<std::string> fields;
    for (std::size_t at = 0;;) {
        const std::size_t comma = line.find(',', at);
        fields.push_back(line.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) return fields;
        at = comma + 1;
    }
}

// The layout's route a reader names without its padding ("" where none).
inline std::string layoutRoute(const Layout& L, const std::string& named) {
    std::string route;
    for (const Route& r : L.routes)
        if (vb::Trim(r.route) == vb::Trim(named)) route = r.route;
    return route;
}

// A reader's text of a height at 0.0001 m; none when blank or no number.
inline std::optional<Units> heightUnits(const std::string& text) {
    const std::string t = vb::Trim(text);
    if (t.empty()) return std::nullopt;
    try {
        return std::llround(std::stod(t) * 10000);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

class Pipeline {
public:
    Pipeline(const fieldbook::Job& job, ravo::test::ProgramFolder& pf) : job_(job), pf_(pf) {}

    dao::Database open() { return dao::DBEngine::Workspaces(0).OpenDatabase(job_.dbPath); }

    // Whether the levelling's save is opened again, computed and saved (as kept and as an earlier
    // release kept it) after every layout: a test holding only the readers leaves it off.
    bool reopenChecks = true;

    // Empties the tables a layout fills, so that one job serves many layouts.
    void clear() {
        dao::Database db = open();
        for (const char* t : {"EditData", "EditTextData", "KansokuSeikaData", "KansokuSeikaDataSeihyou",
                              "KansokuSeikaDataDaen", "KansokuSeikaDataTanrosen", "ComJigyoBangoMst",
                              "ComShiyouHyoushakuMeiMst", "HyousekiNo", "KansokuData"})
            db.Execute(std::string("DELETE FROM ") + t);
        db.Close();
    }

    int tokyu(const Layout& L) const { return L.grade; }

    // The sections stored and the height-difference records built and saved; false with the
    // problem when a step refused.
    bool records(const Layout& L, Gathered& out) {
        using ravo::test::took;
        store(L);
        fieldbook::TextGrid grid;
        const fieldbook::BuildResult built = fieldbook::buildTextGrid(job_, grid);
        if (!built.outcome) return fail(out, "height-difference records", "not built");
        Common::Messages notices;
        if (!took(fieldbook::FcTextSave(job_, grid, pf_.path("A/Ravotext.txt")), notices))
            return fail(out, "height-difference save", first(notices));
        return true;
    }

    // The project, the rods and the sections of every route.
    void store(const Layout& L) {
        using ravo::test::ProgramFolder;
        ProgramFolder::insertRows(job_.dbPath, "ComJigyoBangoMst",
                                  {"JobId", "事業番号", "等級名", "事業番号B", "事業番号C", "地区名漢字"},
                                  {{"A", kProject, L.gradeName(), "5", "8", "東京地区"}});
        std::vector<std::vector<vb::Variant>> rows;
        int g = 0;
        auto add = [&](const std::string& label, int group, const std::string& route, const std::string& from,
                       const std::string& to, const std::string& run, Units height, int dist, int temp) {
            const std::string t = L.temperatures && temp != kBlankTemperature ? std::to_string(temp) : std::string();
            rows.push_back({"A", label, kProject, route, L.kind, from, to, "2026/10/01", std::to_string(dist), "4",
                            runText(L, height), t, t, run, group});
        };
        char label[16];
        for (const Route& r : L.routes) {
            if (L.kind == "1") {
                // Four runs: forward, backward (its sections in reverse), forward, backward.
                for (int run = 1; run <= 4; ++run) {
                    ++g;
                    const bool forward = run % 2 == 1;
                    const std::size_t n = r.legs.size();
                    for (std::size_t k = 0; k < n; ++k) {
                        const Leg& l = forward ? r.legs[k] : r.legs[n - 1 - k];
                        std::snprintf(label, sizeof label, "%04d-%03d", g, static_cast<int>(k + 1));
                        if (forward) add(label, g, r.route, l.from, l.to, "", l.run1, l.dist1, l.temp1);
                        else add(label, g, r.route, l.to, l.from, "", l.run2, l.dist2, tempII(l));
                    }
                }
                continue;
            }
            for (const Leg& l : r.legs) {
                std::snprintf(label, sizeof label, "%04d-999", ++g);
                add(label, g, r.route, l.from, l.to, "I", l.run1, l.dist1, l.temp1);
                if (L.kind == "3") continue;
                std::snprintf(label, sizeof label, "%04d-999", ++g);
                add(label, g, r.route, l.to, l.from, "II", l.run2, l.dist2, tempII(l));
            }
        }
        ProgramFolder::insertRows(job_.dbPath, "EditData",
                                  {"JobId", "鎖部No", "事業番号", "路線番号", "DataKubun", "自水準点", "至水準点",
                                   "観測日", "距離", "測点数", "比高", "平均温度", "前温度", "往路復路", "GroupCount"},
                                  rows);
    }

    // Sections → records → levelling grid → computation → levelling save.
    bool level(const Layout& L, Gathered& out) {
        using namespace fieldbook;
        using ravo::test::took;
        store(L);
        TextGrid records;
        const BuildResult built = buildTextGrid(job_, records);
        if (!built.outcome) return fail(out, "height-difference records", "not built");
        Messages notices;
        if (!took(FcTextSave(job_, records, pf_.path("A/Ravotext.txt")), notices))
            return fail(out, "height-difference save", first(notices));
        if (L.coef != 0 || L.constant != 0) {
            ravo::test::ProgramFolder::insertRows(job_.dbPath, "ComShiyouHyoushakuMeiMst",
                                                  {"JobId", "使用標尺名_分類番号", "膨張係数", "膨張定数"},
                                                  {{"A", "7", std::to_string(L.coef), std::to_string(L.constant)}});
            dao::Database db = open();
            db.Execute("UPDATE EditTextData SET 使用標尺 = '7'");
            db.Close();
        }
        LevelContext lc;
        lc.kind = L.kind;
        lc.tokyu = tokyu(L);
        lc.formats = levelFormatsFor(lc.tokyu);
        LevelGrid grid;
        {
            dao::Database db = open();
            Messages m;
            const bool ok = L.kind == "1" ? took(FcSuijyun4AvrgFix(db, job_, kProject, lc, grid), m)
                                          : took(FcSuijyuntenOpen(db, job_, kProject, lc, grid), m);
            db.Close();
            if (!ok) return fail(out, "levelling load", first(m));
        }
        for (const TypedHeight& t : L.typed) {
            int row = 0;
            // The benchmark's first row in its route; its route's last benchmark: its last row
            // (a long pair's benchmark reached twice ending the route: its route end row).
            bool endsRoute = false;
            for (const Route& r : L.routes)
                if (r.route == t.route && !r.legs.empty()) endsRoute = r.legs.back().to == t.bench;
            for (int r = 1; r < grid.Rows() && (row == 0 || endsRoute); r += 2)
                if (grid.cell(r, lcRosen) == t.route && grid.cell(r, lcBench) == t.bench) row = r;
            if (row == 0) return fail(out, "typed height", "no row of " + t.route + " " + t.bench);
            std::string shown;
            Messages m;
            if (!took(FcSeiSetHeight(grid, row, heightText(L, t.height), lc.tokyu, shown), m))
                return fail(out, "typed height", first(m));
        }
        {
            Messages m;
            const bool ok = L.kind == "1" ? took(FcCalculateDataKbn1(grid, lc), m) : took(FcCalculate(grid, lc), m);
            if (!ok) return fail(out, "levelling computation", first(m));
        }
        Messages m;
        if (!took(FcSuijyunSaveAll(job_, kProject, L.kind + ":", grid, lc), m))
            return fail(out, "levelling save", first(m));
        out.levelled = stored();
        // The office opens the levelling again, computes and saves: its results stay as they were.
        if (!reopenChecks) return true;
        out.reopened = reopenAndSave(L);
        // The same results as a job saved before the record of where each height comes from was
        // kept holds them (標高区分 Null): opened, computed and saved, every height stays, and no
        // save is refused. (The record is put back afterwards, so that the readers below read the
        // results as this save meant them.)
        out.reopenedUnrecorded = reopenUnrecordedAndSave(L);
        return true;
    }

    // Every stored row of KansokuSeikaData, each column by its name, kind and text as stored, in
    // the order of the rows' keys.
    // `withSource` false leaves the record of where each height comes from (標高区分) out.
    std::vector<std::pair<std::string, std::string>> storedBytes(bool withSource = true) {
        dao::Database db = open();
        dao::Recordset rs = db.OpenRecordset(
            "SELECT * FROM KansokuSeikaData ORDER BY JobId,事業番号,DataKubun,路線番号,SaveOrder", dao::dbOpenSnapshot);
        std::vector<std::pair<std::string, std::string>> rows;
        while (!rs.IsEOF()) {
            std::string row, key;
            for (int i = 0; i < rs.Fields().Count(); ++i) {
                const vb::Variant v = rs.Fields(i).Value();
                const std::string name = rs.Fields(i).Name();
                const std::string text = v.isNull() ? std::string("Null") : vb::CStr(v);
                if (!withSource && name == "標高区分") continue;
                row += name + "(" + std::to_string(static_cast<int>(v.type())) + ")=" + text + " ";
                if (name == "路線番号" || name == "標石番号") key += text + " ";
            }
            rows.emplace_back(key, row);
            rs.MoveNext();
        }
        rs.Close();
        db.Close();
        return rows;
    }

    // The levelling opened again from its saved results, computed and saved: the first stored
    // row that moved (none when every row is as it was, byte for byte; without the record of
    // where each height comes from when `withSource` is false). `notices` receives what the load
    // and the computation told.
    Moved reopenAndSave(const Layout& L, bool withSource = true, Common::Messages* notices = nullptr) {
        using namespace fieldbook;
        using ravo::test::took;
        const auto before = storedBytes(withSource);
        LevelContext lc;
        lc.kind = L.kind;
        lc.tokyu = tokyu(L);
        lc.formats = levelFormatsFor(lc.tokyu);
        LevelGrid grid;
        Messages m;
        {
            dao::Database db = open();
            const bool ok = L.kind == "1" ? took(FcSuijyun4AvrgFix(db, job_, kProject, lc, grid), m)
                                          : took(FcSuijyuntenOpen(db, job_, kProject, lc, grid), m);
            db.Close();
            if (!ok) return {"not opened again: " + first(m)};
        }
        Messages c;
        const bool computed = L.kind == "1" ? took(FcCalculateDataKbn1(grid, lc), c) : took(FcCalculate(grid, lc), c);
        m.insert(m.end(), c.begin(), c.end());
        if (notices) *notices = m;
        if (!computed) return {"not computed when opened again: " + first(c)};
        Messages saved;
        if (!took(FcSuijyunSaveAll(job_, kProject, L.kind + ":", grid, lc), saved))
            return {"not saved when opened again: " + (saved.empty() ? std::string("(no message)") : saved.back().text)};
        const auto after = storedBytes(withSource);
        for (std::size_t i = 0; i < before.size() || i < after.size(); ++i) {
            const std::string b = i < before.size() ? before[i].second : std::string("(none)");
            const std::string a = i < after.size() ? after[i].second : std::string("(none)");
            if (a == b) continue;
            const std::string key = i < before.size() ? before[i].first : after[i].first;
            const std::size_t space = key.find(' ');
            return {"stored row moved", key.substr(0, space), key.substr(space + 1, key.size() - space - 2), b, a};
        }
        return {};
    }

    // The saved results with the record of where each height comes from cleared (標高区分 Null, as
    // a job saved by the previous release holds them), opened again, computed and saved: the
    // first stored row that moved, every column but the record compared byte for byte. The
    // results as this build saved them are put back afterwards. `notices`: what the load and the
    // computation told.
    Moved reopenUnrecordedAndSave(const Layout& L, Common::Messages* notices = nullptr) {
        std::vector<std::string> names;
        std::vector<dao::Params> kept;
        {
            dao::Database db = open();
            dao::Recordset rs = db.OpenRecordset("SELECT * FROM KansokuSeikaData", dao::dbOpenSnapshot);
            for (int i = 0; i < rs.Fields().Count(); ++i) names.push_back(rs.Fields(i).Name());
            for (; !rs.IsEOF(); rs.MoveNext()) {
                dao::Params row;
                for (int i = 0; i < rs.Fields().Count(); ++i) row.push_back(rs.Fields(i).Value());
                kept.push_back(std::move(row));
            }
            rs.Close();
            db.Execute("UPDATE KansokuSeikaData SET 標高区分 = NULL");
            db.Close();
        }
        Moved moved = reopenAndSave(L, false, notices);
        // A route's last row this build recorded as carried (the next route's start holding the
        // height typed there) is not recorded as a second given height: typed anew on that start,
        // the save would refuse it.
        if (moved.what.empty()) moved = endRecordedGiven(names, kept);
        std::string insert = "INSERT INTO KansokuSeikaData (", values;
        for (std::size_t i = 0; i < names.size(); ++i) {
            insert += (i ? "," : "") + names[i];
            values += i ? ",?" : "?";
        }
        insert += ") VALUES (" + values + ")";
        dao::Database db = open();
        db.Execute("DELETE FROM KansokuSeikaData");
        for (const dao::Params& row : kept) db.Execute(insert, row);
        db.Close();
        return moved;
    }

    // The first route end ("-1") that `kept` (the rows as this build saved them, columns `names`)
    // records as carried and the stored rows record as given now.
    Moved endRecordedGiven(const std::vector<std::string>& names, const std::vector<dao::Params>& kept) {
        const auto col = [&](const char* n) {
            for (std::size_t i = 0; i < names.size(); ++i)
                if (names[i] == n) return i;
            return names.size();
        };
        const auto text = [](const vb::Variant& v) { return v.isNull() ? std::string() : vb::CStr(v); };
        dao::Database db = open();
        for (const dao::Params& row : kept) {
            if (vb::Trim(text(row[col("RosenEndDataFlg")])) != "-1" || text(row[col("標高区分")]) != "2") continue;
            dao::Recordset rs = db.OpenRecordset(
                "SELECT 標高区分 FROM KansokuSeikaData WHERE 路線番号 = ? AND SaveOrder = ? AND DataKubun = ?",
                dao::dbOpenSnapshot, row[col("路線番号")], row[col("SaveOrder")], row[col("DataKubun")]);
            const std::string now = rs.IsEOF() ? std::string() : text(rs.Fields(0).Value());
            rs.Close();
            if (now == "1") {
                db.Close();
                return {"route end recorded carried, recorded given after the save", text(row[col("路線番号")]),
                        text(row[col("標石番号")]), "標高区分=2", "標高区分=1"};
            }
        }
        db.Close();
        return {};
    }

    std::vector<StoredRow> stored() {
        dao::Database db = open();
        dao::Recordset rs = db.OpenRecordset(
            "SELECT 路線番号,標石番号,観測年月日,中数,標高,RosenEndDataFlg,距離,前回標高,変動量,SaveOrder "
            "FROM KansokuSeikaData ORDER BY 路線番号,SaveOrder",
            dao::dbOpenSnapshot);
        std::vector<StoredRow> rows;
        auto text = [&](int f) {
            const vb::Variant v = rs.Fields(f).Value();
            return v.isNull() ? std::string() : vb::CStr(v);
        };
        while (!rs.IsEOF()) {
            rows.push_back({text(0), text(1), text(2), text(3), text(4), text(5), text(6), text(7), text(8),
                            std::stol(text(9))});
            rs.MoveNext();
        }
        rs.Close();
        db.Close();
        return rows;
    }

    // Every reader after the levelling's save, in the order an office day reaches them: the
    // variation editor and book, the correction loads and sets, the books from results, the
    // results file and tables, the preliminary reports.
    void everyReader(const Layout& L, const Model& M, Gathered& out) {
        variation(L, M, out);
        variationBook(L, out);
        corrections(L, M, out);
        resultsBook(L, out);
        resultsFile(L, out);
        resultsTable(L, M, out);
        preliminary(L, out);
    }

    // The variation editor: its lines, then the previous survey entered (or not) and saved.
    void variation(const Layout& L, const Model& M, Gathered& out) {
        using namespace fieldbook;
        using ravo::test::took;
        VarContext ctx = variationContext(tokyu(L), L.kind);
        VarGrid grid;
        {
            Messages m;
            if (!took(openVariation(job_, kProject, ctx, grid), m)) {
                fail(out, "variation editor load", first(m));
                return;
            }
        }
        std::map<std::string, Reading> byRoute;
        std::vector<std::string> order;
        for (int r = 1; r + 1 <= grid.Rows() && !grid.cell(r, vcBench).empty(); r += 2) {
            const std::string route = grid.cell(r, vcRosen);
            if (!byRoute.count(route)) {
                byRoute[route] = Reading{"variation editor", route, {}, {}};
                order.push_back(route);
            }
            Reading& rd = byRoute[route];
            rd.lines.push_back({route, grid.cell(r, vcBench), grid.cell(r, vcHeight), false});
            // A "-3" group's mean stands in the unobserved interval row below its backward benchmark.
            if (r + 1 < grid.Rows() && grid.cell(r, vcDate).empty() && !grid.cell(r + 1, vcHeight).empty())
                rd.lines.push_back({route, grid.cell(r, vcBench), grid.cell(r + 1, vcHeight), true});
        }
        for (const std::string& r : order) out.readings.push_back(byRoute[r]);

        if (L.previous == Previous::Equal || L.previous == Previous::NewPoints) {
            // The previous survey equal to this one: each row's previous height is the height
            // the row shows by the model, its previous mean the interval's mean by the model.
            // Without the new points: theirs blank, the mean before one reaching the benchmark
            // after it (the means of the sections in between added).
            dao::Database db = open();
            const std::vector<StoredRow>& rows = out.levelled;
            const auto isNew = [&](std::size_t i) { return L.newPoints.count(rows[i].bench) > 0; };
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const RouteModel* rm = routeOf(M, rows[i].route);
                if (!rm) continue;
                if (isNew(i)) {
                    db.Execute("UPDATE KansokuSeikaData SET 前回標高 = NULL, 前回観測日 = NULL, 前回中数 = NULL WHERE "
                               "路線番号 = ? AND SaveOrder = ?",
                               dao::Params{vb::Variant(rows[i].route), vb::Variant(static_cast<std::int32_t>(rows[i].order))});
                    continue;
                }
                const Units h = enteredPrevious(*rm, rows, i);
                vb::Variant mean = vb::Variant::null();
                if (!rows[i].date.empty() && i + 1 < rows.size() && rows[i + 1].route == rows[i].route) {
                    Units sum = 0;
                    bool all = true;
                    for (std::size_t j = i; all && j + 1 < rows.size() && rows[j + 1].route == rows[i].route; ++j) {
                        const int k = legIndex(L, rows[i].route, rows[j].bench, rows[j + 1].bench);
                        if (k < 0) all = false;
                        else sum += rm->means[static_cast<std::size_t>(k)];
                        if (!isNew(j + 1)) break;
                    }
                    if (all) mean = vb::Variant(heightText(L, sum));
                }
                db.Execute("UPDATE KansokuSeikaData SET 前回標高 = ?, 前回観測日 = ?, 前回中数 = ? WHERE 路線番号 = ? "
                           "AND SaveOrder = ?",
                           dao::Params{vb::Variant(heightText(L, h)), vb::Variant("2016/10/01"), mean,
                                       vb::Variant(rows[i].route), vb::Variant(static_cast<std::int32_t>(rows[i].order))});
            }
            db.Close();
            grid = VarGrid();
            ctx = variationContext(tokyu(L), L.kind);
            Messages m;
            if (!took(openVariation(job_, kProject, ctx, grid), m)) {
                fail(out, "variation editor reload", first(m));
                return;
            }
        }
        Messages m;
        if (!took(Fnc_HendoSave(job_, kProject, L.kind + ":", grid, ctx), m)) {
            fail(out, "variation save", first(m));
            return;
        }
        out.variationSaved = stored();
    }

    // The correction program: per route in order, the orthometric set loaded (from the route
    // before it) and saved; the ellipse and single-route loads.
    void corrections(const Layout& L, const Model& M, Gathered& out) {
        namespace cc = corr::core;
        const cc::Formats f(static_cast<std::int16_t>(tokyu(L)));
        std::string previous;
        dao::Database db = open();
        std::set<std::string> loaded;  // the sets loaded (data kind "1": a group of route numbers)
        for (const Route& r : L.routes) {
            const cc::SetKey key{"A", kProject, r.route, L.kind};
            // A set of data kind "1" holds every route number of its group: loaded once, its
            // lines read by their route numbers.
            const bool again = !loaded.insert(L.kind == "1" ? r.route.substr(2, 4) : r.route).second;
            const bool oneRoute = groupSize(L, r.route) == 1;
            if (again) {
                storedSet(r, out, db);
                continue;
            }
            try {
                vb::TextGrid g;
                cc::SetEdges edges;  // as the screen keeps them
                cc::ortho::initGrid(g);
                cc::ortho::load(db, key, previous, f, g, &edges);
                for (Reading& rd : linesByRoute(L, "orthometric load", r.route, g, cc::ortho::BM, cc::ortho::HEIGHT,
                                                cc::ortho::ROUTE)) {
                    rd.givenRestarts = true;
                    out.readings.push_back(rd);
                }
                // Its height column is the observed stage; the corrected heights go to the
                // result column, saved below and read back as the set stored.
                if (&r == &L.routes.front() && L.typedOrthometric() != 0 && g.Rows() > 2) {
                    g.set(2, cc::ortho::CORR, std::to_string(L.orthometric));
                    cc::ortho::recompute(g, 2, f, &edges);
                }
                cc::ortho::save(db, key, g);
                previous = r.route;
            } catch (const std::exception& e) {
                fail(out, "orthometric load of " + r.route, e.what());
            }
            storedSet(r, out, db);
            try {
                vb::TextGrid g1, g2;
                cc::SetEdges edges;
                cc::ellipse::initGrids(g1, g2);
                cc::ellipse::load(db, key, f, g1, &edges);
                for (Reading& rd : linesByRoute(L, "ellipse load", r.route, g1, cc::ellipse::BM, cc::ellipse::HEIGHT,
                                                cc::ellipse::ROUTE)) {
                    rd.givenRestarts = true;
                    out.readings.push_back(rd);
                }
                cc::ellipse::save(db, key, g1, g2);
                // One section from the route's first benchmark to its last, on a copy.
                if (const RouteModel* rm = routeOf(M, r.route); rm && !r.legs.empty() && oneRoute) {
                    vb::TextGrid s1 = g1, s2 = g2;
                    EllipseShares es;
                    es.route = r.route;
                    const auto res = cc::ellipse::computeSection(
                        s1, s2, {r.legs.front().from, rm->last, "30", "0", "40", "0", ""}, f, &edges);
                    es.computed = res.has_value();
                    if (res) {
                        es.E = res->E;
                        for (int i = 1; i < s1.Rows(); ++i)
                            if (!s1.at(i, cc::ellipse::BM).empty())
                                es.corrections.push_back({r.route, s1.at(i, cc::ellipse::BM), s1.at(i, cc::ellipse::CORR), false});
                    }
                    out.ellipses.push_back(es);
                }
            } catch (const std::exception& e) {
                fail(out, "ellipse load of " + r.route, e.what());
            }
            try {
                vb::TextGrid g;
                cc::tanrosen::Lists lists;
                cc::tanrosen::initGrid(g);
                cc::tanrosen::load(db, key, f, g, lists);
                for (Reading& rd : linesByRoute(L, "single-route closure load", r.route, g, cc::tanrosen::BM,
                                                cc::tanrosen::HEIGHT, cc::tanrosen::ROUTE))
                    out.readings.push_back(rd);
                // The closure of a set of one route (a group of several route numbers closes
                // over them all).
                if (oneRoute) closure(L, M, r, f, g, lists.edges, out);
            } catch (const std::exception& e) {
                fail(out, "single-route load of " + r.route, e.what());
            }
        }
        db.Close();
    }

    // The route numbers of the layout in the set of `route` (data kind "1": those agreeing in
    // characters 3 to 6).
    static int groupSize(const Layout& L, const std::string& route) {
        int n = 0;
        for (const Route& r : L.routes)
            n += L.kind == "1" ? r.route.substr(2, 4) == route.substr(2, 4) : r.route == route;
        return n;
    }

    // A set's grid read as each route number's lines (the grid's route column; a line without
    // one belongs to the route before it).
    static std::vector<Reading> linesByRoute(const Layout& L, const std::string& reader, const std::string& route,
                                             const vb::TextGrid& g, int bm, int height, int routeCol) {
        std::vector<Reading> out;
        for (int r = 1; r < g.Rows(); ++r) {
            if (g.at(r, bm).empty()) continue;
            std::string name = vb::Trim(g.at(r, routeCol));
            std::string model = out.empty() ? route : out.back().route;
            for (const Route& lr : L.routes)
                if (!name.empty() && vb::Trim(lr.route) == name) model = lr.route;
            if (out.empty() || out.back().route != model) out.push_back(Reading{reader, model, {}, {}});
            out.back().lines.push_back({model, g.at(r, bm), g.at(r, height), false});
        }
        return out;
    }

    // The orthometric set of route r as stored.
    static void storedSet(const Route& r, Gathered& out, dao::Database& db) {
            {
                Reading rd{"orthometric set stored (KansokuSeikaDataSeihyou)", r.route, {}, {}, true, true};
                dao::Recordset rs = db.OpenRecordset(
                    "SELECT 水準点番号, 標高 FROM KansokuSeikaDataSeihyou WHERE 路線番号 = ? ORDER BY SaveOrder",
                    dao::dbOpenSnapshot, dao::Params{vb::Variant(r.route)});
                auto text = [&](int c) {
                    const vb::Variant v = rs.Fields(c).Value();
                    return v.isNull() ? std::string() : vb::CStr(v);
                };
                while (!rs.IsEOF()) {
                    rd.lines.push_back({r.route, text(0), text(1), false});
                    rs.MoveNext();
                }
                rs.Close();
                out.readings.push_back(rd);
            }
    }

    // The closure of route r: its last benchmark known 12 units of the grade above the model.
    void closure(const Layout& L, const Model& M, const Route& r, const corr::core::Formats& f, vb::TextGrid& g,
                 const corr::core::SetEdges& edges, Gathered& out) {
        namespace tr = corr::core::tanrosen;
        const RouteModel* rm = routeOf(M, r.route);
        if (!rm || r.legs.empty()) return;
        Closure c;
        c.route = r.route;
        int endLine = 0;
        for (int i = 1; i < g.Rows(); ++i)
            if (g.at(i, tr::BM) == rm->last && g.at(i, tr::FLAG) == "-1") endLine = i;
        c.endLine = endLine != 0;
        if (endLine != 0) {
            c.known = heightText(L, rm->endShown + 12 * L.unit());
            g.set(endLine, tr::RESULT, c.known);
            const std::vector<std::string> known{r.legs.front().from, rm->last};
            const std::string missing = tr::knownWithoutHeight(g, L.kind, known);
            if (missing.empty()) {
                tr::compute(g, L.kind, known, f, &edges);
                for (int i = 1; i < g.Rows(); ++i)
                    if (!g.at(i, tr::BM).empty()) {
                        c.corrections.push_back({r.route, g.at(i, tr::BM), g.at(i, tr::CORR), g.at(i, tr::FLAG) == "-2"});
                        c.results.push_back({r.route, g.at(i, tr::BM), g.at(i, tr::RESULT), g.at(i, tr::FLAG) == "-2"});
                    }
            } else {
                const bool pairEnd = rm->pairOf.count(missing) && rm->pairs[rm->pairOf.at(missing)].isLong;
                fail(out, std::string("single-route closure") +
                              (pairEnd ? " (a long pair's benchmark reached twice ending the route)"
                                       : missing == r.legs.front().from ? " (the route's first benchmark)" : ""),
                     r.route + ": the known point " + missing + " has no height, " + c.known +
                         " typed on its end line");
            }
        }
        out.closures.push_back(c);
    }

    // The variation calculation book of all routes, built from the results.
    void variationBook(const Layout& L, Gathered& out) {
        using ravo::test::took;
        fieldbook::Job job = job_;
        job.tokyu = L.grade;
        std::vector<std::string> items;
        for (const Route& r : L.routes) items.push_back(trend::routeItem(kProject, r.route));
        vb::TextGrid g = trend::HKsnbSetFcInitToGrid1();
        trend::HksnbPeriods periods;
        dao::Database db = open();
        Common::Message m;
        const bool ok = took(trend::HKsnbGetDbGrid1FromKansokuData(db, job, items, g, periods), m);
        db.Close();
        if (!ok) {
            fail(out, "variation book", m.text);
            return;
        }
        Reading* rd = nullptr;
        for (int i = 1; i < g.Rows(); i += 2) {
            if (g.at(i, trend::kcBench).empty()) continue;
            const std::string route = vb::Trim(g.at(i, trend::kcRosen));
            if (!route.empty() || !rd) {
                out.readings.push_back(Reading{"variation book (RAVOTREND)", route, {}, {}});
                rd = &out.readings.back();
            }
            rd->lines.push_back({rd->route, g.at(i, trend::kcBench), g.at(i, trend::kcNew), false});
            out.bookVariations.push_back({rd->route, g.at(i, trend::kcBench), g.at(i, trend::kcHendo), false});
        }
    }

    // RAVOCORR's variation calculation book from results of all routes (data kind 0), after
    // the correction sets were saved: on the orthometric basis each benchmark row's height
    // (the observed walk) and result (the saved set's); on the ellipse basis its height (the
    // saved ellipse set's).
    void resultsBook(const Layout& L, Gathered& out) {
        if (L.kind != "0") return;
        namespace hk = corr::core::hksb;
        std::vector<std::string> items;
        for (const Route& r : L.routes) items.push_back(hk::routeItem(kProject, r.route));
        for (const bool orthometric : {true, false}) {
            vb::TextGrid g;
            hk::initGrid(g, orthometric);
            hk::Period period;
            dao::Database db = open();
            try {
                hk::build(db, "A", orthometric, static_cast<std::int16_t>(L.grade), items, g, period);
            } catch (const std::exception& e) {
                db.Close();
                fail(out, "variation calculation book from results", e.what());
                return;
            }
            db.Close();
            const std::string basis = orthometric ? "orthometric" : "ellipse";
            std::vector<std::pair<int, Reading>> columns;
            if (orthometric) {
                columns.push_back({hk::HEIGHT, Reading{"book from results (" + basis + ", heights)", "", {}, {}}});
                columns.push_back(
                    {hk::RESULT, Reading{"book from results (" + basis + ", results)", "", {}, {}, true, true}});
            } else {
                columns.push_back({hk::HEIGHT, Reading{"book from results (" + basis + ", heights)", "", {}, {}, false, true}});
            }
            for (auto& [col, proto] : columns) {
                Reading* rd = nullptr;
                for (int i = 1; i < g.Rows(); i += 2) {
                    if (g.at(i, hk::BM).empty()) continue;
                    const std::string route = vb::Trim(g.at(i, hk::ROUTE));
                    if (!route.empty() || !rd) {
                        std::string model;
                        for (const Route& r : L.routes)
                            if (vb::Trim(r.route) == route) model = r.route;
                        out.readings.push_back(proto);
                        rd = &out.readings.back();
                        rd->route = model;
                    }
                    rd->lines.push_back({rd->route, g.at(i, hk::BM), g.at(i, col), false});
                }
            }
        }
    }

    // The ellipse results table's work rows (after the ellipse sets were saved): each row's
    // benchmark and height; a set-closing row ("FBSET") is its set's mean line.
    void resultsTable(const Layout& L, const Model& M, Gathered& out) {
        modelOfRows_ = M;
        namespace rc = reports::core;
        const std::optional<rc::SeikahyouRows> built =
            seikahyouRows(rc::SeikahyouKind::Daen, L, out, "results table rows");
        if (!built) return;
        const rc::SeikahyouRows& rows = *built;
        Reading* rd = nullptr;
        auto text = [](const vb::Variant& v) { return v.isNull() ? std::string() : vb::CStr(v); };
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string model = layoutRoute(L, text(rows.cell(i, rc::w路線番号)));
            if (!rd || rd->route != model) {
                out.readings.push_back(Reading{"results table rows (ellipse)", model, {}, {}, false, true});
                rd = &out.readings.back();
            }
            std::string bench = text(rows.cell(i, rc::wCol100));
            const bool set = vb::Trim(text(rows.cell(i, rc::wCol201))) == "FBSET";
            if (bench.empty() && !set) continue;
            // A set-closing row stands for the long pair's benchmark reached from nB.
            if (bench.empty() && !rd->lines.empty())
                if (const RouteModel* rm = routeOf(modelOfRows_, model))
                    if (auto at = rm->pairOf.find(rd->lines.back().bench); at != rm->pairOf.end())
                        bench = rm->pairs[at->second].t;
            rd->lines.push_back({model, bench, text(rows.cell(i, rc::wCol108)), false});
        }
    }

    // The results tables' work rows of `kind` for the job's project, none where building them
    // failed (the failure noted in `out` under `what`).
    std::optional<reports::core::SeikahyouRows> seikahyouRows(reports::core::SeikahyouKind kind, const Layout& L,
                                                              Gathered& out, const std::string& what) {
        namespace rc = reports::core;
        rc::SeikahyouRequest rq;
        rq.kind = kind;
        rq.jobId = "A";
        rq.tokyu = L.grade;
        rq.projectText = kProject;
        dao::Database db = open();
        std::string firstKind;
        std::optional<rc::SeikahyouRows> rows;
        try {
            rows = rc::buildSeikahyouRows(db, rq, firstKind);
        } catch (const std::exception& e) {
            fail(out, what, e.what());
        }
        db.Close();
        return rows;
    }

    // The results file of a correction kind: each benchmark record's height, of the orthometric
    // kind ("1") the corrected height with each route's P07 distance, of the ellipse kind ("2",
    // from the saved ellipse sets) the P06 height (its result stays blank while no ellipse
    // correction was computed; its heights start again at given inner heights like the sets).
    void resultsFile(const Layout& L, Gathered& out, const std::string& kind = "1") {
        const bool ortho = kind == "1";
        dao::Database db = open();
        std::vector<std::string> lines;
        try {
            lines = resultsfile::core::buildLines(db, {"A", kProject, kind, L.grade, L.corrected()});
        } catch (const std::exception& e) {
            db.Close();
            fail(out, ortho ? "results file" : "results file (ellipse)", e.what());
            return;
        }
        db.Close();
        const std::size_t height = ortho ? 5 : 2;
        Reading* rd = nullptr;
        for (const std::string& line : lines) {
            const std::vector<std::string> fields = recordFields(line);
            if (fields[0] == "P01" && fields.size() > 1) {
                // The record names the route as stored, without its padding.
                out.readings.push_back(Reading{ortho ? "results file (RAVOFILE, orthometric)"
                                                     : "results file (RAVOFILE, ellipse, heights)",
                                               layoutRoute(L, fields[1]), {}, {}, ortho, true});
                rd = &out.readings.back();
            } else if (fields[0] == "P06" && rd && fields.size() > height) {
                rd->lines.push_back({rd->route, fields[1], fields[height], false});
            } else if (ortho && fields[0] == "P07" && rd && fields.size() > 1) {
                out.fileDistances.push_back({rd->route, fields[1]});
            }
        }
    }

    // The preliminary report of each route, loaded over the whole route, and again from a
    // benchmark inside the route (one chosen by the layout's seed) to its end: that report's
    // first line stands where the route stands at its benchmark (a benchmark observed twice:
    // its mean, where the route goes on from it), and its cumulative distances are the
    // route's from its first benchmark, each held against the model here.
    void preliminary(const Layout& L, Gathered& out) {
        using ravo::test::took;
        dao::Database db = open();
        const Model M = modelOf(L);
        for (const Route& r : L.routes) {
            long firstOrder = 0, lastOrder = 0;
            for (const StoredRow& s : out.levelled)
                if (s.route == r.route) {
                    if (firstOrder == 0) firstOrder = s.order;
                    lastOrder = s.order;
                }
            const auto load = [&](long from, long to, const std::string& reader, Reading& rd) {
                trend::PrSelection sel{L.kind + ":", kProject, r.route, from, to};
                trend::PrState st;
                st.tokyu = tokyu(L);
                st.useTemperature = L.temperatures;
                trend::PrGrid grid;
                Common::Message m;
                if (!took(trend::loadNewReport(db, job_, sel, st, grid), m)) {
                    fail(out, reader + " load of " + r.route + " from SaveOrder " + std::to_string(from), m.text);
                    return false;
                }
                rd = Reading{reader, r.route, {}, {}};
                for (int row = 1; row < grid.Rows(); row += 2) {
                    if (grid.cell(row, trend::pcBench).empty()) continue;
                    rd.lines.push_back({r.route, grid.cell(row, trend::pcBench), grid.cell(row, trend::pcChusu), false});
                    rd.cumulative.push_back(grid.cell(row, trend::pcRuikei));
                }
                return true;
            };
            Reading whole;
            if (!load(firstOrder, lastOrder, "preliminary report", whole)) continue;
            out.readings.push_back(whole);
            // The one-way report reckons no start inside its route: each row shows its own
            // stored height.
            if (lastOrder <= firstOrder || L.kind == "3") continue;
            std::mt19937_64 pick(L.seed * 1000003ULL + std::hash<std::string>{}(r.route));
            const long from = std::uniform_int_distribution<long>(firstOrder + 1, lastOrder)(pick);
            Reading inside;
            if (!load(from, lastOrder, "preliminary report from a benchmark inside the route", inside)) continue;
            // The route's start distance, as the report from its first benchmark shows it.
            const std::string routeStart = whole.cumulative.empty() ? std::string() : whole.cumulative.front();
            const RouteModel* rm = routeOf(M, r.route);
            if (rm && !vb::Trim(routeStart).empty())
                insideDistances(L, *rm, r, from, std::lround(std::stod(routeStart)), inside, out);
            // Its heights are held by the comparison like every reader's; its distances here.
            inside.cumulative.clear();
            out.readings.push_back(inside);
            // And a report from the route's first benchmark stopping inside it: the last line is
            // no route end, its benchmark where the route passes it.
            if (lastOrder - firstOrder < 2) continue;
            const long to = std::uniform_int_distribution<long>(firstOrder + 1, lastOrder - 1)(pick);
            Reading stopping;
            if (!load(firstOrder, to, "preliminary report stopping inside the route", stopping)) continue;
            stopping.cumulative.clear();
            // A pair the report stops inside shows its legs' estimates alone (its mean lies beyond
            // the report): its lines are not the benchmark's one height.
            if (rm) {
                std::map<std::size_t, int> inWhole, inStopping;
                for (const Line& l : whole.lines)
                    if (auto p = rm->pairOf.find(l.bench); p != rm->pairOf.end()) ++inWhole[p->second];
                for (const Line& l : stopping.lines)
                    if (auto p = rm->pairOf.find(l.bench); p != rm->pairOf.end()) ++inStopping[p->second];
                std::vector<Line> kept;
                for (const Line& l : stopping.lines) {
                    const auto p = rm->pairOf.find(l.bench);
                    if (p == rm->pairOf.end() || inStopping[p->second] == inWhole[p->second]) kept.push_back(l);
                }
                stopping.lines = std::move(kept);
            }
            out.readings.push_back(stopping);
        }
        db.Close();
    }

    // The cumulative distances of a report started at SaveOrder `from`, from the route's
    // start distance: each benchmark the route reaches once, by a leg that is no pair's, at
    // the model's distance to it.
    void insideDistances(const Layout& L, const RouteModel& rm, const Route& r, long from, long routeStart,
                         const Reading& rd, Gathered& out) {
        for (std::size_t i = 0; i < rd.lines.size(); ++i) {
            const std::string& b = rd.lines[i].bench;
            if (vb::Trim(rd.cumulative[i]).empty() || rm.pairOf.count(b)) continue;
            int seen = 0, k = -1;
            for (const Line& l : rd.lines) seen += l.bench == b;
            for (std::size_t j = 0; j < r.legs.size(); ++j)
                if (r.legs[j].to == b) k = static_cast<int>(j);
            if (seen != 1 || k < 0) continue;
            const long got = std::lround(std::stod(rd.cumulative[i])) - routeStart;
            const long want = rm.cumulative[static_cast<std::size_t>(k)];
            if (got != want) {
                fail(out, rd.reader,
                     "累計 of " + r.route + " at " + b + " (line " + std::to_string(i + 1) + ", report from SaveOrder " +
                         std::to_string(from) + ", seed " + std::to_string(L.seed) + "): model " +
                         std::to_string(want) + " from the route's start, shown " + std::to_string(got));
                return;
            }
        }
    }

    static const RouteModel* routeOf(const Model& M, const std::string& route) {
        for (const RouteModel& rm : M.routes)
            if (rm.route == route) return &rm;
        return nullptr;
    }
    static int legIndex(const Layout& L, const std::string& route, const std::string& from, const std::string& to) {
        for (const Route& r : L.routes)
            if (r.route == route)
                for (std::size_t k = 0; k < r.legs.size(); ++k)
                    if (r.legs[k].from == from && r.legs[k].to == to) return static_cast<int>(k);
        return -1;
    }
    // The height stored row i shows by the model (a pair's leg row: its own estimate): the
    // previous survey equal to this one gives each row this height.
    // The previous height entered for stored row i: the height it shows, but on a route's end
    // row (not a pair's leg) where the route ends, a known height given for it included (the
    // previous survey's known height there, which a route going on from it starts at).
    static Units enteredPrevious(const RouteModel& rm, const std::vector<StoredRow>& rows, std::size_t i) {
        const bool endRow = (i + 1 == rows.size() || rows[i + 1].route != rows[i].route) && rows[i].bench == rm.last;
        if (endRow && !rm.pairOf.count(rm.last)) return rm.end;
        if (endRow && rm.pairs[rm.pairOf.at(rm.last)].isLong && i > 0 && rows[i - 1].bench == rm.last) return rm.end;
        return previousHeight(rm, rows, i);
    }
    static Units previousHeight(const RouteModel& rm, const std::vector<StoredRow>& rows, std::size_t i) {
        const std::string before = i > 0 && rows[i - 1].route == rows[i].route ? rows[i - 1].bench : std::string();
        return lineHeight(rm, rows[i].bench, before);
    }

private:
    Model modelOfRows_;
    const fieldbook::Job& job_;
    ravo::test::ProgramFolder& pf_;

    static std::string first(const Common::Messages& m) { return m.empty() ? std::string("(no message)") : m.front().text; }
    static bool fail(Gathered& out, const std::string& step, const std::string& why) {
        out.problems.push_back(step + ": " + why);
        return false;
    }
    static Reading linesOf(const std::string& reader, const std::string& route, const vb::TextGrid& g, int bm,
                           int height) {
        Reading rd{reader, route, {}, {}};
        for (int r = 1; r < g.Rows(); ++r)
            if (!g.at(r, bm).empty()) rd.lines.push_back({route, g.at(r, bm), g.at(r, height), false});
        return rd;
    }
};

// Every layout and what each reader showed, for reading a finding.
inline std::string dumpText(const Layout& L, const Gathered& g) {
    std::string s = L.describe() + "\n";
    for (const StoredRow& r : g.levelled)
        s += "  stored " + r.route + " " + std::to_string(r.order) + " " + r.bench + " date=" + r.date + " mean=" +
             r.mean + " height=" + r.height + " end=" + r.end + " dist=" + r.dist + "\n";
    for (const Reading& rd : g.readings) {
        s += "  " + rd.reader + " " + rd.route + ":";
        for (std::size_t i = 0; i < rd.lines.size(); ++i)
            s += " " + rd.lines[i].bench + (rd.lines[i].mean ? "(mean)" : "") + "=" + rd.lines[i].height +
                 (rd.cumulative.empty() ? std::string() : "[" + rd.cumulative[i] + "]");
        s += "\n";
    }
    for (const std::string& pr : g.problems) s += "  problem: " + pr + "\n";
    return s;
}

// A preliminary report's benchmark lines as "bench=mean" pairs, one blank apart.
inline std::string prelimLines(const trend::PrGrid& grid) {
    std::string lines;
    for (int row = 1; row < grid.Rows(); row += 2) {
        if (grid.cell(row, trend::pcBench).empty()) continue;
        lines += (lines.empty() ? "" : " ") + grid.cell(row, trend::pcBench) + "=" + grid.cell(row, trend::pcChusu);
    }
    return lines;
}

// The preliminary report of a route from its `from`-th to its `to`-th benchmark, loaded and
// (`reopened`) saved under number 1 and opened again, as `linesOf` reads its grid; else why it
// was refused. `grade` sets the report's grade and display formats (1 unless given).
template <class LinesOf>
std::string preliminaryReport(dao::Database& db, const fieldbook::Job& job, const std::string& kind,
                              bool temperatures, const std::string& route, long from, long to, bool reopened,
                              LinesOf linesOf, int grade = 1) {
    using ravo::test::took;
    trend::PrSelection sel{kind + ":", kProject, route, from, to};
    trend::PrState st;
    st.tokyu = grade;
    st.formats = trend::prFormatsFor(grade);
    st.useTemperature = temperatures;
    trend::PrGrid grid;
    Common::Message m;
    if (!took(trend::loadNewReport(db, job, sel, st, grid), m)) return "refused: " + m.text;
    if (!reopened) return linesOf(grid);
    st.sokuhouNo = "1";
    if (!took(trend::saveReport(db, job, grid, st), m)) return "not saved: " + m.text;
    trend::PrState back;
    back.tokyu = grade;
    back.formats = trend::prFormatsFor(grade);
    trend::PrGrid again;
    if (!took(trend::reopenReport(db, job, {sel.kindCaption, kProject, route, "1"}, back, again), m))
        return "not reopened: " + m.text;
    return linesOf(again);
}

}  // namespace heights
