/*
 * Holds the single instances of the table names and of the mutable editor state, so a change to a
 * counter or the row buffer reaches all its users.
 */
#include "fieldbook/core/Fieldbook.h"

#include "schema/Rows.h"

namespace fieldbook {

// Built during static initialization, so another source file's global initializer can't count on
// these being ready.
const std::string TblEditData{schema::EditDataRow::table};
const std::string TblEditTextData{schema::EditTextDataRow::table};
const std::string TblComJigyoBangoMst{schema::ComJigyoBangoMstRow::table};
const std::string TblComRosenBangoMst{schema::ComRosenBangoMstRow::table};
const std::string TblComShiyouHyoushakuMeiMst{schema::ComShiyouHyoushakuMeiMstRow::table};
const std::string TblComShiyouKIkaimeiMst{schema::ComShiyouKIkaimeiMstRow::table};
const std::string TblComKansokushameiMst{schema::ComKansokushameiMstRow::table};
const std::string TblShuboData{schema::ShuboDataRow::table};
const std::string TblKansokuSeikaData{schema::KansokuSeikaDataRow::table};
const std::string TblHyousekiNo{schema::HyousekiNoRow::table};
const std::string TblZenkaiData{schema::ZenkaiDataRow::table};

// Sixteen bits wide: neither counter can hold more than 32767.
std::int16_t SectionGroupNo = 0;
std::int16_t SectionRowCount = 0;
std::array<std::string, 18> GridRowBuf;

void resetForTests() {
    SectionGroupNo = 0;
    SectionRowCount = 0;
    // Empties the texts but keeps the 18 slots, so indexes 0 to 17 stay valid.
    GridRowBuf.fill(std::string());
}

}  // namespace fieldbook
