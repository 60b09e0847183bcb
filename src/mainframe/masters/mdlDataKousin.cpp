// Saving, stepping, code allocation and the area list of the comment masters.

#include "mdlDataKousin.h"

#include "mainframe/core/Codes.h"
#include "mainframe/core/Comments.h"

#include "frmComment.h"
#include "mdlNyuuryokuChk.h"
#include "shared/Common.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Strings.h"

#include <algorithm>
#include <initializer_list>

namespace masters::mdlDataKousin {

namespace core = mainframe::core;

std::string errorMessage(const std::exception& e) { return vb::errorDescription(e); }

// ---- Values ----

std::string fnc_NullToEmpty(const vb::Variant& v) {
    // Null is answered before CStr is reached, so the conversion only sees an actual value.
    return v.isNull() ? std::string() : vb::CStr(v);
}

std::string fnc_BlankIfEmpty(const vb::Variant& v) {
    return Common::NullToSpace(v);
}

// ---- Classification codes ----

const std::vector<std::string>& codeSequence() { return mainframe::core::codeSequence(); }

std::string codeAfter(const std::string& highest) { return mainframe::core::codeAfter(highest); }

// Callers learn of a failure only through nextCode: it is left untouched both when no code is free
// and when the lookup throws. They therefore pass in an empty string and treat one that is still
// empty as "no code given".
void fnc_GetNextBunruiNo(frmComment& f, const std::string& table, std::string& nextCode) {
    try {
        const std::string next = mainframe::core::nextFreeCode(f.JobDb, table, Common::CurJobId);
        if (next.empty()) {
            ui::MsgBox("分類番号の空きがありません。", ui::vbOKOnly);
            return;
        }
        nextCode = next;
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbOKOnly);
    }
}

// ---- Area list ----

void sub_Sagyoushurui(frmComment& f) {
    try {
        // The list is cleared before the kind is tested, so areas of an earlier kind do not linger
        // when the new text is empty or has no leading digit. Only the first character counts: a
        // text beginning with "3" fetches the entries for '3'.
        const std::string kind = f.cmb事業番号D.Text();
        f.cmb事業番号E.Clear();
        if (kind.empty() || kind[0] < '0' || kind[0] > '9') return;
        for (const std::string& e : areaEntriesFor(kind[0])) f.cmb事業番号E.AddItem(e);
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, "sub_Sagyoushurui");
    }
}

// ---- Saving ----

namespace {

// Gives an empty code box the next free code. False when none could be given (the
// reason has been shown): the save then stops, since a row without a code would take the
// place of another one.
bool allocateIfEmpty(frmComment& f, ui::TextBox& box, const std::string& table) {
    // A code already in the box is kept as it is, which lets a save write back to the record being
    // shown.
    if (!box.Text().empty()) return true;
    // Starts empty so that a failed allocation can be told from a successful one; the box then
    // simply stays empty.
    std::string next;
    fnc_GetNextBunruiNo(f, table, next);
    box.setText(next);
    return !next.empty();
}

// A box a tab's row needs, with the name the operator knows it by.
struct Needed {
    ui::TextBox* box;
    const char* name;
};

// A tab that holds something typed (in one of `typed`) but lacks a box its row needs: the
// operator is told which boxes are empty, the focus goes to the first, and true is given: the
// save stops, so nothing is stored and the caller does not step away from what was typed. A tab
// with nothing typed is no record: false, and the save passes it over without a word.
bool toldMissing(std::initializer_list<Needed> needed, std::initializer_list<const ui::TextBox*> typed) {
    // Looks only at `typed`, which may differ from `needed`: a box can count as a sign of a record
    // without being required, as the kanji name does for an observer, or be required without
    // counting, as the power does for a rod.
    if (std::all_of(typed.begin(), typed.end(), [](const ui::TextBox* t) { return t->Text().empty(); })) return false;
    std::string names;
    ui::TextBox* first = nullptr;
    // The order of `needed` decides both the order of the names in the message and which box gets
    // the focus. With both rod numbers empty the text begins "A標尺番号、B標尺番号" and the focus goes to
    // the A box.
    for (const Needed& n : needed) {
        if (!n.box->Text().empty()) continue;
        if (!first) first = n.box;
        names += (names.empty() ? "" : "、") + std::string(n.name);
    }
    if (!first) return false;
    ui::MsgBox(names + "が入力されていません。", ui::vbOKOnly);
    first->SetFocus();
    return true;
}

// Decides whether a rod may be saved without its expansion figures. Any other grade text, the
// empty one included, counts as a higher grade and requires them.
bool isLowGrade(const frmComment& f) {
    const std::string g = f.cmb等級名.Text();
    return g == "3級" || g == "4級";
}

}  // namespace

