#include "header/HashtagsRead.h"
#include "header/VelmoFileBrowser.h"
#include "support/TemporaryHome.h"
#include "support/gui/OpenMenus.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
juce::Component* modalWindow()
{
    return juce::Component::getCurrentlyModalComponent();
}

void press (const juce::KeyPress& key)
{
    if (auto* window = modalWindow())
        sendKeyThroughPeer (*window, key);
    pumpMessages (30);
}

void type (const juce::String& text)
{
    for (auto c : text)
        press (characterKey (c));
}

// A musician's Presets folder, each preset with the comment its patterns carry.
struct MusicianPresets
{
    TemporaryHome home;
    juce::File root = home.documents().getChildFile ("Presets");

    MusicianPresets()
    {
        const std::pair<const char*, const char*> presets[] = {
            {"Ambient/Glass Pad.vlmp", "Shimmer on the high keys #ambient #slow"},
            {"Ambient/Drift.vlmp", "#ambient"},
            {"Ambient/Slow Bloom.vlmp", "#slow #pad"},
            {"Live/Drums/Groove.vlmp", "#funk #live"},
            {"Live/Drums/Broken Beat.vlmp", "#live"},
            {"Live/Drums/Fill.vlmp", ""},
            {"Live/Bass Walk.vlmp", "#funk"},
            {"Live/Pluck Arp.vlmp", ""},
            {"Piano Chords.vlmp", "#chords"},
            {"Pulse.vlmp", ""},
            {"Init Poly.vlmp", ""},
        };
        for (auto& [path, comment] : presets)
        {
            auto file = root.getChildFile (path);
            file.getParentDirectory().createDirectory();
            file.replaceWithText (juce::String ("<Preset><Patch userComment=\"") + comment + "\"/></Preset>");
        }
    }
};

// The browser as the preset header shows it: a borderless button on a light bar.
struct HeaderBar : juce::Component
{
    VelmoFileBrowser browser;
    std::vector<juce::File> chosen;
    int initialised = 0;

    explicit HeaderBar (const juce::File& folder)
    {
        auto& button = browser.getButton();
        button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::black.withAlpha (0.88f));
        button.setColour (juce::TextButton::textColourOnId, juce::Colours::black.withAlpha (0.88f));
        button.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
        browser.rootDirectory = folder;
        browser.onFileSelected = [this] (const juce::File& f)
        {
            chosen.push_back (f);
            return true;
        };
        browser.onInitializeRequested = [this] { ++initialised; };
        addAndMakeVisible (browser);
    }

    void resized() override { browser.setBounds (140, 6, 220, 28); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xffd9d4c7)); }
};

struct BrowserRig
{
    MusicianPresets presets;
    HeaderBar bar{presets.root};
    std::unique_ptr<OnScreen> screen;

    explicit BrowserRig (juce::Point<int> at = {40, 60})
    {
        screen = std::make_unique<OnScreen> (bar, 500, 40);
        screen->window().setTopLeftPosition (at);
        bar.browser.refreshList();
        EXPECT_TRUE (waitForHashtags (bar.browser));
        pumpMessages (30);
        // As after a real click: the button has the focus (a menu closes itself while no window has it).
        giveKeyboardFocus (bar.browser.getButton());
    }

    ~BrowserRig()
    {
        for (int i = 0; i < 3 && modalWindow() != nullptr; ++i)
        {
            juce::PopupMenu::dismissAllActiveMenus();
            if (searchList() != nullptr)
                press (juce::KeyPress (juce::KeyPress::escapeKey));
            pumpMessages (30);
        }
    }

    juce::TextButton& button() { return bar.browser.getButton(); }

    void clickButton()
    {
        clickOnScreen (screen->window(), button().getScreenBounds().getCentre());
        pumpMessages (60);
    }

    juce::Image shot (const juce::String& name)
    {
        auto area = screen->window().getScreenBounds();
        if (auto* window = modalWindow())
            for (auto* w = window; w != nullptr; w = nullptr)
                area = area.getUnion (w->getScreenBounds());
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c != nullptr && c->isVisible())
                area = area.getUnion (c->getScreenBounds());
        auto image = renderScreenArea (area.expanded (10).getIntersection ({0, 0, 1600, 1000}));
        saveScreenshot (image, "browser/" + name);
        return image;
    }
};
} // namespace

