#include "reports/core/HendKnsb.h"

#include "reports/core/ReportPicture.h"
#include "schema/PrintedLengths.h"
#include "shared/RouteWalk.h"
#include "sheet/Chart.h"
#include "sheet/NumberFormat.h"

#include "vb/NumberText.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"
#include "vb/Strings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace reports::core {

namespace {

using Observed = schema::HendokansokuboDataRow;
using Results = schema::KansokuSeikaDataHKSNBRow;
using Hyouseki = schema::HyousekiNoRow;
using schema::nameAs;
using schema::nameOf;

bool isText(const vb::Variant& v, const char* text) { return !v.isNull() && !v.isEmpty() && vb::CStr(v) == text; }

// The columns that both books have, under the same name in both tables.
enum Shared : int {
    sSaveOrder, s事業番号, s路線番号, s都道府県, s今回観測成果, s前回観測成果, s今回中数, s変動量, s備考1, s備考2,
    s今回観測日付, s前回観測日付, kSharedCount
};
constexpr Observed::Col kObservedShared[] = {
    Observed::SaveOrder, Observed::事業番号, Observed::路線番号, Observed::都道府県, Observed::今回観測成果,
    Observed::前回観測成果, Observed::今回中数, Observed::変動量, Observed::備考1, Observed::備考2,
    Observed::今回観測日付, Observed::前回観測日付};
constexpr Results::Col kResultsShared[] = {
    Results::SaveOrder, Results::事業番号, Results::路線番号, Results::都道府県, Results::今回観測成果,
    Results::前回観測成果, Results::今回中数, Results::変動量, Results::備考1, Results::備考2,
    Results::今回観測日付, Results::前回観測日付};
static_assert(std::size(kObservedShared) == kSharedCount && std::size(kResultsShared) == kSharedCount);

constexpr bool sharedColumnsAgree() {
    for (int c = 0; c < kSharedCount; ++c) {
        if (schema::columnName<Observed>(kObservedShared[c]) != schema::columnName<Results>(kResultsShared[c]))
            return false;
    }
    return true;
}
static_assert(sharedColumnsAgree(), "a shared column names one column of each book's table");

// A column that both books have, of the row's own book.
const vb::Variant& col(const KnsbSourceRow& row, Shared c) {
    return row.kind == KnsbKind::Observed ? row.observed[kObservedShared[c]] : row.results[kResultsShared[c]];
}

// x read back from its 15-digit text: the decimal number a sum of decimals stands for.
double decimal15(double x) { return vb::CDbl(vb::Variant(vb::CStr(vb::Variant(x)))); }

// A stored number column of the book read as the variation computation read it, by the one
// reading of a number (vb::numberValue): a text an older build stored that is no number is
// its leading number, never a looser reading ("1e3", "(5)"). Null and blanks raise as CDbl.
double storedNumber(const vb::Variant& v) {
    if (v.isString() && v.str().find_first_not_of(' ') != std::string::npos) return vb::numberValue(v.str());
    return vb::CDbl(v);
}

// A stored number column that may be blank (Null, empty or blanks): none then.
std::optional<double> blankOrNumber(const vb::Variant& v) {
    if (v.isNull() || v.isEmpty() || (v.isString() && vb::Trim(v.str()).empty())) return std::nullopt;
    return storedNumber(v);
}

// The mean of two section values rounded half up to 0.0001 m; the sum is read back through
// its 15-digit text first so binary noise cannot move the rounding (0.12355 rounds up).
double meanSection(double sum) { return vb::Int(decimal15(sum / 2 * 10000 + 0.5)) / 10000; }

// Results book: a row numbered "...F" (capital F) followed by a "-2" row opens a group.
bool opensResultsGroup(const std::vector<KnsbSourceRow>& rows, std::size_t i) {
    const vb::Variant& number = rows[i].results[Results::水準点番号];
    if (number.isNull()) vb::raise(94);
    return vb::Right(vb::CStr(number), 1) == "F" && i + 1 < rows.size() &&
           isText(rows[i + 1].results[Results::RosenEndFlg], "-2");
}

}  // namespace

std::string knsbBookNumber(const std::string& comboText) {
    const auto blank = comboText.find(' ');
    return blank == std::string::npos ? comboText : comboText.substr(0, blank);
}

namespace {

// The rows of one book of `Row`'s table in book order, each row's columns in stored order and
// then the display number of its benchmark, into `member` of the source rows. The conditions
// "= ?" on `where` take `params` in their order.
template <class Row>
std::vector<KnsbSourceRow> readBook(dao::Database& db, KnsbKind kind, Row KnsbSourceRow::*member,
                                    std::initializer_list<typename Row::Col> where, const dao::Params& params) {
    const std::string book(Row::table), numbers(Hyouseki::table);
    const auto b = [&](typename Row::Col c) { return nameAs<Row>(book, c); };
    const auto y = [&](Hyouseki::Col c) { return nameAs<Hyouseki>(numbers, c); };
    const schema::Columns<Row> cols;
    std::string sql = "SELECT " + cols.listAs(book) + ", " + y(Hyouseki::標石番号Dum) + " FROM " + book +
                      " LEFT JOIN " + numbers + " ON " + b(Row::水準点番号) + " = " + y(Hyouseki::標石番号) + " AND " +
                      b(Row::JobId) + " = " + y(Hyouseki::JobId);
    const char* joint = " WHERE ";
    for (typename Row::Col c : where) {
        sql += joint + b(c) + " = ?";
        joint = " AND ";
    }
    sql += " ORDER BY " + b(Row::SaveOrder);
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
    const int displayNumber = static_cast<int>(cols.size());
    std::vector<KnsbSourceRow> rows;
    if (!rs.IsEOF()) {
        // Room for every row at once: a row of both kinds is large, and growing the vector
        // would move each one again and again.
        rs.MoveLast();
        rows.reserve(static_cast<std::size_t>(rs.RecordCount()));
        rs.MoveFirst();
    }
    for (; !rs.IsEOF(); rs.MoveNext()) {
        KnsbSourceRow& row = rows.emplace_back();  // read in place: a row is not moved
        row.kind = kind;
        cols.read(rs, row.*member);
        row.displayNumber = rs.Fields(displayNumber).Value();
    }
    rs.Close();
    return rows;
}

}  // namespace

std::vector<KnsbSourceRow> readKnsbRows(dao::Database& db, KnsbKind kind, const std::string& jobId,
                                        const std::string& bookNo, int hoseiFlg) {
    if (kind == KnsbKind::Observed)
        return readBook(db, kind, &KnsbSourceRow::observed, {Observed::変動観測簿No, Observed::JobId},
                        dao::Params{vb::Variant(bookNo), vb::Variant(jobId)});
    return readBook(db, kind, &KnsbSourceRow::results, {Results::変動観測簿No, Results::補正値フラグ, Results::JobId},
                    dao::Params{vb::Variant(bookNo), vb::Variant(std::to_string(hoseiFlg)), vb::Variant(jobId)});
}

