// Number formats and typed entries: a value (its kind from the first byte, its number from the
// next eight) shown under the format that follows, and the rest read as an entry under it.
// Layout: kind, 8 bytes of a double, the format, a NUL, the entry text.
#include "sheet/NumberFormat.h"
#include "vb/Error.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9) return 0;
    double d;
    std::memcpy(&d, data + 1, sizeof d);
    const std::string rest(reinterpret_cast<const char*>(data + 9), size - 9);
    const size_t nul = rest.find('\0');
    const std::string format = rest.substr(0, nul);
    const std::string entry = nul == std::string::npos ? std::string() : rest.substr(nul + 1);
    vb::Variant value;
    switch (data[0] % 5) {
    case 0: value = vb::Variant(d); break;
    case 1: value = vb::Variant::date(d); break;
    case 2: value = vb::Variant(entry); break;
    case 3: value = vb::Variant(data[1] % 2 == 0); break;
    default: break;  // empty
    }
    try {
        (void)sheet::formatValue(value, format);
    } catch (const vb::Error&) {
        // A format the runtime refuses is reported as an error: no crash, no read past the end.
    }
    try {
        (void)sheet::generalText(d, 1 + data[0] % 16);
        (void)sheet::isGeneralFor(d, format);
        (void)sheet::isDateFormat(format);
        (void)sheet::isTextFormat(format);
        (void)sheet::fromLocalFormat(sheet::toLocalFormat(format));
        sheet::Entry e = sheet::readEntry(entry, format);
        (void)sheet::formatValue(e.value, e.impliedFormat.empty() ? format : e.impliedFormat);
    } catch (const vb::Error&) {
    }
    return 0;
}
