#include "support/ArrangedPreset.h"
#include "support/TemporaryHome.h"
#include "support/gui/DrawnText.h"
#include "support/gui/EditorRig.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

#include <set>

using namespace velmo::test;

// The texts a musician reads on the Intervals page, in the StepFX grid's name column, on the XY Loader's bars, in a
// madrigal's slots and on lit buttons and tabs stand 4.5 times brighter or darker than what lies behind them, measured
// from the colours the window draws: every glyph's fill (a shadow under it aside) against the window painted without
// its text.
namespace
{
constexpr double kReadingContrast = 4.5;

// The arranged preset with the focused "High" pattern holding rows with every ottava, "Low" saved to a file and
// "Lead" switched off.
std::unique_ptr<DeviceState> makeReadingPreset()
{
    auto preset = makeArrangedPreset();
    preset->blocks[0].patchFile = "/patterns/Low.vlm";
    preset->blocks[1].active = false;
    auto& rows = preset->blocks[2].intervalPattern.rows;
    rows.clear();
    for (int semitones : {1, 14, -27, -15, 28, 12, 11, -2, 5})
    {
        IntervalPatternRow row;
        row.semitones = semitones;
        rows.push_back (row);
    }
    return preset;
}

struct Window
{
    TemporaryHome home;
    EditorRig rig{EditorRig::standalone()};
    VelmoAudioProcessorEditor* editor = nullptr;
    std::unique_ptr<OnScreen> screen;

    Window()
    {
        rig.processor().applyPresetData (*makeReadingPreset());
        editor = &rig.open();
        screen = std::make_unique<OnScreen> (*editor, editor->getWidth(), editor->getHeight());
        juce::Desktop::setMousePosition ({0, 0});
        pumpMessages (30);
    }

    // Every glyph drawn within the part's area (in the window) reads against what is behind it; the faint ones are
    // reported once each, with the component under them.
    void expectReadable (juce::Component& part, juce::Rectangle<int> areaInPart, const juce::String& where)
    {
        pumpMessages (5);
        const auto drawn = textDrawnBy (*editor);
        const auto area = editor->getLocalArea (&part, areaInPart);
        const auto glyphs = withoutShadows (glyphsWithin (drawn, area));
        EXPECT_FALSE (glyphs.empty()) << where << ": no text drawn";
        std::set<juce::String> reported;
        for (const auto& glyph : glyphs)
        {
            const double contrast = drawn.contrastOf (glyph);
            if (contrast >= kReadingContrast)
                continue;
            auto* under = editor->getComponentAt (glyph.box.getCentre().toInt());
            const auto name = under == nullptr ? juce::String ("nothing") : juce::String (typeid (*under).name());
            const auto key = name + juce::String (glyph.colour.getARGB());
            if (reported.insert (key).second)
                ADD_FAILURE() << where << ": " << juce::String (contrast, 2) << ":1 for a " << glyph.height
                              << " px glyph in " << glyph.colour.toDisplayString (true) << " at "
                              << glyph.box.toString() << " over " << name;
        }
    }
};

// What a component draws by itself, without text: for marks drawn as shapes, their bounds.
juce::Rectangle<int> inkBounds (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    {
        juce::Graphics g (image);
        component.paintEntireComponent (g, true);
    }
    juce::Rectangle<int> bounds;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 128)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({x, y, 1, 1});
    return bounds;
}
} // namespace

TEST (ReadingTextContrast, TheIntervalsPageReadsAsInkOnPaper)
{
    Window window;
    auto& editor = *window.editor;
    editor.stepEffects.switchView (StepEffects::intervalsView);
    auto& page = editor.intervalInput;
    window.expectReadable (page, page.getLocalBounds(), "Intervals page");

    // The ottava marks are drawn as notation glyphs: 8 px tall at least, and as dark as the text.
    for (int row : {2, 3, 4, 5})
    {
        auto& box = page.getOttavaBox (row);
        ASSERT_TRUE (box.isShowing()) << row;
        EXPECT_GE (inkBounds (box).getHeight(), 8) << "row " << row << " (" << box.getText() << ")";
        EXPECT_GE (iconContrast (editor, box), kReadingContrast) << "row " << row << " (" << box.getText() << ")";
    }
}

TEST (ReadingTextContrast, StepNamesReadOnTheGridAndOnThePlayingRow)
{
    Window window;
    auto& editor = *window.editor;
    for (auto view : {StepEffects::stepsView, StepEffects::stacksView, StepEffects::midiView})
    {
        editor.stepEffects.switchView (view);
        editor.stepEffects.setActivePlaybackStep (1);
        auto& grid = editor.stepEffects.getViewport();
        window.expectReadable (grid, grid.getLocalBounds(), "view " + juce::String ((int) view));
    }
}

TEST (ReadingTextContrast, BarsReadWhetherFocusedSavedUnsavedOrSwitchedOff)
{
    Window window;
    auto& xy = window.editor->xyLoader;
    ASSERT_EQ (xy.blocks.size(), 3u);
    window.expectReadable (xy, xy.getGridBounds(), "XY Loader, the unsaved High focused");
    xy.selectBlock (0);
    window.expectReadable (xy, xy.getGridBounds(), "XY Loader, the saved Low focused");
}

