// The result rows of a project in blocks per data kind and route, and the correction rows
// of the chosen kind, read once and matched to the result rows in memory.

#include "resultsfile/core/ResultsFile.h"

#include "vb/Strings.h"

#include <algorithm>
#include <cctype>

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
    static int compare(const std::string& a, const std::string& b) {
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            const int x = std::toupper(static_cast<unsigned char>(a[i]));
            const int y = std::toupper(static_cast<unsigned char>(b[i]));
            if (x != y) return x < y ? -1 : 1;
        }
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
        return a.compare(b);
    }
};

std::string field(const dao::Recordset& rs, int i) { return nvl(rs.Fields(i).Value()); }

}  // namespace

std::vector<Block> readBlocks(dao::Database& db, const std::string& jobId, const std::string& project) {
    // One pass over the project's rows; blocks are formed in memory, so a route number stored
    // padded to 8 characters belongs to the same block as its trimmed form.
    dao::Recordset rs = db.OpenRecordset(
        "SELECT SaveOrder, 路線番号, DataKubun, 標石番号, 標石番号Dum, 都道府県, 郡市, 町村, 距離, 測点数, "
        "往観側符号, 往観側比高, 復観側符号, 復観側比高, 温度符号, 温度, 補正値, 中数, 観測年月日, 標高, "
        "観測者名_分類番号, 使用機械名_分類番号, 使用標尺名_分類番号 "
        "FROM KansokuSeikaData WHERE JobId = ? AND TRIM(事業番号) = ? ORDER BY SaveOrder, rowid",
        dao::dbOpenSnapshot, jobId, vb::Trim(project));
    std::map<std::pair<std::string, std::string>, Block, NoCaseLess> blocks;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        ResultRow r;
        const vb::Variant order = rs.Fields(0).Value();
        r.saveOrder = order.isNull() ? 0 : order.toLong();
        r.route = field(rs, 1);
        r.kind = field(rs, 2);
        r.bm = field(rs, 3);
        r.bmDum = field(rs, 4);
        r.pref = field(rs, 5);
        r.city = field(rs, 6);
        r.town = field(rs, 7);
        r.distance = field(rs, 8);
        r.setups = field(rs, 9);
        r.fwdSign = field(rs, 10);
        r.fwdHeight = field(rs, 11);
        r.backSign = field(rs, 12);
        r.backHeight = field(rs, 13);
        r.tempSign = field(rs, 14);
        r.temperature = field(rs, 15);
        r.correction = field(rs, 16);
        r.mean = field(rs, 17);
        r.date = field(rs, 18);
        r.height = field(rs, 19);
        r.observer = field(rs, 20);
        r.instrument = field(rs, 21);
        r.rod = field(rs, 22);
        Block& b = blocks[{r.kind, r.route}];
        if (b.rows.empty()) {
            b.kind = r.kind;
            b.route = r.route;
        }
        b.rows.push_back(std::move(r));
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

namespace {

struct TableSpec {
    const char* sql;
    bool bySaveOrder;  // matched on SaveOrder as well (ellipse)
    bool hasHeight;
    bool zeroHeight;   // an empty height of a found row reads "0"
};

// Columns in this order: data kind, route, benchmark, SaveOrder, correction, height, result,
// remark 1, remark 2, reference date.
const TableSpec* specOf(const std::string& kind) {
    static const TableSpec seihyou{
        "SELECT DataKubun, 路線番号, 水準点番号, SaveOrder, 正標高補正数, 標高, 正標高結果, 備考1, 備考2, NULL "
        "FROM KansokuSeikaDataSeihyou WHERE JobId = ? AND TRIM(事業番号) = ? ORDER BY SaveOrder, rowid",
        false, true, false};
    static const TableSpec daen{
        "SELECT DataKubun, 路線番号, 標石番号, SaveOrder, 楕円補正値, 標高, 楕円補正結果, 備考1, 備考2, NULL "
        "FROM KansokuSeikaDataDaen WHERE JobId = ? AND TRIM(事業番号) = ? ORDER BY SaveOrder, rowid",
        true, true, true};
    static const TableSpec hend{
        "SELECT DataKubun, 路線番号, 標石番号, SaveOrder, 変動補正量, NULL, 変動補正結果, 備考1, 備考2, 基準観測日 "
        "FROM KansokuSeikaDataHend WHERE JobId = ? AND TRIM(事業番号) = ? ORDER BY SaveOrder, rowid",
        false, false, false};
    static const TableSpec tanrosen{
        "SELECT Datakubun, 路線番号, 水準点番号, SaveOrder, 単路線補正数, 標高, 単路線補正結果, 備考1, 備考2, NULL "
        "FROM KansokuSeikaDataTanrosen WHERE JobId = ? AND TRIM(事業番号) = ? ORDER BY SaveOrder, rowid",
        false, true, false};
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
    dao::Recordset rs = db.OpenRecordset(spec->sql, dao::dbOpenSnapshot, jobId, vb::Trim(project));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        Correction c;
        c.found = true;
        const std::string dataKind = field(rs, 0);
        const std::string route = field(rs, 1);
        const std::string bm = field(rs, 2);
        const vb::Variant order = rs.Fields(3).Value();
        c.value = field(rs, 4);
        c.height = field(rs, 5);
        if (spec->zeroHeight && c.height.empty()) c.height = "0";
        c.result = field(rs, 6);
        c.remark1 = field(rs, 7);
        c.remark2 = field(rs, 8);
        c.referenceDate = field(rs, 9);
        if (kind == "3") refDates_.try_emplace({route, bm}, c.referenceDate);
        const long saveOrder = order.isNull() ? 0 : static_cast<long>(order.toDouble());
        byBm_[{dataKind, route}][bm].emplace_back(saveOrder, std::move(c));
        ++rows_;
    }
    rs.Close();
}

const Correction* CorrectionTable::find(const Block& b, const ResultRow& row, size_t occurrence) const {
    const TableSpec* spec = specOf(kind_);
    if (!spec) return nullptr;
    auto set = byBm_.find({b.kind, b.route});
    if (set == byBm_.end()) return nullptr;
    auto rows = set->second.find(row.bm);
    if (rows == set->second.end() || rows->second.empty()) return nullptr;
    const auto& list = rows->second;
    if (spec->bySaveOrder) {
        for (const auto& [order, c] : list)
            if (order == row.saveOrder) return &c;
        return nullptr;
    }
    // The n-th row of a benchmark along the route takes the n-th correction row of that
    // benchmark; a benchmark with fewer correction rows than passes takes its first row.
    return occurrence < list.size() ? &list[occurrence].second : &list.front().second;
}

std::string CorrectionTable::referenceDate(const std::string& route, const std::string& bm) const {
    auto it = refDates_.find({route, bm});
    return it == refDates_.end() ? std::string() : it->second;
}

}  // namespace resultsfile::core
