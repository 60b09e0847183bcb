/*
 * Builds the survey data file from the job database and writes it as Shift-JIS text. The lines
 * come in a fixed order: the master tables, the marker "HIKO", the observed height differences
 * project by project, the marker "RIREKI" and the history rows. They are gathered in memory, and
 * the file is replaced only after every part has succeeded. A value that does not fit its field
 * raises instead of being cut, and the failure comes back as a WsResult whose title names the
 * step. Height records depend on the rows before them through HikoState, so they must be built in
 * query order.
 */
#include "hdfile/core/WsFile.h"

#include "hdfile/core/Era.h"
#include "schema/Rows.h"

#include "vb/AtomicFile.h"
#include "vb/CalendarDate.h"
#include "vb/Conversion.h"
#include "vb/Sjis.h"
#include "vb/Strings.h"

#include <algorithm>
#include <cctype>

namespace hdfile::core {

namespace {

// As wide as the picture "0000.0000", so blanking a height does not shift the columns behind it.
const std::string kNineBlanks(9, ' ');

// In UTF-8 a byte below 0x80 is a whole character and never part of a longer one, so the two
// functions below can take such a byte without decoding the text.
bool ascii(unsigned char c) { return c < 0x80; }

// An empty text gives a blank, which keeps the one-character column filled.
std::string firstChar(const std::string& s) {
    if (s.empty()) return " ";
    return ascii(static_cast<unsigned char>(s.front())) ? s.substr(0, 1) : vb::Left(s, 1);
}
std::string lastChar(const std::string& s) {
    if (s.empty()) return " ";
    return ascii(static_cast<unsigned char>(s.back())) ? s.substr(s.size() - 1) : vb::Right(s, 1);
}

// A signed field: the sign position ("-" or a blank) and the picture of the absolute value.
struct Signed {
    std::string sign;
    std::string digits;
};

// The sign has its own column, so the picture gets the text without it: "-1.5" becomes "-" and
// "0001.5000". An empty text blanks both parts at full width, while a text that is no number
// raises.
Signed signedField(const FieldPlace& at, const std::string& field, const std::string& text, const Picture& p,
                   long width) {
    if (text.empty()) return {" ", std::string(static_cast<size_t>(width), ' ')};
    const std::optional<Decimal> d = parseDecimal(text);
    if (!d) throw FieldTooWide(at, field, text, "は数値ではありません。");
    const std::string abs = text[0] == '-' || text[0] == '+' ? text.substr(1) : text;
    return {d->negative ? "-" : " ", fitNumber(at, field, abs, p, width)};
}

// Never raises: an empty text or one that is no number counts as not negative. Closing rows use
// it, as they write only the sign of their heights.
std::string signOf(const std::string& text) {
    const std::optional<Decimal> d = parseDecimal(text);
    return d && d->negative ? "-" : " ";
}

// The date field of a dated row: era code and six digits.
std::string dateField(const FieldPlace& at, const std::string& date, bool wareki) {
    // The year range belongs to the conversion below, which gets two year digits and only a flag
    // for the century: "2019/05/01" is passed as "190501" with the flag set. The cuts at 2, 5 and
    // 8 rely on the form yyyy/mm/dd.
    const std::optional<vb::CalendarDate> day = vb::readDateAt(vb::DatePlace::SurveyDataFile, date);
    if (!day || day->year < 1900 || day->year > 2099)
        throw FieldTooWide(at, "観測日", date, "は 1900/01/01 から 2099/12/31 までの yyyy/mm/dd の形の暦にある日付ではありません。");
    const std::string six = date.substr(2, 2) + date.substr(5, 2) + date.substr(8, 2);
    const WarekiParts parts = splitWareki(FcToWareki(six, date.rfind("20", 0) == 0));
    const char code = eraCode(parts.eraName);
    if (code == '\0') throw FieldTooWide(at, "観測日", date, "は元号に換算できません。");
    // The era code stands in front in both forms; `wareki` only decides whether the era year or
    // the last two digits of the western year follow.
    return std::string(1, code) + (wareki ? parts.year + parts.month + parts.day : six);
}

}  // namespace

// Builds one record of fixed columns, so each branch must add the same number of characters
// whatever the row holds. `state` carries the date field and the benchmark number to the next
// call; the caller keeps one state for rows that follow one another.
std::string hikoRecord(const HikoRow& row, char kind, const HikoOptions& options, HikoState& state) {
    const FieldPlace at{"EditTextData", "RECNO " + std::to_string(row.recno) + "（事業番号 " + row.jigyo + "、路線番号 " +
                                            row.rosen + "）"};
    std::string rec;
    rec.reserve(80);
    rec += firstChar(row.jigyo) + " " + firstChar(row.rosen) + " ";
    rec += lastChar(row.observer) + " " + lastChar(row.instrument) + " " + lastChar(row.rod) + " ";
    // A row without a date closes a run of observations: it repeats the date field held in the
    // state and gets nines in place of its measurements.
    const bool closing = row.date.empty();
    // Rows of one day follow one another: the field of the date before is taken again.
    if (!closing && (row.date != state.lastDateText || options.wareki != state.lastDateWareki)) {
        // The field is computed before the text and the setting are noted, so a date that raises
        // is not remembered as converted. The setting is part of the comparison because one date
        // has different digits with and without wareki.
        state.lastDate = dateField(at, row.date, options.wareki);
        state.lastDateText = row.date;
        state.lastDateWareki = options.wareki;
    }
    rec += state.lastDate + " ";
    rec += fitRight(at, "水準点種別・水準点等級", row.kindFamily + row.kindGrade, 3);

    // Outside kind '0' a Null number takes the number of the row before, also across several Null
    // rows. In kind '0' it is zero-filled to ten digits like an empty one. An empty text that is
    // not Null never takes the earlier number.
    std::string number;
    if (kind != '0' && row.number.isNull()) number = state.lastNumber;
    else number = fitZeroFilled(at, "水準点", trimOrEmpty(row.number), 10);
    state.lastNumber = number;
    rec += number + " ";

    if (closing) {
        // These fillers are as wide as the measured fields of the other branch: 11 characters for
        // distance and setups, 11 for each height and 5 for the temperature.
        rec += "99999 9999 " + signOf(row.height1) + "9999.9999 " + signOf(row.height2) + "9999.9999 ";
        rec += options.tokyu == 1 ? " 99.9" : "     ";
    } else {
        rec += fitNumber(at, "距離", row.distance, pictures::P00000, 5) + " ";
        rec += fitNumber(at, "往復点数", row.setups, pictures::Hash3, 4) + " ";
        for (const auto& [field, text] : {std::pair<const char*, const std::string&>{"比高Ⅰ", row.height1},
                                          std::pair<const char*, const std::string&>{"比高Ⅱ", row.height2}}) {
            Signed h = signedField(at, field, text, pictures::P0000_0000, 9);
            // The comparison is made on the rounded picture, so in kind '3' a height of 0.00004 is
            // blanked as well as a plain zero.
            if (kind == '3' && h.digits == "0000.0000") h.digits = kNineBlanks;
            rec += h.sign + h.digits + " ";
        }
        // With tokyu 1 the temperature is always written, a missing one as " 00.0"; with tokyu 2
        // only when the row has one. Otherwise five blanks stand for the sign and four digits.
        if (options.tokyu == 1 || (options.tokyu == 2 && !row.temperature.empty())) {
            const Signed t = signedField(at, "温度", row.temperature.empty() ? std::string("0") : row.temperature,
                                         pictures::P00_0, 4);
            rec += t.sign + t.digits;
        } else {
            rec += "     ";
        }
    }
    rec += " ";
    // "0" means the same as nothing here and leaves the column blank.
    rec += row.oldNew.empty() || row.oldNew == "0" ? std::string(" ") : atMost(at, "新旧区分", row.oldNew, 1);
    rec += "     ";
    return rec;
}

namespace {

// Unlike trimOrEmpty this keeps the blanks around a text, so they count towards the width of its
// field.
std::string stored(const vb::Variant& v) { return v.isNull() || v.isEmpty() ? std::string() : vb::CStr(v); }

// Null adds no characters at all, so the fields behind it move to the left.
std::string optionalNumber(const FieldPlace& at, const char* field, const vb::Variant& v, const Picture& p,
                           long width) {
    if (v.isNull()) return {};
    return numberAtMost(at, field, trimOrEmpty(v), p, width);
}

// A value takes seven characters: 5 becomes "05." and 5.5 becomes "05.5", each filled up with
// blanks. Null takes only four, so the fields behind it start three characters earlier.
std::string seconds(const FieldPlace& at, const char* field, const vb::Variant& v) {
    if (v.isNull()) return "    ";
    return padRight(numberAtMost(at, field, trimOrEmpty(v), pictures::P00_4, 7), 7);
}

}  // namespace

// Builds one history record. Its columns are not fixed: an empty code or a Null coordinate makes
// the record shorter. Only a Null 水準点種別 is refused outright; the other fields have a form for
// Null.
std::string rirekiRecord(const RirekiRow& r) {
    const FieldPlace at{"Rireki", "RecNo " + stored(r.recNo) + "（標石番号 " + stored(r.number) + "）"};
    if (r.kindFamily.isNull()) raiseMissing(at, "水準点種別");
    std::string rec;
    rec.reserve(90);
    rec += atMost(at, "水準点種別", stored(r.kindFamily), 2);
    rec += atMost(at, "等級", stored(r.grade), 1);
    // A Null number is written as ten zeros; a number that is present is zero-filled to the same
    // width.
    rec += r.number.isNull() ? std::string("0000000000") : fitZeroFilled(at, "標石番号", stored(r.number), 10);
    rec += " " + atMost(at, "変更コード", stored(r.change), 1);
    rec += " " + atMost(at, "年号", stored(r.era), 1) + atMost(at, "年月日", stored(r.date), 6) + " ";
    for (const auto& [field, v] : {std::pair<const char*, const vb::Variant&>{"旧点標高", r.oldHeight},
                                   std::pair<const char*, const vb::Variant&>{"新点標高", r.newHeight}}) {
        // A Null or blank height is written as zero, " 0000.0000", and not as blanks as in the
        // height difference records.
        const Signed h = signedField(at, field, trimOrZero(v), pictures::P0000_0000, 9);
        rec += h.sign + h.digits + " ";
    }
    rec += atMost(at, "測定方法", stored(r.method), 1) + " ";
    rec += optionalNumber(at, "新点緯度_度", r.latDeg, pictures::P00, 2);
    rec += optionalNumber(at, "新点緯度_分", r.latMin, pictures::P00, 2);
    rec += seconds(at, "新点緯度_秒", r.latSec) + " ";
    rec += optionalNumber(at, "新点経度_度", r.lonDeg, pictures::P000, 3);
    rec += optionalNumber(at, "新点経度_分", r.lonMin, pictures::P00, 2);
    rec += seconds(at, "新点経度_秒", r.lonSec) + " ";
    // The width of nine is six digits, the point and two decimals. Being last, a Null here
    // shortens the record without moving another field.
    rec += optionalNumber(at, "新点重力値", r.gravity, pictures::P000000_00, 9);
    return rec;
}

// ---- writers ---------------------------------------------------------------------------

std::string masterValueWords(const std::string& tab, const std::string& code, const std::string& name,
                             const std::string& field, const std::string& value, const std::string& written,
                             long width) {
    // `written` selects the reason. Empty means that the value is no number; equal to `value`
    // means that the text itself is too long; anything else is the number in its picture. For
    // example "12345.67" with one decimal is written as "12345.7", which is 7 characters for a
    // field of 6.
    const std::string w = std::to_string(width);
    std::string why;
    if (written.empty())
        why = "は数値として読めず、観測比高データファイルに書けません。";
    else if (written == value)
        why = "は " + std::to_string(charCount(vb::LTrim(value))) + " 文字あり、観測比高データファイルの" + field + "の欄（" + w +
              " 文字）に入りません。";
    else
        why = "は「" + written + "」（" + std::to_string(charCount(written)) + " 文字）と書かれ、観測比高データファイルの" +
              field + "の欄（" + w + " 文字）に入りません。";
    // The carriage return divides the cause from the advice on where to correct the value. The
    // closing words that no file was made hold because the master lines are built before anything
    // is written.
    return "コメント入力の" + tab + "（分類番号 " + code + (name.empty() ? std::string() : "、" + tab + " " + name) + "）の" +
           field + "「" + value + "」" +
           why + "\rコメント入力の「" + tab + "」で" + field + "を" + (written.empty() ? "数値に" : " " + w + " 文字に収まるように") +
           "直してから、もう一度ファイル変換してください。ファイルは作成していません。";
}

namespace {

// The name of a master row as the comment form shows it: the name part of the stored name,
// without the blanks that pad it.
std::string shownName(const std::string& stored, long chars) { return vb::Trim(firstChars(stored, chars)); }

// A right-aligned master value, or the refusal in the master's words.
std::string masterRight(const std::string& tab, const std::string& code, const std::string& name,
                        const std::string& field, const std::string& value, long width) {
    // Serves only the inner exception, whose message is replaced below by words the operator knows
    // from the comment form.
    const FieldPlace at{tab, code};
    try {
        return fitRight(at, field, value, width);
    } catch (const FieldTooWide&) {
        throw MasterValueRefused(masterValueWords(tab, code, name, field, value, value, width));
    }
}

// A master number in its picture, right-aligned, or the refusal in the master's words.
std::string masterNumber(const std::string& tab, const std::string& code, const std::string& name,
                         const std::string& field, const std::string& value, const Picture& p, long width) {
    const FieldPlace at{tab, code};
    try {
        return fitNumber(at, field, value, p, width);
    } catch (const FieldTooWide&) {
        // The picture is formed once more to show what would have been written; a text that is no
        // number gives "", which masterValueWords reads as its first case.
        throw MasterValueRefused(masterValueWords(tab, code, name, field, value, formatPicture(value, p).value_or(""), width));
    }
}

}  // namespace

// Appends the lines of five queries, and the order of the blocks is their order in the file. Lines
// already appended stay in `out` when a later row raises, so the caller must drop them on failure.
void masterLines(dao::Database& db, const std::string& jobId, std::vector<std::string>& out) {
    // Refuses only Null; an empty text passes and gives an empty value in the line.
    auto required = [](const FieldPlace& at, const std::string& field, const vb::Variant& v) {
        if (v.isNull()) raiseMissing(at, field);
        return vb::CStr(v);
    };
    using JB = schema::ComJigyoBangoMstRow;
    using RB = schema::ComRosenBangoMstRow;
    using KS = schema::ComKansokushameiMstRow;
    using KI = schema::ComShiyouKIkaimeiMstRow;
    using HY = schema::ComShiyouHyoushakuMeiMstRow;
    const FieldPlace job{std::string(JB::table), "JobId " + jobId};
    {
        // Each different 地区名 of the job gives one line, however many projects share it.
        const std::string area = schema::nameOf<JB>(JB::地区名);
        dao::Recordset rs = db.OpenRecordset(schema::Columns<JB>{JB::地区名}.selectDistinctFrom() + " WHERE JobId = ?",
                                             dao::dbOpenSnapshot, jobId);
        for (; !rs.IsEOF(); rs.MoveNext()) out.push_back(required(job, area, rs[area].Value()));
    }
    {
        // Without DISTINCT, so there is one line for each row of the table.
        const std::string number = schema::nameOf<JB>(JB::事業番号);
        dao::Recordset rs = db.OpenRecordset(
            schema::Columns<JB>{JB::事業番号}.selectFrom() + " WHERE JobId = ? ORDER BY " + number, dao::dbOpenSnapshot,
            jobId);
        for (; !rs.IsEOF(); rs.MoveNext()) out.push_back(required(job, number, rs[number].Value()));
    }
    {
        const FieldPlace at{std::string(RB::table), "JobId " + jobId};
        const std::string route = schema::nameOf<RB>(RB::路線番号);
        dao::Recordset rs = db.OpenRecordset(
            schema::Columns<RB>{RB::路線番号}.selectDistinctFrom() + " WHERE JobId = ? ORDER BY " + route,
            dao::dbOpenSnapshot, jobId);
        for (; !rs.IsEOF(); rs.MoveNext()) out.push_back(required(at, route, rs[route].Value()));
    }
    {
        const FieldPlace at{std::string(KS::table), "JobId " + jobId};
        static const schema::Columns<KS> cols{KS::観測者名_分類番号, KS::観測者名};
        dao::Recordset rs = db.OpenRecordset(cols.selectDistinctFrom() + " WHERE JobId = ? ORDER BY " + cols.list(),
                                             dao::dbOpenSnapshot, jobId);
        KS r;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            cols.read(rs, r);
            // A Null name becomes one blank behind the separating blank, so the line still has a
            // name part.
            const vb::Variant& name = r[KS::観測者名];
            out.push_back(required(at, schema::nameOf<KS>(KS::観測者名_分類番号), r[KS::観測者名_分類番号]) +
                          " " + (name.isNull() ? std::string(" ") : vb::CStr(name)));
        }
    }
    {
        static const schema::Columns<KI> cols{KI::使用機械名_分類番号, KI::使用機械名, KI::使用機械番号};
        const std::string code = schema::nameOf<KI>(KI::使用機械名_分類番号);
        dao::Recordset rs = db.OpenRecordset(cols.selectDistinctFrom() + " WHERE JobId = ? ORDER BY " + code,
                                             dao::dbOpenSnapshot, jobId);
        KI r;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            cols.read(rs, r);
            const FieldPlace at{std::string(KI::table), "JobId " + jobId};
            const std::string value = required(at, code, r[KI::使用機械名_分類番号]);
            // The name takes exactly 13 characters in the line, filled with blanks or cut. The 18
            // characters go only into the message when the number does not fit.
            const std::string name = stored(r[KI::使用機械名]);
            // The comment form shows the name's first 18 characters apart from the number.
            out.push_back(value + " " + firstChars(padRight(name, 13), 13) + " " +
                          masterRight("使用機械名", value, shownName(name, 18), "機械番号", stored(r[KI::使用機械番号]),
                                      kInstrumentNumberChars));
        }
    }
    {
        // The constants as numbers the way the engine's Val reads them.
        static const schema::Columns<HY> cols{HY::使用標尺名_分類番号, HY::使用標尺名, HY::A標尺番号, HY::B標尺番号};
        const std::string code = schema::nameOf<HY>(HY::使用標尺名_分類番号);
        // The two constants are computed columns, read by their alias and not through `cols`.
        // DISTINCT compares them as numbers, so rows that differ only in writing 0.5 or 0.50 give
        // one line.
        dao::Recordset rs = db.OpenRecordset(
            "SELECT DISTINCT " + cols.list() + ", Val(" + schema::nameOf<HY>(HY::膨張定数) + ") AS 式膨張定数, Val(" +
                schema::nameOf<HY>(HY::膨張係数) + ") AS 式膨張係数 FROM " + std::string(HY::table) +
                " WHERE JobId = ? ORDER BY " + code,
            dao::dbOpenSnapshot, jobId);
        HY r;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            cols.read(rs, r);
            const FieldPlace at{std::string(HY::table), "JobId " + jobId};
            const std::string value = required(at, code, r[HY::使用標尺名_分類番号]);
            // A missing constant is written as zero: "0.0" right-aligned in 6 characters for 膨張定数
            // and "0.00" in 5 for 膨張係数.
            std::string constant = trimOrEmpty(rs["式膨張定数"].Value());
            std::string coefficient = trimOrEmpty(rs["式膨張係数"].Value());
            const std::string rod = stored(r[HY::使用標尺名]);
            const std::string name = shownName(rod, 10);
            out.push_back(value + " " + firstChars(padRight(rod, 10), 10) + " " +
                          masterRight("使用標尺名", value, name, "A標尺番号", stored(r[HY::A標尺番号]), 6) + " " +
                          masterRight("使用標尺名", value, name, "B標尺番号", stored(r[HY::B標尺番号]), 6) + " " +
                          masterNumber("使用標尺名", value, name, "膨張定数", constant.empty() ? "0" : constant,
                                       pictures::P_0_0, 6) +
                          " " +
                          masterNumber("使用標尺名", value, name, "膨張係数", coefficient.empty() ? "0" : coefficient,
                                       pictures::P0_00, 5));
        }
    }
}

