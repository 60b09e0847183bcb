/*
 * Holds fixed lists of database table names, and pairs of a table with a kind number that columnOf
 * turns into the name of a column. The pairs exist because the same sort of value sits under
 * different column names from table to table. The lists overlap but are written out separately, so
 * a table added to one does not appear in the others.
 */
#include "shared/JobTables.h"

#include "vb/Error.h"

namespace Common {

// JobData is not in this list; JobIdTables holds these same names plus JobData. The array size is
// part of the type: with fewer names than 34 the remaining entries would be null pointers, and
// with more it does not compile.
const std::array<const char*, 34> JobTables = {
    "ComJigyoBangoMst",        "ComKansokushameiMst",     "ComRosenBangoMst",
    "ComShiyouHyoushakuMeiMst", "ComShiyouKIkaimeiMst",   "DaenHoseiChiHyouData",
    "EditData",                "EditTextData",            "HendokansokuboData",
    "HensaKansokuDet",         "HensaKansokuFoot",        "HensaKansokuHead",
    "HensaZensenDet",          "HensaZensenFoot",         "HyousekiNo",
    "KansokuData",             "KansokuHead",             "KansokuKikan",
    "KansokuSeikaData",        "KansokuSeikaDataDaen",    "KansokuSeikaDataHend",
    "KansokuSeikaDataHKSNB",   "KansokuSeikaDataSeihyou", "KansokuSeikaDataTanrosen",
    "Knsb_MinValue",           "Rireki",                  "Shubodata",
    "SokuhouRenzokuHendouGraph", "wSeidoKanri",           "wSeikahyouHyousi",
    "wSeikahyouUra",           "wShuboHyousi",            "wSokuhouBessi",
    "ZenkaiData",
};

// Not a superset of JobTables: the five names there that begin with a small w are absent here,
// while JobData and tables such as ArgTable and TBL_MEMORI are added.
const std::array<const char*, 57> MasterTables = {
    "ArgTable",           "ComJigyoBangoMst",        "ComKansokushameiMst",     "ComRosenBangoMst",
    "ComShiyouHyoushakuMeiMst", "ComShiyouKIkaimeiMst", "DaenHoseiChiHyouData", "DaenHoseiChiHyouRpt",
    "DaneHoseiChiHyouCap", "EditData",               "EditTextData",            "HendHoseiChiHyouDataRpt",
    "HendKnsbGraph",      "HendKnsbRpt",             "HendokansokuboData",      "HensaKansokuDet",
    "HensaKansokuDetRpt", "HensaKansokuFoot",        "HensaKansokuFootRpt",     "HensaKansokuHead",
    "HensaKansokuHeadRpt", "HensaZensenDet",         "HensaZensenDetRpt",       "HensaZensenFoot",
    "HensaZensenFootRpt", "HyousekiNo",              "JobData",                 "KansokuData",
    "KansokuHead",        "KansokuKikan",            "KansokuSeikaData",        "KansokuSeikaDataDaen",
    "KansokuSeikaDataHend", "KansokuSeikaDataHKSNB", "KansokuSeikaDataSeihyou", "KansokuSeikaDataTanrosen",
    "Knsb_MinValue",      "Rireki",                  "RirekiData",              "RirekiHead",
    "SeikaHendKnsbRpt",   "SeikahyouData",           "SeikahyouFoot",           "SeikahyouHead",
    "SeikahyouHendData",  "SeikahyouHendFoot",       "SeikahyouHendHead",       "Shubodata",
    "ShuboDataPrint",     "SokuhoHead",              "SokuhoHendouData",        "SokuhouGraph",
    "SokuhouRenzokuHendouGraph", "TBL_MEMORI",       "ZenkaiData",              "ZenkaiHendouryouMemori",
    "ZenkaiHyoukouMemori",
};

// A name added to JobTables has to be added here by hand to keep the two in step. Their order
// differs near the end, so an index into one does not fit the other.
const std::array<const char*, 35> JobIdTables = {
    "ComJigyoBangoMst", "ComKansokushameiMst", "ComRosenBangoMst", "ComShiyouHyoushakuMeiMst",
    "ComShiyouKIkaimeiMst", "DaenHoseiChiHyouData", "EditData", "EditTextData", "HendokansokuboData",
    "HensaKansokuDet", "HensaKansokuFoot", "HensaKansokuHead", "HensaZensenDet", "HensaZensenFoot", "HyousekiNo",
    "JobData", "KansokuData", "KansokuHead", "KansokuKikan", "KansokuSeikaData", "KansokuSeikaDataDaen",
    "KansokuSeikaDataHend", "KansokuSeikaDataHKSNB", "KansokuSeikaDataSeihyou", "KansokuSeikaDataTanrosen",
    "Knsb_MinValue", "Rireki", "Shubodata", "SokuhouRenzokuHendouGraph", "wSeidoKanri", "wSeikahyouHyousi",
    "wSeikahyouUra", "wSokuhouBessi", "wShuboHyousi", "ZenkaiData",
};

// The returned text is a literal, so callers may keep the pointer and must not free it.
const char* columnOf(int kind) {
    switch (kind) {
    case KindJobId: return "JobId";
    case KindToukyu: return "等級";
    case KindChikumei: return "地区名";
    case KindKanji: return "地区名漢字";
    case KindTokyu: return "Tokyu";
    }
    // A kind outside the five cases raises error 5 instead of yielding a column name.
    vb::raise(5);
}

// These three tables also stand in KanjiTables, there with KindKanji, because they have a column
// for each form.
const std::array<std::pair<const char*, int>, 3> ChikumeiTables = {
    {{"ComJigyoBangoMst", KindChikumei}, {"JobData", KindChikumei}, {"SokuhoHead", KindChikumei}}};
// The kind varies by row: SokuhoHead resolves to 地区名漢字, but SokuhoData to 地区名.
const std::array<std::pair<const char*, int>, 7> KanjiTables = {
    {{"ComJigyoBangoMst", KindKanji},
     {"JobData", KindKanji},
     {"SokuhoData", KindChikumei},
     {"SokuhoHead", KindKanji},
     {"wSeikahyouHyousi", KindChikumei},
     {"wShuboHyousi", KindChikumei},
     {"wSokuhouBessi", KindChikumei}}};
// JobData alone takes KindTokyu, giving the column Tokyu; EditData, for one, gives 等級.
const std::array<std::pair<const char*, int>, 6> ToukyuTables = {
    {{"EditData", KindToukyu},
     {"JobData", KindTokyu},
     {"KansokuData", KindToukyu},
     {"KansokuSeikaData", KindToukyu},
     {"Rireki", KindToukyu},
     {"RirekiData", KindToukyu}}};

}  // namespace Common
