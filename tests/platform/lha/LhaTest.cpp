// The LHA writer checked by two independent readers (the reader behind listArchive/extractArchive:
// libarchive for the headers, the suite's own -lh5- decoder for the data; and the lhasa tool),
// the decoder alone, and the reader's refusals: cut-off and damaged archives, unsafe names.

#include "lha/Lh5.h"
#include "lha/Lha.h"

#include "support/CaseNames.h"
#include "support/OwnMount.h"
#include "vb/Error.h"
#include "vb/Sjis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

// Going through char8_t makes the path constructor take the bytes as UTF-8, whatever narrow
// encoding is in effect; the Japanese member names in these tests depend on it.
fs::path u8(const std::string& s) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(s.data()), s.size()));
}

// Makes the parent folders too, so a test can name a file several folders deep in one step. ASSERT
// returns from this helper alone: the test is marked as failed but its body runs on.
void writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << p;
}

// A file that cannot be opened gives an empty string and no error, so a caller that has to tell a
// missing file from an empty one also checks that it exists, as the lhasa part of expectReadsBack
// does.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The output sequence of mt19937 is fixed by the C++ standard, so one seed gives the same bytes on
// every run and platform. Bytes this random do not shrink, which the tests use to get members that
// are stored.
std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

// Lines like those of a job's text dump: table names, column lists, numbers, Japanese remarks.
std::string dumpText(std::size_t n, unsigned seed) {
    // As in randomBytes, the seed fixes the sequence, so a failure can be repeated.
    std::mt19937 rng(seed);
    // The remarks are converted here and the rest of a line is ASCII, so the content is Shift-JIS
    // text and not UTF-8. The empty entry gives rows with a pair of quotes and nothing between
    // them.
    const std::string remarks[] = {vb::toSjis("水準点"), vb::toSjis("観測手簿"), vb::toSjis("往路"),
                                   vb::toSjis("復路"), "", "BM-12"};
    std::string s;
    std::size_t row = 0;
    while (s.size() < n) {
        // Row 0 satisfies this too, so the text opens with a table heading; row 500 starts Table1,
        // row 1000 starts Table2.
        if (row % 500 == 0) s += "[Table" + std::to_string(row / 500) + "]\r\nID,Kukan,Kyori,Kousa,Biko\r\n";
        // to_string writes a double with six decimals: a draw of 12345 becomes 1234.5 and appears
        // as 1234.500000. The next number lies between -10000 and 9999.
        s += std::to_string(row) + "," + std::to_string(rng() % 40) + "," + std::to_string(rng() % 100000 / 10.0) +
             "," + std::to_string(static_cast<int>(rng() % 20000) - 10000) + ",\"" + remarks[rng() % 6] + "\"\r\n";
        ++row;
    }
    // Cuts the last line to reach exactly n bytes, possibly in the middle of a two-byte character.
    // That does no harm, as the archive treats content as bytes. With n = 0 the loop never runs
    // and the result is empty.
    s.resize(n);
    return s;
}

