#include "schema/Upgrade.h"

namespace schema {

std::string addColumnStatement(const ColumnAddition& a) {
    return std::string("ALTER TABLE ") + a.table + " ADD COLUMN " + a.column + " " + a.kind;
}

bool hasColumn(dao::Database& db, const std::string& table, const std::string& column) {
    const dao::TableDef def = db.TableDefs()(table);
    return def.Fields().contains(column);
}

bool addColumnIfMissing(dao::Database& db, const ColumnAddition& a) {
    if (hasColumn(db, a.table, a.column)) return false;
    db.Execute(addColumnStatement(a));
    return true;
}

}  // namespace schema
