# Writes a C++ source that holds the bytes of the schema script INPUT as
# schema::detail::embeddedScript(). Run with cmake -DINPUT=... -DOUTPUT=... -P Embed.cmake.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}"
"// Generated at build time from the schema script; do not edit.
#include <string_view>

namespace schema::detail {

static const unsigned char kScript[] = {
    ${bytes}0x00};

std::string_view embeddedScript() {
    return {reinterpret_cast<const char*>(kScript), sizeof(kScript) - 1};
}

}  // namespace schema::detail
")
