#include "lha/Lh5.h"

#include <array>

namespace lha::detail {
namespace {

constexpr std::array<std::uint16_t, 256> makeTable() {
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = i;
        for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ 0xA001u : r >> 1;
        t[i] = static_cast<std::uint16_t>(r);
    }
    return t;
}
constexpr auto kTable = makeTable();

}  // namespace

std::uint16_t crc16(std::uint16_t crc, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    unsigned c = crc;
    for (std::size_t i = 0; i < size; ++i) c = (c >> 8) ^ kTable[(c ^ p[i]) & 0xFF];
    return static_cast<std::uint16_t>(c);
}

}  // namespace lha::detail
