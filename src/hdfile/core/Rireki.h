#pragma once
// The benchmark history table Rireki: its column upgrades, the key of a benchmark (kind
// family, grade character, number), and the search, numbering, save and delete of one
// benchmark's row. Values always go into the statements as bound parameters, so a text is
// stored exactly as typed.

#include "dao/Dao.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace hdfile::core {

// The list texts of the history window, in list order.
extern const std::vector<std::string> kHenkouItems;   // "1:改測再設" … "8:測標水準"
extern const std::vector<std::string> kNengoItems;    // "1:明治" … "5:令和"
extern const std::vector<std::string> kTokyuItems;    // "L0G:日本水準原点" … "L0K:公共水準点"
extern const std::vector<std::string> kSokuteiItems;  // "0:1秒単位", "2:0.01秒単位", "4:0.0001秒単位"

// The key of a benchmark's row: the first two characters of the kind text, its third, and
// the number as typed (not trimmed).
struct RirekiKey {
    std::string family;
    std::string grade;
    std::string number;
};
RirekiKey keyOf(const std::string& kindText, const std::string& number);

// What the history inputs show of a found row.
struct RirekiShown {
    int henkouIndex = -1;   // list index of 変更コード
    int nengoIndex = -1;    // list index of 年号
    int sokuteiIndex = 0;   // list index of 測定方法
    std::string secondsFormat;  // "00", "00.00", "00.0000" or "" (plain number)
    std::string nen, tuki, niti;
    std::string oldHeight, newHeight, gravity;
    std::array<std::string, 3> ido, keido;  // degrees, minutes, seconds
};

// The first row of the benchmark in job jobId, as the inputs show it; nullopt when the
// benchmark has none. Raises when the row cannot be shown (a Null date or height, a change
// kind or era outside its list).
std::optional<RirekiShown> searchRireki(dao::Database& db, const std::string& jobId, const RirekiKey& key);

// The next RecNo of the job: its highest plus 1, or 1.
long nextRecNo(dao::Database& db, const std::string& jobId);

// The texts of the record inputs at a save.
struct RirekiInput {
    std::string henkou, nengo, sokutei;  // list texts ("" without a selection)
    std::string nen, tuki, niti;
    std::string oldHeight, newHeight, gravity;
    std::array<std::string, 3> ido, keido;
};

// Whether the save goes ahead at all: kind, number, year, month and day given, a change kind
// chosen, and no seconds text with a second decimal point.
bool saveAllowed(const std::string& kindText, const std::string& number, const RirekiInput& in);

// The seconds text cut to the method ('0' drops the point and the decimals, '2' keeps two
// decimals, '4' four); a text without a point stays.
std::string cutSeconds(const std::string& text, char method);

// "00" of a date box: a single digit gains a leading zero.
std::string twoDigitBox(const std::string& text);

// Saves the benchmark's row in one transaction: updates it when found, else inserts it with
// the next RecNo. The seconds are cut to the method first (written back into in). Raises,
// leaving the table as it was, when no method is chosen or the database refuses.
void saveRireki(dao::Database& db, const std::string& jobId, bool found, const RirekiKey& key, RirekiInput& in);

// Deletes the benchmark's rows; returns how many there were.
long deleteRireki(dao::Database& db, const std::string& jobId, const RirekiKey& key);

// The history boxes' character filter: the code of a refused key becomes 0. Mode 1 takes
// digits and backspace, mode 2 also "-", "." and the capitals A to Z; the apostrophe and
// Enter never pass.
void FcKeyFilter(int& code, int mode);
// The height boxes: a minus sign only into an empty box, one decimal point, then mode 2.
void heightKeyFilter(const std::string& boxText, int& code);

// The longest text of the seconds boxes for a method list text ('0' 2, '2' 5, '4' 7);
// nullopt for any other.
std::optional<int> secondsMaxLength(const std::string& sokuteiText);

}  // namespace hdfile::core
