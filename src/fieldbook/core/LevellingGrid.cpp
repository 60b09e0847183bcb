// The levelling grid: its layout, the two loaders, the benchmark lists and the rules of
// the grid's typing and of the entry pages.

#include "fieldbook/core/Levelling.h"
#include "schema/Rows.h"
#include "fieldbook/core/LevellingText.h"

#include "fieldbook/core/HeightDiff.h"
#include "fieldbook/core/SectionEdit.h"
#include "fieldbook/core/Text.h"

#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/FixedFormat.h"
#include "vb/Format.h"
#include "vb/Sjis.h"
#include "vb/Strings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace fieldbook {

namespace lv {

std::string trimOrZero(const vb::Variant& v) {
    const std::string t = trimOrEmpty(v);
    return t.empty() ? std::string("0") : t;
}
bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

bool plainDecimal(std::string_view s, double& out) { return vb::plainDecimal(s, out); }

double val(std::string_view cell) { return vb::readDecimal(cell); }

double decimal15(double x) {
    if (x == 0) return 0;
    if (!std::isfinite(x)) return std::strtod(vb::numberToText(x).c_str(), nullptr);
    const double a = std::fabs(x);
    if (a >= 1e-6 && a < 1e15) {
        // The 15 digits worked out in integers, then read back with their power of ten: the
        // digits (below 2^53) and 10^0 to 10^21 are exact doubles, so one multiplication or
        // division rounds the value as reading its text does.
        static constexpr double tens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10,
                                          1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21};
        std::uint64_t digits = 0;
        int exponent = 0;  // -7 to 15 (a value that rounds up to 10^15)
        vb::detail::fifteenDigits(a, digits, exponent);
        const int shift = exponent - 14;
        const double d = shift >= 0 ? static_cast<double>(digits) * tens[shift] : static_cast<double>(digits) / tens[-shift];
        return x < 0 ? -d : d;
    }
    char buf[48];
    const char* p = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14).ptr;
    double d = 0;
    std::from_chars(buf, p, d, std::chars_format::scientific);
    return d;
}

double cellNumber(std::string_view cell) {
    double d = 0;
    if (plainDecimal(cell, d)) return d;
    if (cell.find_first_not_of(' ') == std::string_view::npos) return 0;
    return vb::CDbl(vb::Variant(std::string(cell)));
}

// Fixed-decimal patterns ("###0.0000", "#0.0", "##0") through the shared fixed formatter,
// which gives Format's texts without reading the pattern on every call.
std::string fmt(double x, const std::string& pattern) {
    const int decimals = vb::fixedDecimals(pattern);
    if (decimals >= 0 && std::isfinite(x)) return vb::formatFixed(x, decimals);
    return vb::Format(vb::Variant(x), pattern);
}

std::string fold(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

Outcome fail(const std::exception& e, const char* title) {
    return Outcome::failed(Message{vb::errorDescription(e), title, Icon::Critical});
}

}  // namespace lv

using namespace lv;

LevelRow::LevelRow(std::initializer_list<std::string_view> texts) {
    int col = 0;
    for (std::string_view t : texts) set(col++, t);
}

void LevelRow::set(int col, std::string_view text) {
    const int s = slot(col);
    if (s < 0) throw std::out_of_range("levelling grid column " + std::to_string(col) + " holds no text");
    const std::string_view old = (*this)[col];
    if (text == old) return;
    // A text taken from this row itself is copied first, as the row's string moves.
    if (!text.empty() && text.data() >= text_.data() && text.data() < text_.data() + text_.size()) {
        set(col, std::string(text));
        return;
    }
    if (text_.size() - old.size() + text.size() > UINT32_MAX) throw std::length_error("levelling grid row too long");
    const std::size_t begin = static_cast<std::size_t>(old.data() - text_.data());
    const std::size_t oldSize = old.size();
    text_.replace(begin, oldSize, text);
    // The ends of this text and of those after it move by the change of length.
    const std::uint32_t grown = static_cast<std::uint32_t>(text.size()) - static_cast<std::uint32_t>(oldSize);
    for (std::size_t k = static_cast<std::size_t>(s); k < ends_.size(); ++k) ends_[k] += grown;
}

const LevelRow& levelHeadings() {
    static const LevelRow h = {"路線開始Flg", "路線番号", "図",   "都道府県", "郡市",   "町村",   "水準点",
                               "水準点(編集)", "観測日",   "距離", "比高I",    "比高II", "温度",   "標高",
                               "測点数",       "使用標尺", "使用機械", "観測者", "膨張係数"};
    return h;
}

