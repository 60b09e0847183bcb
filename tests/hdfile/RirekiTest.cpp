// The benchmark history table: column upgrades, numbering, search, save and delete by the
// key of kind family, grade character and number, texts stored as typed, key filters.

#include "hdfile/core/Rireki.h"
#include "hdfile/core/WsFile.h"

#include "support/ProgramFolder.h"
#include "vb/Conversion.h"

#include <gtest/gtest.h>

using namespace hdfile::core;
using ravo::test::ProgramFolder;

namespace {

// Each test gets a fresh program folder with job A's database, opened in workspace 0. That is the
// same workspace whose transaction level some tests check at their end.
class Rireki : public ::testing::Test {
protected:
    void SetUp() override {
        path = pf.addJob('A');
        db = dao::DBEngine::Workspaces(0).OpenDatabase(path);
    }
    // TearDown also runs when SetUp failed, so the database may not be open here. Closing it now
    // comes before the members are destroyed.
    void TearDown() override {
        if (db.isOpen()) db.Close();
    }
    // A complete set of boxes that passes every check, so a test changes just the box it is about.
    // The list texts carry their code before the colon, and method 4 keeps four decimals, so the
    // seconds 12.3456 are stored whole.
    RirekiInput input(const std::string& henkou = "5:新設") {
        RirekiInput in;
        in.henkou = henkou;
        in.nengo = "5:令和";
        in.sokutei = "4:0.0001秒単位";
        in.nen = "1";
        in.tuki = "2";
        in.niti = "3";
        in.oldHeight = "12.5";
        in.newHeight = "-3.25";
        in.gravity = "979799.12";
        in.ido = {"35", "41", "12.3456"};
        in.keido = {"139", "45", "1.5"};
        return in;
    }
    // The search decides between updating and inserting, because saveRireki is told by a flag
    // whether the row exists. The input is taken by value: saveRireki writes the cut seconds back
    // into it, and the caller's copy stays as it was.
    void save(const std::string& kind, const std::string& number, RirekiInput in, const std::string& job = "A") {
        const RirekiKey key = keyOf(kind, number);
        const bool found = searchRireki(db, job, key).has_value();
        saveRireki(db, job, found, key, in);
    }
    // JobId, RecNo, 等級, 標石番号, 水準点種別 of every row, by RecNo.
    std::vector<std::string> rows(const std::string& extra = "") {
        dao::Recordset rs = db.OpenRecordset("SELECT * FROM Rireki ORDER BY JobId, RecNo", dao::dbOpenSnapshot);
        std::vector<std::string> out;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            // Kind family and grade sit in two columns and are joined here, so L0 and 1 read as
            // L01, the way the key is typed.
            std::string r = vb::CStr(rs["JobId"].Value()) + "," + vb::CStr(rs["RecNo"].Value()) + "," +
                            vb::CStr(rs["水準点種別"].Value()) + vb::CStr(rs["等級"].Value()) + "," +
                            vb::CStr(rs["標石番号"].Value());
            // With a column name in extra, its value is appended to each row. Null shows as an
            // empty text and is kept away from CStr.
            if (!extra.empty()) {
                const vb::Variant v = rs[extra].Value();
                r += "," + (v.isNull() ? std::string() : vb::CStr(v));
            }
            out.push_back(r);
        }
        return out;
    }

    // Members are destroyed in reverse order, so the database object goes before the folder that
    // holds its file.
    ProgramFolder pf;
    std::string path;
    dao::Database db;
};

using Rows = std::vector<std::string>;

}  // namespace

