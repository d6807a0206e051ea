#include "header/UpdateCheckWorker.h"
#include "support/LoopbackHttpServer.h"

#include "VelmoBenchMain.h"

#include <cstdlib>

// Stopping an update check whose server read the request and never answers: the window's closing and the framework's
// shutdown wait for it on the message thread. Its bound is UpdateCheckWorker::kStopTimeoutMs; the cancelled request
// should end it long before.
namespace
{
void stopACheckWaitingOnASilentServer (benchmark::State& state)
{
    setenv ("no_proxy", "127.0.0.1", 1);
    velmo::test::LoopbackHttpServer server (
        [] (const juce::String&)
        {
            velmo::test::LoopbackHttpServer::Response silent;
            silent.neverAnswer = true;
            return silent;
        });
    UpdateCheckSettings settings;
    settings.documentUrl = server.url ("/update.json");
    settings.stateFolder = juce::File::getSpecialLocation (juce::File::tempDirectory);

    for (auto _ : state)
    {
        state.PauseTiming();
        UpdateCheckWorker worker (settings);
        const auto requestsBefore = server.requestedPaths().size();
        worker.start();
        while (server.requestedPaths().size() == requestsBefore)
            juce::Thread::sleep (1);
        state.ResumeTiming();
        if (!worker.stop())
            state.SkipWithError ("the check did not end within its bound");
    }
}
BENCHMARK (stopACheckWaitingOnASilentServer)->Unit (benchmark::kMillisecond)->Iterations (20);
} // namespace

VELMO_BENCHMARK_MAIN()
