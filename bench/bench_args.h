#pragma once

// The command line both in-process benchmarks start Google Benchmark with.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace bench_args {

inline bool HasFlag(int argc, char** argv, const char* szFlag) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], szFlag, std::strlen(szFlag)) == 0) {
            return true;
        }
    }
    return false;
}

// Initializes Google Benchmark with 15 repetitions in random order, so that drift on a shared
// machine falls on both sides alike, reporting only their aggregates, unless the command line
// says otherwise. False when the command line holds an argument it does not know.
inline bool InitializeRepeatedInRandomOrder(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    static char szRepetitions[] = "--benchmark_repetitions=15";
    static char szInterleave[] = "--benchmark_enable_random_interleaving=true";
    static char szAggregates[] = "--benchmark_report_aggregates_only=true";
    if (!HasFlag(argc, argv, "--benchmark_repetitions")) {
        args.insert(args.begin() + 1, szRepetitions);
        if (!HasFlag(argc, argv, "--benchmark_report_aggregates_only")) {
            args.insert(args.begin() + 1, szAggregates);
        }
    }
    if (!HasFlag(argc, argv, "--benchmark_enable_random_interleaving")) {
        args.insert(args.begin() + 1, szInterleave);
    }
    int nArgs = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&nArgs, args.data());
    return !benchmark::ReportUnrecognizedArguments(nArgs, args.data());
}

}  // namespace bench_args
