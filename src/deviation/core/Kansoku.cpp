// The deviation table per observer or per instrument: selection lists, the reading of a
// stretch of sections, the totals and the standard deviation per 1 km, save and reopen.

#include "deviation/core/Deviation.h"
#include "schema/Rows.h"

#include "vb/NumberText.h"
#include "vb/CalendarDate.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"
#include "vb/Strings.h"

#include <algorithm>
#include <cmath>

namespace deviation::core::kansoku {

// The texts stand in the order of the enum Col, so that initGrids can write entry c into column c
// of row 0. A column added or moved in Col has to be added or moved here and in detColumns as
// well.
const std::array<std::string, COLS>& headers() {
    static const std::array<std::string, COLS> h = {"鎖部数",     "自水準点", "至水準点", "観測日",
                                                    "往復差(Ｕ)", "距離(Ｓ)", "ＵＵ／Ｓ", "備考"};
    return h;
}

// In the order of SumCol, for the same reason: the row that calculate builds and the array of
// footColumns follow that order too, so the four change together.
const std::array<std::string, SUM_COLS>& sumHeaders() {
    static const std::array<std::string, SUM_COLS> h = {"計",       "正の回数", "正の総和", "負の回数", "負の総和",
                                                        "零の回数", "往復差",   "距離",     "UU/S",     "ｍ"};
    return h;
}

// The first character of an item is its code. kindCode cuts it off for the statements, and reopen
// goes the other way through itemForKind: a stored "2" finds the second item. The codes must
// therefore stay one character long and differ from each other.
const std::vector<std::string>& kindItems() {
    static const std::vector<std::string> items = {"0:1往復 本作業、検測、取付", "2:1往復 電子水準点取付",
                                                   "4:1往復 履歴データ"};
    return items;
}

// As in the whole file, only mode 1 means per instrument; any other number is taken as per
// observer.
std::string listHeader(int mode) {
    return mode == 1 ? "測器　:  番号  測器名　　      　使用機械番号" : "観測者:  番号  観測者名      　  漢字";
}

std::string listHeader2(int mode) {
    return mode == 1 ? "測器　:番号  測器名　      　 使用機械番号" : "観測者:番号  観測者名         漢字";
}

namespace {

using schema::whereEq;

using T = schema::EditTextDataRow;
using HH = schema::HensaKansokuHeadRow;
using HD = schema::HensaKansokuDetRow;
using HF = schema::HensaKansokuFootRow;

// The column of EditTextData that holds the chosen classification number.
T::Col numberColumn(int mode) { return mode == 1 ? T::使用測器 : T::観測者; }

// The key a table is stored under, the same columns in its Head, Det and Foot rows:
// project, classification number, table number, mode and job, bound in that order.
template <class Row>
std::string tableKey() {
    return whereEq<Row>({Row::事業番号, Row::観測者名_分類番号, Row::偏差表No, Row::処理区分, Row::JobId});
}

// The Det column each column of the section grid is stored in.
const std::array<HD::Col, COLS>& detColumns() {
    // Both save and reopen go through this array, indexed by Col, so a cell comes back into the
    // column it was saved from.
    static const std::array<HD::Col, COLS> c = {HD::鎖部数, HD::自水準点番号, HD::至水準点番号, HD::観測年月日,
                                                HD::往復差,  HD::距離,         HD::UUperS,       HD::備考};
    return c;
}

// The Foot column each column of the totals grid is stored in.
const std::array<HF::Col, SUM_COLS>& footColumns() {
    static const std::array<HF::Col, SUM_COLS> c = {HF::計,       HF::正の回数,     HF::正の総和,   HF::負の回数,
                                                    HF::負の総和, HF::零の回数,     HF::往復差の総和, HF::距離の総和,
                                                    HF::UUperSの総和, HF::標準偏差};
    return c;
}

// Adding n blanks before the cut makes the result exactly n long whatever the length of s: "AB"
// with n = 5 gives "AB" and three blanks, while a text of seven is cut to its first five.
std::string padCut(const std::string& s, long n) { return vb::Left(vb::Trim(s) + vb::Space(n), n); }

// With a classification number of one character, both layouts put the name at character 3 and the
// second text at character 24. Per instrument the name is one shorter, but a blank stands before
// its semicolon (19 + 1 = 20). pickItem relies on these positions for either mode.
std::string item(int mode, const vb::Variant& bunrui, const vb::Variant& name, const vb::Variant& second) {
    if (mode == 1)
        return trimOrEmpty(bunrui) + ";" + padCut(trimOrEmpty(name), 19) + " ;" + padCut(trimOrEmpty(second), 20);
    return trimOrEmpty(bunrui) + ";" + padCut(trimOrEmpty(name), 20) + ";" + padCut(trimOrEmpty(second), 20);
}

// Gives the first field of the rows in the order of the statement, which is left to sort them and
// drop duplicates. A Null comes out as "", so a list can hold an empty entry.
std::vector<std::string> column(dao::Database& db, const std::string& sql, const dao::Params& params) {
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
    std::vector<std::string> out;
    for (; !rs.IsEOF(); rs.MoveNext()) out.push_back(trimOrEmpty(rs.Fields(0).Value()));
    rs.Close();
    return out;
}

// The first row of the chosen observer at the benchmark, at or after `from` in RECNO order
// when there is one there, else its first row; 0 when none.
int findRow(dao::Database& db, const ReadInput& in, const std::string& kind, const std::string& project,
            const std::string& r8, const std::string& bm, int from) {
    // The values are bound by position, so the list in braces must keep the order of the columns
    // named in whereEq: project, route, number, benchmark, kind, job.
    dao::Recordset rs = db.OpenRecordset(
        schema::Columns<T>{T::RECNO}.selectFrom() +
            whereEq<T>({T::事業番号, T::路線番号, numberColumn(in.mode), T::水準点, T::DataKubun, T::JobId}) + " ORDER BY " +
            schema::nameOf<T>(T::RECNO),
        dao::dbOpenSnapshot, {project, r8, vb::Trim(in.number), bm, kind, in.job});
    // 0 stands for "none yet" in both. With rows 4, 9 and 15 of the benchmark, from = 7 gives 9,
    // while from = 20 finds nothing at or after it and falls back to 4.
    int first = 0, atOrAfter = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const int rec = recnoOf(rs.Fields(0).Value());
        if (first == 0) first = rec;
        // The rows ascend by RECNO, so the first that passes is the nearest one at or after
        // `from`, and the rest need not be read.
        if (rec >= from) {
            atOrAfter = rec;
            break;
        }
    }
    rs.Close();
    return atOrAfter != 0 ? atOrAfter : first;
}

// Rows of the grid filled from row 1 on (up to the first empty 鎖部数), and the number of
// the last of them.
int filledRows(const TextGrid& g, int& lastNumber) {
    // lastNumber is written only when a filled row is met, so the caller must give it a start
    // value. It is the number in the last filled row, which need not equal the count returned.
    int r = 1;
    for (; r < g.Rows(); ++r) {
        const std::string t = vb::Trim(g.at(r, SABUSU));
        if (t.empty()) break;
        lastNumber = static_cast<int>(vb::Val(t));
    }
    // r stands on the first empty row or just past the grid: with rows 1 to 3 filled it is 4, and
    // the count is 3.
    return r - 1;
}

// `found` separates a missing row from a row whose field is empty or Null; the text returned is ""
// in both cases.
std::string firstField(dao::Database& db, const std::string& sql, const dao::Params& params, bool& found) {
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
    found = !rs.IsEOF();
    std::string v = found ? trimOrEmpty(rs.Fields(0).Value()) : std::string();
    rs.Close();
    return v;
}

// A period date as stored, yyyymmdd: the day the label names by the period's one rule of a
// date (2023/4/3 and 2023/04/03 alike), else characters 1 to 4, 6 and 7, and the last two.
std::string compactDate(const std::string& label) {
    // The pieces are cut from yyyy/mm/dd at offsets 0, 5 and 8, leaving out the separators:
    // "2023/04/03" becomes "20230403".
    if (const auto d = vb::readDateAt(vb::DatePlace::DeviationPeriod, label)) {
        const std::string slashed = vb::slashedDate(*d);
        return slashed.substr(0, 4) + slashed.substr(5, 2) + slashed.substr(8, 2);
    }
    // A label that is no date is cut by position instead. An empty one becomes a single blank
    // first, and as both Left and Right then return that blank, the stored text is two blanks.
    const std::string t = blankIfEmpty(label);
    return vb::Left(t, 4) + vb::Mid(t, 6, 2) + vb::Right(t, 2);
}

// A stored period date shown as yyyy/mm/dd by the runtime's one rule of the period's dates:
// yyyymmdd as text or number, the date with its separators (an older job's 2023/04/03), or a
// date value (a date column of an older database). A text that is no date shows as stored.
std::string periodDate(const vb::Variant& v) {
    if (v.isDate()) return vb::Format(v, "yyyy/mm/dd");
    return vb::shownDateAt(vb::DatePlace::DeviationPeriod, trimOrEmpty(v));
}

}  // namespace

