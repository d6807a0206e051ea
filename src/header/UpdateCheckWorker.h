#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What the user is told when a newer version is offered.
struct UpdateNotice
{
    juce::String title;
    juce::String message;
    juce::String confirmButton; // result 1: opens the link
    juce::String declineButton;

    static UpdateNotice forVersion (const juce::String& offeredVersion);
};

// Where the check asks, where it remembers what it told, and how it talks to the user.
struct UpdateCheckSettings
{
    juce::String documentUrl; // a JSON object with "version" and "url"; empty: no check at all
    juce::String fallbackUrl; // opened when the document's link is not a web address
    juce::File stateFolder;   // holds "UpdateState.xml"

    // Shows the notice over the parent; onResult receives 1 for the confirm button, anything else otherwise.
    std::function<void (juce::Component& parent, const UpdateNotice& notice, std::function<void (int)> onResult)>
        showAlert;
    std::function<void (const juce::String& link)> openLink;

    // The real alert window and the default browser.
    static UpdateCheckSettings withSystemActions (juce::String documentUrl, juce::String fallbackUrl,
                                                  juce::File stateFolder);
};

// "UpdateState.xml": the last version the user was told about.
namespace UpdateState
{
// The state file in the folder, creating the folder when it is missing.
juce::File getUpdateStateFile (const juce::File& folder);
// The recorded version, or empty when the file is missing, unreadable or not ours.
juce::String getLastNotifiedVersion (const juce::File& folder);
bool recordNotifiedVersion (const juce::File& folder, const juce::String& version);
} // namespace UpdateState

// One update check on a thread of its own: asks the document, and when it offers a newer version not announced
// before, posts the notice to the message thread for the alert parent. Every failure ends it silently.
class UpdateCheckWorker : private juce::Thread
{
public:
    static constexpr int kConnectionTimeoutMs = 3000;
    static constexpr int kRedirectsFollowed = 2;
    static constexpr int kStopTimeoutMs = 3500;
    // A larger answer is not an update document.
    static constexpr int kMaxDocumentBytes = 64 * 1024;

    explicit UpdateCheckWorker (UpdateCheckSettings settings);
    ~UpdateCheckWorker() override;

    // The component that will own the alert; a later call replaces it.
    void setAlertParent (juce::Component* parent);
    void start();
    // Asks the thread to end, cancels its request and waits up to kStopTimeoutMs; true when it has ended.
    bool stop();
    bool waitUntilFinished (int timeoutMs) { return waitForThreadToExit (timeoutMs); }
    bool isRunning() const { return isThreadRunning(); }

private:
    struct Offer
    {
        juce::String version;
        juce::String link;
    };

    void run() override;
    bool fetchOffer (Offer& offer);
    bool readDocument (juce::WebInputStream& stream, juce::String& text);
    static void deliver (juce::WeakReference<juce::Component> parent, const Offer& offer,
                         const UpdateCheckSettings& settings);

    const UpdateCheckSettings settings;
    juce::CriticalSection parentLock;
    juce::WeakReference<juce::Component> alertParent;
    juce::CriticalSection streamLock;
    juce::WebInputStream* openStream = nullptr;
};
