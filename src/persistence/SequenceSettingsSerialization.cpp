/*
 * Turns SequenceSettings into a tree and back into a struct. Saving is templated on the tree type,
 * so one body yields both a juce::ValueTree and a FlatTree::Node; loading takes a juce::ValueTree.
 * The single values and packed number lists go on the SeqSettings node itself, while the
 * direction, clock and stack banks become its children, each with the slot number it came from.
 * Loading starts from default-constructed structs and reads the same keys, and its order matters:
 * the void shifts and the stack pin are worked out from values read earlier in the same function.
 */
#include "persistence/PatternSerializer.h"

#include "persistence/StoredValues.h"
#include "persistence/TreeSavers.h"

using ID = PatternSerializer::ID;
using namespace StoredValues;

namespace
{
// Highest accepted clockSyncMode. Saving and loading both limit to 0..2 with it, so a mode of 5 in
// memory is stored as 2 and a stored 7 is loaded as 2.
constexpr int kMaxClockSyncMode = 2;

// Writes one character per circle in array order without separators, so on, off, on begins the
// text as "101" and a character's position is the circle's index. unpackClockCircles depends on
// that.
juce::String packClockCircles (const std::array<bool, ClockBank::kMaxClockReads>& circles)
{
    juce::String text;
    text.preallocateBytes (circles.size());
    for (bool on : circles)
        text << (on ? "1" : "0");
    return text;
}

// Circle j is on when character j is "1", off for any other character, and on past the end of the text.
void unpackClockCircles (const juce::String& text, std::array<bool, ClockBank::kMaxClockReads>& circles)
{
    // Filling first is what keeps circles on when the loop stops early: the text "10" sets circle
    // 0 on and circle 1 off and leaves the rest on, and an empty text leaves them all on.
    circles.fill (true);
    auto character = text.getCharPointer();
    for (auto& circle : circles)
    {
        // The terminator is read and stepped over too, so the loop has to break on it at once;
        // another read would go past the end of the text.
        const auto c = character.getAndAdvance();
        if (c == 0)
            break;
        circle = c == '1';
    }
}

template <typename Tree>
Tree saveDirectionBank (const DirectionBank& bank, int index)
{
    Tree tree (ID::DirBank);
    // loadDirectionBank does not read the slot number back; it is the key handed to
    // loadIndexedChildren together with the bank array.
    writeInt (tree, ID::index, index);
    writeInt (tree, ID::directionState, bank.directionState);
    writeInt (tree, ID::stepKnobCount, bank.stepKnobCount);
    writeInt (tree, ID::loopState, bank.loopState);
    writeInt (tree, ID::rangeOctaves, bank.rangeOctaves);
    writeInt (tree, ID::rangeSemitones, bank.rangeSemitones);
    writeString (tree, ID::stepValues, packInts (bank.stepValues));
    return tree;
}

DirectionBank loadDirectionBank (const juce::ValueTree& tree)
{
    DirectionBank bank;
    readInto (tree, ID::directionState, bank.directionState);
    readInto (tree, ID::stepKnobCount, bank.stepKnobCount);
    readInto (tree, ID::loopState, bank.loopState);
    readInto (tree, ID::rangeOctaves, bank.rangeOctaves);
    readInto (tree, ID::rangeSemitones, bank.rangeSemitones);
    unpackInts (readString (tree, ID::stepValues), bank.stepValues, 1);
    return bank;
}

template <typename Tree>
Tree saveClockBank (const ClockBank& bank, int index)
{
    Tree tree (ID::ClkBank);
    writeInt (tree, ID::index, index);
    writeInt (tree, ID::clockModeState, bank.clockModeState);
    writeInt (tree, ID::clockResolutionValue, bank.clockResolutionValue);
    writeInt (tree, ID::clockRhythmMode, bank.clockRhythmMode);
    writeInt (tree, ID::clockSwingPercent, bank.clockSwingPercent);
    writeInt (tree, ID::clockFitValue, bank.clockFitValue);
    writeInt (tree, ID::clockLinesPerBeat, bank.clockLinesPerBeat);
    writeInt (tree, ID::clockLpbBeatUnit, bank.clockLpbBeatUnit);
    writeInt (tree, ID::clockReadValue, bank.clockReadValue);
    writeInt (tree, ID::clockTotalSteps, bank.clockTotalSteps);
    writeBool (tree, ID::durationLocked, bank.durationLocked);
    writeString (tree, ID::clockCircles, packClockCircles (bank.clockCircles));
    return tree;
}

// Three fields are limited on loading although saveClockBank writes them unlimited, so a tree
// holding a swing of 95 gives 90 and one holding a resolution of 0 gives 1. The fallbacks 3, 0 and
// 55 lie inside their ranges, so jlimit leaves them alone.
ClockBank loadClockBank (const juce::ValueTree& tree)
{
    ClockBank bank;
    readInto (tree, ID::clockModeState, bank.clockModeState);
    bank.clockResolutionValue = juce::jlimit (1, 10, readInt (tree, ID::clockResolutionValue, 3));
    bank.clockRhythmMode = juce::jlimit (0, 2, readInt (tree, ID::clockRhythmMode, 0));
    bank.clockSwingPercent = juce::jlimit (10, 90, readInt (tree, ID::clockSwingPercent, 55));
    readInto (tree, ID::clockFitValue, bank.clockFitValue);
    readInto (tree, ID::clockLinesPerBeat, bank.clockLinesPerBeat);
    readInto (tree, ID::clockLpbBeatUnit, bank.clockLpbBeatUnit);
    readInto (tree, ID::clockReadValue, bank.clockReadValue);
    readInto (tree, ID::clockTotalSteps, bank.clockTotalSteps);
    readInto (tree, ID::durationLocked, bank.durationLocked);
    unpackClockCircles (readString (tree, ID::clockCircles), bank.clockCircles);
    return bank;
}

// The notes vary in number, so each becomes a StkEntry child. The entries carry no index: their
// order among the children is the order of the notes.
template <typename Tree>
Tree saveStackBank (const StackBank& bank, int index)
{
    Tree tree (ID::StkBank);
    writeInt (tree, ID::index, index);
    writeInt (tree, ID::knobCount, bank.knobCount);
    writeInt (tree, ID::arpMs, bank.arpMs);
    writeInt (tree, ID::ratchetModeStack, bank.ratchetModeStack);
    writeInt (tree, ID::method, bank.method);
    writeInt (tree, ID::gateCount, bank.gateCount);
    writeBool (tree, ID::reachIgnoresMethod, bank.reachIgnoresMethod);
    for (const auto& note : bank.entries)
    {
        Tree entry (ID::StkEntry);
        writeInt (entry, ID::offset, note.offset);
        writeBool (entry, ID::isSemitone, note.isSemitone);
        tree.appendChild (entry, nullptr);
    }
    return tree;
}

StackBank loadStackBank (const juce::ValueTree& tree)
{
    StackBank bank;
    readInto (tree, ID::knobCount, bank.knobCount);
    readInto (tree, ID::arpMs, bank.arpMs);
    readInto (tree, ID::ratchetModeStack, bank.ratchetModeStack);
    readInto (tree, ID::method, bank.method);
    readInto (tree, ID::gateCount, bank.gateCount);
    readInto (tree, ID::reachIgnoresMethod, bank.reachIgnoresMethod);
    // Children of another type are skipped and the rest are appended in tree order, which restores
    // the order saveStackBank wrote. An entry without a stored offset falls back to 1, and one
    // without isSemitone to false.
    for (const auto& child : tree)
        if (child.hasType (ID::StkEntry))
            bank.entries.push_back ({readInt (child, ID::offset, 1), readBool (child, ID::isSemitone, false)});
    return bank;
}
} // namespace

