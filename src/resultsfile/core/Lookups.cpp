// The result rows of a project in blocks per data kind and route, and the correction rows
// of the chosen kind, read once and matched to the result rows in memory.

#include "resultsfile/core/ResultsFile.h"

#include "schema/Rows.h"
#include "shared/RouteWalk.h"
#include "vb/Blanks.h"
#include "vb/Strings.h"

#include <algorithm>

namespace resultsfile::core {

namespace {

// Text keys compare as the database compares its text columns: without regard to the case
// of letters; equal texts in another case are told apart by their bytes.
struct NoCaseLess {
    bool operator()(const std::pair<std::string, std::string>& a, const std::pair<std::string, std::string>& b) const {
        const int k = compare(a.first, b.first);
        if (k != 0) return k < 0;
        return compare(a.second, b.second) < 0;
    }
    // The database folds the letters a to z only (bytes of other characters as they are).
    static int upper(char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 'a' && u <= 'z' ? u - ('a' - 'A') : u;
    }
    static int compare(const std::string& a, const std::string& b) {
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            const int x = upper(a[i]);
            const int y = upper(b[i]);
            if (x != y) return x < y ? -1 : 1;
        }
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
        return a.compare(b);
    }
};

// Reads the text of a column of the current row into `out` as nvl gives it (Null as "",
// blanks trimmed at both ends), without making a Variant of the cell.
struct CellReader {
    const dao::Recordset& rs;
    std::string scratch;
    void operator()(int column, std::string& out) { out.assign(vb::trimmedView(rs.TextView(column, scratch))); }
};

}  // namespace

std::vector<Block> readBlocks(dao::Database& db, const std::string& jobId, const std::string& project) {
    // One pass over the project's rows; blocks are formed in memory, so a route number stored
    // padded to 8 characters belongs to the same block as its trimmed form.
    dao::Recordset rs = db.OpenRecordset(
        "SELECT SaveOrder, 路線番号, DataKubun, 標石番号, 標石番号Dum, 都道府県, 郡市, 町村, 距離, 測点数, "
        "往観側符号, 往観側比高, 復観側符号, 復観側比高, 温度符号, 温度, 補正値, 中数, 観測年月日, 標高, "
        "観測者名_分類番号, 使用機械名_分類番号, 使用標尺名_分類番号, RosenEndDataFlg "
        "FROM KansokuSeikaData WHERE JobId = ? AND TRIM(事業番号) = ? ORDER BY SaveOrder, rowid",
        dao::dbOpenSnapshot, jobId, vb::Trim(project));
    std::map<std::pair<std::string, std::string>, Block, NoCaseLess> blocks;
    const dao::Field saveOrder = rs.Fields(0);
    CellReader text{rs, {}};
    // Rows of a block mostly follow one another: the block of the row before is taken again
    // while kind and route stay the same texts, and a new block makes room for as many rows
    // as the block before it had.
    Block* current = nullptr;
    std::string kind, route;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        text(1, route);
        text(2, kind);
        if (!current || current->kind != kind || current->route != route) {
            const size_t room = current ? current->rows.size() : 0;
            current = &blocks[{kind, route}];
            if (current->rows.empty()) {
                current->kind = kind;
                current->route = route;
                current->rows.reserve(room);
            }
        }
        // The row is read where it is kept.
        ResultRow& r = current->rows.emplace_back();
        const vb::Variant order = saveOrder.Value();
        r.saveOrder = order.isNull() ? 0 : order.toLong();
        r.route = route;
        r.kind = kind;
        text(3, r.bm);
        text(4, r.bmDum);
        text(5, r.pref);
        text(6, r.city);
        text(7, r.town);
        text(8, r.distance);
        text(9, r.setups);
        text(10, r.fwdSign);
        text(11, r.fwdHeight);
        text(12, r.backSign);
        text(13, r.backHeight);
        text(14, r.tempSign);
        text(15, r.temperature);
        text(16, r.correction);
        text(17, r.mean);
        text(18, r.date);
        text(19, r.height);
        text(20, r.observer);
        text(21, r.instrument);
        text(22, r.rod);
        text(23, r.flag);
    }
    rs.Close();
    std::vector<Block> out;
    out.reserve(blocks.size());
    for (auto& [key, b] : blocks) out.push_back(std::move(b));
    return out;
}

