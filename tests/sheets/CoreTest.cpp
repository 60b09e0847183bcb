// The rules of the cover-sheet and accuracy-control programs without a window: texts
// derived from project numbers, the observation period, the sheet rows, the masters
// offered, the re-measurement rate, the key filters and the calibration dates.

#include "sheets/core/Quality.h"
#include "sheets/core/SheetData.h"
#include "support/ErrorOf.h"
#include "support/ProgramFolder.h"
#include "vb/Conversion.h"
#include "vb/Strings.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace sheets::core;
using ravo::test::errorOf;
using ravo::test::ProgramFolder;

namespace {

// Fixture for the tests that need a database: each test gets its own program folder with job A,
// whose file stays open as db. Test data goes in through the file's path, the functions under test
// work through db, and rows() reads back what they stored. Tests that only pass texts use plain
// TEST and skip this set-up.
class SheetsCore : public ::testing::Test {
protected:
    void SetUp() override {
        path = pf.addJob('A');
        db = dao::DBEngine::Workspaces(0).OpenDatabase(path);
    }
    // The isOpen check covers a SetUp that failed before the database was opened, since TearDown
    // runs then too.
    void TearDown() override {
        if (db.isOpen()) db.Close();
    }
    // Reads a whole sheet table back as texts. Cells come in the order of t.columns, whatever
    // order SELECT * yields, so a result compares directly with the values given to replaceRow.
    // Sorting by job and project number makes an index such as stored[0] predictable; the table
    // must have both columns.
    std::vector<std::vector<std::string>> rows(const SheetTable& t) {
        dao::Recordset rs = db.OpenRecordset(std::string("SELECT * FROM ") + t.name + " ORDER BY JobId, 事業番号",
                                             dao::dbOpenSnapshot);
        std::vector<std::vector<std::string>> out;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            std::vector<std::string> r;
            for (const auto& c : t.columns) {
                const vb::Variant v = rs[c].Value();
                // The marker keeps Null apart from an empty string, so an expected "" also proves
                // that an empty text was stored and not Null.
                r.push_back(v.isNull() ? "<Null>" : vb::CStr(v));
            }
            out.push_back(r);
        }
        rs.Close();
        return out;
    }

    // Declared before db, so it is destroyed after it: the folder outlives the database object
    // that uses a file in it.
    ProgramFolder pf;
    std::string path;
    dao::Database db;
};

}  // namespace

// The third character of the number picks the era and the next two are the year, as full-width
// digits. For "1 503101" that is era 5 and year 03: the cover drops the leading zero (３) while the
// attachment keeps it (０３). Year 00 leaves the cover with the era alone, and a single digit, as in
// "1 45", is not padded.
TEST(SheetsTexts, YearTextsFromTheProjectNumber) {
    struct Case {
        const char* jigyoNo;
        const char* cover;
        const char* attachment;
    } cases[] = {
        {"1 415201", "平成１５年度", "１５"},
        {"1 503101", "令和３年度", "０３"},
        {"1 100101", "明治年度", "００"},
        {"1 362101", "昭和６２年度", "６２"},
        {"1 215101", "大正１５年度", "１５"},
        {"1 015101", "１５年度", "１５"},   // no era for "0"
        {"1 907101", "７年度", "０７"},     // nor for "9"
        {"1 4", "平成年度", ""},            // too short for a year
        {"1 45", "平成５年度", "５"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jigyoNo);
        EXPECT_EQ(coverYearText(c.jigyoNo), c.cover);
        EXPECT_EQ(attachmentYearText(c.jigyoNo), c.attachment);
    }
    // The attachment year is taken from the trimmed number.
    EXPECT_EQ(attachmentYearText("  1 503101"), "０３");
}