const std::array<int, LevelCols>& levelColumnWidths() {
    static const std::array<int, LevelCols> w = {0,    980,  980, 980,  980, 980, 1540, 1540, 1120,
                                                 980,  1120, 1120, 700, 1050, 700, 0,    0,    0};
    return w;
}

LevelGrid::LevelGrid() {
    rows.resize(2);
    rows[0] = levelHeadings();
}

void LevelGrid::moveRow(int r) {
    if (r >= Rows()) rows.resize(static_cast<std::size_t>(r) + 1);
}

LevelFormats levelFormatsFor(int tokyu) {
    LevelFormats f;
    if (tokyu != 1) {
        f.run = "###0.000";
        f.height = "###0.000";
        f.correction = "#0";
    }
    return f;
}

const std::vector<std::string>& levelDataKinds() {
    static const std::vector<std::string> k = {"0:1往復 本作業、検測、取付", "1:2往復 基準水準点取付",
                                               "2:1往復 電子基準点取付", "3: 片道 検測", "4:1往復 履歴ﾃﾞｰﾀ"};
    return k;
}

bool FcSeiDataExists(const Job& job) {
    try {
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath);
        using ET = schema::EditTextDataRow;
        const schema::Columns<ET> cols{ET::JobId};
        dao::Recordset rs =
            db.OpenRecordset(cols.selectFrom() + schema::whereEq<ET>({ET::JobId}), dao::dbOpenSnapshot, job.jobId);
        const bool found = !rs.IsEOF();
        rs.Close();
        db.Close();
        return found;
    } catch (const std::exception&) {
        return false;
    }
}

Outcome Fc_SuijyunSetCmbJIgyo(dao::Database& db, const Job& job, const std::string& table, const std::string& kind,
                              std::vector<std::string>& items) {
    try {
        // The table name comes from a fixed list.
        const std::string t = table == TblKansokuSeikaData ? TblKansokuSeikaData : TblEditTextData;
        dao::Recordset rs = db.OpenRecordset(
            " SELECT DISTINCT 事業番号 FROM " + t + " WHERE JobId = ? AND DataKubun = ? ORDER BY 事業番号",
            dao::dbOpenSnapshot, job.jobId, kind);
        while (!rs.IsEOF()) {
            items.push_back(asText(rs.Fields(0).Value()));
            rs.MoveNext();
        }
        rs.Close();
        return true;
    } catch (const std::exception& e) {
        return fail(e, "Fc_SuijyunSetCmbJIgyo");
    }
}

namespace {

// What was saved for a benchmark of a route: place names, display number, height.
struct Stored {
    std::string zu, ken, si, tyou, shown, height;
    // Where the height comes from, as the save recorded it (標高区分; "" for a row saved before
    // the record was kept).
    std::string source;
    // The heights saved on the later rows of the benchmark in the route, by SaveOrder, their
    // records, and the point rows of it the loader has written so far (see StoredResults).
    std::vector<std::string> later, laterSources;
    std::size_t met = 0;
    // The height saved on the benchmark's k-th row (from 0) in the route, and its record; none
    // past the last.
    const std::string& heightAt(std::size_t k) const {
        static const std::string none;
        return k == 0 ? height : k - 1 < later.size() ? later[k - 1] : none;
    }
    const std::string& sourceAt(std::size_t k) const {
        static const std::string none;
        return k == 0 ? source : k - 1 < laterSources.size() ? laterSources[k - 1] : none;
    }
};

// The first saved row (by SaveOrder) of each benchmark and route of the project and data
// kind, read at once instead of one look-up per record. Text keys compare without regard
// to case, as the database does. nullDateOnly keeps a second set: the first row whose
// observation date is Null. The first set keeps the saved 標高 of the later rows as well: a
// benchmark met again in its route (a pair's common benchmark, a long pair's benchmark reached
// twice) takes the height saved on its own row, not the first row's, which would put a height on
// a row that had none (stale once the first row's height is edited).
struct StoredResults {
    std::unordered_map<std::string, Stored> any;
    std::unordered_map<std::string, Stored> nullDate;

    static std::string key(const std::string& bench, const std::string& route) { return fold(bench) + '\x1f' + fold(route); }

    // The rows of every saved record for the reading of carried heights (savedCarries), by
    // SaveOrder: each record's route number, as stored, and its walk row; and their positions in
    // route and SaveOrder order.
    struct SavedRow {
        std::string route;
        routewalk::Row row;
    };
    std::vector<SavedRow> saved;
    std::vector<std::size_t> routeOrder;
    // A row holds a height with no record of where it comes from (saved before the record was
    // kept): the carried heights are then worked out from the heights (savedCarries).
    bool unrecorded = false;

