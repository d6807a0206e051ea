#include "header/PresetHeader.h"
#include "header/QuoteFileWriter.h"
#include "persistence/VelmoPaths.h"
#include "support/TemporaryHome.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
// A Presets folder in a temporary home, with a header over it that records what it loads.
struct PresetsFixture
{
    TemporaryHome home;
    juce::File folder = VelmoPaths::getPresetsDirectory();
    std::unique_ptr<PresetHeader> header;
    juce::StringArray loaded;

    explicit PresetsFixture (juce::StringArray names = {"A", "B", "C"})
    {
        folder.createDirectory();
        for (auto& name : names)
            folder.getChildFile (name + ".vlmp").replaceWithText ("<Preset/>");
        header = std::make_unique<PresetHeader> (false);
        header->setSize (917, 52);
        header->onPresetSelected = [this] (const juce::File& file)
        {
            loaded.add (file.getFileNameWithoutExtension());
            return true;
        };
        header->refreshPresetList();
    }

    juce::String current() const { return header->presetBrowser.getCurrentFile().getFileNameWithoutExtension(); }
    juce::String shown() const { return header->presetBrowser.getButton().getButtonText(); }
    // "<>" both arrows enabled, "<" previous only, ">" next only, "" neither.
    juce::String arrows() const
    {
        return juce::String (header->previousButton.isEnabled() ? "<" : "") +
               (header->nextButton.isEnabled() ? ">" : "");
    }
    // The arrows' own actions, whether or not the button would take the click.
    void previous() { header->previousButton.onClick(); }
    void next() { header->nextButton.onClick(); }
};

std::vector<juce::AlertWindow*> openAlerts()
{
    std::vector<juce::AlertWindow*> alerts;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            alerts.push_back (alert);
    return alerts;
}

// The box's text, as it offers it to accessibility clients ("Title. Message").
juce::String messageOf (juce::AlertWindow& alert)
{
    for (auto* child : alert.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label->getText().fromFirstOccurrenceOf (alert.getName() + ". ", false, false);
    return {};
}

juce::StringArray buttonsOf (juce::AlertWindow& alert)
{
    std::vector<juce::Button*> buttons;
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.push_back (button);
    std::sort (buttons.begin(), buttons.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });
    juce::StringArray texts;
    for (auto* button : buttons)
        texts.add (button->getButtonText());
    return texts;
}

// Clicks the named button of the one open alert and lets its result arrive.
void answerAlert (const juce::String& button)
{
    auto alerts = openAlerts();
    ASSERT_EQ (alerts.size(), 1u);
    alerts.front()->triggerButtonClick (button);
    pumpMessages (60);
    ASSERT_TRUE (openAlerts().empty());
}

void writeQuotes (const QuoteFileWriter& writer)
{
    writer.writeTo (PresetHeader::getExternalQuotePayloadFile());
}
} // namespace

// A first scan selects the first preset quietly; stepping from the middle loads each neighbour at once.
TEST (PresetHeaderNavigation, StepsThroughTheListedPresets)
{
    PresetsFixture presets;
    EXPECT_EQ (presets.current(), "A");
    EXPECT_TRUE (presets.loaded.isEmpty()) << "a refresh never loads";
    EXPECT_EQ (presets.arrows(), ">");

    presets.header->selectPresetByName ("B");
    EXPECT_EQ (presets.arrows(), "<>");
    EXPECT_TRUE (presets.loaded.isEmpty());

    presets.header->previousButton.triggerClick();
    pumpMessages (30);
    EXPECT_EQ (presets.loaded, juce::StringArray ("A"));
    EXPECT_EQ (presets.shown(), "A");
    EXPECT_EQ (presets.arrows(), ">");

    presets.previous();
    EXPECT_EQ (presets.loaded.size(), 1) << "nothing before the first";
    presets.next();
    presets.next();
    EXPECT_EQ (presets.loaded, (juce::StringArray{"A", "B", "C"}));
    EXPECT_EQ (presets.arrows(), "<");
    presets.next();
    EXPECT_EQ (presets.loaded.size(), 3) << "nothing after the last";
    EXPECT_EQ (presets.current(), "C");
}

// A current preset that is not (or no longer) listed keeps its name on the button and disables both arrows.
TEST (PresetHeaderNavigation, AnUnlistedPresetKeepsItsNameWithoutArrows)
{
    PresetsFixture presets;
    presets.header->selectPresetByName ("B");
    presets.folder.getChildFile ("B.vlmp").deleteFile();
    presets.header->refreshPresetList();
    EXPECT_EQ (presets.shown(), "B");
    EXPECT_EQ (presets.arrows(), "");
    presets.previous();
    presets.next();
    EXPECT_TRUE (presets.loaded.isEmpty());

    presets.header->selectPresetByName ("Missing");
    EXPECT_EQ (presets.shown(), "Missing");
    EXPECT_EQ (presets.arrows(), "");

    presets.header->selectPresetByFile (presets.folder.getChildFile ("C.vlmp"));
    EXPECT_EQ (presets.shown(), "C");
    EXPECT_EQ (presets.arrows(), "<");
    EXPECT_TRUE (presets.loaded.isEmpty()) << "selecting by file or name never loads";
}

TEST (PresetHeaderNavigation, AnEmptyFolderSaysSo)
{
    PresetsFixture presets (juce::StringArray{});
    EXPECT_EQ (presets.shown(), "(no presets)");
    EXPECT_EQ (presets.arrows(), "");
    EXPECT_TRUE (presets.header->presetBrowser.getButton().isEnabled()) << "its menu still offers Initialize";
}

