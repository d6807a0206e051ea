/*
 * Exercises the functions that find, store and migrate Velmo's folders, working on real files
 * below a temporary home. VelmoPathsTest writes the settings file or the last-folder file by hand,
 * calls a getter or setter, then reads files and folders back, because a getter may itself create
 * a folder or rewrite the settings. LegacyMigrationTest hands its own source and target folders to
 * the migration, so only its last test depends on whether the process has migrated already. That
 * test runs its scenario in a child process and learns the outcome from the exit code.
 */
#include "persistence/VelmoPaths.h"
#include "support/JuceTestPrinters.h"
#include "support/TemporaryHome.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace
{
// Creates missing parent folders, so a test can name a deep path straight away. A failed
// ASSERT_TRUE marks the test as failed but returns only from this helper, so the calling test
// carries on with its next line.
void writeFile (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText (text));
}

class VelmoPathsTest : public ::testing::Test
{
protected:
    // Must stay the first member: the paths below are initialised from it in declaration order.
    velmo::test::TemporaryHome home;
    juce::File root = home.documents().getChildFile ("Brenvalia/Velmo");
    juce::File settingsFile = root.getChildFile ("FileLocations.xml");
    juce::File lastFolderFile = root.getChildFile ("last_dir.txt");
};

TEST_F (VelmoPathsTest, RootLiesInTheDocumentsFolderAndIsNotCreatedByAskingForIt)
{
    EXPECT_EQ (VelmoPaths::getVelmoRoot(), root);
    EXPECT_EQ (VelmoPaths::getPreviousBrandVelmoRoot(), home.documents().getChildFile ("QuarneMusic/Velmo"));
    // Checked after both getters have run, so a getter that created the folder as a side effect
    // would be caught here.
    EXPECT_FALSE (root.exists());
}

