// The best a reader does on a slow file system: the reference reader in 16 threads at once
// over the TIFF files of a folder, "parallel_readers FOLDER [THREADS]", or over the files of a
// list given to it, "parallel_readers --paths-from LIST [THREADS]" (one path a line; what a
// tree's listing would give, without its time). Each thread takes the next file in name order
// until none is left. Prints the time from the start of the listing (or of the first count) to
// the last count, and what it counted. Each thread opens and closes its files in a descriptor
// table of its own (unshare(CLONE_FILES)), as separate processes do, so that no lock of the
// process's table is shared; "--shared-table" first keeps the one table of the process:
//   seconds = 0.123
//   files = 2000
//   pages = 6000
//   errors = 0
#include <dirent.h>
#include <sched.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "reference_reader.h"

namespace {

constexpr int kDefaultThreads = 16;

bool hasTiffExtension(const char* name) {
    const std::size_t length = std::strlen(name);
    for (const char* extension : {".tif", ".tiff"}) {
        const std::size_t size = std::strlen(extension);
        if (length > size && ::strcasecmp(name + length - size, extension) == 0) return true;
    }
    return false;
}

// The paths of the folder's "*.tif" and "*.tiff" files, hidden ones left out, sorted by name as
// the run takes them; false when the folder cannot be read. The generated folders hold nothing
// else, so the names need no stat.
bool tiffPaths(const std::string& folder, std::vector<std::string>& paths) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.' && hasTiffExtension(entry->d_name))
            paths.push_back(folder + "/" + entry->d_name);
    }
    ::closedir(dir);
    std::sort(paths.begin(), paths.end());
    return true;
}

struct Totals {
    std::int64_t pages = 0;
    std::int64_t errors = 0;
};

Totals countInParallel(const std::vector<std::string>& paths, int threads, bool sharedTable) {
    std::atomic<std::size_t> next{0};
    std::vector<Totals> totals(threads);
    {
        std::vector<std::jthread> readers;
        for (int t = 0; t < threads; ++t) {
            readers.emplace_back([&, t] {
                if (!sharedTable) ::unshare(CLONE_FILES);
                for (std::size_t i = next++; i < paths.size(); i = next++) {
                    const std::int64_t pages = bench::referencePageCount(paths[i].c_str());
                    if (pages < 0)
                        ++totals[t].errors;
                    else
                        totals[t].pages += pages;
                }
            });
        }
    }  // the readers join here
    Totals sum;
    for (const Totals& total : totals) {
        sum.pages += total.pages;
        sum.errors += total.errors;
    }
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    const bool sharedTable = argc >= 2 && std::strcmp(argv[1], "--shared-table") == 0;
    if (sharedTable) {
        --argc;
        ++argv;
    }
    const bool list = argc >= 3 && std::strcmp(argv[1], "--paths-from") == 0;
    const int first = list ? 2 : 1;
    const int threads = argc == first + 2 ? std::atoi(argv[first + 1]) : kDefaultThreads;
    if (argc < first + 1 || argc > first + 2 || threads <= 0) {
        std::fprintf(stderr,
                     "usage: parallel_readers [--shared-table] FOLDER [THREADS]\n"
                     "       parallel_readers [--shared-table] --paths-from LIST [THREADS]\n");
        return 2;
    }
    std::vector<std::string> paths;
    if (list) {
        std::ifstream lines(argv[first]);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) paths.push_back(line);
        if (!lines.eof()) {
            std::perror(argv[first]);
            return 1;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    if (!list && !tiffPaths(argv[first], paths)) {
        std::perror(argv[first]);
        return 1;
    }
    const Totals totals = countInParallel(paths, threads, sharedTable);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("seconds = %.3f\n", seconds.count());
    std::printf("files = %zu\n", paths.size());
    std::printf("pages = %lld\n", static_cast<long long>(totals.pages));
    std::printf("errors = %lld\n", static_cast<long long>(totals.errors));
    return 0;
}
