// The work data rows of the four results tables: one pass over the observed results of the
// project (and route) joined with the kind's correction table, each result row formatted
// into one work row, pages numbered for the portrait sheet.

#include "reports/core/ReportOutput.h"
#include "reports/core/Seikahyou.h"
#include "reports/core/SeikahyouRowsText.h"
#include "reports/core/UnobservedRow.h"
#include "schema/Rows.h"
#include "shared/CorrectionReach.h"
#include "shared/RouteWalk.h"

#include "vb/NumberText.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"
#include "vb/Strings.h"

#include <array>
#include <cmath>
#include <set>
#include <vector>

namespace reports::core {

const std::array<const char*, kSeikahyouColumns> kSeikahyouColumnNames = {
    "SaveOrder", "事業番号", "路線番号", "編集路線番号", "wPage", "DataKubun", "図", "都道府県", "郡市", "町村",
    "基準観測日", "Col100", "Col101", "Col102", "Col103", "Col104", "Col105", "Col106", "Col107", "Col108",
    "Col109", "Col110", "Col111", "Col200", "Col201", "Col202", "Col203", "Col204", "Col205", "Col206",
    "Col207", "Col208", "Col209", "Col210", "Col211"};

std::string seikahyouNumFormat(int tokyu) { return tokyu == 1 ? "###0.0000" : "###0.000"; }

const char* seikahyouDataTable(SeikahyouKind kind) {
    return kind == SeikahyouKind::Daen ? "SeikahyouData" : "SeikahyouHendData";
}
const char* seikahyouFootTable(SeikahyouKind kind) {
    return kind == SeikahyouKind::Daen ? "SeikahyouFoot" : "SeikahyouHendFoot";
}
const char* seikahyouHeadTable(SeikahyouKind kind) {
    switch (kind) {
    case SeikahyouKind::Daen: return "SeikahyouHead";
    case SeikahyouKind::Hend: return "SeikahyouHendHead";
    default: return nullptr;
    }
}

int portraitLinesOf(const vb::Variant& col201) {
    return col201.isString() && col201.str() == "FBSET" ? kLinesOfSetRow : 1;
}

int checkSurveyLines(int n) { return n <= 0 ? 0 : n + (n - 1) / 2; }

const char* seikahyouCorrectionName(SeikahyouKind kind) {
    switch (kind) {
    case SeikahyouKind::Daen: return "楕円補正";
    case SeikahyouKind::Hend: return "変動補正";
    case SeikahyouKind::Seihyou: return "正標高補正";
    default: return "単路線補正";
    }
}

std::string seikahyouNoCorrectionMessage(const SeikahyouRequest& rq) {
    const std::string name = seikahyouCorrectionName(rq.kind);
    std::string where = "事業番号 " + vb::Trim(vb::Left(rq.projectText, 9));
    if (rq.portrait && (rq.kind == SeikahyouKind::Daen || rq.kind == SeikahyouKind::Hend))
        where += " 路線 " + vb::Trim(rq.routeText);
    return where + " の" + name + "の結果が保存されていません。\n補正計算で" + name +
           "の路線を読み込んで保存すれば出力できます。成果表は出力していません。";
}

bool seikahyouCorrectionComputed(SeikahyouKind kind, const std::string& dataKind) {
    using C = corrections::Correction;
    switch (kind) {
    case SeikahyouKind::Hend: return corrections::reaches(C::Variation, dataKind);
    case SeikahyouKind::Daen: return corrections::reaches(C::Ellipse, dataKind);
    case SeikahyouKind::Seihyou: return corrections::reaches(C::Orthometric, dataKind);
    default: return corrections::reaches(C::SingleRoute, dataKind);
    }
}

namespace {

// Text of a value; Null reads as the empty text, as "&" joins it.
std::string textOf(const vb::Variant& v) { return v.isNull() || v.isEmpty() ? std::string() : vb::CStr(v); }

// The number of a value: "0" for Null or blanks, else its trimmed text read as a number
// (error 13 when it is none).
// A stored height the running height starts from: "0" for Null or blanks, else a number by
// the runtime's one rule of a number text (error 13, which stops the build with its step
// named, when it is none: no height is carried on from a text that is no number).
double numberOf(const vb::Variant& v) {
    if (!v.isString()) return v.isNull() || v.isEmpty() ? 0.0 : vb::CDbl(v);  // a number column's own value
    const std::string t = textOf(v);
    if (t.find_first_not_of(' ') == std::string::npos) return 0;
    double d = 0;
    if (!vb::readStoredNumberText(t, d)) vb::raise(13);
    return d;
}
// A stored mean, correction or result read by the one reading of a number (vb::numberValue):
// blanks 0, a number its value, a text an older build stored that is no number ("1-2") the
// leading number the computations took from it; such a text is printed as it is stored.
double valueOf(const std::string& s) { return vb::numberValue(s); }
double valueOf(const vb::Variant& v) {
    if (!v.isString()) return v.isNull() || v.isEmpty() ? 0.0 : vb::CDbl(v);  // a number column's own value
    return valueOf(textOf(v));
}

std::string fmt(double d, const std::string& pattern) { return vb::Format(vb::Variant(d), pattern); }
// A stored number column as printed: a number formatted, a text that is no number as stored,
// never a date or a number read out of it by a looser reading (vb::printedNumber).
std::string fmt(const vb::Variant& v, const std::string& pattern) {
    return v.isString() ? vb::printedNumber(v.str(), pattern) : vb::Format(v, pattern);
}

// One blank for Null or the empty text, else the value as text.
vb::Variant nullToSpace(const vb::Variant& v) {
    if (v.isNull() || v.isEmpty() || (v.isString() && v.str().empty())) return vb::Variant(" ");
    return vb::Variant(textOf(v));
}

// Rounds to four decimals with halves upward.
double round4(double x) { return std::floor(x * 10000 + 0.5) / 10000; }

// Two routes are the same when they agree but for trailing blanks; for data kind "1" only
// their third to sixth characters count.
bool sameRoute(const std::string& a, const std::string& b, bool groupKind) {
    if (groupKind) return vb::Mid(a, 3, 4) == vb::Mid(b, 3, 4);
    return vb::RTrim(a) == vb::RTrim(b);
}

// The columns read from the selection, in its order.
enum Src : int {
    sDataKubun, s事業番号, s路線番号, sSaveOrder, s標石番号, sFlag, s標高, s図, s都道府県, s郡市, s町村, s観測年月日,
    s距離, s測点数, s往比高, s往符号, s復比高, s復符号, s温度, s温度符号, s補正値, s中数, s観測者, s機械, s標尺,
    s観測標高, s補正数, s補正結果, s基準観測日, s備考1, s備考2, s補正行, s新設前, kSrcCount
};

using KRow = schema::KansokuSeikaDataRow;
// The result columns, sDataKubun to s標尺.
constexpr KRow::Col kResultCols[] = {
    KRow::DataKubun, KRow::事業番号, KRow::路線番号, KRow::SaveOrder, KRow::標石番号, KRow::RosenEndDataFlg, KRow::標高,
    KRow::図, KRow::都道府県, KRow::郡市, KRow::町村, KRow::観測年月日, KRow::距離, KRow::測点数, KRow::往観側比高,
    KRow::往観側符号, KRow::復観側比高, KRow::復観側符号, KRow::温度, KRow::温度符号, KRow::補正値, KRow::中数,
    KRow::観測者名_分類番号, KRow::使用機械名_分類番号, KRow::使用標尺名_分類番号};
static_assert(std::size(kResultCols) == s標尺 + 1);

// The correction table of each kind and the columns taken from it, named by its row type.
struct CorrectionSource {
    std::string_view table;
    std::string_view markColumn;  // the column matched with 標石番号
    std::string_view height;      // its height, as 観測標高 (empty: none)
    std::string_view amount;
    std::string_view result;
    std::string_view referenceDate;  // empty: none
    std::string_view note1, note2;
    bool orderByProject;
};

template <class Row>
constexpr CorrectionSource correctionSource(typename Row::Col mark, std::string_view height, typename Row::Col amount,
                                            typename Row::Col result, std::string_view referenceDate,
                                            bool orderByProject) {
    using schema::columnName;
    return {Row::table,        columnName<Row>(mark),       height,
            columnName<Row>(amount), columnName<Row>(result), referenceDate,
            columnName<Row>(Row::備考1), columnName<Row>(Row::備考2), orderByProject};
}

const CorrectionSource& correctionOf(SeikahyouKind kind) {
    using D = schema::KansokuSeikaDataDaenRow;
    using H = schema::KansokuSeikaDataHendRow;
    using S = schema::KansokuSeikaDataSeihyouRow;
    using T = schema::KansokuSeikaDataTanrosenRow;
    static constexpr CorrectionSource daen =
        correctionSource<D>(D::標石番号, schema::columnName<D>(D::標高), D::楕円補正値, D::楕円補正結果, {}, false);
    static constexpr CorrectionSource hend =
        correctionSource<H>(H::標石番号, {}, H::変動補正量, H::変動補正結果, schema::columnName<H>(H::基準観測日), false);
    static constexpr CorrectionSource seihyou =
        correctionSource<S>(S::水準点番号, schema::columnName<S>(S::標高), S::正標高補正数, S::正標高結果, {}, true);
    static constexpr CorrectionSource tanrosen =
        correctionSource<T>(T::水準点番号, schema::columnName<T>(T::標高), T::単路線補正数, T::単路線補正結果, {}, true);
    switch (kind) {
    case SeikahyouKind::Daen: return daen;
    case SeikahyouKind::Hend: return hend;
    case SeikahyouKind::Seihyou: return seihyou;
    default: return tanrosen;
    }
}


enum class RouteFilter { None, Exact, Group };

std::string resultColumn(KRow::Col col) { return "K." + std::string(schema::columnName<KRow>(col)); }

// The results joined with the kind's correction rows (every correction table keys its rows
// under the names of the results), for the job and project bound in that order.
std::string fromResultsAndCorrections(SeikahyouKind kind, const char* join) {
    const CorrectionSource& c = correctionOf(kind);
    const auto same = [](KRow::Col col) {
        return resultColumn(col) + " = C." + std::string(schema::columnName<KRow>(col));
    };
    return " FROM " + std::string(KRow::table) + " K " + join + " " + std::string(c.table) + " C ON " +
           same(KRow::JobId) + " AND " + same(KRow::DataKubun) + " AND " + same(KRow::SaveOrder) + " AND " +
           same(KRow::事業番号) + " AND " + same(KRow::路線番号) + " AND " + resultColumn(KRow::標石番号) + " = C." +
           std::string(c.markColumn) + " WHERE " + resultColumn(KRow::JobId) + " = ? AND " +
           resultColumn(KRow::事業番号) + " = ?";
}

// The data kinds and routes (as stored) of the project whose results have a correction row of
// the kind, among the data kinds the correction is computed for: the routes the correction
// program computed and saved.
std::set<std::pair<std::string, std::string>> correctedRoutes(dao::Database& db, SeikahyouKind kind,
                                                              const std::string& jobId, const std::string& project) {
    const std::string sql = "SELECT DISTINCT " + resultColumn(KRow::DataKubun) + ", " + resultColumn(KRow::路線番号) +
                            fromResultsAndCorrections(kind, "INNER JOIN");
    std::set<std::pair<std::string, std::string>> out;
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, dao::Params{vb::Variant(jobId), vb::Variant(project)});
    for (; !rs.IsEOF(); rs.MoveNext()) {
        std::string dataKind = textOf(rs.Fields(0).Value());
        // A row saved for a data kind the correction is not computed for carries no correction.
        if (seikahyouCorrectionComputed(kind, dataKind)) out.emplace(std::move(dataKind), textOf(rs.Fields(1).Value()));
    }
    rs.Close();
    return out;
}

// The selection of a kind: every result row of the job and project (and route), with or
// without a correction row. Values are bound: job, project, then the route.
std::string selectionSql(SeikahyouKind kind, RouteFilter filter) {
    const CorrectionSource& c = correctionOf(kind);
    const auto k = [](KRow::Col col) { return "K." + std::string(schema::columnName<KRow>(col)); };
    const auto orNull = [](std::string_view col) { return col.empty() ? std::string("NULL") : "C." + std::string(col); };
    std::string sql = "SELECT";
    for (std::size_t i = 0; i < std::size(kResultCols); ++i) sql += (i ? ", " : " ") + k(kResultCols[i]);
    sql += ", " + orNull(c.height) + " AS 観測標高";
    sql += ", C." + std::string(c.amount) + " AS 補正数, C." + std::string(c.result) + " AS 補正結果";
    sql += ", " + orNull(c.referenceDate) + " AS 基準観測日";
    sql += ", C." + std::string(c.note1) + " AS 備考1, C." + std::string(c.note2) + " AS 備考2";
    sql += ", C." + std::string(c.markColumn) + " AS 補正行";  // Null where the row has no correction row
    // Variation kind: the row before a benchmark new since the previous survey.
    sql += kind == SeikahyouKind::Hend
               ? ", C." + std::string(schema::columnName<schema::KansokuSeikaDataHendRow>(
                              schema::KansokuSeikaDataHendRow::新設点BrankFlg)) + " AS 新設前"
               : std::string(", NULL AS 新設前");
    sql += fromResultsAndCorrections(kind, "LEFT JOIN");
    if (filter == RouteFilter::Exact) sql += " AND RTRIM(" + k(KRow::路線番号) + ") = RTRIM(?)";
    if (filter == RouteFilter::Group) sql += " AND SUBSTR(" + k(KRow::路線番号) + ", 3, 4) = ?";
    sql += " ORDER BY " + k(KRow::DataKubun) + ", " + (c.orderByProject ? k(KRow::事業番号) + ", " : std::string()) +
           k(KRow::路線番号) + ", " + k(KRow::SaveOrder);
    return sql;
}
// Whether the request prints the route of a data kind: every route of the project, or a
// portrait sheet's one route (for data kind "1" the routes that agree in their third to sixth
// characters).
bool printsRoute(const SeikahyouRequest& rq, const std::string& kind, const std::string& route) {
    const bool portrait = rq.portrait && (rq.kind == SeikahyouKind::Daen || rq.kind == SeikahyouKind::Hend);
    if (!portrait) return true;
    const std::string route8 = vb::Left(rq.routeText + "        ", 8);
    return kind == "1" ? vb::Mid(route, 3, 4) == vb::Mid(route8, 3, 4) : vb::RTrim(route) == vb::RTrim(route8);
}
bool anyPrintedRoute(const SeikahyouRequest& rq, const std::set<std::pair<std::string, std::string>>& routes) {
    for (const auto& [kind, route] : routes)
        if (printsRoute(rq, kind, route)) return true;
    return false;
}
}  // namespace

