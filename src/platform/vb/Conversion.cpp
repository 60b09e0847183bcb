#include "vb/Conversion.h"

#include "vb/Error.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace vb {

std::string errorText(long number) {
    switch (number) {
    case 5: return "Invalid procedure call or argument";
    case 6: return "Overflow";
    case 7: return "Out of memory";
    case 9: return "Subscript out of range";
    case 11: return "Division by zero";
    case 13: return "Type mismatch";
    case 52: return "Bad file name or number";
    case 53: return "File not found";
    case 54: return "Bad file mode";
    case 55: return "File already open";
    case 58: return "File already exists";
    case 61: return "Disk full";
    case 62: return "Input past end of file";
    case 70: return "Permission denied";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    case 91: return "Object variable or With block variable not set";
    case 94: return "Invalid use of Null";
    default: return "Application-defined or object-defined error";
    }
}

void raise(long number, const std::string& description, const std::string& source) {
    throw Error(number, description.empty() ? errorText(number) : description, source);
}

std::string numberToText(double d) {
    if (d == 0) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", d);
    std::string s(buf);
    auto e = s.find('E');
    std::string mant = e == std::string::npos ? s : s.substr(0, e);
    std::string exp = e == std::string::npos ? "" : s.substr(e);
    if (mant.find('.') != std::string::npos) {
        while (!mant.empty() && mant.back() == '0') mant.pop_back();
        if (!mant.empty() && mant.back() == '.') mant.pop_back();
    }
    if (!exp.empty()) {
        // E+015 style → E+15, at least two digits
        char sign = exp[1];
        std::string digits = exp.substr(2);
        while (digits.size() > 2 && digits[0] == '0') digits.erase(0, 1);
        exp = std::string("E") + sign + digits;
    }
    if (mant.size() >= 2 && mant[0] == '0' && mant[1] == '.') mant.erase(0, 1);
    else if (mant.size() >= 3 && mant[0] == '-' && mant[1] == '0' && mant[2] == '.') mant.erase(1, 1);
    return mant + exp;
}

std::string CStr(const Variant& v) {
    switch (v.type()) {
    case VarType::Empty: return "";
    case VarType::Null: raise(94);
    case VarType::Boolean: return std::get<bool>(v.storage()) ? "True" : "False";
    case VarType::String: return v.str();
    case VarType::Byte: return std::to_string(std::get<std::uint8_t>(v.storage()));
    case VarType::Integer: return std::to_string(std::get<std::int16_t>(v.storage()));
    case VarType::Long: return std::to_string(std::get<std::int32_t>(v.storage()));
    case VarType::Single: {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(std::get<float>(v.storage())));
        return numberToText(std::strtod(buf, nullptr));
    }
    case VarType::Double:
    case VarType::Currency: return numberToText(std::get<double>(v.storage()));
    case VarType::Date: return numberToText(v.dateSerial());  // refined by the date functions
    }
    return "";
}

std::string Str(const Variant& v) {
    std::string s = CStr(v);
    if (v.isNumber() && (s.empty() || s[0] != '-')) s.insert(s.begin(), ' ');
    return s;
}

bool parseNumber(std::string_view s, double& out) {
    std::string t;
    for (char c : s)
        if (c != ',') t.push_back(c);
    size_t a = t.find_first_not_of(" \t");
    size_t b = t.find_last_not_of(" \t");
    if (a == std::string::npos) return false;
    t = t.substr(a, b - a + 1);
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    return end && *end == '\0' && !t.empty();
}

double CDbl(const Variant& v) {
    switch (v.type()) {
    case VarType::Empty: return 0;
    case VarType::Null: raise(94);
    case VarType::Boolean: return std::get<bool>(v.storage()) ? -1 : 0;
    case VarType::Byte: return std::get<std::uint8_t>(v.storage());
    case VarType::Integer: return std::get<std::int16_t>(v.storage());
    case VarType::Long: return std::get<std::int32_t>(v.storage());
    case VarType::Single: return std::get<float>(v.storage());
    case VarType::Double:
    case VarType::Currency: return std::get<double>(v.storage());
    case VarType::Date: return v.dateSerial();
    case VarType::String: {
        double d;
        if (!parseNumber(v.str(), d)) raise(13);
        return d;
    }
    }
    return 0;
}

static double roundHalfEven(double d) { return std::nearbyint(d); }

std::int32_t CLng(const Variant& v) {
    double d = roundHalfEven(CDbl(v));
    if (d < -2147483648.0 || d > 2147483647.0) raise(6);
    return static_cast<std::int32_t>(d);
}

std::int16_t CInt(const Variant& v) {
    double d = roundHalfEven(CDbl(v));
    if (d < -32768.0 || d > 32767.0) raise(6);
    return static_cast<std::int16_t>(d);
}

bool CBool(const Variant& v) {
    if (v.isString()) {
        if (v.str() == "True" || v.str() == "true" || v.str() == "TRUE") return true;
        if (v.str() == "False" || v.str() == "false" || v.str() == "FALSE") return false;
    }
    return CDbl(v) != 0;
}

double Val(std::string_view s) {
    std::string t;
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') t.push_back(c);
    return std::strtod(t.c_str(), nullptr);
}

double Val(const Variant& v) {
    if (v.isNull()) raise(94);
    return Val(std::string_view(CStr(v)));
}

double Int(double d) { return std::floor(d); }
double Fix(double d) { return std::trunc(d); }

double Round(double d, int digits) {
    double p = std::pow(10.0, digits);
    return std::nearbyint(d * p) / p;
}

bool IsNumeric(const Variant& v) {
    if (v.isNumber() || v.isBoolean() || v.isEmpty()) return true;
    if (!v.isString()) return false;
    double d;
    return parseNumber(v.str(), d);
}

bool IsDate(const Variant& v) { return v.isDate(); }
bool IsNull(const Variant& v) { return v.isNull(); }
bool IsEmpty(const Variant& v) { return v.isEmpty(); }

Variant CDate(const Variant& v) {
    if (v.isDate()) return v;
    if (v.isNumber()) return Variant::date(CDbl(v));
    raise(13);
}

}  // namespace vb
