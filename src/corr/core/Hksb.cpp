// The variation calculation book from results: build, variation, book table, stretch order.

#include "corr/core/Hksb.h"
#include "corr/core/Numbers.h"
#include "corr/core/SetWalk.h"

#include "schema/Rows.h"
#include "schema/Upgrade.h"
#include "shared/KeptRows.h"
#include "shared/RouteWalk.h"
#include "vb/NumberText.h"
#include "vb/Blanks.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"
#include "vb/Strings.h"

#include <array>
#include <cctype>
#include <optional>
#include <map>
#include <utility>

namespace corr::core::hksb {

using KSD = schema::KansokuSeikaDataRow;

namespace {

using vb::emptyToNull;

const char* basisFlag(bool orthometric) { return orthometric ? "0" : "1"; }
const char* periodKind(bool orthometric) { return orthometric ? "1" : "2"; }

using KK = schema::KansokuKikanRow;
using B = schema::KansokuSeikaDataHKSNBRow;

// " WHERE JobId = ? AND 観測簿種類 = ? AND Trim(変動観測簿No) = ?": the period of one book,
// also when its number was stored with blanks.
std::string periodCondition() {
    return schema::whereEq<KK>({KK::JobId, KK::観測簿種類}) + " AND Trim(" + schema::nameOf<KK>(KK::変動観測簿No) +
           ") = ?";
}

bool allDigits(const std::string& s) {
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (!std::isdigit(c)) return false;
    return true;
}

// A number that must be one (interval values of a stretch): 13 otherwise.
double strict(const std::string& text) {
    double d = 0;
    if (!vb::readStoredNumberText(text, d)) vb::raise(13);  // the runtime's one rule of a number
    return d;
}

// The negative of x, never -0 (which would show as "-0.000").
double negated(double x) {
    const double n = -x;
    return n == 0 ? 0.0 : n;
}

}  // namespace

BookFormats::BookFormats(std::int16_t tokyu)
    : height(tokyu == 1 ? "###0.0000" : "###0.000"),
      mean(tokyu == 1 ? "###0.0000" : "###0.000"),
      variation(tokyu == 1 ? "#0.0" : "#0") {}

const std::array<int, COLS>& widths() {
    static const std::array<int, COLS> w = {1134, 1134, 1134, 1134, 1134, 1134, 1134, 1134,
                                            2268, 2268, 1134, 2268, 0,    0,    0};
    return w;
}

std::array<std::string, COLS> headers(bool orthometric) {
    return {"事業番号", "路線番号", "都道府県", "郡市",  "町村", "水準点番号", "観測比高",
            orthometric ? "正標高補正" : "楕円補正", kResultHeader, kMeanHeader, "変動量", "備考",
            "",         "",         ""};
}

void initGrid(TextGrid& g, bool orthometric) {
    g = TextGrid(COLS, kGridRowLimit);
    g.setRows(2);
    const auto h = headers(orthometric);
    for (int c = 0; c < COLS; ++c) g.set(0, c, h[static_cast<size_t>(c)]);
}

bool keyEdits(int r, int c) {
    if (r < 1) return false;
    if (c == MEAN) return r % 2 == 1;
    return c == PREF || c == GUN || c == TOWN || c == REMARK;
}

// ---- Routes ----

std::string routeItem(const std::string& project, const std::string& route) {
    return vb::Left(vb::Trim(project) + std::string(9, ' '), 9) + ";" + vb::Left(vb::Trim(route) + std::string(8, ' '), 8);
}

std::vector<std::string> routeItems(dao::Database& db, const std::string& job, bool orthometric) {
    const std::string table = orthometric ? tables::KansokuSeikaDataSeihyou : tables::KansokuSeikaDataDaen;
    dao::Recordset rs = db.OpenRecordset(" SELECT DISTINCT 事業番号,路線番号 FROM " + table +
                                             " WHERE JobId = ? AND DataKubun = '0'",
                                         dao::dbOpenSnapshot, {job});
    std::vector<std::string> out;
    for (; !rs.IsEOF(); rs.MoveNext()) out.push_back(routeItem(trimOrEmpty(rs.Fields(0).Value()), trimOrEmpty(rs.Fields(1).Value())));
    rs.Close();
    return out;
}

bool upgradeBookTable(dao::Database& db) {
    using H = schema::KansokuSeikaDataHKSNBRow;
    return schema::upgradeColumn<H>(db, H::RosenEndFlg);
}

// ---- Build ----

std::string yearMonth(const std::string& year, const std::string& month) {
    if (month.size() == 1 && std::isdigit(static_cast<unsigned char>(month[0]))) return year + "0" + month;
    return year + month;
}

std::string dateYearMonth(const std::string& date) {
    const std::string t = vb::Trim(date);
    if (t.size() >= 6 && allDigits(t.substr(0, 6))) return t.substr(0, 6);
    // yyyy/mm/dd, yyyy/m/d, and the same with "-".
    if (t.size() >= 6 && allDigits(t.substr(0, 4)) && (t[4] == '/' || t[4] == '-')) {
        const size_t sep = t.find(t[4], 5);
        const std::string month = t.substr(5, sep == std::string::npos ? std::string::npos : sep - 5);
        if ((month.size() == 1 || month.size() == 2) && allDigits(month)) {
            const int m = std::stoi(month);
            if (m >= 1 && m <= 12) return t.substr(0, 4) + (month.size() == 1 ? "0" + month : month);
        }
    }
    return {};
}

namespace {

// One results row of a book route with its correction values.
struct BookRow {
    std::string bm, pref, gun, town, mean, flag, date;
    std::string height, corrValue, corrResult, remark1, remark2;
    std::string observedHeight;  // the stored height of the results row (標高)
    std::string project, route;
};

// The correction values of a route on the basis. The orthometric table numbers its rows
// 1, 2, 3 … within the saved set, so its n-th row of a benchmark pairs with the route's
// n-th results row of that benchmark; the ellipse table keeps the results' SaveOrder.
class Corrections {
public:
    // The texts of one saved correction row: SaveOrder, benchmark, 標高, value, result, 備考1,
    // 備考2 (trimmed).
    using Texts = std::array<std::string, 7>;