// The walk over the selection: the working values of one build and the row writers of
// each kind.
class SeikahyouWalk {
public:
    SeikahyouWalk(const SeikahyouRequest& rq)
        : rq_(rq), kind_(rq.kind), numFormat_(seikahyouNumFormat(rq.tokyu)),
          portrait_(rq.portrait && (rq.kind == SeikahyouKind::Daen || rq.kind == SeikahyouKind::Hend)) {}

    SeikahyouRows run(dao::Database& db, std::string& firstDataKubun) {
        const std::string project = vb::Left(rq_.projectText, 9);
        const std::string route8 = vb::Left(rq_.routeText + "        ", 8);
        dao::Recordset rs = open(db, portrait_ ? RouteFilter::Exact : RouteFilter::None, project, route8);
        if (rs.IsEOF()) {
            rs.Close();
            return {};
        }
        curKind_ = textOf(rs["DataKubun"].Value());
        firstDataKubun = curKind_;
        if (portrait_ && curKind_ == "1") {
            // Routes of data kind "1" that agree in their third to sixth characters print as one.
            rs.Close();
            rs = open(db, RouteFilter::Group, project, vb::Mid(route8, 3, 4));
            if (rs.IsEOF()) {
                rs.Close();
                return {};
            }
        }
        bind(rs);
        start();
        corrected_ = correctedRoutes(db, kind_, rq_.jobId, project);
        // Without any correction of the kind saved for a route it prints, the output is refused
        // before it is built (seikahyouCorrectionSaved); the rows then stay as the results give them.
        blankUncorrected_ = anyPrintedRoute(rq_, corrected_);
        rows_.reserve(expectedRows(db, project, route8));
        // The selection is walked twice in the snapshot it was read into: first for the pairs of
        // benchmarks observed twice (the few values the walk reads), then row by row as it is
        // written. No copy of its rows is kept.
        walkPairs(rs);
        rs.MoveFirst();
        for (index_ = 0; !rs.IsEOF(); rs.MoveNext(), ++index_) {
            for (int i = 0; i < kSrcCount; ++i) v_[static_cast<size_t>(i)] = fields_[static_cast<size_t>(i)].Value();
            rowNew_ = false;
            step();
            heightsAt_.push_back({height_, heightKnown_, rowNew_});
        }
        rs.Close();
        return std::move(rows_);
    }

private:
    const SeikahyouRequest& rq_;
    SeikahyouKind kind_;
    std::string numFormat_;
    bool portrait_;
    std::vector<dao::Field> fields_;
    std::array<vb::Variant, kSrcCount> v_;
    SeikahyouRows rows_;

