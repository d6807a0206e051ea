/*
 * Shows the step effects page on a backdrop in an on-screen window and checks what its rows draw.
 * RowsScreen prepares a bank, loads the page, opens the window and pumps messages until the first
 * layout and paint have happened. The tests then change state, render an image and measure areas
 * of it. The checks count distinct colours or compare brightness between knobs instead of matching
 * stored pictures, so they tolerate small differences in rendering.
 */
#include "editor/WindowPalette.h"
#include "stepfx/RatchetDelay.h"
#include "stepfx/StepEffects.h"
#include "stepfx/StepFxLookAndFeels.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;
using namespace stepfx;

namespace
{
// The page on the window's panel with a pattern of `noteCount` steps whose bank the test sets first.
struct RowsScreen
{
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (WindowPalette::panelMiddle); }
    };

    RowsScreen (int noteCount, const std::function<void (StepFxBankData&)>& setUp,
                StepEffects::View view = StepEffects::stepsView)
    {
        // Spreads the notes over 48 to 71, so neighbouring rows get different labels: step 4 is 48
        // + 20 = 68, and step 5 wraps to 48 + 25 % 24 = 49.
        for (int i = 0; i < noteCount; ++i)
            notes.push_back (48 + (i * 5) % 24);
        // The bank is filled after the page was built on it, so the reload further down is what
        // brings these values into the knobs.
        setUp (pattern.banks[0]);
        backdrop.addAndMakeVisible (page);
        page.setSelectedPatternInfo ("Rows", "C2 - C4");
        // Reads the member through this, so the object must stay where it was built.
        page.setStaticPatternNotesProvider ([this] { return notes; });
        page.reloadFromModel (false);
        page.switchView (view);
        screen = std::make_unique<OnScreen> (backdrop, 561, 355);
        backdrop.setBounds (0, 0, 561, 355);
        page.setBounds (0, 0, 561, 355);
        pumpMessages (20);
    }

    ~RowsScreen()
    {
        // An open menu may still refer to the page. It is dismissed, and its pending messages run,
        // while the members are still alive.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (20);
    }

    juce::Rectangle<int> knobArea (int column, int row)
    {
        auto& knob = page.getKnob (column, row);
        // Gives page coordinates. The page sits at 0, 0 in the backdrop, so the result can be used
        // directly on a rendered image.
        return page.getLocalArea (&knob, knob.getLocalBounds());
    }

    juce::Image shoot (const juce::String& name)
    {
        auto image = renderComponent (backdrop);
        saveScreenshot (image, "stepfx/" + name);
        return image;
    }

    std::vector<int> notes;
    StepFxPattern pattern;
    // Built on the pattern above it, which must outlive it.
    StepEffects page{pattern};
    Backdrop backdrop;
    // Last member, so the window is destroyed before the backdrop and the page it shows.
    std::unique_ptr<OnScreen> screen;
};

// Distinct colours inside a knob: a blank knob shows very few.
int knobColours (const juce::Image& image, juce::Rectangle<int> area)
{
    return countDistinctColours (image.getClippedImage (area));
}

// Mean brightness inside a knob: a faded knob is darker than a live one.
float meanBrightness (const juce::Image& image, juce::Rectangle<int> area)
{
    float sum = 0.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += image.getPixelAt (x, y).getBrightness();
    // An empty area sums to 0 and is divided by 1, which gives 0 instead of a division by zero.
    return sum / (float) std::max (area.getWidth() * area.getHeight(), 1);
}
} // namespace