// Going down to 0 rows before growing to 2 is what drops the old cells, and the headings go with
// them, so they are written again after it. The labels and the mode of the screen are not touched;
// reopen resets those itself by assigning a new Screen.
void initGrids(Screen& s) {
    s.g1.setRows(0);
    s.g1.setRows(2);
    for (int c = 0; c < COLS; ++c) s.g1.set(0, c, headers()[static_cast<size_t>(c)]);
    s.g2.setRows(0);
    s.g2.setRows(2);
    for (int c = 0; c < SUM_COLS; ++c) s.g2.set(0, c, sumHeaders()[static_cast<size_t>(c)]);
}

std::vector<std::string> observerItems(dao::Database& db, const std::string& job, int mode) {
    using I = schema::ComShiyouKIkaimeiMstRow;
    using O = schema::ComKansokushameiMstRow;
    // Both column sets give the number, the name and the second text as fields 0, 1 and 2, and
    // both statements bind only the job, so the one loop below serves either master.
    static const schema::Columns<I> instruments{I::使用機械名_分類番号, I::使用機械名, I::使用機械番号};
    static const schema::Columns<O> observers{O::観測者名_分類番号, O::観測者名, O::観測者名漢字};
    const std::string sql =
        mode == 1 ? instruments.selectFrom() + whereEq<I>({I::JobId}) + " ORDER BY " + schema::nameOf<I>(I::使用機械名_分類番号)
                  : observers.selectFrom() + whereEq<O>({O::JobId}) + " ORDER BY " + schema::nameOf<O>(O::観測者名_分類番号);
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, {job});
    std::vector<std::string> out;
    for (; !rs.IsEOF(); rs.MoveNext()) out.push_back(item(mode, rs.Fields(0).Value(), rs.Fields(1).Value(), rs.Fields(2).Value()));
    rs.Close();
    return out;
}