    // `rows`: the route's rows of the set, in SaveOrder order.
    Corrections(const std::vector<Texts>& rows, bool orthometric) : orthometric_(orthometric) {
        for (const Texts& t : rows) {
            Values v{t[2], t[3], t[4], t[5], t[6]};
            const std::string bm = vb::UCase(t[1]);
            if (orthometric_) {
                byBenchmark_[bm].push_back(std::move(v));
            } else {
                byOrder_.emplace(std::make_pair(t[0], bm), std::move(v));
            }
        }
    }
    // Fills the correction values of a results row (left empty when it has none).
    void fill(const std::string& saveOrder, BookRow& row) {
        const std::string bm = vb::UCase(row.bm);
        const Values* v = nullptr;
        if (orthometric_) {
            const size_t n = seen_[bm]++;
            auto it = byBenchmark_.find(bm);
            if (it != byBenchmark_.end() && n < it->second.size()) v = &it->second[n];
        } else {
            auto it = byOrder_.find({saveOrder, bm});
            if (it != byOrder_.end()) v = &it->second;
        }
        if (!v) return;
        row.height = v->height;
        row.corrValue = v->value;
        row.corrResult = v->result;
        row.remark1 = v->remark1;
        row.remark2 = v->remark2;
    }

private:
    struct Values {
        std::string height, value, result, remark1, remark2;
    };
    bool orthometric_;
    std::map<std::string, std::vector<Values>> byBenchmark_;
    std::map<std::string, size_t> seen_;
    std::map<std::pair<std::string, std::string>, Values> byOrder_;
};

class Builder {
public:
    Builder(bool orthometric, std::int16_t tokyu, TextGrid& g)
        : orthometric_(orthometric), tokyu_(tokyu), f_(tokyu), g_(g) {}

    // The benchmark row of a results row (steps 1 to 4 of a row). On the orthometric basis
    // `walked` is the benchmark's observed height along the one walk of the routes (blank
    // when the walk gives none): the book shows it beside the corrected height the saved
    // orthometric set gives the benchmark, as every other reader of the set shows it; a set
    // saved without results shows none.
    void benchmarkRow(const BookRow& row, const std::string& project, const std::string& route,
                      const std::optional<double>& walked) {
        g_.moveRow(++r_);
        bmRow_ = r_;
        g_.set(r_, MARK, row.flag);
        const std::string places[5] = {project, route, row.pref, row.gun, row.town};
        for (int c = 0; c < 5; ++c)
            if (places[c] != last_[c]) {
                g_.set(r_, c, places[c]);
                last_[c] = places[c];
            }
        g_.set(r_, BM, row.bm);
        g_.set(r_, HEIGHT, row.height);
        if (!orthometric_) {
            std::string cv = row.corrValue;
            // Grade 1 shows the ellipse correction in tenths of a millimetre.
            if (!cv.empty() && tokyu_ == 1) cv = vb::numberToText(value(cv) * 10);
            g_.set(r_, CORR, cv);
            g_.set(r_, RESULT, row.corrResult);
        } else {
            g_.set(r_, HEIGHT, walked ? detail::formatNumber(*walked, f_.height) : std::string());
            g_.set(r_, RESULT, vb::Trim(row.height).empty() ? std::string() : detail::formatText(row.height, f_.height));
        }
        g_.set(r_, REMARK, row.remark1);
    }