// Runs a program with an argument list (no shell); returns its exit code, -1 when it could not
// start or ran over the time limit.
int run(const std::vector<std::string>& args, std::string* output = nullptr) {
    // Carries both standard output and standard error of the child, so a failure message can show
    // whatever the tool said.
    int pipefd[2];
    if (::pipe(pipefd) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::dup2(pipefd[1], 1);
        ::dup2(pipefd[1], 2);
        ::close(pipefd[0]);
        ::close(pipefd[1]);
        // execvp wants an array of non-const pointers ended by a null pointer. The pointers refer
        // to the strings in args, which the child has in its own copy of memory.
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipefd[1]);
    ::fcntl(pipefd[0], F_SETFL, O_NONBLOCK);
    // The loop alternates between emptying the pipe and asking whether the child has ended.
    // Waiting first and reading afterwards would hang with a tool that writes more than the pipe
    // can hold, as it would block on its write and never exit.
    std::string out;
    // The steady clock is used so that a change of the system time neither shortens nor stretches
    // the limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    for (;;) {
        char buf[4096];
        // The read end is non-blocking: read gives -1 when the pipe is empty for now and 0 once
        // the writers have closed it. Both end the inner loop, and waitpid decides whether to go
        // on.
        ssize_t n;
        while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
        // With WNOHANG this returns 0 while the child is still running, and its pid once it has
        // ended and been reaped.
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        // Past the limit the child is killed and then waited for without WNOHANG, so no zombie
        // process stays behind.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ::close(pipefd[0]);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The child may have written between the last read and its exit. That output is still in the
    // pipe, so it is drained once more here.
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(pipefd[0]);
    if (output) *output = out;
    // A child ended by a signal gives -1. A program that execvp could not start gives 127, from
    // the _exit in the child, which is why haveLhasa tests for both values.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The tool is started once per process and the answer kept in the static. Its own exit code
// without arguments does not matter: anything but 127 and -1 shows that it could be started.
bool haveLhasa() {
    static const bool have = [] {
        const int rc = run({"lhasa"});
        return rc != 127 && rc != -1;
    }();
    return have;
}

// Keeps the order of the archive, so comparing the result with a list of names checks the order of
// the members as well.
std::vector<std::string> namesOf(const std::vector<lha::Listed>& listed) {
    std::vector<std::string> out;
    for (const auto& l : listed) out.push_back(l.name);
    return out;
}

// Gives each test a folder of its own under the temporary directory, with the sources below src/
// and archives and extracted files beside them. The file and folder helpers create a source on
// disk and return the member that refers to it, so they have to run after SetUp has made root_.
class LhaTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::temp_directory_path() /
                ("lha-" + testsupport::nameOf(std::string(info->test_suite_name()) + "_" + info->name()));
        // A run that was broken off never reached TearDown, so its leftovers are removed before
        // the folder is made again.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // turn a finished test into a failure.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // A source file under src/ with the given content and a fixed modification time.
    lha::Member file(const std::string& name, const std::string& bytes) {
        const fs::path p = root_ / "src" / u8(name);
        writeFile(p, bytes);
        // The first entry is the access time, left alone by UTIME_OMIT, and the second the
        // modification time. It has no fraction of a second, so a format that stores whole seconds
        // can give it back exactly, as expectReadsBack demands.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {1'600'000'000, 0}};
        ::utimensat(AT_FDCWD, p.c_str(), times, 0);
        return {name, p};
    }
    // The name is passed without a closing slash. What makes the member a folder is that its
    // source is a directory; expectReadsBack decides by the same test. No fixed time is set here,
    // and the times of folders are not compared.
    lha::Member folder(const std::string& name) {
        const fs::path p = root_ / "src" / u8(name);
        fs::create_directories(p);
        return {name, p};
    }

    // Reads `archive` back through libarchive and lhasa and compares every member with its source.
    void expectReadsBack(const fs::path& archive, const std::vector<lha::Member>& members) {
        std::vector<std::string> expectedNames;
        for (const auto& m : members) expectedNames.push_back(m.name);

        const auto listed = lha::listArchive(archive);
        EXPECT_EQ(namesOf(listed), expectedNames);
        // Bounded by both sizes because the comparison of names above does not stop the function
        // when the counts differ.
        for (std::size_t i = 0; i < listed.size() && i < members.size(); ++i) {
            const bool isFolder = fs::is_directory(members[i].source);
            EXPECT_EQ(listed[i].directory, isFolder) << listed[i].name;
            if (isFolder) {
                EXPECT_EQ(listed[i].method, "-lhd-");
            } else {
                EXPECT_EQ(listed[i].size, fs::file_size(members[i].source)) << listed[i].name;
                // Both methods are accepted here because the writer chooses by size;
                // EachMemberTakesTheMethodThatFits checks the choice itself.
                EXPECT_TRUE(listed[i].method == "-lh5-" || listed[i].method == "-lh0-") << listed[i].method;
            }
        }
        EXPECT_NO_THROW(lha::verifyArchive(archive, members));

        // Cleared first, so that what is found below can only come from this extraction.
        const fs::path out = root_ / "libarchive-out";
        fs::remove_all(out);
        const auto paths = lha::extractArchive(archive, out);
        // Has to be an ASSERT: the loop indexes paths by member and would run past its end if
        // fewer came back.
        ASSERT_EQ(paths.size(), members.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            EXPECT_EQ(paths[i], out / u8(members[i].name));
            if (fs::is_directory(members[i].source)) {
                EXPECT_TRUE(fs::is_directory(paths[i])) << members[i].name;
            } else {
                // Compared inside EXPECT_TRUE, so that a mismatch prints the member name and not
                // megabytes of content.
                EXPECT_TRUE(readFile(paths[i]) == readFile(members[i].source)) << members[i].name;
                EXPECT_EQ(fs::last_write_time(paths[i]), fs::last_write_time(members[i].source)) << members[i].name;
            }
        }

        // The skip returns from this helper and reports the test as skipped, but the checks
        // through the library have already run by then, and a failure among them still counts.
        if (!haveLhasa()) GTEST_SKIP() << "lhasa is not installed (scripts/deps.sh installs it)";
        std::string said;
        EXPECT_EQ(run({"lhasa", "t", archive.string()}, &said), 0) << said;
        const fs::path out2 = root_ / "lhasa-out";
        fs::remove_all(out2);
        fs::create_directories(out2);
        // x extracts, q keeps the tool quiet, f overwrites without asking and w= sets the target
        // folder. A question on the terminal would otherwise hold the run until its time limit.
        ASSERT_EQ(run({"lhasa", "xqfw=" + out2.string(), archive.string()}, &said), 0) << said;
        for (const auto& m : members) {
            // lhasa writes the names as the archive holds them: Shift-JIS bytes.
            const fs::path p = out2 / fs::path(vb::toSjis(m.name));
            if (fs::is_directory(m.source)) {
                EXPECT_TRUE(fs::is_directory(p)) << m.name;
            } else {
                // Needed beside the comparison: for an empty source, a file that lhasa never wrote
                // would read as equal.
                EXPECT_TRUE(fs::exists(p)) << m.name;
                EXPECT_TRUE(readFile(p) == readFile(m.source)) << "lhasa: " << m.name;
            }
        }
    }

    fs::path root_;
};

// ---- round trips through both readers ----

struct ContentCase {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;  // member name, content ("/" at the end: folder)
};

class LhaContentTest : public LhaTest, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(LhaContentTest, EveryReaderGetsTheSourcesBack) {
    std::vector<lha::Member> members;
    for (const auto& [name, content] : GetParam().files) {
        // "A/Data/" becomes folder("A/Data"), and the content of such an entry is ignored. The
        // members keep the order of the case, so a folder can be listed before the files in it.
        if (!name.empty() && name.back() == '/') members.push_back(folder(name.substr(0, name.size() - 1)));
        else members.push_back(file(name, content));
    }
    const fs::path archive = root_ / "backup.lzh";
    lha::writeArchive(archive, members);
    expectReadsBack(archive, members);
}

