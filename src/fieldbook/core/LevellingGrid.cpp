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

// One saved row of a benchmark in its route: its height, where the save recorded the height comes
// from (標高区分; "" for a row saved before the record was kept), the interval's mean difference
// (中数) and whether the row ended its route (where 中数 holds the route's end height instead).
struct SavedRow {
    std::string height, source, mean;
    bool routeEnd = false;
};

// What was saved for a benchmark of a route: place names, display number, and its rows.
struct Stored {
    std::string zu, ken, si, tyou, shown;
    // The benchmark's saved rows in the route, by SaveOrder, and the point rows of it the loader
    // has written so far (see StoredResults).
    std::vector<SavedRow> rows;
    std::size_t met = 0;
    // The benchmark's k-th row (from 0) in the route; none past the last.
    const SavedRow& at(std::size_t k) const {
        static const SavedRow none;
        return k < rows.size() ? rows[k] : none;
    }
};

// The first saved row (by SaveOrder) of each benchmark and route of the project and data
// kind, read at once instead of one look-up per record. Text keys compare without regard
// to case, as the database does. nullDateOnly keeps a second set: the first row whose
// observation date is Null. The first set keeps the later rows as well: a benchmark met again
// in its route (a pair's common benchmark, a long pair's benchmark reached twice) takes the
// height saved on its own row, not the first row's, which would put a height on a row that had
// none (stale once the first row's height is edited).
struct StoredResults {
    std::unordered_map<std::string, Stored> any;
    std::unordered_map<std::string, Stored> nullDate;

    static std::string key(const std::string& bench, const std::string& route) { return fold(bench) + '\x1f' + fold(route); }

    // A row holds a height with no record of where it comes from (saved before the record was
    // kept): which heights the computation carried is then read from the heights (settleUnrecorded).
    bool unrecorded = false;

    void read(dao::Database& db, const Job& job, const std::string& jigyo, const std::string& kind) {
        using K = schema::KansokuSeikaDataRow;
        static const schema::Columns<K> cols{K::標石番号, K::路線番号, K::観測年月日, K::図,  K::都道府県,
                                             K::郡市,     K::町村,     K::標石番号Dum, K::標高, K::中数,
                                             K::距離,     K::RosenEndDataFlg, K::標高区分};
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
                SavedRow row{trim(text(8)), trim(text(12)), trim(text(9)), trim(text(11)) == "-1"};
                const std::string k = key(std::string(text(0)), std::string(text(1)));
                if (isNull(2)) {
                    const auto [at, added] = nullDate.try_emplace(k);
                    if (added) {
                        at->second = Stored{std::string(text(3)), std::string(text(4)), std::string(text(5)),
                                            std::string(text(6)), trim(text(7)), {}, 0};
                        at->second.rows.push_back(row);
                    }
                }
                const auto [at, added] = any.try_emplace(k);
                if (added)
                    at->second = Stored{std::string(text(3)), std::string(text(4)), std::string(text(5)),
                                        std::string(text(6)), trim(text(7)), {}, 0};
                at->second.rows.push_back(std::move(row));
            }
            if (trim(text(12)).empty() && !trim(text(8)).empty()) unrecorded = true;
            rs.MoveNext();
        }
        rs.Close();
    }
};

