/*
 * Exercises the settings pane from its XML file up to the whole editor window. The file tests
 * check reading, writing and refusal of bad input; the switch and folder tests click real controls
 * in a SettingsRig, which records callbacks in order and answers folder choosers by hand. Settings
 * live under a TemporaryHome, which must exist before the pane or editor is built because both
 * read the file as they start. The later tests check layout and rendered pixels, then follow each
 * switch into the editor part it controls.
 */
#include "panes/PatternSettings.h"

#include "editor/EditorWiringTestRig.h"
#include "editor/OpenAlerts.h"
#include "panes/FolderPathText.h"
#include "panes/GeneralSettingsFile.h"
#include "panes/PatternSettingsLookAndFeel.h"
#include "persistence/VelmoPaths.h"
#include "persistence/XmlTreeReader.h"
#include "support/FuzzInputs.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/TemporaryHome.h"
#include "support/gui/ContrastRatio.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace velmo::test;
using States = GeneralSettingsFile::States;

namespace
{
// The order is manual, tooltips, delete warning, overlap highlighting; the first three are on by
// default and the last is off.
const States kDefaults{true, true, true, false};

juce::MemoryBlock bytesOf (const juce::String& text)
{
    return FuzzInputs::bytesOf (text);
}

// Worked out anew on each call, so it follows the TemporaryHome that is alive at that moment. Call
// it only while one exists.
juce::File settingsFile()
{
    return VelmoPaths::getVelmoRoot().getChildFile ("PatternSettings.xml");
}

// A fatal assertion needs a function returning void and leaves only this helper, so after a failed
// write the calling test still runs on.
void writeSettingsFile (const juce::String& text)
{
    VelmoPaths::getVelmoRoot().createDirectory();
    ASSERT_TRUE (settingsFile().replaceWithText (text));
}

// Returns the raw bytes, so that line endings and encoding count in comparisons. A missing or
// empty file gives an empty string; the check keeps a null data pointer out of the string
// constructor.
std::string fileBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data.isEmpty() ? std::string() : std::string (static_cast<const char*> (data.getData()), data.getSize());
}

// Lists files and folders directly inside the folder, not deeper. The names are sorted because a
// directory iterator promises no order.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}

// A pane under a fresh home whose callbacks are written down in order, and whose choosers the test answers.
struct SettingsRig
{
    explicit SettingsRig (bool withFile = false, const juce::String& fileText = {})
    {
        // The file must be in place before the next step, since the pane reads it in its
        // constructor.
        if (withFile)
            writeSettingsFile (fileText);
        pane = std::make_unique<PatternSettings>();
        pane->setSize (324, 300);
        // Attached after construction, so a callback fired by the constructor itself would go
        // unrecorded. A test that wants to prove silent loading has to load again.
        pane->onManualToggled = [this] (bool on) { record ("manual", on); };
        pane->onTooltipsToggled = [this] (bool on) { record ("tooltips", on); };
        pane->onWarnDeleteMadrigalsChanged = [this] (bool on) { record ("warn", on); };
        pane->onPolyphonicOverlapHighlightingChanged = [this] (bool on) { record ("overlap", on); };
        pane->onPatternsDirectoryChanged = [this] { calls.push_back ("patterns"); };
        pane->onPresetsDirectoryChanged = [this] { calls.push_back ("presets"); };
        // Replaces the system dialog: the request is kept for inspection and the answer waits
        // until the test calls choose. A second launch overwrites the first answer's function.
        pane->launchFileChooser = [this] (const FileChooserRequest& request, auto done)
        {
            lastRequest = request;
            pendingChooser = std::move (done);
        };
    }

    // Runs before the members are destroyed, so alerts close while the pane and the home still
    // exist.
    ~SettingsRig() { closeAllAlerts(); }

    void record (const char* what, bool on)
    {
        // Each callback comes after the file holds the new state.
        calls.push_back (std::string (what) + (on ? " on" : " off"));
        // Loads the file inside the callback, so a pane that called first and wrote afterwards
        // would leave the old state here, or nothing.
        fileAtCallback = GeneralSettingsFile::load (settingsFile());
    }

    void choose (const juce::File& folder)
    {
        // The pending function is taken out before it runs, so an answer is delivered once and a
        // new chooser opened from within it is not wiped. With nothing pending the call does
        // nothing.
        if (auto done = std::exchange (pendingChooser, nullptr))
            done (folder);
    }

    // Declared first, so it is built before the constructor body writes the file and destroyed
    // after the pane.
    TemporaryHome home;
    std::unique_ptr<PatternSettings> pane;
    std::vector<std::string> calls;
    std::optional<States> fileAtCallback;
    FileChooserRequest lastRequest;
    std::function<void (const juce::File&)> pendingChooser;
};

using Calls = std::vector<std::string>;

// A person's click: press and release over the button's middle.
void clickOn (juce::Component& button)
{
    SyntheticMouse (button).click (button.getLocalBounds().getCentre().toFloat());
}

States statesOf (const PatternSettings& pane)
{
    return pane.currentGeneralStates();
}

} // namespace

//======================================================================================================================
// The settings file

