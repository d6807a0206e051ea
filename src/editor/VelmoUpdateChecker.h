#pragma once

#include "editor/UpdateCheckWorker.h"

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
