#pragma once
// Variation calculation book from the observed results: the build of the book grid and
// its observation periods from chosen project/route pairs, the save of the book and its
// periods, the reopen of a saved book, and the list of saved books.
//
// The grid is the book grid of Diagram.h: a benchmark row and a section row per
// benchmark. The save and the periods' checks run before anything is written; the save
// is one transaction.

#include "trend/core/Diagram.h"

#include "dao/Dao.h"
#include "vb/TextGrid.h"

#include <string>
#include <vector>

namespace trend {

// One observation period as the four boxes hold it.
struct Period {
    std::string yearFr, monFr, yearTo, monTo;
    bool operator==(const Period&) const = default;
};
struct HksnbPeriods {
    Period fresh;  // 新観測年月
    Period old;    // 旧観測年月
    bool operator==(const HksnbPeriods&) const = default;
};

// The variation column (mm) from the two heights of a benchmark row: the stored variation
// when it agrees with (new − old) × 1000 to its shown tenth, else the computed one in
// "#0.0". Empty when the old height is blank.
std::string hksnbVariation(const std::string& newHeight, const std::string& oldHeight, const std::string& stored);

// Checks the period boxes: a year goes with a month and a month with a year; a year has
// four digits, a month is 1 to 12. A one-digit month is written with two digits. False
// with the message naming the box pair.
Outcome checkPeriods(HksnbPeriods& p, const char* title);

// Adds RosenEndFlg to an older book table.
Outcome FcAddRosenEndFlg(dao::Database& db);

// Appends the book of the chosen route items (in list order) to a freshly initialised
// grid and sets the periods: the boxes' values are the start bounds, moved out by the
// observation dates of the book.
Outcome HKsnbGetDbGrid1FromKansokuData(dao::Database& db, const Job& job, const std::vector<std::string>& routeItems,
                                       vb::TextGrid& grid, HksnbPeriods& periods);

// Replaces the job's book of the number with the grid's benchmarks and its period row.
// On success the outcome carries the completion notice "保存しました".
Outcome HKsnbSave(dao::Database& db, const Job& job, const std::string& bookNo, const vb::TextGrid& grid,
                  HksnbPeriods periods);

// Appends a saved book's rows to a freshly initialised grid, sets the two header labels and
// (when the book has a period row) the periods.
Outcome HKsnbReopen(dao::Database& db, const Job& job, const std::string& bookNo, vb::TextGrid& grid,
                    HksnbPeriods& periods);

// The job's saved book numbers.
Outcome HKsnbGetDbLstFromHendokansokuboData(dao::Database& db, const Job& job, std::vector<std::string>& out);

}  // namespace trend
