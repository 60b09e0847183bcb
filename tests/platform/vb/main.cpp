// Takes the locale of the environment, as the suite's programs do, then runs the tests.
#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (const int skip = testsupport::skipCodeWhenAskedLocaleMissing()) return skip;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
