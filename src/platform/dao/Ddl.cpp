// Data definition statements in the engine's dialect, carried out on SQLite.
//
// Physical form of a column, by kind (the declared type keeps the kind and the
// text size, so Fields can report Type and Size):
//
//   kind in a statement                      stored as                                     affinity
//   TEXT(n), CHAR(n), VARCHAR(n), TEXT       "c" TEXT(n) COLLATE NOCASE                     TEXT
//                                            CONSTRAINT "len_c" CHECK(length("c") <= n)
//                                            (TEXT alone is TEXT(255))
//   MEMO, LONGTEXT                           "c" LONGTEXT COLLATE NOCASE                    TEXT
//   BYTE                                     "c" BYTE                                       NUMERIC
//   SHORT, SMALLINT                          "c" SHORT                                      NUMERIC
//   LONG, INTEGER, INT                       "c" LONG                                       NUMERIC
//   SINGLE, REAL                             "c" SINGLE                                     NUMERIC
//   DOUBLE, FLOAT                            "c" DOUBLE                                     REAL
//   CURRENCY                                 "c" CURRENCY                                   NUMERIC
//   DATETIME, DATE                           "c" DATETIME (day serial as a number)          NUMERIC
//   BIT, YESNO                               "c" BIT (-1 for True, 0 for False)             NUMERIC
//   COUNTER, AUTOINCREMENT                   "c" COUNTER, an index "ravo_counter_<t>_<c>"   NUMERIC
//                                            and a trigger of the same name that sets
//                                            MAX + 1 when an INSERT leaves the column Null
//
// Text compares without regard to case (COLLATE NOCASE). A text longer than its
// column fails the named CHECK constraint, which the engine reports as error 3163,
// for recordsets and plain INSERT/UPDATE statements alike. NOT NULL and DEFAULT
// are kept. Column-level PRIMARY KEY/UNIQUE and table-level CONSTRAINT … PRIMARY
// KEY/UNIQUE (…) become unique indexes (the primary key's is named "PrimaryKey").
//
// Statements:
//   CREATE TABLE t (c kind [NOT NULL] [DEFAULT x] [PRIMARY KEY|UNIQUE], …)
//   ALTER TABLE t ADD [COLUMN] c kind            appended last
//   ALTER TABLE t ALTER [COLUMN] c kind          the table is rebuilt with its data (rowids
//                                                kept), column order, indexes and triggers
//   ALTER TABLE t DROP [COLUMN] c
//   CREATE [UNIQUE] INDEX i ON t (c [ASC|DESC], …) [WITH PRIMARY|DISALLOW NULL|IGNORE NULL]
//                                                [WHERE condition]
//                                                WITH PRIMARY makes the index unique; WHERE
//                                                makes it partial: it holds the rows for which
//                                                the condition (SQLite's, as written) holds,
//                                                and only a query stating the same condition
//                                                can use it
//   DROP INDEX i [ON t]
//   DROP TABLE t
// Internal objects carry the prefix "ravo_" and are hidden from TableDefs.

#include "dao/Internal.h"

#include "vb/Conversion.h"

