/*
 * Locates the pattern, preset and settings folders, creates them where needed, and keeps the
 * user's choices in small files under one root. A look-up of either content folder first gives the
 * migration its one try, then reads the settings file, and falls back to the factory folder when
 * no usable path is stored there. Stored paths that passed the folder check are remembered for the
 * process, so repeated look-ups skip that check, while refusals wait as notices until they are
 * collected.
 */
#include "persistence/VelmoPaths.h"

#include "persistence/AtomicFileWriter.h"
#include "persistence/FolderListing.h"
#include "persistence/XmlTreeReader.h"

#include <map>
#include <mutex>
#include <optional>

namespace
{
constexpr const char* kFileLocationsElement = "VelmoFileLocations";
constexpr const char* kFileLocationsFileName = "FileLocations.xml";
constexpr const char* kLastFolderFileName = "last_dir.txt";
constexpr const char* kMigrationMarkerFileName = ".migrated_to_brenvalia";

// Far beyond any real settings file; anything larger is not ours and is not read into memory.
constexpr juce::int64 kLargestSettingsFileBytes = 1024 * 1024;

juce::File documentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

std::optional<juce::String> readSmallTextFile (const juce::File& file)
{
    // A file of exactly 1048576 bytes is still read, one of 1048577 is not. An empty file gives an
    // empty string rather than nullopt, which the callers' own checks turn away.
    if (!file.existsAsFile() || file.getSize() > kLargestSettingsFileBytes)
        return std::nullopt;

    return file.loadFileAsString();
}

// A relative path would resolve against whatever folder the host happens to run in.
std::optional<juce::File> folderFromStoredPath (const juce::String& storedPath)
{
    // Trimmed first, so a path followed by a line end still names its folder and a text of blanks
    // counts as empty.
    const auto path = storedPath.trim();
    if (path.isEmpty() || !juce::File::isAbsolutePath (path))
        return std::nullopt;

    return juce::File (path);
}

// Parsed from text so that nothing in the file can make the parser read other files. The framework's parser
// recurses once per nesting level and expands document type entities without limit, so a file it cannot read
// safely counts as absent.
std::unique_ptr<juce::XmlElement> readFileLocations (const juce::File& settingsFile)
{
    // Null stands alike for a missing, oversized, unsafe or malformed file and for another root
    // element; callers then go on as if no folder had been chosen.
    if (const auto text = readSmallTextFile (settingsFile); text && XmlTreeReader::isSafeToParse (*text))
        return juce::parseXMLIfTagMatches (*text, kFileLocationsElement);

    return nullptr;
}

// The stored folders judged in this process, by key, and what the window has yet to be told.
struct FolderJudgements
{
    // Guards both the map and the notices. The mutex is not recursive, so a method holding it must
    // not call another one here that locks.
    std::mutex lock;
    // Holds the last accepted full path for each key; a different path under the same key no
    // longer matches and is judged anew.
    std::map<juce::String, juce::String> judgedPathByKey;
    juce::StringArray notices;

    static FolderJudgements& instance()
    {
        static FolderJudgements judgements;
        return judgements;
    }

    bool wasJudged (const juce::String& key, const juce::File& folder)
    {
        const std::scoped_lock guard (lock);
        auto found = judgedPathByKey.find (key);
        return found != judgedPathByKey.end() && found->second == folder.getFullPathName();
    }

    void noteJudged (const juce::String& key, const juce::File& folder)
    {
        const std::scoped_lock guard (lock);
        judgedPathByKey[key] = folder.getFullPathName();
    }

    void addNotice (const juce::String& text)
    {
        const std::scoped_lock guard (lock);
        notices.add (text);
    }

    juce::String takeNotices()
    {
        const std::scoped_lock guard (lock);
        // Joined and cleared under one lock, so a notice added meanwhile is neither lost nor given
        // twice.
        auto text = notices.joinIntoString ("\n\n");
        notices.clear();
        return text;
    }
};

juce::String folderKindOf (const juce::String& key)
{
    if (key == VelmoPaths::presetsPathKey)
        return "Presets";
    if (key == VelmoPaths::patternsPathKey)
        return "Patterns";
    return key;
}

// True when the copy was written; a missing source, an occupied target and a failed read or write
// all give false, so callers can count the true results.
bool copyFileIfMissing (const juce::File& source, const juce::File& target)
{
    if (!source.existsAsFile() || target.exists())
        return false;

    juce::MemoryBlock content;
    if (!source.loadFileAsData (content) || !AtomicFileWriter::writeBytes (target, content))
        return false;

    target.setLastModificationTime (source.getLastModificationTime());
    return true;
}
} // namespace