TEST_F (VelmoPathsTest, RootFollowsTheDocumentsFolderNamedInTheUserDirectoriesFile)
{
    ASSERT_TRUE (home.folder().getChildFile ("Papers").createDirectory());
    // The value keeps $HOME unexpanded, so the look-up has to resolve it to the temporary home to
    // arrive at the Papers folder made above.
    writeFile (home.folder().getChildFile (".config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    EXPECT_EQ (VelmoPaths::getVelmoRoot(), home.folder().getChildFile ("Papers/Brenvalia/Velmo"));
}

TEST_F (VelmoPathsTest, ChoosingTheFactoryPresetsFolderRemovesOnlyItsKey)
{
    const auto myPatterns = home.folder().getChildFile ("My Patterns");
    // The literal is split after \x9c because a hex escape swallows every hex digit that follows,
    // and the b and e of "ber" are hex digits. The non-ASCII name also checks that a path survives
    // being written to the XML and read back.
    const auto myPresets = home.folder().getChildFile (juce::CharPointer_UTF8 ("\xc3\x9c"
                                                                               "ber/Presets"));
    // laterSetting stands for an attribute that neither setter writes. It must still be there
    // after three rewrites of the file.
    writeFile (settingsFile, "<VelmoFileLocations laterSetting=\"kept\"/>");

    ASSERT_TRUE (VelmoPaths::setPatternsDirectory (myPatterns));
    ASSERT_TRUE (VelmoPaths::setPresetsDirectory (myPresets));
    EXPECT_TRUE (myPresets.isDirectory());
    EXPECT_EQ (VelmoPaths::getPresetsDirectory(), myPresets);

    // Choosing the factory folder is stored as the absence of the key, not as its path, so the
    // look-up falls back to the factory folder by itself.
    ASSERT_TRUE (VelmoPaths::setPresetsDirectory (root.getChildFile ("Presets")));

    const auto stored = juce::parseXML (settingsFile);
    // ASSERT rather than EXPECT, because the lines below dereference the pointer.
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getTagName(), "VelmoFileLocations");
    EXPECT_EQ (stored->getStringAttribute ("patternsPath"), myPatterns.getFullPathName());
    EXPECT_FALSE (stored->hasAttribute ("presetsPath"));
    EXPECT_EQ (stored->getStringAttribute ("laterSetting"), "kept");
    // Compares the raw text, since the parsed element no longer shows the XML declaration or its
    // line ending.
    EXPECT_TRUE (settingsFile.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_EQ (VelmoPaths::getPresetsDirectory(), root.getChildFile ("Presets"));
    EXPECT_EQ (VelmoPaths::getPatternsDirectory(), myPatterns);
}

TEST_F (VelmoPathsTest, AConfiguredFolderThatIsMissingIsCreated)
{
    // Neither External nor Patterns exists yet, so the look-up has to create both levels.
    const auto moved = home.folder().getChildFile ("External/Patterns");
    writeFile (settingsFile, "<VelmoFileLocations patternsPath=\"" + moved.getFullPathName() + "\"/>");

    EXPECT_EQ (VelmoPaths::getPatternsDirectory(), moved);
    EXPECT_TRUE (moved.isDirectory());
}

TEST_F (VelmoPathsTest, StoredFolderIsReadTrimmedAndUnusableEntriesFallBackToTheFactoryFolder)
{
    const auto chosen = home.folder().getChildFile ("Chosen");
    const auto factory = root.getChildFile ("Patterns");
    struct Case
    {
        const char* description;
        juce::String content;
        juce::File expected;
    };
    // Only the first row yields the chosen folder; every other row must end at the factory folder.
    // The blank row also sets presetsPath, to show that the other folder's key is not taken in its
    // place. In the deep row 100000 opening tags would take a recursive parser down as many
    // levels, and in the last row the entity's text contains the entity itself, so expanding it
    // would never end.
    const Case cases[] = {
        {"surrounded by blanks", "<VelmoFileLocations patternsPath=\"  " + chosen.getFullPathName() + " \"/>", chosen},
        {"only blanks", "<VelmoFileLocations patternsPath=\"   \" presetsPath=\"/x\"/>", factory},
        {"empty", "<VelmoFileLocations patternsPath=\"\"/>", factory},
        {"relative path", "<VelmoFileLocations patternsPath=\"Chosen\"/>", factory},
        {"other element", "<FileLocations patternsPath=\"" + chosen.getFullPathName() + "\"/>", factory},
        {"not xml", "\x01\xff garbage <<", factory},
        {"empty file", "", factory},
        {"nested deeper than any settings file",
         "<VelmoFileLocations patternsPath=\"" + chosen.getFullPathName() + "\">" +
             juce::String::repeatedString ("<a>", 100000) + "</VelmoFileLocations>",
         factory},
        {"self-referencing entity", "<!DOCTYPE x [<!ENTITY a \"&&a;\">]><VelmoFileLocations patternsPath=\"&a;\"/>",
         factory},
    };
    for (const auto& c : cases)
    {
        // Each case overwrites the same file, so the look-up must read it afresh instead of
        // answering from an earlier result.
        writeFile (settingsFile, c.content);
        EXPECT_EQ (VelmoPaths::getPatternsDirectory(), c.expected) << c.description;
        EXPECT_TRUE (c.expected.isDirectory()) << c.description;
    }
}

TEST_F (VelmoPathsTest, AFolderThatCannotBeCreatedIsRefusedAndTheSettingsStayAsTheyWere)
{
    const auto blocker = home.folder().getChildFile ("blocker");
    writeFile (blocker, "a file, not a folder");
    const juce::String before = "<VelmoFileLocations presetsPath=\"" + home.folder().getFullPathName() + "\"/>";
    writeFile (settingsFile, before);

    // Three ways to fail: a folder below a plain file, a path that is itself a plain file, and a
    // File with no path at all.
    EXPECT_FALSE (VelmoPaths::setPatternsDirectory (blocker.getChildFile ("Patterns")));
    EXPECT_FALSE (VelmoPaths::setPatternsDirectory (blocker));
    EXPECT_FALSE (VelmoPaths::setPresetsDirectory (juce::File()));
    // The whole text is compared, so even a rewrite that kept the same meaning but changed the
    // formatting would fail the test.
    EXPECT_EQ (settingsFile.loadFileAsString(), before);
}

// A folder whose tree is too large to list at every preset step, or one the operating system makes up, is refused with
// its reason, and the folder chosen before stays.
TEST_F (VelmoPathsTest, AFolderTooLargeToListOrOfTheSystemIsRefusedWithItsReason)
{
    const auto mine = home.folder().getChildFile ("Mine");
    // Both setters get the same folder, which does not exist beforehand. This gives each of them
    // an earlier choice that the refusals below must leave in place.
    ASSERT_TRUE (VelmoPaths::setPresetsDirectory (mine));
    ASSERT_TRUE (VelmoPaths::setPatternsDirectory (mine));
    const auto before = settingsFile.loadFileAsString();

    struct Case
    {
        const char* folder;
        const char* reason;
    };
    // The "/" row counts on the machine's whole tree holding more than 5,000 entries; the other
    // two rows are refused for what they are, not for their size.
    for (const auto& c :
         {Case{"/", "It holds more than 5,000 files and folders"}, Case{"/proc", "It belongs to the operating system"},
          Case{"/dev", "It belongs to the operating system"}})
    {
        // Both setters run, in this order, while the list is built, so the loop body only inspects
        // two finished results. For /proc the message must begin with the general sentence, an
        // empty line, "/proc" on a line of its own, and then the reason. Further text may follow,
        // since only the start is compared.
        for (const auto& result : {VelmoPaths::setPresetsDirectory (juce::File (c.folder)),
                                   VelmoPaths::setPatternsDirectory (juce::File (c.folder))})
        {
            EXPECT_TRUE (result.failed()) << c.folder;
            EXPECT_TRUE (result.getErrorMessage().startsWith (juce::String ("Velmo could not use that folder.\n\n") +
                                                              c.folder + "\n" + c.reason))
                << result.getErrorMessage();
        }
        EXPECT_EQ (settingsFile.loadFileAsString(), before) << c.folder;
        EXPECT_EQ (VelmoPaths::getPresetsDirectory(), mine) << c.folder;
        EXPECT_EQ (VelmoPaths::getPatternsDirectory(), mine) << c.folder;
    }
    // A refused choice is reported through the returned result alone. The notice is kept for a
    // stored folder that had to be given up, as in the next test.
    EXPECT_EQ (VelmoPaths::takeFolderNotice(), "");
}

// A settings file that already holds such a folder (from an older version, or written by hand) gives it up for the
// factory folder at the first look-up, keeps the other folder, and says so once.
TEST_F (VelmoPathsTest, AStoredFolderThatCannotBeUsedFallsBackToTheFactoryFolderWithOneNotice)
{
    const auto mine = home.folder().getChildFile ("Mine");
    mine.createDirectory();
    // Only presetsPath is unusable. The good patternsPath and the extra attribute show that the
    // fallback removes one key and leaves the rest of the element alone.
    writeFile (settingsFile, "<VelmoFileLocations presetsPath=\"/\" patternsPath=\"" + mine.getFullPathName() +
                                 "\" later=\"kept\"/>");

    EXPECT_EQ (VelmoPaths::getPresetsDirectory(), root.getChildFile ("Presets"));
    EXPECT_EQ (VelmoPaths::getPatternsDirectory(), mine);
    // Read after the look-ups, because it is a getter, not a setter, that has removed the key from
    // the file.
    const auto stored = juce::parseXML (settingsFile);
    ASSERT_NE (stored, nullptr);
    EXPECT_FALSE (stored->hasAttribute ("presetsPath"));
    EXPECT_EQ (stored->getStringAttribute ("patternsPath"), mine.getFullPathName());
    EXPECT_EQ (stored->getStringAttribute ("later"), "kept");

    EXPECT_EQ (VelmoPaths::takeFolderNotice(),
               "The Presets folder kept in Velmo's settings cannot be used.\n\n/\nIt holds more than 5,000 files and "
               "folders, too many to list at every preset or pattern step.\n\nVelmo uses " +
                   root.getChildFile ("Presets").getFullPathName() + " instead.");
    // Looks the folder up again before asking for a notice: with the key gone from the file, the
    // second look-up has nothing left to report.
    EXPECT_EQ (VelmoPaths::getPresetsDirectory(), root.getChildFile ("Presets"));
    EXPECT_EQ (VelmoPaths::takeFolderNotice(), "") << "said once";

    // A folder below /proc is refused like /proc itself. The new text also shows that "once" means
    // once for each folder given up, not once per process.
    writeFile (settingsFile, "<VelmoFileLocations patternsPath=\"/proc/self\"/>");
    EXPECT_EQ (VelmoPaths::getPatternsDirectory(), root.getChildFile ("Patterns"));
    EXPECT_TRUE (VelmoPaths::takeFolderNotice().startsWith ("The Patterns folder kept in Velmo's settings cannot be "
                                                            "used.\n\n/proc/self\nIt belongs to the operating system"));
}

TEST_F (VelmoPathsTest, ASettingsFileOfAnotherKindIsReplacedWhenAFolderIsChosen)
{
    const auto chosen = home.folder().getChildFile ("Chosen");
    writeFile (settingsFile, "<Something patternsPath=\"/elsewhere\"/>");

    ASSERT_TRUE (VelmoPaths::setPresetsDirectory (chosen));

    const auto stored = juce::parseXML (settingsFile);
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getTagName(), "VelmoFileLocations");
    // Exactly one attribute proves that the old element was dropped as a whole: its patternsPath
    // has not been carried over under the new tag name.
    EXPECT_EQ (stored->getNumAttributes(), 1);
    EXPECT_EQ (stored->getStringAttribute ("presetsPath"), chosen.getFullPathName());
}

TEST_F (VelmoPathsTest, ResetToFactoryForgetsTheChosenFoldersAndCreatesBothFactoryFolders)
{
    ASSERT_TRUE (VelmoPaths::setPatternsDirectory (home.folder().getChildFile ("Chosen")));

    VelmoPaths::resetFileLocationsToFactory();

    // The reset deletes the whole file instead of removing single keys, so other attributes in it
    // go too.
    EXPECT_FALSE (settingsFile.exists());
    // Both folders are checked before the look-up below, since a look-up creates a missing folder
    // itself and would hide a reset that did not.
    EXPECT_TRUE (root.getChildFile ("Patterns").isDirectory());
    EXPECT_TRUE (root.getChildFile ("Presets").isDirectory());
    EXPECT_EQ (VelmoPaths::getPatternsDirectory(), root.getChildFile ("Patterns"));
}

TEST_F (VelmoPathsTest, LastUsedFolderIsStoredAsItsBarePathAndReadBack)
{
    const auto samples = home.folder().getChildFile ("Samples");
    ASSERT_TRUE (samples.createDirectory());

    VelmoPaths::saveLastUsedDirectory (samples);

    // An exact match: the file holds the path without a line break or any markup around it.
    EXPECT_EQ (lastFolderFile.loadFileAsString(), samples.getFullPathName());
    EXPECT_EQ (VelmoPaths::getLastUsedDirectory(), samples);
}

TEST_F (VelmoPathsTest, LastUsedFolderIsReadTrimmedAndFallsBackToThePatternsFolder)
{
    const auto samples = home.folder().getChildFile ("Samples");
    ASSERT_TRUE (samples.createDirectory());
    const auto patterns = root.getChildFile ("Patterns");
    struct Case
    {
        const char* description;
        // nullopt means that the file does not exist, which is a different case from a file
        // holding only blanks.
        std::optional<juce::String> content;
        juce::File expected;
    };
    const Case cases[] = {
        {"trailing blanks and line breaks", samples.getFullPathName() + " \r\n\t\n", samples},
        {"missing folder", home.folder().getChildFile ("Gone").getFullPathName(), patterns},
        {"a file, not a folder", settingsFile.getFullPathName(), patterns},
        {"relative path", "Samples", patterns},
        {"blank", " \r\n", patterns},
        {"no file", std::nullopt, patterns},
    };
    for (const auto& c : cases)
    {
        // Removes the previous case's file first; otherwise the case without a file would read the
        // path left by the case before it.
        lastFolderFile.deleteFile();
        if (c.content)
            writeFile (lastFolderFile, *c.content);
        EXPECT_EQ (VelmoPaths::getLastUsedDirectory(), c.expected) << c.description;
    }
}

// The migration itself, between folders the test chooses.
class LegacyMigrationTest : public ::testing::Test
{
protected:
    velmo::test::TemporaryHome home;
    juce::File previousBrand = home.folder().getChildFile ("previous");
    juce::File audioPresets = home.folder().getChildFile ("audio-presets");
    juce::File root = home.folder().getChildFile ("root");
    juce::File marker = root.getChildFile (".migrated_to_brenvalia");

    // The order of the sources matters: where both hold the same file, the earlier one supplies
    // it. The result is the number of files copied.
    int migrate() { return VelmoPaths::migrateLegacyContent ({previousBrand, audioPresets}, root); }
};

TEST_F (LegacyMigrationTest, CopiesPatternsAndPresetsKeepingSubfoldersAndRecordsTheCount)
{
    writeFile (audioPresets.getChildFile ("Patterns/Top.vlm"), "top");
    writeFile (audioPresets.getChildFile ("Patterns/Bass/Deep/Low.vlm"), "low");
    writeFile (audioPresets.getChildFile ("Patterns/.Hidden.vlm"), "hidden");
    writeFile (audioPresets.getChildFile ("Patterns/notes.txt"), "not a pattern");
    writeFile (audioPresets.getChildFile ("Presets/Live/Set.vlmp"), "set");
    writeFile (audioPresets.getChildFile ("Presets/Stray.vlm"), "pattern among presets");

    // Top, Low, .Hidden and Set make four. notes.txt is left out for its extension, and Stray.vlm
    // because the Presets folder gives up only preset files. The previous-brand folder was never
    // created here, so a missing source must not stop the other from being copied.
    EXPECT_EQ (migrate(), 4);

    EXPECT_EQ (root.getChildFile ("Patterns/Top.vlm").loadFileAsString(), "top");
    EXPECT_EQ (root.getChildFile ("Patterns/Bass/Deep/Low.vlm").loadFileAsString(), "low");
    EXPECT_EQ (root.getChildFile ("Patterns/.Hidden.vlm").loadFileAsString(), "hidden");
    EXPECT_EQ (root.getChildFile ("Presets/Live/Set.vlmp").loadFileAsString(), "set");
    EXPECT_FALSE (root.getChildFile ("Patterns/notes.txt").exists());
    EXPECT_FALSE (root.getChildFile ("Presets/Stray.vlm").exists());
    EXPECT_EQ (marker.loadFileAsString(), "migrated 4 file(s) into " + root.getFullPathName());
}

TEST_F (LegacyMigrationTest, NeverReplacesAFileAndTakesTheFirstSourceWhereBothHoldOne)
{
    writeFile (root.getChildFile ("Patterns/Mine.vlm"), "mine");
    writeFile (root.getChildFile ("PatternSettings.xml"), "mine");
    writeFile (previousBrand.getChildFile ("Patterns/Mine.vlm"), "previous");
    writeFile (previousBrand.getChildFile ("Patterns/Both.vlm"), "previous");
    writeFile (previousBrand.getChildFile ("FileLocations.xml"), "previous");
    writeFile (previousBrand.getChildFile ("PatternSettings.xml"), "previous");
    writeFile (audioPresets.getChildFile ("Patterns/Both.vlm"), "audio");
    writeFile (audioPresets.getChildFile ("Patterns/Only.vlm"), "audio");
    writeFile (audioPresets.getChildFile ("StandalonePlayback.xml"), "audio");
    writeFile (audioPresets.getChildFile ("FileLocations.xml"), "audio");

    // Two files come from each source: Both.vlm and FileLocations.xml from the previous brand,
    // Only.vlm and StandalonePlayback.xml from the audio presets. The other four are skipped
    // because the target already holds a file of that name, either from the start or from the
    // first source.
    EXPECT_EQ (migrate(), 4);

    EXPECT_EQ (root.getChildFile ("Patterns/Mine.vlm").loadFileAsString(), "mine");
    EXPECT_EQ (root.getChildFile ("PatternSettings.xml").loadFileAsString(), "mine");
    EXPECT_EQ (root.getChildFile ("Patterns/Both.vlm").loadFileAsString(), "previous");
    EXPECT_EQ (root.getChildFile ("FileLocations.xml").loadFileAsString(), "previous");
    EXPECT_EQ (root.getChildFile ("Patterns/Only.vlm").loadFileAsString(), "audio");
    EXPECT_EQ (root.getChildFile ("StandalonePlayback.xml").loadFileAsString(), "audio");
}

TEST_F (LegacyMigrationTest, DoesNothingOnceTheMarkerExists)
{
    writeFile (previousBrand.getChildFile ("Patterns/Old.vlm"), "old");
    // The recorded text names another place on purpose: the marker counts by existing, whatever it
    // says.
    writeFile (marker, "migrated 0 file(s) into somewhere");

    EXPECT_EQ (migrate(), 0);

    // Not even an empty Patterns folder may appear, so the marker has to be checked before any
    // folder is created.
    EXPECT_FALSE (root.getChildFile ("Patterns").exists());
    EXPECT_EQ (marker.loadFileAsString(), "migrated 0 file(s) into somewhere");
}

TEST_F (LegacyMigrationTest, WritesTheMarkerEvenWhenThereIsNothingToCopy)
{
    writeFile (previousBrand, "a file where a folder was expected");
    writeFile (root.getChildFile ("Patterns/Mine.vlm"), "mine");

    // Three sources with nothing to give: a plain file, a missing folder, and the target itself,
    // whose own pattern must not be copied or counted.
    EXPECT_EQ (VelmoPaths::migrateLegacyContent ({previousBrand, audioPresets, root}, root), 0);

    EXPECT_EQ (marker.loadFileAsString(), "migrated 0 file(s) into " + root.getFullPathName());
    EXPECT_EQ (root.getChildFile ("Patterns").findChildFiles (juce::File::findFiles, true).size(), 1);
}

TEST_F (LegacyMigrationTest, CopyingIntoAFolderInsideTheSourceCopiesEachFileOnce)
{
    writeFile (previousBrand.getChildFile ("A.vlm"), "a");
    writeFile (previousBrand.getChildFile ("Sub/B.vlm"), "b");

    EXPECT_EQ (VelmoPaths::copyFolderContents (previousBrand, previousBrand.getChildFile ("Copy"), "*.vlm"), 2);
    // Two originals and two copies make four. If files were still being listed while copies
    // arrived, Copy/A.vlm would be found as a source too and land in a second Copy folder, raising
    // the total.
    EXPECT_EQ (previousBrand.findChildFiles (juce::File::findFiles, true, "*.vlm").size(), 4);
}

// The first folder look-up of a process migrates; later ones never do. A process of its own
// gives the test a fresh start, whatever ran before it here.
TEST_F (LegacyMigrationTest, FirstFolderLookUpOfAProcessMigratesAndLaterOnesNeverDo)
{
    // The threadsafe style starts the test binary anew for the child and runs this test from its
    // beginning, with a fixture of its own. The fast style would only fork, and the child would
    // inherit the memory of any look-up made earlier in this process.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const auto scenario = [this]
    {
        const auto legacyPatterns = VelmoPaths::getAudioPresetsVelmoRoot().getChildFile ("Patterns");
        const auto realRoot = VelmoPaths::getVelmoRoot();
        const auto realMarker = realRoot.getChildFile (".migrated_to_brenvalia");
        // Has to be in place before the first look-up, the only one that copies. The test relies
        // on the root getters above not counting as such a look-up.
        writeFile (legacyPatterns.getChildFile ("Sub/First.vlm"), "first");

        const auto patterns = VelmoPaths::getPatternsDirectory();
        // Results are gathered in a bool because a failed expectation inside the child would not
        // reach the parent; the exit code does.
        bool ok = patterns == realRoot.getChildFile ("Patterns") &&
                  patterns.getChildFile ("Sub/First.vlm").loadFileAsString() == "first" &&
                  realMarker.loadFileAsString() == "migrated 1 file(s) into " + realRoot.getFullPathName();

        // With the marker gone, only what the process remembers can keep the next look-ups from
        // migrating. Second.vlm would show up in the target if one of them did.
        realMarker.deleteFile();
        writeFile (legacyPatterns.getChildFile ("Second.vlm"), "second");
        VelmoPaths::getPresetsDirectory();
        VelmoPaths::getPatternsDirectory();
        ok = ok && !patterns.getChildFile ("Second.vlm").exists() && !realMarker.exists();

        // std::exit does not run the destructors of local objects or of the fixture, so the
        // child's temporary home has to be deleted by hand.
        home.folder().deleteRecursively();
        std::exit (ok ? 0 : 1);
    };
    EXPECT_EXIT (scenario(), ::testing::ExitedWithCode (0), "");
}
} // namespace