TEST (VelmoFileBrowserOnScreen, TheButtonOpensTheFolderMenuAndTypingTurnsItIntoTheSearchList)
{
    BrowserRig rig;
    rig.bar.browser.selectFile (rig.presets.root.getChildFile ("Live/Drums/Groove.vlmp"), juce::dontSendNotification);
    EXPECT_EQ (rig.button().getButtonText(), "Live/Drums / Groove");

    rig.clickButton();
    ASSERT_NE (modalWindow(), nullptr);
    ASSERT_EQ (searchList(), nullptr);

    // Walk into Live, then Drums, as a musician would with the arrows.
    press (juce::KeyPress (juce::KeyPress::downKey));
    press (juce::KeyPress (juce::KeyPress::downKey));
    press (juce::KeyPress (juce::KeyPress::rightKey));
    press (juce::KeyPress (juce::KeyPress::rightKey));
    auto tree = rig.shot ("menu-tree.png");
    EXPECT_GT (countDistinctColours (tree), 8);

    // A letter typed into the open sub-menu replaces the whole menu with the search list at the button.
    type ("p");
    auto* list = searchList();
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (searchFieldOf (list)->getText(), "p");
    EXPECT_EQ (list->getScreenPosition(), rig.button().getScreenBounds().getBottomLeft());
    EXPECT_EQ (list->getWidth(), rig.button().getWidth());
    EXPECT_EQ (searchFieldOf (list)->getBottom(), list->getHeight()); // the browser wants the field below
    // Names that start with "p" come first, in menu order; every file matches through its ".vlmp".
    EXPECT_EQ (
        searchListRowTexts (list).joinIntoString ("|").upToFirstOccurrenceOf ("|Piano Chords|Pulse|", true, false),
        "Pluck Arp|Piano Chords|Pulse|");
    EXPECT_EQ (searchListRowTexts (list).size(), 12);
    auto image = rig.shot ("search-p.png");
    EXPECT_FALSE (isUniform (image));

    type ("ulse");
    EXPECT_EQ (searchListRowTexts (searchList()).joinIntoString ("|"), "Pulse");
    press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (modalWindow(), nullptr);
    EXPECT_EQ (rig.bar.chosen, std::vector<juce::File>{rig.presets.root.getChildFile ("Pulse.vlmp")});
    EXPECT_EQ (rig.button().getButtonText(), "Pulse");
}

TEST (VelmoFileBrowserOnScreen, HashtagsSubFoldersAndTheInitialiseEntryAreFoundByTyping)
{
    BrowserRig rig;
    rig.clickButton();
    type ("#live");
    auto* list = searchList();
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (searchListRowTexts (list).joinIntoString ("|"), "Groove *|Broken Beat *");
    auto image = rig.shot ("search-hashtag.png");
    EXPECT_FALSE (isUniform (image));

    // A word of a sub-folder's name finds its files; "amb" also marks the ones tagged #ambient.
    press (juce::KeyPress (juce::KeyPress::escapeKey));
    rig.clickButton();
    type ("ambient");
    EXPECT_EQ (searchListRowTexts (searchList()).joinIntoString ("|"), "Drift *|Glass Pad *|Slow Bloom");
    press (juce::KeyPress (juce::KeyPress::escapeKey));

    // Choosing the current file again raises it again; the initialise entry raises its own action.
    const auto current = rig.bar.browser.getCurrentFile();
    rig.clickButton();
    type (current.getFileNameWithoutExtension());
    press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (rig.bar.chosen, std::vector<juce::File>{current});

    rig.clickButton();
    type ("reset");
    EXPECT_EQ (searchListRowTexts (searchList()).joinIntoString ("|"), "*Initialize Preset");
    press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (rig.bar.initialised, 1);
    EXPECT_EQ (rig.bar.chosen.size(), 1u);
}

TEST (VelmoFileBrowserOnScreen, NearTheScreenBottomTheListOpensUpwardAndAMissShowsNoMatch)
{
    BrowserRig rig ({40, 920});
    rig.clickButton();
    // The button holds the focus while its menu shows (on a bare display a stray focus event may take it).
    ASSERT_TRUE (giveKeyboardFocus (rig.button()));
    type ("dr");
    auto* list = searchList();
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getScreenBounds().getBottom(), rig.button().getScreenBounds().getY());
    EXPECT_EQ (searchListRowTexts (list).joinIntoString ("|"), "Drift|Fill|Groove|Broken Beat");
    rig.shot ("search-upward.png");

    type ("zzz");
    list = searchList();
    ASSERT_NE (list, nullptr);
    EXPECT_TRUE (searchListRowTexts (list).isEmpty());
    auto image = rig.shot ("search-no-match.png");
    EXPECT_FALSE (isUniform (image));
    press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_NE (searchList(), nullptr);
    press (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (modalWindow(), nullptr);
    EXPECT_TRUE (rig.bar.chosen.empty());
    // Keyboard focus goes back where it was before the list took it (the display settles its own focus events
    // first).
    EXPECT_TRUE (pumpMessagesUntil ([&rig] { return rig.button().hasKeyboardFocus (false); }));
}

TEST (VelmoFileBrowserOnScreen, ClickingTheButtonWhileTheListShowsClosesItWithoutOpeningTheMenuAgain)
{
    BrowserRig rig;
    rig.clickButton();
    type ("gr");
    ASSERT_NE (searchList(), nullptr);
    pumpMessages (250); // past the 200 ms in which the click that opened the list may still arrive
    rig.clickButton();
    pumpMessages (60);
    EXPECT_EQ (modalWindow(), nullptr);
    EXPECT_TRUE (rig.bar.chosen.empty());

    // Once closed, the next click opens the menu as usual.
    rig.clickButton();
    EXPECT_NE (modalWindow(), nullptr);
    EXPECT_EQ (searchList(), nullptr);
}

TEST (VelmoFileBrowserOnScreen, AnEmptyFolderWithoutTheInitialiseActionOpensNothing)
{
    TemporaryHome home;
    auto root = home.documents().getChildFile ("Empty Presets");
    root.createDirectory();
    VelmoFileBrowser browser;
    browser.rootDirectory = root;
    OnScreen screen (browser, 200, 28);
    browser.refreshList();
    EXPECT_FALSE (browser.getButton().isEnabled());
    browser.showBrowser();
    pumpMessages (40);
    EXPECT_EQ (modalWindow(), nullptr);
}