// Results saved before the save recorded where each height comes from (標高区分 Null): the saved
// heights alone tell the heights the office gave from the ones the computation carried only
// where one reading keeps them all. The reading is therefore proven on the saved results
// themselves: the grid as loaded, with each interval's saved mean difference in place of the one
// the computation forms (the same text, where the records did not change since), goes through
// the computation's carry and the save's; a reading stands when every saved height comes back
// as it was and nothing is refused.
namespace unrecorded {

// A saved height as a number at the tenth of a millimetre; blank and the loader's 0 for a blank
// start are none (0); a text that is no number is itself.
struct HeightKey {
    long long units = 0;
    std::string text;
    bool operator==(const HeightKey&) const = default;
};
HeightKey heightKey(std::string_view cell) {
    double d = 0;
    if (blank(cell)) return {};
    if (plainDecimal(cell, d)) return {std::llround(d * 10000), {}};
    return {0, trim(cell)};
}

// What the computation and the save make of a reading: the point rows whose saved height moves,
// the route ends whose saved end height (中数) moves, and the benchmarks the save would refuse.
// A route end whose saved end height (中数) the computation moves: its point row, and the end
// height as saved and as computed (compared by the row alone).
struct MovedEnd {
    int row = 0;
    std::string before, after;
    bool operator==(const MovedEnd& o) const { return row == o.row; }
};
struct Trial {
    std::vector<int> moved;
    std::vector<MovedEnd> movedEnds;
    int refused = 0;
    LevelGrid after;
    std::size_t score() const { return moved.size() + movedEnds.size() + static_cast<std::size_t>(refused); }
    // Better: fewer mismatches; as good: the same mismatches.
    bool better(const Trial& o) const { return score() < o.score(); }
    bool same(const Trial& o) const { return moved == o.moved && movedEnds == o.movedEnds && refused == o.refused; }
};

Trial tried(const LevelGrid& grid, const std::vector<const SavedRow*>& saved, const LevelContext& ctx, bool kind1,
            bool alike);

// (A grid the computation stops on, a height that is no number among them, is no reading.)
// `alike`: the routes part alike by value and by text, and the computation's carry is the save's.
Trial trial(const LevelGrid& grid, const std::vector<const SavedRow*>& saved, const LevelContext& ctx, bool kind1,
            bool alike) {
    try {
        return tried(grid, saved, ctx, kind1, alike);
    } catch (const std::exception&) {
        Trial t;
        t.refused = grid.Rows();
        return t;
    }
}

Trial tried(const LevelGrid& grid, const std::vector<const SavedRow*>& saved, const LevelContext& ctx, bool kind1,
            bool alike) {
    Trial t;
    t.after = grid;
    LevelGrid& g = t.after;
    const int R = g.Rows();
    for (int i = 1; i + 1 < R; i += 2) {
        const SavedRow* row = saved[static_cast<std::size_t>(i)];
        if (row && !g.cell(i, lcBench).empty()) g.set(i + 1, lcHeight, row->routeEnd ? std::string() : row->mean);
    }
    // The computation's carry (routes by value), then the save's (as texts; two round trips by group).
    const RouteCompare saveCompare = kind1 ? RouteCompare::Kind1 : RouteCompare::Text;
    bool carried = true;
    // (Carried again on the same routes, the save's carry gives what the computation's gave.)
    if (!kind1 && !alike) carried = static_cast<bool>(Sub_HyokoCopy(g, ctx, RouteCompare::Value));
    carried = carried && static_cast<bool>(Sub_HyokoCopy(g, ctx, saveCompare));
    if (!carried) {
        t.refused = R;  // (no reading that fails to compute is taken)
        return t;
    }
    for (int i = 1; i < R; i += 2)
        if (!g.cell(i, lcBench).empty() && !(heightKey(grid.cell(i, lcHeight)) == heightKey(g.cell(i, lcHeight))))
            t.moved.push_back(i);
    t.refused = givenHeightConflictCount(g);
    const LevelHeights h = levelHeights(g, saveCompare, ctx.tokyu);
    for (std::size_t k = 0; k < h.walk.routes().size(); ++k) t.refused += h.undetermined(k) ? 1 : 0;
    for (std::size_t j = 0; j < h.rows.size(); ++j) {
        const SavedRow* row = saved[static_cast<std::size_t>(h.rows[j])];
        if (!row || !row->routeEnd || !h.walk[j].routeEnd) continue;
        // (As the save writes it: in the heights format, two round trips with four decimals.)
        const std::optional<double> end = h.walk.routeOf(j).end;
        const std::string endText = end ? fmt(*end, kind1 ? std::string("###0.0000") : ctx.formats.height) : std::string();
        if (!(heightKey(row->mean) == heightKey(endText))) t.movedEnds.push_back({h.rows[j], row->mean, endText});
    }
    return t;
}

// A route key of a point row: the route number (two round trips: its characters 3 to 6).
std::string routeKeyOf(const LevelGrid& g, int row, bool kind1) {
    const std::string route(g.cell(row, lcRosen));
    return fold(kind1 ? vb::Mid(route, 3, 4) : route);
}

// The notice naming each point row whose saved height the trial moves, with both heights, then the
// route ends whose saved end height (中数) moves with them, and why.
std::optional<Message> changedHeights(const LevelGrid& grid, const Trial& t) {
    if (t.moved.empty()) return std::nullopt;
    const auto shown = [](std::string_view cell) { return blank(cell) ? std::string("（空白）") : trim(cell); };
    std::string list;
    std::size_t count = 0;
    auto named = [&](int i) {
        return "\r水準点 " + trim(grid.cell(i, lcBench)) + "：路線番号 " + trim(grid.cell(i, lcRosen)) + " ";
    };
    for (const int i : t.moved) {
        if (++count > 10) continue;
        list += named(i) + shown(grid.cell(i, lcHeight)) + " → " + shown(t.after.cell(i, lcHeight)) + "（" +
                std::to_string(i) + "行目）";
    }
    for (const MovedEnd& e : t.movedEnds) {
        if (++count > 10) continue;
        list += named(e.row) + "中数 " + shown(e.before) + " → " + shown(e.after) + "（" + std::to_string(e.row) + "行目）";
    }
    if (count > 10) list += "\r…";
    list += t.movedEnds.empty() ? "\r（路線の始点の標高を、ほかの路線が与える標高から求め直すためです。）"
                                : "\r（路線の始点の標高を、ほかの路線が与える標高から求め直すためです。"
                                  "路線の終点の中数は、始点とともに変わります。）";
    return Message{"保存されている標高が、この計算では変わる水準点があります。保存すると次の標高に置き換わります"
                   "（保存前に確かめてください）。" +
                       list,
                   "", Icon::Exclamation};
}

}  // namespace unrecorded

