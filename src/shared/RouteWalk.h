#pragma once
// The one walk of the routes of a levelling: built once from the observed results rows (one
// row per benchmark of a route, in route and SaveOrder order, as KansokuSeikaData holds
// them), it gives every reader the same heights, intervals, distances and junctions.
//
// Where a height can stand, by where it comes from, and the height the benchmark takes
// (typed: a height the office typed or gave, a row's own height other than 0; carried: a start
// height the levelling carried from another route and saved; levelled: what the chain of
// corrected means reaches):
//
//   place                          typed / given                carried                 levelled only
//   ----------------------------   --------------------------   ---------------------   -----------------------
//   route start: first route       holds                        (as "later route")      by family (*6): 0 or
//                                                                                       blank (the levelling
//                                                                                       names a later route
//                                                                                       whose start nothing
//                                                                                       gives)
//   route start: at the previous   holds; the previous route    the previous route's    the previous route's end
//     route's end (junction)       ends on it (`reached` keeps  end (a given end
//                                  the closure's end) *1 *3;    included)
//                                  known whatever the route
//                                  before (*4)
//   route start: on an earlier     holds *2                     where that route puts   where that route puts it
//     route's benchmark                                         it (xB: its xF twin)    (its last row there)
//   route start: given only by a   holds (counts as typed,      where the first later   a chain of junctions on
//     later route                  not carried, whatever the    route standing on a     to a typed start (*5) or
//                                  later route gives) *2        known height (*4) puts  a typed joint, whichever
//                                                               it (by family, *6)      comes first: the chain
//                                                                                       back from it (a given
//                                                                                       end stops the chain);
//                                                                                       else (by family, *6)
//                                                                                       that later route's
//                                                                                       height; else (*8) the
//                                                                                       chain back from a known
//                                                                                       height on any benchmark
//                                                                                       hanging on the start
//   route end: plain               holds; `reached` keeps the   -                       levelled
//                                  levelled end
//   route end: a short pair's F    holds as the benchmark's     -                       the pair's mean (legs
//     (legs in two routes) or B    height; legs show their                              show their estimates)
//                                  estimates (givenPairEnds)
//   route end: a long pair's X     holds likewise               -                       the pair's mean
//   inside a route: plain          by family (*6): restarts     -                       levelled
//                                  there (corrections), else
//                                  levelled (levelling); a
//                                  route leaving the benchmark
//                                  starts at it in every family
//   inside a route: a pair's leg   short xB, or a long pair's   -                       the pair's mean, the
//                                  X on any of its rows (not    route going on from it
//                                  the estimate it shows):
//                                  as plain (by family, *6)
//   after a section end            its own (not 0), after the   the height an earlier   the row before, or the
//                                  benchmark seen before        route gives it          same benchmark before
//   kind-1 group joint (route      the group's route numbers are one route (the route key is the group): a later
//     numbers of one group)        number goes on from the group's end or, after a section end, from the benchmark
//                                  the group reached before; a height typed on it (Row::joint, which every reader
//                                  of a group marks) is a start height as at a junction: it holds in every reader,
//                                  the number before ends on it, the route goes on from it, and a group start
//                                  nothing gave is counted back from it (Route::typedJoint, jointReached)
//
// *1 In the Levelling family's walk (*6); the saved results carry it on the route before's last
//    row as well, where every reader takes it as that route's given end. A height given there too
//    is a conflict: the levelling names both at the compute, and its save refuses them.
// *2 A reader of saved sets (by family, *6) tells a typed start from a carried one by the saved
//    results' record (Row::source). Rows saved before the record was kept: by where the walk
//    without restarts at given heights puts the benchmark: a start saved there was carried and
//    takes where this walk puts it; another one was typed and holds.
// *3 The levelling opened again from its saved results marks as carried what its computation
//    carried, as the save recorded it; results saved before the record was kept are read by
//    their heights (fieldbook savedCarries): a start saved where what carries it puts it (an earlier
//    route's benchmark, the route before's end, the chain back from a typed junction start, a later
//    route); a route's last row holding the height saved on the next route's junction start is
//    carried from that start, unless the route levels to it with no chain counted back from it
//    (typed on the end then). Which of the two rows the office typed it on the results cannot
//    tell; a height typed afterwards on the end makes the start the carried one.
// *5 A typed junction start as the saved results hold it: the levelling saves it on the route
//    before's last row as well, recorded as carried there and given on the start
//    (typedAtJunction); every reader counts back from it as the levelling does, from where the
//    route before reached its end. A height given for that end (recorded given there) stops the
//    chain instead: nothing counts back from a given end. The chain back goes through a height
//    given inside the chain's routes in every family, as the levelling does (a reader that starts
//    again there still starts the chain's head where the levelling counted it, the given height
//    holding from its own row on); one given after a section end breaks a chain to a typed joint.
// *6 The cells where families of readers differ (routewalk::Family, named by the readers each
//    holds); every other cell of the table is every family's. Each reader names its family and
//    takes that family's cells, nothing else.
//                       start nothing    start nothing    own start on an   typed junction     height given
//                       gives (no        before gives     earlier route's   start the route    inside its own
//                       later route      (a later route   benchmark (*2)    before does not    route (a route
//                       has it)          has it)                            end on (*1)        leaving it starts
//                                                                                              at it in every
//                                                                                              family)
//      Reports          blank            blank            holds             takes the route    goes through
//                                                                           before's end
//      Levelling        0                the later        holds (its own    holds: the route   goes through
//                                        route's (*4)     walk computes     before ends on it
//                                                         the carry)
//      Variation        0                0                holds             takes the route    goes through
//                                                                           before's end
//      ClosureSets      0                0 (*7)           by its record     takes the route    goes through
//                                                                           before's end (*7)
//      Corrections      0                0 (*7)           by its record     takes the route    starts again at it
//                                                                           before's end (*7)
//    Reports: the printed reports of saved results (the results table and its steps, the quick
//      report, the variation book report, the results file's look-ups), the correction and trend
//      books' walks of saved results, the preliminary report's computation, a previous survey's
//      rows: a start nothing gave prints blank.
//    Levelling: the levelling window and its save (and the count back from a typed start that
//      every reader repeats as the levelling made it, *5): it computes the starts it saves.
//    Variation: the variation editor and book, the preliminary report's load.
//    ClosureSets: the single-route closure set and the variation correction set.
//    Corrections: the orthometric and ellipse sets and what is printed or written from them.
//    Variation and Levelling differ in no height on results this levelling saved: its save refuses
//    a route after the first whose start nothing gives, saves every start's height on the start
//    (recorded carried where it carried it) and a typed junction start on the route before's end
//    as well (*1). They differ on results an earlier release saved with a route's start at 0 that
//    a later route gives (the levelling opened again counts it from that route and names the
//    change before the office saves, *3): the Levelling family takes the later route's height,
//    the variation editor and the preliminary report's load show the start as saved, from 0, as
//    they always have. The table does not say which a reader of saved results shows before the
//    levelling saves again, so the two keep their families.
//    A route number of a group of two round trips going on from a benchmark of an earlier
//    number of its group is inside the group's one route, not a route leaving it.
// *4 A route stands on a known height (for a later route's start, *6) where its start does: a
//    start typed or given wherever it stands (a junction's typed start whatever the route
//    before), one carried from a route that stands on one, or one a later route gave; a route
//    through a branch (a start on an earlier route's benchmark) stands on what that route
//    stands on.
// *7 A reader of saved sets takes a later route's height only where the levelling saved the start
//    so (Options::laterCarried): the start is left blank and the walk finds it again as the
//    levelling did, a typed junction start holding as there (not one recorded carried), with this
//    family's other cells (a given height inside the later route included).
// *8 (Where later routes are looked in, *7: the Levelling family and a reader that finds the
//    levelling's later starts again) A start that neither an earlier route, a later route's row
//    of its own benchmark nor a chain of junctions gives is counted back from the first known
//    height the routes give a benchmark hanging on it, whatever the routes' numbers: its chain is
//    the route, every route going on from a chain route's end (at the next number or any other)
//    or leaving one of its benchmarks (its first included) with no start of its own, and so on;
//    the height is a typed joint inside a chain route, or, on a row outside the chain with one of
//    the chain's benchmarks, a start typed or given there, a route standing on a known height (*4),
//    or a height given on the row. As for a chain of junctions (*5), a given end of a chain route
//    stops it and a height given after a section end cuts the rows after it off. A start still
//    unknown whose chain meets such a height all the same (at a given end, after such a cut) is
//    marked (Route::heightElsewhere): the levelling names it, the first route's included, and its
//    save refuses it. So renumbering the routes moves no height that one known height determines.
//
// Rules:
// - A route starts from its first benchmark's known height; at a junction (a route whose
//   first benchmark is the benchmark the previous route ended with) from the height the
//   previous route ends with (blank when that is blank). A route starting elsewhere without a
//   known height of its own (blank or 0, the levelling's stand-in for a blank), or whose own
//   is the levelling's carry (*2, *6), starts from the height an earlier route gives its
//   first benchmark (its last row there; a backward benchmark "xB": its forward twin "xF"; a
//   height given for the benchmark on that row inside its route: the given height, *6).
//   Where no route and no known height of its own gives one, it starts from its own 0, else
//   (by family, *6) from 0, else blank, and the route tells that nothing gave it a start.
// - A benchmark on two rows in a row stands at one height (the first row's).
// - After an observed interval a benchmark stands at the one before it plus the interval's
//   corrected mean (rounded to 0.0001 m on decimal values). A blank mean, or a blank
//   height before it, leaves the benchmark at its own known height, else blank.
// - After an unobserved interval (a section end) a benchmark takes the height of the same
//   benchmark on the row before, or of the benchmark seen before in the route (a backward
//   benchmark "xB": its forward twin "xF"), or its own known height (not 0), or the height an
//   earlier route gives it (as a route start does), or its own 0, else (when asked) the height
//   carried on, else blank.
// - (By family, *6) A route start that nothing before gives a height takes the height a later
//   route gives its benchmark (its last row in that route), where that route stands on a known
//   height, not on a start nothing gave.
// - A benchmark observed twice takes the mean of its two estimates, half up at the grade's
//   unit (0.0001 m for grade 1, 0.001 m otherwise) on decimal values, and the route goes on
//   from that mean wherever the pair stands:
//     short pair: P (observed to xF), xF (section end, or marked "-3"), P (observed to xB),
//       xB: both estimates from P (the second P stands at the first's height); xF and xB
//       stand at the mean and show their own estimates; the mean shows on xB;
//     long pair: xF (observed to X), X (section end), xB (observed to X), X [, X]: xB stands
//       at xF's height; X stands at the mean; the two X rows of the legs show the legs'
//       estimates, and the mean shows on a third X row right after them (the second leg's
//       X row then holds the mean line); without one, the second leg's X row carries the
//       mean (Point::mean) beside its own estimate.
//       With a third X row the X row between the legs may be observed too.
//   A pair whose first two rows end a route and whose last two start the next (P, xF | P, xB
//   or xF, X | xB, X) is the same pair: the earlier route ends at the mean (or at a height
//   given for its last row, below), and the next route goes on from the same height. A height
//   typed on the next route's first row (P, or xB) holds there: that route's leg goes from it;
//   so does a height given for P on its row inside the earlier route, in every family (a route
//   leaving the benchmark starts at it), whether the family goes through it there or not.
// - A known height given for a route's last benchmark (not 0; not a row that `goesOn`) holds there: the route ends at
//   it and a route going on from the benchmark starts at it, whatever the levelling reaches
//   (kept as the end's `reached`, where a closure on the known height reads its misclosure;
//   a benchmark observed twice still shows its legs' estimates on their rows).
// - The route end is its last benchmark's height; distances count every observed section
//   once (a pair's mean line and unobserved rows count nothing); a blank stays blank.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace routewalk {

