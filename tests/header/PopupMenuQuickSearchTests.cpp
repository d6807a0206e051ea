#include "header/PopupMenuQuickSearch.h"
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

bool press (const juce::KeyPress& key)
{
    auto* window = modalWindow();
    const bool used = window != nullptr && sendKeyThroughPeer (*window, key);
    pumpMessages (20);
    return used;
}

void type (const juce::String& text)
{
    for (auto c : text)
        press (characterKey (c));
}

const juce::KeyPress upKey (juce::KeyPress::upKey);
const juce::KeyPress downKey (juce::KeyPress::downKey);
const juce::KeyPress returnKey (juce::KeyPress::returnKey);
const juce::KeyPress escapeKey (juce::KeyPress::escapeKey);
const juce::KeyPress tabKey (juce::KeyPress::tabKey, {}, '\t');

// A button on the virtual display that menus are anchored to, and the results they call back with.
struct MenuRig
{
    juce::Component host;
    std::unique_ptr<juce::TextButton> target = std::make_unique<juce::TextButton> ("Presets");
    std::unique_ptr<OnScreen> screen;
    std::vector<int> results;

    explicit MenuRig (juce::Point<int> screenPosition = {40, 60}, int targetWidth = 200)
    {
        host.addAndMakeVisible (*target);
        screen = std::make_unique<OnScreen> (host, 600, 40);
        screen->window().setTopLeftPosition (screenPosition);
        target->setBounds (20, 8, targetWidth, 24);
        pumpMessages (30);
        // As after a real click: the button has the focus (a menu closes itself while no window has it).
        giveKeyboardFocus (*target);
    }

    ~MenuRig()
    {
        // Leave no menu or list behind for the next test.
        for (int i = 0; i < 3 && modalWindow() != nullptr; ++i)
        {
            juce::PopupMenu::dismissAllActiveMenus();
            if (searchList() != nullptr)
                press (escapeKey);
            pumpMessages (30);
        }
    }

    void open (const juce::PopupMenu& menu, PopupMenuQuickSearchOptions options = {})
    {
        options.menuOptions = juce::PopupMenu::Options().withTargetComponent (target.get());
        showPopupMenuWithQuickSearch (menu, options, [this] (int result) { results.push_back (result); });
        pumpMessages (40);
    }
};

juce::PopupMenu soundsMenu()
{
    juce::PopupMenu keys;
    keys.addItem (1, "Piano");
    keys.addItem (2, "Organ");
    juce::PopupMenu synth;
    synth.addItem (3, "Piano");
    synth.addItem (4, "Pad", false);
    juce::PopupMenu menu;
    menu.addSubMenu ("Keys", keys);
    menu.addSubMenu ("Synth", synth);
    menu.addSeparator();
    menu.addItem (5, "Pluck");
    menu.addItem (6, "Bass");
    return menu;
}
} // namespace

TEST (PopupMenuQuickSearch, TypingIntoTheMenuReplacesItWithTheSearchListAtTheTarget)
{
    MenuRig rig;
    rig.open (soundsMenu());
    ASSERT_NE (modalWindow(), nullptr);
    ASSERT_EQ (searchList(), nullptr);

    // Space and Return stay with the menu; a letter opens the list.
    EXPECT_FALSE (press (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ')) && searchList() != nullptr);
    EXPECT_EQ (searchList(), nullptr);
    type ("p");
    auto* list = searchList();
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (searchFieldOf (list)->getText(), "p");
    const auto target = rig.target->getScreenBounds();
    EXPECT_EQ (list->getScreenPosition(), target.getBottomLeft());
    EXPECT_GE (list->getWidth(), target.getWidth());
    // Every selectable item of the menu and its sub-menus that holds a "p", best first; the disabled one goes.
    EXPECT_EQ (searchListRowTexts (list).joinIntoString ("|"), "Keys / Piano|Synth / Piano|Pluck");
    EXPECT_TRUE (rig.results.empty());

    type ("lu");
    EXPECT_EQ (searchListRowTexts (searchList()).joinIntoString ("|"), "Pluck");
    press (returnKey);
    EXPECT_EQ (searchList(), nullptr);
    EXPECT_EQ (rig.results, std::vector<int>{5});
}

namespace
{
juce::PopupMenu numberedMenu (int count)
{
    juce::PopupMenu menu;
    for (int i = 1; i <= count; ++i)
        menu.addItem (i, "Preset " + juce::String (i).paddedLeft ('0', 2));
    return menu;
}

juce::PopupMenu alphabetMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, "Alpha");
    menu.addItem (2, "Bravo", false);
    menu.addItem (3, "Charlie");
    return menu;
}

juce::Component* rowShowing (juce::Component* list, const juce::String& text)
{
    if (list != nullptr)
        for (auto* child : list->getChildren())
            if (child->getName() == text)
                return child;
    return nullptr;
}
} // namespace

