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

std::string alterColumnStatement(const ColumnResize& r) {
    return std::string("ALTER TABLE ") + r.table + " ALTER COLUMN " + r.column + " " + r.kind;
}

bool resizeColumnIfDifferent(dao::Database& db, const ColumnResize& r) {
    {
        const dao::TableDef def = db.TableDefs()(r.table);
        const auto& fields = def.Fields();
        for (int i = 0; i < fields.Count(); ++i)
            if (fields(i).Name == r.column && fields(i).Size == r.size) return false;
    }
    db.Execute(alterColumnStatement(r));
    return true;
}

}  // namespace schema
