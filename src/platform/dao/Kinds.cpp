// Column kinds: reading declared types back, converting values on the way in and out.

#include "dao/Internal.h"
#include "vb/Strings.h"

#include "vb/Conversion.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace dao::detail {

// Carries values between the program's variants and SQLite's storage, steered by a column's kind.
// The kind comes from a declared type or a DAO type code; convertForColumn then fits an incoming
// value to it or raises, and bindValue hands the result to a statement without knowing the column,
// so conversion has to come first. On the way back cellOf takes the storage class and content, and
// valueOf shapes them by the kind. Writing is strict, while reading accepts whatever is stored and
// widens the result or falls back to text. No state is kept between calls.
ColumnKind kindFromDecl(std::string_view declIn) {
    const std::string d = upper(declIn);
    std::string base = d;
    long size = -1;
    // "VARCHAR(50)" gives the base VARCHAR and size 50. For "DECIMAL(10,2)" the number ends at the
    // comma, and the 10 is then ignored because only text kinds use the size. The blank left
    // before the bracket in "TEXT (20)" is trimmed below, or the name would match nothing.
    if (auto p = d.find('('); p != std::string::npos) {
        base = d.substr(0, p);
        size = std::strtol(d.c_str() + p + 1, nullptr, 10);
    }
    while (!base.empty() && base.back() == ' ') base.pop_back();
    auto is = [&](std::initializer_list<const char*> names) {
        for (auto n : names)
            if (base == n) return true;
        return false;
    };
    // Without brackets the size is still -1, so a bare TEXT gets 255, as does TEXT(0).
    if (is({"TEXT", "CHAR", "VARCHAR", "NVARCHAR", "NCHAR", "STRING", "ALPHANUMERIC", "CHARACTER"}))
        return {Kind::Text, size > 0 ? size : 255};
    if (is({"LONGTEXT", "MEMO", "NOTE", "CLOB", "NTEXT"})) return {Kind::Memo, 0};
    if (is({"BYTE", "TINYINT", "INTEGER1"})) return {Kind::Byte, 0};
    if (is({"SHORT", "SMALLINT", "INTEGER2"})) return {Kind::Short, 0};
    // BIGINT counts as Long too: convertForColumn holds it to 32 bits, while valueOf still reads
    // larger stored numbers.
    if (is({"LONG", "INTEGER", "INT", "INTEGER4", "BIGINT"})) return {Kind::Long, 0};
    if (is({"SINGLE", "REAL", "FLOAT4", "IEEESINGLE"})) return {Kind::Single, 0};
    if (is({"DOUBLE", "FLOAT", "FLOAT8", "IEEEDOUBLE", "NUMBER", "NUMERIC", "DECIMAL"})) return {Kind::Double, 0};
    if (is({"CURRENCY", "MONEY"})) return {Kind::Currency, 0};
    if (is({"DATETIME", "DATE", "TIME", "TIMESTAMP"})) return {Kind::Date, 0};
    if (is({"BIT", "YESNO", "LOGICAL", "LOGICAL1", "BOOLEAN"})) return {Kind::Bit, 0};
    if (is({"COUNTER", "AUTOINCREMENT", "AUTONUMBER"})) return {Kind::Counter, 0};
    // A spelling outside the lists, such as "DOUBLE PRECISION", raises nothing: its values pass
    // through unconverted in both directions.
    return {Kind::Unknown, 0};
}

// Not reversible through kindFromType: Counter reports dbLong, which maps back to Long, and
// Unknown reports dbText. Only attributesOf tells a counter from a plain Long.
int typeOf(Kind k) {
    switch (k) {
    case Kind::Text: return dbText;
    case Kind::Memo: return dbMemo;
    case Kind::Byte: return dbByte;
    case Kind::Short: return dbInteger;
    case Kind::Long:
    case Kind::Counter: return dbLong;
    case Kind::Single: return dbSingle;
    case Kind::Double: return dbDouble;
    case Kind::Currency: return dbCurrency;
    case Kind::Date: return dbDate;
    case Kind::Bit: return dbBoolean;
    case Kind::Unknown: break;
    }
    return dbText;
}

