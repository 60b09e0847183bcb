// The work data rows of a results-table selection with their printed benchmark numbers.

#include "reports/core/SeikahyouSheetRows.h"

namespace reports::core {

std::vector<SeikahyouSheetRow> readSeikahyouSheetRows(dao::Database& db, const SeikahyouRequest& rq,
                                                      const std::string& whereAndOrder, const dao::Params& params) {
    // The printed numbers come from one read of HyousekiNo: the first row stored for a
    // benchmark, so that one listed twice cannot print its row twice.
    const DisplayNumbers numbers(db, rq.jobId);
    std::vector<SeikahyouSheetRow> rows;
    dao::Recordset rs = db.OpenRecordset(std::string("SELECT d.* FROM ") + seikahyouDataTable(rq.kind) + " AS d " +
                                             whereAndOrder,
                                         dao::dbOpenSnapshot, params);
    // Room for every row at once: a vector grown by doubling holds up to twice the rows, and on
    // a table of thousands of pages that was more than the sheet itself.
    if (!rs.IsEOF()) {
        rs.MoveLast();
        rows.reserve(static_cast<size_t>(rs.RecordCount()));
        rs.MoveFirst();
    }
    std::vector<dao::Field> fields;
    for (int c = 0; c < kSeikahyouColumns; ++c) fields.push_back(rs[kSeikahyouColumnNames[static_cast<size_t>(c)]]);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        SeikahyouSheetRow r;
        for (int c = 0; c < kSeikahyouColumns; ++c) r.row.cell[static_cast<size_t>(c)] = fields[static_cast<size_t>(c)].Value();
        r.printedNumber = numbers.stored(r.row[wCol100]);
        rows.push_back(std::move(r));
    }
    rs.Close();
    return rows;
}

}  // namespace reports::core