namespace dao::detail {

namespace {

// Raises the error for a statement that does not follow the grammar; it does not return, so
// callers need no else branch after it. Number and wording go in pairs: 3289 for a CONSTRAINT
// clause, 3290 for CREATE TABLE, 3291 for CREATE INDEX, 3293 for ALTER TABLE, 3295 for DROP. The
// shared readers take the pair as arguments, so that the error names the statement being read.
[[noreturn]] void syntax(long number, const char* what) { raise(number, std::string("Syntax error in ") + what + "."); }

// Both bare and quoted words count as names, so a reserved word can still name a column or table
// where the position calls for a name.
bool isName(const Token& t) { return t.kind == Tok::Word || t.kind == Tok::Quoted; }

// Walks the tokens of one statement from left to right. It refers to the caller's token list
// without copying it, so the list must outlive the cursor; it must also hold at least one token
// and end with the End token, on which the loops below rely to stop.
struct Cursor {
    const std::vector<Token>& t;
    size_t i = 0;
    // Looking past the end yields the last token again, so peeking two ahead near the end of a
    // statement stays within the list.
    const Token& peek(size_t k = 0) const { return t[std::min(i + k, t.size() - 1)]; }
    const Token& next() { return t[std::min(i++, t.size() - 1)]; }
    // Moves on only when the word matches. A failed test leaves the cursor where it was, which is
    // what lets the readers try one keyword after another in an else-if chain.
    bool word(std::string_view w) {
        if (isWord(peek(), w)) {
            ++i;
            return true;
        }
        return false;
    }
    bool punct(std::string_view p) {
        if (peek().kind == Tok::Punct && peek().text == p) {
            ++i;
            return true;
        }
        return false;
    }
    // One closing semicolon is accepted and consumed. Anything after it makes this false, so a
    // second statement in the same text is a syntax error.
    bool atEnd() {
        punct(";");
        return peek().kind == Tok::End;
    }
};

// Names both the index and the trigger of a counter: column Id of table Job gives
// "ravo_counter_Job_Id". rebuildTable and DROP COLUMN recognise these indexes by the prefix, so it
// must change in all those places together.
std::string counterName(const std::string& table, const std::string& col) {
    return "ravo_counter_" + table + "_" + col;
}

// A column as the statement describes it. The flags unique and primary never reach the column's
// definition text; the caller has to turn them into indexes.
struct ColumnSpec {
    std::string name;
    ColumnKind kind;
    bool notNull = false;
    bool unique = false;
    bool primary = false;
    std::string defaultSql;  // literal text as written
};

// Reads "kind [(n)]" at the cursor.
ColumnKind readKind(Cursor& c, long errNumber, const char* what) {
    const Token& k = c.next();
    if (k.kind != Tok::Word) syntax(errNumber, what);
    // The kind is gathered as one word for kindFromDecl: LONG TEXT becomes LONGTEXT, while LONG on
    // its own stays as it is.
    std::string decl = k.text;
    // Two-word kinds.
    if (isWord(k, "LONG") && (isWord(c.peek(), "TEXT") || isWord(c.peek(), "BINARY"))) decl += c.next().text;
    // DOUBLE PRECISION means plain DOUBLE, so the second word is read and dropped.
    if (isWord(k, "DOUBLE") && isWord(c.peek(), "PRECISION")) c.next();
    long size = 0;
    if (c.punct("(")) {
        const Token& n = c.next();
        if (n.kind != Tok::Number) syntax(errNumber, what);
        // The number is read for whatever kind carries one but used for Text alone; a DOUBLE(10,
        // 2) is taken as DOUBLE.
        size = std::strtol(n.text.c_str(), nullptr, 10);
        if (c.punct(",")) c.next();  // precision, scale
        if (!c.punct(")")) syntax(errNumber, what);
    }
    ColumnKind ck = kindFromDecl(decl);
    if (ck.kind == Kind::Unknown) raise(3259, "Invalid field data type.");
    if (ck.kind == Kind::Text) {
        // TEXT without a size and TEXT(0) both become TEXT(255); TEXT(256) is refused. The size
        // ends up in the column's CHECK constraint.
        if (size > 255 || size < 0) raise(3259, "Invalid field data type.");
        ck.size = size > 0 ? size : 255;
    }
    return ck;
}

// Reads the options after a column's kind.
void readColumnOptions(Cursor& c, ColumnSpec& col, long errNumber, const char* what) {
    // The options may come in any order. The first word that is not an option ends the loop
    // without being consumed, and the caller then insists on a comma, a bracket or the end, which
    // is how a misspelt option gets reported.
    for (;;) {
        if (c.word("NOT")) {
            if (!c.word("NULL")) syntax(errNumber, what);
            col.notNull = true;
        } else if (c.word("NULL")) {
        } else if (c.word("DEFAULT")) {
            const Token& v = c.next();
            if (v.kind == Tok::String) {
                // The literal is built again as SQLite writes it, with single quotes around it and
                // those inside doubled: O'Brien becomes 'O''Brien'.
                std::string lit = "'";
                for (char ch : v.text) {
                    if (ch == '\'') lit += '\'';
                    lit += ch;
                }
                col.defaultSql = lit + "'";
            } else if (v.kind == Tok::Number || isWord(v, "NULL")) {
                col.defaultSql = v.text;
            } else if (v.kind == Tok::Punct && v.text == "-" && c.peek().kind == Tok::Number) {
                // The minus sign is a token of its own, so a negative default is put together from
                // two: - and 5 give -5.
                col.defaultSql = "-" + c.next().text;
            } else {
                syntax(errNumber, what);
            }
        } else if (c.word("CONSTRAINT")) {
            // The name of a column-level constraint is checked and then dropped. The index made
            // for the column is called PrimaryKey, or table_column for UNIQUE, whatever name stood
            // here.
            if (!isName(c.next())) syntax(3289, "CONSTRAINT clause");
        } else if (c.word("PRIMARY")) {
            if (!c.word("KEY")) syntax(3289, "CONSTRAINT clause");
            col.primary = true;
        } else if (c.word("UNIQUE")) {
            col.unique = true;
        } else if (c.word("WITH")) {
            if (!c.word("COMPRESSION") && !c.word("COMP")) syntax(errNumber, what);
        } else {
            return;
        }
    }
}

// Reads a bracketed list of at least one name. The entries come back quoted, with their sort order
// attached ("c" DESC), ready for joinList and createIndex. With allowOrder false, ASC or DESC
// after a name is a syntax error, as in table-level constraints.
std::vector<std::string> readNameList(Cursor& c, long errNumber, const char* what, bool allowOrder) {
    std::vector<std::string> names;
    if (!c.punct("(")) syntax(errNumber, what);
    do {
        const Token& n = c.next();
        if (!isName(n)) syntax(errNumber, what);
        std::string item = quoteIdent(n.text);
        if (allowOrder) {
            if (c.word("ASC")) item += " ASC";
            else if (c.word("DESC")) item += " DESC";
        }
        names.push_back(item);
    } while (c.punct(","));
    if (!c.punct(")")) syntax(errNumber, what);
    return names;
}

std::string joinList(const std::vector<std::string>& v) {
    std::string r;
    for (auto& s : v) {
        if (!r.empty()) r += ", ";
        r += s;
    }
    return r;
}

// CREATE TABLE, ADD COLUMN and the rebuild all take a column's text from here, so that a column
// has the same physical form whichever way it came about.
std::string fullDefinition(const ColumnSpec& s) {
    std::string d = columnDefinition(s.name, s.kind, s.notNull);
    if (!s.defaultSql.empty()) d += " DEFAULT " + s.defaultSql;
    return d;
}

// The trigger runs after the insert, when the row is already there with Null in the column. MAX
// passes over Nulls and IFNULL covers a table without numbers: the first row gets 1, and after 1,
// 2 and 5 comes 6. If row 5 is deleted first, the next number is 3. The index spares MAX a scan of
// the table on every insert.
void createCounter(Connection& c, const std::string& table, const std::string& col) {
    const std::string n = counterName(table, col);
    // IF NOT EXISTS matters here and for the trigger: adding a NOT NULL counter column goes
    // through rebuildTable, which calls this method, and alterTable then calls it again.
    c.exec("CREATE INDEX IF NOT EXISTS " + quoteIdent(n) + " ON " + quoteIdent(table) + " (" + quoteIdent(col) + ")");
    c.exec("CREATE TRIGGER IF NOT EXISTS " + quoteIdent(n) + " AFTER INSERT ON " + quoteIdent(table) + " WHEN NEW." +
           quoteIdent(col) + " IS NULL BEGIN UPDATE " + quoteIdent(table) + " SET " + quoteIdent(col) +
           " = (SELECT IFNULL(MAX(" + quoteIdent(col) + "), 0) + 1 FROM " + quoteIdent(table) +
           ") WHERE rowid = NEW.rowid; END");
}

bool indexExists(Connection& c, const std::string& name) {
    sqlite3_stmt* st = c.prepare("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1 COLLATE NOCASE");
    StmtGuard g(st);
    bindValue(st, 1, vb::Variant(name));
    return sqlite3_step(st) == SQLITE_ROW;
}

// Gives the table an index belongs to, or nothing when there is no such index. DROP INDEX compares
// it with the table named after ON.
std::optional<std::string> indexTable(Connection& c, const std::string& name) {
    sqlite3_stmt* st = c.prepare("SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND name = ?1 COLLATE NOCASE");
    StmtGuard g(st);
    bindValue(st, 1, vb::Variant(name));
    if (sqlite3_step(st) != SQLITE_ROW) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
}

// The entries of cols go into the statement as they are, so they must already be quoted, and so
// does the text of where. Table and index names are quoted here. On a table with rows, a unique
// index fails if the rows hold duplicates.
void createIndex(Connection& c, const std::string& table, const std::string& name, bool unique,
                 const std::vector<std::string>& cols, const std::string& where = {}) {
    if (indexExists(c, name))
        raise(3375, "Table '" + table + "' already has an index named '" + name + "'.");
    c.exec(std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " + quoteIdent(name) + " ON " +
           quoteIdent(table) + " (" + joinList(cols) + ")" + (where.empty() ? "" : " WHERE " + where));
}

// Returns the name as stored in the catalogue, not as typed. Later steps depend on that: the
// catalogue queries in rebuildTable and DROP COLUMN compare tbl_name with regard to case and would
// find no indexes under another spelling.
std::string requireTable(Connection& c, const std::string& name) {
    auto t = findTable(c, name);
    if (!t)
        raise(3078, "The database engine cannot find the input table or query '" + name +
                        "'. Make sure it exists and that its name is spelled correctly.");
    return *t;
}

// Runs fn inside a savepoint: all or nothing.
template <class F>
void atomically(Connection& c, F&& fn) {
    // A savepoint also works inside a transaction the workspace has open, where BEGIN would fail.
    // Outside one it starts a transaction of its own, which the RELEASE at the end commits.
    c.exec("SAVEPOINT ravo_ddl");
    try {
        fn();
    } catch (...) {
        try {
            // ROLLBACK TO undoes the work but leaves the savepoint open, hence the RELEASE after
            // it. An error in either is swallowed, so that the caller gets the one that made fn
            // fail.
            c.exec("ROLLBACK TO ravo_ddl");
            c.exec("RELEASE ravo_ddl");
        } catch (...) {
        }
        throw;
    }
    c.exec("RELEASE ravo_ddl");
}

// Works in two phases. The whole statement is first read into cols and indexes, with its errors
// raised on the way; only then are the table, its counters and its indexes made, in one savepoint.
// A syntax error therefore leaves the database untouched.
void createTable(Connection& c, Cursor& cur) {
    const Token& nameTok = cur.next();
    if (!isName(nameTok)) syntax(3290, "CREATE TABLE statement");
    const std::string table = nameTok.text;
    if (isInternalName(table)) syntax(3290, "CREATE TABLE statement");
    if (auto existing = findTable(c, table)) raise(3010, "Table '" + *existing + "' already exists.");
    if (!cur.punct("(")) syntax(3290, "CREATE TABLE statement");
    std::vector<ColumnSpec> cols;
    struct IndexSpec {
        std::string name;
        std::vector<std::string> cols;
    };
    std::vector<IndexSpec> indexes;
    // One round reads one entry between commas, either a table-level constraint or a column. The
    // continue statements jump to the while condition, so the comma after a constraint is still
    // consumed.
    do {
        std::string constraintName;
        if (cur.word("CONSTRAINT")) {
            const Token& n = cur.next();
            if (!isName(n)) syntax(3289, "CONSTRAINT clause");
            constraintName = n.text;
        }
        // Two words are looked at before any is taken, so that a column may itself be called
        // Primary. The bracket test for UNIQUE below serves the same end.
        if (isWord(cur.peek(), "PRIMARY") && isWord(cur.peek(1), "KEY")) {
            cur.next();
            cur.next();
            indexes.push_back({constraintName.empty() ? "PrimaryKey" : constraintName,
                               readNameList(cur, 3289, "CONSTRAINT clause", false)});
            continue;
        }
        if (isWord(cur.peek(), "UNIQUE") && cur.peek(1).kind == Tok::Punct && cur.peek(1).text == "(") {
            cur.next();
            // An unnamed constraint is numbered by its place among all indexes gathered so far,
            // not among the unique ones: in table t, a UNIQUE (a) that follows a PRIMARY KEY
            // becomes t_unique2.
            indexes.push_back({constraintName.empty() ? table + "_unique" + std::to_string(indexes.size() + 1)
                                                      : constraintName,
                               readNameList(cur, 3289, "CONSTRAINT clause", false)});
            continue;
        }
        // Only PRIMARY KEY and UNIQUE can follow a constraint name at table level; a name in front
        // of a column is an error.
        if (!constraintName.empty()) syntax(3289, "CONSTRAINT clause");
        const Token& cn = cur.next();
        if (!isName(cn)) syntax(3290, "CREATE TABLE statement");
        ColumnSpec spec;
        spec.name = cn.text;
        for (auto& other : cols)
            if (iequals(other.name, spec.name)) raise(3191, "Cannot define field more than once.");
        spec.kind = readKind(cur, 3290, "CREATE TABLE statement");
        readColumnOptions(cur, spec, 3290, "CREATE TABLE statement");
        // A column marked both PRIMARY KEY and UNIQUE gets just the primary key's index, which is
        // unique already.
        if (spec.primary) indexes.push_back({"PrimaryKey", {quoteIdent(spec.name)}});
        else if (spec.unique)
            indexes.push_back({table + "_" + spec.name, {quoteIdent(spec.name)}});
        cols.push_back(std::move(spec));
    } while (cur.punct(","));
    if (!cur.punct(")") || !cur.atEnd()) syntax(3290, "CREATE TABLE statement");
    // Brackets that hold nothing but constraints describe no table.
    if (cols.empty()) syntax(3290, "CREATE TABLE statement");

    atomically(c, [&] {
        std::string sql = "CREATE TABLE " + quoteIdent(table) + " (";
        for (size_t i = 0; i < cols.size(); ++i) {
            if (i) sql += ", ";
            sql += fullDefinition(cols[i]);
        }
        sql += ")";
        c.exec(sql);
        for (auto& col : cols)
            if (col.kind.kind == Kind::Counter) createCounter(c, table, col.name);
        for (auto& ix : indexes) createIndex(c, table, ix.name, true, ix.cols);
    });
}

// Rebuilds a table with new column definitions, keeping rows (and rowids), indexes and counters.
void rebuildTable(Connection& c, const std::string& table, const std::vector<ColumnInfo>& oldCols,
                  const std::vector<ColumnSpec>& newCols) {
    // Indexes and their SQL, except the counters' own (re-created below).
    std::vector<std::string> indexSql;
    {
        // Reads the index statements before the table is dropped, as they vanish from the
        // catalogue with it. Indexes that SQLite made by itself have no SQL text and are left out.
        // The block around the query ends the read early, because SQLite refuses to drop a table
        // while a query is still running on the connection.
        sqlite3_stmt* st = c.prepare(
            "SELECT sql, name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 AND sql IS NOT NULL");
        StmtGuard g(st);
        bindValue(st, 1, vb::Variant(table));
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            if (name.rfind("ravo_counter_", 0) == 0) continue;
            indexSql.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
    }
    const std::string tmp = "ravo_rebuild";
    // Frees the working name in case a table is still there under it. The ravo_ prefix keeps the
    // working table out of TableDefs.
    c.exec("DROP TABLE IF EXISTS " + quoteIdent(tmp));
    std::string create = "CREATE TABLE " + quoteIdent(tmp) + " (";
    // Naming rowid on both sides carries each row's number over; without it SQLite would number
    // the rows afresh and close the gaps left by deleted ones.
    std::string targetCols = "rowid";
    std::string sourceCols = "rowid";
    for (size_t i = 0; i < newCols.size(); ++i) {
        if (i) create += ", ";
        create += fullDefinition(newCols[i]);
        const ColumnInfo* old = nullptr;
        for (auto& o : oldCols)
            if (iequals(o.name, newCols[i].name)) old = &o;
        // A column with no counterpart in the old table is left out of the copy, so its rows take
        // the default or Null. An old column missing from newCols is simply not read, which is how
        // DROP COLUMN loses it.
        if (!old) continue;
        targetCols += ", " + quoteIdent(newCols[i].name);
        // Only a change from another kind to text needs the conversion function. In the other
        // direction the affinity of the new column does the work: the text 12 copied into a LONG
        // column is stored as the number 12.
        const bool toText = newCols[i].kind.kind == Kind::Text || newCols[i].kind.kind == Kind::Memo;
        const bool fromText = old->kind.kind == Kind::Text || old->kind.kind == Kind::Memo;
        if (toText && !fromText)
            sourceCols += ", ravo_cstr(" + quoteIdent(old->name) + ")";
        else
            sourceCols += ", " + quoteIdent(old->name);
    }
    create += ")";
    c.exec(create);
    // The new CHECK and NOT NULL constraints are tested during this copy. Shrinking TEXT(50) to
    // TEXT(10) fails here if a row holds 12 characters, and the caller's savepoint then brings
    // back the old table. The counter trigger does not exist yet, so copied Nulls stay Null.
    c.exec("INSERT INTO " + quoteIdent(tmp) + " (" + targetCols + ") SELECT " + sourceCols + " FROM " +
           quoteIdent(table) + " ORDER BY rowid");
    // The order is fixed: the copy must be complete before the old table goes, and the old table
    // must be gone before the new one can take its name.
    c.exec("DROP TABLE " + quoteIdent(table));
    c.exec("ALTER TABLE " + quoteIdent(tmp) + " RENAME TO " + quoteIdent(table));
    // The saved statements name the table itself and reuse the old index names, so they can run
    // only after the drop and the rename.
    for (auto& s : indexSql) c.exec(s);
    for (auto& col : newCols)
        if (col.kind.kind == Kind::Counter) createCounter(c, table, col.name);
    c.clearCache();
}

// Describes an existing column so that a rebuild can write it again unchanged. The default comes
// back from SQLite as the SQL text it was declared with, so it goes into the new definition as it
// is. Unique and primary stay false, since those live in indexes that the rebuild restores from
// their own SQL.
ColumnSpec specOf(const ColumnInfo& ci, Connection& c, const std::string& table) {
    ColumnSpec s;
    s.name = ci.name;
    s.kind = ci.kind;
    s.notNull = ci.notNull;
    sqlite3_stmt* st = c.prepare("SELECT name, dflt_value FROM pragma_table_info(?1)");
    StmtGuard g(st);
    bindValue(st, 1, vb::Variant(table));
    while (sqlite3_step(st) == SQLITE_ROW) {
        if (iequals(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), ci.name) &&
            sqlite3_column_type(st, 1) != SQLITE_NULL)
            s.defaultSql = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    }
    return s;
}

// Carries out one ADD, ALTER or DROP clause. The table is looked up before the clause is read, so
// an unknown table is reported ahead of any mistake further on. ADD uses SQLite's own command
// where it can; ALTER and DROP always rebuild the table.
void alterTable(Connection& c, Cursor& cur) {
    const char* what = "ALTER TABLE statement";
    const Token& nameTok = cur.next();
    if (!isName(nameTok)) syntax(3293, what);
    const std::string table = requireTable(c, nameTok.text);
    // "[COLUMN] name kind [options]", the rest of an ADD or ALTER clause.
    auto readColumnClause = [&] {
        cur.word("COLUMN");
        const Token& cn = cur.next();
        if (!isName(cn)) syntax(3293, what);
        ColumnSpec spec;
        spec.name = cn.text;
        spec.kind = readKind(cur, 3293, what);
        readColumnOptions(cur, spec, 3293, what);
        if (!cur.atEnd()) syntax(3293, what);
        return spec;
    };
    if (cur.word("ADD")) {
        const ColumnSpec spec = readColumnClause();
        auto cols = tableColumns(c, table);
        for (auto& o : cols)
            if (iequals(o.name, spec.name))
                raise(3380, "Field '" + spec.name + "' already exists in table '" + table + "'.");
        atomically(c, [&] {
            // The rebuild has no value to give existing rows for such a column, so this succeeds
            // only on a table without rows; otherwise the copy fails on NOT NULL and everything is
            // undone.
            if (spec.notNull && spec.defaultSql.empty()) {
                // SQLite needs a default for a NOT NULL column added to a table; rebuild instead.
                std::vector<ColumnSpec> specs;
                for (auto& o : cols) specs.push_back(specOf(o, c, table));
                specs.push_back(spec);
                rebuildTable(c, table, cols, specs);
            } else {
                c.exec("ALTER TABLE " + quoteIdent(table) + " ADD COLUMN " + fullDefinition(spec));
            }
            if (spec.kind.kind == Kind::Counter) {
                // Existing rows are numbered in rowid order: rows with rowids 3, 7 and 9 get 1, 2
                // and 3. The trigger covers later inserts only, so this step is needed for rows
                // already there.
                c.exec("UPDATE " + quoteIdent(table) + " SET " + quoteIdent(spec.name) +
                       " = (SELECT n FROM (SELECT rowid AS r, row_number() OVER (ORDER BY rowid) AS n FROM " +
                       quoteIdent(table) + ") WHERE r = " + quoteIdent(table) + ".rowid)");
                createCounter(c, table, spec.name);
            }
            // Comes after the counter's numbering, so that the unique index is built over the
            // final values. A UNIQUE column added with DEFAULT 0 to a table of two rows fails
            // here, as both rows hold 0, and the column is taken out again with the savepoint.
            // Without a default the rows hold Null, which a unique index in SQLite allows any
            // number of times.
            if (spec.primary) createIndex(c, table, "PrimaryKey", true, {quoteIdent(spec.name)});
            else if (spec.unique)
                createIndex(c, table, table + "_" + spec.name, true, {quoteIdent(spec.name)});
        });
        c.clearCache();
        return;
    }
    if (cur.word("ALTER")) {
        const ColumnSpec spec = readColumnClause();
        auto cols = tableColumns(c, table);
        std::vector<ColumnSpec> specs;
        bool found = false;
        for (auto& o : cols) {
            if (iequals(o.name, spec.name)) {
                // The new definition replaces the old one whole, keeping only the stored spelling
                // of the name and the position. A NOT NULL or DEFAULT that the statement does not
                // repeat is gone afterwards.
                ColumnSpec s = spec;
                s.name = o.name;
                specs.push_back(s);
                found = true;
            } else {
                specs.push_back(specOf(o, c, table));
            }
        }
        if (!found) raise(3265, "Item not found in this collection.");
        atomically(c, [&] { rebuildTable(c, table, cols, specs); });
        return;
    }
    if (cur.word("DROP")) {
        cur.word("COLUMN");
        const Token& cn = cur.next();
        if (!isName(cn) || !cur.atEnd()) syntax(3293, what);
        auto cols = tableColumns(c, table);
        std::vector<ColumnSpec> specs;
        bool found = false;
        for (auto& o : cols) {
            if (iequals(o.name, cn.text)) found = true;
            else specs.push_back(specOf(o, c, table));
        }
        if (!found) raise(3265, "Item not found in this collection.");
        // SQLite has no table without columns, so the last one cannot be dropped.
        if (specs.empty()) syntax(3293, what);
        atomically(c, [&] {
            // Indexes on the dropped column would not rebuild: refuse as the engine does.
            std::vector<ColumnInfo> kept;
            for (auto& o : cols)
                if (!iequals(o.name, cn.text)) kept.push_back(o);
            // Looks for an index that has the column among its keys. The counter's own index does
            // not count, since the rebuild does not carry it over and a counter column may be
            // dropped together with it.
            sqlite3_stmt* st = c.prepare(
                "SELECT 1 FROM sqlite_master m, pragma_index_info(m.name) i WHERE m.type = 'index' AND "
                "m.tbl_name = ?1 AND i.name = ?2 COLLATE NOCASE AND m.name NOT LIKE 'ravo_counter_%'");
            {
                // The guard sits in a block of its own so that this query is over before
                // rebuildTable drops the table.
                StmtGuard g(st);
                bindValue(st, 1, vb::Variant(table));
                bindValue(st, 2, vb::Variant(cn.text));
                if (sqlite3_step(st) == SQLITE_ROW)
                    raise(3280, "Can't delete a field that is part of an index or is needed by the system.");
            }
            rebuildTable(c, table, cols, specs);
        });
        return;
    }
    syntax(3293, what);
}

void createIndexStatement(Connection& c, Cursor& cur, std::string_view sql) {
    const char* what = "CREATE INDEX statement";
    bool unique = cur.word("UNIQUE");
    if (!cur.word("INDEX")) syntax(3291, what);
    const Token& nameTok = cur.next();
    if (!isName(nameTok)) syntax(3291, what);
    if (!cur.word("ON")) syntax(3291, what);
    const Token& tableTok = cur.next();
    if (!isName(tableTok)) syntax(3291, what);
    const std::string table = requireTable(c, tableTok.text);
    auto cols = readNameList(cur, 3291, what, true);
    if (cur.word("WITH")) {
        do {
            // Several options may follow one WITH, without commas. PRIMARY makes the index unique,
            // while DISALLOW NULL and IGNORE NULL are accepted and change nothing in the index.
            if (cur.word("PRIMARY")) unique = true;
            else if (cur.word("DISALLOW") || cur.word("IGNORE")) {
                if (!cur.word("NULL")) syntax(3291, what);
            } else
                syntax(3291, what);
        } while (isWord(cur.peek(), "PRIMARY") || isWord(cur.peek(), "DISALLOW") || isWord(cur.peek(), "IGNORE"));
    }
    // The condition of a partial index: the rest of the statement as written.
    std::string where;
    if (cur.word("WHERE")) {
        // The condition is cut out of the original text from its first token to the end of its
        // last, so spacing and quoting inside it survive. For WHERE a > 1; that gives a > 1,
        // without the semicolon. A semicolon inside a string belongs to the string's token and
        // does not end the condition.
        const size_t from = cur.peek().pos;
        size_t to = from;
        while (cur.peek().kind != Tok::End && !(cur.peek().kind == Tok::Punct && cur.peek().text == ";")) {
            const Token& t = cur.next();
            to = t.pos + t.len;
        }
        if (to == from) syntax(3291, what);
        where = std::string(sql.substr(from, to - from));
    }
    if (!cur.atEnd()) syntax(3291, what);
    const auto known = tableColumns(c, table);
    // Each entry is split into tokens again because it may carry a sort order: "c" DESC yields the
    // bare name first, and that is what gets compared. An unknown column is thus reported as error
    // 3265 before SQLite sees the statement.
    for (auto& q : cols) {
        // q is a quoted name, possibly with ASC/DESC: check the column exists.
        auto names = tokenize(q);
        bool ok = false;
        for (auto& k : known)
            if (iequals(k.name, names[0].text)) ok = true;
        if (!ok) raise(3265, "Item not found in this collection.");
    }
    atomically(c, [&] { createIndex(c, table, nameTok.text, unique, cols, where); });
}

void dropStatement(Connection& c, Cursor& cur) {
    if (cur.word("TABLE")) {
        const Token& n = cur.next();
        if (!isName(n) || !cur.atEnd()) syntax(3295, "DROP TABLE or DROP INDEX");
        const std::string table = requireTable(c, n.text);
        // SQLite removes a table's indexes and triggers along with it, so a counter needs no step
        // of its own.
        c.exec("DROP TABLE " + quoteIdent(table));
        c.clearCache();
        return;
    }
    if (cur.word("INDEX")) {
        const Token& n = cur.next();
        if (!isName(n)) syntax(3295, "DROP TABLE or DROP INDEX");
        std::optional<std::string> onTable;
        if (cur.word("ON")) {
            const Token& t = cur.next();
            if (!isName(t)) syntax(3295, "DROP TABLE or DROP INDEX");
            onTable = requireTable(c, t.text);
        }
        if (!cur.atEnd()) syntax(3295, "DROP TABLE or DROP INDEX");
        auto owner = indexTable(c, n.text);
        // An unknown index, one on another table than the one named after ON, and an internal one
        // all give the same error; a counter's index cannot be dropped this way.
        if (!owner || (onTable && !iequals(*owner, *onTable)) || isInternalName(n.text))
            raise(3371, "Cannot find table or constraint.");
        c.exec("DROP INDEX " + quoteIdent(n.text));
        return;
    }
    syntax(3295, "DROP TABLE or DROP INDEX");
}

}  // namespace

