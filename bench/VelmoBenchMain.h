#pragma once

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

// Benchmarks run with a JUCE message manager, as the program does. The test build only compiles the benchmarks,
// several to a translation unit, and needs no entry point.
#ifdef VELMO_BENCHMARK_COMPILE_ONLY
#define VELMO_BENCHMARK_MAIN()
#else
#define VELMO_BENCHMARK_MAIN()                                    \
    int main (int argc, char** argv)                              \
    {                                                             \
        juce::ScopedJuceInitialiser_GUI juceInitialiser;          \
        benchmark::Initialize (&argc, argv);                      \
        if (benchmark::ReportUnrecognizedArguments (argc, argv))  \
            return 1;                                             \
        benchmark::RunSpecifiedBenchmarks();                      \
        benchmark::Shutdown();                                    \
        return 0;                                                 \
    }
#endif
