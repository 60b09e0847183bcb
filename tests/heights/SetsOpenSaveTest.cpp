// Every correction set of RAVOCORR opened again and saved with no edit keeps its stored rows
// byte for byte: the orthometric set, the ellipse set with its section table, the single-route
// closure set and the variation correction set. Each set is first saved as an office saves it
// (some corrections typed, a typed 0 among them, others never entered; a section or a closure
// computed or not; values and remarks typed as the office types them, blanks at their ends or
// fewer decimals than a computed value), then reopened as its screen reopens it and saved at
// once. Over generated layouts, and on small fixtures (an orthometric set whose corrections were
// never entered; a variation correction whose reference date, correction and remarks were typed
// with blanks at their ends), with the readers of the table (the results file and the printed
// results table) reading the same before and after.

#include "Legs.h"
#include "Pipeline.h"
#include "ShmJob.h"
#include "StoredText.h"

#include "reports/core/Seikahyou.h"
#include "resultsfile/core/ResultsFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace heights {
namespace {

namespace cc = corr::core;

// Every row of a table as stored, each column by its name, kind and text, in the order of the
// rows' keys.
std::vector<std::string> tableBytes(dao::Database& db, const std::string& table) {
    const std::string kind = table == "KansokuSeikaDataTanrosen" ? "Datakubun" : "DataKubun";
    dao::Recordset rs = db.OpenRecordset("SELECT * FROM " + table + " ORDER BY JobId, 事業番号, " + kind +
                                             ", 路線番号, SaveOrder, rowid",
                                         dao::dbOpenSnapshot);
    std::vector<std::string> rows;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        rows.push_back(storedtext::typedRow(rs));
    }
    rs.Close();
    return rows;
}

// The first row that differs between two readings of a table, "" when none does.
std::string firstDifference(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    for (std::size_t i = 0; i < before.size() || i < after.size(); ++i) {
        const std::string b = i < before.size() ? before[i] : std::string("(none)");
        const std::string a = i < after.size() ? after[i] : std::string("(none)");
        if (a != b) return "row " + std::to_string(i + 1) + " of " + std::to_string(before.size()) + "\n  saved:    " + b +
                           "\n  reopened: " + a;
    }
    return {};
}

// The sets of a layout saved as the office saves them, each reopened and saved again at once.
class SetsRun {
public:
    SetsRun(Pipeline& p, const Layout& L) : p_(p), L_(L), rng_(L.seed * 7919ULL + 17), f_(static_cast<std::int16_t>(L.grade)) {}

    // Each failure names the set, the layout and the first row that moved.
    std::vector<std::string> failures;

