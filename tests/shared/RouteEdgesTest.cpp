// The stored rows around a route, read from a job database: a table of layouts (data kinds 0
// and 1, a group's numbers next to each other and apart, a route with no route before or
// after, a one-record route after), and generated layouts held against a model written here.

#include "shared/RouteEdges.h"

#include "dao/Dao.h"
#include "schema/Schema.h"
#include "support/ProgramFolder.h"
#include "vb/Conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {


// A stored layout: route numbers (8 characters) in the order the levelling saved them, each with
// its benchmarks; SaveOrder counts on within a route (data kind "1": over numbers next to each
// other that agree in characters 3 to 6) and starts at 1 again at each route.
struct Stored {
    std::string route;
    std::vector<std::string> benches;
};

class RouteEdgesDb : public ::testing::Test {
protected:
    void SetUp() override { db = dao::DBEngine::Workspaces(0).OpenDatabase(pf.masterPath()); }
    void TearDown() override { db.Close(); }

    void insert(const std::string& job, const std::string& project, const vb::Variant& kind, const std::string& route,
                long order, const std::string& bench) {
        db.Execute("INSERT INTO KansokuSeikaData (JobId, 事業番号, 路線番号, SaveOrder, DataKubun, 標石番号, 観測年月日,"
                   " 中数, 距離, 標高, RosenEndDataFlg) VALUES (?, ?, ?, ?, ?, ?, '20240501', '0.1000', '100', '', '  ')",
                   dao::Params{vb::Variant(job), vb::Variant(project), vb::Variant(route), vb::Variant(order), kind,
                               vb::Variant(bench)});
    }
    // Stores the layout (in the order given, as the levelling saves) under job "A", project "P1".
    void store(const std::string& kind, const std::vector<Stored>& layout) {
        long order = 0;
        std::string prev;
        for (const Stored& s : layout) {
            if (prev.empty() || !routeedges::sameRoute(kind, prev, s.route)) order = 0;
            prev = s.route;
            for (const std::string& b : s.benches) insert("A", "P1", vb::Variant(kind), s.route, ++order, b);
        }
    }

    ravo::test::ProgramFolder pf;  // a master database of its own
    dao::Database db;
};

// "bench@SaveOrder" of each record, joined by blanks.
std::string shown(const std::vector<routeedges::Record>& records) {
    std::string s;
    for (const routeedges::Record& r : records)
        s += (s.empty() ? "" : " ") + r.bench + "@" + std::to_string(r.saveOrder);
    return s;
}

struct EdgeCase {
    std::string name, kind;
    std::vector<Stored> layout;
    std::string route;  // the route number asked about
    std::string span;   // "first..last"
    std::string orders, first, last, before, after;
};

const std::vector<EdgeCase>& edgeCases() {
    static const std::vector<EdgeCase> cases = {
        {"kind0_middle_route_one_record_route_after", "0",
         {{"00000101", {"A", "B", "C"}}, {"00000201", {"C", "D", "E"}}, {"00000301", {"E"}}}, "00000201",
         "00000201..00000201", "1..3", "C@1 D@2", "D@2 E@3", "B@2 C@3", "E@1"},
        {"kind0_no_route_before_or_after", "0", {{"00000101", {"A", "B", "C"}}}, "00000101", "00000101..00000101",
         "1..3", "A@1 B@2", "B@2 C@3", "", ""},
        {"kind0_one_record_route", "0", {{"00000101", {"A", "B"}}, {"00000201", {"B"}}}, "00000201",
         "00000201..00000201", "1..1", "B@1", "B@1", "A@1 B@2", ""},
        {"kind1_consecutive_group", "1",
         {{"00000101", {"A", "B", "C"}}, {"00000102", {"C", "D", "E"}}, {"00000201", {"X", "Y"}}}, "00000102",
         "00000101..00000102", "1..6", "A@1 B@2", "D@5 E@6", "", "X@1 Y@2"},
        {"kind1_consecutive_group_from_its_first_number", "1",
         {{"00000101", {"A", "B", "C"}}, {"00000102", {"C", "D", "E"}}, {"00000201", {"X", "Y"}}}, "00000101",
         "00000101..00000102", "1..6", "A@1 B@2", "D@5 E@6", "", "X@1 Y@2"},
        {"kind1_interleaved_second_run", "1",
         {{"00000101", {"A", "B", "C"}}, {"00000201", {"X", "Y"}}, {"01000101", {"C", "D", "E"}}}, "01000101",
         "01000101..01000101", "1..3", "C@1 D@2", "D@2 E@3", "X@1 Y@2", ""},
        {"kind1_interleaved_first_run", "1",
         {{"00000101", {"A", "B", "C"}}, {"00000201", {"X", "Y"}}, {"01000101", {"C", "D", "E"}}}, "00000101",
         "00000101..00000101", "1..3", "A@1 B@2", "B@2 C@3", "", "X@1 Y@2"},
        {"kind1_interleaved_between", "1",
         {{"00000101", {"A", "B", "C"}}, {"00000201", {"X", "Y"}}, {"01000101", {"C", "D", "E"}}}, "00000201",
         "00000201..00000201", "1..2", "X@1 Y@2", "X@1 Y@2", "B@2 C@3", "C@1 D@2"},
        // A group's last number holding one record, and a route before of two numbers whose
        // last holds one: the route's edges run over its numbers.
        {"kind1_one_record_numbers", "1",
         {{"00000101", {"A", "B"}}, {"00000102", {"C"}}, {"00000201", {"D"}}, {"00000202", {"E", "F"}}}, "00000201",
         "00000201..00000202", "1..3", "D@1 E@2", "E@2 F@3", "B@2 C@3", ""},
    };
    return cases;
}

