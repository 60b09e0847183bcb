// Column upgrades of a job database made by an earlier release: EditTextData, Rireki and
// ZenkaiData get the columns, sizes and types that the current programs use.

#include "Mainframe.h"

#include "schema/Upgrade.h"
#include "shared/Common.h"

namespace mainframe {

namespace {

struct Upgrade {
    schema::ColumnAddition added;  // added when missing
    const char* checkedColumn;  // altered when its size (or, with textOnly, its type) differs
    const char* alterStatement;
    long size;       // wanted size; 0 when only the type counts
    bool textOnly;   // any text column is left alone
};

constexpr Upgrade upgrades[] = {
    {schema::EditTextDataSuijunShubetsu, "往復点数",
     "ALTER TABLE EditTextData ALTER COLUMN 往復点数 TEXT(4)", 4, false},
    {schema::RirekiSuijunShubetsu, "等級",
     "ALTER TABLE Rireki ALTER COLUMN 等級 TEXT(1)", 0, true},
    {schema::ZenkaiDataSaveOrder, "等級標石番号",
     "ALTER TABLE ZenkaiData ALTER COLUMN 等級標石番号 TEXT(13)", 13, false},
};

}  // namespace

void sub_TableUpgrade() {
    dao::Workspace& ws = dao::DBEngine::Workspaces(0);
    SharedDb = ws.OpenDatabase(Common::DbPath);
    for (const Upgrade& u : upgrades) {
        bool checkedOk = false;
        {
            const dao::TableDef def = SharedDb.TableDefs()(u.added.table);
            const auto& fields = def.Fields();
            for (int i = 0; i < fields.Count(); ++i) {
                const dao::FieldDef& f = fields(i);
                if (f.Name == u.checkedColumn)
                    checkedOk = u.textOnly ? f.Type == dao::dbText : f.Size == u.size;
            }
        }
        schema::addColumnIfMissing(SharedDb, u.added);
        if (!checkedOk) SharedDb.Execute(u.alterStatement);
    }
    SharedDb.Close();
    ws.Close();
}

}  // namespace mainframe
