// The text dump of a job database and its reader.

#include "Rows.h"

#include "backup/core/Dump.h"
#include "backup/core/Maintenance.h"
#include "support/ProgramFolder.h"
#include "vb/Sjis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace backup::test;
namespace fs = std::filesystem;

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Lines of a Shift-JIS file with CR LF ends, as UTF-8.
std::vector<std::string> sjisLines(const std::string& path) {
    const std::string all = readBytes(path);
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < all.size()) {
        const size_t end = all.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(vb::fromSjis(all.substr(pos)));
            break;
        }
        lines.push_back(vb::fromSjis(all.substr(pos, end - pos)));
        pos = end + 2;
    }
    return lines;
}

struct ValueCase {
    const char* name;
    vb::Variant value;
    std::string text;
    bool escaped;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class DumpValueText : public ::testing::TestWithParam<ValueCase> {};

TEST_P(DumpValueText, WritesTheValueSoThatItReadsBackTheSame) {
    const ValueCase& c = GetParam();
    bool escaped = false;
    EXPECT_EQ(backup::dumpValueText(c.value, escaped), c.text);
    EXPECT_EQ(escaped, c.escaped);
    if (escaped) {
        EXPECT_EQ(backup::unescapeDumpText(c.text), c.value.str());
        EXPECT_EQ(c.text.find_first_of("\r\n"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, DumpValueText,
    ::testing::Values(
        ValueCase{"Null", vb::Null, "Null", false}, ValueCase{"EmptyText", vb::Variant(""), "Space(0)", false},
        ValueCase{"JapaneseText", vb::Variant("東京"), "東京", false},
        ValueCase{"WholeNumber", vb::Variant(12), "12", false},
        ValueCase{"ShortNumber", vb::Variant(static_cast<std::int16_t>(-5)), "-5", false},
        ValueCase{"DoubleOfFifteenDigits", vb::Variant(1.5), "1.5", false},
        ValueCase{"DoubleNeedingSeventeenDigits", vb::Variant(0.1 + 0.2), "0.30000000000000004", false},
        ValueCase{"TinyDouble", vb::Variant(-1e-300), "-1E-300", false},
        ValueCase{"Boolean", vb::Variant(true), "True", false},
        ValueCase{"DateWithTime", vb::Variant::date(45000.5), "2023/03/15 12:00:00", false},
        ValueCase{"TextReadingNull", vb::Variant("Null"), "Null", true},
        ValueCase{"TextReadingSpace0", vb::Variant("Space(0)"), "Space(0)", true},
        ValueCase{"LineBreakAndDat", vb::Variant("a\r\nDat:b\\"), "a\\r\\nDat:b\\\\", true},
        ValueCase{"WaveDashOutsideTheCodePage", vb::Variant("波〜"), "波\\u{301C}", true},
        ValueCase{"BackslashAlone", vb::Variant("C:\\data"), "C:\\data", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The header line that every dump begins with.
const std::string kHeaderLine = "BackUpRestoreVer 4.0 MEMO =";

class Dump : public ::testing::Test {
protected:
    ravo::test::ProgramFolder pf;
};

TEST_F(Dump, LaysOutTablesColumnsLengthsAndValuesInShiftJis) {
    const std::string db = pf.path("T.mdb");
    {
        dao::Database d = dao::DBEngine::Workspaces(0).CreateDatabase(db);
        d.Execute("CREATE TABLE T (a TEXT(10), b LONG, c TEXT(10))");
        d.Execute("CREATE TABLE Empty (x TEXT(1))");
        d.Execute("CREATE TABLE MSysObjects (x TEXT(1))");
        d.Execute("INSERT INTO T VALUES ('A', 1, '東京')");
        d.Execute("INSERT INTO T VALUES ('B', NULL, '')");
        d.Close();
    }
    std::vector<std::string> captions;
    const auto r = backup::DumpDataBase(db, pf.path("DB.txt"), "2012/01/25 14:05:33", "コメント 1",
                                        [&](const std::string& c) { captions.push_back(c); });
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.rows, 2);
    const std::vector<std::string> expected = {
        "BackUpRestoreVer 4.0 保存時刻 = 2012/01/25 14:05:33", "BackUpRestoreVer 4.0 MEMO =コメント 1",
        "Tbl:Empty,", "Fld:x,", "End:",
        "Tbl:T,", "Fld:a,b,c,", "Inf:1,1,4,", "Dat:A1東京", "Inf:1,4,8,", "Dat:BNullSpace(0)", "End:"};
    EXPECT_EQ(sjisLines(pf.path("DB.txt")), expected);
    EXPECT_NE(readBytes(pf.path("DB.txt")).find(vb::toSjis("Dat:A1東京") + "\r\n"), std::string::npos);
    EXPECT_EQ(captions, (std::vector<std::string>{"1", "2", "バックアップ・リストア"}));
}

// Each text written by the dump is the Shift-JIS form of its value text, marked "S" where it is
// escaped, and reads back as it was: plain, kana of both widths, characters the code page holds
// under another code point, characters beyond it, line breaks and broken UTF-8.
TEST_F(Dump, WritesEachTextAsItsValueTextInShiftJis) {
    const std::vector<std::string> texts = {
        "plain", "東京都", "ｶﾀｶﾅ", "カタカナ", "￥100", "C:\\x", "①Ⅱ㈱", "〜", "～", "−", "¢£¬", "‖",
        "ㇰ", "😀", "a\rb", "x\ny", "Null", "Space(0)", "\xC3\x28", "\xE6\x9D", "\xED\xA0\x80", "\xC0\xAF", "\x7F\x01"};
    const std::string db = pf.path("T.mdb");
    {
        dao::Database d = dao::DBEngine::Workspaces(0).CreateDatabase(db);
        d.Execute("CREATE TABLE T (n LONG, a MEMO)");
        for (size_t i = 0; i < texts.size(); ++i) d.Execute("INSERT INTO T VALUES (?, ?)", {static_cast<int>(i), texts[i]});
        d.Close();
    }
    ASSERT_TRUE(backup::DumpDataBase(db, pf.path("DB.txt"), "t", "c").ok);
    const std::string bytes = readBytes(pf.path("DB.txt"));
    std::vector<std::string> infs, dats;
    for (size_t pos = 0; pos < bytes.size();) {
        const size_t end = bytes.find("\r\n", pos);
        const std::string line = bytes.substr(pos, end - pos);
        if (line.rfind("Inf:", 0) == 0) infs.push_back(line);
        if (line.rfind("Dat:", 0) == 0) dats.push_back(line);
        pos = end + 2;
    }
    ASSERT_EQ(dats.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        bool escaped = false;
        const std::string text = backup::dumpValueText(vb::Variant(texts[i]), escaped);
        const std::string number = std::to_string(i);
        const std::string sjis = vb::toSjis(text);
        EXPECT_EQ(dats[i], "Dat:" + number + sjis);
        EXPECT_EQ(infs[i], "Inf:" + std::to_string(number.size()) + "," + (escaped ? "S" : "") +
                               std::to_string(sjis.size()) + ",");
    }
    const std::string target = pf.addJob('B');
    {
        dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(target);
        d.Execute("CREATE TABLE T (n LONG, a MEMO)");
        d.Close();
    }
    const backup::LoadResult r = backup::LoadDataBase(pf.path("DB.txt"), target);
    EXPECT_EQ(r.rows, static_cast<std::int64_t>(texts.size()));
    const auto rows = readTable(target, "T");
    ASSERT_EQ(rows.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        bool escaped = false;
        backup::dumpValueText(vb::Variant(texts[i]), escaped);
        // Broken UTF-8 and characters the code page lacks read back escaped as they went in;
        // every other text comes back as it was.
        if (escaped || vb::fromSjis(vb::toSjis(texts[i])) == texts[i]) {
            EXPECT_EQ(rows[i].at("a").str(), backup::unescapeDumpText(backup::dumpValueText(vb::Variant(texts[i]), escaped))) << i;
        }
    }
}

// Every table of a job, each row kind, read back into an empty job database.
TEST_F(Dump, ReloadsEveryTableOfAJobExactly) {
    const std::string source = pf.addJob('A');
    const std::string target = pf.addJob('B');
    fillEveryTable(source, 8, "A");
    ASSERT_TRUE(backup::DumpDataBase(source, pf.path("A/DB.txt"), "now", "").ok);

    const backup::LoadResult r = backup::LoadDataBase(pf.path("A/DB.txt"), target);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.refused, 0);
    EXPECT_EQ(r.skippedValues, 0);
    for (const std::string& table : tableNames(source)) {
        const auto want = readTable(source, table);
        const auto got = readTable(target, table);
        ASSERT_EQ(got.size(), want.size()) << table;
        ASSERT_EQ(want.size(), 8u) << table;
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(rowText(got[i]), rowText(want[i])) << table << " row " << i;
            EXPECT_TRUE(got[i] == want[i]) << table << " row " << i;
        }
    }
}

TEST_F(Dump, CarriesMoreRowsThanSixteenBitsCount) {
    const std::string source = pf.addJob('A');
    const std::string target = pf.addJob('B');
    constexpr int kRows = 33000;
    {
        dao::Workspace& ws = dao::DBEngine::Workspaces(0);
        dao::Database db = ws.OpenDatabase(source);
        ws.BeginTrans();
        for (int i = 1; i <= kRows; ++i)
            db.Execute("INSERT INTO ShuboData (JobId, FilName, FilPAGE, FilData, SaveOrder) VALUES ('A', ?, ?, ?, ?)",
                       "野帳.dat", static_cast<std::int16_t>(i % 30000), std::string(200, 'x') + "測点", i);
        ws.CommitTrans();
        db.Close();
    }
    ASSERT_TRUE(backup::DumpDataBase(source, pf.path("DB.txt"), "now", "").ok);
    const backup::LoadResult r = backup::LoadDataBase(pf.path("DB.txt"), target);
    EXPECT_EQ(r.rows, kRows);
    EXPECT_EQ(scalar(target, "SELECT COUNT(*) FROM ShuboData").toLong(), kRows);
    EXPECT_EQ(scalar(target, "SELECT FilData FROM ShuboData WHERE SaveOrder = ?", {vb::Variant(kRows)}).str(),
              std::string(200, 'x') + "測点");
}

// The caption counts the rows of a backup, of a restore and of the deletion at a pace a person
// reads: on a clock that moves a millisecond at each look, 100,000 rows take 100 s and show at
// most four counts a second, each larger than the one before, the last the true total, which
// stays up for a pace before the resting caption replaces it when the count ran that long (shown
// and at once replaced, it would never be seen). A count over within a pace holds nothing up.
TEST_F(Dump, CountsRowsInTheCaptionAtAPaceAPersonReads) {
    const std::string source = pf.addJob('A');
    const std::string target = pf.addJob('B');
    const std::string small = pf.addJob('C');
    constexpr int kRows = 100000;
    {
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(source);
        db.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                   "INSERT INTO ShuboData (JobId, FilName, FilPAGE, FilData, SaveOrder) "
                   "SELECT 'A', '野帳.dat', i % 30000, 'x', i FROM n",
                   kRows);
        db.Execute("INSERT INTO ShuboData (JobId, FilName, FilPAGE, FilData, SaveOrder) VALUES ('C', 'x', 1, 'x', 1)");
        db.Close();
    }
    {
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(small);
        db.Execute("INSERT INTO ShuboData (JobId, FilName, FilPAGE, FilData, SaveOrder) VALUES ('C', 'x', 1, 'x', 1)");
        db.Execute("INSERT INTO ShuboData (JobId, FilName, FilPAGE, FilData, SaveOrder) VALUES ('C', 'y', 2, 'y', 2)");
        db.Close();
    }
    std::chrono::steady_clock::time_point now{};
    backup::CountCaption::clock = [&] { return now += std::chrono::milliseconds(1); };
    backup::CountCaption::wait = [&](std::chrono::steady_clock::duration d) { now += d; };
    struct Run {
        const char* name;
        std::string prefix;  // of each count
        std::int64_t total;
        std::function<void(const backup::CaptionSink&)> run;
    };
    const std::vector<Run> runs = {
        {"backup", "", kRows + 1,
         [&](const backup::CaptionSink& c) { EXPECT_TRUE(backup::DumpDataBase(source, pf.path("DB.txt"), "now", "", c).ok); }},
        {"restore", "", kRows + 1,
         [&](const backup::CaptionSink& c) { EXPECT_TRUE(backup::LoadDataBase(pf.path("DB.txt"), target, c).ok); }},
        // (The deletion counts table by table: over at once on this clock.)
        {"deletion", "削除件数:", kRows + 1, [&](const backup::CaptionSink& c) { EXPECT_TRUE(backup::ClearDataBase(target, c)); }},
        {"small backup", "", 2,
         [&](const backup::CaptionSink& c) { EXPECT_TRUE(backup::DumpDataBase(small, pf.path("C.txt"), "now", "", c).ok); }},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        std::vector<std::string> captions;
        std::vector<std::chrono::steady_clock::time_point> at;
        const auto from = now;
        r.run([&](const std::string& c) {
            captions.push_back(c);
            at.push_back(now);
        });
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - from).count();
        if (r.total > kRows && r.prefix.empty()) {
            EXPECT_GT(seconds, 10);
        }
        // The counts: the deletion first says what it does.
        const size_t first = captions.size() > 0 && captions.front() == "削除" ? 1 : 0;
        ASSERT_GE(captions.size(), first + 2);
        EXPECT_EQ(captions.back(), "バックアップ・リストア");
        const size_t totalAt = captions.size() - 2;
        EXPECT_EQ(captions[totalAt], r.prefix + std::to_string(r.total));
        if (r.prefix.empty()) {
            EXPECT_EQ(captions[first], "1");  // (the deletion counts a table at once)
        }
        const auto totalShown = at.back() - at[totalAt];
        if (at[totalAt] - at[first] >= backup::CountCaption::Pace) {
            EXPECT_GE(totalShown, backup::CountCaption::Pace) << "the total was replaced at once";
            EXPECT_LE(totalShown, backup::CountCaption::Pace + std::chrono::milliseconds(5));
        } else {
            EXPECT_LT(totalShown, backup::CountCaption::Pace) << "a count over within a pace held the caption";
        }
        const size_t counts = captions.size() - 1 - first;
        EXPECT_LE(counts, static_cast<size_t>(seconds * 4 + 2)) << seconds << " s";
        EXPECT_GE(counts, static_cast<size_t>(seconds * 2)) << "the count stood still";
        for (size_t i = first + 1; i <= totalAt; ++i)
            EXPECT_LT(std::stoll(captions[i - 1].substr(r.prefix.size())), std::stoll(captions[i].substr(r.prefix.size())));
    }
    backup::CountCaption::clock = [] { return std::chrono::steady_clock::now(); };
    backup::CountCaption::wait = [](std::chrono::steady_clock::duration d) { std::this_thread::sleep_for(d); };
}

// A dump as the earlier program wrote it: no escapes, a table the database lacks, a
// column the table lacks, numbers and a date in text form, lengths in bytes.
TEST_F(Dump, LoadsADumpOfTheEarlierProgram) {
    const std::string target = pf.addJob('B');
    const std::vector<std::string> lines = {
        "BackUpRestoreVer 4.0 保存時刻 = 2012/01/25 14:05:33",
        "BackUpRestoreVer 4.0 MEMO =年度末 バックアップ",
        "Tbl:Gone,", "Fld:x,", "Inf:1,", "Dat:1", "End:",
        "Tbl:HyousekiNo,", "Fld:JobId,標石番号,標石番号Dum,Old,",
        "Inf:1,4,4,4,", "Dat:B1234Null古い", "Inf:1,6,8,1,", "Dat:B交差点Space(0)x",
        "End:",
        "Tbl:Rireki,", "Fld:JobId,RecNo,旧点標高,新点緯度_秒,年月日,",
        "Inf:1,2,7,5,6,", "Dat:B1212.345612.52250415",
        "End:"};
    std::string bytes;
    for (const auto& l : lines) bytes += vb::toSjis(l) + "\r\n";
    writeBytes(pf.path("DB.txt"), bytes);

    const backup::LoadResult r = backup::LoadDataBase(pf.path("DB.txt"), target);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.comment, "年度末 バックアップ");
    EXPECT_EQ(r.rows, 3);
    const auto hy = readTable(target, "HyousekiNo");
    ASSERT_EQ(hy.size(), 2u);
    EXPECT_EQ(hy[0].at("標石番号").str(), "1234");
    EXPECT_TRUE(hy[0].at("標石番号Dum").isNull());
    EXPECT_EQ(hy[1].at("標石番号").str(), "交差点");
    EXPECT_EQ(hy[1].at("標石番号Dum").str(), "");
    const auto ri = readTable(target, "Rireki");
    ASSERT_EQ(ri.size(), 1u);
    EXPECT_EQ(ri[0].at("RecNo").toLong(), 12);
    EXPECT_EQ(ri[0].at("旧点標高").toDouble(), 12.3456);
    EXPECT_EQ(ri[0].at("新点緯度_秒").toDouble(), 12.52);
    EXPECT_EQ(ri[0].at("年月日").str(), "250415");
}

TEST_F(Dump, ACommentStaysInItsHeaderLine) {
    const std::string source = pf.addJob('A');
    const std::string target = pf.addJob('B');
    ASSERT_TRUE(backup::DumpDataBase(source, pf.path("DB.txt"), "now", "メモ\r\nTbl:HyousekiNo,\r\nFld:JobId,\r\nInf:1,\r\nDat:Z").ok);
    const backup::LoadResult r = backup::LoadDataBase(pf.path("DB.txt"), target);
    EXPECT_EQ(r.comment, "メモ  Tbl:HyousekiNo,  Fld:JobId,  Inf:1,  Dat:Z");
    EXPECT_EQ(r.rows, 0);
    EXPECT_TRUE(readTable(target, "HyousekiNo").empty());
}

TEST_F(Dump, AFailedDumpLeavesTheEarlierFileWhole) {
    writeBytes(pf.path("DB.txt"), "earlier\r\n");
    std::vector<backup::Message> notices;
    const auto r = backup::DumpDataBase(pf.path("missing.mdb"), pf.path("DB.txt"), "now", "", {},
                                        [&](const backup::Message& n) { notices.push_back(n); });
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title, "RAVOSAFE");
    EXPECT_EQ(notices[0].icon, backup::Icon::None);
    EXPECT_FALSE(notices[0].text.empty());
    EXPECT_EQ(readBytes(pf.path("DB.txt")), "earlier\r\n");
}

