// One QApplication for every test of this binary (forms, the wait for started programs).
#include "support/CommaLocale.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);  // takes the locale of the environment
    if (const int skip = testsupport::skipCodeWhenAskedLocaleMissing()) return skip;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
