// The save of the levelling grid into KansokuSeikaData: every route rewritten in place,
// position by position, the rows beyond a route's new end removed, the display numbers
// of the project's benchmarks recorded, all in one transaction.

#include "fieldbook/core/Levelling.h"
#include "fieldbook/core/LevellingText.h"

#include "fieldbook/core/Masters.h"
#include "fieldbook/core/Text.h"

#include "schema/Rows.h"

#include "vb/Blanks.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/FixedFormat.h"
#include "vb/Format.h"
#include "vb/Strings.h"

#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace fieldbook {

using namespace lv;

namespace {

using KSD = schema::KansokuSeikaDataRow;
// The values a save writes into one row, by column.
using RowValues = std::vector<std::pair<KSD::Col, vb::Variant>>;

// Null for a blank cell, else its text.
vb::Variant emptyToNull(std::string_view cell) { return vb::emptyToNull(std::string(cell)); }

std::string shortMagnitude(std::string_view cell) {
    return shortNumberText(vb::numberToText(std::fabs(val(cell))));
}

bool ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// vb::Left(s, n) and vb::Mid(s, start, n), by bytes when the text is ASCII.

// The stored date "yyyymmdd" of a grid date "yyyy/mm/dd": its first four characters, the
// two from the sixth on, and its last two.
std::string storedDate(std::string_view date) {
    if (ascii(date)) {
        std::string out(date.substr(0, 4));
        if (date.size() > 5) out += date.substr(5, 2);
        out += date.size() >= 2 ? date.substr(date.size() - 2) : date;
        return out;
    }
    return vb::Left(date, 4) + vb::Mid(date, 6, 2) + vb::Right(date, 2);
}

// A formatted value "####0.####" read back: the value rounded to four decimals on its
// 15-digit decimal form.
double roundedFour(double x) {
    if (std::isfinite(x)) return val(vb::formatFixed(x, 4));
    return vb::Val(vb::Format(vb::Variant(x), "####0.####"));
}

// A stored row of the project and data kind as the save found it.
struct Existing {
    double rowid = 0;
    bool benchNull = false;
    std::string bench;  // folded
    std::string route;  // the route number as stored, folded
    bool done = false;  // deleted, or rewritten by this save
    // The stored height when the office gave it (or no record tells where it comes from), with
    // the route number and benchmark as stored; empty otherwise.
    std::string given, shownRoute, shownBench;
};

// A height the save removes with its row, where no row it writes holds it for the benchmark in
// that route: "路線番号 R 水準点 B H".
struct Dropped {
    std::string key, text;  // key: route key and benchmark (folded), and the height
};

// Stored rows by route key (folded) and SaveOrder.
using Positions = std::map<long, std::vector<Existing>>;

class ResultWriter {
public:
    ResultWriter(dao::Database& db, const Job& job, const std::string& jigyo, const std::string& kind)
        : db_(db), job_(job), jigyo_(jigyo), kind_(kind), kind1_(kind == "1") {
        dao::Recordset rs = db_.OpenRecordset(
            "SELECT rowid AS RID," +
                schema::Columns<KSD>{KSD::路線番号, KSD::SaveOrder, KSD::標石番号, KSD::標高, KSD::標高区分}.list() + " FROM " +
                TblKansokuSeikaData +
                " WHERE JobId = ? AND DataKubun = ? AND 事業番号 = ?",
            dao::dbOpenSnapshot, job.jobId, kind, jigyo);
        while (!rs.IsEOF()) {
            Existing e;
            e.rowid = vb::CDbl(rs.Fields(0).Value());
            const vb::Variant order = rs.Fields(2).Value();
            const vb::Variant bench = rs.Fields(3).Value();
            e.benchNull = bench.isNull();
            e.bench = e.benchNull ? std::string() : fold(vb::CStr(bench));
            e.route = fold(asText(rs.Fields(1).Value()));
            const std::string height = trim(asText(rs.Fields(4).Value()));
            const std::string source = trim(asText(rs.Fields(5).Value()));
            if (!e.benchNull && !blank(height) && val(height) != 0 && source != schema::kHeightCarried &&
                source != schema::kHeightNone) {
                e.given = height;
                e.shownRoute = trim(asText(rs.Fields(1).Value()));
                e.shownBench = trim(vb::CStr(bench));
            }
            const long pos = order.isNull() ? 0 : static_cast<long>(vb::CDbl(order));
            rows_[fold(routeKey(asText(rs.Fields(1).Value())))][pos].push_back(std::move(e));
            rs.MoveNext();
        }
        rs.Close();
    }

