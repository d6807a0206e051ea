#pragma once

#include "model/IntervalEntry.h"
#include "model/IntervalPattern.h"
#include "model/SequenceSettings.h"
#include "model/StepFxPattern.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>

// One pattern as a "Patch" value tree (version 4): the Intervals page model, the StepFX state with its four banks
// and eight Pattern Matrix rows, the sequence settings and, when given, the four bank sequence layers. The same
// tree is the ".vlm" pattern file (as XML text), the pattern inside every preset block, and the plug-in state of
// a single pattern. Stateless; callable on any thread.
class PatternSerializer
{
public:
    static constexpr int kCurrentVersion = 4;

    using BankSequenceLayers = std::array<PatternBankSequenceState, StepFxPattern::kBankCount>;

    // Element types and property keys; each constant is named after its key.
    struct ID
    {
        // Elements
        static inline const juce::Identifier PatternRoot{"Patch"};
        static inline const juce::Identifier IntervalInput{"IntervalInput"};
        static inline const juce::Identifier Fundamental{"Fundamental"};
        static inline const juce::Identifier Row{"Row"};
        static inline const juce::Identifier StepFx{"StepFx"};
        static inline const juce::Identifier PatternMatrix{"PatternMatrix"};
        static inline const juce::Identifier MatrixRow{"MatrixRow"};
        static inline const juce::Identifier Bank{"Bank"};
        static inline const juce::Identifier MidiCcLane{"MidiCcLane"};
        static inline const juce::Identifier IntervalEntries{"IntervalEntries"};
        static inline const juce::Identifier PatternEntries{"PatternEntries"};
        static inline const juce::Identifier PatternAlt2Entries{"PatternAlt2Entries"};
        static inline const juce::Identifier PatternAlt3Entries{"PatternAlt3Entries"};
        static inline const juce::Identifier PatternAlt4Entries{"PatternAlt4Entries"};
        static inline const juce::Identifier UserEntries{"UserEntries"};
        static inline const juce::Identifier Entry{"Entry"};
        static inline const juce::Identifier CcLane{"CcLane"};
        static inline const juce::Identifier CcA{"CcA"};
        static inline const juce::Identifier CcB{"CcB"};
        static inline const juce::Identifier CcC{"CcC"};
        static inline const juce::Identifier CcD{"CcD"};
        static inline const juce::Identifier AltSnapshots{"AltSnapshots"};
        static inline const juce::Identifier AltSnap{"AltSnap"};
        static inline const juce::Identifier SeqSettings{"SeqSettings"};
        static inline const juce::Identifier DirBank{"DirBank"};
        static inline const juce::Identifier ClkBank{"ClkBank"};
        static inline const juce::Identifier StkBank{"StkBank"};
        static inline const juce::Identifier StkEntry{"StkEntry"};
        static inline const juce::Identifier StepFxBankSequenceLayers{"StepFxBankSequenceLayers"};

        // Patch
        static inline const juce::Identifier version{"version"};
        static inline const juce::Identifier name{"name"};
        static inline const juce::Identifier uuid{"uuid"};
        static inline const juce::Identifier userComment{"userComment"};

        // IntervalInput, Fundamental and Row
        static inline const juce::Identifier midiVelocityEnabled{"midiVelocityEnabled"};
        static inline const juce::Identifier active{"active"};
        static inline const juce::Identifier semitones{"semitones"};
        static inline const juce::Identifier portamento{"portamento"};
        static inline const juce::Identifier velocity{"velocity"};
        static inline const juce::Identifier gateTenths{"gateTenths"};
        static inline const juce::Identifier durationValue{"durationValue"};
        static inline const juce::Identifier stackBankA{"stackBankA"};
        static inline const juce::Identifier ratchetCount{"ratchetCount"};
        static inline const juce::Identifier ratchetTiming{"ratchetTiming"};

