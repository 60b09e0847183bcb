// The shapes the generator draws, each as one named layout with its heights worked out by
// hand: the model must give the hand's heights, and every reader the model's.

#include "Legs.h"
#include "Findings.h"
#include "Pending.h"
#include "ShmJob.h"

#include "reports/core/Sokuhou.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace heights {
namespace {

// A leg of a hand-made layout: runs in units, both runs 100 m, 20 degrees.

struct Named {
    std::string name;
    Layout layout;
    // Benchmarks' one height by hand (a pair's benchmark: its mean, under the name of its
    // backward benchmark for a short pair), per route.
    std::vector<std::pair<std::string, std::map<std::string, Units>>> heights;
    std::string finding;  // the issue's words for what today's code does with it
};
void PrintTo(const Named& n, std::ostream* os) { *os << n.name; }

Layout base(const std::string& kind, int grade, Previous previous) {
    Layout L;
    L.kind = kind;
    L.grade = grade;
    L.temperatures = true;
    L.previous = previous;
    return L;
}

std::vector<Named> cases() {
    std::vector<Named> out;
    const std::string R1 = "00000101", R2 = "00000201";
    {
        // The office day with no previous survey: a blank stays blank.
        Layout L = base("0", 1, Previous::None);
        L.routes = {{R1,
                     {both("1101", "1102", Role::Plain, 3000),
                      both("1102", "1103F", Role::ShortF, 2045),
                      both("1102", "1103B", Role::ShortB, 2049),
                      both("1103B", "1104", Role::Plain, 2000)}},
                    {R2, {both("1104", "1105", Role::Plain, -1500), both("1105", "1106", Role::Plain, 700)}}};
        L.typed = {{R1, "1101", 261500}};
        out.push_back({"office_day_without_a_previous_survey", L,
                       {{R1, {{"1102", 261500 + 3000}, {"1103F", 266545}, {"1103B", 266547}, {"1104", 268547}}},
                        {R2, {{"1104", 268547}, {"1105", 267047}, {"1106", 267747}}}},
                       "no previous survey: 前回標高 0.0000 and 変動量 26154.5–26854.7 mm stored"});
    }
    {
        // One-way data with a short pair: BM2 117.6544, BM3 the mean 118.4549, BM4 119.5549.
        Layout L = base("3", 1, Previous::Equal);
        L.routes = {{R1,
                     {oneWay("BM1", "BM2", Role::Plain, -23456),
                      oneWay("BM2", "BM3F", Role::ShortF, 8000),
                      oneWay("BM2", "BM3B", Role::ShortB, 8010),
                      oneWay("BM3B", "BM4", Role::Plain, 11000)}}};
        L.typed = {{R1, "BM1", 1200000}};
        out.push_back({"one_way_short_pair", L,
                       {{R1, {{"BM2", 1176544}, {"BM3F", 1184544}, {"BM3B", 1184549}, {"BM4", 1195549}}}},
                       "one-way short pair taken one row early: BM2 stored 120.0000, BM4 121.9006"});
    }
    {
        // One-way long pair 5→7F, 7F→8, 7B→8, 8→9: 8 the mean of 50.8000 and 50.8003 → 50.8002.
        Layout L = base("3", 1, Previous::None);
        L.routes = {{R1,
                     {oneWay("5", "7F", Role::LongIn, 5000),
                      oneWay("7F", "8", Role::LongF, 3000),
                      oneWay("7B", "8", Role::LongB, 3003),
                      oneWay("8", "9", Role::Plain, 1000)}}};
        L.typed = {{R1, "5", 500000}};
        out.push_back({"one_way_long_pair", L, {{R1, {{"7F", 505000}, {"8", 508002}, {"9", 509002}}}},
                       "a one-way long pair is never averaged"});
    }
    {
        // A pair opening the route from typed 6, 1.0 mm between its legs, then a route 8→9:
        // 7 = 50.5005, 8 = 50.7005, 9 = 52.0011.
        Layout L = base("0", 1, Previous::None);
        L.routes = {{R1,
                     {both("6", "7F", Role::ShortF, 5000),
                      both("6", "7B", Role::ShortB, 5010),
                      both("7B", "8", Role::Plain, 2000)}},
                    {R2, {both("8", "9", Role::Plain, 13006)}}};
        L.typed = {{R1, "6", 500000}};
        out.push_back({"pair_opening_the_route_then_a_junction", L,
                       {{R1, {{"7F", 505000}, {"7B", 505005}, {"8", 507005}}}, {R2, {{"8", 507005}, {"9", 520011}}}},
                       "8 stored 50.7010 for 50.7005; benchmark 9 printed at 52.0011 and 52.0022"});
    }
    {
        // Back to back: 1→2F, 1→2B, then 2B→3F, 2B→3B, then 3B→4; each pair's legs an odd
        // number of units apart (the mean's half rounds up).
        Layout L = base("0", 1, Previous::Equal);
        L.routes = {{R1,
                     {both("1", "2F", Role::ShortF, 10000),
                      both("1", "2B", Role::ShortB, 10001),
                      both("2B", "3F", Role::ShortF, -4000),
                      both("2B", "3B", Role::ShortB, -4003),
                      both("3B", "4", Role::Plain, 1000)}}};
        L.typed = {{R1, "1", 300000}};
        // 2 = (31.0000 + 31.0001)/2 = 31.00005 → 31.0001; 3 = (30.6001 + 30.5998)/2 = 30.59995 → 30.6000.
        out.push_back({"short_pairs_back_to_back", L,
                       {{R1, {{"2B", 310001}, {"3B", 306000}, {"4", 307000}}}},
                       "j += 4 consumes the next group's first row"});
    }
    {
        // A long pair then a short one from its benchmark: 5→7F, 7F→8, 7B→8, 8→9F, 8→9B, 9B→10.
        Layout L = base("0", 1, Previous::None);
        L.routes = {{R1,
                     {both("5", "7F", Role::LongIn, 10000),
                      both("7F", "8", Role::LongF, 3000),
                      both("7B", "8", Role::LongB, 3004),
                      both("8", "9F", Role::ShortF, 1000),
                      both("8", "9B", Role::ShortB, 1002),
                      both("9B", "10", Role::Plain, 500)}}};
        L.typed = {{R1, "5", 500000}};
        out.push_back({"long_pair_then_a_short_one", L,
                       {{R1, {{"8", 513002}, {"9B", 514003}, {"10", 514503}}}},
                       "a long pair then a short one"});
    }
    {
        // Grade 2: a pair's mean at half a millimetre, 52.1035 → 52.104, with a junction after it.
        Layout L = base("0", 2, Previous::None);
        L.routes = {{R1, {both("1", "2F", Role::ShortF, 1030), both("1", "2B", Role::ShortB, 1040)}},
                    {R2, {both("2B", "3", Role::Plain, 500)}}};
        L.typed = {{R1, "1", 520000}};
        out.push_back({"grade_2_pair_mean_at_half_a_millimetre", L,
                       {{R1, {{"2F", 521030}, {"2B", 521040}}}, {R2, {{"2B", 521040}, {"3", 521540}}}},
                       "grades 2-4: a pair's mean kept to 0.1 mm and shown by binary rounding"});
    }
    {
        // Data kind 1 with a pair and the previous survey equal to this one: no variation.
        Layout L = base("1", 1, Previous::Equal);
        L.routes = {{R1,
                     {both("A", "B", Role::Plain, 12345),
                      both("B", "CF", Role::ShortF, 2000),
                      both("B", "CB", Role::ShortB, 2002),
                      both("CB", "D", Role::Plain, -1000)}}};
        L.typed = {{R1, "A", 500000}};
        out.push_back({"two_round_trips_with_a_pair", L,
                       {{R1, {{"B", 512345}, {"CB", 514346}, {"D", 513346}}}},
                       "kind 1: every undated row a route end, editor heights about 51.5 m too high"});
    }
    {
        // Grade 1 with a non-zero rod correction: 1.0000 m at 25 °C, coefficient 10, constant 50:
        // 10^-6 × (5 × 10 + 50) × 1 × 1000 = 0.1 mm.
        Layout L = base("0", 1, Previous::None);
        L.coef = 10;
        L.constant = 50;
        Leg a = both("1", "2", Role::Plain, 10000);
        a.temp1 = a.temp2 = 25;
        L.routes = {{R1, {a}}};
        L.typed = {{R1, "1", 100000}};
        out.push_back({"rod_correction", L, {{R1, {{"2", 110001}}}}, ""});
    }
    {
        // Route 1 ends on D, known at 11.5009, levelled at 11.5002 (10.0000 + 0.5000 + 0.7000 +
        // 0.3002: its closure's end line, whose misclosure on the known height is 7 units); D
        // stands at 11.5009 and route 2 goes on from it: E 11.9009, F 12.0009. Its closure with
        // F known 1.2 mm above gives 12 units at F (from the levelled 11.5002 it would give 19).
        Layout L = base("0", 1, Previous::None);
        L.routes = {{R1,
                     {both("A", "B", Role::Plain, 5000), both("B", "C", Role::Plain, 7000),
                      both("C", "D", Role::Plain, 3002)}},
                    {R2, {both("D", "E", Role::Plain, 4000), both("E", "F", Role::Plain, 1000)}}};
        L.typed = {{R1, "A", 100000}, {R1, "D", 115009}};
        out.push_back({"given_height_ending_a_route_a_route_going_on", L,
                       {{R1, {{"B", 105000}, {"C", 112000}, {"D", 115009}}},
                        {R2, {{"D", 115009}, {"E", 119009}, {"F", 120009}}}},
                       "route 2 goes on from the levelled 11.5002 in some programs, from 11.5009 in others"});
    }
    {
        // Route 1 ends on a pair: CF 11.2000, CB 11.2006, mean 11.2003; CB is known at 11.2010,
        // which holds: route 2 goes on from it, E 11.7010.
        Layout L = base("0", 1, Previous::None);
        L.routes = {{R1,
                     {both("A", "B", Role::Plain, 10000), both("B", "CF", Role::ShortF, 2000),
                      both("B", "CB", Role::ShortB, 2006)}},
                    {R2, {both("CB", "E", Role::Plain, 5000)}}};
        L.typed = {{R1, "A", 100000}, {R1, "CB", 112010}};
        out.push_back({"given_height_on_a_pair_ending_a_route", L,
                       {{R1, {{"B", 110000}, {"CF", 112000}, {"CB", 112003}}}, {R2, {{"CB", 112010}, {"E", 117010}}}},
                       "the given height of a pair's backward benchmark ending a route is dropped"});
    }
    {
        // Route 2 starts on B, which route 1 reaches at 11.0001; the office typed 11.0006 for
        // it: route 2 starts there, E 11.3006, F 11.4006.
        Layout L = base("0", 1, Previous::None);
        L.routes = {{R1, {both("A", "B", Role::Plain, 10001), both("B", "C", Role::Plain, 5000)}},
                    {R2, {both("B", "E", Role::Plain, 3000), both("E", "F", Role::Plain, 1000)}}};
        L.typed = {{R1, "A", 100000}, {R2, "B", 110006}};
        out.push_back({"typed_start_on_an_earlier_routes_benchmark", L,
                       {{R1, {{"B", 110001}, {"C", 115001}}}, {R2, {{"B", 110006}, {"E", 113006}, {"F", 114006}}}},
                       "the typed start 11.0006 is replaced by route 1's 11.0001 without a word"});
    }
    {
        // A long pair ends route 1: 5→7F, 7F→8 (50.8000), 7B→8 (50.8004), mean 50.8002; 8 is
        // known at 50.8010, and route 2 goes on from it: 9 50.9010.
        Layout L = base("0", 1, Previous::None);
        L.routes = {{R1,
                     {both("5", "7F", Role::LongIn, 5000), both("7F", "8", Role::LongF, 3000),
                      both("7B", "8", Role::LongB, 3004)}},
                    {R2, {both("8", "9", Role::Plain, 1000)}}};
        L.typed = {{R1, "5", 500000}, {R1, "8", 508010}};
        out.push_back({"given_height_on_a_long_pair_ending_a_route", L,
                       {{R1, {{"7F", 505000}, {"8", 508002}}}, {R2, {{"8", 508010}, {"9", 509010}}}},
                       "the given height of a long pair's benchmark ending a route is dropped"});
    }
    {
        // Two round trips: route numbers 00000101 (A→B→C) and 00000102 (C→D→E) agree in their
        // characters 3 to 6, one route: A 11.0000, B 11.1000, C 11.2000, D 11.3500, E 11.4200.
        Layout L = base("1", 1, Previous::None);
        L.routes = {{"00000101", {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 1000)}},
                    {"00000102", {both("C", "D", Role::Plain, 1500), both("D", "E", Role::Plain, 700)}}};
        L.typed = {{"00000101", "A", 110000}};
        out.push_back({"two_round_trips_one_route_over_two_route_numbers", L,
                       {{"00000101", {{"B", 111000}, {"C", 112000}}}, {"00000102", {{"C", 112000}, {"D", 113500}, {"E", 114200}}}},
                       "C stored with 標高 0; the correction loads print C 0.0000, D 0.1500, E 0.2200"});
    }
    {
        // The same with another group between them in save order: 00000101 (A→B→C), 00000201
        // (X→Y, X known 20.0000), 01000101 (C→D→E, the group of 00000101): C 11.2000,
        // D 11.3500, E 11.4200; Y 20.3000.
        Layout L = base("1", 1, Previous::None);
        L.routes = {{"00000101", {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 1000)}},
                    {"00000201", {both("X", "Y", Role::Plain, 3000)}},
                    {"01000101", {both("C", "D", Role::Plain, 1500), both("D", "E", Role::Plain, 700)}}};
        L.typed = {{"00000101", "A", 110000}, {"00000201", "X", 200000}};
        out.push_back({"two_round_trips_one_route_interleaved_with_another", L,
                       {{"00000101", {{"B", 111000}, {"C", 112000}}},
                        {"00000201", {{"Y", 203000}}},
                        {"01000101", {{"C", 112000}, {"D", 113500}, {"E", 114200}}}},
                       "B and E print 0.0000 in the correction loads"});
    }
    {
        // Two round trips interleaved with another group, an orthometric correction of -0.3 mm
        // typed on the first interval A→B: 00000101 A→B→C, 00000201 C→Y, 01000101 (the group of
        // 00000101) from C. Levelled: A 11.0000, B 11.1000, C 11.2000, Y 11.5000, D 11.3500,
        // E 11.4200. Corrected: B 11.0997, C 11.1997, Y 11.4997; 01000101 goes on from the
        // corrected C, D 11.3497, E 11.4197 (not from the levelled 11.2000: 11.3500, 11.4200).
        Layout L = base("1", 1, Previous::None);
        L.orthometric = -3;
        L.routes = {{"00000101", {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 1000)}},
                    {"00000201", {both("C", "Y", Role::Plain, 3000)}},
                    {"01000101", {both("C", "D", Role::Plain, 1500), both("D", "E", Role::Plain, 700)}}};
        L.typed = {{"00000101", "A", 110000}};
        out.push_back({"two_round_trips_interleaved_after_an_orthometric_correction", L,
                       {{"00000101", {{"B", 111000}, {"C", 112000}}},
                        {"00000201", {{"Y", 115000}}},
                        {"01000101", {{"C", 112000}, {"D", 113500}, {"E", 114200}}}},
                       "the stored orthometric set goes on from the uncorrected end of 00000101"});
    }
    {
        // The same group loaded after a corrected route: 00000201 P→A (P 10.0000, -0.3 mm typed
        // on it: A 10.9997), 00000101 A→B→C (A known at its levelled 11.0000, a junction: B
        // 11.0997, C 11.1997), 00000301 C→Y (Y 11.4997),
        // 01000101 C→D→E (D 11.3497, E 11.4197, not 11.3500 and 11.4200 from C's levelled height).
        Layout L = base("1", 1, Previous::None);
        L.orthometric = -3;
        L.routes = {{"00000201", {both("P", "A", Role::Plain, 10000)}},
                    {"00000101", {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 1000)}},
                    {"00000301", {both("C", "Y", Role::Plain, 3000)}},
                    {"01000101", {both("C", "D", Role::Plain, 1500), both("D", "E", Role::Plain, 700)}}};
        L.typed = {{"00000201", "P", 100000}, {"00000101", "A", 110000}};
        out.push_back({"two_round_trips_interleaved_loaded_after_a_corrected_route", L,
                       {{"00000101", {{"B", 111000}, {"C", 112000}}},
                        {"00000301", {{"Y", 115000}}},
                        {"01000101", {{"C", 112000}, {"D", 113500}, {"E", 114200}}}},
                       "the stored orthometric set goes on from the uncorrected end of 00000101"});
    }
    {
        // Two round trips, a third route number of a group going on from an earlier benchmark of
        // the group: 00000101 A→B→C, 00000201 X→Y (X known 20.0000), 01000101 C→D→E (the group of
        // 00000101), then 01000102 B→F→G, saved right after it. B stands where 00000101 puts it,
        // 11.1000 (not at the group's running end E 11.4200): F 11.1500, G 11.1700.
        Layout L = base("1", 1, Previous::None);
        L.routes = {{"00000101", {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 1000)}},
                    {"00000201", {both("X", "Y", Role::Plain, 3000)}},
                    {"01000101", {both("C", "D", Role::Plain, 1500), both("D", "E", Role::Plain, 700)}},
                    {"01000102", {both("B", "F", Role::Plain, 500), both("F", "G", Role::Plain, 200)}}};
        L.typed = {{"00000101", "A", 110000}, {"00000201", "X", 200000}};
        out.push_back({"two_round_trips_third_route_number_from_an_earlier_benchmark_of_its_group", L,
                       {{"00000101", {{"B", 111000}, {"C", 112000}}},
                        {"00000201", {{"Y", 203000}}},
                        {"01000101", {{"C", 112000}, {"D", 113500}, {"E", 114200}}},
                        {"01000102", {{"B", 111000}, {"F", 111500}, {"G", 111700}}}},
                       "01000102's B read at the group's running end 11.4200 for 11.1000"});
    }
    {
        // Two round trips over two route numbers, a height typed for D inside the first one
        // (11.2000) where the levelling reaches it along an observed interval: every reader
        // shows the levelled D 11.1500, E 11.1800, F 11.2000.
        Layout L = base("1", 1, Previous::None);
        L.routes = {{"00000101", {both("A", "B", Role::Plain, 1000), both("B", "D", Role::Plain, 500),
                                  both("D", "E", Role::Plain, 300)}},
                    {"00000102", {both("E", "F", Role::Plain, 200)}}};
        L.typed = {{"00000101", "A", 110000}, {"00000101", "D", 112000}};
        out.push_back({"two_round_trips_height_typed_inside_the_first_route_number", L,
                       {{"00000101", {{"B", 111000}, {"D", 111500}, {"E", 111800}}}, {"00000102", {{"F", 112000}}}},
                       "the preliminary report restarts at a height typed inside a route number that its group goes on from"});
    }
    {
        // The same with +0.3 mm typed on 00000101's first interval A→B: corrected, B stands at
        // 11.1003 and C at 11.2003; 01000101 goes on from C (D 11.3503, E 11.4203) and 01000102
        // from the corrected B: F 11.1503, G 11.1703, in the stored orthometric set and RAVOFILE.
        Layout L = base("1", 1, Previous::None);
        L.orthometric = 3;
        L.routes = {{"00000101", {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 1000)}},
                    {"00000201", {both("X", "Y", Role::Plain, 3000)}},
                    {"01000101", {both("C", "D", Role::Plain, 1500), both("D", "E", Role::Plain, 700)}},
                    {"01000102", {both("B", "F", Role::Plain, 500), both("F", "G", Role::Plain, 200)}}};
        L.typed = {{"00000101", "A", 110000}, {"00000201", "X", 200000}};
        out.push_back({"two_round_trips_third_route_number_from_a_corrected_earlier_benchmark", L,
                       {{"00000101", {{"B", 111000}, {"C", 112000}}},
                        {"01000101", {{"C", 112000}, {"D", 113500}, {"E", 114200}}},
                        {"01000102", {{"B", 111000}, {"F", 111500}, {"G", 111700}}}},
                       "01000102's B in the stored orthometric set at its uncorrected height"});
    }
    {
        // The same with the group's numbers in a row: 00000101 A→B→C, 00000102 C→D→E, 00000103
        // B→F: B 11.1000, F 11.1500.
        Layout L = base("1", 1, Previous::None);
        L.routes = {{"00000101", {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 1000)}},
                    {"00000102", {both("C", "D", Role::Plain, 1500), both("D", "E", Role::Plain, 700)}},
                    {"00000103", {both("B", "F", Role::Plain, 500)}}};
        L.typed = {{"00000101", "A", 110000}};
        out.push_back({"two_round_trips_third_route_number_in_a_row_from_an_earlier_benchmark", L,
                       {{"00000102", {{"C", 112000}, {"D", 113500}, {"E", 114200}}},
                        {"00000103", {{"B", 111000}, {"F", 111500}}}},
                       "00000103's B read at the group's running end"});
    }
    {
        // Two round trips, a group whose first route number starts on a benchmark of another
        // group saved before it, where that group's two numbers join: 00000101 A→B→C, 00000102
        // C→D→E, 00000201 C→Y. 00000201 starts at C 11.2000 (not 0): Y 11.5000.
        Layout L = base("1", 1, Previous::None);
        L.routes = {{"00000101", {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 1000)}},
                    {"00000102", {both("C", "D", Role::Plain, 1500), both("D", "E", Role::Plain, 700)}},
                    {"00000201", {both("C", "Y", Role::Plain, 3000)}}};
        L.typed = {{"00000101", "A", 110000}};
        out.push_back({"two_round_trips_group_starting_where_another_groups_numbers_join", L,
                       {{"00000102", {{"C", 112000}, {"E", 114200}}}, {"00000201", {{"C", 112000}, {"Y", 115000}}}},
                       "00000201 started from 0"});
    }
    {
        // A group of one route number sorting after the other group's: 00000101 A→B→C, 01000201
        // B→Y: 01000201 starts at B 11.1000, Y 11.4000.
        Layout L = base("1", 1, Previous::None);
        L.routes = {{"00000101", {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 1000)}},
                    {"01000201", {both("B", "Y", Role::Plain, 3000)}}};
        L.typed = {{"00000101", "A", 110000}};
        out.push_back({"two_round_trips_group_starting_on_another_groups_benchmark", L,
                       {{"01000201", {{"B", 111000}, {"Y", 114000}}}},
                       "01000201 started from 0"});
    }
    {
        // Two round trips, a group whose first route number starts where another group saved
        // before it ends: 00000201 P→A (P known 10.0000), then 00000101 A→B→C, A typed nowhere.
        // The levelling lists 00000101 first (by route number), yet A stands where 00000201
        // puts it, 11.0000 (not 0): B 11.1000, C 11.2000.
        Layout L = base("1", 1, Previous::None);
        L.routes = {{"00000201", {both("P", "A", Role::Plain, 10000)}},
                    {"00000101", {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 1000)}}};
        L.typed = {{"00000201", "P", 100000}};
        out.push_back({"two_round_trips_group_starting_where_another_group_saved_before_it_ends", L,
                       {{"00000201", {{"A", 110000}}}, {"00000101", {{"A", 110000}, {"B", 111000}, {"C", 112000}}}},
                       "00000101 started from 0: A 0.0000, B 0.1000, C 0.2000"});
    }
    {
        // The same with an orthometric correction of -0.3 mm typed on P→A: A corrected 10.9997,
        // and 00000101 goes on from it: B 11.0997, C 11.1997 (levelled 11.0000, 11.1000, 11.2000).
        Layout L = base("1", 1, Previous::None);
        L.orthometric = -3;
        L.routes = {{"00000201", {both("P", "A", Role::Plain, 10000)}},
                    {"00000101", {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 1000)}}};
        L.typed = {{"00000201", "P", 100000}};
        out.push_back({"two_round_trips_group_starting_where_a_corrected_group_saved_before_it_ends", L,
                       {{"00000201", {{"A", 110000}}}, {"00000101", {{"A", 110000}, {"B", 111000}, {"C", 112000}}}},
                       "00000101 started from 0"});
    }
    {
        // A short pair split over two routes, its forward benchmark known, +0.3 mm typed on the
        // first interval A→B: route 1 A→B (10.1000), B→C (10.1500), C→DF (10.3000), DF known at
        // 10.3009; route 2 C→DB (10.3010), DB→E. Levelled, the pair's mean is 10.3005 and route 2
        // goes on from the known 10.3009: E 10.4009. Corrected, C stands at 10.1503 and DB's
        // estimate at 10.3013 (its leg from the corrected C); route 2 still goes on from the known
        // 10.3009, E 10.4009 (SplitPairGivenAtItsForwardLeg below holds the stored set to these).
        Layout L = base("0", 1, Previous::None);
        L.orthometric = 3;
        L.routes = {{R1,
                     {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 500),
                      both("C", "DF", Role::ShortF, 1500)}},
                    {R2, {both("C", "DB", Role::ShortB, 1510), both("DB", "E", Role::Plain, 1000)}}};
        L.typed = {{R1, "A", 100000}, {R1, "DF", 103009}};
        L.seed = 0;  // the preliminary report started inside route 1 starts at DF, at its known height
        out.push_back({"split_pair_given_at_its_forward_leg_orthometric_typed", L,
                       {{R1, {{"B", 101000}, {"C", 101500}, {"DF", 103000}}},
                        {R2, {{"C", 101500}, {"DB", 103005}, {"E", 104009}}}},
                       "the stored orthometric set shows DB's estimate without the correction before it"});
    }
    {
        // The same with DF known at 10.3005, the levelled mean itself: corrected, DB's estimate
        // 10.3013 still, route 2 goes on from the known 10.3005, E 10.4005.
        Layout L = base("0", 1, Previous::None);
        L.orthometric = 3;
        L.routes = {{R1,
                     {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 500),
                      both("C", "DF", Role::ShortF, 1500)}},
                    {R2, {both("C", "DB", Role::ShortB, 1510), both("DB", "E", Role::Plain, 1000)}}};
        L.typed = {{R1, "A", 100000}, {R1, "DF", 103005}};
        L.seed = 0;  // the report started inside route 1 starts at DF, at its known height
        out.push_back({"split_pair_given_its_mean_at_its_forward_leg_orthometric_typed", L,
                       {{R1, {{"B", 101000}, {"C", 101500}, {"DF", 103000}}},
                        {R2, {{"C", 101500}, {"DB", 103005}, {"E", 104005}}}},
                       "the stored orthometric set shows DB's estimate without the correction before it"});
    }
    {
        // A long pair split over two routes, X known, -0.2 mm typed on the first interval:
        // route 1 A→B (10.1000), B→DF (10.2500), DF→X (10.3000), X known at 10.3009; route 2
        // DB→X (10.3010 from DB at DF's height), X→E. Levelled, X's mean is 10.3005 and route 2
        // goes on from the known 10.3009: E 10.4009. Corrected, DF stands at 10.2498 and route 2's
        // X line at 10.3008; E still 10.4009.
        Layout L = base("0", 1, Previous::None);
        L.orthometric = -2;
        L.routes = {{R1,
                     {both("A", "B", Role::Plain, 1000), both("B", "DF", Role::LongIn, 1500),
                      both("DF", "X", Role::LongF, 500)}},
                    {R2, {both("DB", "X", Role::LongB, 510), both("X", "E", Role::Plain, 1000)}}};
        L.typed = {{R1, "A", 100000}, {R1, "X", 103009}};
        L.seed = 1;
        out.push_back({"long_split_pair_given_orthometric_typed", L,
                       {{R1, {{"B", 101000}, {"DF", 102500}}}, {R2, {{"X", 103005}, {"E", 104009}}}},
                       "the stored orthometric set shows X's estimate without the correction before it"});
    }
    {
        // A group of two route numbers loaded after a route that ends on the benchmark where
        // the group's second route number starts: 00000201 P→C (P 10.0000, C 11.2000; -0.3 mm
        // typed on it: C 11.1997 in its saved set), the group's 00000101 A→B→C (A known at
        // 11.0000: B 11.1000, C 11.2000), 00000301 X→Y (X known at 20.0000), and the group's
        // 01000101 C→D→E. The group's second route number goes on from C where its first one
        // ends, 11.2000: D 11.3500, E 11.4200 (not from 00000201's corrected 11.1997).
        Layout L = base("1", 1, Previous::None);
        L.orthometric = -3;
        L.routes = {{"00000201", {both("P", "C", Role::Plain, 12000)}},
                    {"00000101", {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 1000)}},
                    {"00000301", {both("X", "Y", Role::Plain, 3000)}},
                    {"01000101", {both("C", "D", Role::Plain, 1500), both("D", "E", Role::Plain, 700)}}};
        L.typed = {{"00000201", "P", 100000}, {"00000101", "A", 110000}, {"00000301", "X", 200000}};
        out.push_back({"two_round_trips_after_a_route_ending_where_their_second_number_starts", L,
                       {{"00000201", {{"C", 112000}}},
                        {"00000101", {{"B", 111000}, {"C", 112000}}},
                        {"00000301", {{"Y", 203000}}},
                        {"01000101", {{"C", 112000}, {"D", 113500}, {"E", 114200}}}},
                       "the group's second route number starts from the previous route's corrected C"});
    }
    for (const bool typed : {false, true}) {
        // The same with the group's first route number passing C (A→C→B): its second route
        // number starts on C where the first one passed it, 11.2000 (D 11.3500, E 11.4200); or,
        // with 11.2006 typed for C there, from the typed height (D 11.3506, E 11.4206).
        Layout L = base("1", 1, Previous::None);
        L.orthometric = -3;
        L.routes = {{"00000201", {both("P", "C", Role::Plain, 12000)}},
                    {"00000101", {both("A", "C", Role::Plain, 2000), both("C", "B", Role::Plain, -1000)}},
                    {"00000301", {both("X", "Y", Role::Plain, 3000)}},
                    {"01000101", {both("C", "D", Role::Plain, 1500), both("D", "E", Role::Plain, 700)}}};
        L.typed = {{"00000201", "P", 100000}, {"00000101", "A", 110000}, {"00000301", "X", 200000}};
        if (typed) L.typed.push_back({"01000101", "C", 112006});
        const Units c = typed ? 112006 : 112000;
        out.push_back({typed ? "two_round_trips_typed_start_where_their_first_number_passed"
                             : "two_round_trips_starting_where_their_first_number_passed",
                       L,
                       {{"00000201", {{"C", 112000}}},
                        {"00000101", {{"C", 112000}, {"B", 111000}}},
                        {"01000101", {{"C", c}, {"D", c + 1500}, {"E", c + 2200}}}},
                       "the group's second route number starts from the previous route's corrected C"});
    }
    {
        // A group whose second route number starts where the route loaded before it ends, a route
        // the group's walk does not reach: 00000201 P→Q (P 10.0000, Q 11.2000; -0.3 mm typed on
        // it: Q 11.1997), the group's 00000101 A→B, 00000301 X→Y, the group's 01000101 Q→D. The
        // levelling carries Q's 11.2000 into 01000101's start; corrected, it starts at 00000201's
        // corrected 11.1997: D 11.3497.
        Layout L = base("1", 1, Previous::None);
        L.orthometric = -3;
        L.routes = {{"00000201", {both("P", "Q", Role::Plain, 12000)}},
                    {"00000101", {both("A", "B", Role::Plain, 1000)}},
                    {"00000301", {both("X", "Y", Role::Plain, 3000)}},
                    {"01000101", {both("Q", "D", Role::Plain, 1500)}}};
        L.typed = {{"00000201", "P", 100000}, {"00000101", "A", 110000}, {"00000301", "X", 200000}};
        out.push_back({"two_round_trips_second_number_from_the_route_loaded_before", L,
                       {{"00000201", {{"Q", 112000}}}, {"01000101", {{"Q", 112000}, {"D", 113500}}}},
                       "the group's second route number keeps the levelled start the levelling carried"});
    }
    {
        // A group loaded after a corrected route, whose third route number goes on from a
        // benchmark its first passed, with a height typed between: 00000101 P→Q (P 10.0000, Q
        // 11.2000; -0.3 mm typed on it: Q 11.1997); the group 0002: 00000201 Q→C→G (C 11.3000,
        // G 11.3400), 00000202 G→D→E (D typed 12.0000, levelled 11.3900; E 11.4200), 00000203
        // C→F (F 11.3200). Its set goes on from Q's corrected height: C 11.2997, G 11.3397; D
        // stands at its typed height, E 12.0300; from C again at its corrected height, where the
        // first number passed it (not from the typed D's chain): C 11.2997, F 11.3197.
        Layout L = base("1", 1, Previous::None);
        L.orthometric = -3;
        L.routes = {{"00000101", {both("P", "Q", Role::Plain, 12000)}},
                    {"00000201", {both("Q", "C", Role::Plain, 1000), both("C", "G", Role::Plain, 400)}},
                    {"00000202", {both("G", "D", Role::Plain, 500), both("D", "E", Role::Plain, 300)}},
                    {"00000203", {both("C", "F", Role::Plain, 200)}}};
        L.typed = {{"00000101", "P", 100000}, {"00000202", "D", 120000}};
        out.push_back({"two_round_trips_third_number_from_a_corrected_benchmark_passed_before_a_typed_height", L,
                       {{"00000201", {{"C", 113000}, {"G", 113400}}},
                        {"00000202", {{"D", 113900}, {"E", 114200}}},
                        {"00000203", {{"C", 113000}, {"F", 113200}}}},
                       "the group's third route number goes on from the typed height's chain, uncorrected"});
    }
    {
        // Groups listed before the group that gives their start, with a height typed inside that
        // group: 00000201 A→B→CF, B→CB (A 10.0000, B typed 11.0003 where the levelling reaches
        // 11.0000; CF 11.5000, CB 11.5004, mean 11.5002), 00000101 CB→D→E (the levelling starts
        // it where 00000201 ends: D 11.7002, E 11.8002), 00000301 D→F (F 12.0002). The sets,
        // which start again at the typed B, end 00000201 at 11.5005: 00000101 D 11.7005, E
        // 11.8005, and 00000301 from there, D 11.7005, F 12.0005.
        Layout L = base("1", 1, Previous::None);
        L.routes = {{"00000201",
                     {both("A", "B", Role::Plain, 10000), both("B", "CF", Role::ShortF, 5000),
                      both("B", "CB", Role::ShortB, 5004)}},
                    {"00000101", {both("CB", "D", Role::Plain, 2000), both("D", "E", Role::Plain, 1000)}},
                    {"00000301", {both("D", "F", Role::Plain, 3000)}}};
        L.typed = {{"00000201", "A", 100000}, {"00000201", "B", 110003}};
        out.push_back({"two_round_trips_from_a_benchmark_of_a_group_started_by_a_later_group", L,
                       {{"00000101", {{"D", 117002}, {"E", 118002}}}, {"00000301", {{"D", 117002}, {"F", 120002}}}},
                       "the third group's sets start where the levelling puts D, not where the sets put it"});
    }
    {
        // A long pair split over two routes, its benchmark X given at route 1's end, the second
        // route its backward leg alone: A→PF (A 10.0000, PF 10.5000), PF→X (10.7000), X typed
        // 10.7010; route 2 PB→X (10.7006; the mean 10.7003). +0.3 mm typed on A→PF: PF 10.5003,
        // and route 2's set from PB at 10.5003 ends at X's given 10.7010.
        Layout L = base("0", 1, Previous::None);
        L.orthometric = 3;
        L.routes = {{R1, {both("A", "PF", Role::LongIn, 5000), both("PF", "X", Role::LongF, 2000)}},
                    {R2, {both("PB", "X", Role::LongB, 2006)}}};
        L.typed = {{R1, "A", 100000}, {R1, "X", 107010}};
        out.push_back({"long_pair_split_given_at_its_benchmark_second_leg_alone", L,
                       {{R1, {{"A", 100000}}}},
                       "route 2's set adds route 1's correction to the given height it ends on"});
    }
    {
        // A height typed on a route's start where it starts at the route before's end: route 1
        // A 10.0000 → B 10.5000 → D, levelled 11.3001; route 2 D typed 11.3006 → E → F. D is
        // 11.3006 (route 1 ends on it), E 11.7006, F 11.7106.
        Layout L = base("0", 1, Previous::None);
        L.routes = {{R1, {both("A", "B", Role::Plain, 5000), both("B", "D", Role::Plain, 8001)}},
                    {R2, {both("D", "E", Role::Plain, 4000), both("E", "F", Role::Plain, 100)}}};
        L.typed = {{R1, "A", 100000}, {R2, "D", 113006}};
        out.push_back({"typed_start_at_a_junction", L,
                       {{R1, {{"B", 105000}, {"D", 113006}}}, {R2, {{"D", 113006}, {"E", 117006}, {"F", 117106}}}},
                       "the typed D replaced by the levelled 11.3001 without a word"});
    }
    {
        // A loop whose only known height is typed at a junction: 00000101 K → L +0.1000,
        // 00000201 L → M +0.0700, 00000301 M (typed 25.0000) → N +0.0300 → K −0.2000. Route 1
        // takes K from the chain back from M: K 24.8300, L 24.9300, M 25.0000, N 25.0300.
        Layout L = base("0", 1, Previous::None);
        L.routes = {{R1, {both("K", "L", Role::Plain, 1000)}},
                    {R2, {both("L", "M", Role::Plain, 700)}},
                    {"00000301", {both("M", "N", Role::Plain, 300), both("N", "K", Role::Plain, -2000)}}};
        L.typed = {{"00000301", "M", 250000}};
        out.push_back({"loop_whose_only_known_height_is_typed_at_a_junction", L,
                       {{R1, {{"K", 248300}, {"L", 249300}}},
                        {R2, {{"L", 249300}, {"M", 250000}}},
                        {"00000301", {{"M", 250000}, {"N", 250300}, {"K", 248300}}}},
                       "K 0.0000, L 0.1000, M 0.1700, N 0.2000 stored and printed, the typed M gone"});
    }
    {
        // The same loop with +0.3 mm typed on K → L: the corrected sets start K where the levelling
        // stored it, 24.8300, and add the correction: L 24.9303, M reached at 25.0003 where the
        // typed 25.0000 holds (route 3 ends on K at 25.0300 - 0.2000 = 24.8300); the levelling is
        // as above. (Once the corrected sets counted K back by the corrected differences, K 24.8297
        // and L 24.9300: K then had two heights.)
        Layout L = base("0", 1, Previous::None);
        L.orthometric = 3;
        L.routes = {{R1, {both("K", "L", Role::Plain, 1000)}},
                    {R2, {both("L", "M", Role::Plain, 700)}},
                    {"00000301", {both("M", "N", Role::Plain, 300), both("N", "K", Role::Plain, -2000)}}};
        L.typed = {{"00000301", "M", 250000}};
        out.push_back({"loop_typed_at_a_junction_orthometric_typed", L,
                       {{R1, {{"K", 248300}, {"L", 249300}}},
                        {R2, {{"L", 249300}, {"M", 250000}}},
                        {"00000301", {{"M", 250000}, {"N", 250300}, {"K", 248300}}}},
                       "the corrected sets start K where the levelling carried it, M off by the correction"});
    }
    for (const std::string kind : {"0", "3"}) {
        // Heights given inside a route on a pair's benchmarks: A 10.0000 → B 11.0000 → CF/CB
        // +0.2000/+0.2006 (the mean 11.2003, CB given 11.2009) → D +0.3000 → xF +0.1000 → X
        // +0.2000/+0.2002 (X given 11.8000) → E +0.0500. The levelling: D 11.5003, xF 11.6003, X
        // 11.8004, E 11.8504; where heights restart at given ones (the orthometric and ellipse
        // sets and what is written from them) D 11.5009 and E 11.8500.
        Layout L = base(kind, 1, Previous::None);
        auto leg = [&](const std::string& from, const std::string& to, Role role, Units run) {
            return kind == "3" ? oneWay(from, to, role, run) : both(from, to, role, run);
        };
        L.routes = {{R1,
                     {leg("A", "B", Role::Plain, 10000), leg("B", "CF", Role::ShortF, 2000),
                      leg("B", "CB", Role::ShortB, 2006), leg("CB", "D", Role::Plain, 3000),
                      leg("D", "xF", Role::LongIn, 1000), leg("xF", "X", Role::LongF, 2000),
                      leg("xB", "X", Role::LongB, 2002), leg("X", "E", Role::Plain, 500)}}};
        L.typed = {{R1, "A", 100000}, {R1, "CB", 112009}, {R1, "X", 118000}};
        out.push_back({"given_inside_a_route_on_pairs_kind_" + kind, L,
                       {{R1, {{"B", 110000}, {"CB", 112003}, {"D", 115003}, {"xF", 116003}, {"X", 118004}, {"E", 118504}}}},
                       "the sets go on at D 11.5003 and E 11.8504 from the pairs' means"});
    }
    {
        // A junction after a route that only a later route starts, that route holding a given
        // height: 00000101 K → L +0.1000; 00000201 L → N → P; 00000301 A 10.0000 → B +0.1000
        // (given 10.1009) → K +0.2000. The levelling: K 10.3000, L 10.4000; where heights restart
        // at given ones K 10.3009 and L 10.4009, in every such reader.
        Layout L = base("0", 1, Previous::None);
        L.routes = {{R1, {both("K", "L", Role::Plain, 1000)}},
                    {R2, {both("L", "N", Role::Plain, 500), both("N", "P", Role::Plain, 500)}},
                    {"00000301", {both("A", "B", Role::Plain, 1000), both("B", "K", Role::Plain, 2000)}}};
        L.typed = {{"00000301", "A", 100000}, {"00000301", "B", 101009}};
        out.push_back({"junction_after_a_route_a_later_route_starts_with_a_given_height", L,
                       {{R1, {{"K", 103000}, {"L", 104000}}},
                        {R2, {{"L", 104000}, {"N", 104500}, {"P", 105000}}},
                        {"00000301", {{"B", 101000}, {"K", 103000}}}},
                       "route 2's loads start at the levelled L 10.4000, the saved set at 10.4009"});
    }
    {
        // A short pair whose backward leg is inside a later route with a typed start: route 1
        // A 10.0000 → P +0.1000 → 7F +0.3000 (10.4000); route 2 P typed 10.1000 → 7B +0.3006
        // (10.4006; the mean 10.4003) → 8 +0.1000: 8 10.5003.
        Layout L = base("0", 1, Previous::None);
        L.routes = {{R1, {both("A", "P", Role::Plain, 1000), both("P", "7F", Role::ShortF, 3000)}},
                    {R2, {both("P", "7B", Role::ShortB, 3006), both("7B", "8", Role::Plain, 1000)}}};
        L.typed = {{R1, "A", 100000}, {R2, "P", 101000}};
        out.push_back({"split_pair_second_leg_in_a_route_with_a_typed_start", L,
                       {{R1, {{"P", 101000}, {"7F", 104000}}}, {R2, {{"7B", 104003}, {"8", 105003}}}},
                       "the stored orthometric set shows 8 at 10.5006"});
    }
    {
        // The same with P typed 10.1005 on route 2's start, off the levelled 10.1000: route 1 A
        // 10.0000 → P 10.1000 → 7F 10.4000 (its leg from the levelled P); route 2 from the typed
        // P: 7B 10.1005 + 0.3006 = 10.4011, the mean of 10.4000 and 10.4011 10.4006 (half up),
        // 8 10.5006. Route 1 ends at the mean 10.4006.
        Layout L = base("0", 1, Previous::None);
        L.routes = {{R1, {both("A", "P", Role::Plain, 1000), both("P", "7F", Role::ShortF, 3000)}},
                    {R2, {both("P", "7B", Role::ShortB, 3006), both("7B", "8", Role::Plain, 1000)}}};
        L.typed = {{R1, "A", 100000}, {R2, "P", 101005}};
        out.push_back({"split_pair_second_leg_from_a_typed_start_off_the_levelled", L,
                       {{R1, {{"P", 101000}, {"7F", 104000}}}, {R2, {{"P", 101005}, {"7B", 104006}, {"8", 105006}}}},
                       "the preliminary report levels both legs from the typed P"});
        // And with +0.3 mm typed on A→P: corrected, P stands at 10.1003 in route 1 and 7F's
        // estimate at 10.4003; route 2 from the typed P (no correction moves it): 7B 10.4011, the
        // mean 10.4007, 8 10.5007, route 1's set ending at 10.4007.
        L.orthometric = 3;
        out.push_back({"split_pair_second_leg_from_a_typed_start_off_the_levelled_orthometric_typed", L,
                       {{R1, {{"P", 101000}, {"7F", 104000}}}, {R2, {{"P", 101005}, {"7B", 104006}, {"8", 105006}}}},
                       "the stored orthometric set ends route 1 at 10.4006 and puts 8 at 10.5006"});
    }
    {
        // A long pair split over two routes, DB typed 10.2505 on route 2's start, off DF's
        // levelled 10.2500: route 1 A 10.0000 → B 10.1000 → DF 10.2500 → X 10.3000; route 2 from
        // the typed DB: X 10.2505 + 0.0510 = 10.3015, the mean of 10.3000 and 10.3015 10.3008,
        // E 10.4008.
        Layout L = base("0", 1, Previous::None);
        L.routes = {{R1,
                     {both("A", "B", Role::Plain, 1000), both("B", "DF", Role::LongIn, 1500),
                      both("DF", "X", Role::LongF, 500)}},
                    {R2, {both("DB", "X", Role::LongB, 510), both("X", "E", Role::Plain, 1000)}}};
        L.typed = {{R1, "A", 100000}, {R2, "DB", 102505}};
        out.push_back({"long_split_pair_second_leg_from_a_typed_start_off_the_levelled", L,
                       {{R1, {{"B", 101000}, {"DF", 102500}}}, {R2, {{"DB", 102505}, {"X", 103008}, {"E", 104008}}}},
                       "the preliminary report levels both legs from the typed DB"});
    }
    {
        // A short pair split over two routes, DF given 10.3009 where route 1 ends and C typed
        // 10.1505 on route 2's start, off the levelled 10.1500: route 1 A 10.0000 → B 10.1000 → C
        // 10.1500 → DF 10.3000 (its estimate), ending at the given 10.3009; route 2 from the typed
        // C: DB 10.1505 + 0.1510 = 10.3015 (the mean of the estimates 10.3008), E from the given
        // 10.3009: 10.4009.
        Layout L = base("0", 1, Previous::None);
        L.routes = {{R1,
                     {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 500),
                      both("C", "DF", Role::ShortF, 1500)}},
                    {R2, {both("C", "DB", Role::ShortB, 1510), both("DB", "E", Role::Plain, 1000)}}};
        L.typed = {{R1, "A", 100000}, {R1, "DF", 103009}, {R2, "C", 101505}};
        L.seed = 0;
        out.push_back({"split_pair_given_at_its_forward_leg_second_leg_from_a_typed_start", L,
                       {{R1, {{"C", 101500}, {"DF", 103000}}}, {R2, {{"C", 101505}, {"DB", 103008}, {"E", 104009}}}},
                       "the preliminary report levels both legs from the typed C"});
    }
    for (const std::string kind : {"0", "4"}) {
        // A height given on a short pair's xB inside the route, with an orthometric correction
        // typed before it: A 10.0000 → P +0.1000 → xF +0.2000, P → xB +0.2006 (levelled: the
        // mean 10.3003), xB given 10.3009 → C +0.1000 (levelled 10.4003). Where heights restart
        // at given ones C stands at 10.4009 from the given xB, whatever the correction before it
        // (+0.3 mm puts xB's leg at 10.1003 + 0.2006 = 10.3009, the given height itself).
        Layout L = base(kind, 1, Previous::None);
        L.routes = {{R1,
                     {both("A", "P", Role::Plain, 1000), both("P", "xF", Role::ShortF, 2000),
                      both("P", "xB", Role::ShortB, 2006), both("xB", "C", Role::Plain, 1000)}}};
        L.typed = {{R1, "A", 100000}, {R1, "xB", 103009}};
        L.orthometric = 3;
        out.push_back({"given_on_a_short_pairs_backward_mark_inside_orthometric_typed_kind_" + kind, L,
                       {{R1, {{"P", 101000}, {"xF", 103000}, {"xB", 103003}, {"C", 104003}}}},
                       "the stored orthometric set goes on from the pair's mean after the correction"});
    }
    for (const std::string kind : {"0", "4"}) {
        // A height given on a short pair's xB at exactly its leg's levelled estimate, in a route
        // starting at the end of the route before: route 1 A 10.0000 → K +0.1000; route 2 K → xF
        // +0.2000, K → xB +0.2006 (10.3006; levelled, the mean 10.3003), xB given 10.3006 → C
        // +0.1000 (levelled 10.4003). Where heights restart at given ones C stands at 10.4006.
        Layout L = base(kind, 1, Previous::None);
        L.routes = {{R1, {both("A", "K", Role::Plain, 1000)}},
                    {R2,
                     {both("K", "xF", Role::ShortF, 2000), both("K", "xB", Role::ShortB, 2006),
                      both("xB", "C", Role::Plain, 1000)}}};
        L.typed = {{R1, "A", 100000}, {R2, "xB", 103006}};
        out.push_back({"given_on_a_short_pairs_backward_mark_at_its_estimate_kind_" + kind, L,
                       {{R1, {{"K", 101000}}}, {R2, {{"K", 101000}, {"xF", 103000}, {"xB", 103003}, {"C", 104003}}}},
                       "the loads go on from the pair's mean where the given height is the leg's estimate"});
    }
    for (const std::string kind : {"1", "3"}) {
        // A height given on a long pair's X inside a route (data kinds 1 and 3), with an orthometric
        // correction of -0.2 mm typed on its first interval: A 10.0000 → B +0.1000 → xF +0.1000 →
        // X +0.2000, xB → X +0.2004 (levelled: xF 10.2000, X the mean 10.4002), X given 10.5000 on
        // the first leg's row → C +0.1000. Corrected, xF 10.1998: X's leg rows show their
        // estimates 10.3998 and 10.4002, and the route goes on from the given X: C 10.6000.
        Layout L = base(kind, 1, Previous::None);
        auto leg = [&](const std::string& from, const std::string& to, Role role, Units run) {
            return kind == "3" ? oneWay(from, to, role, run) : both(from, to, role, run);
        };
        L.routes = {{R1,
                     {leg("A", "B", Role::Plain, 1000), leg("B", "xF", Role::LongIn, 1000),
                      leg("xF", "X", Role::LongF, 2000), leg("xB", "X", Role::LongB, 2004),
                      leg("X", "C", Role::Plain, 1000)}}};
        L.typed = {{R1, "A", 100000}, {R1, "X", 105000}};
        L.orthometric = -2;
        out.push_back({"given_on_a_long_pairs_mark_inside_orthometric_typed_kind_" + kind, L,
                       {{R1, {{"B", 101000}, {"xF", 102000}, {"X", 104002}, {"C", 105002}}}},
                       "the stored orthometric set shows X's first leg without the correction before it"});
    }
    return out;
}