    std::string curKind_, curRoute_, displayRoute_, groupRoute_;
    int count_ = 0;
    int page_ = 1;
    bool firstRow_ = true;
    double height_ = 0, increment_ = 0, mean_ = 0, correction_ = 0;
    // False while the running height comes from a height that is not stored (a set's re-read
    // row without 標高): the heights it gives print blank, never as figures carried from 0.
    bool heightKnown_ = true;
    bool setHeightUnknown_ = false;  // a height of the set being summed was not known
    bool reread_ = false;
    double setSum_ = 0, setCorrectionSum_ = 0;
    bool lastWasRouteEnd_ = false;
    // The data kinds and routes with the kind's correction saved; the route of the row being
    // written is one of them (else, when other routes of the project have theirs, its heights,
    // corrections and results print blank).
    std::set<std::pair<std::string, std::string>> corrected_;  // of the kinds it is computed for
    bool routeCorrected_ = true;
    bool routeHasCorrection_ = false;  // the route of the row being written has the correction saved
    bool afterBreak_ = false;          // the row before in the route observed no interval
    bool lastUnobserved_ = false;
    bool blankUncorrected_ = false;  // some route printed has the correction: the others print blank
    bool correctionKnown_ = false;     // variation kind: the last data row has its correction
    bool newBefore_ = false;           // variation kind: the last data row comes before a new benchmark
    bool setCorrectionKnown_ = false;  // variation kind: a row of the set being summed has its correction
    // The one walk of the selected rows, read for the benchmarks observed twice, and the running
    // height each selected row left (a short pair's second start stands where its first stood).
    routewalk::Walk pairs_;
    struct HeightAt {
        double height = 0;
        bool known = false;
        bool fresh = false;  // variation kind: a benchmark new since the previous survey
    };
    bool rowNew_ = false;  // variation kind: the row being written is a new benchmark
    std::vector<HeightAt> heightsAt_;
    std::size_t index_ = 0;  // the selected row being written
    std::size_t selectionRows_ = 0;  // the rows of the job the selection reads at most
    long running_ = 1;  // variation kind: SaveOrder of the next work row
    int count3_ = 1;    // orthometric kind: SaveOrder of the next row of data kind "3"
    bool dated3_ = false;

