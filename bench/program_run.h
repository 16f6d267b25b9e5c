// Running a program as a script runs it, for the benchmarks that time whole processes.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Finished {
    int status = -1;
    double seconds = 0;
    double peakMebibytes = 0;
};

// Runs argv (looked up on PATH) with standard output and standard error to /dev/null, waits,
// and returns its exit status, its time and its peak resident memory.
Finished runProgram(const std::vector<std::string>& argv);

}  // namespace bench
