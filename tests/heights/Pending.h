#pragma once
// Readers known not to follow the height rules yet, each with the finding that names what it
// misses (PROP-FINDINGS.md). Their mismatches are reported and the case is skipped with the
// finding named; RAVO_HEIGHTS_STRICT=1 holds them like every other reader. A reader leaves
// this list as soon as it follows the rules.

#include "Findings.h"

#include <cstdlib>
#include <map>
#include <string>

namespace heights {

inline const std::map<std::string, std::string>& pendingReaders() {
    static const std::map<std::string, std::string> readers = {};
    return readers;
}

// Named cases known to fail still, with their finding.
inline const std::map<std::string, std::string>& pendingCases() {
    static const std::map<std::string, std::string> cases = {};
    return cases;
}
inline bool isPendingCase(const std::string& name) { return pendingCases().count(name) > 0; }

inline bool strictRun() {
    const char* v = std::getenv("RAVO_HEIGHTS_STRICT");
    return v && *v && std::string(v) != "0";
}

inline bool isPending(const std::string& reader) { return !strictRun() && pendingReaders().count(reader) > 0; }

// The pending readers with mismatches, each with its finding and its classes.
inline std::string pendingOf(const Findings& f) {
    std::string out;
    for (const auto& [reader, lines] : f.readers())
        if (isPending(reader))
            out += "\n" + reader + " (" + std::to_string(lines) + " lines): " + pendingReaders().at(reader) + "\n" +
                   f.text(reader);
    return out;
}

}  // namespace heights
