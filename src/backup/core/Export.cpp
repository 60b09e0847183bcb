/*
 * Copies the rows of one job's database into the databases of other chosen jobs, leaving out or
 * updating what a target already holds. The caller's request is checked first; then the source is
 * opened once, and the targets are worked through one after another, each in its own transaction.
 * Within a target, the tables run in number order, and the kind of a table decides how its rows
 * are matched and numbered. Both databases must pass the upgrade step before rows are read from
 * them. The last statement is shared by reference between the copying and the error handling, so
 * that a failure can be logged with the SQL that was under way.
 */
#include "backup/core/Export.h"

#include "backup/core/Dump.h"
#include "backup/core/ExportCatalogue.h"
#include "backup/core/JobLine.h"
#include "backup/core/Upgrades.h"
#include "dao/Dao.h"
#include "vb/AtomicFile.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Sjis.h"
#include "vb/Strings.h"
#include "vb/Utf8Path.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <unordered_map>

namespace backup {

namespace {

constexpr const char* ExportTitle = "エクスポート処理";
constexpr std::int32_t LargestNumber = 32767;  // running numbers stay 16-bit for their readers

// Raised when a failure has been reported already and the run only has to stop.
struct Reported {};

// A value as a comparable key: kind and exact value.
std::string valueKey(const vb::Variant& v) {
    // Null and Empty share one key. Its control character cannot be mistaken for the letters that
    // start the other kinds, so a Null never equals an empty text, whose key is "s".
    if (v.isNull() || v.isEmpty()) return std::string("\x01", 1);
    if (v.isString()) return "s" + v.str();
    if (v.isBoolean()) return v.toBool() ? "b1" : "b0";
    bool escaped = false;
    if (v.isDate()) return "d" + dumpValueText(vb::Variant(v.dateSerial()), escaped);
    // All numeric types go through Double, so an integer 5 and a floating 5.0 both give "n5" and a
    // column stored with another number type still matches. The escaped flag is not needed here,
    // since escapes concern texts.
    return "n" + dumpValueText(vb::Variant(vb::CDbl(v)), escaped);
}

// Ignores case, so "JOBID" and "JobId" are the same column.
bool sameName(const std::string& a, const char* b) { return vb::UCase(a) == vb::UCase(b); }

bool hasColumn(const std::vector<std::string>& cols, const std::string& name) {
    for (const std::string& c : cols)
        if (sameName(c, name.c_str())) return true;
    return false;
}

// Loads the whole result into memory and closes the recordset before returning, so the caller may
// write to the same database while it walks the rows. Each row carries its own copy of the column
// names, which lets it be looked up by name without the recordset.
std::vector<SourceRow> readRows(dao::Database& db, const std::string& sql, const dao::Params& params = {}) {
    std::vector<SourceRow> rows;
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
    std::vector<std::string> names;
    const int n = rs.Fields().Count();
    for (int i = 0; i < n; ++i) names.push_back(rs.Fields(i).Name());
    while (!rs.IsEOF()) {
        SourceRow r;
        r.names = names;
        r.values.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) r.values.push_back(rs.Fields(i).Value());
        rows.push_back(std::move(r));
        rs.MoveNext();
    }
    rs.Close();
    return rows;
}

class ExportRun {
public:
    ExportRun(dao::Database& src, dao::Database& dst, std::string target, bool& dataFound, Statement& last)
        : src_(src), dst_(dst), target_(std::move(target)), dataFound_(dataFound), last_(last) {}

