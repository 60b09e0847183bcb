#pragma once
// Module mdlDataKousin: moves one record at a time between the comment masters form and
// the core's saves and reads of the comment master tables, allocates the next free
// classification code, and fills the area list by work kind.

#include "mainframe/core/Comments.h"
#include "vb/Variant.h"

#include <string>
#include <vector>

namespace masters {

class frmComment;

namespace mdlDataKousin {

// ---- Compositions and area lists (the core's) ----
using mainframe::core::composeHyoushakumei;
using mainframe::core::composeJigyoNo;
using mainframe::core::composeKikaimei;
using mainframe::core::composeRosenNo;
using mainframe::core::padBaseRoute;
using mainframe::core::padBranch;
using mainframe::core::padYear;
using mainframe::core::areaEntriesFor;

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