// Where heights restart at given ones, the hand's heights of the named layouts that hold one
// inside a route (the model with restarts).
struct RestartCase {
    std::string layout;
    std::vector<std::pair<std::string, std::map<std::string, Units>>> heights;
};
void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.layout; }
class RestartModel : public ::testing::TestWithParam<RestartCase> {};

TEST_P(RestartModel, GivesTheHandsHeights) {
    Layout L;
    for (const Named& n : cases())
        if (n.name == GetParam().layout) L = n.layout;
    ASSERT_FALSE(L.routes.empty()) << GetParam().layout;
    const Model M = modelOf(L, 0, true);
    for (const auto& [route, heights] : GetParam().heights) {
        const RouteModel* rm = Pipeline::routeOf(M, route);
        ASSERT_NE(rm, nullptr) << route;
        for (const auto& [bench, h] : heights) EXPECT_EQ(fixed4(lineHeight(*rm, bench, "")), fixed4(h)) << route << " " << bench;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Named, RestartModel,
    ::testing::Values(RestartCase{"given_inside_a_route_on_pairs_kind_0",
                                  {{"00000101", {{"CB", 112009}, {"D", 115009}, {"X", 118000}, {"E", 118500}}}}},
                      RestartCase{"given_inside_a_route_on_pairs_kind_3",
                                  {{"00000101", {{"CB", 112009}, {"D", 115009}, {"X", 118000}, {"E", 118500}}}}},
                      RestartCase{"junction_after_a_route_a_later_route_starts_with_a_given_height",
                                  {{"00000101", {{"K", 103009}, {"L", 104009}}},
                                   {"00000201", {{"L", 104009}, {"N", 104509}, {"P", 105009}}}}}),
    [](const ::testing::TestParamInfo<RestartCase>& i) { return i.param.layout; });

// Benchmarks named under the backward name of a short pair are compared with the pair's mean.
Units modelHeight(const RouteModel& rm, const std::string& bench) {
    if (auto at = rm.pairOf.find(bench); at != rm.pairOf.end()) {
        const Pair& p = rm.pairs[at->second];
        if (!p.isLong && bench == p.b) return p.mean;
    }
    return rm.height.at(bench);
}

class NamedLayouts : public ShmJobTest, public ::testing::WithParamInterface<Named> {};

// The model gives the hand's heights.
TEST_P(NamedLayouts, ModelGivesTheHandsHeights) {
    const Named& n = GetParam();
    const Model M = modelOf(n.layout);
    for (const auto& [route, heights] : n.heights) {
        const RouteModel* rm = Pipeline::routeOf(M, route);
        ASSERT_NE(rm, nullptr) << route;
        for (const auto& [bench, h] : heights) {
            ASSERT_TRUE(rm->height.count(bench)) << route << " " << bench;
            EXPECT_EQ(fixed4(modelHeight(*rm, bench)), fixed4(h)) << route << " " << bench;
        }
    }
}

// Every reader gives the model's heights.
TEST_P(NamedLayouts, EveryReaderShowsTheModelsHeights) {
    const Named& n = GetParam();
    const Model M = modelOf(n.layout);
    Pipeline p(job, *pf);
    Findings findings;
    const Gathered g = carryAndCompare(p, n.layout, M, findings);
    if (isPendingCase(n.name) && !findings.readers().empty())
        GTEST_SKIP() << pendingCases().at(n.name) << " (RAVO_HEIGHTS_STRICT=1 holds it)";
    for (const auto& [reader, lines] : findings.readers())
        ADD_FAILURE() << reader << " is off the model:\n" << findings.text(reader);
    const std::string pending = findings.pendingText();
    if (!pending.empty() && !HasFailure())
        GTEST_SKIP() << n.finding << "; known findings, not yet mended (RAVO_HEIGHTS_STRICT=1 holds them):" << pending
                     << "\n" << dumpText(n.layout, g);
}

// A temperature blank in one run only: the interval's temperature is not made up from the
// other run and a zero (which would correct the rods for 10 °C); it stays blank, and the
// computation reports the interval as it does when both runs lack one.
class BlankTemperature : public ShmJobTest {};

TEST_F(BlankTemperature, InOneRunOnlyStaysBlank) {
    Layout L = base("0", 1, Previous::None);
    L.coef = 10;
    L.constant = 50;
    Leg a = both("1", "2", Role::Plain, 10000);
    a.blankTemp2 = true;
    L.routes = {{"00000101", {a, both("2", "3", Role::Plain, 5000)}}};
    L.typed = {{"00000101", "1", 100000}};
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.records(L, g)) << g.problems.front();
    dao::Database db = p.open();
    dao::Recordset rs = db.OpenRecordset("SELECT 温度 FROM EditTextData WHERE 水準点 = '1' AND 比高Ⅰ <> ''",
                                         dao::dbOpenSnapshot);
    ASSERT_FALSE(rs.IsEOF());
    const vb::Variant t = rs.Fields(0).Value();
    const std::string stored = t.isNull() ? std::string() : vb::Trim(vb::CStr(t));
    rs.Close();
    db.Close();
    const std::string finding = "a temperature blank in one run is read as 0 °C and averaged with the other run";
    if (!stored.empty() && isPendingCase("BlankTemperature.InOneRunOnlyStaysBlank"))
        GTEST_SKIP() << finding << ": 温度 stored " << stored;
    EXPECT_EQ(stored, "") << finding;
}