    void table(const ExportTable& t) {
        // A table without a source query has nothing to copy.
        if (t.source.empty()) return;
        std::vector<SourceRow> rows = readRows(src_, t.source);
        if (rows.empty()) return;
        // Set as soon as the source has a row, even if all its rows turn out to be in the target
        // already; the final message then reports completion rather than missing data.
        dataFound_ = true;
        const std::vector<std::string> srcCols = rows.front().names;
        const std::vector<std::string> dstCols = tableColumns(dst_, t.name);
        switch (t.kind) {
        case ExportKind::Keyed: keyed(t, rows, carriedColumns(t, srcCols, dstCols)); break;
        // Gets both raw column lists, because a whole copy may have to work out its columns
        // itself.
        case ExportKind::Whole: whole(t, rows, srcCols, dstCols); break;
        case ExportKind::Sections: sections(t, rows, carriedColumns(t, srcCols, dstCols)); break;
        case ExportKind::Renumbered: renumbered(t, rows, carriedColumns(t, srcCols, dstCols)); break;
        }
    }

private:
    void run(const Statement& s) {
        // Recorded before execution, so that when Execute throws, the log names the statement that
        // failed and not the one before it.
        last_ = s;
        dst_.Execute(s.sql, s.params);
    }

    bool exists(const Statement& s) {
        last_ = s;
        dao::Recordset rs = dst_.OpenRecordset(s.sql, dao::dbOpenSnapshot, s.params);
        const bool found = !rs.IsEOF();
        rs.Close();
        return found;
    }

    // Updates the row that has the source row's key, or inserts one. The lookup is made afresh for
    // each row, so it also sees what this run has inserted so far.
    void keyed(const ExportTable& t, const std::vector<SourceRow>& rows, const std::vector<ExportColumn>& cols) {
        for (const SourceRow& r : rows) {
            if (exists(keyedLookup(t, target_, r))) run(keyedUpdate(t, cols, target_, r));
            else run(rowInsert(t, cols, target_, r));
        }
    }

    // The key of a source row over the columns that identify a copied row: the values
    // it takes in the target.
    std::string sourceKey(const SourceRow& r, const std::vector<ExportColumn>& cols, const std::vector<bool>& use) {
        // The values are rendered as an insert would write them, in the order of cols, which is
        // what makes the key comparable with one read back from the target.
        const dao::Params values = columnValues(cols, target_, r);
        std::string k;
        for (size_t i = 0; i < cols.size(); ++i)
            if (use[i]) k += valueKey(values[i]) + '\x1f';
        return k;
    }

    // Must be given the same cols and use as sourceKey, as both build the key by position. The
    // separator keeps neighbouring values apart: "ab","c" and "a","bc" give different keys.
    std::string targetKey(const SourceRow& r, const std::vector<ExportColumn>& cols, const std::vector<bool>& use) {
        std::string k;
        for (size_t i = 0; i < cols.size(); ++i)
            if (use[i]) k += valueKey(r[cols[i].name]) + '\x1f';
        return k;
    }

    // Counts the target job's rows by key instead of only noting that they exist, so that equal
    // rows can be matched one for one.
    std::unordered_map<std::string, int> targetCounts(const char* table, const std::vector<ExportColumn>& cols,
                                                      const std::vector<bool>& use) {
        std::unordered_map<std::string, int> counts;
        for (const SourceRow& r : readRows(dst_, std::string("SELECT * FROM ") + table + " WHERE JobId = ?",
                                           {vb::Variant(target_)}))
            ++counts[targetKey(r, cols, use)];
        return counts;
    }

    // Whole copies without a column list carry every column that both tables have.
    void whole(const ExportTable& t, const std::vector<SourceRow>& rows, const std::vector<std::string>& srcCols,
               const std::vector<std::string>& dstCols) {
        // The column entries below take c_str() of these strings. So the list is filled completely
        // before the first pointer is taken, since growing it could move the strings, and it must
        // live as long as cols.
        std::vector<std::string> owned;
        std::vector<ExportColumn> cols;
        if (!t.columns.empty()) {
            cols = carriedColumns(t, srcCols, dstCols);
        } else {
            for (const std::string& c : srcCols)
                if (hasColumn(dstCols, c)) owned.push_back(c);
            for (const std::string& c : owned)
                cols.push_back({c.c_str(), sameName(c, "JobId") ? Render::JobLetter : Render::Value});
        }
        // The job letter is left out of the comparison; the target rows are already selected by
        // it.
        std::vector<bool> use;
        for (const ExportColumn& c : cols) use.push_back(c.render != Render::JobLetter);
        std::unordered_map<std::string, int> present = targetCounts(t.name, cols, use);
        // Each match uses up one target row. With three equal rows in the source and one in the
        // target, the first is skipped and the other two are inserted; a second export then finds
        // three and inserts none.
        for (const SourceRow& r : rows) {
            auto it = present.find(sourceKey(r, cols, use));
            if (it != present.end() && it->second > 0) {
                --it->second;
                continue;
            }
            run(rowInsert(t, cols, target_, r));
        }
    }

