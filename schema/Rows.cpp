// Column lists of the shared row types.

#include "schema/Rows.h"

namespace schema {

std::string joinNames(const std::vector<Column>& cols) {
    std::string s;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        if (i) s += ',';
        s += cols[i].name;
    }
    return s;
}

}  // namespace schema
