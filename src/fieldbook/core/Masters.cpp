/*
 * Fills list items from a job's master tables and maintains the display numbers of benchmarks in
 * HyousekiNo. Two templates do the list work: codeNameItems reads through a database the caller
 * holds open, while distinctItems opens and closes its own from job.dbPath. The public fillers
 * bind a row type, its columns and an error title to one of the two. FcHyousekiNoLook reads a
 * display number back, and FcHyousekiNoSave opens the database for saveHyousekiNo, which replaces
 * the rows of a project's numbers. The Outcome functions turn an exception into a failed Outcome
 * through fail; saveHyousekiNo lets it pass.
 */
#include "fieldbook/core/Masters.h"

#include "fieldbook/core/Text.h"

#include "schema/Rows.h"

#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Strings.h"

#include <unordered_map>
#include <utility>

namespace fieldbook {

namespace {


// Lowers the letters A to Z and passes other bytes unchanged, so "BM-A1" and "bm-a1" give one key.
// saveHyousekiNo needs the same folding on both sides of its comparison: the numbers just read and
// those already stored.
std::string foldCase(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The title carries the name of the public procedure, so the notice tells which one failed.
Outcome fail(const std::exception& e, const char* title) {
    return Outcome::failed(Message{vb::errorDescription(e), title, Icon::Critical});
}

// One of the three "code;name" fillers, over the code and name columns of a master.
template <class Row>
Outcome codeNameItems(dao::Database& db, const Job& job, typename Row::Col codeColumn, typename Row::Col nameColumn,
                      const char* title, std::vector<std::string>& items) {
    items.clear();
    try {
        const schema::Columns<Row> cols{codeColumn, nameColumn};
        dao::Recordset rs = db.OpenRecordset(cols.selectFrom() + " WHERE JobId = ?", dao::dbOpenDynaset, job.jobId);
        Row row;
        while (!rs.IsEOF()) {
            cols.read(rs, row);
            // The added blank guarantees one character even for an empty code, so the ";" stands
            // at the second place: code "12" gives "1;name", an empty code " ;name".
            const std::string code = vb::Left(text::trimOrEmpty(row[codeColumn]) + " ", 1);
            items.push_back(code + ";" + text::trimOrEmpty(row[nameColumn]));
            rs.MoveNext();
        }
        rs.Close();
        return true;
    } catch (const std::exception& e) {
        return fail(e, title);
    }
}

// The job's values of one column of a master, each once, in order.
template <class Row>
Outcome distinctItems(const Job& job, typename Row::Col column, const char* title, std::vector<std::string>& items) {
    items.clear();
    try {
        // The one name serves both the ORDER BY and the fetch by field name below, so the two
        // cannot drift apart.
        const std::string name = schema::nameOf<Row>(column);
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath);
        dao::Recordset rs = db.OpenRecordset(
            schema::Columns<Row>{column}.selectDistinctFrom() + " WHERE JobId = ? ORDER BY " + name, dao::dbOpenDynaset,
            job.jobId);
        while (!rs.IsEOF()) {
            const vb::Variant v = rs[name].Value();
            // A Null value becomes a blank item. DISTINCT keeps Null and an empty string apart, so
            // a job holding both gets two blank items.
            items.push_back(v.isNull() ? std::string() : vb::CStr(v));
            rs.MoveNext();
        }
        rs.Close();
        db.Close();
        return true;
    } catch (const std::exception& e) {
        return fail(e, title);
    }
}

}  // namespace

Outcome FcAccSetCmbShiyouKikaimei(dao::Database& db, const Job& job, std::vector<std::string>& items) {
    using KI = schema::ComShiyouKIkaimeiMstRow;
    return codeNameItems<KI>(db, job, KI::使用機械名_分類番号, KI::使用機械名, "FcAccSetCmbShiyouKikaimei", items);
}

Outcome FcAccSetCmbKansokushamei(dao::Database& db, const Job& job, std::vector<std::string>& items) {
    using KS = schema::ComKansokushameiMstRow;
    return codeNameItems<KS>(db, job, KS::観測者名_分類番号, KS::観測者名, "FcAccSetCmbKansokushamei", items);
}

Outcome FcAccSetCmbShiyouHyoushakumei(dao::Database& db, const Job& job, std::vector<std::string>& items) {
    using HY = schema::ComShiyouHyoushakuMeiMstRow;
    return codeNameItems<HY>(db, job, HY::使用標尺名_分類番号, HY::使用標尺名, "FcAccSetCmbShiyouHyoushakumei", items);
}

Outcome FcAccComJigyoBangoMstSetCmb(const Job& job, std::vector<std::string>& items) {
    using JB = schema::ComJigyoBangoMstRow;
    return distinctItems<JB>(job, JB::事業番号, "FcAccComJigyoBangoMstSetCmb", items);
}

Outcome FcAccComRosenBangoMstSetCmb(const Job& job, std::vector<std::string>& items) {
    using RB = schema::ComRosenBangoMstRow;
    return distinctItems<RB>(job, RB::路線番号, "FcAccComRosenBangoMstSetCmb", items);
}

Outcome FcHyousekiNoLook(const Job& job, const std::string& no, std::string& shown) {
    try {
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath);
        using HN = schema::HyousekiNoRow;
        const schema::Columns<HN> all;
        dao::Recordset rs =
            db.OpenRecordset(all.selectFrom() + " WHERE " + TblHyousekiNo + ".標石番号 = ?", dao::dbOpenDynaset, no);
        // Starts from the number asked for, so a missing row and a Null display number need no
        // branch of their own. If several rows match, the first one delivered decides.
        std::string result = no;
        if (!rs.IsEOF()) {
            HN row;
            all.read(rs, row);
            const vb::Variant& v = row[HN::標石番号Dum];
            if (!v.isNull()) result = vb::CStr(v);
        }
        rs.Close();
        db.Close();
        // Assigned after both closes, so on an error the caller's text keeps its former value.
        shown = result;
        return true;
    } catch (const std::exception& e) {
        return fail(e, "FcHyousekiNoLook");
    }
}