    // Gives the number after the largest one in use; the query must name its result RECNOMAX. MAX
    // over no rows yields Null, which counts as 0, so numbering starts at 1; a largest of 41 gives
    // 42.
    std::int32_t nextNumber(const std::string& sql, const dao::Params& params) {
        Statement s{sql, params};
        last_ = s;
        dao::Recordset rs = dst_.OpenRecordset(sql, dao::dbOpenSnapshot, params);
        std::int32_t next = 1;
        if (!rs.IsEOF()) {
            const vb::Variant v = rs.Fields("RECNOMAX").Value();
            const double largest = v.isNull() ? 0.0 : vb::CDbl(v);
            // Tested as a Double before the cast. A largest of 32767 raises error 6, which ends
            // the run for this target and rolls back its transaction.
            if (largest + 1 > LargestNumber) {
                rs.Close();
                vb::raise(6, "Overflow");
            }
            next = static_cast<std::int32_t>(largest) + 1;
        }
        rs.Close();
        return next;
    }

    void sections(const ExportTable& t, const std::vector<SourceRow>& rows, const std::vector<ExportColumn>& cols) {
        // Taken once, before any insert, and over all jobs in the table. Reading it again later
        // would count the rows just added and give the sections of one run different offsets.
        const std::int32_t offset = nextNumber("SELECT MAX(GroupCount) AS RECNOMAX FROM EditData", {});
        // The section number is left out of the comparison along with the job letter, because a
        // copied row carries a number other than its source; with it, an earlier copy would never
        // be recognised.
        std::vector<bool> use;
        for (const ExportColumn& c : cols)
            use.push_back(c.render != Render::JobLetter && c.render != Render::KeyNumberPlusValue);
        std::unordered_map<std::string, int> present = targetCounts(t.name, cols, use);

        // The sections in the order of their first row.
        std::vector<std::string> order;
        // The map sorts by key text, so the separate list keeps the source order. The pointers
        // refer to rows, which stays unchanged throughout.
        std::map<std::string, std::vector<const SourceRow*>> groups;
        for (const SourceRow& r : rows) {
            const std::string g = valueKey(r["GroupCount"]);
            auto [it, added] = groups.try_emplace(g);
            if (added) order.push_back(g);
            it->second.push_back(&r);
        }
        for (const std::string& g : order) {
            const auto& members = groups[g];
            // Matching is tried on a copy of the counts. A section is held only if all its rows
            // are found; if the target has two of three, the trial is dropped, present stays as it
            // was, and all three rows are inserted.
            std::unordered_map<std::string, int> left = present;
            bool all = true;
            for (const SourceRow* r : members) {
                auto it = left.find(sourceKey(*r, cols, use));
                if (it == left.end() || it->second == 0) {
                    all = false;
                    break;
                }
                --it->second;
            }
            if (all) {
                // Keeps the deductions, so a second identical section in the source needs rows of
                // its own in the target to count as held.
                present = std::move(left);
                continue;
            }
            for (const SourceRow* r : members) run(rowInsert(t, cols, target_, *r, offset));
        }
    }