// Every code of code page 932 in a dump's values reads as vb::fromSjis reads it: each lead byte
// with every trail byte that makes a character with it, and the single bytes from 0x80 up that
// lead no pair. (A code of no character, or a lead byte without its trail, refuses the dump:
// DumpWholeness.)
TEST_F(Dump, ReaderDecodesEveryCodeAsTheCodePageDoes) {
    const std::string target = pf.addJob('B');
    std::vector<std::string> pieces;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead > 0x9F && lead < 0xE0) continue;
        std::string piece;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F || vb::sjisChar(lead << 8 | trail) == 0) continue;  // no character: refused
            piece += static_cast<char>(lead);
            piece += static_cast<char>(trail);
        }
        pieces.push_back(piece);
    }
    std::string singles;
    for (int b = 0x80; b <= 0xFF; ++b)
        if (b == 0x80 || (b >= 0xA0 && b <= 0xDF) || b >= 0xFD) singles += static_cast<char>(b);
    pieces.push_back(singles);
    std::string bytes = vb::toSjis(kHeaderLine + "\r\nTbl:ShuboData,") + "\r\nFld:JobId,FilData,\r\n";
    for (const std::string& piece : pieces)
        bytes += "Inf:1," + std::to_string(piece.size()) + ",\r\nDat:B" + piece + "\r\n";
    bytes += "End:\r\n";
    writeBytes(pf.path("DB.txt"), bytes);

    const backup::LoadResult r = backup::LoadDataBase(pf.path("DB.txt"), target);
    ASSERT_TRUE(r.ok) << r.fault;
    EXPECT_EQ(r.skippedValues, 0);
    const auto rows = readTable(target, "ShuboData");
    ASSERT_EQ(rows.size(), pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) EXPECT_EQ(rows[i].at("FilData").str(), vb::fromSjis(pieces[i])) << i;
}

