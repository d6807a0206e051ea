#include "processor/MessageThreadGate.h"

#include "VelmoBenchMain.h"

#include <future>
#include <vector>

// A host thread's turn at the model while a window is open: taken between two of the message thread's messages (every
// host save and restore pays it), and refused to askers that come together during a message that does not end, who
// wait the bound beside each other, once in all (300 ms here).
namespace
{
void turnBetweenMessages (benchmark::State& state)
{
    auto& gate = MessageThreadGate::instance();
    for (auto _ : state)
        if (gate.takeTurn (std::chrono::milliseconds (0)))
            gate.endTurn();
}
BENCHMARK (turnBetweenMessages)->Unit (benchmark::kNanosecond);

void askersRefusedTogether (benchmark::State& state)
{
    auto& gate = MessageThreadGate::instance();
    for (auto _ : state)
    {
        const MessageThreadGate::ScopedMessage message;
        std::vector<std::future<bool>> askers;
        for (int asker = 0; asker < state.range (0); ++asker)
            askers.push_back (
                std::async (std::launch::async, [&gate] { return gate.takeTurn (std::chrono::milliseconds (300)); }));
        for (auto& asker : askers)
            if (asker.get())
                state.SkipWithError ("a turn was given inside a message");
    }
}
BENCHMARK (askersRefusedTogether)->Arg (3)->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime();
} // namespace

VELMO_BENCHMARK_MAIN()