        // StepFx
        static inline const juce::Identifier liveBank{"liveBank"};
        static inline const juce::Identifier cueBank{"cueBank"};
        static inline const juce::Identifier midiInChannel{"midiInChannel"};
        static inline const juce::Identifier midiOutChannel{"midiOutChannel"};
        static inline const juce::Identifier midiInputHandling{"midiInputHandling"};
        static inline const juce::Identifier primeBank{"primeBank"};

        // MatrixRow
        static inline const juce::Identifier index{"index"};
        static inline const juce::Identifier sourceId{"sourceId"};
        static inline const juce::Identifier sourceDetailId{"sourceDetailId"};
        static inline const juce::Identifier sourceDetail2Id{"sourceDetail2Id"};
        static inline const juce::Identifier amount{"amount"};
        static inline const juce::Identifier destinationId{"destinationId"};
        static inline const juce::Identifier destinationBankTargetId{"destinationBankTargetId"};
        static inline const juce::Identifier enabled{"enabled"};
        static inline const juce::Identifier rangeMin{"rangeMin"};
        static inline const juce::Identifier rangeMax{"rangeMax"};
        static inline const juce::Identifier eventChoices{"eventChoices"};
        static inline const juce::Identifier eventChoiceProbabilities{"eventChoiceProbabilities"};

        // Bank and MidiCcLane
        static inline const juce::Identifier patternBankInitialised{"patternBankInitialised"};
        static inline const juce::Identifier patternBankActive{"patternBankActive"};
        static inline const juce::Identifier mode{"mode"};
        static inline const juce::Identifier userDefinedStepCount{"userDefinedStepCount"};
        static inline const juce::Identifier userDefinedUsesDirection{"userDefinedUsesDirection"};
        static inline const juce::Identifier patternFoldStepCount{"patternFoldStepCount"};
        static inline const juce::Identifier patternCutStepCount{"patternCutStepCount"};
        static inline const juce::Identifier patternCutSourceStepCount{"patternCutSourceStepCount"};
        static inline const juce::Identifier stackBankSlotCount{"stackBankSlotCount"};
        static inline const juce::Identifier clockBankSlotCount{"clockBankSlotCount"};
        static inline const juce::Identifier midiCcLaneCount{"midiCcLaneCount"};
        static inline const juce::Identifier separateMidiInput{"separateMidiInput"};
        static inline const juce::Identifier midiInOverrideChannel{"midiInOverrideChannel"};
        static inline const juce::Identifier separateMidiOutput{"separateMidiOutput"};
        static inline const juce::Identifier ccNumber{"ccNumber"};
        static inline const juce::Identifier ccSlew{"ccSlew"};

        // StepFxBankSequenceLayers
        static inline const juce::Identifier stepFxBankSequenceLayersInitialised{"stepFxBankSequenceLayersInitialised"};
        static inline const juce::Identifier completeSequenceOwnership{"completeSequenceOwnership"};
        static inline const juce::Identifier layerBankIndex{"layerBankIndex"};

