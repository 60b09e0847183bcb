#include "schema/Upgrade.h"

#include <cctype>
#include <stdexcept>

#include "vb/Conversion.h"

namespace schema {

namespace {

using Check = UpgradeStep::Check;

UpgradeStep withoutTable(UpgradeStep s) {
    s.tableMayBeMissing = true;
    return s;
}

template <class Row>
UpgradeStep step(Check check, std::initializer_list<typename Row::Col> cols) {
    UpgradeStep s{check, {}};
    for (typename Row::Col c : cols) s.columns.push_back(columnRef<Row>(c));
    return s;
}

template <class Row>
UpgradeStep index(std::string_view name, std::initializer_list<typename Row::Col> cols, std::string_view where) {
    UpgradeStep s = step<Row>(Check::Index, cols);
    s.index = name;
    s.where = where;
    return s;
}

std::string text(std::string_view s) { return std::string(s); }

// The size in "TEXT(13)"; 0 without one.
long declaredSize(std::string_view kind) {
    const auto open = kind.find('(');
    if (open == std::string_view::npos) return 0;
    long n = 0;
    for (std::size_t i = open + 1; i < kind.size() && std::isdigit(static_cast<unsigned char>(kind[i])); ++i)
        n = n * 10 + (kind[i] - '0');
    return n;
}

// The type that the database layer reports for a declared kind.
int declaredType(std::string_view kind) {
    const std::string_view word = kind.substr(0, kind.find('('));
    if (word == "TEXT") return dao::dbText;
    if (word == "LONG" || word == "COUNTER") return dao::dbLong;
    if (word == "SHORT") return dao::dbInteger;
    if (word == "DOUBLE") return dao::dbDouble;
    throw std::logic_error("no upgrade check for the kind " + std::string(kind));
}

bool indexPresent(dao::Database& db, std::string_view table, std::string_view index = "PrimaryKey") {
    dao::Recordset rs = db.OpenRecordset("SELECT name FROM pragma_index_list(?) WHERE name = ? COLLATE NOCASE",
                                         dao::dbOpenSnapshot, text(table), text(index));
    const bool present = !rs.IsEOF();
    rs.Close();
    return present;
}

// Whether the table's index PrimaryKey is unique over exactly the step's columns, in order.
bool keyCurrent(dao::Database& db, const UpgradeStep& s) {
    {
        dao::Recordset rs = db.OpenRecordset("SELECT \"unique\" FROM pragma_index_list(?) WHERE name = 'PrimaryKey'",
                                             dao::dbOpenSnapshot, text(s.table()));
        const bool unique = !rs.IsEOF() && vb::CLng(rs.Fields(0).Value()) == 1;
        rs.Close();
        if (!unique) return false;
    }
    std::vector<std::string> names;
    dao::Recordset rs =
        db.OpenRecordset("SELECT name FROM pragma_index_info('PrimaryKey') ORDER BY seqno", dao::dbOpenSnapshot);
    for (; !rs.IsEOF(); rs.MoveNext()) names.push_back(vb::CStr(rs.Fields(0).Value()));
    rs.Close();
    if (names.size() != s.columns.size()) return false;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] != s.columns[i].name) return false;
    return true;
}

// The definitions of the tables that a run of steps looks at, each read from the database
// when a step first asks for it (one table's columns, not every table's). A step that
// changed its table has them read again by the next.
class TablesRead {
public:
    explicit TablesRead(dao::Database& db) : db_(db) {}
    // 3265 when the table is missing.
    const dao::TableDef& operator()(std::string_view table) {
        for (const dao::TableDef& d : read_)
            if (d.Name().size() == table.size() && sameName(d.Name(), table)) return d;
        read_.push_back(db_.TableDefOf(table));
        return read_.back();
    }
    void forget() { read_.clear(); }

private:
    // Names compared without regard to case, as the engine does.
    static bool sameName(std::string_view a, std::string_view b) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    }
    dao::Database& db_;
    std::vector<dao::TableDef> read_;
};