// Saves in a fixed order: grade chosen, parts filled in, number composed, check passed, row
// written. Each refusal has shown its own message before false is returned.
bool fnc_ComtSetDbJIgyoNoToJIgyoNo(frmComment& f, std::string& jigyoNo) {
    try {
        if (f.cmb等級名.Text().empty()) {
            ui::MsgBox("等級が選択されていません。", ui::vbOKOnly);
            return false;
        }
        // The area needs at least two characters because its code is cut from the first two below;
        // a single character would give a number that is one place short.
        if (f.txt事業番号A.Text().empty() || f.cmb事業番号B.Text().empty() || f.txt事業番号C.Text().empty() ||
            f.cmb事業番号D.Text().empty() || f.txt事業番号F.Text().empty() || vb::Len(f.cmb事業番号E.Text()) < 2) {
            ui::MsgBox("事業番号に未入力項目があります。", ui::vbOKOnly);
            return false;
        }
        const std::string a = f.txt事業番号A.Text();
        // B, D and E are lists whose entries start with the code, so only the leading one or two
        // characters enter the number. A, C and F are typed boxes and are taken whole, with C
        // going through padYear.
        const std::string b = vb::Left(f.cmb事業番号B.Text(), 1);
        const std::string c = padYear(f.txt事業番号C.Text());
        const std::string d = vb::Left(f.cmb事業番号D.Text(), 1);
        const std::string e = vb::Left(f.cmb事業番号E.Text(), 2);
        const std::string fc = f.txt事業番号F.Text();
        const core::ProjectNumber number{a, b, c, d, e, fc};
        // The out parameter is filled before the check runs, so after a false return it may
        // already hold the refused number. Go by the return value, not by jigyoNo.
        jigyoNo = number.number();
        if (!mdlNyuuryokuChk::fnc_ChkJigyoNo(f)) return false;
        core::saveProjectNumber(f.JobDb, Common::CurJobId, number, f.cmb等級名.Text(), f.lbl地区名.Caption(),
                                f.lbl地区名漢字.Caption());
        return true;
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, "fnc_ComtSetDbJIgyoNoToJIgyoNo");
        return false;
    }
}

bool fnc_ComtSetDbRosenNoToRosenNo(frmComment& f, std::string& rosenNo) {
    try {
        // The code is allotted before the tab is known to hold a record, so an empty tab shows a
        // fresh code even though the next line saves nothing.
        if (!allocateIfEmpty(f, f.txt路線_分類番号, core::masterTable(core::CommentMaster::Route))) return false;
        // No base number means no route to store. That is a success, so the caller may go on, but
        // rosenNo keeps whatever it held.
        if (f.txt基本路線番号.Text().empty()) return true;
        const std::string code = f.txt路線_分類番号.Text();
        const std::string base = padBaseRoute(f.txt基本路線番号.Text());
        f.txt基本路線番号.setText(base);
        // Read before the box is padded: the padded form is for display, while composeRosenNo and
        // saveRoute receive the text as it stood. An empty branch stays empty and is not padded.
        const std::string branchBox = f.txt枝番.Text();
        if (!branchBox.empty()) f.txt枝番.setText(padBranch(branchBox));
        rosenNo = core::composeRosenNo(code, base, branchBox);
        core::saveRoute(f.JobDb, Common::CurJobId, code, base, branchBox);
        return true;
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, "fnc_ComtSetDbRosenNoToRosenNo");
        return false;
    }
}

