// The main of a core test program that paints pages (fonts need an application object) or
// waits for started programs: one QGuiApplication (offscreen) for every test.
#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
