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

// A procedure whose answer has more than two ways (say examined, empty, error) gives its
// code as it always has, with the notices to show in an Outcome.
struct CodedOutcome {
    std::int16_t code = 0;
    Outcome outcome;
};

// ---- Table names of the program's statements ----
// Each is the table name of its row type in schema/Rows.h, so the program's statements
// name the tables exactly as the schema does.
extern const std::string TblEditData;
extern const std::string TblEditTextData;
extern const std::string TblComJigyoBangoMst;
extern const std::string TblComRosenBangoMst;
extern const std::string TblComShiyouHyoushakuMeiMst;
extern const std::string TblComShiyouKIkaimeiMst;
extern const std::string TblComKansokushameiMst;
extern const std::string TblShuboData;
extern const std::string TblKansokuSeikaData;
extern const std::string TblHyousekiNo;
extern const std::string TblZenkaiData;

// ---- Program state: changes while the program runs ----
// Section editor counters shared with the parsers: the number of the last group of
// section rows in the section grid, and the count of its section rows. Set by the section
// load and the parsers, counted on by the parsers, put back to 0 by the section editor.
extern std::int16_t SectionGroupNo;
extern std::int16_t SectionRowCount;
// The twelve fields cut from the first line of the file that FcShOldNewCheck examined
// (grid columns 0 to 17 of the section-editing row buffer); emptied when the section
// editor closes.
extern std::array<std::string, 18> GridRowBuf;

// Puts the program state back to its start values.
void resetForTests();

}  // namespace fieldbook
