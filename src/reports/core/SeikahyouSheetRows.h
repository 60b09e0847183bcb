#pragma once
// What both results-table sheets (portrait and landscape) take: the output request of the print
// form and the work data rows with their printed benchmark numbers.

#include "dao/Dao.h"
#include "reports/core/ReportOutput.h"
#include "reports/core/Seikahyou.h"

#include <cstdint>
#include <functional>
#include <memory>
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

// The kind's work data rows of a selection handed to `each` one at a time, in order, without a
// list of them: `whereAndOrder` follows "FROM <work data table> AS d" and takes `params`; the
// printed numbers are looked up in the job's HyousekiNo, read once. The row object is reused,
// so `each` copies what it keeps (into a SeikahyouRowStore, say).
void forEachSeikahyouSheetRow(dao::Database& db, const SeikahyouRequest& rq, const std::string& whereAndOrder,
                              const dao::Params& params, const std::function<void(const SeikahyouSheetRow&)>& each);

// Work data rows held packed: each row's cells one after the other in large blocks (a type
// byte and the value's bytes, a text as its length and bytes), read back one row at a time
// with every cell as it was stored. A row object takes some 1.5 kB whatever it holds; packed,
// a row of short texts and Nulls takes a tenth of that, which on a table of thousands of
// pages is the difference between the rows and the sheet fitting in memory together or not.
class SeikahyouRowStore {
public:
    void append(const SeikahyouSheetRow& row);
    size_t size() const { return where_.size(); }
    bool empty() const { return where_.empty(); }
    // Row i (0-based, below size()) into `out`, every cell replaced.
    void read(size_t i, SeikahyouSheetRow& out) const;
    // Gives the memory back.
    void clear();

private:
    struct Place {
        std::uint32_t block;
        std::uint32_t offset;
    };
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t blockUsed_ = 0;   // bytes taken of the last block
    size_t blockSize_ = 0;   // bytes of the last block
    std::vector<Place> where_;
    std::string scratch_;    // the row being packed
};

}  // namespace reports::core
