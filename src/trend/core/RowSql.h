#pragma once
// Statement pieces of the trend program named through the row types of its tables, so
// that its conditions name the same columns as its lists.
#include "schema/Rows.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace trend::rowsql {

// "a = ?": one bound condition on a column.
template <class Row>
std::string eq(typename Row::Col c) {
    return schema::nameOf<Row>(c) + " = ?";
}

// " WHERE a = ? AND b = ?": every column bound, in the order given.
template <class Row>
std::string whereEq(std::initializer_list<typename Row::Col> cols) {
    std::string sql;
    for (auto c : cols) sql += (sql.empty() ? " WHERE " : " AND ") + eq<Row>(c);
    return sql;
}

// The same for the columns of a list, in its order, so that the list's values bind to it.
template <class Row>
std::string whereEq(const schema::Columns<Row>& cols) {
    std::string sql;
    for (auto c : cols.cols()) sql += (sql.empty() ? " WHERE " : " AND ") + eq<Row>(c);
    return sql;
}

// The row's values in the order of the list, moved out of the row: for a row that is
// filled afresh before each statement, so that its values are not copied once more.
template <class Row>
dao::Params takeParams(const schema::Columns<Row>& cols, Row& row) {
    dao::Params p;
    p.reserve(cols.size());
    for (auto c : cols.cols()) p.push_back(std::move(row[c]));
    return p;
}

// "(DataKubun = ? OR DataKubun IS NULL)" for data kind "0", which also stands for rows
// stored without a kind; "DataKubun = ?" for any other kind.
template <class Row>
std::string kindIs(const std::string& kind) {
    const std::string k = schema::nameOf<Row>(Row::DataKubun);
    return kind == "0" ? "(" + k + " = ? OR " + k + " IS NULL)" : k + " = ?";
}

// " AND " and the kind's condition; binds the kind.
template <class Row>
std::string kindTerm(const std::string& kind, dao::Params& params) {
    params.push_back(vb::Variant(kind));
    return " AND " + kindIs<Row>(kind);
}

// " AND (DataKubun = '0' OR DataKubun IS NULL)": the rows of data kind "0".
template <class Row>
std::string kind0() {
    const std::string k = schema::nameOf<Row>(Row::DataKubun);
    return " AND (" + k + " = '0' OR " + k + " IS NULL)";
}

}  // namespace trend::rowsql