// The sixth character of the trimmed number is the code: 1, 2, 3, 4 and 7 have a text, while
// another character or a shorter number gives an empty one. The last case needs the trimming: the
// sixth character of " 1 4151 " as typed is 5, which has no text.
TEST(SheetsTexts, WorkPurposeFromTheWorkKindCode) {
    struct Case {
        const char* jigyoNo;
        const char* purpose;
    } cases[] = {{"1 4151", "改測"},   {"1 4152", "検測"},         {"1 4153", "特定"}, {"1 4154", "地盤沈下"},
                 {"1 4155", ""},       {"1 4156", ""},             {"1 4157", "本作業での検測"},
                 {"1 4158", ""},       {"1 415A", ""},             {"1 415", ""},      {" 1 4151 ", "改測"}};
    for (const auto& c : cases) EXPECT_EQ(workPurposeText(c.jigyoNo), c.purpose) << c.jigyoNo;
}

// The stored texts are not reformatted, so "7.0" keeps its zero. A Null adds nothing, but the
// fixed words and units around it stay.
TEST(SheetsTexts, LoopClosureLineJoinsStoredTextsAndSkipsNull) {
    EXPECT_EQ(loopClosureLine(vb::Variant("12.345"), vb::Variant("3.2"), vb::Variant("7.0")),
              "環閉合(12.345km)　3.2mm　(許容範囲 7.0mm)");
    EXPECT_EQ(loopClosureLine(vb::Null, vb::Null, vb::Null), "環閉合(km)　mm　(許容範囲 mm)");
}

// The length counts characters, not bytes: the date with a full-width year is ten characters long
// although it takes more bytes. Nine and eleven characters are both refused.
TEST(SheetsTexts, PeriodCaptionIsEmptyOrTenCharacters) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {{"", true}, {"2003/12/12", true}, {"2003/1/12", false}, {"2003/12/120", false},
                 {"２００３/12/12", true}};
    for (const auto& c : cases) EXPECT_EQ(periodTextAcceptable(c.text), c.ok) << c.text;
}

TEST_F(SheetsCore, ObservationPeriodSpansTheProjectsDatedSectionsOfTheJob) {
    // The rows are out of order on purpose. The first and the last dated row of 1 415101 both hold
    // 2003/12/12, so only a true minimum finds 2003/11/02. The older dates under 1 415102 and job
    // B must not widen the period, and 1 415103 has a row but no date.
    pf.insertRows(path, "EditData", {"JobId", "事業番号", "観測日"},
                  {{"A", "1 415101", "2003/12/12"},
                   {"A", "1 415101", "2003/11/02"},
                   {"A", "1 415101", vb::Null},
                   {"A", "1 415101", "2003/12/12"},
                   {"A", "1 415102", "2001/01/01"},
                   {"B", "1 415101", "1999/01/01"},
                   {"A", "1 415103", vb::Null}});
    struct Case {
        const char* jigyoNo;
        const char* from;
        const char* to;
    } cases[] = {{"1 415101", "2003/11/02", "2003/12/12"},
                 {"1 415102", "2001/01/01", "2001/01/01"},
                 {"1 415103", "", ""},
                 {"1 415109", "", ""}};
    for (const auto& c : cases) {
        const Period p = observationPeriod(db, "A", c.jigyoNo);
        EXPECT_EQ(p.from, c.from) << c.jigyoNo;
        EXPECT_EQ(p.to, c.to) << c.jigyoNo;
    }
}

// The list is sorted by number, not by insertion: 1 415201 goes in first and comes out second. An
// empty job id gives an empty list.
TEST_F(SheetsCore, ProjectListAndTheChosenProjectsNames) {
    pf.insertRows(path, "ComJigyoBangoMst", {"JobId", "事業番号", "地区名漢字", "等級名"},
                  {{"A", "1 415201", "西地区", "二等"},
                   {"A", "1 415101", "東地区", "一等"},
                   {"A", "1 415301", vb::Null, "一等"},
                   {"B", "1 000000", "他", "一等"}});
    EXPECT_EQ(projectNumbers(db, "A"), (std::vector<std::string>{"1 415101", "1 415201", "1 415301"}));
    EXPECT_TRUE(projectNumbers(db, "").empty());

    // The names follow the chosen project, not the first one of the list.
    const ProjectNames second = projectNames(db, "A", "1 415201");
    ASSERT_TRUE(second.found);
    EXPECT_EQ(vb::CStr(second.district), "西地区");
    EXPECT_EQ(vb::CStr(second.grade), "二等");
    // A project with a Null district is still found, and the Null is handed on. The next number
    // exists under job B alone, so it is not found for job A.
    EXPECT_TRUE(projectNames(db, "A", "1 415301").district.isNull());
    EXPECT_FALSE(projectNames(db, "A", "1 000000").found);
}

