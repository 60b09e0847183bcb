#include "backup/core/Upgrades.h"

#include "schema/Upgrade.h"
#include "vb/Error.h"

namespace backup {

namespace {

void addColumn(dao::Database& db, const schema::ColumnAddition& a, const char* title, const NoticeSink& notices) {
    bool present = false;
    try {
        present = schema::hasColumn(db, a.table, a.column);
    } catch (const std::exception& e) {
        tell(notices, {vb::errorDescription(e), title, Icon::Critical});
        return;
    }
    if (!present) db.Execute(schema::addColumnStatement(a));
}

}  // namespace

void sub_ZenkaiDataAddColumn(dao::Database& db, const NoticeSink& notices) {
    addColumn(db, schema::ZenkaiDataSaveOrder, "sub_ZenkaiDataAddColumn", notices);
}

void sub_KansokuHeadAddColumn(dao::Database& db, const NoticeSink& notices) {
    addColumn(db, schema::KansokuHeadRosenBango, "sub_KansokuHeadAddColumn", notices);
}

void sub_IndexAdd(dao::Database& db) {
    try {
        db.Execute("DROP INDEX PrimaryKey ON EditData");
    } catch (const vb::Error& e) {
        if (e.Number != 3371) throw;  // no such index: it is created below
    }
    db.Execute("CREATE INDEX PrimaryKey ON EditData (JobId,事業番号,路線番号,観測日,鎖部No,GroupCount) WITH PRIMARY");
}

}  // namespace backup
