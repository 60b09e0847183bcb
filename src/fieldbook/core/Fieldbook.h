#pragma once
// Field-book program core: the module state that the intake, the page store, the
// layout parsers and the section editor share, and the few plain types they pass.
// Nothing here links widgets: forms copy between their controls and these values.

#include "shared/CoreTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fieldbook {

// The job, the message and its icon are the shared core types (shared/CoreTypes.h).
using Common::Icon;
using Common::Job;
using Common::Message;
using Common::Messages;
using Common::Outcome;

// ---- Table-name variables, set by FcReadIni ----
extern std::string TblEditData;
extern std::string TblEditTextData;
extern std::string TblComJigyoBangoMst;
extern std::string TblComRosenBangoMst;
extern std::string TblComShiyouHyoushakuMeiMst;
extern std::string TblComShiyouKIkaimeiMst;
extern std::string TblComKansokushameiMst;
extern std::string TblShuboData;
extern std::string TblKansokuSeikaData;
extern std::string TblHyousekiNo;
extern std::string TblZenkaiData;

// Sets the table-name variables; true.
bool FcReadIni();

// ---- Section editor counters shared with the parsers ----
// Number of the last group of section rows in the section grid.
extern std::int16_t SectionGroupNo;
// Count of section rows in the section grid.
extern std::int16_t SectionRowCount;
// The field-book file chosen in the file-intake form: full path and name.
extern std::string ShuboFilePath;
extern std::string ShuboFileName;
// Height format of the forms: "###0.0000" for grade 1, else "###0.000".
extern std::string HeightFormat;
// Row buffer of the section-editing operations (grid columns 0 to 17).
extern std::array<std::string, 18> GridRowBuf;

// Puts every module variable back to its start value.
void resetForTests();

}  // namespace fieldbook
