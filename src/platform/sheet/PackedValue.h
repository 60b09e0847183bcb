#pragma once
// A cell's value as a row of the sheet keeps it: its column and the value in 16 bytes, where a
// column with a vb::Variant took 48. A text of up to 13 bytes lies in the value itself; a
// longer one in a block of its own, shared by the copies of the value (a page copied from the
// template shares its captions with the template). The value read back is the one written, of
// the same kind, bit for bit.

#include "vb/Variant.h"

#include <cstdint>

namespace sheet {

class PackedValue {
public:
    // The column must lie in 1 to 65535 (the sheet has 16384 columns).
    PackedValue(int column, const vb::Variant& value);
    PackedValue(const PackedValue& o);
    PackedValue(PackedValue&& o) noexcept;
    PackedValue& operator=(const PackedValue& o);
    PackedValue& operator=(PackedValue&& o) noexcept;
    ~PackedValue();

    int column() const { return col_; }
    bool isEmpty() const { return kind_ == Empty; }
    // The value as it was written.
    vb::Variant value() const;
    // Replaces the value; the column stays.
    void set(const vb::Variant& value);

    // The most bytes of a text kept in the value itself.
    static constexpr int kShortText = 13;

private:
    enum Kind : std::uint8_t { Empty, Null, Bool, Byte, Integer, Long, Single, Double, Date, ShortText, LongText };
    struct LongBlock;  // a longer text with the count of values sharing it

    void assign(const vb::Variant& value);
    void release();
    LongBlock* longBlock() const;

    std::uint16_t col_;
    std::uint8_t kind_ : 4;
    std::uint8_t size_ : 4;       // bytes of a short text
    unsigned char bytes_[kShortText];  // a short text, a number's bytes or the long text's block
};

static_assert(sizeof(PackedValue) == 16, "a packed value takes 16 bytes");

}  // namespace sheet