    void intervalRow(const BookRow& row) {
        g_.moveRow(++r_);
        g_.set(r_, HEIGHT, row.mean);
        if (orthometric_) {
            g_.set(r_, CORR, row.corrValue);
            g_.set(r_, RESULT, row.corrResult);
        }
        g_.set(r_, REMARK, row.remark2);
    }

    void closingRow(const BookRow& row, const std::string& project, const std::string& route,
                    const std::optional<double>& walked) {
        benchmarkRow(row, project, route, walked);
        g_.moveRow(++r_);
        g_.set(r_, REMARK, row.remark2);
    }

private:
    bool orthometric_;
    std::int16_t tokyu_;
    BookFormats f_;
    TextGrid& g_;
    int r_ = 0, bmRow_ = 0;
    std::string last_[5];
};

// A route number as the book's conditions compare it (the column compares without regard to
// the case of ASCII letters).
std::string routeKey(std::string_view route) {
    std::string k(route);
    for (char& c : k)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return k;
}

// The results rows (data kind "0") and the saved correction rows of the chosen routes of one
// project, each table read once for all of them (one read of the table, not one for each
// route), kept by route in SaveOrder order.
class ProjectRecords {
public:
    // The texts of one results row: SaveOrder, benchmark, 都道府県, 郡市, 町村, 中数,
    // RosenEndDataFlg, 観測年月日, 標高 (trimmed).
    using ResultTexts = std::array<std::string, 9>;

    ProjectRecords(dao::Database& db, const std::string& job, const std::string& project,
                   const std::vector<std::string>& routes, bool orthometric) {
        for (const std::string& r : routes) {
            results_.try_emplace(routeKey(r));
            corrections_.try_emplace(routeKey(r));
        }
        {
            dao::Recordset rs = db.OpenRecordset(
                schema::Columns<KSD>{KSD::路線番号, KSD::SaveOrder, KSD::標石番号, KSD::都道府県, KSD::郡市, KSD::町村,
                                     KSD::中数, KSD::RosenEndDataFlg, KSD::観測年月日, KSD::標高}
                        .selectFrom() +
                    " WHERE JobId = ? AND 事業番号 = ? AND DataKubun = '0' AND 路線番号 IS NOT NULL"
                    " ORDER BY 路線番号, SaveOrder",
                dao::dbOpenSnapshot, {job, project});
            read(rs, results_);
        }
        using S = schema::KansokuSeikaDataSeihyouRow;
        using D = schema::KansokuSeikaDataDaenRow;
        const std::string sql =
            orthometric ? schema::Columns<S>{S::路線番号, S::SaveOrder, S::水準点番号, S::標高, S::正標高補正数,
                                             S::正標高結果, S::備考1, S::備考2}.selectFrom()
                        : schema::Columns<D>{D::路線番号, D::SaveOrder, D::標石番号, D::標高, D::楕円補正値,
                                             D::楕円補正結果, D::備考1, D::備考2}.selectFrom();
        dao::Recordset rs = db.OpenRecordset(
            sql + " WHERE JobId = ? AND 事業番号 = ? AND DataKubun = '0' AND 路線番号 IS NOT NULL"
                  " ORDER BY 路線番号, SaveOrder",
            dao::dbOpenSnapshot, {job, project});
        read(rs, corrections_);
    }

    const std::vector<ResultTexts>& results(const std::string& route) const { return results_.at(routeKey(route)); }
    const std::vector<Corrections::Texts>& corrections(const std::string& route) const {
        return corrections_.at(routeKey(route));
    }

private:
    // Each record (its route number first) into the rows of its route, when the book asks
    // for that route.
    template <std::size_t N>
    static void read(dao::Recordset& rs, std::map<std::string, std::vector<std::array<std::string, N>>>& into) {
        RecordTexts t(rs);
        std::string lastRoute;
        std::vector<std::array<std::string, N>>* rows = nullptr;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const std::string_view route = t.raw(0);
            if (!rows || route != lastRoute) {
                lastRoute = route;
                const auto it = into.find(routeKey(route));
                rows = it == into.end() ? nullptr : &it->second;
                if (!rows) {
                    lastRoute.clear();
                    continue;
                }
            }
            std::array<std::string, N>& texts = rows->emplace_back();
            for (std::size_t c = 0; c < N; ++c) texts[c] = t.text(static_cast<int>(c + 1));
        }
        rs.Close();
    }