// Undoes the layout of item() by fixed positions counted from 1. "3;ABC", 17 blanks and ";DEF"
// give "3", "ABC" with its 17 blanks, and "DEF". The name keeps its padding, and only a number of
// one character keeps the positions right.
Picked pickItem(const std::string& it) {
    const std::string t = vb::Trim(it);
    return {vb::Mid(t, 1, 1), vb::Mid(t, 3, 20), vb::Mid(t, 24, 20)};
}

Picked wholeNames(dao::Database& db, const std::string& job, int mode, const Picked& item) {
    using I = schema::ComShiyouKIkaimeiMstRow;
    using O = schema::ComKansokushameiMstRow;
    static const schema::Columns<I> instruments{I::使用機械番号};
    static const schema::Columns<O> observers{O::観測者名, O::観測者名漢字};
    const std::string sql = mode == 1 ? instruments.selectFrom() + whereEq<I>({I::使用機械名_分類番号, I::JobId})
                                      : observers.selectFrom() + whereEq<O>({O::観測者名_分類番号, O::JobId});
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, {item.bunrui, job});
    // Starting from the item's parts provides the answer for a code the master does not hold. Per
    // instrument only meiKanji is replaced below, so mei stays as the list item gave it.
    Picked out = item;
    if (!rs.IsEOF()) {
        if (mode == 1) {
            out.meiKanji = trimOrEmpty(rs.Fields(0).Value());
        } else {
            out.mei = trimOrEmpty(rs.Fields(0).Value());
            out.meiKanji = trimOrEmpty(rs.Fields(1).Value());
        }
    }
    rs.Close();
    return out;
}

std::vector<std::string> projects(dao::Database& db, const std::string& job, int mode, const std::string& number,
                                  const std::string& kind) {
    // column() binds by position, so these values follow the order of whereEq: kind, job, number.
    // Reordering one list without the other would compare the wrong columns without raising an
    // error.
    return column(db,
                  schema::Columns<T>{T::事業番号}.selectDistinctFrom() +
                      whereEq<T>({T::DataKubun, T::JobId, numberColumn(mode)}) + " ORDER BY " +
                      schema::nameOf<T>(T::事業番号),
                  {kind, job, number});
}

std::vector<std::string> routes(dao::Database& db, const std::string& job, int mode, const std::string& number,
                                const std::string& kind, const std::string& project) {
    // The project now comes first in whereEq, and therefore first among the values; the other
    // three keep the order they have in projects().
    return column(db,
                  schema::Columns<T>{T::路線番号}.selectDistinctFrom() +
                      whereEq<T>({T::事業番号, T::DataKubun, T::JobId, numberColumn(mode)}) + " ORDER BY " +
                      schema::nameOf<T>(T::路線番号),
                  {vb::Trim(project), kind, job, number});
}

std::vector<BenchmarkItem> benchmarks(dao::Database& db, const std::string& job, int mode, const std::string& number,
                                      const std::string& kind, const std::string& project, const std::string& route) {
    // The route is compared in the padded form of route8, so a route number shorter than 8
    // characters still matches the stored column.
    dao::Recordset rs = db.OpenRecordset(
        schema::Columns<T>{T::RECNO, T::水準点}.selectFrom() +
            whereEq<T>({T::事業番号, T::路線番号, numberColumn(mode), T::DataKubun, T::JobId}) + " ORDER BY " +
            schema::nameOf<T>(T::RECNO),
        dao::dbOpenSnapshot, {vb::Trim(project), route8(vb::Trim(route)), vb::Trim(number), kind, job});
    std::vector<BenchmarkItem> out;
    // Unset rather than "" at the start, so that a first row with an empty name is listed and not
    // mistaken for a repetition.
    std::optional<std::string> last;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const vb::Variant bm = rs.Fields(1).Value();
        // A Null is passed over without touching `last`, so rows A, Null, A still count as one run
        // and list A once.
        if (bm.isNull()) continue;
        const std::string name = trimOrEmpty(bm);
        // Only neighbours are merged, and the item keeps the first row of its run: rows 5 A, 6 A,
        // 7 B, 8 A give A (5), B (7) and A (8). A benchmark passed again later thus stays
        // selectable with its own row number.
        if (last && *last == name) continue;
        out.push_back({name, recnoOf(rs.Fields(0).Value())});
        last = name;
    }
    rs.Close();
    return out;
}

std::string checkNo(const std::string& no) {
    if (vb::Trim(no).empty()) return "No.が入力されていません。";
    // The loop runs over the text as typed, not the trimmed one, so "12 " is refused because of
    // its blank, as are a sign and a decimal point.
    for (char ch : no)
        if (ch < '0' || ch > '9') return "No.は数字を入力してください。";
    return {};
}

