// The save of the variation grid: the previous-survey columns of every point row into the
// observed results row of the same key, in one transaction.

#include "fieldbook/core/Variation.h"
#include "fieldbook/core/LevellingText.h"

#include "fieldbook/core/Text.h"
#include "fieldbook/core/VariationText.h"

#include "schema/Rows.h"

#include "vb/Blanks.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Strings.h"

#include <functional>
#include <unordered_map>

namespace fieldbook {

using namespace lv;

namespace {

using KSD = schema::KansokuSeikaDataRow;

using vb::emptyToNull;

// The stored rows of the project and data kind by route (folded, as the database
// compares) and SaveOrder: the first row of each key, read once.
class StoredKeys {
public:
    StoredKeys(dao::Database& db, const Job& job, const std::string& jigyo, const std::string& kind) {
        dao::Recordset rs = db.OpenRecordset("SELECT rowid AS RID," +
                                                 schema::Columns<KSD>{KSD::路線番号, KSD::SaveOrder}.list() + " FROM " +
                                                 TblKansokuSeikaData +
                                                 " WHERE JobId = ? AND DataKubun = ? AND 事業番号 = ? ORDER BY rowid",
                                             dao::dbOpenSnapshot, job.jobId, kind, jigyo);
        while (!rs.IsEOF()) {
            const vb::Variant order = rs.Fields(2).Value();
            if (!order.isNull())
                rows_.emplace(Key{fold(asText(rs.Fields(1).Value())), static_cast<long>(vb::CDbl(order))},
                              vb::CDbl(rs.Fields(0).Value()));
            rs.MoveNext();
        }
        rs.Close();
    }
    const double* find(const std::string& route, long order) const {
        auto it = rows_.find(Key{fold(route), order});
        return it == rows_.end() ? nullptr : &it->second;
    }
    void add(const std::string& route, long order, double rowid) { rows_.emplace(Key{fold(route), order}, rowid); }

private:
    struct Key {
        std::string route;
        long order;
        bool operator==(const Key& o) const { return order == o.order && route == o.route; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<std::string>()(k.route) * 31 + std::hash<long>()(k.order);
        }
    };
    std::unordered_map<Key, double, KeyHash> rows_;
};

}  // namespace

void saveVariation(dao::Database& db, const Job& job, const std::string& jigyo, const std::string& kind, VarGrid& g,
                   const VarContext& ctx) {
    StoredKeys stored(db, job, jigyo, kind);
    // The two updates: a route end has no previous mean difference.
    const std::string updateEnd =
        schema::Columns<KSD>{KSD::前回観測日, KSD::前回標高, KSD::移転量, KSD::変動量}.updateSet() + " WHERE rowid = ?";
    const std::string updateInterval =
        schema::Columns<KSD>{KSD::前回観測日, KSD::前回標高, KSD::移転量, KSD::変動量, KSD::前回中数}.updateSet() +
        " WHERE rowid = ?";
    const int n = g.Rows();
    dao::Params values;
    values.reserve(6);
    for (int r = 1; r < n; r += 2) {
        VarRow& pt = g.rows[static_cast<std::size_t>(r)];
        const std::string& route = pt[vcRosen];
        const long order = static_cast<long>(lv::val(pt[vcSaveOrder]));
        if (!pt[vcPrevHeight].empty()) pt[vcPrevHeight] = lv::fmt(lv::val(pt[vcPrevHeight]), ctx.formats.height);
        const bool routeEnd = r + 2 >= n || pt[vcDate].empty();

        values.clear();
        values.push_back(emptyToNull(pt[vcPrevDate]));
        values.push_back(emptyToNull(pt[vcPrevHeight]));
        values.push_back(emptyToNull(pt[vcRelocation]));
        values.push_back(emptyToNull(pt[vcVariation]));
        // The interval's previous mean difference (below a "-3" group, not the mean height shown there).
        if (!routeEnd) values.push_back(emptyToNull(g.intervalDifference(r + 1, vcPrevHeight)));
        if (const double* rowid = stored.find(route, order)) {
            values.push_back(vb::Variant(*rowid));
            db.Execute(routeEnd ? updateEnd : updateInterval, values);
        } else {
            // A key the table does not hold: a row with the key and these columns only.
            std::vector<KSD::Col> cols{KSD::JobId,   KSD::DataKubun, KSD::事業番号, KSD::路線番号, KSD::SaveOrder,
                                       KSD::前回観測日, KSD::前回標高,   KSD::移転量,   KSD::変動量};
            if (!routeEnd) cols.push_back(KSD::前回中数);
            dao::Params params;
            params.reserve(5 + values.size());
            params.push_back(vb::Variant(job.jobId));
            params.push_back(vb::Variant(kind));
            params.push_back(vb::Variant(jigyo));
            params.push_back(vb::Variant(route));
            params.push_back(vb::Variant(static_cast<std::int32_t>(order)));
            for (const vb::Variant& v : values) params.push_back(v);
            db.Execute(schema::Columns<KSD>(std::move(cols)).insertInto(), params);
            dao::Recordset id = db.OpenRecordset("SELECT last_insert_rowid() AS RID", dao::dbOpenSnapshot);
            stored.add(route, order, vb::CDbl(id.Fields(0).Value()));
            id.Close();
        }
    }
}

Outcome Fnc_HendoSave(const Job& job, const std::string& jigyo, const std::string& kindCaption, VarGrid& grid,
                      const VarContext& ctx) {
    const std::string project = text::trim(jigyo);
    const std::string kind = vb::Left(kindCaption, 1);
    if (project.empty() || kind.empty()) return Outcome::failed("キー項目が入力されておりません。", "", Icon::None);
    // A previous value or relocation typed into the grid and never entered would be stored
    // (and its variation computed from its leading digits only): refused like an entry.
    for (int r = 1; r < grid.Rows(); ++r)
        for (int c : {int(vcPrevHeight), int(vcRelocation)})
            if (Outcome o = numberCheck(grid.cell(r, c)); !o) return o;
    // The stored variations must be those of the grid as it stands: a computation that
    // fails is reported and nothing is written.
    if (Outcome o = Fnc_Calculate(grid, ctx); !o) return o;
    try {
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath);
        {
            dao::Transaction tx;
            saveVariation(db, job, project, kind, grid, ctx);
            tx.commit();
        }
        db.Close();
        return true;
    } catch (const std::exception& e) {
        return Outcome::failed(vb::errorDescription(e), "Fnc_HendoSave", Icon::Critical);
    }
}

}  // namespace fieldbook
