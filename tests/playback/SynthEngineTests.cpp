/*
 * Checks a polyphonic sine synth by sending it notes, rendering short blocks and comparing samples
 * and voice state with values worked out by hand. The tests share one fixture that prepares a
 * fresh engine at 44.1 kHz and can feed it chosen settings. A voice starts at note-on, is marked
 * released at note-off, turns inactive once rendering brings its envelope to zero, and is removed
 * by the render after that. Many tests depend on this gap between silence and removal, so the
 * number and order of render calls matter. The last tests cover allocation and notes sent while
 * another thread renders.
 */
#include "playback/SynthEngine.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
constexpr double kTwoPi = juce::MathConstants<double>::twoPi;
using Stage = SynthEngine::Stage;

// The aliases further down all name this one class. GoogleTest takes the suite name from the
// alias, so the groups report separately while sharing the same setup.
struct SynthFixture : ::testing::Test
{
    SynthEngine synth;
    SynthEngine::Settings chosen;

    void SetUp() override { synth.prepareToPlay (44100.0, 512); }

    // The engine gets a function that reads the chosen member whenever it is called, so a second
    // call here changes what the engine sees next. The envelope values are attack, decay, sustain
    // and release: times in seconds, except sustain, which is a level from 0 to 1.
    void useSettings (SynthEngine::Envelope envelope, int polyphony = SynthEngine::kMaxPolyphony)
    {
        chosen = {envelope, polyphony};
        synth.settings = [this] { return chosen; };
    }

    // Returns a copy, so a test can keep it as a snapshot and compare it with the voice after
    // later calls. A missing voice records a failure but does not stop the test, which goes on
    // with a default voice.
    SynthEngine::Voice voice (int note)
    {
        const auto found = synth.findVoice (note);
        EXPECT_TRUE (found.has_value()) << "note " << note << " has no voice";
        return found.value_or (SynthEngine::Voice{});
    }

    // Discards the audio; only the progress of envelopes, phases and level glides matters to
    // callers. Voices that were already silent before the call are removed by it.
    void render (int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        synth.renderNextBlock (buffer, 0, numSamples);
    }
};

using SynthEnginePitch = SynthFixture;

TEST_F (SynthEnginePitch, PhaseIncrementFollowsEqualTemperamentFromA440)
{
    struct Case
    {
        int note;
        double sampleRate;
        double hertz;
    };
    // Expected frequencies follow 440 * 2^((note - 69) / 12): note 81 is twelve semitones up,
    // giving 880 Hz, and note 57 is twelve down, giving 220 Hz. The increment is in radians per
    // sample, about 0.0627 for 440 Hz at 44100.
    const Case cases[] = {
        {69, 44100.0, 440.0},      {81, 44100.0, 880.0},     {57, 48000.0, 220.0},
        {60, 44100.0, 261.625565}, {0, 96000.0, 8.17579892}, {127, 44100.0, 12543.853951},
    };
    for (const auto& c : cases)
        EXPECT_NEAR (SynthEngine::midiNoteToPhaseIncrement (c.note, c.sampleRate), kTwoPi * c.hertz / c.sampleRate,
                     1.0e-9)
            << "note " << c.note;

    synth.noteOn (69, 100);
    EXPECT_DOUBLE_EQ (voice (69).phaseIncrement, kTwoPi * 440.0 / 44100.0);
    EXPECT_EQ (voice (69).phase, 0.0);
}

TEST_F (SynthEnginePitch, PitchBendRetunesEverySoundingVoiceButKeepsItsKey)
{
    synth.noteOn (60, 100);
    synth.noteOn (64, 100);
    // A voice is looked up by the key that started it, while its note field holds the pitch it now
    // plays. After this bend both voices report note 72, yet they are still found under 60 and 64.
    synth.pitchBendTo (72);

    const auto bent = SynthEngine::midiNoteToPhaseIncrement (72, 44100.0);
    for (int note : {60, 64})
    {
        EXPECT_DOUBLE_EQ (voice (note).phaseIncrement, bent);
        EXPECT_EQ (voice (note).note, 72);
    }
    EXPECT_FALSE (synth.findVoice (72).has_value()) << "bending makes no new voice";

    synth.noteOff (60);
    EXPECT_TRUE (voice (60).released) << "the note that started the voice still ends it";
    EXPECT_FALSE (voice (64).released);

    synth.pitchBendTo (128);
    synth.pitchBendTo (-1);
    EXPECT_DOUBLE_EQ (voice (64).phaseIncrement, bent) << "notes outside 0..127 are ignored";
}

