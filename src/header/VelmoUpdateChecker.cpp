#include "header/VelmoUpdateChecker.h"

#include "persistence/VelmoPaths.h"

#ifndef VELMO_UPDATE_URL
#define VELMO_UPDATE_URL ""
#endif
#ifndef VELMO_UPDATE_FALLBACK_URL
#define VELMO_UPDATE_FALLBACK_URL ""
#endif

namespace
{
// The process's one check, while the framework runs.
UpdateCheckOwner* owner = nullptr;

// Process-wide on purpose: a framework restarted by the host does not check again.
std::atomic<bool> started{false};
} // namespace

UpdateCheckOwner::~UpdateCheckOwner()
{
    worker.stop();
    if (owner == this)
        owner = nullptr;
}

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
    if (owner == nullptr)
    {
        if (started.load())
            return; // checked already, before the framework was restarted
        owner = new UpdateCheckOwner (settings);
    }
    owner->worker.setAlertParent (parent);
    bool expected = false;
    if (started.compare_exchange_strong (expected, true))
        owner->worker.start();
}

bool VelmoUpdateChecker::hasStarted()
{
    return started.load();
}
