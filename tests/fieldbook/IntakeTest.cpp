// Bad field books through both intake routes: the received import (FcTempImport) and the
// file read into the page grid (readFieldBookFile, then the save). Each broken listing is
// refused by both with the same words naming its line or page, stores nothing and leaves
// what was stored before; each good listing is stored alike by both and gives the same
// sections.

#include "support/Notices.h"
#include "CoreSupport.h"

#include "fieldbook/core/Listing.h"
#include "fieldbook/core/Pages.h"
#include "fieldbook/core/Parsers.h"
#include "fieldbook/core/ReceivedImport.h"
#include "fieldbook/core/SectionEdit.h"
#include "fieldbook/core/Text.h"
#include "vb/Sjis.h"

#include <functional>
#include <regex>
#include <tuple>
#include <fstream>

using namespace fieldbook;
using ravo::test::took;
using fbtest::fixtureLines;

namespace {

using Lines = std::vector<std::string>;

// Changes the first occurrence only and returns the text unchanged when there is none.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
    const auto p = s.find(from);
    if (p != std::string::npos) s.replace(p, from.size(), to);
    return s;
}

// The fixture with the first line containing `key` changed by replacing `from` with `to`.
Lines edited(const std::string& fixture, const std::string& key, const std::string& from, const std::string& to) {
    // The search ends at the first line holding the key, even if `from` is not in it, so later
    // pages keep their heads and dates. An edit that finds nothing leaves a good listing, which a
    // refusal case would show by being accepted.
    Lines l = fixtureLines(fixture);
    for (std::string& s : l)
        if (s.find(key) != std::string::npos) {
            s = replaced(s, from, to);
            break;
        }
    return l;
}

// The lines are UTF-8 in memory and Shift-JIS in the file. The last line gets its CRLF too, so a
// listing counts as cut inside a line only when a case removes bytes itself.
std::string sjisFile(const Lines& lines) {
    std::string bytes;
    for (const std::string& l : lines) bytes += vb::toSjis(l) + "\r\n";
    return bytes;
}

// The text after the last line break of a message: what is wrong, as both routes say it.
std::string detail(const std::string& message) { return message.substr(message.rfind('\r') + 1); }

// The bytes come from a function so that each listing is built when its case runs, under that
// case's trace.
struct Refusal {
    const char* name;
    std::function<std::string()> bytes;
    const char* says;  // part of the detail
};

