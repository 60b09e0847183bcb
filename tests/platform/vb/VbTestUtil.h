#pragma once
// Helpers shared by the runtime tests.

#include "vb/Error.h"

#include <gtest/gtest.h>

#include <functional>

// Runs f and returns the runtime error number it raised, 0 when it raised none.
inline long errorNumberOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const vb::Error& e) {
        return e.Number;
    }
    return 0;
}