std::vector<size_t> intervalRows(const Block& b) {
    std::vector<size_t> out;
    if (b.rows.empty()) return out;
    const std::string& endMark = b.rows.back().bmDum;
    // The rows at the end of the route that carry the end mark close the route; every row
    // before them starts an interval, also one that passes the end benchmark on the way.
    size_t end = b.rows.size();
    while (end > 0 && b.rows[end - 1].bmDum == endMark) --end;
    out.push_back(0);
    for (size_t i = 1; i < end; ++i) out.push_back(i);
    return out;
}

bool observedInterval(const ResultRow& r) {
    if (r.flag == "-1") return false;
    return !r.date.empty() || !r.fwdHeight.empty() || !r.backHeight.empty();
}

double routeDistance(const Block& b, const Block* before, const Block* after) {
    std::vector<routewalk::Row> rows;
    std::vector<const ResultRow*> source;  // the result row of each walk row
    rows.reserve(b.rows.size() + 4);
    source.reserve(b.rows.size() + 4);
    auto add = [&](const Block& of, const ResultRow& r) {
        rows.push_back(routewalk::Row::stored(of.route, r.bm, r.date, r.mean, r.distance, r.height, r.flag));
        source.push_back(&r);
    };
    // The last two rows of the route before and the first two of the route after, so that a
    // pair split between them is one pair.
    const size_t lead = before ? std::min<size_t>(2, before->rows.size()) : 0;
    if (lead > 0)
        for (size_t i = before->rows.size() - lead; i < before->rows.size(); ++i) add(*before, before->rows[i]);
    for (const ResultRow& r : b.rows) add(b, r);
    if (after)
        for (size_t i = 0; i < after->rows.size() && i < 2; ++i) add(*after, after->rows[i]);
    const routewalk::Walk walk(rows, routewalk::Options{});
    // Every observed interval's stored distance, as its P05 line prints it, also where its date
    // is blank but its runs are stored; a pair's mean (a mean without runs, or a long pair's
    // mean line) repeats its legs and counts nothing.
    std::vector<double> counted(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        counted[i] = (walk[i].observed || observedInterval(*source[i])) && !walk[i].meanLine ? rows[i].distance : 0;
    for (const size_t i : routewalk::pairFirstLegs(walk)) {
        counted[i] = routewalk::legsMean(rows[i].distance, rows[i + 2].distance);
        counted[i + 2] = 0;
    }
    double metres = 0;
    for (size_t i = lead; i < lead + b.rows.size(); ++i) metres += counted[i];
    return metres;
}

namespace {

struct TableSpec {
    std::string sql;
    bool bySaveOrder;  // matched on SaveOrder as well (ellipse)
    bool hasHeight;
};

// Columns in this order: data kind, route, benchmark, SaveOrder, correction, height, result,
// remark 1, remark 2, reference date.
const TableSpec* specOf(const std::string& kind) {
    // A table without a height or a reference date reads NULL in its place.
    const std::string where = " WHERE JobId = ? AND TRIM(事業番号) = ? ORDER BY SaveOrder, rowid";
    using S = schema::KansokuSeikaDataSeihyouRow;
    using D = schema::KansokuSeikaDataDaenRow;
    using H = schema::KansokuSeikaDataHendRow;
    using T = schema::KansokuSeikaDataTanrosenRow;
    static const TableSpec seihyou{
        "SELECT " +
            schema::Columns<S>{S::DataKubun, S::路線番号, S::水準点番号, S::SaveOrder, S::正標高補正数, S::標高,
                               S::正標高結果, S::備考1, S::備考2}.list() +
            ",NULL FROM " + std::string(S::table) + where,
        false, true};
    static const TableSpec daen{
        "SELECT " +
            schema::Columns<D>{D::DataKubun, D::路線番号, D::標石番号, D::SaveOrder, D::楕円補正値, D::標高,
                               D::楕円補正結果, D::備考1, D::備考2}.list() +
            ",NULL FROM " + std::string(D::table) + where,
        true, true};
    static const TableSpec hend{
        "SELECT " + schema::Columns<H>{H::DataKubun, H::路線番号, H::標石番号, H::SaveOrder, H::変動補正量}.list() +
            ",NULL," + schema::Columns<H>{H::変動補正結果, H::備考1, H::備考2, H::基準観測日}.list() + " FROM " +
            std::string(H::table) + where,
        false, false};
    static const TableSpec tanrosen{
        "SELECT " +
            schema::Columns<T>{T::Datakubun, T::路線番号, T::水準点番号, T::SaveOrder, T::単路線補正数, T::標高,
                               T::単路線補正結果, T::備考1, T::備考2}.list() +
            ",NULL FROM " + std::string(T::table) + where,
        false, true};
    if (kind == "1") return &seihyou;
    if (kind == "2") return &daen;
    if (kind == "3") return &hend;
    if (kind == "4") return &tanrosen;
    return nullptr;
}

}  // namespace

void CorrectionTable::load(dao::Database& db, const std::string& kind, const std::string& jobId,
                           const std::string& project) {
    kind_ = kind;
    rows_ = 0;
    byBm_.clear();
    refDates_.clear();
    const TableSpec* spec = specOf(kind);
    if (!spec) return;
    bySaveOrder_ = spec->bySaveOrder;
    dao::Recordset rs = db.OpenRecordset(spec->sql, dao::dbOpenSnapshot, jobId, vb::Trim(project));
    const dao::Field saveOrder = rs.Fields(3);
    CellReader text{rs, {}};
    std::string dataKind, route, bm;
    // The rows of one data kind and route mostly follow one another: their set is looked up
    // again only when kind or route change.
    Set* set = nullptr;
    std::string setKind, setRoute;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        Correction c;
        c.found = true;
        text(0, dataKind);
        text(1, route);
        text(2, bm);
        const vb::Variant order = saveOrder.Value();
        text(4, c.value);
        text(5, c.height);
        // An ellipse row saved without a height (no height was computed for the benchmark)
        // writes none: a height not there is blank, never 0.0000.
        text(6, c.result);
        text(7, c.remark1);
        text(8, c.remark2);
        text(9, c.referenceDate);
        if (kind == "3") refDates_.try_emplace({route, bm}, c.referenceDate);
        const long saveOrderValue = order.isNull() ? 0 : static_cast<long>(order.toDouble());
        if (!set || setKind != dataKind || setRoute != route) {
            set = &byBm_[{dataKind, route}];
            setKind = dataKind;
            setRoute = route;
        }
        const auto [at, added] = set->try_emplace(bm);
        if (added) at->second.index = set->size() - 1;
        at->second.rows.emplace_back(saveOrderValue, std::move(c));
        ++rows_;
    }
    rs.Close();
}

