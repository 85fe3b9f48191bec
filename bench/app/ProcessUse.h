// What the benchmarked process itself uses: resident memory and CPU time.
#pragma once

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>

// Resident memory in KiB (VmRSS), or -1 when /proc does not say.
inline long RssKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// Seconds on the CPU so far, user and system, all threads.
inline double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