// Appends the height records of one project, grouped by kind, then by route and RECNO.
void hikoLines(dao::Database& db, const std::string& jobId, const std::string& project, const HikoOptions& options,
               std::vector<std::string>& out) {
    // One state serves all kinds of the project, so the first row of a kind can take the date or
    // number of the last row of the kind before. Each project starts with a new state.
    HikoState state;
    for (const char* kind : kExportedKinds) {
        dao::Recordset rs = db.OpenRecordset(
            "SELECT RECNO, 事業番号, 路線番号, 観測者, 使用測器, 使用標尺, 観測日, 水準点等級, 水準点, 距離, 往復点数, "
            "比高Ⅰ, 比高Ⅱ, 温度, 新旧区分, 水準点種別 FROM EditTextData "
            "WHERE DataKubun = ? AND 事業番号 = ? AND JobId = ? ORDER BY 路線番号, RECNO",
            dao::dbOpenSnapshot, kind, project, jobId);
        if (rs.IsEOF()) continue;
        // The fields are looked up by name once for each query; their Value() is then read anew
        // for every row.
        const dao::Field fRecno = rs.Fields("RECNO"), fJigyo = rs.Fields("事業番号"), fRosen = rs.Fields("路線番号"),
                         fObs = rs.Fields("観測者"), fInst = rs.Fields("使用測器"), fRod = rs.Fields("使用標尺"),
                         fDate = rs.Fields("観測日"), fGrade = rs.Fields("水準点等級"), fNumber = rs.Fields("水準点"),
                         fDist = rs.Fields("距離"), fSetups = rs.Fields("往復点数"), fH1 = rs.Fields("比高Ⅰ"),
                         fH2 = rs.Fields("比高Ⅱ"), fTemp = rs.Fields("温度"), fOldNew = rs.Fields("新旧区分"),
                         fFamily = rs.Fields("水準点種別");
        // The row object is reused, so the loop must assign every field; one left out would keep
        // the value of the row before.
        HikoRow row;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const vb::Variant recno = fRecno.Value();
            // Used only to name the row in messages, so 0 can stand for Null.
            row.recno = recno.isNull() ? 0 : static_cast<long>(vb::CDbl(recno));
            row.jigyo = trimOrEmpty(fJigyo.Value());
            row.rosen = trimOrEmpty(fRosen.Value());
            row.observer = trimOrEmpty(fObs.Value());
            row.instrument = trimOrEmpty(fInst.Value());
            row.rod = trimOrEmpty(fRod.Value());
            row.date = trimOrEmpty(fDate.Value());
            row.kindGrade = trimOrEmpty(fGrade.Value());
            // Kept as a Variant because hikoRecord treats Null and an empty text differently.
            row.number = fNumber.Value();
            row.distance = trimOrEmpty(fDist.Value());
            row.setups = trimOrEmpty(fSetups.Value());
            row.height1 = trimOrEmpty(fH1.Value());
            row.height2 = trimOrEmpty(fH2.Value());
            row.temperature = trimOrEmpty(fTemp.Value());
            row.oldNew = trimOrEmpty(fOldNew.Value());
            row.kindFamily = trimOrEmpty(fFamily.Value());
            out.push_back(hikoRecord(row, kind[0], options, state));
        }
    }
}

