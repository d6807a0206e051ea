/*
 * Upgrades stored trees step by step to a target version. Each public function ends in
 * migrateInPlace, which checks the root type and stored version, runs the pattern or preset steps
 * and stamps the new version. The preset steps first fill in block keys and migrate the pattern
 * inside each block, then change the global matrix rows. Key-filling steps look for absent values,
 * whereas the row steps are chosen by stored version and run in ascending order, since later ones
 * read what earlier ones wrote.
 */
#include "persistence/StateMigration.h"

#include "persistence/MatrixRowFields.h"
#include "persistence/MatrixRowText.h"
#include "persistence/PatternSerializer.h"
#include "persistence/PresetSerializer.h"
#include "persistence/StoredValues.h"

#include <algorithm>
#include <cstdint>

using PatternID = PatternSerializer::ID;
using PresetID = PresetSerializer::ID;
using namespace StoredValues;

namespace
{
constexpr int kMaxListTokens = ModMatrixRow::kMaxEventChoices;

bool inRange (int value, int low, int high)
{
    return value >= low && value <= high;
}

// The note output of a block (10000 + k).
bool hasPatternNoteSource (const juce::ValueTree& row)
{
    return inRange (readInt (row, PresetID::sourceId, 1), 10000, 19999);
}

// Any note, one pitch class, or one note.
bool hasNoteDetail (const juce::ValueTree& row)
{
    // The fallback 1 counts as any note, so a row without a stored detail passes. In the source
    // and destination tests the same fallback lies outside the ranges and does not match.
    const int detail = readInt (row, PresetID::sourceDetailId, 1);
    return detail == 1 || inRange (detail, 2000, 2011) || inRange (detail, 1000, 1127);
}

// A pattern's note input, a MIDI pool toggle or a madrigal toggle.
bool hasExcludedDestination (const juce::ValueTree& row)
{
    const int destination = readInt (row, PresetID::destinationId, 1);
    return inRange (destination, 30000, 39999) || inRange (destination, 50000, 50007) ||
           inRange (destination, 51000, 51003);
}

bool isNoteGatedRow (const juce::ValueTree& row)
{
    return hasPatternNoteSource (row) && hasNoteDetail (row) && !hasExcludedDestination (row);
}

// Version 4 and older held only eight global rows.
void removeRowsBeyondTheFirstEight (juce::ValueTree& matrix)
{
    // Walks backwards because removing a child moves the later ones down; the positions still to
    // visit stay valid. A row with no stored index reads as -1 and is kept.
    for (int i = matrix.getNumChildren(); --i >= 0;)
    {
        const auto row = matrix.getChild (i);
        if (row.hasType (PresetID::MatrixRow) && readInt (row, PresetID::index, -1) >= 8)
            matrix.removeChild (i, nullptr);
    }
}

// Turns the range maximum into a one-entry choice list: source detail 1060 with a rangeMax of 7
// gives the choices "7". A row that already has eventChoices stored, even an empty one, is left
// alone.
void giveSingleNoteRowsTheirNoteAsChoice (juce::ValueTree& row)
{
    if (!hasPatternNoteSource (row) || !inRange (readInt (row, PresetID::sourceDetailId, 1), 1000, 1127) ||
        hasExcludedDestination (row) || isStored (row, PresetID::eventChoices))
        return;

    writeInt (row, PresetID::eventBehaviorId, 0);
    writeString (row, PresetID::eventChoices, juce::String (readInt (row, PresetID::rangeMax, 127)));
}

void useListSelection (juce::ValueTree& row)
{
    if (isNoteGatedRow (row))
        writeInt (row, PresetID::eventSelectionMethodId, 1);
}

// A gated row without an explicit choice list chose among its whole range.
void listTheWholeRangeAsChoices (juce::ValueTree& row)
{
    // Rows from version 8 or older have just had their method set to 1 by useListSelection, so
    // within one migration this expands rows stored at version 9.
    if (!isNoteGatedRow (row) || readInt (row, PresetID::eventSelectionMethodId, 0) != 0)
        return;

    const int rangeMin = readInt (row, PresetID::rangeMin, 0);
    const int rangeMax = readInt (row, PresetID::rangeMax, 127);
    // 64-bit arithmetic, because the distance between two ints can overflow an int. A reversed
    // range is put in order, so 5 and 2 give "2,3,4,5", and a longer range is cut to its lowest
    // kMaxListTokens values.
    const std::int64_t low = std::min (rangeMin, rangeMax);
    const std::int64_t high = std::max (rangeMin, rangeMax);
    const std::int64_t last = low + std::min<std::int64_t> (high - low, kMaxListTokens - 1);

    juce::String choices;
    for (std::int64_t value = low; value <= last; ++value)
        choices << (value == low ? "" : ",") << (juce::int64) value;

    writeString (row, PresetID::eventChoices, choices);
    writeInt (row, PresetID::eventSelectionMethodId, 1);
}

void addPersistenceAndProbabilities (juce::ValueTree& row)
{
    if (!isStored (row, PresetID::eventPersistence))
        writeInt (row, PresetID::eventPersistence, 0);

    if (isStored (row, PresetID::eventChoiceProbabilities))
        return;

    // One "100" per choice, so "3,5,7" gets "100,100,100" and an empty list an empty text. The
    // count is taken from eventChoices, so the steps that write choices have to run before this
    // one.
    const int count = MatrixRowText::nonEmptyTokens (readString (row, PresetID::eventChoices), kMaxListTokens).size();
    juce::StringArray probabilities;
    for (int i = 0; i < count; ++i)
        probabilities.add ("100");
    writeString (row, PresetID::eventChoiceProbabilities, probabilities.joinIntoString (","));
}

// The step-counting sources kept their cadence mode and quantity in one detail.
void splitCadenceDetail (juce::ValueTree& row)
{
    if (!ModMatrixRow::isCadenceSource (readInt (row, PresetID::sourceId, 1)))
        return;

    const auto details = MatrixRowFields::splitLegacyCadenceDetail (readInt (row, PresetID::sourceDetailId, 1));
    // Both halves have been taken from the old detail before it is overwritten. Nothing in the row
    // shows that the split was done; the version check alone keeps it from being applied twice.
    writeInt (row, PresetID::sourceDetailId, details.mode);
    writeInt (row, PresetID::sourceDetail2Id, details.quantity);
}

// Octave Shift choices were octaves; they are semitones now.
void turnOctaveChoicesIntoSemitones (juce::ValueTree& row)
{
    if (!hasPatternNoteSource (row) || !hasNoteDetail (row) || readInt (row, PresetID::destinationId, 1) != 15)
        return;

    juce::StringArray semitones;
    // Each token gives one result, so the order is kept: "-1,0,3" becomes "-12,0,24", the 3 being
    // limited to 2 first. A second run would read 12 as octaves and write 24; the version check
    // prevents that.
    for (const auto& token : MatrixRowText::nonEmptyTokens (readString (row, PresetID::eventChoices), kMaxListTokens))
        semitones.add (juce::String (juce::jlimit<std::int64_t> (-2, 2, leadingInteger (token)) * 12));

    writeString (row, PresetID::eventChoices, semitones.joinIntoString (","));
    writeInt (row, PresetID::rangeMin, -24);
    writeInt (row, PresetID::rangeMax, 24);
}

void migrateGlobalRows (juce::ValueTree& preset, int storedVersion, int targetVersion)
{
    // A ValueTree is a handle to shared data, so changes made through matrix, and through the row
    // copies in the loop below, land in the preset itself.
    auto matrix = preset.getChildWithName (PresetID::GlobalModMatrix);
    if (!matrix.isValid())
        return;

    // Step k leads from version k to k + 1. With stored version 9 and target 12, steps 9, 10 and
    // 11 run, while 8 is already done and 12 lies beyond the target.
    const auto stepApplies = [=] (int k) { return targetVersion > k && storedVersion <= k; };

    if (stepApplies (4))
        removeRowsBeyondTheFirstEight (matrix);

    const std::array<std::pair<int, void (*) (juce::ValueTree&)>, 6> rowSteps{{{7, giveSingleNoteRowsTheirNoteAsChoice},
                                                                               {8, useListSelection},
                                                                               {9, listTheWholeRangeAsChoices},
                                                                               {10, addPersistenceAndProbabilities},
                                                                               {11, splitCadenceDetail},
                                                                               {12, turnOctaveChoicesIntoSemitones}}};
    for (const auto& [k, step] : rowSteps)
    {
        if (!stepApplies (k))
            continue;
        for (auto row : matrix)
            if (row.hasType (PresetID::MatrixRow))
                step (row);
    }
}

void addMissingPatternKeys (juce::ValueTree& patch)
{
    if (!isStored (patch, PatternID::userComment))
        writeString (patch, PatternID::userComment, {});

    auto settings = patch.getChildWithName (PatternID::SeqSettings);
    if (!settings.isValid())
        return;

    if (!isStored (settings, PatternID::midiVelocityEnabled))
        writeBool (settings, PatternID::midiVelocityEnabled, true);

    // Pattern Sync used to live on the clock banks; bank A's setting was the one that played.
    if (isStored (settings, PatternID::clockSyncMode))
        return;
    // The -1 fallback keeps a bank without a stored index from passing as bank A. If no bank 0
    // holds a mode, the settings stay without the key.
    for (const auto& child : settings)
    {
        if (child.hasType (PatternID::ClkBank) && readInt (child, PatternID::index, -1) == 0 &&
            isStored (child, PatternID::clockSyncMode))
        {
            writeInt (settings, PatternID::clockSyncMode,
                      juce::jlimit (0, 2, readInt (child, PatternID::clockSyncMode, 0)));
            return;
        }
    }
}

void addMissingBlockKeys (juce::ValueTree& preset)
{
    int blockNumber = 0;
    for (auto block : preset)
    {
        if (!block.hasType (PresetID::Block))
            continue;

        // Blocks from before stored ids were numbered by their position.
        if (readInt64 (block, PresetID::blockId, 0) <= 0)
        {
            // Index 0 gives id 1 and index 3 gives id 4. Without a stored index the count of
            // blocks met so far is used, and a negative index counts as 0. Widening before adding
            // 1 keeps the largest int from overflowing.
            const int index = readInt (block, PresetID::index, blockNumber);
            writeInt64 (block, PresetID::blockId, (std::int64_t) std::max (index, 0) + 1);
        }

        if (!isStored (block, PresetID::internalMidiClockMultiplier))
            writeInt (block, PresetID::internalMidiClockMultiplier, 1);

        // The preset is already a copy of its own: its pattern is migrated where it stands.
        auto patch = block.getChildWithName (PatternID::PatternRoot);
        // The pattern has a version of its own, so it goes to the current pattern version and not
        // to the preset's targetVersion.
        if (patch.isValid())
            StateMigration::migratePatternInPlace (patch, PatternSerializer::kCurrentVersion);
        ++blockNumber;
    }
}

// The steps every migration shares: check the root, find the stored version, run the steps, stamp.
template <typename RunSteps>
void migrateInPlace (juce::ValueTree& tree, const juce::Identifier& rootType, int targetVersion, RunSteps&& runSteps)
{
    if (!tree.hasType (rootType))
        return;

    const int storedVersion = std::max (0, readInt (tree, PatternID::version, 0));
    // A newer tree is left untouched, its version included. An equal version carries on: the
    // key-filling steps still run and add absent keys, while the row steps all fail their version
    // test.
    if (storedVersion > targetVersion)
        return;

    runSteps (tree, storedVersion);
    writeInt (tree, PatternID::version, targetVersion);
}

void runPatternSteps (juce::ValueTree& patch, int targetVersion)
{
    migrateInPlace (patch, PatternID::PatternRoot, targetVersion,
                    [targetVersion] (juce::ValueTree& tree, int)
                    {
                        if (targetVersion >= 2)
                            addMissingPatternKeys (tree);
                    });
}

void runPresetSteps (juce::ValueTree& preset, int targetVersion)
{
    migrateInPlace (preset, PresetID::PresetRoot, targetVersion,
                    [targetVersion] (juce::ValueTree& tree, int storedVersion)
                    {
                        if (targetVersion >= 2)
                            addMissingBlockKeys (tree);
                        migrateGlobalRows (tree, storedVersion, targetVersion);
                    });
}
} // namespace

juce::ValueTree StateMigration::migratePatternToCurrent (const juce::ValueTree& tree, int targetVersion)
{
    // createCopy clones the whole tree; a plain ValueTree copy would share its data with the
    // caller's tree.
    auto copy = tree.createCopy();
    runPatternSteps (copy, targetVersion);
    return copy;
}

juce::ValueTree StateMigration::migratePresetToCurrent (const juce::ValueTree& tree, int targetVersion)
{
    auto copy = tree.createCopy();
    runPresetSteps (copy, targetVersion);
    return copy;
}

void StateMigration::migratePatternInPlace (juce::ValueTree& tree, int targetVersion)
{
    runPatternSteps (tree, targetVersion);
}

void StateMigration::migratePresetInPlace (juce::ValueTree& tree, int targetVersion)
{
    runPresetSteps (tree, targetVersion);
}
