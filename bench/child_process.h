// A program started as a script starts it, and what it took: the whole process, timed from its
// start to its end, with its processor time and peak memory.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Finished {
    int status = -1;              // the exit status, -1 when it did not exit
    double seconds = 0;           // wall time, start to end
    double processorSeconds = 0;  // user and system time of the process
    double peakMebibytes = 0;     // its largest resident set
};

// Runs argv (looked up on PATH) with standard output and standard error to /dev/null and
// standard input from input, and waits for it.
Finished runProgram(const std::vector<std::string>& argv, const std::string& input = "/dev/null");

// The cores this process may run on (its affinity, as BENCH_CPUS sets it).
unsigned usableCores();

}  // namespace bench