void rirekiLines(dao::Database& db, const std::string& jobId, std::vector<std::string>& out) {
    using RR = schema::RirekiRow;
    // In the order of the fields of RirekiRow.
    static const schema::Columns<RR> cols{RR::RecNo,       RR::水準点種別,  RR::等級,        RR::標石番号,
                                          RR::変更コード,  RR::年号,        RR::年月日,      RR::旧点標高,
                                          RR::新点標高,    RR::新点緯度_度, RR::新点緯度_分, RR::新点緯度_秒,
                                          RR::新点経度_度, RR::新点経度_分, RR::新点経度_秒, RR::新点重力値,
                                          RR::測定方法};
    // Rows with the highest change code come first, and within one code they follow their RecNo.
    dao::Recordset rs = db.OpenRecordset(cols.selectFrom() + schema::whereEq<RR>({RR::JobId}) + " ORDER BY " +
                                             schema::nameOf<RR>(RR::変更コード) + " DESC, " +
                                             schema::nameOf<RR>(RR::RecNo),
                                         dao::dbOpenSnapshot, jobId);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const auto f = [&rs](int i) { return rs.Fields(i).Value(); };
        // Filled purely by position: column i of the query goes to field i of RirekiRow. A column
        // added or moved in `cols` needs the same change here and in the struct.
        RirekiRow r{f(0),  f(1),  f(2),  f(3),  f(4),  f(5),  f(6),  f(7),  f(8),
                    f(9),  f(10), f(11), f(12), f(13), f(14), f(15), f(16)};
        out.push_back(rirekiRecord(r));
    }
}

