/*
 * Keeps the history row of one benchmark: it looks the row up for the input window, numbers it,
 * saves it, deletes it and filters the keys typed into the boxes. The kind text and the number
 * become a key, and search, update and delete share one condition on job and key, so they address
 * the same rows. The caller searches first and hands the outcome to the save as `found`, which
 * picks between UPDATE and INSERT. What the save writes, such as one-digit codes and a six-digit
 * date, is what the search takes apart again.
 */
#include "hdfile/core/Rireki.h"

#include "hdfile/core/Era.h"
#include "schema/Rows.h"

#include "vb/NumberText.h"
#include "vb/CalendarDate.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"
#include "vb/Strings.h"

namespace hdfile::core {

// The order is part of the data format: a save stores the digit in front of the colon, and a
// search uses that digit minus 1 as the list index. Entries must stay numbered from 1 without gaps
// and with one digit.
const std::vector<std::string> kHenkouItems = {"1:改測再設", "2:移転", "3:単独再設", "4:廃点",
                                               "5:新設",     "6:改測", "7:改算",     "8:測標水準"};
const std::vector<std::string> kNengoItems = {"1:明治", "2:大正", "3:昭和", "4:平成", "5:令和"};
// Only the three characters before the colon reach the key. Entries that share them, such as the
// two "L02" texts, therefore lead to the same rows.
const std::vector<std::string> kTokyuItems = {
    "L0G:日本水準原点", "L00:基準水準点",       "L01:一等水準点",   "L02:二等水準点",     "L03:三等水準点",
    "L04:一等道路水準点", "L02:二等道路水準点", "L05:準基準水準点", "L06:一等水準交差点", "L07:渡海水準点",
    "L08:験潮場付属水準点", "L09:験潮場固定点", "L0E:電子基準点付属標", "L09:測候所気象標石",
    "L09:地殻変動観測固定点", "GR0:基準重力点", "GR1:一等重力点", "L0K:公共水準点"};
// These codes have gaps, so code minus 1 does not give the index here; searchRireki maps 0, 2 and
// 4 to the indexes 0, 1 and 2 one by one.
const std::vector<std::string> kSokuteiItems = {"0:1秒単位", "2:0.01秒単位", "4:0.0001秒単位"};

namespace {

using RR = schema::RirekiRow;
// One benchmark's history row: job, benchmark kind, grade, number.
const std::string kWhereKey = schema::whereEq<RR>({RR::JobId, RR::水準点種別, RR::等級, RR::標石番号});

std::string firstCharOf(const std::string& s) { return vb::Left(s, 1); }

}  // namespace

// Positions count from 1: "L0E:電子基準点付属標" gives the family "L0" and the grade "E".
RirekiKey keyOf(const std::string& kindText, const std::string& number) {
    return {vb::Left(kindText, 2), vb::Mid(kindText, 3, 1), number};
}

std::optional<RirekiShown> searchRireki(dao::Database& db, const std::string& jobId, const RirekiKey& key) {
    static const schema::Columns<RR> all;
    dao::Recordset rs = db.OpenRecordset(all.selectFrom() + kWhereKey, dao::dbOpenDynaset, jobId, key.family,
                                         key.grade, key.number);
    if (rs.IsEOF()) return std::nullopt;
    RR row;
    all.read(rs, row);
    rs.Close();
    RirekiShown s;
    // Stored codes start at 1 and list indexes at 0, so 変更コード 8 gives index 7, while 0 or 9 raises
    // 380 instead of selecting a wrong entry.
    auto listIndex = [](const vb::Variant& v, int count) {
        const long i = vb::CLng(v) - 1;  // Null raises 94
        if (i < 0 || i >= count) vb::raise(380);
        return static_cast<int>(i);
    };
    s.henkouIndex = listIndex(row[RR::変更コード], static_cast<int>(kHenkouItems.size()));
    s.nengoIndex = listIndex(row[RR::年号], static_cast<int>(kNengoItems.size()));
    // The date is six digits without separators, as saveRireki joins them: "050401" is shown as
    // 05, 04 and 01.
    const std::string date = vb::CStr(row[RR::年月日]);
    s.nen = vb::Left(date, 2);
    s.tuki = vb::Mid(date, 3, 2);
    s.niti = vb::Right(date, 2);
    const vb::Variant method = row[RR::測定方法];
    // A Null or unlisted method keeps index 0 and an empty seconds format, so the seconds appear
    // as plain numbers; "0" has the same index but the format "00".
    const std::string m = method.isNull() ? std::string() : vb::Trim(vb::CStr(method));
    if (m == "2") s.sokuteiIndex = 1, s.secondsFormat = "00.00";
    else if (m == "4") s.sokuteiIndex = 2, s.secondsFormat = "00.0000";
    else if (m == "0") s.secondsFormat = "00";
    s.oldHeight = vb::CStr(row[RR::旧点標高]);
    s.newHeight = vb::CStr(row[RR::新点標高]);
    s.gravity = vb::CStr(row[RR::新点重力値]);
    // With method "2" a stored 5.5 is shown as "05.50"; Null stays an empty box.
    auto seconds = [&](const vb::Variant& v) {
        if (v.isNull()) return std::string();
        return s.secondsFormat.empty() ? vb::CStr(v) : vb::Format(v, s.secondsFormat);
    };
    s.ido = {vb::Format(row[RR::新点緯度_度], "00"), vb::Format(row[RR::新点緯度_分], "00"),
             seconds(row[RR::新点緯度_秒])};
    s.keido = {vb::Format(row[RR::新点経度_度], "00"), vb::Format(row[RR::新点経度_分], "00"),
               seconds(row[RR::新点経度_秒])};
    return s;
}

long nextRecNo(dao::Database& db, const std::string& jobId) {
    dao::Recordset rs = db.OpenRecordset("SELECT MAX(" + schema::nameOf<RR>(RR::RecNo) + ") FROM " +
                                             std::string(RR::table) + schema::whereEq<RR>({RR::JobId}),
                                         dao::dbOpenDynaset, jobId);
    long next = 1;
    if (!rs.IsEOF()) {
        // MAX over no rows still returns one row, holding Null, so it is this test that gives a
        // job's first row the number 1.
        const vb::Variant v = rs.Fields(0).Value();
        if (!v.isNull()) next = vb::CLng(v) + 1;
    }
    rs.Close();
    return next;
}

bool saveAllowed(const std::string& kindText, const std::string& number, const RirekiInput& in) {
    // Blanks count as nothing. The era and the method are not looked at here; saveRireki raises
    // for those.
    for (const std::string* s : {&kindText, &number, &in.nen, &in.tuki, &in.niti, &in.henkou})
        if (vb::Trim(*s).empty()) return false;
    auto twoPoints = [](const std::string& s) {
        const size_t p = s.find('.');
        return p != std::string::npos && s.find('.', p + 1) != std::string::npos;
    };
    return !twoPoints(in.ido[2]) && !twoPoints(in.keido[2]);
}

// Cuts and never rounds. In "12.3456" the point is at position 3, so '0' keeps 2 characters
// ("12"), '2' keeps 5 ("12.34") and '4' keeps 7 (the whole text).
std::string cutSeconds(const std::string& text, char method) {
    const long p = vb::InStr(text, ".");
    if (p == 0) return text;
    switch (method) {
    case '0': return vb::Left(text, p - 1);
    case '2': return vb::Left(text, p + 2);
    case '4': return vb::Left(text, p + 4);
    default: return text;
    }
}

std::string twoDigitBox(const std::string& text) { return vb::Format(vb::Variant(text), "00"); }

// All input checks on numbers and date come before the transaction starts. `found` is taken as
// given and not looked up again.
void saveRireki(dao::Database& db, const std::string& jobId, bool found, const RirekiKey& key, RirekiInput& in) {
    // Every number box is blank or one number by the runtime's rule: a pasted "1-2" would be
    // stored as its leading 1 without a word.
    const std::pair<const char*, const std::string*> boxes[] = {
        {"変更年月日（年）", &in.nen},    {"変更年月日（月）", &in.tuki},   {"変更年月日（日）", &in.niti},
        {"旧点標高", &in.oldHeight},      {"新点標高", &in.newHeight},      {"新点緯度（度）", &in.ido[0]},
        {"新点緯度（分）", &in.ido[1]},   {"新点緯度（秒）", &in.ido[2]},   {"新点経度（度）", &in.keido[0]},
        {"新点経度（分）", &in.keido[1]}, {"新点経度（秒）", &in.keido[2]}, {"新点重力値", &in.gravity}};
    for (const auto& [caption, text] : boxes)
        if (text->find_first_not_of(' ') != std::string::npos && !vb::isNumberText(*text))
            vb::raise(13, std::string(caption) + "「" + vb::Trim(*text) + "」は数値ではありません。");
    // The change date is an era date: era year, month and day must name a day of the calendar.
    const std::string eraText = firstCharOf(in.nengo);
    // The first four characters of the era's start are its first year, and era year 1 is that year
    // itself: for a start in 2019, era year 5 gives 2019 + 5 - 1 = 2023.
    const Era* era = eraText.size() == 1 ? eraByCode(eraText[0]) : nullptr;
    const double nen = vb::Val(in.nen), tuki = vb::Val(in.tuki), niti = vb::Val(in.niti);
    // The range test guards the conversions to int below, and the comparisons with the converted
    // values refuse fractions such as month 4.5.
    const bool inRange = nen >= 1 && nen <= 99 && tuki >= 1 && tuki <= 12 && niti >= 1 && niti <= 31;
    const int year = era && inRange ? std::stoi(std::string(era->first, 4)) + static_cast<int>(nen) - 1 : 0;
    if (!era || !inRange || nen != static_cast<int>(nen) || tuki != static_cast<int>(tuki) ||
        niti != static_cast<int>(niti) || !vb::isCalendarDate(year, static_cast<int>(tuki), static_cast<int>(niti)))
        vb::raise(13, "変更年月日「" + in.nengo + " " + in.nen + "年" + in.tuki + "月" + in.niti +
                          "日」は暦にある日付ではありません。");
    // Nothing is kept until the commit at the end, so a raise on the way leaves the table
    // unchanged. The next RecNo is read inside the same transaction that inserts it.
    dao::Transaction tx;
    const long recNo = nextRecNo(db, jobId);
    const std::string method = firstCharOf(in.sokutei);
    in.ido[2] = cutSeconds(in.ido[2], method.empty() ? ' ' : method[0]);
    in.keido[2] = cutSeconds(in.keido[2], method.empty() ? ' ' : method[0]);
    // Without a method the two cuts above got ' ' and left the seconds as typed.
    if (method.empty()) vb::raise(3134, "測定方法が選ばれていません。");

    // "3:単独再設" is stored as the number 3.
    auto code = [](const std::string& listText) { return vb::Variant(vb::Val(firstCharOf(listText))); };
    const std::string date = twoDigitBox(in.nen) + twoDigitBox(in.tuki) + twoDigitBox(in.niti);
    // The order must match numberCols below, as the two are paired by index. A blank box is stored
    // as 0, not as Null.
    const dao::Params numbers = {vb::Val(in.oldHeight), vb::Val(in.newHeight), vb::Val(in.ido[0]),
                                 vb::Val(in.ido[1]),    vb::Val(in.ido[2]),    vb::Val(in.keido[0]),
                                 vb::Val(in.keido[1]),  vb::Val(in.keido[2]),  vb::Val(in.gravity)};
    // The values a save writes; an update keeps the row's RecNo and key.
    static const schema::Columns<RR> values{RR::変更コード, RR::年号,       RR::年月日,     RR::旧点標高,
                                            RR::新点標高,   RR::新点緯度_度, RR::新点緯度_分, RR::新点緯度_秒,
                                            RR::新点経度_度, RR::新点経度_分, RR::新点経度_秒, RR::新点重力値,
                                            RR::測定方法};
    RR row;
    row[RR::JobId] = vb::Variant(jobId);
    row[RR::RecNo] = vb::Variant(static_cast<long>(recNo));
    row[RR::水準点種別] = vb::Variant(key.family);
    row[RR::等級] = vb::Variant(key.grade);
    row[RR::標石番号] = vb::Variant(key.number);
    row[RR::変更コード] = code(in.henkou);
    row[RR::年号] = code(in.nengo);
    row[RR::年月日] = vb::Variant(date);
    const RR::Col numberCols[] = {RR::旧点標高,   RR::新点標高,   RR::新点緯度_度, RR::新点緯度_分, RR::新点緯度_秒,
                                  RR::新点経度_度, RR::新点経度_分, RR::新点経度_秒, RR::新点重力値};
    for (std::size_t i = 0; i < numbers.size(); ++i) row[numberCols[i]] = numbers[i];
    row[RR::測定方法] = code(method);
    // The parameters follow the placeholders of the statement: first the values of SET, then the
    // four key columns in the order of kWhereKey.
    if (found) {
        dao::Params p = values.params(row);
        for (RR::Col c : {RR::JobId, RR::水準点種別, RR::等級, RR::標石番号}) p.push_back(row[c]);
        db.Execute(values.updateSet() + kWhereKey, p);
    } else {
        static const schema::Columns<RR> all;
        db.Execute(all.insertInto(), all.params(row));
    }
    tx.commit();
}

long deleteRireki(dao::Database& db, const std::string& jobId, const RirekiKey& key) {
    db.Execute("DELETE FROM " + std::string(RR::table) + kWhereKey, jobId, key.family, key.grade, key.number);
    return db.RecordsAffected();
}

void FcKeyFilter(int& code, int mode) {
    if (code == 39) {
        code = 0;
        return;
    }
    const bool digit = code >= '0' && code <= '9';
    bool ok = digit || code == 8;
    if (mode == 2) ok = ok || code == 45 || code == 46 || (code >= 65 && code <= 90);
    if (!ok) code = 0;
}

// Looks at the text in the box before the key arrives: with "12.5" both "-" and a second "." are
// refused. Everything else goes through mode 2, so capitals pass here too.
void heightKeyFilter(const std::string& boxText, int& code) {
    if (code == 45 && !boxText.empty()) code = 0;
    else if (code == 46 && boxText.find('.') != std::string::npos) code = 0;
    else FcKeyFilter(code, 2);
}

// The lengths are those of the seconds formats "00", "00.00" and "00.0000".
std::optional<int> secondsMaxLength(const std::string& sokuteiText) {
    const std::string c = firstCharOf(sokuteiText);
    if (c == "0") return 2;
    if (c == "2") return 5;
    if (c == "4") return 7;
    return std::nullopt;
}

}  // namespace hdfile::core