// A dump's lines read the same whatever their ends (CR LF as the writer writes them, LF alone
// or CR alone) and whatever their length: rows of long texts put the line ends at many
// distances from the line's start, up to lines of over a thousand bytes.
TEST_F(Dump, ReaderReadsLongLinesWithEveryKindOfLineEnd) {
    const auto kanji = [](const char* k, int n) {
        std::string t;
        for (int i = 0; i < n; ++i) t += k;
        return t;
    };
    std::vector<std::vector<std::string>> rows;  // FilName, Fil観測日, FilData in UTF-8
    for (int n = 254; n >= 0; n -= 9) rows.push_back({kanji("漢", 255), kanji("日", 10), "x" + kanji("字", n)});
    for (const char* end : {"\r\n", "\n", "\r"}) {
        const std::string target = pf.addJob('B');
        std::string bytes = vb::toSjis(kHeaderLine) + end + "Tbl:ShuboData," + end +
                            vb::toSjis("Fld:JobId,FilName,Fil観測日,FilData,") + end;
        for (const auto& row : rows) {
            std::string inf = "Inf:1,", dat = "Dat:B";
            for (const std::string& v : row) {
                inf += std::to_string(vb::toSjis(v).size()) + ",";
                dat += vb::toSjis(v);
            }
            bytes += inf + end + dat + end;
        }
        bytes += std::string("End:") + end;
        writeBytes(pf.path("DB.txt"), bytes);
        const backup::LoadResult r = backup::LoadDataBase(pf.path("DB.txt"), target);
        ASSERT_TRUE(r.ok) << r.fault;
        EXPECT_EQ(r.rows, static_cast<std::int64_t>(rows.size()));
        const auto stored = readTable(target, "ShuboData");
        ASSERT_EQ(stored.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(stored[i].at("FilName").str(), rows[i][0]) << i;
            EXPECT_EQ(stored[i].at("Fil観測日").str(), rows[i][1]) << i;
            EXPECT_EQ(stored[i].at("FilData").str(), rows[i][2]) << i;
        }
        fs::remove_all(pf.path("B"));
    }
}

