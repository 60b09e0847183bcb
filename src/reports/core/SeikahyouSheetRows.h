#pragma once
// What both results-table sheets (portrait and landscape) take: the output request of the print
// form and the work data rows with their printed benchmark numbers.

#include "dao/Dao.h"
#include "reports/core/ReportOutput.h"
#include "reports/core/Seikahyou.h"

#include <string>
#include <vector>

namespace reports::core {

// What the print form hands the output, besides the request of the build.
struct SeikahyouOutputRequest {
    int mode = ModePreview;
    std::string printerText;      // mode 2: the PDF printer's "device on port"
    std::string programFolder;    // the report program's own folder (templates are there)
    std::string jobFolder;        // the job's folder, ending in a separator (route pictures)
    std::string firstDataKubun;   // the data kind of the first selected result row
};

// A work data row as a sheet prints it: its cells and the printed benchmark number
// (標石番号Dum of the job's HyousekiNo row of its Col100, Null when the benchmark has none).
struct SeikahyouSheetRow {
    SeikahyouRow row;
    vb::Variant printedNumber;
};

// The kind's work data rows of a selection: `whereAndOrder` follows "FROM <work data table> AS d"
// and takes `params`. The printed numbers are looked up in the job's HyousekiNo, read once.
std::vector<SeikahyouSheetRow> readSeikahyouSheetRows(dao::Database& db, const SeikahyouRequest& rq,
                                                      const std::string& whereAndOrder, const dao::Params& params);

}  // namespace reports::core
