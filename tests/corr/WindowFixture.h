#pragma once
// The correction program's windows offscreen: the job program fixture on job A with the
// program's start-up paths, and readers of the database and of the controls. Each test
// adds its own result records.

#include "Fixture.h"
#include "corr/Forms.h"
#include "shared/Common.h"
#include "support/JobProgram.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corr_test {

class ProgramWindows : public ravo::test::JobProgramTest {
protected:
    void SetUp() override {
        startOnJobA("A,1");
        pf.insertRows(db, "A_ExePath", {"Exe_Path", "Exe_Dir"}, {{pf.dir() + "RAVOEXPORT.exe", pf.dir()}});
    }
    void resetProgram() override { ravocorr::resetForTests(); }
    // One result record of project R1 on job A (data kind 0), dated and with the previous survey's mean.
    struct Result {
        std::string route;
        int order;
        vb::Variant bm, dist, height, mean, date, previousDate, previousMean;
        std::string mark;
    };
    void results(const std::vector<Result>& recs) {
        std::vector<std::vector<vb::Variant>> rows;
        for (const Result& r : recs)
            rows.push_back({"A", "R1", corr::core::route8(r.route), r.order, "0", r.bm, r.dist, r.height, r.mean, r.date,
                            r.previousDate, r.previousMean, r.mark});
        pf.insertRows(db, "KansokuSeikaData",
                      {"JobId", "事業番号", "路線番号", "SaveOrder", "DataKubun", "標石番号", "距離", "標高", "中数",
                       "観測年月日", "前回観測日", "前回中数", "RosenEndDataFlg"},
                      rows);
    }
    void TearDown() override {
        ravocorr::forms::resetAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ravocorr::resetForTests();
        Common::resetForTests();
    }
    // Every row of a query on its own connection, each value's text ("<Null>" for Null).
    Rows rows(const std::string& sql) const {
        dao::Workspace ws;
        dao::Database d = ws.OpenDatabase(db);
        Rows out = recordRows(d, sql);
        d.Close();
        return out;
    }
    std::vector<std::string> messages() const { return messageTexts(); }
    // Shows the menu unless it is already shown.
    static void openMenu() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!ravocorr::forms::SeikMenu.exists() || !ravocorr::forms::SeikMenu->isVisible())
            ravocorr::forms::SeikMenu->Show();
    }
    // Chooses the first project and then the route in a pair of choosers.
    static void chooseRoute(ui::ComboBox& projects, ui::ComboBox& routes, const std::string& route) {
        ASSERT_GT(projects.ListCount(), 0);
        projects.setListIndex(-1);
        projects.setListIndex(0);
        for (int i = 0; i < routes.ListCount(); ++i)
            if (corr::core::route8(routes.List(i)) == corr::core::route8(route)) {
                routes.setListIndex(i);
                return;
            }
        FAIL() << "route not listed: " << route;
    }
    // One column of a grid control's rows 1 …
    static std::vector<std::string> column(ui::FlexGrid& g, int c) {
        std::vector<std::string> out;
        for (int r = 1; r < g.Rows(); ++r) out.push_back(g.TextMatrix(r, c));
        return out;
    }
    static std::vector<std::string> items(const ui::ListBox& l) {
        std::vector<std::string> out;
        for (int i = 0; i < l.ListCount(); ++i) out.push_back(l.List(i));
        return out;
    }
};

}  // namespace corr_test