// One stored row: a benchmark and the interval from it to the next row's benchmark.
struct Row {
    std::string route;               // the route key as the reader compares routes
    std::string bench;               // benchmark number (trimmed)
    bool dated = false;              // the interval below was observed (its date is not blank)
    std::optional<double> diff;      // the interval's corrected mean difference, m (中数); blank: none
    double distance = 0;             // the interval's distance (距離)
    std::optional<double> own;       // the benchmark's own known height (標高); blank: none
    std::string flag;                // the stored route marker (RosenEndDataFlg, trimmed): a row
                                     // marked "-3" whose benchmark is seen again two rows on is
                                     // the forward benchmark of a short pair even without F/B names
    bool carried = false;            // a route start whose own height the reader carried there from
                                     // the routes before (not one the office typed or the levelling
                                     // saved): the walk without restarts at given heights, which tells
                                     // carried starts from typed ones, takes it from the routes before
    bool joint = false;              // the first row of a later route number of the route (a kind-1
                                     // group's joint): a known height of its own is a start height
    bool goesOn = false;             // the last row read of a route that goes on past it (a report
                                     // stopping inside its route, a route number whose group goes on):
                                     // a known height of its own is no given end's
    // Where the saved results record that the own height comes from (KansokuSeikaData.標高区分):
    // the office gave it, or the levelling carried it there. A reader of carried starts takes
    // the record; only rows without one (results saved before it was kept) are told by the
    // walk without restarts at given heights.
    enum class Source : std::uint8_t { Unknown, Given, Carried };
    Source source = Source::Unknown;