namespace {

std::string trimmedText(const vb::Variant& v) {
    return v.isNull() || v.isEmpty() ? std::string() : vb::Trim(vb::CStr(v));
}

// The walks of an observed book's rows, present (今回) and previous (前回): a row's section
// below it is its 中数, observed when it has one (a "-2" row's 中数 is its set's mean, no
// section); a benchmark stands where the walk puts it, a benchmark observed twice at the mean.
struct BookWalks {
    routewalk::Walk now, prev;
};
BookWalks observedWalks(const std::vector<KnsbSourceRow>& rows, int grade) {
    std::vector<routewalk::Row> now, prev;
    now.reserve(rows.size());
    prev.reserve(rows.size());
    for (const KnsbSourceRow& r : rows) {
        const Observed& o = r.observed;
        const std::string flag = trimmedText(o[Observed::RosenEndFlg]);
        const std::string mean = trimmedText(o[Observed::今回中数]);
        const bool dated = !mean.empty() && flag != "-2";
        const std::string date = dated ? "1" : "";
        const std::string route = trimmedText(o[Observed::路線番号]), bench = trimmedText(o[Observed::水準点番号]);
        now.push_back(routewalk::Row::stored(route, bench, date, mean, {}, trimmedText(o[Observed::今回観測成果]), flag));
        prev.push_back(routewalk::Row::stored(route, bench, date, trimmedText(o[Observed::前回中数]), {},
                                              trimmedText(o[Observed::前回観測成果]), flag));
    }
    routewalk::Options opt;
    opt.grade = grade;
    opt.givenPairEnds = false;  // a pair's row carries its leg's estimate
    routewalk::Options prevOpt = opt;
    prevOpt.carryAfterBreak = false;
    return {routewalk::Walk(now, opt), routewalk::Walk(prev, prevOpt)};
}

// A short pair of the walk with its common start P at row p: P, xF, P again, xB.
bool shortPairAt(const routewalk::Walk& w, std::size_t p) {
    using routewalk::Role;
    return p + 3 < w.size() && w[p + 1].role == Role::ShortF && w[p + 2].role == Role::ShortRoot &&
           w[p + 3].role == Role::ShortB;
}
bool anyPairRole(const routewalk::Walk& w, std::size_t from, std::size_t to) {
    for (std::size_t j = from; j < to && j < w.size(); ++j)
        if (w[j].role != routewalk::Role::Plain) return true;
    return false;
}

}  // namespace

std::vector<KnsbKept> foldKnsbRows(const std::vector<KnsbSourceRow>& rows, KnsbKind kind,
                                   const std::string& heightFormat) {
    std::vector<KnsbKept> kept;
    bool pending = false;
    std::optional<double> carriedNow, carriedPrev;
    // The walks of the book's rows, for the heights of a benchmark observed twice.
    BookWalks walks;
    if (kind == KnsbKind::Observed) walks = observedWalks(rows, heightFormat == "###0.0000" ? 1 : 2);
    // The mean of two rows' section values, present and previous, onto the kept entry; blank
    // when either leg has none. Gives the two means.
    auto legMeans = [&](KnsbKept& k, std::size_t leg1, std::size_t leg2) {
        auto mean = [](const std::optional<double>& x, const std::optional<double>& y) {
            return x && y ? std::optional<double>(meanSection(*x + *y)) : std::nullopt;
        };
        const std::optional<double> a = mean(blankOrNumber(rows[leg1].observed[Observed::今回中数]),
                                             blankOrNumber(rows[leg2].observed[Observed::今回中数]));
        const std::optional<double> b = mean(blankOrNumber(rows[leg1].observed[Observed::前回中数]),
                                             blankOrNumber(rows[leg2].observed[Observed::前回中数]));
        k.hasMeans = true;
        k.meanNow = a ? vb::Format(vb::Variant(*a), heightFormat) : std::string();
        k.meanPrev = b ? vb::Format(vb::Variant(*b), heightFormat) : std::string();
        return std::make_pair(a, b);
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        KnsbKept k;
        k.row = i;
        if (pending) {
            k.recomputed = true;
            k.heightNow = carriedNow;
            k.heightPrev = carriedPrev;
            pending = false;
        }
        if (kind == KnsbKind::Observed) {
            // A benchmark observed twice from one benchmark P (P, xF, P, xB), as the walk of the
            // book finds it: P's entry shows the mean of the two legs' section values (the
            // entry of P's row just before, when P restarts there at the same height), xF and
            // the second P show none, and xB's entry the benchmark's height, the pair's mean.
            const bool restart = i + 1 < rows.size() && shortPairAt(walks.now, i + 1) &&
                                 trimmedText(rows[i].observed[Observed::水準点番号]) ==
                                     trimmedText(rows[i + 1].observed[Observed::水準点番号]) &&
                                 trimmedText(rows[i].observed[Observed::今回観測成果]) ==
                                     trimmedText(rows[i + 1].observed[Observed::今回観測成果]);
            if (restart || shortPairAt(walks.now, i)) {
                const std::size_t p = restart ? i + 1 : i;
                legMeans(k, p, p + 2);
                carriedNow = walks.now.height(p + 3);
                carriedPrev = walks.prev.height(p + 3);
                pending = true;
                kept.push_back(k);
                i = p + 2;  // the loop goes on with xB
                continue;
            }
            // A group the walk does not find as a pair: a book whose rows were laid out by hand.
            const bool group = i + 2 < rows.size() && isText(rows[i + 2].observed[Observed::RosenEndFlg], "-3") &&
                               !anyPairRole(walks.now, i, i + 5);
            if (group) {
                const std::optional<double> now = blankOrNumber(rows[i].observed[Observed::今回観測成果]);
                const std::optional<double> prev = blankOrNumber(rows[i].observed[Observed::前回観測成果]);
                if (i + 3 >= rows.size()) {
                    // Cut short by the end of the book: the opener alone, nothing recomputed.
                    kept.push_back(k);
                    break;
                }
                const auto [a, b] = legMeans(k, i + 1, i + 3);
                // Kept as the decimals they stand for, so that equal heights reached by
                // different sums (10.1 + 0.2, 10.0 + 0.3) show no change, not "-0.0".
                carriedNow = now && a ? std::optional<double>(decimal15(*now + *a)) : std::nullopt;
                // The group ends its route and the next route opens on the pair's benchmark:
                // that row stands at the benchmark's one height, where the route before ends
                // (the pair's mean, or the height given for it), and shows it.
                if (i + 4 < rows.size() && trimmedText(rows[i + 4].observed[Observed::路線番号]) !=
                                               trimmedText(rows[i + 3].observed[Observed::路線番号])) {
                    if (const std::optional<double> start = blankOrNumber(rows[i + 4].observed[Observed::今回観測成果]))
                        carriedNow = *start;
                }
                carriedPrev = prev && b ? std::optional<double>(decimal15(*prev + *b)) : std::nullopt;
                pending = true;
                kept.push_back(k);
                i += 3;  // the loop goes on with the row after the group
                continue;
            }
        } else if (opensResultsGroup(rows, i)) {
            int marks = 0;
            std::size_t j = i;
            for (; j < rows.size(); ++j) {
                if (isText(rows[j].results[Results::RosenEndFlg], "-2") && ++marks == 2) break;
            }
            if (j < rows.size()) {
                k.hasSection = true;
                k.section = rows[j].results[Results::今回中数];
            }
            kept.push_back(k);
            i = j;  // past the end when the group was cut short
            continue;
        }
        kept.push_back(k);
    }
    return kept;
}