TEST_F(Dump, ReaderSkipsAValueTheColumnRefusesAndKeepsTheRow) {
    const std::string target = pf.addJob('B');
    std::string bytes;
    for (const auto& l : std::vector<std::string>{kHeaderLine, "Tbl:Knsb_MinValue,", "Fld:JobId,RptIndex,Hendo,", "Inf:1,1,3,",
                                                  "Dat:B1abc", "Inf:1,1,2,", "Dat:B212", "End:"})
        bytes += vb::toSjis(l) + "\r\n";
    writeBytes(pf.path("DB.txt"), bytes);
    const backup::LoadResult r = backup::LoadDataBase(pf.path("DB.txt"), target);
    EXPECT_EQ(r.rows, 2);
    EXPECT_EQ(r.skippedValues, 1);
    const auto rows = readTable(target, "Knsb_MinValue");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].at("Hendo").isNull());
    EXPECT_EQ(rows[1].at("Hendo").toLong(), 12);
}

// Whatever a dump holds, the reload commits what it added (nothing of a dump that is not
// whole) and leaves no transaction open.
struct ReloadCase {
    const char* name;
    std::vector<std::string> lines;
    long rows;  // rows of Knsb_MinValue afterwards
    bool whole = true;
};

class DumpReload : public Dump, public ::testing::WithParamInterface<ReloadCase> {};

