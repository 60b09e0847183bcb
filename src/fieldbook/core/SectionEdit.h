#pragma once
// Edit operations of the section editor on the plain section grid: moving and cutting
// groups, overwriting a section with its re-measurement, joining two groups, the
// observation dates and totals of closing rows, the automatic sort of groups into
// their forward and backward runs, and the numeric check of typed numbers.
//
// Every operation checks what it needs before it changes a row: a refused operation
// leaves the grid exactly as it was and says why in a message.

#include "fieldbook/core/Fieldbook.h"
#include "fieldbook/core/Sections.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fieldbook {

// Marks of the 編集 column while an operation runs.
inline constexpr const char* MarkCopySource = "Copy元";
inline constexpr const char* MarkOverwritten = "上書き";
inline constexpr const char* MarkSumming = "集計中";
inline constexpr const char* MarkResurveyed = "再測";
inline constexpr const char* MarkSorted = "ASORT";

// Most rows one operation may copy.
inline constexpr int EditCopyLimit = 1000;

// Operation kinds and apply modes of the two-step edits.
enum EditKindValue : std::int16_t { kindOverwrite = 1, kindMoveGroup = 2, kindJoin = 3, kindPaste = 4 };
enum EditApplyValue : std::int16_t { applyInsert = 0, applyOverwrite = 1, applyCancel = 2 };

// The state the menu commands record and the operations read.
struct EditState {
    bool EditPending = false;
    std::int16_t EditKind = 0;
    std::int16_t EditApplyMode = 0;
    std::string EditSourceGroup;
    std::string EditSourceNo;
    std::string EditTargetNo;
    std::string JoinSourceFrom, JoinSourceDate;
    std::string JoinTargetTo, JoinTargetDate;
    // Date of the last row an overwrite wrote (the re-measurement's date).
    std::string LastMovedDate;
    // Grade of the job (totals and height format).
    std::int16_t tokyu = 1;
    // Flags the stored record behind a removed row (its UniqueKey text) as deleted;
    // unset: nothing is flagged.
    std::function<void(const std::string& uniqueKey)> flagDeleted;
};

// The first four characters of a label (its group key).
std::string groupKey(const std::string& label);
// True when the label's characters 6 to 8 read "999".
bool isClosingLabel(const std::string& label);

// Puts the grid's current row on the first row whose trimmed label equals the trimmed
// no; without a match the current row becomes the last row. Always true.
bool FcEditSelectRow(SectionGrid& g, const std::string& no);
// Removes every row marked "Copy元"; ends the pending operation.
bool FcEditRemoveCopySource(SectionGrid& g, EditState& st);
// Empties column 15 of every section row; ends the pending operation.
bool FcEditClearEditMark(SectionGrid& g, EditState& st);

// Copies the group EditSourceGroup after the separator row r, marks the source rows
// "Copy元" and closes the copies with a new separator row; r becomes that row. The
// copies keep their labels and have no UniqueKey. Refused (false, message) when the
// group has no row or more rows than EditCopyLimit.
Outcome FcEditCopyChainTo(SectionGrid& g, EditState& st, int& r);
// Removes every row of the group of EditSourceNo, flagging their stored records.
bool FcEditCutChain(SectionGrid& g, EditState& st);

// Writes the section EditSourceNo over the rows from r on: the written rows keep their
// own label, 距離, 測点数, old_Gruop and UniqueKey, take the moved observation, an empty
// 往復, "上書き" and "再測"; the moved rows are marked "Copy元" and their stored records
// flagged. Refused before any change (false, message) when a moved row would land on a
// closing row, a separator row, a row of another group, past the grid's end or on a
// moved row itself, or when there is nothing (or too much) to move.
Outcome FcEditOverwriteSection(SectionGrid& g, EditState& st, int& r);
// Rows still labelled EditSourceNo take EditTargetNo and the marks "上書き" and "再測".
bool FcEditMarkRemeasured(SectionGrid& g, EditState& st);

// The closing row of EditTargetNo's group takes LastMovedDate when that is later.
bool FcSaisokuHidukeShori(SectionGrid& g, const EditState& st);
// For groups of project numbers with "4" as sixth character, the closing row's date
// becomes the middle date of its group's rows above it. False with a message when a
// date does not read as one (the grid is then left as far as it got; do not save).
Outcome FcKansokubiTyusu(SectionGrid& g);
// The middle date itself is FcDateTyusu of HeightDiff.h.

// Recompute the member rows' mean temperatures and the closing rows' totals of the
// group of EditSourceNo / EditTargetNo. False, nothing changed, for a blank source key;
// false with a message when the setup sum leaves the 16-bit range.
Outcome FcEditSumSourceGroup(SectionGrid& g, const EditState& st);
Outcome FcEditSumTargetGroup(SectionGrid& g, const EditState& st);

// The first step of a join: the closing row ("GGGG-999") of EditSourceNo's group gives
// JoinSourceFrom and JoinSourceDate, which the picked target's 終点 must meet. Both are
// empty when EditSourceNo is empty or its group has no closing row.
void FcEditFindJoinSource(const SectionGrid& g, EditState& st);

