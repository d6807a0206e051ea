#include "persistence/StateMigration.h"

#include "persistence/PatternSerializer.h"
#include "persistence/StoredValues.h"

#include <algorithm>

using PatternID = PatternSerializer::ID;
using namespace StoredValues;

namespace
{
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

// The steps every migration shares: copy, check the root, find the stored version, run the steps, stamp.
template <typename RunSteps>
juce::ValueTree migrate (const juce::ValueTree& tree, const juce::Identifier& rootType, int targetVersion,
                         RunSteps&& runSteps)
{
    if (!tree.isValid())
        return {};

    auto copy = tree.createCopy();
    if (!copy.hasType (rootType))
        return copy;

    const int storedVersion = std::max (0, readInt (copy, PatternID::version, 0));
    if (storedVersion > targetVersion)
        return copy;

    runSteps (copy, storedVersion);
    writeInt (copy, PatternID::version, targetVersion);
    return copy;
}
} // namespace

juce::ValueTree StateMigration::migratePatternToCurrent (const juce::ValueTree& tree, int targetVersion)
{
    return migrate (tree, PatternID::PatternRoot, targetVersion,
                    [targetVersion] (juce::ValueTree& patch, int)
                    {
                        if (targetVersion >= 2)
                            addMissingPatternKeys (patch);
                    });
}