TEST_P(DumpReload, CommitsWhatItAddedAndLeavesNoTransactionOpen) {
    const ReloadCase& c = GetParam();
    const std::string target = pf.addJob('B');
    std::string bytes = vb::toSjis(kHeaderLine) + "\r\n";
    for (const std::string& l : c.lines) bytes += vb::toSjis(l) + "\r\n";
    writeBytes(pf.path("DB.txt"), bytes);
    const backup::LoadResult r = backup::LoadDataBase(pf.path("DB.txt"), target);
    EXPECT_EQ(r.ok, c.whole);
    EXPECT_EQ(r.fault.empty(), c.whole) << r.fault;
    EXPECT_EQ(dao::DBEngine::Workspaces(0).transactionLevel(), 0);
    EXPECT_EQ(static_cast<long>(readTable(target, "Knsb_MinValue").size()), c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DumpReload,
    ::testing::Values(
        ReloadCase{"ClosedTable", {"Tbl:Knsb_MinValue,", "Fld:JobId,RptIndex,", "Inf:1,1,", "Dat:B1", "End:"}, 1},
        ReloadCase{"TableNotClosedAtTheEnd", {"Tbl:Knsb_MinValue,", "Fld:JobId,RptIndex,", "Inf:1,1,", "Dat:B1"}, 0, false},
        ReloadCase{"TableTheDatabaseLacksFirst",
                   {"Tbl:NoSuchTable,", "Fld:A,", "Inf:1,", "Dat:x", "End:", "Tbl:Knsb_MinValue,", "Fld:JobId,RptIndex,",
                    "Inf:1,1,", "Dat:B1", "Inf:1,1,", "Dat:B2", "End:"},
                   2},
        ReloadCase{"TablesWithoutTheirEnds",
                   {"Tbl:NoSuchTable,", "Fld:A,", "Inf:1,", "Dat:x", "Tbl:Knsb_MinValue,", "Fld:JobId,RptIndex,",
                    "Inf:1,1,", "Dat:B1", "Inf:1,1,", "Dat:B2"},
                   0, false},
        ReloadCase{"ValueTheColumnRefuses",
                   {"Tbl:Knsb_MinValue,", "Fld:JobId,RptIndex,", "Inf:12,1,", "Dat:BBBBBBBBBBBB1", "Inf:1,1,", "Dat:B2",
                    "End:"},
                   2},
        // The writer dumps every table: a dump without one is cut or no dump at all.
        ReloadCase{"NoTables", {"BackUpRestoreVer 4.0 MEMO =x"}, 0, false}),
    [](const ::testing::TestParamInfo<ReloadCase>& i) { return std::string(i.param.name); });

// A dump is whole when every "Tbl:" line is closed by its "End:" line, nothing but the next
// table follows a table, and the file ends with a line end. Anything else is refused by the
// reader before it adds a row, and named by the table and the line where it goes wrong.
struct WholeCase {
    const char* name;
    std::string bytes;
    std::string fault;  // empty for a whole dump
    size_t addedHyouseki = 0, addedRireki = 0;  // rows a whole dump adds
};

void PrintTo(const WholeCase& c, std::ostream* os) { *os << c.name; }

class DumpWholeness : public Dump, public ::testing::WithParamInterface<WholeCase> {};

TEST_P(DumpWholeness, OnlyAWholeDumpIsReloaded) {
    const WholeCase& c = GetParam();
    EXPECT_EQ(backup::dumpFault(c.bytes), c.fault);
    writeBytes(pf.path("DB.txt"), c.bytes);
    EXPECT_EQ(backup::readDumpSummary(pf.path("DB.txt")).fault, c.fault);

    // The target holds rows already: a refused dump leaves them, and adds none.
    const std::string target = pf.addJob('B');
    execute(target, {"INSERT INTO HyousekiNo (JobId, 標石番号) VALUES ('B', 'kept')",
                     "INSERT INTO Rireki (JobId, RecNo) VALUES ('B', 99)"});
    const backup::LoadResult r = backup::LoadDataBase(pf.path("DB.txt"), target);
    EXPECT_EQ(r.ok, c.fault.empty());
    EXPECT_EQ(r.fault, c.fault);
    EXPECT_EQ(dao::DBEngine::Workspaces(0).transactionLevel(), 0);
    EXPECT_EQ(readTable(target, "HyousekiNo").size(), 1u + c.addedHyouseki);
    EXPECT_EQ(readTable(target, "Rireki").size(), 1u + c.addedRireki);
}

std::string dumpOf(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& l : lines) bytes += vb::toSjis(l) + "\r\n";
    return bytes;
}

// Lines 3 to 9 are the first table, 10 to 14 the second.
const std::vector<std::string> kWholeLines = {
    "BackUpRestoreVer 4.0 保存時刻 = 2012/01/25 14:05:33", "BackUpRestoreVer 4.0 MEMO =",
    "Tbl:HyousekiNo,", "Fld:JobId,標石番号,", "Inf:1,4,", "Dat:B1234", "Inf:1,6,", "Dat:B交差点", "End:",
    "Tbl:Rireki,", "Fld:JobId,RecNo,", "Inf:1,2,", "Dat:B12", "End:"};

std::vector<std::string> firstLines(size_t n) { return {kWholeLines.begin(), kWholeLines.begin() + static_cast<long>(n)}; }

std::vector<std::string> withoutLine(size_t number) {
    std::vector<std::string> l = kWholeLines;
    l.erase(l.begin() + static_cast<long>(number - 1));
    return l;
}

std::vector<std::string> withLineAfter(size_t number, const std::string& line) {
    std::vector<std::string> l = kWholeLines;
    l.insert(l.begin() + static_cast<long>(number), line);
    return l;
}

std::vector<std::string> withLineReplaced(size_t number, const std::string& line) {
    std::vector<std::string> l = kWholeLines;
    l[number - 1] = line;
    return l;
}

// The whole dump with lines number and number + 1 replaced by two others.
std::vector<std::string> withLines(size_t number, const std::vector<std::string>& two) {
    std::vector<std::string> l = kWholeLines;
    l[number - 1] = two.at(0);
    l[number] = two.at(1);
    return l;
}

// The whole dump's bytes with line number replaced by raw bytes (no conversion).
std::string withRawLine(size_t number, const std::string& raw) {
    std::string bytes;
    for (size_t i = 0; i < kWholeLines.size(); ++i)
        bytes += (i + 1 == number ? raw : vb::toSjis(kWholeLines[i])) + "\r\n";
    return bytes;
}

// The whole dump with both header lines of another version.
std::vector<std::string> withHeaders(const std::string& version) {
    std::vector<std::string> l = withLineReplaced(1, "BackUpRestoreVer " + version + " 保存時刻 = 2012/01/25 14:05:33");
    l[1] = "BackUpRestoreVer " + version + " MEMO =";
    return l;
}