juce::File VelmoPaths::getVelmoRoot()
{
    return documentsFolder().getChildFile ("Brenvalia").getChildFile ("Velmo");
}

juce::File VelmoPaths::getPreviousBrandVelmoRoot()
{
    return documentsFolder().getChildFile ("QuarneMusic").getChildFile ("Velmo");
}

juce::File VelmoPaths::getAudioPresetsVelmoRoot()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile ("Library/Audio/Presets/QuarneMusic/Velmo");
}

juce::File VelmoPaths::getFileLocationsSettingsFile()
{
    // The root is made here so that a caller can write the file at once; the file itself may not
    // exist yet.
    const auto root = getVelmoRoot();
    root.createDirectory();
    return root.getChildFile (kFileLocationsFileName);
}

juce::File VelmoPaths::getConfiguredDirectory (const juce::String& key, const juce::File& factoryFolder)
{
    auto folder = factoryFolder;

    const auto settingsFile = getFileLocationsSettingsFile();
    auto locations = readFileLocations (settingsFile);
    // A missing key reads as an empty string, which folderFromStoredPath rejects, so the factory
    // folder stays.
    if (locations != nullptr)
        if (const auto configured = folderFromStoredPath (locations->getStringAttribute (key)))
            folder = *configured;

    // A folder kept from before this process (an older version, another program's edit) is judged as a choice is.
    auto& judgements = FolderJudgements::instance();
    // The factory folder needs no judging. Any other folder can only have come from the settings,
    // so locations is not null inside this block.
    if (folder != factoryFolder && !judgements.wasJudged (key, folder))
    {
        if (const auto why = FolderListing::whyNotAUserFolder (folder); why.isNotEmpty())
        {
            // With the key gone from the file, the next look-up starts from the factory folder;
            // the other keys are kept.
            locations->removeAttribute (key);
            AtomicFileWriter::writeText (settingsFile, locations->toString());
            judgements.addNotice ("The " + folderKindOf (key) + " folder kept in Velmo's settings cannot be used.\n\n" +
                                  folder.getFullPathName() + "\n" + why + "\n\nVelmo uses " +
                                  factoryFolder.getFullPathName() + " instead.");
            folder = factoryFolder;
        }
        else
        {
            // Later look-ups of the same path skip the FolderListing check.
            judgements.noteJudged (key, folder);
        }
    }

    if (!folder.isDirectory())
        folder.createDirectory();

    return folder;
}

juce::Result VelmoPaths::setConfiguredDirectory (const juce::String& key, const juce::File& folder,
                                                 const juce::File& factoryFolder)
{
    const auto refused = juce::Result::fail ("Velmo could not use that folder.");
    // The key becomes an XML attribute name, so it has to be a valid one.
    if (folder == juce::File() || !juce::XmlElement::isValidXmlName (key))
        return refused;

    // A folder made here is empty, and so fine.
    if (const auto why = FolderListing::whyNotAUserFolder (folder); why.isNotEmpty())
        return juce::Result::fail ("Velmo could not use that folder.\n\n" + folder.getFullPathName() + "\n" + why);
    // Made after the check, so a refused path leaves no new folder behind.
    if (!folder.isDirectory() && !folder.createDirectory().wasOk())
        return refused;

    const auto settingsFile = getFileLocationsSettingsFile();
    auto locations = readFileLocations (settingsFile);
    if (locations == nullptr)
        locations = std::make_unique<juce::XmlElement> (kFileLocationsElement);

    // The factory choice is stored as the absence of the key. Choosing /Music/P for presetsPath
    // writes presetsPath="/Music/P"; choosing the factory folder afterwards removes that
    // attribute.
    if (folder == factoryFolder)
        locations->removeAttribute (key);
    else
        locations->setAttribute (key, folder.getFullPathName());

    if (!AtomicFileWriter::writeText (settingsFile, locations->toString()))
        return refused;
    // Noted once the choice is written down, so the next look-up does not judge the folder a
    // second time.
    FolderJudgements::instance().noteJudged (key, folder);
    return juce::Result::ok();
}

juce::File VelmoPaths::getPatternsDirectory()
{
    // Must come before the look-up: the migration may bring in the settings file that the look-up
    // reads the path from.
    migrateLegacyContentIfNeeded();
    return getConfiguredDirectory (patternsPathKey, getVelmoRoot().getChildFile ("Patterns"));
}

juce::File VelmoPaths::getPresetsDirectory()
{
    migrateLegacyContentIfNeeded();
    return getConfiguredDirectory (presetsPathKey, getVelmoRoot().getChildFile ("Presets"));
}

