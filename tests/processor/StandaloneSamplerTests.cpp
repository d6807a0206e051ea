/*
 * Drives a StandaloneSampler block by block and compares its output, voices, event queue and
 * sample ownership with values worked out by hand. The helpers build small samples in memory: a
 * constant one exposes gain and envelope, a ramp exposes the read position. The fixture's note
 * helpers only queue an event, which reaches the voices during the next render call, so a test
 * queues events, renders, and then inspects the audio or getVoice. Voice indices in the checks
 * follow from the order of the note-ons. The last group builds its own samplers and checks how
 * settings are clamped and handed on.
 */
#include "processor/StandaloneSampler.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using Envelope = StandaloneSampler::Envelope;
using Event = StandaloneSampler::Event;
using SampleData = StandaloneSampler::SampleData;
using Stage = StandaloneSampler::Stage;

// An envelope without attack or decay: the voice plays at the sustain level from its first sample.
constexpr Envelope kFlat{0.0f, 0.0f, 1.0f, 0.0f};
constexpr float kFullLevel = 0.5f; // velocity 127

// Calls valueAt with (channel, frame) for every sample. The loops must cover the whole buffer,
// because setSize does not clear newly allocated memory by default. The result is shared as const,
// so the test and the sampler can hold the same data without either changing it.
std::shared_ptr<const SampleData> makeSample (int numChannels, int numFrames, double sampleRate,
                                              const std::function<float (int, int)>& valueAt)
{
    auto data = std::make_shared<SampleData>();
    data->buffer.setSize (numChannels, numFrames);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int frame = 0; frame < numFrames; ++frame)
            data->buffer.setSample (channel, frame, valueAt (channel, frame));
    data->sampleRate = sampleRate;
    data->path = "/memory/sample.wav";
    data->displayName = "sample";
    return data;
}

// With the same value in every frame, the output does not depend on pitch or read position, only
// on level and envelope. The default length is one second at 44100 Hz, far longer than the blocks
// rendered here, so a voice does not run off the end by accident.
std::shared_ptr<const SampleData> makeConstantSample (float value, int numFrames = 44100, double rate = 44100.0)
{
    return makeSample (1, numFrames, rate, [value] (int, int) { return value; });
}

// Each frame's value is its own index, so an output value tells the position it was read at.
std::shared_ptr<const SampleData> makeRampSample (int numFrames, double rate)
{
    return makeSample (1, numFrames, rate, [] (int, int frame) { return (float) frame; });
}

// Each test gets a new sampler, prepared at 44100 Hz with a flat envelope. The aliases further
// down give this one fixture several suite names, so they only group the test output.
struct SamplerFixture : ::testing::Test
{
    std::unique_ptr<StandaloneSampler> sampler = std::make_unique<StandaloneSampler>();
    int engineA = 0, engineB = 0; // two senders, told apart by address

    void prepare (double rate = 44100.0, int blockSize = 512) { sampler->prepareToPlay (rate, blockSize); }

    void SetUp() override
    {
        prepare();
        // Note-ons take their envelope from this field, so a test that needs another one must set
        // it before the render call that starts the note.
        sampler->sampleEnvelope = kFlat;
    }

    // Fills in a whole event and queues it. A null source stands for engineA, so tests with a
    // single sender can leave it out. The fundamental of 60 means that note 60 plays at ratio 1
    // when the sample and output rates match.
    void send (int type, int note, int velocity = 127, const void* source = nullptr, int fundamental = 60)
    {
        Event event;
        event.type = type;
        event.source = source != nullptr ? source : &engineA;
        event.note = note;
        event.velocity = velocity;
        event.fundamental = fundamental;
        sampler->pushEvent (event);
    }

    void noteOn (int note, int velocity = 127, const void* source = nullptr, int fundamental = 60)
    {
        send (StandaloneSampler::noteOnEvent, note, velocity, source, fundamental);
    }

    void noteOff (int note, const void* source = nullptr) { send (StandaloneSampler::noteOffEvent, note, 0, source); }