std::vector<KnsbPlace> pageKnsbEntries(std::size_t keptCount) {
    std::vector<KnsbPlace> places;
    int page = 1, place = 0;
    for (std::size_t k = 0; k < keptCount; ++k) {
        if (++place > kKnsbEntriesPerPage) {
            // A new page opens with the previous page's last entry, then this one.
            ++page;
            places.push_back({k - 1, page, 1});
            place = 2;
        }
        places.push_back({k, page, place});
    }
    return places;
}

namespace {

// The columns of a work row, in the order of the INSERT statements below.
enum WorkCol {
    wSaveOrder, wProject, wRoute, wRouteLabel, wPage, wCol102, wCol103, wCol104, wCol105, wCol106, wNowDate,
    wPrevDate, wCol200, wCol201, wCol203, wCol204, wCol206, wCol108, wCol109, wCol208, wCol209, kWorkCols
};

constexpr const char* kObservedInsert =
    "INSERT INTO HendKnsbRpt (SaveOrder, 事業番号, 路線番号, 編集路線番号, wPage, Col102, Col103, Col104, Col105, "
    "Col106, 今回観測日付, 前回観測日付, Col200, Col201, Col203, Col204, Col206) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kResultsInsert =
    "INSERT INTO SeikaHendKnsbRpt (SaveOrder, 事業番号, 路線番号, 編集路線番号, wPage, Col102, Col103, Col104, "
    "Col105, Col106, 今回観測日付, 前回観測日付, Col200, Col201, Col203, Col204, Col206, Col108, Col109, Col208, "
    "Col209) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// A carried height in the height format; Null when it is blank.
vb::Variant carriedHeight(const std::optional<double>& h, const std::string& heightFormat) {
    return h ? vb::Variant(vb::Format(vb::Variant(*h), heightFormat)) : vb::Null;
}
// The change of a carried entry in millimetres; Null when either height is blank.
vb::Variant carriedChange(const KnsbKept& k) {
    if (!k.heightNow || !k.heightPrev) return vb::Null;
    return vb::Variant(vb::Format(vb::Variant((*k.heightNow - *k.heightPrev) * 1000), "#0.0"));
}

// 郡市 followed by 町村, each at the length the book prints of it (a longer stored part
// shortened with the mark); a Null part counts as empty, both Null leave the cell empty.
vb::Variant joinedPlace(const KnsbSourceRow& r) {
    const vb::Variant& a = r.results[Results::郡市];
    const vb::Variant& b = r.results[Results::町村];
    if (a.isNull() && b.isNull()) return vb::Null;
    auto part = [](const vb::Variant& v) {
        return v.isNull() ? std::string() : printedText(vb::CStr(v), schema::kPlaceNameLength);
    };
    return vb::Variant(part(a) + part(b));
}

}  // namespace

void buildKnsbWorkRows(dao::Database& db, KnsbKind kind, const std::string& jobId, const std::string& bookNo,
                       int hoseiFlg, const std::string& heightFormat) {
    dao::Transaction tx;
    const bool observed = kind == KnsbKind::Observed;
    db.Execute(observed ? "DELETE FROM HendKnsbRpt" : "DELETE FROM SeikaHendKnsbRpt");
    const std::vector<KnsbSourceRow> rows = readKnsbRows(db, kind, jobId, bookNo, hoseiFlg);
    const int remarkLength = observed ? schema::kObservedBookRemarkLength : schema::kResultsBookRemarkLength;
    const std::vector<KnsbKept> kept = foldKnsbRows(rows, kind, heightFormat);
    std::string route;  // the route last labelled on this page
    int lastPage = 0;
    for (const KnsbPlace& at : pageKnsbEntries(kept.size())) {
        const KnsbKept& k = kept[at.kept];
        const KnsbSourceRow& r = rows[k.row];
        auto f = [&](Shared c) { return col(r, c); };
        if (at.page != lastPage) {
            route.clear();
            lastPage = at.page;
        }
        std::vector<vb::Variant> w(kWorkCols, vb::Null);
        w[wSaveOrder] = f(sSaveOrder);
        if (!f(s事業番号).isNull()) w[wProject] = vb::Variant(vb::Mid(vb::CStr(f(s事業番号)), 3, 7));
        w[wRoute] = f(s路線番号);
        if (!f(s路線番号).isNull()) {
            const std::string text = vb::CStr(f(s路線番号));
            if (text != route) {
                route = text;
                w[wRouteLabel] = vb::Variant("( " + vb::Mid(text, 3, 6) + " )");
            }
        }
        w[wPage] = at.page;
        w[wCol102] = r.displayNumber;
        w[wCol105] = f(s変動量);
        // The stored texts at the lengths the book's frames print (a longer one, of an older job
        // or a restored dump, shortened with the mark).
        w[wCol106] = printedText(f(s備考1), remarkLength);
        w[wNowDate] = f(s今回観測日付);
        w[wPrevDate] = f(s前回観測日付);
        const bool full = at.place < kKnsbEntriesPerPage;  // entry 30 leaves out the second line's extras
        if (observed) {
            w[wCol103] = f(s今回観測成果);
            w[wCol104] = f(s前回観測成果);
            if (k.recomputed) {
                w[wCol103] = carriedHeight(k.heightNow, heightFormat);
                w[wCol104] = carriedHeight(k.heightPrev, heightFormat);
                w[wCol105] = carriedChange(k);
            }
            if (full) {
                w[wCol200] = printedText(f(s都道府県), schema::kPlaceNameLength);
                w[wCol201] = printedText(r.observed[Observed::郡市町], schema::kJoinedPlaceLength);
                w[wCol203] = f(s今回中数);
                w[wCol204] = r.observed[Observed::前回中数];
                w[wCol206] = printedText(f(s備考2), remarkLength);
            }
            if (k.hasMeans) {
                w[wCol203] = k.meanNow.empty() ? vb::Null : vb::Variant(k.meanNow);
                w[wCol204] = k.meanPrev.empty() ? vb::Null : vb::Variant(k.meanPrev);
            }
        } else {
            w[wCol200] = printedText(f(s都道府県), schema::kPlaceNameLength);
            w[wCol201] = joinedPlace(r);
            w[wCol103] = r.results[Results::観測比高];
            w[wCol104] = f(s前回観測成果);
            w[wCol109] = f(s今回観測成果);
            if (hoseiFlg == kHoseiEllipse) w[wCol108] = r.results[Results::正標高補正値];
            if (full) {
                w[wCol203] = f(s今回中数);
                if (hoseiFlg == kHoseiOrthometric) {
                    w[wCol208] = r.results[Results::正標高補正値];
                    w[wCol209] = r.results[Results::正標高補正結果];
                }
                w[wCol206] = printedText(f(s備考2), remarkLength);
            }
            if (k.hasSection) w[wCol203] = k.section;
        }
        if (observed) {
            db.Execute(kObservedInsert, dao::Params(w.begin(), w.begin() + wCol108));
        } else {
            std::vector<vb::Variant> p(w.begin(), w.begin() + wCol108);
            p[wCol204] = vb::Null;  // the results book has no previous section value
            p.insert(p.end(), w.begin() + wCol108, w.end());
            db.Execute(kResultsInsert, p);
        }
    }
    tx.commit();
}