    void read(dao::Database& db, const Job& job, const std::string& jigyo, const std::string& kind) {
        using K = schema::KansokuSeikaDataRow;
        static const schema::Columns<K> cols{K::標石番号, K::路線番号, K::観測年月日, K::図,  K::都道府県,
                                             K::郡市,     K::町村,     K::標石番号Dum, K::標高, K::中数,
                                             K::距離,     K::RosenEndDataFlg, K::標高区分};
        // One read of the records serves both: by SaveOrder here, by route and SaveOrder (a
        // stable sort on the route number as the database compares texts) for the walk.
        dao::Recordset rs = db.OpenRecordset(
            cols.selectFrom() + " WHERE DataKubun = ? AND 事業番号 = ? AND JobId = ? ORDER BY SaveOrder",
            dao::dbOpenSnapshot, kind, jigyo, job.jobId);
        // (The texts as stored, without a value made for each field: "" for Null, which is
        // asked for only where the text is "".)
        std::array<std::string, 13> scratch;
        const auto text = [&](int i) { return rs.TextView(i, scratch[static_cast<std::size_t>(i)]); };
        const auto isNull = [&](int i) { return text(i).empty() && rs.Fields(i).Value().isNull(); };
        while (!rs.IsEOF()) {
            if (!isNull(0) && !isNull(1)) {
                Stored s{std::string(text(3)), std::string(text(4)), std::string(text(5)), std::string(text(6)),
                         trim(text(7)), trim(text(8)), trim(text(12))};
                const std::string k = key(std::string(text(0)), std::string(text(1)));
                if (isNull(2)) nullDate.emplace(k, s);
                const auto [at, added] = any.try_emplace(k, std::move(s));
                if (!added) {
                    at->second.later.push_back(std::move(s.height));
                    at->second.laterSources.push_back(std::move(s.source));
                }
            }
            if (trim(text(12)).empty() && !trim(text(8)).empty()) unrecorded = true;
            // A route end's interval leads into another route. (The row trims its texts itself.)
            const bool routeEnd = trim(text(11)) == "-1";
            saved.push_back({std::string(text(1)),
                             routewalk::Row::stored({}, text(0), routeEnd ? std::string_view() : text(2), text(9),
                                                    text(10), text(8))});
            rs.MoveNext();
        }
        rs.Close();
        // Records of one route keep their SaveOrder order.
        routeOrder.resize(saved.size());
        for (std::size_t i = 0; i < saved.size(); ++i) routeOrder[i] = i;
        std::stable_sort(routeOrder.begin(), routeOrder.end(),
                         [this](std::size_t a, std::size_t b) { return saved[a].route < saved[b].route; });
    }
};

// What results saved before the save recorded where each height comes from (標高区分 Null) tell of
// the heights the computation carried, worked out from the heights themselves:
// the routes whose saved start height it carried, and the routes whose last row holds a height it
// carried there from the next route's start. Keys: the route number of the route's first (last)
// row, folded (two round trips: a group of route numbers is one route, and a group may come
// back after another's numbers).
//
// Each saved start height is held against where the saved walk (every saved height holding) puts
// it from what the computation carries it from:
// - a start on an earlier route's benchmark: that route's height there;
// - a junction's start: where the route before ends. Where the route before's last row holds the
//   same height as the start, the results cannot tell on which of the two rows the office typed
//   it (the computation saves the same rows either way), unless the route before levels to it
//   without a chain of junctions counted back from it (then the end's is the typed one, the
//   start carried from it). Otherwise the start is read as the typed one and the end as carried
//   from it, which keeps every height; the loader marks the end `undecided`, so that a height the
//   office types on the end afterwards makes the start the carried one. (Two equal heights the
//   office typed on both rows read back as one, typed on the start; and a start heading a chain
//   of junctions to it, cleared afterwards, is then counted back from it, as from any typed
//   junction start, where a height typed on the end alone would not be counted back from.)
// - a start nothing else gives (no junction, no earlier route with its benchmark): heading a chain
//   of junctions to a start read as typed, with no height at a route end on the way, where the
//   chain back from that start puts it (the route before the typed start levels to it); else
//   where a later route puts its benchmark.
// Anything else saved on a start is a height the office typed, and holds. (A start the office typed
// at exactly the height the computation would carry there reads back as carried: the results
// cannot tell the two apart, and either reading keeps every height as it stands.)
struct SavedCarries {
    std::unordered_set<std::string> starts, ends;
};

SavedCarries savedCarries(StoredResults& stored, const std::string& kind, int tokyu) {
    const bool kind1 = kind == "1";
    std::vector<routewalk::Row> rows;
    std::vector<std::string> numbers;  // each row's route number, folded
    rows.reserve(stored.saved.size());
    numbers.reserve(stored.saved.size());
    for (const std::size_t i : stored.routeOrder) {
        StoredResults::SavedRow& r = stored.saved[i];
        numbers.push_back(fold(r.route));
        r.row.route = fold(kind1 ? vb::Mid(r.route, 3, 4) : r.route);
        // (A later route number of the group opening here: a height saved on it is a start's.)
        r.row.joint = kind1 && !rows.empty() && rows.back().route == r.row.route && numbers[numbers.size() - 2] != numbers.back();
        rows.push_back(std::move(r.row));
    }
    SavedCarries out;
    if (rows.empty()) return out;
    routewalk::Options opt;
    opt.grade = tokyu;  // pairs' means at the grade's unit, as the computation formed them
    opt.zeroStart = true;
    // A start on an earlier route's benchmark saved where that route puts it goes on from there
    // (startFrom); one saved elsewhere was typed and holds, and so do the routes after it.
    opt.carriedStarts = true;
    const routewalk::Walk walk(rows, opt);
    const std::vector<routewalk::Route>& routes = walk.routes();
    // Whether an earlier route holds a route's first benchmark (a backward benchmark: or its
    // forward twin): such a start is never one that nothing gives.
    std::vector<bool> onEarlier(routes.size(), false);
    {
        std::unordered_set<std::string_view> seen;
        seen.reserve(rows.size());
        std::size_t upTo = 0;
        for (std::size_t k = 1; k < routes.size(); ++k) {
            for (; upTo < routes[k].first; ++upTo) seen.insert(rows[upTo].bench);
            const std::string& b = rows[routes[k].first].bench;
            onEarlier[k] = seen.count(b) > 0 ||
                           (!b.empty() && b.back() == 'B' && seen.count(b.substr(0, b.size() - 1) + "F") > 0);
        }
    }
    const auto same = [](double a, double b) { return std::llround(a * 10000) == std::llround(b * 10000); };
    // A height saved on a row (0 is the loader's stand-in for a blank start).
    const auto given = [&](std::size_t r) { return rows[r].own && *rows[r].own != 0; };
    // Junction starts read as typed where the route before's last row holds their height, and
    // the heads of chains of junctions counted back from such a start.
    std::vector<bool> typedStart(routes.size(), false), chainHead(routes.size(), false);
    for (std::size_t k = 1; k < routes.size(); ++k) {
        const std::size_t end = routes[k - 1].last, start = routes[k].first;
        if (!routes[k].junction || !given(end) || !given(start) || !same(*rows[end].own, *rows[start].own)) continue;
        const std::optional<double>& reached = walk[end].reached;
        // (The route before levels to the height: typed on the end, unless a chain was counted back
        // from the start: its head nothing else gives, its links with no height at their ends.)
        std::size_t head = k - 1;
        while (head > 0 && routes[head].junction && !given(routes[head - 1].last)) --head;
        const bool chain = !routes[head].junction && !onEarlier[head] && given(routes[head].first);
        if (reached && same(*reached, *rows[start].own) && !chain) continue;
        typedStart[k] = true;
        out.ends.insert(numbers[end]);
        if (reached && same(*reached, *rows[start].own)) chainHead[head] = true;
    }
    for (std::size_t k = 0; k < walk.routes().size(); ++k) {
        const routewalk::Route& r = walk.routes()[k];
        const std::optional<double> own = rows[r.first].own;
        if (r.startFrom && own && r.start && same(*own, *r.start)) out.starts.insert(numbers[r.first]);
        // A junction's start saved at the height the route before ends with (a typed height the
        // route before does not reach is the office's).
        if (r.junction && k > 0 && own && *own != 0 && !typedStart[k] && walk.routes()[k - 1].closedEnd &&
            same(*own, *walk.routes()[k - 1].closedEnd))
            out.starts.insert(numbers[r.first]);
        if (onEarlier[k] || r.junction || !own || *own == 0) continue;
        if (chainHead[k]) {
            out.starts.insert(numbers[r.first]);
            continue;
        }
        // A start nothing before gives, carried from where a later route puts its benchmark.
        for (std::size_t k = r.last + 1; k < rows.size(); ++k) {
            const routewalk::Point& q = walk[k];
            if (rows[k].bench != rows[r.first].bench || walk.routes()[q.route].startUnknown) continue;
            // (The benchmark's last row in that route.)
            for (std::size_t j = k + 1; j <= walk.routes()[q.route].last; ++j)
                if (rows[j].bench == rows[r.first].bench) k = j;
            const routewalk::Point& at = walk[k];
            const std::optional<double> h = at.routeEnd ? walk.routes()[at.route].end : at.height;
            if (h && same(*own, *h)) out.starts.insert(numbers[r.first]);
            break;
        }
    }
    return out;
}

// The display numbers of HyousekiNo (first row of each number, of any job, numbers
// compared without regard to case, as the single look-up reads them).
struct ShownNumbers {
    std::unordered_map<std::string, vb::Variant> byNo;
    bool read(dao::Database& db, Messages& notes) {
        try {
            using H = schema::HyousekiNoRow;
            static const schema::Columns<H> cols{H::標石番号, H::標石番号Dum};
            dao::Recordset rs = db.OpenRecordset(cols.selectFrom(), dao::dbOpenSnapshot);
            while (!rs.IsEOF()) {
                const vb::Variant no = rs.Fields(0).Value();
                if (!no.isNull()) byNo.emplace(fold(vb::CStr(no)), rs.Fields(1).Value());
                rs.MoveNext();
            }
            rs.Close();
            return true;
        } catch (const std::exception& e) {
            notes.push_back({vb::errorDescription(e), "FcHyousekiNoLook", Icon::Critical});
            return false;
        }
    }
    std::string shown(const std::string& no) const {
        auto it = byNo.find(fold(no));
        if (it == byNo.end() || it->second.isNull()) return no;
        return vb::CStr(it->second);
    }
};

// The height-difference records of a project and data kind with their rods' expansion
// constants, read by position in the order of Field.
namespace mainRead {
using ET = schema::EditTextDataRow;
using Rod = schema::ComShiyouHyoushakuMeiMstRow;
enum Field : int {
    Route, Date, Bench, Dist, Setups, Run1, Run2, Temp, NewOld, Observer, Instrument, RodCode, Coef, Constant
};
const schema::Columns<ET> records{ET::路線番号, ET::観測日, ET::水準点, ET::距離, ET::往復点数, ET::比高Ⅰ,
                                  ET::比高Ⅱ, ET::温度, ET::新旧区分, ET::観測者, ET::使用測器, ET::使用標尺};
const schema::Columns<Rod> rods{Rod::膨張係数, Rod::膨張定数};
static_assert(Coef == 12, "the rod columns follow the twelve record columns");

std::string query() {
    const auto a = [](ET::Col c) { return schema::nameAs<ET>("A", c); };
    const auto b = [](Rod::Col c) { return schema::nameAs<Rod>("B", c); };
    return "SELECT " + records.listAs("A") + "," + rods.listAs("B") + " FROM " + std::string(ET::table) +
           " AS A LEFT JOIN " + std::string(Rod::table) + " AS B ON " + a(ET::使用標尺) + " = " +
           b(Rod::使用標尺名_分類番号) + " AND " + a(ET::JobId) + " = " + b(Rod::JobId) + " WHERE " +
           a(ET::DataKubun) + " = ? AND " + a(ET::事業番号) + " = ? AND " + a(ET::JobId) + " = ? ORDER BY " +
           a(ET::路線番号) + "," + a(ET::RECNO);
}
}  // namespace mainRead

// "yyyy/mm/dd" from a stored date: its first four characters, the two from the sixth on,
// and its last two.
std::string gridDate(const std::string& d) {
    if (d.empty()) return d;
    return vb::Left(d, 4) + "/" + vb::Mid(d, 6, 2) + "/" + vb::Right(d, 2);
}

// One height-difference record with its rod data.
struct Record {
    std::string route, bench, coef, constant, observer, instrument, rod, date, dist, run1, run2, temp, setups;
};

Record readRecord(const dao::Recordset& rs, const LevelContext& ctx, bool kind1) {
    Record r;
    using namespace mainRead;
    // The texts as stored, without a value made for each field ("" for Null; Null is asked for
    // only where the text is "").
    std::array<std::string, Constant + 1> scratch;
    const auto text = [&](Field f) { return rs.TextView(f, scratch[static_cast<std::size_t>(f)]); };
    const auto isNull = [&](Field f) { return text(f).empty() && rs.Fields(f).Value().isNull(); };
    const auto orZero = [&](Field f) {
        std::string t = trim(text(f));
        return t.empty() ? std::string("0") : t;
    };
    if (isNull(Route) || isNull(Bench)) vb::raise(94);  // a record without route or benchmark
    r.route = std::string(text(Route));
    r.bench = std::string(text(Bench));
    r.coef = orZero(Coef);
    r.constant = orZero(Constant);
    r.observer = trim(text(Observer));
    r.instrument = trim(text(Instrument));
    r.rod = trim(text(RodCode));
    r.date = gridDate(trim(text(Date)));
    r.dist = orZero(Dist);
    const double h1 = vb::CDbl(vb::Variant(orZero(Run1)));
    const double h2 = vb::CDbl(vb::Variant(orZero(Run2)));
    const bool oneWay = !kind1 && ctx.kind == "3";
    r.run1 = oneWay && h1 == 0 ? std::string() : fmt(h1, ctx.formats.run);
    r.run2 = oneWay && h2 == 0 ? std::string() : fmt(h2, ctx.formats.run);
    if (kind1) {
        r.temp = fmt(vb::CDbl(vb::Variant(orZero(Temp))), ctx.formats.temperature);
    } else if (ctx.needsTemperature()) {
        // A blank temperature stays blank: the computation reports it rather than
        // correcting the rods for 0 °C.
        const std::string t = trim(text(Temp));
        r.temp = t.empty() ? t : fmt(vb::CDbl(vb::Variant(t)), ctx.formats.temperature);
    }
    r.setups = trim(text(Setups));
    return r;
}

void writePoint(LevelGrid& g, int n, const Record& r, const Stored* s, const std::string& shown,
                const std::string& flag, const std::string& savedHeight) {
    g.set(n, lcRosen, r.route);
    g.set(n, lcZu, s ? s->zu : std::string());
    g.set(n, lcKen, s ? s->ken : std::string());
    g.set(n, lcSi, s ? s->si : std::string());
    g.set(n, lcTyou, s ? s->tyou : std::string());
    g.set(n, lcBench, r.bench);
    g.set(n, lcBenchShown, s ? s->shown : shown);
    g.set(n, lcTemp, r.temp);
    if (flag == "True" && blank(savedHeight)) g.set(n, lcHeight, "0");
    else g.set(n, lcHeight, savedHeight);
    g.set(n, lcInstrument, r.instrument);
    g.set(n, lcRod, r.rod);
    g.set(n, lcObserver, r.observer);
}

// The notes of the read (a failed display-number look-up) come first in the outcome.
Outcome load(dao::Database& db, const Job& job, const std::string& jigyo, LevelContext& ctx, LevelGrid& grid,
             bool kind1) {
    const char* title = kind1 ? "FcSuijyun4AvrgFix" : "FcSuijyuntenOpen";
    Outcome out;
    try {
        const std::string project = text::trim(jigyo);
        if (!kind1) {
            projectGrade(db, job, project, ctx.tokyu, ctx.useTemperature);
            ctx.formats = levelFormatsFor(ctx.tokyu);
        }
        grid.groupedRoutes = kind1;
        StoredResults stored;
        stored.read(db, job, project, ctx.kind);
        // Where the save recorded where each height comes from, the loader takes that record; the
        // heights of results saved before the record was kept are read as before.
        const SavedCarries carried = stored.unrecorded ? savedCarries(stored, ctx.kind, ctx.tokyu) : SavedCarries{};
        // The point rows whose height has a record (a record says carried or not, and settles it).
        std::vector<bool> recorded;
        std::string prevKey;
        ShownNumbers numbers;
        numbers.read(db, out.notices);

        dao::Recordset rs = db.OpenRecordset(mainRead::query(), dao::dbOpenSnapshot, ctx.kind, project, job.jobId);
        // Each record gives a point row and at most one interval row: room for them all
        // at once, so that the grid does not move its rows as it grows.
        if (!rs.IsEOF()) {
            rs.MoveLast();
            grid.reserve(2 * static_cast<int>(rs.RecordCount()) + 2);
            rs.MoveFirst();
        }
        int n = 0;
        bool first = true;
        std::string prevRoute;
        while (!rs.IsEOF()) {
            const Record r = readRecord(rs, ctx, kind1);
            const std::string flag = first || r.route != prevRoute ? "True" : "";
            first = false;
            prevRoute = r.route;

            Stored* s = nullptr;
            const std::string key = StoredResults::key(r.bench, r.route);
            if (kind1 && r.bench.empty() && !r.date.empty()) {
                s = nullptr;
            } else {
                auto& set = kind1 && r.date.empty() ? stored.nullDate : stored.any;
                auto it = set.find(key);
                if (it != set.end()) s = &it->second;
            }
            const std::string shown = s ? std::string() : numbers.shown(r.bench);

            // Two records of one benchmark in a row share its rows; a route's (route key's)
            // first record never overwrites the previous route's last benchmark (the junction).
            const bool shared = kind1 && n > 1 && grid.cell(n - 1, lcBench) == r.bench &&
                                vb::Mid(grid.cell(n - 1, lcRosen), 3, 4) == vb::Mid(r.route, 3, 4);
            // The height saved on this point row's own place in the route (each point row is saved
            // at its place, in order; a record sharing the row before keeps its height).
            static const std::string noHeight;
            const std::string* height = &noHeight;
            const std::string* source = &noHeight;
            if (s) {
                Stored& rows = kind1 && r.date.empty() ? stored.any.at(key) : *s;
                const std::size_t k = shared && rows.met > 0 ? rows.met - 1 : rows.met++;
                height = &rows.heightAt(k);
                source = &rows.sourceAt(k);
            }
            if (shared) n -= 1;
            else n += 1;
            grid.moveRow(n);
            grid.set(n, lcFlag, flag);
            if (!kind1 && !flag.empty() && n > 1) grid.set(n - 2, lcFlag, flag);
            writePoint(grid, n, r, s, shown, flag, *height);
            // A saved height the computation carried stays a carried one: as the save recorded it,
            // else (results saved before the record was kept) a start read as carried.
            const std::string routeKey = fold(kind1 ? vb::Mid(r.route, 3, 4) : r.route);
            LevelRow& point = grid.rows[static_cast<std::size_t>(n)];
            if (recorded.size() <= static_cast<std::size_t>(n)) recorded.resize(static_cast<std::size_t>(n) + 1, false);
            recorded[static_cast<std::size_t>(n)] = !source->empty();
            if (!source->empty()) {
                point.carried = *source == schema::kHeightCarried && !blank(*height);
                point.undecided = false;
            } else if (routeKey != prevKey && carried.starts.count(fold(r.route))) {
                point.carried = true;
            }
            prevKey = routeKey;
            if (kind1) {
                grid.set(n, lcExpansion, r.coef);
                n += 1;
                grid.moveRow(n);
                grid.set(n, lcDate, r.date);
                if (!r.date.empty()) {
                    grid.set(n, lcDist, r.dist);
                    grid.set(n, lcRun1, r.run1);
                    grid.set(n, lcRun2, r.run2);
                    grid.set(n, lcSetups, r.setups);
                }
                grid.set(n, lcExpansion, r.constant);
            } else if (!r.date.empty()) {
                grid.set(n, lcDist, "");
                grid.set(n, lcExpansion, r.coef);
                n += 1;
                grid.moveRow(n);
                grid.set(n, lcDate, r.date);
                grid.set(n, lcDist, r.dist);
                grid.set(n, lcRun1, r.run1);
                grid.set(n, lcRun2, r.run2);
                grid.set(n, lcTemp, "");
                grid.set(n, lcHeight, "");
                grid.set(n, lcSetups, r.setups);
                grid.set(n, lcExpansion, r.constant);
            } else {
                n += 1;
                grid.moveRow(n);
                grid.set(n, lcSetups, r.setups);
            }
            rs.MoveNext();
        }
        rs.Close();
        if (!kind1 && n > 1) grid.set(n - 1, lcFlag, "True");
        // A route's last row holding the height saved on the next route's start, read as carried
        // from that start (which of the two the office typed the results cannot tell).
        if (!carried.ends.empty()) {
            int last = 0;
            std::string lastKey;
            for (int i = 1; i < grid.Rows(); i += 2) {
                if (grid.cell(i, lcBench).empty()) continue;
                const std::string key = fold(kind1 ? vb::Mid(grid.cell(i, lcRosen), 3, 4) : std::string(grid.cell(i, lcRosen)));
                const bool lastRecorded = static_cast<std::size_t>(last) < recorded.size() && recorded[static_cast<std::size_t>(last)];
                if (last > 0 && !lastRecorded && key != lastKey &&
                    carried.ends.count(fold(std::string(grid.cell(last, lcRosen)))) &&
                    grid.cell(last, lcBench) == grid.cell(i, lcBench)) {
                    grid.rows[static_cast<std::size_t>(last)].carried = true;
                    grid.rows[static_cast<std::size_t>(last)].undecided = true;
                }
                last = i;
                lastKey = key;
            }
        }
        return out;
    } catch (const std::exception& e) {
        return out.add(fail(e, title));
    }
}

}  // namespace