bool fnc_ComtSetDbKansokushaTokansokusha(frmComment& f, std::string& code) {
    try {
        if (!allocateIfEmpty(f, f.txt観測者名_分類番号, core::masterTable(core::CommentMaster::Observer))) return false;
        // A kanji name without 観測者名 is stopped here. Once this has passed, an empty 観測者名 on the
        // next line means that both boxes are empty, so returning true there loses nothing typed.
        if (toldMissing({{&f.txt観測者名, "観測者名"}}, {&f.txt観測者名, &f.txt観測者名漢字})) return false;
        if (f.txt観測者名.Text().empty()) return true;
        // What the tab's check refuses is not stored (its message has been shown).
        if (!mdlNyuuryokuChk::fnc_ChkKansokusha(f)) return false;
        // Set only once the check has passed; when the tab is empty or refused, the caller's code
        // stays unchanged.
        code = f.txt観測者名_分類番号.Text();
        // valueToSave is used instead of Text() because a box shows a trimmed text, while an
        // unchanged value is to be saved as it was stored.
        core::saveObserver(f.JobDb, Common::CurJobId, code, f.valueToSave(f.txt観測者名),
                           f.valueToSave(f.txt観測者名漢字));
        return true;
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, "fnc_ComtSetDbKansokushaTokansokusha");
        return false;
    }
}

bool fnc_ComtSetDbKikaimeiToKikaimei(frmComment& f, std::string& code) {
    try {
        if (!allocateIfEmpty(f, f.txt使用機械名_分類番号, core::masterTable(core::CommentMaster::Instrument))) return false;
        // Both boxes are required and both count as typed, so a half-filled pair is refused. The
        // early return below is thus reached only when both are empty.
        if (toldMissing({{&f.txt使用機械名, "使用機械名"}, {&f.txt使用機械番号, "機械番号"}},
                        {&f.txt使用機械名, &f.txt使用機械番号}))
            return false;
        if (f.txt使用機械名.Text().empty() || f.txt使用機械番号.Text().empty()) return true;
        if (!mdlNyuuryokuChk::fnc_ChkKikaimei(f)) return false;
        code = f.txt使用機械名_分類番号.Text();
        core::saveInstrument(f.JobDb, Common::CurJobId, code, f.valueToSave(f.txt使用機械名),
                             f.valueToSave(f.txt使用機械番号));
        return true;
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, "fnc_ComtSetDbKikaimeiToKikaimei");
        return false;
    }
}

// What a rod needs depends on the grade chosen on the form. The grades 3級 and 4級 need only the two
// rod numbers, the others the three expansion figures as well. The rod's name may be left empty in
// either case.
bool fnc_ComtSetDbHyoushakuToHyoushaku(frmComment& f, std::string& code) {
    try {
        if (!allocateIfEmpty(f, f.txt使用標尺名_分類番号, core::masterTable(core::CommentMaster::Rod))) return false;
        // (The power is no sign of a typed rod: a new record shows it preset.)
        const std::initializer_list<const ui::TextBox*> typed = {&f.txt使用標尺名, &f.txtA標尺番号, &f.txtB標尺番号,
                                                                 &f.txt膨張係数, &f.txt膨張定数};
        if (isLowGrade(f)) {
            if (toldMissing({{&f.txtA標尺番号, "A標尺番号"}, {&f.txtB標尺番号, "B標尺番号"}}, typed)) return false;
        } else if (toldMissing({{&f.txtA標尺番号, "A標尺番号"},
                                {&f.txtB標尺番号, "B標尺番号"},
                                {&f.txt膨張係数, "膨張係数"},
                                {&f.txt膨張べき数, "膨張べき数"},
                                {&f.txt膨張定数, "膨張定数"}},
                               typed)) {
            return false;
        }
        // toldMissing has already stopped a partly typed rod, so empty numbers here mean that
        // nothing was typed and there is no row to save.
        if (f.txtA標尺番号.Text().empty() || f.txtB標尺番号.Text().empty()) return true;
        // For the low grades a missing coefficient or constant becomes "0", written into the box
        // so that the operator sees what is stored. This precedes the check and the save, which
        // both read the boxes. The power gets no default here.
        if (isLowGrade(f)) {
            if (f.txt膨張係数.Text().empty()) f.txt膨張係数.setText("0");
            if (f.txt膨張定数.Text().empty()) f.txt膨張定数.setText("0");
        } else if (f.txt膨張係数.Text().empty() || f.txt膨張べき数.Text().empty() || f.txt膨張定数.Text().empty()) {
            return true;
        }
        if (!mdlNyuuryokuChk::fnc_ChkHyoushaku(f)) return false;
        code = f.txt使用標尺名_分類番号.Text();
        core::saveRod(f.JobDb, Common::CurJobId, code,
                      {f.valueToSave(f.txt使用標尺名), f.valueToSave(f.txtA標尺番号), f.valueToSave(f.txtB標尺番号),
                       f.valueToSave(f.txt膨張係数), f.valueToSave(f.txt膨張べき数), f.valueToSave(f.txt膨張定数)});
        return true;
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, "fnc_ComtSetDbHyoushakuToHyoushaku");
        return false;
    }
}