    void run() {
        dao::Database db = p_.open();
        for (const char* t : {"KansokuSeikaDataHend", "DaenHoseiChiHyouData"}) db.Execute(std::string("DELETE FROM ") + t);
        std::set<std::string> loaded;
        std::string previous;
        for (const Route& r : L_.routes) {
            if (!loaded.insert(L_.kind == "1" ? r.route.substr(2, 4) : r.route).second) continue;
            const cc::SetKey key{"A", kProject, r.route, L_.kind};
            guarded("orthometric", r.route, [&] { orthometric(db, key, previous); });
            previous = r.route;
            guarded("ellipse", r.route, [&] { ellipse(db, key, r); });
            guarded("single-route closure", r.route, [&] { closure(db, key, r); });
            if (L_.kind == "0") guarded("variation correction", r.route, [&] { variation(db, key); });
        }
        db.Close();
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    // Remarks typed into some rows of a grid's remark column, some with blanks at their ends
    // (`edges`: the keys put them there as typed).
    void remarks(vb::TextGrid& g, int column, bool edges = true) {
        for (int r = 1; r < g.Rows(); ++r) {
            const int what = pick(0, 5);
            if (what == 1 || (what == 2 && !edges)) g.set(r, column, "備考 " + std::to_string(r));
            if (what == 2 && edges) g.set(r, column, " 移転 " + std::to_string(r) + " ");
        }
    }

    template <class Step>
    void guarded(const std::string& set, const std::string& route, Step step) {
        try {
            step();
        } catch (const std::exception& e) {
            failures.push_back(set + " set of " + route + " (seed " + std::to_string(L_.seed) + "): " + e.what());
        }
    }

    // The stored rows of `tables` before and after `reopenAndSave`.
    template <class Reopen>
    void check(dao::Database& db, const std::string& set, const std::string& route, const std::vector<std::string>& tables,
               Reopen reopenAndSave) {
        std::vector<std::vector<std::string>> before;
        for (const std::string& t : tables) before.push_back(tableBytes(db, t));
        reopenAndSave();
        for (std::size_t i = 0; i < tables.size(); ++i) {
            const std::string d = firstDifference(before[i], tableBytes(db, tables[i]));
            if (!d.empty())
                failures.push_back(set + " set of " + route + " (seed " + std::to_string(L_.seed) + ", kind " + L_.kind +
                                   ", grade " + std::to_string(L_.grade) + "), " + tables[i] + " " + d);
        }
    }

    void orthometric(dao::Database& db, const cc::SetKey& key, const std::string& previous) {
        namespace o = cc::ortho;
        vb::TextGrid g;
        cc::SetEdges edges;
        o::initGrid(g);
        o::load(db, key, previous, f_, g, &edges);
        // Half the sets have corrections typed: in each interval that takes one, a number, a 0,
        // or nothing (never entered), each computed by Enter.
        if (pick(0, 1) == 1) {
            // Now and then the start height typed over as the office types it (one decimal).
            if (pick(0, 2) == 0 && g.Rows() > 2) {
                g.set(1, o::RESULT, std::to_string(pick(10, 99)) + "." + std::to_string(pick(0, 9)));
                o::cellTyped(g, 1, o::RESULT);
            }
            for (int r = 2; r < g.Rows(); ++r) {
                if (o::keyUse(g, r, o::CORR) != o::KeyUse::EditEnterRecomputes) continue;
                const int what = pick(0, 3);
                if (what == 0) continue;
                g.set(r, o::CORR, what == 1 ? std::string("0") : (what == 2 ? " " : "") + std::to_string(pick(-12, 12)));
                o::cellTyped(g, r, o::CORR);
                o::recompute(g, r, f_, &edges);
            }
        }
        remarks(g, o::REMARK);
        o::save(db, key, g);
        check(db, "orthometric", key.route, {"KansokuSeikaDataSeihyou"}, [&] {
            vb::TextGrid back;
            cc::SetEdges backEdges;
            o::initGrid(back);
            o::reopen(db, key, f_, back, &backEdges);
            o::save(db, key, back);
        });
    }

    void ellipse(dao::Database& db, const cc::SetKey& key, const Route& r) {
        namespace e = cc::ellipse;
        vb::TextGrid g1, g2;
        cc::SetEdges edges;
        e::initGrids(g1, g2);
        e::load(db, key, f_, g1, &edges);
        // Half the sets have one section computed over their route.
        if (pick(0, 1) == 1 && !r.legs.empty()) {
            const std::vector<std::string> bms = e::benchmarks(g1);
            if (bms.size() >= 2)
                e::computeSection(g1, g2, {bms.front(), bms.back(), "35", "10", "35", "40", ""}, f_, &edges);
        }
        remarks(g1, e::REMARK);
        e::save(db, key, g1, g2);
        // Half the sets reopened and corrections and corrected heights typed as the office types
        // them, then saved.
        if (pick(0, 1) == 1) {
            vb::TextGrid t1, t2;
            cc::SetEdges typedEdges;
            e::initGrids(t1, t2);
            e::reopen(db, key, f_, t1, &typedEdges);
            e::reopenSections(db, key, t2);
            for (int i = 1; i < t1.Rows(); ++i) {
                if (t1.at(i, e::BM).empty() || pick(0, 2) != 0) continue;
                t1.set(i, e::CORR, pick(0, 1) == 1 ? " 1.5" : "2");
                t1.set(i, e::RESULT, std::to_string(pick(10, 99)) + ".5");
            }
            e::save(db, key, t1, t2);
        }
        check(db, "ellipse", key.route, {"KansokuSeikaDataDaen", "DaenHoseiChiHyouData"}, [&] {
            vb::TextGrid b1, b2;
            cc::SetEdges backEdges;
            e::initGrids(b1, b2);
            e::reopen(db, key, f_, b1, &backEdges);
            e::reopenSections(db, key, b2);
            e::save(db, key, b1, b2);
        });
    }

    void closure(dao::Database& db, const cc::SetKey& key, const Route& r) {
        namespace t = cc::tanrosen;
        vb::TextGrid g;
        t::Lists lists;
        t::initGrid(g);
        t::load(db, key, f_, g, lists);
        // Half the sets have the closure computed on a known height typed at the route's end.
        if (pick(0, 1) == 1 && !r.legs.empty()) {
            int endLine = 0;
            for (int i = 1; i < g.Rows(); ++i)
                if (g.at(i, t::FLAG) == "-1") endLine = i;
            if (endLine != 0) {
                // The known height as the office types it, to the centimetre.
                g.set(endLine, t::RESULT, f_.fmtHeight(value(g.at(endLine, t::HEIGHT)) + 12.0 / (L_.grade == 1 ? 10000 : 1000)));
                if (pick(0, 1) == 1) {
                    std::string typed = g.at(endLine, t::RESULT);
                    if (const std::size_t dot = typed.find('.'); dot != std::string::npos && dot + 3 < typed.size())
                        typed.resize(dot + 3);
                    g.set(endLine, t::RESULT, typed);
                }
                const std::vector<std::string> known{g.at(1, t::BM), g.at(endLine, t::BM)};
                if (t::knownWithoutHeight(g, L_.kind, known).empty()) t::compute(g, L_.kind, known, f_, &lists.edges);
            }
        }
        remarks(g, t::REMARK);
        t::save(db, key, g);
        check(db, "single-route closure", key.route, {"KansokuSeikaDataTanrosen"}, [&] {
            vb::TextGrid back;
            t::Lists backLists;
            t::initGrid(back);
            t::reopen(db, key, f_, back, backLists);
            t::save(db, key, back);
        });
    }

    // The variation correction as its screen reopens it: the saved rows, the computation to the
    // saved reference date, and the values typed before the save kept. The office types the
    // reference date, corrections and remarks as it types them (blanks at their ends now and
    // then), and half the sets are reopened first and dates and differences typed over with
    // blanks at their ends (the same values), then saved.
    void variation(dao::Database& db, const cc::SetKey& key) {
        namespace h = cc::hend;
        const h::HendFormats hf(static_cast<std::int16_t>(L_.grade));
        const std::string reference = std::vector<std::string>{"2027/10/01", " 2027/10/01", "2027/10/01 "}[pick(0, 2)];
        vb::TextGrid g;
        h::initGrid(g);
        h::load(db, key, hf, g);
        h::compute(g, reference, hf);
        if (!h::sameDayProblem(g, key.route).empty()) return;  // the screen refuses the save
        // Half the sets have a correction typed on an interval.
        if (pick(0, 1) == 1)
            for (int r = 2; r < g.Rows(); r += 2)
                if (!g.at(r, h::NEW_DIFF).empty() && pick(0, 2) == 0) {
                    const std::string c = L_.grade == 1 ? "0.0003" : "0.003";
                    g.set(r, h::CORR, std::vector<std::string>{c, " " + c, c + " "}[pick(0, 2)]);
                    h::correctionTyped(g, r, hf);
                }
        remarks(g, h::REMARK);
        h::save(db, key, reference, g);
        auto reopened = [&](vb::TextGrid& back) {
            h::initGrid(back);
            const std::optional<std::string> ref = h::reopen(db, key, back);
            const vb::TextGrid saved = back;
            h::compute(back, ref.value_or(std::string()), hf);
            h::keepTyped(back, saved, h::typedRows(saved, back));
            return ref.value_or(std::string());
        };
        if (pick(0, 1) == 1) {
            vb::TextGrid t;
            const std::string ref = reopened(t);
            // Reopened, the cells the screen lets the office type then: dates on benchmark rows,
            // differences on the intervals the computation leaves as loaded.
            for (int r = 1; r + 1 < t.Rows(); r += 2) {
                const std::string mark = t.at(r, h::MARK);
                if (mark == "-1") break;
                // The previous date with a blank at an end; the new date (ten characters at most)
                // as "yyyy/m/d" with one.
                if (!t.at(r, h::OLD_DATE).empty() && pick(0, 2) == 0)
                    t.set(r, h::OLD_DATE, pick(0, 1) ? " " + t.at(r, h::OLD_DATE) : t.at(r, h::OLD_DATE) + " ");
                if (const std::string d = t.at(r, h::NEW_DATE); d.size() == 10 && pick(0, 2) == 0) {
                    const std::string month = d.substr(5, 2), day = d.substr(8, 2);
                    const std::string shortForm = d.substr(0, 5) + (month[0] == '0' ? month.substr(1) : month) + "/" +
                                                  (day[0] == '0' ? day.substr(1) : day);
                    if (shortForm.size() < 10) t.set(r, h::NEW_DATE, pick(0, 1) ? " " + shortForm : shortForm + " ");
                }
                if (mark == "-2") continue;  // a mean's interval is the computation's
                for (const h::Col c : {h::NEW_DIFF, h::OLD_DIFF})
                    if (!t.at(r + 1, c).empty() && pick(0, 2) == 0)
                        t.set(r + 1, c, pick(0, 1) ? " " + t.at(r + 1, c) : t.at(r + 1, c) + " ");
            }
            h::save(db, key, ref, t);
        }
        check(db, "variation correction", key.route, {"KansokuSeikaDataHend"}, [&] {
            vb::TextGrid back;
            const std::string ref = reopened(back);
            h::save(db, key, ref, back);
        });
    }

    static double value(const std::string& t) { return cc::value(t); }

    Pipeline& p_;
    const Layout& L_;
    std::mt19937_64 rng_;
    const cc::Formats f_;
};

constexpr int kShards = 2;
constexpr long kLayoutsPerShard = 100;

class SetsOpenedAndSaved : public ShmJobTest, public ::testing::WithParamInterface<int> {};

// Generated layouts (RAVO_SETS_LAYOUTS a shard, default above; RAVO_HEIGHTS_SEED moves the seeds),
// and the cells of where a typed height stands.
TEST_P(SetsOpenedAndSaved, KeepTheirStoredRows) {
    const long count = envNumber("RAVO_SETS_LAYOUTS", kLayoutsPerShard);
    const long seed0 = envNumber("RAVO_HEIGHTS_SEED", 1) + 3000000L + static_cast<long>(GetParam()) * 1000000L;
    Pipeline p(job, *pf);
    long carried = 0;
    std::vector<std::string> failures;
    for (long n = 0; n < count + Generator::kCells * 4; ++n) {
        Generator gen(static_cast<std::uint64_t>(seed0 + n));
        const Layout L = n < count ? gen.make() : gen.makeCell(static_cast<int>((n - count) % Generator::kCells));
        const Model M = modelOf(L);
        p.clear();
        Gathered g;
        if (!p.level(L, g)) continue;
        // The previous survey entered (where the layout has one) and the variation editor saved,
        // for the variation correction to read.
        p.variation(L, M, g);
        SetsRun run(p, L);
        run.run();
        ++carried;
        for (std::string& f : run.failures)
            if (failures.size() < 12) failures.push_back(std::move(f));
    }
    EXPECT_GT(carried, count / 2) << "too few layouts levelled to say anything";
    for (const std::string& f : failures) ADD_FAILURE() << f;
}

INSTANTIATE_TEST_SUITE_P(Shards, SetsOpenedAndSaved, ::testing::Range(0, kShards),
                         [](const ::testing::TestParamInfo<int>& i) { return "shard_" + std::to_string(i.param); });

// A route whose orthometric corrections were never entered: 1101 typed 26.0000 → 1102
// (+0.3000) → 1103 (+0.2000) → 1104 (−0.1000), grade 1. Saved as loaded, the set holds no
// correction and no corrected difference. Reopened, the screen shows "0" and 0.0000 in those
// cells; saved again, they stay blank, and the results file and the printed orthometric
// results table read what they read before. A 0 the office types into one of them is a
// correction entered: stored "0", the others still blank.
// One route 1101 (typed 26.0000) → 1102 (+0.3000) → 1103 (+0.2000) → 1104 (−0.1000), both runs,
// data kind "0", grade 1.
Layout fourBenchmarks(const std::string& route) {
    Layout L;
    L.kind = "0";
    L.grade = 1;
    L.routes = {{route, {both("1101", "1102", Role::Plain, 3000), both("1102", "1103", Role::Plain, 2000),
                         both("1103", "1104", Role::Plain, -1000)}}};
    L.typed = {{route, "1101", 260000}};
    return L;
}

class BlankCorrections : public ShmJobTest {};

TEST_F(BlankCorrections, StayBlankWhenTheSetIsOpenedAndSaved) {
    namespace o = cc::ortho;
    const std::string R1 = "00000101";
    const Layout L = fourBenchmarks(R1);
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    const cc::Formats f(1);
    const cc::SetKey key{"A", kProject, R1, "0"};
    dao::Database db = p.open();
    {
        vb::TextGrid grid;
        o::initGrid(grid);
        o::load(db, key, "", f, grid);
        o::save(db, key, grid);
    }
    auto corrections = [&] {
        dao::Recordset rs = db.OpenRecordset(
            "SELECT 水準点番号, 標高, 中数, 正標高補正数, 正標高結果 FROM KansokuSeikaDataSeihyou ORDER BY SaveOrder",
            dao::dbOpenSnapshot);
        std::string out;
        auto t = [&](int c) {
            const vb::Variant v = rs.Fields(c).Value();
            return v.isNull() ? std::string("Null") : vb::CStr(v);
        };
        for (; !rs.IsEOF(); rs.MoveNext())
            out += (out.empty() ? "" : " ") + t(0) + "=" + t(1) + "/" + t(2) + "/" + t(3) + "/" + t(4);
        rs.Close();
        return out;
    };
    // The readers of the set: the results file of the orthometric kind and the printed
    // orthometric results table's rows.
    auto readers = [&] {
        std::string out;
        for (const std::string& line : resultsfile::core::buildLines(db, {"A", kProject, "1", 1, L.corrected()}))
            out += line + "\n";
        namespace rc = reports::core;
        rc::SeikahyouRequest rq;
        rq.kind = rc::SeikahyouKind::Seihyou;
        rq.jobId = "A";
        rq.tokyu = 1;
        rq.projectText = kProject;
        std::string firstKind;
        const rc::SeikahyouRows rows = rc::buildSeikahyouRows(db, rq, firstKind);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            for (const rc::SeikahyouCol c : {rc::wCol100, rc::wCol108, rc::wCol208, rc::wCol209, rc::wCol210}) {
                const vb::Variant v = rows.cell(i, c);
                out += (v.isNull() ? std::string("Null") : vb::CStr(v)) + "|";
            }
            out += "\n";
        }
        return out;
    };
    const std::string stored =
        "1101=26.0000/0.3000/Null/Null 1102=26.3000/0.2000/Null/Null 1103=26.5000/-0.1000/Null/Null "
        "1104=26.4000/Null/Null/Null";
    ASSERT_EQ(corrections(), stored);
    const std::string read = readers();
    // A correction never entered prints blank, and so does its corrected difference.
    EXPECT_NE(read.find("1102|26.3000|0.2000|Null|Null|"), std::string::npos) << read;