namespace {

WsResult failure(const char* title, const std::exception& e) {
    return {false, title, vb::errorDescription(e)};
}

}  // namespace

// Opens the database itself and stops at the first step that fails. `lines` may then hold the
// parts already built and is usable only when the result is ok.
WsResult buildWsLines(const std::string& dbPath, const std::string& jobId, const HikoOptions& options,
                      std::vector<std::string>& lines) {
    dao::Database db;
    std::vector<std::string> projects;
    try {
        db = dao::DBEngine::Workspaces(0).OpenDatabase(dbPath);
    } catch (const std::exception& e) {
        return failure("FcCreateCSV", e);
    }
    // Closes the database on every way out of the function. Errors are swallowed because an
    // exception leaving a destructor would end the program, and a failed close must not replace
    // the result.
    struct Closer {
        dao::Database& db;
        ~Closer() {
            try {
                if (db.isOpen()) db.Close();
            } catch (...) {
            }
        }
    } closer{db};

    try {
        // A refused master value is caught ahead of the general handler, so it keeps its own title
        // and its full text for the operator.
        masterLines(db, jobId, lines);
    } catch (const MasterValueRefused& e) {
        return {false, kMasterValueTitle, e.what()};
    } catch (const std::exception& e) {
        return failure("FcCreateComentCSV", e);
    }
    // The marker is written even when the job has no projects, and so is "RIREKI" below when there
    // is no history.
    lines.push_back("HIKO");
    try {
        using JB = schema::ComJigyoBangoMstRow;
        const std::string number = schema::nameOf<JB>(JB::事業番号);
        dao::Recordset rs = db.OpenRecordset(
            schema::Columns<JB>{JB::事業番号}.selectFrom() + " WHERE JobId = ? ORDER BY " + number, dao::dbOpenSnapshot,
            jobId);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            // Tested before the number is added, so exactly kMaxProjects projects are accepted and
            // the next one raises 9.
            if (static_cast<int>(projects.size()) == kMaxProjects)
                vb::raise(9, "事業番号が " + std::to_string(kMaxProjects) + " 件を超えています。");
            projects.push_back(stored(rs[number].Value()));
        }
    } catch (const std::exception& e) {
        return failure("FcCreateCSV", e);
    }
    for (const std::string& p : projects) {
        try {
            hikoLines(db, jobId, p, options, lines);
        } catch (const std::exception& e) {
            return failure("FcCreateKansokuCSV", e);
        }
    }
    lines.push_back("RIREKI");
    try {
        rirekiLines(db, jobId, lines);
    } catch (const std::exception& e) {
        return failure("Fnc_CreateRireki", e);
    }
    return {};
}

