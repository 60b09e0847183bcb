// The -lh5- coder.
//
// LZSS over an 8 KiB window: a literal byte or a match of 3 to 256 bytes at a distance of 1 to
// 8 KiB, found through hash chains with one step of lazy evaluation. The codes go out in blocks,
// each with its own static Huffman tables, most significant bit first:
//   16 bits   number of codes in the block
//   T table   code lengths of the table that codes the C lengths (19 symbols, 5-bit count, and a
//             2-bit count of zero lengths after the third)
//   C table   code lengths of the 510 literal/length symbols (9-bit count, coded with T)
//   P table   code lengths of the 14 distance classes (4-bit count)
//   codes     a C code; for a match also a P code and the distance's low bits
// Every table holds at least two symbols (the one-symbol form of a table is not read back by every
// reader). Code lengths are limited to 16 bits and the codes are canonical (shorter codes first,
// within one length in symbol order), as the readers build them.

#include "lha/Lh5.h"

#include <algorithm>
#include <array>
#include <queue>
#include <utility>
#include <vector>

namespace lha::detail {
namespace {

constexpr int kDicBits = 13;
constexpr int kDicSize = 1 << kDicBits;
constexpr int kMaxDistance = kDicSize - 1;
constexpr int kMaxMatch = 256;
constexpr int kMinMatch = 3;
static_assert(kNC == 256 + kMaxMatch - kMinMatch + 1);
constexpr int kNP = kDicBits + 1;                     // 14 distance classes
constexpr int kPBits = 4;
constexpr int kMaxCodeLength = 16;
constexpr std::size_t kBlockCodes = 32768;

constexpr int kHashBits = 15;
constexpr int kMaxChain = 96;
constexpr int kNiceLength = 128;
constexpr int kLazyLimit = 32;

class BitWriter {
public:
    explicit BitWriter(std::string& out) : out_(out) {}
    void put(int bits, unsigned value) {
        acc_ = (acc_ << bits) | (value & ((1u << bits) - 1u));
        count_ += bits;
        while (count_ >= 8) {
            count_ -= 8;
            out_.push_back(static_cast<char>((acc_ >> count_) & 0xFF));
        }
    }
    void flush() {
        if (count_ > 0) out_.push_back(static_cast<char>((acc_ << (8 - count_)) & 0xFF));
        count_ = 0;
        acc_ = 0;
    }

private:
    std::string& out_;
    std::uint64_t acc_ = 0;
    int count_ = 0;
};

// Huffman code lengths for `freq`, none longer than kMaxCodeLength (frequencies are halved until
// the tree fits). A symbol of frequency 0 gets length 0.
std::vector<std::uint8_t> codeLengths(std::vector<std::uint32_t> freq) {
    const std::size_t n = freq.size();
    std::vector<std::uint8_t> len(n, 0);
    for (;;) {
        using Node = std::pair<std::uint64_t, int>;
        std::priority_queue<Node, std::vector<Node>, std::greater<Node>> heap;
        std::vector<int> parent(2 * n, -1);
        for (std::size_t i = 0; i < n; ++i)
            if (freq[i] > 0) heap.push({freq[i], static_cast<int>(i)});
        if (heap.size() < 2) {
            if (!heap.empty()) len[static_cast<std::size_t>(heap.top().second)] = 1;
            return len;
        }
        int next = static_cast<int>(n);
        while (heap.size() > 1) {
            const Node a = heap.top();
            heap.pop();
            const Node b = heap.top();
            heap.pop();
            parent[static_cast<std::size_t>(a.second)] = next;
            parent[static_cast<std::size_t>(b.second)] = next;
            heap.push({a.first + b.first, next++});
        }
        // Depths: parents are numbered after their children, so one pass from the root down.
        std::vector<int> depth(static_cast<std::size_t>(next), 0);
        int longest = 0;
        for (int node = next - 2; node >= 0; --node) {
            const int p = parent[static_cast<std::size_t>(node)];
            if (p < 0) continue;
            depth[static_cast<std::size_t>(node)] = depth[static_cast<std::size_t>(p)] + 1;
            if (node < static_cast<int>(n)) longest = std::max(longest, depth[static_cast<std::size_t>(node)]);
        }
        if (longest <= kMaxCodeLength) {
            for (std::size_t i = 0; i < n; ++i) len[i] = freq[i] > 0 ? static_cast<std::uint8_t>(depth[i]) : 0;
            return len;
        }
        for (auto& f : freq)
            if (f > 0) f = (f + 1) / 2;
    }
}

// Canonical codes for the lengths.
std::vector<std::uint16_t> canonicalCodes(const std::vector<std::uint8_t>& len) {
    std::array<unsigned, kMaxCodeLength + 2> count{}, start{};
    for (auto l : len) ++count[l];
    count[0] = 0;
    unsigned code = 0;
    for (int l = 1; l <= kMaxCodeLength; ++l) {
        code = (code + count[static_cast<std::size_t>(l - 1)]) << 1;
        start[static_cast<std::size_t>(l)] = code;
    }
    std::vector<std::uint16_t> codes(len.size(), 0);
    for (std::size_t i = 0; i < len.size(); ++i)
        if (len[i] > 0) codes[i] = static_cast<std::uint16_t>(start[len[i]]++);
    return codes;
}

// A table of fewer than two symbols gets a second one (or two), so that every table is a complete
// code of at least one bit per symbol: some readers mishandle the one-symbol form of a table.
std::vector<std::uint8_t> atLeastTwo(std::vector<std::uint8_t> len) {
    std::size_t used = 0, only = 0;
    for (std::size_t i = 0; i < len.size(); ++i)
        if (len[i] > 0) {
            ++used;
            only = i;
        }
    if (used >= 2) return len;
    if (used == 0) only = 0;
    len[only] = 1;
    len[only == 0 ? 1 : 0] = 1;
    return len;
}

int trimmedCount(const std::vector<std::uint8_t>& len) {
    int n = static_cast<int>(len.size());
    while (n > 0 && len[static_cast<std::size_t>(n - 1)] == 0) --n;
    return n;
}

// Code lengths of the T or P table; `special` is the index after which a 2-bit count of zero
// lengths follows (-1: none).
void writeLengths(BitWriter& bw, const std::vector<std::uint8_t>& len, int countBits, int special) {
    const int n = trimmedCount(len);
    bw.put(countBits, static_cast<unsigned>(n));
    int i = 0;
    while (i < n) {
        const int k = len[static_cast<std::size_t>(i++)];
        if (k <= 6) bw.put(3, static_cast<unsigned>(k));
        else bw.put(k - 3, (1u << (k - 3)) - 2u);
        if (i == special) {
            while (i < 6 && len[static_cast<std::size_t>(i)] == 0) ++i;
            bw.put(2, static_cast<unsigned>((i - 3) & 3));
        }
    }
}

// Walks the C lengths as they are written, handing each T symbol (and its extra bits) to `emit`.
template <class Emit>
void walkCLengths(const std::vector<std::uint8_t>& cLen, int n, Emit emit) {
    int i = 0;
    while (i < n) {
        const int k = cLen[static_cast<std::size_t>(i++)];
        if (k != 0) {
            emit(k + 2, 0, 0u);
            continue;
        }
        int run = 1;
        while (i < n && cLen[static_cast<std::size_t>(i)] == 0) {
            ++i;
            ++run;
        }
        if (run <= 2) {
            for (int j = 0; j < run; ++j) emit(0, 0, 0u);
        } else if (run <= 18) {
            emit(1, 4, static_cast<unsigned>(run - 3));
        } else if (run == 19) {
            emit(0, 0, 0u);
            emit(1, 4, 15u);
        } else {
            emit(2, kCBits, static_cast<unsigned>(run - 20));
        }
    }
}

int distanceClass(unsigned p) {
    int c = 0;
    while (p) {
        ++c;
        p >>= 1;
    }
    return c;
}

class Encoder {
public:
    explicit Encoder(std::string& out) : bw_(out) {
        codes_.reserve(kBlockCodes);
        dists_.reserve(kBlockCodes);
    }

