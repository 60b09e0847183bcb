// Names, texts, formats and the text grid shared by both deviation screens.

#include "deviation/core/Deviation.h"

#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"
#include "vb/Strings.h"

namespace deviation::core {

std::array<std::string, 8> TableNames;

bool FcKansokuReadIni() {
    TableNames = {"",
                  tables::EditTextData,
                  tables::ComKansokushameiMst,
                  tables::HensaKansokuDet,
                  tables::HensaKansokuFoot,
                  tables::HensaKansokuHead,
                  tables::ComShiyouKIkaimeiMst,
                  tables::ComShiyouHyoushakuMeiMst};
    return true;
}

bool FcZenReadIni() {
    // The whole-line screen sets only the first three; the rest keep what they held.
    TableNames[1] = tables::EditTextData;
    TableNames[2] = tables::HensaZensenDet;
    TableNames[3] = tables::HensaZensenFoot;
    return true;
}

dao::Database openJob(const std::string& path) { return dao::DBEngine::Workspaces(0).OpenDatabase(path); }

std::string trimOrEmpty(const vb::Variant& v) {
    if (v.isNull() || v.isEmpty()) return {};
    return vb::Trim(vb::CStr(v));
}

std::string nullToSpace(const vb::Variant& v) {
    if (v.isNull() || v.isEmpty()) return " ";
    std::string s = vb::CStr(v);
    return s.empty() ? " " : s;
}

std::string blankIfEmpty(const std::string& s) { return s.empty() ? " " : s; }

std::string kindCode(const std::string& item) { return item.empty() ? std::string() : vb::Left(item, 1); }

std::string itemForKind(const std::vector<std::string>& items, const std::string& code) {
    for (const std::string& it : items)
        if (kindCode(it) == code) return it;
    return {};
}

std::string route8(const std::string& route) { return vb::Left(route + std::string(8, ' '), 8); }

std::string fmtKm(double v) { return vb::Format(v, "###0.000"); }
std::string fmtU(double v, std::int16_t tokyu) { return vb::Format(v, tokyu == 1 ? "#0.0" : "#0"); }
std::string fmtUSum(double v, std::int16_t tokyu) { return vb::Format(v, tokyu == 1 ? "#0.0#" : "#0"); }

SectionValues sectionValues(double metres, double run1, double run2, std::int16_t tokyu) {
    SectionValues out;
    out.sText = fmtKm(metres / 1000);
    out.s = vb::Val(out.sText);
    out.uText = fmtU(run1 * 1000 + run2 * 1000, tokyu);
    out.u = vb::Val(out.uText);
    const double q = out.s != 0 ? out.u * out.u / out.s : 0;
    out.qText = fmtKm(q);
    out.q = vb::Val(out.qText);
    return out;
}


}  // namespace deviation::core
