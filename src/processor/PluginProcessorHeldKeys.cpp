#include "processor/PluginProcessor.h"

#include <algorithm>

// Keys held down through a change of what plays them. A preset taken in owes the keys held then their notes: the next
// asynchronous update plays them into it through the whole routing (pools, madrigals, zones), as they were played
// into the old one, so each ends with its own note-off. That update runs on the message thread, whichever thread made
// the change, and before the next block of an offline render, so a bounce plays what real time plays. A block given a
// new pattern is stopped first: it takes the held keys it sounded again, the way they reached it, once its new pattern
// is in place.

void VelmoAudioProcessor::oweHeldKeysToTheNextPreset()
{
    heldExternalKeys.oweEveryKey();
    if (heldExternalKeys.owesAny())
        requestAsyncWork (AsyncWorkSignal::heldKeysOwed);
}

std::vector<HeldExternalKeys::Key>
VelmoAudioProcessor::takeHeldKeysOwedBeyond (const ProcessorHandOver::ExternalNoteQueue::Ready& notes)
{
    if (!heldExternalKeys.owesAny())
        return {};
    // A key let go among the notes that came since the change is not played again only to end at once.
    notes.forEach (
        [this] (const PendingExternalNote& record)
        {
            if (record.endsEveryKey)
            {
                for (const auto& key : heldExternalKeys.keys())
                    if (key.channel >= 1 && (record.channel == 0 || key.channel == record.channel))
                        heldExternalKeys.letGo (key.note, key.channel);
            }
            else if (!record.isNoteOn)
                heldExternalKeys.letGo (record.note, record.channel);
        });
    auto owed = heldExternalKeys.takeOwedKeys();
    // Nor is one whose note-off the queue refused: it ends after these records.
    owed.erase (std::remove_if (owed.begin(), owed.end(),
                                [this] (const HeldExternalKeys::Key& key) {
                                    return key.channel >= 1 &&
                                           handOver.refusedNoteOffs.isMarked (key.channel, key.note);
                                }),
                owed.end());
    return owed;
}

void VelmoAudioProcessor::endKeysWhoseNoteOffsWereRefused()
{
    handOver.refusedNoteOffs.takeEach (
        [this] (int channel, int note)
        {
            if (heldExternalKeys.velocityOf (note, channel).has_value())
                handleExternalNoteOff (note, channel);
        });
}

VelmoAudioProcessor::HeldKeysOnBlock VelmoAudioProcessor::heldKeysSoundingOn (int block)
{
    HeldKeysOnBlock held;
    if (block < 0 || block >= (int) blocks.size() || blocks[(size_t) block] == nullptr || coordinator == nullptr)
        return held;
    // Read only, but under both locks: the audio thread's routes write the madrigals' records.
    const juce::ScopedLock model (modelLock);
    const ProcessorLock::ScopedLockType lock (processorLock);
    held.blockId = blocks[(size_t) block]->state.blockId;
    held.throughMadrigal = getMadrigalIndexForBlock (block) >= 0;

    // A madrigal member hears the keys only through its madrigal, which remembers whom each held note went to.
    std::vector<PlaybackCoordinator::ExternalNote> notes;
    if (held.throughMadrigal)
        madrigalHeldTargets.editEach (
            [&notes, block] (const MadrigalHeldTargets::Entry& entry)
            {
                if (entry.delivery.externalInput &&
                    std::find (entry.targets.begin(), entry.targets.end(), block) != entry.targets.end())
                    notes.push_back ({entry.key.note, entry.delivery.channel});
                return true;
            });
    else
        notes = coordinator->externalNotesHeldBy (block);

    // In the order the keys went down: a monophonic block plays the newest again.
    for (const auto& key : heldExternalKeys.keys())
        if (std::find (notes.begin(), notes.end(), PlaybackCoordinator::ExternalNote{key.note, key.channel}) !=
            notes.end())
            held.keys.push_back (key);
    return held;
}

void VelmoAudioProcessor::soundHeldKeysAgainOn (const HeldKeysOnBlock& held)
{
    if (held.keys.empty() || coordinator == nullptr)
        return;
    const ScopedModelEdit edit (*this);
    const int block = blockIndexForId (held.blockId);
    if (block < 0)
        return;
    for (const auto& key : held.keys)
    {
        // A key let go meanwhile has ended: it is not played again.
        const auto velocity = heldExternalKeys.velocityOf (key.note, key.channel);
        if (!velocity)
            continue;
        if (!held.throughMadrigal)
        {
            coordinator->startBlockForExternalNote (block, key.note, *velocity, key.channel);
            continue;
        }
        // The madrigal's note still names the member, so that its note-off reaches the member again.
        bool stillNamed = false;
        madrigalHeldTargets.editEach (
            [&] (const MadrigalHeldTargets::Entry& entry)
            {
                stillNamed = stillNamed ||
                             (entry.delivery.externalInput && entry.key.note == key.note &&
                              entry.delivery.channel == key.channel &&
                              std::find (entry.targets.begin(), entry.targets.end(), block) != entry.targets.end());
                return true;
            });
        if (stillNamed)
            coordinator->handleDirectExternalPatternNote (block, true, key.note, *velocity, key.channel);
    }
}