// Every line, the last one included, ends with CR and LF.
std::string toFileBytes(const std::vector<std::string>& lines) {
    std::string bytes;
    size_t total = 0;
    // An estimate from the UTF-8 lengths plus the line ends. Japanese characters mostly take three
    // bytes there and two in Shift-JIS, so the buffer rarely has to grow.
    for (const std::string& l : lines) total += l.size() + 2;
    bytes.reserve(total);
    for (const std::string& l : lines) {
        // A line of ASCII characters is its own Shift-JIS form.
        if (std::all_of(l.begin(), l.end(), [](char c) { return ascii(static_cast<unsigned char>(c)); }))
            bytes += l;
        else
            bytes += vb::toSjis(l);
        bytes += "\r\n";
    }
    return bytes;
}

// Returns a failed build before touching the target path.
WsResult writeWsFile(const std::string& dbPath, const std::string& path, const std::string& jobId,
                     const HikoOptions& options) {
    std::vector<std::string> lines;
    WsResult r = buildWsLines(dbPath, jobId, options, lines);
    if (!r.ok) return r;
    try {
        // The bytes are complete before replaceFile is called, so a failing conversion to
        // Shift-JIS leaves an existing file as it was.
        vb::replaceFile(path, toFileBytes(lines));
    } catch (const std::exception& e) {
        return failure("FcCreateCSV", e);
    }
    return r;
}

}  // namespace hdfile::core