// With zero release the voice is silent after one sample, but its record stays until another
// render. The new note-on finds that record and must restore pitch, note and phase, or key 60
// would sound at the bent pitch of 72.
TEST_F (SynthEnginePitch, ANoteAfterItsSilentVoiceWasBentStartsAtItsOwnPitch)
{
    useSettings ({0.0f, 0.0f, 1.0f, 0.0f});
    synth.noteOn (60, 100);
    synth.pitchBendTo (72);
    synth.noteOff (60);
    render (1); // silent now, removed only by the next render

    synth.noteOn (60, 100);
    EXPECT_DOUBLE_EQ (voice (60).phaseIncrement, SynthEngine::midiNoteToPhaseIncrement (60, 44100.0));
    EXPECT_EQ (voice (60).note, 60);
    EXPECT_EQ (voice (60).phase, 0.0);
}

using SynthEngineRendering = SynthFixture;

TEST_F (SynthEngineRendering, FullVelocityAtSustainOneIsAQuarterSineOnEveryChannel)
{
    // Zero attack and decay put the envelope at 1 from the first sample, so the output is just the
    // level, 127/127 * 0.25, times the sine. The phase is used before it advances, which makes
    // sample 0 equal sin(0).
    useSettings ({0.0f, 0.0f, 1.0f, 0.25f});
    synth.noteOn (69, 127);

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    synth.renderNextBlock (buffer, 0, 512);

    const double increment = kTwoPi * 440.0 / 44100.0;
    for (int n = 0; n < 512; ++n)
    {
        const auto expected = (float) (0.25 * std::sin (n * increment));
        ASSERT_NEAR (buffer.getSample (0, n), expected, 1.0e-5f) << "sample " << n;
        ASSERT_EQ (buffer.getSample (1, n), buffer.getSample (0, n)) << "sample " << n;
    }
}

TEST_F (SynthEngineRendering, DefaultEnvelopeRisesOverFiveMillisecondsThenHoldsTheQuarterSine)
{
    synth.noteOn (69, 127);
    juce::AudioBuffer<float> buffer (1, 1024);
    buffer.clear();
    synth.renderNextBlock (buffer, 0, 1024);

    const double increment = kTwoPi * 440.0 / 44100.0;
    // The attack lasts 0.005 * 44100 = 220.5 samples, and sample n has already taken n + 1 steps.
    // Sample 219 is therefore at 220/220.5, and the next step would pass 1 and is held there, so
    // the plain sine can be expected from 221 on.
    const double attackIncrement = 1.0 / (0.005 * 44100.0);
    for (int n : {1, 50, 150, 219})
        EXPECT_NEAR (buffer.getSample (0, n), 0.25 * std::sin (n * increment) * (n + 1) * attackIncrement, 1.0e-4)
            << "attack sample " << n;
    for (int n = 221; n < 1024; ++n)
        ASSERT_NEAR (buffer.getSample (0, n), 0.25 * std::sin (n * increment), 1.0e-5) << "sample " << n;
    EXPECT_EQ (voice (69).envelope.stage, Stage::sustain) << "sustain 1 leaves nothing to decay";
}

TEST_F (SynthEngineRendering, AddsIntoTheGivenRangeAndContinuesThePhaseAcrossCalls)
{
    // A second engine renders the same note in one call as the reference. The split buffer starts
    // at 0.5 so that overwriting instead of adding would show, and the cut at sample 120 would
    // show a phase or envelope that restarted.
    SynthEngine reference;
    reference.prepareToPlay (44100.0, 512);
    reference.noteOn (64, 90);
    synth.noteOn (64, 90);

    juce::AudioBuffer<float> whole (1, 300);
    whole.clear();
    reference.renderNextBlock (whole, 0, 300);

    juce::AudioBuffer<float> split (1, 300);
    for (int n = 0; n < 300; ++n)
        split.setSample (0, n, 0.5f);
    synth.renderNextBlock (split, 0, 120);
    synth.renderNextBlock (split, 120, 180);

    for (int n = 0; n < 300; ++n)
        ASSERT_NEAR (split.getSample (0, n), 0.5f + whole.getSample (0, n), 1.0e-6f) << "sample " << n;
}