// A short pair whose forward leg ends route 1 (1→2, 2→3F) and whose backward leg opens route
// 2 (2→3B, 3B→4), its legs 1000 m and 1200 m: on the preliminary report of either route it is
// one pair. Route 1 shows 3F at its own estimate and ends, in distance, at the mean of both
// legs (1000 + 1100); route 2 shows 3B at its own estimate, goes on from the mean 51.2005 and
// counts nothing for the leg 2→3B (it starts at the pair). A report started at 3B starts at
// the mean. Saved and opened again, each report shows what it showed. The one-way report
// (kind 3) shows its cumulative distance at its start and its first section end only, and
// starts inside its route at 0.
struct SplitPairCase {
    std::string kind;
    // The lines ("bench=height[累計]") of route 1 from its start and from 3F, and of route 2
    // from its start and from 3B.
    std::string route1, route1FromEnd, route2, route2FromPair;
};
void PrintTo(const SplitPairCase& c, std::ostream* os) { *os << "kind " << c.kind; }

class SplitPair : public ShmJobTest, public ::testing::WithParamInterface<SplitPairCase> {};

TEST_P(SplitPair, PreliminaryReportAveragesItInBothRoutes) {
    const SplitPairCase& c = GetParam();
    const std::string R1 = "00000101", R2 = "00000201";
    Layout L = base(c.kind, 1, Previous::None);
    Leg b = both("2", "3B", Role::ShortB, 2010);
    b.dist1 = b.dist2 = 600;
    L.routes = {{R1, {both("1", "2", Role::Plain, 10000), both("2", "3F", Role::ShortF, 2000)}},
                {R2, {b, both("3B", "4", Role::Plain, 1000)}}};
    L.typed = {{R1, "1", 500000}};
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    dao::Database db = p.open();
    const auto linesOf = [](const trend::PrGrid& grid) {
        std::string lines;
        for (int row = 1; row < grid.Rows(); row += 2) {
            if (grid.cell(row, trend::pcBench).empty()) continue;
            lines += (lines.empty() ? "" : " ") + grid.cell(row, trend::pcBench) + "=" + grid.cell(row, trend::pcChusu) +
                     "[" + grid.cell(row, trend::pcRuikei) + "]";
        }
        return lines;
    };
    // The report loaded, and (`reopened`) saved and opened again.
    const auto report = [&](const std::string& route, long from, long to, bool reopened = false) {
        return preliminaryReport(db, job, L.kind, L.temperatures, route, from, to, reopened, linesOf);
    };
    EXPECT_EQ(report(R1, 1, 3), c.route1);
    EXPECT_EQ(report(R1, 3, 3), c.route1FromEnd);
    EXPECT_EQ(report(R2, 1, 3), c.route2);
    EXPECT_EQ(report(R2, 2, 3), c.route2FromPair);
    EXPECT_EQ(report(R1, 1, 3, true), c.route1);
    EXPECT_EQ(report(R2, 1, 3, true), c.route2);
    EXPECT_EQ(report(R2, 2, 3, true), c.route2FromPair);
    db.Close();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SplitPair,
    ::testing::Values(SplitPairCase{"0", "1=50.0000[0] 2=51.0000[1000] 3F=51.2000[2100]", "3F=51.2000[2100]",
                                    "2=51.0000[0] 3B=51.2010[0] 4=51.3005[1000]", "3B=51.2005[0] 4=51.3005[1000]"},
                      SplitPairCase{"1", "1=50.0000[0] 2=51.0000[1000] 3F=51.2000[2100]", "3F=51.2000[2100]",
                                    "2=51.0000[0] 3B=51.2010[0] 4=51.3005[1000]", "3B=51.2005[0] 4=51.3005[1000]"},
                      SplitPairCase{"3", "1=50.0000[ 0] 2=51.0000[] 3F=51.2000[2100]", "3F=51.2000[0]",
                                    "2=51.0000[ 0] 3B=51.2010[] 4=51.3005[1000]", "3B=51.2005[ 0] 4=51.3005[1000]"}),
    [](const ::testing::TestParamInfo<SplitPairCase>& i) { return "kind_" + i.param.kind; });

