#pragma once
// Helpers of the field-book core tests: a job database in a temporary program folder,
// the hand-written page fixtures, and compact texts of section rows.

#include <gtest/gtest.h>

#include "dao/Dao.h"
#include "fieldbook/core/Fieldbook.h"
#include "fieldbook/core/Sections.h"
#include "support/ProgramFolder.h"
#include "vb/Conversion.h"
#include "vb/TextFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fbtest {

inline std::string fixturePath(const std::string& name) {
    return std::string(RAVO_SOURCE_DIR) + "/tests/fixtures/fieldbook/" + name;
}

// The lines of a fixture (Shift-JIS on disk), as UTF-8.
inline std::vector<std::string> fixtureLines(const std::string& name) {
    vb::TextFile f;
    f.openInput(fixturePath(name));
    std::vector<std::string> lines;
    while (!f.eof()) lines.push_back(f.lineInput());
    return lines;
}

// Writes lines as a Shift-JIS file with CR LF line ends.
inline void writeLines(const std::string& path, const std::vector<std::string>& lines) {
    vb::TextFile f;
    f.openOutput(path);
    for (const std::string& l : lines) f.print(l);
    f.close();
}

// "label|from|to|date|dist|setups|height|mean|t1|t2|page" for a section row; "" for a
// separator row.
inline std::string rowText(const fieldbook::SectionRow& r) {
    bool empty = true;
    for (const std::string& c : r) empty = empty && c.empty();
    if (empty) return "";
    std::string s = r[0];
    for (int c = fieldbook::colFrom; c <= fieldbook::colPage; ++c) s += "|" + r[static_cast<std::size_t>(c)];
    return s;
}

inline std::vector<std::string> gridTexts(const fieldbook::SectionGrid& g, int fromRow = 1) {
    std::vector<std::string> out;
    for (int r = fromRow; r < g.Rows(); ++r) out.push_back(rowText(g.rows[static_cast<std::size_t>(r)]));
    return out;
}

// A job database of job A in its own program folder.
class JobDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        fieldbook::resetForTests();
        pf = std::make_unique<ravo::test::ProgramFolder>();
        job.dbPath = pf->addJob('A');
        job.jobId = "A";
        job.tokyu = 1;
    }
    void TearDown() override { pf.reset(); }

    dao::Database open() { return dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath); }

    // The values of one column over the rows of a query, as texts ("" for Null).
    std::vector<std::string> column(const std::string& sql, const std::string& col, const dao::Params& params = {}) {
        dao::Database db = open();
        dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
        std::vector<std::string> out;
        while (!rs.IsEOF()) {
            const vb::Variant v = rs[col].Value();
            out.push_back(v.isNull() ? std::string() : vb::CStr(v));
            rs.MoveNext();
        }
        rs.Close();
        db.Close();
        return out;
    }
    long count(const std::string& table) {
        return static_cast<long>(column("SELECT COUNT(*) AS N FROM " + table, "N").empty()
                                     ? 0
                                     : std::stol(column("SELECT COUNT(*) AS N FROM " + table, "N")[0]));
    }

    std::unique_ptr<ravo::test::ProgramFolder> pf;
    fieldbook::Job job;
};

// Heights and means in whole tenths of a millimetre, so that the tests' own sums are exact.
using Units = long long;

// Metres with four decimals, as the grid shows a height.
inline std::string fixed4(Units u) {
    char b[40];
    std::snprintf(b, sizeof b, "%s%lld.%04lld", u < 0 ? "-" : "", std::llabs(u) / 10000, std::llabs(u) % 10000);
    return b;
}

// The variation in mm, "#0.0".
inline std::string mm(Units u) {
    char b[40];
    std::snprintf(b, sizeof b, "%.1f", static_cast<double>(u) / 10.0);
    return b;
}

// A cell's metres in units (an empty cell: 0).
inline Units unitsOf(const std::string& cell) {
    return static_cast<Units>(std::llround(std::stod(cell.empty() ? std::string("0") : cell) * 10000));
}

}  // namespace fbtest
