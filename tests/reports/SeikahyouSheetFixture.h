#pragma once
// The results tables' sheets without a window: the fixture job with the sheet templates in the
// program folder, the PDF file question answered with the test's file, and the PDF read back as
// pages of lines.

#include "SeikahyouFixture.h"
#include "SheetFixture.h"
#include "reports/core/SeikahyouSheet.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace seikahyou_test {

using K = rc::SeikahyouKind;

class SeikahyouSheet : public FixtureJob {
protected:
    std::vector<std::string> asked;  // the PDF file names asked for
    rc::Spreadsheet spreadsheet;     // the test's own spreadsheet application

    void SetUp() override {
        FixtureJob::SetUp();
        for (const char* t : {"rptSeikahyou.json", "rptSeikaHendhyou.json", "rptSeikahyouYoko.json",
                              "rptSeikaHendhyouYoko.json", "rptSeikaSeihyou.json", "rptSeikaTanrosen.json"})
            reports_test::installTemplate(pf, t);
        sheet::setPdfFileQuestion([this](const std::string& s) {
            asked.push_back(s);
            return std::optional<std::string>(pdfFile);
        });
    }
    void TearDown() override {
        sheet::setPdfFileQuestion(nullptr);
        FixtureJob::TearDown();
    }
    std::string pdfFile;

    // An output that stopped: its status and message, no PDF file asked for or written, the
    // application released.
    void expectStopped(const rc::OutputResult& r, rc::OutputResult::Status status, const std::string& messagePart) {
        EXPECT_EQ(r.status, status);
        EXPECT_NE(r.message.find(messagePart), std::string::npos) << r.message;
        EXPECT_TRUE(asked.empty());
        EXPECT_FALSE(QFile::exists(QString::fromStdString(pdfFile)));
        EXPECT_FALSE(spreadsheet.isOpen());
    }

    // Printed numbers of the fixture's benchmarks; BM4 is listed twice, BM5 not at all.
    void addPrintedNumbers() {
        insert("HyousekiNo", {{{"標石番号", "BM1"}, {"標石番号Dum", "1-001"}},
                              {{"標石番号", "BM2"}, {"標石番号Dum", "1-002"}},
                              {{"標石番号", "BM3"}, {"標石番号Dum", "1-003"}},
                              {{"標石番号", "BM4"}, {"標石番号Dum", "1-004"}},
                              {{"標石番号", "BM4"}, {"標石番号Dum", "1-004"}}},
               {{"JobId", "A"}});
    }

    rc::SeikahyouOutputRequest output(int mode) {
        rc::SeikahyouOutputRequest out;
        out.mode = mode;
        if (mode == rc::ModePdf) out.printerText = rc::choosePdfPrinter();
        out.programFolder = pf.dir();
        out.jobFolder = pf.dir() + "A/";
        return out;
    }
    // The chain of the PDF button; the pages of the PDF, each as its lines with runs of blanks
    // made one blank, empty lines left out.
    std::vector<std::vector<std::string>> printPdf(const rc::SeikahyouRequest& rq, const std::string& name) {
        pdfFile = pf.path(name + ".pdf");
        const rc::OutputResult r = rc::outputSeikahyou(spreadsheet, db, rq, output(rc::ModePdf));
        EXPECT_TRUE(r.ok()) << r.message;
        EXPECT_FALSE(spreadsheet.isOpen());
        return pdfPages();
    }
    // The pages of the test's PDF file, each as its lines with runs of blanks made one blank,
    // empty lines left out.
    std::vector<std::vector<std::string>> pdfPages() const { return reports_test::pdfPages(pdfFile); }
};

// One results table as the menu offers it (rows 3 to 6): its kind and layout.
struct ResultsCase {
    std::string name;
    rc::SeikahyouKind kind;
    bool portrait;
};

// Every results table the menu prints: the four landscape kinds and the two portrait ones.
inline const std::vector<ResultsCase>& resultsTables() {
    static const std::vector<ResultsCase> cases = {{"landscape_orthometric", K::Seihyou, false},
                                                   {"landscape_ellipse", K::Daen, false},
                                                   {"landscape_variation", K::Hend, false},
                                                   {"landscape_single_route", K::Tanrosen, false},
                                                   {"portrait_ellipse", K::Daen, true},
                                                   {"portrait_variation", K::Hend, true}};
    return cases;
}

// Prints the pages of an output to stdout (RAVO_DUMP_PAGES set), for writing the
// expected pages.
inline void dump(const std::vector<std::vector<std::string>>& pages) {
    if (!qEnvironmentVariableIsSet("RAVO_DUMP_PAGES")) return;
    for (const auto& p : pages) {
        std::printf("---- page\n");
        for (const auto& l : p) std::printf("%s\n", l.c_str());
    }
}

}  // namespace seikahyou_test