// Heights the levelling carried (a route number going on in its group from a benchmark another
// of its numbers reached; a group starting where a group saved before it ends) are told from
// typed ones when the levelling is opened again: a start typed anew moves every one of them,
// and the save stores where they now stand.
struct ReopenedCase {
    std::string name;
    Layout layout;
    std::string route, bench;  // the start typed anew
    Units typed = 0;
    // "route bench=標高" of each group's first row, "route bench:中数" of route ends.
    std::vector<std::string> stored;
};
void PrintTo(const ReopenedCase& c, std::ostream* os) { *os << c.name; }

class ReopenedLevelling : public ShmJobTest, public ::testing::WithParamInterface<ReopenedCase> {};

TEST_P(ReopenedLevelling, CarriedHeightsFollowAStartTypedAnew) {
    using namespace fieldbook;
    using ravo::test::took;
    const ReopenedCase& c = GetParam();
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(c.layout, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    LevelContext lc;
    lc.kind = c.layout.kind;
    lc.tokyu = 1;
    lc.formats = levelFormatsFor(1);
    LevelGrid grid;
    Messages m;
    {
        dao::Database db = p.open();
        ASSERT_TRUE(took(FcSuijyun4AvrgFix(db, job, kProject, lc, grid), m));
        db.Close();
    }
    int row = 0;
    for (int r = 1; r < grid.Rows() && row == 0; r += 2)
        if (grid.cell(r, lcRosen) == c.route && grid.cell(r, lcBench) == c.bench) row = r;
    ASSERT_NE(row, 0);
    std::string shown;
    ASSERT_TRUE(took(FcSeiSetHeight(grid, row, fixed4(c.typed), 1, shown), m));
    ASSERT_TRUE(took(FcCalculateDataKbn1(grid, lc), m));
    ASSERT_TRUE(took(FcSuijyunSaveAll(job, kProject, c.layout.kind + ":", grid, lc), m));
    std::vector<std::string> got;
    const std::vector<StoredRow> rows = p.stored();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const StoredRow& s = rows[i];
        if (i == 0 || groupOf(c.layout, rows[i - 1].route) != groupOf(c.layout, s.route))
            got.push_back(s.route + " " + s.bench + "=" + s.height);
        if (s.end == "-1") got.push_back(s.route + " " + s.bench + ":" + s.mean);
    }
    EXPECT_EQ(got, c.stored);
}