    std::map<std::string, std::vector<ResultTexts>> results_;
    std::map<std::string, std::vector<Corrections::Texts>> corrections_;
};

// Where the walk of a project's routes (data kind "0", in route-number order) starts a route
// on a benchmark of the routes before it (a junction, or an earlier route's benchmark), as
// junctionStart gives it: the project's records are read and walked once, not once for each
// route that asks (the walk of the records before a route is the same in the walk of all of
// them: a route's start depends on nothing after it).
class ProjectStarts {
public:
    ProjectStarts(dao::Database& db, const std::string& job, const routewalk::Options& opt)
        : db_(db), job_(job), opt_(opt) {}

    std::optional<double> at(const std::string& project, const std::string& route, const std::string& bench) {
        if (vb::Trim(bench).empty() || route.empty()) return std::nullopt;
        Project& p = read(project);
        const std::string wanted = vb::UCase(vb::Trim(route));
        std::size_t first = p.routes.size();
        for (std::size_t i = 0; i < p.routes.size(); ++i)
            if (p.routes[i] == wanted) {
                first = i;
                break;
            }
        if (p.noHeights) return std::nullopt;
        // A route the records do not hold as one run of its own rows: asked the long way.
        if (first == p.routes.size() || p.walk.routeOf(first).first != first ||
            vb::Trim(bench) != p.rows.rows()[first].bench)
            return junctionStart(db_, SetKey{job_, project, route, "0"}, route, bench, opt_);
        const routewalk::Route& start = p.walk.routeOf(first);
        if (first == 0 || (!start.junction && !start.startFrom)) return std::nullopt;
        return start.start;
    }

private:
    struct Project {
        SetRows rows{"0"};
        std::vector<std::string> routes;  // each record's route number, trimmed and upper-cased
        bool noHeights = false;           // no record has a known height (no walk made)
        routewalk::Walk walk;
    };
    Project& read(const std::string& project) {
        auto it = projects_.find(project);
        if (it != projects_.end()) return it->second;
        Project& p = projects_[project];
        // No record with a height of its own (blank, or 0, which stands for none): no walk can
        // give a route a start, and the records are not read.
        {
            dao::Recordset any = db_.OpenRecordset(
                "SELECT 1 FROM KansokuSeikaData WHERE JobId = ? AND 事業番号 = ? AND DataKubun = '0'"
                " AND 路線番号 IS NOT NULL AND Trim(標高) <> '' AND Trim(標高) <> '0' LIMIT 1",
                dao::dbOpenSnapshot, {job_, project});
            const bool none = any.IsEOF();
            any.Close();
            if (none) {
                p.noHeights = true;
                return p;
            }
        }
        dao::Recordset rs = db_.OpenRecordset(
            "SELECT 路線番号, 標石番号, 観測年月日, 中数, 距離, 標高, RosenEndDataFlg, 標高区分 FROM KansokuSeikaData"
            " WHERE JobId = ? AND 事業番号 = ? AND DataKubun = '0' AND 路線番号 IS NOT NULL"
            " ORDER BY 路線番号, SaveOrder",
            dao::dbOpenSnapshot, {job_, project});
        RecordTexts t(rs);
        bool known = false;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const std::string_view route = t.text(0);
            p.routes.push_back(vb::UCase(std::string(route)));
            p.rows.add(route, t.text(1), t.text(2), t.text(3), t.text(4), t.text(5), t.text(6), t.text(7));
            known = known || p.rows.rows().back().own;
        }
        rs.Close();
        // Without a known height anywhere the walk gives no route a start: it is not made.
        p.noHeights = !known;
        if (known) p.walk = routewalk::Walk(p.rows.rows(), opt_);
        return p;
    }

    dao::Database& db_;
    std::string job_;
    routewalk::Options opt_;
    std::map<std::string, Project> projects_;
};

}  // namespace

