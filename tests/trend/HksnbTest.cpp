// Variation calculation book: the build from hand-made observed results of two routes,
// the periods, the reversal, the save and the reopen, and the refused saves.
#include <gtest/gtest.h>

#include "support/Notices.h"

#include "dao/Dao.h"
#include "vb/Conversion.h"
#include "schema/Upgrade.h"
#include "JobFixture.h"
#include "trend/core/Hksnb.h"

#include <memory>
#include <string>
#include <vector>

using namespace trend;
using ravo::test::took;

namespace {

struct SeikaRow {
    std::string route, bench, height, mean, prevHeight, prevMean, hendo, flag, date, prevDate;
    std::string pref = "東京都", gun = "港区", town = "芝";
};

}  // namespace

class HksnbBookTest : public trend_test::JobDatabaseTest {
protected:
    void addResults(const std::vector<SeikaRow>& rows) {
        long order = 1;
        auto opt = [](const std::string& v) { return v.empty() ? vb::Variant::null() : vb::Variant(v); };
        for (const SeikaRow& r : rows)
            db.Execute("INSERT INTO KansokuSeikaData (JobId, 事業番号, 路線番号, SaveOrder, DataKubun, 都道府県, 郡市,"
                       " 町村, 標石番号, 標高, 中数, 前回標高, 前回中数, 変動量, RosenEndDataFlg, 観測年月日, 前回観測日)"
                       " VALUES ('A', 'P1', ?, ?, '0', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       dao::Params{vb::Variant(padRoute(r.route)), vb::Variant(order++), opt(r.pref), opt(r.gun),
                                   opt(r.town), vb::Variant(r.bench), opt(r.height), opt(r.mean), opt(r.prevHeight),
                                   opt(r.prevMean), opt(r.hendo), vb::Variant(r.flag), opt(r.date), opt(r.prevDate)});
    }
    // Route 0001: A, B, C (a further row "-3"), D, then its closing row E ("-1");
    // route 0002 in another prefecture: F, then the book's closing row G ("-1").
    void addTwoRoutes() {
        addResults({
            {"0001", "A", "10.1234", "0.5000", "10.1200", "0.4990", "3.4", "", "20240510", "2019/06/01"},
            {"0001", "B", "99.9999", "0.2500", "10.6200", "0.2510", "9.9", "", "20240612", "2019/07/02"},
            {"0001", "C", "99.9999", "0.1000", "", "", "5.0", "-3", "20240613", ""},
            {"0001", "D", "99.9999", "0.3000", "10.9700", "0.2990", "3.40", "", "20240815", "2019/09/03"},
            // (A route end's stored height is its known height, which holds: none here.)
            {"0001", "E", "", "", "11.0000", "", "1.0", "-1", "20991231", "2099/12/31"},
            {"0002", "F", "11.5000", "0.2000", "11.4966", "0.1990", "3.4", "", "20240701", "2019/08/01", "神奈川県"},
            {"0002", "G", "", "", "11.6966", "", "3.4", "-1", "", "", "神奈川県"},
        });
    }
    std::vector<std::string> items() const { return {routeItem("P1", "0001"), routeItem("P1", "0002")}; }
    long count(const std::string& sql) {
        dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
        return vb::CLng(rs.Fields(0).Value());
    }
};


TEST(HksnbVariation, AgreesWithTheHeights) {
    struct Case {
        const char* name;
        std::string h, prev, stored, want;
    };
    const std::vector<Case> cases{
        {"stored_agrees_kept", "10.6234", "10.6200", "3.4", "3.4"},
        {"stored_agrees_other_digits_kept", "10.6234", "10.6200", "3.40", "3.40"},
        {"stored_contradicts_computed", "10.6234", "10.6200", "9.9", "3.4"},
        // a stored value up to 0.05 mm off either way is kept, 0.06 mm off is not
        {"stored_0_05_above_kept", "10.6234", "10.6200", "3.45", "3.45"},
        {"stored_0_05_below_kept", "10.6234", "10.6200", "3.35", "3.35"},
        {"stored_0_06_above_computed", "10.6234", "10.6200", "3.46", "3.4"},
        {"stored_0_06_below_computed", "10.6234", "10.6200", "3.34", "3.4"},
        {"stored_empty_computed", "10.600", "10.612", "", "-12.0"},
        {"no_previous_height_empty", "10.6234", "", "9.9", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hksnbVariation(c.h, c.prev, c.stored), c.want);
    }
}