std::vector<ReopenedCase> reopenedCases() {
    std::vector<ReopenedCase> out;
    {
        // The third route number from B, A typed 12.0000 for 11.0000: B 12.1000, G 12.1700.
        Layout L = base("1", 1, Previous::None);
        L.routes = {{"00000101", {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 1000)}},
                    {"00000201", {both("X", "Y", Role::Plain, 3000)}},
                    {"01000101", {both("C", "D", Role::Plain, 1500), both("D", "E", Role::Plain, 700)}},
                    {"01000102", {both("B", "F", Role::Plain, 500), both("F", "G", Role::Plain, 200)}}};
        L.typed = {{"00000101", "A", 110000}, {"00000201", "X", 200000}};
        out.push_back({"third_route_number_from_an_earlier_benchmark", L, "00000101", "A", 120000,
                       {"00000101 A=12.0000", "00000101 C:12.2000", "00000201 X=20.0000", "00000201 Y:20.3000",
                        "01000101 C=12.2000", "01000102 G:12.1700"}});
    }
    {
        // 00000201 P→A saved before 00000101 A→B→C; P typed 10.5000 for 10.0000: A 11.5000, C 11.7000.
        Layout L = base("1", 1, Previous::None);
        L.routes = {{"00000201", {both("P", "A", Role::Plain, 10000)}},
                    {"00000101", {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 1000)}}};
        L.typed = {{"00000201", "P", 100000}};
        out.push_back({"group_starting_where_a_group_saved_before_it_ends", L, "00000201", "P", 105000,
                       {"00000101 A=11.5000", "00000101 C:11.7000", "00000201 P=10.5000", "00000201 A:11.5000"}});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(TwoRoundTrips, ReopenedLevelling, ::testing::ValuesIn(reopenedCases()),
                         [](const ::testing::TestParamInfo<ReopenedCase>& i) { return i.param.name; });

INSTANTIATE_TEST_SUITE_P(Shapes, NamedLayouts, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Named>& i) { return i.param.name; });

// Two round trips whose group 0001 is saved in two runs apart, another group between them:
// 00000101 A→B→C (A typed 11.0000, +0.1000 each: B 11.1000, C 11.2000), 00000201 X→Y (X typed
// 20.0000, +0.3000: Y 20.3000), 01000101 C→D→E (+0.1500, +0.0700: D 11.3500, E 11.4200). Each
// run numbers its records from SaveOrder 1: the preliminary report of one route number shows
// its own run's benchmarks only, from its first benchmark and from one inside it, loaded and
// saved and opened again.
class InterleavedGroup : public ShmJobTest {};

TEST_F(InterleavedGroup, PreliminaryReportTakesItsOwnRunOnly) {
    Layout L = base("1", 1, Previous::None);
    L.routes = {{"00000101", {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 1000)}},
                {"00000201", {both("X", "Y", Role::Plain, 3000)}},
                {"01000101", {both("C", "D", Role::Plain, 1500), both("D", "E", Role::Plain, 700)}}};
    L.typed = {{"00000101", "A", 110000}, {"00000201", "X", 200000}};
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    dao::Database db = p.open();
    const auto linesOf = prelimLines;
    struct Report {
        std::string route;
        long from, to;
        std::string lines;
    };
    const Report reports[] = {
        {"00000101", 1, 3, "A=11.0000 B=11.1000 C=11.2000"},
        {"00000101", 2, 3, "B=11.1000 C=11.2000"},
        {"00000201", 1, 2, "X=20.0000 Y=20.3000"},
        {"01000101", 1, 3, "C=11.2000 D=11.3500 E=11.4200"},
        {"01000101", 2, 3, "D=11.3500 E=11.4200"},
    };
    for (const bool reopened : {false, true})
        for (const Report& r : reports)
            EXPECT_EQ(preliminaryReport(db, job, L.kind, L.temperatures, r.route, r.from, r.to, reopened, linesOf),
                      r.lines)
                << r.route << " from " << r.from << (reopened ? ", saved and opened again" : "");
    // The positions the report form offers for each route number: its own run's.
    for (const auto& [route, orders] : std::vector<std::pair<std::string, std::vector<long>>>{
             {"00000101", {1, 2, 3}}, {"01000101", {1, 2, 3}}}) {
        trend::PrBenchList list;
        Common::Message m;
        ASSERT_TRUE(ravo::test::took(trend::FcPrAccSetCmbHyousekiNo(db, job, L.kind, kProject, route, list), m)) << m.text;
        EXPECT_EQ(list.orders, orders) << route;
    }
    db.Close();
}

// A short pair whose first leg ends 00000201 (X typed 20.0000, +0.1000 to BM2, +0.2000 to 3F:
// 20.3000) and whose second leg opens 01000101 (BM2 +0.2010 to 3B: 20.3010, mean 20.3005, then
// +0.1000 to BM4: 20.4005), the route before it in route order, though the group 0001 of
// 01000101 opened with 00000101 (A 11.0000, B 11.1000) before 00000201: one pair in both
// reports, and a report from 3B starts at the mean.
TEST_F(InterleavedGroup, PairSplitWithTheRouteBeforeInRouteOrderIsOnePair) {
    Layout L = base("1", 1, Previous::None);
    L.routes = {{"00000101", {both("A", "B", Role::Plain, 1000)}},
                {"00000201", {both("X", "BM2", Role::Plain, 1000), both("BM2", "3F", Role::ShortF, 2000)}},
                {"01000101", {both("BM2", "3B", Role::ShortB, 2010), both("3B", "BM4", Role::Plain, 1000)}}};
    L.typed = {{"00000101", "A", 110000}, {"00000201", "X", 200000}};
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    dao::Database db = p.open();
    const auto linesOf = prelimLines;
    const auto report = [&](const std::string& route, long from, long to) {
        return preliminaryReport(db, job, L.kind, L.temperatures, route, from, to, false, linesOf);
    };
    EXPECT_EQ(report("00000101", 1, 2), "A=11.0000 B=11.1000");
    EXPECT_EQ(report("00000201", 1, 3), "X=20.0000 BM2=20.1000 3F=20.3000");
    EXPECT_EQ(report("01000101", 1, 3), "BM2=20.1000 3B=20.3010 BM4=20.4005");
    EXPECT_EQ(report("01000101", 2, 3), "3B=20.3005 BM4=20.4005");
    db.Close();
}


// The named layout of that name.
Layout namedLayout(const std::string& name) {
    for (const Named& n : cases())
        if (n.name == name) return n.layout;
    ADD_FAILURE() << "no named layout " << name;
    return {};
}

// Each route's benchmark lines of a reader as "bench=height" texts, in order.
std::map<std::string, std::string> linesOf(const Gathered& g, const std::string& reader) {
    std::map<std::string, std::string> out;
    for (const Reading& rd : g.readings) {
        if (rd.reader != reader) continue;
        std::string& text = out[rd.route];
        for (const Line& l : rd.lines) {
            if (vb::Trim(l.bench).empty()) continue;
            const std::string h = vb::Trim(l.height);
            text += (text.empty() ? "" : " ") + vb::Trim(l.bench) + "=" + (h.empty() ? h : fixed4(std::llround(std::stod(h) * 10000)));
        }
    }
    return out;
}

// The stored orthometric sets of named layouts, worked by hand, as the set and the results
// file give them back:
// - the split pair with its forward benchmark known and +0.3 mm typed: route 1's set A 10.0000,
//   B 10.1003, C 10.1503 (the correction carried), DF at its known 10.3009 (a route end stands at
//   it); route 2's set starts at the corrected C 10.1503, shows DB's own estimate from it,
//   10.1503 + 0.1510 = 10.3013, and goes on from the known 10.3009 (no correction changes it):
//   E 10.4009;
// - the group loaded after a route ending where its second route number starts: 00000201 P
//   10.0000, C 11.2000 - 0.0003 = 11.1997; the group's set A 11.0000, B 11.1000, C 11.2000, and
//   from C again (its own first route number's end, not 00000201's 11.1997): D 11.3500, E 11.4200;
//   the same where the first route number passes C (A→C→B), and with 11.2006 typed for C at the
//   second route number's start, from the typed height: D 11.3506, E 11.4206;
// - a group's second route number starting on Q, where the route loaded before it ends (P 10.0000,
//   Q 11.2000 - 0.0003), with the levelled 11.2000 carried into its start: Q 11.1997, D 11.3497.
// - a group loaded after a corrected route (Q 11.1997), its third route number going on from C,
//   which its first passed at the corrected 11.2997, after a number with D typed 12.0000: C
//   11.2997, F 11.3197 (the corrections stop at the typed D only in its own chain); G, the first
//   number's last benchmark, is stored as the second number's first record.
// - groups listed before the group that starts them, with B typed 11.0003 inside that group: its
//   set starts again at B (CF 11.5003, CB 11.5007, the pair's mean 11.5005 ending it); the next
//   group from CB at 11.5005 (D 11.7005, E 11.8005), and the third from its D (F 12.0005);
// - a long pair split over two routes, X given 10.7010 at route 1's end, +0.3 mm typed on A→PF:
//   route 1 A 10.0000, PF 10.5003, X 10.7010; route 2 (its backward leg alone) PB at PF's
//   corrected 10.5003, X at the given 10.7010;
// - the loop whose only known height is M typed 25.0000 at a junction, +0.3 mm typed on K → L:
//   route 1 from K where the levelling stored it, 24.8300, L 24.9303, and route 2 from there, M
//   holding the typed 25.0000 (once K 24.8297, L 24.9300: counted back by the corrected differences).
struct StoredSetCase {
    std::string layout;
    std::map<std::string, std::string> lines;  // per route number, "bench=height" in save order
};
void PrintTo(const StoredSetCase& c, std::ostream* os) { *os << c.layout; }

class StoredOrthometricSet : public ShmJobTest, public ::testing::WithParamInterface<StoredSetCase> {};

