// An archive restore whose unpacking finds the disk full says so naming the file it was
// writing, not blaming the archive, and changes nothing.

#include "Files.h"
#include "Rows.h"

#include "backup/core/Runs.h"
#include "support/OwnMount.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

using namespace backup::test;
namespace fs = std::filesystem;

// Every file under a folder with its bytes.
std::map<std::string, std::string> everyFile(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(P(folder))) {
        if (!e.is_regular_file()) continue;
        const std::u8string full = e.path().u8string();
        // Keys are full UTF-8 paths, so a leftover, missing or altered file makes two maps differ;
        // folders are skipped, so an empty one left behind goes unnoticed.
        files[std::string(full.begin(), full.end())] = readBytes(std::string(full.begin(), full.end()));
    }
    return files;
}

TEST(ArchiveRestoreOnDisk, UnpackingOntoAFullDiskNamesTheFileAndChangesNothing) {
    {
        ravo::test::ProgramFolder pf;
        const std::string db = pf.addJob('A');
        fillEveryTable(db, 2, "A");
        pf.writeJobData({"A,AAA,AAA漢字,1"});
        fs::create_directories(P(pf.path("map_data")));
        // A member that does not shrink and needs more room than the disk has left.
        std::string big(2 << 20, '\0');
        // The fixed seed gives the same bytes on each run.
        std::mt19937 rng(5);
        for (char& c : big) c = static_cast<char>(rng());
        { std::ofstream(P(pf.path("A/bin_data/big.dat")), std::ios::binary) << big; }
        // The archive lies beside the program folder, so it takes none of the room measured below
        // and has to be removed separately at the end.
        const std::string archive = pf.path("../控え full.lzh");
        ASSERT_TRUE(backup::backupRun({pf.dir(), "A", archive, "2026/12/13 20:00:00", "c", false, false}, {}).ok);
        // From here only the archive holds the big file, so the measured size leaves it out and
        // unpacking has to write all 2 MiB again.
        fs::remove(P(pf.path("A/bin_data/big.dat")));

        std::string base = pf.dir();
        base.pop_back();
        std::uintmax_t used = 0;
        // Counts whole 4096-byte blocks with spare: a file of 5000 bytes fills two and is given
        // 5000 / 4096 + 2 = 3.
        for (const auto& [name, bytes] : everyFile(base)) used += (bytes.size() / 4096 + 2) * 4096;
        testsupport::OwnMount m(base);
        // Adds 1024 KiB to what the files need, too little for the 2 MiB member: 409600 bytes in
        // use give "1424k".
        if (!m.tmpfs(std::to_string(used / 1024 + 1024).append("k").c_str()))
            GTEST_SKIP() << "cannot mount here (needs CAP_SYS_ADMIN)";
        const auto before = everyFile(base);
        std::vector<backup::Message> notices;
        const auto r = backup::restoreRun({pf.dir(), "A", archive}, [](const backup::Message&) { return true; },
                                          [&](const backup::Message& n) { notices.push_back(n); });
        EXPECT_FALSE(r.ok);
        // Stops the test here on a wrong count, since the checks below index the notices.
        ASSERT_EQ(notices.size(), 3u);
        EXPECT_EQ(notices[0].text, "アーカイブ展開時エラー");
        EXPECT_EQ(notices[1].text, "61 ：ディスクの空き容量が不足しているため、'" + pf.dir() +
                                       ".RAVOSAFE.unpack/A/bin_data/big.dat' に書き込めませんでした。");
        EXPECT_EQ(notices[1].text.find("アーカイブ「"), std::string::npos) << notices[1].text;
        EXPECT_EQ(notices[2].text, "リストアを中止しました。データは元のままです。");
        EXPECT_TRUE(everyFile(base) == before) << "the program folder changed";
        m.unmount();
        fs::remove(P(archive));
    }
}

}  // namespace
