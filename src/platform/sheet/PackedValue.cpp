/*
 * Packs a vb::Variant into a column number, two 4-bit fields and 13 raw bytes, and unpacks it
 * again. The assign step picks a kind from the type the variant holds and writes the bytes;
 * value() reads them back by that kind, so both must agree on the type stored under each. Only
 * LongText owns memory: its bytes hold a pointer to a counted block, which copies share, moves
 * hand over and release() gives up. Setting the kind to Empty ends a value's claim on its block.
 */
#include "sheet/PackedValue.h"

#include "vb/Error.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace sheet {

// A text too long for the value itself: its bytes after the count of the values that share it.
struct PackedValue::LongBlock {
    std::atomic<std::uint32_t> shared;
    std::uint32_t size;
    char* text() { return reinterpret_cast<char*>(this + 1); }

    // The header and the text share one allocation: with an 8-byte header, 14 bytes of text take
    // 22. The count starts at 1 for the value being made, and no terminating zero is stored, so
    // readers must go by size.
    static LongBlock* make(const std::string& s) {
        if (s.size() > UINT32_MAX) throw std::bad_alloc();
        void* p = ::operator new(sizeof(LongBlock) + s.size());
        auto* b = new (p) LongBlock{{1}, static_cast<std::uint32_t>(s.size())};
        std::memcpy(b->text(), s.data(), s.size());
        return b;
    }
    // Relaxed order is enough, as the caller copies from a value that already keeps the block
    // alive.
    void hold() { shared.fetch_add(1, std::memory_order_relaxed); }
    void drop() {
        // fetch_sub gives the count before the subtraction, so 1 means this was the last holder.
        // Acquire and release order makes the other holders' use of the block finish before it is
        // freed.
        if (shared.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        // Made by placement new in raw memory, so it is destroyed and freed in two steps to match.
        this->~LongBlock();
        ::operator delete(this);
    }
};

namespace {

// bytes_ starts three bytes into the value, where a double or a pointer is not aligned; copying
// bytewise avoids a misaligned access.
template <class T>
void store(unsigned char* at, const T& x) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(at, &x, sizeof x);
}
template <class T>
T load(const unsigned char* at) {
    T x;
    std::memcpy(&x, at, sizeof x);
    return x;
}

}  // namespace

PackedValue::PackedValue(int column, const vb::Variant& value) : kind_(Empty), size_(0) {
    // Checked before the narrowing below, where 65536 would become column 0.
    if (column < 1 || column > UINT16_MAX) throw vb::Error(1004, "'Cells' メソッドは失敗しました。", "sheet");
    col_ = static_cast<std::uint16_t>(column);
    assign(value);
}

PackedValue::PackedValue(const PackedValue& o) : col_(o.col_), kind_(o.kind_), size_(o.size_) {
    std::memcpy(bytes_, o.bytes_, sizeof bytes_);
    if (kind_ == LongText) longBlock()->hold();
}

PackedValue::PackedValue(PackedValue&& o) noexcept : col_(o.col_), kind_(o.kind_), size_(o.size_) {
    std::memcpy(bytes_, o.bytes_, sizeof bytes_);
    // The block's count stays as it is: the pointer has changed owner, and an Empty source no
    // longer drops it. The source keeps its column.
    o.kind_ = Empty;
}

PackedValue& PackedValue::operator=(const PackedValue& o) {
    if (this == &o) return *this;
    // Two values sharing one block end with its count unchanged: one up here, one down in
    // release().
    if (o.kind_ == LongText) o.longBlock()->hold();
    release();
    col_ = o.col_;
    kind_ = o.kind_;
    size_ = o.size_;
    std::memcpy(bytes_, o.bytes_, sizeof bytes_);
    return *this;
}

PackedValue& PackedValue::operator=(PackedValue&& o) noexcept {
    if (this == &o) return *this;
    release();
    col_ = o.col_;
    kind_ = o.kind_;
    size_ = o.size_;
    std::memcpy(bytes_, o.bytes_, sizeof bytes_);
    o.kind_ = Empty;
    return *this;
}

PackedValue::~PackedValue() { release(); }

void PackedValue::release() {
    if (kind_ == LongText) longBlock()->drop();
    kind_ = Empty;
}

PackedValue::LongBlock* PackedValue::longBlock() const { return load<LongBlock*>(bytes_); }

void PackedValue::set(const vb::Variant& value) {
    // Made before the old value goes: a value set from itself stays whole.
    PackedValue made(col_, value);
    *this = std::move(made);
}

// Overwrites the bytes without releasing what they held, so it may run only on a value that owns
// no block; the constructor calls it on a fresh one, and set() goes through that constructor.
void PackedValue::assign(const vb::Variant& value) {
    size_ = 0;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                kind_ = Empty;
            } else if constexpr (std::is_same_v<T, vb::NullTag>) {
                kind_ = Null;
            } else if constexpr (std::is_same_v<T, bool>) {
                kind_ = Bool;
                bytes_[0] = x ? 1 : 0;
            } else if constexpr (std::is_same_v<T, std::uint8_t>) {
                kind_ = Byte;
                store(bytes_, x);
            } else if constexpr (std::is_same_v<T, std::int16_t>) {
                kind_ = Integer;
                store(bytes_, x);
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                kind_ = Long;
                store(bytes_, x);
            } else if constexpr (std::is_same_v<T, float>) {
                kind_ = Single;
                store(bytes_, x);
            } else if constexpr (std::is_same_v<T, double>) {
                kind_ = Double;
                store(bytes_, x);
            } else if constexpr (std::is_same_v<T, vb::DateValue>) {
                kind_ = Date;
                store(bytes_, x.serial);
            } else {
                // A type added to the variant without a branch above stops the build here instead
                // of being taken for text.
                static_assert(std::is_same_v<T, std::string>);
                // The limit counts bytes, not characters: 13 bytes stay inside and fit the 4-bit
                // size_, 14 go to a block.
                if (x.size() <= static_cast<size_t>(kShortText)) {
                    kind_ = ShortText;
                    size_ = static_cast<std::uint8_t>(x.size());
                    std::memcpy(bytes_, x.data(), x.size());
                } else {
                    store(bytes_, LongBlock::make(x));
                    kind_ = LongText;
                }
            }
        },
        value.storage());
}

vb::Variant PackedValue::value() const {
    switch (static_cast<Kind>(kind_)) {
    case Empty: return vb::Variant();
    case Null: return vb::Null;
    case Bool: return vb::Variant(bytes_[0] != 0);
    case Byte: return vb::Variant(load<std::uint8_t>(bytes_));
    case Integer: return vb::Variant(load<std::int16_t>(bytes_));
    case Long: return vb::Variant(static_cast<int>(load<std::int32_t>(bytes_)));
    case Single: return vb::Variant(load<float>(bytes_));
    case Double: return vb::Variant(load<double>(bytes_));
    case Date: return vb::Variant::date(load<double>(bytes_));
    // Built from pointer and length, so zero bytes inside a text survive.
    case ShortText: return vb::Variant(std::string(reinterpret_cast<const char*>(bytes_), size_));
    case LongText: {
        LongBlock* b = longBlock();
        return vb::Variant(std::string(b->text(), b->size));
    }
    }
    return vb::Variant();
}

}  // namespace sheet
