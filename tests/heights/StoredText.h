#pragma once
// Stored rows as texts to compare: a table read back after a save, cell by cell.

#include "dao/Dao.h"
#include "vb/Conversion.h"

#include <string>

namespace storedtext {

// A stored value as text, Null named.
inline std::string cell(const vb::Variant& v) { return v.isNull() ? std::string("Null") : vb::CStr(v); }

// The recordset's current row, each column as "name(type)=value ": a value that reads alike but
// is stored as another kind differs.
inline std::string typedRow(dao::Recordset& rs) {
    std::string row;
    for (int i = 0; i < rs.Fields().Count(); ++i) {
        const vb::Variant v = rs.Fields(i).Value();
        row += rs.Fields(i).Name() + "(" + std::to_string(static_cast<int>(v.type())) + ")=" + cell(v) + " ";
    }
    return row;
}

// Every row a query gives, its columns each in brackets, a row a line.
inline std::string bracketedRows(dao::Database& db, const std::string& sql) {
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
    std::string out;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        for (int c = 0; c < rs.Fields().Count(); ++c) out += "[" + cell(rs.Fields(c).Value()) + "]";
        out += "\n";
    }
    rs.Close();
    return out;
}

}  // namespace storedtext