// ---- Stepping ----

namespace {

// What step() needs to know about one tab, so that the four stepping functions differ only in
// data. The pointers lead into the form and are used only during the call.
struct StepTab {
    core::CommentMaster master;
    // Must also be listed in `boxes`: that entry is what shows a found record's code, and what
    // makes step() forget the stored value of the code box on a new record.
    ui::TextBox* codeBox;
    // Boxes and the columns they show, in order; `firstChars` > 0 shows only that many
    // characters of the column; `trim` false shows the value as stored.
    struct Box {
        ui::TextBox* box;
        const char* column;
        int firstChars;
        bool trim;
    };
    std::vector<Box> boxes;
    bool (*check)(frmComment&);
    const char* title;
};

// Reads the first row of the chosen side (or of all rows when `all`), shows it and runs
// the tab's check; past either end the tab becomes an empty new record.
bool step(frmComment& f, const StepTab& t, const std::string& boundary, const std::string& direction, bool all,
          bool allDescending) {
    try {
        // Only the exact text "Asc" steps forward; any other direction, a misspelt one included,
        // steps back.
        const auto row =
            core::stepRow(f.JobDb, Common::CurJobId, t.master, boundary, direction == "Asc", all, allDescending);
        if (row) {
            for (const auto& b : t.boxes) {
                // A column the row does not have is shown as empty instead of raising an error.
                const auto value = row->find(b.column);
                const std::string stored = value == row->end() ? std::string() : fnc_NullToEmpty(value->second);
                std::string v = stored;
                // Cut first, then trim: the length counts from the start of the stored column. A
                // name of 2 characters followed by 8 blanks and further text is cut to 10
                // characters and then trimmed to its 2.
                if (b.firstChars > 0) v = vb::Left(v, b.firstChars);
                if (b.trim) v = vb::Trim(v);
                // A name shown from the composed column is composed again on saving.
                f.showStored(*b.box, b.firstChars > 0 ? v : stored, v);
            }
        }
        // Runs whether or not a row was found. With a row it checks the record just shown; without
        // one it checks what is still in the boxes, so a refusal returns before they are emptied
        // and the operator keeps the input.
        if (!t.check(f)) return false;
        if (!row) {
            // If no code is free, `next` stays empty and so does the code box; the save then tries
            // the allocation again through allocateIfEmpty.
            std::string next;
            fnc_GetNextBunruiNo(f, core::masterTable(t.master), next);
            t.codeBox->setText(next);
            for (const auto& b : t.boxes) {
                // Drops the link to the previous record's stored values, the code box included;
                // otherwise they could be taken for the new record's values on saving.
                f.forgetStored(*b.box);
                // The code box is passed over because it has just received the new code.
                if (b.box != t.codeBox) b.box->setText("");
            }
            // The rod tab is recognised by its code box. Its power is preset to 6 after the
            // clearing loop, which would otherwise wipe it, and for this reason the rod save does
            // not count the power as typed input.
            if (t.codeBox == &f.txt使用標尺名_分類番号) f.txt膨張べき数.setText("6");
        }
        return true;
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, t.title);
        return false;
    }
}

}  // namespace

