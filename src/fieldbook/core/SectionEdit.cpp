/*
 * Edits the section grid in memory, adds up its groups, sorts it into outward and return runs and
 * saves it. A group is the set of rows whose labels share their first four characters, and its row
 * ending in 999 carries the totals; a row without a label separates groups. FcEditExecute runs the
 * steps of a pending edit, which pass information on through the marks in colEdit and colResurvey
 * and through EditState, so their order matters. FcEditSaveGrid checks the grid and settles the
 * closing dates before it touches the database. Rows are counted from 1 in the loops over
 * sections, and row 0 stays in front.
 */
#include "fieldbook/core/SectionEdit.h"

#include "fieldbook/core/HeightDiff.h"
#include "fieldbook/core/Text.h"

#include "vb/NumberText.h"
#include "vb/CalendarDate.h"
#include "vb/Conversion.h"
#include "vb/DateTime.h"
#include "vb/Format.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace fieldbook {

namespace {

using text::trim;

std::size_t sz(int i) { return static_cast<std::size_t>(i); }

// Characters (UTF-8 aware) of a text.
std::u32string chars(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length and the bits it contributes; each following byte adds
        // six. The bytes E3 81 82 give 3, then 0xC1, then 0x3042.
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        // The size test keeps a character cut off at the end of the text from being read past it;
        // i then passes the end and the loop stops.
        for (int k = 1; k < n && i + sz(k) < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + sz(k)]) & 0x3F);
        out.push_back(cp);
        i += sz(n);
    }
    return out;
}

