#pragma once
// Module mdlDataKousin: moves one record at a time between the comment master tables and
// the comment masters form, allocates the next free classification code, fills the area
// list by work kind, and composes the stored texts of the masters.

#include "vb/Variant.h"

#include <string>
#include <vector>

namespace masters {

class frmComment;

namespace mdlDataKousin {

// ---- Compositions (pure) ----

// The project number: code, a blank, then era, year, work kind, area and count.
std::string composeJigyoNo(const std::string& a, const std::string& b, const std::string& c,
                           const std::string& d, const std::string& e, const std::string& f);
// A year trimmed, with a leading "0" when it is one character long.
std::string padYear(const std::string& year);
// The base route number padded on the left with "0" to four characters.
std::string padBaseRoute(const std::string& base);
// The branch as stored in its column: "00" when empty, a leading "0" for one character.
std::string padBranch(const std::string& branch);
// The route number: code, a blank, the padded base number and the branch (two blanks
// when the branch box is empty).
std::string composeRosenNo(const std::string& code, const std::string& paddedBase, const std::string& branchBox);
// The instrument column: the name padded with blanks or cut to 18 characters, a blank
// and the instrument number.
std::string composeKikaimei(const std::string& name, const std::string& number);
// The rod column: the name padded or cut to 10 characters, a blank, rod A, a blank, rod B.
std::string composeHyoushakumei(const std::string& name, const std::string& rodA, const std::string& rodB);

// ---- Classification codes ----

// The code sequence: "1" to "9", "A" to "Z", then the half-width katakana ｱ to ﾝ.
const std::vector<std::string>& codeSequence();
// The code that follows `highest` in the sequence, or "" when none follows (ﾝ, or a
// character outside the sequence).
std::string codeAfter(const std::string& highest);
// Sets nextCode to the next free classification code of the current job's rows in table
// (one of the four code tables). Reports its own failure; nextCode then stays.
void fnc_GetNextBunruiNo(frmComment& f, const std::string& table, std::string& nextCode);

// ---- Area list ----

// The area entries offered for a work-kind digit ('1' to '9', '0'), in list order.
std::vector<std::string> areaEntriesFor(char workKind);
// Refills cmb事業番号E from the work kind in cmb事業番号D.
void sub_Sagyoushurui(frmComment& f);

// ---- Saving ----
bool fnc_ComtSetDbJIgyoNoToJIgyoNo(frmComment& f, std::string& jigyoNo);
bool fnc_ComtSetDbRosenNoToRosenNo(frmComment& f, std::string& rosenNo);
bool fnc_ComtSetDbKansokushaTokansokusha(frmComment& f, std::string& code);
bool fnc_ComtSetDbKikaimeiToKikaimei(frmComment& f, std::string& code);
bool fnc_ComtSetDbHyoushakuToHyoushaku(frmComment& f, std::string& code);

// ---- Stepping: "Asc" to the next record, anything else to the previous one ----
bool fnc_ComtSetDbComRosenBangoMstTofrm(frmComment& f, const std::string& rosenNo, const std::string& direction);
bool fnc_ComtSetDbComKansokushameiMstTofrm(frmComment& f, const std::string& direction);
bool fnc_ComtSetDbKikaimeiTofrm(frmComment& f, const std::string& direction);
bool fnc_ComtSetDbComShiyouHyoushakuMeiMstTofrm(frmComment& f, const std::string& direction);

// ---- Values ----
// "" for Null, else the value's text.
std::string fnc_NullToEmpty(const vb::Variant& v);
// One blank for Null or the empty text, else the value's text.
std::string fnc_BlankIfEmpty(const vb::Variant& v);

// The text of an error caught at a procedure's boundary.
std::string errorMessage(const std::exception& e);

}  // namespace mdlDataKousin
}  // namespace masters
