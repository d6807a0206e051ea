#pragma once

#include "model/CompiledPattern.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// What the window last copied out of every engine's latest-step mailbox, by block position. The vectors grow with
// the block list; a block that leaves takes its entries with it.
struct PlaybackPoll
{
    static constexpr int kBankCount = 4;
    static constexpr int kCountedRows = 64; // the rows whose fired steps an engine counts
    using BankSeen = std::array<std::uint32_t, kBankCount>;
    using BankValues = std::array<int, kBankCount>;

    // An engine's fired-step counters as the window last read them: they tell which step fired and ended between
    // two frames, when the mailbox already holds the stop that followed it.
    struct FireCounts
    {
        const void* engine = nullptr; // the engine they were read from (the block at a position may change)
        int fired = 0;
        std::array<int, kCountedRows> rows{};
    };
    using BankFireCounts = std::array<FireCounts, kBankCount>;

    std::vector<std::uint32_t> mainStepSequenceSeen;
    std::vector<int> mainStepNote;
    std::vector<int> mainStepSourceRow;
    std::vector<int> mainStepClockTick;
    std::vector<int> mainStepKind; // of the last event read: 0 stopped, 1 step, 2 clock tick
    std::vector<FireCounts> mainStepFires;
    std::vector<BankSeen> bankStepSequenceSeen;
    std::vector<BankValues> bankStepNote;
    std::vector<BankValues> bankStepSourceRow;
    std::vector<BankValues> bankStepClockTick;
    std::vector<BankValues> bankStepKind;
    std::vector<BankFireCounts> bankStepFires;

    // Allocates only when the block list has grown past the vectors.
    void growTo (std::size_t blockCount)
    {
        if (mainStepSequenceSeen.size() < blockCount)
        {
            mainStepSequenceSeen.resize (blockCount, 0u);
            mainStepNote.resize (blockCount, -1);
            mainStepSourceRow.resize (blockCount, -1);
            mainStepClockTick.resize (blockCount, -1);
            mainStepKind.resize (blockCount, 0);
            mainStepFires.resize (blockCount);
        }
        if (bankStepSequenceSeen.size() < blockCount)
        {
            constexpr BankValues none{-1, -1, -1, -1};
            bankStepSequenceSeen.resize (blockCount, BankSeen{});
            bankStepNote.resize (blockCount, none);
            bankStepSourceRow.resize (blockCount, none);
            bankStepClockTick.resize (blockCount, none);
            bankStepKind.resize (blockCount, BankValues{});
            bankStepFires.resize (blockCount);
        }
    }

    // A block left the list: its entries go, and those of the blocks behind it move down with them, so that no
    // other block shows what it played last (its stop is never read now).
    void forgetBlockAt (std::size_t block)
    {
        const auto erase = [block] (auto& entries)
        {
            if (block < entries.size())
                entries.erase (entries.begin() + (std::ptrdiff_t) block);
        };
        erase (mainStepSequenceSeen);
        erase (mainStepNote);
        erase (mainStepSourceRow);
        erase (mainStepClockTick);
        erase (mainStepKind);
        erase (mainStepFires);
        erase (bankStepSequenceSeen);
        erase (bankStepNote);
        erase (bankStepSourceRow);
        erase (bankStepClockTick);
        erase (bankStepKind);
        erase (bankStepFires);
    }

    bool covers (int block) const { return block >= 0 && block < (int) mainStepNote.size(); }
    bool coversBanks (int block) const { return block >= 0 && block < (int) bankStepNote.size(); }
};

// The notes the piano shows of other blocks during one step of the focused block, and the focused polyphonic
// block's trigger notes.
struct PianoOverlayState
{
    std::uint64_t p2pDisplayGeneration = 0;
    int p2pDisplaySourceBlock = -1;
    std::uint64_t p2pDisplayStamp = 0;
    std::set<int> p2pEarlierTargetNotes;
    std::set<int> p2pCurrentTargetNotes;
    std::vector<int> rememberedPolyphonicNotes;
    int polyphonicAnchorNote = -1;
    SequenceSettings compiledDisplaySettings{};
    PatternRuntimeState compiledDisplayRuntimeState{};
    std::vector<IntervalEntry> compiledDisplayStepFxEntries;
    bool pushingCompiledPattern = false;

    void resetStepNotes()
    {
        p2pDisplaySourceBlock = -1;
        p2pEarlierTargetNotes.clear();
        p2pCurrentTargetNotes.clear();
    }

    void forgetPolyphonicNotes()
    {
        rememberedPolyphonicNotes.clear();
        polyphonicAnchorNote = -1;
    }
};

// The processor's reports, which reach the window under the processor lock: recorded as they come, acted on at the
// next frame without the lock. Message thread only.
struct ProcessorReports
{
    std::vector<std::pair<bool, std::pair<int, int>>> externalNotes; // (on, (note, channel)) in arrival order
    std::vector<int> voidPatternNotes;                               // blocks that passed a note
    std::vector<std::pair<int, int>> polyphonicNotes;                // (block, note) in arrival order
    std::set<int> bankStateChanged;                                  // blocks
    int compiledBlock = -1;
    std::optional<CompiledPattern> compiled; // the focused block's last compiled pattern

    bool empty() const
    {
        return externalNotes.empty() && voidPatternNotes.empty() && polyphonicNotes.empty() &&
               bankStateChanged.empty() && !compiled.has_value();
    }
};