// Job and project number together identify a row. A second write with the same pair replaces the
// first, while a neighbouring project and the same pair in another table stay untouched.
// Apostrophes and outer spaces must reach the table unchanged.
TEST_F(SheetsCore, ReplacingARowKeepsOneRowWithTheLastValuesAndTheTextAsTyped) {
    const SheetTable& t = wShuboHyousi();
    replaceRow(db, t, {"A", "1 415101", "東地区", "一等", "測量社", "first", "平成１５年度", "", ""});
    replaceRow(db, wSeikahyouHyousi(), {"A", "1 415101", "東", "一等", "社", "other table", "", "", ""});
    replaceRow(db, t, {"A", "1 415102", "東地区", "一等", "測量社", "kept", "", "", ""});
    replaceRow(db, t,
               {"A", "1 415101", "O'Hara地区", "一等", "社'", " it's 100' ", "平成１５年度", "2003/11/02",
                "2003/12/12"});

    const auto stored = rows(t);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0], (std::vector<std::string>{"A", "1 415101", "O'Hara地区", "一等", "社'", " it's 100' ",
                                                   "平成１５年度", "2003/11/02", "2003/12/12"}));
    EXPECT_EQ(stored[1][5], "kept");
    EXPECT_EQ(rows(wSeikahyouHyousi()).at(0)[5], "other table");

    const auto row = readRow(db, t, "A", "1 415101");
    ASSERT_TRUE(row.has_value());
    // The spaces around the text are still in the stored row, as the comparison above shows;
    // trimOrEmpty takes them off only for the reader.
    EXPECT_EQ(trimOrEmpty(row->at("作業経費")), "it's 100'");
    EXPECT_FALSE(readRow(db, t, "B", "1 415101").has_value());
}

TEST_F(SheetsCore, AValueTooLongForItsColumnLeavesTheStoredRowWhole) {
    const SheetTable& t = wShuboHyousi();
    const std::vector<std::string> before = {"A", "1 415101", "東", "一等", "社", "cost", "", "", ""};
    replaceRow(db, t, before);
    struct Case {
        const char* name;
        std::size_t column;
        std::string value;
    } cases[] = {{"work cost of 256 characters", 5, std::string(256, 'x')},
                 {"period of 11 characters", 7, "2003/12/120"},
                 {"job id of two letters", 0, "AB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto values = before;
        // Every case also changes the cost, so a partly written row would show. This must come
        // before the next assignment: the first case puts its 256 characters in this same column,
        // and the reverse order would overwrite them with a value that fits.
        values[5] = "changed";
        values[c.column] = c.value;
        try {
            replaceRow(db, t, values);
            ADD_FAILURE() << "saved";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number, 3163);
            EXPECT_NE(e.Description.find(t.columns[c.column]), std::string::npos) << e.Description;
        }
        // Comparing the whole table also catches a stray extra row, which matters for the job id
        // case because there the key itself changes.
        EXPECT_EQ(rows(t), std::vector<std::vector<std::string>>{before});
    }
    // A column of 255 characters takes 255 double-byte characters.
    auto values = before;
    values[5] = vb::String(255, "費");
    replaceRow(db, t, values);
    EXPECT_EQ(rows(t).at(0)[5], values[5]);
}

