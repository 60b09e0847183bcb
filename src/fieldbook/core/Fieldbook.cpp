#include "fieldbook/core/Fieldbook.h"

namespace fieldbook {

std::string TblEditData = "EditData";
std::string TblEditTextData = "EditTextData";
std::string TblComJigyoBangoMst = "ComJigyoBangoMst";
std::string TblComRosenBangoMst = "ComRosenBangoMst";
std::string TblComShiyouHyoushakuMeiMst = "ComShiyouHyoushakuMeiMst";
std::string TblComShiyouKIkaimeiMst = "ComShiyouKIkaimeiMst";
std::string TblComKansokushameiMst = "ComKansokushameiMst";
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
    TblComJigyoBangoMst = "ComJigyoBangoMst";
    TblComRosenBangoMst = "ComRosenBangoMst";
    TblComShiyouHyoushakuMeiMst = "ComShiyouHyoushakuMeiMst";
    TblComShiyouKIkaimeiMst = "ComShiyouKIkaimeiMst";
    TblComKansokushameiMst = "ComKansokushameiMst";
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