TEST (StepEffectsRowsScreens, FoldWindowAndCut)
{
    {
        // With a fold of 4 the page shows the group of four steps that holds the playing one. Step
        // 8, counted from 0, opens the third group, so the first visible label is "9".
        RowsScreen screen (12, [] (StepFxBankData& bank) { bank.patternFoldStepCount = 4; });
        screen.page.setActivePlaybackStep (8);
        pumpMessages (30);
        const auto image = screen.shoot ("fold-window.png");
        EXPECT_EQ (screen.page.getVisibleRowLabels()[0].upToFirstOccurrenceOf (".", false, false), "9");
        const auto row0 = screen.knobArea (velocityColumn, 0);
        const auto row2 = screen.knobArea (velocityColumn, 2);
        // Samples the row's background 8 pixels left of the knob, where no knob drawing can affect
        // the colour. Row 0 is the playing row and row 2 serves as the plain one.
        EXPECT_GT (pixelAt (image, row0.getX() - 8, row0.getY() + 2).getBlue(),
                   pixelAt (image, row2.getX() - 8, row2.getY() + 2).getBlue())
            << "row 1 is playing";
    }
    {
        RowsScreen screen (12, [] (StepFxBankData&) {});
        // Setting the knob stands in for a drag; the handler runs at once, so the row count is
        // already 8 when it is read below.
        screen.page.getCutKnob().slider.setValue (8, juce::sendNotificationSync);
        const auto image = screen.shoot ("cut-8-of-12.png");
        EXPECT_EQ (screen.page.getRowCount(), 8);
        EXPECT_GT (knobColours (image, screen.page.getCutKnob().getBounds()), 4);
    }
}

TEST (StepEffectsRowsScreens, RatchetDelayLabelsAndMenu)
{
    RowsScreen screen (6,
                       [] (StepFxBankData& bank)
                       {
                           bank.patternEntries.resize (6);
                           // Rows 0 and 3 have no sync value and fall back to milliseconds. The
                           // other fields are equal in all four rows, so differences between the
                           // labels come from the sync value.
                           const int syncs[] = {0, 4, 12, 0};
                           for (int r = 0; r < 4; ++r)
                           {
                               auto& e = bank.patternEntries.write()[(size_t) r];
                               e.ratchetTiming = 5;
                               e.ratchetTimingMode = 1;
                               e.ratchetCount = 3;
                               e.ratchetCountMode = 1;
                               e.ratchetDelaySyncValue = syncs[r];
                               e.ratchetDelayMs = 1450;
                           }
                       });
    // Row 4 is being dragged: 10 px up from 1450 ms shows 1.50s.
    SyntheticMouse mouse (screen.page.getKnob (ratchetTypeColumn, 3));
    mouse.press ({13.0f, 13.0f}, rightButton());
    // 10 pixels up adds 50 ms to 1450, which is 5 ms per pixel. The button stays down until after
    // the picture, because the label is wanted as it looks during the drag.
    mouse.drag ({13.0f, 3.0f});
    const auto image = screen.shoot ("ratchet-labels.png");
    EXPECT_EQ (screen.page.getKnob (ratchetTypeColumn, 3).secondaryValue, 1500);
    EXPECT_GT (knobColours (image, screen.knobArea (ratchetTypeColumn, 1)), 4);
    mouse.releaseHere();

    giveKeyboardFocus (screen.page.getKnob (ratchetTypeColumn, 2));
    screen.page.showRatchetDelaySyncMenu (2);
    pumpMessages (80);
    // The menu is a desktop window of its own and is not part of the backdrop's image. The area
    // grows to take in each visible desktop component, and is then clipped to a fixed size before
    // the screen is captured.
    auto area = screen.screen->window().getScreenBounds();
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i);
            c != nullptr && c->isVisible() && c != &screen.screen->window())
            area = area.getUnion (c->getScreenBounds());
    area = area.getIntersection ({0, 0, 1600, 1000});
    const auto withMenu = renderScreenArea (area);
    saveScreenshot (withMenu, "stepfx/ratchet-sync-menu.png");
    EXPECT_GT (area.getHeight(), 355) << "the menu is open below or beside the page";
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (40);
    // Closing the menu without a choice must leave the row's sync value alone.
    EXPECT_EQ (screen.pattern.banks[0].patternEntries[2].ratchetDelaySyncValue, 12) << "dismissed";
}

