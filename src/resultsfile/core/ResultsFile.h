#pragma once
// The results file of RAVOFILE apart from its window: the levelling results of one project
// number, corrected by one of the four correction kinds, as comma-separated records, one
// record per line (Shift-JIS, CR LF, every field followed by a comma).
//
//   Z00,SEIKA,4,02.00,         head: format literal, survey title (Z01), results title (Z03), P00
//   P01 … P04                  one block per data kind and route: route, ends, crews (P03),
//                              intervals (P05), benchmarks (P06), route distance (P07), P04
//   P08, P99                   total distance of the output, end
//
// Everything is read first and checked, then the whole file is written under a temporary
// name and renamed into place: a failure anywhere (a query, a value that holds the field
// separator, an unknown correction kind, a project without its master row, the write)
// leaves no file and no partly replaced old file, and reports a message instead.
//
// Every value reaches SQL as a bound parameter. The correction rows of the project are read
// once per output and matched to the result rows in memory: by SaveOrder for the ellipse
// table, by benchmark number and its occurrence along the route for the others, so that a
// route passing the same benchmark twice gets each row's own correction.

#include "dao/Dao.h"
#include "vb/Variant.h"

#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace resultsfile::core {

// ---- Texts of the program ----

inline constexpr const char* kNoData = "該当データは存在しません。";
inline constexpr const char* kNoProject = "事業番号が選択されていません";
inline constexpr const char* kNoCorrection = "補正が選択されていません";
inline constexpr const char* kDone = "終了しました";
inline constexpr const char* kUnknownCorrection = "補正の選択が正しくありません（1～4 のいずれかを選択してください）";

// The four entries of the correction list, in list order; the first character is the kind.
const std::array<std::string, 4>& correctionItems();
// The kind of a correction text: its first character after trimming ("" when the text is
// empty or begins with a blank, as the list's check counts it).
std::string correctionKind(const std::string& text);
// True for "1" to "4".
bool knownCorrectionKind(const std::string& kind);
// The message of an output refused because the project has no correction of the kind saved
// (the correction program has not computed and saved that correction for it).
std::string missingCorrectionMessage(const std::string& kind);

// The distinct project numbers of the job's results (Null left out; numbers equal without
// regard to case are one, spelt as their first row spells it), in the order of their first rows.
std::vector<std::string> projectNumbers(dao::Database& db, const std::string& jobId);

// ---- Values ----

// A database value as text: "" for Null, else trimmed of blanks at both ends.
std::string nvl(const vb::Variant& v);
// The number a stored text is worth, by the runtime's one rule (vb::numberValue): a number
// its value, blanks 0, a text that is no number its leading number.
double numberOf(const std::string& text);
// A number through a pattern such as "#0.000".
std::string formatNumber(double value, const char* pattern);
// A stored number column through a number pattern: the number numberOf reads, formatted;
// "" (and blanks) stay as they are.
std::string formatText(const std::string& text, const char* pattern);
// Every digit as its full-width form; every other character dropped.
std::string toZenkakuDigits(const std::string& text);

// ---- Head ----

struct Era {
    std::string name;
    int offset = 0;  // added to the year within the era gives the western year
};
// The era of an era code ("1" 明治 … "4" 平成; any other code 令和).
Era eraOf(const std::string& code);

struct HeadValues {
    std::string surveyTitle;   // Z01
    std::string resultsTitle;  // Z03 without the reference date
};
// The titles from the master row's values: era code (事業番号B), year within the era
// (事業番号C), district in kanji and grade name (both taken unchanged, Null adds nothing).
HeadValues headValues(const vb::Variant& eraCode, const vb::Variant& eraYear, const vb::Variant& districtKanji,
                      const vb::Variant& gradeName);

// ---- Result rows and blocks ----

// One row of KansokuSeikaData as the file reads it; text values as stored (nvl).
struct ResultRow {
    long saveOrder = 0;
    std::string route;        // 路線番号
    std::string kind;         // DataKubun
    std::string bm, bmDum;    // 標石番号, 標石番号Dum
    std::string pref, city, town;
    std::string distance, setups;
    std::string fwdSign, fwdHeight, backSign, backHeight;
    std::string tempSign, temperature;
    std::string correction, mean, date;
    std::string height;       // 標高
    std::string observer, instrument, rod;  // classification numbers
    std::string flag;         // RosenEndDataFlg
};

// The rows of one data kind and route, in SaveOrder order.
struct Block {
    std::string kind;
    std::string route;  // trimmed
    std::vector<ResultRow> rows;
};

// The blocks of a project, ordered by data kind and route number. Route numbers and
// project numbers are compared without their padding blanks.
std::vector<Block> readBlocks(dao::Database& db, const std::string& jobId, const std::string& project);

// The indexes of the rows that start an observed interval: every row before the trailing
// rows that carry the route's end mark, and always the first row. A benchmark that equals
// the end mark in mid-route starts an interval like any other.
std::vector<size_t> intervalRows(const Block& b);