void saveHyousekiNo(dao::Database& db, const Job& job, const std::string& project) {
    const std::string p = text::trim(project);
    if (p.empty()) return;
    // One HyousekiNo row per benchmark number of the project: the last pair read for a
    // number (numbers compare without regard to case, as the database does) replaces the
    // job's rows of that number.
    std::vector<std::pair<std::string, std::string>> pairs;
    // Maps the folded number to its index in pairs. An index stays valid while the vector grows,
    // where a pointer or iterator would not.
    std::unordered_map<std::string, std::size_t> byNo;
    dao::Recordset rs = db.OpenRecordset("SELECT DISTINCT " +
                                             schema::Columns<schema::KansokuSeikaDataRow>{
                                                 schema::KansokuSeikaDataRow::標石番号, schema::KansokuSeikaDataRow::標石番号Dum}
                                                 .list() +
                                             " FROM " + TblKansokuSeikaData +
                                             " WHERE 事業番号 = ? AND JobId = ?",
                                         dao::dbOpenSnapshot, p, job.jobId);
    while (!rs.IsEOF()) {
        const std::string no = text::trimOrEmpty(rs.Fields(0).Value());
        const std::string dum = text::trimOrEmpty(rs.Fields(1).Value());
        if (!no.empty()) {
            const std::string key = foldCase(no);
            auto it = byNo.find(key);
            if (it == byNo.end()) {
                byNo.emplace(key, pairs.size());
                pairs.emplace_back(no, dum);
            } else {
                // Overwrites in place: after ("A1", "5"), a row ("a1", "7") leaves the single pair
                // ("a1", "7") at the first one's position.
                pairs[it->second] = {no, dum};
            }
        }
        rs.MoveNext();
    }
    rs.Close();
    // Without a usable number nothing is deleted, so the job's recorded rows stay.
    if (pairs.empty()) return;

    // The job's rows are compared here rather than in SQL, so that foldCase decides what counts as
    // the same number. The ids are gathered first and deleted once the recordset is closed, so the
    // read does not run over rows being removed.
    dao::Recordset old = db.OpenRecordset("SELECT rowid AS RID,標石番号 FROM " + TblHyousekiNo + " WHERE JobId = ?",
                                          dao::dbOpenSnapshot, job.jobId);
    std::vector<double> gone;
    while (!old.IsEOF()) {
        const vb::Variant no = old.Fields(1).Value();
        // Rows with a Null number match nothing and stay.
        if (!no.isNull() && byNo.count(foldCase(vb::CStr(no)))) gone.push_back(vb::CDbl(old.Fields(0).Value()));
        old.MoveNext();
    }
    old.Close();
    for (double id : gone) db.Execute("DELETE FROM " + TblHyousekiNo + " WHERE rowid = ?", id);
    for (const auto& [no, dum] : pairs)
        db.Execute(schema::Columns<schema::HyousekiNoRow>().insertInto(), job.jobId, no, dum);
}

Outcome FcHyousekiNoSave(const Job& job, const std::string& project) {
    try {
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath);
        // No transaction is opened around this call, so statements that ran before an error are
        // not taken back here.
        saveHyousekiNo(db, job, project);
        db.Close();
        return true;
    } catch (const std::exception& e) {
        return fail(e, "FcHyousekiNoSave");
    }
}

}  // namespace fieldbook
