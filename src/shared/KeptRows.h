#pragma once
// A set of stored rows replaced by a save, each stored row keeping its place in its table.
//
// A save that deleted a set's rows and inserted them again would put them after every other
// set's rows: a reader that takes the rows of several sets in the order the table holds them
// (the results file, a backup) would then read them in another order after a save that changed
// nothing. Here each row the save writes goes over the stored row of the set with the same key
// (the first one no row written before took), a row with a key the set does not hold is added
// at the end, and the stored rows no written row took are deleted. A save that writes what is
// stored leaves every row as it stood, byte for byte.

#include "dao/Dao.h"
#include "schema/Rows.h"
#include "vb/Conversion.h"
#include "vb/Strings.h"

#include <cstddef>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace keptrows {

template <class Row>
class Replacement {
public:
    // `where` (" WHERE …", with `params`) selects the set's stored rows; `key` is the column
    // that tells one row of the set from another; `written` the columns the save writes (every
    // column unless given): a stored row keeps the others as they stand.
    Replacement(dao::Database& db, const std::string& where, const dao::Params& params, typename Row::Col key,
                const schema::Columns<Row>& written = schema::Columns<Row>())
        : db_(db), key_(written.size()) {
        for (std::size_t i = 0; i < written.size(); ++i)
            if (written.cols()[i] == key) key_ = i;
        const std::string table(Row::table);
        const std::size_t n = written.size();
        dao::Recordset rs = db_.OpenRecordset("SELECT rowid AS RID, " + written.list() + " FROM " + table + where +
                                                  " ORDER BY rowid",
                                              dao::dbOpenSnapshot, params);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const double id = vb::CDbl(rs.Fields(0).Value());
            std::vector<vb::Variant> row;
            row.reserve(n);
            for (std::size_t i = 0; i < n; ++i) row.push_back(rs.Fields(static_cast<int>(i + 1)).Value());
            stored_[keyText(row.at(key_))].push_back(id);
            order_.push_back(id);
            values_.emplace(id, std::move(row));
        }
        rs.Close();
        insert_ = written.insertInto();
        update_ = written.updateSet() + " WHERE rowid = ?";
    }

    // Writes one row: the written columns' values, in their order.
    void write(dao::Params values) {
        auto at = stored_.find(keyText(values.at(key_)));
        if (at == stored_.end() || at->second.empty()) {
            db_.Execute(insert_, values);
            return;
        }
        const double id = at->second.front();
        at->second.pop_front();
        taken_.insert(id);
        // A row written as it is stored is left as it stands: no write, nothing to change.
        if (sameAsStored(values_.at(id), values)) return;
        values.push_back(vb::Variant(id));
        db_.Execute(update_, values);
    }

    // Deletes the stored rows of the set that no written row took.
    void finish() {
        const std::string del = "DELETE FROM " + std::string(Row::table) + " WHERE rowid = ?";
        for (double id : order_)
            if (!taken_.count(id)) db_.Execute(del, dao::Params{vb::Variant(id)});
    }

private:
    // Whether writing `values` over a stored row would store what it holds: the same values, a
    // number beside the same number (a column of numbers keeps a whole double as the whole number
    // it read back as). Anything else, a text beside a number included, is written.
    static bool sameAsStored(const std::vector<vb::Variant>& stored, const dao::Params& values) {
        if (stored.size() != values.size()) return false;
        for (std::size_t i = 0; i < stored.size(); ++i) {
            const vb::Variant& a = stored[i];
            const vb::Variant& b = values[i];
            if (a == b) continue;
            if (a.isNumber() && b.isNumber() && vb::CDbl(a) == vb::CDbl(b)) continue;
            return false;
        }
        return true;
    }

    static std::string keyText(const vb::Variant& v) { return v.isNull() ? std::string() : vb::Trim(vb::CStr(v)); }

    dao::Database& db_;
    std::size_t key_;
    std::map<std::string, std::deque<double>> stored_;
    std::vector<double> order_;
    std::set<double> taken_;
    std::map<double, std::vector<vb::Variant>> values_;
    std::string insert_, update_;
};

}  // namespace keptrows