// The header sizes add up like this: 'A/' with 212 letters gives 39 + 212 + 3 + 2 = 256, and with
// 211 letters 255. The long Japanese name gives 39 + 74 + 3 + 396 = 512, each kanji taking two
// bytes. The size field is little-endian, so 256 is stored as 00 01, and a leading zero byte is
// what ends an archive. The neighbours 255 and 257 show that padding is not applied where it is
// not due.
INSTANTIATE_TEST_SUITE_P(
    Contents, LhaContentTest,
    ::testing::Values(
        ContentCase{"text", {{"NewBackupSysFlg.txt", "A\r\n"}, {"A/DB.txt", dumpText(200'000, 1)}}},
        ContentCase{"random", {{"random.bin", randomBytes(150'000, 2)}, {"small.bin", randomBytes(5, 3)}}},
        ContentCase{"empty", {{"empty.txt", ""}, {"A/empty2.txt", ""}, {"after.txt", "x"}}},
        ContentCase{"repeats", {{"zeros.bin", std::string(300'000, '\0')}, {"one.txt", "a"},
                                {"abab.txt", [] { std::string s; for (int i = 0; i < 40'000; ++i) s += "ab"; return s; }()}}},
        ContentCase{"large", {{"A/DB.txt", dumpText(4'000'000, 4)}, {"A/bin.dat", randomBytes(1'000'000, 5)}}},
        ContentCase{"random_then_text", {{"mixed.dat", randomBytes(120'000, 9) + dumpText(300'000, 10)}}},
        ContentCase{"japanese_names",
                    {{"観測データ/手簿①.txt", dumpText(3'000, 6)}, {"ソ表/能.txt", "0x5C trail bytes"},
                     {"ｶﾅ.txt", "half-width"}}},
        ContentCase{"folders",
                    {{"A/", ""}, {"A/Data/", ""}, {"A/Data/Sub/", ""}, {"A/Data/Sub/deep.txt", dumpText(10'000, 7)},
                     {"A/Empty/", ""}, {"A/DB.txt", dumpText(20'000, 8)}}},
        // Long names whose header comes to a multiple of 256 bytes, each followed by another
        // member: without its byte of padding such a header would read as the end mark. A
        // level-2 file header is 39 bytes plus its Shift-JIS name, plus 3 and the folder
        // parts each ended by 0xFF when it has a folder. (Names in small letters: lhasa writes a
        // name that is all capitals in an MS-DOS archive in small letters.)
        ContentCase{"long_name_header_of_256_bytes",
                    {{"A/" + std::string(212, 'n'), "long"}, {"after.txt", "after"}}},
        ContentCase{"long_folder_header_of_256_bytes",
                    {{std::string(213, 'd') + "/", ""}, {"after.txt", "after"}}},
        ContentCase{"long_japanese_names_header_of_512_bytes",
                    {{"観測" + std::string(190, 'd') + "/" + std::string(200, 'e') + "/手簿" + std::string(70, 'f'),
                      dumpText(2'000, 12)},
                     {"観測" + std::string(190, 'd') + "/after.txt", "after"}}},
        ContentCase{"long_name_header_of_255_and_257_bytes",
                    {{"A/" + std::string(211, 'n'), "short by one"}, {"B/" + std::string(213, 'n'), "long by one"},
                     {"after.txt", "after"}}}),
    testsupport::ByNameMember{});

// Text shrinks and is packed; what does not shrink is stored.
TEST_F(LhaTest, EachMemberTakesTheMethodThatFits) {
    // The size limit at the end of the test follows from these sources: 22,500 bytes for the text,
    // 1,400 for the zeros, 50,000 for the random bytes that are stored, and 1,000 for the headers
    // and the tiny file, 74,900 in total.
    const std::vector<std::pair<lha::Member, std::string>> cases = {
        {file("text.txt", dumpText(50'000, 1)), "-lh5-"},
        {file("zeros.bin", std::string(70'000, '\0')), "-lh5-"},
        {file("random.bin", randomBytes(50'000, 2)), "-lh0-"},
        {file("empty.txt", ""), "-lh0-"},
        {file("tiny.txt", "abc"), "-lh0-"},
        {folder("Sub"), "-lhd-"},
    };
    std::vector<lha::Member> members;
    for (const auto& c : cases) members.push_back(c.first);
    const fs::path archive = root_ / "methods.lzh";
    lha::writeArchive(archive, members);
    const auto listed = lha::listArchive(archive);
    ASSERT_EQ(listed.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(listed[i].method, cases[i].second) << listed[i].name;
    // The text dump, the bulk of a backup, packs about as well as the common archivers pack it.
    EXPECT_LT(fs::file_size(archive), 50'000u * 45 / 100 + 70'000 / 50 + 50'000 + 1000);
}

// The coder's rare paths (a table of one symbol, no matches at all, matches of the longest length
// and distance, several blocks) written -lh5- even where storing would be smaller.
TEST_F(LhaTest, CoderEdgeCasesReadBack) {
    std::string allBytes;
    for (int i = 0; i < 256; ++i) allBytes += static_cast<char>(i);
    // Repeating this block puts each copy exactly 8,191 bytes after the one before, just inside
    // the 8 KB window of -lh5-. As the block is random, it offers no long match at a shorter
    // distance.
    const std::string far = randomBytes(8'191, 21);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"one_byte", "a"},
        {"three_same", "aaa"},
        {"two_bytes", "ab"},
        {"run", std::string(50, 'a')},
        {"every_byte_once", allBytes},
        {"longest_matches", std::string(5'000, '\0') + allBytes + std::string(5'000, 'x')},
        {"farthest_match", far + far + far.substr(0, 300)},
        {"no_matches_several_blocks", randomBytes(70'000, 22)},
        {"blocks_of_text", dumpText(400'000, 23)},
    };
    std::vector<lha::Member> members;
    for (const auto& [name, bytes] : cases) members.push_back(file(name + ".dat", bytes));
    const fs::path archive = root_ / "forced.lzh";
    // The last argument forces -lh5-. Without it the short and the random cases would be stored
    // and would never reach the coder; the loop below confirms the method before the archive is
    // read back.
    lha::detail::writeArchive(archive, members, true);
    for (const auto& l : lha::listArchive(archive)) EXPECT_EQ(l.method, "-lh5-") << l.name;
    expectReadsBack(archive, members);
}

TEST_F(LhaTest, ManyMembersReadBack) {
    std::vector<lha::Member> members;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "A/F" + std::to_string(i % 7) + "/" + std::to_string(i) + ".txt";
        // The lengths run from 0 to below 3,000: member 0 is empty, member 1 has 37 bytes, member
        // 100 has 3,700 % 3,000 = 700. The number also serves as the seed, so neighbouring members
        // differ in content.
        members.push_back(file(name, dumpText(static_cast<std::size_t>(i * 37 % 3000), static_cast<unsigned>(i))));
    }
    const fs::path archive = root_ / "many.lzh";
    lha::writeArchive(archive, members);
    expectReadsBack(archive, members);
}

// Archives of older archivers: header levels 0 and 1, folders written with '\\' or in an extended
// header, names in Shift-JIS (with trail bytes that look like '\\'), DOS timestamps.
std::string le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
// Low half first, which together with le16 gives four bytes in little-endian order.
std::string le32(unsigned v) { return le16(v & 0xFFFF) + le16(v >> 16); }
// The packed DOS form of 2001-02-03 04:05:06: years since 1980 from bit 25, then month, day, hour
// and minute. Seconds are kept in steps of two, so the final 3 stands for 6, the value the test
// expects back.
unsigned dosTime2001() { return ((2001u - 1980u) << 25) | (2u << 21) | (3u << 16) | (4u << 11) | (5u << 5) | 3u; }
// Byte 0 is the size and byte 1 the sum itself, so the sum starts at byte 2 and is kept modulo
// 256. It has to be taken after the other fields are filled in.
std::string checksummed(std::string header) {
    unsigned sum = 0;
    for (std::size_t i = 2; i < header.size(); ++i) sum += static_cast<unsigned char>(header[i]);
    header[1] = static_cast<char>(sum & 0xFF);
    return header;
}
// The data is stored, so the packed and the original size are the same. The name length is a
// single byte, and the folder, if there is one, is part of the name.
std::string level0Member(const std::string& sjisName, const std::string& data) {
    const std::uint16_t crc = lha::detail::crc16(0, data.data(), data.size());
    std::string h = std::string(2, '\0') + "-lh0-" + le32(static_cast<unsigned>(data.size())) +
                    le32(static_cast<unsigned>(data.size())) + le32(dosTime2001()) + '\x20' + '\0' +
                    static_cast<char>(sjisName.size()) + sjisName + le16(crc);
    // The size byte does not count itself or the checksum. For NewBackupSysFlg.txt the header has
    // 24 bytes around the 19 of the name, 43 in all, so 41 is stored.
    h[0] = static_cast<char>(h.size() - 2);
    return checksummed(h) + data;
}
// Here the folder stands in an extended header between the base header and the data. The size byte
// and the checksum cover the base header alone, while the packed size field counts the extended
// header together with the data.
std::string level1Member(const std::string& sjisFolder, const std::string& sjisName, const std::string& data) {
    const std::uint16_t crc = lha::detail::crc16(0, data.data(), data.size());
    // For folder A this is 5 bytes: the type, the letter, the 0xFF that ends a folder part, and a
    // two-byte size of 0 saying that no further header follows. The base header ends with that
    // same count, 5, as the size of the first extended header.
    const std::string ext = std::string(1, '\x02') + sjisFolder + "\xFF" + le16(0);  // folder, then the end
    std::string h = std::string(2, '\0') + "-lh0-" + le32(static_cast<unsigned>(ext.size() + data.size())) +
                    le32(static_cast<unsigned>(data.size())) + le32(dosTime2001()) + '\x20' + '\x01' +
                    static_cast<char>(sjisName.size()) + sjisName + le16(crc) + 'M' +
                    le16(static_cast<unsigned>(ext.size() - 2 + 2));
    h[0] = static_cast<char>(h.size() - 2);
    return checksummed(h) + ext + data;
}

TEST_F(LhaTest, ArchivesOfOlderHeaderLevelsRead) {
    const std::string flag = "A\r\n";
    const std::string dump = dumpText(3'000, 31);
    // In Shift-JIS the second byte of ソ, 表 and 能 is 0x5C, the code of the backslash. A reader that
    // split the raw bytes there would break these names apart; only the backslash after A is a
    // separator. The closing zero byte is the end mark.
    const std::string bytes = level0Member("NewBackupSysFlg.txt", flag) +
                              level0Member(vb::toSjis("A\\ソ表.txt"), "level 0") +
                              level1Member("A", "DB.txt", dump) +
                              level1Member(vb::toSjis("観測"), vb::toSjis("能.txt"), "level 1") + std::string(1, '\0');
    const fs::path archive = root_ / "old.lzh";
    writeFile(archive, bytes);

    const auto listed = lha::listArchive(archive);
    EXPECT_EQ(namesOf(listed), (std::vector<std::string>{"NewBackupSysFlg.txt", "A/ソ表.txt", "A/DB.txt", "観測/能.txt"}));
    const fs::path out = root_ / "out";
    const auto paths = lha::extractArchive(archive, out);
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(readFile(out / "NewBackupSysFlg.txt"), flag);
    EXPECT_EQ(readFile(out / u8("A/ソ表.txt")), "level 0");
    EXPECT_TRUE(readFile(out / "A" / "DB.txt") == dump);
    EXPECT_EQ(readFile(out / u8("観測/能.txt")), "level 1");
    struct stat st {};
    ASSERT_EQ(::stat((out / "A" / "DB.txt").c_str(), &st), 0);
    // A DOS timestamp carries no time zone and is taken as local time, so the check converts back
    // with localtime_r; a comparison with a fixed number of seconds would depend on the zone of
    // the machine.
    struct tm local {};
    const time_t t = st.st_mtime;
    ::localtime_r(&t, &local);
    EXPECT_EQ(local.tm_year + 1900, 2001);
    EXPECT_EQ(local.tm_hour, 4);
    EXPECT_EQ(local.tm_sec, 6);
}

TEST_F(LhaTest, NamesAreStoredInShiftJis) {
    const std::vector<lha::Member> members = {file("観測/手簿.txt", "x")};
    const fs::path archive = root_ / "sjis.lzh";
    lha::writeArchive(archive, members);
    const std::string bytes = readFile(archive);
    // Folder and file name are kept in separate fields, with 0xFF closing the folder part, so they
    // are searched for one by one and not as a single path.
    EXPECT_NE(bytes.find(vb::toSjis("観測") + "\xFF"), std::string::npos);
    EXPECT_NE(bytes.find(vb::toSjis("手簿.txt")), std::string::npos);
    EXPECT_EQ(bytes.find("観測"), std::string::npos);  // no UTF-8 form
    EXPECT_EQ(bytes.back(), '\0');                    // end mark
    // The level sits after the 2 + 5 + 4 + 4 + 4 + 1 bytes of the fields before it, at the same
    // offset as in the older headers built above.
    EXPECT_EQ(static_cast<unsigned char>(bytes[20]), 2u);  // header level
}


// The reader opens libarchive on its first read. A library that cannot be opened, or that lacks a
// function the reader calls, is refused with a message naming it (and the missing function).
TEST(LhaArchiveLibrary, OpensLibarchiveAndNamesWhatIsMissing) {
    EXPECT_NO_THROW(lha::detail::loadArchiveLibrary("libarchive.so.13"));
    // The first library does not exist. The second is a real one that loads but has no archive
    // functions, so it gets as far as the lookup of the first missing function.
    const struct {
        const char* soname;
        std::vector<std::string> named;
    } refused[] = {
        {"libravo-no-such-library.so.1", {"libravo-no-such-library.so.1", "読み込めません"}},
        {"libz.so.1", {"libz.so.1", "archive_read_new", "ありません"}},
    };
    for (const auto& c : refused) {
        try {
            lha::detail::loadArchiveLibrary(c.soname);
            // Without this line a library that was wrongly accepted would let the test pass,
            // because the checks are in the catch block.
            ADD_FAILURE() << c.soname << " was accepted";
        } catch (const lha::Error& e) {
            for (const std::string& part : c.named)
                EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
        }
    }
}
// The CRC folds eight bytes at a time: every length, start and split gives the bit-by-bit value.
TEST(LhaCrc16, MatchesTheBitwiseCrcForEveryLengthAndSplit) {
    EXPECT_EQ(lha::detail::crc16(0, "123456789", 9), 0xBB3Du);  // the published check value
    const std::string data = randomBytes(300, 41);
    // The plain reference: each byte is folded into the low end and shifted out bit by bit with
    // the reflected polynomial 0xA001. It takes a starting value, so it can stand in for a
    // continued CRC too.
    auto bitwise = [](std::uint16_t crc, const char* p, std::size_t n) {
        unsigned c = crc;
        for (std::size_t i = 0; i < n; ++i) {
            c ^= static_cast<unsigned char>(p[i]);
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
        }
        return static_cast<std::uint16_t>(c);
    };
    // The starts shift the data against an eight-byte boundary, and the lengths from 0 to 40 less
    // the start cover up to five full groups with the different remainders. Starting from 0x1234
    // shows that the running value goes into the first group.
    for (std::size_t start : {0u, 1u, 3u, 7u})
        for (std::size_t n = 0; n + start <= 40; ++n)
            EXPECT_EQ(lha::detail::crc16(0x1234, data.data() + start, n), bitwise(0x1234, data.data() + start, n))
                << start << " " << n;
    // Passing the CRC of the first part as the start for the rest has to equal one pass over the
    // whole. A split at 299 leaves one byte, and a split at 8 falls on a group boundary.
    const std::uint16_t whole = lha::detail::crc16(0, data.data(), data.size());
    for (std::size_t split : {1u, 8u, 13u, 299u})
        EXPECT_EQ(lha::detail::crc16(lha::detail::crc16(0, data.data(), split), data.data() + split, data.size() - split),
                  whole)
            << split;
    EXPECT_EQ(whole, bitwise(0, data.data(), data.size()));
}

// The reader's own -lh5- decoder gives back what the coder packed, across block and buffer
// boundaries, long codes and the farthest distances.
TEST(LhaDecoder, DecodesWhatTheCoderPacked) {
    std::string allBytes;
    for (int i = 0; i < 256; ++i) allBytes += static_cast<char>(i);
    const std::string far = randomBytes(8'191, 21);
    // Symbols of very different frequencies give codes longer than the first table's 12 bits.
    std::string skewed;
    std::mt19937 rng(33);
    for (int i = 0; i < 200'000; ++i) {
        // The count of trailing zero bits is 0 for half of the draws, 1 for a quarter and so on,
        // so the symbols 0, 13, 26 grow rapidly rarer. Setting bit 16 caps the count at 16 and
        // keeps the builtin from being called with 0, which is undefined. In one draw of sixteen
        // the top four bits are zero, and r >> 20 then adds a value from 0 to 255, which scatters
        // rare symbols over the range.
        const unsigned r = rng();
        skewed += static_cast<char>(__builtin_ctz(r | 0x10000) * 13 + (r >> 28 == 0 ? r >> 20 : 0));
    }
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"one_byte", "a"},
        {"run", std::string(50, 'a')},
        {"every_byte_once", allBytes},
        {"longest_matches", std::string(5'000, '\0') + allBytes + std::string(5'000, 'x')},
        {"farthest_match", far + far + far.substr(0, 300)},
        {"no_matches_several_blocks", randomBytes(70'000, 22)},
        {"skewed", skewed},
        {"text_past_the_output_buffer", dumpText(1'500'000, 23)},
    };
    for (const auto& [what, bytes] : cases) {
        const std::string packed = lha::detail::compressLh5(bytes);
        // The original size is an argument because it is kept in the member header and not in the
        // packed data.
        EXPECT_TRUE(lha::detail::decompressLh5(packed, bytes.size()) == bytes) << what;
    }
}

// Damaged or cut -lh5- data is refused or decodes to the stated size, never past its buffers
// (the address sanitizer build checks the reads and writes).
TEST(LhaDecoder, DamagedDataNeverRunsPastItsBuffers) {
    const std::string text = dumpText(40'000, 34);
    const std::string packed = lha::detail::compressLh5(text);
    std::mt19937 rng(35);
    int refused = 0;
    for (int i = 0; i < 300; ++i) {
        std::string bad = packed;
        // Every third round cuts the data at a random length, down to nothing; the others flip one
        // bit somewhere.
        if (i % 3 == 0) bad.resize(rng() % packed.size());
        else bad[rng() % bad.size()] ^= static_cast<char>(1u << (rng() % 8));
        if (i % 5 == 0) bad[rng() % 40] ^= static_cast<char>(0xFF);  // the tables at the start
        try {
            // Damage may still decode to the wrong bytes, and that is accepted here. The decoder
            // promises the stated size or an exception; noticing wrong content is left to the CRC
            // of the member.
            EXPECT_EQ(lha::detail::decompressLh5(bad, text.size()).size(), text.size());
        } catch (const std::runtime_error&) {
            ++refused;
        }
    }
    // Keeps the test from passing with a decoder that accepts whatever it is given: 100 of the 300
    // rounds are cuts.
    EXPECT_GT(refused, 50);
    EXPECT_THROW(lha::detail::decompressLh5("", 10), std::runtime_error);
    EXPECT_THROW(lha::detail::decompressLh5(std::string(8, '\0'), 10), std::runtime_error);  // block of 0
}

// ---- writer failures ----

TEST_F(LhaTest, FailedWriteKeepsTheOldArchiveAndLeavesNoPart) {
    // The archive has a folder to itself, so the count of entries at the end of each case shows
    // whether a partly written file stayed behind.
    const fs::path archive = root_ / "out" / "backup.lzh";
    fs::create_directories(archive.parent_path());
    const std::vector<lha::Member> good = {file("a.txt", "old content")};
    lha::writeArchive(archive, good);
    const std::string before = readFile(archive);

    struct Bad {
        std::string what;
        std::vector<lha::Member> members;
        std::string named;  // text the error must hold
    };
    // In the first case a good member precedes the missing one, so the failure does not come with
    // the first member. The cases with an absolute or climbing name point to a source that exists,
    // which leaves the name as the only reason to refuse.
    const std::vector<Bad> cases = {
        {"missing source", {file("b.txt", "new"), {"gone.txt", root_ / "src" / "gone.txt"}}, "gone.txt"},
        {"absolute name", {{"/etc/x", root_ / "src" / "a.txt"}}, "/etc/x"},
        {"climbing name", {{"A/../x", root_ / "src" / "a.txt"}}, "A/../x"},
        {"twice the same name", {file("c.txt", "1"), file("c.txt", "1")}, "c.txt"},
        // Shift-JIS 0x5C is the archive's folder separator.
        {"backslash in a name", {file("a\\b.txt", "1")}, "a\\b.txt"},
        {"yen sign in a name", {file("a¥b.txt", "1")}, "a¥b.txt"},
        {"no members", {}, "backup.lzh"},
    };
    for (const auto& c : cases) {
        try {
            lha::writeArchive(archive, c.members);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const lha::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("backup.lzh"), std::string::npos) << c.what << ": " << e.what();
        }
        // The earlier archive has to be byte for byte the same after each failure, so the next
        // case starts from the same state.
        EXPECT_TRUE(readFile(archive) == before) << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(archive.parent_path()), fs::directory_iterator()), 1) << c.what;
    }
}

// Extraction onto a full disk or into a folder that cannot be written says so in Japanese,
// naming what it was writing; the archive is not blamed, and nothing it extracted is left.
TEST_F(LhaTest, ExtractionThatCannotWriteNamesTheFileAndTheCause) {
    const fs::path archive = root_ / "backup.lzh";
    // The random file cannot be packed below the 128 KB of the small disk, while the text file
    // before it fits. The disk therefore fills after something has been extracted, and the check
    // for an empty folder covers its removal.
    lha::writeArchive(archive, {file("A/a.txt", "small"), file("A/bin_data/big.dat", randomBytes(400 * 1024, 7))});
    const struct {
        const char* name;
        bool full;
        // On the full disk the error names the file being written. On the read-only folder the
        // first step, making the folder A, already fails, so that is the path named.
        const char* written;  // relative to the folder extracted into
        long number;
        const char* cause;
    } cases[] = {
        {"full disk", true, "/A/bin_data/big.dat", 61, "ディスクの空き容量が不足しているため、'"},
        {"read-only folder", false, "/A", 75, "' またはそのフォルダが読み取り専用のため、書き込めませんでした。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The name contains a space, so the mount and the quoted path in the message are tried
        // with one as well.
        const fs::path dest = root_ / (std::string("dest ") + (c.full ? "full" : "ro"));
        fs::create_directories(dest);
        testsupport::OwnMount m(dest.string());
        if (c.full ? !m.tmpfs("128k") : !m.readOnlyBind()) GTEST_SKIP() << "cannot mount here (needs CAP_SYS_ADMIN)";
        try {
            lha::extractArchive(archive, dest);
            ADD_FAILURE() << "extracted";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number, c.number) << e.Description;
            EXPECT_NE(e.Description.find(c.cause), std::string::npos) << e.Description;
            EXPECT_NE(e.Description.find("'" + dest.string() + c.written + "'"), std::string::npos) << e.Description;
            EXPECT_EQ(e.Description.find("アーカイブ"), std::string::npos) << e.Description;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not the write error: " << e.what();
        }
        // Counted while the mount is still in place: after unmounting, the folder underneath would
        // be seen, which is empty in any case.
        EXPECT_EQ(std::distance(fs::directory_iterator(dest), fs::directory_iterator()), 0);
        m.unmount();
    }
}

TEST_F(LhaTest, MissingFolderOfTheArchiveIsAnError) {
    // The writer does not create the target folder, and the second check makes sure that not even
    // the upper part of the path was made.
    EXPECT_THROW(lha::writeArchive(root_ / "no" / "such" / "b.lzh", {file("a.txt", "a")}), lha::Error);
    EXPECT_FALSE(fs::exists(root_ / "no"));
}

// ---- reader refusals ----

// An archive of three members whose byte positions the cases cut and damage.
class LhaDamageTest : public LhaTest {
protected:
    // The base SetUp goes first because file() writes below root_. The three members give one tiny
    // file, one text and one block of random bytes, so packed and stored data both occur among the
    // damaged places.
    void SetUp() override {
        LhaTest::SetUp();
        members_ = {file("NewBackupSysFlg.txt", "A\r\n"), file("A/DB.txt", dumpText(60'000, 11)),
                    file("A/rand.bin", randomBytes(20'000, 12))};
        archive_ = root_ / "whole.lzh";
        lha::writeArchive(archive_, members_);
        bytes_ = readFile(archive_);
    }

    // Every reading function refuses `bytes`; extraction leaves nothing behind.
    void expectRefused(const std::string& what, const std::string& bytes) {
        const fs::path bad = root_ / "bad.lzh";
        writeFile(bad, bytes);
        EXPECT_THROW(lha::listArchive(bad), lha::Error) << what;
        EXPECT_THROW(lha::verifyArchive(bad, members_), lha::Error) << what;
        const fs::path out = root_ / "out";
        fs::remove_all(out);
        fs::create_directories(out);
        // This neighbour shows that cleaning up after a refusal is limited to the target: job has
        // to be gone, or never made, while the file beside it keeps its content.
        writeFile(out / "kept.txt", "was here");
        try {
            lha::extractArchive(bad, out / "job");
            ADD_FAILURE() << what << ": extracted";
        } catch (const lha::Error& e) {
            // The message has to name the archive, so that the user can tell which file is at
            // fault.
            EXPECT_NE(std::string(e.what()).find("bad.lzh"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(fs::exists(out / "job")) << what;
        EXPECT_EQ(readFile(out / "kept.txt"), "was here");
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1) << what;
    }

    // Offset of the header with the given index, with 0 for the first. It walks from member to
    // member by the fields of a level-2 header: bytes 0 and 1 hold the full header size, bytes 7
    // to 10 the packed size. Both are added to reach the next header.
    std::size_t headerOf(std::size_t index) const {
        std::size_t pos = 0;
        for (std::size_t i = 0; i < index; ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + pos);
            const std::size_t size = p[0] | p[1] << 8;
            // The highest byte is widened before the shift; as an int, a value of 128 or more
            // moved up by 24 bits would run into the sign.
            const std::size_t packed = p[7] | p[8] << 8 | p[9] << 16 | static_cast<std::size_t>(p[10]) << 24;
            pos += size + packed;
        }
        return pos;
    }

    std::vector<lha::Member> members_;
    fs::path archive_;
    std::string bytes_;
};

TEST_F(LhaDamageTest, CutOffArchivesAreRefused) {
    // The positions come from the archive itself, as the size of the packed text is not known
    // beforehand. Cutting at third leaves two whole members and no end mark, so the reader has to
    // notice what is absent and not something broken.
    const std::size_t second = headerOf(1), third = headerOf(2);
    const std::vector<std::pair<std::string, std::size_t>> cuts = {
        {"empty file", 0},
        {"inside the first header", 10},
        {"inside the second header", second + 30},
        {"inside the second member's data", second + 200},
        {"right after the second member", third},
        {"inside the last member's data", bytes_.size() - 100},
        {"without the end mark", bytes_.size() - 1},
    };
    for (const auto& [what, length] : cuts) expectRefused(what, bytes_.substr(0, length));
}

TEST_F(LhaDamageTest, DamagedArchivesAreRefused) {
    const std::size_t second = headerOf(1);
    const std::vector<std::pair<std::string, std::size_t>> flips = {
        {"method of the first header", 4},
        {"name in the second header", second + 35},
        {"CRC field of the second member", second + 21},
        {"data of the second member", second + 500},
        {"data near the end of the second member", headerOf(2) - 3},
        {"data of the last member", bytes_.size() - 50},
    };
    for (const auto& [what, at] : flips) {
        std::string bytes = bytes_;
        // XOR with a value other than zero changes the byte whatever it was. At offset 4 it turns
        // the h of the method into a 2, which gives no known method.
        bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
        expectRefused(what, bytes);
    }
    expectRefused("not an archive", dumpText(5000, 3));
}

// A refused file gives back everything the reader took for it: the heap does not grow over
// many refusals (a reader handle is about 37 KB). Under AddressSanitizer the heap counters
// read zero and the leak checker does the same check at exit.
TEST_F(LhaDamageTest, RefusedFilesLeaveNoReaderBehind) {
    // The three inputs are refused at different stages: nothing to read, no header recognised, and
    // a header that breaks off after 10 bytes.
    for (const auto& [what, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"empty file", ""}, {"not an archive", dumpText(5000, 3)}, {"cut header", bytes_.substr(0, 10)}}) {
        const fs::path bad = root_ / "bad.lzh";
        writeFile(bad, bytes);
        EXPECT_THROW(lha::listArchive(bad), lha::Error) << what;  // the first call's lasting allocations
        const std::size_t before = mallinfo2().uordblks;
        // If each refusal kept one handle, 60 of them would hold about 2.2 MB, more than four
        // times the 512 KB allowed below, so small movements of the heap do not disturb the
        // result.
        for (int i = 0; i < 60; ++i) EXPECT_THROW(lha::listArchive(bad), lha::Error) << what;
        EXPECT_LT(mallinfo2().uordblks, before + 512 * 1024) << what;
    }
}

TEST_F(LhaDamageTest, MissingArchiveIsAnError) {
    EXPECT_THROW(lha::listArchive(root_ / "none.lzh"), lha::Error);
    EXPECT_THROW(lha::extractArchive(root_ / "none.lzh", root_ / "x"), lha::Error);
    // Asking for an archive that does not exist must not leave an empty target folder.
    EXPECT_FALSE(fs::exists(root_ / "x"));
}

TEST_F(LhaDamageTest, VerifyNamesTheFirstDifference) {
    EXPECT_NO_THROW(lha::verifyArchive(archive_, members_));
    // Flipping one bit leaves the size as it was, so the difference can be found only by comparing
    // content. The message has to give the member and the offset, 12345.
    std::string changed = readFile(members_[1].source);
    changed[12'345] ^= 1;
    writeFile(members_[1].source, changed);
    try {
        lha::verifyArchive(archive_, members_);
        ADD_FAILURE() << "no difference found";
    } catch (const lha::Error& e) {
        EXPECT_NE(std::string(e.what()).find("A/DB.txt"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("12345"), std::string::npos) << e.what();
    }
    auto fewer = members_;
    fewer.pop_back();
    EXPECT_THROW(lha::verifyArchive(archive_, fewer), lha::Error);
    auto more = members_;
    more.push_back(file("extra.txt", "x"));
    EXPECT_THROW(lha::verifyArchive(archive_, more), lha::Error);
}

// Rewrites one member name of a written archive in place (same length) and mends the header CRC.
std::string renamed(std::string bytes, const std::string& from, const std::string& to) {
    const std::size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos);
    // An equal length keeps the size fields and the offsets behind the name valid, so the header
    // CRC is the one thing left to mend.
    EXPECT_EQ(from.size(), to.size());
    bytes.replace(at, from.size(), to);
    // Walks the level-2 headers as headerOf does until it reaches the one that contains the
    // changed name.
    std::size_t pos = 0;
    while (pos < at) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + pos);
        const std::size_t size = p[0] | p[1] << 8;
        if (at < pos + size) {
            // The header CRC covers the whole header including its own two bytes, which count as
            // zero. They have to be cleared before the sum is taken, then filled in with the low
            // byte first.
            bytes[pos + 27] = bytes[pos + 28] = 0;
            const std::uint16_t crc = lha::detail::crc16(0, bytes.data() + pos, size);
            bytes[pos + 27] = static_cast<char>(crc & 0xFF);
            bytes[pos + 28] = static_cast<char>(crc >> 8);
            break;
        }
        pos += size + (p[7] | p[8] << 8 | p[9] << 16 | static_cast<std::size_t>(p[10]) << 24);
    }
    return bytes;
}

TEST_F(LhaTest, UnsafeNamesAreRefusedAndNothingIsLeft) {
    const std::vector<lha::Member> members = {file("first.txt", "first"), file("QQ/evil.txt", "evil")};
    const fs::path archive = root_ / "names.lzh";
    lha::writeArchive(archive, members);
    const std::string good = readFile(archive);
    // The checks below are written for this name and order, so the test stops here if the starting
    // archive is not as expected.
    ASSERT_EQ(lha::listArchive(archive)[1].name, "QQ/evil.txt");

    // Both replacements are two bytes long, like QQ, as renamed requires. 0xFF is the folder
    // separator in the header, so two of them in front of the closing one read as three slashes.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"parent folder", ".."},       // "../evil.txt"
        {"absolute", "\xFF\xFF"},      // "///evil.txt"
    };
    for (const auto& [what, dir] : cases) {
        const fs::path bad = root_ / ("bad-" + testsupport::nameOf(what) + ".lzh");
        writeFile(bad, renamed(good, "QQ\xFF", dir + "\xFF"));
        // Listing has to succeed, which shows that the mended CRC is right and that the refusal
        // below is due to the name and not to damage.
        ASSERT_NO_THROW(lha::listArchive(bad)) << what;  // the archive itself is sound
        // The target lies one level below out, so a climbing name would land in out/evil.txt,
        // still inside the folder of the test, where it can be looked for.
        const fs::path out = root_ / "out" / "job";
        fs::create_directories(out);
        // The archive has a member of this name too, placed before the bad one. Finding the old
        // content afterwards shows that the refusal did not cost the user a file that was already
        // there.
        writeFile(out / "first.txt", "kept");
        EXPECT_THROW(lha::extractArchive(bad, out), lha::Error) << what;
        EXPECT_EQ(readFile(out / "first.txt"), "kept") << what;
        EXPECT_FALSE(fs::exists(root_ / "out" / "evil.txt")) << what;
        EXPECT_FALSE(fs::exists("/evil.txt")) << what;
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1) << what;
    }
}

}  // namespace
