#pragma once

#include <array>
#include <atomic>

// The values the modulation matrices read as their sources: incoming controllers, pressure, pitch bend and
// velocity, and the notes and controller lanes the pattern blocks play. The processor writes them as MIDI and
// pattern notes arrive, on the audio thread in the plug-in; the matrix reads them on the message thread. Every
// value is an atomic, so each is always seen whole and no side waits for the other. Atomics start at zero (C++20
// value-initialises them), apart from the values given here.
struct ModulationSourceValues
{
    static constexpr int kControllerCount = 128;
    static constexpr int kNoteCount = 128;
    static constexpr int kPatternCount = 64; // only blocks 0 to 63 are sources
    static constexpr int kPatternLaneCount = 12;
    static constexpr float kNoPolyAftertouch = -1.0f;

    std::array<std::atomic<float>, kControllerCount> ccSourceValues;       // value / 127
    std::array<std::atomic<float>, kPatternCount> patternNoteSourceValues; // last published note-on / 127
    std::array<std::atomic<int>, kPatternCount> patternNoteEventCounts;    // note-ons published
    std::array<std::array<std::atomic<float>, kPatternLaneCount>, kPatternCount> patternLaneSourceValues;
    std::atomic<float> aftertouchSourceValue{0.0f};
    // Per note; kNoPolyAftertouch since the note's last note-on or note-off, where the channel value stands in.
    std::array<std::atomic<float>, kNoteCount> polyAftertouchValues;
    std::atomic<float> velocitySourceValue{0.0f};
    std::atomic<float> sustainSourceValue{0.0f};
    std::atomic<float> expressionSourceValue{0.0f};
    std::atomic<float> modWheelSourceValue{0.0f};
    std::atomic<float> pitchBendSourceValue{0.5f}; // centred

    ModulationSourceValues() = default;
    ModulationSourceValues (const ModulationSourceValues&) = delete;
    ModulationSourceValues& operator= (const ModulationSourceValues&) = delete;
};