    void literal(unsigned char c) {
        codes_.push_back(c);
        dists_.push_back(0);
        if (codes_.size() == kBlockCodes) sendBlock();
    }
    void match(int length, int distance) {
        codes_.push_back(static_cast<std::uint16_t>(256 + length - kMinMatch));
        dists_.push_back(static_cast<std::uint16_t>(distance - 1));
        if (codes_.size() == kBlockCodes) sendBlock();
    }
    void finish() {
        if (!codes_.empty()) sendBlock();
        bw_.flush();
    }

private:
    void sendBlock() {
        std::vector<std::uint32_t> cFreq(kNC, 0), pFreq(kNP, 0);
        for (std::size_t i = 0; i < codes_.size(); ++i) {
            ++cFreq[codes_[i]];
            if (codes_[i] >= 256) ++pFreq[static_cast<std::size_t>(distanceClass(dists_[i]))];
        }
        const auto cLen = atLeastTwo(codeLengths(cFreq));
        const auto cCode = canonicalCodes(cLen);
        const auto pLen = atLeastTwo(codeLengths(pFreq));
        const auto pCode = canonicalCodes(pLen);
        const int n = trimmedCount(cLen);
        std::vector<std::uint32_t> tFreq(kNT, 0);
        walkCLengths(cLen, n, [&](int t, int, unsigned) { ++tFreq[static_cast<std::size_t>(t)]; });
        const auto tLen = atLeastTwo(codeLengths(tFreq));
        const auto tCode = canonicalCodes(tLen);

        bw_.put(16, static_cast<unsigned>(codes_.size()));
        writeLengths(bw_, tLen, kTBits, 3);
        bw_.put(kCBits, static_cast<unsigned>(n));
        walkCLengths(cLen, n, [&](int t, int extraBits, unsigned extra) {
            bw_.put(tLen[static_cast<std::size_t>(t)], tCode[static_cast<std::size_t>(t)]);
            if (extraBits) bw_.put(extraBits, extra);
        });
        writeLengths(bw_, pLen, kPBits, -1);

        for (std::size_t i = 0; i < codes_.size(); ++i) {
            const unsigned c = codes_[i];
            bw_.put(cLen[c], cCode[c]);
            if (c < 256) continue;
            const unsigned p = dists_[i];
            const int cls = distanceClass(p);
            bw_.put(pLen[static_cast<std::size_t>(cls)], pCode[static_cast<std::size_t>(cls)]);
            if (cls > 1) bw_.put(cls - 1, p);
        }
        codes_.clear();
        dists_.clear();
    }