const std::string kCut = "バックアップのデータが途中で切れています";
const std::string kFirst = "（テーブル「HyousekiNo」、";

INSTANTIATE_TEST_SUITE_P(
    Cases, DumpWholeness,
    ::testing::Values(
        WholeCase{"Whole", dumpOf(kWholeLines), "", 2, 1},
        WholeCase{"WholeWithLineFeedsOnly", "BackUpRestoreVer 4.0 MEMO =\nTbl:Rireki,\nFld:JobId,RecNo,\nInf:1,1,\nDat:B1\nEnd:\n", "",
                  0, 1},
        WholeCase{"HeaderOnly", dumpOf(firstLines(2)), "バックアップのデータにテーブルがありません。"},
        WholeCase{"FirstHeaderLineOnly", dumpOf(firstLines(1)), "バックアップのデータにテーブルがありません。"},
        WholeCase{"JunkAfterTheHeader", dumpOf(withLineAfter(2, "x")),
                  "バックアップのデータの見出しの中に、見出しではない行があります（見出し、3 行目）。"},
        WholeCase{"RowsBeforeTheFirstTable", dumpOf(withLineAfter(2, "Dat:B9999")),
                  "バックアップのデータの見出しの中に、見出しではない行があります（見出し、3 行目）。"},
        WholeCase{"EmptyLinesBetweenAndAfterTheTables", dumpOf(withLineAfter(9, "")) + "\r\n\n", "", 2, 1},
        WholeCase{"CutInsideADatLine", dumpOf(firstLines(7)) + vb::toSjis("Dat:B交"),
                  kCut + "（テーブル「HyousekiNo」、8 行目）。"},
        WholeCase{"CutAtALineEndInsideATable", dumpOf(firstLines(13)), kCut + "（テーブル「Rireki」、13 行目）。"},
        WholeCase{"CutAfterATblLine", dumpOf(firstLines(10)), kCut + "（テーブル「Rireki」、10 行目）。"},
        WholeCase{"CutBeforeTheLastLineEnd", dumpOf(kWholeLines).substr(0, dumpOf(kWholeLines).size() - 2),
                  kCut + "（テーブル「Rireki」、14 行目）。"},
        WholeCase{"CutInsideTheHeader", "BackUpRestoreVer 4.0 保存", kCut + "（見出し、1 行目）。"},
        WholeCase{"TableWithoutItsEnd", dumpOf(withoutLine(9)),
                  "バックアップのデータの End: がないまま次のテーブルが始まっています（テーブル「HyousekiNo」、9 行目）。"},
        WholeCase{"LineBetweenTables", dumpOf(withLineAfter(9, "Dat:B9999")),
                  "バックアップのデータのテーブルの後に、データではない行があります（テーブル「HyousekiNo」、10 行目）。"},
        WholeCase{"LineAfterTheLastTable", dumpOf(kWholeLines) + "x",
                  "バックアップのデータのテーブルの後に、データではない行があります（テーブル「Rireki」、15 行目）。"},
        // Each row as the writer writes it: one length for each name, values of exactly the
        // lengths' sum, a "Fld:" line before the rows, an "Inf:" line before each "Dat:" line.
        WholeCase{"EscapedLength", dumpOf(withLineReplaced(5, "Inf:1,S4,")), "", 2, 1},
        WholeCase{"ValueShort", dumpOf(withLineReplaced(6, "Dat:B123")),
                  "バックアップのデータの値の長さ（4 バイト）が長さの合計（5 バイト）と合いません" + kFirst + "6 行目）。"},
        WholeCase{"ValueLong", dumpOf(withLineReplaced(8, "Dat:B交差点x")),
                  "バックアップのデータの値の長さ（8 バイト）が長さの合計（7 バイト）と合いません" + kFirst + "8 行目）。"},
        WholeCase{"LengthMissing", dumpOf(withLineReplaced(7, "Inf:1,")),
                  "バックアップのデータの長さの数（1 個）が列の数（2 個）と合いません" + kFirst + "7 行目）。"},
        WholeCase{"NameMissing", dumpOf(withLineReplaced(4, "Fld:JobId,")),
                  "バックアップのデータの長さの数（2 個）が列の数（1 個）と合いません" + kFirst + "5 行目）。"},
        WholeCase{"FldLineGone", dumpOf(withoutLine(4)),
                  "バックアップのデータのテーブルに列の行（Fld:）がありません" + kFirst + "4 行目）。"},
        WholeCase{"FldLineTwice", dumpOf(withLineAfter(4, "Fld:JobId,標石番号,")),
                  "バックアップのデータのテーブルの中に、データではない行があります" + kFirst + "5 行目）。"},
        WholeCase{"NameTwice", dumpOf(withLineReplaced(4, "Fld:JobId,JobId,")),
                  "バックアップのデータの列の行（Fld:）の形が違います" + kFirst + "4 行目）。"},
        WholeCase{"NamesWithoutTheLastComma", dumpOf(withLineReplaced(4, "Fld:JobId,標石番号")),
                  "バックアップのデータの列の行（Fld:）の形が違います" + kFirst + "4 行目）。"},
        WholeCase{"LengthNotANumber", dumpOf(withLineReplaced(5, "Inf:1,x4,")),
                  "バックアップのデータの長さの行（Inf:）の形が違います" + kFirst + "5 行目）。"},
        WholeCase{"LengthsWithoutTheLastComma", dumpOf(withLineReplaced(5, "Inf:1,4")),
                  "バックアップのデータの長さの行（Inf:）の形が違います" + kFirst + "5 行目）。"},
        WholeCase{"DatWithoutInf", dumpOf(withoutLine(5)),
                  "バックアップのデータの値の行（Dat:）の前に長さの行（Inf:）がありません" + kFirst + "5 行目）。"},
        WholeCase{"InfWithoutDat", dumpOf(withoutLine(6)),
                  "バックアップのデータの長さの行（Inf:）の後に値の行（Dat:）がありません" + kFirst + "6 行目）。"},
        // Only the version whose writer and table list are known is read.
        WholeCase{"Version30", dumpOf(withHeaders("3.0")),
                  "バックアップのデータの版「3.0」は、このシステムでは読めません（見出し、1 行目）。"},
        WholeCase{"Version400", dumpOf(withHeaders("4.00")),
                  "バックアップのデータの版「4.00」は、このシステムでは読めません（見出し、1 行目）。"},
        WholeCase{"SecondHeaderOfAnotherVersion", dumpOf(withLineReplaced(2, "BackUpRestoreVer 3.0 MEMO =")),
                  "バックアップのデータの版「3.0」は、このシステムでは読めません（見出し、2 行目）。"},
        WholeCase{"NoVersionWord", dumpOf(withLineReplaced(1, "BackUpRestoreVer 保存時刻 = 2012/01/25 14:05:33")),
                  "バックアップのデータの見出しに版がありません（見出し、1 行目）。"},
        WholeCase{"NoHeader", dumpOf({kWholeLines.begin() + 2, kWholeLines.end()}),
                  "バックアップのデータに見出しがありません" + kFirst + "1 行目）。"},
        WholeCase{"JunkBehindATblLine", dumpOf(firstLines(3)) + std::string("\x81\x00\xFF", 3) + "End" + "\x01" "Dat:" "\x9F",
                  kCut + "（テーブル「HyousekiNo」、4 行目）。"},
        // Every value is text of the code page, and an escaped value holds only the escapes the
        // writer writes: a character of no code, or an escape of no character, refuses the dump.
        WholeCase{"UnassignedDoubleByteCode", withRawLine(8, "Dat:B\x85\x40\x8C\xF0\x93\x5F"),
                  "バックアップのデータの列「標石番号」の値に、文字として読めないバイトがあります" + kFirst + "8 行目）。"},
        WholeCase{"LeadByteWithoutItsTrail", withRawLine(8, "Dat:B\x8C\x20\x8C\xF0\x93\x5F"),
                  "バックアップのデータの列「標石番号」の値に、文字として読めないバイトがあります" + kFirst + "8 行目）。"},
        WholeCase{"LeadByteCutAtTheValueEnd", withRawLine(6, "Dat:\x81" "1234"),
                  "バックアップのデータの列「JobId」の値に、文字として読めないバイトがあります" + kFirst + "6 行目）。"},
        WholeCase{"EscapeBeyondTheLastCodePoint", dumpOf(withLines(5, {"Inf:1,S10,", "Dat:B\\u{110000}"})),
                  "バックアップのデータの列「標石番号」の値の「\\u{110000}」は、文字を表していません" + kFirst + "6 行目）。"},
        WholeCase{"EscapeOfASurrogate", dumpOf(withLines(5, {"Inf:1,S8,", "Dat:B\\u{D800}"})),
                  "バックアップのデータの列「標石番号」の値の「\\u{D800}」は、文字を表していません" + kFirst + "6 行目）。"},
        WholeCase{"EscapeWithoutDigits", dumpOf(withLines(5, {"Inf:1,S5,", "Dat:B\\u{x}"})),
                  "バックアップのデータの列「標石番号」の値の「\\u{x}」は、文字を表していません" + kFirst + "6 行目）。"},
        WholeCase{"LoneBackslashInAnEscapedValue", dumpOf(withLines(5, {"Inf:1,S3,", "Dat:Ba\\b"})),
                  "バックアップのデータの列「標石番号」の値の「\\b」は、文字を表していません" + kFirst + "6 行目）。"},
        WholeCase{"BackslashAtTheEndOfAnEscapedValue", dumpOf(withLines(5, {"Inf:1,S2,", "Dat:Ba\\"})),
                  "バックアップのデータの列「標石番号」の値の「\\」は、文字を表していません" + kFirst + "6 行目）。"},
        // Escapes of the writer, and a backslash in a value that is not escaped, read.
        WholeCase{"EscapesOfTheWriter", dumpOf(withLines(5, {"Inf:1,S21,", "Dat:B\\\\\\r\\n\\u{1F600}\\u{41}"})), "", 2, 1},
        WholeCase{"BackslashInAPlainValue", dumpOf(withLines(5, {"Inf:1,3,", "Dat:Ba\\b"})), "", 2, 1}),
    [](const ::testing::TestParamInfo<WholeCase>& i) { return std::string(i.param.name); });