class Intake : public fbtest::JobDbTest {
protected:
    // Tests that go through several listings call SetUp and TearDown themselves to get a fresh
    // database for each. The base runs first because the rows need the database at job.dbPath. The
    // word "before" in their data is what storedBy filters on.
    void SetUp() override {
        JobDbTest::SetUp();
        // Lines stored before: a received page and the earlier lines of the same file.
        ravo::test::ProgramFolder::insertRows(job.dbPath, "ShuboData",
                                              {"JobId", "FilName", "Fil観測日", "FilPAGE", "FilData", "SaveOrder"},
                                              {{"A", "", "2004/01/01", 1, "received before", 1},
                                               {"A", "book.txt", "2004/01/02", 2, "book.txt before", 2}});
    }
    // Binary mode keeps CR, LF and NUL as given. The unnamed stream closes at the end of its
    // statement, so the file is complete when the path is returned. Every call overwrites the same
    // file.
    std::string put(const std::string& bytes) {
        const std::string path = pf->path("book.txt");
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Every stored line as "name|date|page|data", in SaveOrder.
    Lines stored() {
        // Reads through its own connection and without a job filter, so a comparison of two
        // results notices a change to any row of the table.
        dao::Database db = open();
        dao::Recordset rs = db.OpenRecordset("SELECT * FROM ShuboData ORDER BY SaveOrder", dao::dbOpenSnapshot);
        Lines out;
        for (; !rs.IsEOF(); rs.MoveNext())
            out.push_back(vb::CStr(rs["FilName"].Value()) + "|" + vb::CStr(rs["Fil観測日"].Value()) + "|" +
                          vb::CStr(rs["FilPAGE"].Value()) + "|" + vb::CStr(rs["FilData"].Value()));
        return out;
    }
    // The stored lines of one route, without the name, as the section editor reads them.
    Lines storedBy(const std::string& name) {
        // Keeps the rows whose name matches exactly, "" for the received route, and leaves out
        // those of SetUp. What remains is "date|page|data", which lets the two routes be compared
        // although their file names differ.
        Lines out;
        for (const std::string& s : stored())
            if (s.substr(0, s.find('|')) == name && s.find("before") == std::string::npos)
                out.push_back(s.substr(s.find('|') + 1));
        return out;
    }
};

TEST_F(Intake, BrokenListingsAreRefusedAlikeByBothRoutesAndStoreNothing) {
    const std::string twelveFrom = std::string(" ﾃﾝｺｳ     ") + "03/05/12";
    // The replaced dates keep the width of their field, "03/5/45 " being eight characters like
    // "03/05/12", so the rest of the line does not move. Messages quote a date with its blanks but
    // a page number trimmed: "PAGE= 1a" is told as 「1a」 and a blank one as 「」. Line numbers count
    // from the top of the file.
    const std::vector<Refusal> cases = {
        {"one-digit month, day 45", [] { return sjisFile(edited("first_grade1.txt", "ﾃﾝｺｳ", "03/05/12", "03/5/45 ")); },
         "4行目の観測日「03/5/45 」"},
        {"one-digit month, 31 September",
         [] { return sjisFile(edited("second_grade1.txt", "観測日", "2005/01/09", "2005/9/31 ")); },
         "5行目の観測日「2005/9/31 」"},
        {"second-layout two-digit year",
         [] { return sjisFile(edited("second_grade1.txt", "観測日", "2005/01/09", "05/1/9    ")); },
         "5行目の観測日「05/1/9    」"},
        {"first-layout letters", [] { return sjisFile(edited("first_grade1.txt", "ﾃﾝｺｳ", "03/05/12", "O3/O5/12")); },
         "4行目の観測日「O3/O5/12」"},
        {"month 13 day 45", [] { return sjisFile(edited("second_grade1.txt", "観測日", "2005/01/09", "2005/13/45")); },
         "5行目の観測日「2005/13/45」"},
        {"second-layout date left as its pattern",
         [] { return sjisFile(edited("second_grade1.txt", "観測日", "2005/01/09", "yyyy/mm/dd")); }, "「yyyy/mm/dd」"},
        {"first-layout month 13", [] { return sjisFile(edited("first_grade1.txt", "ﾃﾝｺｳ", "03/05/12", "03/13/45")); },
         "「03/13/45」"},
        {"29 February of a common year",
         [] { return sjisFile(edited("second_grade1.txt", "観測日", "2005/01/09", "2005/02/29")); }, "「2005/02/29」"},
        {"page number past 16 bits", [] { return sjisFile(edited("first_grade1.txt", "PAGE", "PAGE=  1", "PAGE=40000")); },
         "2行目の頁番号「40000」"},
        {"blank page number", [] { return sjisFile(edited("second_grade1.txt", "PAGE", "PAGE=   1", "PAGE=    ")); },
         "3行目の頁番号「」"},
        {"page number with a letter", [] { return sjisFile(edited("first_grade1.txt", "PAGE", "PAGE=  1", "PAGE= 1a")); },
         "2行目の頁番号「1a」"},
        {"UTF-8 text", [] {
             // The fixture lines are UTF-8 already, so joining them without toSjis gives the wrong
             // encoding.
             std::string b;
             for (const std::string& l : fixtureLines("second_grade1.txt")) b += l + "\r\n";
             return b;
         }, "1行目にShift-JIS の文字でないバイト"},
        {"UTF-16 text", [] {
             std::string b = "\xFF\xFE";
             for (char c : std::string("ﾄｳｷｭｳ= 1 PAGE=  1\r\n")) b += std::string{c, '\0'};
             return b;
         }, "1行目に"},
        {"empty lines only", [] { return std::string("\r\n\r\n\r\n"); }, EmptyListing},
        {"blanks, tabs and form feeds only", [] { return std::string("  \r\n\t\f\r\n\f"); }, EmptyListing},
        {"a layout line but no page head", [] { return sjisFile({"ﾄｳｷｭｳ", "x"}); }, "頁の見出し"},
        {"cut inside the head of its last page",
         [] {
             const Lines l = fixtureLines("second_grade1.txt");
             return sjisFile(Lines(l.begin(), l.begin() + 23));
         }, "頁 2（22行目から）の途中でデータが終わっています"},
        {"cut between the two lines of a leg",
         [] {
             const Lines l = fixtureLines("second_grade1.txt");
             return sjisFile(Lines(l.begin(), l.end() - 2));
         }, "頁 3（35行目から）の44行目の次の行がないまま"},
        {"cut inside a line", [] {
             const std::string b = sjisFile(fixtureLines("first_grade1.txt"));
             // Twenty bytes are the final CRLF and 18 bytes of text, so the file ends in a line
             // without a line end.
             return b.substr(0, b.size() - 20);
         }, "改行がなく"},
        {"cut before the date line of its last page",
         [] {
             const Lines l = fixtureLines("first_grade1.txt");
             return sjisFile(Lines(l.begin(), l.begin() + 21));
         }, "頁 2（20行目から）の途中でデータが終わっています"},
        {"line longer than the store takes",
         [] {
             Lines l = fixtureLines("second_grade1.txt");
             l[8] += std::string(300, ' ');
             return sjisFile(l);
         }, "9行目に長さが 3"},
        {"NUL bytes before the listing", [] { return std::string(300, '\0') + sjisFile(fixtureLines("second_grade3.txt")); },
         "1行目に制御文字（0x00）"},
        {"bytes that are no Shift-JIS",
         [] {
             Lines l = fixtureLines("first_grade1.txt");
             // The change is made in the encoded bytes, since 0x81 followed by a blank stands for
             // no character and could not come out of toSjis.
             return replaced(sjisFile(l), "BM101", "BM\x81\x20");
         }, "Shift-JIS の文字でないバイト"},
    };
    // Taken once for all cases: as every refusal must leave the table alone, no case needs a new
    // database, and a stray row would also show in the cases after it.
    const Lines before = stored();
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = put(c.bytes());
        const ImportOutcome imported = FcTempImport(job, path);
        EXPECT_FALSE(imported.outcome.ok);
        // Stops the test here when there is no notice, since the next lines read the first one.
        ASSERT_EQ(imported.outcome.notices.size(), 1u);
        EXPECT_EQ(imported.outcome.notices[0].icon, Icon::Exclamation);
        EXPECT_NE(imported.outcome.notices[0].text.find(path), std::string::npos) << imported.outcome.notices[0].text;
        EXPECT_NE(imported.outcome.notices[0].text.find(c.says), std::string::npos) << imported.outcome.notices[0].text;

        PageGrid grid;
        // Writing to row 1 gives the grid two rows, the heading row and this one, so a failed read
        // that cleared or extended it would show below.
        grid.cell(1, pcData) = "shown before";
        const ReadOutcome read = readFieldBookFile(path, "book.txt", grid);
        EXPECT_EQ(read.result, ReadResult::Failed);
        ASSERT_EQ(read.outcome.notices.size(), 1u);
        // The sentences before the last CR may differ between the routes; what is wrong must be
        // told in the same words.
        EXPECT_EQ(detail(read.outcome.notices[0].text), detail(imported.outcome.notices[0].text));
        EXPECT_EQ(grid.Rows(), 2);
        EXPECT_EQ(grid.cell(1, pcData), "shown before");
        EXPECT_EQ(stored(), before);
    }
}

