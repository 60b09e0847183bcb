#pragma once
// A core call's outcome read the way the tests check it: whether it went through, with its
// first notice (empty when it gave none) kept in `m`, or all its notices, in order, in `ms`.
// A call with a code beyond yes and no (a result with `code` and `outcome`) is read as its
// code, with its notices kept the same way.

#include "shared/CoreTypes.h"

namespace ravo::test {

inline bool took(const Common::Outcome& outcome, Common::Message& m) {
    m = outcome.notice();
    return bool(outcome);
}
inline bool took(const Common::Outcome& outcome, Common::Messages& ms) {
    ms = outcome.notices;
    return bool(outcome);
}
bool took(bool, Common::Message&) = delete;  // a plain bool carries no notice
bool took(bool, Common::Messages&) = delete;

template <class Coded>
auto coded(const Coded& result, Common::Message& m) {
    m = result.outcome.notice();
    return result.code;
}
template <class Coded>
auto coded(const Coded& result, Common::Messages& ms) {
    ms = result.outcome.notices;
    return result.code;
}

}  // namespace ravo::test