TEST_F(SheetsCore, AFailedInsertRollsTheDeleteBack) {
    const SheetTable& t = wSokuhouBessi();
    replaceRow(db, t, {"A", "1 415101", "東", "１５", "不動点"});
    // A trigger of another writer refuses one value of the insert.
    sqlite3* raw = nullptr;
    // The trigger is created over a second connection but is kept in the database file, so it also
    // fires for inserts made through db after this connection is closed.
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TRIGGER refuse BEFORE INSERT ON wSokuhouBessi WHEN NEW.不動点名 = 'refused' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    // A value the trigger lets through is saved first, which shows that writing still works and
    // that the next failure comes from the refused value alone.
    replaceRow(db, t, {"A", "1 415101", "東", "１５", "kept"});
    EXPECT_NE(errorOf([&] { replaceRow(db, t, {"A", "1 415101", "東", "１５", "refused"}); }), 0);
    // RAISE(ABORT) undoes just the failing insert, not a delete made earlier in the transaction.
    // Without a rollback in replaceRow the table would be empty here.
    EXPECT_EQ(rows(t), (std::vector<std::vector<std::string>>{{"A", "1 415101", "東", "１５", "kept"}}));
}

// Both texts are rounded to whole numbers, halves to the even one, before dividing; the percentage
// is then rounded to two decimals without trailing zeros. "2.5" of "3" becomes 2 of 3, or 66.67,
// where the unrounded value would give 83.33. A total that is empty, zero or rounds to zero, like
// "0.4", gives an empty rate, but an empty first count is taken as 0.
TEST(SheetsQuality, RemeasureRate) {
    struct Case {
        const char* saisoku;
        const char* sousoku;
        const char* rate;
    } cases[] = {{"1", "3", "33.33"}, {"2", "3", "66.67"}, {"1", "8", "12.5"},  {"3", "3", "100"},
                 {"1", "", ""},       {"1", "0", ""},      {"", "4", "0"},
                 {"2.5", "3", "66.67"},  // 2.5 rounds to 2
                 {"3.5", "8", "50"},  {"-1", "4", "-25"},  {"1", "0.4", ""}, {"32767", "32767", "100"}};
    for (const auto& c : cases)
        EXPECT_EQ(remeasureRate(c.saisoku, c.sousoku), c.rate) << c.saisoku << " / " << c.sousoku;
    // A box whose text is no number is refused, not read by its leading digits (the cases
    // "-" and "12abc" gave 0 and 12 before).
    for (auto [s, t] : {std::pair{"-", "4"}, {"12abc", "24"}, {"1-2", "4"}, {"1", "1.2.3"}})
        EXPECT_EQ(errorOf([&] { remeasureRate(s, t); }), 13) << s << " / " << t;
    // Numbers outside -32768 to 32767 raise overflow (6), distinct from the type mismatch (13)
    // above. 32768 and -32769 lie just past the two limits.
    for (auto [s, t] : {std::pair{"40000", "3"}, {"1", "32768"}, {"-32769", "1"}})
        EXPECT_EQ(errorOf([&] { remeasureRate(s, t); }), 6) << s << " / " << t;
}