// Works in a fixed order: refuse a mixture, find the rows that bound the stretch, load the route's
// benchmarks, append the sections, turn them round if asked, then look up the names and rebuild
// the labels from the whole grid. The labels come last because they cover earlier readings too.
Common::Outcome read(dao::Database& db, const ReadInput& in, Screen& s) {
    const std::string project = vb::Trim(in.project);
    const std::string r8 = route8(vb::Trim(in.route));
    const std::string number = vb::Trim(in.number);
    const std::string kind = kindCode(in.kindItem);
    // New sections are numbered on from the last number in the grid: an empty grid starts at 1,
    // one whose last row says 7 continues with 8.
    int lastNumber = 0;
    int filled = filledRows(s.g1, lastNumber);
    // A table is stored under one project number and one mode: refuse rows that would be
    // stored under the wrong ones.
    if (filled > 0) {
        // Trimmed because reopen and save turn an empty project into one blank; without it a
        // reopened table of that kind would not match the same empty project chosen again.
        if (vb::Trim(s.jigyo) != project) return refused(kMixedProjects);
        if (s.mode != in.mode) return refused(kMixedModes);
    }

    // A is the benchmark earlier along the route, B the later one.
    const bool swapped = in.fromPos >= in.toPos;
    // Differs from `swapped` only for equal positions. Then A and B are the same caption and there
    // is no direction to turn, so the rows stay in route order. With fromPos 5 and toPos 2 both
    // flags are set.
    const bool reversed = in.fromPos > in.toPos;
    const std::string A = vb::Trim(swapped ? in.to : in.from);
    const std::string B = vb::Trim(swapped ? in.from : in.to);
    // The known rows follow the same exchange as the captions, so that aRec belongs to A and bRec
    // to B.
    const std::optional<int> aRec = swapped ? in.toRec : in.fromRec;
    const std::optional<int> bRec = swapped ? in.fromRec : in.toRec;
    // From here on the screen is changed, which is why both refusals stand before this line.
    s.jigyo = project;
    s.no = in.no;

    // Rows known from the list items are preferred, since a caption alone cannot tell two passages
    // of one benchmark apart. Searching from 0 gives the first passage.
    int first = aRec ? *aRec : findRow(db, in, kind, project, r8, A, 0);
    // B is searched from A's row on, so where the route passes B twice the passage after A is
    // taken.
    int last = bRec ? *bRec : findRow(db, in, kind, project, r8, B, first);
    // findRow may fall back to a row before A, and BETWEEN selects nothing when its lower bound is
    // the larger one.
    if (first > last) std::swap(first, last);

    // The rows of the route after the stretch's start, whoever observed them: the end of a
    // section is the benchmark of the route's next row.
    std::vector<std::pair<int, std::string>> route;
    {
        dao::Recordset rs = db.OpenRecordset(
            schema::Columns<T>{T::RECNO, T::水準点}.selectFrom() +
                whereEq<T>({T::路線番号, T::DataKubun, T::事業番号, T::JobId}) + " AND " +
                schema::nameOf<T>(T::RECNO) + " >= ? ORDER BY " + schema::nameOf<T>(T::RECNO),
            dao::dbOpenSnapshot, {r8, kind, project, in.job, first});
        for (; !rs.IsEOF(); rs.MoveNext()) route.emplace_back(recnoOf(rs.Fields(0).Value()), trimOrEmpty(rs.Fields(1).Value()));
        rs.Close();
    }
    // Needs `route` sorted by RECNO, as the statement above delivers it. With rows 10, 12 and 15,
    // nextOf(12) gives the benchmark of row 15 and nextOf(15) a null pointer. The pointer leads
    // into `route`, which must not change while it is in use.
    auto nextOf = [&route](int rec) -> const std::string* {
        auto it = std::upper_bound(route.begin(), route.end(), rec,
                                   [](int v, const std::pair<int, std::string>& p) { return v < p.first; });
        return it == route.end() ? nullptr : &it->second;
    };

    std::string observer, instrument, rod;
    const int firstNew = filled + 1;
    // 0 means that this reading has not filled a row yet; afterwards it is the grid row written
    // last.
    int justFilled = 0;
    {
        // The field numbers 0 to 8 in the loop below are the positions in this list.
        static const schema::Columns<T> cols{T::RECNO, T::水準点, T::観測日, T::距離, T::比高Ⅰ,
                                             T::比高Ⅱ, T::観測者, T::使用測器, T::使用標尺};
        const std::string recno = schema::nameOf<T>(T::RECNO);
        dao::Recordset rs =
            db.OpenRecordset(cols.selectFrom() + whereEq<T>({T::事業番号, T::路線番号, numberColumn(in.mode)}) +
                                 " AND " + recno + " BETWEEN ? AND ? AND " + schema::nameOf<T>(T::DataKubun) +
                                 " = ? AND " + schema::nameOf<T>(T::JobId) + " = ? ORDER BY " + recno,
                             dao::dbOpenSnapshot, {project, r8, number, first, last, kind, in.job});
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const int rec = recnoOf(rs.Fields(0).Value());
            // The codes for the name lookups come from the row at the start of the stretch alone.
            // They stay empty when that row is not among the selected ones.
            if (rec == first) {
                observer = trimOrEmpty(rs.Fields(6).Value());
                instrument = trimOrEmpty(rs.Fields(7).Value());
                rod = trimOrEmpty(rs.Fields(8).Value());
            }
            const std::string bm = trimOrEmpty(rs.Fields(1).Value());
            const std::string date = trimOrEmpty(rs.Fields(2).Value());
            // A row without an observation date starts no section. It only closes the one before
            // it, its benchmark replacing the end that nextOf supplied. The test for justFilled
            // keeps this from writing into row 0, the heading.
            if (date.empty()) {
                if (justFilled > 0) s.g1.set(justFilled, ITARU, bm);
                continue;
            }
            // In grade 1, a distance of 1500 m with runs 12.3456 and -12.3441 gives S "1.500", U
            // "1.5" (the runs added, in mm) and UU/S "1.500". UU/S is worked out from the rounded
            // S and U, so it agrees with what the grid shows.
            const SectionValues v = sectionValues(valOf(rs.Fields(3).Value()),
                                                  vb::CDbl(rs.Fields(4).Value()), vb::CDbl(rs.Fields(5).Value()),
                                                  in.tokyu);
            ++lastNumber;
            justFilled = ++filled;
            s.g1.moveRow(justFilled);
            s.g1.set(justFilled, SABUSU, std::to_string(lastNumber));
            s.g1.set(justFilled, JI, bm);
            s.g1.set(justFilled, S, v.sText);
            s.g1.set(justFilled, U, v.uText);
            s.g1.set(justFilled, UUS, v.qText);
            s.g1.set(justFilled, DATE, date);
            const std::string* next = nextOf(rec);
            // In the last row of the stretch the end stays empty when the route has no further
            // row, while elsewhere the row's own benchmark stands in. An empty end matters further
            // down, where it stops the search for the end of the whole stretch.
            if (rec == last) s.g1.set(justFilled, ITARU, next ? *next : std::string());
            else s.g1.set(justFilled, ITARU, next ? *next : bm);
        }
        rs.Close();
    }

    // A stretch chosen from the later to the earlier benchmark reads in the chosen
    // direction: the rows of this reading in reverse, ends exchanged, numbers ascending.
    if (reversed && justFilled >= firstNew) {
        // The rows are copied first because writing them back in reverse within the grid would
        // overwrite rows still to be read.
        std::vector<std::vector<std::string>> buf;
        for (int r = firstNew; r <= justFilled; ++r) {
            std::vector<std::string> row;
            for (int c = 0; c < COLS; ++c) row.push_back(s.g1.at(r, c));
            buf.push_back(std::move(row));
        }
        // i climbs through the grid rows while j descends through the copy. Rows 4 (A to B) and 5
        // (B to C) become 4 (C to B) and 5 (B to A); rows of earlier readings, below firstNew, are
        // left alone.
        for (int i = firstNew, j = static_cast<int>(buf.size()) - 1; j >= 0; ++i, --j) {
            const auto& src = buf[static_cast<size_t>(j)];
            s.g1.set(i, JI, src[ITARU]);
            s.g1.set(i, ITARU, src[JI]);
            // SABUSU is left out on purpose: the numbers already in the rows stay and so keep
            // ascending.
            for (int c : {DATE, U, S, UUS, BIKOU}) s.g1.set(i, c, src[static_cast<size_t>(c)]);
        }
    }

    using O = schema::ComKansokushameiMstRow;
    using I = schema::ComShiyouKIkaimeiMstRow;
    using R = schema::ComShiyouHyoushakuMeiMstRow;
    bool found = false;
    // The table is headed by one of the two, so the name looked up is that of the other: the
    // observer in a table per instrument, the instrument in a table per observer.
    const std::string second =
        in.mode == 1
            ? firstField(db, schema::Columns<O>{O::観測者名}.selectFrom() + whereEq<O>({O::観測者名_分類番号, O::JobId}),
                         {observer, in.job}, found)
            : firstField(db, schema::Columns<I>{I::使用機械名}.selectFrom() + whereEq<I>({I::使用機械名_分類番号, I::JobId}),
                         {instrument, in.job}, found);
    // A code without a master row leaves the label as an earlier reading set it instead of
    // blanking it. The rod below is treated the same way.
    if (found) s.kiki = second;
    const std::string rodName = firstField(
        db, schema::Columns<R>{R::使用標尺名}.selectFrom() + whereEq<R>({R::使用標尺名_分類番号, R::JobId}), {rod, in.job},
        found);
    if (found) s.hyoushaku = rodName;

    // The stretch and the period of everything in the grid, earlier readings included.
    std::string from = s.g1.at(1, JI), to = s.g1.at(1, ITARU);
    // The end is the last filled ITARU before the first empty one: rows A to B, B to C and C to
    // nothing give the stretch A to C.
    for (int r = 2; r < s.g1.Rows(); ++r) {
        if (s.g1.at(r, ITARU).empty()) break;
        to = s.g1.at(r, ITARU);
    }
    // Both start values lie outside the range of real days, so the first date found replaces both.
    // Comparing as text is enough because yyyy/mm/dd has a fixed width with the year in front.
    std::string newest = "0000/00/00", oldest = "9999/99/99";
    for (int r = 1; r < s.g1.Rows(); ++r) {
        // Each date by the period's rule, so that 2023/4/3 and 2023/04/03 compare as one day.
        const std::string d = vb::shownDateAt(vb::DatePlace::DeviationPeriod, s.g1.at(r, DATE));
        if (d.empty()) continue;
        if (d >= newest) newest = d;
        if (d <= oldest) oldest = d;
    }
    s.datakubun = in.kindItem;
    s.ji2 = vb::Trim(from);
    s.itaru2 = vb::Trim(to);
    s.bunrui2 = number;
    s.mei2 = in.mei1;
    s.meiKanji2 = in.meiKanji1;
    s.kikanFrom = oldest;
    s.kikanTo = newest;
    // Remembers which kind of table the grid now holds. save takes the mode from here, and the
    // next reading is checked against it.
    s.mode = in.mode;
    return true;
}