TEST (StepEffectsRowsScreens, StackGateAndDurationLock)
{
    {
        RowsScreen screen (
            6,
            [] (StepFxBankData& bank)
            {
                bank.patternEntries.resize (6);
                bank.patternEntries.write()[1].stackBankA = 2;
                bank.patternEntries.write()[1].stackBanks[0] = 2;
                bank.patternEntries.write()[1].stackBankMode = 1;
            },
            StepEffects::stacksView);
        // The provider arrives after the page was loaded. The gate knob has to follow it without a
        // reload, and with no gate stored for the row it shows the bank's full size of 5.
        screen.page.setStackBankSizeProvider ([] (int bank) { return bank == 2 ? 5 : 3; });
        pumpMessages (20);
        const auto image = screen.shoot ("stack-gate.png");
        EXPECT_EQ (screen.page.getKnob (stackGateColumn, 1).slider.getValue(), 5.0);
        // Brightness runs from 0 to 1. The margin of 0.05 keeps slight rendering differences from
        // passing as a fade.
        EXPECT_GT (meanBrightness (image, screen.knobArea (stackGateColumn, 1)),
                   meanBrightness (image, screen.knobArea (stackGateColumn, 0)) + 0.05f)
            << "the knob without a bank is faded";
    }
    {
        // Rests on rows of every length: while locked each shows a quarter rest; rows that play show a dash.
        RowsScreen screen (6,
                           [] (StepFxBankData& bank)
                           {
                               bank.patternEntries.resize (6);
                               // Rows 1, 2 and 4 rest, with lengths of 6, 0.5 and 0.125 beats, so
                               // a glyph chosen by length would differ between them.
                               const int rests[] = {0, 1, 1, 0, 1, 2};
                               const float beats[] = {4.0f, 6.0f, 0.5f, 1.0f, 0.125f, 2.0f};
                               for (size_t r = 0; r < 6; ++r)
                               {
                                   auto& e = bank.patternEntries.write()[r];
                                   e.stepRest = rests[r];
                                   e.restMode = 1;
                                   e.noteDurationOverride = beats[r];
                                   e.durationMode = 1;
                               }
                           });
        // Rendered before the lock, so the same knob can be compared with itself afterwards.
        const auto unlocked = renderComponent (screen.backdrop);
        screen.page.setDurationLocked (true);
        pumpMessages (20);
        const auto image = screen.shoot ("duration-locked.png");
        // The code point lies above 16 bits, so it is built from a juce_wchar and not from a plain
        // character literal.
        const auto quarterRest = juce::String::charToString ((juce::juce_wchar) 0x1D13D);
        for (int row : {1, 2, 4})
            EXPECT_EQ (screen.page.getKnob (restColumn, row).valueLabel (1), quarterRest) << row;
        EXPECT_EQ (screen.page.getKnob (restColumn, 0).valueLabel (0), "-");
        EXPECT_GT (knobColours (image, screen.knobArea (restColumn, 2)), 4) << "the rest glyph is drawn";
        EXPECT_FALSE (screen.page.getKnob (durationColumn, 0).isEnabled());
        EXPECT_LT (meanBrightness (image, screen.knobArea (durationColumn, 0)) + 0.05f,
                   meanBrightness (unlocked, screen.knobArea (durationColumn, 0)))
            << "the Duration column is greyed";
    }
}

// The system font has no note values: the ratchet delay menu draws them from the notation font, so an item shows a
// note where a plain menu shows an empty box.
TEST (StepEffectsRowsScreens, NoteValueMenuItemsDrawTheirGlyph)
{
    const juce::Rectangle<int> area (0, 0, 240, 24);
    const auto label = ratchetDelaySyncMenuLabel (4);
    // Draws one active, unticked item without a submenu or an icon. Both looks get the same call,
    // so a difference comes from the look alone.
    auto draw = [&] (juce::LookAndFeel_V4& lf)
    {
        // The image starts fully transparent, so alpha shows where something was drawn.
        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics g (image);
        lf.drawPopupMenuItem (g, area, false, true, false, false, false, label, {}, nullptr, nullptr);
        return image;
    };
    juce::LookAndFeel_V4 plainLook;
    const auto ours = draw (stepFxNotationMenuLF());
    const auto plain = draw (plainLook);
    // The glyph: a tall note between the tick's place and the words.
    int ink = 0, differing = 0;
    // Both counts are needed: an empty box would also leave ink, but the plain look draws the same
    // box, so the pixels would not differ.
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 20; x < 40; ++x)
        {
            ink += ours.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
            differing += ours.getPixelAt (x, y) != plain.getPixelAt (x, y) ? 1 : 0;
        }
    EXPECT_GT (ink, 12);
    EXPECT_GT (differing, 12);
    EXPECT_TRUE (startsWithNotationGlyph (label));
    // Value 0 is the choice without a note value, so its label is plain text.
    EXPECT_FALSE (startsWithNotationGlyph (ratchetDelaySyncMenuLabel (0)));
}