    vb::TextGrid back;
    o::initGrid(back);
    o::reopen(db, key, f, back);
    // As the screen shows a correction stored blank.
    EXPECT_EQ(back.at(2, o::CORR), "0");
    EXPECT_EQ(back.at(2, o::RESULT), "0.0000");
    o::save(db, key, back);
    EXPECT_EQ(corrections(), stored);
    EXPECT_EQ(readers(), read);

    // Backspace, then 0: a 0 entered on 1102's interval. Enter computes the section.
    back.set(4, o::CORR, "");
    o::cellTyped(back, 4, o::CORR);
    back.set(4, o::CORR, "0");
    o::cellTyped(back, 4, o::CORR);
    o::save(db, key, back);
    EXPECT_EQ(corrections(),
              "1101=26.0000/0.3000/Null/Null 1102=26.3000/0.2000/0/Null 1103=26.5000/-0.1000/Null/Null "
              "1104=26.4000/Null/Null/Null");
    o::recompute(back, 4, f);
    o::save(db, key, back);
    EXPECT_EQ(corrections(),
              "1101=26.0000/0.3000/Null/0.3000 1102=26.3000/0.2000/0/0.2000 1103=26.5000/-0.1000/Null/-0.1000 "
              "1104=26.4000/Null/Null/Null");
    // The entered 0 prints as a correction; the corrections never entered still print blank.
    const std::string typed = readers();
    EXPECT_NE(typed.find("1102|26.3000|0.2000|0|0.2000|"), std::string::npos) << typed;
    EXPECT_NE(typed.find("1101|26.0000|0.3000|Null|0.3000|"), std::string::npos) << typed;
    EXPECT_NE(typed.find("P05,1102,1103,1.000,8,0.2000,-0.2000,20,0.0,0.2000,10/1,0.0,"), std::string::npos) << typed;
    EXPECT_NE(typed.find("P05,1103,1104,1.000,8,-0.1000,0.1000,20,0.0,-0.1000,10/1,,"), std::string::npos) << typed;
    db.Close();
}