// A new row takes the job's highest RecNo plus one. Deleting number 3 leaves 2 as the highest, so
// the next row is 3 again; deleting number 2 leaves 3 as the highest, so the next row is 4 and the
// gap stays. Each job counts for itself, and a job without rows starts at 1.
TEST_F(Rireki, NumberingPerJobReusesOnlyTheHighestNumber) {
    save("L01:一等水準点", "100", input());
    save("L01:一等水準点", "200", input());
    save("L01:一等水準点", "300", input());
    save("L01:一等水準点", "900", input(), "B");
    EXPECT_EQ(rows(), (Rows{"A,1,L01,100", "A,2,L01,200", "A,3,L01,300", "B,1,L01,900"}));

    deleteRireki(db, "A", keyOf("L01", "300"));
    save("L01:一等水準点", "400", input());
    EXPECT_EQ(rows(), (Rows{"A,1,L01,100", "A,2,L01,200", "A,3,L01,400", "B,1,L01,900"}));

    deleteRireki(db, "A", keyOf("L01", "200"));
    save("L01:一等水準点", "500", input());
    EXPECT_EQ(rows(), (Rows{"A,1,L01,100", "A,3,L01,400", "A,4,L01,500", "B,1,L01,900"}));
    EXPECT_EQ(nextRecNo(db, "C"), 1);
}

// The key uses the code and ignores the name after the colon. The second save under L02 therefore
// finds the first row and overwrites its change code 1 with 7, while RecNo stays 1. L09 goes the
// same way through three spellings and ends at 3.
TEST_F(Rireki, KindsSharingACodeAddressTheSameRowAndUpdatesKeepRecNo) {
    save("L02:二等水準点", "42", input("1:改測再設"));
    save("L02:二等道路水準点", "42", input("7:改算"));
    save("L09:験潮場固定点", "43", input());
    save("L09:地殻変動観測固定点", "43", input("2:移転"));
    save("L09", "43", input("3:単独再設"));  // the bare code typed into the list
    EXPECT_EQ(rows("変更コード"), (Rows{"A,1,L02,42,7", "A,2,L09,43,3"}));
    // The number is a key as typed: a blank makes another benchmark.
    save("L02:二等水準点", "42 ", input());
    EXPECT_EQ(rows().size(), 3u);
}

TEST_F(Rireki, SavedValuesAndTextsStoredAsTyped) {
    RirekiInput in = input();
    // The key text splits by position: the first two characters, L0, are the kind family and the
    // third, here the apostrophe, is the grade. All three parts must reach the table and match
    // again in the search and the delete below.
    save("L0'", "12'3", in);  // an apostrophe typed into the kind list and past the filter
    dao::Recordset rs = db.OpenRecordset("SELECT * FROM Rireki", dao::dbOpenSnapshot);
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(vb::CStr(rs["水準点種別"].Value()), "L0");
    EXPECT_EQ(vb::CStr(rs["等級"].Value()), "'");
    EXPECT_EQ(vb::CStr(rs["標石番号"].Value()), "12'3");
    EXPECT_EQ(vb::CStr(rs["年号"].Value()), "5");
    // Year, month and day were typed as 1, 2 and 3; each is padded to two digits and joined.
    EXPECT_EQ(vb::CStr(rs["年月日"].Value()), "010203");
    EXPECT_EQ(vb::CStr(rs["変更コード"].Value()), "5");
    EXPECT_EQ(vb::CDbl(rs["旧点標高"].Value()), 12.5);
    EXPECT_EQ(vb::CDbl(rs["新点標高"].Value()), -3.25);
    EXPECT_EQ(vb::CDbl(rs["新点緯度_秒"].Value()), 12.3456);
    EXPECT_EQ(vb::CStr(rs["新点経度_度"].Value()), "139");
    EXPECT_EQ(vb::CStr(rs["測定方法"].Value()), "4");
    rs.Close();

    const std::optional<RirekiShown> s = searchRireki(db, "A", keyOf("L0'", "12'3"));
    ASSERT_TRUE(s);
    // These are list positions counted from zero, not codes. Change code 5 and era code 5 are both
    // at position 4, but method code 4 is at position 2, so the method's position cannot be had by
    // subtracting one.
    EXPECT_EQ(s->henkouIndex, 4);
    EXPECT_EQ(s->nengoIndex, 4);
    EXPECT_EQ(s->sokuteiIndex, 2);
    EXPECT_EQ(s->nen + s->tuki + s->niti, "010203");
    EXPECT_EQ(s->ido, (std::array<std::string, 3>{"35", "41", "12.3456"}));
    // Seconds come back in the format of the stored method, so 1.5 typed under method 4 is shown
    // as 01.5000.
    EXPECT_EQ(s->keido, (std::array<std::string, 3>{"139", "45", "01.5000"}));
    EXPECT_EQ(s->oldHeight, "12.5");
    EXPECT_FALSE(searchRireki(db, "A", keyOf("L01", "12'3")).has_value());
    // The return value is the number of rows deleted, so a second delete of the same key gives 0
    // and does not throw.
    EXPECT_EQ(deleteRireki(db, "A", keyOf("L0'", "12'3")), 1);
    EXPECT_EQ(deleteRireki(db, "A", keyOf("L0'", "12'3")), 0);
}

