// Texts derived from a project number, the project list, the observation period and the
// rows of the sheet tables.

#include "sheets/core/SheetData.h"

#include "schema/Rows.h"

#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Strings.h"

namespace sheets::core {

namespace {

bool isDigit(const std::string& c) { return c.size() == 1 && c[0] >= '0' && c[0] <= '9'; }

std::string quotedName(const std::string& name) { return "[" + name + "]"; }

}  // namespace

std::string trimOrEmpty(const vb::Variant& v) {
    if (v.isNull()) return {};
    return vb::Trim(vb::CStr(v));
}

std::string textOf(const vb::Variant& v) { return v.isNull() ? std::string() : vb::CStr(v); }

std::string eraName(const std::string& code) {
    static const std::map<std::string, std::string> eras = {
        {"1", "明治"}, {"2", "大正"}, {"3", "昭和"}, {"4", "平成"}, {"5", "令和"}};
    const auto it = eras.find(code);
    return it == eras.end() ? std::string() : it->second;
}

std::string coverYearText(const std::string& jigyoNo) {
    const std::string era = eraName(vb::Mid(jigyoNo, 3, 1));
    const std::string digits = vb::Mid(jigyoNo, 4, 2);
    std::string year;
    if (vb::Len(digits) == 2 && isDigit(vb::Mid(digits, 1, 1)) && isDigit(vb::Mid(digits, 2, 1))) {
        const int n = std::stoi(digits);
        if (n != 0) year = std::to_string(n);
    } else {
        // A year that is no number is shown as it stands.
        year = digits;
    }
    return era + vb::StrConv(year, vb::vbWide) + "年度";
}

std::string attachmentYearText(const std::string& jigyoNo) {
    return vb::StrConv(vb::Mid(vb::Trim(jigyoNo), 4, 2), vb::vbWide);
}

std::string workPurposeText(const std::string& jigyoNo) {
    const std::string c = vb::Mid(vb::Trim(jigyoNo), 6, 1);
    const int code = isDigit(c) ? c[0] - '0' : 0;
    switch (code) {
    case 1: return "改測";
    case 2: return "検測";
    case 3: return "特定";
    case 4: return "地盤沈下";
    case 7: return "本作業での検測";
    default: return {};
    }
}

std::string loopClosureLine(const vb::Variant& soukyori, const vb::Variant& heigousa, const vb::Variant& kyoyou) {
    return "環閉合(" + textOf(soukyori) + "km)　" + textOf(heigousa) + "mm　" + "(許容範囲 " + textOf(kyoyou) + "mm)";
}

std::vector<std::string> projectNumbers(dao::Database& db, const std::string& jobId) {
    using JB = schema::ComJigyoBangoMstRow;
    const std::string number = schema::nameOf<JB>(JB::事業番号);
    dao::Recordset rs = db.OpenRecordset(
        schema::Columns<JB>{JB::事業番号}.selectDistinctFrom() + " WHERE JobId = ? ORDER BY " + number,
        dao::dbOpenSnapshot, vb::Variant(jobId));
    std::vector<std::string> out;
    for (; !rs.IsEOF(); rs.MoveNext()) out.push_back(textOf(rs[number].Value()));
    rs.Close();
    return out;
}

ProjectNames projectNames(dao::Database& db, const std::string& jobId, const std::string& jigyoNo) {
    using JB = schema::ComJigyoBangoMstRow;
    static const schema::Columns<JB> cols{JB::等級名, JB::地区名漢字};
    dao::Recordset rs =
        db.OpenRecordset(cols.selectFrom() + " WHERE JobId = ? AND " + schema::nameOf<JB>(JB::事業番号) + " = ?",
                         dao::dbOpenSnapshot, vb::Variant(jobId), vb::Variant(jigyoNo));
    ProjectNames names;
    if (!rs.IsEOF()) {
        JB row;
        cols.read(rs, row);
        names.found = true;
        names.district = row[JB::地区名漢字];
        names.grade = row[JB::等級名];
    }
    rs.Close();
    return names;
}

Period observationPeriod(dao::Database& db, const std::string& jobId, const std::string& jigyoNo) {
    dao::Recordset rs = db.OpenRecordset(
        "SELECT DISTINCT 観測日 FROM EditData WHERE 観測日 IS NOT NULL AND JobId = ? AND 事業番号 = ? "
        "ORDER BY 観測日",
        dao::dbOpenSnapshot, vb::Variant(jobId), vb::Variant(jigyoNo));
    Period p;
    if (!rs.IsEOF()) {
        p.from = textOf(rs["観測日"].Value());
        rs.MoveLast();
        p.to = textOf(rs["観測日"].Value());
    }
    rs.Close();
    return p;
}

bool periodTextAcceptable(const std::string& text) { return text.empty() || vb::Len(text) == 10; }

const SheetTable& wShuboHyousi() {
    static const SheetTable t{"wShuboHyousi",
                              {"JobId", "事業番号", "地区名", "等級名", "会社名", "作業経費", "観測年度",
                               "観測期間From", "観測期間To"}};
    return t;
}

const SheetTable& wSeikahyouHyousi() {
    static const SheetTable t{"wSeikahyouHyousi", wShuboHyousi().columns};
    return t;
}

const SheetTable& wSeikahyouUra() {
    static const SheetTable t{"wSeikahyouUra", {"JobId", "事業番号", "作業経費", "作業目的", "作業結果", "縮尺"}};
    return t;
}

const SheetTable& wSokuhouBessi() {
    static const SheetTable t{"wSokuhouBessi", {"JobId", "事業番号", "地区名", "観測年度", "不動点名"}};
    return t;
}

const SheetTable& wSeidoKanri() {
    static const SheetTable t{
        "wSeidoKanri",
        {"JobId",        "事業番号",         "作業名",           "作業計画機関名",     "主任技術者",
         "作業班長",     "点検者",           "閉合差",           "許容範囲",           "総距離",
         "摘要",         "観測者１",         "経験年数１",       "観測者２",           "経験年数２",
         "観測者３",     "経験年数３",       "測器１",           "測器１検定年月日",   "測器２",
         "測器２検定年月日", "標尺１",       "標尺１検定年月日", "標尺２",             "標尺２検定年月日",
         "埋標点数",     "標石",             "金属標",           "再測量",             "総測点数",
         "再測率",       "１ｋｍ当りの標準偏差", "交点の標準偏差"}};
    return t;
}

std::optional<std::map<std::string, vb::Variant>> readRow(dao::Database& db, const SheetTable& table,
                                                          const std::string& jobId, const std::string& jigyoNo) {
    dao::Recordset rs = db.OpenRecordset(
        std::string("SELECT * FROM ") + quotedName(table.name) + " WHERE 事業番号 = ? AND JobId = ?",
        dao::dbOpenSnapshot, vb::Variant(jigyoNo), vb::Variant(jobId));
    std::optional<std::map<std::string, vb::Variant>> row;
    if (!rs.IsEOF()) {
        row.emplace();
        for (const std::string& c : table.columns) (*row)[c] = rs[c].Value();
    }
    rs.Close();
    return row;
}

void replaceRow(dao::Database& db, const SheetTable& table, const std::vector<std::string>& values) {
    if (values.size() != table.columns.size()) vb::raise(3346);

    // Every value must fit its column whole; a value is never cut silently.
    const dao::TableDef def = db.TableDefs()(table.name);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const dao::FieldDef& f = def.Fields()(table.columns[i]);
        if (f.Type == dao::dbText && f.Size > 0 && vb::Len(values[i]) > f.Size)
            vb::raise(3163, "「" + table.columns[i] + "」は" + std::to_string(f.Size) +
                                "文字までしか登録できません（" + std::to_string(vb::Len(values[i])) +
                                "文字入力されています）。");
    }

    std::string names;
    std::string marks;
    dao::Params params;
    for (std::size_t i = 0; i < values.size(); ++i) {
        names += (i ? ", " : "") + quotedName(table.columns[i]);
        marks += i ? ", ?" : "?";
        params.emplace_back(values[i]);
    }

    dao::Transaction trans;
    db.Execute(std::string("DELETE FROM ") + quotedName(table.name) + " WHERE 事業番号 = ? AND JobId = ?",
               vb::Variant(values[1]), vb::Variant(values[0]));
    db.Execute(std::string("INSERT INTO ") + quotedName(table.name) + " (" + names + ") VALUES (" + marks + ")",
               params);
    trans.commit();
}

}  // namespace sheets::core