TEST_F(Intake, AnEmptyFileIsToldOnBothRoutes) {
    const std::string path = put("");
    // A file of no bytes is a plain "NO DATA" without an icon on the received route, while the
    // file route words it like a listing of blank lines.
    EXPECT_EQ(FcTempImport(job, path).outcome.notices, (Messages{{"NO DATA", "", Icon::None}}));
    PageGrid grid;
    const ReadOutcome read = readFieldBookFile(path, "book.txt", grid);
    EXPECT_EQ(read.result, ReadResult::Failed);
    ASSERT_EQ(read.outcome.notices.size(), 1u);
    EXPECT_EQ(detail(read.outcome.notices[0].text), EmptyListing);
}

TEST_F(Intake, GoodListingsAreStoredAlikeByBothRoutesAndGiveTheSameSections) {
    // The number after the lines is the grade the job is set to before parsing. The last two
    // listings stretch the page number to the widths it may take, up to 32767, the highest that
    // fits 16 signed bits.
    const std::vector<std::tuple<const char*, Lines, std::int16_t>> listings = {
        {"first layout, grade 1", fixtureLines("first_grade1.txt"), 1},
        {"first layout, grades 1 and 3", fixtureLines("first_grade3.txt"), 3},
        {"second layout, grade 1", fixtureLines("second_grade1.txt"), 1},
        {"second layout, grades 1 and 3", fixtureLines("second_grade3.txt"), 3},
        {"three-digit page number after one blank", edited("first_grade1.txt", "PAGE", "PAGE=  1", "PAGE= 123"), 1},
        {"five-digit page number", edited("second_grade1.txt", "PAGE", "PAGE=   1", "PAGE=32767"), 1},
    };
    for (const auto& [name, lines, tokyu] : listings) {
        SCOPED_TRACE(name);
        // Every listing starts from a fresh database, or the rows of the one before would be
        // counted again.
        SetUp();
        job.tokyu = tokyu;
        const std::string path = put(sjisFile(lines));
        const ImportOutcome imported = FcTempImport(job, path);
        ASSERT_TRUE(imported.outcome.ok);
        EXPECT_TRUE(imported.outcome.notices.empty());
        PageGrid grid;
        ASSERT_EQ(readFieldBookFile(path, "book.txt", grid).result, ReadResult::Read);
        Message saved;
        ASSERT_TRUE(took(FcShSave(job, grid), saved)) << saved.text;
        const Lines received = storedBy(""), filed = storedBy("book.txt");
        // Ties the reported count to the rows really stored, so two equally empty results cannot
        // pass the comparison that follows.
        EXPECT_EQ(static_cast<long>(received.size()), imported.rows);
        EXPECT_EQ(received, filed);

        // Both routes' lines read into the same sections.
        auto sections = [&](const Lines& rows) {
            std::vector<LineRow> lineRows;
            for (const std::string& s : rows) {
                // The first bar ends the date and the second the page. The page is left out
                // because LineRow takes only the text and the date.
                const auto a = s.find('|'), b = s.find('|', a + 1);
                lineRows.push_back({s.substr(b + 1), s.substr(0, a)});
            }
            // Without a reset before each parse, the second route's sections could depend on what
            // the first parse left behind.
            resetForTests();
            SectionGrid g;
            parsePages(lineRows, g, job.tokyu);
            return fbtest::gridTexts(g);
        };
        EXPECT_EQ(sections(received), sections(filed));
        // Guards against two grids that agree only because nothing was parsed.
        EXPECT_GT(sections(received).size(), 2u);
        TearDown();
    }
    // The loop ends with TearDown and the framework calls it once more, so the fixture is set up
    // again for that call.
    SetUp();
}