TEST (PopupMenuQuickSearch, TheFirstWardKeyGoesToTheFirstEntryAndScrollsToTheTop)
{
    MenuRig rig;
    PopupMenuQuickSearchOptions options;
    options.maxVisibleRows = 5;
    rig.open (numberedMenu (30), options);
    press (tabKey);
    ASSERT_NE (searchList(), nullptr);
    EXPECT_EQ (searchFieldOf (searchList())->getText(), "");
    EXPECT_EQ (searchListRowTexts (searchList()).joinIntoString ("|"),
               "Preset 01|Preset 02|Preset 03|Preset 04|Preset 05");

    // Down past the last visible row scrolls so that the selection is the last row shown.
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE (press (downKey));
    EXPECT_EQ (searchListRowTexts (searchList()).joinIntoString ("|"),
               "Preset 04|Preset 05|Preset 06|Preset 07|Preset 08");

    EXPECT_TRUE (press (upKey));
    EXPECT_EQ (searchListRowTexts (searchList()).joinIntoString ("|"),
               "Preset 01|Preset 02|Preset 03|Preset 04|Preset 05");
    press (returnKey);
    EXPECT_EQ (rig.results, std::vector<int>{1});
}

TEST (PopupMenuQuickSearch, DisabledEntriesAreListedButNeverChosen)
{
    {
        // Tab lists every entry, enabled first; stepping onto the disabled one goes back to the first.
        MenuRig rig;
        rig.open (alphabetMenu());
        press (tabKey);
        EXPECT_EQ (searchListRowTexts (searchList()).joinIntoString ("|"), "Alpha|Charlie|Bravo");
        press (downKey);
        press (downKey);
        press (returnKey);
        EXPECT_EQ (rig.results, std::vector<int>{1});
    }
    {
        // A query only the disabled entry matches lists it; neither Return nor a click chooses it.
        MenuRig rig;
        rig.open (alphabetMenu());
        type ("bra");
        ASSERT_EQ (searchListRowTexts (searchList()).joinIntoString ("|"), "Bravo");
        press (returnKey);
        ASSERT_NE (rowShowing (searchList(), "Bravo"), nullptr);
        SyntheticMouse (*rowShowing (searchList(), "Bravo")).click ({10, 5});
        pumpMessages (20);
        EXPECT_NE (searchList(), nullptr);
        EXPECT_TRUE (rig.results.empty());
        press (escapeKey);
        EXPECT_EQ (rig.results, std::vector<int>{0});
        EXPECT_EQ (modalWindow(), nullptr);
    }
    {
        // A click on an enabled row chooses it.
        MenuRig rig;
        rig.open (alphabetMenu());
        type ("char");
        ASSERT_NE (rowShowing (searchList(), "Charlie"), nullptr);
        SyntheticMouse (*rowShowing (searchList(), "Charlie")).click ({10, 5});
        pumpMessages (20);
        EXPECT_EQ (rig.results, std::vector<int>{3});
        EXPECT_EQ (modalWindow(), nullptr);
    }
}