        // Entry and AltSnap
        static inline const juce::Identifier skipRest{"skipRest"};
        static inline const juce::Identifier noteLengthOverride{"noteLengthOverride"};
        static inline const juce::Identifier noteDurationOverride{"noteDurationOverride"};
        static inline const juce::Identifier stackBankB{"stackBankB"};
        static inline const juce::Identifier stackBanks{"stackBanks"};
        static inline const juce::Identifier stackBankModes{"stackBankModes"};
        static inline const juce::Identifier probStackBanks{"probStackBanks"};
        static inline const juce::Identifier stackBankCount{"stackBankCount"};
        static inline const juce::Identifier stackNoteGateOverride{"stackNoteGateOverride"};
        static inline const juce::Identifier stackRelation{"stackRelation"};
        static inline const juce::Identifier stepDirection{"stepDirection"};
        static inline const juce::Identifier stepRest{"stepRest"};
        static inline const juce::Identifier alternateIndex{"alternateIndex"};
        static inline const juce::Identifier alternateIndexMode{"alternateIndexMode"};
        static inline const juce::Identifier alternatePlaybackMode{"alternatePlaybackMode"};
        static inline const juce::Identifier alternateActiveMask{"alternateActiveMask"};
        static inline const juce::Identifier velocityMode{"velocityMode"};
        static inline const juce::Identifier gateMode{"gateMode"};
        static inline const juce::Identifier velocityInterp{"velocityInterp"};
        static inline const juce::Identifier gateInterp{"gateInterp"};
        static inline const juce::Identifier durationMode{"durationMode"};
        static inline const juce::Identifier restMode{"restMode"};
        static inline const juce::Identifier stackBankMode{"stackBankMode"};
        static inline const juce::Identifier stackBankBMode{"stackBankBMode"};
        static inline const juce::Identifier ratchetDelayMs{"ratchetDelayMs"};
        static inline const juce::Identifier ratchetDelaySyncValue{"ratchetDelaySyncValue"};
        static inline const juce::Identifier ratchetMode{"ratchetMode"};
        static inline const juce::Identifier ratchetCountMode{"ratchetCountMode"};
        static inline const juce::Identifier ratchetTimingMode{"ratchetTimingMode"};
        static inline const juce::Identifier clockBankOverride{"clockBankOverride"};
        static inline const juce::Identifier clockBankB{"clockBankB"};
        static inline const juce::Identifier clockBanks{"clockBanks"};
        static inline const juce::Identifier clockBankModes{"clockBankModes"};
        static inline const juce::Identifier probClockBanks{"probClockBanks"};
        static inline const juce::Identifier clockBankCount{"clockBankCount"};
        static inline const juce::Identifier clockRelation{"clockRelation"};
        static inline const juce::Identifier clockBankMode{"clockBankMode"};
        static inline const juce::Identifier clockBankBMode{"clockBankBMode"};
        static inline const juce::Identifier probVelocity{"probVelocity"};
        static inline const juce::Identifier probGate{"probGate"};
        static inline const juce::Identifier probRest{"probRest"};
        static inline const juce::Identifier probStackA{"probStackA"};
        static inline const juce::Identifier probStackB{"probStackB"};
        static inline const juce::Identifier probClockBank{"probClockBank"};
        static inline const juce::Identifier probClockBankB{"probClockBankB"};
        static inline const juce::Identifier probRatchet{"probRatchet"};
        static inline const juce::Identifier altSnapsInited{"altSnapsInited"};

        // CC cells
        static inline const juce::Identifier ccShape{"ccShape"};
        static inline const juce::Identifier ccShapeMode{"ccShapeMode"};
        static inline const juce::Identifier ccValue{"ccValue"};
        static inline const juce::Identifier ccValueInterp{"ccValueInterp"};
        static inline const juce::Identifier ccProb{"ccProb"};

