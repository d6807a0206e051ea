#pragma once

#include "header/UpdateCheckWorker.h"

// The update check that the first window of a process starts. It runs at most once per process, and only in a
// build that names an update document (the VELMO_UPDATE_URL build setting).
class VelmoUpdateChecker
{
public:
    // Starts the check with the build's settings unless it has run in this process; a later window only becomes
    // the one that will show the notice.
    static void checkForUpdates (juce::Component* parent);
    static void checkForUpdates (juce::Component* parent, const UpdateCheckSettings& settings);

    // The build's settings: its update addresses, the user root folder, the alert window and the browser.
    static UpdateCheckSettings buildSettings();

    // Whether a check has been started in this process.
    static bool hasStarted();
};

// Holds the process's update check. A plug-in's library can outlive the framework (a host shuts it down, may unload
// the library, may start the framework again), so the worker is not left to static destruction: this object is
// deleted when the framework shuts down, and stops the worker then, waiting at most the worker's stop limit.
class UpdateCheckOwner : public juce::DeletedAtShutdown
{
public:
    explicit UpdateCheckOwner (const UpdateCheckSettings& settings) : worker (settings) {}
    ~UpdateCheckOwner() override;

    UpdateCheckWorker worker;
};