TEST (GeneralSettingsFile, ReadsTheFourSwitchesWithDefaultsForWhatIsMissing)
{
    // There are two kinds of gap. A missing attribute takes its default, so manualOn="0" alone
    // gives off, on, on, off. A text that is not XML, is empty or has another root element gives
    // no states at all, and the caller must choose.
    const struct
    {
        const char* text;
        std::optional<States> expected;
    } cases[] = {
        {"<VelmoPatternSettings manualOn=\"0\"/>", States{false, true, true, false}},
        {"<VelmoPatternSettings/>", kDefaults},
        {"<?xml version=\"1.0\"?>\n<VelmoPatternSettings manualOn=\"0\" tooltipsOn=\"0\" warnDeleteMadrigals=\"0\" "
         "polyphonicOverlapHighlighting=\"1\"/>",
         States{false, false, false, true}},
        {"not XML at all", std::nullopt},
        {"<VelmoFileLocations manualOn=\"0\"/>", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ (GeneralSettingsFile::read (bytesOf (c.text)), c.expected) << c.text;
}

// Only the first character after leading blanks decides: 1, t, T, y or Y means on. So "on" is off
// because it starts with o, and "2" is off although it is not zero. The attribute used here is off
// by default, which means the rows expecting on cannot pass through a fallback.
TEST (GeneralSettingsFile, AValueIsOnWhenItsFirstNonBlankCharacterIsOneTOrY)
{
    const struct
    {
        const char* value;
        bool on;
    } cases[] = {{"1", true},   {" true", true}, {"Yes", true}, {"y", true},  {"T", true},      {"\t1", true},
                 {"on", false}, {"no", false},   {"", false},   {"0", false}, {"false", false}, {"2", false}};
    for (const auto& c : cases)
    {
        const auto text = juce::String ("<VelmoPatternSettings polyphonicOverlapHighlighting=\"") + c.value + "\"/>";
        const auto states = GeneralSettingsFile::read (bytesOf (text));
        ASSERT_TRUE (states.has_value()) << c.value;
        EXPECT_EQ (states->polyphonicOverlapHighlighting, c.on) << "\"" << c.value << "\"";
    }
}

// The literal text fixes the attribute order, the blank line after the declaration and the CR LF
// line endings. A change to the written format has to be made here and in the click test, which
// compares the same text.
TEST (GeneralSettingsFile, WritesTheExactTextAndEveryCombinationReadsBack)
{
    EXPECT_EQ (
        GeneralSettingsFile::write ({true, false, true, false}),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VelmoPatternSettings manualOn=\"1\" tooltipsOn=\"0\" "
        "warnDeleteMadrigals=\"1\" polyphonicOverlapHighlighting=\"0\"/>\r\n");

    for (int bits = 0; bits < 16; ++bits)
    {
        // Bit 0 is manual, bit 1 tooltips, bit 2 the warning and bit 3 overlap. Bits 5 = 1 + 4,
        // for example, turn on manual and the warning, the very states of the literal text above.
        const States states{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
        EXPECT_EQ (GeneralSettingsFile::read (bytesOf (GeneralSettingsFile::write (states))), states) << bits;
    }
}

TEST (GeneralSettingsFile, HostileFilesGiveNothingWithoutParsingThemAndNeverCrash)
{
    TemporaryHome home;
    // A fixed seed gives the same noise in each run, so a failure can be repeated.
    juce::Random random (551);
    juce::MemoryBlock noise (4096);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);

    // 10 000 elements are opened and none is closed. A parser that descends by recursion would go
    // one level deeper for each of them.
    juce::String deep;
    for (int i = 0; i < 10000; ++i)
        deep << "<VelmoPatternSettings>";
    // Each entity repeats the one before it ten times: a is 10 characters, b 100, c 1000 and d 10
    // 000. The attribute uses d four times, so a few hundred bytes of input would grow to 40 000
    // characters.
    const juce::String entities =
        "<?xml version=\"1.0\"?><!DOCTYPE VelmoPatternSettings [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
        "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d "
        "\"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]><VelmoPatternSettings manualOn=\"&d;&d;&d;&d;\"/>";
    // Zero-filled, with the start of a well-formed file copied over the front. Its opening bytes
    // look right and even hold a complete manualOn, but the next attribute is never closed. The
    // prefix is plain ASCII, so its length in characters is also its length in bytes.
    juce::MemoryBlock huge (5 * 1024 * 1024, true);
    const juce::String prefix = "<VelmoPatternSettings manualOn=\"0\" tooltipsOn=\"";
    huge.copyFrom (prefix.toRawUTF8(), 0, (size_t) prefix.length());

    const std::pair<const char*, juce::MemoryBlock> cases[] = {{"random bytes", noise},
                                                               {"10 000 nested elements", bytesOf (deep)},
                                                               {"nested entities", bytesOf (entities)},
                                                               {"5 MiB", huge}};
    for (const auto& [name, bytes] : cases)
    {
        const auto file = home.folder().getChildFile ("hostile.xml");
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        // Both ways in are tried, since load goes through the file and read takes the bytes
        // directly.
        EXPECT_EQ (GeneralSettingsFile::load (file), std::nullopt) << name;
        EXPECT_EQ (GeneralSettingsFile::read (bytes), std::nullopt) << name;
    }
    // What keeps them quick: the deep and the self-expanding documents never reach the parser.
    EXPECT_FALSE (XmlTreeReader::isSafeToParse (deep));
    EXPECT_FALSE (XmlTreeReader::isSafeToParse (entities));

    // Mutations of a valid file give either nothing or four states, never a crash (the sanitizers watch).
    FuzzInputs inputs (0x5e771, {bytesOf (GeneralSettingsFile::write ({false, true, false, true}))}, {});
    // Counting the successes keeps the loop meaningful: if each mutation were refused, 2000 rounds
    // would show nothing about the reader's handling of nearly valid input.
    int parsed = 0;
    for (int i = 0; i < 2000; ++i)
        parsed += GeneralSettingsFile::read (inputs.next()).has_value() ? 1 : 0;
    EXPECT_GT (parsed, 0) << "some mutations still read";
}

//======================================================================================================================
// The switches

TEST (PatternSettingsSwitches, StartFromTheFileWithoutFiringOrWriting)
{
    {
        // Each block builds its own rig and so its own home, which keeps a file from one case out
        // of the next.
        SettingsRig rig;
        EXPECT_EQ (statesOf (*rig.pane), kDefaults) << "no file";
        EXPECT_FALSE (settingsFile().exists()) << "loading writes nothing";
    }
    {
        SettingsRig rig (true, "<VelmoPatternSettings manualOn=\"0\"/>");
        EXPECT_EQ (statesOf (*rig.pane), (States{false, true, true, false}));
        // The text still has its single attribute: the three defaults filled in while loading are
        // not written back.
        EXPECT_EQ (settingsFile().loadFileAsString(), "<VelmoPatternSettings manualOn=\"0\"/>");
    }
    {
        SettingsRig rig (true, "<Other manualOn=\"0\" tooltipsOn=\"0\"/>");
        EXPECT_EQ (statesOf (*rig.pane), kDefaults) << "another root element";
        // The first load ran in the constructor, before callbacks were attached. Loading again now
        // would expose one that fires.
        rig.pane->loadGeneralSettings();
        EXPECT_TRUE (rig.calls.empty());
    }
}

TEST (PatternSettingsSwitches, AClickRewritesAllFourThenFiresOnlyItsOwnCallback)
{
    // One click must store the complete set of switches and not just the changed one, because a
    // later read fills missing attributes with defaults.
    SettingsRig rig;
    clickOn (rig.pane->tooltipsToggle);
    EXPECT_EQ (rig.calls, (Calls{"tooltips off"}));
    EXPECT_EQ (rig.fileAtCallback, (States{true, false, true, false})) << "written before the callback";
    EXPECT_EQ (
        fileBytes (settingsFile()),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VelmoPatternSettings manualOn=\"1\" tooltipsOn=\"0\" "
        "warnDeleteMadrigals=\"1\" polyphonicOverlapHighlighting=\"0\"/>\r\n");

    // Each switch is paired with the one call its click must cause. The list is cleared between
    // clicks, so a second callback from another switch would show up as an extra entry.
    const std::pair<juce::ToggleButton*, const char*> switches[] = {
        {&rig.pane->manualToggle, "manual off"},
        {&rig.pane->warnDeleteMadrigalsToggle, "warn off"},
        {&rig.pane->overlapHighlightingToggle, "overlap on"}};
    States expected{true, false, true, false};
    for (auto [toggle, call] : switches)
    {
        rig.calls.clear();
        clickOn (*toggle);
        EXPECT_EQ (rig.calls, (Calls{call}));
    }
    // The tooltips click left on, off, on, off. The three further clicks turn manual and the
    // warning off and overlap on, which gives off, off, off, on.
    expected = {false, false, false, true};
    EXPECT_EQ (GeneralSettingsFile::load (settingsFile()), expected);
    EXPECT_EQ (statesOf (*rig.pane), expected);
}

TEST (PatternSettingsSwitches, SettersPersistAndFireOnceOnlyWhenAskedTo)
{
    SettingsRig rig;
    using Setter = void (PatternSettings::*) (bool, juce::NotificationType);
    // Member function pointers let one loop cover three setters that share a signature and differ
    // only in the switch they move.
    const std::pair<Setter, const char*> setters[] = {{&PatternSettings::setManualOn, "manual off"},
                                                      {&PatternSettings::setTooltipsOn, "tooltips off"},
                                                      {&PatternSettings::setWarnWhenDeletingMadrigals, "warn off"}};
    for (auto [setter, call] : setters)
    {
        rig.calls.clear();
        // With the file gone, finding it again afterwards proves that this very call wrote it. The
        // same is done before the silent call.
        settingsFile().deleteFile();
        (rig.pane.get()->*setter) (false, juce::sendNotification);
        EXPECT_EQ (rig.calls, (Calls{call})) << "once, not again through the button's own click";
        EXPECT_EQ (GeneralSettingsFile::load (settingsFile()), statesOf (*rig.pane)) << call;

        rig.calls.clear();
        settingsFile().deleteFile();
        (rig.pane.get()->*setter) (true, juce::dontSendNotification);
        EXPECT_TRUE (rig.calls.empty()) << call;
        EXPECT_EQ (GeneralSettingsFile::load (settingsFile()), statesOf (*rig.pane)) << "persisted silently";
    }
    // Each round turned its switch off and then on again, so the pane ends where it began.
    EXPECT_EQ (statesOf (*rig.pane), kDefaults);
}

TEST (PatternSettingsSwitches, AFailedWriteKeepsTheOldFileWholeAndTheSwitchStillChanges)
{
    SettingsRig rig;
    // Gives the home an existing file to protect, one that differs from the defaults. The silent
    // form keeps the call list empty for the check at the end.
    rig.pane->setManualOn (false, juce::dontSendNotification);
    const auto before = fileBytes (settingsFile());
    const auto root = VelmoPaths::getVelmoRoot();

    // The folder refuses new files; where permissions do not bind (root), a file size limit refuses the write.
    ASSERT_EQ (::chmod (root.getFullPathName().toRawUTF8(), 0555), 0);
    {
        // 16 bytes is less than the XML declaration alone, so the text cannot be written whole.
        // The inner block lifts the limit again before the permissions are restored and the
        // results are read.
        const ScopedFileSizeLimit limit (16);
        clickOn (rig.pane->overlapHighlightingToggle);
    }
    ::chmod (root.getFullPathName().toRawUTF8(), 0755);

    // A write that emptied the old file first and then failed would show up here. The switch and
    // its callback go ahead regardless, so the pane and the file may differ after a failure.
    EXPECT_EQ (fileBytes (settingsFile()), before);
    EXPECT_TRUE (rig.pane->overlapHighlightingToggle.getToggleState());
    EXPECT_EQ (rig.calls, (Calls{"overlap on"}));
    // The folder is listed after its permissions are back to normal; a half-written temporary file
    // left beside the settings would be found here.
    const auto names = namesIn (root);
    for (const auto& name : names)
        EXPECT_FALSE (name.endsWith (".tmp")) << name;
}

//======================================================================================================================
// Folders, About and tabs

TEST (PatternSettingsFolders, ShortPaths)
{
    // The home is passed in as an argument, so these paths need not exist on the machine.
    const juce::File home ("/home/ada");
    EXPECT_EQ (pathForDisplay (home, home), "~");
    EXPECT_EQ (pathForDisplay (home.getChildFile ("Documents/Brenvalia/Velmo/Patterns"), home),
               "~/Documents/Brenvalia/Velmo/Patterns");
    // A path outside the home stays whole. The next case shows why folders must be compared and
    // not text: cutting "/home/ada" off "/home/adam/x" would leave "~m/x".
    EXPECT_EQ (pathForDisplay (juce::File ("/srv/music"), home), "/srv/music");
    EXPECT_EQ (pathForDisplay (juce::File ("/home/adam/x"), home), "/home/adam/x") << "a sibling sharing a prefix";
}

TEST (PatternSettingsFolders, AChosenFolderIsShownStoredAndReported)
{
    SettingsRig rig;
    EXPECT_EQ (rig.pane->patternsFolderLabel.getText(), "Patterns: ~/Documents/Brenvalia/Velmo/Patterns");
    EXPECT_EQ (rig.pane->presetsFolderLabel.getText(), "Presets: ~/Documents/Brenvalia/Velmo/Presets");

    // The chooser opens at the folder in use, so the request must carry the current Patterns
    // directory and ask for folders, not files.
    clickOn (rig.pane->choosePatternsFolderButton);
    EXPECT_EQ (rig.lastRequest.title, "Choose Pattern Folder");
    EXPECT_TRUE (rig.lastRequest.folders);
    EXPECT_EQ (rig.lastRequest.initialFileOrFolder, VelmoPaths::getPatternsDirectory());
    // The test does not create this folder; a choice that is not there yet must be accepted too.
    const auto mine = rig.home.folder().getChildFile ("Music/Mine");
    rig.choose (mine);
    EXPECT_EQ (rig.pane->patternsFolderLabel.getText(), "Patterns: ~/Music/Mine");
    EXPECT_EQ (rig.pane->patternsFolderLabel.getTooltip(), mine.getFullPathName());
    EXPECT_EQ (VelmoPaths::getPatternsDirectory(), mine);
    // The chosen folder is kept in a file of its own, apart from the four switches.
    EXPECT_TRUE (VelmoPaths::getVelmoRoot().getChildFile ("FileLocations.xml").existsAsFile());
    EXPECT_EQ (rig.calls, (Calls{"patterns"}));

    rig.calls.clear();
    // The argument picks the folder: true for Patterns, false for Presets.
    rig.pane->launchDirectoryChooser (false);
    EXPECT_EQ (rig.lastRequest.title, "Choose Preset Folder");
    rig.choose (rig.home.folder());
    EXPECT_EQ (rig.pane->presetsFolderLabel.getText(), "Presets: ~");
    rig.pane->launchDirectoryChooser (false);
    // JUCE only makes up an unused name here and creates nothing. The path lies outside the
    // temporary home, so the label must show it in full.
    const auto outside = juce::File::createTempFile ("velmo-presets");
    rig.choose (outside);
    EXPECT_EQ (rig.pane->presetsFolderLabel.getText(), "Presets: " + outside.getFullPathName());
    EXPECT_EQ (rig.calls, (Calls{"presets", "presets"}));
    // The temporary home does not cover this path, so the test removes whatever may have been
    // created there.
    outside.deleteRecursively();

    rig.calls.clear();
    rig.pane->launchDirectoryChooser (true);
    // An empty File is how a chooser reports that it was cancelled. The label keeps the earlier
    // choice, and an empty alert text means that no warning appeared.
    rig.choose ({});
    EXPECT_TRUE (rig.calls.empty()) << "cancelled";
    EXPECT_EQ (rig.pane->patternsFolderLabel.getText(), "Patterns: ~/Music/Mine");
    EXPECT_EQ (onlyAlert(), "");
}

TEST (PatternSettingsFolders, ARefusedFolderWarnsAndChangesNothing)
{
    SettingsRig rig;
    const auto file = rig.home.folder().getChildFile ("plain.txt");
    ASSERT_TRUE (file.replaceWithText ("a file"));
    const auto before = rig.pane->patternsFolderLabel.getText();

    rig.pane->launchDirectoryChooser (true);
    // A path below a plain file can never become a folder, whoever runs the test. Permissions
    // would not do as well, because root ignores them.
    rig.choose (file.getChildFile ("below"));
    // The helper joins title and message with a bar, so one comparison covers both.
    EXPECT_EQ (onlyAlert(), "File Location|Velmo could not use that folder.");
    EXPECT_EQ (rig.pane->patternsFolderLabel.getText(), before);
    // The stored location must be untouched as well as the label, and with nothing changed there
    // is nothing to report.
    EXPECT_EQ (VelmoPaths::getPatternsDirectory(), VelmoPaths::getVelmoRoot().getChildFile ("Patterns"));
    EXPECT_TRUE (rig.calls.empty());

    OnScreen screen (*rig.pane, 324, 300);
    pumpMessages (30);
    const auto alerts = openAlerts();
    ASSERT_EQ (alerts.size(), 1u);
    const auto shot = renderComponent (*alerts.front());
    saveScreenshot (shot, "panes/settings-folder-refused.png");
    // A blank or single-coloured picture would fail this; the exact look of the alert is left
    // open.
    EXPECT_GT (countDistinctColours (shot), 3);
}

TEST (PatternSettingsFolders, ResetAsksNothingAndReportsPatternsBeforePresets)
{
    SettingsRig rig;
    // Moves one folder first so that the reset has a stored location to remove, then clears the
    // calls that this caused.
    rig.pane->launchDirectoryChooser (true);
    rig.choose (rig.home.folder().getChildFile ("Elsewhere"));
    rig.calls.clear();

    clickOn (rig.pane->resetLocationsButton);
    EXPECT_EQ (onlyAlert(), "");
    EXPECT_FALSE (VelmoPaths::getVelmoRoot().getChildFile ("FileLocations.xml").exists());
    EXPECT_EQ (rig.pane->patternsFolderLabel.getText(), "Patterns: ~/Documents/Brenvalia/Velmo/Patterns");
    // Both callbacks fire although only the Patterns folder had been moved, so listeners for
    // Presets must cope with a report that changes nothing.
    EXPECT_EQ (rig.calls, (Calls{"patterns", "presets"}));
}

TEST (PatternSettingsFolders, AnAnswerAfterThePaneIsGoneOrAfterANewerChooserDoesNothing)
{
    SettingsRig rig;
    rig.pane->launchDirectoryChooser (true);
    // A copy, because the second launch overwrites pendingChooser and the first answer could not
    // be reached otherwise.
    auto stale = rig.pendingChooser;
    rig.pane->launchDirectoryChooser (false);
    stale (rig.home.folder().getChildFile ("Stale"));
    EXPECT_TRUE (rig.calls.empty()) << "only the newest chooser counts";

    // This is the newest chooser, so only the missing pane can stop it. Its function must notice
    // that the pane is gone before touching it.
    auto late = std::exchange (rig.pendingChooser, nullptr);
    rig.pane.reset();
    late (rig.home.folder().getChildFile ("Late"));
    // Neither answer may have stored a location, so the file must not exist at all.
    EXPECT_FALSE (VelmoPaths::getVelmoRoot().getChildFile ("FileLocations.xml").exists());
}

TEST (PatternSettingsAbout, ShowsTheNameAndVersion)
{
    SettingsRig rig;
    OnScreen screen (*rig.pane, 324, 300);
    clickOn (rig.pane->aboutButton);
    // Title and text come joined by a bar, and the text itself has three lines. The version is
    // spelled out, so raising it means changing this line too.
    EXPECT_EQ (onlyAlert(), "About Velmo|Velmo\nMIDI Composition Instrument\nVersion 1.0.1");
    auto alerts = openAlerts();
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alertButtons (*alerts.front()), juce::StringArray ("OK"));
    const auto shot = renderComponent (*alerts.front());
    saveScreenshot (shot, "panes/settings-about.png");
    EXPECT_GT (countDistinctColours (shot), 3);
}

TEST (PatternSettingsTabs, PlaybackOnlyInTheStandaloneAndTextButtonsNeverToggleThemselves)
{
    SettingsRig rig;
    // With false as the second argument the Playback tab is closed both ways: the call and the
    // click are ignored and General stays current.
    rig.pane->configurePlayback (nullptr, false);
    rig.pane->setCurrentTab (PatternSettings::Tab::Playback);
    EXPECT_EQ (rig.pane->getCurrentTab(), PatternSettings::Tab::General);
    clickOn (rig.pane->playbackTabButton);
    EXPECT_EQ (rig.pane->getCurrentTab(), PatternSettings::Tab::General);

    // A null first argument is allowed, and the second alone decides whether the tab can be
    // opened.
    rig.pane->configurePlayback (nullptr, true);
    rig.pane->setCurrentTab (PatternSettings::Tab::Playback);
    EXPECT_EQ (rig.pane->getCurrentTab(), PatternSettings::Tab::Playback);
    EXPECT_FALSE (rig.pane->manualToggle.isVisible()) << "the General controls hide";
    // Clicked twice on purpose. A button that toggled itself would go off on the second click
    // while its tab stayed open.
    clickOn (rig.pane->generalTabButton);
    clickOn (rig.pane->generalTabButton);
    EXPECT_EQ (rig.pane->getCurrentTab(), PatternSettings::Tab::General);
    EXPECT_TRUE (rig.pane->generalTabButton.getToggleState());
    EXPECT_FALSE (rig.pane->playbackTabButton.getToggleState());
    EXPECT_TRUE (rig.pane->manualToggle.isVisible());

    // Both are plain actions, so they must not stay lit after a click. The rig's chooser only
    // stores the request, so no dialog opens here.
    for (auto* button : {&rig.pane->choosePatternsFolderButton, &rig.pane->resetLocationsButton})
    {
        clickOn (*button);
        EXPECT_FALSE (button->getToggleState());
    }
}

//======================================================================================================================
// Layout and look

TEST (PatternSettingsLayout, GeneralTabAt324By300AndNothingNegativeWhenSmall)
{
    SettingsRig rig;
    auto& pane = *rig.pane;
    // With margins of 8 the usable width is 308. The tabs take 154 each, the switch row splits
    // into 151 + 6 + 151 and a folder row into 236 + 6 + 66, so each right edge lands on 316.
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
        {&pane.generalTabButton, {8, 8, 154, 28}},
        {&pane.playbackTabButton, {162, 8, 154, 28}},
        {&pane.manualToggle, {8, 44, 151, 24}},
        {&pane.tooltipsToggle, {165, 44, 151, 24}}, // the rest of the row after the gap
        {&pane.warnDeleteMadrigalsToggle, {8, 72, 308, 24}},
        {&pane.overlapHighlightingToggle, {8, 99, 308, 24}},
        {&pane.patternsFolderLabel, {8, 131, 236, 24}},
        {&pane.choosePatternsFolderButton, {250, 131, 66, 24}},
        {&pane.presetsFolderLabel, {8, 159, 236, 24}},
        {&pane.choosePresetsFolderButton, {250, 159, 66, 24}},
        {&pane.resetLocationsButton, {8, 189, 164, 24}},
        {&pane.aboutButton, {8, 218, 104, 23}},
    };
    // Bounds are converted to pane coordinates because some controls sit inside the scroller's
    // content and their own bounds are relative to that.
    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (pane.getLocalArea (component, component->getLocalBounds()), bounds)
            << component->getName() << " " << component->getTitle();

    // Smaller than the margins and gaps together, where plain subtraction would give negative
    // sizes. The scroller's content is checked as well as the pane's direct children.
    for (const auto size : {juce::Point<int> (40, 40), juce::Point<int> (0, 0)})
    {
        pane.setSize (size.x, size.y);
        for (auto* parent : {(juce::Component*) &pane, pane.getScroller().getViewedComponent()})
            for (auto* child : parent->getChildren())
                EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0) << size.toString();
    }
}

