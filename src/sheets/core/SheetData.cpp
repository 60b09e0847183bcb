// Texts derived from a project number, the project list, the observation period and the
// rows of the sheet tables.

#include "sheets/core/SheetData.h"

#include "schema/Rows.h"

#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Strings.h"

namespace sheets::core {

namespace {

// Turns a project number into the texts the sheets show and moves single sheet rows between the
// database and the caller. The text functions pick characters by position and convert them, and
// the query functions bind their values and hand back plain copies after closing the recordset.
// For the sheet tables, tableOf turns a row type into a name and an ordered column list. readRow
// and replaceRow both build their SQL from that list through columnList and keyCondition, so
// column order is what ties names, placeholders and values together.
bool isDigit(const std::string& c) { return c.size() == 1 && c[0] >= '0' && c[0] <= '9'; }

// The brackets let a name stand in SQL as it is; nothing is escaped, so a name must not contain a
// closing bracket.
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

// The number is not trimmed here, unlike in attachmentYearText and workPurposeText, so a leading
// blank would shift every position. With "5" third and "03" after it, the result is 令和３年度.
std::string coverYearText(const std::string& jigyoNo) {
    const std::string era = eraName(vb::Mid(jigyoNo, 3, 1));
    const std::string digits = vb::Mid(jigyoNo, 4, 2);
    std::string year;
    // Both characters are tested before std::stoi, which throws on text that does not start with a
    // number. A single character fails the length test and is shown as it stands.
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
    // A missing or non-digit character becomes 0 and, like 5, 6, 8 and 9, ends in the default case
    // with an empty text.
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
    // Only the first matching row is read; without one, found keeps its default of false.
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
    using E = schema::EditDataRow;
    const std::string date = schema::nameOf<E>(E::観測日);
    dao::Recordset rs = db.OpenRecordset(schema::Columns<E>{E::観測日}.selectDistinctFrom() + " WHERE " + date +
                                             " IS NOT NULL AND " + schema::nameOf<E>(E::JobId) + " = ? AND " +
                                             schema::nameOf<E>(E::事業番号) + " = ? ORDER BY " + date,
                                         dao::dbOpenSnapshot, vb::Variant(jobId), vb::Variant(jigyoNo));
    Period p;
    // The rows are sorted by date, so the first and last hold the period's ends. With a single
    // distinct date both ends are equal. The test also keeps MoveLast away from an empty
    // recordset.
    if (!rs.IsEOF()) {
        p.from = textOf(rs[date].Value());
        rs.MoveLast();
        p.to = textOf(rs[date].Value());
    }
    rs.Close();
    return p;
}

bool periodTextAcceptable(const std::string& text) { return text.empty() || vb::Len(text) == 10; }

namespace {

// A sheet table as its row type describes it: the name and every column in stored order.
// The row is keyed by its first two columns, the job and the project number.
template <class Row>
SheetTable tableOf() {
    // keyCondition and replaceRow address the key by positions 0 and 1, so a row type with another
    // order must fail to compile rather than match the wrong rows.
    static_assert(Row::JobId == 0 && Row::事業番号 == 1, "a sheet row starts with its key");
    SheetTable t{Row::table.data(), {}};
    t.columns.reserve(Row::columns.size());
    for (const schema::Column& c : Row::columns) t.columns.emplace_back(c.name);
    return t;
}

// " WHERE [事業番号] = ? AND [JobId] = ?": the row of a job and project number, bound in
// that order.
std::string keyCondition(const SheetTable& table) {
    // The project number comes before the job here, the reverse of the column order, so callers
    // must bind values[1] before values[0].
    return " WHERE " + quotedName(table.columns[1]) + " = ? AND " + quotedName(table.columns[0]) + " = ?";
}

// "[a], [b], …": every column of the table in stored order.
std::string columnList(const SheetTable& table) {
    std::string names;
    for (std::size_t i = 0; i < table.columns.size(); ++i) names += (i ? ", " : "") + quotedName(table.columns[i]);
    return names;
}

}  // namespace

// The description is built on the first call and lives until the program ends, so callers may keep
// the reference. The four functions below work the same way.
const SheetTable& wShuboHyousi() {
    static const SheetTable t = tableOf<schema::wShuboHyousiRow>();
    return t;
}

const SheetTable& wSeikahyouHyousi() {
    static const SheetTable t = tableOf<schema::wSeikahyouHyousiRow>();
    return t;
}

const SheetTable& wSeikahyouUra() {
    static const SheetTable t = tableOf<schema::wSeikahyouUraRow>();
    return t;
}

const SheetTable& wSokuhouBessi() {
    static const SheetTable t = tableOf<schema::wSokuhouBessiRow>();
    return t;
}

const SheetTable& wSeidoKanri() {
    static const SheetTable t = tableOf<schema::wSeidoKanriRow>();
    return t;
}

std::optional<std::map<std::string, vb::Variant>> readRow(dao::Database& db, const SheetTable& table,
                                                          const std::string& jobId, const std::string& jigyoNo) {
    dao::Recordset rs =
        db.OpenRecordset("SELECT " + columnList(table) + " FROM " + quotedName(table.name) + keyCondition(table),
                         dao::dbOpenSnapshot, vb::Variant(jigyoNo), vb::Variant(jobId));
    std::optional<std::map<std::string, vb::Variant>> row;
    if (!rs.IsEOF()) {
        row.emplace();
        // Fields are read by position, which matches the names because columnList selected them in
        // this same order.
        for (std::size_t i = 0; i < table.columns.size(); ++i)
            (*row)[table.columns[i]] = rs.Fields(static_cast<int>(i)).Value();
    }
    rs.Close();
    return row;
}

void replaceRow(dao::Database& db, const SheetTable& table, const std::vector<std::string>& values) {
    // This comes first because the code below indexes values and columns together and takes the
    // key from values[0] and values[1].
    if (values.size() != table.columns.size()) vb::raise(3346);

    // Every value must fit its column whole; a value is never cut silently.
    const dao::TableDef def = db.TableDefs()(table.name);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const dao::FieldDef& f = def.Fields()(table.columns[i]);
        // Only text columns with a stated size are checked, in characters: 11 characters for a
        // width of 10 raise the error, 10 pass.
        if (f.Type == dao::dbText && f.Size > 0 && vb::Len(values[i]) > f.Size)
            vb::raise(3163, "「" + table.columns[i] + "」は" + std::to_string(f.Size) +
                                "文字までしか登録できません（" + std::to_string(vb::Len(values[i])) +
                                "文字入力されています）。");
    }

    std::string marks;
    dao::Params params;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Three values give "?, ?, ?", with params filled in the same order as the column list of
        // the insert.
        marks += i ? ", ?" : "?";
        params.emplace_back(values[i]);
    }

    // Both statements must stay between this line and the commit; otherwise an insert that fails
    // after the delete would lose the stored row.
    dao::Transaction trans;
    // When no row exists yet the delete matches nothing, so a first save takes the same path as a
    // replacement.
    db.Execute("DELETE FROM " + quotedName(table.name) + keyCondition(table), vb::Variant(values[1]),
               vb::Variant(values[0]));
    db.Execute("INSERT INTO " + quotedName(table.name) + " (" + columnList(table) + ") VALUES (" + marks + ")", params);
    trans.commit();
}

}  // namespace sheets::core
