#pragma once
// The pieces of the LHA writer that stand on their own: the archive CRC and the -lh5- coder.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lha::detail {

// CRC-16 as LHA computes it over member data and level-2 headers (polynomial 0x8005 reflected,
// starting at 0).
std::uint16_t crc16(std::uint16_t crc, const void* data, std::size_t size);

// The -lh5- form of `data`: LZSS over an 8 KiB window (matches of 3 to 256 bytes) coded in blocks
// of static Huffman tables. Empty input gives an empty result.
std::string compressLh5(std::string_view data);

}  // namespace lha::detail