// The listing with the date of every date line printed without leading zeros, left in its
// field and followed by blanks, as collectors print it ("2005/1/9  ", "3/5/12  ").
Lines unpadded(Lines l) {
    // The years differ in width, four digits against two, so the key in the line decides which
    // pattern is searched.
    static const std::regex second("([0-9]{4})/([0-9]{2})/([0-9]{2})"), first("([0-9]{2})/([0-9]{2})/([0-9]{2})");
    auto bare = [](const std::string& digits) { return std::to_string(std::stoi(digits)); };
    for (std::string& s : l) {
        const bool isSecond = s.find("観測日") != std::string::npos;
        if (!isSecond && s.find("ﾃﾝｺｳ") == std::string::npos) continue;
        std::smatch m;
        if (!std::regex_search(s, m, isSecond ? second : first)) continue;
        // The second layout keeps its four-digit year, while the first loses the zero there too:
        // "03/05/12" becomes "3/5/12".
        std::string date = (isSecond ? m[1].str() : bare(m[1].str())) + "/" + bare(m[2].str()) + "/" + bare(m[3].str());
        // Blanks fill the date up to the length it replaces, eight or ten characters, so the
        // columns after it stay in place.
        date.resize(static_cast<std::size_t>(m.length(0)), ' ');
        // The match points into s, so it is not to be used once this replacement has changed the
        // string.
        s.replace(static_cast<std::size_t>(m.position(0)), static_cast<std::size_t>(m.length(0)), date);
    }
    return l;
}