// The answer depends on the text already in the box and on the cursor, counted from 0. A minus is
// taken only at position 0 and if there is none yet. A point needs periodflg, no earlier point and
// a position after the start, though directly behind a minus will do. Backspace (8) and Enter (13)
// pass; other control codes such as 3 and 24 do not.
TEST(SheetsQuality, NumericKeyFilter) {
    struct Case {
        int key;
        bool periodflg;
        const char* text;
        long pos;
        bool accepted;
    } cases[] = {
        {'5', false, "12", 1, true},     {8, false, "12", 2, true},       {13, true, "", 0, true},
        {'-', false, "12", 0, true},     {'-', false, "12", 1, false},    {'-', true, "-12", 0, false},
        {'-', true, "", 0, true},        {'.', true, "12", 2, true},      {'.', true, "12", 0, false},
        {'.', false, "12", 2, false},    {'.', true, "1.2", 3, false},    {'.', true, "-", 1, true},
        {'a', true, "", 0, false},       {' ', true, "1", 1, false},      {22, true, "1", 1, false},  // Ctrl+V
        {3, true, "1", 1, false},        {24, true, "1", 1, false},       {-32177, true, "", 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numKeyAccepted(c.key, c.periodflg, c.text, c.pos), c.accepted)
            << c.key << " periodflg " << c.periodflg << " text '" << c.text << "' at " << c.pos;
}

// Two runs of ten codes are accepted, '0' to '9' and -32177 to -32168, with the codes just outside
// the second run tested as refused. The numeric filter above refuses -32177, so the two filters
// are not interchangeable.
TEST(SheetsQuality, ExperienceKeyFilter) {
    struct Case {
        int key;
        bool accepted;
    } cases[] = {{'0', true},     {'9', true},     {-32177, true}, {-32168, true}, {-32178, false},
                 {-32167, false}, {8, true},       {13, true},     {'-', false},   {'.', false},
                 {22, false},     {'a', false}};
    for (const auto& c : cases) EXPECT_EQ(experienceKeyAccepted(c.key), c.accepted) << c.key;
}

// Month (1 to 12) and day (1 to 31) are checked separately, so 2012/02/30 passes and 2012/04/32
// does not. The untouched mask counts as no date and is accepted; a partly filled one is faulty.
TEST(SheetsQuality, CalibrationDates) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {{"____/__/__", true}, {"2012/02/30", true}, {"0000/01/01", true}, {"2012/12/31", true},
                 {"2012/00/10", false}, {"2012/13/01", false}, {"2012/04/32", false}, {"2012/04/00", false},
                 {"2012/1_/__", false}, {"____/01/01", false}};
    for (const auto& c : cases) EXPECT_EQ(calibrationDateAcceptable(c.text), c.ok) << c.text;

    EXPECT_EQ(firstFaultyDate({kEmptyDate, kEmptyDate, kEmptyDate, kEmptyDate}), std::nullopt);
    // The result is the zero-based place of the first faulty date: both middle dates are wrong and
    // the earlier one is reported.
    EXPECT_EQ(firstFaultyDate({kEmptyDate, "2012/13/01", "2012/00/01", kEmptyDate}), 1);
    EXPECT_EQ(firstFaultyDate({"2012/01/01", "2012/01/01", "2012/01/01", "2012/1_/__"}), 3);
    // The messages share their index with the dates given to firstFaultyDate, so the date of 標尺１
    // has to be passed third.
    EXPECT_EQ(dateMessages()[2], "標尺１検定年月日入力に誤りがあります");
}