TEST_F (SynthEngineRendering, RangesOutsideTheBufferAreClampedToIt)
{
    synth.noteOn (60, 100);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    // The first range covers more than the 64 samples on both sides, and the non-zero last sample
    // shows that rendering reached the end. The next two are empty: one starts at the end of the
    // buffer, the other has a negative length.
    synth.renderNextBlock (buffer, -10, 1000);
    synth.renderNextBlock (buffer, 64, 10);
    synth.renderNextBlock (buffer, 500, -3);
    EXPECT_NE (buffer.getSample (0, 63), 0.0f);

    juce::AudioBuffer<float> noChannels (0, 64);
    synth.renderNextBlock (noChannels, 0, 64);
    EXPECT_TRUE (voice (60).active);
}

using SynthEngineEnvelope = SynthFixture;

TEST_F (SynthEngineEnvelope, WalksAttackDecaySustainAndReleaseSampleBySample)
{
    // At 64 Hz these times give exact steps: attack 4 samples, decay 4, release 2.
    synth.prepareToPlay (64.0, 16);
    useSettings ({0.0625f, 0.0625f, 0.5f, 0.03125f});
    synth.noteOn (60, 127);

    struct Expected
    {
        float value;
        Stage stage;
    };
    // The stage read after a render is the one the next sample will use, so the value 1.0 is
    // already paired with decay and the first 0.5 after the decay with sustain. Attack climbs by
    // 1/4, decay falls by (1 - 0.5)/4 = 0.125.
    const Expected held[] = {
        {0.25f, Stage::attack}, {0.5f, Stage::attack},  {0.75f, Stage::attack},
        {1.0f, Stage::decay},   {0.875f, Stage::decay}, {0.75f, Stage::decay},
        {0.625f, Stage::decay}, {0.5f, Stage::sustain}, {0.5f, Stage::sustain},
    };
    for (size_t i = 0; i < std::size (held); ++i)
    {
        render (1);
        EXPECT_FLOAT_EQ (voice (60).envelope.value, held[i].value) << "held sample " << i;
        EXPECT_EQ (voice (60).envelope.stage, held[i].stage) << "held sample " << i;
    }

    synth.noteOff (60);
    // Release falls from 0.5 in two steps of 0.25. Reaching zero makes the voice inactive, but it
    // can still be found until one more render.
    render (1);
    EXPECT_FLOAT_EQ (voice (60).envelope.value, 0.25f);
    EXPECT_EQ (voice (60).envelope.stage, Stage::release);
    EXPECT_TRUE (voice (60).active);
    render (1);
    EXPECT_FLOAT_EQ (voice (60).envelope.value, 0.0f);
    EXPECT_FALSE (voice (60).active) << "silent and released";
    render (1);
    EXPECT_EQ (synth.voiceCount(), 0) << "removed by the following render";
}

TEST_F (SynthEngineEnvelope, WithoutAttackDecayOrReleaseTheVoiceStartsAtSustainAndStopsAtOnce)
{
    useSettings ({0.0f, 0.0f, 0.7f, 0.0f});
    synth.noteOn (60, 127);
    render (1);
    EXPECT_FLOAT_EQ (voice (60).envelope.value, 0.7f);
    EXPECT_EQ (voice (60).envelope.stage, Stage::sustain);

    synth.noteOff (60);
    juce::AudioBuffer<float> buffer (1, 32);
    buffer.clear();
    synth.renderNextBlock (buffer, 0, 32);
    EXPECT_EQ (buffer.getMagnitude (0, 0, 32), 0.0f) << "silent from the sample after the note-off";
    EXPECT_FALSE (voice (60).active);
    render (1);
    EXPECT_EQ (synth.voiceCount(), 0);
}

