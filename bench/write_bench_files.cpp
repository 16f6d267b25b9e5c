// Writes the benchmarks' generated TIFF files into a folder, for the benchmarks that run outside
// a benchmark program (on a network share, on a cold disk): "write_bench_files FOLDER COUNT".
// Prints how many pages the files hold together; leaves the folder as it is when an earlier call
// wrote the same files there.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include <QFile>

#include "bench_files.h"

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[2]) <= 0) {
        std::fprintf(stderr, "usage: write_bench_files FOLDER COUNT\n");
        return 2;
    }
    try {
        const bench::BenchFiles files =
            bench::benchFiles(QFile::decodeName(argv[1]), std::atoi(argv[2]));
        std::printf("pages = %lld\n", static_cast<long long>(files.pages));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "write_bench_files: %s\n", error.what());
        return 1;
    }
    return 0;
}