// A variation correction as the office keeps it: 1101 typed 26.0000 → 1102 (+0.3000) → 1103
// (+0.2000) → 1104 (−0.1000), grade 1, observed 2026/10/01, the previous survey 2016/10/01 with
// 0.3000, 0.2010 and −0.1000. The office types the reference date "2027/10/01 ", a correction
// " 0.0005" on 1102's interval (its result 0.2005; the computation gives −0.0001), " 移転 " as
// 1102's remark and "旧 1103 " as the remark of its interval, and saves. Reopened as the screen
// reopens it, every text shows as stored, the typed correction is one the computation does not
// give (kept), and saved at once the stored rows and what the results table of the variation
// kind reads stay as they were.
class VariationTexts : public ShmJobTest {};

TEST_F(VariationTexts, StandAsTypedWhenTheSetIsOpenedAndSaved) {
    namespace h = cc::hend;
    const std::string R1 = "00000101";
    const Layout L = fourBenchmarks(R1);
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    dao::Database db = p.open();
    for (const StoredRow& s : g.levelled) {
        const std::string mean =
            s.bench == "1101" ? "0.3000" : s.bench == "1102" ? "0.2010" : s.bench == "1103" ? "-0.1000" : "";
        db.Execute("UPDATE KansokuSeikaData SET 前回観測日 = ?, 前回中数 = ? WHERE 路線番号 = ? AND SaveOrder = ?",
                   dao::Params{mean.empty() ? vb::Variant::null() : vb::Variant("2016/10/01"),
                               mean.empty() ? vb::Variant::null() : vb::Variant(mean), vb::Variant(s.route),
                               vb::Variant(static_cast<std::int32_t>(s.order))});
    }
    const h::HendFormats hf(1);
    const cc::SetKey key{"A", kProject, R1, "0"};
    const std::string reference = "2027/10/01 ";
    {
        vb::TextGrid grid;
        h::initGrid(grid);
        h::load(db, key, hf, grid);
        h::compute(grid, reference, hf);
        ASSERT_EQ(grid.at(3, h::BM), "1102");
        grid.set(4, h::CORR, " 0.0005");
        h::correctionTyped(grid, 4, hf);
        grid.set(3, h::REMARK, " 移転 ");
        grid.set(4, h::REMARK, "旧 1103 ");
        h::save(db, key, reference, grid);
    }
    auto stored = [&] {
        return storedtext::bracketedRows(db, "SELECT 標石番号, 基準観測日, 変動補正量, 変動補正結果, 備考1, 備考2"
                                               " FROM KansokuSeikaDataHend ORDER BY SaveOrder");
    };
    // The results table of the variation kind: the remarks, correction and corrected difference.
    auto readers = [&] {
        namespace rc = reports::core;
        rc::SeikahyouRequest rq;
        rq.kind = rc::SeikahyouKind::Hend;
        rq.jobId = "A";
        rq.tokyu = 1;
        rq.projectText = kProject;
        std::string firstKind, out;
        const rc::SeikahyouRows rows = rc::buildSeikahyouRows(db, rq, firstKind);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            for (const rc::SeikahyouCol c : {rc::wCol100, rc::w基準観測日, rc::wCol111, rc::wCol209, rc::wCol210, rc::wCol211}) {
                const vb::Variant v = rows.cell(i, c);
                out += "[" + (v.isNull() ? std::string("Null") : vb::CStr(v)) + "]";
            }
            out += "\n";
        }
        return out;
    };
    const std::string before = stored();
    EXPECT_EQ(before,
              "[1101][2027/10/01 ][0.0000][0.3000][Null][Null]\n"
              "[1102][2027/10/01 ][ 0.0005][0.2005][ 移転 ][旧 1103 ]\n"
              "[1103][2027/10/01 ][0.0000][-0.1000][Null][Null]\n"
              "[1104][2027/10/01 ][Null][Null][Null][Null]\n");
    const std::vector<std::string> rowsBefore = tableBytes(db, "KansokuSeikaDataHend");
    const std::string read = readers();
    EXPECT_NE(read.find("[1102][2027/10/01 ][ 移転 ][0.5][0.2005][旧 1103 ]"), std::string::npos) << read;

    // Reopened as the screen reopens it, the typed correction kept.
    vb::TextGrid back;
    h::initGrid(back);
    const std::optional<std::string> ref = h::reopen(db, key, back);
    ASSERT_TRUE(ref.has_value());
    EXPECT_EQ(*ref, reference);
    EXPECT_EQ(back.at(3, h::REMARK), " 移転 ");
    EXPECT_EQ(back.at(4, h::REMARK), "旧 1103 ");
    const vb::TextGrid saved = back;
    h::compute(back, *ref, hf);
    // The computation gives (0.2000 − 0.2010) / 3652 × 365 = −0.0001.
    EXPECT_EQ(back.at(4, h::CORR), "-0.0001") << "computed";
    EXPECT_EQ(h::typedRows(saved, back), std::vector<int>{4});
    h::keepTyped(back, saved, h::typedRows(saved, back));
    EXPECT_EQ(back.at(4, h::CORR), " 0.0005");
    h::save(db, key, *ref, back);
    EXPECT_EQ(firstDifference(rowsBefore, tableBytes(db, "KansokuSeikaDataHend")), "");
    EXPECT_EQ(readers(), read);
    db.Close();
}

}  // namespace
}  // namespace heights