// Digits beyond the method's precision are dropped, not rounded: 12.34567 under method 4 becomes
// 12.3456, where rounding would give 12.3457. Method 0 drops the point as well, and a shorter text
// such as 12 is not padded.
TEST_F(Rireki, SecondsAreCutToTheMethodAtTheSave) {
    struct Case {
        const char* method;
        const char* seconds;
        const char* cut;
        double stored;
    } cases[] = {{"2:0.01秒単位", "12.3456", "12.34", 12.34},
                 {"0:1秒単位", "12.3456", "12", 12},
                 {"4:0.0001秒単位", "12.34567", "12.3456", 12.3456},
                 {"2:0.01秒単位", "12", "12", 12}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        RirekiInput in = input();
        in.sokutei = c.method;
        in.ido[2] = c.seconds;
        const std::string number = std::to_string(++n);
        // Called directly and not through save, because the cut text is written back into the
        // input and the next line reads it there.
        saveRireki(db, "A", false, keyOf("L01", number), in);
        EXPECT_EQ(in.ido[2], c.cut);
        dao::Recordset rs = db.OpenRecordset("SELECT 新点緯度_秒 FROM Rireki WHERE 標石番号 = ?", dao::dbOpenSnapshot,
                                             number);
        EXPECT_DOUBLE_EQ(vb::CDbl(rs.Fields(0).Value()), c.stored);
    }
    EXPECT_EQ(cutSeconds("12.3", '4'), "12.3");
    // Room for two whole digits, the point and the decimals: 2 + 1 + 2 = 5 for method 2 and 2 + 1
    // + 4 = 7 for method 4. Method 0 has no point, and without a method there is no length to
    // give.
    EXPECT_EQ(*secondsMaxLength("2:0.01秒単位"), 5);
    EXPECT_EQ(*secondsMaxLength("4:0.0001秒単位"), 7);
    EXPECT_EQ(*secondsMaxLength("0:1秒単位"), 2);
    EXPECT_FALSE(secondsMaxLength(""));
}

TEST_F(Rireki, SaveWithoutMethodFailsAndChangesNothing) {
    save("L01", "1", input("1:改測再設"));
    RirekiInput in = input("8:測標水準");
    in.sokutei = "";
    // Both paths are tried, the update of an existing row and the insert of a new one. The change
    // code must stay 1 and no second row may appear.
    EXPECT_THROW(saveRireki(db, "A", true, keyOf("L01", "1"), in), vb::Error);
    EXPECT_THROW(saveRireki(db, "A", false, keyOf("L01", "2"), in), vb::Error);
    EXPECT_EQ(rows("変更コード"), (Rows{"A,1,L01,1,1"}));
    // A failed save must not leave its transaction open, or later work in this workspace would run
    // inside it.
    EXPECT_EQ(dao::DBEngine::Workspaces(0).transactionLevel(), 0);
}

