/*
 * Runs the update check against a small HTTP server on the loopback address, with alerts and
 * opened links recorded instead of shown. A worker fetches a JSON document on its own thread and,
 * for a version newer than the running 1.0.1, leaves a notice for the message thread. Nothing
 * reaches the recorded alerts until the test pumps messages, so each test waits for the worker
 * first and pumps afterwards. The announced version goes to a state file in a temporary home,
 * which is what keeps a later check quiet. The last test puts up the real alert window.
 */
#include "header/UpdateVersions.h"
#include "header/VelmoUpdateChecker.h"
#include "persistence/VelmoPaths.h"
#include "support/LoopbackHttpServer.h"
#include "support/TemporaryHome.h"
#include "support/gui/EditorRig.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

#include <memory>

using namespace velmo::test;

namespace
{
using Response = LoopbackHttpServer::Response;

// Names under ".invalid" are reserved and never resolve, so a link that did get opened would lead
// nowhere.
const char* const kOffer = R"({"version":"1.0.2","url":"https://example.invalid/v"})";
const char* const kFallback = "https://example.invalid/store";

// One user folder, one window to show the notice over, and recorded alerts and opened links.
struct UpdateCheckRig
{
    // One call of showAlert. The answer callback is kept so that a test can press a button
    // whenever it likes, or not at all.
    struct Alert
    {
        juce::Component* parent;
        UpdateNotice notice;
        std::function<void (int)> answer;
    };

    // Exempts the loopback address from a proxy set in the environment, so that requests reach the
    // test's own server. The 1 overwrites an existing value, and the setting stays for the rest of
    // the process.
    UpdateCheckRig() { setenv ("no_proxy", "127.0.0.1", 1); }

    // Both callbacks capture this rig, so it must outlive every worker made from these settings.
    // The tests declare the rig first for that reason.
    UpdateCheckSettings settings (const juce::String& documentUrl)
    {
        UpdateCheckSettings s;
        s.documentUrl = documentUrl;
        s.fallbackUrl = kFallback;
        s.stateFolder = VelmoPaths::getVelmoRoot();
        s.showAlert = [this] (juce::Component& owner, const UpdateNotice& notice, std::function<void (int)> answer) {
            alerts.push_back ({&owner, notice, std::move (answer)});
        };
        s.openLink = [this] (const juce::String& link) { opened.add (link); };
        return s;
    }

    // One whole check against the document, then the message thread's part.
    void check (const juce::String& documentUrl)
    {
        UpdateCheckWorker worker (settings (documentUrl));
        worker.setAlertParent (&window);
        worker.start();
        // A failed assertion here leaves just this helper, and the calling test goes on with its
        // own expectations.
        ASSERT_TRUE (worker.waitUntilFinished (10000));
        // The worker has ended, but its notice is still queued; showAlert runs while these
        // messages are handled.
        pumpMessages (20);
    }

    juce::File stateFile() const { return VelmoPaths::getVelmoRoot().getChildFile ("UpdateState.xml"); }

    // Declared first, so it is set up before the other fields and destroyed after them.
    TemporaryHome home;
    // Never put on screen; it gives the notice a live parent whose address can be compared.
    juce::Component window;
    std::vector<Alert> alerts;
    juce::StringArray opened;
};

Response serve (const juce::String& body, int status = 200)
{
    return LoopbackHttpServer::json (body, status);
}

// A valid offer padded out to about the given size.
juce::String paddedOffer (int bytes)
{
    // The size is that of the padding alone; the JSON around it adds 62 bytes. A padding of 64 *
    // 1024 therefore makes 65598 bytes, just past the 64 KiB limit, and 60 * 1024 makes 61502,
    // below it.
    return R"({"version":"1.0.2","url":"https://example.invalid/v","pad":")" +
           juce::String::repeatedString ("x", bytes) + "\"}";
}
} // namespace

