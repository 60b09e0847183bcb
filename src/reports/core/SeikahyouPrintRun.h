#pragma once
// What the four results-table (成果表) print forms do apart from their windows: the project
// and route lists, the input check, and the chain of an output button (work tables, then for
// a printed portrait sheet the page-break rebuild, then the output driver). A step that fails
// stops the chain: its message is given back and nothing is printed.

#include "dao/Dao.h"
#include "reports/core/ReportOutput.h"
#include "reports/core/Seikahyou.h"
#include "reports/core/SeikahyouSheet.h"

#include <functional>
#include <string>
#include <vector>

namespace reports::core {

// Whether the kind's form offers the portrait sheet of one route (ellipse and variation).
bool seikahyouHasPortrait(SeikahyouKind kind);

// The distinct project numbers of the job's observed results, in the order the database gives
// them (no sort).
std::vector<std::string> seikahyouProjectNumbers(dao::Database& db, const std::string& jobId);

// The distinct routes of a project: the ellipse form asks with the first nine characters of the
// project text, the variation form with the whole text.
std::vector<std::string> seikahyouRouteNumbers(dao::Database& db, const std::string& jobId, SeikahyouKind kind,
                                               const std::string& projectText);

// What the form's controls hold when an output button is pressed.
struct SeikahyouFormInput {
    SeikahyouKind kind = SeikahyouKind::Daen;
    std::string projectText;  // the project combo's text
    std::string routeText;    // the route combo's text (ellipse and variation)
    bool portrait = false;    // the portrait check box (ellipse and variation)
};

// The input check: empty text when the chain may run, otherwise the message to show. The
// project must be given; the route only for a portrait sheet of a kind that has one. Texts
// are taken as they are (a text of blanks passes).
std::string seikahyouInputMessage(const SeikahyouFormInput& input);

// The build request of an input for the current job; a kind without a portrait sheet always
// gets the landscape sheet of the whole project.
SeikahyouRequest seikahyouRequestOf(const SeikahyouFormInput& input, const std::string& jobId, int tokyu);

// The steps of the chain, replaceable by tests.
struct SeikahyouChainSteps {
    std::function<SeikahyouResult(dao::Database&, const SeikahyouRequest&)> build = buildSeikahyouWork;
    std::function<void(dao::Database&, const SeikahyouRequest&)> rebuild = rebuildPortraitPages;
    std::function<OutputResult(Spreadsheet&, dao::Database&, const SeikahyouRequest&, const SeikahyouOutputRequest&)>
        print = PrintSeikahyou;
};

// One press of an output button.
struct SeikahyouRun {
    SeikahyouFormInput input;
    std::string jobId;          // CurJobId
    int tokyu = 1;              // CurTokyu
    int mode = ModePreview;
    std::string printerText;    // mode 2: the PDF printer's "device on port"
    std::string programFolder;  // the report program's own folder (templates)
    std::string jobFolder;      // the job's folder, ending in a separator (route pictures)
};

// How a run ended, and the message the form shows for it.
struct SeikahyouRunResult {
    enum Status { Done, Refused, StepFailed, Empty, Failed } status = Done;
    std::string message;  // empty when Done
    std::string title;    // the failing step's name; empty: the program's title
    bool critical = false;
    bool ok() const { return status == Done; }
};

// The name of the page-break rebuild of a kind, which titles its failure.
const char* seikahyouRebuildName(SeikahyouKind kind);

// The chain of an output button: the input check; the work tables built in one go; for a
// printed portrait sheet the page-break rebuild; the output driver in the run's mode. The
// first step that fails ends the chain with its message, before anything is printed.
SeikahyouRunResult runSeikahyouOutput(Spreadsheet& spreadsheet, dao::Database& db, const SeikahyouRun& run,
                                      const SeikahyouChainSteps& steps = {});

}  // namespace reports::core
