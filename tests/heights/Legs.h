#pragma once
// Legs and layouts of hand-made cases: both runs over 500 m each way.

#include "Model.h"

#include <string>

namespace heights {

inline Leg leg(const std::string& from, const std::string& to, Role role, Units run1, Units run2) {
    Leg l;
    l.from = from;
    l.to = to;
    l.role = role;
    l.run1 = run1;
    l.run2 = run2;
    l.dist1 = l.dist2 = 500;
    return l;
}
// One run only (the second run blank).
inline Leg oneWay(const std::string& from, const std::string& to, Role role, Units run) {
    return leg(from, to, role, run, 0);
}
// Both runs, the second the first's opposite.
inline Leg both(const std::string& from, const std::string& to, Role role, Units run) {
    return leg(from, to, role, run, -run);
}

// A layout of a data kind and grade with temperatures in its field book, for a case to give
// its routes and typed heights.
inline Layout layoutOf(const std::string& kind, int grade) {
    Layout L;
    L.kind = kind;
    L.grade = grade;
    L.temperatures = true;
    return L;
}

// The three-route day: route 1 from 1101 (typed 26.0000) to a short pair 1103F/1103B, route 2
// from the pair's backward benchmark, route 3 from route 1's second benchmark 1102.
inline Layout threeRouteDay() {
    const std::string R1 = "00000101", R2 = "00000201", R3 = "00000301";
    Layout L;
    L.kind = "0";
    L.grade = 1;
    L.routes = {{R1,
                 {both("1101", "1102", Role::Plain, 1545), both("1102", "1103F", Role::ShortF, 8000),
                  both("1102", "1103B", Role::ShortB, 8004)}},
                {R2, {both("1103B", "1104", Role::Plain, 2010)}},
                {R3, {both("1102", "1105", Role::Plain, 3010)}}};
    L.typed = {{R1, "1101", 260000}};
    return L;
}

}  // namespace heights