TEST (UpdateVersions, NewerIsDecidedPieceByPiece)
{
    for (const auto* newer : {"v1.1", "V2", "1.0.1.1", "1.0.2", " 1.0.10 ", "2.0-rc1"})
        EXPECT_TRUE (UpdateVersions::isNewerVersion (newer, "1.0.1")) << newer;
    // A suffix such as "-beta" has no weight, so "1.0.1-beta" equals 1.0.1. Text without leading
    // digits counts as 0, and so does "vv2", because just one "v" is dropped.
    for (const auto* notNewer : {"1.0.1", "1.0.1.0", "1.0", "1.0.1-beta", "1.0.0.9", "", "beta", "vv2"})
        EXPECT_FALSE (UpdateVersions::isNewerVersion (notNewer, "1.0.1")) << notNewer;

    // The empty piece between the two dots becomes 0 instead of vanishing, which would move the 2
    // up to second place.
    EXPECT_EQ (UpdateVersions::numericVersionParts (" v1..2"), (juce::Array<int>{1, 0, 2}));
    EXPECT_EQ (UpdateVersions::numericVersionParts ("1.0.1-beta"), (juce::Array<int>{1, 0, 1}));
    EXPECT_EQ (UpdateVersions::numericVersionParts (""), (juce::Array<int>{0}));
    // A number too large for an int stops at the largest int instead of wrapping to some smaller
    // or negative value.
    EXPECT_EQ (UpdateVersions::numericVersionParts ("99999999999.1"), (juce::Array<int>{2147483647, 1}));
}

TEST (UpdateCheck, ANewerVersionIsAnnouncedOnceAndRemembered)
{
    UpdateCheckRig rig;
    LoopbackHttpServer server ([] (const juce::String&) { return serve (kOffer); });
    ASSERT_TRUE (server.isListening());

    rig.check (server.url ("/update.json"));
    ASSERT_EQ (rig.alerts.size(), 1u);
    // This refers into the vector, so it must not be used after the second check below, where
    // another alert could move the elements.
    const auto& alert = rig.alerts.front();
    EXPECT_EQ (alert.parent, &rig.window);
    EXPECT_EQ (alert.notice.title, "Velmo Update");
    EXPECT_EQ (alert.notice.message,
               "There is an update available!\n\nVelmo 1.0.2 is available.\nYou are using Velmo 1.0.1.");
    EXPECT_EQ (alert.notice.confirmButton, "Click here!");
    EXPECT_EQ (alert.notice.declineButton, "Not now");
    EXPECT_EQ (server.requestedPaths(), juce::StringArray ("/update.json"));

    // Recorded before the answer, whole, as CR LF text.
    EXPECT_EQ (
        rig.stateFile().loadFileAsString(),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VelmoUpdateState lastNotifiedVersion=\"1.0.2\"/>\r\n");
    EXPECT_EQ (UpdateState::getLastNotifiedVersion (VelmoPaths::getVelmoRoot()), "1.0.2");

    EXPECT_TRUE (rig.opened.isEmpty());
    alert.answer (0); // "Not now"
    EXPECT_TRUE (rig.opened.isEmpty());
    alert.answer (1); // "Click here!"
    EXPECT_EQ (rig.opened, juce::StringArray ("https://example.invalid/v"));

    // A new worker over the same folder stands for the next run of the program; it finds 1.0.2 in
    // the state file.
    rig.check (server.url ("/update.json"));
    EXPECT_EQ (rig.alerts.size(), 1u) << "the next run stays quiet about 1.0.2";
}

