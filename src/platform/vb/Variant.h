#pragma once
// The language runtime's Variant: a tagged value with Empty and Null kept apart
// from the empty text. Text is UTF-8; dates are day serials (days since 1899-12-30,
// the fraction the time of day) as the original runtime kept them.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace vb {

// Type codes as VarType reports them.
enum class VarType : int {
    Empty = 0,
    Null = 1,
    Integer = 2,   // 16-bit
    Long = 3,      // 32-bit
    Single = 4,
    Double = 5,
    Currency = 6,  // kept as a double scaled by nothing; reported only
    Date = 7,
    String = 8,
    Boolean = 11,
    Byte = 17,
};

struct NullTag {
    bool operator==(const NullTag&) const = default;
};
struct DateValue {
    double serial = 0.0;
    bool operator==(const DateValue&) const = default;
};

class Variant {
public:
    Variant() = default;                       // Empty
    Variant(NullTag) : v_(NullTag{}) {}
    Variant(bool b) : v_(b) {}
    Variant(std::uint8_t b) : v_(b) {}
    Variant(std::int16_t i) : v_(i) {}
    Variant(int i) : v_(static_cast<std::int32_t>(i)) {}   // Long
    Variant(long i) : v_(static_cast<std::int32_t>(i)) {}  // Long (range checked by callers)
    Variant(long long i) : v_(static_cast<double>(i)) {}   // wider than Long: Double
    Variant(float f) : v_(static_cast<float>(f)) {}
    Variant(double d) : v_(d) {}
    Variant(DateValue d) : v_(d) {}
    Variant(const char* s) : v_(std::string(s)) {}
    Variant(std::string s) : v_(std::move(s)) {}
    Variant(std::string_view s) : v_(std::string(s)) {}

    static Variant null() { return Variant(NullTag{}); }
    static Variant date(double serial) { return Variant(DateValue{serial}); }

    VarType type() const;
    bool isEmpty() const { return std::holds_alternative<std::monostate>(v_); }
    bool isNull() const { return std::holds_alternative<NullTag>(v_); }
    bool isString() const { return std::holds_alternative<std::string>(v_); }
    bool isDate() const { return std::holds_alternative<DateValue>(v_); }
    bool isBoolean() const { return std::holds_alternative<bool>(v_); }
    // True for Byte, Integer, Long, Single, Double (not Boolean, not Date).
    bool isNumber() const;

    // Raw access; the caller has checked the type.
    const std::string& str() const { return std::get<std::string>(v_); }
    double dateSerial() const { return std::get<DateValue>(v_).serial; }

    // Conversions with the language's rules (CStr, CDbl, CLng, CInt, CBool).
    // Null raises error 94, a text that is no number error 13, out of range error 6.
    // Empty converts to "" or 0.
    std::string toString() const;
    double toDouble() const;
    std::int32_t toLong() const;
    std::int16_t toInt() const;
    bool toBool() const;

    // Exact equality of type and value (not the language's "=" operator).
    bool operator==(const Variant& o) const { return v_ == o.v_; }

    using Storage = std::variant<std::monostate, NullTag, bool, std::uint8_t, std::int16_t, std::int32_t,
                                 float, double, DateValue, std::string>;
    const Storage& storage() const { return v_; }

private:
    Storage v_;
};

inline const Variant Null = Variant::null();

}  // namespace vb
