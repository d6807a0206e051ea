#include "controls/PickReportingComboBox.h"
#include "support/gui/InAMessage.h"
#include "support/gui/OpenMenus.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
// A box of three items showing "Two", on screen, with its reports counted.
template <typename Box>
struct ShownBox
{
    ShownBox()
    {
        box.addItemList ({"One", "Two", "Three"}, 1);
        box.setSelectedId (2, juce::dontSendNotification);
        box.setBounds (10, 10, 160, 24);
        holder.addAndMakeVisible (box);
        box.onChange = [this] { ++changes; };
        juce::Desktop::setMousePosition ({0, 0});
        pumpMessages (30);
    }

    ~ShownBox()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (20);
    }

    // Opens the list as an accessibility client does (a screen reader's "press").
    void pressForAccessibility()
    {
        inAMessage ([this]
                    { box.getAccessibilityHandler()->getActions().invoke (juce::AccessibilityActionType::press); });
        pumpMessagesUntil ([] { return openMenuWindow() != nullptr; });
    }

    bool toldOpen() { return box.getAccessibilityHandler()->getCurrentState().isExpanded(); }
    bool toldClosed() { return box.getAccessibilityHandler()->getCurrentState().isCollapsed(); }

    // Takes the item of the open list with the keyboard, as the list takes it.
    bool pick (const juce::String& text)
    {
        auto* list = openMenuWindow();
        auto* item = list != nullptr ? menuItem (*list, text) : nullptr;
        if (item == nullptr || !chooseMenuItem (*list, *item))
            return false;
        pumpMessagesUntil ([] { return openMenuWindow() == nullptr; });
        pumpMessages (20);
        return true;
    }

    juce::Component holder;
    Box box;
    int changes = 0;
    OnScreen screen{holder, 200, 60};
};
} // namespace

// The box tells accessibility clients what the framework's own box tells them: its list open while it shows, closed
// once a pick closed it.
TEST (PickReportingComboBox, TellsAccessibilityClientsItsListIsOpenAsTheFrameworksBoxDoes)
{
    ShownBox<juce::ComboBox> plain;
    plain.pressForAccessibility();
    ASSERT_NE (openMenuWindow(), nullptr) << "the framework's box opens its list";
    EXPECT_TRUE (plain.box.isPopupActive());
    EXPECT_TRUE (plain.toldOpen());
    ASSERT_TRUE (plain.pick ("Three"));
    EXPECT_TRUE (plain.toldClosed());

    ShownBox<PickReportingComboBox> reporting;
    int pickedAgain = 0;
    reporting.box.onShownItemPickedAgain = [&] { ++pickedAgain; };
    reporting.pressForAccessibility();
    ASSERT_NE (openMenuWindow(), nullptr) << "a press opens the list";
    EXPECT_TRUE (reporting.box.isPopupActive());
    EXPECT_TRUE (reporting.toldOpen());
    EXPECT_FALSE (reporting.toldClosed());
    ASSERT_TRUE (reporting.pick ("Three"));
    EXPECT_FALSE (reporting.box.isPopupActive());
    EXPECT_TRUE (reporting.toldClosed());
    EXPECT_EQ (reporting.box.getSelectedId(), 3);
    EXPECT_EQ (reporting.changes, 1);
    EXPECT_EQ (pickedAgain, 0) << "another item is a change, not a pick of the shown one";
}

// Picking the shown item again from the list is reported once, after the list closed, however the list was opened;
// it changes nothing else.
TEST (PickReportingComboBox, APickOfTheShownItemIsReportedOnceAfterTheListClosed)
{
    ShownBox<PickReportingComboBox> shown;
    int pickedAgain = 0;
    bool openAtReport = true;
    shown.box.onShownItemPickedAgain = [&]
    {
        ++pickedAgain;
        openAtReport = shown.box.isPopupActive();
    };

    struct Case
    {
        const char* how;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"a click", [&] { clickOnScreen (shown.screen.window(), shown.box.getScreenBounds().getCentre()); }},
        {"an accessibility press", [&] { shown.pressForAccessibility(); }},
    };
    for (const auto& c : cases)
    {
        pickedAgain = 0;
        c.open();
        ASSERT_TRUE (pumpMessagesUntil ([] { return openMenuWindow() != nullptr; })) << c.how;
        ASSERT_TRUE (shown.pick ("Two")) << c.how;
        EXPECT_EQ (pickedAgain, 1) << c.how;
        EXPECT_FALSE (openAtReport) << c.how;
        EXPECT_TRUE (shown.toldClosed()) << c.how;
        EXPECT_EQ (shown.box.getSelectedId(), 2) << c.how;
        EXPECT_EQ (shown.changes, 0) << c.how;
    }

    // A list closed without a pick reports nothing.
    shown.pressForAccessibility();
    inAMessage ([] { juce::PopupMenu::dismissAllActiveMenus(); });
    pumpMessagesUntil ([] { return openMenuWindow() == nullptr; });
    pumpMessages (20);
    EXPECT_EQ (pickedAgain, 1);
    EXPECT_FALSE (shown.box.isPopupActive());
}
