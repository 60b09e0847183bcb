#pragma once
// A set of stored rows replaced by a save, each stored row keeping its place in its table.
//
// A save that deleted a set's rows and inserted them again would put them after every other
// set's rows: a reader that takes the rows of several sets in the order the table holds them
// (the results file, a backup) would then read them in another order after a save that changed
// nothing. Here each row the save writes takes the place (the rowid) of the stored row of the
// set with the same key (the first one no row written before took), a row with a key the set
// does not hold is added at the end, and the stored rows no written row took are gone. A save
// that writes what is stored leaves every row as it stood, byte for byte.
//
// The set's rows are deleted once, when the replacement begins, and each written row is
// inserted again under the rowid of the stored row it takes, with the columns the save does not
// write copied from that row: as cheap as a plain delete and insert, where writing each row
// over its stored one by an update cost half as much again. Rows of new keys are inserted when
// the replacement finishes, after every kept row has its place back, so that none takes a rowid
// a kept row still waits for. All of it runs inside the save's one transaction.

#include "dao/Dao.h"
#include "schema/Rows.h"
#include "vb/Conversion.h"
#include "vb/Strings.h"

#include <cstddef>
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
        // The columns the save does not write: a kept row takes them over from its stored row.
        std::vector<typename Row::Col> others;
        for (int c = 0; c < Row::ColumnCount; ++c) {
            const auto col = static_cast<typename Row::Col>(c);
            bool isWritten = false;
            for (typename Row::Col w : written.cols()) isWritten = isWritten || w == col;
            if (!isWritten) others.push_back(col);
        }
        std::string otherNames;
        for (typename Row::Col o : others) otherNames += ", " + schema::nameOf<Row>(o);
        const std::string table(Row::table);
        dao::Recordset rs = db_.OpenRecordset("SELECT rowid AS RID" + keyNames + otherNames + " FROM " + table +
                                                  where + " ORDER BY rowid",
                                              dao::dbOpenSnapshot, params);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const double id = vb::CDbl(rs.Fields(0).Value());
            std::string text;
            for (std::size_t i = 0; i < key_.size(); ++i) text += keyText(rs.Fields(static_cast<int>(i + 1)).Value());
            keys_.push_back(std::move(text));
            order_.push_back(id);
            if (!others.empty()) {
                dao::Params kept;
                kept.reserve(others.size());
                for (std::size_t i = 0; i < others.size(); ++i)
                    kept.push_back(rs.Fields(static_cast<int>(1 + key_.size() + i)).Value());
                others_.push_back(std::move(kept));
            }
        }
        rs.Close();
        taken_.assign(order_.size(), 0);
        insert_ = written.insertInto();
        std::string marks = "?";
        for (std::size_t i = 0; i < written.size() + others.size(); ++i) marks += ",?";
        insertAt_ = "INSERT INTO " + table + " (rowid, " + written.list() + otherNames + ") VALUES (" + marks + ")";
        if (!order_.empty()) db_.Execute("DELETE FROM " + table + where, params);
    }

    // Writes one row: the written columns' values, in their order.
    void write(dao::Params values) {
        std::string text;
        for (std::size_t k : key_) text += keyText(values.at(k));
        const std::size_t pos = take(text);
        if (pos == order_.size()) {
            added_.push_back(std::move(values));
            return;
        }
        values.insert(values.begin(), vb::Variant(order_[pos]));
        if (!others_.empty()) values.insert(values.end(), others_[pos].begin(), others_[pos].end());
        db_.Execute(insertAt_, values);
    }

    // Adds the rows of keys the set did not hold, at the table's end. (The stored rows no
    // written row took were deleted with the set.)
    void finish() {
        for (const dao::Params& values : added_) db_.Execute(insert_, values);
        added_.clear();
    }

private:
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
    std::vector<dao::Params> others_;  // each stored row's columns the save does not write
    std::vector<dao::Params> added_;   // the written rows of keys the set did not hold
    std::size_t next_ = 0;           // no stored row before it is left
    bool indexed_ = false;
    struct KeyRows {
        std::vector<std::size_t> at;  // the stored rows of a key, in stored order
        std::size_t from = 0;         // the first of them not passed
    };
    std::unordered_map<std::string, KeyRows> byKey_;
    std::string insert_, insertAt_;
};

}  // namespace keptrows