    BitWriter bw_;
    std::vector<std::uint16_t> codes_;
    std::vector<std::uint16_t> dists_;
};

}  // namespace

std::string compressLh5(std::string_view data) {
    std::string out;
    if (data.empty()) return out;
    out.reserve(data.size() / 2 + 64);
    Encoder enc(out);

    const auto* in = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t n = data.size();
    std::vector<std::int32_t> head(std::size_t{1} << kHashBits, -1);
    std::vector<std::int32_t> prev(kDicSize, -1);
    constexpr std::size_t kMask = kDicSize - 1;

    auto hashAt = [&](std::size_t i) {
        const std::uint32_t v = static_cast<std::uint32_t>(in[i]) << 16 | static_cast<std::uint32_t>(in[i + 1]) << 8 | in[i + 2];
        return (v * 2654435761u) >> (32 - kHashBits);
    };
    auto insert = [&](std::size_t i) {
        if (i + kMinMatch > n) return;
        const auto h = hashAt(i);
        prev[i & kMask] = head[h];
        head[h] = static_cast<std::int32_t>(i);
    };
    // The longest earlier match for position i (length 0 when none of at least kMinMatch).
    auto longest = [&](std::size_t i, int& distance) {
        if (i + kMinMatch > n) return 0;
        const int limit = static_cast<int>(std::min<std::size_t>(kMaxMatch, n - i));
        int best = kMinMatch - 1;
        std::int32_t cand = head[hashAt(i)];
        int chain = kMaxChain;
        while (cand >= 0 && static_cast<std::int64_t>(i) - cand <= kMaxDistance && chain-- > 0) {
            const unsigned char* a = in + cand;
            const unsigned char* b = in + i;
            if (a[best] == b[best] && a[0] == b[0] && a[1] == b[1]) {
                int len = 2;
                while (len < limit && a[len] == b[len]) ++len;
                if (len > best) {
                    best = len;
                    distance = static_cast<int>(i - static_cast<std::size_t>(cand));
                    if (len >= kNiceLength || len == limit) break;
                }
            }
            const std::int32_t next = prev[static_cast<std::size_t>(cand) & kMask];
            if (next >= cand) break;
            cand = next;
        }
        return best >= kMinMatch ? best : 0;
    };

    std::size_t i = 0;
    bool pending = false;  // a match found at i - 1 waits to see whether i has a longer one
    int pendingLen = 0, pendingDist = 0;
    while (i < n) {
        int dist = 0;
        const int len = (pending && pendingLen >= kLazyLimit) ? 0 : longest(i, dist);
        insert(i);
        if (pending) {
            if (len > pendingLen) {
                enc.literal(in[i - 1]);
                pendingLen = len;
                pendingDist = dist;
                ++i;
                continue;
            }
            enc.match(pendingLen, pendingDist);
            const std::size_t end = i - 1 + static_cast<std::size_t>(pendingLen);
            for (std::size_t k = i + 1; k < end; ++k) insert(k);
            i = end;
            pending = false;
            continue;
        }
        if (len >= kMinMatch) {
            pending = true;
            pendingLen = len;
            pendingDist = dist;
        } else {
            enc.literal(in[i]);
        }
        ++i;
    }
    if (pending) enc.match(pendingLen, pendingDist);
    enc.finish();
    return out;
}

}  // namespace lha::detail