    // A row from the stored texts: blank texts (after trimming) are none; numbers are read
    // from their leading decimal text ("12.3456", "-.5", " 3"), a text that is no number
    // counts as blank (distance 0). `source`: the stored 標高区分 ("1" given, "2" carried; any
    // other text: no record).
    static Row stored(std::string route, std::string_view bench, std::string_view date, std::string_view chusu,
                      std::string_view distance, std::string_view height, std::string_view flag = {},
                      std::string_view source = {});
    static Source sourceOf(std::string_view stored);
};

// The families of readers. Where a benchmark stands and where its height comes from give the
// height it takes (the table above); a family's column of that table is the one set of cells its
// readers take, so a reader names its family and nothing else about which cell it takes. The
// families differ in the cells the table's note *6 names: what a start nothing gives stands at,
// whether a start nothing before gives takes a later route's height, whether a saved start is read
// by its carried record, whether a typed junction start holds over the route before's end, and
// whether a height given inside a route restarts. The differences a reader sums are its rows'
// (Row::diff: levelled means, or means corrected by the reader's own corrections); the walk takes
// the same cells whichever they are.
enum class Family : std::uint8_t {
    // The printed reports of saved results (the results table and its steps, the quick report, the
    // variation book report, the results file's look-ups), the correction and trend books' walks of
    // saved results, the preliminary report's computation, a previous survey's rows: they show the
    // saved results as they stand, so a start nothing gave stays blank.
    Reports,
    // The levelling window and its save: it computes the starts it saves (a blank start from 0, a
    // start nothing before gives from a later route, a typed junction start over the route before's
    // end).
    Levelling,
    // The variation editor and book and the preliminary report's load: they walk the saved results,
    // whose starts the levelling saved, from 0 where blank; they take no later route's height (a
    // start an earlier release saved at 0 shows so until the levelling saves it again: note *6).
    Variation,
    // The single-route closure set and the variation correction set: saved sets whose starts are
    // told typed or carried by the save's record; given heights inside a route are gone through.
    ClosureSets,
    // The orthometric and ellipse correction sets and what is printed or written from them: as the
    // closure sets, but a height given inside a route starts the route again there.
    Corrections,
};

