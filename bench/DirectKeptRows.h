#pragma once
// A set of stored rows replaced with SQLite's C API, each stored row keeping its place in its
// table: the direct partner of the programs' saves that keep their rows.
//
// The set's rowids and keys are read in rowid order; each row written goes over the first
// stored row of the same key that no row written before took, by one prepared update that
// leaves the row alone where every column already holds what is written; a row of a key the
// set does not hold is inserted; the stored rows no written row took are deleted at the end.
// The caller opens and ends the transaction.

#include <sqlite3.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bench {

class DirectKeptRows {
public:
    // A column written: its name, and the SQL of its value where every row writes the same
    // (a literal), empty where the caller binds it.
    struct Col {
        const char* name;
        const char* value = "";
    };

    // `where` (" WHERE …", literal values) selects the set's stored rows of `table`; `key`
    // names the columns that tell one row of the set from another.
    DirectKeptRows(sqlite3* db, const std::string& table, const std::string& where,
                   std::initializer_list<const char*> key, std::initializer_list<Col> cols)
        : db_(db), table_(table) {
        std::string keys;
        for (const char* k : key) keys += std::string(", ") + k;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, ("SELECT rowid" + keys + " FROM " + table + where + " ORDER BY rowid").c_str(), -1, &st,
                           nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string text;
            for (int i = 1; i < sqlite3_column_count(st); ++i) {
                const unsigned char* t = sqlite3_column_text(st, i);
                if (t) text += trimmed(reinterpret_cast<const char*>(t));
                text += '\x1f';
            }
            rowids_.push_back(sqlite3_column_int64(st, 0));
            keys_.push_back(std::move(text));
        }
        sqlite3_finalize(st);
        taken_.assign(rowids_.size(), 0);
        // The values bound as ?1 … ?n (each used twice by the update), the rowid as ?n+1.
        std::string names, values, set, same;
        int n = 0;
        for (const Col& c : cols) {
            const std::string v = *c.value ? c.value : "?" + std::to_string(++n);
            const char* sep = names.empty() ? "" : ", ";
            names += sep + std::string(c.name);
            values += sep + v;
            set += sep + std::string(c.name) + " = " + v;
            same += (same.empty() ? "" : " AND ") + std::string(c.name) + " IS " + v + " COLLATE BINARY";
        }
        sqlite3_prepare_v2(db, ("INSERT INTO " + table + " (" + names + ") VALUES (" + values + ")").c_str(), -1,
                           &insert_, nullptr);
        sqlite3_prepare_v2(db,
                           ("UPDATE " + table + " SET " + set + " WHERE rowid = ?" + std::to_string(n + 1) + " AND NOT (" +
                            same + ")")
                               .c_str(),
                           -1, &update_, nullptr);
        rowidParam_ = n + 1;
    }
    ~DirectKeptRows() {
        sqlite3_finalize(insert_);
        sqlite3_finalize(update_);
    }
    DirectKeptRows(const DirectKeptRows&) = delete;
    DirectKeptRows& operator=(const DirectKeptRows&) = delete;

    // The statement that writes the row of this key (the key columns' texts, in the order
    // the constructor named them): the update of the stored row it takes, its rowid bound, or
    // the insert. The caller binds the values and calls write().
    sqlite3_stmt* row(std::initializer_list<std::string_view> key) {
        text_.clear();
        for (std::string_view k : key) (text_ += trimmed(k)) += '\x1f';
        const std::size_t pos = take();
        if (pos == rowids_.size()) return st_ = insert_;
        sqlite3_bind_int64(update_, rowidParam_, rowids_[pos]);
        return st_ = update_;
    }

    // Runs the statement row() gave.
    void write() {
        sqlite3_step(st_);
        sqlite3_reset(st_);
    }

    // Deletes the stored rows that no written row took.
    void finish() {
        sqlite3_stmt* del = nullptr;
        sqlite3_prepare_v2(db_, ("DELETE FROM " + table_ + " WHERE rowid = ?").c_str(), -1, &del, nullptr);
        for (std::size_t i = 0; i < rowids_.size(); ++i) {
            if (taken_[i]) continue;
            sqlite3_bind_int64(del, 1, rowids_[i]);
            sqlite3_step(del);
            sqlite3_reset(del);
        }
        sqlite3_finalize(del);
    }

private:
    static std::string_view trimmed(std::string_view t) {
        const std::size_t a = t.find_first_not_of(' ');
        return a == std::string_view::npos ? std::string_view() : t.substr(a, t.find_last_not_of(' ') - a + 1);
    }

    // The first stored row of the key not taken (the number of stored rows where there is
    // none), taken: the next stored row when it has the key (rows are mostly written in
    // stored order), else looked up by key.
    std::size_t take() {
        while (next_ < rowids_.size() && taken_[next_]) ++next_;
        if (next_ < rowids_.size() && keys_[next_] == text_) {
            taken_[next_] = 1;
            return next_++;
        }
        if (byKey_.empty())
            for (std::size_t i = 0; i < keys_.size(); ++i) byKey_[keys_[i]].push_back(i);
        const auto at = byKey_.find(text_);
        if (at != byKey_.end())
            for (std::size_t i : at->second)
                if (!taken_[i]) {
                    taken_[i] = 1;
                    return i;
                }
        return rowids_.size();
    }

    sqlite3* db_;
    std::string table_, text_;
    std::vector<sqlite3_int64> rowids_;  // the set's rows, in stored order
    std::vector<std::string> keys_;      // each stored row's key
    std::vector<char> taken_;            // each stored row, whether a written row took it
    std::size_t next_ = 0;               // no stored row before it is left
    std::unordered_map<std::string, std::vector<std::size_t>> byKey_;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* update_ = nullptr;
    sqlite3_stmt* st_ = nullptr;
    int rowidParam_ = 0;
};

}  // namespace bench
