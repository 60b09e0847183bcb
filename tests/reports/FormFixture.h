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
