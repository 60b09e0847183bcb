// SQL text handling: tokenizer, statement rewrite, error mapping.

#include "dao/Internal.h"

#include <cctype>
#include <cerrno>
#include <cstring>

namespace dao::detail {

// ---- errors ---------------------------------------------------------------

// The operator reads the engine's messages in Japanese (vb's error table).
void raise(long number, const std::string& text) {
    // Both the localised lookup and the throw end here, so control does not come back to the
    // caller. raiseSqlite depends on that: its checks stand one after another without a return.
    throw vb::Error(number, vb::localDescription(number, text), "DAO.Database");
}

void raiseTooFewParameters(int expected) {
    raise(3061, "Too few parameters. Expected " + std::to_string(expected) + ".");
}

// A database locked past the engine's wait: in this suite mostly another program's backup or
// restore, which holds the whole file. Told naming the database, for a read as for a save.
[[noreturn]] void raiseLocked(const std::string& path) {
    // Same number as the text with the path below, so code that tests for 3260 treats both alike.
    if (path.empty()) raise(3260, "Could not update; currently locked.");
    raise(3260, "データベース '" + path +
                    "' はロックされているため、読み書きできませんでした。"
                    "他のプログラムがバックアップやリストアをしている場合は、終わってからやり直してください。");
}

bool outOfSpace(int rc, int sysErrno) {
    // An extended result code keeps its primary code in the low eight bits: SQLITE_IOERR_SHMSIZE
    // is 4874, and 4874 & 0xff is 10, SQLITE_IOERR.
    const int primary = rc & 0xff;
    // (The log index that cannot grow, SQLITE_IOERR_SHMSIZE, is the disk without room too.)
    if (primary == SQLITE_FULL || rc == SQLITE_IOERR_SHMSIZE) return true;
    // The errno is considered just for codes that come from a file call; with another code it
    // could be left over from something unrelated.
    const bool fileCall =
        primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY;
    return fileCall && (sysErrno == ENOSPC || sysErrno == EDQUOT || sysErrno == EFBIG);
}

// Throws when the code and errno point to a full disk, a write-protected file or a lock, and
// returns otherwise, so the caller must have a more general error ready. SQLITE_IOERR with ENOSPC
// gives 3026, with EACCES 3027, and with EIO it comes back.
void raiseFileProblem(const std::string& path, int rc, int sysErrno) {
    const int primary = rc & 0xff;
    // Space is tested first, because a full disk can also arrive as a plain I/O or open failure.
    if (outOfSpace(rc, sysErrno)) raise(3026, "Not enough space on disk to write '" + path + "'.");
    // SQLITE_READONLY speaks for itself; a failed open or I/O call counts as write-protected only
    // together with one of these errno values.
    const bool denied = sysErrno == EROFS || sysErrno == EACCES || sysErrno == EPERM;
    if (primary == SQLITE_READONLY || ((primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR) && denied))
        raise(3027, "Cannot update '" + path + "'. The file or its folder is read-only.");
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) raiseLocked(path);
}

namespace {

// The result is empty both when the prefix is missing and when nothing follows it, so callers need
// just one test.
std::string afterPrefix(const std::string& msg, std::string_view prefix) {
    if (msg.rfind(prefix, 0) == 0) return msg.substr(prefix.size());
    return {};
}

// "main.Orders" becomes "Orders"; a name with another schema in front stays whole, so the message
// still tells where it was looked for.
std::string stripSchema(std::string name) {
    auto dot = name.rfind('.');
    if (dot != std::string::npos && name.rfind("main.", 0) == 0) return name.substr(dot + 1);
    return name;
}

}  // namespace

