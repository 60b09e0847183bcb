/*
 * Moves the in-use mark to one job row and records the program folder, all inside one transaction
 * on a database the caller has opened. For the job row and for A_ExePath alike, a recordset first
 * shows whether a row exists, and that picks insert or update.
 */
#include "JobSelect.h"

#include "schema/Rows.h"

#include "vb/Conversion.h"

namespace mainframe::core {

void markChosenJob(dao::Database& db, const ChosenJob& job, const std::string& appDir) {
    using JD = schema::JobDataRow;
    using AE = schema::A_ExePathRow;
    const std::string running = schema::nameOf<JD>(JD::JikkouFlg);
    // Converted before the transaction begins, so a grade that CLng refuses raises with no
    // statement run.
    const vb::Variant grade(static_cast<std::int32_t>(vb::CLng(vb::Variant(job.grade))));
    const vb::Variant chosen(static_cast<std::int32_t>(1));
    dao::Transaction tx;  // rolled back on any failure before the commit

    dao::Recordset rs = db.OpenRecordset(schema::Columns<JD>{JD::JikkouFlg}.selectFrom() + " WHERE " + running + " = 1",
                                         dao::dbOpenDynaset);
    // Takes the mark from the chosen job's row too; the insert or update below sets it again.
    if (!rs.IsEOF())
        db.Execute("UPDATE " + std::string(JD::table) + " SET " + running + " = 0 WHERE " + running + " = 1");
    rs.Close();

    rs = db.OpenRecordset(schema::Columns<JD>{JD::JobId}.selectFrom() + " WHERE JobId = ?", dao::dbOpenDynaset,
                          vb::Variant(job.letter));
    if (rs.IsEOF()) {
        db.Execute(schema::Columns<JD>().insertInto(),
                   {vb::Variant(job.letter), vb::Variant(job.name), vb::Variant(job.kanji), grade, chosen});
    } else {
        // Values bind by position: the four columns in the order named, then the JobId of the
        // WHERE.
        db.Execute(schema::Columns<JD>{JD::地区名, JD::地区名漢字, JD::Tokyu, JD::JikkouFlg}.updateSet() + " WHERE JobId = ?",
                   {vb::Variant(job.name), vb::Variant(job.kanji), grade, chosen, vb::Variant(job.letter)});
    }
    rs.Close();

    const std::string exePath = appDir + "RAVOEXPORT.exe";
    const schema::Columns<AE> paths;
    rs = db.OpenRecordset(paths.selectFrom(), dao::dbOpenDynaset);
    const bool empty = rs.IsEOF();
    rs.Close();
    if (empty)
        db.Execute(paths.insertInto(), {vb::Variant(exePath), vb::Variant(appDir)});
    else
        db.Execute(paths.updateSet(), {vb::Variant(exePath), vb::Variant(appDir)});
    tx.commit();
}

}  // namespace mainframe::core