// "2005/01/09" as the second layout prints it without zeros: "2005/1/9".
std::string withoutZeros(const std::string& date) {
    const std::string t = text::trim(date);
    // Anything that is not ten characters after trimming is returned as it came, blanks included.
    // Otherwise the month is read at offset 5 and the day at offset 8.
    if (t.size() != 10) return date;
    return t.substr(0, 5) + std::to_string(std::stoi(t.substr(5, 2))) + "/" + std::to_string(std::stoi(t.substr(8, 2)));
}

// The sections the section editor reads from stored "date|page|data" lines.
SectionGrid sectionsOf(const Lines& rows, std::int16_t tokyu) {
    // Returns the grid itself and not its texts, so that a test can adjust the expected dates
    // before comparing.
    std::vector<LineRow> lineRows;
    for (const std::string& s : rows) {
        const auto a = s.find('|'), b = s.find('|', a + 1);
        lineRows.push_back({s.substr(b + 1), s.substr(0, a)});
    }
    resetForTests();
    SectionGrid g;
    parsePages(lineRows, g, tokyu);
    return g;
}

// Listing bytes with what printed listings carry beyond plain lines.
struct Carried {
    // The bytes are made from lines passed in, so every kind can be applied to every fixture.
    const char* name;
    std::function<std::string(const Lines&)> bytes;
};

const std::vector<Carried>& carried() {
    static const std::vector<Carried> kinds = {
        {"plain lines", [](const Lines& l) { return sjisFile(l); }},
        {"trailing blanks and tabs",
         [](const Lines& l) {
             Lines t = l;
             for (std::string& s : t) s += "   \t ";
             return sjisFile(t);
         }},
        {"a form feed line before every page after the first, and one ending the listing without a line end",
         [](const Lines& l) {
             Lines t;
             bool seenHead = false;
             for (const std::string& s : l) {
                 if (s.find("PAGE") != std::string::npos) {
                     // The first head gets no form feed, so the listing opens as usual. The last
                     // form feed has no line end and must still not be taken for a line cut short.
                     if (seenHead) t.push_back("\f");
                     seenHead = true;
                 }
                 t.push_back(s);
             }
             return sjisFile(t) + "\f";
         }},
        {"an end-of-file mark after the last line", [](const Lines& l) { return sjisFile(l) + "\x1A"; }},
        {"line ends of CR alone", [](const Lines& l) {
             std::string b;
             // Built by hand because sjisFile ends its lines with CRLF.
             for (const std::string& s : l) b += vb::toSjis(s) + "\r";
             return b;
         }},
        {"line ends of LF alone", [](const Lines& l) {
             std::string b;
             for (const std::string& s : l) b += vb::toSjis(s) + "\n";
             return b;
         }},
    };
    return kinds;
}