// Joins the group of EditSourceNo onto the group of EditTargetNo where the later of the
// two stood: target rows, then source rows, renumbered, a new closing row with the
// recomputed totals and the later of the two dates, and a separator row. Members keep
// their own observation dates. Refused (false, message) for one and the same group, a
// missing group, or more rows than EditCopyLimit. Ends the pending operation.
Outcome FcEditJoinChain(SectionGrid& g, EditState& st, int& r);

// Runs the operation EditApplyMode and EditKind describe with the picked row as the
// grid's current row. The outcome fails when a step was refused, with the notices of the
// refused steps in order. Afterwards the form disables its edit menu items 1 to 6.
Outcome FcEditExecute(SectionGrid& g, EditState& st);

// ---- Automatic sort ----

// One item of the sort dialog's list: its text and the full pair of benchmarks.
struct AutoSortItem {
    std::string text;
    std::string from;
    std::string to;
};
struct AutoSortList {
    std::vector<AutoSortItem> items;
    int chosen = -1;  // item of the closing row startRow, -1 when that is no closing row
};
// One item per closing row: repeat mark, from and to right-aligned in 11 characters
// (wider when a number is longer, so no character is lost) separated by ";".
AutoSortList FcAccSetCmbHyouseki(const SectionGrid& g, int startRow);

// Rebuilds the rows from the group whose closing row runs from -> to on as a chain of
// forward and backward runs, followed by the rows the chain did not take. Each step of the
// chain takes every untaken group whose closing row carries the step's pair, in the order
// of the rows, and writes the run (I forward, II backward) into those closing rows' 往復.
// False, grid unchanged, when a benchmark is blank or no closing row carries the pair.
bool FcAutoSortExecute(SectionGrid& g, const std::string& from, const std::string& to);
// Makes the last row carrying the pair current; false when a benchmark is blank or no
// row carries it (the current row then stays).
bool FcAutoSortSelectNoSearch(SectionGrid& g, const std::string& from, const std::string& to);

// ---- Cutting and pasting single sections, totals, numbering ----

// Recomputes, in one pass, the members' mean temperatures and the totals of every closing
// row (distance "####", setups, height by grade, mean "##.0") from the rows of its group;
// re-measured members ("再測") count with their own mean. A group without members keeps
// its closing row. False with a message when a setup sum leaves the 16-bit range (the
// grid is then unchanged).
Outcome FcEditSumGroups(SectionGrid& g, const EditState& st);

// Cuts the section row r: flags its stored record, hands its 19 cells back in clip,
// removes it, recomputes the totals and, when exactly one row of its group is left next
// to where it stood, makes that row the group's closing row. False (nothing changed) for
// a separator row or a row outside the grid.
Outcome FcEditCutSection(SectionGrid& g, EditState& st, int r, SectionRow& clip);

// Renumbers the group part of the labels from the last numbered row above `row` on: each
// numbered row takes the current group number and keeps its own "-NNN" tail; the number
// goes up after every closing row.
void FcEditRenumberGroups(SectionGrid& g, int row);

// Pastes the cut section at the separator row r as a group of its own: an empty row at r,
// the section below it as closing row (label "GGGG-999"), then the groups are renumbered
// from there. The pasted row becomes current. False (nothing changed) when r is not a
// separator row or nothing was cut.
bool FcEditPasteSection(SectionGrid& g, int r, const SectionRow& clip);

// ---- Typing and the setting buttons ----

// Byte limit (Shift-JIS) of typing into column c; 0 when the column takes no key.
int sectionKeyLimit(int col);
// Whether column c takes the key: the date column takes backspace, "/" and digits only.
bool sectionKeyTaken(int col, int keyAscii);

// The four setting buttons: k 0 project (column 1), 1 route (2), 2 data kind (3, the
// first character of the chosen text), 3 run (14, closing rows only: "往路" "I", "復路"
// "II", "取消" empty). Rows r1 to r2 (either order); separator rows and an empty chosen
// text are passed over; the value is trimmed.
void FcEditSetGridColumn(SectionGrid& g, int k, const std::string& chosen, int r1, int r2);

// The five data kinds of the data-kind list, in order.
const std::vector<std::string>& sectionDataKinds();

// ---- Save ----

// The first numbered row without a project number, route number or observation date
// gives "<column name>を入力して下さい" (exclamation, under the program's title); nothing otherwise.
Outcome FcEditCheckBeforeSave(const SectionGrid& g);

// Writes the grid to EditData as the job's whole set of sections, in one transaction:
// the middle dates of the closing rows first (FcKansokubiTyusu; a failure stops the
// save before anything is written), then delete and insert. The messages to show, in
// order: a failing step's own error, then the result ("保存しました" or
// "システムエラーが発生しました"). A refused check gives its message alone. Code 0
// when saved, -1 otherwise (the outcome fails; the stored rows are then unchanged), 1
// without a notice when the grid holds no section row (nothing is deleted then).
CodedOutcome FcEditSaveGrid(const Job& job, SectionGrid& g);

// ---- Numeric check ----
// 0: empty or a signed decimal number; 1: a character other than "1234567890-.", or
// no number at all ("-", ".", "1.2.3", "-."); 2: a "-" after the first character.
std::int16_t FcNumCheck(const std::string& s);

}  // namespace fieldbook
