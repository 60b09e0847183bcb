#pragma once
// Peak memory of a stretch of a benchmark, as /usr/bin/time -v counts it for a whole run: the
// process's peak resident size (VmHWM). start() hands the heap's free memory back to the
// system and sets the peak to what is resident now, so that a stretch is not charged with what
// an earlier one left; peakMB() reads the peak since. Both ways of a pair measured so pay for
// the same libraries, fonts and database caches. Where the system cannot reset the peak
// (not Linux), peakMB() gives the peak of the run so far.

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace bench_memory {

// VmHWM of the process in megabytes (2^20 bytes); 0 where the system does not give it.
inline double residentPeakMB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) != 0) continue;
        std::istringstream fields(line.substr(6));
        double kB = 0;
        fields >> kB;
        return kB / 1024.0;
    }
    return 0;
}

// The highest peak of the stretches measured (several iterations, say).
class PeakMemory {
public:
    void start() {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
        std::ofstream("/proc/self/clear_refs") << "5";
    }
    void stop() { peak_ = std::max(peak_, residentPeakMB()); }
    double peakMB() const { return peak_; }

private:
    double peak_ = 0;
};

}  // namespace bench_memory