TEST (PopupMenuQuickSearch, TabReturnsToTheMenuWithAnEmptyFieldAndEscapeCancelsOnce)
{
    MenuRig rig;
    rig.open (soundsMenu());
    type ("pl");
    ASSERT_NE (searchList(), nullptr);
    EXPECT_TRUE (press (tabKey));
    EXPECT_EQ (searchList(), nullptr);
    ASSERT_NE (modalWindow(), nullptr); // the ordinary menu again
    type ("b");
    ASSERT_NE (searchList(), nullptr);
    EXPECT_EQ (searchFieldOf (searchList())->getText(), "b");
    press (escapeKey);
    pumpMessages (60);
    EXPECT_EQ (rig.results, std::vector<int>{0});
    EXPECT_EQ (modalWindow(), nullptr);

    // Opened straight into the list: the field is empty and every enabled entry shows first.
    MenuRig direct;
    PopupMenuQuickSearchOptions options;
    options.startInSearchMode = true;
    direct.open (alphabetMenu(), options);
    ASSERT_NE (searchList(), nullptr);
    EXPECT_EQ (searchListRowTexts (searchList()).joinIntoString ("|"), "Alpha|Charlie|Bravo");
    press (escapeKey);
    EXPECT_EQ (direct.results, std::vector<int>{0});
}

TEST (PopupMenuQuickSearch, AClickOutsideCancelsOnlyOnceTheListHasStoodAFifthOfASecond)
{
    // The list's clock is stepped by hand: a busy machine must not turn the first click into a late one.
    double nowMs = 1000.0;
    PopupMenuQuickSearchOptions options;
    options.millisecondClock = [&nowMs] { return nowMs; };
    MenuRig rig;
    rig.open (soundsMenu(), options);
    type ("p");
    ASSERT_NE (searchList(), nullptr);
    const auto outside = rig.screen->window().getScreenBounds().getTopRight() + juce::Point<int> (-20, 20);
    nowMs += 200.0;
    clickOnScreen (rig.screen->window(), outside);
    pumpMessages (20);
    EXPECT_NE (searchList(), nullptr);
    EXPECT_TRUE (rig.results.empty());

    nowMs += 1.0;
    clickOnScreen (rig.screen->window(), outside);
    pumpMessages (20);
    EXPECT_EQ (searchList(), nullptr);
    EXPECT_EQ (rig.results, std::vector<int>{0});
}

TEST (PopupMenuQuickSearch, DeletingTheTargetCancelsTheListOnceAndSilencesTheMenu)
{
    {
        MenuRig rig;
        rig.open (soundsMenu());
        type ("p");
        ASSERT_NE (searchList(), nullptr);
        rig.target.reset();
        pumpMessages (60);
        EXPECT_EQ (searchList(), nullptr);
        EXPECT_EQ (rig.results, std::vector<int>{0});
    }
    {
        MenuRig rig;
        rig.open (soundsMenu());
        ASSERT_NE (modalWindow(), nullptr);
        rig.target.reset();
        pumpMessages (60);
        EXPECT_TRUE (rig.results.empty());
        // The menu ends the interaction when it closes, and finds nobody to tell.
        if (modalWindow() != nullptr)
            press (escapeKey);
        pumpMessages (60);
        EXPECT_EQ (modalWindow(), nullptr);
        EXPECT_TRUE (rig.results.empty());
    }
}

