#pragma once

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

// Benchmarks run with a JUCE message manager, as the program does.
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