struct Options {
    int grade = 1;                 // 1: a pair's mean to 0.0001 m; 2 to 4: to 0.001 m
    Family family = Family::Reports;
    // (ClosureSets, Corrections) The rows hold starts the levelling carried from later routes,
    // left blank for this walk to find again: a start nothing before gives takes the height a
    // later route gives its benchmark, as the levelling's own walk did when it saved it (the
    // Levelling family always does). A reader of saved sets asks for it only where the save
    // shows such a carry; it tells what the rows are, not which cell the reader takes.
    bool laterCarried = false;
    // What the reader's rows are (each keeps the default unless its rows differ):
    bool carryAfterBreak = true;   // after a section end a benchmark with no known height takes
                                   // the height carried on (off for a previous survey's rows:
                                   // after a break a benchmark takes its own previous height,
                                   // else none)
    bool givenEnds = true;         // a known height given for a route's last benchmark holds there
                                   // (off for a previous survey's rows, whose chain goes on to the
                                   // route's end: their stored heights are no given ones)
    bool givenPairEnds = true;     // also on a pair's leg row (off for walks whose every row carries
                                   // the height it shows, a leg its own estimate: a previous survey's;
                                   // a long pair's mean row still counts)
    // Rows that carry route markers (RosenEndDataFlg) they go by; off for rows without them.
    bool markedMeans = false;      // rows marked "-2" count in twos within a route: the row after
                                   // the second of two stands at the mean of the heights the two
                                   // show, and the route goes on from it
    bool ownAfterMarked = false;   // (with markedMeans) the row after the first "-2" row of two is
                                   // reached as after a section end, its own height first (the
                                   // closure set's records, which store that row's own height)
    bool readCarried = true;       // a start's own height marked carried (Row::carried) counts as its
                                   // own (off only for the walk without restarts inside, which tells
                                   // carried starts from typed ones and so must not read its own)
};

