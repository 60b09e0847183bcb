#include "fieldbook/core/Masters.h"

#include "fieldbook/core/Text.h"

#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Strings.h"

namespace fieldbook {

namespace {

std::string trimmedOrEmpty(const vb::Variant& v) { return v.isNull() ? std::string() : text::trim(vb::CStr(v)); }

bool fail(const std::exception& e, const char* title, Message* message) {
    if (message) *message = {vb::errorDescription(e), title, Icon::Critical};
    return false;
}

// One of the three "code;name" fillers. The table and column names come from the
// fixed list of the callers below.
bool codeNameItems(dao::Database& db, const Job& job, const std::string& table, const char* codeColumn,
                   const char* nameColumn, const char* title, std::vector<std::string>& items, Message* message) {
    items.clear();
    try {
        dao::Recordset rs = db.OpenRecordset("SELECT * FROM " + table + " WHERE JobId = ?", dao::dbOpenDynaset, job.jobId);
        while (!rs.IsEOF()) {
            const std::string code = vb::Left(trimmedOrEmpty(rs[codeColumn].Value()) + " ", 1);
            items.push_back(code + ";" + trimmedOrEmpty(rs[nameColumn].Value()));
            rs.MoveNext();
        }
        rs.Close();
        return true;
    } catch (const std::exception& e) {
        return fail(e, title, message);
    }
}

bool distinctItems(const Job& job, const std::string& sql, const char* column, const char* title,
                   std::vector<std::string>& items, Message* message) {
    items.clear();
    try {
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath);
        dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenDynaset, job.jobId);
        while (!rs.IsEOF()) {
            const vb::Variant v = rs[column].Value();
            items.push_back(v.isNull() ? std::string() : vb::CStr(v));
            rs.MoveNext();
        }
        rs.Close();
        db.Close();
        return true;
    } catch (const std::exception& e) {
        return fail(e, title, message);
    }
}

}  // namespace

bool FcAccSetCmbShiyouKikaimei(dao::Database& db, const Job& job, std::vector<std::string>& items, Message* message) {
    return codeNameItems(db, job, TblComShiyouKIkaimeiMst, "使用機械名_分類番号", "使用機械名",
                         "FcAccSetCmbShiyouKikaimei", items, message);
}

bool FcAccSetCmbKansokushamei(dao::Database& db, const Job& job, std::vector<std::string>& items, Message* message) {
    return codeNameItems(db, job, TblComKansokushameiMst, "観測者名_分類番号", "観測者名", "FcAccSetCmbKansokushamei",
                         items, message);
}

bool FcAccSetCmbShiyouHyoushakumei(dao::Database& db, const Job& job, std::vector<std::string>& items,
                                   Message* message) {
    return codeNameItems(db, job, TblComShiyouHyoushakuMeiMst, "使用標尺名_分類番号", "使用標尺名",
                         "FcAccSetCmbShiyouHyoushakumei", items, message);
}

bool FcAccComJigyoBangoMstSetCmb(const Job& job, std::vector<std::string>& items, Message* message) {
    return distinctItems(job,
                         "SELECT DISTINCT 事業番号 FROM " + TblComJigyoBangoMst + " WHERE JobId = ? ORDER BY 事業番号",
                         "事業番号", "FcAccComJigyoBangoMstSetCmb", items, message);
}

bool FcAccComRosenBangoMstSetCmb(const Job& job, std::vector<std::string>& items, Message* message) {
    return distinctItems(job,
                         "SELECT DISTINCT " + TblComRosenBangoMst + ".路線番号 FROM " + TblComRosenBangoMst +
                             " WHERE JobId = ? ORDER BY " + TblComRosenBangoMst + ".路線番号",
                         "路線番号", "FcAccComRosenBangoMstSetCmb", items, message);
}

bool FcHyousekiNoLook(const Job& job, const std::string& no, std::string& shown, Message* message) {
    try {
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath);
        dao::Recordset rs = db.OpenRecordset("SELECT * FROM " + TblHyousekiNo + " WHERE " + TblHyousekiNo + ".標石番号 = ?",
                                             dao::dbOpenDynaset, no);
        std::string result = no;
        if (!rs.IsEOF()) {
            const vb::Variant v = rs["標石番号Dum"].Value();
            if (!v.isNull()) result = vb::CStr(v);
        }
        rs.Close();
        db.Close();
        shown = result;
        return true;
    } catch (const std::exception& e) {
        return fail(e, "FcHyousekiNoLook", message);
    }
}

bool FcHyousekiNoSave(const Job& job, const std::string& project, Message* message) {
    try {
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath);
        const std::string p = text::trim(project);
        if (p.empty()) {
            db.Close();
            return true;
        }
        dao::Recordset rs = db.OpenRecordset("SELECT DISTINCT 標石番号,標石番号Dum FROM " + TblKansokuSeikaData +
                                                 " WHERE 事業番号 = ? AND JobId = ?",
                                             dao::dbOpenDynaset, p, job.jobId);
        while (!rs.IsEOF()) {
            const std::string no = trimmedOrEmpty(rs["標石番号"].Value());
            const std::string dum = trimmedOrEmpty(rs["標石番号Dum"].Value());
            if (!no.empty()) {
                db.Execute("DELETE FROM " + TblHyousekiNo + " WHERE 標石番号 = ? AND JobId = ?", no, job.jobId);
                db.Execute("INSERT INTO " + TblHyousekiNo + " VALUES(?,?,?)", job.jobId, no, dum);
            }
            rs.MoveNext();
        }
        rs.Close();
        db.Close();
        return true;
    } catch (const std::exception& e) {
        return fail(e, "FcHyousekiNoSave", message);
    }
}

}  // namespace fieldbook