class RouteEdgesTable : public RouteEdgesDb, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(RouteEdgesTable, ReadsTheRouteAndTheRoutesAroundIt) {
    const EdgeCase& c = GetParam();
    store(c.kind, c.layout);
    // Records of another job, project and data kind are never taken.
    const std::string other = c.kind == "1" ? "0" : "1";
    insert("B", "P1", vb::Variant(c.kind), "00000150", 1, "JOB");
    insert("A", "P2", vb::Variant(c.kind), "00000150", 1, "PROJECT");
    insert("A", "P1", vb::Variant(other), "00000150", 1, "KIND");
    const routeedges::Scope scope{"A", "P1", c.kind};
    const routeedges::Span span = routeedges::spanOf(db, scope, c.route);
    EXPECT_EQ(span.first + ".." + span.last, c.span);
    routeedges::Ask all;
    all.first = all.last = all.before = all.after = true;
    const routeedges::Edges e = routeedges::read(db, scope, span, all);
    EXPECT_EQ(std::to_string(e.firstOrder) + ".." + std::to_string(e.lastOrder), c.orders);
    EXPECT_EQ(shown(e.first), c.first);
    EXPECT_EQ(shown(e.last), c.last);
    EXPECT_EQ(shown(e.before), c.before);
    EXPECT_EQ(shown(e.after), c.after);
    // The orders alone give the same.
    routeedges::Ask orders;
    orders.orders = true;
    const routeedges::Edges o = routeedges::read(db, scope, span, orders);
    EXPECT_EQ(std::to_string(o.firstOrder) + ".." + std::to_string(o.lastOrder), c.orders);
    EXPECT_TRUE(o.first.empty() && o.last.empty() && o.before.empty() && o.after.empty());
}

INSTANTIATE_TEST_SUITE_P(Layouts, RouteEdgesTable, ::testing::ValuesIn(edgeCases()),
                         [](const ::testing::TestParamInfo<EdgeCase>& i) { return i.param.name; });

// Data kind "0" takes records whose kind is Null only where the reader asks for them.
TEST_F(RouteEdgesDb, Kind0TakesNullKindsOnlyWhenAsked) {
    insert("A", "P1", vb::Variant("0"), "00000101", 1, "A");
    insert("A", "P1", vb::Variant(vb::Null), "00000101", 2, "B");
    insert("A", "P1", vb::Variant("0"), "00000201", 1, "B");
    routeedges::Ask ask;
    ask.last = ask.before = true;
    const routeedges::Span span{"00000201", "00000201"};
    EXPECT_EQ(shown(routeedges::read(db, {"A", "P1", "0", true}, span, ask).before), "A@1 B@2");
    EXPECT_EQ(shown(routeedges::read(db, {"A", "P1", "0", false}, span, ask).before), "A@1");
}