Outcome FcSuijyuntenOpen(dao::Database& db, const Job& job, const std::string& jigyo, LevelContext& ctx,
                         LevelGrid& grid) {
    return load(db, job, jigyo, ctx, grid, false);
}

Outcome FcSuijyun4AvrgFix(dao::Database& db, const Job& job, const std::string& jigyo, LevelContext& ctx,
                          LevelGrid& grid) {
    return load(db, job, jigyo, ctx, grid, true);
}

void FcSeiSetLstHyouseki(const LevelGrid& grid, std::vector<std::string>& names, std::vector<std::string>& routes) {
    names.clear();
    routes.clear();
    for (int r = 1; r < grid.Rows(); ++r) {
        if (grid.cell(r, lcBench).empty()) continue;
        names.emplace_back(grid.cell(r, lcBench));
        routes.emplace_back(grid.cell(r, lcRosen));
    }
}

int levelKeyLimit(const LevelGrid& grid, int row, int col, const std::string& kind) {
    if (row < 1 || row >= grid.Rows()) return 0;
    const bool named = !blank(grid.cell(row, lcBench));
    switch (col) {
    case lcHeight:
        return !blank(grid.cell(row, lcFlag)) || (kind == "3" && !grid.cell(row, lcBench).empty()) ? 10 : 0;
    case lcKen: return named ? 10 : 0;
    case lcZu:
    case lcSi:
    case lcTyou:
    case lcBenchShown: return named ? 20 : 0;
    default: return 0;
    }
}

