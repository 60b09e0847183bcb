// Column lists of the shared row types.

#include "schema/Rows.h"

#include "vb/Conversion.h"

namespace schema {

// A comma goes in before each name but the first, so none trails and an empty list gives an empty
// string.
std::string joinNames(const std::vector<Column>& cols) {
    std::string s;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        if (i) s += ',';
        s += cols[i].name;
    }
    return s;
}

// No row gives nullopt, while a row with a null Exe_Dir gives an empty string, so callers can tell
// the two apart.
std::optional<std::string> readExeDir(dao::Database& db) {
    using AE = A_ExePathRow;
    const Columns<AE> cols{AE::Exe_Dir};
    dao::Recordset rs = db.OpenRecordset(cols.selectFrom() + " LIMIT 1", dao::dbOpenSnapshot);
    std::optional<std::string> dir;
    if (!rs.IsEOF()) {
        const vb::Variant v = rs.Fields(0).Value();
        dir = v.isNull() ? std::string() : vb::CStr(v);
    }
    rs.Close();
    return dir;
}

}  // namespace schema