// Whether the table is as the step wants it, by the definitions `defs` read from the database.
// Errors (a missing table) pass to the caller.
bool current(dao::Database& db, TablesRead& defs, const UpgradeStep& s) {
    if (s.check == Check::PrimaryKey) {
        (void)defs(s.table());  // 3265 when the table is missing
        return keyCurrent(db, s);
    }
    if (s.check == Check::Index) {
        (void)defs(s.table());
        return indexPresent(db, s.table(), s.index);
    }
    const ColumnRef& c = s.columns.front();
    const dao::TableDef& def = defs(c.table);
    if (!def.Fields().contains(c.name)) return false;
    const dao::FieldDef& f = def.Fields()(c.name);
    switch (s.check) {
    case Check::Present: return true;
    case Check::DeclaredSize: return f.Size == declaredSize(c.kind);
    case Check::Text: return f.Type == dao::dbText;
    case Check::DeclaredType: return f.Type == declaredType(c.kind);
    case Check::PrimaryKey:
    case Check::Index: break;
    }
    return false;
}

}  // namespace

std::string UpgradeStep::name() const {
    if (check == Check::Index) return text(table()) + "." + text(index);
    return text(table()) + "." + (check == Check::PrimaryKey ? std::string("PrimaryKey") : text(columns.front().name));
}

std::vector<std::string> UpgradeStep::statements() const {
    const std::string t = text(table());
    std::vector<std::string> out;
    switch (check) {
    case Check::Present:
        out.push_back("ALTER TABLE " + t + " ADD COLUMN " + text(columns.front().name) + " " + text(columns.front().kind));
        break;
    case Check::DeclaredSize:
    case Check::Text:
    case Check::DeclaredType:
        for (const ColumnRef& c : columns)
            out.push_back("ALTER TABLE " + t + " ALTER COLUMN " + text(c.name) + " " + text(c.kind));
        break;
    case Check::PrimaryKey: {
        std::string key;
        for (const ColumnRef& c : columns) {
            if (!key.empty()) key += ',';
            key += text(c.name);
        }
        out.push_back("DROP INDEX PrimaryKey ON " + t);
        out.push_back("CREATE INDEX PrimaryKey ON " + t + " (" + key + ") WITH PRIMARY");
        break;
    }
    case Check::Index: {
        std::string cols;
        for (const ColumnRef& c : columns) {
            if (!cols.empty()) cols += ',';
            cols += text(c.name);
        }
        out.push_back("CREATE INDEX " + text(index) + " ON " + t + " (" + cols + ")" +
                      (where.empty() ? std::string() : " WHERE " + text(where)));
        break;
    }
    }
    return out;
}

const std::vector<UpgradeStep>& jobDatabaseUpgrades() {
    using ET = EditTextDataRow;
    using R = RirekiRow;
    using Z = ZenkaiDataRow;
    using E = EditDataRow;
    using K = KansokuSeikaDataRow;
    static const std::vector<UpgradeStep> all = {
        // The main frame's upgrades, table by table: a column added, then one brought to its kind.
        step<ET>(Check::Present, {ET::水準点種別}),
        step<ET>(Check::DeclaredSize, {ET::往復点数}),
        step<R>(Check::Present, {R::水準点種別}),
        step<R>(Check::Text, {R::等級}),
        // The survey-file export's: the measuring method, and seconds with decimals.
        step<R>(Check::Present, {R::測定方法}),
        step<R>(Check::DeclaredType, {R::新点緯度_秒, R::新点経度_秒}),
        step<Z>(Check::Present, {Z::SaveOrder}),
        step<Z>(Check::DeclaredSize, {Z::等級標石番号}),
        // The route number of the preliminary report heads.
        step<KansokuHeadRow>(Check::Present, {KansokuHeadRow::路線番号}),
        // The route-end flag of the two variation books.
        step<KansokuSeikaDataHKSNBRow>(Check::Present, {KansokuSeikaDataHKSNBRow::RosenEndFlg}),
        step<HendokansokuboDataRow>(Check::Present, {HendokansokuboDataRow::RosenEndFlg}),
        // The key of the saved sections, which the job export relies on.
        step<E>(Check::PrimaryKey, {E::JobId, E::事業番号, E::路線番号, E::観測日, E::鎖部No, E::GroupCount}),
        // The project numbers of a job's results, read without a pass over every result row.
        // Partial on a condition that no other query states, so that no other query's plan
        // can take it (the results table's join with a correction table stays as it is).
        index<K>(kResultsProjectIndex, {K::JobId, K::事業番号}, kResultsProjectIndexWhere),
        // The variation-correction table's work column of the reference date, as long as the
        // stored date it copies ("2005年04月01日" is eleven characters).
        UpgradeStep{Check::DeclaredSize, {ColumnRef{"HendHoseiChiHyouDataRpt", "基準観測日", "TEXT(255)"}}},
        // Whether the office gave a saved height or the levelling carried it (Null in the rows
        // saved before: read as before, by their heights, until the next levelling save).
        withoutTable(step<K>(Check::Present, {K::標高区分})),
    };
    return all;
}