    // Splits the rows into sets of neighbours with equal DataKubun, 事業番号 and 路線番号, and appends
    // each set the target does not hold yet, with new running numbers. The source query must
    // deliver the rows of a set together, or they are treated as several sets.
    void renumbered(const ExportTable& t, const std::vector<SourceRow>& rows, const std::vector<ExportColumn>& cols) {
        const bool results = t.number == 19;  // KansokuSeikaData; else EditTextData
        const char* numberCol = results ? "SaveOrder" : "RECNO";
        const char* pointCol = results ? "標石番号" : "水準点";
        std::vector<bool> use;
        for (const ExportColumn& c : cols) use.push_back(c.render != Render::JobLetter && c.render != Render::KeyNumber);

        size_t i = 0;
        while (i < rows.size()) {
            const SourceRow& head = rows[i];
            const vb::Variant kubun = head["DataKubun"], jigyo = head["事業番号"], rosen = head["路線番号"];
            const std::string setKey = valueKey(kubun) + valueKey(jigyo) + valueKey(rosen);
            size_t j = i;
            std::vector<SourceRow> set;
            while (j < rows.size() &&
                   valueKey(rows[j]["DataKubun"]) + valueKey(rows[j]["事業番号"]) + valueKey(rows[j]["路線番号"]) == setKey)
                set.push_back(rows[j++]);
            i = j;

            // IS is used instead of = so that a Null among the three values finds the rows that
            // are Null there too; = never matches Null.
            const std::string setCondition =
                std::string(" WHERE JobId = ? AND DataKubun IS ? AND 事業番号 IS ? AND 路線番号 IS ?");
            const dao::Params setParams{vb::Variant(target_), kubun, jigyo, rosen};
            // Sorted by running number, so the last element is the end of the existing set and
            // neighbours can be compared in order.
            const std::vector<SourceRow> held = readRows(
                dst_, std::string("SELECT * FROM ") + t.name + setCondition + " ORDER BY " + numberCol, setParams);
            if (holdsRun(held, set, cols, use, results)) continue;

            std::int32_t key = 0;
            if (results) {
                // Results are numbered within their set, so the condition is the same as for the
                // rows held.
                key = nextNumber(std::string("SELECT MAX(SaveOrder) AS RECNOMAX FROM KansokuSeikaData") + setCondition,
                                 setParams);
                // Looks for the set's last row. If the largest number is 12, key is 13 and row 12
                // is examined; when it has the same point as the first new row, it is deleted and
                // key drops to 12, so the new row takes its place without a gap.
                for (const SourceRow& h : held) {
                    const vb::Variant& no = h[numberCol];
                    if (no.isNull() || vb::CDbl(no) != key - 1) continue;
                    if (joins(h[pointCol], set.front()[pointCol])) {
                        dao::Params p = setParams;
                        p.push_back(vb::Variant(key - 1));
                        run({std::string("DELETE FROM KansokuSeikaData") + setCondition + " AND SaveOrder = ?", p});
                        --key;
                        // Changes the copy in set, not the source rows. holdsRun allows for this
                        // missing height when the same export is repeated.
                        set.front().at("標高") = vb::Null;
                    }
                    break;
                }
            } else {
                // RECNO runs over the whole table, not the set. It is read before the delete
                // below, so the number of a deleted row is not used again: with a largest of 40,
                // the new rows start at 41 even if row 40 goes.
                key = nextNumber("SELECT MAX(RECNO) AS RECNOMAX FROM EditTextData", {});
                if (!held.empty() && !held.back()[numberCol].isNull() &&
                    joins(held.back()[pointCol], set.front()[pointCol])) {
                    dao::Params p = setParams;
                    p.push_back(held.back()[numberCol]);
                    run({std::string("DELETE FROM EditTextData") + setCondition + " AND RECNO = ?", p});
                }
            }
            for (const SourceRow& r : set) {
                // nextNumber has checked the first number alone; a long set can still pass the
                // limit. 32767 itself is written, and the next row raises the error.
                if (key > LargestNumber) vb::raise(6, "Overflow");
                run(rowInsert(t, cols, target_, r, key++));
            }
        }
    }