TEST_F(Rireki, RowsThatCannotBeShownAndRowsWithoutMethod) {
    // The rows are written past saveRireki to get states it would not store. Row 1 has a Null
    // method, row 2 the change code 9 and row 3 a Null date.
    pf.insertRows(path, "Rireki",
                  {"JobId", "RecNo", "等級", "標石番号", "変更コード", "年号", "年月日", "旧点標高", "新点標高",
                   "新点緯度_秒", "新点重力値", "水準点種別", "測定方法"},
                  {{"A", 1, "1", "1", 1, 4, "010101", 1.5, 2.0, 12.5, 9.0, "L0", vb::Null},
                   {"A", 2, "1", "2", 9, 4, "010101", 1.0, 1.0, 1.0, 1.0, "L0", 0},
                   {"A", 3, "1", "3", 1, 4, vb::Null, 1.0, 1.0, 1.0, 1.0, "L0", 0}});
    const std::optional<RirekiShown> s = searchRireki(db, "A", keyOf("L01", "1"));
    ASSERT_TRUE(s);
    // Without a method the first list entry is selected and the seconds appear as stored, with no
    // format. Columns left out of the insert are Null and show as empty boxes.
    EXPECT_EQ(s->sokuteiIndex, 0);
    EXPECT_EQ(s->secondsFormat, "");
    EXPECT_EQ(s->ido[2], "12.5");
    EXPECT_EQ(s->ido[0], "");
    // An exception keeps these apart from an empty result, which means that no such row exists and
    // would make a caller insert a second one.
    EXPECT_THROW(searchRireki(db, "A", keyOf("L01", "2")), vb::Error);
    EXPECT_THROW(searchRireki(db, "A", keyOf("L01", "3")), vb::Error);
}

// saveAllowed answers with false where saveRireki throws. A number of blanks counts as missing,
// and so do an empty kind, change type or day; seconds with two points are refused too.
TEST_F(Rireki, SaveChecksAndKeyFilters) {
    EXPECT_TRUE(saveAllowed("L01", "1", input()));
    EXPECT_FALSE(saveAllowed("", "1", input()));
    EXPECT_FALSE(saveAllowed("L01", " ", input()));
    EXPECT_FALSE(saveAllowed("L01", "1", input("")));
    RirekiInput in = input();
    in.niti = "";
    EXPECT_FALSE(saveAllowed("L01", "1", in));
    in = input();
    in.keido[2] = "1.2.3";
    EXPECT_FALSE(saveAllowed("L01", "1", in));
    EXPECT_EQ(twoDigitBox("7"), "07");

    struct Key {
        int code;
        int mode;
        bool passes;
    } keys[] = {{'5', 1, true}, {8, 1, true},   {'-', 1, false}, {'A', 1, false}, {13, 1, false}, {39, 1, false},
                {'5', 2, true}, {'-', 2, true}, {'.', 2, true},  {'Z', 2, true},  {'a', 2, false}, {' ', 2, false},
                {13, 2, false}, {39, 2, false}};
    for (const Key& k : keys) {
        // The filter swallows a key by setting its code to 0 through the reference, so it works on
        // a copy. Mode 1 passes digits and Backspace (8); mode 2 also passes minus, point and
        // capital letters. Enter (13) and the apostrophe (39) are stopped in both.
        int code = k.code;
        FcKeyFilter(code, k.mode);
        EXPECT_EQ(code != 0, k.passes) << "code " << k.code << " mode " << k.mode;
    }
    // What passes depends on the text already in the box: a minus is taken while it is empty and a
    // point while it holds none. The letter A gets through, so a height still has to be checked as
    // a number when it is saved.
    struct Height {
        const char* box;
        int code;
        bool passes;
    } heights[] = {{"", '-', true}, {"1", '-', false}, {"1", '.', true}, {"1.2", '.', false}, {"1", 'A', true},
                   {"", 39, false}};
    for (const Height& h : heights) {
        int code = h.code;
        heightKeyFilter(h.box, code);
        EXPECT_EQ(code != 0, h.passes) << "box " << h.box << " code " << h.code;
    }
}