UpgradeFailed::UpgradeFailed(const UpgradeStep& s, bool checking, long number, const std::string& description)
    : vb::Error(number, text(s.table()) + ": " + description, "schema::upgradeJobDatabase"),
      table(text(s.table())),
      step(s.name()),
      whileChecking(checking) {}

namespace {

// One step, by the table definitions `defs`: the steps of a run share what is read of a table,
// and read only the tables they look at (a program's start runs them all on a current job).
std::vector<std::string> applyStep(dao::Database& db, TablesRead& defs, const UpgradeStep& s);

// An index that only makes a read quicker: a job where it cannot be checked or made (its table
// or columns missing, the file read-only) works as before without it, so its step fails nothing.
std::vector<std::string> applyIndexStep(dao::Database& db, TablesRead& defs, const UpgradeStep& s) {
    try {
        return applyStep(db, defs, s);
    } catch (const UpgradeFailed&) {
        defs.forget();
        return {};
    }
}

std::vector<std::string> applyStep(dao::Database& db, TablesRead& defs, const UpgradeStep& s) {
    bool isCurrent = false;
    bool keyPresent = true;
    try {
        isCurrent = current(db, defs, s);
        if (!isCurrent && s.check == Check::PrimaryKey) keyPresent = indexPresent(db, s.table());
    } catch (const std::exception& e) {
        if (s.tableMayBeMissing && !db.TableDefs().contains(std::string(s.table()))) return {};
        throw UpgradeFailed(s, true, vb::errorNumber(e), vb::errorDescription(e));
    }
    if (isCurrent) return {};
    defs.forget();
    std::vector<std::string> run = s.statements();
    if (!keyPresent) run.erase(run.begin());  // no index to drop
    try {
        dao::Transaction tx;
        for (const std::string& sql : run) db.Execute(sql);
        tx.commit();
    } catch (const std::exception& e) {
        throw UpgradeFailed(s, false, vb::errorNumber(e), vb::errorDescription(e));
    }
    return run;
}

}  // namespace

std::vector<std::string> applyUpgrade(dao::Database& db, const UpgradeStep& s) {
    TablesRead defs(db);
    return applyStep(db, defs, s);
}

std::vector<std::string> upgradeJobDatabase(dao::Database& db) {
    std::vector<std::string> ran;
    TablesRead defs(db);
    for (const UpgradeStep& s : jobDatabaseUpgrades()) {
        std::vector<std::string> more =
            s.check == Check::Index ? applyIndexStep(db, defs, s) : applyStep(db, defs, s);
        ran.insert(ran.end(), more.begin(), more.end());
    }
    return ran;
}

const UpgradeStep& upgradeOf(const ColumnRef& column) {
    for (const UpgradeStep& s : jobDatabaseUpgrades())
        if (s.check != Check::PrimaryKey && s.check != Check::Index && s.table() == column.table &&
            s.columns.front().name == column.name)
            return s;
    throw std::logic_error("no upgrade of " + text(column.table) + "." + text(column.name));
}

bool hasColumn(dao::Database& db, const std::string& table, const std::string& column) {
    return db.TableDefOf(table).Fields().contains(column);
}

}  // namespace schema
