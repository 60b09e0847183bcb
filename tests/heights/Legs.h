#pragma once
// Legs of hand-made layouts: both runs over 500 m each way.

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

}  // namespace heights
