// The save of the height-difference grid to EditTextData and Ravotext.txt, the input
// check, the typing rules of the grid and the attribute tabs.

#include "fieldbook/core/HeightDiff.h"

#include "fieldbook/core/LevellingText.h"
#include "fieldbook/core/Text.h"

#include "shared/CrashPoint.h"
#include "schema/Rows.h"
#include "shared/HeightDiffJournal.h"
#include "vb/AtomicFile.h"
#include "vb/Blanks.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Sjis.h"
#include "vb/Strings.h"

#include <cstdint>
#include <filesystem>

namespace fieldbook {

namespace {


using ETD = schema::EditTextDataRow;

// Every column of EditTextData in its stored order: the row the save writes.
const schema::Columns<ETD>& savedColumns() {
    static const schema::Columns<ETD> cols;
    return cols;
}

// The stored columns of a row in grid order (columns 0 to 14), then 水準点種別.
const schema::Columns<ETD>& keptColumns() {
    // A position in this list is a grid column number: the save and its text lines both index it
    // by column. Moving an entry would store cells under the wrong field. 水準点種別 stands after the
    // grid columns because no cell of its own feeds it.
    static const schema::Columns<ETD> cols{ETD::事業番号, ETD::路線番号,   ETD::観測者,   ETD::使用測器,
                                           ETD::使用標尺, ETD::観測日,     ETD::水準点等級, ETD::水準点,
                                           ETD::距離,     ETD::往復点数,   ETD::比高Ⅰ,    ETD::比高Ⅱ,
                                           ETD::温度,     ETD::新旧区分,   ETD::DataKubun, ETD::水準点種別};
    return cols;
}
std::string keptSql() {
    // ORDER BY RECNO brings the rows back in their stored sequence, which matters because the save
    // gives them new numbers in the order they are read.
    return keptColumns().selectFrom() + " WHERE JobId = ? AND 事業番号 = ? AND 路線番号 = ? AND DataKubun = ? ORDER BY RECNO";
}

// The save passes these columns through numericForm. The others keep their text through textForm,
// apart from tcKind, of which only the last character is stored.
bool numericColumn(int c) {
    return c == tcObserver || c == tcInstrument || c == tcRod || c == tcDist || c == tcSetups || c == tcHeight1 ||
           c == tcHeight2 || c == tcDataKubun;
}

// The last character: a last byte below 0x80 is a character of its own.
std::string lastChar(const std::string& s) {
    if (s.empty()) return std::string();
    if (static_cast<unsigned char>(s.back()) < 0x80) return std::string(1, s.back());
    return vb::Right(s, 1);
}

bool ascii(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The kind class: the first two characters of a kind longer than two.
std::string kindClass(const std::string& kind) {
    // In plain ASCII a byte is a character, so size() counts correctly. "L05" gives "L0" here
    // while lastChar gives "5", so the two stored fields together hold the whole code. A bare "5"
    // gives an empty class.
    if (ascii(kind)) return kind.size() > 2 ? kind.substr(0, 2) : std::string();
    return vb::Len(kind) > 2 ? vb::Left(kind, 2) : std::string();
}

// The three keys are compared as exact text, with no trimming or conversion, so "01" and "1" are
// different routes.
bool sameRoute(const TextGrid& g, int r, const RouteKey& k) {
    return g.cell(r, tcJigyo) == k.jigyo && g.cell(r, tcRosen) == k.rosen && g.cell(r, tcDataKubun) == k.kubun;
}

int routeIndex(const TextGrid& g, int r, const std::vector<FailedRoute>& routes) {
    for (std::size_t i = 0; i < routes.size(); ++i)
        if (sameRoute(g, r, routes[i].key)) return static_cast<int>(i);
    return -1;
}

}  // namespace

// Only a truly empty cell becomes one space; a cell already holding blanks is stored as it is.
std::string textForm(const std::string& cell) { return cell.empty() ? std::string(" ") : cell; }

std::string numericForm(const std::string& cell) { return vb::numberToText(lv::val(cell)); }

// One transaction applies the marks, reads the rows to keep, deletes the job's rows and inserts
// them all again. The text file is replaced only after the commit, with the journal covering the
// gap between the two.
Outcome FcTextSave(const Job& job, const TextGrid& grid, const std::string& textPath, const std::vector<FailedRoute>& keep,
                   const std::vector<UnmarkedSection>& marked) {
    // Both flags live outside the try block so that the handler can tell how far the save got.
    bool tableSaved = false;
    bool journalWritten = false;
    try {
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath);
        // Rolled back when the block is left without the commit, before the journal below
        // is looked at.
        dao::Transaction tx;

        // The runs the operator gave to sections stored without one: each row must still be
        // the one the window read, without a run, or nothing is written.
        for (const UnmarkedSection& s : marked) {
            // A section with any other mark is passed over without checking its stored row.
            if (s.mark != "I" && s.mark != "II") continue;
            using ED = schema::EditDataRow;
            static const schema::Columns<ED> cols{ED::鎖部No, ED::自水準点, ED::至水準点, ED::往路復路};
            dao::Recordset rs = db.OpenRecordset(cols.selectFrom() + " WHERE JobId = ? AND UniqueKey = ?",
                                                 dao::dbOpenSnapshot, job.jobId, vb::Variant(s.key));
            bool same = s.key >= 0 && !rs.IsEOF();
            if (same) {
                // Field numbers follow the order of cols above. A stored run of "I" or "II" means
                // the section has been given one since the window read it, so it counts as
                // changed; any other text counts as no run.
                const std::string run = vb::trimmed(rs.Fields(3).Value());
                same = vb::trimmed(rs.Fields(0).Value()) == s.label && vb::trimmed(rs.Fields(1).Value()) == s.from &&
                       vb::trimmed(rs.Fields(2).Value()) == s.to && run != "I" && run != "II";
            }
            rs.Close();
            // Returning here leaves the transaction uncommitted, so marks already written for
            // earlier sections in this loop are undone too.
            if (!same)
                return Outcome::failed(
                    "事業番号 " + s.route.jigyo + "  路線番号 " + s.route.rosen + "  データ形式 " + s.route.kubun + "  " +
                        s.label + "（" + s.from + "→" + s.to + "）は、この画面を開いた後に手簿並替編集で変わりました。"
                        "何も保存していません。画面を開き直して区分を指定してください。",
                    "", Icon::Exclamation);
            db.Execute("UPDATE " + std::string(ED::table) + " SET 往路復路 = ? WHERE JobId = ? AND UniqueKey = ?", s.mark,
                       job.jobId, vb::Variant(s.key));
        }

        // The stored rows of the routes that could not be built stay as they are.
        const schema::Columns<ETD>& keptCols = keptColumns();
        // This has to be read before the DELETE below, which removes these rows along with the
        // rest of the job. kept[i] belongs to keep[i] and stays empty when the route has no stored
        // rows.
        std::vector<std::vector<ETD>> kept(keep.size());
        for (std::size_t i = 0; i < keep.size(); ++i) {
            dao::Recordset rs = db.OpenRecordset(keptSql(), dao::dbOpenSnapshot, job.jobId, keep[i].key.jigyo,
                                                 keep[i].key.rosen, keep[i].key.kubun);
            while (!rs.IsEOF()) {
                ETD row;
                keptCols.read(rs, row);
                kept[i].push_back(std::move(row));
                rs.MoveNext();
            }
            rs.Close();
        }

        // The delete covers the whole job, so stored rows of a route that is neither in the grid
        // nor in keep disappear with this save.
        db.Execute("DELETE FROM " + std::string(ETD::table) + " WHERE JobId = ?", job.jobId);
        std::string lines;
        const schema::Columns<ETD>& saved = savedColumns();
        const std::string insert = saved.insertInto();
        // Numbering starts at 1 and runs on through grid rows and kept rows alike; a kept row
        // loses its old RECNO.
        long recno = 0;
        // Writes one row under the next number; its first fifteen columns in grid order make
        // its line of the text file.
        auto write = [&](ETD& row) {
            row[ETD::RECNO] = vb::Variant(static_cast<std::int32_t>(++recno));
            row[ETD::JobId] = vb::Variant(job.jobId);
            // Each field is followed by a tab, the last one included, so a line ends with a tab
            // before its line break.
            for (int c = 0; c < TextCols; ++c) lines += text::asText(row[keptCols.cols()[static_cast<std::size_t>(c)]]) + '\t';
            lines += "\r\n";
            db.Execute(insert, saved.params(row));
        };

        // A kept route can be reached from three places: its start row, a grid row of its own, and
        // the closing loop. The flag makes sure its rows are inserted once.
        std::vector<bool> emitted(keep.size(), false);
        auto emitKept = [&](std::size_t i) {
            if (emitted[i]) return;
            emitted[i] = true;
            for (ETD& row : kept[i]) write(row);
        };

        for (int r = 1; r < grid.Rows(); ++r) {
            // Done before the row itself is looked at, so a kept route with startRow 5 goes in
            // ahead of row 5, even when row 5 holds no data.
            for (std::size_t i = 0; i < keep.size(); ++i)
                if (keep[i].startRow <= r) emitKept(i);
            if (!grid.isData(r)) continue;
            const int failed = routeIndex(grid, r, keep);
            if (failed >= 0) {
                // The stored rows stand in for the grid rows of a route that failed, so the grid
                // row itself is not written.
                emitKept(static_cast<std::size_t>(failed));
                continue;
            }
            ETD row;
            for (int c = 0; c < TextCols; ++c) {
                const std::string& cell = grid.cell(r, c);
                std::string v;
                if (c == tcKind) v = lastChar(cell);
                else if (numericColumn(c)) v = numericForm(cell);
                else v = textForm(cell);
                row[keptCols.cols()[static_cast<std::size_t>(c)]] = vb::Variant(std::move(v));
            }
            const std::string& kind = grid.cell(r, tcKind);
            row[ETD::水準点種別] = vb::Variant(kindClass(kind));
            write(row);
        }
        // Kept routes whose start row lies beyond the grid's last row are written at the end;
        // without this the DELETE would have lost them.
        for (std::size_t i = 0; i < keep.size(); ++i) emitKept(i);

        // Converted once, so the journal and the text file receive the same bytes.
        const std::string bytes = vb::toSjis(lines);
        // The file is checked for writing before anything is written down.
        vb::AtomicFile(textPath).discard();
        // What the file is to hold is written down before the commit (shared/HeightDiffJournal.h).
        Common::writeHeightDiffJournal(textPath, job.dbPath, job.jobId, Common::heightDiffFingerprint(db, job.jobId),
                                       bytes);
        // Set only once the journal call has returned; an error before this point makes the
        // handler skip the recovery.
        journalWritten = true;
        RAVO_CRASH_POINT("height-difference save: journal written");
        tx.commit();
        tableSaved = true;
        RAVO_CRASH_POINT("height-difference save: database committed");
        db.Close();
        // Coming after the commit, this cannot leave a new text file beside an old table when the
        // commit fails.
        vb::replaceFile(textPath, bytes);
        RAVO_CRASH_POINT("height-difference save: file written");
        // With an error_code the removal does not throw, so a journal that cannot be deleted does
        // not turn a finished save into a failure.
        std::error_code ec;
        const std::string journalPath = Common::heightDiffJournalPath(textPath);
        std::filesystem::remove(std::filesystem::path(std::u8string(journalPath.begin(), journalPath.end())), ec);
        return true;
    } catch (const std::exception& e) {
        // The journal decides now what it would decide at the next start; when it cannot, it
        // stays for that start.
        if (journalWritten) {
            try {
                // When this returns, the note about the old text file is dropped, but the save
                // still reports the first error. When it throws, tableSaved keeps its value and
                // the note is added if the commit had gone through.
                Common::recoverHeightDiffSave(textPath);
                tableSaved = false;
            } catch (const std::exception&) {
            }
        }
        std::string text = vb::errorDescription(e);
        if (tableSaved) text += "\nEditTextData は保存しましたが、Ravotext.txt は前の内容のままです。";
        return Outcome::failed(text, "", Icon::None);
    }
}

// Stops at the first row with a gap and names only its first missing item. Rows of the skipped
// routes are not checked, since the save keeps their stored rows instead of the grid's.
Outcome FcTextInputCheck(const TextGrid& grid, const std::vector<FailedRoute>& skip) {
    auto missing = [](const std::string& s) {
        // A lone "0" counts as not entered for observer, instrument and rod. The kind is tested
        // only for being blank, so "0" passes there.
        const std::string t = text::trim(s);
        return t.empty() || t == "0";
    };
    for (int r = 1; r < grid.Rows(); ++r) {
        if (grid.cell(r, tcJigyo).empty() || routeIndex(grid, r, skip) >= 0) continue;
        const char* text = nullptr;
        if (missing(grid.cell(r, tcObserver))) text = "観測者を入力して下さい";
        else if (missing(grid.cell(r, tcInstrument))) text = "使用測器を入力して下さい";
        else if (missing(grid.cell(r, tcRod))) text = "使用標尺を入力して下さい";
        else if (text::trim(grid.cell(r, tcKind)).empty()) text = "水準点等級を入力して下さい";
        if (text) {
            // Titled with the program's name, as every refusal of the program.
            return Outcome::failed(Message{text, "", Icon::Exclamation});
        }
    }
    return true;
}

// Gives the first matching name, or an empty string when the code is not in the job's table.
// Errors pass to the caller.
std::string FcAccGetShiyouKikaimei(const Job& job, const std::string& code) {
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath);
    using I = schema::ComShiyouKIkaimeiMstRow;
    dao::Recordset rs = db.OpenRecordset(schema::Columns<I>{I::使用機械名}.selectFrom() + " WHERE JobId = ? AND " +
                                             schema::nameOf<I>(I::使用機械名_分類番号) + " = ?",
                                         dao::dbOpenSnapshot, job.jobId, text::trim(code));
    std::string name;
    if (!rs.IsEOF()) name = text::trim(text::asText(rs.Fields(0).Value()));
    rs.Close();
    db.Close();
    return name;
}

