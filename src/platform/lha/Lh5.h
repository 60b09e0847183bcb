#pragma once
// The pieces of the LHA reader and writer that stand on their own: the archive CRC, the -lh5-
// coder and the -lh5-/-lh6-/-lh7- decoder.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lha {
struct Member;
}

namespace lha::detail {

// The block format of -lh5-, -lh6- and -lh7- data, shared by the coder and the decoder.
inline constexpr int kNC = 256 + 256 - 3 + 1;  // literals and the match lengths 3..256 (510 symbols)
inline constexpr int kNT = 16 + 3;             // symbols of the code of the code lengths
inline constexpr int kCBits = 9;               // bits of the count of literal/length code lengths
inline constexpr int kTBits = 5;               // bits of the count of the code-length code's lengths

// CRC-16 as LHA computes it over member data and level-2 headers (polynomial 0x8005 reflected,
// starting at 0).
std::uint16_t crc16(std::uint16_t crc, const void* data, std::size_t size);

// The -lh5- form of `data`: LZSS over an 8 KiB window (matches of 3 to 256 bytes) coded in blocks
// of static Huffman tables. Empty input gives an empty result.
std::string compressLh5(std::string_view data);

// Where the decoder takes its packed bytes (fills the buffer, 0 at their end) and gives its output.
using PackedSource = std::function<std::size_t(unsigned char*, std::size_t)>;
using DecodedSink = std::function<void(const unsigned char*, std::size_t)>;

// Decodes `size` bytes of -lh5- (dictionaryBits 13), -lh6- (15) or -lh7- (16) data, handing them
// to `write` in order, and sets `crc` to their CRC-16. Returns nullptr, or what is wrong with
// the data (a table that is no code, data that ends too early).
const char* decodeLh5(int dictionaryBits, std::uint64_t size, const PackedSource& read, const DecodedSink& write,
                      std::uint16_t& crc);

// `size` bytes decoded from -lh5- data held in memory; throws std::runtime_error for broken data.
std::string decompressLh5(std::string_view packed, std::size_t size);

// writeArchive, and with alwaysLh5 every non-empty file is written -lh5- even when it does not
// shrink (for checking the coder on small and incompressible data).
void writeArchive(const std::filesystem::path& archive, const std::vector<Member>& members, bool alwaysLh5);

// Opens `soname` as the archive library the reader uses on its first read and looks up every
// function it calls; throws lha::Error naming the library (and the function it lacks) when it
// cannot. The reader itself opens libarchive this way, once.
void loadArchiveLibrary(const char* soname);

}  // namespace lha::detail