TEST (UpdateCheck, AnythingButANewerOfferEndsSilently)
{
    // The two error statuses carry a valid offer, so the status alone has to silence them. The
    // oversized documents are valid offers as well, and fail by their length.
    const std::pair<const char*, Response> cases[] = {
        {"404", serve (kOffer, 404)},
        {"500", serve (kOffer, 500)},
        {"empty body", serve ("")},
        {"an array", serve ("[]")},
        {"a string", serve ("\"1.0.2\"")},
        {"not JSON", serve ("<html>1.0.2</html>")},
        {"empty version", serve (R"({"version":""})")},
        {"blank version", serve (R"({"version":"   ","url":"https://example.invalid/v"})")},
        {"no version", serve (R"({"url":"https://example.invalid/v"})")},
        {"the same version", serve (R"({"version":"1.0.1","url":"https://example.invalid/v"})")},
        {"an older version", serve (R"({"version":"v0.9","url":"https://example.invalid/v"})")},
        {"1 MiB", serve (paddedOffer (1024 * 1024))},
        {"just over 64 KiB", serve (paddedOffer (64 * 1024))},
    };
    for (const auto& [name, response] : cases)
    {
        SCOPED_TRACE (name);
        // A fresh home for each case, so that a version recorded by an earlier one can't be the
        // reason for the silence.
        UpdateCheckRig rig;
        LoopbackHttpServer server ([&response] (const juce::String&) { return response; });
        rig.check (server.url ("/update.json"));
        EXPECT_TRUE (rig.alerts.empty());
        // Recording a version without announcing it would hide a later, valid offer of the same
        // version.
        EXPECT_FALSE (rig.stateFile().exists());
    }

    // The counterpart to the oversized cases: the same padded form is accepted at 61502 bytes, so
    // it was the length and not the extra field that stopped them.
    UpdateCheckRig rig;
    LoopbackHttpServer server ([] (const juce::String&) { return serve (paddedOffer (60 * 1024)); });
    rig.check (server.url ("/update.json"));
    EXPECT_EQ (rig.alerts.size(), 1u) << "a padded document under 64 KiB is still read";
}

TEST (UpdateCheck, AnUnusableLinkOpensTheFallbackPage)
{
    // A bad link does not suppress the notice; it just changes what the confirm button opens. The
    // scheme is matched regardless of case, and an accepted link is opened as written apart from
    // the blanks around it.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"version":"1.0.2","url":"ftp://example.invalid/v"})", kFallback},
        {R"({"version":"1.0.2","url":""})", kFallback},
        {R"({"version":"1.0.2"})", kFallback},
        {R"({"version":"1.0.2","url":"  HTTP://example.invalid/plain  "})", "HTTP://example.invalid/plain"},
    };
    for (const auto& [document, link] : cases)
    {
        SCOPED_TRACE (document);
        UpdateCheckRig rig;
        // The handler holds its own juce::String copy of the document, made in the capture.
        LoopbackHttpServer server ([document = juce::String (document)] (const juce::String&)
                                   { return serve (document); });
        rig.check (server.url ("/update.json"));
        ASSERT_EQ (rig.alerts.size(), 1u);
        rig.alerts.front().answer (1);
        EXPECT_EQ (rig.opened, juce::StringArray (link));
    }
}

TEST (UpdateCheck, TwoRedirectsAreFollowedAndAThirdEndsTheCheck)
{
    // Each path redirects to the one numbered below it and "/r1" to the document. "/r2" thus takes
    // two redirects and gets its offer, while "/r3" needs three and ends with no alert.
    for (const auto& [start, alerts] : {std::pair{"/r2", 1u}, {"/r3", 0u}})
    {
        SCOPED_TRACE (start);
        UpdateCheckRig rig;
        // The handler needs the server's own address to build its redirects, so it captures the
        // pointer by reference. The pointer is filled before the check sends the first request.
        std::unique_ptr<LoopbackHttpServer> server;
        server = std::make_unique<LoopbackHttpServer> (
            [&server] (const juce::String& path)
            {
                if (path == "/r3")
                    return LoopbackHttpServer::redirectTo (server->url ("/r2"));
                if (path == "/r2")
                    return LoopbackHttpServer::redirectTo (server->url ("/r1"));
                if (path == "/r1")
                    return LoopbackHttpServer::redirectTo (server->url ("/update.json"));
                return serve (kOffer);
            });
        rig.check (server->url (start));
        EXPECT_EQ (rig.alerts.size(), alerts);
    }
}

TEST (UpdateCheck, AServerThatNeverAnswersEndsTheCheckAndStoppingIsPrompt)
{
    UpdateCheckRig rig;
    LoopbackHttpServer server (
        [] (const juce::String&)
        {
            Response silent;
            // The request is read and its path recorded, but no reply follows, so the client is
            // left waiting on an open connection.
            silent.neverAnswer = true;
            return silent;
        });

    // A worker waits for the answer once the server has read its request.
    const auto waitsForTheAnswer = [&server] (int requestsBefore)
    { return pumpMessagesUntil ([&] { return server.requestedPaths().size() > requestsBefore; }); };
    {
        UpdateCheckWorker worker (rig.settings (server.url ("/update.json")));
        worker.setAlertParent (&rig.window);
        worker.start();
        // True means that the thread ended without being told to, within 8 seconds.
        EXPECT_TRUE (worker.waitUntilFinished (8000)) << "the check gives up on its own";
    }
    {
        UpdateCheckWorker worker (rig.settings (server.url ("/update.json")));
        worker.setAlertParent (&rig.window);
        // The server's list still holds the requests of earlier blocks, so the count is taken
        // before the start. Taken afterwards, it might already include this worker's request and
        // the wait would never see it grow.
        const int requestsBefore = server.requestedPaths().size();
        worker.start();
        // Stopping before the request has arrived would test an idle worker instead of one blocked
        // on the network.
        ASSERT_TRUE (waitsForTheAnswer (requestsBefore));
        ASSERT_TRUE (worker.isRunning());
        EXPECT_TRUE (worker.stop()) << "ended within its bound";
        EXPECT_FALSE (worker.isRunning());
    }
    {
        // The framework's shutdown deletes the owner, which must not wait on the silent server for long.
        static_assert (std::is_base_of_v<juce::DeletedAtShutdown, UpdateCheckOwner>);
        // Allocated with new because JUCE deletes DeletedAtShutdown objects itself when it shuts
        // down; the delete below plays that part.
        auto* owner = new UpdateCheckOwner (rig.settings (server.url ("/update.json")));
        owner->worker.setAlertParent (&rig.window);
        const int requestsBefore = server.requestedPaths().size();
        owner->worker.start();
        ASSERT_TRUE (waitsForTheAnswer (requestsBefore));
        ASSERT_TRUE (owner->worker.isRunning());
        delete owner; // stops the worker, bounded by its own timeout (bench/update_check_stop_bench.cpp times it)
    }
    // Gives a notice posted by mistake the chance to arrive, without which the two expectations
    // below would prove little.
    pumpMessages (20);
    EXPECT_TRUE (rig.alerts.empty());
    EXPECT_FALSE (rig.stateFile().exists());
}

TEST (UpdateCheck, AWindowClosedBeforeTheAnswerGetsNothingAndNothingIsRecorded)
{
    UpdateCheckRig rig;
    LoopbackHttpServer server ([] (const juce::String&) { return serve (kOffer); });
    // Separate from the rig's window so that it can be deleted between the end of the worker and
    // the delivery of the notice.
    auto window = std::make_unique<juce::Component>();
    UpdateCheckWorker worker (rig.settings (server.url ("/update.json")));
    worker.setAlertParent (window.get());
    worker.start();
    ASSERT_TRUE (worker.waitUntilFinished (10000)); // the notice now waits in the message queue
    window.reset();
    pumpMessages (20);
    EXPECT_TRUE (rig.alerts.empty());
    // The version is recorded when the notice is shown, not when it is fetched, so a user who
    // closed the window early is still told on the next run.
    EXPECT_FALSE (rig.stateFile().exists());
}

TEST (UpdateCheck, TheStateFileCountsOnlyWhenItIsOurs)
{
    // The version is trimmed when read, and it counts only under the expected root element.
    // Broken, empty or foreign content reads as an empty version, the same as having announced
    // nothing.
    const std::pair<const char*, const char*> cases[] = {
        {R"(<VelmoUpdateState lastNotifiedVersion=" 1.0.2 "/>)", "1.0.2"},
        {R"(<OtherState lastNotifiedVersion="1.0.2"/>)", ""},
        {"not xml at all \x01\x02", ""},
        {"", ""},
        {R"(<VelmoUpdateState/>)", ""},
    };
    for (const auto& [content, version] : cases)
    {
        SCOPED_TRACE (content);
        UpdateCheckRig rig;
        // The temporary home does not have this folder yet, and the file can't be written without
        // it.
        ASSERT_TRUE (rig.stateFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (rig.stateFile().replaceWithText (content));
        EXPECT_EQ (UpdateState::getLastNotifiedVersion (VelmoPaths::getVelmoRoot()), version);
    }

    UpdateCheckRig rig;
    EXPECT_EQ (UpdateState::getLastNotifiedVersion (VelmoPaths::getVelmoRoot()), "") << "no file";
    EXPECT_TRUE (VelmoPaths::getVelmoRoot().isDirectory()) << "the folder is made on the way";

    ASSERT_TRUE (rig.stateFile().replaceWithText (R"(<OtherState lastNotifiedVersion="1.0.2"/>)"));
    LoopbackHttpServer server ([] (const juce::String&) { return serve (kOffer); });
    rig.check (server.url ("/update.json"));
    EXPECT_EQ (rig.alerts.size(), 1u) << "a foreign file means nothing was announced";
}

// Whether a check has started is remembered for the whole process, so the expectations before the
// first valid call hold only if no earlier test in the same process has started one. The order
// inside the test matters for the same reason: the two refused calls come before the accepted one.
TEST (UpdateCheck, TheProcessChecksOnceAndOnlyWithAnAddress)
{
    UpdateCheckRig rig;
    {
        EditorRig editorRig;
        editorRig.open();
    }
    if (VelmoUpdateChecker::buildSettings().documentUrl.isEmpty())
    {
        EXPECT_FALSE (VelmoUpdateChecker::hasStarted()) << "a build without an update address never asks";
    }

    LoopbackHttpServer server ([] (const juce::String&) { return serve (kOffer); });
    juce::Component laterWindow;
    VelmoUpdateChecker::checkForUpdates (nullptr, rig.settings (server.url ("/update.json")));
    EXPECT_FALSE (VelmoUpdateChecker::hasStarted()) << "no parent, no check";
    VelmoUpdateChecker::checkForUpdates (&rig.window, rig.settings ({}));
    EXPECT_FALSE (VelmoUpdateChecker::hasStarted()) << "no address, no check";

    VelmoUpdateChecker::checkForUpdates (&rig.window, rig.settings (server.url ("/update.json")));
    EXPECT_TRUE (VelmoUpdateChecker::hasStarted());
    // This starts no second check but replaces the window that will get the notice. No messages
    // are pumped between the two calls, so the notice can't reach the first window before the
    // replacement.
    VelmoUpdateChecker::checkForUpdates (&laterWindow, rig.settings (server.url ("/update.json")));

    ASSERT_TRUE (pumpMessagesUntil ([&rig] { return !rig.alerts.empty(); }));
    ASSERT_EQ (rig.alerts.size(), 1u);
    EXPECT_EQ (rig.alerts.front().parent, &laterWindow) << "the window opened last receives the notice";
    // One request for two valid calls shows that the second one did not ask the server again.
    EXPECT_EQ (server.requestedPaths().size(), 1);
}

TEST (UpdateCheck, TheRealAlertOverTheWindow)
{
    UpdateCheckRig rig;
    LoopbackHttpServer server ([] (const juce::String&) { return serve (kOffer); });
    EditorRig editorRig;
    auto& editor = editorRig.open();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    pumpMessages (40);

    auto settings =
        UpdateCheckSettings::withSystemActions (server.url ("/update.json"), kFallback, VelmoPaths::getVelmoRoot());
    // Just the link action is replaced, so the alert is the real one while no browser is opened by
    // the test.
    settings.openLink = [&rig] (const juce::String& link) { rig.opened.add (link); };
    UpdateCheckWorker worker (settings);
    worker.setAlertParent (&editor);
    worker.start();
    ASSERT_TRUE (worker.waitUntilFinished (10000));

    // The alert comes up from the message queue after the worker has ended, so the test pumps
    // until some component is modal and then checks that it is an alert window.
    ASSERT_TRUE (pumpMessagesUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
    auto* alert = juce::Component::getCurrentlyModalComponent();
    auto* alertWindow = dynamic_cast<juce::AlertWindow*> (alert);
    ASSERT_NE (alertWindow, nullptr);
    EXPECT_EQ (alertWindow->getName(), "Velmo Update");
    EXPECT_EQ (alertWindow->getNumButtons(), 2);
    pumpMessages (100);

    const auto image = renderScreenArea (editor.getScreenBounds());
    saveScreenshot (image, "help/update-alert.png");
    // Subtracting the editor's screen position turns screen coordinates into the editor's own,
    // which getLocalBounds uses.
    const auto alertArea = alertWindow->getScreenBounds() - editor.getScreenPosition();
    EXPECT_TRUE (editor.getLocalBounds().contains (alertArea)) << "the alert stands over the window";

    // Ends the alert with the confirm button's result without a mouse click. The callback that
    // opens the link arrives through the message queue, hence the pumping that follows.
    alertWindow->exitModalState (1); // "Click here!"
    pumpMessages (40);
    EXPECT_EQ (rig.opened, juce::StringArray ("https://example.invalid/v"));
    EXPECT_EQ (UpdateState::getLastNotifiedVersion (VelmoPaths::getVelmoRoot()), "1.0.2");
}