void buildKnsbGraph(dao::Database& db, KnsbKind kind, const std::string& jobId, const std::string& bookNo,
                    int hoseiFlg, const std::string& heightFormat) {
    dao::Transaction tx;
    db.Execute("DELETE FROM HendKnsbGraph");
    const std::vector<KnsbSourceRow> rows = readKnsbRows(db, kind, jobId, bookNo, hoseiFlg);
    const std::vector<KnsbKept> kept = foldKnsbRows(rows, kind, heightFormat);
    if (kept.size() > INT16_MAX) vb::raise(6);  // point numbers are 16-bit
    std::string series;
    if (!rows.empty()) {
        const vb::Variant& d = col(rows.front(), s今回観測日付);
        series = "(" + (d.isNull() ? std::string() : vb::CStr(dayOrAsStored(d))) + ")";
    }
    int point = 0;
    for (const KnsbKept& k : kept) {
        const KnsbSourceRow& r = rows[k.row];
        const vb::Variant& dum = r.displayNumber;
        vb::Variant height = col(r, s今回観測成果);
        vb::Variant change = col(r, s変動量);
        if (k.recomputed) {
            height = carriedHeight(k.heightNow, heightFormat);
            change = carriedChange(k);
        }
        auto number = [](const vb::Variant& v) {
            return v.isNull() || (v.isString() && vb::Trim(v.str()).empty()) ? vb::Null : vb::Variant(storedNumber(v));
        };
        db.Execute("INSERT INTO HendKnsbGraph (SaveOrder, 水準点番号, 標高, 変動量, 今回観測日付) VALUES (?, ?, ?, ?, ?)",
                   dao::Params{vb::Variant(++point), vb::Variant(" " + (dum.isNull() ? std::string() : vb::CStr(dum))),
                               number(height), number(change), vb::Variant(series)});
    }
    tx.commit();
}

const char* knsbWorkRowsProcedure(KnsbKind kind) {
    return kind == KnsbKind::Observed ? "sub_CreateHendKansobo" : "sub_CreateSeikaHKnsb";
}

const char* knsbGraphProcedure(KnsbKind kind) {
    return kind == KnsbKind::Observed ? "sub_CreateHyoukouDanmenGraph" : "sub_CreateSeikaHyoukouDanmenGraph";
}

}  // namespace reports::core

namespace reports::core {

const char* knsbTemplate(KnsbKind kind) {
    return kind == KnsbKind::Observed ? "rptHendKnsb.xls" : "rptSeikHendKnsb.xls";
}

const char* knsbSheet(KnsbKind kind) { return kind == KnsbKind::Observed ? "rptHendKnsb" : "rptSeikHendKnsb"; }

namespace {

// One work row as the sheet shows it: its page, its header values and its two lines.
struct KnsbSheetRow {
    long page = 0;
    vb::Variant project, nowDate, prevDate;
    std::vector<vb::Variant> first, second;  // columns A.. of the two lines
};

bool isBlank(const vb::Variant& v) { return v.isNull() || (v.isString() && v.str().empty()); }

}  // namespace

OutputResult fnc_Print_HendKnsb(Spreadsheet& spreadsheet, dao::Database& db, KnsbKind kind, int mode,
                                const std::string& printerText, int hoseiFlg, const std::string& programFolder) {
    const bool observed = kind == KnsbKind::Observed;
    std::vector<KnsbSheetRow> rows;
    try {
        dao::Recordset rs = db.OpenRecordset(observed ? "SELECT * FROM HendKnsbRpt ORDER BY wPage, SaveOrder"
                                                      : "SELECT * FROM SeikaHendKnsbRpt ORDER BY wPage, SaveOrder",
                                             dao::dbOpenSnapshot);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            auto f = [&](const char* name) { return rs[name].Value(); };
            KnsbSheetRow r;
            r.page = vb::CLng(f("wPage"));
            r.project = f("事業番号");
            r.nowDate = f("今回観測日付");
            r.prevDate = f("前回観測日付");
            if (observed) {
                r.first = {f("Col100"), f("Col101"), f("編集路線番号"), f("Col102"), f("Col103"), f("Col104"),
                           f("Col105"), f("Col106")};
                r.second = {f("Col200"), f("Col201"), f("Col207"), f("Col202"), f("Col203"), f("Col204"),
                            f("Col205"), f("Col206")};
            } else {
                r.first = {f("Col100"), f("Col101"), f("編集路線番号"), f("Col102"), f("Col103"),
                           f("Col108"), f("Col109"), f("Col104"),       f("Col105"), f("Col106")};
                r.second = {f("Col200"), f("Col201"), f("Col207"), f("Col202"), f("Col203"),
                            f("Col208"), f("Col209"), f("Col204"), f("Col205"), f("Col206")};
            }
            rows.push_back(std::move(r));
        }
        rs.Close();
    } catch (const std::exception& e) {
        return {OutputResult::Failed, vb::errorDescription(e)};
    }
    if (rows.empty()) return {OutputResult::Empty, kNoDataMessage};