    // A target row whose benchmark is the source row's: both given and equal.
    static bool joins(const vb::Variant& targetPoint, const vb::Variant& sourcePoint) {
        // Compared as text, so a number 12 and a text "12" are the same point. Null is ruled out
        // first and never joins, not even with Null.
        return !targetPoint.isNull() && !sourcePoint.isNull() && vb::CStr(targetPoint) == vb::CStr(sourcePoint);
    }

    // Whether the target set holds the source set's rows one after another. The first
    // row of a continued results set holds no height in the target.
    bool holdsRun(const std::vector<SourceRow>& held, const std::vector<SourceRow>& set,
                  const std::vector<ExportColumn>& cols, const std::vector<bool>& use, bool results) {
        // A set longer than what the target holds cannot be contained in it; this also keeps the
        // loop below within bounds.
        if (set.empty() || held.size() < set.size()) return false;
        std::vector<std::string> heldKeys, setKeys;
        for (const SourceRow& h : held) heldKeys.push_back(targetKey(h, cols, use));
        for (const SourceRow& s : set) setKeys.push_back(sourceKey(s, cols, use));
        std::vector<bool> noHeight = use;
        if (results)
            for (size_t c = 0; c < cols.size(); ++c)
                if (std::string(cols[c].name) == "標高") noHeight[c] = false;
        // Tries each position where the set still fits: with five rows held and a set of three,
        // the starts 0, 1 and 2.
        for (size_t start = 0; start + set.size() <= held.size(); ++start) {
            bool match = true;
            for (size_t k = 0; k < set.size() && match; ++k) {
                if (heldKeys[start + k] == setKeys[k]) continue;
                // The joined first row: equal but for a height the target does not hold.
                match = k == 0 && results && held[start]["標高"].isNull() &&
                        targetKey(held[start], cols, noHeight) == sourceKey(set[0], cols, noHeight);
            }
            if (match) return true;
        }
        return false;
    }

    dao::Database& src_;
    dao::Database& dst_;
    std::string target_;
    bool& dataFound_;
    // Belongs to the caller, which still needs it after this object is gone through an exception.
    Statement& last_;
};

// Failures to write the log are swallowed so that the original error still reaches the user. If no
// statement had been started, the log holds an empty line.
void writeErrorLog(const std::string& appDir, const Statement& last) {
    try {
        vb::replaceFile(appDir + "Err.txt", vb::toSjis(last.sql.empty() ? std::string() : last.display()) + "\r\n");
    } catch (const std::exception&) {
    }
}

}  // namespace

// A missing list gives no letters, while a list that exists but cannot be opened raises error 75.
// Empty lines are passed over; repeated letters are kept.
std::vector<std::string> jobListLetters(const std::string& jobListPath) {
    std::vector<std::string> letters;
    std::error_code ec;
    const std::filesystem::path path = vb::utf8Path(jobListPath);
    if (!std::filesystem::is_regular_file(path, ec)) return letters;
    std::ifstream in(path, std::ios::binary);
    if (!in) vb::raise(75);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only a line's first character counts: a line that starts with a single-byte character
    // (a job letter) is not decoded as a whole, which keeps the start from decoding every
    // job's Japanese names.
    for (const std::string& line : rawLines(data)) {
        if (line.empty()) continue;
        letters.push_back(static_cast<unsigned char>(line[0]) < 0x80 ? line.substr(0, 1)
                                                                      : vb::fromSjis(line).substr(0, 1));
    }
    return letters;
}

std::vector<std::string> exportTargets(const std::vector<std::string>& letters, const std::string& own) {
    std::vector<std::string> entries;
    for (const std::string& first : letters)
        if (first != own) entries.push_back(first);
    return entries;
}