void build(dao::Database& db, const std::string& job, bool orthometric, std::int16_t tokyu,
           const std::vector<std::string>& items, TextGrid& g, Period& period) {
    std::string start = period.yearFrom.empty() ? "999999" : yearMonth(period.yearFrom, period.monFrom);
    std::string end = period.yearTo.empty() ? "000000" : yearMonth(period.yearTo, period.monTo);
    // Every chosen route's rows first: the heights come from the one walk of the routes (each
    // route a route of its own, in list order: a route starting where the one before ends
    // goes on from its end, a route starting on an earlier route's benchmark from that
    // route's height there, a benchmark observed twice at its mean).
    std::vector<BookRow> rows;
    std::vector<routewalk::Row> walkRows;
    // Each item's project and route; the records of each project read once.
    std::vector<std::pair<std::string, std::string>> chosen;
    std::map<std::string, std::vector<std::string>> routesOf;
    for (const std::string& item : items) {
        const std::string project = vb::Trim(vb::Left(item, 9));
        const std::string route = route8(vb::Len(item) >= 11 ? vb::Mid(item, 11, 8) : std::string());
        chosen.emplace_back(project, route);
        routesOf[project].push_back(route);
    }
    std::map<std::string, ProjectRecords> records;
    for (const auto& [project, routes] : routesOf)
        records.try_emplace(project, db, job, project, routes, orthometric);
    for (std::size_t n = 0; n < chosen.size(); ++n) {
        const auto& [project, route] = chosen[n];
        const ProjectRecords& pr = records.at(project);
        Corrections corrections(pr.corrections(route), orthometric);
        const std::string walkKey = std::to_string(n);
        for (const ProjectRecords::ResultTexts& t : pr.results(route)) {
            BookRow row;
            row.bm = t[1];
            row.pref = t[2];
            row.gun = t[3];
            row.town = t[4];
            row.mean = t[5];
            row.flag = t[6];
            row.date = t[7];
            row.observedHeight = t[8];
            row.project = project;
            row.route = route;
            corrections.fill(t[0], row);
            walkRows.push_back(routewalk::Row::stored(walkKey, row.bm, row.flag == "-1" ? std::string() : row.date,
                                                      row.mean, {}, row.observedHeight, row.flag));
            rows.push_back(std::move(row));
        }
    }
    std::optional<routewalk::Walk> walk;
    if (orthometric) {
        routewalk::Options opt;
        opt.grade = tokyu;
        walk.emplace(walkRows, opt);
        // A route whose first results row was saved without a height, and that no route of the
        // book starts, stands where the walk of the project's routes before it puts its first
        // benchmark (a junction, or an earlier route's benchmark), the routes the book leaves
        // out included; with none it stays blank.
        bool started = false;
        ProjectStarts starts(db, job, opt);
        for (const routewalk::Route& route : walk->routes()) {
            if (route.start || walkRows[route.first].own) continue;
            const BookRow& first = rows[route.first];
            if (const std::optional<double> h = starts.at(first.project, first.route, first.bm)) {
                walkRows[route.first].own = *h;
                started = true;
            }
        }
        if (started) walk.emplace(walkRows, opt);
    }
    // A pair leg's row shows its own estimate; a route ending on a pair ends at the benchmark's
    // one height (the pair's mean, or the height given for it).
    auto walked = [&](std::size_t i) -> std::optional<double> {
        if (!walk) return std::nullopt;
        const routewalk::Point& p = (*walk)[i];
        return routewalk::endsOnPairsOneHeight(p) ? p.height : p.shown;
    };
    Builder b(orthometric, tokyu, g);
    bool lastWasClosing = false;
    std::size_t closing = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const BookRow& row = rows[i];
        if (row.flag == "-1") {
            // A route's closing row is shown only at the end of the book.
            lastWasClosing = true;
            closing = i;
            continue;
        }
        lastWasClosing = false;
        b.benchmarkRow(row, row.project, row.route, walked(i));
        b.intervalRow(row);
        const std::string ym = dateYearMonth(row.date);
        if (!ym.empty()) {
            if (ym < start) start = ym;
            if (ym > end) end = ym;
        }
    }
    if (lastWasClosing) b.closingRow(rows[closing], rows[closing].project, rows[closing].route, walked(closing));
    period.yearFrom = vb::Left(start, 4);
    period.monFrom = vb::Right(start, 2);
    period.yearTo = vb::Left(end, 4);
    period.monTo = vb::Right(end, 2);
}

void computeVariation(TextGrid& g, const BookFormats& f) {
    // A mean that is no number ("1-2", a slip for "-12") is named before anything changes:
    // its leading digits would make a variation of metres.
    for (int r = 1; r <= g.Rows() - 1; r += 2) {
        const std::string& mean = g.at(r, MEAN);
        if (!vb::Trim(mean).empty() && !vb::isNumberText(mean))
            vb::raise(13, std::to_string(r) + "行目の中数「" + vb::Trim(mean) + "」は数値ではありません。");
    }
    for (int r = 1; r <= g.Rows() - 1; r += 2) {
        const std::string mean = g.at(r, MEAN);
        if (!vb::Trim(mean).empty()) {
            const double result = value(g.at(r, RESULT));
            g.set(r, MEAN, detail::formatText(mean, f.mean));
            g.set(r, VARIATION, detail::formatNumber((result - value(mean)) * 1000, f.variation));
        } else {
            g.set(r, VARIATION, "");
        }
    }
}