TEST_F (SynthEngineEnvelope, ARetriggerDuringReleaseClimbsFromTheCurrentValue)
{
    synth.noteOn (60, 127);
    // 1000 samples are well past the 220.5-sample attack, so release starts from 1. It takes 0.25
    // * 44100 = 11025 samples, so 100 of them leave about 0.991; one attack step of 0.0045 then
    // stays below 1 and is not cut off.
    render (1000);
    synth.noteOff (60);
    render (100);
    const auto releasing = voice (60);
    ASSERT_EQ (releasing.envelope.stage, Stage::release);
    ASSERT_LT (releasing.envelope.value, 1.0f);

    synth.noteOn (60, 127);
    EXPECT_EQ (voice (60).envelope.stage, Stage::attack);
    EXPECT_FLOAT_EQ (voice (60).envelope.value, releasing.envelope.value);
    EXPECT_FALSE (voice (60).released);
    render (1);
    EXPECT_NEAR (voice (60).envelope.value, releasing.envelope.value + 1.0f / (0.005f * 44100.0f), 1.0e-6f);
}

TEST_F (SynthEngineEnvelope, SettingsSupplyTheEnvelopeWithinItsRanges)
{
    // No settings function has been assigned yet, so these are the engine's own defaults.
    const auto defaults = synth.getEnvelopeParameters();
    EXPECT_FLOAT_EQ (defaults.attack, 0.005f);
    EXPECT_FLOAT_EQ (defaults.decay, 0.1f);
    EXPECT_FLOAT_EQ (defaults.sustain, 1.0f);
    EXPECT_FLOAT_EQ (defaults.release, 0.25f);

    useSettings ({0.2f, 0.3f, 0.4f, 0.5f});
    EXPECT_FLOAT_EQ (synth.getEnvelopeParameters().decay, 0.3f);

    useSettings ({-1.0f, 9.0f, 2.0f, 20.0f});
    const auto clamped = synth.getEnvelopeParameters();
    EXPECT_FLOAT_EQ (clamped.attack, 0.0f);
    EXPECT_FLOAT_EQ (clamped.decay, 5.0f);
    EXPECT_FLOAT_EQ (clamped.sustain, 1.0f);
    EXPECT_FLOAT_EQ (clamped.release, 10.0f);
}

// NaN fails every ordered comparison, so a plain min/max clamp can let it through. Once in the
// envelope it would spread to all later samples, hence the check on the rendered output as well.
TEST_F (SynthEngineEnvelope, SettingsThatAreNotNumbersCountAsZeroAndTheVoiceStaysFinite)
{
    useSettings ({std::nanf (""), std::nanf (""), 0.5f, std::nanf ("")});
    const auto clamped = synth.getEnvelopeParameters();
    EXPECT_EQ (clamped.attack, 0.0f);
    EXPECT_EQ (clamped.decay, 0.0f);
    EXPECT_EQ (clamped.release, 0.0f);

    synth.noteOn (60, 127);
    juce::AudioBuffer<float> buffer (1, 64);
    buffer.clear();
    synth.renderNextBlock (buffer, 0, 64);
    for (int n = 0; n < 64; ++n)
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, n))) << "sample " << n;
}

using SynthEngineLevel = SynthFixture;

TEST_F (SynthEngineLevel, VelocitySetsAQuarterScaledLevel)
{
    struct Case
    {
        int velocity;
        float level;
    };
    for (const auto& c : {Case{127, 0.25f}, Case{64, 64.0f / 127.0f * 0.25f}, Case{300, 0.25f}, Case{0, 0.0f}})
    {
        // Removes the voice from the previous case. Without this the note-on would retrigger it,
        // and the current level would glide from the old value instead of starting at the target.
        synth.prepareToPlay (44100.0, 512);
        synth.noteOn (60, c.velocity);
        EXPECT_FLOAT_EQ (voice (60).level.current, c.level) << "velocity " << c.velocity;
        EXPECT_FLOAT_EQ (voice (60).level.target, c.level) << "velocity " << c.velocity;
    }
}