bool entryEditable(const LevelGrid& grid, int row, int page, const std::string& kind) {
    if (row < 1 || row >= grid.Rows() || blank(grid.cell(row, lcBench))) return false;
    if (page == 0 || page == 1) return true;
    return !blank(grid.cell(row, lcFlag)) || kind == "3";
}

namespace {

// A height the office typed on a point row: no longer carried. Where the row and the next
// route's start (or the route before's last row and this start) were opened again holding one
// height that either may have been typed on, the other row is the carried one from now on: the
// next route's start carries this end's height, or the route before ends on this start's.
void typedOn(LevelGrid& grid, int row) {
    LevelRow& here = grid.rows[static_cast<std::size_t>(row)];
    if (here.undecided && row + 2 < grid.Rows() && grid.cell(row + 2, lcBench) == grid.cell(row, lcBench) &&
        grid.cell(row + 2, lcRosen) != grid.cell(row, lcRosen))
        grid.rows[static_cast<std::size_t>(row + 2)].carried = true;
    here.carried = false;
    here.undecided = false;
    if (row - 2 >= 1 && grid.cell(row - 2, lcBench) == grid.cell(row, lcBench) &&
        grid.cell(row - 2, lcRosen) != grid.cell(row, lcRosen))
        grid.rows[static_cast<std::size_t>(row - 2)].undecided = false;
}

}  // namespace