// The cells a family takes (the table's note *6).
// A route start nothing gives a height stands at 0 (else blank).
constexpr bool zeroStart(Family f) { return f != Family::Reports; }
// A route start nothing before gives takes the height a later route gives its benchmark.
constexpr bool laterStarts(const Options& o) { return o.family == Family::Levelling || o.laterCarried; }
// A start's stored height is read by the save's record (else by where the walk without restarts
// inside puts it): carried there, it takes where this walk puts it; typed, it holds.
constexpr bool carriedStarts(Family f) { return f == Family::ClosureSets || f == Family::Corrections; }
// A height given inside a route starts the route again there (else the route goes through it).
constexpr bool givenRestarts(Family f) { return f == Family::Corrections; }
// The family that takes the same cells as `f` but goes through a height given inside a route (the
// walk a reader that restarts there makes to repeat the levelling's).
constexpr Family throughGiven(Family f) { return f == Family::Corrections ? Family::ClosureSets : f; }

// What a row is in a pair of benchmarks observed twice.
enum class Role : std::uint8_t {
    Plain,
    ShortF,     // short pair: the forward benchmark xF
    ShortRoot,  // short pair: the common start P on its second row
    ShortB,     // short pair: the backward benchmark xB (the mean shows here)
    LongF,      // long pair: xF
    LongX1,     // long pair: X reached from xF
    LongB,      // long pair: xB
    LongX2,     // long pair: X reached from xB
    LongMean,   // long pair: the third X row, the route going on from the mean
};

struct Point {
    std::optional<double> height;    // the benchmark's height (a benchmark observed twice: the mean)
    std::optional<double> shown;     // the height this row shows (a pair leg's own estimate)
    std::optional<double> mean;      // the pair's mean, on the row where it shows
    std::optional<double> reached;   // a route end: where the levelling reaches it (a pair: its mean),
                                     // before a known height given for it holds
    Role role = Role::Plain;
    bool routeStart = false;
    bool routeEnd = false;
    bool junction = false;           // a route start at the previous route's last benchmark
    bool observed = false;           // the interval below was observed
    bool meanLine = false;           // the interval below is a long pair's mean line (no section)
    bool givenPair = false;          // (Corrections) a pair's row whose benchmark stands at a height
                                     // given for it inside the route (a short pair's xB, a long pair's
                                     // X on the row the route goes on from), not at the pair's mean
    std::optional<double> diff;      // the interval's corrected mean (observed rows and mean lines)
    double distance = 0;             // the interval's distance, counted once (0 when not a section)
    double cumulative = 0;           // the distance from the route's start to this benchmark
    std::size_t route = 0;           // index into routes()
    std::optional<std::size_t> passed;  // after a section end: the row of the same benchmark (or a
                                        // backward benchmark's forward twin) whose height it takes
};

struct Route {
    std::size_t first = 0, last = 0;  // rows of the route
    std::string key;
    bool junction = false;            // starts at the previous route's last benchmark
    std::optional<double> start;      // its first benchmark's height
    std::optional<double> end;        // its last benchmark's height (the route end)
    double distance = 0;              // every observed section once
    // A start that is no junction: the row of an earlier route whose height it starts from, if any
    // (by family, *6: of a later route).
    std::optional<std::size_t> startFrom;
    // Nothing gave the start a height: no junction, no known height of its own (blank or 0)
    // and no earlier route with its first benchmark.
    bool startUnknown = false;
    // (By family, *6: where later routes are looked in) Nothing counts the start, though a height
    // the routes give stands on a benchmark whose height hangs on it (a given end, which nothing
    // counts back from; rows after a height given after a section end): the levelling names it,
    // the first route's included.
    bool heightElsewhere = false;
    // The start was counted back from a typed height (a typed junction start or joint a chain of
    // junctions reaches; *8, a known height on a benchmark of its chain; startFrom is its row), not
    // taken from a later route standing at the benchmark: a reader of a start the levelling saved
    // so holds it where it was saved.
    bool countedBack = false;
    // A junction whose start holds a known height of its own (typed) that the route before ends
    // on, whatever the levelling reaches there.
    bool typedStart = false;
    // Where the route ends before a height typed on the next route's start holds there.
    std::optional<double> closedEnd;
    // The first row inside the route where a height typed at a joint (two rows of one benchmark,
    // the interval between them unobserved: a kind-1 group's later route number) holds, and
    // where the route reached the benchmark before it.
    std::optional<std::size_t> typedJoint;
    std::optional<double> jointReached;
};