TEST(HksnbPeriodCheck, IncompletePeriodsAreRefused) {
    struct Case {
        const char* name;
        Period fresh;
        bool ok;
    };
    const std::vector<Case> cases{
        {"empty", {}, true},
        {"complete", {"2024", "05", "2024", "12"}, true},
        {"year_without_month", {"2024", "", "", ""}, false},
        {"month_without_year", {"", "", "", "05"}, false},
        {"month_13", {"2024", "13", "", ""}, false},
        {"short_year", {"24", "05", "", ""}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HksnbPeriods p{c.fresh, {}};
        Message m;
        EXPECT_EQ(took(checkPeriods(p, "t"), m), c.ok);
        if (!c.ok) {
            EXPECT_NE(m.text.find("新観測年月"), std::string::npos) << m.text;
        }
    }
    HksnbPeriods p{{"2024", "5", "", ""}, {}};
    ASSERT_TRUE(checkPeriods(p, "t"));
    EXPECT_EQ(p.fresh.monFr, "05");
}

// The book of two routes: heights carried from the first benchmark's height, a "-3" row that
// is no pair of a benchmark observed twice going on by its own observed interval (as every
// reader walks a route), a route that does not join the one before starting from its own
// known height, route ends passed over but the last one closing the book,
// the variation agreeing with the heights, the periods from the dates.
TEST_F(HksnbBookTest, BuildCarriesHeightsAndPeriods) {
    addTwoRoutes();
    vb::TextGrid g = HKsnbSetFcInitToGrid1();
    HksnbPeriods periods;
    periods.fresh.yearFr = "2024";
    periods.fresh.monFr = "03";  // earlier than every date: stays
    Message m;
    ASSERT_TRUE(took(HKsnbGetDbGrid1FromKansokuData(db, job, items(), g, periods), m)) << m.text;
    EXPECT_EQ(HKsnbSetFcGrid1ToHyousekiNo(g), (std::vector<std::string>{"A", "B", "C", "D", "F", "G"}));
    struct Expect {
        int row;
        std::string height, hendo, flag;
    };
    for (const Expect& e : std::vector<Expect>{{1, "10.1234", "3.4", ""},
                                               {3, "10.6234", "3.4", ""},    // stored 9.9 contradicts
                                               {5, "10.8734", "", "-3"},     // no previous height
                                               {7, "10.9734", "3.40", ""},   // C plus C's mean
                                               {9, "11.5000", "3.4", ""},    // route 2: its own start
                                               {11, "11.7000", "3.4", "-1"}}) {
        SCOPED_TRACE(e.row);
        EXPECT_EQ(g.at(e.row, kcNew), e.height);
        EXPECT_EQ(g.at(e.row, kcHendo), e.hendo);
        EXPECT_EQ(g.at(e.row, kcEndFlg), e.flag);
    }
    EXPECT_EQ(g.Rows(), 12);  // the closing row has no section row
    EXPECT_EQ(g.at(2, kcNew), "0.5000");
    EXPECT_EQ(g.at(2, kcOld), "0.4990");
    EXPECT_EQ(g.at(1, kcJigyo), "P1");
    EXPECT_EQ(g.at(3, kcJigyo), "");
    EXPECT_EQ(g.at(1, kcRosen), "0001    ");
    EXPECT_EQ(g.at(9, kcRosen), "0002    ");
    EXPECT_EQ(g.at(1, kcCity), "港区芝");
    EXPECT_EQ(g.at(9, kcPref), "神奈川県");
    EXPECT_EQ(g.at(11, kcPref), "");
    EXPECT_EQ(periods.fresh, (Period{"2024", "03", "2024", "08"}));
    EXPECT_EQ(periods.old, (Period{"2019", "06", "2019", "09"}));

    // Other grades have three decimals.
    job.tokyu = 2;
    vb::TextGrid g2 = HKsnbSetFcInitToGrid1();
    HksnbPeriods none;
    ASSERT_TRUE(HKsnbGetDbGrid1FromKansokuData(db, job, items(), g2, none));
    EXPECT_EQ(g2.at(3, kcNew), "10.623");
    // Nothing chosen: an empty book; bounds that no box and no date moved leave their boxes
    // empty (never a "9999"/"99" the save would refuse).
    vb::TextGrid g3 = HKsnbSetFcInitToGrid1();
    HksnbPeriods empty;
    ASSERT_TRUE(HKsnbGetDbGrid1FromKansokuData(db, job, {}, g3, empty));
    EXPECT_EQ(g3.Rows(), 2);
    EXPECT_EQ(empty, HksnbPeriods{});
    HksnbPeriods checked = empty;
    EXPECT_TRUE(checkPeriods(checked, "t"));
}

// Built, reversed, labelled, saved and reopened: every column comes back, the route-end
// marks with their benchmarks; the periods come back too.
TEST_F(HksnbBookTest, ReversedBookSavedAndReopenedIntact) {
    addTwoRoutes();
    vb::TextGrid g = HKsnbSetFcInitToGrid1();
    HksnbPeriods periods;
    ASSERT_TRUE(HKsnbGetDbGrid1FromKansokuData(db, job, items(), g, periods));
    ASSERT_TRUE(HKsnbSetFcSortToGrid1(g, "A", "G", job.tokyu));
    g.set(0, kcNew, "新観測:令和6年");
    g.set(0, kcOld, "旧観測:令和元年");
    g.set(1, kcBiko, "終点");
    g.set(2, kcBiko, "区間備考");
    Message m;
    ASSERT_TRUE(took(HKsnbSave(db, job, " 7 ", g, periods), m)) << m.text;
    EXPECT_EQ(m.text, "保存しました");
    EXPECT_EQ(count("SELECT COUNT(*) FROM HendokansokuboData WHERE 変動観測簿No = '7'"), 6);
    EXPECT_EQ(count("SELECT COUNT(*) FROM HendokansokuboData WHERE 路線番号 = '0002' AND 水準点番号 = 'G'"
                    " AND RosenEndFlg = '-1' AND SaveOrder = 1 AND 今回観測日付 = '令和6年'"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM HendokansokuboData WHERE 路線番号 = '0001' AND 水準点番号 = 'A'"
                    " AND SaveOrder = 6 AND 事業番号 = 'P1'"),
              1);

    std::vector<std::string> books;
    ASSERT_TRUE(HKsnbGetDbLstFromHendokansokuboData(db, job, books));
    EXPECT_EQ(books, std::vector<std::string>{"7"});
    vb::TextGrid r = HKsnbSetFcInitToGrid1();
    HksnbPeriods back;
    ASSERT_TRUE(took(HKsnbReopen(db, job, "7", r, back), m)) << m.text;
    EXPECT_EQ(back, periods);
    const int rows = std::max(g.Rows(), r.Rows());
    for (int row = 0; row < rows; ++row)
        for (int c = 0; c <= HksnbLastCol; ++c)
            EXPECT_EQ(detail::trimText(r.at(row, c)), detail::trimText(g.at(row, c))) << "row " << row << " col " << c;
    EXPECT_EQ(r.at(1, kcEndFlg), "-1");
    EXPECT_EQ(r.at(7, kcEndFlg), "-3");

    // Saved again from the reopened grid, the book is the same.
    ASSERT_TRUE(took(HKsnbSave(db, job, "7", r, back), m)) << m.text;
    vb::TextGrid r2 = HKsnbSetFcInitToGrid1();
    HksnbPeriods back2;
    ASSERT_TRUE(HKsnbReopen(db, job, "7", r2, back2));
    EXPECT_EQ(r2.cells(), r.cells());
}

// Refused saves and builds leave the stored book, its period row and the grid whole; a
// period row of another book kind is never touched.
TEST_F(HksnbBookTest, RefusedSavesLeaveTheStoredBookWhole) {
    addTwoRoutes();
    vb::TextGrid g = HKsnbSetFcInitToGrid1();
    HksnbPeriods periods;
    ASSERT_TRUE(HKsnbGetDbGrid1FromKansokuData(db, job, items(), g, periods));
    db.Execute("INSERT INTO KansokuKikan VALUES ('A', '1', '7', '200001', '200002', '199001', '199002')");
    ASSERT_TRUE(HKsnbSave(db, job, "7", g, periods));

    struct Case {
        const char* name;
        bool emptyGrid;
        int row, col;
        std::string text;
        Period fresh;
        std::string needle;
    };
    const std::vector<Case> cases{
        {"empty_grid", true, 0, 0, "", {}, "データがありません"},
        {"height_typed_not_a_number", false, 3, kcNew, "10.6abc", {}, "数値ではありません"},
        {"section_not_a_number", false, 4, kcOld, "x", {}, "数値ではありません"},
        {"year_without_month", false, 0, 0, "", {"2024", "", "", ""}, "年と月"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vb::TextGrid bad = c.emptyGrid ? HKsnbSetFcInitToGrid1() : g;
        if (!c.emptyGrid && c.row > 0) bad.set(c.row, c.col, c.text);
        HksnbPeriods p = periods;
        if (!c.fresh.yearFr.empty()) p.fresh = c.fresh;
        Message m;
        EXPECT_FALSE(took(HKsnbSave(db, job, "7", bad, p), m));
        EXPECT_EQ(m.title, "");  // the program's own message: the program's title
        EXPECT_NE(m.text.find(c.needle), std::string::npos) << m.text;
        EXPECT_EQ(count("SELECT COUNT(*) FROM HendokansokuboData WHERE 変動観測簿No = '7'"), 6);
        EXPECT_EQ(count("SELECT COUNT(*) FROM KansokuKikan WHERE 変動観測簿No = '7' AND 新観測年月From = '202405'"), 1);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM KansokuKikan WHERE 観測簿種類 = '1' AND 新観測年月From = '200001'"), 1);

    // A year typed without a month stops the build before the grid changes.
    vb::TextGrid fresh = HKsnbSetFcInitToGrid1();
    HksnbPeriods typed{{"2024", "", "", ""}, {}};
    Message m;
    EXPECT_FALSE(took(HKsnbGetDbGrid1FromKansokuData(db, job, items(), fresh, typed), m));
    EXPECT_EQ(m.title, "");
    EXPECT_EQ(fresh.Rows(), 2);
    EXPECT_EQ(typed.fresh.monFr, "");
}

TEST_F(HksnbBookTest, RouteEndColumnAddedToAnOlderTable) {
    db.Execute("DROP TABLE HendokansokuboData");
    db.Execute("CREATE TABLE HendokansokuboData (JobId TEXT(1), SaveOrder LONG, 変動観測簿No TEXT(255))");
    ASSERT_FALSE(schema::hasColumn(db, "HendokansokuboData", "RosenEndFlg"));
    ASSERT_TRUE(FcAddRosenEndFlg(db));
    ASSERT_TRUE(FcAddRosenEndFlg(db));  // a second opening changes nothing
    EXPECT_TRUE(schema::hasColumn(db, "HendokansokuboData", "RosenEndFlg"));
}