    std::string routeKey(std::string_view route) const { return kind1_ ? vb::Mid(route, 3, 4) : std::string(route); }

    // Removes the stored rows of a route from position `from` on that this save has not
    // written.
    void removeFrom(const std::string& key, long from) {
        auto it = rows_.find(fold(key));
        if (it == rows_.end()) return;
        for (auto p = it->second.lower_bound(from); p != it->second.end(); ++p)
            for (Existing& e : p->second)
                if (!e.done) remove(e);
    }

    // Writes one row at (route, position): the stored row there that holds the same
    // benchmark is edited in place (keeping the columns this save does not write);
    // otherwise the row at that position is replaced by a new one.
    void write(std::string_view route, long pos, std::string_view bench, RowValues& values) {
        std::vector<Existing>* here = nullptr;
        auto it = rows_.find(fold(routeKey(route)));
        if (it != rows_.end()) {
            auto p = it->second.find(pos);
            if (p != it->second.end()) here = &p->second;
        }
        const bool benchBlank = blank(bench);
        const std::string folded = fold(std::string(bench));
        // Two round trips: a position of the group holds a row of each of its runs; a run edits
        // or replaces only its own route number's row there (another run's row waits for its
        // own run, and a row no run rewrites goes after the whole grid).
        const std::string number = kind1_ ? fold(std::string(route)) : std::string();
        if (here) {
            for (Existing& e : *here) {
                if (e.done || (kind1_ && e.route != number)) continue;
                if (benchBlank ? e.benchNull : (!e.benchNull && e.bench == folded)) {
                    if (kind1_) values.emplace_back(KSD::標石番号, emptyToNull(bench));
                    update(e, values);
                    return;
                }
            }
            for (Existing& e : *here)
                if (!e.done && (!kind1_ || e.route == number)) {
                    remove(e);
                    break;
                }
        }
        insert(route, bench, values);
    }

    // The key a written or removed height is matched by.
    std::string heightKey(std::string_view route, std::string_view bench, std::string_view height) const {
        return fold(routeKey(route)) + '\x1f' + fold(std::string(bench)) + '\x1f' +
               std::to_string(std::llround(val(height) * 10000));
    }

    // The heights removed with their rows.
    const std::vector<Dropped>& dropped() const { return dropped_; }

private:
    void remove(Existing& e) {
        db_.Execute("DELETE FROM " + TblKansokuSeikaData + " WHERE rowid = ?", e.rowid);
        e.done = true;
        if (!e.given.empty())
            dropped_.push_back({heightKey(e.shownRoute, e.shownBench, e.given),
                                "路線番号 " + e.shownRoute + " 水準点 " + e.shownBench + " " + e.given});
    }

    void update(Existing& e, const RowValues& values) {
        params_.clear();
        for (const auto& [col, value] : values) params_.push_back(value);
        params_.emplace_back(e.rowid);
        db_.Execute(statement(updates_, values, {}, [](std::vector<KSD::Col> cols) {
                        return schema::Columns<KSD>(std::move(cols)).updateSet() + " WHERE rowid = ?";
                    }),
                    params_);
        e.done = true;
    }

    void insert(std::string_view route, std::string_view bench, const RowValues& values) {
        params_.assign({vb::Variant(job_.jobId), vb::Variant(jigyo_), vb::Variant(std::string(route)), emptyToNull(bench)});
        for (const auto& [col, value] : values) params_.push_back(value);
        db_.Execute(statement(inserts_, values, {KSD::JobId, KSD::事業番号, KSD::路線番号, KSD::標石番号},
                              [](std::vector<KSD::Col> cols) { return schema::Columns<KSD>(std::move(cols)).insertInto(); }),
                    params_);
    }

