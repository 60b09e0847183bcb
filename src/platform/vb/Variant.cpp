/*
 * Reports which alternative a Variant holds and hands its conversions to the functions of
 * vb/Conversion.h, whose errors pass through to the caller.
 */
#include "vb/Variant.h"

#include "vb/Conversion.h"
#include "vb/Error.h"

#include <cmath>

namespace vb {

VarType Variant::type() const {
    // The case numbers are positions in Variant::Storage, not VarType codes, so reordering the
    // alternatives there means changing them here. An int is stored at index 5 and reported as
    // Long, whose code is 3.
    switch (v_.index()) {
    case 0: return VarType::Empty;
    case 1: return VarType::Null;
    case 2: return VarType::Boolean;
    case 3: return VarType::Byte;
    case 4: return VarType::Integer;
    case 5: return VarType::Long;
    case 6: return VarType::Single;
    case 7: return VarType::Double;
    case 8: return VarType::Date;
    default: return VarType::String;
    }
}

bool Variant::isNumber() const {
    switch (type()) {
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency: return true;
    default: return false;
    }
}

std::string Variant::toString() const { return CStr(*this); }
double Variant::toDouble() const { return CDbl(*this); }
std::int32_t Variant::toLong() const { return CLng(*this); }
std::int16_t Variant::toInt() const { return CInt(*this); }
bool Variant::toBool() const { return CBool(*this); }

}  // namespace vb