    SheetOutputRequest rq = a4PortraitRequest(programFolder, knsbTemplate(kind), knsbSheet(kind), mode, printerText);
    rq.title = printJobTitle(observed ? "変動量計算簿(観測)" : "変動量計算簿(成果)",
                             rows.front().project.isNull() ? std::string() : "事業番号 " + vb::CStr(rows.front().project));
    return runSheetOutput(spreadsheet, rq, [&](sheet::Worksheet& ws) {
        const long pages = rows.back().page;
        const std::string last = observed ? "H" : "J";
        const int nowCol = observed ? 5 : 7;
        if (!observed && hoseiFlg == kHoseiEllipse) ws.range("F6").setValue(vb::Variant("楕円"));
        repeatFirstPage(ws, kKnsbPageRows, pages);
        auto put = [&](long r, int c, const vb::Variant& v) {
            if (!v.isNull()) ws.cells(static_cast<int>(r), c).setValue(v);
        };
        auto header = [&](long page, const KnsbSheetRow& r) {
            const long top = kKnsbPageRows * (page - 1);
            put(top + 3, 2, r.project);
            // The observation dates as every date column prints them: the day a stored date
            // names (an older book's "平成１７年４月１日"), any other label as typed.
            put(top + 8, nowCol, dayOrAsStored(r.nowDate));
            put(top + 8, nowCol + 1, dayOrAsStored(r.prevDate));
        };
        std::map<long, int> onPage;
        vb::Variant place1, place2;  // the last place names that were not empty
        long page = 0;
        long line = 0;
        for (const KnsbSheetRow& r : rows) {
            if (!isBlank(r.second[0])) place1 = r.second[0];
            if (!isBlank(r.second[1])) place2 = r.second[1];
            const bool opens = r.page != page;
            if (opens) {
                page = r.page;
                header(page, r);
                line = kKnsbPageRows * (page - 1) + 10;
            }
            // Columns A and B of an entry are one cell two rows tall (the template merges them),
            // so that a long place name wraps in it: the names go into its top cell, the one a
            // merged cell shows (the work rows never fill the first line's Col100 and Col101).
            // The number columns (heights, variation, corrections, means) go in by the one
            // reading of a stored number: a text an older build stored that is no number is
            // written as that text, never read as a date.
            auto number = [](std::size_t c, const std::initializer_list<std::size_t>& cols, const vb::Variant& v) {
                return std::find(cols.begin(), cols.end(), c) != cols.end() ? sheet::numberEntry(v) : v;
            };
            for (std::size_t c = 2; c < r.first.size(); ++c)
                put(line, static_cast<int>(c) + 1, number(c, {3, 4, 5, 8, 9}, r.first[c]));
            for (std::size_t c = 0; c < r.second.size(); ++c) {
                vb::Variant v = number(c, {3, 8, 9}, r.second[c]);
                // A page after the first shows the place names carried from the rows before.
                if (opens && page > 1 && c < 2) v = c == 0 ? place1 : place2;
                put(c < 2 ? line : line + 1, static_cast<int>(c) + 1, v);
            }
            line += 2;
            ++onPage[page];
        }
        for (long p = 1; p <= pages; ++p) {
            const int n = onPage.count(p) ? onPage[p] : 0;
            const long f = kKnsbPageRows * (p - 1) + 10 + 2L * n;
            const long end = kKnsbPageRows * p;
            if (n != kKnsbEntriesPerPage) ws.range("A" + std::to_string(f) + ":" + last + std::to_string(end)).Clear();
            auto edge = ws.range("A" + std::to_string(f) + ":" + last + std::to_string(f)).Borders(sheet::xlEdgeTop);
            edge.setLineStyle(sheet::xlContinuous);
            edge.setWeight(sheet::xlMedium);
            edge.setColorIndex(sheet::xlColorIndexAutomatic);
        }
    });
}

}  // namespace reports::core

// ---- Variation diagram and elevation profile ----

