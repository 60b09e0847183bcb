#include "reports/core/SeidoKanri.h"

#include "reports/core/HensaHyou.h"
#include "reports/core/ReportPicture.h"
#include "schema/PrintedLengths.h"
#include "schema/Rows.h"
#include "vb/Blanks.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Strings.h"

#include <map>
#include <optional>

namespace reports::core {

const char* const kSeidoTemplate = "地域図精度管理.xls";
const char* const kSeidoSheet = "精度管理";
const char* const kSeidoPicture = "精度管理表.bmp";

namespace {

// A value as "&" joins it: Null adds nothing.
std::string textOf(const vb::Variant& v) { return v.isNull() || v.isEmpty() ? std::string() : vb::CStr(v); }
using vb::trimmed;
std::string midOf(const vb::Variant& v, long start, long length) { return vb::Mid(textOf(v), start, length); }

using W = schema::wSeidoKanriRow;

using KF = schema::HensaKansokuFootRow;
// The observer or instrument totals read beside a master row.
const schema::Columns<KF>& deviationTotals() {
    static const schema::Columns<KF> cols{KF::距離の総和, KF::計,       KF::標準偏差, KF::正の回数,
                                          KF::負の回数,   KF::零の回数, KF::正の総和, KF::負の総和};
    return cols;
}

// The master row of one code (bound second, the job third) left-joined to the totals of its
// deviation table of one kind ("0" observers, "1" instruments) in the project (bound first).
// masterColumns are qualified by the master's alias "Masta"; the totals follow them.
template <class Master>
std::string masterWithDeviationTotals(const std::string& masterColumns, typename Master::Col code,
                                      const char* kind) {
    const std::string masterCode = schema::nameAs<Master>("Masta", code);
    return "SELECT " + masterColumns + ", " + deviationTotals().listAs("Hensa") + " FROM " +
           std::string(Master::table) + " Masta LEFT JOIN (" + schema::Columns<KF>().selectFrom() + " WHERE " +
           schema::nameOf<KF>(KF::処理区分) + " = '" + kind + "' AND " + schema::nameOf<KF>(KF::事業番号) +
           " = ?) Hensa ON " + schema::nameAs<Master>("Masta", Master::JobId) + " = " +
           schema::nameAs<KF>("Hensa", KF::JobId) + " AND " + masterCode + " = " +
           schema::nameAs<KF>("Hensa", KF::観測者名_分類番号) + " WHERE " + masterCode + " = ? AND " +
           schema::nameAs<Master>("Masta", Master::JobId) + " = ?";
}

}  // namespace

void seidoProjectNumbers(dao::Database& db, const std::string& jobId, const std::function<void(const std::string&)>& add) {
    const schema::Columns<W> cols{W::事業番号};
    dao::Recordset rs = db.OpenRecordset(
        cols.selectFrom() + schema::whereEq<W>({W::JobId}) + " ORDER BY " + schema::nameOf<W>(W::事業番号),
        dao::dbOpenSnapshot, jobId);
    for (; !rs.IsEOF(); rs.MoveNext()) add(textOf(rs.Fields(0).Value()));
    rs.Close();
}

std::string seidoSurveyKind(const std::string& project) {
    switch (static_cast<int>(vb::Val(vb::Mid(project, 6, 1)))) {
    case 1: return "改測";
    case 2: return "検測";
    case 3: return "特定";
    case 4: return "地盤沈下";
    case 7: return "本作業での検測";
    default: return {};
    }
}

std::string seidoExperienceText(const vb::Variant& years) {
    const std::string value = trimmed(years);
    // Right-aligned in two characters; a value of more characters is not cut.
    const std::string shown = vb::Len(value) >= 2 ? value : vb::Right("　　" + value, 2);
    return "水準" + shown + "年";
}

std::string seidoCheckDateText(const vb::Variant& date) {
    // A stored date in any form the suite keeps is read as its day; any other text is cut into
    // its year, month and day as the sheet's own yyyy/mm/dd form would be.
    if (const std::optional<std::string> day = storedDayText(date, "%04d年%02d月%02d日")) return "検定年月日：" + *day;
    return "検定年月日：" + midOf(date, 1, 4) + "年" + midOf(date, 6, 2) + "月" + midOf(date, 9, 2) + "日";
}

OutputResult seidoSheetOutput(Spreadsheet& spreadsheet, dao::Database& db, const std::string& projectText,
                              const std::string& companyName, const SheetOutputContext& ctx) {
    const std::string project = vb::Trim(projectText);
    std::optional<W> header;
    std::string picturePath;
    bool hasPicture = false;
    // Before the application is taken: the first failure path.
    try {
        picturePath = reportPicturePath(ctx.jobFolder, kSeidoPicture);
        hasPicture = reportPictureExists(picturePath);
        static const schema::Columns<W> all;
        dao::Recordset rs = db.OpenRecordset(all.selectFrom() + schema::whereEq<W>({W::事業番号, W::JobId}),
                                             dao::dbOpenSnapshot, project, ctx.jobId);
        if (!rs.IsEOF()) all.read(rs, header.emplace());
        rs.Close();
    } catch (const std::exception& e) {
        return {OutputResult::Failed, vb::errorDescription(e)};
    }
    if (!header) return {OutputResult::Empty, kNoDataMessage};
    if (!hasPicture && ctx.notice) ctx.notice(missingPictureMessage(picturePath));

    SheetOutputRequest rq = a4PortraitRequest(ctx.programFolder, kSeidoTemplate, kSeidoSheet, ctx.mode, ctx.printerText);
    rq.title = printJobTitle("精度管理表", "事業番号 " + projectText + " ジョブ " + ctx.jobId);
    return runSheetOutput(spreadsheet, rq, [&](sheet::Worksheet& ws) {
        // Every stored text at the length its frame prints whole and legible (a longer one, of
        // an older job or a restored dump, shortened with the mark).
        auto h = [&](W::Col column) -> const vb::Variant& { return (*header)[column]; };
        auto held = [&](W::Col column, int length) { return printedText(textOf(h(column)), length); };
        auto put = [&](const std::string& cell, const vb::Variant& v) { ws.range(cell).setValue(v); };
        auto text = [&](const std::string& cell, const std::string& t) { ws.range(cell).setValue(vb::Variant(t)); };
        auto number = [&](const std::string& cell, const vb::Variant& v) {
            ws.range(cell).setNumberFormat("#0.000");
            ws.range(cell).setValue(v);
        };

        // Header cells.
        put("E3", printedText(h(W::作業名), schema::kWorkNameLength));
        text("E4", seidoSurveyKind(project));
        put("E5", printedText(h(W::作業計画機関名), schema::kWorkNameLength));
        text("E8", printedText(companyName, schema::kCompanyLength));
        // The staff line: each label with its name one field, the fields parted by two blanks, so
        // that the line breaks between a name and the next label and a name stays whole on its
        // label's line (smaller where it must be, shortened there with the mark only where its
        // line cannot hold it at the least legible size).
        text("E9", "主任技術者　" + textOf(h(W::主任技術者)) + "　　作業班長　" + textOf(h(W::作業班長)) + "　　点検者　" +
                       textOf(h(W::点検者)));
        put("E12", printedText(h(W::閉合差), schema::kFigureLength));
        text("G12", held(W::許容範囲, schema::kFigureLength) + "mm");
        text("G13", "(" + held(W::総距離, schema::kFigureLength) + "km)");
        put("I12", printedText(h(W::摘要), schema::kRemarksLength));
        text("A17", seidoExperienceText(printedText(h(W::経験年数１), schema::kFigureLength)));
        text("A19", seidoExperienceText(printedText(h(W::経験年数２), schema::kFigureLength)));
        text("A21", seidoExperienceText(printedText(h(W::経験年数３), schema::kFigureLength)));
        text("A27", seidoCheckDateText(h(W::測器１検定年月日)));
        text("A29", seidoCheckDateText(h(W::測器２検定年月日)));
        text("A32", seidoCheckDateText(h(W::標尺１検定年月日)));
        text("A34", seidoCheckDateText(h(W::標尺２検定年月日)));
        const int figure = schema::kFigureLength;
        text("A45", "埋標点数：" + held(W::埋標点数, figure) + "点");
        text("A46", "標　石：" + held(W::標石, figure) + "点");
        text("A47", "金属標：" + held(W::金属標, figure) + "点");
        text("A48", "再測率：" + held(W::再測量, figure) + "/" + held(W::総測点数, figure) + "=" + held(W::再測率, figure) +
                        "％");
        text("A50", "標準偏差　ｍ0＝ " + held(W::標準偏差_１ｋｍ当り, figure) + "mm/km");
        text("A51", "交点の標準偏差　Ｍi＝ " + held(W::交点の標準偏差, figure));

        // Area name of the project.
        {
            using JB = schema::ComJigyoBangoMstRow;
            dao::Recordset rs = db.OpenRecordset(
                schema::Columns<JB>{JB::地区名漢字}.selectFrom() + schema::whereEq<JB>({JB::事業番号, JB::JobId}),
                dao::dbOpenSnapshot, project, ctx.jobId);
            if (!rs.IsEOF()) put("I3", printedBytes(rs[schema::columnName<JB>(JB::地区名漢字)].Value(), schema::kDistrictBytes));
            rs.Close();
        }

        // Observers: name and figure rows packed from rows 16 and 17.
        int r = 17;
        for (W::Col slot : {W::観測者１, W::観測者２, W::観測者３}) {
            const std::string code = textOf(h(slot));
            if (code.empty()) continue;
            using KS = schema::ComKansokushameiMstRow;
            const std::string kanji = schema::nameOf<KS>(KS::観測者名漢字);
            dao::Recordset rs = db.OpenRecordset(
                masterWithDeviationTotals<KS>(schema::nameAs<KS>("Masta", KS::観測者名漢字), KS::観測者名_分類番号, "0"),
                dao::dbOpenSnapshot, project, code, ctx.jobId);
            if (!rs.IsEOF()) {
                auto f = [&](std::string_view name) { return rs[name].Value(); };
                auto total = [&](KF::Col c) { return rs[schema::columnName<KF>(c)].Value(); };
                put("A" + std::to_string(r - 1), printedBytes(f(kanji), schema::kObserverKanjiBytes));
                const std::string row = std::to_string(r);
                number("C" + row, total(KF::距離の総和));
                put("E" + row, total(KF::計));
                put("G" + row, total(KF::標準偏差));
                put("I" + row, total(KF::正の回数));
                put("J" + row, total(KF::負の回数));
                put("K" + row, total(KF::零の回数));
                put("L" + row, total(KF::正の総和));
                put("M" + row, total(KF::負の総和));
                r += 2;
            }
            rs.Close();
        }

        // Instruments: list rows from 26, deviation blocks from 37 for those with figures.
        int s = 26, b = 37;
        for (W::Col slot : {W::測器１, W::測器２}) {
            const std::string code = textOf(h(slot));
            if (code.empty()) continue;
            using KI = schema::ComShiyouKIkaimeiMstRow;
            const std::string instrument = schema::nameOf<KI>(KI::使用機械名);
            const std::string serial = schema::nameOf<KI>(KI::使用機械番号);
            dao::Recordset rs = db.OpenRecordset(
                masterWithDeviationTotals<KI>(schema::Columns<KI>{KI::使用機械名, KI::使用機械番号}.listAs("Masta"),
                                              KI::使用機械名_分類番号, "1"),
                dao::dbOpenSnapshot, project, code, ctx.jobId);
            if (!rs.IsEOF()) {
                auto f = [&](std::string_view name) { return rs[name].Value(); };
                auto total = [&](KF::Col c) { return rs[schema::columnName<KF>(c)].Value(); };
                // The name and the number in frames of their own (A:C, D:G) beside the map. The
                // master keeps the name in the column's first 18 characters (blank-padded) and
                // the number after them: the name is those characters, trimmed.
                const std::string name = vb::Trim(vb::Left(textOf(f(instrument)), schema::kInstrumentNameLength));
                // The number whole (two never print alike), smaller where its frame must.
                const vb::Variant serialNo = f(serial);
                auto putSerial = [&](int row) {
                    put("D" + std::to_string(row), serialNo);
                    ws.range("D" + std::to_string(row)).setIdentifier(true);
                };
                text("A" + std::to_string(s), name);
                putSerial(s);
                if (!total(KF::標準偏差).isNull() || !total(KF::距離の総和).isNull() || !total(KF::計).isNull()) {
                    text("A" + std::to_string(b), name);
                    putSerial(b);
                    put("A" + std::to_string(b + 2), total(KF::標準偏差));
                    number("C" + std::to_string(b + 2), total(KF::距離の総和));
                    put("E" + std::to_string(b + 2), total(KF::計));
                    b += 4;
                }
                s += 2;
            }
            rs.Close();
        }

        // Rods: rows from 31.
        int t = 31;
        for (W::Col slot : {W::標尺１, W::標尺２}) {
            const std::string code = textOf(h(slot));
            if (code.empty()) continue;
            using HY = schema::ComShiyouHyoushakuMeiMstRow;
            static const schema::Columns<HY> rod{HY::使用標尺名, HY::A標尺番号, HY::B標尺番号};
            dao::Recordset rs =
                db.OpenRecordset(rod.selectFrom() + schema::whereEq<HY>({HY::使用標尺名_分類番号, HY::JobId}),
                                 dao::dbOpenSnapshot, code, ctx.jobId);
            if (!rs.IsEOF()) {
                HY r;
                rod.read(rs, r);
                const std::string row = std::to_string(t);
                // The rod's name in the column's first 10 characters, its numbers after them.
                text("A" + row, vb::Trim(vb::Left(textOf(r[HY::使用標尺名]), schema::kRodNameLength)));
                put("D" + row, r[HY::A標尺番号]);
                put("F" + row, r[HY::B標尺番号]);
                ws.range("D" + row).setIdentifier(true);
                ws.range("F" + row).setIdentifier(true);
                t += 2;
            }
            rs.Close();
        }

        // The whole line.
        if (const std::optional<schema::HensaZensenFootRow> foot = zensenFootRow(db, ctx.jobId, project)) {
            using ZF = schema::HensaZensenFootRow;
            const ZF& t = *foot;
            ws.range("E7").setNumberFormat("#0.000");
            text("E7", printedText(textOf(t[ZF::距離の総和]), schema::kFigureLength) + "km");
            number("C12", t[ZF::距離の総和]);
            number("C23", t[ZF::距離の総和]);
            put("E23", t[ZF::鎖部数の総和]);
            put("G23", t[ZF::標準偏差]);
            put("I23", t[ZF::正の回数総和]);
            put("J23", t[ZF::負の回数総和]);
            put("K23", t[ZF::零の回数総和]);
        }

        if (hasPicture) placeReportPicture(ws, "H26", "H26:M44", picturePath, 0.5);
    });
}

}  // namespace reports::core