// A listing whose dates are printed without leading zeros goes in on both routes, with
// whatever printed listings carry, under the same pages and dates as the listing with padded
// dates, and gives the same sections: the first layout's date with its century as
// yyyy/mm/dd, the second layout's date as printed.
TEST_F(Intake, ListingsPrintedWithoutLeadingZerosGiveTheSectionsOfThePaddedListing) {
    const std::vector<std::tuple<const char*, bool, std::int16_t>> fixtures = {
        {"first_grade1.txt", false, 1}, {"first_grade3.txt", false, 3},
        {"second_grade1.txt", true, 1}, {"second_grade3.txt", true, 3}};
    for (const auto& [fixture, second, tokyu] : fixtures) {
        const Lines padded = fixtureLines(fixture), bare = unpadded(padded);
        // If no date had been changed, the rest would compare the padded listing with itself.
        ASSERT_NE(bare, padded) << fixture;
        // What the padded listing gives, stored lines (date and page) and sections.
        SetUp();
        job.tokyu = tokyu;
        ASSERT_TRUE(FcTempImport(job, put(sjisFile(padded))).outcome.ok) << fixture;
        Lines paddedPlaces;
        // Cutting at the last bar drops the data and leaves "date|page", the part that must not
        // depend on how the date was printed.
        for (const std::string& s : storedBy("")) paddedPlaces.push_back(s.substr(0, s.rfind('|')));
        SectionGrid expected = sectionsOf(storedBy(""), tokyu);
        ASSERT_GT(expected.Rows(), 3) << fixture;
        // The second layout shows its date as printed, so the expected "2005/01/09" becomes
        // "2005/1/9" aligned right in ten characters. The first layout needs no change, as its
        // date is rebuilt with zeros. Cells without a date stay empty.
        if (second)
            for (auto& row : expected.rows)
                if (!row[colDate].empty()) row[colDate] = text::rightAlign(withoutZeros(row[colDate]), 10);
        TearDown();

        for (const Carried& c : carried()) {
            SCOPED_TRACE(std::string(fixture) + ", " + c.name);
            SetUp();
            job.tokyu = tokyu;
            const std::string path = put(c.bytes(bare));
            const ImportOutcome imported = FcTempImport(job, path);
            ASSERT_TRUE(imported.outcome.ok) << (imported.outcome.notices.empty() ? "" : imported.outcome.notices[0].text);
            PageGrid grid;
            const ReadOutcome read = readFieldBookFile(path, "book.txt", grid);
            ASSERT_EQ(read.result, ReadResult::Read) << (read.outcome.notices.empty() ? "" : read.outcome.notices[0].text);
            Message saved;
            ASSERT_TRUE(took(FcShSave(job, grid), saved)) << saved.text;
            const Lines received = storedBy(""), filed = storedBy("book.txt");
            // Here the data is compared as well, so both routes must keep the same blanks, tabs
            // and form feeds.
            EXPECT_EQ(received, filed);
            // The lines are kept as they stand; their pages and dates are those of the
            // padded listing (form feed lines aside, which belong to the page before them).
            Lines places;
            for (const std::string& s : received)
                if (s.substr(s.rfind('|') + 1) != "\f") places.push_back(s.substr(0, s.rfind('|')));
            EXPECT_EQ(places, paddedPlaces);
            // The form feed rows stay in the lines parsed here, so they must not disturb the
            // sections either.
            for (const SectionGrid& g : {sectionsOf(received, tokyu), sectionsOf(filed, tokyu)})
                EXPECT_EQ(fbtest::gridTexts(g), fbtest::gridTexts(expected));
            TearDown();
        }
    }
    SetUp();
}

// A form feed that starts a page's first line, as a printer's page break, is kept in the
// stored line; the page is read as without it.
TEST_F(Intake, AFormFeedStartingAPageHeadIsKeptAndTheHeadStillReads) {
    for (const auto& [fixture, tokyu] : {std::pair{"first_grade1.txt", std::int16_t(1)},
                                         std::pair{"second_grade1.txt", std::int16_t(1)}}) {
        SCOPED_TRACE(fixture);
        SetUp();
        job.tokyu = tokyu;
        const Lines plain = fixtureLines(fixture);
        Lines fed = plain;
        // The form feed becomes part of the head line and moves its text by one character, so
        // reading by fixed columns has to allow for it.
        for (std::string& s : fed)
            if (s.find("PAGE") != std::string::npos) s = "\f" + s;
        ASSERT_TRUE(FcTempImport(job, put(sjisFile(plain))).outcome.ok);
        // The plain listing is imported first and kept as the reference, then its database is
        // taken down so that its rows do not mix with those of the second import.
        const Lines plainRows = storedBy("");
        const SectionGrid expected = sectionsOf(plainRows, tokyu);
        TearDown();
        SetUp();
        job.tokyu = tokyu;
        const ImportOutcome imported = FcTempImport(job, put(sjisFile(fed)));
        ASSERT_TRUE(imported.outcome.ok) << (imported.outcome.notices.empty() ? "" : imported.outcome.notices[0].text);
        const Lines fedRows = storedBy("");
        // The loop below uses one index for both lists, so their sizes must agree first.
        ASSERT_EQ(fedRows.size(), plainRows.size());
        // The expected row is the plain one with a form feed set right after its last bar, in
        // front of the data; rows that are no page heads must be identical.
        for (std::size_t i = 0; i < fedRows.size(); ++i)
            EXPECT_EQ(fedRows[i], plainRows[i].find("PAGE") != std::string::npos
                                      ? replaced(plainRows[i], "|" + plainRows[i].substr(plainRows[i].rfind('|') + 1),
                                                 "|\f" + plainRows[i].substr(plainRows[i].rfind('|') + 1))
                                      : plainRows[i]);
        EXPECT_EQ(fbtest::gridTexts(sectionsOf(fedRows, tokyu)), fbtest::gridTexts(expected));
        TearDown();
    }
    SetUp();
}