TEST (PopupMenuQuickSearch, AKeystrokeKeepsTheSelectionUnlessTheMatchesChange)
{
    auto menu = []
    {
        juce::PopupMenu m;
        m.addItem (1, "Alpha one");
        m.addItem (2, "Alpha two");
        m.addItem (3, "Alpha three");
        m.addItem (4, "Beta");
        return m;
    };
    struct Case
    {
        const char* more;
        int chosen;
    };
    const Case cases[] = {
        {"p", 3},     // "alp": the same three entries in the same order
        {"pha t", 2}, // two entries left: back to the first
    };
    for (auto& c : cases)
    {
        MenuRig rig;
        rig.open (menu());
        type ("al");
        press (downKey);
        press (downKey);
        type (c.more);
        press (returnKey);
        EXPECT_EQ (rig.results, std::vector<int>{c.chosen}) << c.more;
    }
}

TEST (PopupMenuQuickSearch, NearTheBottomOfTheScreenTheListOpensUpwardWithTheFieldBelow)
{
    MenuRig rig ({40, 900}, 400);
    rig.open (soundsMenu());
    type ("a");
    auto* list = searchList();
    ASSERT_NE (list, nullptr);
    const auto target = rig.target->getScreenBounds();
    EXPECT_EQ (list->getScreenBounds().getBottom(), target.getY());
    EXPECT_EQ (list->getX(), target.getX());
    EXPECT_LT (list->getWidth(), 400); // a wide target keeps the ideal width
    EXPECT_EQ (searchFieldOf (list)->getBottom(), list->getHeight());
    // The rows still run best first from the top, away from the field.
    EXPECT_EQ (searchListRowTexts (list).joinIntoString ("|"), "Bass|Keys / Piano|Synth / Piano|Organ");

    // Up walks away from the field, down toward it: to the first entry at once.
    press (upKey);
    press (upKey);
    press (returnKey);
    EXPECT_EQ (rig.results, std::vector<int>{3});

    MenuRig again ({40, 900}, 400);
    again.open (soundsMenu());
    type ("a");
    press (upKey);
    press (upKey);
    press (downKey);
    press (returnKey);
    EXPECT_EQ (again.results, std::vector<int>{6});
}

TEST (PopupMenuQuickSearch, AMenuWithoutSelectableItemsShowsNoMatchAndIgnoresKeys)
{
    MenuRig rig;
    juce::PopupMenu empty;
    empty.addSectionHeader ("Nothing here");
    empty.addSeparator();
    empty.addItem (0, "No id");
    rig.open (empty);
    press (tabKey);
    ASSERT_NE (searchList(), nullptr);
    EXPECT_TRUE (searchListRowTexts (searchList()).isEmpty());
    press (downKey);
    press (upKey);
    press (returnKey);
    EXPECT_NE (searchList(), nullptr);
    EXPECT_TRUE (rig.results.empty());
    press (escapeKey);
    EXPECT_EQ (rig.results, std::vector<int>{0});
}

// Search texts that arrive while the list shows (a file's hashtags read after the menu opened) are matched against
// the words already typed, without a keystroke; an entry without a new text keeps its own.
TEST (PopupMenuQuickSearch, SearchTextsThatArriveWhileTheListShowsAreMatchedAtOnce)
{
    MenuRig rig;
    bool arrived = false;
    int asked = 0;
    PopupMenuQuickSearchOptions options;
    options.updatedSearchTexts = [&] (std::map<int, juce::String>& texts)
    {
        ++asked;
        if (!arrived)
            return false;
        arrived = false;
        texts = {{5, "Pluck #warm"}, {6, "Bass #warm #low"}};
        return true;
    };
    rig.open (soundsMenu(), options);
    type ("#warm");
    ASSERT_NE (searchList(), nullptr);
    EXPECT_EQ (searchListRowTexts (searchList()).size(), 0);

    arrived = true;
    EXPECT_TRUE (
        pumpMessagesUntil ([] { return searchListRowTexts (searchList()).joinIntoString ("|") == "Bass *|Pluck *"; }))
        << searchListRowTexts (searchList()).joinIntoString ("|");
    EXPECT_GT (asked, 1);
    press (returnKey);
    EXPECT_EQ (rig.results, std::vector<int>{6});
}
