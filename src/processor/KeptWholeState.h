#pragma once

#include "model/DeviceState.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <mutex>

// The last whole state, as a host would save it, kept while a window is open for a host that asks on another thread
// while the message thread is busy inside one of its messages for longer than the host may wait. Made again shortly
// after each change of the model, whatever makes it, so that what such a host gets is never older than that.
class KeptWholeState : private juce::Timer
{
public:
    using WholeState = std::shared_ptr<const DeviceState>;

    // How soon after a change the state is made again (at most once per interval while changes go on): an edit of the
    // window, or one a musician made otherwise (a MIDI learn), and the playback's own changes, which come with every
    // note and so are taken at a slower pace.
    static constexpr int kAfterEditMs = 100;
    static constexpr int kAfterPlaybackChangeMs = 1000;

    // Message thread: a capture of the whole model as the host would save it.
    std::function<WholeState()> captureOnMessageThread;

    KeptWholeState() = default;
    ~KeptWholeState() override;

    KeptWholeState (const KeptWholeState&) = delete;
    KeptWholeState& operator= (const KeptWholeState&) = delete;

    // The state to keep from now on (a window opened), or none (no window is open any more).
    void keep (WholeState state);
    // A state captured or restored for another reason, kept while one is kept.
    void keepIfKeeping (WholeState state);
    // Message thread: the model changed; the state is made again within `delayMs`, while one is kept.
    void modelChanged (int delayMs);

    // Any thread: the last whole state kept; null when none is kept.
    WholeState lastWhole() const;

private:
    void timerCallback() override;

    mutable std::mutex mutex;
    WholeState kept;
};
