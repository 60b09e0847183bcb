#include "backup/core/JobLine.h"

#include "dao/Dao.h"

namespace backup {

std::string jobListField(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ',') out += "，";
        else if (c != '\r' && c != '\n') out += c;
    }
    return out;
}

std::string fnc_GetJobDataLine(const std::string& dbPath) {
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(dbPath);
    std::string line;
    try {
        dao::Recordset rs = db.OpenRecordset("SELECT * FROM ComJigyoBangoMst", dao::dbOpenDynaset);
        if (!rs.IsEOF()) {
            const auto field = [&](const char* name) {
                const vb::Variant v = rs.Fields(name).Value();
                return v.isNull() ? std::string() : jobListField(v.toString());
            };
            const std::string grade = field("等級名");
            line = field("JobId") + "," + field("地区名") + "," + field("地区名漢字") + "," +
                   ((grade == "一等" || grade == "1級") ? "1" : "2");
        }
        rs.Close();
    } catch (...) {
        db.Close();
        throw;
    }
    db.Close();
    if (line.empty() || line[0] == ' ' || line[0] == '\t') return "";
    return line;
}

}  // namespace backup