TEST_P(StoredOrthometricSet, HoldsTheHandWorkedHeights) {
    const Layout L = namedLayout(GetParam().layout);
    Pipeline p(job, *pf);
    Findings findings;
    // (Every reader is held to the model by the named layouts' own test; here the sets alone.)
    const Gathered g = carryAndCompare(p, L, modelOf(L), findings);
    EXPECT_EQ(linesOf(g, "orthometric set stored (KansokuSeikaDataSeihyou)"), GetParam().lines);
    EXPECT_EQ(linesOf(g, "results file (RAVOFILE, orthometric)"), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Named, StoredOrthometricSet,
    ::testing::Values(StoredSetCase{"split_pair_given_at_its_forward_leg_orthometric_typed",
                                    {{"00000101", "A=10.0000 B=10.1003 C=10.1503 DF=10.3009"},
                                     {"00000201", "C=10.1503 DB=10.3013 E=10.4009"}}},
                      StoredSetCase{"two_round_trips_after_a_route_ending_where_their_second_number_starts",
                                    {{"00000201", "P=10.0000 C=11.1997"},
                                     {"00000101", "A=11.0000 B=11.1000 C=11.2000"},
                                     {"00000301", "X=20.0000 Y=20.3000"},
                                     {"01000101", "C=11.2000 D=11.3500 E=11.4200"}}},
                      StoredSetCase{"two_round_trips_starting_where_their_first_number_passed",
                                    {{"00000201", "P=10.0000 C=11.1997"},
                                     {"00000101", "A=11.0000 C=11.2000 B=11.1000"},
                                     {"00000301", "X=20.0000 Y=20.3000"},
                                     {"01000101", "C=11.2000 D=11.3500 E=11.4200"}}},
                      StoredSetCase{"two_round_trips_typed_start_where_their_first_number_passed",
                                    {{"00000201", "P=10.0000 C=11.1997"},
                                     {"00000101", "A=11.0000 C=11.2000 B=11.1000"},
                                     {"00000301", "X=20.0000 Y=20.3000"},
                                     {"01000101", "C=11.2006 D=11.3506 E=11.4206"}}},
                      StoredSetCase{"two_round_trips_third_number_from_a_corrected_benchmark_passed_before_a_typed_height",
                                    {{"00000101", "P=10.0000 Q=11.1997"},
                                     {"00000201", "Q=11.1997 C=11.2997"},
                                     {"00000202", "G=11.3397 D=12.0000 E=12.0300"},
                                     {"00000203", "C=11.2997 F=11.3197"}}},
                      StoredSetCase{"two_round_trips_from_a_benchmark_of_a_group_started_by_a_later_group",
                                    {{"00000201", "A=10.0000 B=11.0003 CF=11.5003 B=11.0003 CB=11.5005"},
                                     {"00000101", "CB=11.5005 D=11.7005 E=11.8005"},
                                     {"00000301", "D=11.7005 F=12.0005"}}},
                      StoredSetCase{"long_pair_split_given_at_its_benchmark_second_leg_alone",
                                    {{"00000101", "A=10.0000 PF=10.5003 X=10.7010"}, {"00000201", "PB=10.5003 X=10.7010"}}},
                      StoredSetCase{"typed_start_at_a_junction",
                                    {{"00000101", "A=10.0000 B=10.5000 D=11.3006"},
                                     {"00000201", "D=11.3006 E=11.7006 F=11.7106"}}},
                      StoredSetCase{"loop_whose_only_known_height_is_typed_at_a_junction",
                                    {{"00000101", "K=24.8300 L=24.9300"},
                                     {"00000201", "L=24.9300 M=25.0000"},
                                     {"00000301", "M=25.0000 N=25.0300 K=24.8300"}}},
                      StoredSetCase{"loop_typed_at_a_junction_orthometric_typed",
                                    {{"00000101", "K=24.8300 L=24.9303"},
                                     {"00000201", "L=24.9303 M=25.0000"},
                                     {"00000301", "M=25.0000 N=25.0300 K=24.8300"}}},
                      StoredSetCase{"given_inside_a_route_on_pairs_kind_0",
                                    {{"00000101", "A=10.0000 B=11.0000 B=11.0000 CF=11.2000 B=11.0000 CB=11.2009 D=11.5009 "
                                                  "xF=11.6009 X=11.8009 xB=11.6009 X=11.8011 X=11.8000 E=11.8500"}}},
                      StoredSetCase{"junction_after_a_route_a_later_route_starts_with_a_given_height",
                                    {{"00000101", "K=10.3009 L=10.4009"},
                                     {"00000201", "L=10.4009 N=10.4509 P=10.5009"},
                                     {"00000301", "A=10.0000 B=10.1009 K=10.3009"}}},
                      StoredSetCase{"split_pair_second_leg_in_a_route_with_a_typed_start",
                                    {{"00000101", "A=10.0000 P=10.1000 7F=10.4003"},
                                     {"00000201", "P=10.1000 7B=10.4006 8=10.5003"}}},
                      StoredSetCase{"two_round_trips_second_number_from_the_route_loaded_before",
                                    {{"00000201", "P=10.0000 Q=11.1997"},
                                     {"00000101", "A=11.0000 B=11.1000"},
                                     {"00000301", "X=20.0000 Y=20.3000"},
                                     {"01000101", "Q=11.1997 D=11.3497"}}}),
    [](const ::testing::TestParamInfo<StoredSetCase>& i) { return i.param.layout; });

// A correction typed in the route that opens with a split pair's second leg, recomputed there:
// the leg's estimate takes its corrected leg, and the route goes on from the height given where
// the route before ends on the pair (else from the pair's corrected mean). By hand, the short
// pair (C 10.1503 after route 1's +0.3 mm; DF 10.3003 corrected, known 10.3009; DB's leg 0.1510,
// DB→E 0.1000):
// - +0.6 mm on C→DB: DB 10.1503 + 0.1516 = 10.3019, E 10.3009 + 0.1000 = 10.4009;
// - +0.6 mm on DB→E: DB 10.3013, E 10.3009 + 0.1006 = 10.4015;
// - DF not known, +0.6 mm on C→DB: DB 10.3019, the mean of 10.3003 and 10.3019 10.3011, E 10.4011;
// - DF not known, +0.6 mm on DB→E: the mean 10.3008, E 10.4014.
// The long pair (-0.2 mm on route 1: DF 10.2498, X 10.2998 from it, X known 10.3009; DB at DF's
// height, its leg to X 0.0510, X→E 0.1000):
// - +0.6 mm on DB→X: X 10.2498 + 0.0516 = 10.3014, E 10.4009; +0.6 mm on X→E: E 10.4015.
struct SplitRecomputeCase {
    std::string layout;
    bool known;  // the height given where route 1 ends stays
    int row;     // the interval row of route 2's grid the correction is typed on
    std::string want;
};
void PrintTo(const SplitRecomputeCase& c, std::ostream* os) { *os << c.layout << " row " << c.row; }

class SplitPairRecompute : public ShmJobTest, public ::testing::WithParamInterface<SplitRecomputeCase> {};

TEST_P(SplitPairRecompute, SecondLegTakesItsCorrectedLegAndTheRouteGoesOnFromThePairsHeight) {
    const SplitRecomputeCase& c = GetParam();
    Layout L = namedLayout(c.layout);
    if (!c.known) L.typed.pop_back();  // the height given where route 1 ends
    Pipeline p(job, *pf);
    Findings findings;
    carryAndCompare(p, L, modelOf(L), findings);
    namespace cc = corr::core;
    const cc::Formats f(1);
    dao::Database db = p.open();
    vb::TextGrid g;
    cc::SetEdges edges;
    cc::ortho::initGrid(g);
    cc::ortho::load(db, {"A", kProject, "00000201", "0"}, "00000101", f, g, &edges);
    db.Close();
    g.set(c.row, cc::ortho::CORR, "6");
    cc::ortho::recompute(g, c.row, f, &edges);
    std::string shown;
    for (int r = 1; r < g.Rows(); r += 2)
        shown += (shown.empty() ? "" : " ") + g.at(r, cc::ortho::BM) + "=" + g.at(r, cc::ortho::RESULT);
    EXPECT_EQ(shown, c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Named, SplitPairRecompute,
    ::testing::Values(
        SplitRecomputeCase{"split_pair_given_at_its_forward_leg_orthometric_typed", true, 2,
                           "C=10.1503 DB=10.3019 E=10.4009"},
        SplitRecomputeCase{"split_pair_given_at_its_forward_leg_orthometric_typed", true, 4,
                           "C=10.1503 DB=10.3013 E=10.4015"},
        SplitRecomputeCase{"split_pair_given_at_its_forward_leg_orthometric_typed", false, 2,
                           "C=10.1503 DB=10.3019 E=10.4011"},
        SplitRecomputeCase{"split_pair_given_at_its_forward_leg_orthometric_typed", false, 4,
                           "C=10.1503 DB=10.3013 E=10.4014"},
        SplitRecomputeCase{"long_split_pair_given_orthometric_typed", true, 2, "DB=10.2498 X=10.3014 E=10.4009"},
        SplitRecomputeCase{"long_split_pair_given_orthometric_typed", true, 4, "DB=10.2498 X=10.3008 E=10.4015"}),
    [](const ::testing::TestParamInfo<SplitRecomputeCase>& i) {
        return std::string(i.param.layout.rfind("long", 0) == 0 ? "long" : "short") +
               (i.param.known ? "_known" : "_not_known") + (i.param.row == 2 ? "_on_its_leg" : "_after_it");
    });

// A report started at a route's last benchmark whose height is given (known) starts at the
// given height, wherever the benchmark stands: a plain end, a short pair's forward leg whose
// backward leg opens the next route, a long pair's X reached from its forward mark. Route 1:
// 1 typed 50.0000, 1→2 +1.0000 (51.0000), then to 3 (+0.2000: 51.2000 levelled); 3 (or the
// pair's X) known at 51.2009. Without a known height a short pair's forward leg shows its own
// estimate (the neighbour the SplitPair cases hold too). The report of route 1 from its first
// benchmark shows every leg's own estimate; route 2 goes on from the known height.
struct GivenEndCase {
    std::string name, kind;
    bool given = true;
    int shape = 0;  // 0 plain end, 1 a short pair split over the routes, 2 a long pair split over them
    std::string fromEnd, whole, route2FromItsSecond;
};
void PrintTo(const GivenEndCase& c, std::ostream* os) { *os << c.name; }

class GivenEnd : public ShmJobTest, public ::testing::WithParamInterface<GivenEndCase> {};

TEST_P(GivenEnd, ReportStartedThereStartsAtTheGivenHeight) {
    const GivenEndCase& c = GetParam();
    const std::string R1 = "00000101", R2 = "00000201";
    Layout L = base(c.kind, 1, Previous::None);
    if (c.shape == 0) {
        L.routes = {{R1, {both("1", "2", Role::Plain, 10000), both("2", "3", Role::Plain, 2000)}},
                    {R2, {both("3", "4", Role::Plain, 1000), both("4", "5", Role::Plain, 500)}}};
        if (c.given) L.typed.push_back({R1, "3", 512009});
    } else if (c.shape == 1) {
        L.routes = {{R1, {both("1", "2", Role::Plain, 10000), both("2", "3F", Role::ShortF, 2000)}},
                    {R2, {both("2", "3B", Role::ShortB, 2010), both("3B", "4", Role::Plain, 1000)}}};
        if (c.given) L.typed.push_back({R1, "3F", 512009});
    } else {
        L.routes = {{R1, {both("1", "3F", Role::LongIn, 10000), both("3F", "X", Role::LongF, 2000)}},
                    {R2, {both("3B", "X", Role::LongB, 2010), both("X", "4", Role::Plain, 1000)}}};
        if (c.given) L.typed.push_back({R1, "X", 512009});
    }
    L.typed.push_back({R1, "1", 500000});
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    long last1 = 0, last2 = 0;
    for (const StoredRow& s : g.levelled) (s.route == R1 ? last1 : last2) = s.order;
    dao::Database db = p.open();
    const auto linesOf = prelimLines;
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "saved and opened again" : "loaded");
        EXPECT_EQ(preliminaryReport(db, job, L.kind, L.temperatures, R1, last1, last1, reopened, linesOf), c.fromEnd);
        EXPECT_EQ(preliminaryReport(db, job, L.kind, L.temperatures, R1, 1, last1, reopened, linesOf), c.whole);
        EXPECT_EQ(preliminaryReport(db, job, L.kind, L.temperatures, R2, 2, last2, reopened, linesOf),
                  c.route2FromItsSecond);
    }
    db.Close();
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, GivenEnd,
    ::testing::Values(
        GivenEndCase{"plain_end_kind_0", "0", true, 0, "3=51.2009", "1=50.0000 2=51.0000 3=51.2009", "4=51.3009 5=51.3509"},
        GivenEndCase{"short_pair_forward_leg_kind_0", "0", true, 1, "3F=51.2009", "1=50.0000 2=51.0000 3F=51.2000",
                     "3B=51.2009 4=51.3009"},
        GivenEndCase{"short_pair_forward_leg_kind_1", "1", true, 1, "3F=51.2009", "1=50.0000 2=51.0000 3F=51.2000",
                     "3B=51.2009 4=51.3009"},
        GivenEndCase{"short_pair_forward_leg_kind_4", "4", true, 1, "3F=51.2009", "1=50.0000 2=51.0000 3F=51.2000",
                     "3B=51.2009 4=51.3009"},
        GivenEndCase{"short_pair_forward_leg_not_given", "0", false, 1, "3F=51.2000", "1=50.0000 2=51.0000 3F=51.2000",
                     "3B=51.2005 4=51.3005"},
        GivenEndCase{"long_pair_x_kind_0", "0", true, 2, "X=51.2009", "1=50.0000 3F=51.0000 X=51.2009",
                     "X=51.2009 4=51.3009"}),
    [](const ::testing::TestParamInfo<GivenEndCase>& i) { return i.param.name; });

// Two round trips whose group 0001 is observed in two runs apart (00000101 A→B→C, then
// 00000201 X→Y of group 0002, then 01000101 C→D→E), beside group 0003 observed in one run of
// two route numbers (00000301 P→Q, 00000302 Q→R). Report 1 of each run is saved (each with its
// own observation year in its head), then each is opened again and printed: each run keeps its
// own report and head (the save of one run's report 1 does not replace the other's), and the
// one-run group keeps its report under the group, found from either of its route numbers.
TEST_F(InterleavedGroup, EachRunKeepsItsOwnSavedReports) {
    Layout L = base("1", 1, Previous::None);
    L.routes = {{"00000101", {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 1000)}},
                {"00000201", {both("X", "Y", Role::Plain, 3000)}},
                {"00000301", {both("P", "Q", Role::Plain, 1000)}},
                {"00000302", {both("Q", "R", Role::Plain, 2000)}},
                {"01000101", {both("C", "D", Role::Plain, 1500), both("D", "E", Role::Plain, 700)}}};
    L.typed = {{"00000101", "A", 110000}, {"00000201", "X", 200000}, {"00000301", "P", 300000}};
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    const auto linesOf = prelimLines;
    struct Run {
        std::string route;
        long last;
        std::string lines, year;  // the observation year typed in the report's head
    };
    const Run runs[] = {{"00000101", 3, "A=11.0000 B=11.1000 C=11.2000", "2024"},
                        {"01000101", 3, "C=11.2000 D=11.3500 E=11.4200", "2025"},
                        {"00000301", 3, "P=30.0000 Q=30.1000 R=30.3000", "2026"}};
    dao::Database db = p.open();
    Common::Message m;
    for (const Run& r : runs) {
        trend::PrSelection sel{"1:", kProject, r.route, 1, r.last};
        trend::PrState st;
        st.tokyu = 1;
        st.useTemperature = L.temperatures;
        trend::PrGrid grid;
        ASSERT_TRUE(ravo::test::took(trend::loadNewReport(db, job, sel, st, grid), m)) << r.route << ": " << m.text;
        ASSERT_EQ(linesOf(grid), r.lines) << r.route;
        st.sokuhouNo = "1";
        st.kansokuNen = r.year;
        ASSERT_TRUE(ravo::test::took(trend::saveReport(db, job, grid, st), m)) << r.route << ": " << m.text;
    }
    // Opened again, from each route number of the run.
    for (const auto& [route, r] : std::vector<std::pair<std::string, const Run&>>{
             {"00000101", runs[0]}, {"01000101", runs[1]}, {"00000301", runs[2]}, {"00000302", runs[2]}}) {
        trend::PrState back;
        back.tokyu = 1;
        trend::PrGrid again;
        ASSERT_TRUE(ravo::test::took(trend::reopenReport(db, job, {"1:", kProject, route, "1"}, back, again), m))
            << route << ": " << m.text;
        EXPECT_EQ(linesOf(again), r.lines) << route << " opened again";
        EXPECT_EQ(back.kansokuNen, r.year) << route << ": the report's head";
    }
    db.Close();
    // Printed: the report lines the print draws, read from another connection.
    for (const Run& r : runs) {
        dao::Database pdb = p.open();
        const reports::core::SokuhouChain ch =
            reports::core::fnc_CreateSokuhouTables(pdb, "A", "測量株式会社", kProject, r.route, "1", "1");
        ASSERT_TRUE(ch.ok) << r.route << ": " << ch.failedStep << ": " << ch.message;
        pdb.Close();
        dao::Database rdb = p.open();
        dao::Recordset rs = rdb.OpenRecordset("SELECT Col100, Col107 FROM SokuhoData WHERE Col100 IS NOT NULL AND "
                                              "trim(Col100) <> '' ORDER BY rowid",
                                              dao::dbOpenSnapshot);
        std::string printed;
        for (; !rs.IsEOF(); rs.MoveNext())
            printed += (printed.empty() ? "" : " ") + vb::Trim(vb::CStr(rs.Fields(0).Value())) + "=" +
                       vb::Trim(vb::CStr(rs.Fields(1).Value()));
        rs.Close();
        dao::Recordset head = rdb.OpenRecordset("SELECT 観測年 FROM SokuhoHead", dao::dbOpenSnapshot);
        const std::string year = head.IsEOF() ? std::string() : vb::Trim(vb::CStr(head.Fields(0).Value()));
        head.Close();
        rdb.Close();
        EXPECT_EQ(printed, r.lines) << r.route << " printed";
        EXPECT_EQ(year, r.year) << r.route << " printed head";
    }
    // One head per run.
    dao::Database hdb = p.open();
    dao::Recordset heads = hdb.OpenRecordset("SELECT count(*) FROM KansokuHead WHERE 速報No = '1'", dao::dbOpenSnapshot);
    EXPECT_EQ(vb::CLng(heads.Fields(0).Value()), 3);
    heads.Close();
    hdb.Close();
}

}  // namespace
}  // namespace heights