// A file with nothing to read says so on the file route and leaves everything as it was.
TEST_F(Intake, AFileOfBlankLinesIsToldAsEmptyOnTheFileRoute) {
    const Lines before = stored();
    for (const char* bytes : {"", "\r\n", "\r\n\r\n   \r\n", "\t\r\n\f\r\n", "  "}) {
        // PrintToString shows the control characters as escapes, so the failing input can be read
        // in the trace.
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        const std::string path = put(bytes);
        PageGrid grid;
        grid.cell(1, pcData) = "shown before";
        const ReadOutcome read = readFieldBookFile(path, "book.txt", grid);
        EXPECT_EQ(read.result, ReadResult::Failed);
        ASSERT_EQ(read.outcome.notices.size(), 1u);
        // Checks the whole message and not just its last part: the sentence, the path and the
        // reason, separated by CR.
        EXPECT_EQ(read.outcome.notices[0].text, "手簿データに誤りがあります。読み込みを中止します。\r" + path + "\r" + EmptyListing);
        EXPECT_EQ(grid.Rows(), 2);
        EXPECT_EQ(grid.cell(1, pcData), "shown before");
        Message saved;
        // The answer of the save is left open. What counts is that saving the grid after a failed
        // read neither adds nor removes a stored line.
        took(FcShSave(job, grid), saved);
        EXPECT_EQ(stored(), before);
    }
}

TEST_F(Intake, APageNumberIsReadWholeAfterItsEqualsSign) {
    // The heads vary the number of digits and the blanks on both sides of the equals sign; a read
    // of fixed width would cut 1000 or miss the 7.
    const std::vector<std::pair<std::string, std::string>> heads = {
        {"PAGE= 123", "123"}, {"PAGE=1000", "1000"}, {"PAGE = 7", "7"}, {"PAGE=   1", "1"}};
    for (const auto& [head, page] : heads) {
        const Lines l = edited("second_grade1.txt", "PAGE", "PAGE=   1", head);
        ListingText text;
        text.lines = l;
        text.empty = false;
        // The text is filled in by hand because no bytes are decoded here; it needs one flag for
        // each line.
        text.badBytes.assign(l.size(), false);
        ListingPages pages;
        std::string error;
        ASSERT_TRUE(cutPages(text, pages, error)) << head << ": " << error;
        // Only the first head was edited, so only the first page is checked.
        EXPECT_EQ(std::to_string(pages.pages.front().page), page) << head;
    }
}

// Has no rows stored beforehand, unlike Intake, so the tests can count the grid's rows exactly.
class EditorRead : public fbtest::JobDbTest {};

// Lines stored by an earlier intake with a one-digit month and a trailing blank are still
// read for the date the lists show them under.
TEST_F(EditorRead, StoredDatesWithBlanksAreReadByTheirTrimmedDate) {
    std::vector<StoredLine> lines;
    // Supplies real pages and texts. The date it gives, 2003/05/12, is not used; each row is
    // stored under "2003/5/12 " instead.
    ASSERT_TRUE(cutListing(fixtureLines("first_grade1.txt"), lines, nullptr));
    dao::Database db = open();
    int order = 0;
    for (const StoredLine& s : lines)
        db.Execute("INSERT INTO ShuboData VALUES (?,?,?,?,?,?)", "A", "", "2003/5/12 ", s.page, s.data, ++order);
    db.Close();
    job.tokyu = 1;
    SectionGrid grid;
    // The date is asked for without the trailing blank, so comparing the stored text as it stands
    // would find nothing.
    ASSERT_TRUE(readStoredPages(job, "2003/5/12", "2003/5/12", grid));
    int closings = 0;
    for (const std::string& t : fbtest::gridTexts(grid))
        if (t.size() >= 8 && t.substr(5, 3) == "999") ++closings;
    EXPECT_EQ(closings, 3);

    PageGrid pages;
    ASSERT_TRUE(FcShOpenSaved(job, "2003/5/12", "2003/5/12", pages));
    // One heading row and one row for every stored line.
    EXPECT_EQ(pages.Rows(), 1 + static_cast<int>(lines.size()));
}