namespace {

// A number cell of the grid by the one rule of a number text; a blank is 0 where blankIsZero,
// else, as any text that is no number, error 13.
double numberCell(const std::string& text, bool blankIsZero) {
    double d = 0;
    // The number is tried first and blankness only after it fails. An empty text and one made of
    // blanks count alike, and raise ends the call by throwing, so no value is missing at the end.
    if (vb::readNumberText(text, d)) return d;
    if (blankIsZero && text.find_first_not_of(' ') == std::string::npos) return 0;
    vb::raise(13);
}

}  // namespace

// Everything is summed in local variables and formatted into an array before the first cell of g2
// is written. That order is what leaves the old totals standing when a cell raises an error.
void calculate(Screen& s, std::int16_t tokyu) {
    int n = 0, plus = 0, minus = 0, zero = 0;
    double up = 0, um = 0, sumS = 0, sumQ = 0;
    // No upper limit is needed: the loop ends at the first row whose 鎖部数 is empty, and moveRow
    // goes to a row before its cells are read.
    for (int r = 1;; ++r) {
        s.g1.moveRow(r);
        const std::string& c0 = s.g1.at(r, SABUSU);
        if (c0.empty()) break;
        // n ends up as the number written in the last filled row, not as a count of the rows. It
        // is the total shown and also the divisor of the standard deviation.
        n = vb::CInt(vb::Variant(c0));
        // Every number cell by the one reading of a number: a cell that is no number (which
        // the save refuses too) stops the computation, as a blank UU/S or distance does, and
        // the totals stay as they were.
        sumQ += numberCell(s.g1.at(r, UUS), false);
        sumS += numberCell(s.g1.at(r, S), false);
        const double u = numberCell(s.g1.at(r, U), true);
        // um collects the negative differences with their sign, so um + up is the signed sum: -1.5
        // and 2.0 give 0.5, with one section counted on each side.
        if (u < 0) {
            um += u;
            ++minus;
        } else if (u == 0) {
            ++zero;
        } else {
            up += u;
            ++plus;
        }
    }
    double m = 0;
    // The root of sumQ / (4n): with sumQ = 3.6 and n = 4 it is the root of 0.225, about 0.474,
    // shown as "0.47". An empty grid skips the division and shows "0.0".
    if (n != 0) {
        const double sq = 0.25 * sumQ / n;
        // A negative sum can come from edited cells. Raising error 5 here prevents std::sqrt from
        // returning a NaN that would be formatted into the totals.
        if (sq < 0) vb::raise(5);
        m = std::sqrt(sq);
    }
    s.g2.moveRow(1);
    // The entries follow SumCol. The sums are formatted from the unrounded totals, so the shown
    // total difference is not added up from the two shown partial sums.
    const std::array<std::string, SUM_COLS> row = {std::to_string(n),       std::to_string(plus),
                                                   fmtUSum(up, tokyu),      std::to_string(minus),
                                                   fmtUSum(um, tokyu),      std::to_string(zero),
                                                   fmtUSum(um + up, tokyu), vb::Format(sumS, "#0.000#"),
                                                   vb::Format(sumQ, "#0.000#"), vb::Format(m, "#0.0#")};
    for (int c = 0; c < SUM_COLS; ++c) s.g2.set(1, c, row[static_cast<size_t>(c)]);
}

