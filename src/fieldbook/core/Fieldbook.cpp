#include "fieldbook/core/Fieldbook.h"

#include "schema/Rows.h"

namespace fieldbook {

std::string TblEditData = "EditData";
std::string TblEditTextData = "EditTextData";
std::string TblComJigyoBangoMst{schema::ComJigyoBangoMstRow::table};
std::string TblComRosenBangoMst{schema::ComRosenBangoMstRow::table};
std::string TblComShiyouHyoushakuMeiMst{schema::ComShiyouHyoushakuMeiMstRow::table};
std::string TblComShiyouKIkaimeiMst{schema::ComShiyouKIkaimeiMstRow::table};
std::string TblComKansokushameiMst{schema::ComKansokushameiMstRow::table};
std::string TblShuboData = "ShuboData";
std::string TblKansokuSeikaData = "KansokuSeikaData";
std::string TblHyousekiNo = "HyousekiNo";
std::string TblZenkaiData = "ZenkaiData";

std::int16_t SectionGroupNo = 0;
std::int16_t SectionRowCount = 0;
std::string ShuboFilePath;
std::string ShuboFileName;
std::string HeightFormat;
std::array<std::string, 18> GridRowBuf;

bool FcReadIni() {
    TblEditData = "EditData";
    TblEditTextData = "EditTextData";
    TblComJigyoBangoMst = schema::ComJigyoBangoMstRow::table;
    TblComRosenBangoMst = schema::ComRosenBangoMstRow::table;
    TblComShiyouHyoushakuMeiMst = schema::ComShiyouHyoushakuMeiMstRow::table;
    TblComShiyouKIkaimeiMst = schema::ComShiyouKIkaimeiMstRow::table;
    TblComKansokushameiMst = schema::ComKansokushameiMstRow::table;
    TblShuboData = "ShuboData";
    TblKansokuSeikaData = "KansokuSeikaData";
    TblHyousekiNo = "HyousekiNo";
    TblZenkaiData = "ZenkaiData";
    return true;
}

void resetForTests() {
    FcReadIni();
    SectionGroupNo = 0;
    SectionRowCount = 0;
    ShuboFilePath.clear();
    ShuboFileName.clear();
    HeightFormat.clear();
    GridRowBuf.fill(std::string());
}

}  // namespace fieldbook
