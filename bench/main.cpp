#include <benchmark/benchmark.h>

#include "synth/flush_to_zero.h"

// The engine's figures hold only with flush-to-zero, as in the player.
int main(int argc, char** argv) {
    enableFlushToZero();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