// Det, Foot and Head are handled alike: delete the rows of the key, then insert the new ones.
// Deleting first also removes sections that the stored table had and the grid no longer has.
void save(dao::Database& db, const std::string& job, const Screen& s) {
    // An empty project or classification number is stored and selected as one blank, so
    // that saving the table again replaces it.
    const std::string P = blankIfEmpty(s.jigyo);
    const std::string N = s.no;
    const std::string C = blankIfEmpty(s.bunrui2);
    const std::string D = kindCode(s.datakubun);
    // Taken from the table's own mode, not from a selection made since, so the rows go under the
    // mode they were read with.
    const std::string K = s.mode == 1 ? "1" : "0";
    // The order is that of tableKey, and the same list serves all three deletions.
    const dao::Params key = {P, C, N, K, job};

    dao::Transaction tx;
    db.Execute("DELETE FROM " + std::string(HD::table) + tableKey<HD>(), key);
    {
        // The statement and its values both come from this one column set, which keeps the
        // placeholders and the bound values in step.
        static const schema::Columns<HD> cols;
        for (int r = 1; r < s.g1.Rows(); ++r) {
            if (s.g1.at(r, SABUSU).empty()) break;
            // Cells of blanks alone are reduced to one blank, which blankIfEmpty would not do
            // since they are not empty. A cell with any other character is stored as it stands,
            // outer blanks included.
            auto bmCell = [&](int c) { return vb::Trim(s.g1.at(r, c)).empty() ? std::string(" ") : s.g1.at(r, c); };
            HD row;
            row[HD::JobId] = job;
            row[HD::偏差表No] = N;
            row[HD::事業番号] = P;
            row[HD::観測者名_分類番号] = C;
            for (int c = 0; c < COLS; ++c) {
                const std::string v = c == SABUSU          ? s.g1.at(r, c)
                                      : c == JI || c == ITARU ? bmCell(c)
                                                              : blankIfEmpty(s.g1.at(r, c));
                row[detColumns()[static_cast<size_t>(c)]] = v;
            }
            row[HD::処理区分] = K;
            row[HD::Datakubun] = D;
            db.Execute(cols.insertInto(), cols.params(row));
        }
    }
    db.Execute("DELETE FROM " + std::string(HF::table) + tableKey<HF>(), key);
    {
        static const schema::Columns<HF> cols;
        HF row;
        row[HF::JobId] = job;
        row[HF::偏差表No] = N;
        row[HF::事業番号] = P;
        row[HF::観測者名_分類番号] = C;
        // The one Foot row is written even when nothing was calculated; its totals are then single
        // blanks.
        for (int c = 0; c < SUM_COLS; ++c) row[footColumns()[static_cast<size_t>(c)]] = blankIfEmpty(s.g2.at(1, c));
        row[HF::処理区分] = K;
        db.Execute(cols.insertInto(), cols.params(row));
    }
    db.Execute("DELETE FROM " + std::string(HH::table) + tableKey<HH>(), key);
    {
        // The instrument's and rod's classification numbers are not stored by this program.
        static const schema::Columns<HH> cols{HH::JobId,        HH::偏差表No,    HH::事業番号,         HH::自水準点番号,
                                              HH::至水準点番号, HH::自観測年月日, HH::至観測年月日,     HH::観測者名_分類番号,
                                              HH::観測者名,     HH::観測者名漢字, HH::使用機械名,       HH::使用標尺名,
                                              HH::処理区分,     HH::Datakubun};
        HH row;
        row[HH::JobId] = job;
        row[HH::偏差表No] = N;
        row[HH::事業番号] = P;
        row[HH::自水準点番号] = blankIfEmpty(s.ji2);
        row[HH::至水準点番号] = blankIfEmpty(s.itaru2);
        // Stored without separators; periodDate puts them back when the table is reopened.
        row[HH::自観測年月日] = compactDate(s.kikanFrom);
        row[HH::至観測年月日] = compactDate(s.kikanTo);
        row[HH::観測者名_分類番号] = C;
        row[HH::観測者名] = blankIfEmpty(s.mei2);
        row[HH::観測者名漢字] = blankIfEmpty(s.meiKanji2);
        row[HH::使用機械名] = blankIfEmpty(s.kiki);
        row[HH::使用標尺名] = blankIfEmpty(s.hyoushaku);
        row[HH::処理区分] = K;
        row[HH::Datakubun] = D;
        db.Execute(cols.insertInto(), cols.params(row));
    }
    // Must remain the last step. An error in any statement above leaves the function before this
    // point, with the transaction uncommitted and the stored set as it was.
    tx.commit();
}