std::string columnDefinition(const std::string& name, const ColumnKind& k, bool notNull) {
    const std::string q = quoteIdent(name);
    std::string d = q + " ";
    switch (k.kind) {
    case Kind::Text:
        // The constraint is named after the column, "len_" and the name, so that a failure can be
        // told from other CHECK constraints. Null passes it, because a CHECK whose result is Null
        // does not fail in SQLite; NOT NULL has to be asked for separately.
        d += "TEXT(" + std::to_string(k.size) + ") COLLATE NOCASE CONSTRAINT " + quoteIdent("len_" + name) +
             " CHECK(length(" + q + ") <= " + std::to_string(k.size) + ")";
        break;
    case Kind::Memo: d += "LONGTEXT COLLATE NOCASE"; break;
    case Kind::Byte: d += "BYTE"; break;
    case Kind::Short: d += "SHORT"; break;
    case Kind::Long: d += "LONG"; break;
    case Kind::Single: d += "SINGLE"; break;
    case Kind::Double: d += "DOUBLE"; break;
    case Kind::Currency: d += "CURRENCY"; break;
    case Kind::Date: d += "DATETIME"; break;
    case Kind::Bit: d += "BIT"; break;
    case Kind::Counter: d += "COUNTER"; break;
    case Kind::Unknown: d += "LONGTEXT"; break;
    }
    if (notNull) d += " NOT NULL";
    return d;
}

// Returns true when the statement was carried out here and false when it is not one of these, in
// which case Database::execute goes on to run it as an ordinary statement. Failures are raised,
// not returned.
bool executeDdl(DatabaseImpl& db, std::string_view sql) {
    const auto toks = tokenize(sql);
    Cursor cur{toks};
    if (cur.word("CREATE")) {
        if (cur.word("TABLE")) {
            createTable(db.c(), cur);
            return true;
        }
        // Whatever follows CREATE other than TABLE is read as an index, so CREATE VIEW ends in a
        // syntax error for CREATE INDEX.
        createIndexStatement(db.c(), cur, sql);
        return true;
    }
    // Both words are checked before either is consumed; ALTER followed by something else is not
    // handled here and falls through to false.
    if (isWord(cur.peek(), "ALTER") && isWord(cur.peek(1), "TABLE")) {
        cur.next();
        cur.next();
        alterTable(db.c(), cur);
        return true;
    }
    if (cur.word("DROP")) {
        dropStatement(db.c(), cur);
        return true;
    }
    return false;
}

}  // namespace dao::detail
