// The current job and its grade: ReadCurrentJob and FcGetJigyoToukyu.

#include "shared/CommonCore.h"

#include "schema/Rows.h"

#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/FileSystem.h"
#include "vb/Strings.h"
#include "vb/TextFile.h"
#include "vb/Utf8Path.h"

#include <filesystem>
#include <system_error>

namespace Common {

bool ReadCurrentJob() {
    try {
        AppDir = ProgramFolder() + "/";
        const std::string jobSel = AppDir + "JobSel.txt";
        // The file under its own name is looked for first; only without it is the folder
        // listed for the name written in other letters' cases, as Dir finds it.
        std::error_code ec;
        if (std::filesystem::is_regular_file(vb::utf8Path(jobSel), ec) || !vb::Dir(jobSel).empty()) {
            vb::TextFile file;
            file.openInput(jobSel);
            const std::string line = file.lineInput();
            file.close();
            CurJobId = vb::Left(line, 1);
            // Only the last character holds the grade digit; a line that does not end in
            // a digit is an error (13).
            CurTokyu = vb::CInt(vb::Int(vb::CDbl(vb::Variant(vb::Right(line, 1)))));
            return true;
        }

        bool result = true;
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(DbPath);
        using JD = schema::JobDataRow;
        static const schema::Columns<JD> job{JD::JobId, JD::Tokyu};
        dao::Recordset rs = db.OpenRecordset(
            job.selectFrom() + " WHERE " + schema::nameOf<JD>(JD::JikkouFlg) + " = 1", dao::dbOpenDynaset);
        if (!rs.IsEOF()) {
            JD row;
            job.read(rs, row);
            CurJobId = vb::CStr(row[JD::JobId]);
            CurTokyu = vb::CInt(row[JD::Tokyu]);
        } else {
            result = false;
        }
        rs.Close();
        db.Close();
        return result;
    } catch (const vb::Error& e) {
        ShowMessage(e.Description);
        return false;
    } catch (const std::exception& e) {
        ShowMessage(e.what());
        return false;
    }
}

void FcGetJigyoToukyu(const std::string& jigyoNo) {
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(DbPath);
    // No order is asked for: with no project number the first row delivered counts.
    using JB = schema::ComJigyoBangoMstRow;
    const std::string gradeOf = schema::Columns<JB>{JB::等級名}.selectFrom();
    dao::Recordset project = jigyoNo.empty() ? db.OpenRecordset(gradeOf, dao::dbOpenDynaset)
                                             : db.OpenRecordset(gradeOf + schema::whereEq<JB>({JB::事業番号}),
                                                                dao::dbOpenDynaset, vb::Variant(jigyoNo));
    if (!project.IsEOF()) {
        const vb::Variant grade = project[schema::columnName<JB>(JB::等級名)].Value();
        const std::string name = grade.isNull() ? std::string() : vb::CStr(grade);
        if (name == "一等" || name == "1級") {
            CurTokyu = 1;
            UseTemperature = true;
        } else if (name == "二等" || name == "2級") {
            CurTokyu = 2;
            // Temperatures are in use when one of the project's first five sections
            // carries one.
            dao::Recordset rows =
                jigyoNo.empty()
                    ? db.OpenRecordset("SELECT * FROM EditData", dao::dbOpenDynaset)
                    : db.OpenRecordset("SELECT * FROM EditData WHERE 事業番号 = ?", dao::dbOpenDynaset,
                                       vb::Variant(jigyoNo));
            bool found = false;
            for (int i = 0; i < 5 && !rows.IsEOF() && !found; ++i) {
                found = !TrimOrEmpty(rows["前温度"].Value()).empty() || !TrimOrEmpty(rows["後温度"].Value()).empty();
                rows.MoveNext();
            }
            UseTemperature = found;
            rows.Close();
        } else if (name == "3級") {
            CurTokyu = 3;
            UseTemperature = false;
        } else if (name == "4級") {
            CurTokyu = 4;
            UseTemperature = false;
        }
    }
    project.Close();
    db.Close();
}

}  // namespace Common
