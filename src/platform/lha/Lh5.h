#pragma once
// The pieces of the LHA writer that stand on their own: the archive CRC and the -lh5- coder.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lha {
struct Member;
}

namespace lha::detail {

// CRC-16 as LHA computes it over member data and level-2 headers (polynomial 0x8005 reflected,
// starting at 0).
std::uint16_t crc16(std::uint16_t crc, const void* data, std::size_t size);

// The -lh5- form of `data`: LZSS over an 8 KiB window (matches of 3 to 256 bytes) coded in blocks
// of static Huffman tables. Empty input gives an empty result.
std::string compressLh5(std::string_view data);

// writeArchive, and with alwaysLh5 every non-empty file is written -lh5- even when it does not
// shrink (for checking the coder on small and incompressible data).
void writeArchive(const std::filesystem::path& archive, const std::vector<Member>& members, bool alwaysLh5);

}  // namespace lha::detail