        // SeqSettings
        static inline const juce::Identifier fundamentalPC{"fundamentalPC"};
        static inline const juce::Identifier midiTransposeActive{"midiTransposeActive"};
        static inline const juce::Identifier midiTransposeRoot{"midiTransposeRoot"};
        static inline const juce::Identifier clockSyncMode{"clockSyncMode"};
        static inline const juce::Identifier optimizeOffset{"optimizeOffset"};
        static inline const juce::Identifier savedStartingOctave{"savedStartingOctave"};
        static inline const juce::Identifier savedStartOffsets{"savedStartOffsets"};
        static inline const juce::Identifier rootStartOffset{"rootStartOffset"};
        static inline const juce::Identifier midiTransposeStartOffsets{"midiTransposeStartOffsets"};
        static inline const juce::Identifier midiOctaveShift{"midiOctaveShift"};
        static inline const juce::Identifier midiSemitoneShift{"midiSemitoneShift"};
        static inline const juce::Identifier midiShiftSemitoneMode{"midiShiftSemitoneMode"};
        static inline const juce::Identifier voidOctaveShift{"voidOctaveShift"};
        static inline const juce::Identifier voidSemitoneShift{"voidSemitoneShift"};
        static inline const juce::Identifier voidShiftSemitoneMode{"voidShiftSemitoneMode"};
        static inline const juce::Identifier voidVelocityEnabled{"voidVelocityEnabled"};
        static inline const juce::Identifier sustainState{"sustainState"};
        static inline const juce::Identifier rangeOctaves{"rangeOctaves"};
        static inline const juce::Identifier rangeSemitones{"rangeSemitones"};
        static inline const juce::Identifier rangeSemitoneMode{"rangeSemitoneMode"};
        static inline const juce::Identifier selectedDirBank{"selectedDirBank"};
        static inline const juce::Identifier globalDirBankIdx{"globalDirBankIdx"};
        static inline const juce::Identifier selectedClkBank{"selectedClkBank"};
        static inline const juce::Identifier globalClkBankIdx{"globalClkBankIdx"};
        static inline const juce::Identifier selectedStkBank{"selectedStkBank"};
        static inline const juce::Identifier globalStkBankIdx{"globalStkBankIdx"};
        static inline const juce::Identifier stackGlobalPinned{"stackGlobalPinned"};
        static inline const juce::Identifier rootDirectionBank{"rootDirectionBank"};
        static inline const juce::Identifier rootClockBank{"rootClockBank"};
        static inline const juce::Identifier fixedKnobDirBanks{"fixedKnobDirBanks"};
        static inline const juce::Identifier fixedKnobClkBanks{"fixedKnobClkBanks"};
        static inline const juce::Identifier midiXposeDirBanks{"midiXposeDirBanks"};
        static inline const juce::Identifier midiXposeClkBanks{"midiXposeClkBanks"};

        // DirBank
        static inline const juce::Identifier directionState{"directionState"};
        static inline const juce::Identifier stepKnobCount{"stepKnobCount"};
        static inline const juce::Identifier loopState{"loopState"};
        static inline const juce::Identifier stepValues{"stepValues"};

        // ClkBank
        static inline const juce::Identifier clockModeState{"clockModeState"};
        static inline const juce::Identifier clockResolutionValue{"clockResolutionValue"};
        static inline const juce::Identifier clockRhythmMode{"clockRhythmMode"};
        static inline const juce::Identifier clockSwingPercent{"clockSwingPercent"};
        static inline const juce::Identifier clockFitValue{"clockFitValue"};
        static inline const juce::Identifier clockLinesPerBeat{"clockLinesPerBeat"};
        static inline const juce::Identifier clockLpbBeatUnit{"clockLpbBeatUnit"};
        static inline const juce::Identifier clockReadValue{"clockReadValue"};
        static inline const juce::Identifier clockTotalSteps{"clockTotalSteps"};
        static inline const juce::Identifier durationLocked{"durationLocked"};
        static inline const juce::Identifier clockCircles{"clockCircles"};

        // StkBank and StkEntry
        static inline const juce::Identifier knobCount{"knobCount"};
        static inline const juce::Identifier arpMs{"arpMs"};
        static inline const juce::Identifier ratchetModeStack{"ratchetModeStack"};
        static inline const juce::Identifier method{"method"};
        static inline const juce::Identifier gateCount{"gateCount"};
        static inline const juce::Identifier reachIgnoresMethod{"reachIgnoresMethod"};
        static inline const juce::Identifier offset{"offset"};
        static inline const juce::Identifier isSemitone{"isSemitone"};
    };

    // The Patch tree. With a null layer pointer the tree holds no StepFxBankSequenceLayers (the preset stores the
    // layers itself). Given a parent, the tree is appended to it before its children are added to it (the cheaper
    // way to build a big tree).
    static juce::ValueTree savePattern (const juce::String& name, const juce::String& uuid,
                                        const IntervalPattern& intervalPattern, const StepFxPattern& stepFx,
                                        const SequenceSettings& sequenceSettings, const juce::String& userComment,
                                        const BankSequenceLayers* layers, bool layersInitialised,
                                        juce::ValueTree* parent = nullptr);

