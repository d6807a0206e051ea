#pragma once

#include "model/DeviceState.h"
#include "model/ModMatrixRow.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>

// One whole preset (DeviceState) as a "Preset" value tree (version 13): every block with its embedded Patch, the
// zone behaviours, the eight MIDI pools, the madrigals and the Global Matrix rows that differ from the default.
// The tree is the ".vlmp" preset file as XML text and the plug-in state as the framework's binary value-tree
// stream. Stateless apart from the process-wide id counters it raises; message thread or the host's state thread.
class PresetSerializer
{
public:
    static constexpr int kCurrentVersion = 13;

    // Element types and property keys; each constant is named after its key.
    struct ID
    {
        // Elements
        static inline const juce::Identifier PresetRoot{"Preset"};
        static inline const juce::Identifier Block{"Block"};
        static inline const juce::Identifier StepFxBankSequenceLayers{"StepFxBankSequenceLayers"};
        static inline const juce::Identifier BankMidiInputOverrides{"BankMidiInputOverrides"};
        static inline const juce::Identifier BankMidiInputOverride{"BankMidiInputOverride"};
        static inline const juce::Identifier RoutingBeforeMadrigal{"RoutingBeforeMadrigal"};
        static inline const juce::Identifier BankRouting{"BankRouting"};
        static inline const juce::Identifier MultiPatternMap{"MultiPatternMap"};
        static inline const juce::Identifier Region{"Region"};
        static inline const juce::Identifier MidiPools{"MidiPools"};
        static inline const juce::Identifier MidiPool{"MidiPool"};
        static inline const juce::Identifier PoolPatternSource{"PoolPatternSource"};
        static inline const juce::Identifier Madrigals{"Madrigals"};
        static inline const juce::Identifier Madrigal{"Madrigal"};
        static inline const juce::Identifier MadrigalMember{"MadrigalMember"};
        static inline const juce::Identifier GlobalModMatrix{"GlobalModMatrix"};
        static inline const juce::Identifier MatrixRow{"MatrixRow"};

        // Preset
        static inline const juce::Identifier version{"version"};
        static inline const juce::Identifier name{"name"};
        static inline const juce::Identifier uuid{"uuid"};
        static inline const juce::Identifier tempo{"tempo"};
        static inline const juce::Identifier focusedBlock{"focusedBlock"};

        // Block and BankMidiInputOverride
        static inline const juce::Identifier index{"index"};
        static inline const juce::Identifier blockId{"blockId"};
        static inline const juce::Identifier patternType{"patternType"};
        static inline const juce::Identifier noteMin{"noteMin"};
        static inline const juce::Identifier noteMax{"noteMax"};
        static inline const juce::Identifier laneIndex{"laneIndex"};
        static inline const juce::Identifier active{"active"};
        static inline const juce::Identifier patchFile{"patchFile"};
        static inline const juce::Identifier blockName{"blockName"};
        static inline const juce::Identifier internalMidiSourceBlock{"internalMidiSourceBlock"};
        static inline const juce::Identifier internalMidiClockMultiplier{"internalMidiClockMultiplier"};
        static inline const juce::Identifier patternMidiInChannel{"patternMidiInChannel"};
        static inline const juce::Identifier separateMidiInput{"separateMidiInput"};
        static inline const juce::Identifier midiInOverrideChannel{"midiInOverrideChannel"};
        // RoutingBeforeMadrigal and BankRouting also use midiInChannel, internalSourceBlockId and midiOutChannel
        static inline const juce::Identifier separateMidiOutput{"separateMidiOutput"};

        // Region
        static inline const juce::Identifier regionKey{"regionKey"};
        static inline const juce::Identifier behaviourId{"behaviourId"};

        // MidiPool
        static inline const juce::Identifier inputRule{"inputRule"};
        static inline const juce::Identifier outputBehaviour{"outputBehaviour"};
        static inline const juce::Identifier evaluation{"evaluation"};
        static inline const juce::Identifier sourceExternalChannelMask{"sourceExternalChannelMask"};
        static inline const juce::Identifier toggleSourceIndex{"toggleSourceIndex"};
        static inline const juce::Identifier midiOutChannel{"midiOutChannel"};

        // Madrigal and MadrigalMember
        static inline const juce::Identifier madrigalId{"madrigalId"};
        static inline const juce::Identifier midiInChannel{"midiInChannel"};
        static inline const juce::Identifier internalSourceBlockId{"internalSourceBlockId"};
        static inline const juce::Identifier toggleMemberIndex{"toggleMemberIndex"};
        static inline const juce::Identifier receivesMadrigalInput{"receivesMadrigalInput"};
        static inline const juce::Identifier usesMadrigalOutput{"usesMadrigalOutput"};