template <typename Tree>
Tree TreeSavers::saveSequenceSettings (const SequenceSettings& settings)
{
    Tree tree (ID::SeqSettings);
    writeInt (tree, ID::fundamentalPC, settings.fundamentalPC);
    writeBool (tree, ID::midiTransposeActive, settings.midiTransposeActive);
    writeInt (tree, ID::midiTransposeRoot, settings.midiTransposeRoot);
    writeBool (tree, ID::midiVelocityEnabled, settings.midiVelocityEnabled);
    writeInt (tree, ID::clockSyncMode, juce::jlimit (0, kMaxClockSyncMode, settings.clockSyncMode));
    writeBool (tree, ID::optimizeOffset, settings.optimizeOffset);
    writeInt (tree, ID::savedStartingOctave, settings.savedStartingOctave);
    writeString (tree, ID::savedStartOffsets, packInts (settings.savedStartOffsets));
    writeInt (tree, ID::rootStartOffset, settings.rootStartOffset);
    writeString (tree, ID::midiTransposeStartOffsets, packInts (settings.midiTransposeStartOffsets));
    writeInt (tree, ID::midiOctaveShift, settings.midiOctaveShift);
    writeInt (tree, ID::midiSemitoneShift, settings.midiSemitoneShift);
    writeBool (tree, ID::midiShiftSemitoneMode, settings.midiShiftSemitoneMode);
    writeInt (tree, ID::voidOctaveShift, settings.voidOctaveShift);
    writeInt (tree, ID::voidSemitoneShift, settings.voidSemitoneShift);
    writeBool (tree, ID::voidShiftSemitoneMode, settings.voidShiftSemitoneMode);
    writeBool (tree, ID::voidVelocityEnabled, settings.voidVelocityEnabled);
    writeInt (tree, ID::sustainState, settings.sustainState);
    writeInt (tree, ID::rangeOctaves, settings.rangeOctaves);
    writeInt (tree, ID::rangeSemitones, settings.rangeSemitones);
    writeBool (tree, ID::rangeSemitoneMode, settings.rangeSemitoneMode);
    writeInt (tree, ID::selectedDirBank, settings.selectedDirBank);
    writeInt (tree, ID::globalDirBankIdx, settings.globalDirBankIdx);
    writeInt (tree, ID::selectedClkBank, settings.selectedClkBank);
    writeInt (tree, ID::globalClkBankIdx, settings.globalClkBankIdx);
    writeInt (tree, ID::selectedStkBank, settings.selectedStkBank);
    writeInt (tree, ID::globalStkBankIdx, settings.globalStkBankIdx);
    // Derived from the index, not a setting of its own: 0 or higher counts as pinned, anything
    // below as none. Storing it lets the loader tell a pinned bank 0 from the old use of 0 for
    // none.
    writeBool (tree, ID::stackGlobalPinned, settings.globalStkBankIdx >= 0);
    writeInt (tree, ID::rootDirectionBank, settings.rootDirectionBank);
    writeInt (tree, ID::rootClockBank, settings.rootClockBank);
    writeString (tree, ID::fixedKnobDirBanks, packInts (settings.fixedKnobDirBanks));
    writeString (tree, ID::fixedKnobClkBanks, packInts (settings.fixedKnobClkBanks));
    writeString (tree, ID::midiXposeDirBanks, packInts (settings.midiXposeDirBanks));
    writeString (tree, ID::midiXposeClkBanks, packInts (settings.midiXposeClkBanks));

    // Every slot is written, even one still at its defaults, and the three kinds of bank become
    // siblings under the same node. Their node types tell them apart, so index 0 can occur once
    // per kind.
    for (int i = 0; i < SequenceSettings::kDirectionBankCount; ++i)
        tree.appendChild (saveDirectionBank<Tree> (settings.directionBanks[(std::size_t) i], i), nullptr);
    for (int i = 0; i < SequenceSettings::kClockBankCount; ++i)
        tree.appendChild (saveClockBank<Tree> (settings.clockBanks[(std::size_t) i], i), nullptr);
    for (int i = 0; i < SequenceSettings::kStackBankCount; ++i)
        tree.appendChild (saveStackBank<Tree> (settings.stackBanks[(std::size_t) i], i), nullptr);
    return tree;
}

