#pragma once
// The runtime error number that a piece of code raises, 0 when it raises none.

#include "vb/Error.h"

#include <functional>

namespace ravo::test {

inline long errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const vb::Error& e) {
        return e.Number;
    }
    return 0;
}

}  // namespace ravo::test