const std::string kOtherVersion = "バックアップのデータの版「3.0」は、このシステムでは読めません。";

// What a restore requires of a whole dump's tables: each is one the database knows, each comes
// once, and a dump of version 4.0 (whose writer dumps every table) holds every table of the
// database. A dump of any other version is refused: no table list of it is known.
struct TablesCase {
    const char* name;
    std::string version;
    std::vector<std::string> tables;
    std::string fault;
};

void PrintTo(const TablesCase& c, std::ostream* os) { *os << c.name; }

class DumpTables : public ::testing::TestWithParam<TablesCase> {};

TEST_P(DumpTables, NamesTheTableThatIsMissingOrUnknown) {
    const TablesCase& c = GetParam();
    backup::DumpSummary summary;
    summary.readable = summary.isDump = true;
    summary.version = c.version;
    summary.tables = c.tables;
    EXPECT_EQ(backup::dumpTablesFault(summary, {"JobData", "HyousekiNo", "Rireki"}), c.fault);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DumpTables,
    ::testing::Values(
        TablesCase{"Whole", "4.0", {"JobData", "HyousekiNo", "Rireki"}, ""},
        TablesCase{"WholeInAnotherOrder", "4.0", {"Rireki", "JobData", "HyousekiNo"}, ""},
        TablesCase{"LastTableMissing", "4.0", {"JobData", "HyousekiNo"},
                   "バックアップのデータにテーブル「Rireki」がありません。途中で切れているか、一部が抜けています。"},
        TablesCase{"TwoMissing", "4.0", {"HyousekiNo"},
                   "バックアップのデータにテーブル「JobData」がありません（ほか 1 個のテーブルも）。途中で切れているか、"
                   "一部が抜けています。"},
        TablesCase{"NoTable", "4.0", {}, "バックアップのデータにテーブルがありません。"},
        TablesCase{"UnknownTable", "4.0", {"JobData", "HyousekiNo", "Rireki", "Gone"},
                   "バックアップのデータのテーブル「Gone」は、リストア先のデータベースにありません。"},
        TablesCase{"OnlyAnUnknownTable", "4.0", {"Gone"},
                   "バックアップのデータのテーブル「Gone」は、リストア先のデータベースにありません。"},
        TablesCase{"TableTwice", "4.0", {"JobData", "HyousekiNo", "JobData", "Rireki"},
                   "バックアップのデータにテーブル「JobData」が二つあります。"},
        TablesCase{"TableInAnotherCase", "4.0", {"JobData", "hyousekino", "Rireki"},
                   "バックアップのデータのテーブル「hyousekino」は、リストア先のデータベースにありません。"},
        TablesCase{"OtherVersionWithFewerTables", "3.0", {"JobData"}, kOtherVersion},
        TablesCase{"OtherVersionWithEveryTable", "4.00", {"JobData", "HyousekiNo", "Rireki"},
                   "バックアップのデータの版「4.00」は、このシステムでは読めません。"},
        TablesCase{"OtherVersionWithAnUnknownTable", "3.0", {"JobData", "Gone"}, kOtherVersion},
        TablesCase{"OtherVersionWithoutTables", "3.0", {}, kOtherVersion},
        TablesCase{"NoVersionWord", "保存時刻", {"JobData", "HyousekiNo", "Rireki"},
                   "バックアップのデータの見出しに版がありません。"}),
    [](const ::testing::TestParamInfo<TablesCase>& i) { return std::string(i.param.name); });