Outcome FcSeiSetHeight(LevelGrid& grid, int row, const std::string& textIn, int tokyu, std::string& formatted) {
    switch (FcNumCheck(textIn)) {
    case 1:
        return Outcome::failed(Message{"0～9 . - 以外は入力できません", "", Icon::None});
    case 2:
        return Outcome::failed(Message{"-は先頭に入力してください", "", Icon::None});
    default: break;
    }
    formatted = textIn.empty() ? std::string() : vb::Format(vb::Variant(textIn), tokyu == 1 ? "#0.0000" : "#0.000");
    if (row < 1 || row >= grid.Rows()) return true;
    grid.set(row, lcHeight, formatted);
    typedOn(grid, row);  // the office's own height from now on
    const std::string name(grid.cell(row, lcBench));
    if (!name.empty() && vb::Right(name, 1) == "F") {
        const std::string base = vb::Left(name, vb::Len(name) - 1);
        for (int r = row + 1; r < grid.Rows(); ++r) {
            const std::string_view other = grid.cell(r, lcBench);
            if (!other.empty() && vb::Right(other, 1) == "B" && vb::Left(other, vb::Len(other) - 1) == base) {
                grid.set(r, lcHeight, formatted);
                typedOn(grid, r);
                break;
            }
        }
    }
    // The routes going on from it show their starts from the height typed, not from the one
    // before, until the save carries them again.
    carryStartsAgain(grid, tokyu);
    return true;
}

void heightTypedOn(LevelGrid& grid, int row) {
    if (row >= 1 && row < grid.Rows()) typedOn(grid, row);
}

std::string shortNumberText(std::string_view cell) {
    // Str's text of the number without its leading blank: no zero before the point.
    std::string s = vb::numberToText(val(cell));
    if (s.rfind("0.", 0) == 0) s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
    return s;
}

std::string signOf(std::string_view cell) { return val(cell) < 0 ? "-" : " "; }

std::string cutSjisBytes(std::string_view s, std::size_t n) {
    // ASCII takes one byte a character, and stays as it is.
    if (s.size() <= n && std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(s);
    if (vb::sjisLength(s) <= n) return std::string(s);
    std::string out;
    std::size_t bytes = 0;
    for (long i = 1; i <= vb::Len(s); ++i) {
        const std::string ch = vb::Mid(s, i, 1);
        const std::size_t w = vb::sjisLength(ch);
        if (bytes + w > n) break;
        out += ch;
        bytes += w;
    }
    return out;
}

}  // namespace fieldbook
