#pragma once
// Mismatches known to stand still, each with the finding that names it (RAVO_HEIGHTS_FINDINGS
// writes every finding with its smallest layout):
// they are reported apart, and the case is skipped with the finding named instead of failing.
// RAVO_HEIGHTS_STRICT=1 holds them like every other mismatch. An entry leaves this list as
// soon as its reader follows the rules.

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace heights {

struct PendingFinding {
    std::string reader;  // the reader's name begins with this
    std::string check;   // what was compared begins with this ("" any)
    std::string kind;    // the layout's data kind ("" any)
    std::string finding;
    std::string where = {};  // where the benchmark stands begins with this ("" anywhere)
};

inline const std::vector<PendingFinding>& pendingFindings() {
    // One height per benchmark in the corrected readers (test_heights_one_height): the levelling's
    // stored height plus the reader's corrections since the height was last given plus the
    // differences of heights given inside routes where the reader starts again.
    static const std::vector<PendingFinding> base = {
        // A long pair whose forward leg ends a route and whose backward leg opens the next, with an
        // orthometric correction typed before it: the route after the pair ends a unit off.
        {"orthometric set", "one height, corrections typed", "long pair split",
         "a long pair split over two routes, corrections typed: the stored orthometric set of the route after the "
         "pair ends a unit off the levelling's height plus its corrections"},
        {"results file (RAVOFILE, orthometric)", "one height, corrections typed", "long pair split",
         "a long pair split over two routes, corrections typed: the stored orthometric set of the route after the "
         "pair ends a unit off the levelling's height plus its corrections"},
        {"results table rows (orthometric)", "one height, corrections typed", "long pair split",
         "a long pair split over two routes, corrections typed: the stored orthometric set of the route after the "
         "pair ends a unit off the levelling's height plus its corrections"},
    };
    return base;
}

// Named cases known to fail still, with their finding.
inline const std::map<std::string, std::string>& pendingCases() {
    static const std::map<std::string, std::string> cases = {};
    return cases;
}

inline bool strictRun() {
    const char* v = std::getenv("RAVO_HEIGHTS_STRICT");
    return v && *v && std::string(v) != "0";
}

inline bool isPendingCase(const std::string& name) { return !strictRun() && pendingCases().count(name) > 0; }

// The finding a mismatch belongs to, "" when it is held.
inline std::string pendingFinding(const std::string& kind, const std::string& reader, const std::string& check,
                                  const std::string& where = {}) {
    if (strictRun()) return "";
    for (const PendingFinding& p : pendingFindings())
        if (reader.rfind(p.reader, 0) == 0 && check.rfind(p.check, 0) == 0 && (p.kind.empty() || p.kind == kind) &&
            where.rfind(p.where, 0) == 0)
            return p.finding;
    return "";
}

}  // namespace heights
