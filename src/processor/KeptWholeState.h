#pragma once

#include "model/DeviceState.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

// The last whole state, as a host would save it, kept while a window is open for a host that asks on another thread
// while the message thread is busy inside one of its messages for longer than the host may wait. Made again shortly
// after each edit, and taken from each restore a host makes, so that what such a host gets is never older than that.
// The playback's own changes (positions, roots, held values) are nothing a host saves: they make nothing again.
//
// Copies of the model share every step list that did not change since (IntervalEntryList), so making it again costs
// what the edits changed, not the whole model.
class KeptWholeState : private juce::Timer
{
public:
    using WholeState = std::shared_ptr<const DeviceState>;

    // How soon after an edit the state is made again (at most once per interval while edits go on): an edit of the
    // window, or one a musician made otherwise (a MIDI learn).
    static constexpr int kAfterEditMs = 100;

    // Message thread: a capture of the whole model as the host would save it.
    std::function<WholeState()> captureOnMessageThread;

    KeptWholeState() = default;
    ~KeptWholeState() override;

    KeptWholeState (const KeptWholeState&) = delete;
    KeptWholeState& operator= (const KeptWholeState&) = delete;

    // The state to keep from now on (a window opened), or none (no window is open any more).
    void keep (WholeState state);

    // Any thread: a count that moves with every state kept, taken before a capture so that the capture is kept only
    // when nothing newer was kept while it was made (a host's restore on another thread).
    std::uint64_t generation() const;
    // A capture of the model begun when the count stood at `generationBefore`; kept while one is kept.
    void keepCapture (WholeState state, std::uint64_t generationBefore);
    // The state a host's restore leaves, while one is kept. Restores are numbered in the order the host gave them; the
    // state of an older one never replaces that of a newer one.
    void keepRestored (WholeState state, std::uint64_t restoreOrder);

    // Message thread: the model was edited; the state is made again within kAfterEditMs, while one is kept.
    void modelEdited();

    // Any thread: the last whole state kept; null when none is kept.
    WholeState lastWhole() const;

private:
    void timerCallback() override;

    mutable std::mutex mutex;
    WholeState kept;
    std::uint64_t keptGeneration = 0;
    std::uint64_t lastRestoreOrder = 0;
};
