#pragma once
// A set of stored rows replaced by a save, each stored row keeping its place in its table.
//
// A save that deleted a set's rows and inserted them again would put them after every other
// set's rows: a reader that takes the rows of several sets in the order the table holds them
// (the results file, a backup) would then read them in another order after a save that changed
// nothing. Here each row the save writes goes over the stored row of the set with the same key
// (the first one no row written before took), a row with a key the set does not hold is added
// at the end, and the stored rows no written row took are deleted. A save that writes what is
// stored leaves every row as it stood, byte for byte: a row whose stored values are those the
// save writes (as the table would store them) is not written at all.

#include "dao/Dao.h"
#include "schema/Rows.h"
#include "vb/Conversion.h"
#include "vb/Strings.h"

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <unordered_map>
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
            keys_.push_back(std::move(text));
            order_.push_back(id);
        }
        rs.Close();
        taken_.assign(order_.size(), 0);
        insert_ = written.insertInto();
        // The row is written only where a column differs from what it would store: each
        // comparison takes the column's affinity (as storing the value would) and compares text
        // byte for byte, whatever collation the column declares. The values are bound once,
        // as ?1 … ?n, each used by its column's assignment and its comparison; the rowid is ?n+1.
        // (Built by appending: GCC 12 at -O3 warns falsely on a literal followed by a string.)
        std::string set, same;
        std::size_t n = 0;
        for (typename Row::Col c : written.cols()) {
            const std::string name = schema::nameOf<Row>(c);
            std::string value("?");
            value += std::to_string(++n);
            if (n > 1) {
                set += ", ";
                same += " AND ";
            }
            set.append(name).append(" = ").append(value);
            same.append(name).append(" IS ").append(value).append(" COLLATE BINARY");
        }
        update_ = "UPDATE ";
        update_.append(table).append(" SET ").append(set).append(" WHERE rowid = ?").append(std::to_string(n + 1));
        update_.append(" AND NOT (").append(same).append(")");
    }

    // Writes one row: the written columns' values, in their order.
    void write(dao::Params&& values) {
        row_.reserve(values.size() + 1);
        row_.assign(std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
        put();
    }
    void write(const dao::Params& values) {
        row_.reserve(values.size() + 1);
        row_.assign(values.begin(), values.end());
        put();
    }
    void write(std::initializer_list<vb::Variant> values) {
        row_.reserve(values.size() + 1);
        row_.assign(values.begin(), values.end());
        put();
    }

    // Deletes the stored rows of the set that no written row took.
    void finish() {
        const std::string del = "DELETE FROM " + std::string(Row::table) + " WHERE rowid = ?";
        for (std::size_t i = 0; i < order_.size(); ++i)
            if (!taken_[i]) db_.Execute(del, dao::Params{vb::Variant(order_[i])});
    }

private:
    // Writes the row in row_ (held with room for the rowid, so that no row's values move
    // again to make room for it).
    void put() {
        std::string text;
        for (std::size_t k : key_) text += keyText(row_.at(k));
        const std::size_t pos = take(text);
        if (pos == order_.size()) {
            db_.Execute(insert_, row_);
            return;
        }
        row_.push_back(vb::Variant(order_[pos]));
        db_.Execute(update_, row_);
    }

    // The position of the first stored row with the key that no row written before took (the
    // number of stored rows where there is none), taken. Rows are mostly written in the order
    // they are stored: the first row not taken is tried first, the rows by key only otherwise.
    std::size_t take(const std::string& text) {
        while (next_ < order_.size() && taken_[next_]) ++next_;
        if (next_ < order_.size() && keys_[next_] == text) {
            taken_[next_] = 1;
            return next_++;
        }
        if (!indexed_) {
            byKey_.reserve(keys_.size());
            for (std::size_t i = 0; i < keys_.size(); ++i) byKey_[keys_[i]].at.push_back(i);
            indexed_ = true;
        }
        const auto at = byKey_.find(text);
        if (at == byKey_.end()) return order_.size();
        // Rows taken are passed for good (the rows of a key are listed in stored order).
        const std::vector<std::size_t>& rows = at->second.at;
        std::size_t& from = at->second.from;
        while (from < rows.size() && taken_[rows[from]]) ++from;
        if (from == rows.size()) return order_.size();
        taken_[rows[from]] = 1;
        return rows[from++];
    }

    // One key column's text, ended by a separator no stored text holds (so the columns of a
    // key of several stay apart).
    static std::string keyText(const vb::Variant& v) {
        return (v.isNull() ? std::string() : vb::Trim(vb::CStr(v))) + '\x1f';
    }

    dao::Database& db_;
    std::vector<std::size_t> key_;
    std::vector<double> order_;       // the set's rowids, in stored order
    std::vector<std::string> keys_;  // each stored row's key
    std::vector<char> taken_;        // each stored row, whether a written row took it
    std::size_t next_ = 0;           // no stored row before it is left
    bool indexed_ = false;
    struct KeyRows {
        std::vector<std::size_t> at;  // the stored rows of a key, in stored order
        std::size_t from = 0;         // the first of them not passed
    };
    std::unordered_map<std::string, KeyRows> byKey_;
    std::string insert_, update_;
    dao::Params row_;  // the row being written, kept from row to row
};

}  // namespace keptrows
