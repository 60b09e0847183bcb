// What each answer of the system's print service becomes: the print-system library's calls
// answered by a layer of the test's own, read by the library print system behind the real
// output service. A queue that accepts (also while paused, it holds the job) prints one job
// with the report's title and the suite's PDF; a refusing queue, an unknown or vanished queue,
// a missing default, a service without queues or without an answer, and a job the service
// did not take each stop with a message naming the printer, and nothing is handed over.

#include "sheet/Print.h"
#include "sheet/PrintCalls.h"
#include "support/CaseNames.h"
#include "vb/Error.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using sheet::PrintDestination;

// The library's answers as a case sets them; the jobs handed over are kept.
struct FakeCalls : sheet::PrintCalls {
    std::vector<PrintDestination> listed;
    int listStatus = sheet::kIppOk;
    std::map<std::string, PrintDestination> named;  // what cupsGetNamedDest finds
    bool vanishOnLookUp = false;                    // the queue is deleted while it is looked up
    int jobNumber = 17;                              // 0: the job is not taken
    int jobStatus = sheet::kIppOk;
    std::string jobText;
    struct Job {
        std::string printer, title;
        bool pdf;  // the file handed over is a PDF document
    };
    std::vector<Job> jobs;

    int status = sheet::kIppOk;
    std::string text;

    std::vector<PrintDestination> destinations() override {
        status = listStatus;
        text.clear();
        return listed;
    }
    std::optional<PrintDestination> namedDestination(const std::string& name) override {
        const auto it = named.find(name);
        if (vanishOnLookUp) {
            std::erase_if(listed, [&](const PrintDestination& d) { return d.name == name; });
            named.clear();
        }
        if (it == named.end() || vanishOnLookUp) {
            status = sheet::kIppNotFound;
            text = "The printer or class does not exist.";
            return std::nullopt;
        }
        status = sheet::kIppOk;
        text.clear();
        return it->second;
    }
    int printFile(const std::string& printer, const std::string& file, const std::string& title) override {
        QFile f(QString::fromStdString(file));
        const bool pdf = f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-";
        status = jobStatus;
        text = jobText;
        if (jobNumber > 0) jobs.push_back({printer, title, pdf});
        return jobNumber;
    }
    int lastError() override { return status; }
    std::string lastErrorText() override { return text; }
};

PrintDestination queue(const std::string& name, bool isDefault, std::map<std::string, std::string> options = {}) {
    return {name, "", isDefault, std::move(options)};
}

struct AnswerCase {
    std::string name;
    std::function<void(FakeCalls&)> answers;  // changes to an office with two accepting queues
    std::string device;                       // the printer asked for; empty: the default
    std::string message;                      // empty: printed
};

class PrintServiceAnswers : public ::testing::TestWithParam<AnswerCase> {
protected:
    FakeCalls calls;
    sheet::UsePrintCalls use{calls};
    sheet::LibraryPrintSystem system;
    sheet::QtOutputService service{system};

    void SetUp() override {
        const std::map<std::string, std::string> idle = {{"printer-is-accepting-jobs", "true"},
                                                         {"printer-state", "3"},
                                                         {"printer-state-reasons", "none"}};
        calls.listed = {queue("Office_Laser", true, idle), queue("Plotter", false, idle)};
        for (const PrintDestination& d : calls.listed) calls.named[d.name] = d;
        sheet::setOutputService(&service);
    }
    void TearDown() override { sheet::setOutputService(nullptr); }
};

TEST_P(PrintServiceAnswers, BecomeOneTitledJobOrAMessage) {
    const AnswerCase& c = GetParam();
    c.answers(calls);
    sheet::Application app;
    sheet::Worksheet& ws = app.addWorkbook().ActiveSheet();
    ws.setName("rptSeikahyou");
    ws.range("A1").setValue(vb::Variant("水準測量観測成果表"));
    const std::string title = "成果表(楕円補正) 事業番号 4151015 ジョブ A";
    try {
        service.print({&ws}, c.device, title);
        EXPECT_TRUE(c.message.empty()) << "reported as printed although it should fail with: " << c.message;
        ASSERT_EQ(calls.jobs.size(), 1u);
        EXPECT_EQ(calls.jobs[0].printer, c.device.empty() ? "Office_Laser" : c.device);
        EXPECT_EQ(calls.jobs[0].title, title);
        EXPECT_TRUE(calls.jobs[0].pdf);
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number, sheet::kAppError);
        EXPECT_EQ(e.Description, c.message);
        EXPECT_TRUE(calls.jobs.empty());
    }
}

