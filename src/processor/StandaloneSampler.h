#pragma once

#include "playback/SmoothedLevel.h"
#include "playback/SpscEventQueue.h"
#include "playback/StandaloneSamplerPort.h"
#include "playback/SynthEngine.h"
#include "playback/VoiceEnvelope.h"
#include "processor/AtomicEnvelope.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// The standalone application's sound settings and its sample player: the choice between the engines' sine
// synthesiser and one loaded WAV or AIFF sample, the two envelopes and polyphony limits, and up to 32 voices
// playing the sample pitched across the keyboard. The settings persist in "StandalonePlayback.xml".
//
// Threads. The message thread writes the settings, loads samples and pushes note events; the audio thread drains
// the events and renders (under the processor lock). The settings are atomics, so the audio thread sees each one
// whole; note events travel through a fixed lock-free queue; the sample is shared through a pointer guarded by a
// spin lock held only for a copy or a swap. The audio thread never frees sample memory: every replaced sample
// waits in the graveyard, which only the message thread empties once no voice holds it.
//
// In the plug-in the object exists but is never prepared, loaded or rendered.
class StandaloneSampler : public StandaloneSamplerPort
{
public:
    static constexpr int kSlotCount = 1;
    static constexpr int kMaxVoices = 32;
    static constexpr int kMaxSynthPolyphony = SynthEngine::kMaxPolyphony;
    static constexpr int kEventQueueCapacity = 4096;
    static constexpr double kMaxSampleSeconds = 240.0;

    static constexpr float kMaxAttackSeconds = VoiceEnvelope::kMaxAttackSeconds;
    static constexpr float kMaxDecaySeconds = VoiceEnvelope::kMaxDecaySeconds;
    static constexpr float kMaxReleaseSeconds = VoiceEnvelope::kMaxReleaseSeconds;

    // Times in seconds, sustain as a level 0..1 (the same envelope as the sine synthesiser's).
    using Envelope = VoiceEnvelope::Parameters;
    using Stage = VoiceEnvelope::Stage;

    // A loaded sample; never changed once installed, shared by the slot and the voices that play it.
    struct SampleData
    {
        juce::AudioBuffer<float> buffer; // 1 channel (mono file) or 2 (the first two of any wider file)
        double sampleRate = 44100.0;
        juce::String path;
        juce::String displayName; // the file name without extension
    };

    struct Voice
    {
        std::shared_ptr<const SampleData> sample; // keeps the data alive while the voice plays
        const void* source = nullptr;
        int note = -1;
        int fundamental = 60;
        double position = 0.0;  // in source frames
        double increment = 0.0; // source frames per output sample
        SmoothedLevel level;
        VoiceEnvelope envelope;
        bool active = false;
        bool released = false;
        bool fastFade = false;
        std::int64_t age = 0;
    };

    StandaloneSampler();
    ~StandaloneSampler() override = default;
    StandaloneSampler (const StandaloneSampler&) = delete;
    StandaloneSampler& operator= (const StandaloneSampler&) = delete;

    //==================================================================================================================
    // Settings: written directly on the message thread (then `saveState`), read at note-on on the audio thread.
    // Readers clamp them to their ranges.

    std::atomic<Source> source{Source::sine};
    std::atomic<int> fundamental{60}; // 0..127: the note at which the sample plays at its own pitch
    AtomicEnvelope synthEnvelope;
    AtomicEnvelope sampleEnvelope;
    std::atomic<int> synthPolyphony{kMaxSynthPolyphony}; // 1..128
    std::atomic<int> samplePolyphony{kMaxVoices};        // 1..32: how many voices, from the first, note-ons use

    // What the engines' sine synthesisers read (point `SynthEngine::settings` here).
    SynthEngine::Settings getSynthSettings() const;

    // StandaloneSamplerPort
    void pushEvent (const Event& event) override;
    Source getSource() const override;
    bool hasSample() const override;
    int getFundamental() const override;

    //==================================================================================================================
    // Samples (message thread)

    // Loads the file's first 240 seconds into the slot. False, with the previous sample kept, for any slot but 0
    // and for a file that is missing, that no registered format (WAV, AIFF) reads, or that has no frames or no rate.
    bool loadSampleIntoSlot (int slotIndex, const juce::File& file);

    // Replaces the slot's sample (null clears it); the previous one goes to the graveyard.
    void installSampleData (std::shared_ptr<const SampleData> data);

    // Frees the replaced samples that no voice holds any more.
    void sweepGraveyard();

    std::shared_ptr<const SampleData> getSampleData() const;
    int graveyardSize() const { return (int) graveyard.size(); }

    //==================================================================================================================
    // Audio thread (under the processor lock)

    // Silences every voice and discards the queued events.
    void prepareToPlay (double sampleRate, int blockSize);

    // Applies the queued events, then adds the sounding sample voices to the buffer's first samples.
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int numSamples);

    // Applies every queued event in order.
    void drainEvents();

    // Source frames per output sample for a note: 2^((note - fundamental) / 12) x source rate / output rate.
    double ratioFor (int note, int fundamental, double sourceRate) const;

    // Voice state, for the audio thread or while nothing renders.
    const Voice& getVoice (int index) const { return voices[(size_t) index]; }
    int activeVoiceCount() const;

    // Events lost to a full queue.
    std::int64_t droppedEventCount() const { return droppedEvents.load (std::memory_order_relaxed); }

    //==================================================================================================================
    // The settings file (message thread)

    // "StandalonePlayback.xml" in the user root folder, which is created when missing.
    static juce::File getSettingsFile();

    // Reads the settings file; a missing or bad file keeps the current settings, missing values keep theirs.
    void loadState();

    // Writes the settings and the loaded sample's path over the settings file, atomically.
    bool saveState() const;

private:
    struct Slot
    {
        juce::SpinLock slotLock; // guards the pointer; held only to copy or swap it
        std::shared_ptr<const SampleData> sample;
        std::atomic<bool> hasSample{false};
    };

    void startNote (const Event& event);
    void releaseNote (const Event& event);
    void retune (const Event& event);
    void changeFundamental (const Event& event);
    void fadeOutAll();
    void changeVelocity (const Event& event);
    void applyEvent (const Event& event);

    Voice& allocateVoice();
    int currentSamplePolyphony() const;
    void renderVoice (Voice& voice, float* const* channels, int numChannels, int numSamples);
    // A sounding voice goes silent within a few milliseconds instead of stopping with a click.
    static void startFastFade (Voice& voice);
    static void endVoice (Voice& voice);

    Slot slot;
    std::vector<std::shared_ptr<const SampleData>> graveyard;
    juce::AudioFormatManager formatManager;
    SpscEventQueue<Event, kEventQueueCapacity> eventFifo;
    std::array<Voice, kMaxVoices> voices{};
    std::int64_t voiceCounter = 0;
    double outputSampleRate = 0.0;

    // The audio thread's last whole read of `sampleEnvelope`, used when a read keeps overlapping a write.
    Envelope lastSampleEnvelope;
    std::atomic<std::int64_t> droppedEvents{0};
};
