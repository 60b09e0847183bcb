#pragma once
// The fixed table lists that the main frame and the backup program share: which tables the
// first-start split filters by job (and a restore checks in a dump), which it empties in
// the master, and which columns a change in the job catalogue rewrites. Table names a
// procedure uses come from these lists only.

#include <array>
#include <string_view>
#include <utility>

namespace Common {

// Tables whose rows belonging to other jobs are deleted from each job's copy of the master.
extern const std::array<const char*, 34> JobTables;
// Tables emptied in the master after the split.
extern const std::array<const char*, 57> MasterTables;
// Tables whose JobId follows a change of the job's letter (JobTables and JobData).
extern const std::array<const char*, 35> JobIdTables;

// Column kinds of the catalogue's rewrites.
enum ColumnKind { KindJobId = 1, KindToukyu = 2, KindChikumei = 3, KindKanji = 4, KindTokyu = 5 };
const char* columnOf(int kind);

// Tables and column kinds rewritten when the district name, the kanji name or the grade
// changes, in order.
extern const std::array<std::pair<const char*, int>, 3> ChikumeiTables;
extern const std::array<std::pair<const char*, int>, 7> KanjiTables;
extern const std::array<std::pair<const char*, int>, 6> ToukyuTables;

}  // namespace Common
