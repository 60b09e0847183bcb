// Column upgrades of a job database made by an earlier release: EditTextData, Rireki and
// ZenkaiData get the columns, sizes and types that the current programs use.

#include "Mainframe.h"

#include "shared/Common.h"

namespace mainframe {

namespace {

struct Upgrade {
    const char* table;
    const char* addedColumn;   // added when missing
    const char* addStatement;
    const char* checkedColumn;  // altered when its size (or, with textOnly, its type) differs
    const char* alterStatement;
    long size;       // wanted size; 0 when only the type counts
    bool textOnly;   // any text column is left alone
};

constexpr Upgrade upgrades[] = {
    {"EditTextData", "水準点種別", "ALTER TABLE EditTextData ADD COLUMN 水準点種別 TEXT(2)", "往復点数",
     "ALTER TABLE EditTextData ALTER COLUMN 往復点数 TEXT(4)", 4, false},
    {"Rireki", "水準点種別", "ALTER TABLE Rireki ADD COLUMN 水準点種別 TEXT(2)", "等級",
     "ALTER TABLE Rireki ALTER COLUMN 等級 TEXT(1)", 0, true},
    {"ZenkaiData", "SaveOrder", "ALTER TABLE ZenkaiData ADD COLUMN SaveOrder LONG", "等級標石番号",
     "ALTER TABLE ZenkaiData ALTER COLUMN 等級標石番号 TEXT(13)", 13, false},
};

}  // namespace

void sub_TableUpgrade() {
    dao::Workspace& ws = dao::DBEngine::Workspaces(0);
    SharedDb = ws.OpenDatabase(Common::DbPath);
    for (const Upgrade& u : upgrades) {
        bool hasAdded = false;
        bool checkedOk = false;
        {
            const dao::TableDef def = SharedDb.TableDefs()(u.table);
            const auto& fields = def.Fields();
            for (int i = 0; i < fields.Count(); ++i) {
                const dao::FieldDef& f = fields(i);
                if (f.Name == u.addedColumn) hasAdded = true;
                if (f.Name == u.checkedColumn)
                    checkedOk = u.textOnly ? f.Type == dao::dbText : f.Size == u.size;
            }
        }
        if (!hasAdded) SharedDb.Execute(u.addStatement);
        if (!checkedOk) SharedDb.Execute(u.alterStatement);
    }
    SharedDb.Close();
    ws.Close();
}

}  // namespace mainframe
