// The stored rows around a route (see RouteEdges.h).

#include "shared/RouteEdges.h"

#include "dao/Dao.h"
#include "vb/Conversion.h"

#include <algorithm>
#include <charconv>

namespace routeedges {

namespace {

// The positions here are a contract: Texts reads columns 0 to 8 by index, and readAround appends
// two more that it reads as 9 and 10. A column added or moved must be followed in both.
constexpr const char* kColumns = "路線番号, 標石番号, 観測年月日, 中数, 距離, 標高, RosenEndDataFlg, SaveOrder, 標高区分";

// Offset 2 here is position 3 in the SQL substr calls, so both cut the same characters: "01234567"
// gives "2345". Numbers of two characters or fewer give the empty group.
std::string_view groupOf(std::string_view route) { return route.size() > 2 ? route.substr(2, 4) : std::string_view(); }

// " WHERE" with the scope's terms; binds them.
std::string whereScope(const Scope& scope, dao::Params& params) {
    // Values are bound by position, so a caller adds its own after this call when its terms follow
    // the scope's in the statement.
    params.insert(params.end(), {vb::Variant(scope.job), vb::Variant(scope.project), vb::Variant(scope.kind)});
    // The OR below is bracketed because callers append further AND terms, which must hold for the
    // Null rows too.
    const bool orNull = scope.nullKind0 && scope.kind == "0";
    return std::string(" WHERE JobId = ? AND 事業番号 = ? AND ") +
           (orNull ? "(DataKubun = ? OR DataKubun IS NULL)" : "DataKubun = ?");
}

// A stored SaveOrder (a whole number as the engine writes it; Null: 0).
long orderOf(std::string_view text) {
    long v = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    while (b != e && *b == ' ') ++b;
    // std::from_chars takes neither leading spaces nor a plus sign, so both are stepped over
    // first.
    if (b != e && *b == '+') ++b;
    const auto r = std::from_chars(b, e, v);
    // Empty text, text that does not start with a number and a number too large for long all end
    // here as 0.
    if (r.ec != std::errc()) return 0;
    // Parsing stops at a decimal point; the whole text is then converted and its fraction cut off,
    // so "12.0" gives 12.
    if (r.ptr != e && *r.ptr == '.') return static_cast<long>(vb::CDbl(vb::Variant(std::string(text))));
    return v;
}

// The texts of the current record (kColumns first).
class Texts {
public:
    explicit Texts(const dao::Recordset& rs) : rs_(rs) {}
    // Each column has its own scratch string, so the views of all nine can be held at once; one
    // shared buffer could be overwritten by the next column read.
    std::string_view at(int i) { return rs_.TextView(i, scratch_[static_cast<std::size_t>(i)]); }
    RecordView view() {
        // The 0 only holds the place of saveOrder, which comes from column 7 as a number on the
        // next line.
        RecordView v{at(0), at(1), at(2), at(3), at(4), at(5), at(6), 0, at(8)};
        v.saveOrder = orderOf(at(7));
        return v;
    }
    // Copies every text, so the result stays good after the recordset moves on or closes; a view()
    // is for use while its record is current.
    Record record() {
        const RecordView v = view();
        return Record{std::string(v.route),    std::string(v.bench),  std::string(v.date),
                      std::string(v.chusu),    std::string(v.distance), std::string(v.height),
                      std::string(v.flag),     v.saveOrder,     std::string(v.source)};
    }

private:
    const dao::Recordset& rs_;
    std::string scratch_[9];
};

// Up to two records in the order given, the second only when it is of the first one's route;
// `reversed`: read backwards, given back in SaveOrder order.
std::vector<Record> firstTwo(dao::Database& db, const std::string& kind, const std::string& sql,
                             const dao::Params& params, bool reversed) {
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
    std::vector<Record> out;
    Texts t(rs);
    for (; !rs.IsEOF() && out.size() < 2; rs.MoveNext()) {
        Record r = t.record();
        // The statement's LIMIT 2 knows nothing of routes, so the second record may belong to the
        // neighbouring route; it is dropped here.
        if (!out.empty() && !sameRoute(kind, out.front().route, r.route)) break;
        out.push_back(std::move(r));
    }
    rs.Close();
    // A descending read gives orders 9, 8; turned round they are 8, 9, so back() is the record
    // nearest the end read from.
    if (reversed) std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace

// For kind "1" the group alone decides: "01234567" and "02234599" are one route here. Runs of a
// group that lie apart are told from each other only by spanOf.
bool sameRoute(const std::string& kind, std::string_view a, std::string_view b) {
    return kind == "1" ? groupOf(a) == groupOf(b) : a == b;
}

// Lists the group's numbers in order, then the other groups' numbers lying among them, and widens
// from the given route both ways until one of those stands in between.
Span spanOf(dao::Database& db, const Scope& scope, const std::string& route) {
    Span span{route, route};
    if (scope.kind != "1") return span;
    dao::Params params;
    const std::string sql = "SELECT DISTINCT 路線番号 FROM KansokuSeikaData" + whereScope(scope, params) +
                            " AND substr(路線番号, 3, 4) = ? ORDER BY 路線番号";
    // Only the group's numbers come back; a number of another group between two of them is
    // told by a second read only where the group has more than one number.
    params.push_back(vb::Variant(std::string(groupOf(route))));
    std::vector<std::string> numbers;
    {
        dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
        std::string scratch;
        for (; !rs.IsEOF(); rs.MoveNext()) numbers.emplace_back(rs.TextView(0, scratch));
        rs.Close();
    }
    const auto at = std::find(numbers.begin(), numbers.end(), route);
    // A route that is not stored, or is the only number of its group, is its own span.
    if (at == numbers.end() || numbers.size() == 1) return span;
    // The numbers of other groups standing between the group's first and last.
    dao::Params between;
    const std::string others = "SELECT DISTINCT 路線番号 FROM KansokuSeikaData" + whereScope(scope, between) +
                               " AND 路線番号 > ? AND 路線番号 < ? AND substr(路線番号, 3, 4) <> ? ORDER BY 路線番号";
    between.insert(between.end(), {vb::Variant(numbers.front()), vb::Variant(numbers.back()),
                                   vb::Variant(std::string(groupOf(route)))});
    std::vector<std::string> apart;
    {
        dao::Recordset rs = db.OpenRecordset(others, dao::dbOpenSnapshot, between);
        std::string scratch;
        for (; !rs.IsEOF(); rs.MoveNext()) apart.emplace_back(rs.TextView(0, scratch));
        rs.Close();
    }
    // Two numbers of the group are of one route when no number of another group stands between.
    auto oneRoute = [&](const std::string& a, const std::string& b) {
        // Finds the first foreign number above a; the pair is joined unless it lies below b. With
        // 01234501, 01234502 and 05234501 in the group and 03999901 outside it, the first two join
        // and the third stays apart. The search needs the SQL order to agree with string
        // comparison.
        const auto it = std::upper_bound(apart.begin(), apart.end(), a);
        return it == apart.end() || *it >= b;
    };
    auto lo = at, hi = at;
    while (lo != numbers.begin() && oneRoute(*(lo - 1), *lo)) --lo;
    while (hi + 1 != numbers.end() && oneRoute(*hi, *(hi + 1))) ++hi;
    // No other group's number in the scope lies between these ends, which lets read() select the
    // run with a plain BETWEEN.
    span.first = *lo;
    span.last = *hi;
    return span;
}

// Each part is read only when asked for, and the others keep their initial values. The span should
// come from spanOf, since everything between its ends is taken as the route's own.
Edges read(dao::Database& db, const Scope& scope, const Span& span, const Ask& ask) {
    Edges e;
    const bool one = span.first == span.last;
    // The route's own records.
    auto own = [&](dao::Params& params) {
        // Every statement starts with an empty parameter list, because this call binds the scope's
        // values and then the span's in the order of their placeholders.
        std::string sql = whereScope(scope, params);
        if (one) {
            sql += " AND 路線番号 = ?";
            params.push_back(vb::Variant(span.first));
        } else {
            sql += " AND 路線番号 BETWEEN ? AND ?";
            params.insert(params.end(), {vb::Variant(span.first), vb::Variant(span.last)});
        }
        return sql;
    };
    const std::string select = std::string("SELECT ") + kColumns + " FROM KansokuSeikaData";
    if (ask.first) {
        dao::Params params;
        const std::string sql = select + own(params) + " ORDER BY 路線番号, SaveOrder LIMIT 2";
        e.first = firstTwo(db, scope.kind, sql, params, false);
        if (!e.first.empty()) e.firstOrder = e.first.front().saveOrder;
    }
    if (ask.last) {
        dao::Params params;
        const std::string sql = select + own(params) + " ORDER BY 路線番号 DESC, SaveOrder DESC LIMIT 2";
        // Read from the end backwards to reach the last two records by LIMIT, then turned round,
        // so the last record is at the back.
        e.last = firstTwo(db, scope.kind, sql, params, true);
        if (!e.last.empty()) e.lastOrder = e.last.back().saveOrder;
    }
    // When both ends were read their orders are already set, and the extra query is spared.
    if (ask.orders && !(ask.first && ask.last)) {
        dao::Params params;
        dao::Recordset rs =
            db.OpenRecordset("SELECT MIN(SaveOrder), MAX(SaveOrder) FROM KansokuSeikaData" + own(params),
                             dao::dbOpenSnapshot, params);
        // MIN and MAX give one row even when nothing matches, with Null in it, so the Null test is
        // what tells an empty route.
        if (!rs.IsEOF() && !rs.Fields(0).Value().isNull()) {
            e.firstOrder = static_cast<long>(vb::CDbl(rs.Fields(0).Value()));
            e.lastOrder = static_cast<long>(vb::CDbl(rs.Fields(1).Value()));
        }
        rs.Close();
    }
    if (ask.before) {
        dao::Params params;
        std::string sql = select + whereScope(scope, params) + " AND 路線番号 < ?";
        params.push_back(vb::Variant(span.first));
        sql += " ORDER BY 路線番号 DESC, SaveOrder DESC LIMIT 2";
        // Descending order puts the records nearest the span first; the second is kept only if it
        // is of the same route as the nearest.
        e.before = firstTwo(db, scope.kind, sql, params, true);
    }
    if (ask.after) {
        dao::Params params;
        std::string sql = select + whereScope(scope, params) + " AND 路線番号 > ?";
        params.push_back(vb::Variant(span.last));
        sql += " ORDER BY 路線番号, SaveOrder LIMIT 2";
        e.after = firstTwo(db, scope.kind, sql, params, false);
    }
    return e;
}

// One statement serves both sides: each record before firstRoute goes to the callback in route and
// SaveOrder order, and at most two records of the route after lastRoute are copied into `after`.
// The callback must copy any text it wants to keep.
void readAround(dao::Database& db, const Scope& scope, const std::optional<std::string>& firstRoute,
                const std::optional<std::string>& lastRoute, const std::function<void(const RecordView&)>& before,
                std::vector<Record>& after) {
    after.clear();
    if (!firstRoute && !lastRoute) return;
    // A side not asked for compares with Null: never true.
    const vb::Variant lo = firstRoute ? vb::Variant(*firstRoute) : vb::Variant(vb::Null);
    const vb::Variant hi = lastRoute ? vb::Variant(*lastRoute) : vb::Variant(vb::Null);
    // Around one route, "not the route" is the same test made once.
    const bool oneRoute = firstRoute && lastRoute && *firstRoute == *lastRoute;
    // These two bind the Before and After columns, whose placeholders stand in the select list
    // ahead of the WHERE terms.
    dao::Params params{lo, hi};
    // The count must match the condition chosen below: one placeholder for "<>", two for the pair
    // of comparisons.
    if (oneRoute) params.push_back(lo);
    else params.insert(params.end(), {lo, hi});
    dao::Params scoped;
    // The scope's values are bound into a list of their own because its terms come last in this
    // statement; substr(6) below cuts its " WHERE" so that it can follow the AND.
    const std::string where = whereScope(scope, scoped);
    params.insert(params.end(), scoped.begin(), scoped.end());
    dao::Recordset rs = db.OpenRecordset(
        std::string("SELECT ") + kColumns + ", 路線番号 < ? AS Before, 路線番号 > ? AS After FROM KansokuSeikaData WHERE " +
            (oneRoute ? "路線番号 <> ?" : "(路線番号 < ? OR 路線番号 > ?)") + " AND" + where.substr(6) +
            " ORDER BY 路線番号, SaveOrder",
        dao::dbOpenSnapshot, params);
    Texts t(rs);
    std::string s9, s10;
    bool afterDone = false;  // the route after holds one record only
    for (; !rs.IsEOF(); rs.MoveNext()) {
        if (rs.TextView(9, s9) == "1") before(t.view());
        // Once a record of another route is met, nothing more is taken. For kind "1" the groups
        // may come as A, B, A, and without afterDone the third record would be paired with the
        // first across B.
        if (!afterDone && after.size() < 2 && rs.TextView(10, s10) == "1") {
            Record r = t.record();
            if (after.empty() || sameRoute(scope.kind, after.front().route, r.route)) after.push_back(std::move(r));
            else afterDone = true;
        }
    }
    rs.Close();
}

}  // namespace routeedges