void setYears(TextGrid& g, const std::string& resultYear, const std::string& meanYear) {
    g.set(0, RESULT, kResultHeader + resultYear);
    g.set(0, MEAN, kMeanHeader + meanYear);
}

// ---- Book table ----

std::string bookNumber(const std::string& typed) { return vb::Trim(typed); }

namespace {

// The text after the first ":" of a header (its whole text without one), trimmed first.
std::string afterColon(const std::string& header) {
    const std::string t = vb::Trim(header);
    const size_t p = t.find(':');
    return p == std::string::npos ? t : t.substr(p + 1);
}

}  // namespace

int save(dao::Database& db, const std::string& job, bool orthometric, const std::string& typedNumber,
         const TextGrid& g, const Period& period) {
    const std::string number = bookNumber(typedNumber);
    if (number.empty()) vb::raise(5);
    const char* flag = basisFlag(orthometric);
    dao::Transaction tx;
    static const schema::Columns<B> written{
        B::JobId,         B::SaveOrder,    B::事業番号,     B::路線番号,   B::変動観測簿No,
        B::補正値フラグ,  B::都道府県,     B::郡市,         B::町村,       B::水準点番号,
        B::観測比高,      B::今回観測成果, B::前回観測成果, B::今回中数,   B::正標高補正値,
        B::正標高補正結果, B::変動量,      B::備考1,        B::備考2,      B::今回観測日付,
        B::前回観測日付,  B::RosenEndFlg};
    // An earlier save may have stored the number with blanks: it is the same book. Each row is
    // written over the book's stored row of the same SaveOrder, where it stands.
    keptrows::Replacement<B> stored(db,
                                    schema::whereEq<B>({B::JobId, B::補正値フラグ}) + " AND Trim(" +
                                        schema::nameOf<B>(B::変動観測簿No) + ") = ?",
                                    {job, flag, number}, B::SaveOrder, written);
    const vb::Variant resultYear = emptyToNull(afterColon(g.at(0, RESULT)));
    const vb::Variant meanYear = emptyToNull(afterColon(g.at(0, MEAN)));
    std::string project, route;
    int order = 0;
    auto cell = [&g](int r, int c) { return vb::Trim(g.at(r, c)); };
    for (int r = 1; r <= g.Rows() - 1; r += 2) {
        if (!cell(r, PROJECT).empty()) project = cell(r, PROJECT);
        if (!cell(r, ROUTE).empty()) route = cell(r, ROUTE);
        const std::string bm = cell(r, BM);
        if (bm.empty()) continue;
        const std::string corrValue = orthometric ? cell(r + 1, CORR) : cell(r, CORR);
        const std::string corrResult = orthometric ? cell(r + 1, RESULT) : cell(r, RESULT);
        ++order;
        if (order > 32767) vb::raise(6);
        stored.write({job, static_cast<std::int16_t>(order), emptyToNull(project), emptyToNull(route), number, flag,
                      emptyToNull(cell(r, PREF)), emptyToNull(cell(r, GUN)), emptyToNull(cell(r, TOWN)), bm,
                      emptyToNull(cell(r, HEIGHT)), emptyToNull(cell(r, RESULT)), emptyToNull(cell(r, MEAN)),
                      emptyToNull(cell(r + 1, HEIGHT)), emptyToNull(corrValue), emptyToNull(corrResult),
                      emptyToNull(cell(r, VARIATION)), emptyToNull(cell(r, REMARK)), emptyToNull(cell(r + 1, REMARK)),
                      resultYear, meanYear, cell(r, MARK)});
    }
    stored.finish();
    const char* kind = periodKind(orthometric);
    static const schema::Columns<KK> periodCols;
    // The book's period, written over its stored row where it stands.
    keptrows::Replacement<KK> periodRow(db, periodCondition(), {job, kind, number}, KK::変動観測簿No, periodCols);
    // The previous period of this book is stored as one blank each.
    KK kikan;
    kikan[KK::JobId] = job;
    kikan[KK::観測簿種類] = kind;
    kikan[KK::変動観測簿No] = number;
    kikan[KK::新観測年月From] = yearMonth(period.yearFrom, period.monFrom);
    kikan[KK::新観測年月To] = yearMonth(period.yearTo, period.monTo);
    kikan[KK::旧観測年月From] = " ";
    kikan[KK::旧観測年月To] = " ";
    periodRow.write(periodCols.params(kikan));
    periodRow.finish();
    tx.commit();
    return order;
}