void setState(FakeCalls& f, const std::string& name, const std::map<std::string, std::string>& state) {
    for (const auto& [k, v] : state) f.named[name].options[k] = v;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PrintServiceAnswers,
    ::testing::Values(
        AnswerCase{"accepting_default", [](FakeCalls&) {}, "", ""},
        AnswerCase{"accepting_chosen", [](FakeCalls&) {}, "Plotter", ""},
        // A destination that says nothing of its state is taken as accepting.
        AnswerCase{"accepting_without_state", [](FakeCalls& f) { f.named["Office_Laser"].options.clear(); }, "", ""},
        // Paused (stopped) but accepting: the queue holds the job until it is resumed.
        AnswerCase{"paused_holds_the_job",
                   [](FakeCalls& f) {
                       setState(f, "Office_Laser", {{"printer-state", "5"}, {"printer-state-reasons", "paused"}});
                   },
                   "", ""},
        AnswerCase{"refusing_with_message",
                   [](FakeCalls& f) {
                       setState(f, "Office_Laser", {{"printer-is-accepting-jobs", "false"},
                                                    {"printer-state-message", "Rejecting Jobs"},
                                                    {"printer-state-reasons", "paused"}});
                   },
                   "", "印刷できません。プリンター 'Office_Laser' は印刷ジョブを受け付けていません。(Rejecting Jobs)"},
        AnswerCase{"refusing_with_reasons",
                   [](FakeCalls& f) {
                       setState(f, "Plotter", {{"printer-is-accepting-jobs", "false"},
                                               {"printer-state", "5"},
                                               {"printer-state-reasons", "paused"}});
                   },
                   "Plotter", "印刷できません。プリンター 'Plotter' は印刷ジョブを受け付けていません。(paused)"},
        AnswerCase{"refusing_without_reason",
                   [](FakeCalls& f) { setState(f, "Office_Laser", {{"printer-is-accepting-jobs", "false"}}); }, "",
                   "印刷できません。プリンター 'Office_Laser' は印刷ジョブを受け付けていません。"},
        AnswerCase{"unknown_printer", [](FakeCalls&) {}, "Gone_Printer",
                   "印刷できません。プリンター 'Gone_Printer' が見つかりません。"},
        AnswerCase{"queue_vanishes_when_asked", [](FakeCalls& f) { f.vanishOnLookUp = true; }, "",
                   "印刷できません。プリンター 'Office_Laser' が見つかりません。"},
        AnswerCase{"no_default",
                   [](FakeCalls& f) {
                       for (PrintDestination& d : f.listed) d.isDefault = false;
                   },
                   "", "印刷できません。既定のプリンターが設定されていません。"},
        AnswerCase{"no_queues",
                   [](FakeCalls& f) {
                       f.listed.clear();
                       f.listStatus = sheet::kIppNotFound;
                   },
                   "", "印刷できません。プリンターがインストールされていません。"},
        AnswerCase{"no_service",
                   [](FakeCalls& f) {
                       f.listed.clear();
                       f.listStatus = sheet::kIppServiceUnavailable;
                   },
                   "", "印刷できません。印刷サービスに接続できません。印刷サービスが起動しているか確認してください。"},
        AnswerCase{"job_not_taken",
                   [](FakeCalls& f) {
                       f.jobNumber = 0;
                       f.jobStatus = sheet::kIppNotAcceptingJobs;
                       f.jobText = "client-error-not-accepting-jobs";
                   },
                   "", "印刷できません。プリンター 'Office_Laser' に送れませんでした。(client-error-not-accepting-jobs)"},
        AnswerCase{"job_not_taken_without_text",
                   [](FakeCalls& f) {
                       f.jobNumber = 0;
                       f.jobStatus = sheet::kIppBadRequest;
                   },
                   "", "印刷できません。プリンター 'Office_Laser' に送れませんでした。(IPP 1024)"}),
    testsupport::ByNameMember{});

// A page that cannot be written (a cell's value that its date format cannot show) stops the job
// with that failure's own error naming the sheet, cell, value and format, never as a printer
// that was not reached; nothing is handed over.
TEST(PrintServicePage, AFailureWhileThePageIsWrittenNamesTheCellNotThePrinter) {
    FakeCalls calls;
    sheet::UsePrintCalls use(calls);
    sheet::LibraryPrintSystem system;
    sheet::QtOutputService service(system);
    const std::map<std::string, std::string> idle = {{"printer-is-accepting-jobs", "true"}};
    calls.listed = {queue("Office_Laser", true, idle)};
    for (const PrintDestination& d : calls.listed) calls.named[d.name] = d;
    sheet::Application app;
    sheet::Worksheet& ws = app.addWorkbook().ActiveSheet();
    ws.setName("rptHendSeika");
    ws.range("A1").setValue(vb::Variant("水準測量観測成果表"));
    ws.range("C7").setNumberFormat("yyyy/mm/dd");
    ws.range("C7").setValue(vb::Variant(20240101.0));  // a date stored as yyyymmdd, read as a number
    try {
        service.print({&ws}, "", "成果表");
        ADD_FAILURE() << "reported as printed";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number, 6);
        EXPECT_EQ(e.Description, "シート 'rptHendSeika' のセル C7 の値 \"20240101\" を書式 \"yyyy/mm/dd\" で書けません。(" +
                                     vb::errorText(6) + ")");
        EXPECT_EQ(e.Description.find("プリンター"), std::string::npos);
    }
    EXPECT_TRUE(calls.jobs.empty());
}

// The queues listed once each, instances left out; the service counted as there while it answers.
TEST(PrintServiceList, QueuesOnceWhileTheServiceAnswers) {
    FakeCalls calls;
    sheet::UsePrintCalls use(calls);
    sheet::LibraryPrintSystem system;
    calls.listed = {queue("Office_Laser", false), {"Office_Laser", "duplex", true, {}}, queue("Plotter", false)};
    EXPECT_TRUE(system.available());
    EXPECT_EQ(system.printers(), (std::vector<std::string>{"Office_Laser", "Plotter"}));
    EXPECT_EQ(system.defaultPrinter(), "Office_Laser");
    calls.listed.clear();
    calls.listStatus = sheet::kIppNotFound;
    EXPECT_TRUE(system.available());
    calls.listStatus = sheet::kIppServiceUnavailable;
    EXPECT_FALSE(system.available());
    EXPECT_TRUE(sheet::QtOutputService(system).printers().empty());
}

}  // namespace