TEST_F(EditorRead, TheStoredPageReadShowsOnlyTheLinesOfItsOwnJob) {
    ravo::test::ProgramFolder::insertRows(job.dbPath, "ShuboData",
                                          {"JobId", "FilName", "Fil観測日", "FilPAGE", "FilData", "SaveOrder"},
                                          {{"A", "a.txt", "2005/01/09", 1, "job A", 1},
                                           {"B", "b.txt", "2005/01/09", 1, "job B", 2}});
    PageGrid grid;
    ASSERT_TRUE(FcShOpenSaved(job, "2005/01/09", "2005/01/09", grid));
    // Both jobs have the same date and page, so the job alone can keep the second line out: the
    // heading and one line remain.
    ASSERT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.cell(1, pcData), "job A");
}

// A second-layout page whose "PAGE" stands one byte away from the second layout's places,
// after first-layout pages, is still read by the second layout's parser.
TEST(PageHandOver, ASecondLayoutHeadIsKnownByItsWordsWhereverPageStands) {
    auto rows = [](const Lines& lines, const std::string& date) {
        std::vector<LineRow> out;
        for (const std::string& l : lines) out.push_back({l, date});
        return out;
    };
    Lines second = fixtureLines("second_grade1.txt");
    for (std::string& s : second)
        if (s.find("PAGE") != std::string::npos) s = replaced(s, "PAGE", " PAGE");
    auto parse = [](const std::vector<LineRow>& r) {
        resetForTests();
        SectionGrid g;
        parsePages(r, g, 1);
        return fbtest::gridTexts(g);
    };
    std::vector<LineRow> both = rows(fixtureLines("first_grade1.txt"), "2003/05/12");
    const std::vector<LineRow> secondRows = rows(second, "2003/05/12");
    // The second listing follows the first in one run, so the parser has to change layout in the
    // middle.
    both.insert(both.end(), secondRows.begin(), secondRows.end());
    auto closings = [](const Lines& texts) {
        Lines out;
        for (const std::string& t : texts)
            if (t.size() > 8 && t.substr(5, 3) == "999") out.push_back(t.substr(9, t.rfind('|') - 9));
        return out;
    };
    // The expected list joins two separate parses in the order in which the combined run meets the
    // pages.
    Lines expected = closings(parse(rows(fixtureLines("first_grade1.txt"), "2003/05/12")));
    // The page column aside, the moved heads give the sections of the listing as written.
    const Lines secondOnly = closings(parse(rows(fixtureLines("second_grade1.txt"), "2003/05/12")));
    // Without closings here the comparison would pass even if the second listing had been ignored.
    ASSERT_FALSE(secondOnly.empty());
    expected.insert(expected.end(), secondOnly.begin(), secondOnly.end());
    EXPECT_EQ(closings(parse(both)), expected);
}

}  // namespace

namespace {

// The section editor takes a date only when it is a day of the calendar, padded or as a
// collector printed it.
TEST(SectionDates, TheSaveCheckRefusesDatesThatAreNoCalendarDays) {
    // Blanks in front and missing zeros are accepted. Refused are days the month does not have,
    // such as 31 September or 29 February 2005, a two-digit year, and texts without slashes or
    // digits.
    const std::vector<std::pair<std::string, bool>> dates = {
        {"2005/01/09", true},  {" 2005/01/09", true}, {"2004/02/29", true},  {"2005/02/29", false},
        {"2005/13/45", false}, {"2005/9/11", true},   {"  2005/1/9", true},  {"2005/9/31", false},
        {"2005/2/29", false},  {"05/09/11", false},   {"yyyy/mm/dd", false}, {"20050109", false}};
    for (const auto& [date, taken] : dates) {
        SCOPED_TRACE(date);
        SectionGrid g;
        // The other cells are filled so that the date alone decides between taken and refused.
        g.cell(1, colLabel) = "0001-999";
        g.cell(1, colJigyo) = "1";
        g.cell(1, colRosen) = "1";
        g.cell(1, colDate) = date;
        Message m;
        EXPECT_EQ(took(FcEditCheckBeforeSave(g), m), taken);
        if (!taken) {
            // The message must name the section by its label and quote its date, as in 0001-999
            // の観測日「2005/13/45」, so the user can find the row.
            EXPECT_NE(m.text.find("0001-999 の観測日「" + text::trim(date) + "」"), std::string::npos) << m.text;
        }
    }
}

}  // namespace
