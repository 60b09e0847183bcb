#pragma once
// Module mdlNyuuryokuChk: the input checks of the comment masters form. A check stops at
// the first box that breaks its rule: it tells the operator, corrects or empties the box,
// puts the focus on it and returns false; true when every box passes.

namespace masters {

class frmComment;

namespace mdlNyuuryokuChk {

bool fnc_ChkJigyoNo(frmComment& f);
bool fnc_ChkRosenNo(frmComment& f);
bool fnc_ChkKansokusha(frmComment& f);
bool fnc_ChkKikaimei(frmComment& f);
bool fnc_ChkHyoushaku(frmComment& f);

}  // namespace mdlNyuuryokuChk
}  // namespace masters
