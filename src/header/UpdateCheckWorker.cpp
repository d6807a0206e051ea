/*
 * Fetches a small JSON document on a background thread and, when it offers a newer version than
 * the running one, has the message thread show a notice. run() calls fetchOffer(), which reads and
 * judges the document, and then posts deliver(), which records the version and raises the alert.
 * The posted call carries its own copies, so it does not need the worker to exist any more. Two
 * locks guard what the threads share: the alert parent and the pointer to the open stream.
 */
#include "header/UpdateCheckWorker.h"

#include "controls/WindowAlerts.h"
#include "header/UpdateVersions.h"
#include "persistence/AtomicFileWriter.h"

namespace
{
const char* const kStateFileName = "UpdateState.xml";
const char* const kStateElement = "VelmoUpdateState";
const char* const kStateAttribute = "lastNotifiedVersion";

// Looks at the prefix only, ignoring case. An empty link fails too, which sends fetchOffer() to
// the fallback address.
bool isWebAddress (const juce::String& link)
{
    return link.startsWithIgnoreCase ("https://") || link.startsWithIgnoreCase ("http://");
}
} // namespace

UpdateNotice UpdateNotice::forVersion (const juce::String& offeredVersion)
{
    return {"Velmo Update",
            "There is an update available!\n\nVelmo " + offeredVersion + " is available.\nYou are using Velmo " +
                juce::String (UpdateVersions::kCurrentVersion) + ".",
            "Click here!", "Not now"};
}

UpdateCheckSettings UpdateCheckSettings::withSystemActions (juce::String documentUrl, juce::String fallbackUrl,
                                                            juce::File stateFolder)
{
    UpdateCheckSettings settings;
    settings.documentUrl = std::move (documentUrl);
    settings.fallbackUrl = std::move (fallbackUrl);
    settings.stateFolder = std::move (stateFolder);
    settings.showAlert = [] (juce::Component& parent, const UpdateNotice& notice, std::function<void (int)> onResult)
    {
        WindowAlerts::showAsync (juce::MessageBoxOptions()
                                     .withIconType (juce::MessageBoxIconType::InfoIcon)
                                     .withTitle (notice.title)
                                     .withMessage (notice.message)
                                     .withButton (notice.confirmButton)
                                     .withButton (notice.declineButton)
                                     .withAssociatedComponent (&parent),
                                 std::move (onResult));
    };
    settings.openLink = [] (const juce::String& link) { juce::URL (link).launchInDefaultBrowser(); };
    return settings;
}

//======================================================================================================================

juce::File UpdateState::getUpdateStateFile (const juce::File& folder)
{
    // Reading the state comes through here as well, so even a first look-up creates the folder.
    if (!folder.isDirectory())
        folder.createDirectory();
    return folder.getChildFile (kStateFileName);
}

// An empty result never equals an offered version, because fetchOffer() rejects empty versions
// first. Lost or damaged state therefore leads to a repeated notice, not to a missed one.
juce::String UpdateState::getLastNotifiedVersion (const juce::File& folder)
{
    const auto file = getUpdateStateFile (folder);
    if (!file.existsAsFile())
        return {};
    const auto xml = juce::XmlDocument::parse (file);
    if (xml == nullptr || !xml->hasTagName (kStateElement))
        return {};
    return xml->getStringAttribute (kStateAttribute).trim();
}

// Trimmed here and on reading, so that white space cannot defeat the exact comparison in
// fetchOffer(). deliver() does not use the result: after a failed write the notice still appears,
// and a later check can offer the same version again.
bool UpdateState::recordNotifiedVersion (const juce::File& folder, const juce::String& version)
{
    juce::XmlElement state (kStateElement);
    state.setAttribute (kStateAttribute, version.trim());
    return AtomicFileWriter::writeText (getUpdateStateFile (folder), state.toString());
}

//======================================================================================================================

UpdateCheckWorker::UpdateCheckWorker (UpdateCheckSettings s)
    : juce::Thread ("Velmo Update Check"), settings (std::move (s))
{
}

UpdateCheckWorker::~UpdateCheckWorker()
{
    // Has to happen here, while the members used by the thread still exist; the Thread base is
    // destroyed only after them.
    stop();
}

void UpdateCheckWorker::setAlertParent (juce::Component* parent)
{
    // run() copies this reference on the worker thread, possibly at the same moment.
    const juce::ScopedLock lock (parentLock);
    alertParent = parent;
}

void UpdateCheckWorker::start()
{
    startThread();
}

bool UpdateCheckWorker::stop()
{
    // The signal must come before the cancel. If no stream is registered yet there is nothing to
    // cancel, and fetchOffer() then sees the signal right after registering.
    signalThreadShouldExit();
    {
        // Held during cancel() so that the stream cannot go away meanwhile: fetchOffer() has to
        // take the same lock to unregister before it destroys the stream.
        const juce::ScopedLock lock (streamLock);
        if (openStream != nullptr)
            openStream->cancel();
    }
    // Called with streamLock released, since the thread needs that lock to unregister and finish.
    // The wait is 500 ms longer than the connection timeout.
    return stopThread (kStopTimeoutMs);
}