    // The statement text of a list of columns, made once for each list the save writes.
    template <class Make>
    const std::string& statement(std::unordered_map<std::string, std::string>& made, const RowValues& values,
                                 std::initializer_list<KSD::Col> leading, Make make) {
        std::string key;
        for (const auto& [col, value] : values) key += static_cast<char>(col);
        auto it = made.find(key);
        if (it == made.end()) {
            std::vector<KSD::Col> cols(leading);
            for (const auto& [col, value] : values) cols.push_back(col);
            it = made.emplace(std::move(key), make(std::move(cols))).first;
        }
        return it->second;
    }

    dao::Database& db_;
    const Job& job_;
    std::string jigyo_, kind_;
    bool kind1_;
    std::unordered_map<std::string, Positions> rows_;
    std::vector<Dropped> dropped_;
    std::unordered_map<std::string, std::string> updates_, inserts_;
    dao::Params params_;
};

// Where a point row's 標高 comes from (KansokuSeikaData.標高区分): no height (blank, or the
// loader's 0 for a blank start), a height the computation carried there, or one the office gave.
std::string_view heightSource(const LevelRow& pt) {
    if (blank(pt[lcHeight]) || val(pt[lcHeight]) == 0) return schema::kHeightNone;
    return pt.carried ? schema::kHeightCarried : schema::kHeightGiven;
}

// Carried place names: a new prefecture clears county and town, a new county the town.
struct Places {
    std::string zu, ken, si, tyou;
    void take(const LevelRow& p) {
        if (!p[lcZu].empty() && p[lcZu] != zu) zu = p[lcZu];
        if (!p[lcKen].empty() && p[lcKen] != ken) {
            ken = p[lcKen];
            si.clear();
            tyou.clear();
        }
        if (!p[lcSi].empty() && p[lcSi] != si) {
            si = p[lcSi];
            tyou.clear();
        }
        if (!p[lcTyou].empty() && p[lcTyou] != tyou) tyou = p[lcTyou];
    }
    static vb::Variant stored(const std::string& s) { return s.empty() ? vb::Variant::null() : vb::Variant(text::leftChars(s, 10)); }
};

}  // namespace

