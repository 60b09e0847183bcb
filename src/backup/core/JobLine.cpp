/*
 * Builds a job's line for the job list from the job's own database, and splits the bytes of such a
 * list into lines.
 */
#include "backup/core/JobLine.h"

#include "dao/Dao.h"
#include "schema/Rows.h"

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
        using JB = schema::ComJigyoBangoMstRow;
        static const schema::Columns<JB> job{JB::JobId, JB::地区名, JB::地区名漢字, JB::等級名};
        dao::Recordset rs = db.OpenRecordset(job.selectFrom(), dao::dbOpenDynaset);
        // Only the first row is used, and the statement's order is whatever selectFrom() gives.
        if (!rs.IsEOF()) {
            JB row;
            job.read(rs, row);
            const auto field = [&](JB::Col c) {
                const vb::Variant& v = row[c];
                return v.isNull() ? std::string() : jobListField(v.toString());
            };
            const std::string grade = field(JB::等級名);
            line = field(JB::JobId) + "," + field(JB::地区名) + "," + field(JB::地区名漢字) + "," +
                   ((grade == "一等" || grade == "1級") ? "1" : "2");
        }
        rs.Close();
    } catch (...) {
        // The database is closed on the failure path too, before the error goes on to the caller.
        db.Close();
        throw;
    }
    db.Close();
    // A row of Null fields gives ",,,2", which is not empty and is returned.
    if (line.empty() || line[0] == ' ' || line[0] == '\t') return "";
    return line;
}

// An empty line between two ends is kept as "", but an end at the very end adds no further line:
// "a", CR LF, CR LF, "b", LF gives "a", "" and "b".
std::vector<std::string> rawLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(pos, end - pos));
        pos = end;
        if (pos < bytes.size()) pos += (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ? 2 : 1;
    }
    return lines;
}

}  // namespace backup