// Reads the saved heights of the point rows without a record: each as the office's, then, site by
// site from the last route back, as carried wherever that keeps the trial at least as good. At a
// junction whose end and start hold one height, the start is tried as the typed one first (the end
// carrying it), alone and together with the chain of junctions back from it (the first start it is
// counted back from, and the links on the way), then the end; a start read as typed that leaves
// fewer heights carried than the end read as typed does gives way to it. A junction whose end and
// start could each be the typed one leaves the end `undecided`. The benchmarks whose saved height
// the computation changes all the same (a route start a release before this one saved at 0 that is
// now counted from the routes that give it) are named with both heights before the office saves.
std::optional<Message> settleUnrecorded(LevelGrid& grid, const std::vector<const SavedRow*>& saved,
                                        const std::vector<bool>& recorded, const LevelContext& ctx, bool kind1) {
    using namespace unrecorded;
    const int R = grid.Rows();
    const bool alike = !kind1 && routesAlikeByValueAndText(grid);
    const auto candidate = [&](int i) {
        if (recorded[static_cast<std::size_t>(i)] || grid.cell(i, lcBench).empty()) return false;
        const HeightKey h = heightKey(grid.cell(i, lcHeight));
        return h.units != 0;
    };
    // The routes: first and last point row of each, and whether it goes on from the route before.
    struct Span {
        int first = 0, last = 0;
        bool junction = false;
    };
    std::vector<Span> routes;
    for (int i = 1; i < R; i += 2) {
        if (grid.cell(i, lcBench).empty()) continue;
        if (routes.empty() || routeKeyOf(grid, routes.back().last, kind1) != routeKeyOf(grid, i, kind1)) {
            Span r{i, i, false};
            r.junction = !routes.empty() && grid.cell(routes.back().last, lcBench) == grid.cell(i, lcBench);
            routes.push_back(r);
        } else {
            routes.back().last = i;
        }
    }
    if (routes.empty()) return std::nullopt;
    // The rows of the chain of junctions back from route k's start: the starts of the routes before
    // it linked by junctions, back to the first that goes on from no route, and their ends there.
    const auto chainBack = [&](std::size_t k) {
        std::vector<int> rows;
        std::size_t m = k - 1;
        while (true) {
            if (candidate(routes[m].first)) rows.push_back(routes[m].first);
            if (!routes[m].junction || m == 0) break;
            if (candidate(routes[m - 1].last)) rows.push_back(routes[m - 1].last);
            --m;
        }
        return rows;
    };
    // The moves to try, last route first: each a set of rows read as carried together.
    struct Junction {
        int end = 0, start = 0;
        std::vector<int> chain;
    };
    std::vector<Junction> junctions;
    std::vector<std::vector<int>> moves;
    for (std::size_t k = routes.size(); k-- > 0;) {
        const int start = routes[k].first;
        if (k > 0 && routes[k].junction && candidate(routes[k - 1].last) && candidate(start)) {
            Junction j{routes[k - 1].last, start, chainBack(k)};
            std::erase(j.chain, j.end);
            moves.push_back({j.end});
            if (!j.chain.empty()) {
                std::vector<int> together = j.chain;
                together.push_back(j.end);
                moves.push_back(std::move(together));
            }
            moves.push_back({start});
            junctions.push_back(std::move(j));
        } else {
            // (A junction's end whose start holds no height: it was left out of its route's rows.)
            if (k > 0 && routes[k].junction && candidate(routes[k - 1].last)) moves.push_back({routes[k - 1].last});
            if (candidate(start)) moves.push_back({start});
        }
        // Then the rows inside the route (a height typed inside one-way data, a group's joint: the
        // route's start is tried first, as a junction's is before its end).
        for (int i = routes[k].last; i > routes[k].first; i -= 2)
            if (candidate(i) && !(k + 1 < routes.size() && routes[k + 1].junction && i == routes[k].last)) moves.push_back({i});
    }
    for (const std::vector<int>& move : moves)
        for (const int i : move) {
            grid.rows[static_cast<std::size_t>(i)].carried = false;
            grid.rows[static_cast<std::size_t>(i)].undecided = false;
        }
    Trial best = trial(grid, saved, ctx, kind1, alike);
    // Tries a move: kept when the trial is at least as good, else undone. Whether it was kept.
    const auto tryMove = [&](const std::vector<int>& move) {
        std::vector<int> flipped;
        for (const int i : move)
            if (!grid.rows[static_cast<std::size_t>(i)].carried) {
                grid.rows[static_cast<std::size_t>(i)].carried = true;
                flipped.push_back(i);
            }
        if (flipped.empty()) return false;
        Trial t = trial(grid, saved, ctx, kind1, alike);
        if (t.better(best) || t.same(best)) {
            best = std::move(t);
            return true;
        }
        for (const int i : flipped) grid.rows[static_cast<std::size_t>(i)].carried = false;
        return false;
    };
    // A move refused is tried once more where a move kept after it may have changed the trial.
    const auto tryAll = [&](const std::vector<std::size_t>& order) {
        std::size_t lastKept = 0;
        std::vector<std::size_t> refused;
        for (std::size_t at = 0; at < order.size(); ++at) {
            if (tryMove(moves[order[at]])) lastKept = at + 1;
            else refused.push_back(at);
        }
        for (const std::size_t at : refused)
            if (at < lastKept) tryMove(moves[order[at]]);
    };
    std::vector<std::size_t> order(moves.size());
    for (std::size_t m = 0; m < order.size(); ++m) order[m] = m;
    const std::vector<bool> unread = [&] {
        std::vector<bool> flags;
        for (const LevelRow& row : grid.rows) flags.push_back(row.carried);
        return flags;
    }();
    const Trial unreadTrial = best;
    tryAll(order);
    // A reading that still moves or refuses something may have kept, as good at its step, a move that
    // bars a better one later (a start read as carried that a chain back from a start read as typed
    // counts as it was saved, where reading that start as carried clears two heights given for one
    // benchmark): the moves are tried once more from the first route on, and the better reading kept.
    if (best.score() > 0 && moves.size() > 1) {
        std::vector<bool> forward;
        for (const LevelRow& row : grid.rows) forward.push_back(row.carried);
        Trial forwardTrial = best;
        for (std::size_t r = 0; r < unread.size(); ++r) grid.rows[r].carried = unread[r];
        best = unreadTrial;
        tryAll(std::vector<std::size_t>(order.rbegin(), order.rend()));
        if (!best.better(forwardTrial)) {
            for (std::size_t r = 0; r < forward.size(); ++r) grid.rows[r].carried = forward[r];
            best = std::move(forwardTrial);
        }
    }
    const auto carriedCount = [&] {
        std::size_t n = 0;
        for (const std::vector<int>& move : moves)
            for (const int i : move) n += grid.rows[static_cast<std::size_t>(i)].carried ? 1 : 0;
        return n;
    };
    // A start read as typed, the end carrying it, where the end read as typed lets more heights be
    // carried (the chain back from the start was no chain: its first start comes from elsewhere).
    for (const Junction& j : junctions) {
        LevelRow &end = grid.rows[static_cast<std::size_t>(j.end)], &start = grid.rows[static_cast<std::size_t>(j.start)];
        if (!end.carried || start.carried || j.chain.empty()) continue;
        std::vector<bool> flags;
        for (const LevelRow& row : grid.rows) flags.push_back(row.carried);
        const Trial kept = best;
        const std::size_t before = carriedCount();
        end.carried = false;
        start.carried = true;
        Trial t = trial(grid, saved, ctx, kind1, alike);
        bool better = false;
        if (t.better(best) || t.same(best)) {
            best = std::move(t);
            for (const int i : j.chain) tryMove({i});
            better = carriedCount() > before;
        }
        if (!better) {
            for (std::size_t r = 0; r < flags.size(); ++r) grid.rows[r].carried = flags[r];
            best = kept;
        }
    }
    // A route start saved without a height where a route now gives it one (a release before this
    // one started a route nothing before gives from 0 m, where the levelling now counts it from a
    // later route or back from a typed junction start): the starts of other routes read as typed
    // that hold where that release carried them from 0 m (at the route before's end, on an earlier
    // route's benchmark, along a chain of them) are that release's carries, not heights the office
    // typed (today's save never leaves such a start at 0 m). Read as typed, they would hold the
    // routes after at the heights counted from 0 m while the start moves, or count the start back
    // to exactly 0 m and keep it there. They are found by the start standing one unit of the
    // heights above 0 m: read as carried, each of them moves by that unit exactly. Read as
    // carried, the start is counted and named with the heights that move with it, where that is no
    // refusal more.
    const int decimals = std::max(0, vb::fixedDecimals(ctx.formats.height));
    const long long unit = decimals >= 4 ? 1 : decimals == 3 ? 10 : decimals == 2 ? 100 : 1000;
    const std::string unitText = fmt(static_cast<double>(unit) / 10000.0, ctx.formats.height);
    const auto whole = [&](const Trial& t) { return t.after.Rows() == R && t.refused < R; };
    for (std::size_t k = 0; k < routes.size(); ++k) {
        const int start = routes[k].first;
        if (recorded[static_cast<std::size_t>(start)] || !(heightKey(grid.cell(start, lcHeight)) == HeightKey{})) continue;
        LevelGrid probe = grid;
        probe.set(start, lcHeight, unitText);
        std::vector<int> typed;
        for (std::size_t m = 0; m < routes.size(); ++m) {
            const int s = routes[m].first;
            if (m == k || !candidate(s) || grid.rows[static_cast<std::size_t>(s)].carried) continue;
            probe.rows[static_cast<std::size_t>(s)].carried = true;
            typed.push_back(s);
        }
        if (typed.empty()) continue;
        const Trial p = trial(probe, saved, ctx, kind1, alike);
        if (!whole(p)) continue;
        std::vector<int> chain;
        for (const int s : typed) {
            const HeightKey was = heightKey(grid.cell(s, lcHeight)), now = heightKey(p.after.cell(s, lcHeight));
            if (was.text.empty() && now.text.empty() && now.units == was.units + unit) chain.push_back(s);
        }
        if (chain.empty()) continue;
        for (const int i : chain) grid.rows[static_cast<std::size_t>(i)].carried = true;
        Trial t = trial(grid, saved, ctx, kind1, alike);
        if (whole(t) && t.refused <= best.refused && !(heightKey(t.after.cell(start, lcHeight)) == HeightKey{})) {
            best = std::move(t);
            continue;
        }
        for (const int i : chain) grid.rows[static_cast<std::size_t>(i)].carried = false;
    }
    // A route start saved a few millimetres off 0 m (an earlier release's start that only a later
    // route gave, counted from 0 m round a loop): read as typed it would hold there. Where the
    // computation, reading it as carried, counts it from a route after it (a later route standing on
    // a known height, or a chain back from one) and nothing more is refused, it is that release's
    // carry: counted, and named with both heights.
    const long long nearZero = 100;  // 0.01 m
    const RouteCompare saveCompare = kind1 ? RouteCompare::Kind1 : RouteCompare::Text;
    for (std::size_t k = 0; k < routes.size(); ++k) {
        const int start = routes[k].first;
        LevelRow& row = grid.rows[static_cast<std::size_t>(start)];
        if (!candidate(start) || row.carried) continue;
        const HeightKey was = heightKey(grid.cell(start, lcHeight));
        if (!was.text.empty() || std::llabs(was.units) >= nearZero) continue;
        row.carried = true;
        Trial t = trial(grid, saved, ctx, kind1, alike);
        bool counted = false;
        if (whole(t)) {
            // (Where the computation took it from: a row after its route.)
            const LevelHeights h = levelHeights(t.after, saveCompare, ctx.tokyu);
            for (std::size_t j = 0; j < h.rows.size() && !counted; ++j) {
                if (h.rows[j] != start || !h.walk[j].routeStart) continue;
                const routewalk::Route& route = h.walk.routeOf(j);
                counted = route.startFrom && *route.startFrom > route.last;
            }
        }
        const HeightKey now = heightKey(t.after.cell(start, lcHeight));
        if (counted && t.refused <= best.refused && now.text.empty() && std::llabs(now.units) >= nearZero) {
            best = std::move(t);
            continue;
        }
        row.carried = false;
    }
    // A junction read as typed on its start, the end carrying it: where the end read as the typed
    // one keeps the trial as it is too, the results cannot tell the two apart, and a height the
    // office types on the end later makes the start the carried one.
    for (const Junction& j : junctions) {
        LevelRow &end = grid.rows[static_cast<std::size_t>(j.end)], &start = grid.rows[static_cast<std::size_t>(j.start)];
        if (!end.carried || start.carried) continue;
        end.carried = false;
        start.carried = true;
        const bool either = trial(grid, saved, ctx, kind1, alike).same(best);
        end.carried = true;
        start.carried = false;
        end.undecided = either;
    }
    return unrecorded::changedHeights(grid, best);
}