    // Room for the work rows of the selection: one a result row, the rows repeated at page
    // tops, carried-height rows and the landscape total rows.
    size_t expectedRows(dao::Database& db, const std::string& project, const std::string& route8) {
        const auto name = [](KRow::Col col) { return schema::nameOf<KRow>(col); };
        std::string sql = "SELECT COUNT(*) AS n, SUM(CASE WHEN " + name(KRow::DataKubun) +
                          " = '3' THEN 1 ELSE 0 END) AS n3 FROM " + std::string(KRow::table) + " WHERE " +
                          name(KRow::JobId) + " = ? AND " + name(KRow::事業番号) + " = ?";
        dao::Params p{vb::Variant(rq_.jobId), vb::Variant(project)};
        if (portrait_) {
            sql += " AND (RTRIM(" + name(KRow::路線番号) + ") = RTRIM(?) OR SUBSTR(" + name(KRow::路線番号) + ", 3, 4) = ?)";
            p.emplace_back(route8);
            p.emplace_back(vb::Mid(route8, 3, 4));
        }
        dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, p);
        const size_t n = static_cast<size_t>(vb::CLng(rs["n"].Value()));
        selectionRows_ = n;
        const vb::Variant n3 = rs["n3"].Value();
        rs.Close();
        const size_t carried = orthometric() && !n3.isNull() ? static_cast<size_t>(vb::CLng(n3)) : 0;
        return n + carried + n / 8 + 64;
    }

    dao::Recordset open(dao::Database& db, RouteFilter filter, const std::string& project, const std::string& route) {
        dao::Params p{vb::Variant(rq_.jobId), vb::Variant(project)};
        if (filter != RouteFilter::None) p.emplace_back(route);
        return db.OpenRecordset(selectionSql(kind_, filter), dao::dbOpenSnapshot, p);
    }
    void bind(dao::Recordset& rs) {
        fields_.clear();
        for (int i = 0; i < kSrcCount; ++i) fields_.push_back(rs.Fields(i));
    }
    const vb::Variant& f(Src s) const { return v_[static_cast<size_t>(s)]; }
    std::string t(Src s) const { return textOf(f(s)); }
    bool missing(Src s) const { return f(s).isNull(); }
    // The row observed no interval: its stored distance, setups and temperature are no figures.
    bool unobserved() const {
        const std::string flag = t(sFlag), date = t(s観測年月日), run1 = t(s往比高), run2 = t(s復比高), mean = t(s中数);
        return holdsNoObservation({flag, date, run1, run2, mean});
    }
    // The interval's distance, setups or temperature: missing also on a row without an interval.
    bool noIntervalValue(Src s) const { return missing(s) || unobserved(); }
    // The levelling save stores a temperature it was not given as 0; with no rod correction
    // beside it (two round trips, or a grade without temperatures) that 0 was never measured.
    bool noTemperature() const {
        return noIntervalValue(s温度) || temperatureNotGiven(t(s温度符号) + t(s温度), t(s補正値));
    }
    std::string num(double d) const { return fmt(d, numFormat_); }
    // The running height as printed: blank while it is not known.
    vb::Variant heightText() const { return heightKnown_ ? vb::Variant(num(height_)) : vb::Null; }
    // The running height taken from a stored height; a height that is not stored is not known.
    void setHeight(const vb::Variant& v) {
        height_ = numberOf(v);
        heightKnown_ = !vb::Trim(textOf(v)).empty();
    }

    bool ellipse() const { return kind_ == SeikahyouKind::Daen; }
    bool variation() const { return kind_ == SeikahyouKind::Hend; }
    bool orthometric() const { return kind_ == SeikahyouKind::Seihyou; }
    bool singleRoute() const { return kind_ == SeikahyouKind::Tanrosen; }
    bool kind34() const { return curKind_ == "3" || curKind_ == "4"; }
    // The row has no correction computed for it in a route whose correction is saved: no
    // correction row joined, or one without correction and corrected value.
    bool noCorrectionComputed() const {
        return routeHasCorrection_ && !kind34() && (missing(s補正行) || (missing(s補正数) && missing(s補正結果)));
    }
    // A benchmark of a route with its correction saved stands at the height the correction saved
    // for it, else it is carried by the difference before it. After a section end (the row before
    // observed no interval: a pair's second start, a benchmark passed again) nothing carries it
    // there; without a saved height it is not known and prints blank, never the height before it
    // moved by a mean that belongs to no section reaching it.
    bool savedHeightMissing() const {
        return routeHasCorrection_ && !kind34() && missing(s観測標高) && afterBreak_;
    }
    bool writesGroupKey() const { return !rq_.portrait || orthometric() || singleRoute(); }

    // The walk of the selection, routes as the builder tells them apart (data kind "1": the
    // third to sixth characters), read for its pairs of benchmarks observed twice.
    void walkPairs(dao::Recordset& rs) {
        std::vector<routewalk::Row> rows;
        rows.reserve(selectionRows_ + 1);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const auto text = [this](Src s) { return textOf(fields_[static_cast<size_t>(s)].Value()); };
            const std::string kind = text(sDataKubun), route = text(s路線番号);
            const std::string key = kind + "|" + (kind == "1" ? vb::Mid(route, 3, 4) : vb::RTrim(route));
            rows.push_back(routewalk::Row::stored(key, text(s標石番号), text(s観測年月日), text(s中数), text(s距離),
                                                  text(s標高), text(sFlag)));
        }
        routewalk::Options opt;
        opt.grade = rq_.tokyu;
        heightsAt_.reserve(rows.size());
        pairs_ = routewalk::Walk(rows, opt);
    }
    // The running height carried to the row being written by the difference before it. The
    // benchmarks observed twice are read off the one walk (short pair P, xF, P, xB; long pair
    // xF, X, xB, X [, X]): both legs start from one height, and the route goes on from the mean
    // of the two legs' estimates (as written), as every reader of the levelling gives them.
    void carry() {
        using routewalk::Role;
        const std::size_t i = index_;
        if (i < pairs_.size() && !pairs_[i].routeStart) {
            // A short pair's second P, a long pair's xB: where the pair's first leg started.
            if ((pairs_[i].role == Role::ShortRoot || pairs_[i].role == Role::LongB) && i >= 2) {
                height_ = heightsAt_[i - 2].height;
                heightKnown_ = heightsAt_[i - 2].known;
                return;
            }
            // After the pair's second leg (a short pair's xB, a long pair's X reached from xB)
            // the route goes on from the mean of the two legs' estimates; a long pair's third X
            // row stands at it.
            const Role before = i >= 3 ? pairs_[i - 1].role : Role::Plain;
            if (before == Role::ShortB || before == Role::LongX2) {
                const HeightAt &f = heightsAt_[i - 3], &b = heightsAt_[i - 1];
                // A short pair new since the previous survey has no section of its own: the
                // combined section over it stands on the row before the pair and reaches the
                // benchmark after it along the forward leg's row (the backward leg adds nothing).
                const bool newPair = before == Role::ShortB && f.fresh && b.fresh;
                height_ = newPair ? f.height : routewalk::meanOf(f.height, b.height, rq_.tokyu);
                heightKnown_ = f.known && (newPair || b.known);
                if (pairs_[i].role == Role::LongMean) return;
            }
        }
        height_ += increment_;
    }

    // Start values, from the first selected row (read below by the first step).
    bool started_ = false;
    void start() { started_ = false; }

    void firstRowValues() {
        curKind_ = t(sDataKubun);
        if (ellipse()) {
            curRoute_ = t(s路線番号);
            setHeight(f(s標高));
        } else if (orthometric()) {
            curRoute_ = t(s路線番号);
            setHeight(f(s観測標高));
            if (height_ == 0 && !missing(s標高)) setHeight(f(s標高));
        } else if (singleRoute()) {
            curRoute_ = t(s路線番号);
            setHeight(f(s標高));
        }
    }

    // A set-closing row: a mean row that carries 中数.
    bool closesSet() const { return t(sFlag) == "-2" && !missing(s中数); }

    void step() {
        routeHasCorrection_ = corrected_.count({t(sDataKubun), t(s路線番号)}) > 0;
        // A route of a data kind the correction is never computed for prints its own values.
        routeCorrected_ =
            !blankUncorrected_ || routeHasCorrection_ || !seikahyouCorrectionComputed(kind_, t(sDataKubun));
        if (!started_) {
            firstRowValues();
            started_ = true;
        }
        // Paging: a change of data kind opens a page of its own (the page number goes up
        // once, also when the row would have passed the page's limit); otherwise a row that
        // no longer fits opens the next page, which a portrait sheet opens with a repeat of
        // the page's last row.
        const std::string rowKind = t(sDataKubun);
        const int lines = portrait_ && closesSet() ? kLinesOfSetRow : 1;
        if (rowKind != curKind_) {
            curKind_ = rowKind;
            ++page_;
            count_ = lines;
            if (ellipse() || orthometric()) curRoute_.clear();
            if (variation()) firstRow_ = true;
            if (singleRoute()) {
                curRoute_ = t(s路線番号);
                setHeight(f(s標高));
                increment_ = 0;
            }
        } else if (count_ + lines > kPortraitLines) {
            ++page_;
            count_ = lines;
            if (portrait_ && !rows_.empty()) repeatLastRow();
        } else {
            count_ += lines;
        }
        if ((ellipse() || singleRoute()) && lastWasRouteEnd_) curRoute_.clear();
        const std::string flag = t(sFlag);
        const bool endOrMean = flag == "-1" || flag == "-2";
        afterBreak_ = lastUnobserved_ && !lastWasRouteEnd_;
        lastUnobserved_ = unobserved();
        lastWasRouteEnd_ = flag == "-1";

        if (variation()) variationHeights();
        if (orthometric() || singleRoute()) routeCheck();
        if (orthometric()) orthometricHeight();

        SeikahyouRow w = commonCells();
        if (orthometric()) {
            if (curKind_ == "3") {
                if (dated3_ && !missing(s観測年月日)) carriedHeightRow();
                dated3_ = !missing(s観測年月日);
                w[wSaveOrder] = vb::Variant(count3_++);
                w[wPageNo] = vb::Variant(page_);
            }
        }
        switch (kind_) {
        case SeikahyouKind::Daen: endOrMean ? daenEnd(w, flag) : daenData(w); break;
        case SeikahyouKind::Hend: endOrMean ? hendEnd(w, flag) : hendData(w); break;
        case SeikahyouKind::Seihyou: endOrMean ? seihyouEnd(w, flag) : seihyouData(w); break;
        case SeikahyouKind::Tanrosen: endOrMean ? tanrosenEnd(w, flag) : tanrosenData(w); break;
        }
        if (!routeCorrected_) blankUncorrected(w);
        rows_.push_back(std::move(w));
        if (variation()) ++running_;
    }

    // A row of a route without the kind's correction saved: no height, correction or corrected
    // value of it was computed, and a height carried by the uncorrected means would put its
    // benchmarks beside their corrected heights in the routes around it. The observed section
    // (distance, setups, differences, means) still prints.
    void blankUncorrected(SeikahyouRow& w) const {
        w[wCol108] = vb::Null;
        const bool setRow = w[wCol201].isString() && w[wCol201].str() == "FBSET";
        switch (kind_) {
        case SeikahyouKind::Daen:
            w[wCol109] = w[wCol110] = vb::Null;
            if (setRow) w[wCol208] = vb::Null;  // the set's mean height
            break;
        case SeikahyouKind::Tanrosen:
            if (setRow) w[wCol208] = vb::Null;  // the set's mean height
            [[fallthrough]];
        case SeikahyouKind::Hend:
        case SeikahyouKind::Seihyou: w[wCol209] = w[wCol210] = vb::Null; break;
        }
    }

    // The row written last, once more as the first row of the new page. It is copied, not
    // built again, so a set that it closes is not closed a second time.
    void repeatLastRow() {
        SeikahyouRow copy = rows_.back();
        copy[wPageNo] = vb::Variant(page_);
        if (variation()) copy[wSaveOrder] = vb::Variant(running_++);
        count_ += portraitLinesOf(copy[wCol201]);
        rows_.push_back(std::move(copy));
    }

    // Key, route and place cells of every row, and the cells taken as they stand.
    SeikahyouRow commonCells() {
        SeikahyouRow w;
        w[wSaveOrder] = variation() ? vb::Variant(running_) : vb::Variant(vb::CLng(f(sSaveOrder)));
        w[w事業番号] = f(s事業番号);
        const std::string route = t(s路線番号);
        if (t(sDataKubun) == "1") {
            if (vb::Mid(route, 3, 4) != vb::Mid(groupRoute_, 3, 4)) groupRoute_ = route;
            w[w路線番号] = vb::Variant(groupRoute_);
            w[w編集路線番号] = vb::Variant("( " + vb::Mid(route, 3, 4) + " )");
        } else {
            w[w路線番号] = f(s路線番号);
            w[w編集路線番号] = vb::Variant("( " + vb::Mid(route, 3, 6) + " )");
        }
        w[wPageNo] = vb::Variant(page_);
        w[wCol100] = f(s標石番号);
        w[wDataKubun] = f(sDataKubun);
        w[w図] = nullToSpace(f(s図));
        w[w都道府県] = nullToSpace(f(s都道府県));
        w[w郡市] = nullToSpace(f(s郡市));
        w[w町村] = nullToSpace(f(s町村));
        if (variation()) w[w基準観測日] = f(s基準観測日);
        w[wCol111] = f(s備考1);
        // yymmdd of the day the stored date names in whatever form it was kept; a text that
        // names no day gives its last six characters, as yyyymmdd would.
        if (!missing(s観測年月日)) {
            const std::optional<std::string> day = storedDayText(f(s観測年月日), "%02d%02d%02d", true);
            w[wCol201] = vb::Variant(day ? *day : vb::Right(t(s観測年月日), 6));
        }
        w[wCol211] = f(s備考2);
        if (writesGroupKey()) w[wCol107] = vb::Variant(t(s観測者) + t(s機械) + t(s標尺));
        return w;
    }

    // Distance, setups and the two height differences of a section.
    void sectionCells(SeikahyouRow& w, bool blankZeroDifferences) {
        if (!noIntervalValue(s距離)) w[wCol202] = vb::Variant(fmt(valueOf(f(s距離)) / 1000, "###0.000"));
        w[wCol203] = unobserved() ? vb::Null : f(s測点数);
        auto difference = [&](Src sign, Src value) -> vb::Variant {
            if (missing(value)) return vb::Null;
            const double d = valueOf(t(sign) + t(value));
            if (blankZeroDifferences && d == 0) return vb::Null;
            return vb::Variant(num(d));
        };
        w[wCol204] = difference(s往符号, s往比高);
        w[wCol205] = difference(s復符号, s復比高);
    }
    // Temperature and correction as the variation kind writes them: empty text where missing
    // (a temperature not measured is no 0 ℃), and in a grade-2 job also when they are zero.
    void temperatureAndCorrection(SeikahyouRow& w, bool blankZerosInGrade2) {
        std::string temperature = noTemperature() ? std::string() : vb::CStr(vb::Variant(valueOf(t(s温度符号) + t(s温度))));
        if (blankZerosInGrade2 && rq_.tokyu == 2 && vb::Trim(temperature) == "0") temperature.clear();
        w[wCol206] = vb::Variant(temperature);
        std::string correction = missing(s補正値) ? std::string() : fmt(f(s補正値), "##0.0");
        if (blankZerosInGrade2 && rq_.tokyu == 2 && correction == "0.0") correction.clear();
        w[wCol207] = vb::Variant(correction);
    }
    // The mean height difference of a section as printed: blank where the row has none.
    vb::Variant meanText(double mean, const std::string& pattern) const {
        return missing(s中数) ? vb::Null : vb::Variant(fmt(mean, pattern));
    }
    // Closes a forward/backward set on its second mean row: the marker and the set's section.
    void setCells(SeikahyouRow& w) {
        w[wCol201] = vb::Variant("FBSET");
        w[wCol202] = vb::Variant(fmt(valueOf(f(s距離)) / 1000, "###0.000"));
        w[wCol203] = f(s測点数);
    }

    // ---- ellipse kind ----
    void daenData(SeikahyouRow& w) {
        const std::string route = t(s路線番号);
        if (!sameRoute(route, curRoute_, t(sDataKubun) == "1")) {
            curRoute_ = route;
            setHeight(f(s標高));
            increment_ = 0;
            firstRow_ = true;
        }
        observedOrCarried();
        if (heightCell(w)) {
            w[wCol109] = correctionAmount("##0.0");
            w[wCol110] = correctedHeight();
        }
        sectionCells(w, curKind_ == "3");
        if (!noTemperature()) w[wCol206] = vb::Variant(vb::CStr(vb::Variant(valueOf(t(s温度符号) + t(s温度)))));
        if (!missing(s補正値)) w[wCol207] = vb::Variant(fmt(f(s補正値), "##0.0"));
        increment_ = missing(s中数) ? 0 : valueOf(f(s中数));
        w[wCol208] = meanText(increment_, numFormat_);
        firstRow_ = false;
    }
    // The height of a benchmark: its corrected (observed) height where the correction table
    // has one, else the height before it carried by the mean.
    void observedOrCarried() {
        if (missing(s観測標高)) {
            carry();
            if (savedHeightMissing()) heightKnown_ = false;
        } else {
            setHeight(f(s観測標高));
        }
    }
    // Col108 of a data row: empty on a route's first row without a stored height; the row
    // after the first mean row of a set takes its stored height. False when left empty.
    bool heightCell(SeikahyouRow& w) {
        if (firstRow_ && missing(s標高)) return false;
        if (reread_) {
            // The run after the set's first mean row starts from its stored height. Without
            // one it is not known and prints blank, unless the correction table has just
            // given the row's height (the kinds that read it per row).
            if (!missing(s標高)) setHeight(f(s標高));
            else heightKnown_ = (ellipse() || singleRoute() || orthometric()) && !missing(s観測標高);
            reread_ = false;
        }
        w[wCol108] = heightText();
        return true;
    }

    // The corrected height of a benchmark (ellipse and single-route kinds): the saved result. In
    // a route whose correction is saved, a benchmark without a saved result had none computed:
    // blank, never its height before the correction. A route of a data kind the correction is
    // not computed for stands at its own height.
    vb::Variant correctedHeight() const {
        return missing(s補正結果) ? heightWithoutResult() : vb::Variant(fmt(f(s補正結果), numFormat_));
    }
    vb::Variant heightWithoutResult() const { return routeHasCorrection_ ? vb::Null : heightText(); }

    // The stored correction in mm as a text; a stored text that is no number prints as stored.
    std::string correctionMm() const {
        const vb::StoredNumber c = vb::readStoredNumber(textOf(f(s補正数)));
        return c.number() ? vb::CStr(vb::Variant(c.value * 1000)) : c.text;
    }

    // The correction amount beside a value, formatted: blank where the correction table has no
    // correction for the row (none was computed: no 0 is printed for it). A row of a data kind
    // the correction cannot reach has none to wait for: 0 (0.0).
    vb::Variant correctionAmount(const char* pattern) const {
        if (!missing(s補正数) && !vb::Trim(t(s補正数)).empty()) return vb::Variant(fmt(f(s補正数), pattern));
        if (unreachedKind()) return vb::Variant(fmt(0.0, pattern));
        return missing(s補正数) ? vb::Null : vb::Variant(fmt(f(s補正数), pattern));
    }
    // The row is of a data kind the correction program never computes the kind's correction for.
    bool unreachedKind() const { return !seikahyouCorrectionComputed(kind_, t(sDataKubun)); }

    // Route-end and mean rows of the kinds that carry the height by the mean and show the
    // correction on the route end (ellipse: Col109/Col110; single-route: Col209/Col210).
    void heightCarryingEnd(SeikahyouRow& w, const std::string& flag, SeikahyouCol amountCell, SeikahyouCol resultCell,
                           const char* amountPattern) {
        const bool routeEnd = flag == "-1";
        observedOrCarried();
        w[wCol108] = heightText();
        if (routeEnd) w[amountCell] = correctionAmount(amountPattern);
        // A route end shows the benchmark's corrected height as the stored set gives it (the
        // ellipse result, the closed height), as its data rows and the results file do, for
        // every data kind: blank where the set holds none in a route whose correction is saved,
        // never the running height beside it. Data kinds "3" and "4" show it on mean rows too.
        if (routeEnd || kind34()) w[resultCell] = correctedHeight();
        if (!routeEnd) closeHeightSet(w, wCol208);
    }
    void daenEnd(SeikahyouRow& w, const std::string& flag) { heightCarryingEnd(w, flag, wCol109, wCol110, "##0.0"); }
    // Mean rows of the kinds whose set mean is formed from heights.
    void closeHeightSet(SeikahyouRow& w, SeikahyouCol meanCell) {
        setSum_ += height_;
        setHeightUnknown_ = setHeightUnknown_ || !heightKnown_;
        if (missing(s中数)) {
            reread_ = true;
            return;
        }
        // The mean of the set's two heights, half up at the grade's unit on decimal values.
        height_ = routewalk::meanOf(setSum_, 0, rq_.tokyu);
        heightKnown_ = !setHeightUnknown_;
        setCells(w);
        w[meanCell] = heightKnown_ ? vb::Variant(fmt(height_, "####0.0000")) : vb::Null;
        setSum_ = 0;
        setHeightUnknown_ = false;
    }

    // ---- variation kind ----
    void variationHeights() {
        const std::string route = t(s路線番号);
        if (curKind_ != "0") {
            setHeight(f(s標高));
        } else if (route == curRoute_) {
            carry();
        } else {
            curRoute_ = route;
            setHeight(f(s標高));
        }
        if (!sameRoute(route, displayRoute_, t(sDataKubun) == "1")) {
            firstRow_ = true;
            displayRoute_ = route;
        }
    }
    void hendData(SeikahyouRow& w) {
        // A benchmark new since the previous survey (the row before it in the route marked so):
        // its section is part of the combined one whose difference at the reference date stands
        // on the row before the first new benchmark. It has no height at the reference date of
        // its own, and the route goes on from that combined difference, adding nothing here.
        // A new short pair's second start lies inside that span but is the old benchmark the
        // pair starts from: it stands where the pair's first start stood, and prints so.
        const bool newPoint = newBefore_;
        const bool secondStart = index_ < pairs_.size() && !pairs_[index_].routeStart &&
                                 pairs_[index_].role == routewalk::Role::ShortRoot;
        rowNew_ = newPoint && !secondStart;
        newBefore_ = t(s新設前) == "-1";
        heightCell(w);
        if (rowNew_) w[wCol108] = vb::Null;
        firstRow_ = false;
        mean_ = missing(s中数) ? 0 : valueOf(f(s中数));
        w[wCol208] = meanText(mean_, numFormat_);
        const bool corrected = !missing(s補正数);
        // A data kind the correction cannot reach has a correction of 0 where none is stored,
        // printed as 0.0.
        const bool zero = unreachedKind() && vb::Trim(t(s補正数)).empty();
        const std::string corrText = corrected && !zero ? correctionMm() : std::string("0");
        const bool printed = corrected || zero;
        // Through the 15-digit text, as the sum always took it; a stored text that is no number
        // adds what the computation took from it.
        correction_ = vb::isNumberText(corrText) ? valueOf(corrText) : valueOf(f(s補正数)) * 1000;
        correctionKnown_ = printed;
        // A section without a saved correction shows none (no 0 beside the corrected ones).
        if (!missing(s中数) && printed) w[wCol209] = vb::Variant(fmt(vb::Variant(corrText), "##0.0"));
        if (!kind34()) {
            increment_ = missing(s補正結果) ? mean_ : valueOf(f(s補正結果));
            // No corrected difference where no correction was computed (the mean is no result).
            if (!missing(s中数) && !noCorrectionComputed()) w[wCol210] = vb::Variant(num(increment_));
        } else {
            // A row that observed no interval (no mean) has no corrected difference to print.
            increment_ = mean_;
            if (!missing(s中数)) w[wCol210] = vb::Variant(num(mean_));
        }
        if (newPoint) increment_ = 0;
        sectionCells(w, false);
        temperatureAndCorrection(w, true);
    }
    void hendEnd(SeikahyouRow& w, const std::string& flag) {
        newBefore_ = false;
        const bool meanRow = flag == "-2";
        if (meanRow && !rows_.empty()) {
            // The section of a set is printed on its closing row, not on the row before it.
            rows_.back()[wCol209] = vb::Variant("");
            rows_.back()[wCol210] = vb::Variant("");
        }
        w[wCol108] = heightText();
        increment_ = missing(s補正結果) ? mean_ : valueOf(f(s補正結果));
        if (!meanRow) return;
        setSum_ += mean_;
        setCorrectionSum_ += correction_;
        setCorrectionKnown_ = setCorrectionKnown_ || correctionKnown_;
        if (missing(s中数)) {
            reread_ = true;
            return;
        }
        mean_ = round4(setSum_ / 2);
        setCells(w);
        const double s = setCorrectionSum_ >= 0 ? 1 : -1;
        const double setCorrection = s * std::floor(std::fabs(setCorrectionSum_) / 2 * 10 + 0.5) / 10;
        w[wCol208] = vb::Variant(fmt(mean_, "####0.0000"));
        mean_ += setCorrection / 1000;
        if (setCorrectionKnown_) w[wCol209] = vb::Variant(fmt(setCorrection, "##0.0"));
        // A set none of whose runs has a correction computed has no corrected difference.
        if (setCorrectionKnown_ || !routeHasCorrection_) w[wCol210] = vb::Variant(fmt(mean_, "####0.0000"));
        setSum_ = 0;
        setCorrectionSum_ = 0;
        setCorrectionKnown_ = false;
    }

    // ---- orthometric and single-route kinds ----
    void routeCheck() {
        const std::string route = t(s路線番号);
        if (sameRoute(route, curRoute_, curKind_ == "1") && !curRoute_.empty()) return;
        curRoute_ = route;
        firstRow_ = true;
        increment_ = 0;
        if (orthometric()) {
            setHeight(f(s観測標高));
            if (height_ == 0 && !missing(s標高)) setHeight(f(s標高));
            count3_ = 1;
        } else {
            setHeight(f(s標高));
        }
    }
    // Orthometric kind: a benchmark of a levelled route stands at the corrected height the
    // correction stored for it, so that a benchmark passed again after a spur, a backward
    // benchmark, a pair's mean, a height given inside a route (where the set starts again) and
    // a route's start carried from the route before print as stored; without a stored height
    // (no correction row) it is carried by the corrected difference before it.
    void orthometricHeight() {
        if (!missing(s観測標高)) {
            setHeight(f(s観測標高));
        } else {
            carry();
            if (savedHeightMissing()) heightKnown_ = false;
        }
    }
    // Orthometric kind: the height carried to a dated one-way row from the dated row before:
    // the benchmark's corrected height (orthometricHeight), which its data row then shows as well.
    void carriedHeightRow() {
        SeikahyouRow w;
        w[wSaveOrder] = vb::Variant(count3_++);
        w[w事業番号] = f(s事業番号);
        w[w路線番号] = f(s路線番号);
        w[wDataKubun] = f(sDataKubun);
        w[w編集路線番号] = vb::Variant("( " + vb::Mid(t(s路線番号), 3, 6) + " )");
        w[wPageNo] = vb::Variant(page_);
        w[wCol100] = f(s標石番号);
        w[w図] = nullToSpace(f(s図));
        w[w都道府県] = nullToSpace(f(s都道府県));
        w[w郡市] = nullToSpace(f(s郡市));
        w[w町村] = nullToSpace(f(s町村));
        w[wCol108] = heightText();
        w[wCol107] = vb::Variant(t(s観測者) + t(s機械) + t(s標尺));
        w[wCol211] = f(s備考2);
        if (!routeCorrected_) w[wCol108] = vb::Null;
        rows_.push_back(std::move(w));
        if (++count_ > kPortraitLines) {
            ++page_;
            count_ = 1;
        }
    }
    void seihyouData(SeikahyouRow& w) {
        if (curKind_ == "3") {
            // A one-way row shows its benchmark where it holds a height of its own (blank where
            // the levelling stored none): at the corrected height the set stored for it, as the
            // carried-height row ahead of it; a row the set holds no height for, at the
            // levelling's (without either, where it was carried). The route goes on from there.
            if (missing(s観測標高) && !missing(s標高)) setHeight(f(s標高));
            if (!missing(s標高)) w[wCol108] = heightText();
        } else {
            heightCell(w);
        }
        firstRow_ = false;
        mean_ = missing(s中数) ? 0 : valueOf(f(s中数));
        w[wCol208] = meanText(mean_, "####0.0000");
        if (!kind34()) {
            if (missing(s補正結果)) increment_ = mean_;
            else increment_ = vb::Trim(t(s補正結果)).empty() ? 0 : valueOf(f(s補正結果));
        } else {
            increment_ = mean_;
        }
        // The corrected difference of a section without a mean and without a stored result is
        // not known.
        const bool known = (!missing(s中数) || (!kind34() && !missing(s補正結果))) && !noCorrectionComputed();
        w[wCol209] = correctionAmount("##0");
        if (known) w[wCol210] = vb::Variant(num(increment_));
        // A one-way route is carried to a benchmark without a stored height by the corrected
        // difference the set stored for the section (its mean where it stored none), as the set
        // runs; the section's mean still prints beside it.
        if (curKind_ == "3" && !missing(s補正結果) && !vb::Trim(t(s補正結果)).empty())
            increment_ = valueOf(f(s補正結果));
        sectionCells(w, false);
        temperatureAndCorrection(w, false);
    }
    void seihyouEnd(SeikahyouRow& w, const std::string& flag) {
        const bool routeEnd = flag == "-1";
        if (routeEnd) w[wCol108] = heightText();
        increment_ = missing(s補正結果) || vb::Trim(t(s補正結果)).empty() ? 0 : valueOf(f(s補正結果));
        if (!routeEnd) closeHeightSet(w, wCol210);
    }
    void tanrosenData(SeikahyouRow& w) {
        observedOrCarried();
        const bool noHeight = !heightCell(w);
        increment_ = missing(s中数) ? 0 : valueOf(f(s中数));
        w[wCol208] = meanText(increment_, numFormat_);
        if (!noHeight) {
            w[wCol209] = correctionAmount("##0");
            w[wCol210] = closedHeight();
        }
        sectionCells(w, false);
        temperatureAndCorrection(w, true);
        firstRow_ = false;
    }
    // Single-route kind: the closed height of a benchmark, the result the closure saved for it
    // (as the results file writes it), for every data kind: the closure is computed for each,
    // one-way data included, and its correction prints beside it.
    vb::Variant closedHeight() const {
        return missing(s補正結果) ? heightWithoutResult() : vb::Variant(num(valueOf(f(s補正結果))));
    }
    void tanrosenEnd(SeikahyouRow& w, const std::string& flag) { heightCarryingEnd(w, flag, wCol209, wCol210, "##0"); }
};