void saveObservedResults(dao::Database& db, const Job& job, const std::string& jigyo, const std::string& kind,
                         const LevelGrid& grid, int tokyu, std::vector<std::string>* dropped) {
    const bool kind1 = kind == "1";
    ResultWriter writer(db, job, jigyo, kind);
    const int R = grid.Rows();
    const LevelRow emptyRow{};
    Places places;
    long counter = 0;
    bool first = true;
    std::string prevKey;
    RowValues values;
    // The height each named point row stands at, by the one walk of the routes: a route's
    // end (and, for two round trips, an unobserved interval's end) holds its benchmark's
    // height, blank when the walk has none.
    std::unordered_map<int, std::optional<double>> heightAt;
    const std::string endFormat = kind1 ? std::string("###0.0000") : levelFormatsFor(tokyu).height;
    {
        const LevelHeights h = levelHeights(grid, kind1 ? RouteCompare::Kind1 : RouteCompare::Text, tokyu);
        heightAt.reserve(h.rows.size());
        // (A route end: where the route ends, a known height given for it included.)
        for (std::size_t j = 0; j < h.rows.size(); ++j)
            heightAt.emplace(h.rows[j], h.walk[j].routeEnd ? h.walk.routeOf(j).end : h.walk.height(j));
    }

    // Two round trips: a route (a group of route numbers agreeing in characters 3 to 6) may
    // come back after another group's route numbers, which lie between its numbers in
    // route-number order; each run numbers its rows from 1. A run's end removes nothing: a
    // later run of the group, longer than this one, would lose its stored rows (and the
    // columns this save does not write) before it rewrote them. The stored rows of the
    // groups written that no run rewrote are removed once the whole grid is written.
    std::vector<std::string> groups;
    // The heights written, by route key, benchmark and height (a height removed with its row that
    // is written on another row of the benchmark in its route is not lost).
    std::unordered_set<std::string> written;

    for (int i = 1; i < R; i += 2) {
        const LevelRow& pt = grid.rows[static_cast<std::size_t>(i)];
        // The empty row of a grid that loaded nothing is no benchmark of any route.
        if (blank(pt[lcRosen]) && blank(pt[lcBench])) continue;
        ++counter;
        const LevelRow& iv = i + 1 < R ? grid.rows[static_cast<std::size_t>(i + 1)] : emptyRow;
        const std::string_view route = pt[lcRosen];
        const std::string_view bench = pt[lcBench];
        const std::string key = writer.routeKey(route);

        const bool routeStart = first || key != prevKey;
        if (routeStart) {
            if (kind1) groups.push_back(key);
            else if (!first) writer.removeFrom(prevKey, counter);
            counter = 1;
        }
        first = false;
        prevKey = key;

        const std::string_view date = iv[lcDate];

        places.take(pt);
        values.clear();
        values.emplace_back(KSD::SaveOrder, vb::Variant(static_cast<std::int32_t>(counter)));
        values.emplace_back(KSD::図, Places::stored(places.zu));
        values.emplace_back(KSD::都道府県, Places::stored(places.ken));
        values.emplace_back(KSD::郡市, Places::stored(places.si));
        values.emplace_back(KSD::町村, Places::stored(places.tyou));

        std::string marker;
        if (kind1) {
            // The end of a route (its characters 3 to 6), not every unobserved interval.
            marker = i + 2 >= R || writer.routeKey(grid.cell(i + 2, lcRosen)) != key ? "-1" : "  ";
        } else if (i + 2 < R) {
            const std::string_view mark = pt[lcMark];
            if (grid.cell(i + 2, lcRosen) != route) marker = "-1";
            else if (mark == "-2" || mark == "-3") marker = mark;
            else marker = "  ";
        } else {
            marker = "-1";
        }
        const bool routeEnd = marker == "-1";

        // An interval the records hold no observation of (a section deleted since the last save)
        // keeps no observation date: a date left from before would have every reader carry the
        // route across a section nobody levelled.
        if (routeEnd || date.empty()) values.emplace_back(KSD::観測年月日, vb::Variant::null());
        else values.emplace_back(KSD::観測年月日, vb::Variant(storedDate(date)));
        values.emplace_back(KSD::標石番号Dum, emptyToNull(cutSjisBytes(pt[lcBenchShown], 20)));
        values.emplace_back(KSD::等級, vb::Variant("1"));
        values.emplace_back(KSD::距離, vb::Variant(shortNumberText(iv[lcDist])));
        if (routeStart) {
            values.emplace_back(KSD::変更Code, vb::Variant("1"));
            if (kind1) values.emplace_back(KSD::変更名, vb::Variant(vb::numberToText(val(pt[lcDist]))));
        }
        values.emplace_back(KSD::測点数, emptyToNull(iv[lcSetups]));
        if (!blank(iv[lcRun1])) {
            values.emplace_back(KSD::往観側比高, vb::Variant(shortMagnitude(iv[lcRun1])));
            values.emplace_back(KSD::往観側符号, vb::Variant(signOf(iv[lcRun1])));
        }
        if (!blank(iv[lcRun2])) {
            values.emplace_back(KSD::復観側比高, vb::Variant(shortMagnitude(iv[lcRun2])));
            values.emplace_back(KSD::復観側符号, vb::Variant(signOf(iv[lcRun2])));
        }
        values.emplace_back(KSD::温度符号, vb::Variant(signOf(pt[lcTemp])));
        values.emplace_back(KSD::温度, vb::Variant(shortMagnitude(pt[lcTemp])));
        values.emplace_back(KSD::補正値, emptyToNull(iv[lcTemp]));
        // Two round trips: a row inside the group (a later route number's first row) whose
        // height cell holds the levelling's 0 for "none" has no height of its own: blank.
        const bool noHeight = kind1 && !routeStart && !blank(pt[lcHeight]) && val(pt[lcHeight]) == 0;
        values.emplace_back(KSD::標高, noHeight ? vb::Variant::null() : emptyToNull(pt[lcHeight]));
        if (!noHeight && !blank(pt[lcHeight])) written.insert(writer.heightKey(route, trim(bench), pt[lcHeight]));
        // Where the height comes from, as the computation knows it now: every reader of the
        // results (this levelling opened again among them) takes it from here.
        values.emplace_back(KSD::標高区分, vb::Variant(std::string(heightSource(pt))));
        if (routeEnd) {
            const auto at = heightAt.find(i);
            const std::optional<double> end = at == heightAt.end() ? std::nullopt : at->second;
            // In the heights format the intervals are stored in (two round trips: four decimals).
            values.emplace_back(KSD::中数, end ? vb::Variant(fmt(roundedFour(*end), endFormat)) : vb::Variant::null());
        } else {
            values.emplace_back(KSD::中数, emptyToNull(iv[lcHeight]));
        }
        values.emplace_back(KSD::観測者名_分類番号, emptyToNull(pt[lcObserver]));
        values.emplace_back(KSD::使用機械名_分類番号, emptyToNull(pt[lcInstrument]));
        values.emplace_back(KSD::使用標尺名_分類番号, emptyToNull(pt[lcRod]));
        values.emplace_back(KSD::DataKubun, vb::Variant(kind));
        values.emplace_back(KSD::RosenEndDataFlg, vb::Variant(marker));
        writer.write(route, counter, bench, values);
    }
    if (kind1) {
        for (const std::string& key : groups) writer.removeFrom(key, 0);
    } else if (!first) {
        writer.removeFrom(prevKey, counter + 1);
    }
    if (dropped)
        for (const Dropped& d : writer.dropped())
            if (!written.count(d.key)) dropped->push_back(d.text);
}