// Applies one key to the cell and returns true only when the cell changed. The heading row and
// positions outside the grid are refused.
bool FcTextKeyPress(TextGrid& grid, int row, int col, int keyAscii,
                    const std::function<std::string(const std::string&)>& instrumentName) {
    if (row < 1 || row >= grid.Rows() || col < 0 || col >= TextCols) return false;
    std::string& cell = grid.cell(row, col);
    const bool digit = keyAscii >= '0' && keyAscii <= '9';
    const bool backspace = keyAscii == 8;
    auto removeLast = [&] {
        if (cell.empty()) return false;
        // Takes off a whole character, not a byte, so a double-byte character is not cut in half.
        cell = vb::Left(cell, vb::Len(cell) - 1);
        return true;
    };
    auto append = [&] {
        cell += static_cast<char>(keyAscii);
        return true;
    };
    switch (col) {
    case tcObserver:
    case tcInstrument:
    case tcRod:
    case tcKind:
    case tcOldNew:
        if (backspace) return removeLast();
        // The cell may hold one Shift-JIS byte, so a digit is taken only while it is empty: to
        // turn "3" into "4" the operator must first delete the "3".
        if (digit && vb::sjisLength(cell) + 1 <= 1) return append();
        return false;
    case tcDist: {
        if (!digit && !backspace) return false;
        // Distance can be typed on odd rows only, and only when the row's instrument name contains
        // one of the model texts below, matched with case.
        if (row % 2 == 0) return false;
        // Calling an empty std::function would throw, so without a look-up the name is empty and
        // the key is refused.
        const std::string name = instrumentName ? instrumentName(text::trim(grid.cell(row, tcInstrument))) : "";
        const bool levelled = name.find("Ni002") != std::string::npos || name.find("N3") != std::string::npos ||
                              name.find("NI002") != std::string::npos;
        if (!levelled) return false;
        return backspace ? removeLast() : append();
    }
    case tcDate:
        // Mid counts from 1: the sixth character of the project number must be "4", as in
        // "123454". A shorter number gives an empty text and is refused.
        if (vb::Mid(text::trim(grid.cell(row, tcJigyo)), 6, 1) != "4") return false;
        if (backspace) return removeLast();
        // Only the characters are limited; neither the length nor the form of the date is checked
        // here.
        if (digit || keyAscii == '/') return append();
        return false;
    default: return false;
    }
}

