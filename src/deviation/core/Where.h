#pragma once
// The WHERE clause of a statement on one table, named through its row type.

#include "schema/Rows.h"

#include <initializer_list>
#include <string>

namespace deviation::core {

// " WHERE a = ? AND b = ? …" over columns of one row type, each bound in the order given.
template <class Row>
std::string whereEq(std::initializer_list<typename Row::Col> cols) {
    std::string sql;
    for (typename Row::Col c : cols) sql += (sql.empty() ? " WHERE " : " AND ") + schema::nameOf<Row>(c) + " = ?";
    return sql;
}

}  // namespace deviation::core
