// Printing on the system's printers against a fake print service: a missing printer, an
// unknown queue, a queue that refuses jobs and a job the service does not take are each told
// with a message naming the printer; a job that goes through carries the report's title and
// all its pages as one job.

#include "sheet/Print.h"
#include "support/CaseNames.h"
#include "vb/Error.h"

#include <gtest/gtest.h>

namespace {

using vb::Variant;

// A print service whose answers a case chooses, recording what it was handed.
struct FakePrintSystem : sheet::PrintSystem {
    bool up = true;
    std::vector<std::string> queues;
    // Empty means that no default printer is set, even while queues holds names.
    std::string byDefault;
    // The presence of a key makes a queue refuse; its reason may be empty. The Plotter case maps
    // to "" and expects the message without a bracketed reason, while "Rejecting Jobs" is expected
    // in brackets at the end.
    std::map<std::string, std::string> refusing;  // queue -> reason
    // Empty lets submit take the job; any other text is handed back as the service's refusal.
    std::string submitError;
    struct Job {
        std::string printer, title;
        size_t pages;
    };
    std::vector<Job> jobs;

    bool available() override { return up; }
    std::vector<std::string> printers() override { return queues; }
    std::string defaultPrinter() override { return byDefault; }
    // Writes why only on refusal and answers true for a name it has never heard of, so an unknown
    // queue has to be noticed from printers(), not from here.
    bool acceptsJobs(const std::string& printer, std::string& why) override {
        auto it = refusing.find(printer);
        if (it == refusing.end()) return true;
        why = it->second;
        return false;
    }
    // An empty return means success. A refused job returns before the push, so jobs holds taken
    // jobs only and an empty list shows that nothing got through.
    std::string submit(const std::string& printer, const std::vector<sheet::Page>& pages,
                       const std::string& title) override {
        if (!submitError.empty()) return submitError;
        jobs.push_back({printer, title, pages.size()});
        return {};
    }
};

struct PrintCase {
    std::string name;
    // Runs after the test has set two queues and the default, so a case states only how it differs
    // from that office.
    std::function<void(FakePrintSystem&)> setUp;
    std::string activePrinter;  // device name; empty: the default printer
    std::string message;        // empty: printed
};

class SystemPrinting : public ::testing::TestWithParam<PrintCase> {
protected:
    // Must stay declared above service, which is constructed from it; members are built in
    // declaration order.
    FakePrintSystem system;
    sheet::QtOutputService service{system};
    void SetUp() override { sheet::setOutputService(&service); }
    // The registered pointer refers to a member of this fixture, so it is cleared before the
    // fixture is destroyed.
    void TearDown() override { sheet::setOutputService(nullptr); }
};

TEST_P(SystemPrinting, TellsWhyNothingWasPrintedOrPrintsOneTitledJob) {
    const PrintCase& c = GetParam();
    system.queues = {"Office_Laser", "Plotter"};
    system.byDefault = "Office_Laser";
    c.setUp(system);
    sheet::Application app;
    sheet::Worksheet& ws = app.addWorkbook().ActiveSheet();
    ws.setName("精度管理");
    ws.range("A1").setValue(Variant("水準測量精度管理表"));
    // The far cell stretches the printed area over several pages, which lets the test tell one job
    // of four pages from four jobs.
    ws.range("A200").setValue(Variant("以上"));  // four pages
    if (!c.activePrinter.empty()) {
        bool installed = false;
        // Only a listed device becomes the active printer, in the form "Plotter on Plotter". For
        // "Gone_Printer" the loop finds nothing and setActivePrinter is skipped.
        for (const auto& p : sheet::installedPrinters()) installed = installed || p.first == c.activePrinter;
        if (installed) app.setActivePrinter(c.activePrinter + " on " + c.activePrinter);
    }
    try {
        // A printer named by the form but not found goes straight to the service.
        if (!c.activePrinter.empty() && app.ActivePrinter().empty())
            service.print({&ws}, c.activePrinter, "精度管理表 事業番号 14151015 ジョブ A");
        else
            app.PrintOut("精度管理表 事業番号 14151015 ジョブ A");
        EXPECT_TRUE(c.message.empty()) << "printed although it should fail with: " << c.message;
        // ASSERT leaves the test body here when the count is wrong, so jobs[0] below is not read
        // from an empty list.
        ASSERT_EQ(system.jobs.size(), 1u);
        EXPECT_EQ(system.jobs[0].title, "精度管理表 事業番号 14151015 ジョブ A");
        EXPECT_EQ(system.jobs[0].pages, 4u);
        EXPECT_EQ(system.jobs[0].printer, c.activePrinter.empty() ? "Office_Laser" : c.activePrinter);
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number, sheet::kAppError);
        // Also catches an unexpected error in a case meant to print: its description is then
        // compared with an empty message.
        EXPECT_EQ(e.Description, c.message);
        EXPECT_TRUE(system.jobs.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemPrinting,
    ::testing::Values(
        PrintCase{"default_printer", [](FakePrintSystem&) {}, "", ""},
        PrintCase{"chosen_printer", [](FakePrintSystem&) {}, "Plotter", ""},
        PrintCase{"no_print_service", [](FakePrintSystem& s) { s.up = false; }, "",
                  "印刷できません。印刷サービスに接続できません。印刷サービスが起動しているか確認してください。"},
        PrintCase{"no_printer_installed", [](FakePrintSystem& s) { s.queues.clear(), s.byDefault.clear(); }, "",
                  "印刷できません。プリンターがインストールされていません。"},
        PrintCase{"no_default_printer", [](FakePrintSystem& s) { s.byDefault.clear(); }, "",
                  "印刷できません。既定のプリンターが設定されていません。"},
        PrintCase{"unknown_printer", [](FakePrintSystem&) {}, "Gone_Printer",
                  "印刷できません。プリンター 'Gone_Printer' が見つかりません。"},
        PrintCase{"queue_rejects_jobs",
                  [](FakePrintSystem& s) { s.refusing["Office_Laser"] = "Rejecting Jobs"; }, "",
                  "印刷できません。プリンター 'Office_Laser' は印刷ジョブを受け付けていません。(Rejecting Jobs)"},
        PrintCase{"queue_rejects_without_reason", [](FakePrintSystem& s) { s.refusing["Plotter"] = ""; }, "Plotter",
                  "印刷できません。プリンター 'Plotter' は印刷ジョブを受け付けていません。"},
        PrintCase{"job_not_taken", [](FakePrintSystem& s) { s.submitError = "client-error-not-possible"; }, "",
                  "印刷できません。プリンター 'Office_Laser' に送れませんでした。(client-error-not-possible)"}),
    testsupport::ByNameMember{});

TEST(SystemPrinters, AreListedOnlyWhileTheServiceAnswers) {
    FakePrintSystem system;
    system.queues = {"Office_Laser"};
    sheet::QtOutputService service(system);
    EXPECT_EQ(service.printers().size(), 1u);
    // The queue stays in the fake's list, so the empty answer below must come from available(),
    // asked anew on the same service object.
    system.up = false;
    EXPECT_TRUE(service.printers().empty());
}

}  // namespace