TEST_F(Dump, SummaryReadsTheVersionAndTheTablesInOrder) {
    writeBytes(pf.path("DB.txt"), dumpOf(kWholeLines));
    const backup::DumpSummary s = backup::readDumpSummary(pf.path("DB.txt"));
    EXPECT_EQ(s.version, "4.0");
    EXPECT_EQ(s.tables, (std::vector<std::string>{"HyousekiNo", "Rireki"}));
}

// The check of a reloaded database against its dump: every value of the dump reads back as
// written (a number however written), no row is missing or added, and a column the table lacks
// is only passed over where the dump holds Null for it.
struct ReloadedCase {
    const char* name;
    std::vector<std::string> lines;  // the table, after the header
    std::string afterLoad;           // a statement run on the database after the reload
    std::string fault;
};

void PrintTo(const ReloadedCase& c, std::ostream* os) { *os << c.name; }

class DumpReloaded : public Dump, public ::testing::WithParamInterface<ReloadedCase> {};

TEST_P(DumpReloaded, FindsWhatTheDatabaseDoesNotHoldAsTheDumpDoes) {
    const ReloadedCase& c = GetParam();
    const std::string target = pf.addJob('B');
    std::vector<std::string> lines = {kHeaderLine};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    writeBytes(pf.path("DB.txt"), dumpOf(lines));
    const backup::DumpSummary summary = backup::readDumpSummary(pf.path("DB.txt"));
    ASSERT_EQ(summary.fault, "");
    ASSERT_TRUE(backup::LoadDataBase(summary, target).ok);
    if (!c.afterLoad.empty()) execute(target, {c.afterLoad});
    EXPECT_EQ(backup::reloadedFault(summary, target), c.fault);
}

const std::vector<std::string> kRireki = {"Tbl:Rireki,", "Fld:JobId,RecNo,旧点標高,", "Inf:1,2,7,",
                                          "Dat:B1212.3456",  "Inf:1,4,4,", "Dat:BNullNull", "End:"};

// The table with its first row written as given.
std::vector<std::string> rirekiRow(const std::string& inf, const std::string& dat) {
    std::vector<std::string> l = kRireki;
    l[2] = inf;
    l[3] = dat;
    return l;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DumpReloaded,
    ::testing::Values(
        ReloadedCase{"AsWritten", kRireki, "", ""},
        ReloadedCase{"NumberWrittenAnotherWay", rirekiRow("Inf:1,3,8,", "Dat:B01212.34560"), "", ""},
        ReloadedCase{"FractionIntoAWholeNumberColumn", rirekiRow("Inf:1,3,7,", "Dat:B1.512.3456"), "",
                     "リストアしたデータベースのテーブル「Rireki」の列「RecNo」の値が、バックアップのデータのとおりではありません（1 件目、5 行目）。"},
        ReloadedCase{"TextIntoANumberColumn", rirekiRow("Inf:1,2,7,", "Dat:B12abcdefg"), "",
                     "リストアしたデータベースのテーブル「Rireki」の列「旧点標高」の値が、バックアップのデータのとおりではありません（1 件目、5 行目）。"},
        ReloadedCase{"ColumnTheTableLacksHoldingNull",
                     {"Tbl:Rireki,", "Fld:JobId,Gone,", "Inf:1,4,", "Dat:BNull", "End:"}, "", ""},
        ReloadedCase{"ColumnTheTableLacksHoldingAValue",
                     {"Tbl:Rireki,", "Fld:JobId,Gone,", "Inf:1,4,", "Dat:BNull", "Inf:1,1,", "Dat:Bx", "End:"}, "",
                     "バックアップのデータの列「Gone」は、リストア先のテーブル「Rireki」にありません（2 件目、7 行目）。"},
        ReloadedCase{"RowGoneAfterTheReload", kRireki, "DELETE FROM Rireki WHERE RecNo IS NULL",
                     "リストアしたデータベースのテーブル「Rireki」に、バックアップのデータの行がありません（2 件目、7 行目）。"},
        ReloadedCase{"RowAddedAfterTheReload", kRireki, "INSERT INTO Rireki (JobId) VALUES ('B')",
                     "リストアしたデータベースのテーブル「Rireki」に、バックアップのデータにない行があります（8 行目）。"},
        ReloadedCase{"ValueChangedAfterTheReload", kRireki, "UPDATE Rireki SET 旧点標高 = 1 WHERE RecNo = 12",
                     "リストアしたデータベースのテーブル「Rireki」の列「旧点標高」の値が、バックアップのデータのとおりではありません（1 件目、5 行目）。"}),
    [](const ::testing::TestParamInfo<ReloadedCase>& i) { return std::string(i.param.name); });

}  // namespace