// The reverse of chars for well-formed text: 0x3042 is written as E3 81 82. The branch is chosen
// by how many bits the character needs.
std::string utf8(const std::u32string& s) {
    std::string out;
    for (char32_t cp : s) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// "999" as the last three characters (ASCII bytes end a UTF-8 text only as characters).
bool ends999(const std::string& s) { return s.size() >= 3 && s.compare(s.size() - 3, 3, "999") == 0; }

// Only ASCII bytes: each byte is one character.
bool isAscii(std::string_view s) {
    // The cast matters where char is signed: a byte from 0x80 up would be negative there and pass
    // for ASCII.
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Counts characters, not bytes, and gives a shorter text back whole. The last four of "0012-003"
// are "-003", which is how renumbering keeps the section part of a label.
std::string right(const std::string& s, std::size_t n) {
    const std::u32string c = chars(s);
    return utf8(c.size() <= n ? c : c.substr(c.size() - n));
}

// The label alone decides, so a row with other cells filled but no label still counts as a
// separator.
bool isBlankRow(const SectionRow& row) { return row[colLabel].empty(); }

std::string formatted(double v, const char* pattern) { return vb::Format(vb::Variant(v), pattern); }

// Grade 1 heights carry four decimals and the others three: 12.34567 becomes "12.3457" or
// "12.346".
std::string heightFormat(std::int16_t tokyu) { return tokyu == 1 ? "###0.0000" : "###0.000"; }

// Whole number, halves to the even one, in the 16-bit range.
std::int16_t roundSetups(double v) {
    const double r = std::nearbyint(v);
    // The range is tested after rounding: 32767.4 becomes 32767 and passes, while 32767.5 becomes
    // 32768 and throws. The totals and the join catch this and turn it into a notice.
    if (r < -32768.0 || r > 32767.0) throw std::overflow_error("オーバーフローしました。");
    return static_cast<std::int16_t>(r);
}

void insertRow(SectionGrid& g, int at, const SectionRow& row) {
    // Row 0 cannot be displaced, and a place past the end means appending. The grid must already
    // hold row 0, or the limits of the clamp would cross.
    at = std::clamp(at, 1, g.Rows());
    g.rows.insert(g.rows.begin() + at, row);
}

// A copy of columns 0 to 17 of a row, UniqueKey empty.
SectionRow copyOf(const SectionRow& row) {
    SectionRow out = row;
    // Without a key, flag passes the copy over, so deleting it later reports no stored row.
    out[colKey].clear();
    return out;
}

Outcome refuse(const std::string& textOfMsg) { return Outcome::failed(textOfMsg, "", Icon::Exclamation); }

// Reports the stored key of a row about to go, when a listener is set. It reads the row itself, so
// it must be called before the erase.
void flag(const EditState& st, const SectionRow& row) {
    if (st.flagDeleted && !trim(row[colKey]).empty()) st.flagDeleted(row[colKey]);
}

}  // namespace

// "0012-003" gives "0012". An empty label gives an empty key, so code that compares keys has to
// rule that out first, or separator rows would match one another as a group.
std::string groupKey(const std::string& label) { return text::leftChars(label, 4); }

// Looks at the sixth to eighth characters, whereas ends999 looks at the end of the text.
// "0012-999" satisfies both, "12-999" only ends999, and "0012-999A" only this one.
bool isClosingLabel(const std::string& label) {
    const std::u32string c = chars(label);
    return c.size() >= 8 && c.substr(5, 3) == U"999";
}

// Takes the first row whose trimmed label matches. Without a match the last row becomes current
// and the result is still true, so the return value does not tell whether the number was found.
bool FcEditSelectRow(SectionGrid& g, const std::string& no) {
    const std::string key = trim(no);
    for (int i = 1; i < g.Rows(); ++i) {
        if (trim(g.cell(i, colLabel)) == key) {
            g.current = i;
            return true;
        }
    }
    g.current = g.Rows() - 1;
    return true;
}

bool FcEditRemoveCopySource(SectionGrid& g, EditState& st) {
    // Goes from the bottom up, so an erase does not shift the rows still to be looked at.
    for (int i = g.Rows() - 1; i >= 1; --i)
        if (g.cell(i, colEdit) == MarkCopySource) g.rows.erase(g.rows.begin() + i);
    // The cursor is only kept inside the grid and does not follow its row when rows above it go.
    // FcEditExecute therefore selects by number afterwards.
    g.current = std::min(g.current, g.Rows() - 1);
    st.EditPending = false;
    return true;
}

bool FcEditClearEditMark(SectionGrid& g, EditState& st) {
    for (int i = 1; i < g.Rows(); ++i) g.cell(i, colEdit).clear();
    st.EditPending = false;
    return true;
}

// Copies the source group in below row r and marks the originals; FcEditRemoveCopySource takes
// those away later. Both refusals come before the first change. With r at 10 and three members,
// the copies stand at 11 to 13, a blank row at 14, and r ends at 14.
Outcome FcEditCopyChainTo(SectionGrid& g, EditState& st, int& r) {
    const std::string key = groupKey(st.EditSourceGroup);
    std::vector<int> members;
    for (int i = 1; i < g.Rows(); ++i)
        if (!key.empty() && groupKey(g.cell(i, colLabel)) == key) members.push_back(i);
    if (members.empty()) {
        return refuse("移動する鎖部がありません。");
    }
    if (members.size() > sz(EditCopyLimit)) {
        return refuse("一度に移動できるのは1000行までです。");
    }
    // The copies are gathered before anything is inserted, because an insertion above a member
    // would make its index wrong. Each is taken before its original gets the mark, so the copies
    // survive the removal of marked rows.
    std::vector<SectionRow> copies;
    for (int i : members) {
        copies.push_back(copyOf(g.rows[sz(i)]));
        g.cell(i, colEdit) = MarkCopySource;
    }
    r = r + 1;
    for (const SectionRow& row : copies) insertRow(g, r++, row);
    insertRow(g, r, SectionRow{});
    return true;
}

bool FcEditCutChain(SectionGrid& g, EditState& st) {
    const std::string key = groupKey(trim(st.EditSourceNo));
    // An empty key would match the separator rows and delete them, so nothing is done.
    if (key.empty()) return true;
    // The index moves on only when no row was erased, as the next row has then slipped into the
    // same place.
    for (int i = 1; i < g.Rows();) {
        if (groupKey(trim(g.cell(i, colLabel))) == key) {
            flag(st, g.rows[sz(i)]);
            g.rows.erase(g.rows.begin() + i);
        } else {
            ++i;
        }
    }
    g.current = std::min(g.current, g.Rows() - 1);
    return true;
}

// Writes the rows of the source section over as many rows starting at r, and leaves r on the row
// after the last one written. The sources are marked and reported as deleted but stay in the grid
// until FcEditRemoveCopySource runs.
Outcome FcEditOverwriteSection(SectionGrid& g, EditState& st, int& r) {
    std::vector<int> moved;
    for (int i = 1; i < g.Rows(); ++i)
        if (!st.EditSourceNo.empty() && g.cell(i, colLabel) == st.EditSourceNo) moved.push_back(i);
    if (moved.empty()) {
        return refuse("移動する区間がありません。");
    }
    if (moved.size() > sz(EditCopyLimit)) {
        return refuse("一度に移動できるのは1000行までです。");
    }
    if (r < 1 || r >= g.Rows()) {
        return refuse("上書き先がありません。");
    }
    const std::string targetKey = groupKey(g.cell(r, colLabel));
    // Every target row is tested before the first is written, so a refusal changes nothing. Two
    // moved rows with r at 5 need rows 5 and 6 to exist, carry labels of the same group, be no
    // closing rows and not belong to the section being moved.
    for (std::size_t k = 0; k < moved.size(); ++k) {
        const int t = r + static_cast<int>(k);
        if (t >= g.Rows() || isBlankRow(g.rows[sz(t)]) || isClosingLabel(g.cell(t, colLabel)) ||
            groupKey(g.cell(t, colLabel)) != targetKey || g.cell(t, colLabel) == st.EditSourceNo) {
            return refuse("上書き先の区間の行が足りません。移動する区間の行数だけ、同じ鎖部の区間行を選んでください。");
        }
    }
    std::vector<SectionRow> copies;
    for (int i : moved) {
        copies.push_back(g.rows[sz(i)]);
        g.cell(i, colEdit) = MarkCopySource;
        flag(st, g.rows[sz(i)]);
    }
    for (const SectionRow& src : copies) {
        g.rows.emplace_back();  // one trailing separator per moved row, as the grid always grew
        // The reference is taken after the grid has grown, since growing may move the rows and
        // leave an earlier reference dangling.
        SectionRow& dst = g.rows[sz(r)];
        // Columns outside these two ranges keep what the target row had, apart from the cells set
        // just below.
        for (int c = colJigyo; c <= colDate; ++c) dst[sz(c)] = src[sz(c)];
        for (int c = colHeight; c <= colPage; ++c) dst[sz(c)] = src[sz(c)];
        dst[colRun].clear();
        dst[colEdit] = MarkOverwritten;
        dst[colResurvey] = MarkResurveyed;
        // The date of the last moved row is the one left here. FcSaisokuHidukeShori reads it, so
        // it has to run after this step.
        st.LastMovedDate = src[colDate];
        ++r;
    }
    return true;
}

bool FcEditMarkRemeasured(SectionGrid& g, EditState& st) {
    for (int i = 1; i < g.Rows(); ++i) {
        if (g.cell(i, colLabel) != st.EditSourceNo) continue;
        g.cell(i, colLabel) = st.EditTargetNo;
        g.cell(i, colEdit) = MarkOverwritten;
        g.cell(i, colResurvey) = MarkResurveyed;
    }
    return true;
}

// Raises the date of the target group's first closing row to that of the moved section, and does
// not lower it. Dates are compared as text, which follows the calendar only for zero-filled
// yyyy/mm/dd: "2003/09/30" sorts before "2003/10/01". A group without a closing row is left alone.
bool FcSaisokuHidukeShori(SectionGrid& g, const EditState& st) {
    const std::string key = groupKey(st.EditTargetNo) + "-999";
    for (int i = 1; i < g.Rows(); ++i) {
        if (g.cell(i, colLabel) != key) continue;
        if (g.cell(i, colDate) < st.LastMovedDate) g.cell(i, colDate) = st.LastMovedDate;
        return true;
    }
    return true;
}

// Gives closing rows a date worked out from the earliest and latest dates of the sections above
// them in the same group. Dates below a closing row come too late for it, so a closing row must
// stand last in its group. An empty date would become the earliest one, which is why
// FcEditSaveGrid checks the dates first.
Outcome FcKansokubiTyusu(SectionGrid& g) {
    try {
        // The start values lie outside the real dates on the opposite sides, so the first section
        // date replaces both. They also show that no date has been seen yet.
        std::string low = "9999/99/99", high = "0000/00/00", previousKey;
        // The sixth character of the project number is "4"; the last four of a label "-999".
        const auto sixthIs4 = [](const std::string& s) {
            // Six leading ASCII bytes are six characters, so the text need not be decoded.
            // Otherwise the sixth character is found by counting characters.
            if (s.size() >= 6 && isAscii(std::string_view(s).substr(0, 6))) return s[5] == '4';
            const std::u32string c = chars(s);
            return c.size() >= 6 && c[5] == U'4';
        };
        const auto closes = [](const std::string& label) {
            if (isAscii(label)) return label.size() >= 4 && label.compare(label.size() - 4, 4, "-999") == 0;
            return right(label, 4) == "-999";
        };
        for (int i = 1; i < g.Rows(); ++i) {
            const std::string& label = g.rows[sz(i)][colLabel];
            if (label.empty()) continue;
            if (!sixthIs4(g.rows[sz(i)][colJigyo])) continue;
            std::string key = groupKey(label);
            // A new group number starts a new range of dates. Separator rows were skipped above,
            // so a blank row inside a group does not break it.
            if (key != previousKey) {
                low = "9999/99/99";
                high = "0000/00/00";
                previousKey = std::move(key);
            }
            if (closes(label)) {
                // A closing row with no section dates above it keeps the date it has.
                if (high != "0000/00/00" && low != "9999/99/99") g.cell(i, colDate) = FcDateTyusu(low, high);
            } else {
                const std::string& d = g.cell(i, colDate);
                if (d > high) high = d;
                if (d < low) low = d;
            }
        }
        return true;
    } catch (const std::exception& e) {
        return Outcome::failed(Message{e.what(), "FcKansokubiTyusu", Icon::Critical});
    }
}

namespace {

// The shared body of both totals procedures.
Outcome sumGroup(SectionGrid& g, const EditState& st, const std::string& key, bool source) {
    // The first pass adds up the group's sections and the second writes the result into its
    // closing rows. Fresh sections go into T and N with a mean worked out from their two
    // temperatures; resurveyed ones go into R and M with the mean already in the row, which is not
    // recalculated.
    try {
        double D = 0, H = 0, T = 0, R = 0;
        std::int16_t S = 0;
        int N = 0, M = 0;
        // Grade 1 shows a mean even when it is zero, grade 2 only when it is not zero, and the
        // other grades get an empty cell.
        const auto meanText = [&](double t) {
            return (st.tokyu == 1 || (st.tokyu == 2 && t != 0)) ? formatted(t, "##.0") : std::string();
        };
        for (int i = 1; i < g.Rows(); ++i) {
            SectionRow& row = g.rows[sz(i)];
            const std::string& label = row[colLabel];
            if (row[colEdit] == MarkSumming || label.empty() || groupKey(label) != key || ends999(label))
                continue;
            if (row[colResurvey] == MarkResurveyed) {
                R += vb::Val(row[colMeanTemp]);
                ++M;
            } else {
                ++N;
                const double t = (vb::Val(row[colTemp1]) + vb::Val(row[colTemp2])) / 2.0;
                row[colMeanTemp] = meanText(t);
                T += t;
            }
            D += vb::Val(row[colDist]);
            // Setups are added up for the source side only; the target's closing row keeps its own
            // count.
            if (source) S = roundSetups(S + vb::Val(row[colSetups]));
            H += vb::Val(row[colHeight]);
            row[colEdit] = MarkSumming;
        }
        // The mean is taken over both kinds together: fresh means of 10 and 12 and a resurveyed
        // one of 14 give 36 over 3, so 12.0.
        T += R;
        N += M;
        // With no section counted there is nothing to divide by, and the closing rows keep their
        // earlier totals.
        if (N > 0) {
            for (int i = 1; i < g.Rows(); ++i) {
                SectionRow& row = g.rows[sz(i)];
                if (row[colLabel].empty() || groupKey(row[colLabel]) != key || !ends999(row[colLabel]))
                    continue;
                const double m = T / N;
                if (source) {
                    row[colDist] = formatted(D, "####");
                    row[colSetups] = std::to_string(S);
                    row[colHeight] = formatted(H, heightFormat(st.tokyu).c_str());
                    row[colMeanTemp] = meanText(m);
                } else {
                    // After an overwrite the closing row keeps the distance it had; height and
                    // mean are still renewed.
                    if (st.EditKind != kindOverwrite) row[colDist] = formatted(D, "####");
                    row[colHeight] = formatted(H, heightFormat(st.tokyu).c_str());
                    // A mean of zero comes out as ".0" and is shown as an empty cell. Unlike the
                    // source side, the grade plays no part here.
                    const std::string mt = formatted(m, "##.0");
                    row[colMeanTemp] = mt == ".0" ? std::string() : mt;
                }
            }
        }
        // Clears the edit marks of the whole grid, not just of this group. Steps that depend on
        // such a mark must therefore run before the totals.
        for (int i = 1; i < g.Rows(); ++i) g.cell(i, colEdit).clear();
        return true;
    } catch (const std::exception& e) {
        return Outcome::failed(Message{e.what(), "", Icon::Critical});
    }
}

}  // namespace

Outcome FcEditSumSourceGroup(SectionGrid& g, const EditState& st) {
    const std::string key = groupKey(st.EditSourceNo);
    if (trim(key).empty()) return false;
    return sumGroup(g, st, key, true);
}

Outcome FcEditSumTargetGroup(SectionGrid& g, const EditState& st) {
    return sumGroup(g, st, groupKey(st.EditTargetNo), false);
}

// Both fields are emptied first, so a source group without a closing row leaves no values from an
// earlier join. FcEditJoinChain compares the date found here with the target's, so this must be
// called before it.
void FcEditFindJoinSource(const SectionGrid& g, EditState& st) {
    st.JoinSourceFrom.clear();
    st.JoinSourceDate.clear();
    if (st.EditSourceNo.empty()) return;
    const std::string closing = groupKey(st.EditSourceNo) + "-999";
    for (int r = 1; r < g.Rows(); ++r) {
        if (trim(g.cell(r, colLabel)) == closing) {
            st.JoinSourceFrom = g.cell(r, colFrom);
            st.JoinSourceDate = g.cell(r, colDate);
            return;
        }
    }
}

// Appends the source group to the target group under the target's number. Sections 0003-001 and
// 0003-002 joined with 0007-001 become 0003-001 to 0003-003, followed by a new 0003-999 and a
// blank row. The new rows are built completely in placed before the grid is changed, so a refusal
// leaves the grid as it was.
Outcome FcEditJoinChain(SectionGrid& g, EditState& st, int& r) {
    const std::string tkey = groupKey(st.EditTargetNo);
    const std::string skey = groupKey(st.EditSourceNo);
    std::vector<int> tRows, sRows;
    for (int i = 1; i < g.Rows(); ++i) {
        const std::string k = groupKey(g.cell(i, colLabel));
        // Separator rows have an empty key and must not be gathered or count as part of either
        // group.
        if (k.empty()) continue;
        if (k == tkey) tRows.push_back(i);
        else if (k == skey) sRows.push_back(i);
    }
    if (tkey.empty() || skey.empty() || tkey == skey) {
        return refuse("同じ鎖部どうしは接合できません。");
    }
    if (tRows.empty() || sRows.empty()) {
        return refuse("接合する鎖部がありません。");
    }
    if (tRows.size() + sRows.size() > sz(EditCopyLimit)) {
        return refuse("一度に接合できるのは1000行までです。");
    }
    // Collect: the first row of each group always, later rows unless closing rows.
    std::vector<SectionRow> copies;
    std::string targetStart, sProject, sRoute, sKind, sEnd;
    for (std::size_t k = 0; k < tRows.size(); ++k) {
        const SectionRow& row = g.rows[sz(tRows[k])];
        if (k == 0) targetStart = row[colFrom];
        // The first row is kept even if it is a closing row, because a group can consist of that
        // row alone, as FcEditCutSection may leave it. Dropping it would lose the section.
        if (k == 0 || !isClosingLabel(row[colLabel])) copies.push_back(copyOf(row));
    }
    for (std::size_t k = 0; k < sRows.size(); ++k) {
        const SectionRow& row = g.rows[sz(sRows[k])];
        // These are overwritten on each turn, so the last source row decides the project, route,
        // kind and end point of the joined group.
        sProject = row[colJigyo];
        sRoute = row[colRosen];
        sKind = row[colKubun];
        sEnd = row[colTo];
        if (k == 0 || !isClosingLabel(row[colLabel])) copies.push_back(copyOf(row));
    }
    // Place: members renumbered NNNN-001 …, the new closing row, a separator row.
    const std::string joinDate =
        st.JoinSourceDate > st.JoinTargetDate ? st.JoinSourceDate : st.JoinTargetDate;
    double D = 0, H = 0, T = 0;
    std::int16_t S = 0;
    int count = 0;
    std::vector<SectionRow> placed;
    try {
        for (SectionRow row : copies) {
            ++count;
            char no[16];
            std::snprintf(no, sizeof no, "%03d", count);
            row[colLabel] = tkey + "-" + no;
            row[colJigyo] = sProject;
            row[colRosen] = sRoute;
            row[colKubun] = sKind;
            D += vb::Val(row[colDist]);
            // Rounding can throw when the sum leaves the 16-bit range, which is why the totals are
            // worked out before any row is removed.
            S = roundSetups(S + vb::Val(row[colSetups]));
            H += vb::Val(row[colHeight]);
            T += (vb::Val(row[colTemp1]) + vb::Val(row[colTemp2])) / 2.0;
            placed.push_back(row);
        }
    } catch (const std::exception& e) {
        return refuse(e.what());  // nothing has been changed yet
    }
    SectionRow closing{};
    closing[colLabel] = tkey + "-999";
    closing[colJigyo] = sProject;
    closing[colRosen] = sRoute;
    closing[colKubun] = sKind;
    // The joined chain runs from where the target began to where the source ended.
    closing[colFrom] = targetStart;
    closing[colTo] = sEnd;
    closing[colDate] = joinDate;
    closing[colDist] = vb::numberToText(D);
    closing[colSetups] = std::to_string(S);
    closing[colHeight] = formatted(H, heightFormat(st.tokyu).c_str());
    // count is at least 2 here, since both groups have rows and the first row of each is kept.
    closing[colMeanTemp] = T == 0 ? std::string() : formatted(T / count, "##.0");
    placed.push_back(closing);
    placed.emplace_back();
    // The joined group stands where the later group's last row stood.
    const int lastRow = std::max(tRows.back(), sRows.back());
    int removedAbove = 0;
    for (int i : tRows) removedAbove += i <= lastRow ? 1 : 0;
    for (int i : sRows) removedAbove += i <= lastRow ? 1 : 0;
    // The rows go from the bottom up, so the indexes still to be visited stay right.
    for (int i = g.Rows() - 1; i >= 1; --i) {
        const std::string k = groupKey(g.cell(i, colLabel));
        if (!k.empty() && (k == tkey || k == skey)) g.rows.erase(g.rows.begin() + i);
    }
    // Finds the place left once both groups are gone. With target rows 2 to 4 and source rows 8
    // and 9, the last row is 9 and five rows go, so the joined group starts at 5, just after the
    // former row 7.
    r = std::min(lastRow - removedAbove + 1, g.Rows());
    g.rows.insert(g.rows.begin() + r, placed.begin(), placed.end());
    // placed ends with the closing row and a blank one, so r comes to stand on the closing row:
    // five rows placed from 5 on give 8.
    r += static_cast<int>(placed.size()) - 2;
    st.EditPending = false;
    return true;
}

// Runs the steps of the chosen edit. The first step decides whether the rest run; the notices of
// failing steps are collected in order. EditPending is cleared after a refusal too, so the edit
// has to be started again.
Outcome FcEditExecute(SectionGrid& g, EditState& st) {
    Outcome result;
    // Merges a step's failure into the result and hands back whether the step succeeded, so that
    // it can serve as a condition. A failure without text still makes the whole edit fail but adds
    // no notice.
    const auto note = [&](const Outcome& o) {
        if (!o) {
            result.ok = false;
            if (!o.notice().text.empty()) result.notices.push_back(o.notice());
        }
        return bool(o);
    };
    if (st.EditApplyMode == applyInsert && st.EditKind == kindMoveGroup) {
        // The steps move this copy of the cursor along; g.current itself changes only when rows
        // are removed or selected.
        int r = g.current;
        if (note(FcEditCopyChainTo(g, st, r))) {
            // The originals have to go before the selection: the copies carry the same labels, and
            // the search would stop at whichever stands higher.
            FcEditRemoveCopySource(g, st);
            FcEditSelectRow(g, st.EditSourceNo);
        }
        st.EditPending = false;
    } else if (st.EditApplyMode == applyInsert && st.EditKind == kindJoin) {
        int r = g.current;
        if (note(FcEditJoinChain(g, st, r))) FcEditSelectRow(g, st.EditTargetNo);
        st.EditPending = false;
    } else if (st.EditApplyMode == applyOverwrite) {
        int r = g.current;
        if (note(FcEditOverwriteSection(g, st, r))) {
            FcSaisokuHidukeShori(g, st);
            // Must come before the totals. They clear the edit marks, and the source rows would
            // then stay in the grid and be counted in their old group.
            FcEditRemoveCopySource(g, st);
            FcEditMarkRemeasured(g, st);
            note(FcEditSumTargetGroup(g, st));
            note(FcEditSumSourceGroup(g, st));
            FcEditClearEditMark(g, st);
            FcEditSelectRow(g, st.EditTargetNo);
        }
        st.EditPending = false;
    } else if (st.EditApplyMode == applyCancel) {
        st.EditPending = false;
    }
    return result;
}

// ---- Cutting and pasting single sections, totals, numbering ----

Outcome FcEditSumGroups(SectionGrid& g, const EditState& st) {
    // Renews the totals of all groups in one pass over the grid, with one Sums per group number,
    // so the rows of a group need not stand together.
    struct Sums {
        double D = 0, H = 0, T = 0;
        long S = 0;
        int N = 0;
    };
    std::map<std::string, Sums> sums;
    // The new means wait here until the whole pass has succeeded, so an error in one row leaves
    // the grid unchanged.
    std::vector<std::pair<int, std::string>> means;  // member rows and their new mean
    const auto meanText = [&](double t) {
        return (st.tokyu == 1 || (st.tokyu == 2 && t != 0)) ? formatted(t, "##.0") : std::string();
    };
    try {
        for (int i = 1; i < g.Rows(); ++i) {
            const SectionRow& row = g.rows[sz(i)];
            const std::string& label = row[colLabel];
            if (label.empty() || ends999(label)) continue;
            Sums& s = sums[groupKey(label)];
            // A resurveyed row counts with the mean it carries, and that cell is not rewritten.
            if (row[colResurvey] == MarkResurveyed) {
                s.T += vb::Val(row[colMeanTemp]);
            } else {
                const double t = (vb::Val(row[colTemp1]) + vb::Val(row[colTemp2])) / 2.0;
                means.emplace_back(i, meanText(t));
                s.T += t;
            }
            ++s.N;
            s.D += vb::Val(row[colDist]);
            s.S = roundSetups(static_cast<double>(s.S) + vb::Val(row[colSetups]));
            s.H += vb::Val(row[colHeight]);
        }
    } catch (const std::exception& e) {
        return Outcome::failed(Message{e.what(), "FcEditSumGroups", Icon::Critical});
    }
    for (const auto& [i, m] : means) g.cell(i, colMeanTemp) = m;
    for (int i = 1; i < g.Rows(); ++i) {
        SectionRow& row = g.rows[sz(i)];
        if (row[colLabel].empty() || !ends999(row[colLabel])) continue;
        const auto it = sums.find(groupKey(row[colLabel]));
        // A closing row whose group has no other sections keeps its own values, because they are
        // the only record of that section.
        if (it == sums.end() || it->second.N == 0) continue;
        const Sums& s = it->second;
        row[colDist] = formatted(s.D, "####");
        row[colSetups] = std::to_string(s.S);
        row[colHeight] = formatted(s.H, heightFormat(st.tokyu).c_str());
        row[colMeanTemp] = meanText(s.T / s.N);
    }
    return true;
}

// Takes row r out of the grid into clip, renews the totals and tidies what is left of the group.
// The row is reported and copied before the erase, and its label is kept aside because it is
// needed afterwards to find the group.
Outcome FcEditCutSection(SectionGrid& g, EditState& st, int r, SectionRow& clip) {
    if (r < 1 || r >= g.Rows() || g.cell(r, colLabel).empty()) return false;
    const std::string cut = g.cell(r, colLabel);
    st.EditSourceNo = cut;
    flag(st, g.rows[sz(r)]);
    clip = g.rows[sz(r)];
    g.rows.erase(g.rows.begin() + r);
    // Keeps at least one row below row 0, so there is still a row to stand on.
    if (g.Rows() < 2) g.rows.emplace_back();
    // A sum that fails leaves its notice, and the cut stands.
    Outcome out;
    out.notices = FcEditSumGroups(g, st).notices;
    st.EditPending = false;
    // The rest of the group around the removed row: from the last row of another group
    // above it, count the rows of the cut row's group until another group begins.
    const std::string key = groupKey(cut);
    // If no other group stands above, start stays 0 and the count below begins at row 1.
    int start = 0;
    for (int i = std::min(r - 1, g.Rows() - 1); i >= 1; --i) {
        const std::string& l = g.cell(i, colLabel);
        if (!l.empty() && groupKey(l) != key) {
            start = i;
            break;
        }
    }
    int count = 0, only = -1;
    for (int i = start + 1; i < g.Rows(); ++i) {
        const std::string& l = g.cell(i, colLabel);
        // Blank rows do not end the group; only a label with another number does.
        if (l.empty()) continue;
        if (groupKey(l) != key) break;
        ++count;
        only = i;
    }
    // One remaining row becomes the group's closing row: cutting 0004-999 from 0004-001 and
    // 0004-999 leaves 0004-001, which turns into 0004-999. This happens after the totals, so the
    // row keeps its own distance and height.
    if (count == 1) g.cell(only, colLabel) = key + "-999";
    // The cursor goes to the row that moved up into the gap, or to the last row when the cut was
    // at the end.
    g.current = std::clamp(r, 1, g.Rows() - 1);
    return out;
}

// Numbers the groups on from the nearest labelled row above the given one; only what stands above
// that row keeps its number for certain. The labels 0003-999, 0003-999, 0004-001, 0004-999 become
// 0003-999, 0004-999, 0005-001, 0005-999.
void FcEditRenumberGroups(SectionGrid& g, int row) {
    int start = 1;
    for (int i = row - 1; i >= 1; --i) {
        if (!g.cell(i, colLabel).empty()) {
            start = i;
            break;
        }
        if (i < 2) break;
    }
    std::string number = groupKey(g.cell(start, colLabel));
    int n = number.empty() ? 1 : static_cast<int>(vb::Val(number));
    // With no labelled row to start from, numbering begins at 0001.
    if (number.empty()) number = "0001";
    for (int i = start; i < g.Rows(); ++i) {
        std::string& label = g.cell(i, colLabel);
        if (label.empty()) continue;
        const bool closing = ends999(label);
        // Only the number in front changes; the last four characters, such as "-001" or "-999",
        // are carried over.
        label = number + right(label, 4);
        // A closing row ends its group, so the next labelled row gets the next number, filled with
        // zeros to four digits.
        if (closing) {
            ++n;
            number = formatted(n, "0000");
        }
    }
}

// Pastes the cut section as a group of its own, and only onto a blank row, so no section is
// overwritten or split from its group.
bool FcEditPasteSection(SectionGrid& g, int r, const SectionRow& clip) {
    if (r < 1 || r >= g.Rows() || !trim(g.cell(r, colLabel)).empty() || clip[colLabel].empty()) return false;
    SectionRow pasted = clip;
    // A group of one row consists of its closing row, so "0002-003" is pasted as "0002-999". The
    // number in front is provisional until the groups are renumbered.
    pasted[colLabel] = text::leftChars(pasted[colLabel], 5) + "999";
    // A new blank row goes in at r and the section below it; the blank row that was at r moves to
    // r + 2. The section thus has a separator on both sides.
    g.rows.insert(g.rows.begin() + r, SectionRow{});
    g.rows.insert(g.rows.begin() + r + 1, pasted);
    FcEditRenumberGroups(g, r + 1);
    g.current = r + 1;
    return true;
}

// ---- Typing and the setting buttons ----

int sectionKeyLimit(int col) {
    // Indexed by column. A limit of 0 means the column takes no typing, and a column outside the
    // grid is answered the same way.
    static const int limits[SectionCols] = {8, 0, 0, 1, 11, 11, 10, 10, 3, 10, 5, 3, 3, 4, 0, 0, 0, 0, 0};
    return col >= 0 && col < SectionCols ? limits[col] : 0;
}

bool sectionKeyTaken(int col, int keyAscii) {
    if (sectionKeyLimit(col) == 0) return false;
    if (col != colDate) return true;
    // Code 8 is the backspace, which must pass or a mistyped date could not be corrected.
    return keyAscii == 8 || keyAscii == '/' || (keyAscii >= '0' && keyAscii <= '9');
}

void FcEditSetGridColumn(SectionGrid& g, int k, const std::string& chosen, int r1, int r2) {
    // The two ends may come in either order. After they are cut to the section rows, a selection
    // with nothing in it leaves r1 above r2 and the loop does not run.
    if (r1 > r2) std::swap(r1, r2);
    r1 = std::max(r1, 1);
    r2 = std::min(r2, g.Rows() - 1);
    if (chosen.empty()) return;
    for (int r = r1; r <= r2; ++r) {
        const std::string label = trim(g.cell(r, colLabel));
        if (label.empty()) continue;
        switch (k) {
        case 0: g.cell(r, colJigyo) = trim(chosen); break;
        case 1: g.cell(r, colRosen) = trim(chosen); break;
        // Only the first character of the chosen text is stored, so "1:2往復 基準水準点取付" puts "1" into
        // the cell.
        case 2: g.cell(r, colKubun) = text::leftChars(chosen, 1); break;
        case 3:
            // The run is kept on closing rows only; other rows of the selection are passed over.
            if (!isClosingLabel(label)) break;
            if (chosen == "往路") g.cell(r, colRun) = "I";
            else if (chosen == "復路") g.cell(r, colRun) = "II";
            else if (chosen == "取消") g.cell(r, colRun).clear();
            break;
        default: break;
        }
    }
}

// Each text has to begin with its one-character code, since that character is what
// FcEditSetGridColumn puts into the grid.
const std::vector<std::string>& sectionDataKinds() {
    static const std::vector<std::string> kinds{"0:1往復 本作業、検測、取付", "1:2往復 基準水準点取付",
                                                "2:1往復 電子基準点取付", "3: 片道 検測", "4:1往復 履歴ﾃﾞｰﾀ"};
    return kinds;
}

// ---- Save ----

Outcome FcEditCheckBeforeSave(const SectionGrid& g) {
    // Rows without a label are not examined. The check stops at the first gap it meets, so the
    // operator gets one notice at a time, in grid order and in the order of this table.
    static const std::pair<int, const char*> needed[] = {{colJigyo, "事業番号"}, {colRosen, "路線番号"}, {colDate, "観測日"}};
    for (int r = 1; r < g.Rows(); ++r) {
        if (g.cell(r, colLabel).empty()) continue;
        for (const auto& [c, name] : needed) {
            if (!g.cell(r, c).empty()) continue;
            return Outcome::failed(Message{std::string(name) + "を入力して下さい", "", Icon::Exclamation});
        }
        // A date must be a day of the calendar, written yyyy/mm/dd or as a collector printed it.
        const std::string date = trim(g.cell(r, colDate));
        if (!vb::readDateAt(vb::DatePlace::SectionDate, date)) {
            return Outcome::failed(Message{trim(g.cell(r, colLabel)) + " の観測日「" + date + "」は yyyy/mm/dd の形の暦にある日付ではありません",
                        "", Icon::Exclamation});
        }
    }
    return true;
}

// Gives 0 when the rows were stored, 1 when there was nothing to save and -1 for a failure. The
// closing dates are settled in the grid itself before the database is reached, so they stay
// changed even if storing fails.
CodedOutcome FcEditSaveGrid(const Job& job, SectionGrid& g) {
    // A grid without a section row would only empty the job's stored sections: nothing is
    // saved, and the operator is told why.
    bool any = false;
    for (int r = 1; r < g.Rows() && !any; ++r) any = !g.cell(r, colLabel).empty();
    if (!any) return {1, refuse("保存する区間がありません。")};
    if (Outcome o = FcEditCheckBeforeSave(g); !o) return {-1, Outcome::failed(o.notice())};
    if (Outcome o = FcKansokubiTyusu(g); !o) return {-1, Outcome::failed(o.notice())};
    Outcome out;
    TranRec tr;
    tr.TranMode = 1;
    if (FcAccTran(job, tr) == -1) {
        out.notices.push_back({tr.ErrText, "FcEditTransaction", Icon::Critical});
        out.notices.push_back(FcSaveMsg(-1));
        out.ok = false;
        return {-1, out};
    }
    // The stored rows are deleted first and the grid is inserted only if that succeeded, both
    // inside the transaction opened above.
    std::int16_t last = FcAccDelEditData(job, tr);
    if (last == -1) {
        out.notices.push_back({tr.ErrText, "FcEditDeleteRows", Icon::Critical});
    } else {
        last = FcAccInsEditData(job, tr, g);
        if (last == -1) out.notices.push_back({tr.ErrText, "FcEditSaveRows", Icon::Critical});
    }
    // The transaction is ended whether or not the steps worked; the mode tells FcAccTran which
    // way.
    tr.TranMode = last == -1 ? 3 : 2;
    // The text of a failed step is already among the notices; cleared, it cannot turn up again as
    // the error of the closing call.
    tr.ErrText.clear();
    const std::int16_t closed = FcAccTran(job, tr);
    if (closed == -1) out.notices.push_back({tr.ErrText, "FcEditTransaction", Icon::Critical});
    // A failure to end the transaction makes the save fail too, even when both steps succeeded.
    const std::int16_t result = (last == 0 && closed == 0) ? 0 : -1;
    out.notices.push_back(FcSaveMsg(result));
    out.ok = result == 0;
    return {result, out};
}

// ---- Automatic sort ----

AutoSortList FcAccSetCmbHyouseki(const SectionGrid& g, int startRow) {
    // Lists the closing rows for the choice of a sort start, in grid order. An entry holds the
    // aligned text along with the trimmed from and to, which FcAutoSortExecute can look up again.
    AutoSortList out;
    std::string remFrom, remTo;
    bool remembered = false;
    for (int i = 1; i < g.Rows(); ++i) {
        if (!ends999(g.cell(i, colLabel))) continue;
        const std::string from = trim(g.cell(i, colFrom)), to = trim(g.cell(i, colTo));
        // Names are aligned to at least 11 characters, and longer ones widen their own entry
        // instead of being cut.
        const long wFrom = std::max<long>(11, static_cast<long>(chars(from).size()));
        const long wTo = std::max<long>(11, static_cast<long>(chars(to).size()));
        std::string first;
        // The remembered pair changes only when a different one comes, so three equal pairs in a
        // row start with a blank, "*" and "*".
        if (remembered && from == remFrom && to == remTo) {
            first = "*" + text::rightAlign(from, wFrom);
        } else {
            first = " " + text::rightAlign(from, wFrom);
            remFrom = from;
            remTo = to;
            remembered = true;
        }
        out.items.push_back({first + ";" + text::rightAlign(to, wTo), from, to});
        // The entry for the start row is preselected; if that row is no closing row, chosen keeps
        // its default.
        if (i == startRow) out.chosen = static_cast<int>(out.items.size()) - 1;
    }
    return out;
}

namespace {
namespace autosort {

// A text without its leading and trailing blanks, as a view into it.
std::string_view trimmedView(const std::string& s) {
    // Only blanks are removed, not tabs. The view points into s and is valid only while s lives
    // unchanged.
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return std::string_view(s).substr(b, e - b);
}

void trimInPlace(std::string& s) {
    if (!s.empty() && (s.front() == ' ' || s.back() == ' ')) s = trim(s);
}

bool endsWith999(std::string_view s) { return s.size() >= 3 && s.substr(s.size() - 3) == "999"; }

// Whether the last character is "F".
bool endsWithF(const std::string& s) {
    if (s.empty() || s.back() != 'F') return false;
    return isAscii(s) || right(s, 1) == "F";
}

// The text with its last character replaced by "B".
std::string withLastB(const std::string& s) {
    // "BM12F" becomes "BM12B". The text must not be empty, which the callers ensure by testing for
    // the final "F" first.
    if (isAscii(s)) return s.substr(0, s.size() - 1) + "B";
    return text::leftChars(s, chars(s).size() - 1) + "B";
}

// Closing rows of the working table under one benchmark (or pair), in working order, and
// how far the chain has passed over taken ones.
struct ChainIndex {
    std::vector<int> rows;
    // Only moves forward, which is right because a taken row is not given back.
    std::size_t cursor = 0;
};
using BenchmarkPair = std::pair<std::string_view, std::string_view>;
struct BenchmarkPairHash {
    std::size_t operator()(const BenchmarkPair& p) const {
        // The mix treats the two halves differently, so a pair and its reverse, both of which are
        // looked up, normally get different values.
        const std::size_t h = std::hash<std::string_view>()(p.first);
        return h ^ (std::hash<std::string_view>()(p.second) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
};

}  // namespace autosort
}  // namespace

// Orders the groups from a chosen one on as a chain: the outward run is marked "I", the return run
// with the ends exchanged "II", and then the search goes on from where that leg ended. Groups
// outside the chain follow in their old order. It returns false, with the grid unchanged, when a
// name is empty or no closing row has the pair.
bool FcAutoSortExecute(SectionGrid& g, const std::string& fromIn, const std::string& toIn) {
    const std::string J = trim(fromIn), T = trim(toIn);
    if (J.empty() || T.empty()) return false;
    int start = -1;
    for (int i = 1; i < g.Rows(); ++i) {
        const SectionRow& row = g.rows[sz(i)];
        if (autosort::endsWith999(autosort::trimmedView(row[colLabel])) && autosort::trimmedView(row[colFrom]) == J &&
            autosort::trimmedView(row[colTo]) == T) {
            start = i;
            break;
        }
    }
    if (start < 0) return false;
    const std::string key = groupKey(trim(g.cell(start, colLabel)));
    // Moves up from the closing row to the first row of its group, so the whole group is sorted. A
    // blank row or another number ends the climb.
    while (start > 1) {
        const std::string above = groupKey(trim(g.cell(start - 1, colLabel)));
        if (above.empty() || above != key) break;
        --start;
    }
    // The section rows from the start on make the working table: trimmed in place once
    // (the grid is rebuilt from them), then taken by their place in the table, which
    // holds each one's grid row.
    std::vector<int> place;
    place.reserve(sz(g.Rows() - start));
    for (int r = start; r < g.Rows(); ++r) {
        SectionRow& row = g.rows[sz(r)];
        if (autosort::trimmedView(row[colLabel]).empty()) continue;
        // The trimming has to be finished before the indexes are built, because their keys point
        // into these cells.
        for (int c = 0; c <= colOldGroup; ++c) autosort::trimInPlace(row[sz(c)]);
        row[colEdit].clear();
        row[colKey].clear();
        place.push_back(r);
    }
    const auto working = [&](int i) -> SectionRow& { return g.rows[sz(place[sz(i)])]; };
    const int n = static_cast<int>(place.size());
    std::vector<int> sorted;
    sorted.reserve(place.size());
    // The closing rows in working order, looked up by their pair, their from- and their
    // to-benchmark; each list is walked once, as a taken row stays taken. A group is the
    // run of rows with its closing row's group number that ends at the closing row.
    std::unordered_map<autosort::BenchmarkPair, std::vector<int>, autosort::BenchmarkPairHash> byPair;
    // The keys are views into the from and to cells of the grid. Those cells must not be changed
    // or moved until the last lookup is done, so the rebuilding waits until the order is complete.
    std::unordered_map<std::string_view, autosort::ChainIndex> byFrom, byTo;
    std::vector<std::string> keys(place.size());
    std::vector<int> groupStart(place.size(), 0);
    std::vector<char> taken(place.size(), 0);
    for (int r = 0; r < n; ++r) {
        const SectionRow& row = working(r);
        keys[sz(r)] = groupKey(row[colLabel]);
        if (!ends999(row[colLabel])) continue;
        byPair[{row[colFrom], row[colTo]}].push_back(r);
        byFrom[row[colFrom]].rows.push_back(r);
        byTo[row[colTo]].rows.push_back(r);
        const std::string& k = keys[sz(r)];
        // Walks up while the group number stays the same. For a closing row at 2 with the same
        // number at 0 and 1, s ends at -1 and the group starts at 0.
        int s = r - 1;
        while (s >= 0 && !keys[sz(s)].empty() && keys[sz(s)] == k) --s;
        groupStart[sz(r)] = s + 1;
    }
    // Takes the groups of all closing rows with this pair that are still free, in working order,
    // and marks the run on the closing row only. It returns false when none was left, which ends
    // the chain.
    const auto take = [&](const std::string& from, const std::string& to, const char* run) {
        const auto it = byPair.find({from, to});
        if (it == byPair.end()) return false;
        bool any = false;
        for (int r : it->second) {
            if (taken[sz(r)]) continue;
            any = true;
            working(r)[colRun] = run;
            for (int j = groupStart[sz(r)]; j <= r; ++j) {
                taken[sz(j)] = 1;
                sorted.push_back(j);
            }
        }
        return any;
    };
    // Gives the first free closing row under a name, or -1 when the name is unknown or its rows
    // are used up.
    const auto firstUntaken = [&](std::unordered_map<std::string_view, autosort::ChainIndex>& index,
                                  const std::string& k) -> int {
        const auto it = index.find(k);
        if (it == index.end()) return -1;
        autosort::ChainIndex& list = it->second;
        while (list.cursor < list.rows.size() && taken[sz(list.rows[list.cursor])]) ++list.cursor;
        return list.cursor < list.rows.size() ? list.rows[list.cursor] : -1;
    };
    std::string from = J, to = T;
    // Each later round begins with a free row found by the search below, so it takes at least one
    // group and the loop must end.
    for (;;) {
        take(from, to, "I");
        // From here on, from is the end of the outward run and to its beginning. Without a return
        // run the chain stops.
        std::swap(from, to);
        if (!take(from, to, "II")) break;
        int next = -1;
        std::string nf;
        // A start ending in "F" leads on to the closing row that begins at the same name with "B".
        // Failing that, an end with "F" looks for a row that ends at its "B" name. Otherwise the
        // chain goes on from the end point: after A to B and back, a row from B to C comes next.
        if (autosort::endsWithF(to) && (next = firstUntaken(byFrom, autosort::withLastB(to))) >= 0) {
            nf = working(next)[colFrom];
        } else if (autosort::endsWithF(from) && (next = firstUntaken(byTo, autosort::withLastB(from))) >= 0) {
            nf = working(next)[colFrom];
        } else if ((next = firstUntaken(byFrom, from)) >= 0) {
            nf = from;
        } else {
            break;
        }
        to = working(next)[colTo];
        from = std::move(nf);
    }
    // What the chain did not reach is added in its former order, so no row is lost.
    for (int r = 0; r < n; ++r)
        if (!taken[sz(r)]) sorted.push_back(r);
    // A working row goes into the grid by a move at its last place in the order (two
    // closing rows of one group number next to each other put the first into both
    // groups; its earlier places get copies).
    std::vector<std::size_t> lastPlace(place.size(), 0);
    std::size_t closings = 0;
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        lastPlace[sz(sorted[k])] = k;
        // Counted to reserve room for the blank row that follows each closing row.
        closings += ends999(working(sorted[k])[colLabel]) ? 1 : 0;
    }
    std::vector<SectionRow> rebuilt;
    rebuilt.reserve(sz(start) + sorted.size() + closings);
    // The rows above the start keep their place; their edit marks go.
    for (int i = 0; i < start; ++i) {
        rebuilt.push_back(std::move(g.rows[sz(i)]));
        if (i > 0) rebuilt.back()[colEdit].clear();
    }
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        SectionRow& row = working(sorted[k]);
        // Read before the move, as the label may be gone from the row afterwards.
        const bool closing = ends999(row[colLabel]);
        if (lastPlace[sz(sorted[k])] == k)
            rebuilt.push_back(std::move(row));
        else
            rebuilt.push_back(row);
        // The old blank rows were left out of the working table, so these are the only separators
        // in the sorted part.
        if (closing) rebuilt.emplace_back();
    }
    g.rows = std::move(rebuilt);
    g.current = std::min(start, g.Rows() - 1);
    return true;
}

// Moves the cursor without sorting. The search does not stop at a match, so the last row with the
// pair wins, whether or not it is a closing row. Without a match the cursor stays.
bool FcAutoSortSelectNoSearch(SectionGrid& g, const std::string& fromIn, const std::string& toIn) {
    const std::string J = trim(fromIn), T = trim(toIn);
    if (J.empty() || T.empty()) return false;
    int found = -1;
    for (int i = 1; i < g.Rows(); ++i)
        if (trim(g.cell(i, colFrom)) == J && trim(g.cell(i, colTo)) == T) found = i;
    if (found < 0) return false;
    g.current = found;
    return true;
}

// Gives 0 for an empty text or a number, 1 for a character that is not allowed or a text that
// makes no number, and 2 for a minus sign after the first place.
std::int16_t FcNumCheck(const std::string& s) {
    if (s.empty()) return 0;
    static const std::string allowed = "1234567890-.";
    // Counted from 1, so that 0 means no minus. "-12" gives 1 and passes on, "1-2" gives 2 and is
    // refused. In "1-2a" the wrong character is met first, and the answer is 1.
    std::size_t lastMinus = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (allowed.find(c) == std::string::npos) return 1;
        if (c == '-') lastMinus = i + 1;
    }
    if (lastMinus >= 2) return 2;
    // The characters are right; whether they make one number is the runtime's one rule.
    return vb::isNumberText(s) ? 0 : 1;
}

}  // namespace fieldbook
