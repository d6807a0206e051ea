/*
 * Tests that a polyphonic block gives each held external note a pattern bank of its own, and that
 * a further note takes over one bank while the rest play on. The fixture builds one block whose
 * banks send on separate channels, then each test alternates between feeding notes to the
 * coordinator and rendering the host up to a sample position. The recorded events are compared,
 * channel by channel, with the pattern expected for one root. Both tests finish by rendering past
 * the last release and checking that no note is left sounding.
 */
#include "playback/PlaybackCoordinator.h"

#include "support/BlockListRenderer.h"
#include "support/CoordinatorRig.h"
#include "support/InitPatternEvents.h"
#include "support/OfflineHost.h"

#include <gtest/gtest.h>

// A polyphonic block in an offline host at 120 BPM and 44.1 kHz (a quarter-note step lasts 22050 samples),
// playing the "Init" pattern (the twelve chromatic notes from the root) on each pattern bank. Bank k sends on
// channel k + 1, so each channel of the output shows what one bank played.

namespace
{
using namespace velmo::test;

constexpr std::int64_t kStep = 22050;
constexpr int kVelocity = 90;

class PolyphonicBlockInAHost : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        host = std::make_unique<OfflineHost> (44100.0, GetParam());
        render = std::make_unique<BlockListRenderer> (host->playHead, rig.blocks);

        block = rig.addBlock();
        auto& state = rig.block (block).state;
        state.stepFx.midiInputHandling = 1;
        for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
        {
            state.stepFx.banks[(size_t) bank].separateMidiOutput = true;
            state.stepFx.banks[(size_t) bank].midiOutChannel = bank + 1;
        }
        rig.block (block).prepareToPlay (host->getSampleRate(), GetParam());
    }

    // The renderer is built from the host's play head and the rig's blocks, so it stands below
    // both: members are destroyed in reverse order and the borrower goes first.
    CoordinatorRig rig;
    std::unique_ptr<OfflineHost> host;
    std::unique_ptr<BlockListRenderer> render;
    int block = -1;
};

TEST_P (PolyphonicBlockInAHost, FourHeldNotesEachPlayTheirOwnRootOnTheirOwnBank)
{
    const std::array<int, 4> roots{60, 64, 67, 71};
    for (const int root : roots)
        rig.coordinator.handleExternalNoteOn (root, kVelocity, 1);

    host->renderUntil (kStep * 5 / 2, *render);
    // Read back instead of assumed: the target of 55125 samples is not a multiple of any tested
    // block size. It falls in the third step, so the release must cut a sounding note short.
    const auto stop = host->getSamplePosition();
    for (const int root : roots)
        rig.coordinator.handleExternalNoteOff (root, 1);
    host->renderUntil (stop + kStep, *render);

    for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
    {
        SCOPED_TRACE (bank);
        // Banks are filled in the order the notes arrive: bank 0 holds 60 on channel 1, bank 3
        // holds 71 on channel 4. The index needs kBankCount to stay within the four roots.
        EXPECT_TRUE (sameEventsWithin (notesOnChannel (host->getEvents(), bank + 1),
                                       initPatternPlayed (roots[(size_t) bank], kVelocity, bank + 1, 0, stop, kStep)));
    }
    EXPECT_TRUE (soundingNotes (host->getEvents()).empty());
}

TEST_P (PolyphonicBlockInAHost, AStolenBankEndsItsNoteAndStartsTheNewRootWithoutDisturbingTheOthers)
{
    for (const int root : {60, 64, 67, 71})
        rig.coordinator.handleExternalNoteOn (root, kVelocity, 1);
    host->renderUntil (kStep * 3 / 2, *render);

    const auto steal = host->getSamplePosition();
    rig.coordinator.handleExternalNoteOn (72, kVelocity, 1);
    rig.coordinator.handleExternalNoteOff (71, 1); // its bank was stolen: nothing to release
    host->renderUntil (steal + kStep * 2, *render);

    const auto stop = host->getSamplePosition();
    for (const int note : {60, 64, 67, 72})
        rig.coordinator.handleExternalNoteOff (note, 1);
    host->renderUntil (stop + kStep, *render);

    // The fifth note lands on the bank of 71, so channel 4 carries two runs: 71 from sample 0 to
    // the steal, then 72 from the first note of its pattern, counted from the steal.
    auto expectedD = initPatternPlayed (71, kVelocity, 4, 0, steal, kStep);
    const auto restarted = initPatternPlayed (72, kVelocity, 4, steal, stop, kStep);
    expectedD.insert (expectedD.end(), restarted.begin(), restarted.end());
    EXPECT_TRUE (sameEventsWithin (notesOnChannel (host->getEvents(), 4), expectedD));
    EXPECT_TRUE (
        sameEventsWithin (notesOnChannel (host->getEvents(), 3), initPatternPlayed (67, kVelocity, 3, 0, stop, kStep)));
    EXPECT_TRUE (soundingNotes (host->getEvents()).empty());
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, PolyphonicBlockInAHost, ::testing::Values (64, 512, 4096),
                          [] (const auto& testInfo) { return "Block" + std::to_string (testInfo.param); });
} // namespace
