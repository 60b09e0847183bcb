/*
 * Keeps the fixed list of exported tables and turns one source row into the SQL that carries it to
 * a target job. build() fills the list on first use, and exportTable() finds an entry by position,
 * so position and number must agree. For a row, carriedColumns() first drops the optional columns
 * that either side lacks; keyedUpdate() and rowInsert() then pass the remaining columns through
 * rendered(). Table and column names are written into the SQL text, while row values are bound as
 * parameters, in the order of the question marks.
 */
#include "backup/core/ExportCatalogue.h"

#include "schema/Rows.h"

#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Strings.h"

#include <cmath>

namespace backup {

namespace {

using R = Render;

// JobId renders as the target's letter whatever the source row holds, which is what moves a copied
// row to the other job.
ExportColumn job() { return {"JobId", R::JobLetter}; }

std::vector<ExportColumn> plain(std::initializer_list<const char*> names) {
    std::vector<ExportColumn> out;
    for (const char* n : names) out.push_back({n});
    return out;
}

std::vector<ExportColumn> withJob(std::initializer_list<const char*> names) {
    std::vector<ExportColumn> out{job()};
    for (const char* n : names) out.push_back({n});
    return out;
}

// The keys leave JobId out because keyedLookup() and keyedUpdate() add that condition themselves.
// Columns in kept are still written when a row is added; only an update passes over them.
ExportTable keyed(int no, const char* name, std::vector<const char*> keys, std::vector<ExportColumn> cols,
                  std::vector<const char*> kept = {}) {
    ExportTable t;
    t.number = no;
    t.name = name;
    t.kind = ExportKind::Keyed;
    t.keys = std::move(keys);
    t.columns = std::move(cols);
    t.keptOnUpdate = std::move(kept);
    t.source = std::string("SELECT * FROM ") + name;
    return t;
}

// A keyed table whose row type names its columns: every column in stored order, JobId
// as the job letter, found by the one key column.
template <class Row>
ExportTable keyedRow(int no, typename Row::Col key) {
    std::vector<ExportColumn> cols;
    // The names are views of literals, so their data ends with the terminator.
    for (const schema::Column& c : Row::columns)
        cols.push_back(c.name == "JobId" ? job() : ExportColumn{c.name.data()});
    // ExportTable keeps these names as bare pointers without copying the text, so they must point
    // to storage that outlives the catalogue.
    return keyed(no, Row::table.data(), {schema::columnName<Row>(key).data()}, std::move(cols));
}

// With columns left empty, carriedColumns() returns an empty list for such a table, so the columns
// that rowInsert() needs must be worked out from the two databases.
ExportTable whole(int no, const char* name) {
    ExportTable t;
    t.number = no;
    t.name = name;
    t.kind = ExportKind::Whole;
    t.source = std::string("SELECT * FROM ") + name;
    return t;
}

// The entry holds the place of its number, so that later tables keep their positions. Its source
// stays empty, which is how fnc_GetMstSelectSQL() shows that there is nothing to read.
ExportTable passedOver(int no, const char* name) {
    ExportTable t;
    t.number = no;
    t.name = name;
    t.kind = ExportKind::Keyed;
    return t;
}

// Entries must be added in number order without a gap, because exportTable() takes number - 1 as
// the index: number 7 is read from index 6. AllTablesCount has to match the last number.
std::vector<ExportTable> build() {
    std::vector<ExportTable> v;
    using JB = schema::ComJigyoBangoMstRow;
    using KS = schema::ComKansokushameiMstRow;
    using RB = schema::ComRosenBangoMstRow;
    using HY = schema::ComShiyouHyoushakuMeiMstRow;
    using KI = schema::ComShiyouKIkaimeiMstRow;
    // The comment-only export walks numbers 1 to CommentTablesCount, so these five masters must
    // stay at the front.
    v.push_back(keyedRow<JB>(1, JB::事業番号));
    v.push_back(keyedRow<KS>(2, KS::観測者名_分類番号));
    v.push_back(keyedRow<RB>(3, RB::路線_分類番号));
    v.push_back(keyedRow<HY>(4, HY::使用標尺名_分類番号));
    v.push_back(keyedRow<KI>(5, KI::使用機械名_分類番号));
    v.push_back(keyed(6, "DaenHoseiChiHyouData", {"DataKubun", "事業番号", "路線番号", "SaveOrder"},
                      withJob({"SaveOrder", "事業番号", "路線番号", "自首末地", "至首末地", "自水準点番号",
                               "至水準点番号", "B1", "B2", "B1_B2", "B1plusB2", "H", "k", "CalK", "DataKubun"})));
    {
        ExportTable t;
        t.number = 7;
        t.name = "EditData";
        t.kind = ExportKind::Sections;
        t.columns = withJob({"事業番号", "路線番号", "観測日", "鎖部No", "等級", "自水準点", "至水準点", "距離",
                             "測点数", "比高", "平均温度", "頁", "往路復路", "前温度", "後温度", "編集", "再測"});
        // The only shifted column: with a prepared number of 12, the rows of source group 3 are
        // stored as group 15 and so stay together as one section.
        t.columns.push_back({"GroupCount", R::KeyNumberPlusValue});
        t.columns.push_back({"DelFlg"});
        t.columns.push_back({"DataKubun"});
        t.source = "SELECT * FROM EditData";
        v.push_back(t);
    }
    {
        ExportTable t;
        t.number = 8;
        t.name = "EditTextData";
        t.kind = ExportKind::Renumbered;
        t.columns = {{"RECNO", R::KeyNumber}, job()};
        for (auto& c : plain({"事業番号", "路線番号", "観測者", "使用測器", "使用標尺", "観測日", "水準点等級", "水準点",
                              "距離", "往復点数", "比高Ⅰ", "比高Ⅱ", "温度", "新旧区分", "DataKubun"}))
            t.columns.push_back(c);
        t.columns.push_back({"水準点種別", R::Value, true});
        // The order brings the rows of one 事業番号, 路線番号 and DataKubun together. The source's RECNO
        // is not copied, but sorting by it lets numbers given out in reading order keep the rows'
        // sequence.
        t.source = "SELECT * FROM EditTextData ORDER BY 事業番号,路線番号,DataKubun,RECNO";
        v.push_back(t);
    }
    v.push_back(whole(9, "HendokansokuboData"));
    v.push_back(whole(10, "HensaKansokuDet"));
    v.push_back(whole(11, "HensaKansokuFoot"));
    v.push_back(whole(12, "HensaKansokuHead"));
    v.push_back(whole(13, "HensaZensenDet"));
    v.push_back(whole(14, "HensaZensenFoot"));
    v.push_back(keyed(15, "HyousekiNo", {"標石番号"}, withJob({"標石番号", "標石番号Dum"})));
    v.push_back(whole(16, "KansokuData"));
    // 路線番号 is the kept column: an existing target row keeps its own value, and a newly added row
    // takes the source's. It is a different column from the key 路線_分類番号.
    v.push_back(keyed(17, "KansokuHead", {"事業番号", "事業番号A", "路線_分類番号", "速報No"},
                      withJob({"事業番号", "事業番号A", "路線_分類番号", "観測者名_分類番号", "使用機械名_分類番号",
                               "使用標尺名_分類番号", "速報No", "年号漢字", "観測者名", "使用機械名", "使用標尺名",
                               "膨張係数", "膨張べき数", "膨張定数", "観測年", "観測前年", "路線番号"}),
                      {"路線番号"}));
    v.push_back(keyed(18, "KansokuKikan", {"観測簿種類", "変動観測簿No"},
                      withJob({"観測簿種類", "変動観測簿No", "新観測年月From", "新観測年月To", "旧観測年月From",
                               "旧観測年月To"})));
    {
        ExportTable t;
        t.number = 19;
        t.name = "KansokuSeikaData";
        t.kind = ExportKind::Renumbered;
        t.columns = {job(), {"事業番号"}, {"路線番号"}, {"SaveOrder", R::KeyNumber}};
        for (auto& c : plain({"DataKubun", "図", "都道府県", "郡市", "町村", "等級", "標石番号", "標石番号Dum", "測点数",
                              "年号", "観測年月日", "観測者名_分類番号", "使用機械名_分類番号", "使用標尺名_分類番号",
                              "距離", "往観側符号", "往観側比高", "復観側符号", "復観側比高", "温度符号", "温度", "標高",
                              "中数", "補正値", "前回標高", "前回観測日", "前回中数", "移転量", "変動量", "新旧区分",
                              "始終点Code", "年号Code", "年号漢字", "変更Code", "変更名", "平均温度符号", "平均温度",
                              "RosenEndDataFlg"}))
            t.columns.push_back(c);
        // Where each saved height comes from; a job saved before the column was added has none.
        t.columns.push_back({"標高区分", R::Value, true});
        // As with EditTextData, the old SaveOrder only decides the reading order within a set; the
        // value stored is the prepared number.
        t.source = "SELECT * FROM KansokuSeikaData ORDER BY 事業番号,路線番号,DataKubun,SaveOrder";
        v.push_back(t);
    }
    v.push_back(whole(20, "KansokuSeikaDataDaen"));
    v.push_back(whole(21, "KansokuSeikaDataHend"));
    {
        ExportTable t = keyed(22, "KansokuSeikaDataHKSNB", {"SaveOrder", "変動観測簿No", "補正値フラグ"},
                              withJob({"SaveOrder", "変動観測簿No", "事業番号", "路線番号", "補正値フラグ", "水準点番号",
                                       "都道府県", "郡市", "町村", "観測比高", "今回中数", "正標高補正値",
                                       "正標高補正結果", "今回観測成果", "前回観測成果", "変動量", "備考1", "備考2",
                                       "今回観測日付", "前回観測日付"}));
        // Added separately because the name lists of withJob() cannot mark a column as optional.
        // It is not a key, so an update writes it too when both tables have it.
        t.columns.push_back({"RosenEndFlg", R::Value, true});
        v.push_back(t);
    }
    v.push_back(keyed(23, "KansokuSeikaDataSeihyou", {"DataKubun", "事業番号", "路線番号", "SaveOrder"},
                      withJob({"DataKubun", "事業番号", "路線番号", "SaveOrder", "水準点番号", "中数", "標高",
                               "正標高補正数", "正標高結果", "RosenEndDataFlg", "備考1", "備考2"})));
    v.push_back(keyed(24, "KansokuSeikaDataTanrosen", {"Datakubun", "事業番号", "路線番号", "SaveOrder"},
                      withJob({"Datakubun", "事業番号", "路線番号", "SaveOrder", "水準点番号", "距離", "標高", "中数",
                               "単路線補正数", "単路線補正結果", "RosenEndDataFlg", "備考1", "備考2"})));
    v.push_back(keyed(25, "Knsb_MinValue", {"RptIndex"}, withJob({"RptIndex", "Hendo", "Hyoko"})));
    {
        ExportTable t = keyed(26, "Rireki", {"RecNo"},
                              withJob({"RecNo", "等級", "標石番号", "変更コード", "年号", "年月日", "旧点標高",
                                       "新点標高", "新点緯度_度", "新点緯度_分", "新点緯度_秒", "新点経度_度",
                                       "新点経度_分", "新点経度_秒", "新点重力値"}));
        t.columns.push_back({"水準点種別", R::Value, true});
        t.columns.push_back({"測定方法", R::Value, true});
        v.push_back(t);
    }
    // The name is null here, so this entry must not reach the statement builders, which append the
    // name to a string.
    v.push_back(passedOver(27, nullptr));
    v.push_back(whole(28, "SokuhouRenzokuHendouGraph"));
    v.push_back(passedOver(29, "wSeidoKanri"));
    v.push_back(passedOver(30, "wSeikahyouHyousi"));
    v.push_back(passedOver(31, "wSeikahyouUra"));
    v.push_back(passedOver(32, "wShuboHyousi"));
    v.push_back(passedOver(33, "wSokuhouBessi"));
    {
        // A whole copy that does list its columns, because SaveOrder needs its own rendering: a
        // Null or blank value is stored as 0.
        ExportTable t = whole(34, "ZenkaiData");
        t.columns = withJob({"FilName", "事業番号", "路線番号", "等級標石番号", "前回観測日", "前回観測比高1",
                             "前回観測比高2", "前回中数"});
        t.columns.push_back({"SaveOrder", R::ZeroForBlank});
        v.push_back(t);
    }
    return v;
}

// Each CR and each LF becomes one blank, so a text with one CR LF shows two blanks there and the
// statement stays on one line. Numbers are written without quotes.
std::string quoted(const vb::Variant& v) {
    if (v.isNull() || v.isEmpty()) return "NULL";
    std::string s = vb::CStr(v);
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    if (v.isString() || v.isDate()) return "'" + s + "'";
    return s;
}

// JobLetter and KeyNumber do not look at the row, so the row need not hold those columns. The
// other renderings raise 3265 when the row lacks the column.
vb::Variant rendered(const ExportColumn& c, const std::string& target, const SourceRow& row, std::int32_t keyNumber) {
    switch (c.render) {
    case R::JobLetter: return vb::Variant(target);
    case R::KeyNumber: return vb::Variant(keyNumber);
    case R::Value: return row[c.name];
    case R::ZeroForBlank: {
        const vb::Variant& v = row[c.name];
        if (v.isNull() || v.isEmpty()) return vb::Variant(0);
        if (v.isString()) {
            const std::string t = vb::Trim(v.str());
            if (t.empty()) return vb::Variant(0);
            // The trimmed value stays a text: " 12 " is bound as "12", not as the number 12.
            return vb::Variant(t);
        }
        return v;
    }
    case R::KeyNumberPlusValue: {
        const vb::Variant& v = row[c.name];
        if (v.isNull() || v.isEmpty()) return vb::Null;
        // The sum is made in double so that it cannot overflow an integer. 3 raised by 12 gives
        // the integer 15, while 2.5 gives 14.5 and stays a double, as does a sum of 2147483648 or
        // more, which would not fit the cast.
        const double sum = vb::CDbl(v) + keyNumber;
        if (std::floor(sum) == sum && std::fabs(sum) < 2147483648.0) return vb::Variant(static_cast<int>(sum));
        return vb::Variant(sum);
    }
    }
    return vb::Null;
}

// The comparison is exact, unlike sameName(). A key must therefore be spelled alike in an entry's
// keys and columns, as "Datakubun" is in number 24; otherwise keyedUpdate() would write the key
// column in its SET part.
bool inList(const std::vector<const char*>& list, const std::string& name) {
    for (const char* n : list)
        if (name == n) return true;
    return false;
}

bool sameName(const std::string& a, const std::string& b) { return vb::UCase(a) == vb::UCase(b); }

}  // namespace

// Built once, on the first call, and never changed afterwards, so the pointers that exportTable()
// gives out stay valid while the program runs.
const std::vector<ExportTable>& exportTables() {
    static const std::vector<ExportTable> all = build();
    return all;
}

const ExportTable* exportTable(int number) {
    if (number < 1 || number > AllTablesCount) return nullptr;
    return &exportTables()[static_cast<size_t>(number - 1)];
}

// The result is the enumerator's own number, so the values of ExportKind must not be changed.
int fnc_TBLSerach(int number) {
    const ExportTable* t = exportTable(number);
    return t ? static_cast<int>(t->kind) : 1;
}

std::string fnc_GetMstSelectSQL(int number) {
    const ExportTable* t = exportTable(number);
    return t ? t->source : std::string();
}

// Only the marks of the original SQL are replaced: a question mark inside an inserted value is not
// looked at again. Marks left over when the values run out stay as they are.
std::string Statement::display() const {
    std::string out;
    size_t p = 0;
    for (char c : sql) {
        if (c == '?' && p < params.size()) out += quoted(params[p++]);
        else out += c;
    }
    return out;
}

// names and values run in parallel and must have the same length. The first name that matches
// without regard to case wins, and the reference is valid only as long as the row's values are.
const vb::Variant& SourceRow::operator[](std::string_view name) const {
    for (size_t i = 0; i < names.size(); ++i)
        if (sameName(names[i], std::string(name))) return values[i];
    vb::raise(3265, "Item not found in this collection.");
}

vb::Variant& SourceRow::at(std::string_view name) {
    return const_cast<vb::Variant&>(static_cast<const SourceRow&>(*this)[name]);
}

Statement keyedLookup(const ExportTable& t, const std::string& target, const SourceRow& row) {
    Statement s;
    s.sql = std::string("SELECT * FROM ") + t.name + " WHERE JobId = ?";
    s.params.push_back(vb::Variant(target));
    for (const char* k : t.keys) {
        // IS also holds for Null against Null. With = such a row would never be found, and a
        // repeated export would add it again.
        s.sql += std::string(" AND ") + k + " IS ?";
        s.params.push_back(row[k]);
    }
    return s;
}

// The values are bound in three runs that must follow the text: the SET columns, the target's
// letter, then the keys. At least one column must remain for SET after JobId, the keys and the
// kept columns are passed over.
Statement keyedUpdate(const ExportTable& t, const std::vector<ExportColumn>& columns, const std::string& target,
                      const SourceRow& row) {
    Statement s;
    s.sql = std::string("UPDATE ") + t.name + " SET ";
    bool first = true;
    for (const ExportColumn& c : columns) {
        if (c.render == R::JobLetter || inList(t.keys, c.name) || inList(t.keptOnUpdate, c.name)) continue;
        if (!first) s.sql += ", ";
        first = false;
        s.sql += std::string(c.name) + " = ?";
        s.params.push_back(rendered(c, target, row, 0));
    }
    s.sql += " WHERE JobId = ?";
    s.params.push_back(vb::Variant(target));
    for (const char* k : t.keys) {
        s.sql += std::string(" AND ") + k + " IS ?";
        s.params.push_back(row[k]);
    }
    return s;
}

// The values come in the order of the columns and equal the parameters that rowInsert() binds for
// the same arguments, so they also fit its SQL text.
dao::Params columnValues(const std::vector<ExportColumn>& columns, const std::string& target, const SourceRow& row,
                         std::int32_t keyNumber) {
    dao::Params out;
    out.reserve(columns.size());
    for (const ExportColumn& c : columns) out.push_back(rendered(c, target, row, keyNumber));
    return out;
}

// The SQL text depends only on the table and the columns, not on the row: three columns a, b and c
// give "(a,b,c) VALUES (?,?,?)".
Statement rowInsert(const ExportTable& t, const std::vector<ExportColumn>& columns, const std::string& target,
                    const SourceRow& row, std::int32_t keyNumber) {
    Statement s;
    std::string names, marks;
    for (const ExportColumn& c : columns) {
        if (!names.empty()) {
            names += ",";
            marks += ",";
        }
        names += c.name;
        marks += "?";
        s.params.push_back(rendered(c, target, row, keyNumber));
    }
    s.sql = std::string("INSERT INTO ") + t.name + " (" + names + ") VALUES (" + marks + ")";
    return s;
}

std::vector<ExportColumn> carriedColumns(const ExportTable& t, const std::vector<std::string>& sourceColumns,
                                         const std::vector<std::string>& targetColumns) {
    const auto has = [](const std::vector<std::string>& list, const char* name) {
        for (const std::string& n : list)
            if (sameName(n, name)) return true;
        return false;
    };
    std::vector<ExportColumn> out;
    // An optional column needs both sides: without it in the source there is no value to read, and
    // without it in the target the INSERT would fail. Other columns are not checked here, so a
    // missing one shows up as an error later.
    for (const ExportColumn& c : t.columns)
        if (!c.optional || (has(sourceColumns, c.name) && has(targetColumns, c.name))) out.push_back(c);
    return out;
}

// Reads the table's definition rather than a row, so an empty table gives its names too.
std::vector<std::string> tableColumns(dao::Database& db, const std::string& table) {
    std::vector<std::string> out;
    const dao::TableDef def = db.TableDefs()(table);
    for (const dao::FieldDef& f : def.Fields()) out.push_back(f.Name);
    return out;
}

}  // namespace backup