// The reader of every record before a set and the first of the route after it.
TEST_F(RouteEdgesDb, AroundTakesEveryRecordBeforeAndTheRouteAfter) {
    store("1", {{"00000101", {"A", "B"}},
                {"00000201", {"X", "Y"}},
                {"01000101", {"B", "C"}},
                {"02000201", {"Z"}},
                {"03000301", {"Q", "R"}}});
    std::string before;
    std::vector<routeedges::Record> after;
    routeedges::readAround(
        db, {"A", "P1", "1"}, std::string("01000101"), std::string("01000101"),
        [&](const routeedges::RecordView& r) {
            before += (before.empty() ? "" : " ") + std::string(r.bench) + "@" + std::to_string(r.saveOrder);
        },
        after);
    EXPECT_EQ(before, "A@1 B@2 X@1 Y@2");
    // The route after holds one record: that alone.
    EXPECT_EQ(shown(after), "Z@1");
    before.clear();
    routeedges::readAround(
        db, {"A", "P1", "1"}, std::nullopt, std::string("00000101"),
        [&](const routeedges::RecordView& r) { before += std::string(r.bench); }, after);
    EXPECT_EQ(before, "");
    EXPECT_EQ(shown(after), "X@1 Y@2");
}

// Generated layouts held against a model of the routes: the records in route-number and
// SaveOrder order, cut into routes where the next record's number is of another route.
TEST_F(RouteEdgesDb, GeneratedLayoutsAgreeWithTheModel) {
    std::mt19937 rng(20240501);
    for (int round = 0; round < 40; ++round) {
        const std::string kind = round % 2 ? "1" : "0";
        db.Execute("DELETE FROM KansokuSeikaData");
        // Route numbers drawn from a few groups and prefixes, each used once, in number order.
        std::vector<std::string> numbers;
        for (int n = 0; n < 6; ++n) {
            const std::string prefix = "0" + std::to_string(rng() % 3);
            const std::string group = "000" + std::to_string(1 + rng() % 2);
            const std::string number = prefix + group + "0" + std::to_string(1 + rng() % 3);
            if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) numbers.push_back(number);
        }
        std::sort(numbers.begin(), numbers.end());
        std::vector<Stored> layout;
        int bench = 0;
        for (const std::string& number : numbers) {
            Stored s{number, {}};
            const int count = 1 + static_cast<int>(rng() % 3);
            for (int i = 0; i < count; ++i) s.benches.push_back("N" + std::to_string(++bench));
            layout.push_back(s);
        }
        store(kind, layout);
        // The model: every record with its route (an index) in order.
        struct M {
            std::string route, bench;
            long order;
            int in;
        };
        std::vector<M> all;
        int in = -1;
        long order = 0;
        for (std::size_t i = 0; i < layout.size(); ++i) {
            if (i == 0 || !routeedges::sameRoute(kind, layout[i - 1].route, layout[i].route)) ++in, order = 0;
            for (const std::string& b : layout[i].benches) all.push_back({layout[i].route, b, ++order, in});
        }
        auto text = [](const std::vector<M>& ms) {
            std::string s;
            for (const M& m : ms) s += (s.empty() ? "" : " ") + m.bench + "@" + std::to_string(m.order);
            return s;
        };
        const routeedges::Scope scope{"A", "P1", kind};
        for (const Stored& asked : layout) {
            int r = -1;
            for (const M& m : all)
                if (m.route == asked.route) r = m.in;
            std::vector<M> own, before, after;
            for (const M& m : all) {
                if (m.in == r) own.push_back(m);
                if (m.in == r - 1) before.push_back(m);
                if (m.in == r + 1) after.push_back(m);
            }
            const std::vector<M> first(own.begin(), own.begin() + std::min<std::size_t>(2, own.size()));
            const std::vector<M> last(own.end() - std::min<std::size_t>(2, own.size()), own.end());
            const std::vector<M> beforeEnd(before.end() - std::min<std::size_t>(2, before.size()), before.end());
            const std::vector<M> afterStart(after.begin(), after.begin() + std::min<std::size_t>(2, after.size()));

            const routeedges::Span span = routeedges::spanOf(db, scope, asked.route);
            routeedges::Ask ask;
            ask.first = ask.last = ask.before = ask.after = true;
            const routeedges::Edges e = routeedges::read(db, scope, span, ask);
            const std::string where = "kind " + kind + ", route " + asked.route + ", round " + std::to_string(round);
            EXPECT_EQ(span.first, own.front().route) << where;
            EXPECT_EQ(span.last, own.back().route) << where;
            EXPECT_EQ(e.firstOrder, own.front().order) << where;
            EXPECT_EQ(e.lastOrder, own.back().order) << where;
            EXPECT_EQ(shown(e.first), text(first)) << where;
            EXPECT_EQ(shown(e.last), text(last)) << where;
            EXPECT_EQ(shown(e.before), text(beforeEnd)) << where;
            EXPECT_EQ(shown(e.after), text(afterStart)) << where;
        }
    }
}

}  // namespace