// Reads back what save wrote: the sections with the kind code, then the totals, then the heading.
// An empty key part is looked up as one blank, the form in which save stores an empty project or
// classification number.
void reopen(dao::Database& db, const std::string& job, int mode, const ReopenKey& keyIn, Screen& s) {
    const std::string P = blankIfEmpty(keyIn.project);
    const std::string N = blankIfEmpty(keyIn.no);
    const std::string C = blankIfEmpty(keyIn.bunrui);
    const std::string K = mode == 1 ? "1" : "0";
    const dao::Params key = {P, C, N, K, job};

    // The reopened table replaces what the screen held.
    s = Screen{};
    // A new Screen has neither headings nor the empty data row, so the grids are set up before any
    // cell is filled.
    initGrids(s);
    s.jigyo = P;
    s.no = N;
    s.mode = mode;

    // Null and blank columns come back as one blank, the form save gives to empty cells.
    auto cell = [](const vb::Variant& v) { return blankIfEmpty(trimOrEmpty(v)); };
    // The kind code is read along with the nine grid columns' neighbours in Det; the set is built
    // once, at the first call, with detColumns giving the rest of the list.
    static const schema::Columns<HD> detRead = [] {
        std::vector<HD::Col> c{HD::Datakubun};
        c.insert(c.end(), detColumns().begin(), detColumns().end());
        return schema::Columns<HD>(std::move(c));
    }();
    // The numbers are sorted through Val because as text "10" would come before "2".
    dao::Recordset rs = db.OpenRecordset(detRead.selectFrom() + tableKey<HD>() + " ORDER BY Val(" +
                                             schema::nameOf<HD>(HD::鎖部数) + ")",
                                         dao::dbOpenSnapshot, key);
    int r = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        HD row;
        detRead.read(rs, row);
        // Every section row carries the kind code, so the first one is enough. A code that is not
        // among this screen's items leaves the label empty.
        if (r == 0) s.datakubun = itemForKind(kindItems(), trimOrEmpty(row[HD::Datakubun]));
        ++r;
        s.g1.moveRow(r);
        for (int c = 0; c < COLS; ++c) s.g1.set(r, c, cell(row[detColumns()[static_cast<size_t>(c)]]));
    }
    rs.Close();
    s.g1.moveRow(r + 1);

    static const schema::Columns<HF> footRead(std::vector<HF::Col>(footColumns().begin(), footColumns().end()));
    rs = db.OpenRecordset(footRead.selectFrom() + tableKey<HF>(), dao::dbOpenSnapshot, key);
    // Without a stored Foot row the totals row stays empty, as initGrids left it.
    if (!rs.IsEOF()) {
        HF row;
        footRead.read(rs, row);
        for (int c = 0; c < SUM_COLS; ++c) s.g2.set(1, c, cell(row[footColumns()[static_cast<size_t>(c)]]));
    }
    rs.Close();

    static const schema::Columns<HH> headRead{HH::自水準点番号, HH::至水準点番号,    HH::自観測年月日,
                                              HH::至観測年月日, HH::観測者名_分類番号, HH::観測者名,
                                              HH::観測者名漢字, HH::使用機械名,       HH::使用標尺名};
    rs = db.OpenRecordset(headRead.selectFrom() + tableKey<HH>(), dao::dbOpenSnapshot, key);
    // Without a Head row the heading labels stay empty, the classification number included: it is
    // filled from the stored row, not from keyIn.
    if (!rs.IsEOF()) {
        HH row;
        headRead.read(rs, row);
        s.ji2 = trimOrEmpty(row[HH::自水準点番号]);
        s.itaru2 = trimOrEmpty(row[HH::至水準点番号]);
        s.kikanFrom = periodDate(row[HH::自観測年月日]);
        s.kikanTo = periodDate(row[HH::至観測年月日]);
        s.bunrui2 = trimOrEmpty(row[HH::観測者名_分類番号]);
        s.mei2 = trimOrEmpty(row[HH::観測者名]);
        s.meiKanji2 = trimOrEmpty(row[HH::観測者名漢字]);
        s.kiki = trimOrEmpty(row[HH::使用機械名]);
        s.hyoushaku = trimOrEmpty(row[HH::使用標尺名]);
    }
    rs.Close();
}