namespace {

// The change date is an era date: a day that era's calendar does not have is refused and
// nothing is stored; the last day of February of a leap year is taken.
TEST_F(Rireki, ChangeDatesThatAreNoCalendarDaysAreRefused) {
    // Era years are turned into western ones before the day is checked: 平成31 is 2019, which has no
    // 29 February, while 令和2 is 2020, which has. 昭和64 lasted only until 7 January 1989, so the
    // last row is that era's final day.
    const struct {
        const char* era;
        const char* nen;
        const char* tuki;
        const char* niti;
        bool taken;
    } cases[] = {
        {"4:平成", "31", "2", "29", false}, {"4:平成", "30", "13", "1", false}, {"5:令和", "0", "6", "1", false},
        {"5:令和", "1", "4", "31", false},  {"5:令和", "1", "6", "0", false},   {"", "1", "6", "1", false},
        {"4:平成", "1.5", "6", "1", false}, {"5:令和", "2", "2", "29", true},   {"3:昭和", "64", "1", "7", true},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.era) + c.nen + "/" + c.tuki + "/" + c.niti);
        RirekiInput in = input();
        in.nengo = c.era;
        in.nen = c.nen;
        in.tuki = c.tuki;
        in.niti = c.niti;
        // Taken anew for each case, because the accepted dates add rows as the loop runs.
        const Rows before = rows();
        const std::string key = std::to_string(++number);
        if (c.taken) {
            save("L01", key, in);
            EXPECT_EQ(rows().size(), before.size() + 1);
        } else {
            EXPECT_THROW(save("L01", key, in), vb::Error);
            EXPECT_EQ(rows(), before);
        }
    }
    EXPECT_EQ(dao::DBEngine::Workspaces(0).transactionLevel(), 0);
}

// Every number box of the history editor is blank or one number: a text that is no number
// ("1-2", letters the height boxes' keys let through, a pasted full-width digit) is refused
// with the box named and nothing is stored, instead of its leading number.
TEST_F(Rireki, ABoxThatIsNoNumberIsRefusedWithItsName) {
    using Box = std::string RirekiInput::*;
    // Each entry pairs a box, as a pointer to member, with the caption its error message must
    // carry. The month is among them, so date parts are checked under their own names too.
    const std::pair<Box, const char*> boxes[] = {{&RirekiInput::oldHeight, "旧点標高"},
                                                 {&RirekiInput::newHeight, "新点標高"},
                                                 {&RirekiInput::gravity, "新点重力値"},
                                                 {&RirekiInput::tuki, "変更年月日（月）"}};
    int number = 0;
    for (const auto& [box, caption] : boxes)
        for (const char* bad : {"1-2", "12A", "--1", "1.2.3", "２"}) {
            SCOPED_TRACE(std::string(caption) + " " + bad);
            RirekiInput in = input();
            in.*box = bad;
            const Rows before = rows();
            try {
                // The key number rises even when the save is refused, so each attempt is an insert
                // under a key not used before.
                save("L01", std::to_string(++number), in);
                ADD_FAILURE() << "saved";
            } catch (const vb::Error& e) {
                EXPECT_EQ(vb::errorDescription(e), std::string(caption) + "「" + bad + "」は数値ではありません。");
            }
            EXPECT_EQ(rows(), before);
        }
    RirekiInput seconds = input();
    seconds.ido[2] = "1-2";
    EXPECT_THROW(save("L01", "seconds", seconds), vb::Error);
    // Blank boxes and numbers of every written form are taken.
    RirekiInput fine = input();
    fine.oldHeight = "";
    fine.newHeight = "+0.5";
    fine.gravity = "12.";
    save("L01", "fine", fine);
    // Every earlier save in this test was refused, so this is the table's only row and it gets
    // RecNo 1. The typed +0.5 is stored as a number and reads back without its sign.
    EXPECT_EQ(rows("新点標高").back(), "A,1,L01,fine,0.5");
    EXPECT_EQ(dao::DBEngine::Workspaces(0).transactionLevel(), 0);
}

}  // namespace