Outcome FcSuijyunSaveAll(const Job& job, const std::string& jigyo, const std::string& kindCaption, LevelGrid& grid,
                         const LevelContext& ctx) {
    const std::string kind = vb::Left(kindCaption, 1);
    const bool kind1 = kind == "1";
    if (!(kind1 || kind == "0" || kind == "2" || kind == "3" || kind == "4")) return false;
    const char* title = kind1 ? "FcSuijyunSave" : "FcSuijyunSave2";
    const std::string project = text::trim(jigyo);
    if (project.empty()) return Outcome::failed(Message{"キー項目が入力されていません。", "", Icon::None});
    Outcome out;
    // A failed carry is shown, and the save goes on. Two round trips compare routes by their
    // route part, so a route starting at the previous route's last benchmark stores the
    // height that route ends with, as the other kinds do.
    if (Outcome o = Sub_HyokoCopy(grid, ctx, kind1 ? RouteCompare::Kind1 : RouteCompare::Text); !o)
        out.notices.push_back(o.notice());
    else
        out.notices.insert(out.notices.end(), o.notices.begin(), o.notices.end());
    // Two different heights the office gave for one benchmark are not stored side by side: the
    // save names both and stores nothing until one of them is cleared.
    try {
        if (const std::optional<Message> conflict = givenHeightConflicts(grid, HeightConflictUse::Save))
            return out.add(Outcome::failed(*conflict));
    } catch (const std::exception& e) {
        return out.add(Outcome::failed(Message{vb::errorDescription(e), title, Icon::Critical}));
    }
    // A route whose start nothing gives a height would store heights counted from 0.
    if (const std::optional<Message> unknown =
            unknownRouteStarts(grid, kind1 ? RouteCompare::Kind1 : RouteCompare::Text, ctx.tokyu, ""))
        return out.add(Outcome::failed(*unknown));
    try {
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath);
        std::vector<std::string> dropped;
        {
            dao::Transaction tx;
            saveObservedResults(db, job, project, kind, grid, ctx.tokyu, &dropped);
            saveHyousekiNo(db, job, project);
            tx.commit();
        }
        db.Close();
        // A height the office gave on a benchmark whose row the grid no longer has (a section
        // deleted) went with the row: it is named, so that it can be typed again where it belongs.
        if (!dropped.empty()) {
            std::string list;
            for (std::size_t k = 0; k < dropped.size() && k < 10; ++k) list += "\r" + dropped[k];
            if (dropped.size() > 10) list += "\r…";
            out.notices.push_back(Message{"次の水準点に入力されていた標高は、その水準点の行が路線になくなったため保存されて"
                                          "いません。区間を入力し直したときは、標高も入力し直してください。" +
                                              list,
                                          "", Icon::Exclamation});
        }
        return out;
    } catch (const std::exception& e) {
        return out.add(Outcome::failed(Message{vb::errorDescription(e), title, Icon::Critical}));
    }
}

}  // namespace fieldbook
