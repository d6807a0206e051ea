#include "editor/VelmoUpdateChecker.h"

#include "persistence/VelmoPaths.h"

#ifndef VELMO_UPDATE_URL
#define VELMO_UPDATE_URL ""
#endif
#ifndef VELMO_UPDATE_FALLBACK_URL
#define VELMO_UPDATE_FALLBACK_URL ""
#endif

namespace
{
// A plug-in's library can outlive the framework (a host shuts it down, may unload us, may start it again), so the
// worker is not left to static destruction: it is stopped when the framework shuts down.
class UpdateCheckOwner : public juce::DeletedAtShutdown
{
public:
    explicit UpdateCheckOwner (const UpdateCheckSettings& settings) : worker (settings) {}

    ~UpdateCheckOwner() override
    {
        worker.stop();
        if (instance == this)
            instance = nullptr;
    }

    UpdateCheckWorker worker;
    static inline UpdateCheckOwner* instance = nullptr;
};

// Process-wide on purpose: a framework restarted by the host does not check again.
std::atomic<bool> started{false};
} // namespace

UpdateCheckSettings VelmoUpdateChecker::buildSettings()
{
    return UpdateCheckSettings::withSystemActions (VELMO_UPDATE_URL, VELMO_UPDATE_FALLBACK_URL,
                                                   VelmoPaths::getVelmoRoot());
}

void VelmoUpdateChecker::checkForUpdates (juce::Component* parent)
{
    if (juce::String (VELMO_UPDATE_URL).isEmpty())
        return;
    checkForUpdates (parent, buildSettings());
}

void VelmoUpdateChecker::checkForUpdates (juce::Component* parent, const UpdateCheckSettings& settings)
{
    if (parent == nullptr || settings.documentUrl.isEmpty())
        return;
    if (UpdateCheckOwner::instance == nullptr)
    {
        if (started.load())
            return; // checked already, before the framework was restarted
        UpdateCheckOwner::instance = new UpdateCheckOwner (settings);
    }
    UpdateCheckOwner::instance->worker.setAlertParent (parent);
    bool expected = false;
    if (started.compare_exchange_strong (expected, true))
        UpdateCheckOwner::instance->worker.start();
}

bool VelmoUpdateChecker::hasStarted()
{
    return started.load();
}