bool seikahyouCorrectionSaved(dao::Database& db, const SeikahyouRequest& rq) {
    const std::string project = vb::Left(rq.projectText, 9);
    if (anyPrintedRoute(rq, correctedRoutes(db, rq.kind, rq.jobId, project))) return true;
    const auto printed = [&rq](const std::string& kind, const std::string& route) { return printsRoute(rq, kind, route); };
    // Without results there is nothing to refuse: the output tells that no data exists.
    const std::string sql = "SELECT DISTINCT " + resultColumn(KRow::DataKubun) + ", " + resultColumn(KRow::路線番号) +
                            " FROM " + std::string(KRow::table) + " K WHERE " + resultColumn(KRow::JobId) +
                            " = ? AND " + resultColumn(KRow::事業番号) + " = ?";
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, dao::Params{vb::Variant(rq.jobId), vb::Variant(project)});
    // Refused only where a printed route could have the correction: a route of a data kind it
    // is never computed for prints its own values.
    bool any = false;
    for (; !rs.IsEOF() && !any; rs.MoveNext()) {
        const std::string dataKind = textOf(rs.Fields(0).Value());
        any = seikahyouCorrectionComputed(rq.kind, dataKind) && printed(dataKind, textOf(rs.Fields(1).Value()));
    }
    rs.Close();
    return !any;
}

SeikahyouRows buildSeikahyouRows(dao::Database& db, const SeikahyouRequest& rq, std::string& firstDataKubun) {
    SeikahyouWalk walk(rq);
    return walk.run(db, firstDataKubun);
}

}  // namespace reports::core
