#pragma once
// Rules of the results-table rows that other report builders read the same way.

#include "reports/core/Seikahyou.h"
#include "vb/NumberText.h"

#include <string>
#include <string_view>

namespace reports::core {

// A stored temperature that was never measured: the levelling save stores a temperature it
// was not given as 0, and with no rod correction beside it (two round trips, or a grade
// without temperatures) that 0 is no reading. `signedTemperature` is the sign and the value
// as stored, joined; `rodCorrection` the stored rod correction (補正値). A temperature that is
// blank is not given either.
inline bool temperatureNotGiven(const std::string& signedTemperature, std::string_view rodCorrection) {
    const auto blank = [](std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; };
    if (blank(signedTemperature)) return true;
    return blank(rodCorrection) && vb::numberValue(signedTemperature) == 0;
}

// The correction a results table prints, as the correction program names it.
const char* seikahyouCorrectionName(SeikahyouKind kind);

// The refusal of a results table none of whose routes has the kind's correction saved: the
// correction program has not saved it (loading the route there and saving it is enough), and
// every correction and corrected height of the table would be blank. Names the project (and
// the route of a portrait sheet).
std::string seikahyouNoCorrectionMessage(const SeikahyouRequest& rq);

// Whether the correction program computes the kind's correction for routes of a data kind
// ("0" to "4"): the variation correction for data kind "0" only, the ellipse correction for
// every kind but "1" and "4", the orthometric and single-route corrections for every kind
// (shared/CorrectionReach.h). A route of another data kind prints its own values and a
// correction of 0.0 where none is stored, never blanks waiting for a correction.
bool seikahyouCorrectionComputed(SeikahyouKind kind, const std::string& dataKind);

// True when some route the request prints (the project's routes; a portrait sheet's route) has
// the kind's correction saved, or when no route it prints is of a data kind the correction is
// computed for (such routes print their own values).
bool seikahyouCorrectionSaved(dao::Database& db, const SeikahyouRequest& rq);

}  // namespace reports::core