    juce::AudioBuffer<float> render (int numSamples, int numChannels = 2)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        // A new AudioBuffer is uninitialised and the voices add to what is there, so without this
        // clear the checks would read leftover memory.
        buffer.clear();
        sampler->renderNextBlock (buffer, numSamples);
        return buffer;
    }

    // Copies channel 0 out, since the buffer it was rendered into is gone when this returns.
    std::vector<float> renderLeft (int numSamples)
    {
        const auto buffer = render (numSamples);
        return {buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples};
    }
};

//======================================================================================================================

using SamplerLevels = SamplerFixture;

TEST_F (SamplerLevels, AConstantSampleSoundsAtHalfTheVelocityLevel)
{
    sampler->installSampleData (makeConstantSample (1.0f));
    for (const int velocity : {127, 64, 1})
    {
        // Preparing again silences the voice of the previous velocity. Otherwise the constant
        // signals would add up: after 127, velocity 64 would give about 0.5 + 0.252 instead of
        // 0.252.
        sampler->prepareToPlay (44100.0, 512);
        noteOn (60, velocity);
        const auto left = renderLeft (64);
        for (int i = 0; i < 64; ++i)
            ASSERT_FLOAT_EQ (left[(size_t) i], (float) velocity / 127.0f * 0.5f) << "velocity " << velocity;
    }
}

TEST_F (SamplerLevels, StereoSamplesSpreadOverTheOutputChannels)
{
    sampler->installSampleData (
        makeSample (2, 1000, 44100.0, [] (int channel, int) { return channel == 0 ? 1.0f : 0.25f; }));

    struct Case
    {
        int outputChannels;
        std::vector<float> expected;
    };
    // Left is 0.5 and right 0.125, so the middle is 0.3125. A single output gets that average, and
    // with four outputs the channels after the first two get it as well.
    const float left = 1.0f * kFullLevel, right = 0.25f * kFullLevel, middle = (left + right) * 0.5f;
    const Case cases[] = {
        {1, {middle}},
        {2, {left, right}},
        {4, {left, right, middle, middle}},
    };

    for (const auto& c : cases)
    {
        sampler->prepareToPlay (44100.0, 512);
        noteOn (60);
        const auto buffer = render (8, c.outputChannels);
        for (int channel = 0; channel < c.outputChannels; ++channel)
            EXPECT_FLOAT_EQ (buffer.getSample (channel, 7), c.expected[(size_t) channel])
                << c.outputChannels << " output channels, channel " << channel;
    }
}

TEST_F (SamplerLevels, AMonoSampleReadsItsOneChannelOnBothSides)
{
    sampler->installSampleData (makeConstantSample (0.8f));
    noteOn (60);
    const auto buffer = render (4);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 3), 0.8f * kFullLevel);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 3), 0.8f * kFullLevel);
}

TEST_F (SamplerLevels, VoicesAddToWhatTheBufferAlreadyHolds)
{
    sampler->installSampleData (makeConstantSample (1.0f));
    noteOn (60);
    noteOn (64);
    juce::AudioBuffer<float> buffer (2, 4);
    buffer.clear();
    buffer.setSample (0, 0, 0.125f);
    sampler->renderNextBlock (buffer, 4);
    // Both voices play the constant 1.0 at level 0.5, whatever their pitch, so the sum is 0.125 +
    // 1.0 = 1.125. Sample 3 started at zero and shows the voices alone.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 0.125f + 2.0f * kFullLevel);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 3), 2.0f * kFullLevel);
}

TEST_F (SamplerLevels, AVelocityChangeGlidesAHeldVoiceButLeavesAReleasedOneAlone)
{
    sampler->installSampleData (makeConstantSample (1.0f));
    sampler->sampleEnvelope = Envelope{0.0f, 0.0f, 1.0f, 1.0f}; // a long release keeps the released voice sounding
    noteOn (60, 127);
    noteOn (62, 127);
    // The first block starts both voices, so that the events queued below act on sounding voices:
    // note 60 on voice 0 and note 62 on voice 1.
    render (1);
    // The release has to be queued before the velocity changes, because voice 1 must already be
    // releasing when its own change arrives.
    noteOff (62);
    send (StandaloneSampler::velocityChangeEvent, 60, 0);
    send (StandaloneSampler::velocityChangeEvent, 62, 0);
    render (1);

    EXPECT_FLOAT_EQ (sampler->getVoice (0).level.target, 0.0f);
    // The glide covers 0.5 in 256 equal steps, so after one sample the level is 0.5 - 0.5 / 256 =
    // 0.498046875.
    EXPECT_NEAR (sampler->getVoice (0).level.current, kFullLevel - kFullLevel / 256.0f, 1.0e-7f) << "one step of 256";
    EXPECT_FLOAT_EQ (sampler->getVoice (1).level.target, kFullLevel);
    // The level is kept apart from the envelope: voice 1 is fading through its release, yet its
    // level stays at 0.5.
    EXPECT_FLOAT_EQ (sampler->getVoice (1).level.current, kFullLevel);

    render (256);
    EXPECT_FLOAT_EQ (sampler->getVoice (0).level.current, 0.0f) << "a block of 256 samples reaches the target";
}