namespace reports::core {

const char* knsbDiagramTemplate(KnsbKind kind) {
    return kind == KnsbKind::Observed ? "変動図（観測）.xls" : "観測変動図.xls";
}

long knsbAxisMinimum(const std::string& text) { return std::lround(vb::numberValue(text)); }

std::string knsbMinimumProblem(const std::string& caption, const std::string& text) {
    if (text.find_first_not_of(' ') == std::string::npos || vb::isNumberText(text)) return {};
    return caption + "「" + vb::Trim(text) + "」は数値ではありません。数値を入力してください。";
}

int knsbLabelWidth(long minimum, long maximum) {
    return static_cast<int>(std::max(std::to_string(minimum).size(), std::to_string(maximum).size()));
}

KnsbChartPlace knsbChartPlace(bool variation, int labelWidth, int points) {
    // Two-, three- and four-character labels as the charts have always stood; each further
    // character widens the chart by 4 pt to the left (the sheet's left edge bounds it).
    const double lefts[] = {variation ? 11.0 : 10.0, 6, 2};
    const double extra = variation ? 38 : 39;
    const int w = std::max(labelWidth, 2);
    double left = w <= 4 ? lefts[w - 2] : 2 - 4.0 * (w - 4);
    double width = 15.0 * points + extra + 4.0 * (w - 2);
    if (left < 0) {
        width += left;  // the plot keeps its place; only the labels' room shrinks
        left = 0;
    }
    return {left, width};
}

bool knsbPictureBesideCharts(int points) { return points <= 35; }

int knsbDiagramPages(int points, bool pictureNeedsOwnPage) {
    const int chartPages = std::max(1, (points + kKnsbPointsPerPage - 1) / kKnsbPointsPerPage);
    return chartPages + (pictureNeedsOwnPage ? 1 : 0);
}

std::string knsbPeriodText(const vb::Variant& from, const vb::Variant& to) {
    // A blank bound (no year and month, as a book without a previous survey stores its old
    // period) gives nothing, like Null; a period of two blank bounds gives no text at all.
    auto blank = [](const vb::Variant& v) { return v.isNull() || vb::Trim(vb::CStr(v)).empty(); };
    auto ym = [&](const vb::Variant& v) {
        if (blank(v)) return std::string();
        const std::string t = vb::CStr(v);
        return vb::Left(t, 4) + "年 " + vb::Right(t, 2) + "月";
    };
    if (blank(from) && blank(to)) return {};
    return ym(from) + " ～ " + ym(to);
}

namespace {

std::string trimOrEmpty(const vb::Variant& v) { return v.isNull() ? std::string() : vb::Trim(vb::CStr(v)); }

struct DiagramPoint {
    vb::Variant label, height, change;
};

void mergeWithRightLine(sheet::Worksheet& ws, int row, int from, int to) {
    if (to < from) return;
    sheet::Range r = ws.range(sheet::columnLetters(from) + std::to_string(row) + ":" + sheet::columnLetters(to) +
                              std::to_string(row));
    r.Merge();
    auto edge = r.Borders(sheet::xlEdgeRight);
    edge.setLineStyle(sheet::xlContinuous);
}

// The benchmark table over the charts: display numbers, place groups, periods, place line.
void writeDiagramTable(sheet::Worksheet& ws, KnsbKind kind, const std::vector<KnsbSourceRow>& rows,
                       const std::vector<KnsbKept>& kept, int pages, const std::string& nowPeriod,
                       const std::string& prevPeriod) {
    const bool observed = kind == KnsbKind::Observed;
    std::string curCity, curPref, firstCity, firstPref, lastCity, lastPref;
    bool haveFirstCity = false, haveFirstPref = false;
    auto closePage = [&](int top, int lastColumn, int groupStart, bool lastPage) {
        if (lastPage) {
            mergeWithRightLine(ws, top + 3, groupStart, lastColumn);
        } else if (lastColumn >= groupStart) {
            ws.range(sheet::columnLetters(groupStart) + std::to_string(top + 3) + ":" + sheet::columnLetters(lastColumn) +
                     std::to_string(top + 3)).Merge();
        }
        const int periodEnd = std::max(lastColumn, 13);  // at least to column M
        ws.cells(top + 4, 2).setValue(vb::Variant(nowPeriod));
        mergeWithRightLine(ws, top + 4, 2, periodEnd);
        if (observed) ws.cells(top + 5, 2).setValue(vb::Variant(prevPeriod));
        mergeWithRightLine(ws, top + 5, 2, periodEnd);
    };
    int top = 0, c = 2, g = 2;
    for (const KnsbKept& k : kept) {
        const KnsbSourceRow& r = rows[k.row];
        if (c > 1 + kKnsbPointsPerPage) {
            closePage(top, c - 1, g, false);
            top += kKnsbDiagramPageRows;
            c = g = 2;
        }
        // A display number is text: written as text, never read as a number ("0012" or a
        // long row of digits), whatever the stored value's type.
        const vb::Variant& dum = r.displayNumber;
        if (!dum.isNull()) {
            sheet::Range cell = ws.cells(top + 2, c);
            cell.setNumberFormat("@");
            cell.setValue(vb::Variant(vb::CStr(dum)));
        }
        std::string place;
        // The places at the lengths the books print them (a longer stored one shortened with the mark).
        auto part = [](const vb::Variant& v, int length) { return printedText(trimOrEmpty(v), length); };
        const std::string city = observed ? part(r.observed[Observed::郡市町], schema::kJoinedPlaceLength)
                                          : part(r.results[Results::郡市], schema::kPlaceNameLength) +
                                                part(r.results[Results::町村], schema::kPlaceNameLength);
        const std::string pref = part(col(r, s都道府県), schema::kPlaceNameLength);
        if (!city.empty()) {
            curCity = lastCity = city;
            if (!haveFirstCity) firstCity = city, haveFirstCity = true;
        }
        if (!pref.empty()) {
            curPref = lastPref = pref;
            if (!haveFirstPref) firstPref = pref, haveFirstPref = true;
        }
        if (observed) {
            place = city;
            if (!pref.empty()) place += " " + pref;
        } else if (!pref.empty() || !city.empty()) {
            place = pref + city;
        }
        if (c == 2) {
            ws.cells(top + 3, 2).setValue(vb::Variant(observed ? curCity + " " + curPref : curPref + curCity));
            g = 2;
        } else if (!place.empty()) {
            ws.cells(top + 3, c).setValue(vb::Variant(place));
            mergeWithRightLine(ws, top + 3, g, c - 1);
            g = c;
        }
        ++c;
    }
    // The last page: its last place group merged too, however many benchmarks it holds.
    closePage(top, c - 1, g, true);
    const std::string line = "自 " + firstPref + firstCity + "　　　至 " + lastPref + lastCity;
    for (int j = 0; j < pages; ++j) ws.cells(kKnsbDiagramPageRows * j + 1, 1).setValue(vb::Variant(line));
}

void formatValueAxis(sheet::Axis& a, long minimum, long maximum, double unit) {
    a.setMinimumScale(static_cast<double>(minimum));
    a.setMaximumScale(static_cast<double>(maximum));
    a.setMajorUnit(unit);
    a.border.weight = sheet::xlMedium;
    a.hasMajorGridlines = true;
    a.majorGridlines.lineStyle = sheet::xlContinuous;
    a.tickLabels.font = {"ＭＳ ゴシック", 9};
}

// ---- The diagram: read, plan its pages, fill them ----

// The diagram's points as HendKnsbGraph holds them, in order, and the series label: the first
// point's observation date.
struct DiagramSeries {
    std::vector<DiagramPoint> points;
    std::string label;
};

DiagramSeries readDiagramSeries(dao::Database& db) {
    DiagramSeries out;
    dao::Recordset rs = db.OpenRecordset(
        "SELECT 水準点番号, 標高, 変動量, 今回観測日付 FROM HendKnsbGraph ORDER BY SaveOrder", dao::dbOpenSnapshot);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        if (out.points.empty()) out.label = vb::CStr(fnc_NullToSpace(rs["今回観測日付"].Value()));
        out.points.push_back({rs["水準点番号"].Value(), rs["標高"].Value(), rs["変動量"].Value()});
    }
    rs.Close();
    return out;
}

// The two observation periods of the book as the table heads show them (the previous one for
// an observed book only).
std::pair<std::string, std::string> readDiagramPeriods(dao::Database& db, const KnsbDiagramRequest& rq) {
    const bool observed = rq.kind == KnsbKind::Observed;
    using KK = schema::KansokuKikanRow;
    static const schema::Columns<KK> shown{KK::新観測年月From, KK::新観測年月To, KK::旧観測年月From, KK::旧観測年月To};
    std::pair<std::string, std::string> out;
    dao::Recordset k = db.OpenRecordset(
        shown.selectFrom() + schema::whereEq<KK>({KK::変動観測簿No, KK::観測簿種類, KK::JobId}), dao::dbOpenSnapshot,
        rq.bookNo, std::to_string(observed ? 0 : rq.hoseiFlg + 1), rq.jobId);
    if (!k.IsEOF()) {
        KK kikan;
        shown.read(k, kikan);
        out.first = knsbPeriodText(kikan[KK::新観測年月From], kikan[KK::新観測年月To]);
        if (observed) out.second = knsbPeriodText(kikan[KK::旧観測年月From], kikan[KK::旧観測年月To]);
    }
    k.Close();
    return out;
}

// What the diagram's pages hold: the book's rows (folded as the points were) for the table
// heads, the periods, the picture, and the page blocks of 50 points.
struct DiagramPlan {
    std::vector<KnsbSourceRow> rows;
    std::vector<KnsbKept> kept;
    std::string nowPeriod, prevPeriod;
    std::string picture;
    bool hasPicture = false;
    int points = 0;
    int blocks = 0;       // page blocks of charts
    int lastPoints = 0;   // points on the last block
    bool pictureOwnPage = false;
    int pages = 0;
};

DiagramPlan planDiagram(dao::Database& db, const KnsbDiagramRequest& rq, int points) {
    const bool observed = rq.kind == KnsbKind::Observed;
    DiagramPlan p;
    p.rows = readKnsbRows(db, rq.kind, rq.jobId, rq.bookNo, rq.hoseiFlg);
    p.kept = foldKnsbRows(p.rows, rq.kind, rq.heightFormat);
    std::tie(p.nowPeriod, p.prevPeriod) = readDiagramPeriods(db, rq);
    p.picture = reportPicturePath(
        rq.jobFolder, (observed ? std::string("観測変動図")
                                : std::string(rq.hoseiFlg == kHoseiOrthometric ? "成果変動図正標高" : "成果変動図楕円")) +
                          rq.bookNo + ".bmp");
    p.hasPicture = reportPictureExists(p.picture);
    p.points = points;
    p.blocks = (points + kKnsbPointsPerPage - 1) / kKnsbPointsPerPage;
    p.lastPoints = points - kKnsbPointsPerPage * (p.blocks - 1);
    p.pictureOwnPage = p.hasPicture && !knsbPictureBesideCharts(p.lastPoints);
    p.pages = knsbDiagramPages(points, p.pictureOwnPage);
    return p;
}

// The chart data: benchmark labels in columns A and C, heights in B, variations in D from row
// 3 on. A missing height leaves its cell empty, so the profile breaks there instead of dropping
// to 0 m; a results book charts a missing variation as 0.
void fillDiagramData(sheet::Worksheet& data, const std::vector<DiagramPoint>& points, bool observed) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        const int s = 3 + static_cast<int>(i);
        const DiagramPoint& p = points[i];
        data.cells(s, 1).setValue(p.label);
        data.cells(s, 3).setValue(p.label);
        if (!p.height.isNull()) data.cells(s, 2).setValue(p.height);
        if (!p.change.isNull()) data.cells(s, 4).setValue(p.change);
        else if (!observed) data.cells(s, 4).setValue(vb::Variant(0));
    }
}