TEST (ReadingTextContrast, AMadrigalsMembersReadSwitchedOnAndOff)
{
    Window window;
    auto& xy = window.editor->xyLoader;
    xy.addMadrigal();
    xy.setBlockActive (xy.getBlockIndexForId (xy.madrigals[0].memberBlockIds[0]), true);
    xy.showMadrigalView (0);
    window.expectReadable (xy, xy.getGridBounds(), "Madrigal view");
}

namespace
{
juce::Rectangle<int> boundsOfAll (std::initializer_list<juce::Component*> components)
{
    juce::Rectangle<int> all;
    for (auto* c : components)
        if (c->isVisible())
            all = all.isEmpty() ? c->getBounds() : all.getUnion (c->getBounds());
    return all;
}
} // namespace

// Every lit state of the XY Loader's toolbar, the StepFX view tabs, the bank bar and the sequence panel's banks, with
// the unlit ones beside them.
TEST (ReadingTextContrast, LitButtonsAndTabsReadOnTheirDeepenedFaces)
{
    Window window;
    auto& editor = *window.editor;
    auto& xy = editor.xyLoader;
    auto& page = editor.stepEffects;

    const std::pair<std::function<void()>, const char*> views[] = {{[&xy] { xy.toggleGlobalMatrixView(); }, "Matrix"},
                                                                   {[&xy] { xy.toggleIoView(); }, "MIDI I/O"},
                                                                   {[&xy] { xy.toggleMidiPoolView(); }, "Pools"}};
    window.expectReadable (xy, xy.getToolbarBounds(), "XY toolbar, Select lit");
    for (const auto& [toggle, name] : views)
    {
        toggle();
        window.expectReadable (xy, xy.getToolbarBounds(), juce::String ("XY toolbar, ") + name + " lit");
        toggle();
    }

    for (auto view : {StepEffects::intervalsView, StepEffects::stepsView, StepEffects::stacksView,
                      StepEffects::midiView, StepEffects::patternMatrixView})
    {
        page.switchView (view);
        // Either side of the bar that parts the Intervals tab from the others (a mark, not text).
        const auto where = "StepFX tabs, view " + juce::String ((int) view) + " lit";
        window.expectReadable (page, page.getViewTab (StepEffects::intervalsView).getBounds(), where);
        window.expectReadable (
            page,
            boundsOfAll ({&page.getViewTab (StepEffects::stepsView), &page.getViewTab (StepEffects::stacksView),
                          &page.getViewTab (StepEffects::midiView), &page.getViewTab (StepEffects::patternMatrixView)}),
            where);
    }

    // Mono: live and cued, live, cued; poly: the same with notes held, and a prime bank.
    struct BankState
    {
        int handling, live, cue, prime, mask;
    };
    auto& pattern = *page.getModel();
    const auto bankBar = boundsOfAll (
        {&page.getBankButton (0), &page.getBankButton (1), &page.getBankButton (2), &page.getBankButton (3)});
    for (const auto& state :
         {BankState{0, 0, 0, -1, 0}, BankState{0, 1, 2, -1, 0}, BankState{0, 3, 0, 2, 0},
          BankState{1, 0, 0, -1, 0b1111}, BankState{1, 1, 2, -1, 0b0111}, BankState{1, 2, 1, 3, 0b1001}})
    {
        pattern.midiInputHandling = state.handling;
        pattern.liveBank = state.live;
        pattern.cueBank = state.cue;
        pattern.primeBank = state.prime;
        page.setMidiActiveBankMask (state.mask);
        page.updateBankButtonAppearance();
        window.expectReadable (page, bankBar,
                               "bank bar, " + juce::String (state.handling == 1 ? "poly" : "mono") + " live " +
                                   juce::String (state.live) + " cue " + juce::String (state.cue) + " prime " +
                                   juce::String (state.prime) + " notes " + juce::String (state.mask));
    }

    // The sequence panel's direction, stack and clock banks: global, selected and the others.
    page.switchView (StepEffects::stepsView);
    auto& panel = editor.sequenceControls;
    const auto expectBanksReadable = [&window] (auto& buttons, const char* name)
    {
        juce::Rectangle<int> row;
        for (auto& button : buttons)
            if (button.isShowing())
                row = row.isEmpty() ? button.getBounds() : row.getUnion (button.getBounds());
        if (!row.isEmpty())
            window.expectReadable (*buttons[0].getParentComponent(), row, juce::String ("sequence panel, ") + name);
    };
    expectBanksReadable (panel.directionBankButtons, "direction banks");
    expectBanksReadable (panel.stackBankButtons, "stack banks");
    expectBanksReadable (panel.clockBankButtons, "clock banks");

    // A madrigal's tab, lit while its view shows (its members take the focus, so it comes last).
    xy.addMadrigal();
    xy.showMadrigalView (0);
    window.expectReadable (xy, xy.getToolbarBounds(), "XY toolbar, Madrigal 1 lit");
}