TEST_F(SheetsCore, MastersOfferedAndStoredValuesStayWithTheirEntries) {
    pf.insertRows(path, "ComKansokushameiMst", {"JobId", "観測者名_分類番号", "観測者名漢字"},
                  {{"A", "3", "佐藤"}, {"A", "1", "山田"}, {"A", "2", "鈴木"}, {"A", "4", "田中"}, {"B", "0", "他"}});
    pf.insertRows(path, "ComShiyouKIkaimeiMst", {"JobId", "使用機械名_分類番号", "使用機械名"},
                  {{"A", "1", "レベル一号機ＡＢＣＤＥＦＧＨＩＪ 1234"}});
    const auto observers = offeredObservers(db, "A");
    // Job A has four observers, but only the first three by code are offered, and job B's code 0
    // does not push in ahead of them.
    ASSERT_EQ(observers.size(), 3u);
    EXPECT_EQ(observers[0].code, "1");
    EXPECT_EQ(observers[2].name, "佐藤");
    const auto instruments = offeredInstruments(db, "A");
    ASSERT_EQ(instruments.size(), 1u);
    EXPECT_EQ(instruments[0].name, "レベル一号機ＡＢＣＤＥＦＧＨＩＪ 1");  // 18 characters
    EXPECT_TRUE(offeredRods(db, "A").empty());

    // A header stored when observer 2 came first and observer 1 was not listed: each
    // experience stays with its observer's code, a code no longer offered is left out.
    std::map<std::string, vb::Variant> row = {{"観測者１", vb::Variant("2")}, {"経験年数１", vb::Variant("１２")},
                                              {"観測者２", vb::Variant("3")}, {"経験年数２", vb::Variant(" 5 ")},
                                              {"観測者３", vb::Variant("9")}, {"経験年数３", vb::Variant("7")}};
    // Matching goes by code, not by place. Slot 1 holds code 2, so its １２ lands beside the second
    // observer; slot 2 holds code 3, so its 5 lands third, trimmed. Observer 1 has no stored slot
    // and gets an empty text.
    EXPECT_EQ(placeStoredValues(observers, row, observerColumns()), (std::vector<std::string>{"", "１２", "5"}));
    row = {{"測器１", vb::Null}, {"測器１検定年月日", vb::Null}, {"測器２", vb::Variant("1")},
           {"測器２検定年月日", vb::Variant("2012/04/01")}};
    // The result has one entry per offered instrument. The Null slot is passed over, and the date
    // from stored slot 2 moves to the first place because its code is that of the only instrument
    // offered.
    EXPECT_EQ(placeStoredValues(instruments, row, instrumentColumns()), (std::vector<std::string>{"2012/04/01"}));
}

TEST_F(SheetsCore, QualityRowIsStoredWholeOrNotAtAll) {
    QualityEntry e;
    e.jobId = "A";
    e.jigyoNo = "1 415101";
    e.sagyoumei = "作業'名";
    e.heigousa = "-3.2";
    e.observerCodes = {"1", "2", ""};
    e.experience = {"１２", "5", "9"};  // the third has no observer: not stored
    e.instrumentCodes = {"1", ""};
    e.instrumentDates = {kEmptyDate, "2012/01/01"};
    e.rodCodes = {"1", "2"};
    e.rodDates = {"2012/04/01", kEmptyDate};
    e.saisoku = "1";
    e.sousoku = "3";
    e.kouten = "0.5";
    const auto values = qualityRowValues(e);
    const auto& cols = wSeidoKanri().columns;
    // The values and the column names are paired by index in the loop below, so unequal lengths
    // must stop the test first.
    ASSERT_EQ(values.size(), cols.size());
    std::map<std::string, std::string> byName;
    for (std::size_t i = 0; i < cols.size(); ++i) byName[cols[i]] = values[i];
    EXPECT_EQ(byName["作業名"], "作業'名");
    EXPECT_EQ(byName["経験年数１"], "１２");
    EXPECT_EQ(byName["観測者３"], "");
    EXPECT_EQ(byName["経験年数３"], "");
    EXPECT_EQ(byName["測器１"], "1");
    EXPECT_EQ(byName["測器１検定年月日"], "");
    // A date was entered here, but the second instrument has no code, so the date is dropped. The
    // reverse is kept: rod 2 below has a code and no date.
    EXPECT_EQ(byName["測器２検定年月日"], "");
    EXPECT_EQ(byName["標尺１検定年月日"], "2012/04/01");
    EXPECT_EQ(byName["標尺２"], "2");
    EXPECT_EQ(byName["再測率"], "33.33");
    EXPECT_EQ(byName["交点の標準偏差"], "0.5");

    replaceRow(db, wSeidoKanri(), values);
    e.sagyoumei = "changed";
    e.saisoku = "40000";
    // The overflow arises while the row's values are being built, before replaceRow is entered, so
    // nothing has been deleted and the earlier row must still be there in full.
    EXPECT_EQ(errorOf([&] { replaceRow(db, wSeidoKanri(), qualityRowValues(e)); }), 6);
    const auto stored = rows(wSeidoKanri());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], values);
}