// Turns an SQLite failure into the engine's numbered error and does not return. The checks run
// from the specific to the general: the layer's own errors, result codes, then message texts, with
// 3000 as the last resort. Moving a general check up would hide the ones after it. The sql text
// also stands in for the file name where no database path is known.
void raiseSqlite(sqlite3* db, int rc, std::string_view sql) {
    // Copied at once, since a later call on the same connection may replace the message. Without a
    // connection there is just the general text for the code.
    const std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const int primary = rc & 0xff;
    // Errors raised inside the layer's SQL functions carry the engine's number.
    if (msg.rfind("ravo:", 0) == 0) {
        // The form is "ravo:number:text". The search starts at 5, behind the first colon, so
        // "ravo:13:Type mismatch" gives number 13 and "Type mismatch". Without a second colon the
        // message goes through the checks below.
        const auto colon = msg.find(':', 5);
        if (colon != std::string::npos) raise(std::stol(msg.substr(5, colon - 5)), msg.substr(colon + 1));
    }
    if (primary == SQLITE_CONSTRAINT) {
        // Must come before the 3317 at the end of this block, which would otherwise take length
        // checks for ordinary validation rules.
        if (msg.find("CHECK constraint failed: len_") != std::string::npos)
            raise(3163, "The field is too small to accept the amount of data you attempted to add. "
                        "Try inserting or pasting less data.");
        // The message is tested as well because rc carries the extended code only when the
        // connection reports extended codes.
        if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY ||
            msg.find("UNIQUE constraint failed") != std::string::npos)
            raise(3022, "The changes you requested to the table were not successful because they would "
                        "create duplicate values in the index, primary key, or relationship. Change the "
                        "data in the field or fields that contain duplicate data, remove the index, or "
                        "redefine the index to permit duplicate entries and try again.");
        if (rc == SQLITE_CONSTRAINT_NOTNULL) {
            // "NOT NULL constraint failed: Orders.Name" leaves "Orders.Name", and cutting through
            // the dot leaves "Name".
            std::string col = afterPrefix(msg, "NOT NULL constraint failed: ");
            auto dot = col.find('.');
            if (dot != std::string::npos) col = col.substr(dot + 1);
            raise(3314, "The field '" + col + "' cannot contain a Null value because the Required property "
                        "for this field is set to True. Enter a value in this field.");
        }
        raise(3317, "One or more values are prohibited by the validation rule set for the table.");
    }
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
        // An in-memory or temporary database has no file name; the path then stays empty and
        // raiseLocked uses its general text.
        const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
        raiseLocked(file && *file ? std::string(file) : std::string());
    }
    // A full disk or a file that cannot be written is told with the database's path.
    if (db && (primary == SQLITE_FULL || primary == SQLITE_READONLY || primary == SQLITE_IOERR)) {
        const char* file = sqlite3_db_filename(db, "main");
        // This may return, when an I/O error's errno shows neither lack of space nor missing
        // rights; SQLITE_IOERR then ends in 3043 below.
        raiseFileProblem(file && *file ? std::string(file) : std::string(sql), rc, sqlite3_system_errno(db));
    }
    if (primary == SQLITE_CANTOPEN) raise(3024, "Could not find file '" + std::string(sql) + "'.");
    // A damaged or foreign file is told by the database file's name, as the engine did.
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) {
        const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
        raise(3343, "Unrecognized database format '" + (file && *file ? std::string(file) : std::string(sql)) + "'.");
    }
    // With a connection, raiseFileProblem has already thrown for SQLITE_READONLY and SQLITE_FULL,
    // so this check and the next serve calls without one.
    if (primary == SQLITE_READONLY)
        raise(3027, "Cannot update. Database or object is read-only.");
    if (primary == SQLITE_FULL) raise(3035, "System resource exceeded.");
    if (primary == SQLITE_IOERR) raise(3043, "Disk or network error.");
    if (primary == SQLITE_MISMATCH) raise(3464, "Data type mismatch in criteria expression.");

    // The engine takes a name it cannot resolve for a parameter without a value, hence 3061 for an
    // unknown column. The count is 1 because SQLite stops at the first such name.
    if (auto col = afterPrefix(msg, "no such column: "); !col.empty()) raiseTooFewParameters(1);
    if (auto t = afterPrefix(msg, "no such table: "); !t.empty())
        raise(3078, "The database engine cannot find the input table or query '" + stripSchema(t) +
                        "'. Make sure it exists and that its name is spelled correctly.");
    if (msg.find("already exists") != std::string::npos && msg.rfind("table ", 0) == 0) {
        // Skips the six characters of "table ": "table Orders already exists" gives "Orders".
        std::string t = msg.substr(6);
        t = t.substr(0, t.find(" already exists"));
        raise(3010, "Table '" + stripSchema(t) + "' already exists.");
    }
    // An INSERT whose values do not match the columns of the table or of its list.
    if ((msg.rfind("table ", 0) == 0 && msg.find(" values were supplied") != std::string::npos) ||
        (msg.find(" values for ") != std::string::npos && msg.find(" columns") != std::string::npos))
        raise(3346, "Number of query values and destination fields are not the same.");
    if (auto c = afterPrefix(msg, "duplicate column name: "); !c.empty())
        raise(3191, "Cannot define field more than once.");
    if (msg.find("syntax error") != std::string::npos || msg.find("incomplete input") != std::string::npos ||
        msg.find("unrecognized token") != std::string::npos)
        raise(3075, "Syntax error in query expression '" + std::string(sql) + "'.");
    if (msg.find("wrong number of arguments to function") != std::string::npos ||
        msg.find("no such function") != std::string::npos) {
        // The 2 steps over the colon and the blank: "no such function: Foo" gives "Foo".
        std::string f = msg.substr(msg.find(':') == std::string::npos ? 0 : msg.find(':') + 2);
        raise(3085, "Undefined function '" + f + "' in expression.");
    }
    raise(3000, "Reserved error (" + std::to_string(rc) + "); " + msg + ".");
}

