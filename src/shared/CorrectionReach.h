#pragma once
// Which data kinds each correction of the correction program reaches. The variation screen
// loads routes of data kind "0" only; the ellipse screen computes nothing for data kinds "1"
// and "4"; the orthometric and single-route screens compute for every data kind. A route of a
// data kind its correction cannot reach has no correction to wait for: its correction reads
// 0.0 on paper and in the results file, while a route the correction could reach and that has
// none saved shows it blank.

#include <string_view>

namespace corrections {

enum class Correction { Orthometric, Ellipse, Variation, SingleRoute };

inline bool reaches(Correction c, std::string_view dataKind) {
    switch (c) {
    case Correction::Variation: return dataKind == "0";
    case Correction::Ellipse: return dataKind != "1" && dataKind != "4";
    default: return true;
    }
}

}  // namespace corrections
