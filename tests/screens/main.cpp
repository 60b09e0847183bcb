// One QApplication set up as the programs set theirs up (translations, dialog face).
#include <QApplication>
#include <gtest/gtest.h>

#include "ui/Application.h"

bool g_translationsLoaded = false;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    g_translationsLoaded = ui::initApplication();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
