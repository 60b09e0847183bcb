#pragma once
// A program folder with job A for the window tests of RAVOSHEET and RAVOQUAL: the job
// marked current, A_ExePath naming the folder, three project numbers with their names and
// edited sections with dates, on the job program fixture (scripted prompter, the end of the
// program counted instead of carried out).

#include "shared/Common.h"
#include "support/JobProgram.h"
#include "vb/Conversion.h"
#include "vb/Strings.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sheets_test {

class JobFolder : public ravo::test::JobProgramTest {
protected:
    void SetUp() override {
        startOnJobA("A,1");
        pf.insertRows(db, "A_ExePath", {"Exe_Path", "Exe_Dir"}, {{pf.dir(), pf.dir()}});
        pf.insertRows(db, "ComJigyoBangoMst", {"JobId", "事業番号", "地区名漢字", "等級名"},
                      {{"A", "1 415101", "東地区", "一等"},
                       {"A", "1 503202", "西地区", "二等"},
                       {"A", "1 400377", vb::Null, "一等"},
                       {"B", "1 415101", "他の地区", "一等"}});
        pf.insertRows(db, "EditData", {"JobId", "事業番号", "観測日"},
                      {{"A", "1 415101", "2003/11/02"},
                       {"A", "1 415101", "2003/12/12"},
                       {"A", "1 503202", "2021/05/06"},
                       {"A", "1 400377", "2003/1/2"}});
    }
    void TearDown() override { Common::resetForTests(); }

    // The values of the rows of a table for job A, one text per column ("<Null>" for Null).
    std::vector<std::vector<std::string>> rows(const std::string& table) const {
        dao::Workspace ws;
        dao::Database d = ws.OpenDatabase(db);
        dao::Recordset rs = d.OpenRecordset("SELECT * FROM " + table + " WHERE JobId = 'A' ORDER BY 事業番号",
                                            dao::dbOpenSnapshot);
        std::vector<std::vector<std::string>> out;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            std::vector<std::string> r;
            for (int i = 0; i < rs.Fields().Count(); ++i) {
                const vb::Variant v = rs.Fields(i).Value();
                r.push_back(v.isNull() ? "<Null>" : vb::CStr(v));
            }
            out.push_back(r);
        }
        rs.Close();
        d.Close();
        return out;
    }
    void execute(const std::string& sql) const {
        dao::Workspace ws;
        dao::Database d = ws.OpenDatabase(db);
        d.Execute(sql);
        d.Close();
    }
    bool exists(const std::string& relative) const { return QFile::exists(QString::fromStdString(pf.path(relative))); }
};

}  // namespace sheets_test
