// Decoding -lh5-, -lh6- and -lh7- data: blocks of static Huffman tables over an LZSS window
// (8, 32 or 64 KiB). Codes are looked up in tables (12 bits at once for the literal/length
// code, 8 for the others, a second table for longer codes), the bits are taken from a 64-bit
// buffer filled eight bytes at a time, and the output goes through a buffer that keeps the
// window behind it.
//
// A stream is refused when a table is no complete code, a count is out of range or the data
// ends before the original size is reached; the CRC of the output says whether it is right.

#include "lha/Lh5.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace lha::detail {
namespace {

constexpr int kNPMax = 16 + 1;          // distance classes of -lh7-
constexpr int kMaxLen = 16;

constexpr std::uint32_t kSub = 0x80000000u;  // the entry points to a second table

// A Huffman lookup table: `root` bits index the first table; an entry is the symbol and its
// length (bits 16..23), or kSub and the offset of a second table indexed by the next 16 - root
// bits.
struct Table {
    int root = 0;
    std::vector<std::uint32_t> e;
};

class BitReader {
public:
    explicit BitReader(const PackedSource& read) : read_(read) {}

    // At least 56 bits in the buffer (zeros past the end of the data, counted in padded_).
    void refill() {
        if (end_ - pos_ >= 8) {
            std::uint64_t v;
            std::memcpy(&v, pos_, 8);
            v = __builtin_bswap64(v);
            // The bits below the count are those of the bytes that follow: the next fill
            // puts the same bits there again.
            buf_ |= v >> count_;
            pos_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        while (count_ <= 56) {
            if (pos_ == end_ && !fetch()) {
                count_ += 8;
                padded_ += 8;
                continue;
            }
            buf_ |= static_cast<std::uint64_t>(*pos_++) << (56 - count_);
            count_ += 8;
        }
    }
    unsigned peek16() const { return static_cast<unsigned>(buf_ >> 48); }
    void skip(int n) {
        buf_ <<= n;
        count_ -= n;
    }
    // n bits (0 to 16) after a refill.
    unsigned take(int n) {
        if (n == 0) return 0;
        const auto v = static_cast<unsigned>(buf_ >> (64 - n));
        skip(n);
        return v;
    }
    unsigned get(int n) {
        refill();
        return take(n);
    }
    // Whether bits past the end of the data have been used.
    bool overrun() const { return padded_ > count_; }

private:
    bool fetch() {
        const std::size_t n = read_(chunk_.data(), chunk_.size());
        pos_ = chunk_.data();
        end_ = pos_ + n;
        return n > 0;
    }

    const PackedSource& read_;
    std::array<unsigned char, 64 * 1024> chunk_{};
    const unsigned char* pos_ = nullptr;
    const unsigned char* end_ = nullptr;
    std::uint64_t buf_ = 0;
    int count_ = 0;
    std::int64_t padded_ = 0;
};

// The table of the canonical code of `len` (codes ordered by length, then by symbol); false
// when the lengths are no complete code.
bool build(Table& t, int root, const std::uint8_t* len, int n) {
    std::array<unsigned, kMaxLen + 1> count{};
    for (int i = 0; i < n; ++i) ++count[len[i]];
    std::array<std::uint32_t, kMaxLen + 2> start{};
    std::uint32_t total = 0;
    for (int l = 1; l <= kMaxLen; ++l) {
        start[l] = total;
        total += count[l] << (kMaxLen - l);
    }
    if (total != 1u << kMaxLen) return false;
    t.root = root;
    t.e.assign(std::size_t{1} << root, 0);
    const int subBits = kMaxLen - root;
    for (int s = 0; s < n; ++s) {
        const int l = len[s];
        if (l == 0) continue;
        const std::uint32_t code = start[l];  // left-aligned in 16 bits
        start[l] += 1u << (kMaxLen - l);
        const std::uint32_t entry = static_cast<std::uint32_t>(s) | static_cast<std::uint32_t>(l) << 16;
        if (l <= root) {
            const std::uint32_t first = code >> (kMaxLen - root);
            std::fill_n(t.e.begin() + first, std::size_t{1} << (root - l), entry);
            continue;
        }
        const std::uint32_t prefix = code >> subBits;
        if (!(t.e[prefix] & kSub)) {
            t.e[prefix] = kSub | static_cast<std::uint32_t>(t.e.size());
            t.e.resize(t.e.size() + (std::size_t{1} << subBits), 0);
        }
        const std::size_t base = t.e[prefix] & 0xFFFFFF;
        const std::uint32_t low = code & ((1u << subBits) - 1);
        std::fill_n(t.e.begin() + static_cast<std::ptrdiff_t>(base + low), std::size_t{1} << (kMaxLen - l), entry);
    }
    return true;
}

// A table that gives `symbol` without taking a bit (a block using one symbol only).
void single(Table& t, int symbol) {
    t.root = 1;
    t.e.assign(2, static_cast<std::uint32_t>(symbol));
}

// The next symbol (after a refill).
inline unsigned decode(const Table& t, BitReader& br) {
    const unsigned v = br.peek16();
    std::uint32_t e = t.e[v >> (kMaxLen - t.root)];
    if (e & kSub) e = t.e[(e & 0xFFFFFF) + (v & ((1u << (kMaxLen - t.root)) - 1))];
    br.skip(static_cast<int>((e >> 16) & 0xFF));
    return e & 0xFFFF;
}

class Decoder {
public:
    Decoder(int dictionaryBits, const PackedSource& read) : br_(read), np_(dictionaryBits + 1), pbits_(dictionaryBits > 13 ? 5 : 4) {}