// For Text this is the declared limit that convertForColumn compares with vb::Len; for the fixed
// kinds it is a width in bytes.
long sizeOf(const ColumnKind& c) {
    switch (c.kind) {
    case Kind::Text: return c.size;
    case Kind::Memo: return 0;
    case Kind::Byte:
    case Kind::Bit: return 1;
    case Kind::Short: return 2;
    case Kind::Long:
    case Kind::Counter:
    case Kind::Single: return 4;
    case Kind::Double:
    case Kind::Currency:
    case Kind::Date: return 8;
    case Kind::Unknown: break;
    }
    return 0;
}

long attributesOf(Kind k) {
    switch (k) {
    case Kind::Text:
    case Kind::Memo: return dbVariableField;
    case Kind::Counter: return dbFixedField | dbAutoIncrField;
    default: return dbFixedField;
    }
}

Kind kindFromType(int t) {
    switch (t) {
    case dbBoolean: return Kind::Bit;
    case dbByte: return Kind::Byte;
    case dbInteger: return Kind::Short;
    case dbLong: return Kind::Long;
    case dbCurrency: return Kind::Currency;
    case dbSingle: return Kind::Single;
    case dbDouble: return Kind::Double;
    case dbDate: return Kind::Date;
    case dbText: return Kind::Text;
    case dbMemo: return Kind::Memo;
    default: break;
    }
    // Unlike an unknown declared type, an unknown type code is refused.
    raise(3259, "Invalid field data type.");
}

namespace {

[[noreturn]] void conversionError() { raise(3421, "Data type conversion error."); }
[[noreturn]] void overflowError() { raise(3349, "Numeric field overflow."); }

// A number from a value assigned to a numeric column.
double numberOf(const vb::Variant& v) {
    if (v.isString()) {
        double d = 0;
        if (!vb::parseNumber(v.str(), d)) conversionError();
        return d;
    }
    // True counts as -1, the same number bindValue stores for a boolean.
    if (v.isBoolean()) return v.toBool() ? -1.0 : 0.0;
    if (v.isDate()) return v.dateSerial();
    try {
        return v.toDouble();
    } catch (const vb::Error&) {
        conversionError();
    }
}

vb::Variant wholeNumber(double d, double lo, double hi, Kind k) {
    if (!std::isfinite(d)) overflowError();
    const double r = vb::Round(d, 0);
    if (r < lo || r > hi) overflowError();
    if (k == Kind::Byte) return vb::Variant(static_cast<std::uint8_t>(r));
    if (k == Kind::Short) return vb::Variant(static_cast<std::int16_t>(r));
    return vb::Variant(static_cast<int>(r));
}

}  // namespace

vb::Variant convertForColumn(const vb::Variant& v, const ColumnKind& c) {
    // Empty is stored as Null whatever the kind. A zero-length string is not Empty and goes on to
    // the conversion of its kind.
    if (v.isNull() || v.isEmpty()) return vb::Null;
    switch (c.kind) {
    case Kind::Text:
    case Kind::Memo: {
        std::string s = v.isString() ? v.str() : vb::CStr(v);
        // The limit is measured by vb::Len, not by the string's byte count. Memo has no limit
        // here.
        if (c.kind == Kind::Text && vb::Len(s) > c.size)
            raise(3163, "The field is too small to accept the amount of data you attempted to add. "
                        "Try inserting or pasting less data.");
        return vb::Variant(std::move(s));
    }
    case Kind::Byte: return wholeNumber(numberOf(v), 0, 255, c.kind);
    case Kind::Short: return wholeNumber(numberOf(v), -32768, 32767, c.kind);
    case Kind::Long:
    case Kind::Counter: return wholeNumber(numberOf(v), -2147483648.0, 2147483647.0, c.kind);
    case Kind::Single: {
        const double d = numberOf(v);
        // Tested before the cast, because a double beyond the float range has no defined result
        // there: 1e39 raises 3349.
        if (std::fabs(d) > std::numeric_limits<float>::max()) overflowError();
        return vb::Variant(static_cast<float>(d));
    }
    case Kind::Double:
    case Kind::Currency: return vb::Variant(numberOf(v));
    case Kind::Date: {
        if (v.isDate()) return v;
        // A string has to be readable by CDate, or 3421 is raised; other values are taken as the
        // date's serial number.
        if (v.isString()) {
            try {
                return vb::CDate(v);
            } catch (const vb::Error&) {
                conversionError();
            }
        }
        return vb::Variant::date(numberOf(v));
    }
    case Kind::Bit: {
        // Strings other than these words must be numbers: "0" gives False, "2" gives True, and
        // "maybe" raises 3421 in numberOf.
        if (v.isString()) {
            const std::string u = upper(v.str());
            if (u == "TRUE" || u == "YES" || u == "ON") return vb::Variant(true);
            if (u == "FALSE" || u == "NO" || u == "OFF") return vb::Variant(false);
        }
        return vb::Variant(numberOf(v) != 0.0);
    }
    case Kind::Unknown: break;
    }
    return v;
}

