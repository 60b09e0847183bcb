#pragma once
// The stored values holding a control character (a code below 32, or 127): what a save of a
// grid or a box must never write.

#include "dao/Dao.h"
#include "vb/Conversion.h"

#include <string>
#include <vector>

namespace ravo::test {

// The values of every row of `table` holding a control character, added to `out`.
inline void addControlCharacterValues(dao::Database& d, const std::string& table, std::vector<std::string>& out) {
    dao::Recordset rs = d.OpenRecordset("SELECT * FROM " + table, dao::dbOpenSnapshot);
    for (; !rs.IsEOF(); rs.MoveNext())
        for (int i = 0; i < rs.Fields().Count(); ++i) {
            const vb::Variant v = rs.Fields(i).Value();
            if (v.isNull()) continue;
            const std::string text = vb::CStr(v);
            for (unsigned char ch : text)
                if (ch < 32 || ch == 127) {
                    out.push_back(text);
                    break;
                }
        }
    rs.Close();
}

}  // namespace ravo::test