    const char* run(std::uint64_t size, const DecodedSink& write, std::uint16_t& crc, int dictionaryBits) {
        const std::size_t window = std::size_t{1} << dictionaryBits;
        constexpr std::size_t kFlush = 256 * 1024;
        // Room for a match of the longest length and an overlong word copy past kFlush.
        std::vector<unsigned char> out(window + kFlush + 512);
        // Before the first byte the window holds blanks, as the LHA archivers start it.
        std::memset(out.data(), 0x20, window);
        unsigned char* const base = out.data();
        std::size_t pos = window, from = window;
        std::uint64_t left = size;  // bytes still to produce after those in out[from, pos)
        crc = 0;
        unsigned blockLeft = 0;
        auto flush = [&] {
            const std::size_t n = pos - from;
            crc = crc16(crc, base + from, n);
            write(base + from, n);
            std::memmove(base, base + pos - window, window);
            pos = from = window;
        };
        while (left > 0) {
            if (blockLeft == 0) {
                if (br_.overrun()) return "データが途中で切れています";
                blockLeft = br_.get(16);
                if (blockLeft == 0) return "ブロックの長さが 0 です";
                if (const char* bad = readTables()) return bad;
            }
            --blockLeft;
            br_.refill();
            const unsigned c = decode(c_, br_);
            if (c < 256) {
                base[pos++] = static_cast<unsigned char>(c);
                --left;
            } else {
                std::size_t len = c - 253;
                const unsigned p = decode(p_, br_);
                const std::size_t dist = (p <= 1 ? p : (1u << (p - 1)) + br_.take(static_cast<int>(p - 1))) + 1;
                if (len > left) len = static_cast<std::size_t>(left);
                left -= len;
                unsigned char* d = base + pos;
                const unsigned char* s = d - dist;
                if (dist >= 8) {
                    for (std::size_t k = 0; k < len; k += 8) std::memcpy(d + k, s + k, 8);
                } else {
                    for (std::size_t k = 0; k < len; ++k) d[k] = s[k];
                }
                pos += len;
            }
            if (pos >= window + kFlush) flush();
        }
        flush();
        return br_.overrun() ? "データが途中で切れています" : nullptr;
    }

private:
    // The lengths of a code of `n` symbols at most (kNT or the distance classes) and its table;
    // `special` is the count after which a 2-bit run of zero lengths follows (-1: none).
    const char* readShortLengths(Table& t, int nn, int nbits, int special) {
        const int n = static_cast<int>(br_.get(nbits));
        if (n == 0) {
            const int symbol = static_cast<int>(br_.get(nbits));
            if (symbol >= nn) return "符号表が壊れています";
            single(t, symbol);
            return nullptr;
        }
        if (n > nn) return "符号表が壊れています";
        std::array<std::uint8_t, kNT> len{};
        int i = 0;
        while (i < n) {
            br_.refill();
            int c = static_cast<int>(br_.peek16() >> 13);
            if (c == 7) {
                // 7 and up: one more for each 1 bit that follows, then a 0 bit.
                unsigned mask = 1u << 12;
                while ((br_.peek16() & mask) && c < kMaxLen + 1) {
                    mask >>= 1;
                    ++c;
                }
                if (c > kMaxLen) return "符号表が壊れています";
                br_.skip(c - 3);
            } else {
                br_.skip(3);
            }
            len[static_cast<std::size_t>(i++)] = static_cast<std::uint8_t>(c);
            if (i == special) {
                const int zeros = static_cast<int>(br_.get(2));
                if (i + zeros > nn) return "符号表が壊れています";
                i += zeros;  // already 0
            }
        }
        return build(t, 8, len.data(), nn) ? nullptr : "符号表が壊れています";
    }

