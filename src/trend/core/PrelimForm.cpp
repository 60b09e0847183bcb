// Lists and start values of the trend program's menu and preliminary report form.
#include "trend/core/PrelimForm.h"

#include "trend/core/Prelim.h"
#include "vb/Conversion.h"

namespace trend {

namespace {

std::string trimBlanks(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The data-kind term: kind "0" also takes rows stored without a data kind.
std::string kindTerm(const std::string& kind, dao::Params& params) {
    params.push_back(vb::Variant(kind));
    return kind == "0" ? " (DataKubun = ? OR DataKubun IS NULL)" : " DataKubun = ?";
}

// The first column of every row; Null values are left out of the lists.
std::vector<std::string> column(dao::Database& db, const std::string& sql, const dao::Params& params,
                                bool trim = false) {
    std::vector<std::string> out;
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const vb::Variant v = rs.Fields(0).Value();
        if (v.isNull()) continue;
        out.push_back(trim ? trimBlanks(vb::CStr(v)) : vb::CStr(v));
    }
    rs.Close();
    return out;
}

}  // namespace

const std::array<std::string, 5>& prDataKinds() {
    static const std::array<std::string, 5> items = {"0:1往復 本作業、検測、取付", "1:2往復 基準水準点取付",
                                                     "2:1往復 電子基準点取付", "3: 片道 検測", "4:1往復 履歴ﾃﾞｰﾀ"};
    return items;
}

std::string prKindOf(const std::string& caption) {
    const std::string t = trimBlanks(caption);
    return t.empty() ? std::string() : t.substr(0, 1);
}

std::string readExeDir(dao::Database& db) {
    dao::Recordset rs = db.OpenRecordset("A_ExePath", dao::dbOpenDynaset);
    std::string dir;
    if (!rs.IsEOF()) {
        const vb::Variant v = rs["Exe_Dir"].Value();
        if (!v.isNull()) dir = vb::CStr(v);
    }
    rs.Close();
    return dir;
}

bool seikaDataExists(dao::Database& db, const std::string& jobId) {
    dao::Recordset rs = db.OpenRecordset(std::string("SELECT JobId FROM ") + TblKansokuSeikaData +
                                             " WHERE JobId = ? LIMIT 1",
                                         dao::dbOpenSnapshot, dao::Params{vb::Variant(jobId)});
    const bool any = !rs.IsEOF();
    rs.Close();
    return any;
}

std::vector<std::string> resultProjects(dao::Database& db, const std::string& jobId, const std::string& kind) {
    dao::Params p{vb::Variant(jobId)};
    const std::string sql = std::string("SELECT DISTINCT 事業番号 FROM ") + TblKansokuSeikaData +
                            " WHERE JobId = ? AND" + kindTerm(kind, p) + " ORDER BY 事業番号";
    return column(db, sql, p);
}

std::vector<std::string> resultRoutes(dao::Database& db, const std::string& jobId, const std::string& project,
                                      const std::string& kind) {
    dao::Params p{vb::Variant(jobId), vb::Variant(project)};
    const std::string sql = std::string("SELECT DISTINCT 路線番号 FROM ") + TblKansokuSeikaData +
                            " WHERE JobId = ? AND 事業番号 = ? AND" + kindTerm(kind, p) + " ORDER BY 路線番号";
    return column(db, sql, p);
}

std::vector<std::string> reportProjects(dao::Database& db, const std::string& kind) {
    dao::Params p;
    const std::string sql = std::string("SELECT DISTINCT 事業番号 FROM ") + TblKansokuData + " WHERE" +
                            kindTerm(kind, p) + " ORDER BY 事業番号";
    return column(db, sql, p);
}

std::vector<std::string> reportRoutes(dao::Database& db, const std::string& jobId, const std::string& project,
                                      const std::string& kind) {
    dao::Params p{vb::Variant(jobId), vb::Variant(project)};
    const std::string sql = std::string("SELECT DISTINCT 路線番号 FROM ") + TblKansokuData +
                            " WHERE JobId = ? AND 事業番号 = ? AND" + kindTerm(kind, p) + " ORDER BY 路線番号";
    return column(db, sql, p);
}

std::vector<std::string> reportNumbers(dao::Database& db, const std::string& project, const std::string& route,
                                       const std::string& kind) {
    dao::Params p{vb::Variant(project), vb::Variant(padRoute(route))};
    const std::string sql = std::string("SELECT DISTINCT 速報No FROM ") + TblKansokuData +
                            " WHERE 事業番号 = ? AND 路線番号 = ? AND" + kindTerm(kind, p);
    // A Null report number lists as the empty text.
    std::vector<std::string> out;
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, p);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const vb::Variant v = rs.Fields(0).Value();
        out.push_back(v.isNull() ? std::string() : trimBlanks(vb::CStr(v)));
    }
    rs.Close();
    return out;
}

std::vector<PrBenchmark> routeBenchmarks(dao::Database& db, const std::string& jobId, const std::string& project,
                                         const std::string& route, const std::string& kind) {
    const std::string padded = padRoute(route);
    dao::Params p{vb::Variant(jobId), vb::Variant(project)};
    std::string sql = std::string("SELECT DISTINCT SaveOrder, 標石番号 FROM ") + TblKansokuSeikaData +
                      " WHERE JobId = ? AND 事業番号 = ?";
    if (kind == "1") {
        sql += " AND substr(路線番号,3,4) = ?";
        p.push_back(vb::Variant(padded.substr(2, 4)));
    } else {
        sql += " AND 路線番号 = ?";
        p.push_back(vb::Variant(padded));
    }
    sql += " AND" + kindTerm(kind, p) + " ORDER BY SaveOrder";
    std::vector<PrBenchmark> out;
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, p);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const vb::Variant order = rs.Fields(0).Value();
        const vb::Variant bench = rs.Fields(1).Value();
        out.push_back({order.isNull() ? 0L : vb::CLng(order), bench.isNull() ? std::string() : vb::CStr(bench)});
    }
    rs.Close();
    return out;
}

}  // namespace trend