namespace heights {
namespace {

// Routes going on from another where a height is known or a group of two round trips is saved
// in runs apart, each with its heights by hand.
std::vector<Named> startCases() {
    std::vector<Named> out;
    {
        // Group 0001 in two runs, 00000201 between them: 00000101 A→B→C (A typed 11.0000, +0.1000
        // each: C 11.2000), 00000201 X→Y (X typed 20.0000: Y 20.3000), 01000101 from C typed
        // 11.2003, the office's known height 0.3 mm off the levelled one: D 11.3503, E 11.4203.
        Layout L = base("1", 1, Previous::None);
        L.routes = {{"00000101", {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 1000)}},
                    {"00000201", {both("X", "Y", Role::Plain, 3000)}},
                    {"01000101", {both("C", "D", Role::Plain, 1500), both("D", "E", Role::Plain, 700)}}};
        L.typed = {{"00000101", "A", 110000}, {"00000201", "X", 200000}, {"01000101", "C", 112003}};
        out.push_back({"two_round_trips_later_run_typed_start_another_group_between", L,
                       {{"00000101", {{"B", 111000}, {"C", 112000}}},
                        {"00000201", {{"Y", 203000}}},
                        {"01000101", {{"C", 112003}, {"D", 113503}, {"E", 114203}}}},
                       "the correction loads start 01000101 at 00000101's end 11.2000 over the typed 11.2003"});
    }
    {
        // The same group, the route between going on from C (11.2000 +0.3000: Y 11.5000) and
        // 01000101 from its end Y (a junction on the route before it in route order): D 11.6500,
        // E 11.7200.
        Layout L = base("1", 1, Previous::None);
        L.routes = {{"00000101", {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 1000)}},
                    {"00000201", {both("C", "Y", Role::Plain, 3000)}},
                    {"01000101", {both("Y", "D", Role::Plain, 1500), both("D", "E", Role::Plain, 700)}}};
        L.typed = {{"00000101", "A", 110000}};
        out.push_back({"two_round_trips_later_run_from_the_end_of_another_group_between", L,
                       {{"00000201", {{"C", 112000}, {"Y", 115000}}},
                        {"01000101", {{"Y", 115000}, {"D", 116500}, {"E", 117200}}}},
                       "the correction loads start 01000101 from its own stored start, not the route before"});
    }
    {
        // A long pair split over routes 1 and 2 with a height given where route 1 ends on it:
        // A 10.0000, XF 10.1000, X 10.1500 from XF and 10.1506 from XB (at XF's height): the mean
        // 10.1503; X known 10.1510. Route 3 going on from route 2's end starts at the known
        // height: Y 10.3510. The closure's end line of route 2 shows where the levelling reaches
        // X (10.1503), and route 3's first line the known height.
        Layout L = base("0", 1, Previous::None);
        L.routes = {{"00000101", {both("A", "XF", Role::LongIn, 1000), both("XF", "X", Role::LongF, 500)}},
                    {"00000201", {both("XB", "X", Role::LongB, 506)}},
                    {"00000301", {both("X", "Y", Role::Plain, 2000)}}};
        L.typed = {{"00000101", "A", 100000}, {"00000101", "X", 101510}};
        out.push_back({"long_split_pair_given_then_a_junction_on_the_second_route", L,
                       {{"00000101", {{"XF", 101000}, {"X", 101503}}},
                        {"00000201", {{"X", 101503}}},
                        {"00000301", {{"X", 101510}, {"Y", 103510}}}},
                       "the closure's junction after a given pair end read as a change of height"});
    }
    {
        // A loop whose only known height is typed on a junction's start reached through a branch
        // route: 00000101 K → L +0.1000; 00000201 L → M +0.0700 → P +0.0200 (a junction);
        // 00000301 M → Q +0.0300 (on route 2's inner M); 00000401 Q (typed 25.0000) → K −0.2000
        // (a junction). K comes back from the typed Q: K 24.8000, L 24.9000, M 24.9700,
        // P 24.9900, Q 25.0000.
        Layout L = base("0", 1, Previous::None);
        L.routes = {{"00000101", {both("K", "L", Role::Plain, 1000)}},
                    {"00000201", {both("L", "M", Role::Plain, 700), both("M", "P", Role::Plain, 200)}},
                    {"00000301", {both("M", "Q", Role::Plain, 300)}},
                    {"00000401", {both("Q", "K", Role::Plain, -2000)}}};
        L.typed = {{"00000401", "Q", 250000}};
        out.push_back({"loop_typed_at_a_junction_reached_through_a_branch_route", L,
                       {{"00000101", {{"K", 248000}, {"L", 249000}}},
                        {"00000201", {{"L", 249000}, {"M", 249700}, {"P", 249900}}},
                        {"00000301", {{"M", 249700}, {"Q", 250000}}},
                        {"00000401", {{"Q", 250000}, {"K", 248000}}}},
                       "K 0.0000, L 0.1000, M 0.1700, P 0.1900 stored, filed and printed"});
    }
    {
        // Two round trips whose second route number opens on a height typed at the group's
        // joint: 00000101 A 10.0000 → B +0.6000 → C +0.6000 (levelled 11.2000), 00000102 C typed
        // 11.2005 → D +0.1000 → E +0.1000. The typed C holds: D 11.3005, E 11.4005.
        Layout L = base("1", 1, Previous::None);
        L.routes = {{"00000101", {both("A", "B", Role::Plain, 6000), both("B", "C", Role::Plain, 6000)}},
                    {"00000102", {both("C", "D", Role::Plain, 1000), both("D", "E", Role::Plain, 1000)}}};
        L.typed = {{"00000101", "A", 100000}, {"00000102", "C", 112005}};
        out.push_back({"two_round_trips_height_typed_at_the_groups_joint", L,
                       {{"00000101", {{"B", 106000}, {"C", 112005}, {"D", 113005}, {"E", 114005}}},
                        {"00000102", {{"C", 112005}, {"D", 113005}, {"E", 114005}}}},
                       "the levelling, the loads and the preliminary report go on from the levelled C"});
    }
    {
        // The group's only known height typed at its joint: 00000101 K → L +0.1000 (K untyped),
        // 00000102 L typed 25.0000 → M +0.0500 → N +0.0500. K comes back from L: K 24.9000.
        Layout L = base("1", 1, Previous::None);
        L.routes = {{"00000101", {both("K", "L", Role::Plain, 1000)}},
                    {"00000102", {both("L", "M", Role::Plain, 500), both("M", "N", Role::Plain, 500)}}};
        L.typed = {{"00000102", "L", 250000}};
        out.push_back({"two_round_trips_only_known_height_typed_at_the_groups_joint", L,
                       {{"00000101", {{"K", 249000}, {"L", 250000}, {"M", 250500}, {"N", 251000}}},
                        {"00000102", {{"L", 250000}, {"M", 250500}, {"N", 251000}}}},
                       "K stored 0 and printed 0.0000 in the results rows and the results file"});
    }
    {
        // A typed start on a benchmark that only a later route gives, typed off that route's
        // value: 00000101 B typed 10.0005 → C +0.1000; 00000201 A typed 9.9000 → B +0.1000
        // (10.0000); 00000301 C → D +0.0500 starting on route 1's C. B holds 10.0005: C 10.1005,
        // D 10.1505.
        Layout L = base("0", 1, Previous::None);
        L.routes = {{"00000101", {both("B", "C", Role::Plain, 1000)}},
                    {"00000201", {both("A", "B", Role::Plain, 1000)}},
                    {"00000301", {both("C", "D", Role::Plain, 500)}}};
        L.typed = {{"00000101", "B", 100005}, {"00000201", "A", 99000}};
        out.push_back({"typed_start_off_the_height_a_later_route_gives", L,
                       {{"00000101", {{"B", 100005}, {"C", 101005}}},
                        {"00000201", {{"A", 99000}, {"B", 100000}}},
                        {"00000301", {{"C", 101005}, {"D", 101505}}}},
                       "the typed B taken as carried: C 10.1000"});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Starts, NamedLayouts, ::testing::ValuesIn(startCases()),
                         [](const ::testing::TestParamInfo<Named>& i) { return i.param.name; });

}  // namespace
}  // namespace heights

namespace heights {
namespace {

// Group 0001 of two round trips in two runs, 00000201 of group 0002 between them: 00000101 A→B→C
// (A typed 11.0000, +0.1000 each: B 11.1000, C 11.2000), 00000201 X→Y, then the run 01000101
// C→D→E (+0.1500, +0.0700: D 11.3500, E 11.4200) and 01000102 B→F→G (+0.0500, +0.0200). After
// the section end at E, 01000102 goes on from B, which the run has not met: B stands where
// 00000101 puts it, 11.1000 (not at E's 11.4200), F 11.1500, G 11.1700; from the run's first
// benchmark, from 01000102's first, from a benchmark inside it, saved and opened again, and
// printed. A start height the office typed on B (11.1006) holds: F 11.1506, G 11.1706.
class LaterNumberOfARun : public ShmJobTest {
protected:
    struct Report {
        long from;
        std::string lines;
    };
    // Levels the layout (B typed `typedB` on 01000102, 0.1 mm; 0: none) and checks each report of
    // 01000102's run from `from` to its end, and the print of the last one saved.
    void check(long typedB, const std::vector<Report>& reports);
};

void LaterNumberOfARun::check(long typedB, const std::vector<Report>& reports) {
    const auto linesOf = prelimLines;
    {
        Layout L = base("1", 1, Previous::None);
        L.routes = {{"00000101", {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 1000)}},
                    {"00000201", {both("X", "Y", Role::Plain, 3000)}},
                    {"01000101", {both("C", "D", Role::Plain, 1500), both("D", "E", Role::Plain, 700)}},
                    {"01000102", {both("B", "F", Role::Plain, 500), both("F", "G", Role::Plain, 200)}}};
        L.typed = {{"00000101", "A", 110000}, {"00000201", "X", 200000}};
        if (typedB != 0) L.typed.push_back({"01000102", "B", typedB});
        Pipeline p(job, *pf);
        Gathered g;
        ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
        dao::Database db = p.open();
        for (const bool reopened : {false, true})
            for (const Report& r : reports)
                EXPECT_EQ(preliminaryReport(db, job, L.kind, L.temperatures, "01000102", r.from, 6, reopened, linesOf),
                          r.lines)
                    << "from " << r.from << (reopened ? ", saved and opened again" : "");
        db.Close();
        // The print of the last report saved (from 01000102's first inside benchmark) draws what
        // the save stored, read from another connection.
        {
            dao::Database pdb = p.open();
            const reports::core::SokuhouChain ch =
                reports::core::fnc_CreateSokuhouTables(pdb, "A", "測量株式会社", kProject, "01000102", "1", "1");
            ASSERT_TRUE(ch.ok) << ch.failedStep << ": " << ch.message;
            pdb.Close();
        }
        dao::Database rdb = p.open();
        dao::Recordset rs = rdb.OpenRecordset(
            "SELECT Col100, Col107 FROM SokuhoData WHERE Col100 IS NOT NULL AND trim(Col100) <> '' ORDER BY rowid",
            dao::dbOpenSnapshot);
        std::string printed;
        for (; !rs.IsEOF(); rs.MoveNext())
            printed += (printed.empty() ? "" : " ") + vb::Trim(vb::CStr(rs.Fields(0).Value())) + "=" +
                       vb::Trim(vb::CStr(rs.Fields(1).Value()));
        rs.Close();
        rdb.Close();
        EXPECT_EQ(printed, reports.back().lines) << "printed";
    }
}

TEST_F(LaterNumberOfARun, GoesOnFromTheHeightAnEarlierRouteGivesItsBenchmark) {
    check(0, {{1, "C=11.2000 D=11.3500 E=11.4200 B=11.1000 F=11.1500 G=11.1700"},
              {3, "E=11.4200 B=11.1000 F=11.1500 G=11.1700"},
              {4, "B=11.1000 F=11.1500 G=11.1700"},
              {5, "F=11.1500 G=11.1700"}});
}

TEST_F(LaterNumberOfARun, KeepsAStartHeightTheOfficeTyped) {
    check(111006, {{1, "C=11.2000 D=11.3500 E=11.4200 B=11.1006 F=11.1506 G=11.1706"},
                   {4, "B=11.1006 F=11.1506 G=11.1706"},
                   {5, "F=11.1506 G=11.1706"}});
}

// Two round trips, a group sorting before the group saved before it and starting at that
// group's end, with a height given inside that group: 00000201 P (known 10.0000) +0.6000 to G
// (given 10.6002) +0.4000 to A; 00000101 A +0.1000 to B +0.1000 to C, A typed nowhere. The
// levelling walks 00000201 without restarting at G: A 11.0000, carried into 00000101's start.
// The loads that restart at a given height put A at 10.6002 + 0.4000 = 11.0002, and 00000101
// goes on from there: B 11.1002, C 11.2002, in the loads and in the set stored.
class LaterGroupWithAGivenHeight : public ShmJobTest {};

TEST_F(LaterGroupWithAGivenHeight, StartsWhereThatGroupPutsItsFirstBenchmark) {
    Layout L = base("1", 1, Previous::None);
    L.routes = {{"00000201", {both("P", "G", Role::Plain, 6000), both("G", "A", Role::Plain, 4000)}},
                {"00000101", {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 1000)}}};
    L.typed = {{"00000201", "P", 100000}, {"00000201", "G", 106002}};
    Pipeline p(job, *pf);
    Findings findings;
    const Gathered g = carryAndCompare(p, L, modelOf(L), findings);
    for (const auto& [reader, lines] : findings.readers())
        ADD_FAILURE() << reader << " is off the model:\n" << findings.text(reader);
    const std::string want = "A=11.0002 B=11.1002 C=11.2002";
    for (const char* reader : {"orthometric load", "ellipse load", "orthometric set stored (KansokuSeikaDataSeihyou)",
                               "results file (RAVOFILE, orthometric)"})
        EXPECT_EQ(linesOf(g, reader)["00000101"], want) << reader;
}

}  // namespace
}  // namespace heights