std::vector<std::string> bookNumbers(dao::Database& db, const std::string& job, int basis) {
    dao::Recordset rs = db.OpenRecordset(
        "SELECT DISTINCT Trim(" + schema::nameOf<B>(B::変動観測簿No) + ") FROM " + std::string(B::table) +
            schema::whereEq<B>({B::JobId, B::補正値フラグ}) + " ORDER BY 1",
        dao::dbOpenSnapshot, {job, std::to_string(basis)});
    std::vector<std::string> out;
    for (; !rs.IsEOF(); rs.MoveNext()) out.push_back(trimOrEmpty(rs.Fields(0).Value()));
    rs.Close();
    return out;
}

Reopened reopen(dao::Database& db, const std::string& job, bool orthometric, const std::string& typedNumber,
                TextGrid& g) {
    Reopened out;
    out.number = bookNumber(typedNumber);
    {
        static const schema::Columns<B> cols{
            B::事業番号,   B::路線番号, B::都道府県, B::郡市,        B::町村,          B::水準点番号,
            B::観測比高,   B::今回観測成果, B::前回観測成果, B::正標高補正値, B::変動量,  B::備考1,
            B::RosenEndFlg, B::今回中数, B::正標高補正結果, B::備考2,   B::今回観測日付, B::前回観測日付};
        dao::Recordset rs = db.OpenRecordset(
            cols.selectFrom() + " WHERE JobId = ? AND 補正値フラグ = ? AND Trim(変動観測簿No) = ? ORDER BY SaveOrder",
            dao::dbOpenSnapshot, {job, basisFlag(orthometric), out.number});
        auto field = [&rs](int i) { return trimOrEmpty(rs.Fields(i).Value()); };
        if (!rs.IsEOF()) {
            out.found = true;
            out.resultYear = field(16);
            out.meanYear = field(17);
            setYears(g, out.resultYear, out.meanYear);
        }
        int r = 0;
        std::string lastProject, lastRoute;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            g.moveRow(++r);
            const std::string project = field(0), route = field(1);
            if (project != lastProject) {
                g.set(r, PROJECT, project);
                lastProject = project;
            }
            if (route != lastRoute) {
                g.set(r, ROUTE, route);
                lastRoute = route;
            }
            g.set(r, PREF, field(2));
            g.set(r, GUN, field(3));
            g.set(r, TOWN, field(4));
            g.set(r, BM, field(5));
            g.set(r, HEIGHT, field(6));
            g.set(r, RESULT, field(7));
            g.set(r, MEAN, field(8));
            if (!orthometric) g.set(r, CORR, field(9));
            g.set(r, VARIATION, field(10));
            g.set(r, REMARK, field(11));
            g.set(r, MARK, field(12));
            g.moveRow(++r);
            g.set(r, HEIGHT, field(13));
            if (orthometric) {
                g.set(r, CORR, field(9));
                g.set(r, RESULT, field(14));
            }
            g.set(r, REMARK, field(15));
        }
        rs.Close();
    }
    static const schema::Columns<KK> periodCols{KK::新観測年月From, KK::新観測年月To, KK::旧観測年月From,
                                                KK::旧観測年月To};
    dao::Recordset rs = db.OpenRecordset(periodCols.selectFrom() + periodCondition(), dao::dbOpenSnapshot,
                                         {job, periodKind(orthometric), out.number});
    if (!rs.IsEOF()) {
        auto text = [&rs](int i) {
            const vb::Variant v = rs.Fields(i).Value();
            return v.isNull() ? std::string() : vb::CStr(v);
        };
        out.hasPeriod = true;
        out.current = {vb::Left(text(0), 4), vb::Right(text(0), 2), vb::Left(text(1), 4), vb::Right(text(1), 2)};
        out.previous = {vb::Left(text(2), 4), vb::Right(text(2), 2), vb::Left(text(3), 4), vb::Right(text(3), 2)};
    }
    rs.Close();
    return out;
}

// ---- Benchmark order ----

std::vector<std::string> benchmarks(const TextGrid& g) {
    std::vector<std::string> out;
    for (int r = 1; r < g.Rows(); ++r)
        if (!g.at(r, BM).empty()) out.push_back(g.at(r, BM));
    return out;
}

