// Fuzz target of the previous-survey reader: any bytes as an observed height-difference
// file, read with era dates and with western dates. A file is either refused with a
// reading error or gives benchmark and interval rows in pairs with calendar dates.
#include "hdfile/core/Zenkai.h"

#include "vb/CalendarDate.h"
#include "vb/Error.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace hdfile::core;
    const TextLines text = textLinesFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    for (bool wareki : {true, false}) {
        try {
            const ZenkaiRead r = readZenkai(text, wareki, [] { return RodTable{}; });
            if (r.rows.size() % 2 != 0) std::abort();
            for (std::size_t i = 0; i < r.rows.size(); i += 2) {
                const std::string& d = r.rows[i][zcDate];
                if (!d.empty() && !vb::readDate(d, vb::DateForm::Slashed)) std::abort();
            }
        } catch (const vb::Error&) {
            // The reader's report of a broken file.
        }
    }
    return 0;
}
