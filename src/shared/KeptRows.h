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
        : Replacement(db, where, params, std::vector<typename Row::Col>{key}, written) {}

    // The same with a key of several columns (a row of the set is told by all of them together).
    Replacement(dao::Database& db, const std::string& where, const dao::Params& params,
                const std::vector<typename Row::Col>& key,
                const schema::Columns<Row>& written = schema::Columns<Row>())
        : db_(db) {
        std::string keyNames;
        for (typename Row::Col k : key) {
            std::size_t at = written.size();
            for (std::size_t i = 0; i < written.size(); ++i)
                if (written.cols()[i] == k) at = i;
            key_.push_back(at);
            keyNames += ", " + schema::nameOf<Row>(k);
        }
        const std::string table(Row::table);
        dao::Recordset rs = db_.OpenRecordset("SELECT rowid AS RID" + keyNames + " FROM " + table + where +
                                                  " ORDER BY rowid",
                                              dao::dbOpenSnapshot, params);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const double id = vb::CDbl(rs.Fields(0).Value());
            std::string text;
            for (std::size_t i = 0; i < key_.size(); ++i) text += keyText(rs.Fields(static_cast<int>(i + 1)).Value());
            stored_[text].push_back(id);
            order_.push_back(id);
        }
        rs.Close();
        insert_ = written.insertInto();
        update_ = written.updateSet() + " WHERE rowid = ?";
    }

    // Writes one row: the written columns' values, in their order.
    void write(dao::Params values) {
        std::string text;
        for (std::size_t k : key_) text += keyText(values.at(k));
        auto at = stored_.find(text);
        if (at == stored_.end() || at->second.empty()) {
            db_.Execute(insert_, values);
            return;
        }
        const double id = at->second.front();
        at->second.pop_front();
        taken_.insert(id);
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
    // One key column's text, ended by a separator no stored text holds (so the columns of a
    // key of several stay apart).
    static std::string keyText(const vb::Variant& v) {
        return (v.isNull() ? std::string() : vb::Trim(vb::CStr(v))) + '\x1f';
    }

    dao::Database& db_;
    std::vector<std::size_t> key_;
    std::map<std::string, std::deque<double>> stored_;
    std::vector<double> order_;
    std::set<double> taken_;
    std::string insert_, update_;
};

}  // namespace keptrows