juce::Result VelmoPaths::setPatternsDirectory (const juce::File& folder)
{
    return setConfiguredDirectory (patternsPathKey, folder, getVelmoRoot().getChildFile ("Patterns"));
}

juce::Result VelmoPaths::setPresetsDirectory (const juce::File& folder)
{
    return setConfiguredDirectory (presetsPathKey, folder, getVelmoRoot().getChildFile ("Presets"));
}

void VelmoPaths::resetFileLocationsToFactory()
{
    // Deleting the whole file drops the stored path of every key at once. The folders the user had
    // chosen stay on disk with their content.
    const auto settingsFile = getFileLocationsSettingsFile();
    if (settingsFile.exists())
        settingsFile.deleteFile();

    getVelmoRoot().getChildFile ("Patterns").createDirectory();
    getVelmoRoot().getChildFile ("Presets").createDirectory();
}

juce::String VelmoPaths::takeFolderNotice()
{
    return FolderJudgements::instance().takeNotices();
}

juce::File VelmoPaths::getLastUsedDirectory()
{
    // A text that is empty, relative or names a folder that no longer exists is passed over;
    // unlike a configured folder, a missing one is not created.
    if (const auto text = readSmallTextFile (getVelmoRoot().getChildFile (kLastFolderFileName)))
        if (const auto folder = folderFromStoredPath (*text); folder && folder->isDirectory())
            return *folder;

    return getPatternsDirectory();
}

void VelmoPaths::saveLastUsedDirectory (const juce::File& folder)
{
    const auto root = getVelmoRoot();
    root.createDirectory();
    // Stored as given; getLastUsedDirectory does the checking when it reads the path back.
    AtomicFileWriter::writeText (root.getChildFile (kLastFolderFileName), folder.getFullPathName());
}

void VelmoPaths::migrateLegacyContentIfNeeded()
{
    // Set before trying, so a failed attempt is not repeated on every folder look-up.
    static bool attemptedThisSession = false;
    if (attemptedThisSession)
        return;

    attemptedThisSession = true;
    migrateLegacyContent ({getPreviousBrandVelmoRoot(), getAudioPresetsVelmoRoot()}, getVelmoRoot());
}

int VelmoPaths::migrateLegacyContent (const juce::Array<juce::File>& sources, const juce::File& root)
{
    // The marker's existence alone decides; its text is not read here.
    const auto marker = root.getChildFile (kMigrationMarkerFileName);
    if (marker.exists())
        return 0;

    root.createDirectory();
    int copied = 0;

    // Earlier sources win, as an existing file is not replaced: with Patterns/A.vlm in both
    // sources, the first is copied, the second skipped, and the count rises by 1.
    for (const auto& source : sources)
    {
        if (source == root || !source.isDirectory())
            continue;

        copied += copyFolderContents (source.getChildFile ("Patterns"), root.getChildFile ("Patterns"), "*.vlm");
        copied += copyFolderContents (source.getChildFile ("Presets"), root.getChildFile ("Presets"), "*.vlmp");

        for (const auto* name : {"StandalonePlayback.xml", "PatternSettings.xml", kFileLocationsFileName})
            if (copyFileIfMissing (source.getChildFile (name), root.getChildFile (name)))
                ++copied;
    }

    // Written last, so a run cut short before this point is tried again by a later process, which
    // skips the files already copied. It is also written when nothing was found, which spares
    // later processes the search.
    AtomicFileWriter::writeText (marker,
                                 "migrated " + juce::String (copied) + " file(s) into " + root.getFullPathName());
    return copied;
}

int VelmoPaths::copyFolderContents (const juce::File& source, const juce::File& destination,
                                    const juce::String& wildcard)
{
    if (!source.isDirectory())
        return 0;

    destination.createDirectory();

    // Listed before copying, so a destination inside the source is never walked into.
    juce::Array<juce::File> files;
    // The search goes into subfolders, and noCycles keeps symbolic links from leading it round in
    // circles.
    for (const auto& entry : juce::RangedDirectoryIterator (source, true, wildcard, juce::File::findFiles,
                                                            juce::File::FollowSymlinks::noCycles))
        files.add (entry.getFile());

    int copied = 0;
    for (const auto& file : files)
    {
        // The path below the source is kept: Bass/a.vlm under the source becomes Bass/a.vlm under
        // the destination.
        const auto target = destination.getChildFile (file.getRelativePathFrom (source));
        if (target.exists())
            continue;

        // The subfolder has to exist before the file can be written into it. A file that fails at
        // either step is left out of the count and the rest still go ahead.
        if (target.getParentDirectory().createDirectory().wasOk() && copyFileIfMissing (file, target))
            ++copied;
    }

    return copied;
}
