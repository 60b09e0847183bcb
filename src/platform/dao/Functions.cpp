// Functions of the original language made available to SQL statements.
// Text functions count characters; Null in gives Null out (except IIf and Nz).

#include "dao/Internal.h"

#include "vb/Conversion.h"
#include "vb/Strings.h"

#include <cmath>

namespace dao::detail {

namespace {

// Adapts the vb library's conversion and text functions to SQLite's callback interface, so that
// SQL statements can call them. SQLite enters through an instance of call, which handles Null
// arguments, runs one fn function and turns its result or exception into an SQLite result. The fn
// functions read their arguments through argOf, textArg or longArg and return a Variant, which
// resultOf hands back. registerFunctions binds them to one connection, so it has to run on each
// connection before a statement naming them is prepared.
vb::Variant argOf(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return vb::Null;
    case SQLITE_INTEGER: {
        const sqlite3_int64 i = sqlite3_value_int64(v);
        // Integers outside the 32-bit range become doubles: 3000000000 arrives as 3000000000.0,
        // and beyond 2^53 neighbouring values can merge.
        if (i >= INT32_MIN && i <= INT32_MAX) return vb::Variant(static_cast<int>(i));
        return vb::Variant(static_cast<double>(i));
    }
    case SQLITE_FLOAT: return vb::Variant(sqlite3_value_double(v));
    default: {
        // The text is fetched before its byte count because sqlite3_value_text may convert the
        // value and so change the count. Blobs take this branch too.
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return vb::Variant(std::string(p ? p : "", static_cast<size_t>(sqlite3_value_bytes(v))));
    }
    }
}

// Empty is stored as Null, a date as its serial number and True as -1. SQLITE_TRANSIENT makes
// SQLite copy the text, which is needed because the Variant is gone once call returns.
void resultOf(sqlite3_context* ctx, const vb::Variant& v) {
    const auto& s = v.storage();
    if (v.isNull() || v.isEmpty()) sqlite3_result_null(ctx);
    else if (auto str = std::get_if<std::string>(&s))
        sqlite3_result_text(ctx, str->data(), static_cast<int>(str->size()), SQLITE_TRANSIENT);
    else if (auto d = std::get_if<double>(&s))
        sqlite3_result_double(ctx, *d);
    else if (auto f = std::get_if<float>(&s))
        sqlite3_result_double(ctx, static_cast<double>(*f));
    else if (auto dt = std::get_if<vb::DateValue>(&s))
        sqlite3_result_double(ctx, dt->serial);
    else if (auto b = std::get_if<bool>(&s))
        sqlite3_result_int(ctx, *b ? -1 : 0);
    else
        sqlite3_result_int64(ctx, v.toLong());
}

// Values that aren't text go through CStr first, so Len(12345) counts the five characters of
// "12345".
std::string textArg(sqlite3_value* v) {
    vb::Variant a = argOf(v);
    return a.isString() ? a.str() : vb::CStr(a);
}

using Fn = vb::Variant (*)(int argc, sqlite3_value** argv);

// F is a template argument, so every wrapped function gets a plain callback of its own. With
// NullPasses a single Null argument decides the result and F never runs; without it F must cope
// with Null itself.
template <Fn F, bool NullPasses>
void call(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (NullPasses)
        for (int i = 0; i < argc; ++i)
            if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
                sqlite3_result_null(ctx);
                return;
            }
    // No exception may leave this callback, since its caller is SQLite's C code.
    try {
        resultOf(ctx, F(argc, argv));
    } catch (const vb::Error& e) {
        // The message keeps the error number in front of the description, in the form
        // ravo:number:description.
        const std::string m = "ravo:" + std::to_string(e.Number) + ":" + e.Description;
        sqlite3_result_error(ctx, m.c_str(), -1);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

long longArg(sqlite3_value* v) { return static_cast<long>(vb::CLng(argOf(v))); }

vb::Variant fnMid(int argc, sqlite3_value** argv) {
    const std::string s = textArg(argv[0]);
    if (argc < 3) return vb::Variant(vb::Mid(s, longArg(argv[1])));
    return vb::Variant(vb::Mid(s, longArg(argv[1]), longArg(argv[2])));
}

vb::Variant fnLeft(int, sqlite3_value** argv) { return vb::Variant(vb::Left(textArg(argv[0]), longArg(argv[1]))); }
vb::Variant fnRight(int, sqlite3_value** argv) { return vb::Variant(vb::Right(textArg(argv[0]), longArg(argv[1]))); }
vb::Variant fnLen(int, sqlite3_value** argv) { return vb::Variant(static_cast<int>(vb::Len(textArg(argv[0])))); }
vb::Variant fnVal(int, sqlite3_value** argv) { return vb::Variant(vb::Val(textArg(argv[0]))); }
vb::Variant fnTrim(int, sqlite3_value** argv) { return vb::Variant(vb::Trim(textArg(argv[0]))); }
vb::Variant fnLTrim(int, sqlite3_value** argv) { return vb::Variant(vb::LTrim(textArg(argv[0]))); }
vb::Variant fnRTrim(int, sqlite3_value** argv) { return vb::Variant(vb::RTrim(textArg(argv[0]))); }
vb::Variant fnUCase(int, sqlite3_value** argv) { return vb::Variant(vb::UCase(textArg(argv[0]))); }
vb::Variant fnLCase(int, sqlite3_value** argv) { return vb::Variant(vb::LCase(textArg(argv[0]))); }

vb::Variant fnCStr(int, sqlite3_value** argv) { return vb::Variant(textArg(argv[0])); }
vb::Variant fnCLng(int, sqlite3_value** argv) { return vb::Variant(static_cast<int>(vb::CLng(argOf(argv[0])))); }
vb::Variant fnCInt(int, sqlite3_value** argv) { return vb::Variant(static_cast<int>(vb::CInt(argOf(argv[0])))); }
vb::Variant fnCDbl(int, sqlite3_value** argv) { return vb::Variant(vb::CDbl(argOf(argv[0]))); }

// The argument's storage type decides, not its value: integer 5 comes back as integer 5, while
// real 5.0 or text '5' gives the double d.
vb::Variant wholeResult(sqlite3_value* v, double d) {
    if (sqlite3_value_type(v) == SQLITE_INTEGER) return argOf(v);
    return vb::Variant(d);
}
vb::Variant fnInt(int, sqlite3_value** argv) { return wholeResult(argv[0], vb::Int(vb::CDbl(argOf(argv[0])))); }
vb::Variant fnFix(int, sqlite3_value** argv) { return wholeResult(argv[0], vb::Fix(vb::CDbl(argOf(argv[0])))); }

// A Null condition counts as false and picks the third argument. SQLite has evaluated both
// branches before the call, so an error in the branch not picked still fails the statement.
vb::Variant fnIIf(int, sqlite3_value** argv) {
    const vb::Variant c = argOf(argv[0]);
    const bool yes = !c.isNull() && vb::CBool(c);
    return argOf(argv[yes ? 1 : 2]);
}

// Nz(Null, 0) gives 0, but Nz(Null) gives an empty string, not a number.
vb::Variant fnNz(int argc, sqlite3_value** argv) {
    const vb::Variant v = argOf(argv[0]);
    if (!v.isNull()) return v;
    if (argc > 1) return argOf(argv[1]);
    return vb::Variant(std::string());
}

vb::Variant fnInStr(int, sqlite3_value** argv) {
    return vb::Variant(static_cast<int>(vb::InStr(longArg(argv[0]), textArg(argv[1]), textArg(argv[2]))));
}

// Text of a value by the language's rules, used when a column turns into text.
vb::Variant fnRavoCStr(int, sqlite3_value** argv) { return vb::Variant(textArg(argv[0])); }

template <Fn F, bool NullPasses = true>
void add(sqlite3* db, const char* name, int nargs) {
    // SQLITE_DETERMINISTIC lets SQLite reuse a result for equal arguments, so a function added
    // here must depend on its arguments alone.
    sqlite3_create_function_v2(db, name, nargs, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &call<F, NullPasses>,
                               nullptr, nullptr, nullptr);
}

}  // namespace

void registerFunctions(sqlite3* db) {
    // SQLite tells functions apart by name and argument count, so each accepted count needs its
    // own registration.
    add<fnMid>(db, "Mid", 2);
    add<fnMid>(db, "Mid", 3);
    add<fnLeft>(db, "vb_left", 2);
    add<fnRight>(db, "vb_right", 2);
    add<fnLen>(db, "Len", 1);
    add<fnVal>(db, "Val", 1);
    add<fnTrim>(db, "Trim", 1);
    add<fnLTrim>(db, "LTrim", 1);
    add<fnRTrim>(db, "RTrim", 1);
    add<fnUCase>(db, "UCase", 1);
    add<fnLCase>(db, "LCase", 1);
    add<fnCStr>(db, "CStr", 1);
    add<fnCLng>(db, "CLng", 1);
    add<fnCInt>(db, "CInt", 1);
    add<fnCDbl>(db, "CDbl", 1);
    add<fnInt>(db, "Int", 1);
    add<fnFix>(db, "Fix", 1);
    // IIf and Nz need false here, or call would answer Null before they could replace it.
    add<fnIIf, false>(db, "IIf", 3);
    add<fnNz, false>(db, "Nz", 1);
    add<fnNz, false>(db, "Nz", 2);
    add<fnInStr>(db, "InStr", 3);
    add<fnRavoCStr>(db, "ravo_cstr", 1);
}

}  // namespace dao::detail