std::vector<std::string> exportTargets(const std::string& jobListPath, const std::string& own) {
    return exportTargets(jobListLetters(jobListPath), own);
}

// appDir must already end with a separator: "C:\App\" and "B" give "C:\App\B\RAVOBASE.mdb" on
// Windows.
std::string jobDatabasePath(const std::string& appDir, const std::string& jobLetter) {
    return appDir + jobLetter + static_cast<char>(std::filesystem::path::preferred_separator) + "RAVOBASE.mdb";
}

// Targets are committed one by one: if the third fails, the first two keep their new rows and the
// function still returns false. dataFound covers all targets together.
bool fnc_TBLUpdate(const std::string& appDir, const std::string& sourceJob, const std::vector<std::string>& targets,
                   int tableCount, bool& dataFound, const NoticeSink& notices) {
    dataFound = false;
    dao::Workspace& ws = dao::DBEngine::Workspaces(0);
    dao::Database src, dst;
    Statement last;
    // A target's open change was rolled back by its transaction when the failure left it.
    const auto closeAll = [&] {
        // Each close has its own try, so that a failure on the target does not keep the source
        // open.
        for (dao::Database* d : {&dst, &src}) {
            try {
                if (d->isOpen()) d->Close();
            } catch (const std::exception&) {
            }
        }
    };
    try {
        src = ws.OpenDatabase(jobDatabasePath(appDir, sourceJob));
        if (!upgradeForExport(src, notices)) throw Reported{};
        for (const std::string& target : targets) {
            // Cleared for each target, so that a failure to open its database is not logged with
            // the previous target's statement.
            last = Statement{};
            dst = ws.OpenDatabase(jobDatabasePath(appDir, target));
            dao::Transaction tx;
            if (!upgradeForExport(dst, notices)) throw Reported{};
            ExportRun run(src, dst, target, dataFound, last);
            // Numbers start at 1, and those without a table are skipped.
            for (int no = 1; no <= tableCount; ++no)
                if (const ExportTable* t = exportTable(no)) run.table(*t);
            tx.commit();
            dst.Close();
        }
        src.Close();
    } catch (const Reported&) {
        closeAll();
        return false;
    } catch (const std::exception& e) {
        closeAll();
        writeErrorLog(appDir, last);
        tell(notices, {numberedText(e), "fnc_TBLUpdate", Icon::Exclamation});
        return false;
    }
    return true;
}

ExportOutcome exportButton(const ExportRequest& request, const NoticeSink& notices) {
    ExportOutcome out;
    if (request.entries.empty()) {
        tell(notices, {"エクスポート先ジョブIDがありません｡", ExportTitle, Icon::Exclamation});
        return out;
    }
    std::vector<std::string> targets;
    // A chosen list shorter than the entries is allowed; the entries beyond its end count as not
    // chosen.
    for (size_t i = 0; i < request.entries.size(); ++i)
        if (i < request.chosen.size() && request.chosen[i]) targets.push_back(request.entries[i]);
    if (targets.empty()) {
        tell(notices, {"エクスポート先ジョブIDを選択してください｡", ExportTitle, Icon::Exclamation});
        return out;
    }
    int count = 0;
    // commentOnly takes precedence when both options are set.
    if (request.commentOnly) count = CommentTablesCount;
    else if (request.all) count = AllTablesCount;
    else {
        tell(notices, {"エクスポート先テーブルを選択してください｡", ExportTitle, Icon::Exclamation});
        return out;
    }
    // Stays true when the copy fails, so the caller can tell a failed run from a refused request.
    out.ran = true;
    out.ok = fnc_TBLUpdate(request.appDir, request.sourceJob, targets, count, out.dataFound, notices);
    // No message here, as the failure has been reported by then.
    if (!out.ok) return out;
    tell(notices, {out.dataFound ? "エクスポートが完了しました｡" : "エクスポートデータがありませんでした｡", ExportTitle,
                   Icon::None});
    return out;
}

}  // namespace backup
