// The result rows of a project in blocks per data kind and route, and the correction rows
// of the chosen kind, read once and matched to the result rows in memory.

#include "resultsfile/core/ResultsFile.h"

#include "schema/Rows.h"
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

// The first n columns of a recordset, looked up once for all its rows.
struct Columns {
    std::vector<dao::Field> fields;
    Columns(const dao::Recordset& rs, int n) {
        fields.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) fields.push_back(rs.Fields(i));
    }
    const dao::Field& operator[](int i) const { return fields[static_cast<std::size_t>(i)]; }
};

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
    const Columns f(rs, 23);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        ResultRow r;
        const vb::Variant order = f[0].Value();
        r.saveOrder = order.isNull() ? 0 : order.toLong();
        r.route = nvl(f[1].Value());
        r.kind = nvl(f[2].Value());
        r.bm = nvl(f[3].Value());
        r.bmDum = nvl(f[4].Value());
        r.pref = nvl(f[5].Value());
        r.city = nvl(f[6].Value());
        r.town = nvl(f[7].Value());
        r.distance = nvl(f[8].Value());
        r.setups = nvl(f[9].Value());
        r.fwdSign = nvl(f[10].Value());
        r.fwdHeight = nvl(f[11].Value());
        r.backSign = nvl(f[12].Value());
        r.backHeight = nvl(f[13].Value());
        r.tempSign = nvl(f[14].Value());
        r.temperature = nvl(f[15].Value());
        r.correction = nvl(f[16].Value());
        r.mean = nvl(f[17].Value());
        r.date = nvl(f[18].Value());
        r.height = nvl(f[19].Value());
        r.observer = nvl(f[20].Value());
        r.instrument = nvl(f[21].Value());
        r.rod = nvl(f[22].Value());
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
    std::string sql;
    bool bySaveOrder;  // matched on SaveOrder as well (ellipse)
    bool hasHeight;
    bool zeroHeight;   // an empty height of a found row reads "0"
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
        false, true, false};
    static const TableSpec daen{
        "SELECT " +
            schema::Columns<D>{D::DataKubun, D::路線番号, D::標石番号, D::SaveOrder, D::楕円補正値, D::標高,
                               D::楕円補正結果, D::備考1, D::備考2}.list() +
            ",NULL FROM " + std::string(D::table) + where,
        true, true, true};
    static const TableSpec hend{
        "SELECT " + schema::Columns<H>{H::DataKubun, H::路線番号, H::標石番号, H::SaveOrder, H::変動補正量}.list() +
            ",NULL," + schema::Columns<H>{H::変動補正結果, H::備考1, H::備考2, H::基準観測日}.list() + " FROM " +
            std::string(H::table) + where,
        false, false, false};
    static const TableSpec tanrosen{
        "SELECT " +
            schema::Columns<T>{T::Datakubun, T::路線番号, T::水準点番号, T::SaveOrder, T::単路線補正数, T::標高,
                               T::単路線補正結果, T::備考1, T::備考2}.list() +
            ",NULL FROM " + std::string(T::table) + where,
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
    const Columns f(rs, 10);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        Correction c;
        c.found = true;
        const std::string dataKind = nvl(f[0].Value());
        const std::string route = nvl(f[1].Value());
        const std::string bm = nvl(f[2].Value());
        const vb::Variant order = f[3].Value();
        c.value = nvl(f[4].Value());
        c.height = nvl(f[5].Value());
        if (spec->zeroHeight && c.height.empty()) c.height = "0";
        c.result = nvl(f[6].Value());
        c.remark1 = nvl(f[7].Value());
        c.remark2 = nvl(f[8].Value());
        c.referenceDate = nvl(f[9].Value());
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
