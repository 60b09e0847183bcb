#pragma once
// The report program offscreen: the job program fixture (a program folder with a job, the
// command line naming its database, the prompter that answers the forms' questions) and the
// output service that counts previews and keeps the printed documents.

#include "Support.h"
#include "reports/Reports.h"
#include "shared/Common.h"
#include "sheet/Print.h"
#include "support/JobProgram.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace reports_test {

class ReportFormsFixture : public ravo::test::JobProgramTest {
protected:
    RecordingOutput service;

    // Everything before the menu's load: the program state reset, job `job` added (the current
    // one when `jobSel` names it; empty: no current job), the command line naming its database,
    // the A_ExePath rows when any, the templates copied and the outputs going to the service.
    void prepareProgram(char job, const std::string& jobSel, const std::vector<std::vector<vb::Variant>>& exePath,
                        std::initializer_list<const char*> templates) {
        ui::setAppTitle("RAVOPRINT");
        startOnJob(job, jobSel);
        if (!exePath.empty()) pf.insertRows(db, "A_ExePath", {"Exe_Path", "Exe_Dir"}, exePath);
        for (const char* name : templates) installTemplate(pf, name);
        sheet::installQtOutput();  // the PDF printer asks through the prompter
        sheet::setOutputService(&service);
    }
    // Job C with the variation book's templates: book 01 of 33 observed points and one
    // corrected-results row of book 7.
    void prepareVariationBooks() {
        prepareProgram('C', "C,1", {},
                       {"rptHendKnsb.json", "rptSeikHendKnsb.json", "変動図（観測）.json", "観測変動図.json"});
        for (int k = 1; k <= 33; ++k) {
            const std::string n = std::to_string(k);
            pf.insertRows(db, "HendokansokuboData",
                          {"JobId", "SaveOrder", "事業番号", "路線番号", "変動観測簿No", "都道府県", "郡市町", "水準点番号",
                           "今回観測成果", "前回観測成果", "今回中数", "前回中数", "変動量", "今回観測日付", "前回観測日付"},
                          {{"C", k, "1 4151015", "R-000001", "01", "県", "町" + n, "BM" + n, n + ".1000", n + ".1010",
                            "0.1", "0.1", "-1.0", "2024/05/01", "2019/05/01"}});
        }
        pf.insertRows(db, "KansokuSeikaDataHKSNB",
                      {"JobId", "SaveOrder", "変動観測簿No", "補正値フラグ", "水準点番号", "今回観測成果", "変動量"},
                      {{"C", 1, "7", "1", "BM1", "1.0", "0.0"}});
    }
    void resetProgram() override { reports::resetForTests(); }
    void TearDown() override {
        reports::resetForTests();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sheet::setOutputService(nullptr);
        sheet::setPdfFileQuestion(nullptr);
        Common::resetForTests();
    }
    reports::frmRAVOPRINT& menu() { return *reports::forms::frmRAVOPRINT; }
    // The program's spreadsheet application, which the menu holds.
    reports::core::Spreadsheet& spreadsheet() { return menu().spreadsheet; }
    // Clicks a menu row's button, the forms unloaded before gone first, and gives the form it shows.
    template <class F>
    F& openFrom(ui::CommandButton& menuButton, ui::FormRef<F>& form) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        menuButton.click();
        return *form;
    }
    static std::vector<std::string> items(const ui::ComboBox& c) {
        std::vector<std::string> out;
        for (int i = 0; i < c.ListCount(); ++i) out.push_back(c.List(i));
        return out;
    }
};

}  // namespace reports_test
