#pragma once
// What the trend program's menu and preliminary report form read from the job database
// apart from the report itself: the program folder of A_ExePath, whether the job has
// observed results at all, the data-kind list, the cascading project / route / report
// number lists of the two choice pages, and the benchmarks of a route for the start and
// end choice. Every value is bound; table names come from the program's constants.

#include "dao/Dao.h"

#include <array>
#include <string>
#include <vector>

namespace trend {

// The five data kinds of both kind lists, in list order.
const std::array<std::string, 5>& prDataKinds();
// The data kind of a list text: its first character after trimming ("" for none).
std::string prKindOf(const std::string& caption);

// Exe_Dir of the first A_ExePath row; empty when there is no row or it is Null.
std::string readExeDir(dao::Database& db);
// True when KansokuSeikaData holds a row of the job.
bool seikaDataExists(dao::Database& db, const std::string& jobId);

// Distinct project numbers of the observed results of the job and kind, in order.
std::vector<std::string> resultProjects(dao::Database& db, const std::string& jobId, const std::string& kind);
// Distinct route numbers (as stored) of the job, project and kind, in order.
std::vector<std::string> resultRoutes(dao::Database& db, const std::string& jobId, const std::string& project,
                                      const std::string& kind);
// The same three lists from the saved reports (KansokuData). Report numbers come trimmed;
// the route is compared padded with blanks to 8 characters.
std::vector<std::string> reportProjects(dao::Database& db, const std::string& kind);
std::vector<std::string> reportRoutes(dao::Database& db, const std::string& jobId, const std::string& project,
                                      const std::string& kind);
std::vector<std::string> reportNumbers(dao::Database& db, const std::string& project, const std::string& route,
                                       const std::string& kind);

// One benchmark of a route as the start and end lists show it.
struct PrBenchmark {
    long saveOrder = 0;
    std::string bench;
    bool operator==(const PrBenchmark&) const = default;
};
// The distinct (SaveOrder, benchmark) pairs of the job's results for project, route and
// kind, in SaveOrder order; kind "1" gathers every route sharing characters 3 to 6.
std::vector<PrBenchmark> routeBenchmarks(dao::Database& db, const std::string& jobId, const std::string& project,
                                         const std::string& route, const std::string& kind);

}  // namespace trend