TEST_F (SynthEngineLevel, VelocityChangesGlideToTheirTargetOver256Samples)
{
    synth.noteOn (60, 127);
    // Velocity is raised to at least 1 here, giving 1/127 * 0.25, about 0.002. A note-on with
    // velocity 0 differs: it starts at level 0.
    synth.setNoteVelocity (60, 0);
    const float target = 1.0f / 127.0f * 0.25f;
    EXPECT_FLOAT_EQ (voice (60).level.target, target) << "velocity 0 still leaves the softest level";
    EXPECT_FLOAT_EQ (voice (60).level.current, 0.25f);

    // Half of the 256-sample glide, so a linear change sits at the midpoint, about 0.126. The next
    // render is longer than the 128 samples left and must stop exactly on the target.
    render (128);
    EXPECT_NEAR (voice (60).level.current, (0.25f + target) / 2.0f, 1.0e-5f);
    render (300); // a new call glides the rest of the way
    EXPECT_FLOAT_EQ (voice (60).level.current, target);

    synth.setNoteVelocity (60, 500);
    EXPECT_FLOAT_EQ (voice (60).level.target, 0.25f);

    synth.noteOff (60);
    synth.setNoteVelocity (60, 10);
    EXPECT_FLOAT_EQ (voice (60).level.target, 0.25f) << "a released voice keeps its level";
}

// Unlike a silent voice, one that still sounds must not jump in phase or level, since a jump would
// be heard as a click. Only the target changes, to 30/127 * 0.25, about 0.059.
TEST_F (SynthEngineLevel, ARetriggeredVoiceKeepsItsPhaseAndGlidesToTheNewLevel)
{
    synth.noteOn (60, 127);
    render (100);
    const auto before = voice (60);
    synth.noteOn (60, 30);
    EXPECT_EQ (voice (60).phase, before.phase);
    EXPECT_FLOAT_EQ (voice (60).level.current, 0.25f);
    EXPECT_FLOAT_EQ (voice (60).level.target, 30.0f / 127.0f * 0.25f);
}

using SynthEnginePolyphony = SynthFixture;

TEST_F (SynthEnginePolyphony, NewNotesBeyondTheLimitAreRefusedButRetriggersAreNot)
{
    useSettings ({}, 2);
    synth.noteOn (60, 100);
    synth.noteOn (64, 100);
    synth.noteOn (67, 100);
    EXPECT_FALSE (synth.findVoice (67).has_value());
    EXPECT_EQ (synth.activeVoiceCount(), 2);

    synth.noteOn (60, 50);
    EXPECT_FLOAT_EQ (voice (60).level.target, 50.0f / 127.0f * 0.25f) << "the held note retriggers";
    EXPECT_EQ (synth.activeVoiceCount(), 2);

    synth.noteOff (64);
    synth.noteOn (67, 100);
    EXPECT_FALSE (synth.findVoice (67).has_value()) << "a releasing voice still sounds and counts";

    // 22050 samples are 0.5 s, twice the release. One render is enough to free the place, because
    // a silent voice no longer counts as active even while its record is kept.
    render (22050); // well past the 0.25 s release
    synth.noteOn (67, 100);
    EXPECT_TRUE (voice (67).active);
    EXPECT_EQ (synth.activeVoiceCount(), 2);
}

TEST_F (SynthEnginePolyphony, ASilentVoiceWaitingForRemovalDoesNotEscapeTheLimit)
{
    useSettings ({0.0f, 0.0f, 1.0f, 0.0f}, 1);
    synth.noteOn (60, 100);
    synth.noteOff (60);
    render (1); // 60 silent, still kept until the next render
    synth.noteOn (62, 100);
    ASSERT_TRUE (voice (62).active);

    // Key 60 still has its silent record, but restarting it would make two sounding voices with a
    // limit of 1. The limit therefore applies to silent records too, and only a voice that still
    // sounds may retrigger freely.
    synth.noteOn (60, 100);
    EXPECT_FALSE (voice (60).active);
    EXPECT_EQ (synth.activeVoiceCount(), 1);
}