Reverse reverseStretch(TextGrid& g, const std::string& startLabel, const std::string& endLabel,
                       const BookFormats& f) {
    const std::string start = vb::Trim(startLabel), end = vb::Trim(endLabel);
    // An empty label would match an interval row.
    if (start.empty() || end.empty()) return Reverse::NotFound;
    int startRow = 0, endRow = 0;
    for (int r = 1; r < g.Rows(); ++r) {
        const std::string& bm = g.at(r, BM);
        if (bm == start) startRow = r;
        if (bm == end) endRow = r;
    }
    if (startRow == 0 || endRow == 0) return Reverse::NotFound;
    if (startRow > endRow) return Reverse::StartBelowEnd;
    if (endRow > kStretchRowLimit) vb::raise(9);

    // The stretch as it stands, with the project and route numbers in effect on each row:
    // a number is shown only where it changes, so a row takes the last one above it.
    const int n = endRow - startRow + 1;
    std::vector<std::array<std::string, COLS>> work(static_cast<size_t>(n));
    std::string project, route;
    for (int r = 1; r < startRow; ++r) {
        if (const std::string p = vb::Trim(g.at(r, PROJECT)); !p.empty()) project = p;
        if (const std::string p = vb::Trim(g.at(r, ROUTE)); !p.empty()) route = p;
    }
    const std::string projectAbove = project, routeAbove = route;
    for (int i = 0; i < n; ++i) {
        const int r = startRow + i;
        auto& w = work[static_cast<size_t>(i)];
        if (const std::string p = vb::Trim(g.at(r, PROJECT)); !p.empty()) project = p;
        if (const std::string p = vb::Trim(g.at(r, ROUTE)); !p.empty()) route = p;
        w[PROJECT] = project;
        w[ROUTE] = route;
        for (int c = PREF; c < COLS; ++c) w[static_cast<size_t>(c)] = g.at(r, c);
    }

    // The new rows, all worked out before the grid is touched.
    std::vector<std::array<std::string, COLS>> out(static_cast<size_t>(n));
    std::string h6 = work[0][HEIGHT], h8 = work[0][RESULT];
    // Written where they change from the row above, so every benchmark keeps its own route.
    std::string lastProject = projectAbove, lastRoute = routeAbove;
    for (int i = 0; i < n; ++i) {
        const int s = endRow - i;
        const auto& w = work[static_cast<size_t>(s - startRow)];
        auto& o = out[static_cast<size_t>(i)];
        // Interval rows never show the numbers.
        if (s % 2 == 1 && w[PROJECT] != lastProject) {
            o[PROJECT] = w[PROJECT];
            lastProject = w[PROJECT];
        }
        if (s % 2 == 1 && w[ROUTE] != lastRoute) {
            o[ROUTE] = w[ROUTE];
            lastRoute = w[ROUTE];
        }
        for (int c : {PREF, GUN, TOWN, BM, MEAN, VARIATION, REMARK, MARK}) o[static_cast<size_t>(c)] = w[static_cast<size_t>(c)];
        if (s % 2 == 1) {
            o[HEIGHT] = h6;
            o[RESULT] = h8;
            // The benchmark's own correction (ellipse basis) stays with it.
            o[CORR] = w[CORR];
        } else {
            const std::string v = detail::formatNumber(negated(strict(w[HEIGHT])), f.height);
            o[HEIGHT] = v;
            h6 = detail::formatNumber(value(h6) + strict(v), f.height);
            o[CORR] = vb::numberToText(negated(strict(w[CORR])));
            const std::string x = detail::formatNumber(negated(strict(w[RESULT])), f.height);
            o[RESULT] = x;
            h8 = detail::formatNumber(value(h8) + strict(x), f.height);
        }
    }
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < COLS; ++c) g.set(startRow + i, c, out[static_cast<size_t>(i)][static_cast<size_t>(c)]);
    // The benchmark below the stretch keeps the numbers it had when it showed none.
    const int below = endRow + 2;
    if (below < g.Rows()) {
        const auto& last = work[static_cast<size_t>(n - 1)];
        if (vb::Trim(g.at(below, PROJECT)).empty() && last[PROJECT] != lastProject) g.set(below, PROJECT, last[PROJECT]);
        if (vb::Trim(g.at(below, ROUTE)).empty() && last[ROUTE] != lastRoute) g.set(below, ROUTE, last[ROUTE]);
    }
    return Reverse::Done;
}

std::string pictureName(bool orthometric, const std::string& number) {
    return std::string(orthometric ? "成果変動図正標高" : "成果変動図楕円") + vb::Trim(number) + ".bmp";
}

}  // namespace corr::core::hksb