// A tab outside 0 to 4 gives -1, on which FcTextSetGrid writes nothing.
int attributeColumn(int tab) {
    static const int cols[] = {tcObserver, tcInstrument, tcRod, tcKind, tcOldNew};
    return tab >= 0 && tab < 5 ? cols[tab] : -1;
}

const std::vector<std::string>& kindItems() {
    // pickAttribute cuts these by position, so each code must stay three characters wide before
    // its semicolon. Codes repeat (L02 twice, L09 three times), so a code alone does not identify
    // its entry.
    static const std::vector<std::string> items = {
        "L0G;日本水準原点", "L00;基準水準点",   "L01;一等水準点",     "L02;二等水準点",     "L03;三等水準点",
        "L04;一等道路水準点", "L02;二等道路水準点", "L05;準基準水準点",   "L06;一等水準交差点", "L07;渡海水準点",
        "L08;験潮場付属水準点", "L09;験潮場固定点", "L0E;電子基準点付属標", "L09;測候所気象標石",
        "L09;地殻変動観測固定点", "GR0;基準重力点", "GR1;一等重力点",     "L0K;公共水準点"};
    return items;
}

const std::vector<std::string>& oldNewItems() {
    static const std::vector<std::string> items = {"1;再設点", "2;移転で、旧点に取り付いている場合",
                                                   "3;移転で、新点に取り付いている場合", " ;その他はブランク"};
    return items;
}