namespace {

// 2147483647 stays an int, while 2147483648 becomes a double; beyond 2^53 a double can no longer
// hold every whole number exactly.
vb::Variant fromInteger(sqlite3_int64 i) {
    if (i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max())
        return vb::Variant(static_cast<int>(i));
    return vb::Variant(static_cast<double>(i));
}

// The bytes of a TEXT or BLOB value as UTF-8.
std::string_view textOf(sqlite3_stmt* st, int col) {
    // The text must be fetched before its byte count, since fetching may convert the value and
    // change its length. SQLite gives a null pointer for a zero-length BLOB, hence the fallback.
    // The view borrows SQLite's buffer and ends with the statement's next step or reset.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return std::string_view(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, col)));
}

// A stored value of a numeric column as a double (text that reads as no number is kept as text).
bool numericOf(const Cell& cell, double& d) {
    // NULL must be sorted out by the caller, as valueOf does, or it would be parsed here as text.
    switch (cell.type) {
    case SQLITE_INTEGER: d = static_cast<double>(cell.i); return true;
    case SQLITE_FLOAT: d = cell.d; return true;
    default: return vb::parseNumber(std::string(cell.text), d);
    }
}

}  // namespace

Cell cellOf(sqlite3_stmt* st, int col) {
    Cell c;
    // The type is asked first, because SQLite leaves it undefined once a column call has converted
    // the value.
    c.type = sqlite3_column_type(st, col);
    if (c.type == SQLITE_INTEGER) c.i = sqlite3_column_int64(st, col);
    else if (c.type == SQLITE_FLOAT) c.d = sqlite3_column_double(st, col);
    else if (c.type != SQLITE_NULL) c.text = textOf(st, col);
    return c;
}

Cell cellAt(std::string_view raw, int col) {
    size_t at = 0;
    // Cells vary in length, so the walk starts at the front each time. After an integer (1 + 8
    // bytes), column 1 starts at offset 9; if it holds three bytes of text it takes 1 + 4 + 3
    // more. Nothing stops the loop at the row's end, so col must be below the row's cell count.
    for (int k = 0;; ++k) {
        const Cell c = cellFrom(raw, at);
        if (k == col) return c;
    }
}

vb::Variant readValue(sqlite3_stmt* st, int col, const ColumnKind& c) { return valueOf(cellOf(st, col), c); }