// Results whose every height has its record: the saved heights the computation changes all the
// same (a start recorded as carried that today's rule carries from elsewhere, a start saved
// without a height that a route now gives one), named with both heights before the office saves.
// Only a carried height or a route start without one can move (a given height holds), so results
// without either are not computed here.
std::optional<Message> recordedChanges(const LevelGrid& grid, const std::vector<const SavedRow*>& saved,
                                       const LevelContext& ctx, bool kind1) {
    using namespace unrecorded;
    bool mayMove = false;
    for (int i = 1; i < grid.Rows() && !mayMove; i += 2) {
        if (grid.cell(i, lcBench).empty()) continue;
        const bool start = i < 3 || grid.cell(i - 2, lcRosen) != grid.cell(i, lcRosen);
        mayMove = grid.rows[static_cast<std::size_t>(i)].carried || (start && heightKey(grid.cell(i, lcHeight)) == HeightKey{});
    }
    if (!mayMove) return std::nullopt;
    const bool alike = !kind1 && routesAlikeByValueAndText(grid);
    return changedHeights(grid, trial(grid, saved, ctx, kind1, alike));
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
        // The point rows whose height has a record (a record says carried or not, and settles it),
        // and the saved row of each point row (for reading results saved before the record was kept).
        std::vector<bool> recorded;
        std::vector<const SavedRow*> saved;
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
        const Stored* tookBefore = nullptr;  // the benchmark whose saved row the record before took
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
            // (A record sharing the row before takes the saved row that record took, where it took
            // one of this benchmark's; else the next one: the record before may have found none, as
            // a two-round-trip benchmark's unobserved record before its observed one does, and a
            // benchmark met again in its route then still takes its own saved row, not the first.)
            static const SavedRow none;
            const SavedRow* row = &none;
            Stored* took = nullptr;
            if (s) {
                Stored& rows = kind1 && r.date.empty() ? stored.any.at(key) : *s;
                const std::size_t k = shared && tookBefore == &rows && rows.met > 0 ? rows.met - 1 : rows.met++;
                row = &rows.at(k);
                took = &rows;
            }
            tookBefore = took;
            const std::string* height = &row->height;
            const std::string* source = &row->source;
            if (shared) n -= 1;
            else n += 1;
            grid.moveRow(n);
            grid.set(n, lcFlag, flag);
            if (!kind1 && !flag.empty() && n > 1) grid.set(n - 2, lcFlag, flag);
            writePoint(grid, n, r, s, shown, flag, *height);
            // A saved height the computation carried stays a carried one, as the save recorded it
            // (results saved before the record was kept are read after the load, below).
            LevelRow& point = grid.rows[static_cast<std::size_t>(n)];
            if (recorded.size() <= static_cast<std::size_t>(n)) {
                recorded.resize(static_cast<std::size_t>(n) + 1, false);
                saved.resize(static_cast<std::size_t>(n) + 1, nullptr);
            }
            recorded[static_cast<std::size_t>(n)] = !source->empty();
            saved[static_cast<std::size_t>(n)] = s ? row : nullptr;
            point.carried = !source->empty() && *source == schema::kHeightCarried && !blank(*height);
            point.undecided = false;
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
        // Results saved before the record was kept: which saved heights the computation carried is
        // read from the heights, so that computing and saving again keeps every one of them. Either
        // way, a saved height the computation changes is named before the office saves.
        recorded.resize(static_cast<std::size_t>(grid.Rows()), false);
        saved.resize(static_cast<std::size_t>(grid.Rows()), nullptr);
        if (stored.unrecorded) {
            if (std::optional<Message> changing = settleUnrecorded(grid, saved, recorded, ctx, kind1))
                out.notices.push_back(std::move(*changing));
        } else if (std::optional<Message> changing = recordedChanges(grid, saved, ctx, kind1)) {
            out.notices.push_back(std::move(*changing));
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
