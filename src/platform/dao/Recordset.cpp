// Recordsets: placeholder until the cursor implementation lands.
#include "dao/Internal.h"

namespace dao::detail {
struct RecordsetImpl {};
std::shared_ptr<RecordsetImpl> openRecordset(const std::shared_ptr<DatabaseImpl>&, std::string_view, int, const Params&) {
    raise(3251, "Operation is not supported for this type of object.");
}
}  // namespace dao::detail