TEST (PatternSettingsLookAndFeel, FontsCornersOutlinesAndTheTransparentColour)
{
    // The text size is no fixed share of the height: 12 is half of 24, 13 is less than half of 28
    // and 10 is more than half of 16.
    EXPECT_FLOAT_EQ (PatternSettingsLookAndFeel::fontForHeight (24).getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (PatternSettingsLookAndFeel::fontForHeight (28).getHeight(), 13.0f);
    EXPECT_FLOAT_EQ (PatternSettingsLookAndFeel::fontForHeight (16).getHeight(), 10.0f);
    EXPECT_TRUE (PatternSettingsLookAndFeel::fontForHeight (24).isBold());
    EXPECT_FLOAT_EQ (PatternSettingsLookAndFeel::cornerRadiusForHeight (24.0f), 4.0f);

    // Declared before the button so that it outlives it. A JUCE component only refers to its look
    // and feel, so the look must not go first.
    PatternSettingsLookAndFeel lookAndFeel;
    juce::TextButton button;
    button.setLookAndFeel (&lookAndFeel);
    button.setSize (60, 24);
    // Both states get a fully transparent colour, which must lead to the built-in colours and not
    // to an invisible button.
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    const auto off = renderComponent (button);
    // (6, 6) lies inside the body, clear of the outline and of the 4 px corner. The edge samples
    // use (30, 0), the middle of the top side of a 60 px button.
    EXPECT_EQ (pixelAt (off, 6, 6).getARGB(), 0xff3a4046u) << "a transparent colour draws the plain grey";
    button.setToggleState (true, juce::dontSendNotification);
    const auto on = renderComponent (button);
    const auto edge = pixelAt (on, 30, 0);
    EXPECT_GT (edge.getBlue(), edge.getRed() + 40) << "an on button's outline is light blue";
    const auto offEdge = pixelAt (off, 30, 0);
    EXPECT_LE (offEdge.getBrightness(), juce::Colour (0xff3a4046).getBrightness()) << "an off button's dark outline";
    // Blue and red close together mean a grey tone, so the light blue outline belongs to the on
    // state only.
    EXPECT_LT (std::abs (offEdge.getBlue() - offEdge.getRed()), 20);
    button.setLookAndFeel (nullptr);
}

TEST (PatternSettingsScreen, GeneralTab)
{
    SettingsRig rig;
    OnScreen screen (*rig.pane, 324, 300);
    pumpMessages (30);
    const auto image = renderComponent (*rig.pane);
    saveScreenshot (image, "panes/settings-general.png");

    // The General tab covers x 8 to 162 and the Playback tab 162 to 316, so these two points fall
    // one in each.
    EXPECT_EQ (pixelAt (image, 40, 14).getARGB(), 0xff45677du) << "General is on";
    EXPECT_EQ (pixelAt (image, 200, 14).getARGB(), 0xff30363bu) << "Playback is off";
    const auto light = [] (juce::Colour c) { return c.getBrightness() > 0.75f; };
    // The clipped area lies inside the manual switch, which covers x 8 to 159 and y 44 to 68.
    // Counting light pixels avoids depending on exact glyph shapes.
    EXPECT_GT (countPixelsMatching (image.getClippedImage ({30, 44, 120, 24}), light), 20)
        << "switch text is drawn, light on the dark pane";
    // The tabs end at y 8 + 28 = 36, so the line is expected in that row, and y 40 is the gap
    // before the switches start at 44. Only the relation is tested: the divider must be darker
    // than the gap.
    const auto divider = pixelAt (image, 120, 36);
    const auto gap = pixelAt (image, 120, 40);
    EXPECT_LT (divider.getBrightness(), gap.getBrightness()) << "the tab divider under the tabs";
}

//======================================================================================================================
// In the window

TEST (PatternSettingsInTheWindow, TheWindowStartsFromTheFileAndEachSwitchReachesItsPanel)
{
    TemporaryHome home;
    // Written before the editor opens, since the window takes its starting state from it. The
    // tooltips attribute is left out and so must come up as its default, on.
    writeSettingsFile (
        "<VelmoPatternSettings manualOn=\"0\" warnDeleteMadrigals=\"0\" polyphonicOverlapHighlighting=\"1\"/>");
    EditorRig rig;
    auto& editor = rig.open();
    auto& settings = editor.patternSettings;

    EXPECT_FALSE (editor.manualOn) << "no manual readout";
    EXPECT_FALSE (editor.textDisplayPattern.isShowingManualText());
    EXPECT_TRUE (editor.tooltipsOn);
    EXPECT_FALSE (editor.xyLoader.warnBeforeDeletingMadrigal);
    EXPECT_TRUE (editor.kbDisplayPiano.getDisplayState().polyphonicOverlapHighlighting);

    // The settings pane is brought up first, so that the clicks below land on a pane that is
    // shown.
    editor.toggleRightDisplayPane (VelmoAudioProcessorEditor::settings);
    clickOn (settings.overlapHighlightingToggle);
    EXPECT_FALSE (editor.kbDisplayPiano.getDisplayState().polyphonicOverlapHighlighting);
    clickOn (settings.warnDeleteMadrigalsToggle);
    EXPECT_TRUE (editor.xyLoader.warnBeforeDeletingMadrigal);
    clickOn (settings.manualToggle);
    EXPECT_TRUE (editor.manualOn);
    // Starting from off, on, off, on, the three clicks flip manual, the warning and overlap, and
    // the untouched tooltips switch is written out with its default.
    EXPECT_EQ (GeneralSettingsFile::load (settingsFile()), (States{true, true, true, false}));

    // A new Patterns folder goes to the StepFX page's list (through the window's handler).
    ASSERT_TRUE (settings.onPatternsDirectoryChanged);
    // Unlike the rig's chooser, this one answers at once, inside the click, so the result can be
    // checked on the following lines.
    settings.launchFileChooser = [&home] (const FileChooserRequest&, auto done)
    { done (home.folder().getChildFile ("Chosen")); };
    clickOn (settings.choosePatternsFolderButton);
    EXPECT_EQ (VelmoPaths::getPatternsDirectory(), home.folder().getChildFile ("Chosen"));
    EXPECT_EQ (settings.patternsFolderLabel.getText(), "Patterns: ~/Chosen");
}

TEST (PatternSettingsScreen, GeneralTabAtItsSizeInTheDefaultWindow)
{
    TemporaryHome home;
    EditorRig rig (EditorRig::standalone());
    auto& editor = rig.open();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    // Moves the pointer into the corner, so that a hover effect cannot change the sampled colours.
    juce::Desktop::setMousePosition ({0, 0});
    editor.toggleRightDisplayPane (VelmoAudioProcessorEditor::settings);
    pumpMessages (30);
    auto& pane = editor.patternSettings;
    EXPECT_EQ (pane.getWidth(), 324);
    // In the layout test the last control ends at y 218 + 23 = 241, so at this height the pane
    // cannot show everything and has to scroll.
    EXPECT_EQ (pane.getHeight(), 154);
    // Takes the area from the screen instead of rendering the pane alone, so whatever lies behind
    // or over it in the window counts too.
    const auto image = renderScreenArea (pane.getScreenBounds());
    saveScreenshot (image, "panes/settings-general-158.png");
    EXPECT_EQ (pixelAt (image, 40, 14).getARGB(), 0xff45677du) << "General is on";
    EXPECT_EQ (pixelAt (image, 200, 14).getARGB(), 0xff30363bu) << "Playback is off";
}

// The pane lies on the window's dark right column: its texts must read there, and a pane shorter than its controls
// scrolls so that every one of them can be reached, at the default size and with the column at its narrowest.
TEST (PatternSettingsScreen, EveryTextReadsAndEveryControlCanBeScrolledTo)
{
    TemporaryHome home;
    EditorRig rig (EditorRig::standalone());
    auto& editor = rig.open();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    juce::Desktop::setMousePosition ({0, 0});
    editor.toggleRightDisplayPane (VelmoAudioProcessorEditor::settings);
    pumpMessages (30);
    auto& pane = editor.patternSettings;
    auto& scroller = pane.getScroller();

    for (const auto& [columnWidth, name] : {std::pair{342, "default"}, std::pair{258, "narrow-column"}})
    {
        // The width is set directly, so resized must be called by hand before the new column is
        // laid out.
        editor.rightColumnWidth = columnWidth;
        editor.resized();
        pumpMessages (30);
        ASSERT_GT (scroller.getHeight(), 0) << name;
        // The previous pass left the view scrolled down, and the top picture and its contrast
        // checks need it at the start.
        scroller.setViewPosition (0, 0);
        pumpMessages (30);
        const auto top = renderScreenArea (pane.getScreenBounds());
        saveScreenshot (top, juce::String ("panes/settings-general-reach-") + name + "-top.png");

        const std::pair<juce::Component*, juce::Colour> texts[] = {
            {&pane.manualToggle, pane.manualToggle.findColour (juce::ToggleButton::textColourId)},
            {&pane.tooltipsToggle, pane.tooltipsToggle.findColour (juce::ToggleButton::textColourId)},
            {&pane.warnDeleteMadrigalsToggle,
             pane.warnDeleteMadrigalsToggle.findColour (juce::ToggleButton::textColourId)},
            {&pane.patternsFolderLabel, pane.patternsFolderLabel.findColour (juce::Label::textColourId)}};
        for (const auto& [control, ink] : texts)
        {
            const auto area = pane.getLocalArea (control, control->getLocalBounds());
            // Text covers fewer pixels than the ground it stands on, so the most frequent colour
            // in the control's area is taken as its background.
            const auto background = commonestColour (top, area);
            // The ink is first blended over that background, because a text colour may be partly
            // transparent and would otherwise be judged stronger than it looks.
            EXPECT_GE (contrastRatio (drawnOver (ink, background), background), 4.5)
                << name << " " << control->getName() << " on " << background.toDisplayString (false);
        }

        // Hidden children are left out, since the controls of the tab that is not open need no
        // scrolling to.
        std::vector<juce::Component*> controls;
        for (auto* child : scroller.getViewedComponent()->getChildren())
            if (child->isVisible())
                controls.push_back (child);
        // Keeps the loop from passing on an empty list. Without the two tab buttons, the layout
        // test names ten General controls.
        ASSERT_GE (controls.size(), 10u);
        for (auto* control : controls)
        {
            EXPECT_FALSE (control->getBounds().isEmpty()) << name;
            // Places the control's bottom on the lower edge of the view: one ending at 241 in a
            // view 110 high needs position 131. For controls near the top the result is negative,
            // and JUCE's viewport holds it at 0. The check then fails for a control taller or
            // wider than the view.
            scroller.setViewPosition (0, control->getBottom() - scroller.getViewHeight());
            EXPECT_TRUE (scroller.getViewArea().contains (control->getBounds()))
                << name << " " << control->getBounds().toString() << " cannot be scrolled into view";
        }
        // Taken where the loop's last control left the view, so it shows the bottom only while the
        // last visible child is also at the bottom.
        const auto bottom = renderScreenArea (pane.getScreenBounds());
        saveScreenshot (bottom, juce::String ("panes/settings-general-reach-") + name + "-bottom.png");
        EXPECT_GT (countPixelsMatching (bottom.getClippedImage (
                                            pane.getLocalArea (&pane.aboutButton, pane.aboutButton.getLocalBounds())),
                                        [] (juce::Colour c) { return c.getBrightness() > 0.6f; }),
                   10)
            << name << ": the About button's text is on screen at the bottom of the scroll";
    }
}