class Walk {
public:
    Walk() = default;
    Walk(const std::vector<Row>& rows, const Options& options);

    std::size_t size() const { return points_.size(); }
    const std::vector<Point>& points() const { return points_; }
    const Point& operator[](std::size_t row) const { return points_[row]; }
    const std::vector<Route>& routes() const { return routes_; }

    // The height of a row's benchmark, and the height the row shows.
    std::optional<double> height(std::size_t row) const { return points_[row].height; }
    std::optional<double> shown(std::size_t row) const { return points_[row].shown; }
    // The route a row belongs to.
    const Route& routeOf(std::size_t row) const { return routes_[points_[row].route]; }
    // The height of a benchmark of a route (by its route key): its last row in the route; none
    // when the route has no such benchmark.
    std::optional<double> heightOf(std::string_view routeKey, std::string_view bench) const;

private:
    // Route starts given from later rows: the start's row, the later row and its height.
    struct LaterStart {
        std::size_t row = 0, from = 0;
        std::optional<double> height;
        bool back = false;  // counted back from the typed (or, *8, known) height on row `from`
    };
    void build(const std::vector<Row>& rows, const Options& options, const std::vector<LaterStart>& later);
    // Starts nothing gave, heading a chain of junctions to a typed start: given from it.
    void chainBack(const std::vector<Row>& rows, const Options& options, std::vector<LaterStart>& later);
    // (By family, *6) Starts nothing gave that no chain of junctions counts back: each is counted
    // back from the first known height the routes give a benchmark whose height hangs on it,
    // whatever the routes' numbers. Whether one was added.
    // (`mark`: nothing is counted; each start still unknown whose chain meets such a height on any
    // of its rows is marked Route::heightElsewhere.)
    bool chainAnywhere(const std::vector<Row>& rows, const Options& options, std::vector<LaterStart>& later,
                       const std::unordered_map<std::string_view, std::vector<std::size_t>>& rowsOf,
                       bool mark = false);
    // Whether each route's heights come from a known height (not from a start nothing gave).
    std::vector<bool> grounded(const std::vector<LaterStart>& later) const;

    std::vector<Point> points_;
    std::vector<Route> routes_;
    std::vector<std::string> benches_;
};

// Whether a row ends its route on a benchmark observed twice with no line after it in the route
// to show the benchmark's one height: a short pair's backward benchmark or a long pair's X
// reached from its backward mark (no mean line after it), a long pair's mean line, or a long
// pair's X reached from its forward mark whose backward leg opens the next route. Such a row
// shows the benchmark's one height (Point::height: the pair's mean, or the height given for it)
// rather than the leg's estimate.
inline bool endsOnPairsOneHeight(const Point& p) {
    if (!p.routeEnd || p.meanLine) return false;
    switch (p.role) {
    case Role::LongMean:
    case Role::LongX1: return p.height.has_value();
    case Role::ShortB:
    case Role::LongX2: return p.mean.has_value();
    default: return false;
    }
}

// Whether the height saved on a route's last row `end` is the one the office typed on the next
// route's junction start (the levelling saves it on both rows, recorded as given on the start
// and carried on the end), not a height given for the end.
bool typedAtJunction(const std::vector<Row>& rows, const Options& opt, std::size_t end);

// The mean of two heights, half up at the grade's unit, on their decimal values.
double meanOf(double a, double b, int grade);
// a + b on their decimal values at 0.0001 m.
double sum4(double a, double b);

// The benchmarks observed twice that a distance counts once: for each, the row of its first
// leg (a short pair's P before xF, a long pair's xF); its second leg is two rows on.
std::vector<std::size_t> pairFirstLegs(const Walk& walk);
// The distance a pair counts, the mean of its two legs' distances as a whole number, half up
// (on their decimal values).
double legsMean(double a, double b);

}  // namespace routewalk
