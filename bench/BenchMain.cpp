// The entry point of hub_bench; each benchmark file registers its own cases.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
