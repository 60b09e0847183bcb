#pragma once
// The previous survey as RAVOPREV shows it: a grid of row pairs (a benchmark row with
// project, route, benchmark and date, then the interval row below it with the two runs and
// the rod-corrected mean), read from an observed height-difference file (its HIKO part).
//
// The reader works on the whole file before anything is shown: a broken file (cut short, a
// non-number where a number stands, an impossible date) raises a ZenkaiReadError naming
// the line, and the caller's grid stays as it was.
//
// Heights are corrected with the rods of the survey that measured them. The file's master
// part ends with the rod lines (classification number, blank, name in 10, blank, rod
// numbers in 6 and 6, blank, expansion constant "##0.0" right-aligned in 6, blank,
// coefficient "#0.00" right-aligned in 5). The groups have no markers between them, but a
// rod line has a shape no other master line has: its length is the number's length plus
// 38, its blanks stand at fixed places counted from its end, and its last two fields are
// numbers with exactly one and exactly two decimals. The lines of that shape directly
// before "HIKO" are the file's rods; only a file without such lines is corrected with the
// current job's rod master.

#include "dao/Dao.h"
#include "vb/Error.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hdfile::core {

// Columns of the grid.
enum ZenkaiColumn : int {
    zcHandle = 0,   // row handle for inserting and removing rows
    zcJigyo = 1,    // 事業番号 (benchmark rows)
    zcRosen = 2,    // 路線番号 (benchmark rows)
    zcHyoseki = 3,  // 等級標石番号 (benchmark rows)
    zcDate = 4,     // 観測日 yyyy/mm/dd (benchmark rows)
    zcRun1 = 5,     // 往路比高 (interval rows)
    zcRun2 = 6,     // 復路比高 (interval rows)
    zcMean = 7,     // 中数 (interval rows)
};
inline constexpr int kZenkaiCols = 8;

struct ZenkaiHead {
    const char* head;
    double width;  // twips
};
// Heads and widths of columns 0 to 7.
const std::array<ZenkaiHead, kZenkaiCols>& zenkaiHeads();

// One data row of the grid (benchmark or interval row), columns 0 to 7.
using ZenkaiRow = std::array<std::string, kZenkaiCols>;

// Expansion coefficient and constant of the rods, indexed by classification number 0 to 100;
// an index without a rod holds 0.
struct RodTable {
    std::array<double, 101> coefficient{};
    std::array<double, 101> constant{};
};

// The rod correction (millimetres, rounded to one decimal) and the corrected mean (metres)
// of one interval. The second run takes the first run's sign; a first run of zero takes the
// direction from the second run (its sign reversed), so only two zero runs give 0.
struct Chusu {
    double correction = 0;
    double mean = 0;
};
Chusu FcChusuCalc(double temperature, double run1, double run2, double coefficient, double constant);
// The mean as the grid shows it ("###0.0000").
std::string formatMean(double mean);

// A broken file: the message names the line.
class ZenkaiReadError : public vb::Error {
public:
    ZenkaiReadError(long line, const std::string& what);
    long line;
};

enum class RodSource { None, File, Job };

struct ZenkaiRead {
    std::vector<ZenkaiRow> rows;  // data rows from grid row 1, in pairs
    RodSource rods = RodSource::None;
    long records = 0;             // HIKO records taken
};

// The file's text: its lines (UTF-8, without their ends) and whether the last one ended
// with a line end.
struct TextLines {
    std::vector<std::string> lines;
    bool lastEnded = true;
};
// Reads a Shift-JIS file; raises the file error (53 when it does not exist).
TextLines readTextLines(const std::string& path);
// The same from the file's bytes (a line ends at LF, a CR before it dropped).
TextLines textLinesFromBytes(std::string_view bytes);

// The rods of the file's master part (the rod lines directly before the first "HIKO"), or
// nothing when the file has none. Raises ZenkaiReadError for a rod number outside 0 to 100.
std::optional<RodTable> fileRods(const std::vector<std::string>& lines);
// The rods of job jobId's rod master. Raises for a classification number outside 0 to 100.
RodTable jobRods(dao::Database& db, const std::string& jobId);

// Reads the HIKO part into grid rows. wareki: the dates are era dates. jobRodsFn gives the
// current job's rods and is called only when the file has no rod lines.
ZenkaiRead readZenkai(const TextLines& text, bool wareki, const std::function<RodTable()>& jobRodsFn);
// The same from the file at path, the job's rods taken from the database at dbPath.
ZenkaiRead readZenkaiFile(const std::string& path, bool wareki, const std::string& dbPath, const std::string& jobId);

}  // namespace hdfile::core