// The axis ranges of both charts, from the minima typed in the form.
struct DiagramAxes {
    long hendoMin, hendoMax, hyokoMin, hyokoMax;
    int hendoWidth, hyokoWidth;  // label widths
};

DiagramAxes diagramAxes(const KnsbDiagramRequest& rq) {
    DiagramAxes a{};
    a.hendoMin = knsbAxisMinimum(rq.hendoMin);
    a.hendoMax = a.hendoMin + 70;
    a.hyokoMin = knsbAxisMinimum(rq.hyokoMin);
    a.hyokoMax = a.hyokoMin + 200;
    a.hendoWidth = knsbLabelWidth(a.hendoMin, a.hendoMax);
    a.hyokoWidth = knsbLabelWidth(a.hyokoMin, a.hyokoMax);
    return a;
}

// The chart boxes without frame, fill, legend, title or category axis.
void plainChart(sheet::Chart& c) {
    c.ChartArea.border.lineStyle = sheet::xlLineStyleNone;
    c.ChartArea.interior.setColorIndex(sheet::xlNone);
    c.PlotArea.border.lineStyle = sheet::xlLineStyleNone;
    c.PlotArea.interior.setColorIndex(sheet::xlNone);
    c.deleteLegend();
    c.deleteTitle();
}

// The variation chart of one page block: data rows f to t, its values labelled upright.
void drawVariationChart(sheet::Worksheet& ws, sheet::Worksheet& data, int f, int t, double pageTop,
                        const DiagramAxes& a, const std::string& series) {
    // From the chart's top blank to 5 pt above the caption row (row 22, 176 pt below the chart).
    constexpr double kKnsbVariationPlotHeight = 166;
    const KnsbChartPlace vp = knsbChartPlace(true, a.hendoWidth, t - f + 1);
    sheet::Chart& v = *ws.addChart(vp.left, 225 + pageTop, vp.width, 220).chart;
    v.ChartWizard(data, "C1:D2,C" + std::to_string(f) + ":D" + std::to_string(t), sheet::xlLine, sheet::xlColumns, 1,
                  1, true, "変動図          " + series);
    plainChart(v);
    formatValueAxis(v.Axes(sheet::xlValue), a.hendoMin, a.hendoMax, 10);
    sheet::Series& d = v.SeriesCollection(1);
    d.setHasDataLabels(true);
    d.dataLabels.horizontalAlignment = sheet::xlCenter;
    d.dataLabels.verticalAlignment = sheet::xlCenter;
    d.dataLabels.position = sheet::xlLabelPositionAbove;
    d.dataLabels.orientation = -90;
    v.setHasAxis(sheet::xlCategory, sheet::xlPrimary, false);
    d.setMarkerSize(3);
    // The chart boxes share a band of 28 pt that holds the profile's caption (row 22): the
    // variation plot and its labels end above that caption, clear of the profile's top labels.
    v.PlotArea.height = kKnsbVariationPlotHeight;
}

// The elevation profile of one page block: data rows f to t.
void drawProfileChart(sheet::Worksheet& ws, sheet::Worksheet& data, int f, int t, double pageTop,
                      const DiagramAxes& a) {
    const KnsbChartPlace hp = knsbChartPlace(false, a.hyokoWidth, t - f + 1);
    sheet::Chart& h = *ws.addChart(hp.left, 417 + pageTop, hp.width, 138).chart;
    h.ChartWizard(data, "A1:B2,A" + std::to_string(f) + ":B" + std::to_string(t), sheet::xlLine, sheet::xlColumns, 1,
                  1, true, "標高断面図");
    plainChart(h);
    h.SeriesCollection("標高").markerStyle = sheet::xlMarkerStyleNone;
    formatValueAxis(h.Axes(sheet::xlValue), a.hyokoMin, a.hyokoMax, 50);
    h.setHasAxis(sheet::xlCategory, sheet::xlPrimary, false);
}

// Both charts of every page block, 50 points to a block; an observed book's profile carries
// its caption on every page.
void drawDiagramCharts(sheet::Worksheet& ws, sheet::Worksheet& data, const KnsbDiagramRequest& rq,
                       const DiagramPlan& plan, const std::string& series) {
    const DiagramAxes a = diagramAxes(rq);
    const int last = 2 + plan.points;
    for (int k = 0; k < plan.blocks; ++k) {
        const int f = 3 + kKnsbPointsPerPage * k;
        const int t = std::min(f + kKnsbPointsPerPage - 1, last);
        const double pageTop = kKnsbDiagramPageHeight * k;
        drawVariationChart(ws, data, f, t, pageTop, a, series);
        drawProfileChart(ws, data, f, t, pageTop, a);
        if (rq.kind == KnsbKind::Observed) {
            // The caption stands at the same height on every page as its chart: in the band
            // between the variation plot and the profile's plot (which starts 12 pt below the
            // profile's top), so that no gridline of either runs through it.
            sheet::Shape& box = ws.addTextBox(80, 408 + pageTop, 70, 20);
            box.text = "標高断面図";
            box.fill = box.border = false;
        }
    }
}