bool fnc_ComtSetDbComRosenBangoMstTofrm(frmComment& f, const std::string& rosenNo, const std::string& direction) {
    const StepTab t{core::CommentMaster::Route,
                    &f.txt路線_分類番号,
                    {{&f.txt路線_分類番号, "路線_分類番号", 0, true},
                     {&f.txt基本路線番号, "基本路線番号", 0, true},
                     {&f.txt枝番, "枝番", 0, true}},
                    &mdlNyuuryokuChk::fnc_ChkRosenNo,
                    "fnc_ComtSetDbComRosenBangoMstTofrm"};
    // The route is stepped by the number the caller passes, not by the code box. Without a code or
    // a base number on the form there is no current route to step from, so all rows are
    // considered.
    const bool all = f.txt路線_分類番号.Text().empty() || f.txt基本路線番号.Text().empty();
    return step(f, t, rosenNo, direction, all, true);
}

bool fnc_ComtSetDbComKansokushameiMstTofrm(frmComment& f, const std::string& direction) {
    const StepTab t{core::CommentMaster::Observer,
                    &f.txt観測者名_分類番号,
                    {{&f.txt観測者名_分類番号, "観測者名_分類番号", 0, true},
                     {&f.txt観測者名, "観測者名", 0, true},
                     {&f.txt観測者名漢字, "観測者名漢字", 0, true}},
                    &mdlNyuuryokuChk::fnc_ChkKansokusha,
                    "fnc_ComtSetDbComKansokushameiMstTofrm"};
    // Steps from the code on the form and never asks for all rows; an empty code box is passed on
    // as an empty boundary.
    return step(f, t, f.txt観測者名_分類番号.Text(), direction, false, false);
}

bool fnc_ComtSetDbKikaimeiTofrm(frmComment& f, const std::string& direction) {
    const StepTab t{core::CommentMaster::Instrument,
                    &f.txt使用機械名_分類番号,
                    {{&f.txt使用機械名_分類番号, "使用機械名_分類番号", 0, true},
                     {&f.txt使用機械名, "使用機械名", 18, true},
                     {&f.txt使用機械番号, "使用機械番号", 0, true}},
                    &mdlNyuuryokuChk::fnc_ChkKikaimei,
                    "fnc_ComtSetDbKikaimeiTofrm"};
    // As with the observers, the code on the form is the boundary. The name is cut to 18
    // characters, the same limit fnc_ChkKikaimei sets for a typed one.
    return step(f, t, f.txt使用機械名_分類番号.Text(), direction, false, false);
}

// The constant is the one column shown untrimmed, so blanks stored around it stay visible in the
// box. The name is cut to its first 10 characters, as in the call-up dialog.
bool fnc_ComtSetDbComShiyouHyoushakuMeiMstTofrm(frmComment& f, const std::string& direction) {
    const StepTab t{core::CommentMaster::Rod,
                    &f.txt使用標尺名_分類番号,
                    {{&f.txt使用標尺名_分類番号, "使用標尺名_分類番号", 0, true},
                     {&f.txt使用標尺名, "使用標尺名", 10, true},
                     {&f.txtA標尺番号, "A標尺番号", 0, true},
                     {&f.txtB標尺番号, "B標尺番号", 0, true},
                     {&f.txt膨張係数, "膨張係数", 0, true},
                     {&f.txt膨張べき数, "膨張べき数", 0, true},
                     {&f.txt膨張定数, "膨張定数", 0, false}},
                    &mdlNyuuryokuChk::fnc_ChkHyoushaku,
                    "fnc_ComtSetDbComShiyouHyoushakuMeiMstTofrm"};
    // An empty code box gives no starting point, so all rows are considered. The last argument is
    // false here, while the route passes true, so the two tabs ask for opposite orders in that
    // case.
    const bool all = f.txt使用標尺名_分類番号.Text().empty();
    return step(f, t, f.txt使用標尺名_分類番号.Text(), direction, all, false);
}

}  // namespace masters::mdlDataKousin
