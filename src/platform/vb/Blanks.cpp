/*
 * Trims texts and turns blank ones into Null, with the trimmed overloads all resting on
 * trimmedView, which copies nothing; its result is valid only as long as the text it was given.
 */
#include "vb/Blanks.h"

#include "vb/Conversion.h"

#include <utility>

namespace vb {

std::string_view trimmedView(std::string_view s, std::string_view blanks) {
    const std::size_t b = s.find_first_not_of(blanks);
    // With nothing but blanks b is npos, and substr would throw. Otherwise "  ab " gives b = 2,
    // last = 3 and a length of 2.
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

std::string trimmed(std::string_view s, std::string_view blanks) { return std::string(trimmedView(s, blanks)); }
std::string trimmed(const std::string& s, std::string_view blanks) {
    return std::string(trimmedView(s, blanks));
}
std::string trimmed(const char* s, std::string_view blanks) { return std::string(trimmedView(s, blanks)); }

std::string trimmed(const Variant& v) {
    if (v.isNull() || v.isEmpty()) return {};
    if (v.isString()) return std::string(trimmedView(v.str()));  // no copy of the whole text first
    return std::string(trimmedView(CStr(v)));
}

bool isBlank(std::string_view s) { return s.find_first_not_of(kBlank) == std::string_view::npos; }

Variant emptyToNull(const std::string& s) { return isBlank(s) ? Variant::null() : Variant(s); }

// isBlank reads s before the move empties it.
Variant emptyToNull(std::string&& s) { return isBlank(s) ? Variant::null() : Variant(std::move(s)); }

}  // namespace vb