//======================================================================================================================

using SamplerPitch = SamplerFixture;

TEST_F (SamplerPitch, RatioFollowsSemitonesAndTheTwoRates)
{
    struct Case
    {
        int note, fundamental;
        double sourceRate, expected;
    };
    // The expected ratio is 2^((note - fundamental) / 12) times source rate over output rate, with
    // the 44100 Hz from SetUp as output rate. The last row combines both parts: an octave down
    // gives 0.5, and 48000 / 44100 raises it to about 0.544.
    const Case cases[] = {
        {60, 60, 44100.0, 1.0},
        {72, 60, 44100.0, 2.0},
        {48, 60, 44100.0, 0.5},
        {60, 60, 88200.0, 2.0},
        {60, 60, 22050.0, 0.5},
        {67, 60, 44100.0, std::pow (2.0, 7.0 / 12.0)},
        {60, 72, 48000.0, 0.5 * 48000.0 / 44100.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (sampler->ratioFor (c.note, c.fundamental, c.sourceRate), c.expected)
            << "note " << c.note << " over " << c.fundamental << " at " << c.sourceRate;
}

TEST_F (SamplerPitch, ARampReadsAtTheNotesRatioWithLinearInterpolation)
{
    struct Case
    {
        int note;
        double sourceRate;
        double framesPerSample;
    };
    const Case cases[] = {
        {60, 44100.0, 1.0}, {72, 44100.0, 2.0}, // an octave up advances two frames per output sample
        {60, 88200.0, 2.0},                     // so does a sample at twice the output rate at the fundamental
        {48, 44100.0, 0.5}, {67, 44100.0, std::pow (2.0, 7.0 / 12.0)},
    };

    for (const auto& c : cases)
    {
        // Silences the previous case's voice, so the new note lands on voice 0 and sounds alone.
        sampler->prepareToPlay (44100.0, 512);
        // 256 output samples at the highest ratio, 2, reach frame 512, so 4096 frames keep every
        // case clear of the sample's end.
        sampler->installSampleData (makeRampSample (4096, c.sourceRate));
        noteOn (c.note);
        const auto left = renderLeft (256);
        // At ratio 0.5, output sample 1 reads position 0.5, halfway between the values 0 and 1,
        // and comes out as 0.5 * 0.5 = 0.25. Reading whole frames only would give 0 or 0.5 there.
        for (int k = 0; k < 256; ++k)
            ASSERT_NEAR (left[(size_t) k], (float) (k * c.framesPerSample) * kFullLevel, 2.0e-4)
                << "note " << c.note << " at " << c.sourceRate << ", output sample " << k;

        // The position already points at the next read, hence 256 steps after 256 samples and not
        // 255.
        EXPECT_NEAR (sampler->getVoice (0).position, 256 * c.framesPerSample, 1.0e-9);
    }
}

TEST_F (SamplerPitch, AVoiceEndsWhenItsNextFrameIsBeyondTheSample)
{
    sampler->installSampleData (makeRampSample (10, 44100.0));
    noteOn (60);
    const auto left = renderLeft (16);
    // Interpolation needs the frame after the current one. Position 8 can still use frame 9, but
    // position 9 has no successor, so ten frames give nine output samples, the last being 8 * 0.5
    // = 4.0.
    for (int k = 0; k < 9; ++k)
        EXPECT_FLOAT_EQ (left[(size_t) k], (float) k * kFullLevel) << k;
    for (int k = 9; k < 16; ++k)
        EXPECT_EQ (left[(size_t) k], 0.0f) << k;
    EXPECT_FALSE (sampler->getVoice (0).active);
    EXPECT_EQ (sampler->getVoice (0).sample, nullptr) << "an ended voice lets go of its sample";
}

TEST_F (SamplerPitch, RetuneMovesOnlyTheSendersVoicesAndANewFundamentalMovesAll)
{
    sampler->installSampleData (makeConstantSample (1.0f));
    noteOn (60, 127, &engineA);
    noteOn (64, 127, &engineB);
    render (1);

    // The event's note is the new one, not the one to look for: voice 0 is found by its sender and
    // goes from 60 to 72, an increment of 2^(12 / 12) = 2.
    send (StandaloneSampler::retuneEvent, 72, 0, &engineA);
    render (1);
    EXPECT_EQ (sampler->getVoice (0).note, 72);
    EXPECT_DOUBLE_EQ (sampler->getVoice (0).increment, 2.0);
    EXPECT_EQ (sampler->getVoice (1).note, 64);

    // Sent by engineB, yet engineA's voice follows too. Voice 0 is now 24 semitones above the
    // fundamental, so its increment is 4, and voice 1 is 16 above it, about 2.52.
    send (StandaloneSampler::newFundamentalEvent, -1, 0, &engineB, 48);
    render (1);
    EXPECT_DOUBLE_EQ (sampler->getVoice (0).increment, 4.0) << "72 over 48";
    EXPECT_DOUBLE_EQ (sampler->getVoice (1).increment, sampler->ratioFor (64, 48, 44100.0));
    EXPECT_EQ (sampler->getVoice (1).fundamental, 48);
}

//======================================================================================================================

using SamplerEnvelope = SamplerFixture;

// At an output rate of 8 Hz, half a second is four samples, so every envelope step is exact.
TEST_F (SamplerEnvelope, AttackDecaySustainAndReleaseStepPerSample)
{
    // The sample made below also has a rate of 8 Hz, so note 60 reads it at ratio 1 and its 1000
    // frames outlast the test.
    prepare (8.0, 64);
    sampler->installSampleData (makeConstantSample (1.0f, 1000, 8.0));
    sampler->sampleEnvelope = Envelope{0.5f, 0.5f, 0.5f, 0.5f};
    noteOn (60);

    // The envelope steps before it is applied, so the first sample is 0.25 and not 0. The attack
    // rises by 1 / 4 per sample, and the decay then falls by 0.5 / 4 = 0.125 per sample until it
    // holds at 0.5.
    const std::vector<float> attackAndDecay{0.25f, 0.5f, 0.75f, 1.0f, 0.875f, 0.75f, 0.625f, 0.5f, 0.5f, 0.5f};
    const auto held = renderLeft ((int) attackAndDecay.size());
    for (size_t i = 0; i < attackAndDecay.size(); ++i)
        EXPECT_FLOAT_EQ (held[i], attackAndDecay[i] * kFullLevel) << "sample " << i;

    noteOff (60);
    // The release starts from the held 0.5 and takes four samples of 0.125 each. The fifth value
    // shows that the output stays silent afterwards.
    const std::vector<float> release{0.375f, 0.25f, 0.125f, 0.0f, 0.0f};
    const auto released = renderLeft ((int) release.size());
    for (size_t i = 0; i < release.size(); ++i)
        EXPECT_FLOAT_EQ (released[i], release[i] * kFullLevel) << "release sample " << i;
    EXPECT_FALSE (sampler->getVoice (0).active) << "the voice ends when its release reaches 0";
}

TEST_F (SamplerEnvelope, WithoutAttackOrDecayAVoiceStartsAtItsSustainLevel)
{
    sampler->installSampleData (makeConstantSample (1.0f));
    sampler->sampleEnvelope = Envelope{0.0f, 0.0f, 0.6f, 0.0f};
    noteOn (60);
    const auto left = renderLeft (2);
    EXPECT_FLOAT_EQ (left[0], 0.6f * kFullLevel);
    EXPECT_EQ (sampler->getVoice (0).envelope.stage, Stage::sustain);
}

TEST_F (SamplerEnvelope, WithoutAttackADecayStartsFromFullLevel)
{
    prepare (8.0, 64);
    sampler->installSampleData (makeConstantSample (1.0f, 1000, 8.0));
    sampler->sampleEnvelope = Envelope{0.0f, 0.5f, 0.5f, 0.0f};
    noteOn (60);
    const auto left = renderLeft (2);
    // The decay starts at 1.0 and has taken its first step of 0.5 / 4 = 0.125 by the first sample,
    // so full level itself is not heard.
    EXPECT_FLOAT_EQ (left[0], 0.875f * kFullLevel);
    EXPECT_FLOAT_EQ (left[1], 0.75f * kFullLevel);
}

TEST_F (SamplerEnvelope, ReleaseZeroSilencesTheVoiceFromTheNextSample)
{
    sampler->installSampleData (makeConstantSample (1.0f));
    noteOn (60);
    render (10);
    // The event is applied at the start of the next block, so even that block's first sample must
    // be silent.
    noteOff (60);
    const auto left = renderLeft (4);
    for (const auto value : left)
        EXPECT_EQ (value, 0.0f);
    EXPECT_FALSE (sampler->getVoice (0).active);
}

TEST_F (SamplerEnvelope, ANoteOffReleasesOnlyTheSendersVoicesOfThatNote)
{
    sampler->installSampleData (makeConstantSample (1.0f));
    noteOn (60, 127, &engineA);
    noteOn (60, 127, &engineB);
    noteOn (62, 127, &engineA);
    render (1);

    // With the fixture's release of 0, one rendered sample is enough for a released voice to
    // become inactive, so the active flag shows which voices the event matched.
    noteOff (60, &engineA);
    render (1);
    EXPECT_FALSE (sampler->getVoice (0).active);
    EXPECT_TRUE (sampler->getVoice (1).active) << "another engine's voice of the same note";
    EXPECT_TRUE (sampler->getVoice (2).active) << "another note of the same engine";
}

TEST_F (SamplerEnvelope, AllNotesOffFadesEveryVoiceOutWithin96Samples)
{
    sampler->installSampleData (makeConstantSample (1.0f));
    // A release of five seconds would last 220500 samples, so only a separate, faster fade can end
    // the voices within this block.
    sampler->sampleEnvelope = Envelope{0.0f, 0.0f, 1.0f, 5.0f};
    noteOn (60, 127, &engineA);
    noteOn (64, 127, &engineB);
    render (1);

    // The event carries note -1 and engineA as its sender, and still ends engineB's voice.
    send (StandaloneSampler::allNotesOffEvent, -1);
    const auto left = renderLeft (96);
    // Each voice's output drops by 1 / 96 in the first sample, so two voices give 2 * (0.5 - 1 /
    // 96), about 0.979.
    EXPECT_NEAR (left[0], 2.0f * (kFullLevel - 1.0f / 96.0f), 1.0e-6f) << "a fade, not a cut";
    EXPECT_EQ (sampler->activeVoiceCount(), 0);
    EXPECT_EQ (left[95], 0.0f);
}

//======================================================================================================================

using SamplerVoices = SamplerFixture;

TEST_F (SamplerVoices, AFullPolyphonyRestartsTheOldestVoiceWithTheNewNote)
{
    sampler->installSampleData (makeConstantSample (1.0f));
    sampler->samplePolyphony = 4;
    for (const int note : {60, 62, 64, 65})
    {
        noteOn (note);
        // Rendering between the note-ons gives the voices different ages, and voice 0 becomes the
        // oldest.
        render (8);
    }

    noteOn (67);
    render (8);

    EXPECT_EQ (sampler->getVoice (0).note, 67) << "the oldest voice";
    // Eight samples at 2^(7 / 12) put the restarted voice near position 12. Had it kept its old
    // position, it would be beyond 32 after the four earlier blocks.
    EXPECT_NEAR (sampler->getVoice (0).position, 8.0 * sampler->ratioFor (67, 60, 44100.0), 1.0e-9)
        << "restarted from the sample's start";
    EXPECT_EQ (sampler->getVoice (1).note, 62);
    EXPECT_EQ (sampler->getVoice (3).note, 65);
    EXPECT_FALSE (sampler->getVoice (4).active) << "voices beyond the polyphony stay unused";

    noteOn (69);
    render (1);
    EXPECT_EQ (sampler->getVoice (1).note, 69) << "then the next oldest";
}

TEST_F (SamplerVoices, ANoteTakesTheFirstFreeVoice)
{
    sampler->installSampleData (makeConstantSample (1.0f));
    noteOn (60);
    noteOn (62);
    noteOn (64);
    render (1);
    // This frees voice 1 while voices 0 and 2 go on sounding, so note 67 must fill that gap and
    // not open voice 3.
    noteOff (62);
    render (1);
    noteOn (67);
    render (1);
    EXPECT_EQ (sampler->getVoice (1).note, 67);
    EXPECT_FALSE (sampler->getVoice (3).active);
}

TEST_F (SamplerVoices, LoweringThePolyphonyFadesTheSurplusVoicesOutWithin96Samples)
{
    sampler->installSampleData (makeConstantSample (1.0f));
    for (int i = 0; i < 12; ++i)
        noteOn (48 + i);
    render (16);
    ASSERT_EQ (sampler->activeVoiceCount(), 12);

    sampler->samplePolyphony = 8;
    render (1);
    for (int i = 8; i < 12; ++i)
    {
        EXPECT_TRUE (sampler->getVoice (i).active) << "voice " << i << " fades rather than stops";
        EXPECT_TRUE (sampler->getVoice (i).fastFade);
    }

    // One sample of the fade was rendered above, so these 95 complete the 96.
    render (95);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE (sampler->getVoice (i).active) << "voice " << i;
    for (int i = 8; i < 12; ++i)
        EXPECT_FALSE (sampler->getVoice (i).active) << "voice " << i;

    // Voices 8 to 11 are free by now but lie beyond the polyphony, so the note takes over voice 0,
    // the oldest of the eight still sounding.
    noteOn (80);
    render (1);
    EXPECT_EQ (sampler->getVoice (0).note, 80) << "new notes only use the first 8 voices";
}

TEST_F (SamplerVoices, NothingStartsWithoutAPlayableSample)
{
    noteOn (60);
    render (8);
    EXPECT_EQ (sampler->activeVoiceCount(), 0) << "no sample";

    // One frame is too short, because interpolation reads a frame and its successor.
    sampler->installSampleData (makeConstantSample (1.0f, 1));
    noteOn (60);
    render (8);
    EXPECT_EQ (sampler->activeVoiceCount(), 0) << "one frame";

    // The playback ratio is proportional to the sample's rate, so a rate of 0 would leave a voice
    // standing on its first frame without ever reaching the end.
    sampler->installSampleData (makeSample (1, 100, 0.0, [] (int, int) { return 1.0f; }));
    noteOn (60);
    render (8);
    EXPECT_EQ (sampler->activeVoiceCount(), 0) << "no rate";
}

TEST_F (SamplerVoices, AnUnpreparedSamplerRendersNothingAndPreparingDiscardsQueuedEvents)
{
    // The fixture's own sampler is already prepared by SetUp, so this test needs a separate one.
    StandaloneSampler unprepared;
    unprepared.installSampleData (makeConstantSample (1.0f));
    Event on;
    on.note = 60;
    unprepared.pushEvent (on);

    juce::AudioBuffer<float> buffer (2, 16);
    buffer.clear();
    unprepared.renderNextBlock (buffer, 16);
    EXPECT_EQ (buffer.getMagnitude (0, 16), 0.0f);

    // The note-on from above must not sound late, once the sampler is able to render. The buffer
    // is still all zero, so it can be reused without clearing.
    unprepared.prepareToPlay (44100.0, 16);
    unprepared.renderNextBlock (buffer, 16);
    EXPECT_EQ (buffer.getMagnitude (0, 16), 0.0f);
    EXPECT_EQ (unprepared.activeVoiceCount(), 0);
}

TEST_F (SamplerVoices, PreparingAgainSilencesEverySoundingVoice)
{
    sampler->installSampleData (makeConstantSample (1.0f));
    noteOn (60);
    noteOn (64);
    render (4);
    prepare (48000.0, 128);
    EXPECT_EQ (sampler->activeVoiceCount(), 0);
    // Voices take over the new rate while idle, so notes started later get envelope times that fit
    // it.
    EXPECT_EQ (sampler->getVoice (0).envelope.sampleRate, 48000.0);
    EXPECT_EQ (render (8).getMagnitude (0, 8), 0.0f);
}

TEST_F (SamplerVoices, AFullEventQueueDropsAndCountsTheEvent)
{
    // Note-offs without a sounding voice change nothing when rendered, which makes them harmless
    // filler. The queue must hold exactly kEventQueueCapacity events before the next one is
    // dropped.
    for (int i = 0; i < StandaloneSampler::kEventQueueCapacity; ++i)
        noteOff (60);
    EXPECT_EQ (sampler->droppedEventCount(), 0);

    noteOff (60);
    EXPECT_EQ (sampler->droppedEventCount(), 1);

    render (1);
    noteOff (60);
    // The count is a running total, so it stays at 1. An event that still found the queue full
    // would make it 2.
    EXPECT_EQ (sampler->droppedEventCount(), 1) << "rendering drains the queue";
}

//======================================================================================================================

using SamplerSampleLifetime = SamplerFixture;

TEST_F (SamplerSampleLifetime, AReplacedSampleLivesUntilItsVoicesEndAndASweepFreesIt)
{
    auto first = makeConstantSample (1.0f);
    const std::weak_ptr<const SampleData> firstAlive = first;
    // Moving the pointer in leaves the test without an owning reference, so the weak pointer
    // expires as soon as the sampler lets go.
    sampler->installSampleData (std::move (first));
    EXPECT_TRUE (sampler->hasSample());

    noteOn (60);
    render (8);
    sampler->installSampleData (makeConstantSample (0.5f));
    EXPECT_EQ (sampler->graveyardSize(), 1) << "a voice still plays the first sample";
    EXPECT_FALSE (firstAlive.expired());

    const auto left = renderLeft (4);
    EXPECT_FLOAT_EQ (left[0], kFullLevel) << "the sounding voice keeps its sample";

    // With release 0 the voice ends in this block and drops its reference. The graveyard's own
    // reference is then the last one, which leaves the freeing to sweepGraveyard.
    noteOff (60);
    render (4);
    EXPECT_FALSE (firstAlive.expired()) << "the audio thread never frees a sample";

    sampler->sweepGraveyard();
    EXPECT_TRUE (firstAlive.expired());
    EXPECT_EQ (sampler->graveyardSize(), 0);
}

TEST_F (SamplerSampleLifetime, ClearingTheSlotStopsNewNotesButNotTheSoundingOnes)
{
    sampler->installSampleData (makeConstantSample (1.0f));
    noteOn (60);
    render (1);
    sampler->installSampleData (nullptr);
    EXPECT_FALSE (sampler->hasSample());
    EXPECT_EQ (sampler->getSampleData(), nullptr);

    noteOn (64);
    render (1);
    // Only the old voice is left: note 64 found an empty slot and was not started, while note 60
    // plays on from the reference it holds.
    EXPECT_EQ (sampler->activeVoiceCount(), 1);
    EXPECT_EQ (sampler->getVoice (0).note, 60);
}

TEST_F (SamplerSampleLifetime, RenderingAllocatesNothingAfterWarmUp)
{
    sampler->installSampleData (
        makeSample (2, 44100, 48000.0, [] (int c, int f) { return c == 0 ? 0.5f : f * 1.0e-5f; }));
    sampler->sampleEnvelope = Envelope{0.001f, 0.01f, 0.7f, 0.002f};
    // The warm-up block, rendered before counting starts, takes any one-time allocations.
    render (512);

    for (int round = 0; round < 4; ++round)
    {
        // Forty notes exceed both polyphony limits used below, 32 and 5, so the counted blocks
        // also cover taking over sounding voices.
        for (int note = 40; note < 80; ++note)
            noteOn (note, 100, note % 2 == 0 ? &engineA : &engineB);
        send (StandaloneSampler::retuneEvent, 70, 0, &engineA);
        send (StandaloneSampler::newFundamentalEvent, -1, 0, &engineA, 55);
        send (StandaloneSampler::velocityChangeEvent, 79, 20, &engineB);
        for (int note = 40; note < 60; ++note)
            noteOff (note, note % 2 == 0 ? &engineA : &engineB);

        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        sampler->samplePolyphony = round % 2 == 0 ? 32 : 5;
        // Only the rendering is counted. The events are queued and the buffer is created
        // beforehand, so the first of the eight blocks handles the whole backlog.
        const auto allocations = velmo::test::countAllocations (
            [&]
            {
                for (int block = 0; block < 8; ++block)
                    sampler->renderNextBlock (buffer, 512);
            });
        EXPECT_EQ (allocations, 0) << "round " << round;

        // The 512 samples outlast the fade of at most 96, so the next round starts without
        // sounding voices.
        send (StandaloneSampler::allNotesOffEvent, -1);
        render (512);
    }
}

//======================================================================================================================

TEST (SamplerSettings, TheSynthSettingsComeFromTheSynthEnvelopeAndPolyphonyClamped)
{
    StandaloneSampler sampler;
    EXPECT_EQ (sampler.getSynthSettings().polyphony, 128);
    EXPECT_FLOAT_EQ (sampler.getSynthSettings().envelope.attack, 0.005f);

    // Only the attack is within range. The decay is cut to 5, the sustain raised to 0, the release
    // cut to 10, and the polyphony of 0 set below becomes 1.
    sampler.synthEnvelope = Envelope{0.5f, 9.0f, -1.0f, 20.0f};
    sampler.synthPolyphony = 0;
    const auto settings = sampler.getSynthSettings();
    EXPECT_FLOAT_EQ (settings.envelope.attack, 0.5f);
    EXPECT_FLOAT_EQ (settings.envelope.decay, 5.0f);
    EXPECT_FLOAT_EQ (settings.envelope.sustain, 0.0f);
    EXPECT_FLOAT_EQ (settings.envelope.release, 10.0f);
    EXPECT_EQ (settings.polyphony, 1);

    SynthEngine synth;
    // The callback holds a reference to the sampler, which therefore has to outlive the synth.
    // Declaring the sampler first ensures that, as locals are destroyed in reverse order.
    synth.settings = [&sampler] { return sampler.getSynthSettings(); };
    synth.prepareToPlay (44100.0, 512);
    // Changed after prepareToPlay, so the limit of two voices can only take effect if the synth
    // asks for its settings again later.
    sampler.synthPolyphony = 2;
    synth.noteOn (60, 100);
    synth.noteOn (64, 100);
    synth.noteOn (67, 100);
    EXPECT_EQ (synth.activeVoiceCount(), 2);
}

TEST (SamplerSettings, ThePortReportsTheChosenSourceAndTheClampedFundamental)
{
    StandaloneSampler sampler;
    StandaloneSamplerPort& port = sampler;
    EXPECT_EQ (port.getSource(), StandaloneSampler::Source::sine);
    EXPECT_FALSE (port.playsSample());

    // Choosing the sample source is not enough: playsSample also needs sample data, so it turns
    // true only after the install below.
    sampler.source = StandaloneSampler::Source::sample;
    EXPECT_FALSE (port.playsSample()) << "no sample loaded";
    sampler.installSampleData (makeConstantSample (1.0f));
    EXPECT_TRUE (port.playsSample());

    sampler.fundamental = 300;
    EXPECT_EQ (port.getFundamental(), 127);
}

TEST (SamplerSettings, NoteOnsUseTheSampleEnvelopeClamped)
{
    StandaloneSampler sampler;
    sampler.prepareToPlay (1000.0, 64);
    sampler.installSampleData (makeConstantSample (1.0f, 100, 1000.0));
    // NaN compares false with everything, so a clamp built on comparisons alone would let it
    // through. Here it must become 0, while the decay of 7 becomes 5 and the sustain of 1.5
    // becomes 1.
    sampler.sampleEnvelope = Envelope{std::nanf (""), 7.0f, 1.5f, 0.25f};
    // Only the note is set, as the event's default type is already a note-on. The checks below
    // read the clamped values from the voice it starts.
    Event on;
    on.note = 60;
    sampler.pushEvent (on);
    juce::AudioBuffer<float> buffer (2, 1);
    sampler.renderNextBlock (buffer, 1);

    const auto& voice = sampler.getVoice (0);
    EXPECT_EQ (voice.envelope.parameters.attack, 0.0f);
    EXPECT_EQ (voice.envelope.parameters.decay, 5.0f);
    EXPECT_EQ (voice.envelope.parameters.sustain, 1.0f);
    EXPECT_TRUE (std::isfinite (buffer.getSample (0, 0)));
}
} // namespace
