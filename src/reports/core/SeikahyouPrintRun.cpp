// The results-table print forms apart from their windows: lists, input check and the chain of
// an output button.

#include "reports/core/SeikahyouPrintRun.h"
#include "reports/core/SeikahyouRowsText.h"

#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Strings.h"

namespace reports::core {

namespace {

std::vector<std::string> texts(dao::Recordset rs, const char* column) {
    std::vector<std::string> out;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const vb::Variant v = rs[column].Value();
        if (!v.isNull()) out.push_back(vb::CStr(v));
    }
    rs.Close();
    return out;
}

}  // namespace

bool seikahyouHasPortrait(SeikahyouKind kind) { return kind == SeikahyouKind::Daen || kind == SeikahyouKind::Hend; }

std::vector<std::string> seikahyouProjectNumbers(dao::Database& db, const std::string& jobId) {
    return texts(db.OpenRecordset("SELECT DISTINCT KansokuSeikaData.事業番号 FROM KansokuSeikaData WHERE JobId = ?",
                                  dao::dbOpenSnapshot, vb::Variant(jobId)),
                 "事業番号");
}

std::vector<std::string> seikahyouRouteNumbers(dao::Database& db, const std::string& jobId, SeikahyouKind kind,
                                               const std::string& projectText) {
    const std::string project = kind == SeikahyouKind::Daen ? vb::Left(projectText, 9) : projectText;
    return texts(db.OpenRecordset("SELECT DISTINCT KansokuSeikaData.路線番号 FROM KansokuSeikaData "
                                  "WHERE KansokuSeikaData.事業番号 = ? AND JobId = ?",
                                  dao::dbOpenSnapshot, vb::Variant(project), vb::Variant(jobId)),
                 "路線番号");
}

std::string seikahyouInputMessage(const SeikahyouFormInput& input) {
    if (input.projectText.empty()) return "事業番号が未入力です。";
    if (seikahyouHasPortrait(input.kind) && input.portrait && input.routeText.empty()) return "路線番号が未入力です。";
    return {};
}

SeikahyouRequest seikahyouRequestOf(const SeikahyouFormInput& input, const std::string& jobId, int tokyu) {
    SeikahyouRequest rq;
    rq.kind = input.kind;
    rq.jobId = jobId;
    rq.tokyu = tokyu;
    rq.projectText = input.projectText;
    rq.portrait = input.portrait && seikahyouHasPortrait(input.kind);
    // The landscape sheet takes the whole project: a route left in the box is not looked at.
    if (rq.portrait) rq.routeText = input.routeText;
    return rq;
}

const char* seikahyouRebuildName(SeikahyouKind kind) {
    return kind == SeikahyouKind::Daen ? "KaiPageCreateSeikaData" : "sub_KaiPageCreateSeikaHendData";
}

SeikahyouRunResult runSeikahyouOutput(Spreadsheet& spreadsheet, dao::Database& db, const SeikahyouRun& run,
                                      const SeikahyouChainSteps& steps) {
    SeikahyouRunResult result;
    const std::string refused = seikahyouInputMessage(run.input);
    if (!refused.empty()) return {SeikahyouRunResult::Refused, refused, {}, false};

    const SeikahyouRequest rq = seikahyouRequestOf(run.input, run.jobId, run.tokyu);
    // A table none of whose routes has its correction saved would print no correction at all.
    try {
        if (!seikahyouCorrectionSaved(db, rq))
            return {SeikahyouRunResult::Refused, seikahyouNoCorrectionMessage(rq), {}, false};
    } catch (const std::exception& e) {
        return {SeikahyouRunResult::Failed, vb::errorDescription(e), {}, false};
    }
    // The work tables: one step that fails leaves them as they were and ends the chain.
    SeikahyouResult built;
    try {
        built = steps.build(db, rq);
    } catch (const std::exception& e) {
        built.ok = false;
        built.message = vb::errorDescription(e);
    }
    if (!built.ok) return {SeikahyouRunResult::StepFailed, built.message, built.step, true};

    // A printed portrait sheet is paged anew before it goes to the printer.
    if (rq.portrait && run.mode == ModePrint) {
        const std::string name = seikahyouRebuildName(rq.kind);
        try {
            steps.rebuild(db, rq);
        } catch (const std::exception& e) {
            std::string message = vb::errorDescription(e);
            const std::string prefix = name + ": ";
            if (message.compare(0, prefix.size(), prefix) == 0) message.erase(0, prefix.size());
            return {SeikahyouRunResult::StepFailed, message, name, true};
        }
    }

    SeikahyouOutputRequest out;
    out.mode = run.mode;
    out.printerText = run.mode == ModePdf ? run.printerText : std::string();
    out.programFolder = run.programFolder;
    out.jobFolder = run.jobFolder;
    out.firstDataKubun = built.firstDataKubun;
    OutputResult printed;
    try {
        printed = steps.print(spreadsheet, db, rq, out);
    } catch (const std::exception& e) {
        // The driver reports its own failures; one that escapes it still releases the
        // application and is told.
        printed = failedOutput(spreadsheet, e);
    }
    switch (printed.status) {
    case OutputResult::Done: return result;
    case OutputResult::Empty: return {SeikahyouRunResult::Empty, printed.message, {}, false};
    case OutputResult::Failed: break;
    }
    return {SeikahyouRunResult::Failed, printed.message, {}, false};
}

}  // namespace reports::core
