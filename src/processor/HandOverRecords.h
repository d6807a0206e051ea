#pragma once

#include <cstdint>

// The records that travel through the processor's hand-over queues between the audio thread and the message
// thread. Posters clamp every field to its range before writing (ProcessorHandOver).

// A note the host sent, on its way to the note routing, or the end of every key held on a channel (the host's all
// notes off or all sound off).
struct PendingExternalNote
{
    bool isNoteOn = false;
    int note = 0;              // 0..127
    int velocity = 0;          // 1..127 on, 0 off
    int channel = 1;           // 1..16; 0 with endsEveryKey: every channel
    double ppq = -1.0;         // the host position where a note-on was played; -1 unknown (host stopped, or a note-off)
    bool endsEveryKey = false; // every key held on the channel ends; note and velocity say nothing
};

// The block that played a routed note (id 0: none, or not a block) and how often the stop that releases what the
// note reaches had come when the note was played: a note-on played before its source stopped is not delivered after
// the stop, which has already stopped what the source drove, or it would start it again with nothing left to stop it.
struct PlayedNoteSource
{
    std::uint64_t blockId = 0;
    std::uint32_t stops = 0;
};

// A Global Matrix route note for a polyphonic block; always a note-on.
struct PendingMatrixPolyNote
{
    int blockIndex = -1;
    int note = 0;            // 0..127
    int velocity = 0;        // 1..127
    PlayedNoteSource played; // counted by the stops of the source block's main engine
};

// A note a MIDI pool sends straight to the plug-in's output in the next audio block.
struct PendingDirectMidiNote
{
    bool isNoteOn = false;
    int channel = 1;  // 1..16
    int note = 0;     // 0..127
    int velocity = 0; // 1..127 on, 0 off
};

// A note offered to the MIDI pools by a pattern block or an external channel.
struct PendingMidiPoolSourceEvent
{
    int sourceIndex = -1; // 0..63 a block, 64..79 external channel 1..16 (63 + channel)
    int sourceId = -1;    // the voice stream the note belongs to
    bool fromPattern = true;
    bool isNoteOn = false;
    int note = 0;            // 0..127
    int velocity = 0;        // 1..127 on, 0 off
    PlayedNoteSource played; // a block's note, counted by the stops of the block's last playing engine
};

// A note one pattern plays for another that listens to it (or a madrigal hands on), delivered in order.
struct PendingInternalPatternMidiEvent
{
    int destinationBlock = -1;
    int sourceBlock = -1;     // block index, or a madrigal's source key
    int sourceBank = -1;      // -1 the main engine, 0..3 a bank engine
    int lane = -1;            // -1 none, else 0..31
    int destinationBank = -1; // -1 the block as a whole, else 0..3 one bank
    bool authorised = false;  // a madrigal delivery, which reaches the member whatever its own MIDI In says
    bool isNoteOn = false;
    int note = 0;            // 0..127
    int velocity = 0;        // 1..127 on, 0 off
    PlayedNoteSource played; // counted by the stops of the engine that played it
};
