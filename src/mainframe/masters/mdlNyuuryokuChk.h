#pragma once
// Module mdlNyuuryokuChk: the input checks of the comment masters form. A check stops at
// the first box that breaks its rule: it tells the operator, corrects or empties the box,
// puts the focus on it and returns false; true when every box passes.

#include <string>

namespace masters {

class frmComment;

namespace mdlNyuuryokuChk {

bool fnc_ChkJigyoNo(frmComment& f);
bool fnc_ChkRosenNo(frmComment& f);
bool fnc_ChkKansokusha(frmComment& f);
// Also warns, once for a typed number, when the instrument number is longer than the observed
// height-difference file's field (surveyFileNumberWarning); the check still passes.
bool fnc_ChkKikaimei(frmComment& f);
bool fnc_ChkHyoushaku(frmComment& f);

// The warning for an instrument number the observed height-difference file cannot hold (longer
// than its field without its leading blanks); "" for one it holds.
std::string surveyFileNumberWarning(const std::string& number);

}  // namespace mdlNyuuryokuChk
}  // namespace masters