// Looks in the section rows, whereas savedObservers and savedNumbers look in the Head rows; a
// table saved without any section therefore adds no project here.
std::vector<std::string> savedProjects(dao::Database& db, const std::string& job, int mode) {
    return column(db, schema::Columns<HD>{HD::事業番号}.selectDistinctFrom() + whereEq<HD>({HD::JobId, HD::処理区分}),
                  {job, std::string(mode == 1 ? "1" : "0")});
}

namespace {

// The saved tables of a project and mode, one row per classification number, with the two
// name columns of its master entry (Null when the master has none): a join of the Head
// rows (alias Hensa) with the master M under `alias`, on the job and the number.
template <class M>
std::string savedObserversSql(std::string_view alias, typename M::Col number, typename M::Col name,
                              typename M::Col second, const char* mode) {
    // These two columns become fields 0 and 1 of the result and the master's name columns fields 2
    // and 3, which is how savedObservers reads them.
    static const schema::Columns<HH> key{HH::事業番号, HH::観測者名_分類番号};
    const std::string_view h = "Hensa";
    // The left join keeps a saved table in the list even when its number has no master entry. The
    // mode is written into the text, so only the project and the job are bound, in that order.
    return "SELECT DISTINCT " + key.listAs(h) + "," + schema::Columns<M>{name, second}.listAs(alias) + " FROM " +
           std::string(HH::table) + " AS " + std::string(h) + " LEFT JOIN " + std::string(M::table) + " AS " +
           std::string(alias) + " ON (" + schema::nameAs<HH>(h, HH::JobId) + " = " + schema::nameAs<M>(alias, M::JobId) +
           ") AND (" + schema::nameAs<HH>(h, HH::観測者名_分類番号) + " = " + schema::nameAs<M>(alias, number) +
           ") WHERE " + schema::nameAs<HH>(h, HH::事業番号) + " = ? AND " + schema::nameAs<HH>(h, HH::処理区分) +
           " = '" + mode + "' AND " + schema::nameAs<HH>(h, HH::JobId) + " = ? ORDER BY " + key.listAs(h);
}

}  // namespace

std::vector<std::string> savedObservers(dao::Database& db, const std::string& job, int mode,
                                        const std::string& project) {
    using I = schema::ComShiyouKIkaimeiMstRow;
    using O = schema::ComKansokushameiMstRow;
    // Each text is put together once, at the first call. Its mode literal must equal the "1" or
    // "0" that save stores, or the list would come out empty.
    static const std::string byInstrument =
        savedObserversSql<I>("Sokuki", I::使用機械名_分類番号, I::使用機械名, I::使用機械番号, "1");
    static const std::string byObserver =
        savedObserversSql<O>("Kansoku", O::観測者名_分類番号, O::観測者名, O::観測者名漢字, "0");
    dao::Recordset rs = db.OpenRecordset(mode == 1 ? byInstrument : byObserver, dao::dbOpenSnapshot,
                                         {blankIfEmpty(project), job});
    std::vector<std::string> out;
    // Formatted by the same item() as the master list, so pickItem can take either apart. Names
    // missing from the master become blanks of full width.
    for (; !rs.IsEOF(); rs.MoveNext()) out.push_back(item(mode, rs.Fields(1).Value(), rs.Fields(2).Value(), rs.Fields(3).Value()));
    rs.Close();
    return out;
}

// Project and classification number are turned from empty to one blank, as save stores them;
// otherwise tables saved without them could not be found again.
std::vector<std::string> savedNumbers(dao::Database& db, const std::string& job, int mode, const std::string& project,
                                      const std::string& bunrui) {
    return column(db,
                  schema::Columns<HH>{HH::偏差表No}.selectDistinctFrom() +
                      whereEq<HH>({HH::事業番号, HH::観測者名_分類番号, HH::処理区分, HH::JobId}),
                  {blankIfEmpty(project), blankIfEmpty(bunrui), std::string(mode == 1 ? "1" : "0"), job});
}

}  // namespace deviation::core::kansoku