// Whether a row holds an observed interval: not a route end ("-1"), and an observation date
// or a run's height difference stored. A pair's mean stands on a row without runs; the
// levelling save stores a distance on such rows too.
bool observedInterval(const ResultRow& r);

// The distance of a route in metres as every printed paper counts it, from the one walk of its
// rows: the stored distance of every observed interval (a blank date with runs stored
// included), a pair's mean nothing, a benchmark observed twice once by the mean of its two
// legs (a whole number of metres, half up). `before` and `after`, the routes around it: a pair
// whose first leg ends one route and whose second leg opens the next counts once, in the
// route its first leg ends.
double routeDistance(const Block& b, const Block* before = nullptr, const Block* after = nullptr);

// ---- Correction look-ups ----

// What a look-up hands back; every value as stored, all empty when no row was found.
struct Correction {
    bool found = false;
    std::string value;    // the correction
    std::string height;   // 標高 (blank where the row was saved without one)
    std::string result;   // the corrected value
    std::string remark1, remark2;
    std::string referenceDate;  // 基準観測日 (variation)
};

// The correction rows of one kind for a project, read once and found per result row.
class CorrectionTable {
public:
    // Reads the rows of kind "1" to "4" of the job and project; any other kind reads nothing.
    void load(dao::Database& db, const std::string& kind, const std::string& jobId, const std::string& project);
    // The correction of a row of block b that is the occurrence-th row (from 0) of its
    // benchmark number along the route; nullptr when there is none.
    const Correction* find(const Block& b, const ResultRow& row, size_t occurrence) const;
    // The correction of every row of block b, each row taken as its pass of its benchmark
    // number along the route (find of each row in turn); nullptr where there is none.
    void findAll(const Block& b, std::vector<const Correction*>& out) const;
    // The reference date of a benchmark of a route, whatever the data kind ("" when none).
    std::string referenceDate(const std::string& route, const std::string& bm) const;
    size_t size() const { return rows_; }

private:
    using Key = std::pair<std::string, std::string>;            // data kind, route
    // The rows of one benchmark number in SaveOrder order, and the number's place in its set
    // (so that its passes are counted by place rather than looked up by number again).
    struct BenchRows {
        size_t index = 0;
        std::vector<std::pair<long, Correction>> rows;
    };
    using Set = std::unordered_map<std::string, BenchRows>;  // by benchmark number
    const Set* setOf(const Block& b) const;
    const Correction* pick(const BenchRows& rows, const ResultRow& row, size_t occurrence) const;

    std::string kind_;
    bool bySaveOrder_ = false;  // matched on SaveOrder as well (ellipse)
    size_t rows_ = 0;
    // By data kind and route: the rows of each benchmark number.
    std::map<Key, Set> byBm_;
    // Route and benchmark: reference date of the first row.
    std::map<std::pair<std::string, std::string>, std::string> refDates_;
};

// ---- Crew entries ----

using CrewEntry = std::array<std::string, 7>;
// True when all seven values are non-empty after trimming.
bool completeEntry(const CrewEntry& e);
// A name without the number it ends with: the number is cut when it stands as the name's
// last word after at least one other character; otherwise the name stays whole.
std::string cutBeforeNumber(const std::string& name, const std::string& number);

// The comment masters of a job (observers, instruments, rods), read once per output.
class Masters {
public:
    void load(dao::Database& db, const std::string& jobId);
    CrewEntry entry(const std::string& observer, const std::string& instrument, const std::string& rod) const;

private:
    std::map<std::string, std::string> observers_;
    std::map<std::string, std::pair<std::string, std::string>> instruments_;  // name, number
    struct Rod {
        std::string name, a, b, coefficient, constant;
    };
    std::map<std::string, Rod> rods_;
};

// The crew entries of a block: one per distinct combination of observer, instrument and
// rod classification numbers, in ascending order of the three.
std::vector<CrewEntry> crewEntries(const Block& b, const Masters& m);

// ---- The whole output ----

struct Request {
    std::string jobId;
    std::string project;          // trimmed
    std::string kind;             // "1" to "4"
    int grade = 1;                // CurTokyu of the project
    bool useTemperature = false;  // UseTemperature of the project
};

// A message for the operator; the output stopped and wrote nothing.
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every line of the file (UTF-8, without line ends). Raises OutputError with the message
// to show: kNoData when the project has no results, and every other reason the output
// cannot be written whole.
std::vector<std::string> buildLines(dao::Database& db, const Request& r);

enum class Status { Written, NoData, Failed };
struct Outcome {
    Status status = Status::Written;
    std::string message;  // what to show when not written
};
// The file's lines read from the job before any file is named: Written with the lines, or
// what to tell the operator (no results, no correction saved, a value the file cannot carry)
// and no lines.
Outcome readResultsFile(dao::Database& db, const Request& r, std::vector<std::string>& lines);
// Puts lines at path as a whole (write, then rename).
Outcome putResultsFile(const std::vector<std::string>& lines, const std::string& path);
// Builds the file and puts it at path as a whole: readResultsFile, then putResultsFile.
Outcome writeResultsFile(dao::Database& db, const Request& r, const std::string& path);

}  // namespace resultsfile::core