// The book's picture: right of the last block's charts when it fits there, else on a page of
// its own; fitted inside the rest of its page block, up to the sheet's last column.
void placeDiagramPicture(sheet::Worksheet& ws, const DiagramPlan& plan, bool observed) {
    if (!plan.hasPicture) return;
    const int row =
        plan.pictureOwnPage ? kKnsbDiagramPageRows * plan.blocks + 7 : kKnsbDiagramPageRows * (plan.blocks - 1) + 7;
    const int column = plan.pictureOwnPage ? 3 : plan.lastPoints + (observed ? 4 : 5);
    const std::string anchor = sheet::columnLetters(column) + std::to_string(row);
    placeReportPicture(ws, anchor, anchor + ":AY" + std::to_string(row - 7 + kKnsbDiagramPageRows), plan.picture, 0.33);
}

}  // namespace

OutputResult fnc_Print_Hendouzu2(Spreadsheet& spreadsheet, dao::Database& db, const KnsbDiagramRequest& rq) {
    const bool observed = rq.kind == KnsbKind::Observed;
    DiagramSeries series;
    try {
        series = readDiagramSeries(db);
    } catch (const std::exception& e) {
        return {OutputResult::Failed, vb::errorDescription(e)};
    }
    if (series.points.empty()) return {OutputResult::Empty, kNoDataMessage};

    SheetOutputRequest request;
    request.programFolder = rq.programFolder;
    request.templateFile = knsbDiagramTemplate(rq.kind);
    request.sheetName = "rptHendouzuGraph";
    request.allSheets = true;  // the charts draw from the data sheet
    request.orientation = sheet::xlLandscape;
    request.paperSize = sheet::xlPaperA4;
    request.mode = rq.mode;
    request.printerText = rq.printerText;
    request.title = printJobTitle(observed ? "変動図(観測)" : "変動図(成果)", rq.bookNo);
    request.beforePreview = rq.beforePreview;
    ReportOutput output(spreadsheet, std::move(request));
    try {
        const DiagramPlan plan = planDiagram(db, rq, static_cast<int>(series.points.size()));
        return output.run([&](sheet::Worksheet& ws) {
            repeatFirstPage(ws, kKnsbDiagramPageRows, plan.pages);
            writeDiagramTable(ws, rq.kind, plan.rows, plan.kept, plan.pages, plan.nowPeriod, plan.prevPeriod);
            sheet::Worksheet& data = output.book().sheet("rptHendouzuData");
            fillDiagramData(data, series.points, observed);
            drawDiagramCharts(ws, data, rq, plan, series.label);
            placeDiagramPicture(ws, plan, observed);
        });
    } catch (const std::exception& e) {
        return failedOutput(spreadsheet, e);
    }
}

}  // namespace reports::core

namespace reports::core {

std::vector<std::string> knsbBookNumbers(dao::Database& db, KnsbKind kind, const std::string& jobId, int hoseiFlg) {
    using schema::Columns;
    dao::Recordset rs = kind == KnsbKind::Observed
                            ? db.OpenRecordset(Columns<Observed>{Observed::変動観測簿No}.selectDistinctFrom() +
                                                   schema::whereEq<Observed>({Observed::JobId}),
                                               dao::dbOpenSnapshot, jobId)
                            : db.OpenRecordset(Columns<Results>{Results::変動観測簿No}.selectDistinctFrom() +
                                                   schema::whereEq<Results>({Results::JobId, Results::補正値フラグ}) +
                                                   " ORDER BY " + nameOf<Results>(Results::変動観測簿No),
                                               dao::dbOpenSnapshot, jobId, std::to_string(hoseiFlg));
    std::vector<std::string> out;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const vb::Variant v = rs.Fields(0).Value();
        if (!v.isNull()) out.push_back(vb::CStr(v));
    }
    rs.Close();
    return out;
}

int knsbRptIndex(KnsbKind kind) { return kind == KnsbKind::Observed ? 1 : 2; }

void buildKnsbWorkTables(dao::Database& db, KnsbKind kind, const std::string& jobId, const std::string& bookNo,
                         int hoseiFlg, const std::string& heightFormat) {
    buildWorkTables(
        {{knsbWorkRowsProcedure(kind), [&] { buildKnsbWorkRows(db, kind, jobId, bookNo, hoseiFlg, heightFormat); }},
         {knsbGraphProcedure(kind), [&] { buildKnsbGraph(db, kind, jobId, bookNo, hoseiFlg, heightFormat); }}});
}

std::pair<std::string, std::string> loadKnsbMinValues(dao::Database& db, KnsbKind kind, const std::string& jobId) {
    dao::Recordset rs = db.OpenRecordset("SELECT Hendo, Hyoko FROM Knsb_MinValue WHERE RptIndex = ? AND JobId = ?",
                                         dao::dbOpenSnapshot, knsbRptIndex(kind), jobId);
    std::pair<std::string, std::string> out{"0", "0"};
    if (!rs.IsEOF()) {
        const vb::Variant h = rs["Hendo"].Value(), y = rs["Hyoko"].Value();
        out = {h.isNull() ? std::string() : vb::CStr(h), y.isNull() ? std::string() : vb::CStr(y)};
    }
    rs.Close();
    return out;
}

long knsbMinValueOf(const std::string& text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++i;
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

void saveKnsbMinValues(dao::Database& db, KnsbKind kind, const std::string& jobId, const std::string& hendoText,
                       const std::string& hyokoText) {
    const long hendo = knsbMinValueOf(hendoText), hyoko = knsbMinValueOf(hyokoText);
    if (hendo < INT16_MIN || hendo > INT16_MAX || hyoko < INT16_MIN || hyoko > INT16_MAX) vb::raise(6);
    dao::Transaction tx;
    dao::Recordset rs = db.OpenRecordset("SELECT rowid FROM Knsb_MinValue WHERE RptIndex = ? AND JobId = ? LIMIT 1",
                                         dao::dbOpenSnapshot, knsbRptIndex(kind), jobId);
    const bool found = !rs.IsEOF();
    const vb::Variant rowid = found ? rs.Fields(0).Value() : vb::Null;
    rs.Close();
    if (found) {
        db.Execute("UPDATE Knsb_MinValue SET Hendo = ?, Hyoko = ? WHERE rowid = ?",
                   dao::Params{vb::Variant(hendo), vb::Variant(hyoko), rowid});
    } else {
        db.Execute("INSERT INTO Knsb_MinValue (JobId, RptIndex, Hendo, Hyoko) VALUES (?, ?, ?, ?)",
                   dao::Params{jobId, knsbRptIndex(kind), vb::Variant(hendo), vb::Variant(hyoko)});
    }
    tx.commit();
}

}  // namespace reports::core
