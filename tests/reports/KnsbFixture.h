#pragma once
// The variation book tests' rows: an ordinary observed row of the book's source table.

#include "dao/Dao.h"
#include "vb/Variant.h"

#include <map>
#include <string>

namespace knsb_test {

using Row = std::map<std::string, vb::Variant>;

// An ordinary observed row k: benchmark "BM<k>" (display "D<k>"), heights and values that
// differ from row to row, route "R-000001" unless given.
inline Row observedRow(int k) {
    return {{"水準点番号", "BM" + std::to_string(k)},
            {"事業番号", "1 4151015"},
            {"路線番号", "R-000001"},
            {"都道府県", "県" + std::to_string(k)},
            {"郡市町", "町" + std::to_string(k)},
            {"今回観測成果", std::to_string(10 + k) + ".1000"},
            {"前回観測成果", std::to_string(10 + k) + ".1010"},
            {"今回中数", "0." + std::to_string(1000 + k)},
            {"前回中数", "0." + std::to_string(2000 + k)},
            {"変動量", "-1.0"},
            {"備考1", "a" + std::to_string(k)},
            {"備考2", "b" + std::to_string(k)},
            {"今回観測日付", "2024/05/01"},
            {"前回観測日付", "2019/05/01"}};
}

// Inserts row into the book's source table (HendokansokuboData or KansokuSeikaDataHKSNB), one
// bound value per column the row names.
inline void insertRow(dao::Database& db, const std::string& table, const Row& row) {
    std::string cols, marks;
    dao::Params values;
    for (const auto& [col, v] : row) {
        cols += (cols.empty() ? "" : ", ") + col;
        marks += marks.empty() ? "?" : ", ?";
        values.push_back(v);
    }
    db.Execute("INSERT INTO " + table + " (" + cols + ") VALUES (" + marks + ")", values);
}

}  // namespace knsb_test