const CorrectionTable::Set* CorrectionTable::setOf(const Block& b) const {
    if (!knownCorrectionKind(kind_)) return nullptr;
    auto set = byBm_.find({b.kind, b.route});
    return set == byBm_.end() ? nullptr : &set->second;
}

const Correction* CorrectionTable::pick(const BenchRows& rows, const ResultRow& row, size_t occurrence) const {
    const auto& list = rows.rows;
    if (list.empty()) return nullptr;
    if (bySaveOrder_) {
        for (const auto& [order, c] : list)
            if (order == row.saveOrder) return &c;
        return nullptr;
    }
    // The n-th row of a benchmark along the route takes the n-th correction row of that
    // benchmark; a benchmark with fewer correction rows than passes takes its first row.
    return occurrence < list.size() ? &list[occurrence].second : &list.front().second;
}

const Correction* CorrectionTable::find(const Block& b, const ResultRow& row, size_t occurrence) const {
    const Set* set = setOf(b);
    if (!set) return nullptr;
    auto rows = set->find(row.bm);
    return rows == set->end() ? nullptr : pick(rows->second, row, occurrence);
}

void CorrectionTable::findAll(const Block& b, std::vector<const Correction*>& out) const {
    out.assign(b.rows.size(), nullptr);
    const Set* set = setOf(b);
    if (!set) return;
    // Passes of each benchmark number of the set so far, by its place in the set.
    std::vector<size_t> passes(set->size(), 0);
    for (size_t i = 0; i < b.rows.size(); ++i) {
        auto rows = set->find(b.rows[i].bm);
        if (rows != set->end()) out[i] = pick(rows->second, b.rows[i], passes[rows->second.index]++);
    }
}

std::string CorrectionTable::referenceDate(const std::string& route, const std::string& bm) const {
    auto it = refDates_.find({route, bm});
    return it == refDates_.end() ? std::string() : it->second;
}

}  // namespace resultsfile::core
