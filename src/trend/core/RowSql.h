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

using schema::whereEq;

// The field of a column in a recordset, named through the row type.
template <class Row>
dao::Field field(const dao::Recordset& rs, typename Row::Col c) {
    return rs[schema::columnName<Row>(c)];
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
