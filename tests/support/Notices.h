#pragma once
// A core call's outcome read the way the tests check it: whether it went through, with its
// first notice (empty when it gave none) kept in `m`.

#include "shared/CoreTypes.h"

namespace ravo::test {

inline bool took(const Common::Outcome& outcome, Common::Message& m) {
    m = outcome.notice();
    return bool(outcome);
}
bool took(bool, Common::Message&) = delete;  // a plain bool carries no notice

}  // namespace ravo::test