        // MatrixRow of the Global Matrix
        static inline const juce::Identifier sourceId{"sourceId"};
        static inline const juce::Identifier sourceDetailId{"sourceDetailId"};
        static inline const juce::Identifier sourceDetail2Id{"sourceDetail2Id"};
        static inline const juce::Identifier amount{"amount"};
        static inline const juce::Identifier destinationId{"destinationId"};
        static inline const juce::Identifier enabled{"enabled"};
        static inline const juce::Identifier rangeMin{"rangeMin"};
        static inline const juce::Identifier rangeMax{"rangeMax"};
        static inline const juce::Identifier eventBehaviorId{"eventBehaviorId"};
        static inline const juce::Identifier eventSelectionMethodId{"eventSelectionMethodId"};
        static inline const juce::Identifier eventChoices{"eventChoices"};
        static inline const juce::Identifier eventChoiceProbabilities{"eventChoiceProbabilities"};
        static inline const juce::Identifier eventPersistence{"eventPersistence"};
        static inline const juce::Identifier sourceBlockId{"sourceBlockId"};
        static inline const juce::Identifier destinationBlockId{"destinationBlockId"};
        static inline const juce::Identifier targetTypeId{"targetTypeId"};
        static inline const juce::Identifier targetBlockId{"targetBlockId"};
        static inline const juce::Identifier targetMadrigalId{"targetMadrigalId"};
        static inline const juce::Identifier targetZoneBlockCount{"targetZoneBlockCount"};
        static inline const juce::Identifier targetZoneBlock0{"targetZoneBlock0"};
        static inline const juce::Identifier targetZoneBlock1{"targetZoneBlock1"};
        static inline const juce::Identifier targetZoneBlock2{"targetZoneBlock2"};
        static inline const juce::Identifier targetZoneBlock3{"targetZoneBlock3"};
        static inline const juce::Identifier scopeId{"scopeId"};
    };

    // The Preset tree of the whole state; never fails.
    static juce::ValueTree savePreset (const DeviceState& state);

    // Reads a Preset tree (migrated to version 13 first) into the state. True when the root is a Preset and at
    // least one block was read; on false the state is left exactly as it was. Raises the block and madrigal id
    // counters past every id read.
    static bool loadPreset (const juce::ValueTree& tree, DeviceState& state);

    // loadPreset for a state the program saved (the host's stored state, a preset file), which also takes a Preset
    // without blocks: the state saved while the arrangement held no pattern (its pools, madrigals, matrix rows and
    // tempo are still the user's).
    static bool loadPresetOrMidiThroughState (const juce::ValueTree& tree, DeviceState& state);

    // The same for a tree the caller gives up (as presetFromXml and presetFromMemoryBlock return them): when no one
    // else holds it, it is migrated and read where it stands instead of being copied first.
    static bool loadPreset (juce::ValueTree&& tree, DeviceState& state);
    static bool loadPresetOrMidiThroughState (juce::ValueTree&& tree, DeviceState& state);

    // The 64 rows of a fresh Global Matrix.
    static std::array<ModMatrixRow, DeviceState::kGlobalMatrixRowCount> makeDefaultGlobalModMatrixRows();

    // The plug-in state container: the framework's binary value-tree stream. The block's content is replaced.
    static void presetToMemoryBlock (const juce::ValueTree& tree, juce::MemoryBlock& destination);

    // The plug-in state as the processor hands it to the host: the same stream, compressed behind a header
    // (CompressedTreeStream), so that a big preset keeps a host project small. The block's content is replaced.
    static void presetToCompressedMemoryBlock (const juce::ValueTree& tree, juce::MemoryBlock& destination);

    // presetToCompressedMemoryBlock (savePreset (state)), byte for byte, without building the value tree.
    static void saveCompressedState (const DeviceState& state, juce::MemoryBlock& destination);

    // One block as a preset keeps it, in a Preset of its own, compressed as the plug-in state is. The block's content
    // is replaced.
    static void saveCompressedBlock (const PatternState& block, juce::MemoryBlock& destination);
    // Reads such a block back as a preset load reads each of its blocks (migrated first); false, with the block
    // unchanged, for bytes that hold no block.
    static bool loadCompressedBlock (const void* data, int size, PatternState& block);

    // Reads either container: an invalid tree when the bytes are neither one whole value-tree stream nor an
    // undamaged compressed one.
    static juce::ValueTree presetFromMemoryBlock (const void* data, int size);

    // The preset file container: XML text in the framework's default format; empty for an invalid tree.
    static juce::String presetToXml (const juce::ValueTree& tree);
    static juce::ValueTree presetFromXml (const juce::String& text);

    // Writes the file atomically (UTF-8 without a byte-order mark, CR LF line ends); false when it could not be
    // written, in which case any previous file is unchanged.
    static bool savePresetToFile (const DeviceState& state, const juce::File& file);

    // The file's tree read as the plug-in state is: the window saves the state it holds, with or without a pattern,
    // and reads back whatever it saved. False (state unchanged) for an unreadable file or text that is no preset.
    static bool loadPresetFromFile (const juce::File& file, DeviceState& state);
};
