#pragma once

#include <juce_core/juce_core.h>

// The user's folders: the root in the Documents folder with its Patterns and Presets
// folders (each of which the user may move), the small settings files kept beside them, the
// last folder a sample came from, and the one-time copy of content from older locations.
// Message thread only.
class VelmoPaths
{
public:
    static juce::File getVelmoRoot();
    static juce::File getPreviousBrandVelmoRoot();
    static juce::File getAudioPresetsVelmoRoot();
    static juce::File getFileLocationsSettingsFile();

    // A stored folder that FolderListing refuses (one that cannot be listed at every preset step: the system's, one
    // too large, one Velmo may not read) is judged once in a process, when first read: it is forgotten for the factory
    // folder, and a notice says so (takeFolderNotice). A missing one is made.
    static juce::File getConfiguredDirectory (const juce::String& key, const juce::File& factoryFolder);
    // Fails, changing nothing, for no folder, one that cannot be created or written down, or one FolderListing
    // refuses; the error then says why to the musician.
    static juce::Result setConfiguredDirectory (const juce::String& key, const juce::File& folder,
                                                const juce::File& factoryFolder);

    static juce::File getPatternsDirectory();
    static juce::File getPresetsDirectory();
    static juce::Result setPatternsDirectory (const juce::File& folder);
    static juce::Result setPresetsDirectory (const juce::File& folder);
    static void resetFileLocationsToFactory();

    // What the window has to tell of a stored folder given up for the factory one, once; empty when nothing.
    static juce::String takeFolderNotice();

    static juce::File getLastUsedDirectory();
    static void saveLastUsedDirectory (const juce::File& folder);

    // Runs the migration below into the root once per process, from the previous-brand root
    // and then the audio-presets location.
    static void migrateLegacyContentIfNeeded();

    // Copies patterns, presets and settings files from each source in order into the root,
    // never replacing a file that exists, then writes the marker. Does nothing when the
    // marker is already there. Returns the number of files copied.
    static int migrateLegacyContent (const juce::Array<juce::File>& sources, const juce::File& root);

    // Copies every file under the source matching the wildcard to the same relative path
    // under the destination, unless something is already there. Returns the files copied.
    static int copyFolderContents (const juce::File& source, const juce::File& destination,
                                   const juce::String& wildcard);

    static constexpr const char* patternsPathKey = "patternsPath";
    static constexpr const char* presetsPathKey = "presetsPath";
};