bool FcTextSetCmbKubun(std::vector<std::string>& kinds, std::vector<std::string>& oldNew) {
    kinds = kindItems();
    oldNew = oldNewItems();
    return true;
}

bool pickAttribute(int tab, const std::string& comboText, std::string& code, std::string& name) {
    const std::string t = text::trim(comboText);
    // A blank choice leaves code and name as the caller had them.
    if (t.empty()) return false;
    // Trimming removes the leading blank of the " ;その他はブランク" entry, so that choice shows up as a
    // text starting with a semicolon and gets the code " ".
    const bool semicolonFirst = vb::Left(t, 1) == ";";
    switch (tab) {
    case tabKind:
        if (semicolonFirst) {
            code = " ";
            name = vb::Mid(t, 2);
        } else {
            // "L05;準基準水準点" gives the code "L05" and, from the fifth character on, the name
            // "準基準水準点".
            code = vb::Left(t, 3);
            name = vb::Mid(t, 5);
        }
        return true;
    case tabOldNew:
        if (semicolonFirst) {
            code = " ";
            name = vb::Mid(t, 2);
        } else {
            code = vb::Left(t, 1);
            name = vb::Mid(t, 3);
        }
        return true;
    default:
        // The remaining tabs expect a one-character code, then a separator, then the name; a
        // leading semicolon gets no special handling.
        code = vb::Left(t, 1);
        name = vb::Mid(t, 3);
        return true;
    }
}

SelectionAfter FcTextSetGrid(TextGrid& grid, int tab, int currentRow, int selEndRow, const std::string& comboText,
                             const std::string& codeLabel) {
    // The selection may have been dragged upwards, so the end row can be the smaller one.
    const int first = std::min(currentRow, selEndRow);
    const int last = std::max(currentRow, selEndRow);
    const int col = attributeColumn(tab);
    bool wrote = false;
    // Starts at row 1 at the earliest, so a selection that includes the heading row does not
    // overwrite it.
    for (int r = std::max(first, 1); r <= last && r < grid.Rows(); ++r) {
        if (text::trim(grid.cell(r, tcJigyo)).empty()) continue;
        if (comboText.empty() || col < 0) continue;
        // The blank code " " is trimmed to an empty cell here; for the old/new column textForm
        // turns it back into a space when the grid is saved.
        grid.cell(r, col) = text::trim(codeLabel);
        wrote = true;
    }
    // The rows come back as selected, not clipped to the grid; the column falls back to 0 when no
    // cell was written.
    return {first, last, wrote ? col : 0};
}

}  // namespace fieldbook
