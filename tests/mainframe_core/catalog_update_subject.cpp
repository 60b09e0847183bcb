// A catalogue update as a process of its own, built with the numbered stopping points
// (shared/CrashPoint.h), so that a test can hold it at a step (RAVO_CRASH_AT with
// RAVO_CRASH_STOP) while another process takes the program folder:
//
//   catalog_update_subject <program folder with separator>
//
// Jobs A and B exchange their letters. Prints the failure (title, a tab, its words) on the
// standard output; exit 0 when the update succeeded, 1 when it was refused or failed.

#include "mainframe/core/Catalog.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string appDir = argv[1];
    try {
        using R = mainframe::core::CatalogRow;
        const std::vector<R> rows = {R{"A", "B", "AAA", "AAA漢字", "1", true}, R{"B", "A", "BBB", "BBB漢字", "1", true}};
        mainframe::core::Catalog catalog(appDir, appDir + "RAVOinf.ini");
        const auto failure = catalog.update(rows, "会社", catalog.readList());
        if (failure) std::printf("%s\t%s", failure->title.c_str(), failure->message.c_str());
        return failure ? 1 : 0;
    } catch (const std::exception& e) {
        std::printf("exception\t%s", e.what());
        return 1;
    }
}