    const char* readTables() {
        if (const char* bad = readShortLengths(t_, kNT, kTBits, 3)) return bad;
        const int n = static_cast<int>(br_.get(kCBits));
        if (n == 0) {
            const int symbol = static_cast<int>(br_.get(kCBits));
            if (symbol >= kNC) return "符号表が壊れています";
            single(c_, symbol);
        } else {
            if (n > kNC) return "符号表が壊れています";
            std::array<std::uint8_t, kNC> len{};
            int i = 0;
            while (i < n) {
                br_.refill();
                const unsigned c = decode(t_, br_);
                if (c <= 2) {
                    const int zeros = c == 0 ? 1 : c == 1 ? static_cast<int>(br_.take(4)) + 3
                                                          : static_cast<int>(br_.take(kCBits)) + 20;
                    if (i + zeros > kNC) return "符号表が壊れています";
                    i += zeros;  // already 0
                } else {
                    len[static_cast<std::size_t>(i++)] = static_cast<std::uint8_t>(c - 2);
                }
            }
            if (!build(c_, 12, len.data(), kNC)) return "符号表が壊れています";
        }
        return readShortLengths(p_, np_, pbits_, -1);
    }

    BitReader br_;
    int np_;
    int pbits_;
    Table t_, c_, p_;
};

}  // namespace

const char* decodeLh5(int dictionaryBits, std::uint64_t size, const PackedSource& read, const DecodedSink& write,
                      std::uint16_t& crc) {
    crc = 0;
    if (size == 0) return nullptr;
    auto decoder = std::make_unique<Decoder>(dictionaryBits, read);
    return decoder->run(size, write, crc, dictionaryBits);
}

std::string decompressLh5(std::string_view packed, std::size_t size) {
    std::string out;
    out.reserve(size);
    std::size_t at = 0;
    const PackedSource read = [&](unsigned char* buf, std::size_t n) {
        n = std::min(n, packed.size() - at);
        std::memcpy(buf, packed.data() + at, n);
        at += n;
        return n;
    };
    std::uint16_t crc = 0;
    if (const char* bad = decodeLh5(13, size, read, [&](const unsigned char* p, std::size_t n) {
            out.append(reinterpret_cast<const char*>(p), n);
        }, crc))
        throw std::runtime_error(bad);
    return out;
}

}  // namespace lha::detail