vb::Variant valueOf(const Cell& cell, const ColumnKind& c) {
    const int t = cell.type;
    if (t == SQLITE_NULL) return vb::Null;
    switch (c.kind) {
    case Kind::Text:
    case Kind::Memo:
        // A number stored in a text column is turned into text, so such a field yields a string or
        // Null.
        if (t == SQLITE_INTEGER) return vb::Variant(std::to_string(cell.i));
        if (t == SQLITE_FLOAT) return vb::Variant(vb::numberToText(cell.d));
        return vb::Variant(std::string(cell.text));
    case Kind::Unknown:
        if (t == SQLITE_INTEGER) return fromInteger(cell.i);
        if (t == SQLITE_FLOAT) return vb::Variant(cell.d);
        return vb::Variant(std::string(cell.text));
    default: break;
    }
    double d = 0;
    // Text that is no number comes back as a string even from a numeric or date column, rather
    // than raising.
    if (!numericOf(cell, d)) return vb::Variant(std::string(cell.text));
    // A value outside the column's range (stored by a statement, which SQLite
    // does not range-check) reads as the wider number it is, never wrapped.
    switch (c.kind) {
    // The open bounds allow for the cast cutting off fractions: 255.7 still reads as 255, but 256
    // leaves the switch.
    case Kind::Byte:
        if (d > -1 && d < 256) return vb::Variant(static_cast<std::uint8_t>(d));
        break;
    case Kind::Short:
        if (d > -32769 && d < 32768) return vb::Variant(static_cast<std::int16_t>(d));
        break;
    default: break;
    }
    // Byte and Short arrive here only when out of range: 300 in a Byte column reads as the int
    // 300, and 3000000000 as a double.
    switch (c.kind) {
    case Kind::Byte:
    case Kind::Short:
        if (d > -2147483649.0 && d < 2147483648.0) return vb::Variant(static_cast<int>(d));
        return vb::Variant(d);
    case Kind::Long:
    case Kind::Counter:
        // The limit lies just under 2^63 (about 9.223e18), which keeps the cast defined. The
        // fraction is dropped, so 2.7 reads as 2, and fromInteger then picks int or double.
        if (std::fabs(d) < 9.2e18) return fromInteger(static_cast<sqlite3_int64>(d));
        return vb::Variant(d);
    case Kind::Single: return vb::Variant(static_cast<float>(d));
    case Kind::Date: return vb::Variant::date(d);
    case Kind::Bit: return vb::Variant(d != 0.0);
    default: return vb::Variant(d);
    }
}

int bindString(sqlite3_stmt* st, int index, const std::string& text, bool kept) {
    // A text bound by its length is not known to SQLite to end in a NUL, so every function
    // reading it (the length CHECK of each text column, for one) copies it to add one. A
    // std::string always ends in one: bound by -1 it is used as it stands. A text holding
    // a NUL of its own is bound by its length, or it would end there.
    const bool terminated = std::memchr(text.data(), 0, text.size()) == nullptr;
    // An empty text also takes -1 and is stored as an empty text, not as NULL. When kept is false,
    // SQLite makes its own copy during the call, so the string may go afterwards.
    return sqlite3_bind_text(st, index, text.c_str(), terminated ? -1 : static_cast<int>(text.size()),
                             kept ? SQLITE_STATIC : SQLITE_TRANSIENT);
}

// The variant's own type decides the storage class: whole numbers and booleans go in as integers,
// floats and dates as doubles, a date by its serial.
void bindValue(sqlite3_stmt* st, int index, const vb::Variant& v, bool kept) {
    const auto& s = v.storage();
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(s) || std::holds_alternative<vb::NullTag>(s))
        rc = sqlite3_bind_null(st, index);
    else if (auto b = std::get_if<bool>(&s))
        rc = sqlite3_bind_int(st, index, *b ? -1 : 0);
    else if (auto u8 = std::get_if<std::uint8_t>(&s))
        rc = sqlite3_bind_int(st, index, *u8);
    else if (auto i16 = std::get_if<std::int16_t>(&s))
        rc = sqlite3_bind_int(st, index, *i16);
    else if (auto i32 = std::get_if<std::int32_t>(&s))
        rc = sqlite3_bind_int(st, index, *i32);
    else if (auto f = std::get_if<float>(&s))
        rc = sqlite3_bind_double(st, index, static_cast<double>(*f));
    else if (auto d = std::get_if<double>(&s))
        rc = sqlite3_bind_double(st, index, *d);
    else if (auto dt = std::get_if<vb::DateValue>(&s))
        rc = sqlite3_bind_double(st, index, dt->serial);
    else if (auto str = std::get_if<std::string>(&s))
        rc = bindString(st, index, *str, kept);
    // The connection is taken from the statement, as the caller passes none.
    if (rc != SQLITE_OK) raiseSqlite(sqlite3_db_handle(st), rc, "");
}

}  // namespace dao::detail
