#include "lha/Lh5.h"

#include <array>
#include <cstring>

namespace lha::detail {
namespace {

// Eight tables: kTables[0] is the byte-at-a-time table; kTables[k][i] is the CRC of byte i
// followed by k zero bytes, so that eight bytes fold in at once (the archives are tens of MB).
using Tables = std::array<std::array<std::uint16_t, 256>, 8>;
constexpr Tables makeTables() {
    Tables t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = i;
        for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ 0xA001u : r >> 1;
        t[0][i] = static_cast<std::uint16_t>(r);
    }
    for (unsigned k = 1; k < 8; ++k)
        for (unsigned i = 0; i < 256; ++i)
            t[k][i] = static_cast<std::uint16_t>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
    return t;
}
constexpr Tables kTables = makeTables();

}  // namespace

std::uint16_t crc16(std::uint16_t crc, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    unsigned c = crc;
    while (size >= 8) {
        const unsigned a = (c ^ p[0]) & 0xFF, b = ((c >> 8) ^ p[1]) & 0xFF;
        c = kTables[7][a] ^ kTables[6][b] ^ kTables[5][p[2]] ^ kTables[4][p[3]] ^ kTables[3][p[4]] ^
            kTables[2][p[5]] ^ kTables[1][p[6]] ^ kTables[0][p[7]];
        p += 8;
        size -= 8;
    }
    for (std::size_t i = 0; i < size; ++i) c = (c >> 8) ^ kTables[0][(c ^ p[i]) & 0xFF];
    return static_cast<std::uint16_t>(c);
}

}  // namespace lha::detail