void UpdateCheckWorker::run()
{
    Offer offer;
    if (!fetchOffer (offer) || threadShouldExit())
        return;

    juce::WeakReference<juce::Component> parent;
    {
        // Only copies the weak reference; whether the component still exists is asked in
        // deliver(), on the message thread.
        const juce::ScopedLock lock (parentLock);
        parent = alertParent;
    }

    // Once the framework has shut down there is no message thread left to show anything.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    // Copies settings instead of capturing this, and deliver() is static, so the worker may be
    // destroyed before the message thread gets to the call.
    juce::MessageManager::callAsync ([parent, offer, settings = settings] { deliver (parent, offer, settings); });
}

// Returns true only with a version that is newer and not yet recorded, and with the link filled
// in. Each test that fails ends the check without a message.
bool UpdateCheckWorker::fetchOffer (Offer& offer)
{
    juce::WebInputStream stream (juce::URL (settings.documentUrl), false);
    stream.withConnectionTimeout (kConnectionTimeoutMs).withNumRedirectsToFollow (kRedirectsFollowed);

    // While the stream is registered here, stop() can cancel it from the message thread.
    struct Registration
    {
        // Declared after the stream, so it is destroyed first on each way out and openStream never
        // points to a dead stream.
        UpdateCheckWorker& worker;
        Registration (UpdateCheckWorker& w, juce::WebInputStream& s) : worker (w)
        {
            const juce::ScopedLock lock (worker.streamLock);
            worker.openStream = &s;
        }
        ~Registration()
        {
            const juce::ScopedLock lock (worker.streamLock);
            worker.openStream = nullptr;
        }
    } registration (*this, stream);

    // The first test catches a stop() that came before registration and so had no stream to
    // cancel; the last one catches a stop() during the connect.
    if (threadShouldExit() || !stream.connect (nullptr) || threadShouldExit())
        return false;

    const int status = stream.getStatusCode();
    // A status of 0 is let through along with 200 to 299; a 404 ends the check.
    if (status != 0 && (status < 200 || status > 299))
        return false;

    juce::String text;
    if (!readDocument (stream, text))
        return false;

    const auto document = juce::JSON::parse (text);
    // The pointer belongs to document, which must stay in scope while object is used. It is null
    // for invalid JSON and for values such as arrays or numbers.
    auto* object = document.getDynamicObject();
    if (object == nullptr)
        return false;

    offer.version = object->getProperty ("version").toString().trim();
    if (offer.version.isEmpty() || !UpdateVersions::isNewerVersion (offer.version, UpdateVersions::kCurrentVersion))
        return false;
    // Compares the exact text, so "2.1" and "2.1.0" count as different versions here.
    if (offer.version == UpdateState::getLastNotifiedVersion (settings.stateFolder))
        return false; // each version is announced once

    // A missing "url" gives an empty string and so ends up at the fallback.
    offer.link = object->getProperty ("url").toString().trim();
    if (!isWebAddress (offer.link))
        offer.link = settings.fallbackUrl;
    return true;
}

bool UpdateCheckWorker::readDocument (juce::WebInputStream& stream, juce::String& text)
{
    juce::MemoryOutputStream body;
    char chunk[4096];
    for (;;)
    {
        if (threadShouldExit())
            return false;
        const int read = stream.read (chunk, (int) sizeof (chunk));
        // Zero or a negative count ends the loop, whether the stream is finished, broken or
        // cancelled. A partial body is left for the JSON parser to judge.
        if (read <= 0)
            break;
        body.write (chunk, (size_t) read);
        // Tested after each write, so the buffer holds at most one chunk beyond the limit: 65536 +
        // 4096 bytes. Exactly 65536 bytes are still accepted.
        if (body.getDataSize() > (size_t) kMaxDocumentBytes)
            return false;
    }
    // A cancelled read leaves the loop like a normal end, so the signal is tested once more before
    // the text is used.
    if (threadShouldExit())
        return false;
    text = body.toString();
    return text.isNotEmpty();
}

void UpdateCheckWorker::deliver (juce::WeakReference<juce::Component> parent, const Offer& offer,
                                 const UpdateCheckSettings& settings)
{
    auto* component = parent.get();
    if (component == nullptr)
        return; // the window closed first: the version stays unannounced

    // Recorded before the user answers: "Not now" is final for this version too.
    UpdateState::recordNotifiedVersion (settings.stateFolder, offer.version);

    // Without an alert function the version has still been recorded, so it is not offered again.
    if (!settings.showAlert)
        return;
    // The callback holds its own copies of the link and the opener, because the answer can arrive
    // after this call and its settings are gone.
    settings.showAlert (*component, UpdateNotice::forVersion (offer.version),
                        [openLink = settings.openLink, link = offer.link] (int result)
                        {
                            if (result == 1 && openLink)
                                openLink (link);
                        });
}