// ---- tokenizer --------------------------------------------------------------

namespace {

// Bytes from 0x80 up belong to multi-byte UTF-8 characters, so a Japanese name stays one word. The
// parameter is unsigned because isalnum is undefined for negative values.
bool wordByte(unsigned char ch) { return std::isalnum(ch) || ch == '_' || ch == '$' || ch >= 0x80; }

}  // namespace

// Changes ASCII letters alone, so the bytes of multi-byte characters stay as they are and the
// locale plays no part.
std::string upper(std::string_view s) {
    std::string r(s);
    for (auto& ch : r)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return r;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// The kind is tested too, so a quoted [Order] or the string 'AND' is not taken for a keyword.
bool isWord(const Token& t, std::string_view upperWord) { return t.kind == Tok::Word && iequals(t.text, upperWord); }

// A quote inside the name is doubled, so a"b becomes "a""b" and the result remains a single
// identifier.
std::string quoteIdent(std::string_view name) {
    std::string r = "\"";
    for (char ch : name) {
        if (ch == '"') r += '"';
        r += ch;
    }
    r += '"';
    return r;
}

// Each token keeps its place and length in the source, while text holds the content without
// quotes. Blanks and comments give no token, but rewriteStatement finds them again in the gaps
// between positions. Unclosed quotes and comments run to the end of the text without an error
// here.
std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> out;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const unsigned char ch = static_cast<unsigned char>(s[i]);
        if (std::isspace(ch)) {
            ++i;
            continue;
        }
        if (ch == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n') ++i;
            continue;
        }
        if (ch == '/' && i + 1 < n && s[i + 1] == '*') {
            auto e = s.find("*/", i + 2);
            i = e == std::string_view::npos ? n : e + 2;
            continue;
        }
        const size_t start = i;
        if (ch == '\'') {
            ++i;
            std::string v;
            while (i < n) {
                if (s[i] == '\'') {
                    // A doubled quote is one quote of the value: 'O''Brien' gives the text O'Brien
                    // with a length of 10 in the source.
                    if (i + 1 < n && s[i + 1] == '\'') {
                        v += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                v += s[i++];
            }
            out.push_back({Tok::String, std::move(v), start, i - start});
            continue;
        }
        if (ch == '"' || ch == '[' || ch == '`') {
            const char close = ch == '[' ? ']' : static_cast<char>(ch);
            ++i;
            std::string v;
            while (i < n) {
                if (s[i] == close) {
                    // Quotes and backticks are escaped by doubling; a bracketed name has no escape
                    // and ends at its first closing bracket.
                    if (close != ']' && i + 1 < n && s[i + 1] == close) {
                        v += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                v += s[i++];
            }
            out.push_back({Tok::Quoted, std::move(v), start, i - start});
            continue;
        }
        // A sign belongs to the number only right after an e: "1.5e-3+2" gives "1.5e-3", "+" and
        // "2". Looking at s[i - 1] stays within the token, as its first character is a digit or a
        // dot.
        if (std::isdigit(ch) || (ch == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            while (i < n && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.' ||
                             ((s[i] == '+' || s[i] == '-') && (s[i - 1] == 'e' || s[i - 1] == 'E'))))
                ++i;
            out.push_back({Tok::Number, std::string(s.substr(start, i - start)), start, i - start});
            continue;
        }
        if (ch == '?' || ch == ':' || ch == '@') {
            ++i;
            // A '?' takes digits only, so "?AND" (a value glued to the next word, which
            // the engine accepted after a closing quote) reads as "?" and "AND".
            if (ch == '?')
                while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
            else
                while (i < n && wordByte(static_cast<unsigned char>(s[i]))) ++i;
            // A lone '?' is a placeholder, while a lone ':' or '@' is mere punctuation.
            if (i - start > 1 || ch == '?') {
                out.push_back({Tok::Param, std::string(s.substr(start, i - start)), start, i - start});
                continue;
            }
            out.push_back({Tok::Punct, std::string(1, static_cast<char>(ch)), start, 1});
            continue;
        }
        if (wordByte(ch)) {
            while (i < n && wordByte(static_cast<unsigned char>(s[i]))) ++i;
            out.push_back({Tok::Word, std::string(s.substr(start, i - start)), start, i - start});
            continue;
        }
        // Two-character operators stay together.
        static const char* twos[] = {"<=", ">=", "<>", "!=", "==", "||", "<<", ">>"};
        bool two = false;
        if (i + 1 < n)
            for (auto t : twos)
                if (s[i] == t[0] && s[i + 1] == t[1]) two = true;
        const size_t len = two ? 2 : 1;
        out.push_back({Tok::Punct, std::string(s.substr(i, len)), start, len});
        i += len;
    }
    // The closing token lets rewriteStatement look one token past any real one without a bounds
    // check.
    out.push_back({Tok::End, {}, n, 0});
    return out;
}

// ---- statement rewrite --------------------------------------------------------

namespace {

// Words that end the upper bound of a BETWEEN at nesting depth 0.
bool endsOperand(const Token& t) {
    if (t.kind == Tok::End) return true;
    if (t.kind == Tok::Punct && (t.text == ")" || t.text == "," || t.text == ";")) return true;
    static const char* words[] = {"AND", "OR", "ORDER", "GROUP", "HAVING", "LIMIT", "UNION", "EXCEPT",
                                  "INTERSECT", "WINDOW", "THEN", "ELSE", "WHEN", "END", "WHERE", "FROM",
                                  "ON", "AS", "ASC", "DESC", "COLLATE", "IS", "NOT", "IN", "LIKE", "BETWEEN"};
    // Only bare words count, so a column written [Order] can still be part of a bound.
    if (t.kind == Tok::Word)
        for (auto w : words)
            if (iequals(t.text, w)) return true;
    return false;
}

// Words that may follow the table of a DELETE; any other name there is an alias.
bool isDeleteClauseWord(const Token& t) {
    if (t.kind != Tok::Word) return false;
    static const char* words[] = {"WHERE", "AS", "INDEXED", "NOT", "ORDER", "LIMIT", "RETURNING"};
    for (auto w : words)
        if (iequals(t.text, w)) return true;
    return false;
}

}  // namespace

// The highest placeholder number SQLite takes (its default limit).
constexpr size_t kMaxParams = 32766;

// Works in two passes over the tokens: the first replaces or drops single ones, the second merges
// the bounds of each BETWEEN from the results of the first, so their order matters. The statement
// is then put together with its original spacing, and paramCount receives the number of values to
// bind.
std::string rewriteStatement(std::string_view sql, int& paramCount) {
    const auto toks = tokenize(sql);
    // Text pieces: each token is re-emitted from the source unless replaced.
    std::vector<std::string> piece(toks.size());
    // A dropped token loses its text in the output, but the blanks around it remain.
    std::vector<bool> drop(toks.size(), false);
    for (size_t i = 0; i < toks.size(); ++i) piece[i] = std::string(sql.substr(toks[i].pos, toks[i].len));

    paramCount = 0;
    const auto syntaxError = [&] { raise(3075, "Syntax error in query expression '" + std::string(sql) + "'."); };
    // Placeholders are plain ('?', numbered here in their order) or numbered by the caller
    // ("?1" … "?n", one value bound to each number wherever it stands); a statement takes
    // one form only, and numbered ones use every number from 1 to the highest, so the
    // values given are exactly the values used.
    int plain = 0;
    std::vector<bool> numbered;
    for (size_t i = 0; i < toks.size(); ++i) {
        const Token& t = toks[i];
        if (t.kind == Tok::Param) {
            if (t.text == "?") {
                piece[i] = '?';
                // The number is needed because the BETWEEN rewrite writes each bound twice.
                // "BETWEEN ? AND ?" becomes "BETWEEN min((?1),(?2)) AND max((?1),(?2))" and still
                // takes two values; bare marks would ask for four.
                piece[i] += std::to_string(++plain);
            } else {
                // The tokenizer gives a '?' digits only; ':name' and '@name' are refused.
                if (t.text[0] != '?' || t.text[1] == '0' || t.text.size() > 6) syntaxError();
                // At most five digits get this far, so stoi cannot overflow; "?0" and "?01" have
                // already been refused.
                const auto number = static_cast<size_t>(std::stoi(t.text.substr(1)));
                if (number > kMaxParams) syntaxError();
                if (numbered.size() < number) numbered.resize(number, false);
                numbered[number - 1] = true;
            }
            // "?AND" becomes "?1 AND".
            if (toks[i + 1].pos == t.pos + t.len && toks[i + 1].kind == Tok::Word) piece[i] += ' ';
        } else if (isWord(t, "DELETE")) {
            size_t j = i + 1;
            // "DELETE * FROM t" loses its star, which SQLite does not take. The look-ahead here
            // moves on just from tokens known not to be the closing one, so it stays inside the
            // list.
            if (toks[j].kind == Tok::Punct && toks[j].text == "*") drop[j++] = true;
            // DELETE FROM t alias WHERE …: the engine took an alias without AS, SQLite needs it.
            if (isWord(toks[j], "FROM") && isNameTok(toks[j + 1])) {
                size_t k = j + 2;
                // Steps over a schema, so that in "main.Orders o" the alias is looked for behind
                // "Orders".
                if (toks[k].kind == Tok::Punct && toks[k].text == "." && isNameTok(toks[k + 1])) k += 2;
                if (isNameTok(toks[k]) && !isDeleteClauseWord(toks[k])) piece[k] = "AS " + piece[k];
            }
        } else if (isWord(t, "DISTINCTROW")) {
            drop[i] = true;
        } else if (isWord(t, "WITH") && i + 2 < toks.size() && isWord(toks[i + 1], "OWNERACCESS") &&
                   isWord(toks[i + 2], "OPTION")) {
            // All three words must stand together, so the WITH of a common table expression is
            // kept.
            drop[i] = drop[i + 1] = drop[i + 2] = true;
        } else if ((isWord(t, "LEFT") || isWord(t, "RIGHT")) && i + 1 < toks.size() &&
                   toks[i + 1].kind == Tok::Punct && toks[i + 1].text == "(") {
            // The parenthesis tells the string function from the join: "LEFT(Name, 2)" becomes
            // "vb_left(Name, 2)", while "LEFT JOIN" stays.
            piece[i] = isWord(t, "LEFT") ? "vb_left" : "vb_right";
        }
    }

    // BETWEEN a AND b  ->  BETWEEN min(a,b) AND max(a,b): the bounds may come in either order.
    for (size_t i = 0; i < toks.size(); ++i) {
        if (!isWord(toks[i], "BETWEEN")) continue;
        // Lower bound: up to the AND at depth 0.
        size_t j = i + 1;
        int depth = 0;
        while (j < toks.size() && toks[j].kind != Tok::End) {
            if (toks[j].kind == Tok::Punct && toks[j].text == "(") ++depth;
            if (toks[j].kind == Tok::Punct && toks[j].text == ")") --depth;
            if (depth == 0 && isWord(toks[j], "AND")) break;
            // A parenthesis opened before the BETWEEN closes here, so no AND further on can belong
            // to it.
            if (depth < 0) break;
            ++j;
        }
        // Without an AND or a lower bound the text stays as written, for SQLite to judge.
        if (j >= toks.size() || !isWord(toks[j], "AND") || j == i + 1) continue;
        const size_t andTok = j;
        size_t k = andTok + 1;
        depth = 0;
        while (k < toks.size()) {
            if (toks[k].kind == Tok::Punct && toks[k].text == "(") ++depth;
            else if (toks[k].kind == Tok::Punct && toks[k].text == ")") {
                if (depth == 0) break;
                // The first token of the upper bound is exempt from the end words, so a bound may
                // begin with one, such as NOT.
                --depth;
            } else if (depth == 0 && k > andTok + 1 && endsOperand(toks[k]))
                break;
            else if (depth == 0 && k == andTok + 1 && toks[k].kind == Tok::End)
                break;
            ++k;
        }
        if (k == andTok + 1) continue;
        // Joins the replaced pieces, not the source, so placeholder numbers and vb_left carry over
        // into both copies.
        auto join = [&](size_t from, size_t to) {
            std::string r;
            for (size_t x = from; x < to; ++x) {
                if (drop[x]) continue;
                if (!r.empty()) r += ' ';
                r += piece[x];
            }
            return r;
        };
        // Both texts must be complete before any piece is overwritten, as each goes into both
        // bounds.
        const std::string a = join(i + 1, andTok);
        const std::string b = join(andTok + 1, k);
        // "BETWEEN 10 AND 5" becomes "BETWEEN min((10),(5)) AND max((10),(5))", the range 5 to 10.
        // The first token of each bound carries the whole expression and the rest are dropped. If
        // either bound is NULL, both results are NULL.
        piece[i + 1] = "min((" + a + "),(" + b + "))";
        for (size_t x = i + 2; x < andTok; ++x) drop[x] = true;
        piece[andTok + 1] = "max((" + a + "),(" + b + "))";
        for (size_t x = andTok + 2; x < k; ++x) drop[x] = true;
        // The loop's own step then resumes at the token that ended the upper bound.
        i = k - 1;
    }

    // Mixed forms are refused, since the first '?' would become ?1 and share a value with the
    // caller's own ?1.
    if (plain && !numbered.empty()) syntaxError();
    for (bool used : numbered)
        if (!used) syntaxError();
    // For numbered placeholders this is the highest number, not the number of marks: "?1" used
    // twice counts as 1. The gap in "?1, ?3" has been refused above.
    paramCount = plain ? plain : static_cast<int>(numbered.size());

    std::string out;
    out.reserve(sql.size() + 16);
    size_t last = 0;  // copy the original spacing between tokens
    for (size_t i = 0; i + 1 < toks.size(); ++i) {
        // Copies what lies between two tokens, comments included. The closing token is left out of
        // the loop, and the text behind the last real token follows after it.
        out.append(sql.substr(last, toks[i].pos - last));
        if (!drop[i]) out += piece[i];
        last = toks[i].pos + toks[i].len;
    }
    out.append(sql.substr(last));
    return out;
}

}  // namespace dao::detail