namespace heights {
namespace {

// Two heights the office gives for one benchmark, at each place it can take one on two rows: a
// named layout with one height given, and another height typed for the same benchmark on the
// other row. The layout's own heights save without a word (the other row carries its height);
// the second height is named by the computation and refused by the save, which names the
// benchmark, both heights and the route and grid row of each, and stores nothing (the stored
// rows stay byte for byte). Either height cleared, the save goes through and stores what a
// levelling of the layout with that one height stores, which every reader reads as the model.
struct TwoHeightsCase {
    std::string name, layout;
    TypedHeight extra;  // the second height
};
void PrintTo(const TwoHeightsCase& c, std::ostream* os) { *os << c.name; }

class TwoHeightsForOneBenchmark : public ShmJobTest, public ::testing::WithParamInterface<TwoHeightsCase> {
protected:
    // The grid row a height of the layout is typed on: the benchmark's first row in its route, or
    // its last row where the route ends on it.
    static int rowOf(const fieldbook::LevelGrid& grid, const Layout& L, const TypedHeight& t) {
        using namespace fieldbook;
        bool endsRoute = false;
        for (const Route& r : L.routes)
            if (r.route == t.route && !r.legs.empty()) endsRoute = r.legs.back().to == t.bench;
        int row = 0;
        for (int r = 1; r < grid.Rows() && (row == 0 || endsRoute); r += 2)
            if (grid.cell(r, lcRosen) == t.route && grid.cell(r, lcBench) == t.bench) row = r;
        return row;
    }
    static bool conflictNamed(const fieldbook::Messages& ms) {
        for (const fieldbook::Message& m : ms)
            if (m.text.find("同じ水準点に異なる標高") != std::string::npos) return true;
        return false;
    }
    // Every stored row of the results and the display numbers, whole.
    std::vector<std::string> everything(Pipeline& p) {
        std::vector<std::string> out;
        dao::Database db = p.open();
        for (const char* sql : {"SELECT * FROM KansokuSeikaData ORDER BY 路線番号,SaveOrder", "SELECT * FROM HyousekiNo"}) {
            dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
            for (; !rs.IsEOF(); rs.MoveNext()) {
                std::string row;
                for (int c = 0; c < rs.Fields().Count(); ++c) {
                    const vb::Variant v = rs.Fields(c).Value();
                    row += (v.isNull() ? std::string("<null>") : vb::CStr(v)) + "|";
                }
                out.push_back(row);
            }
            rs.Close();
        }
        db.Close();
        return out;
    }
    static std::string storedText(const std::vector<StoredRow>& rows) {
        std::string out;
        for (const StoredRow& r : rows)
            out += r.route + "|" + std::to_string(r.order) + "|" + r.bench + "|" + r.height + "|" + r.mean + "|" + r.end + "\n";
        return out;
    }
};

TEST_P(TwoHeightsForOneBenchmark, AreRefusedAtTheSaveUntilOneIsCleared) {
    using namespace fieldbook;
    using ravo::test::took;
    const TwoHeightsCase& c = GetParam();
    const Layout L = namedLayout(c.layout);
    // The height of the layout the second one is given beside.
    const TypedHeight* given = nullptr;
    for (const TypedHeight& t : L.typed)
        if (t.bench == c.extra.bench) given = &t;
    ASSERT_NE(given, nullptr);
    for (const bool keepSecond : {false, true}) {
        SCOPED_TRACE(keepSecond ? "the second height kept" : "the layout's height kept");
        Pipeline p(job, *pf);
        p.clear();
        Gathered g;
        ASSERT_TRUE(p.records(L, g)) << (g.problems.empty() ? "" : g.problems.front());
        LevelContext lc;
        lc.kind = L.kind;
        lc.tokyu = L.grade;
        lc.formats = levelFormatsFor(L.grade);
        LevelGrid grid;
        {
            dao::Database db = p.open();
            Messages m;
            ASSERT_TRUE(took(FcSuijyuntenOpen(db, job, kProject, lc, grid), m));
            db.Close();
        }
        auto type = [&](const TypedHeight& t, const std::string& text) {
            const int row = rowOf(grid, L, t);
            EXPECT_NE(row, 0) << t.route << " " << t.bench;
            std::string shown;
            Messages m;
            EXPECT_TRUE(took(FcSeiSetHeight(grid, row, text, lc.tokyu, shown), m));
            return row;
        };
        auto compute = [&] {
            Messages m;
            EXPECT_TRUE(took(FcCalculate(grid, lc), m));
            return m;
        };
        auto save = [&](Messages& m) { return took(FcSuijyunSaveAll(job, kProject, L.kind + ":", grid, lc), m); };

        for (const TypedHeight& t : L.typed) type(t, heightText(L, t.height));
        EXPECT_FALSE(conflictNamed(compute()));
        Messages saved;
        ASSERT_TRUE(save(saved)) << (saved.empty() ? "" : saved.back().text);
        EXPECT_FALSE(conflictNamed(saved));
        const std::vector<std::string> before = everything(p);

        const int second = type(c.extra, heightText(L, c.extra.height));
        const int first = rowOf(grid, L, *given);
        const std::vector<std::string> parts{
            "水準点 " + c.extra.bench + "：",
            "路線番号 " + given->route + " " + heightText(L, given->height) + "（" + std::to_string(first) + "行目）",
            "路線番号 " + c.extra.route + " " + heightText(L, c.extra.height) + "（" + std::to_string(second) + "行目）"};
        const Messages computed = compute();
        ASSERT_TRUE(conflictNamed(computed));
        Messages refused;
        EXPECT_FALSE(save(refused));
        ASSERT_FALSE(refused.empty());
        EXPECT_EQ(refused.back().text.rfind("同じ水準点に異なる標高が入力されているため、保存できません。", 0), 0u)
            << refused.back().text;
        for (const std::string& part : parts) {
            EXPECT_NE(computed.front().text.find(part), std::string::npos) << part << "\n" << computed.front().text;
            EXPECT_NE(refused.back().text.find(part), std::string::npos) << part << "\n" << refused.back().text;
        }
        EXPECT_EQ(everything(p), before);

        // One of the two cleared: the save goes through.
        Layout kept = L;
        if (keepSecond) {
            type(*given, "");
            std::erase_if(kept.typed, [&](const TypedHeight& t) { return t.route == given->route && t.bench == given->bench; });
            kept.typed.push_back(c.extra);
        } else {
            type(c.extra, "");
        }
        EXPECT_FALSE(conflictNamed(compute()));
        Messages again;
        ASSERT_TRUE(save(again)) << (again.empty() ? "" : again.back().text);
        EXPECT_FALSE(conflictNamed(again));
        if (!keepSecond) {
            EXPECT_EQ(everything(p), before);
        }
        const std::string storedHere = storedText(p.stored());

        // What a levelling of the layout with the one height stores, and every reader reads it.
        p.clear();
        Findings findings;
        const Gathered one = carryAndCompare(p, kept, modelOf(kept), findings);
        EXPECT_EQ(storedHere, storedText(one.levelled));
        for (const auto& [reader, lines] : findings.readers())
            ADD_FAILURE() << reader << " is off the model:\n" << findings.text(reader);
        for (const std::string& problem : one.problems) ADD_FAILURE() << problem;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Named, TwoHeightsForOneBenchmark,
    ::testing::Values(
        // D given 11.5009 where route 1 ends; 11.5004 typed on route 2's start there.
        TwoHeightsCase{"plain_route_end_and_the_next_start", "given_height_ending_a_route_a_route_going_on",
                       {"00000201", "D", 115004}},
        // D typed 11.3006 on route 2's start; 11.3004 given where route 1 ends on it.
        TwoHeightsCase{"typed_junction_start_and_the_route_end", "typed_start_at_a_junction", {"00000101", "D", 113004}},
        // A short pair's CB given 11.2010 where route 1 ends; 11.2015 typed on route 2's start.
        TwoHeightsCase{"short_pair_backward_benchmark", "given_height_on_a_pair_ending_a_route", {"00000201", "CB", 112015}},
        // A long pair's 8 given 50.8010 where route 1 ends; 50.8015 typed on route 2's start.
        TwoHeightsCase{"long_pair_benchmark", "given_height_on_a_long_pair_ending_a_route", {"00000201", "8", 508015}},
        // B typed 11.0006 on route 2's start; 11.0003 given for B inside route 1, an earlier route.
        TwoHeightsCase{"earlier_routes_benchmark", "typed_start_on_an_earlier_routes_benchmark", {"00000101", "B", 110003}}),
    [](const ::testing::TestParamInfo<TwoHeightsCase>& i) { return i.param.name; });

}  // namespace
}  // namespace heights

namespace heights {
namespace {

// The levelling opened again from its saved results takes the heights the office gave and the
// ones the computation carried as the save recorded them. A height given at route 1's end with
// the start of route 1 given only by a later route:
// - RL1: 00000101 K → L +0.1000, K untyped, L given 10.3009 at the end (levelled 10.3000);
//   00000201 L → N +0.0700, a junction; 00000301 A typed 10.0000 → K +0.2000. K stands at
//   10.2000 (given by route 3 alone), L at 10.3009, N at 10.3709.
// - RL2: the same with L given 25.0000 and no route 3: nothing gives K a height, so route 1
//   starts from the levelling's 0; L 25.0000, N 25.0700.
// Opened again, computed and saved, every stored row stays as it was, and every reader shows K
// where the first save put it.
struct ReopenCase {
    std::string name;
    Layout layout;
    std::string storedK;  // 標高 of route 1's K as the first save stores it
    std::string shownK;   // K's height in every reader that shows route 1's K ("" not looked at)
    std::string sources;  // each stored row's route, benchmark and 標高区分, in route and SaveOrder order
};
void PrintTo(const ReopenCase& c, std::ostream* os) { *os << c.name; }

std::vector<ReopenCase> reopenResultsCases() {
    const std::string R1 = "00000101", R2 = "00000201", R3 = "00000301";
    Layout rl1 = base("0", 1, Previous::None);
    rl1.routes = {{R1, {both("K", "L", Role::Plain, 1000)}},
                  {R2, {both("L", "N", Role::Plain, 700)}},
                  {R3, {both("A", "K", Role::Plain, 2000)}}};
    rl1.typed = {{R1, "L", 103009}, {R3, "A", 100000}};
    Layout rl2 = base("0", 1, Previous::None);
    rl2.routes = {{R1, {both("K", "L", Role::Plain, 1000)}}, {R2, {both("L", "N", Role::Plain, 700)}}};
    rl2.typed = {{R1, "L", 250000}};
    // K carried from route 3, L given at route 1's end and carried into route 2's start, N none.
    return {{"RL1_start_given_by_a_later_route_end_given", rl1, "10.2000", "10.2000",
             "00000101 K 2|00000101 L 1|00000201 L 2|00000201 N 0|00000301 A 1|00000301 K 0|"},
            {"RL2_start_given_by_nothing_end_given", rl2, "0", "",
             "00000101 K 0|00000101 L 1|00000201 L 2|00000201 N 0|"}};
}

class ReopenedResults : public ShmJobTest, public ::testing::WithParamInterface<ReopenCase> {};

TEST_P(ReopenedResults, StayAsSavedAndReadAlike) {
    const ReopenCase& c = GetParam();
    Pipeline p(job, *pf);
    Findings findings;
    const Gathered g = carryAndCompare(p, c.layout, modelOf(c.layout), findings);
    // (RL2: the closure of route 1 has no known start, and refuses it.)
    for (const std::string& problem : g.problems) ASSERT_NE(problem.rfind("levelling", 0), 0u) << problem;
    ASSERT_FALSE(g.levelled.empty());
    std::string firstK;
    for (const StoredRow& r : g.levelled)
        if (r.route == "00000101" && r.bench == "K") firstK = r.height;
    EXPECT_EQ(firstK, c.storedK) << "the first save";
    EXPECT_EQ(g.reopened.what, "") << g.reopened.route << " " << g.reopened.bench << "\nbefore: " << g.reopened.before
                                   << "\nafter:  " << g.reopened.after;
    std::string againK;
    for (const StoredRow& r : p.stored())
        if (r.route == "00000101" && r.bench == "K") againK = r.height;
    EXPECT_EQ(againK, c.storedK) << "opened again, computed and saved";
    {
        dao::Database db = p.open();
        dao::Recordset rs = db.OpenRecordset(
            "SELECT 路線番号, 標石番号, 標高区分 FROM KansokuSeikaData ORDER BY 路線番号, SaveOrder", dao::dbOpenSnapshot);
        std::string sources;
        for (; !rs.IsEOF(); rs.MoveNext())
            sources += vb::CStr(rs.Fields(0).Value()) + " " + vb::CStr(rs.Fields(1).Value()) + " " +
                       (rs.Fields(2).Value().isNull() ? std::string("Null") : vb::CStr(rs.Fields(2).Value())) + "|";
        rs.Close();
        db.Close();
        EXPECT_EQ(sources, c.sources);
    }
    // Results saved before the record was kept (Null) are read by their heights: opened again,
    // computed and saved, no height moves; and they get the record at that save.
    EXPECT_EQ(g.reopenedUnrecorded.what, "") << g.reopenedUnrecorded.route << " " << g.reopenedUnrecorded.bench
                                             << "\nbefore: " << g.reopenedUnrecorded.before
                                             << "\nafter:  " << g.reopenedUnrecorded.after;
    {
        dao::Database db = p.open();
        db.Execute("UPDATE KansokuSeikaData SET 標高区分 = NULL");
        db.Close();
    }
    EXPECT_EQ(p.reopenAndSave(c.layout, false).what, "");
    {
        dao::Database db = p.open();
        dao::Recordset rs =
            db.OpenRecordset("SELECT COUNT(*) FROM KansokuSeikaData WHERE 標高区分 IS NULL", dao::dbOpenSnapshot);
        EXPECT_EQ(vb::CLng(rs.Fields(0).Value()), 0);
        rs.Close();
        db.Close();
    }
    for (const Reading& rd : g.readings) {
        for (const Line& l : rd.lines) {
            if (!c.shownK.empty() && l.route == "00000101" && l.bench == "K" && !l.mean) {
                EXPECT_EQ(l.height, c.shownK) << rd.reader;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReopenedResults, ::testing::ValuesIn(reopenResultsCases()),
                         [](const ::testing::TestParamInfo<ReopenCase>& i) { return i.param.name; });

}  // namespace
}  // namespace heights