TEST_F (SynthEnginePolyphony, AllowsEveryNoteAtTheDefaultLimit)
{
    for (int note = 0; note < 128; ++note)
        synth.noteOn (note, 100);
    EXPECT_EQ (synth.activeVoiceCount(), 128);
}

using SynthEngineLifecycle = SynthFixture;

TEST_F (SynthEngineLifecycle, NotesBeforeARateIsKnownOrOutsideTheKeyboardAreIgnored)
{
    SynthEngine unprepared;
    unprepared.noteOn (60, 100);
    unprepared.pitchBendTo (62);
    EXPECT_EQ (unprepared.voiceCount(), 0);

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    unprepared.renderNextBlock (buffer, 0, 64);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);

    // A rate of zero counts as no rate at all; dividing by it could not give a usable phase
    // increment.
    unprepared.prepareToPlay (0.0, 64);
    unprepared.noteOn (60, 100);
    EXPECT_EQ (unprepared.voiceCount(), 0);

    for (int note : {-1, 128, 1000})
    {
        synth.noteOn (note, 100);
        synth.noteOff (note);
        synth.setNoteVelocity (note, 100);
        EXPECT_FALSE (synth.findVoice (note).has_value());
    }
    synth.noteOff (61); // a note without a voice
    EXPECT_EQ (synth.voiceCount(), 0);
}

// Phase increments depend on the sample rate, so voices kept from 44100 would play sharp at 48000
// by a factor of about 1.09.
TEST_F (SynthEngineLifecycle, PrepareRemovesEveryVoice)
{
    synth.noteOn (60, 100);
    synth.noteOn (61, 100);
    synth.prepareToPlay (48000.0, 256);
    EXPECT_EQ (synth.voiceCount(), 0);

    synth.noteOn (69, 100);
    EXPECT_DOUBLE_EQ (voice (69).phaseIncrement, kTwoPi * 440.0 / 48000.0);
}

TEST_F (SynthEngineLifecycle, AudioThreadCallsNeverAllocate)
{
    // The settings function is assigned before counting begins, so only the engine calls are
    // measured. 43 notes are started per block, which stays under the limit of 64.
    useSettings ({0.001f, 0.01f, 0.5f, 0.001f}, 64);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    synth.renderNextBlock (buffer, 0, 512); // warm-up

    const auto allocations = velmo::test::countAllocations (
        [&]
        {
            for (int block = 0; block < 50; ++block)
            {
                for (int note = 0; note < 128; note += 3)
                    synth.noteOn (note, 100 + block % 20);
                synth.setNoteVelocity (30, 64);
                synth.pitchBendTo (40 + block % 12);
                synth.renderNextBlock (buffer, 0, 512);
                // Every second started note is released, 22 of 43. The release of about 44 samples
                // ends within the next render, so the following block restarts these silent voices
                // and retriggers the 21 still held.
                for (int note = 0; note < 128; note += 6)
                    synth.noteOff (note);
                synth.renderNextBlock (buffer, 0, 512);
            }
            synth.getEnvelopeParameters();
            synth.prepareToPlay (48000.0, 512);
        });
    EXPECT_EQ (allocations, 0);
}

TEST_F (SynthEngineLifecycle, NotesFromAnotherThreadWhileRenderingLeaveAConsistentState)
{
    // Must come before the thread starts, because the settings are plain data and may not change
    // while both threads use the engine. Zero release lets a voice fall silent within one rendered
    // sample.
    useSettings ({0.0f, 0.0f, 1.0f, 0.0f});
    std::atomic<bool> done{false};

    std::thread renderer (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 64);
            while (!done.load())
            {
                buffer.clear();
                synth.renderNextBlock (buffer, 0, 64);
            }
        });

    for (int round = 0; round < 2000; ++round)
    {
        const int note = round % 128;
        synth.noteOn (note, 100);
        synth.pitchBendTo ((note + 7) % 128);
        synth.noteOff (note);
    }
    done.store (true);
    renderer.join();

    // Notes sent after the thread's last block may not have been rendered yet. The first render
    // silences them and the second removes them, so both are needed before the count can be zero.
    render (1);
    render (1);
    EXPECT_EQ (synth.voiceCount(), 0) << "every note ended and its voice was removed";
}
} // namespace