// The template body is in this source file, so other source files can link only against the tree
// types instantiated here. A further tree type needs its own line, or its callers fail to link.
template juce::ValueTree TreeSavers::saveSequenceSettings (const SequenceSettings&);
template FlatTree::Node TreeSavers::saveSequenceSettings (const SequenceSettings&);

juce::ValueTree PatternSerializer::saveSequenceSettings (const SequenceSettings& settings)
{
    return TreeSavers::saveSequenceSettings<juce::ValueTree> (settings);
}

// Reads what saveSequenceSettings wrote and fills in what older trees lack. Two steps depend on
// earlier reads: the void settings fall back on the MIDI ones, and the stack pin needs both
// globalStkBankIdx and selectedStkBank, so those reads must stay ahead.
SequenceSettings PatternSerializer::loadSequenceSettings (const juce::ValueTree& tree)
{
    SequenceSettings settings;
    readInto (tree, ID::fundamentalPC, settings.fundamentalPC);
    readInto (tree, ID::midiTransposeActive, settings.midiTransposeActive);
    readInto (tree, ID::midiTransposeRoot, settings.midiTransposeRoot);
    readInto (tree, ID::midiVelocityEnabled, settings.midiVelocityEnabled);
    settings.clockSyncMode = juce::jlimit (0, kMaxClockSyncMode, readInt (tree, ID::clockSyncMode, 0));
    readInto (tree, ID::optimizeOffset, settings.optimizeOffset);
    readInto (tree, ID::savedStartingOctave, settings.savedStartingOctave);
    unpackInts (readString (tree, ID::savedStartOffsets), settings.savedStartOffsets, 1);
    readInto (tree, ID::rootStartOffset, settings.rootStartOffset);
    unpackInts (readString (tree, ID::midiTransposeStartOffsets), settings.midiTransposeStartOffsets, 1);
    readInto (tree, ID::midiOctaveShift, settings.midiOctaveShift);
    readInto (tree, ID::midiSemitoneShift, settings.midiSemitoneShift);
    readInto (tree, ID::midiShiftSemitoneMode, settings.midiShiftSemitoneMode);

    // Trees from before void patterns had their own shifts: the void pattern took the MIDI settings.
    settings.voidOctaveShift = readInt (tree, ID::voidOctaveShift, settings.midiOctaveShift);
    // The fallback is the MIDI value just read, not a constant: with a stored midiSemitoneShift of
    // 5 and no voidSemitoneShift the void shift becomes 5, while a stored voidSemitoneShift of 0
    // stays 0.
    settings.voidSemitoneShift = readInt (tree, ID::voidSemitoneShift, settings.midiSemitoneShift);
    settings.voidShiftSemitoneMode = readBool (tree, ID::voidShiftSemitoneMode, settings.midiShiftSemitoneMode);
    settings.voidVelocityEnabled = readBool (tree, ID::voidVelocityEnabled, settings.midiVelocityEnabled);

    readInto (tree, ID::sustainState, settings.sustainState);
    readInto (tree, ID::rangeOctaves, settings.rangeOctaves);
    readInto (tree, ID::rangeSemitones, settings.rangeSemitones);
    readInto (tree, ID::rangeSemitoneMode, settings.rangeSemitoneMode);
    readInto (tree, ID::selectedDirBank, settings.selectedDirBank);
    readInto (tree, ID::globalDirBankIdx, settings.globalDirBankIdx);
    readInto (tree, ID::selectedClkBank, settings.selectedClkBank);
    readInto (tree, ID::globalClkBankIdx, settings.globalClkBankIdx);
    readInto (tree, ID::selectedStkBank, settings.selectedStkBank);
    readInto (tree, ID::globalStkBankIdx, settings.globalStkBankIdx);

    // Before the pin existed a global stack bank of 0 was how "none" was stored whenever another bank was shown.
    if (isStored (tree, ID::stackGlobalPinned))
    {
        // Once the pin is stored it decides alone: false gives -1 whatever index was read, and
        // true keeps the index, 0 included.
        if (!readBool (tree, ID::stackGlobalPinned, false))
            settings.globalStkBankIdx = -1;
    }
    else if (settings.globalStkBankIdx == 0 && settings.selectedStkBank != 0)
    {
        // Without the pin, a global index of 0 beside a selected bank of 2 is taken as none. An
        // index of 0 with bank 0 selected stays 0, since the tree cannot tell the two meanings
        // apart there, and any other index is kept.
        settings.globalStkBankIdx = -1;
    }

    readInto (tree, ID::rootDirectionBank, settings.rootDirectionBank);
    readInto (tree, ID::rootClockBank, settings.rootClockBank);
    // These four lists pass -1 to unpackInts where the start offsets above pass 1, so the calls
    // are not interchangeable.
    unpackInts (readString (tree, ID::fixedKnobDirBanks), settings.fixedKnobDirBanks, -1);
    unpackInts (readString (tree, ID::fixedKnobClkBanks), settings.fixedKnobClkBanks, -1);
    unpackInts (readString (tree, ID::midiXposeDirBanks), settings.midiXposeDirBanks, -1);
    unpackInts (readString (tree, ID::midiXposeClkBanks), settings.midiXposeClkBanks, -1);

    loadIndexedChildren (tree, ID::DirBank, ID::index, settings.directionBanks, loadDirectionBank);
    loadIndexedChildren (tree, ID::ClkBank, ID::index, settings.clockBanks, loadClockBank);
    loadIndexedChildren (tree, ID::StkBank, ID::index, settings.stackBanks, loadStackBank);
    return settings;
}
