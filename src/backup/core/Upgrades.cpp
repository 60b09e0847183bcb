/*
 * Runs the schema's upgrade and sorts a failed step by table and phase into stop, continue or
 * rethrow.
 */
#include "backup/core/Upgrades.h"

#include "schema/Rows.h"
#include "schema/Upgrade.h"

namespace backup {

bool upgradeForExport(dao::Database& db, const NoticeSink& notices) {
    try {
        schema::upgradeJobDatabase(db);
    } catch (const schema::UpgradeFailed& e) {
        if (e.table == schema::EditDataRow::table) {
            tell(notices, {e.Description, "sub_IndexAdd", Icon::Critical});
            return false;
        }
        // Only a failed look at the table is tolerated; a failure while changing ZenkaiData falls
        // through to the rethrow and reaches the caller.
        if (e.whileChecking && e.table == schema::ZenkaiDataRow::table) {
            tell(notices, {e.Description, "sub_ZenkaiDataAddColumn", Icon::Critical});
            return true;
        }
        if (e.whileChecking && e.table == schema::KansokuHeadRow::table) {
            tell(notices, {e.Description, "sub_KansokuHeadAddColumn", Icon::Critical});
            return true;
        }
        throw;
    }
    return true;
}

}  // namespace backup
