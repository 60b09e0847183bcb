#include "JobSelect.h"

#include "vb/Conversion.h"

namespace mainframe::core {

void markChosenJob(dao::Database& db, const ChosenJob& job, const std::string& appDir) {
    const vb::Variant grade(static_cast<std::int32_t>(vb::CLng(vb::Variant(job.grade))));
    dao::Transaction tx;  // rolled back on any failure before the commit

    dao::Recordset rs = db.OpenRecordset("SELECT JikkouFlg FROM JobData WHERE JikkouFlg = 1", dao::dbOpenDynaset);
    if (!rs.IsEOF()) db.Execute("UPDATE JobData SET JikkouFlg = 0 WHERE JikkouFlg = 1");
    rs.Close();

    rs = db.OpenRecordset("SELECT JobId FROM JobData WHERE JobId = ?", dao::dbOpenDynaset, vb::Variant(job.letter));
    if (rs.IsEOF()) {
        db.Execute("INSERT INTO JobData VALUES (?, ?, ?, ?, 1)", job.letter, job.name, job.kanji, grade);
    } else {
        db.Execute("UPDATE JobData SET 地区名 = ?, 地区名漢字 = ?, Tokyu = ?, JikkouFlg = 1 WHERE JobId = ?", job.name,
                   job.kanji, grade, job.letter);
    }
    rs.Close();

    const std::string exePath = appDir + "RAVOEXPORT.exe";
    rs = db.OpenRecordset("SELECT * FROM A_ExePath", dao::dbOpenDynaset);
    const bool empty = rs.IsEOF();
    rs.Close();
    if (empty)
        db.Execute("INSERT INTO A_ExePath VALUES(?, ?)", exePath, appDir);
    else
        db.Execute("UPDATE A_ExePath SET Exe_Path = ?, Exe_Dir = ?", exePath, appDir);
    tx.commit();
}

}  // namespace mainframe::core
