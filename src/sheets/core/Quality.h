#pragma once
// The rules of the accuracy-control header apart from any window: the observers,
// instruments and rods offered for a job, the placing of a stored header's experience
// years and calibration dates beside them, the re-measurement rate, the key filters of
// the numeric and experience boxes, the check of the masked calibration dates, and the
// row that a registration stores.

#include "dao/Dao.h"
#include "schema/PrintedLengths.h"
#include "vb/Variant.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sheets::core {

// ---- The longest texts the header's boxes take (characters) ----
// (named with the sheet frames that print them, in schema/PrintedLengths.h)
inline constexpr int kWorkNameLength = schema::kWorkNameLength;      // 作業名, 作業計画機関名
inline constexpr int kPersonLength = schema::kPersonLength;          // 主任技術者, 作業班長, 点検者
inline constexpr int kRemarksLength = schema::kRemarksLength;        // 摘要
inline constexpr int kFigureLength = schema::kFigureLength;          // 閉合差 to 総距離, 埋標点数 to 交点の標準偏差
inline constexpr int kExperienceLength = schema::kExperienceLength;  // 経験年数 of each observer

// ---- Masters offered on the form ----

// One observer, instrument or rod: its classification number and the name shown.
struct MasterEntry {
    std::string code;
    std::string name;
};
// The first three observers of the job in classification order, names whole.
std::vector<MasterEntry> offeredObservers(dao::Database& db, const std::string& jobId);
// The first two instruments, names cut to 18 characters.
std::vector<MasterEntry> offeredInstruments(dao::Database& db, const std::string& jobId);
// The first two rods, names cut to 10 characters.
std::vector<MasterEntry> offeredRods(dao::Database& db, const std::string& jobId);

// The value stored beside each offered entry: for every offered code, the companion
// value (experience years or calibration date) of the stored pair with the same code;
// "" when the stored row holds no pair for it. `pairs` are (code column, value column)
// names of the stored row. So a value stays with the observer it was entered for, even
// when the master's order or contents changed since.
std::vector<std::string> placeStoredValues(const std::vector<MasterEntry>& offered,
                                           const std::map<std::string, vb::Variant>& row,
                                           const std::vector<std::pair<std::string, std::string>>& pairs);

// The code and value column pairs of the stored header.
const std::vector<std::pair<std::string, std::string>>& observerColumns();
const std::vector<std::pair<std::string, std::string>>& instrumentColumns();
const std::vector<std::pair<std::string, std::string>>& rodColumns();

// ---- Re-measurement rate ----

// The rate in percent from the texts of the re-measurement and station boxes: the
// leading number of each (0 when none), rounded to a 16-bit integer (halves to even;
// beyond -32768..32767 raises error 6 with a message naming the two boxes); s / t * 100
// rounded to two decimals, as plain decimal text (33.33, 12.5, 100); "" when t is 0.
std::string remeasureRate(const std::string& saisoku, const std::string& sousoku);

// ---- Key filters ----

// Numeric boxes: digits, backspace and Enter pass; "-" only at caret 0 of a text without
// "-"; "." only with periodflg, after the first position of a text without ".". `textstr`
// is the whole text before the key, `curpos` the selection start. False: refuse and beep.
bool numKeyAccepted(int keycode, bool periodflg, const std::string& textstr, long curpos);
// Experience boxes: full-width digits (Shift-JIS codes -32177 to -32168), half-width
// digits, backspace and Enter.
bool experienceKeyAccepted(int keycode);

// ---- Calibration dates ----

// The text of an empty date box.
inline constexpr const char* kEmptyDate = "____/__/__";
// True for the empty box and for a complete date whose month is 1 to 12 and day 1 to 31.
bool calibrationDateAcceptable(const std::string& text);
// The messages of the four date boxes, in the order they are checked.
const std::array<std::string, 4>& dateMessages();
// Index (0 to 3) of the first faulty date box, or nothing when all pass.
std::optional<int> firstFaultyDate(const std::array<std::string, 4>& texts);

// ---- The stored header ----

// What the form holds when the register button is pressed.
struct QualityEntry {
    std::string jobId;
    std::string jigyoNo;  // trimmed
    // Columns 3 to 11: work name to remarks, as typed.
    std::string sagyoumei, sagyouKikan, syunin, hantyou, tenken, heigousa, kyoyou, soukyori, tekiyou;
    // The offered codes (empty where the master has no entry) with the boxes beside them.
    std::array<std::string, 3> observerCodes, experience;
    std::array<std::string, 2> instrumentCodes, instrumentDates;
    std::array<std::string, 2> rodCodes, rodDates;
    // Columns 26 to 30, 32 and 33, as typed.
    std::string maihyouten, hyouseki, kinzoku, saisoku, sousoku, heikin, kouten;
};
// The 33 values of the row in column order: where no entry is offered both its code and
// its companion are empty, the empty mask is stored as an empty date, and the rate is
// computed (error 6 when the counts are beyond 16 bits).
std::vector<std::string> qualityRowValues(const QualityEntry& e);

}  // namespace sheets::core
