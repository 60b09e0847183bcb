// The received-listing import: pages and dates as the listing gives them, SaveOrder
// after the whole table, the answer file, and broken listings that store nothing.

#include "CoreSupport.h"

#include "fieldbook/core/ReceivedImport.h"

#include "vb/Sjis.h"

#include <sqlite3.h>

using namespace fieldbook;
using fbtest::fixtureLines;

namespace {

// The width n counts bytes: " ｿｸﾘｮｳ" is 16 bytes in UTF-8, so reaching 34 adds 18 blanks and gives
// 24 columns. The comparison keeps the unsigned subtraction from wrapping, so a longer text comes
// back uncut.
std::string pad(const std::string& s, std::size_t n) { return s + std::string(n > s.size() ? n - s.size() : 0, ' '); }

// A second-layout head: title with "PAGE" (page 7 characters after its "P").
std::string title2(int page) { return "一等水準観測" + std::string(53, ' ') + "PAGE = " + std::to_string(page); }
// The date goes in without padding, so callers pass ten characters to keep the tail in its
// columns.
std::string date2(const std::string& d) { return "観測日" + std::string(7, ' ') + d + "   ﾟC"; }
// A first-layout head: grade line with "PAGE=" (page 5 characters after its "P").
std::string grade1(int page) { return pad(" ｿｸﾘｮｳ", 34) + pad("ﾄｳｷｭｳ= 1", 36) + "PAGE=" + std::to_string(page); }
// The year has two digits here; the import supplies the century, 98 becoming 1998 and 05 becoming
// 2005.
std::string weather1(const std::string& d) { return " ﾃﾝｺｳ     " + d + "  ﾊﾚ"; }

TEST(CutListing, StoresHeadAndHeldLinesWithTheDateOfTheirPage) {
    // Ten lines go in and seven come out. A layout line alone opens no page, so what is held after
    // it goes when the head of page 12 arrives. From there the lines wait for the weather line,
    // whose date also goes to the head above it.
    const std::vector<std::string> listing = {"junk before any layout", "ﾄｳｷｭｳ but only a layout line",
                                              "held, then dropped by the head", grade1(12), "from line",
                                              weather1("98/05/12"), "body", grade1(13), "x", weather1("05/01/09")};
    std::vector<StoredLine> rows;
    std::string error;
    ASSERT_TRUE(cutListing(listing, rows, &error)) << error;
    const std::vector<StoredLine> expected = {{"1998/05/12", 12, grade1(12)},   {"1998/05/12", 12, "from line"},
                                              {"1998/05/12", 12, weather1("98/05/12")}, {"1998/05/12", 12, "body"},
                                              {"2005/01/09", 13, grade1(13)},   {"2005/01/09", 13, "x"},
                                              {"2005/01/09", 13, weather1("05/01/09")}};
    EXPECT_EQ(rows, expected);
}

TEST(CutListing, SecondLayoutPageHeldLinesAreStoredOnceAtTheFirstDateLine) {
    const std::vector<std::string> listing = {title2(3), "line a", "line b", date2("2005/01/09"), "after",
                                              date2("2005/01/10"), "last"};
    std::vector<StoredLine> rows;
    // The error pointer may be null when the caller wants no text.
    ASSERT_TRUE(cutListing(listing, rows, nullptr));
    // Seven lines, seven rows: if the second date line released the held lines again, the count
    // would be higher. That line changes the date only from its own place on, while the page stays
    // 3.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], (StoredLine{"2005/01/09", 3, title2(3)}));
    EXPECT_EQ(rows[2].data, "line b");
    EXPECT_EQ(rows[3].data, date2("2005/01/09"));
    EXPECT_EQ(rows[6], (StoredLine{"2005/01/10", 3, "last"}));
}

TEST(CutListing, APageOfTheOtherLayoutIsReadByItsOwnLayout) {
    const std::vector<std::string> listing = {grade1(1), "a", weather1("03/05/12"), title2(2), "b", date2("2005/01/09"),
                                              grade1(3), "c", weather1("03/05/13")};
    std::vector<StoredLine> rows;
    std::string error;
    ASSERT_TRUE(cutListing(listing, rows, &error)) << error;
    ASSERT_EQ(rows.size(), 9u);
    // The page between two first-layout pages has a date of its own, so a row still carrying
    // 2003/05/12 here would mean that the preceding page's layout or date had been kept.
    EXPECT_EQ(rows[3], (StoredLine{"2005/01/09", 2, title2(2)}));
    EXPECT_EQ(rows[8], (StoredLine{"2003/05/13", 3, weather1("03/05/13")}));
}

TEST(CutListing, BrokenPagesAreRefused) {
    // Each listing has one reason to fail. In the ten-line case the date line is both too far
    // below the head and keyed for the other layout; 40000 is past 32767, the highest signed
    // 16-bit number.
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"page number not a number", {grade1(1), "a", weather1("03/05/12"), pad(" ｿｸﾘｮｳ", 34) + pad("ﾄｳｷｭｳ= 1", 36) + "PAGE=1x"}},
        {"cut short before its date line", {grade1(1), "a", weather1("03/05/12"), "b", grade1(2), "c"}},
        {"date that is no number", {grade1(1), "a", weather1("ab/05/12")}},
        {"no date line within ten lines (the other layout's date key)",
         {"ﾄｳｷｭｳ", grade1(1), "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", date2("2005/01/09")}},
        {"page number beyond 16 bits", {title2(40000), "a", date2("2005/01/09")}},
    };
    for (const auto& [name, listing] : cases) {
        std::vector<StoredLine> rows;
        std::string error;
        EXPECT_FALSE(cutListing(listing, rows, &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
        // The first two cases hold a complete page 1 before the broken one, so empty rows show
        // that the result is handed over whole or not at all.
        EXPECT_TRUE(rows.empty()) << name;
    }
}

class Import : public fbtest::JobDbTest {
protected:
    // Gives the path without creating the file; the missing-file check needs it absent at the
    // start.
    std::string listing() { return pf->path("temp.dat"); }
};

TEST_F(Import, StoresTheListingAfterTheHighestSaveOrderOfTheWholeTable) {
    // The highest number, 41, belongs to another job, so job A must start at 42. Numbering per job
    // would start it at 1.
    ravo::test::ProgramFolder::insertRows(job.dbPath, "ShuboData",
                                          {"JobId", "FilName", "Fil観測日", "FilPAGE", "FilData", "SaveOrder"},
                                          {{"B", "x.txt", "2001/01/01", 1, "other job", 41}});
    fbtest::writeLines(listing(), fixtureLines("second_grade1.txt"));
    const ImportOutcome o = FcTempImport(job, listing());
    EXPECT_TRUE(o.outcome.ok);
    EXPECT_TRUE(o.outcome.notices.empty());
    const auto orders = column("SELECT SaveOrder FROM ShuboData WHERE JobId = 'A' ORDER BY SaveOrder", "SaveOrder");
    ASSERT_EQ(static_cast<long>(orders.size()), o.rows);
    EXPECT_EQ(orders.front(), "42");
    // With n rows the run ends at 41 + n; ten rows, for example, would take 42 to 51.
    EXPECT_EQ(orders.back(), std::to_string(41 + o.rows));
    EXPECT_EQ(column("SELECT DISTINCT FilPAGE FROM ShuboData WHERE JobId = 'A' ORDER BY FilPAGE", "FilPAGE"),
              (std::vector<std::string>{"1", "2", "3"}));
    // Received lines carry an empty file name, which sets them apart from lines saved from a named
    // file.
    EXPECT_EQ(column("SELECT DISTINCT FilName FROM ShuboData WHERE JobId = 'A'", "FilName"),
              std::vector<std::string>{""});
}

TEST_F(Import, MissingEmptyAndBrokenListingsStoreNothing) {
    EXPECT_EQ(FcTempImport(job, listing()).outcome.notices, (Messages{{"File NOT FOUND", "", Icon::None}}));
    fbtest::writeLines(listing(), {});
    EXPECT_EQ(FcTempImport(job, listing()).outcome.notices, (Messages{{"NO DATA", "", Icon::None}}));
    std::vector<std::string> cut = fixtureLines("second_grade1.txt");
    // Ends inside page 2's head, before its date line.
    fbtest::writeLines(listing(), std::vector<std::string>(cut.begin(), cut.begin() + 23));
    ImportOutcome o = FcTempImport(job, listing());
    EXPECT_FALSE(o.outcome.ok);
    ASSERT_EQ(o.outcome.notices.size(), 1u);
    EXPECT_EQ(o.outcome.notices[0].icon, Icon::Exclamation);
    // Page 1 is complete within the 23 lines, so a count of zero shows that good pages are not
    // kept when a later one is broken. Nothing is cleared between the three attempts, so it covers
    // them all.
    EXPECT_EQ(count("ShuboData"), 0);
}

TEST_F(Import, AFailingWriteRollsTheWholeListingBack) {
    // The database refuses the listing's last line: the lines written before it go too.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(job.dbPath.c_str(), &db), SQLITE_OK);
        // The trigger is stored in the database file, so it also acts on the connection the import
        // opens later. RAISE(ABORT) undoes just the refused statement and leaves earlier inserts
        // of the transaction standing; the empty table at the end therefore needs a rollback by
        // the import itself.
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TRIGGER refuse BEFORE INSERT ON ShuboData WHEN NEW.FilData LIKE 'S.P.%' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    fbtest::writeLines(listing(), fixtureLines("second_grade1.txt"));
    const ImportOutcome o = FcTempImport(job, listing());
    EXPECT_FALSE(o.outcome.ok);
    ASSERT_EQ(o.outcome.notices.size(), 1u);
    // The title names the saving step, so the listing was read without complaint and failed at the
    // write.
    EXPECT_EQ(o.outcome.notices[0].title, "FcShSave");
    EXPECT_EQ(count("ShuboData"), 0);
}

TEST_F(Import, ALineLongerThanTheStoreTakesIsNamedBeforeAnythingIsWritten) {
    std::vector<std::string> lines = fixtureLines("second_grade1.txt");
    lines.push_back(std::string(256, 'x'));
    fbtest::writeLines(listing(), lines);
    const ImportOutcome o = FcTempImport(job, listing());
    EXPECT_FALSE(o.outcome.ok);
    ASSERT_EQ(o.outcome.notices.size(), 1u);
    EXPECT_EQ(o.outcome.notices[0].title, "");  // the program's own title
    EXPECT_NE(o.outcome.notices[0].text.find("47行目に長さが 256 文字"), std::string::npos) << o.outcome.notices[0].text;
    EXPECT_EQ(count("ShuboData"), 0);
    // 255 characters are still taken.
    lines.back().pop_back();
    fbtest::writeLines(listing(), lines);
    // The same listing, one character shorter, goes in, so the length alone was the reason for the
    // refusal.
    EXPECT_TRUE(FcTempImport(job, listing()).outcome.ok);
}

TEST(ReceiveAnswer, OnlyAnExactOkFirstLineCounts) {
    ravo::test::ProgramFolder pf;
    const std::string path = pf.path("syubortn.txt");
    EXPECT_EQ(readReceiveAnswer(path), AnswerState::Missing);
    fbtest::writeLines(path, {});
    EXPECT_EQ(readReceiveAnswer(path), AnswerState::Empty);
    const std::vector<std::pair<std::string, AnswerState>> cases = {
        {"OK", AnswerState::Ok}, {"OK ", AnswerState::Other}, {"ok", AnswerState::Other}, {"NG", AnswerState::Other}};
    for (const auto& [line, state] : cases) {
        // The second line is "OK" in every case, so a search through the whole file would wrongly
        // accept the last three. "OK " and "ok" show that neither blanks nor case are forgiven.
        fbtest::writeLines(path, {line, "OK"});
        EXPECT_EQ(readReceiveAnswer(path), state) << line;
    }
}

// The listing's lines decode as the runtime's conversion does, and a line is marked as
// holding bytes that are no Shift-JIS exactly when its text does not encode back to its
// bytes: every double-byte code, and single bytes, cut-off leads and mixed lines.
TEST(ListingBytes, LinesAndBadBytesMatchTheRuntimeConversionForEveryCode) {
    std::vector<std::string> raws = {"",
                                     "plain ascii 123",
                                     "\x8a\xcf\x91\xaa\x93\xfa",        // a date key
                                     "\xb6\xc5 \xa0\x80\xfd\xfe\xff",  // single bytes above ASCII
                                     "cut \x81",                          // a lead at the end
                                     "\x81 lead before a blank",
                                     "\x81\x7f not a trail",
                                     "\x85\x40 unassigned",
                                     "\xed\x40 \xfa\x5c extension duplicates",
                                     "\x87\x90\xfa\x55",
                                     "\x5c\x7e \x81\x5f\x81\x60"};
    // 124 leads times 208 second bytes give 25792 lines. The ranges also take in single-byte kana
    // and bytes that cannot be trails. The closing 'z' shows whether a bad lead swallows more than
    // it should. The casts are needed because braces refuse to narrow int to char.
    for (int lead = 0x81; lead <= 0xFC; ++lead)
        for (int trail = 0x30; trail <= 0xFF; ++trail)
            raws.push_back(std::string{'a', static_cast<char>(lead), static_cast<char>(trail), 'z'});
    std::string bytes;
    for (const std::string& r : raws) bytes += r + "\r\n";
    const ListingText text = listingFromBytes(bytes);
    // No raw line holds a CR or LF, so the counts must agree; the leading empty line counts, and
    // the final line end adds no further line.
    ASSERT_EQ(text.lines.size(), raws.size());
    ASSERT_EQ(text.badBytes.size(), raws.size());
    for (std::size_t i = 0; i < raws.size(); ++i) {
        const std::string line = vb::fromSjis(raws[i]);
        EXPECT_EQ(text.lines[i], line) << i;
        // The test is the round trip, so a code that decodes well but encodes back to a different
        // code is marked too.
        EXPECT_EQ(text.badBytes[i], vb::toSjis(line) != raws[i]) << i;
    }
}

}  // namespace