    // Reads a Patch tree (migrated to version 4 first). False, with nothing changed, unless the root is a Patch.
    // A missing IntervalInput, StepFx or SeqSettings element leaves that model as it was; each optional output is
    // filled only when given.
    static bool loadPattern (const juce::ValueTree& tree, IntervalPattern& intervalPattern, StepFxPattern& stepFx,
                             SequenceSettings& sequenceSettings, juce::String* name = nullptr,
                             juce::String* uuid = nullptr, juce::String* userComment = nullptr,
                             BankSequenceLayers* layers = nullptr, bool* layersInitialised = nullptr);

    // loadPattern on a Patch tree already brought to the current version, read as it stands: the preset reader
    // migrates each block's pattern with its own copy of the preset.
    static bool loadMigratedPattern (const juce::ValueTree& patch, IntervalPattern& intervalPattern,
                                     StepFxPattern& stepFx, SequenceSettings& sequenceSettings,
                                     juce::String* name = nullptr, juce::String* uuid = nullptr,
                                     juce::String* userComment = nullptr, BankSequenceLayers* layers = nullptr,
                                     bool* layersInitialised = nullptr);

    // The tree as XML text in the framework's default format (declaration, two-space indents, wrapped attribute
    // lists, CR LF line ends); empty for an invalid tree.
    static juce::String patternToXml (const juce::ValueTree& tree);

    // The tree of the text's root element; an invalid tree for text that is not well-formed XML.
    static juce::ValueTree patternFromXml (const juce::String& text);

    // One tree from the framework's binary value-tree stream, plain or compressed (CompressedTreeStream); an invalid
    // tree when the bytes are neither.
    static juce::ValueTree patternFromMemoryBlock (const void* data, int size);

    // One step row as an Entry element (appended to the parent, when given, as savePattern does), and back.
    static juce::ValueTree saveIntervalEntry (const IntervalEntry& entry, juce::ValueTree* parent = nullptr);
    static IntervalEntry loadIntervalEntry (const juce::ValueTree& tree);

    // Sequence settings as a SeqSettings element, and back (the element's type is not checked).
    static juce::ValueTree saveSequenceSettings (const SequenceSettings& settings);
    static SequenceSettings loadSequenceSettings (const juce::ValueTree& tree);

    // The four bank sequence layers as a StepFxBankSequenceLayers element; each layer is written with the five
    // pattern-wide fields at their defaults.
    static juce::ValueTree saveBankSequenceLayers (const BankSequenceLayers& layers, bool layersInitialised);

    // Which banks the Patch tree stores their own patternBankInitialised for (the last Bank of an index counts, as
    // when it is read).
    using StoredBankFlags = std::array<bool, StepFxPattern::kBankCount>;
    static StoredBankFlags banksStoringTheirInitialisedFlag (const juce::ValueTree& patch);

    // Sets every layer to the main settings, then takes each layer child: whole with complete ownership, else
    // only its bank-owned fields. Returns the element's layers-initialised flag. When it is set, banks B to D
    // whose own flag the file does not store count as initialised too (files from before banks stored it); a
    // stored flag is kept as it is.
    static bool loadBankSequenceLayers (const juce::ValueTree& element, const SequenceSettings& mainSettings,
                                        BankSequenceLayers& layers, StepFxPattern& stepFx,
                                        const StoredBankFlags& storedBankFlags);

    // The pattern's MIDI In and Out codes as the file keeps them; the Out rule holds for each bank's code too. Out
    // code 17 (the Global Matrix route) and 18 (no output) both stay as they are.
    static int storedMidiInCode (int code);
    static int storedMidiOutCode (int code);

    // A step entry's MIDI Out code as the file keeps it: 17 and 18 both read as 18. The compiler gives every step the
    // code of its pattern or bank, so the step's own code routes nothing.
    static int storedStepMidiOutCode (int code);

    // A controller number as the file keeps it: 0 to 127, or 128 for the internal matrix controller.
    static int storedControllerNumber (int number);
};
