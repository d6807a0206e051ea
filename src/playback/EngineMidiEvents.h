#pragma once

#include "model/MidiCodes.h"
#include "playback/PlaybackEngine.h"

#include <algorithm>

// The MIDI events an engine sends, built by the same rules on both of its outputs: the standalone half queues them
// for the next audio block, the audio-block scheduler places them inside the block.
namespace EngineMidiEvents
{
using Event = PlaybackEngine::PendingMidiEvent;

// Event types.
inline constexpr int kNoteOn = 0;
inline constexpr int kNoteOff = 1;
inline constexpr int kController = 2;
inline constexpr int kPitchWheel = 3;

// The controller number that addresses the internal matrix controller rather than a MIDI controller.
inline constexpr int kInternalController = 128;

inline int clampMidi (int value)
{
    return std::clamp (value, 0, 127);
}

// Note events keep the two route codes; anything else that is not a channel plays on channel 1.
inline int noteChannelCode (int outCode)
{
    return outCode >= 1 && outCode <= MidiCodes::noOutput ? outCode : 1;
}

// Controllers and the pitch wheel only ever go to a channel.
inline int controllerChannel (int outCode)
{
    return outCode >= 1 && outCode <= 16 ? outCode : 1;
}

inline bool isRouteCode (int outCode)
{
    return outCode == MidiCodes::globalMatrixRoute || outCode == MidiCodes::noOutput;
}

// A note event the ledger tracks: its clamped note is also the note its note-off is matched by.
inline Event noteEvent (bool on, int note, int velocity, int outCode, int sourceId, bool publish, bool preTransposed)
{
    const int data1 = clampMidi (note);
    return {.type = on ? kNoteOn : kNoteOff,
            .data1 = data1,
            .data2 = clampMidi (velocity),
            .channelCode = noteChannelCode (outCode),
            .sourceId = sourceId,
            .sourceNote = data1,
            .tracked = true,
            .publish = publish,
            .preTransposed = preTransposed};
}

inline Event controllerEvent (int controller, int value, int outCode)
{
    return {.type = kController,
            .data1 = clampMidi (controller),
            .data2 = clampMidi (value),
            .channelCode = controllerChannel (outCode)};
}

// A bend from -8192 to 8191; 0 is the centre.
inline Event pitchWheelEvent (int bend, int outCode)
{
    bend = std::clamp (bend, -8192, 8191);
    return {.type = kPitchWheel,
            .data1 = bend & 127,
            .data2 = (bend + 8192) >> 7,
            .channelCode = controllerChannel (outCode)};
}
} // namespace EngineMidiEvents