// The arrows rescan a list marked stale before stepping, so a preset saved meanwhile is stepped onto.
TEST (PresetHeaderNavigation, ArrowsRescanAStaleList)
{
    PresetsFixture presets ({"A", "C"});
    presets.folder.getChildFile ("B.vlmp").replaceWithText ("<Preset/>");
    presets.header->presetBrowser.needsRefresh = true;
    presets.next();
    EXPECT_EQ (presets.loaded, juce::StringArray ("B"));
    EXPECT_EQ (presets.arrows(), "<>");
}

// Only "Initialize" raises the request, and not once the header is gone.
TEST (PresetHeaderInitialize, AsksBeforeClearingEverything)
{
    PresetsFixture presets;
    int requests = 0;
    presets.header->onInitializePreset = [&] { ++requests; };

    presets.header->presetBrowser.onInitializeRequested(); // the browser menu's "*Initialize Preset"
    auto alerts = openAlerts();
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts.front()->getName(), "Initialize Preset");
    EXPECT_EQ (messageOf (*alerts.front()), "Initialize preset? All current blocks and settings will be cleared.");
    EXPECT_EQ (buttonsOf (*alerts.front()), (juce::StringArray{"Initialize", "Cancel"}));
    EXPECT_EQ (alerts.front()->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    answerAlert ("Cancel");
    EXPECT_EQ (requests, 0);

    presets.header->requestInitializePreset();
    answerAlert ("Initialize");
    EXPECT_EQ (requests, 1);

    presets.header->requestInitializePreset();
    presets.header.reset();
    answerAlert ("Initialize");
    EXPECT_EQ (requests, 1);
}

// The icon shows only while unlocked, with a quote file that looks valid, over an application icon the layout kept.
TEST (PresetHeaderQuotes, IconShowsOnlyWhenUnlockedWithAFileOverTheIcon)
{
    PresetsFixture presets;
    auto& header = *presets.header;
    auto& icon = header.quoteButton;

    header.setAppIconExternalQuoteUnlocked (true);
    EXPECT_FALSE (header.isExternalQuoteUnlocked()) << "no quote file";
    EXPECT_FALSE (icon.isVisible());

    writeQuotes (QuoteFileWriter().entry ("One"));
    header.setAppIconExternalQuoteUnlocked (true);
    EXPECT_TRUE (icon.isVisible());
    EXPECT_EQ (icon.getBounds(), juce::Rectangle<int> (4, 6, 40, 40));

    header.setSize (250, 52); // the icon is dropped
    EXPECT_FALSE (icon.isVisible());
    header.setSize (917, 52);
    EXPECT_TRUE (icon.isVisible());

    header.setAppIconExternalQuoteUnlocked (false);
    EXPECT_FALSE (icon.isVisible());
    EXPECT_FALSE (header.isExternalQuoteUnlocked());
}

// One quote shows on every click; two alternate, never the same twice in a row.
TEST (PresetHeaderQuotes, ClicksShowQuotesWithoutRepeating)
{
    PresetsFixture presets;
    auto& header = *presets.header;
    writeQuotes (QuoteFileWriter().entry ("Only this one"));
    header.setAppIconExternalQuoteUnlocked (true);

    for (int click = 0; click < 3; ++click)
    {
        header.quoteButton.triggerClick();
        pumpMessages (30);
        auto alerts = openAlerts();
        ASSERT_EQ (alerts.size(), 1u);
        EXPECT_EQ (alerts.front()->getName(), "Warning");
        EXPECT_EQ (messageOf (*alerts.front()), "Only this one");
        EXPECT_EQ (buttonsOf (*alerts.front()), juce::StringArray ("OK"));
        answerAlert ("OK");
    }

    writeQuotes (QuoteFileWriter().entry ("Left").entry ("Right"));
    juce::StringArray shown;
    for (int click = 0; click < 8; ++click)
    {
        header.showRandomExternalQuote();
        auto alerts = openAlerts();
        ASSERT_EQ (alerts.size(), 1u);
        shown.add (messageOf (*alerts.front()));
        EXPECT_EQ (header.getQuotes()[header.getLastQuoteIndex()], shown[click]);
        answerAlert ("OK");
    }
    for (int i = 1; i < shown.size(); ++i)
        EXPECT_NE (shown[i], shown[i - 1]);
    EXPECT_TRUE (header.isExternalQuoteUnlocked());
}

// A file that passes the quick test but holds nothing usable locks the feature at the first click, silently.
TEST (PresetHeaderQuotes, AFileThatFailsToLoadLocksAtTheClick)
{
    const std::pair<const char*, QuoteFileWriter> files[] = {
        {"second entry of length 0", QuoteFileWriter().count (3).entry ("One").rawEntry ("", 0).entry ("Three")},
        {"only blank entries", QuoteFileWriter().entry ("  ").entry ("\t\n")},
    };
    for (auto& [what, writer] : files)
    {
        SCOPED_TRACE (what);
        PresetsFixture presets;
        auto& header = *presets.header;
        writeQuotes (writer);
        header.setAppIconExternalQuoteUnlocked (true);
        ASSERT_TRUE (header.quoteButton.isVisible());

        header.quoteButton.triggerClick();
        pumpMessages (30);
        EXPECT_TRUE (openAlerts().empty());
        EXPECT_FALSE (header.isExternalQuoteUnlocked());
        EXPECT_FALSE (header.quoteButton.isVisible());
    }

    PresetsFixture presets;
    writeQuotes (QuoteFileWriter().entry ("Here today"));
    presets.header->setAppIconExternalQuoteUnlocked (true);
    PresetHeader::getExternalQuotePayloadFile().deleteFile();
    presets.header->showRandomExternalQuote();
    EXPECT_TRUE (openAlerts().empty());
    EXPECT_FALSE (presets.header->quoteButton.isVisible()) << "a file removed while unlocked locks at the click";
}
