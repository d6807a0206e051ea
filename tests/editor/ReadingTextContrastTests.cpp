#include "controls/WholeText.h"
#include "editor/WindowLayout.h"
#include "support/ArrangedPreset.h"
#include "support/TemporaryHome.h"
#include "support/gui/DrawnText.h"
#include "support/gui/EditorRig.h"
#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"
#include "support/gui/VisibleArea.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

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
    inAMessage ([&] { xy.selectBlock (0); });
    window.expectReadable (xy, xy.getGridBounds(), "XY Loader, the saved Low focused");
}

TEST (ReadingTextContrast, AMadrigalsMembersReadSwitchedOnAndOff)
{
    Window window;
    auto& xy = window.editor->xyLoader;
    inAMessage ([&] { xy.addMadrigal(); });
    inAMessage ([&] { xy.setBlockActive (xy.getBlockIndexForId (xy.madrigals[0].memberBlockIds[0]), true); });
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
    // A selected bank beside the global one: gold, its ascender reaching the face's lighter top.
    panel.directionBankButtons[1].triggerClick();
    expectBanksReadable (panel.directionBankButtons, "direction banks, \"b\" selected");

    // A madrigal's tab, lit while its view shows (its members take the focus, so it comes last).
    inAMessage ([&] { xy.addMadrigal(); });
    xy.showMadrigalView (0);
    window.expectReadable (xy, xy.getToolbarBounds(), "XY toolbar, Madrigal 1 lit");
}

// Velocity Through is a toggle a musician clicks in either state: off, a darker face and a dimmer name than on, but
// read 4.5 times over like any name, not faded like a control that cannot be used.
TEST (ReadingTextContrast, VelocityThroughReadsOffAndOn)
{
    Window window;
    auto& page = window.editor->stepEffects;
    auto& vel = page.getVelocityThroughButton();
    ASSERT_TRUE (vel.isEnabled());
    std::map<bool, std::pair<double, juce::uint8>> faceAndName; // luminance of the face, alpha of the name
    for (bool on : {true, false})
    {
        if (vel.getToggleState() != on)
            vel.triggerClick();
        pumpMessages (5);
        ASSERT_EQ (vel.getToggleState(), on);
        window.expectReadable (page, vel.getBounds(), on ? "Velocity Through on" : "Velocity Through off");
        const auto drawn = textDrawnBy (*window.editor);
        const auto area = window.editor->getLocalArea (&page, vel.getBounds());
        const auto glyphs = withoutShadows (glyphsWithin (drawn, area));
        ASSERT_FALSE (glyphs.empty());
        faceAndName[on] = {relativeLuminance (medianColour (drawn.background, area.reduced (3))),
                           glyphs.front().colour.getAlpha()};
    }
    EXPECT_GE ((faceAndName[true].first + 0.05) / (faceAndName[false].first + 0.05), 1.5) << "faces";
    EXPECT_LT (faceAndName[false].second, faceAndName[true].second) << "names";
}

namespace
{
// What stands out of a button beyond its text for a reader who does not tell hues apart: the pixels of the window,
// painted without its text and in greyscale, that stand 3 times apart from the button's middling grey.
int markPixels (const juce::Image& greyWithoutText, juce::Rectangle<int> button)
{
    const auto area = button.reduced (1);
    const auto face = medianColour (greyWithoutText, area);
    int marks = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (contrastRatio (greyWithoutText.getPixelAt (x, y), face) >= 3.0)
                ++marks;
    return marks;
}

// Each lit button carries a mark of 20 pixels and more that no unlit one has.
void expectLitOnesMarked (VelmoAudioProcessorEditor& editor, const std::vector<std::pair<juce::Button*, bool>>& buttons,
                          const juce::String& where)
{
    pumpMessages (5);
    const auto grey = inGreyscale (textDrawnBy (editor).background);
    for (const auto& [button, lit] : buttons)
    {
        const int marks = markPixels (grey, editor.getLocalArea (button->getParentComponent(), button->getBounds()));
        if (lit)
            EXPECT_GE (marks, 20) << where << ": \"" << button->getButtonText() << "\" is lit but unmarked";
        else
            EXPECT_LE (marks, 2) << where << ": \"" << button->getButtonText() << "\" is not lit but marked";
    }
}
} // namespace

// The chosen view, the playing and the edited bank and the sequence panel's global and selected banks can be told
// without their hues: in greyscale each lit one wears a mark (its light ring) that the unlit ones lack.
TEST (ReadingTextContrast, LitViewsAndBanksStandOutInGreyscale)
{
    Window window;
    auto& editor = *window.editor;
    auto& page = editor.stepEffects;
    const StepEffects::View views[] = {StepEffects::intervalsView, StepEffects::stepsView, StepEffects::stacksView,
                                       StepEffects::midiView, StepEffects::patternMatrixView};
    for (auto view : views)
    {
        page.switchView (view);
        std::vector<std::pair<juce::Button*, bool>> tabs;
        for (auto other : views)
            tabs.emplace_back (&page.getViewTab (other), other == view);
        expectLitOnesMarked (editor, tabs, "view " + juce::String ((int) view));
    }

    struct BankState
    {
        int handling, live, cue, mask;
    };
    auto& pattern = *page.getModel();
    for (const auto& state : {BankState{0, 0, 0, 0}, BankState{0, 1, 2, 0}, BankState{1, 3, 0, 0b1001}})
    {
        pattern.midiInputHandling = state.handling;
        pattern.liveBank = state.live;
        pattern.cueBank = state.cue;
        page.setMidiActiveBankMask (state.mask);
        page.updateBankButtonAppearance();
        std::vector<std::pair<juce::Button*, bool>> banks;
        for (int b = 0; b < 4; ++b)
            banks.emplace_back (&page.getBankButton (b), b == state.live || b == state.cue);
        expectLitOnesMarked (editor, banks,
                             "bank bar, live " + juce::String (state.live) + " cue " + juce::String (state.cue));
    }

    // The direction banks: "a" global, then "c" selected beside it.
    page.switchView (StepEffects::stepsView);
    auto& directionBanks = editor.sequenceControls.directionBankButtons;
    for (int selected : {0, 2})
    {
        directionBanks[(size_t) selected].triggerClick();
        std::vector<std::pair<juce::Button*, bool>> banks;
        for (int b = 0; b < 4; ++b)
            banks.emplace_back (&directionBanks[(size_t) b], b == 0 || b == selected);
        expectLitOnesMarked (editor, banks, "direction banks, selected " + juce::String (selected));
    }
}

namespace
{
// The share of the pixels behind a glyph's box that stand less than 4.5 times from its ink: a letter drawn across a
// line of another colour, which its box's middling colour does not show.
double faintShare (const DrawnText& drawn, const DrawnGlyph& glyph)
{
    const auto box = glyph.box.getSmallestIntegerContainer().getIntersection (drawn.background.getBounds());
    int faint = 0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            if (contrastRatio (glyph.colour, drawn.background.getPixelAt (x, y)) < kReadingContrast)
                ++faint;
    return box.isEmpty() ? 0.0 : (double) faint / (double) (box.getWidth() * box.getHeight());
}
} // namespace

// The sequence panel's small texts on coloured grounds: the Offset Keyboard's letters in Fixed mode whatever key is
// the root (a black root's letters inside its frame, not across it), the MIDI Transpose / Fixed button in either
// state, and the Stack section's captions and values.
TEST (ReadingTextContrast, TheSequencePanelsKeysButtonsAndCaptionsRead)
{
    Window window;
    auto& editor = *window.editor;
    editor.stepEffects.switchView (StepEffects::stepsView);
    auto& panel = editor.sequenceControls;
    for (bool transpose : {true, false})
    {
        if (panel.midiTransposeButton.getToggleState() != transpose)
            panel.midiTransposeButton.triggerClick();
        pumpMessages (5);
        ASSERT_EQ (panel.midiTransposeButton.getToggleState(), transpose);
        window.expectReadable (panel, panel.midiTransposeButton.getBounds(), panel.midiTransposeButton.getButtonText());
    }
    for (int root = 0; root < 12; ++root)
    {
        inAMessage ([&] { panel.fundamentalBox.setSelectedId (root + 1, juce::sendNotificationSync); });
        const auto where = "Offset Keyboard, Fixed on " + juce::String (root);
        window.expectReadable (panel, panel.getKeyboardArea(), where);
        const auto drawn = textDrawnBy (editor);
        for (const auto& glyph : glyphsWithin (drawn, editor.getLocalArea (&panel, panel.getKeyboardArea())))
            EXPECT_LT (faintShare (drawn, glyph), 0.1) << where << ": a letter at " << glyph.box.toString();
    }
    editor.stepEffects.switchView (StepEffects::stacksView);
    window.expectReadable (panel, panel.getLocalBounds(), "Stack section");
}

// The right column's panes with all four shown: the dynamic display's order labels read on their keys (dark on the
// bright cornflower and red, white on the darkened black keys) and show whole even where the pane is lower than a key
// row, at the default size and at the tallest top band; the comments' hint reads on the empty pane.
TEST (ReadingTextContrast, ThePanesLabelsAndHintRead)
{
    Window window;
    auto& editor = *window.editor;
    editor.toggleRightDisplayPane (VelmoAudioProcessorEditor::comments);
    editor.toggleRightDisplayPane (VelmoAudioProcessorEditor::settings);
    editor.userComments.setCommentText ({});
    auto& viewport = editor.dynamicDisplayViewport;
    auto& display = editor.kbDisplayDynamic;
    for (int topBand : {WindowLayout::kDefaultTopBandHeight, 10000})
    {
        editor.topBandHeight = topBand;
        editor.resized();
        pumpMessages (5);
        const auto where =
            "top band " + juce::String (editor.topBandHeight) + ", pane " + juce::String (viewport.getHeight()) + " px";
        window.expectReadable (viewport, viewport.getLocalBounds(), "dynamic display, " + where);

        // The first row's labels lie within what the pane shows.
        const float rowHeight = (float) display.getLayout().rowHeight;
        const auto shown =
            juce::Rectangle<float> (0.0f, 0.0f, (float) display.getWidth(), (float) viewport.getHeight());
        int labels = 0;
        for (const auto& glyph : textDrawnBy (display).glyphs)
            if (glyph.box.getCentreY() < rowHeight)
            {
                ++labels;
                EXPECT_TRUE (shown.contains (glyph.box)) << where << ": a label at " << glyph.box.toString();
                EXPECT_GE (glyph.height, 8.0f) << where;
            }
        EXPECT_GT (labels, 0) << where;
    }
    window.expectReadable (editor.userComments, editor.userComments.getLocalBounds(), "comments' hint");
}

namespace
{
void collectShownKnobs (juce::Component& parent, std::vector<CircleKnob*>& knobs)
{
    for (auto* child : parent.getChildren())
    {
        if (!child->isShowing())
            continue;
        if (auto* knob = dynamic_cast<CircleKnob*> (child))
            knobs.push_back (knob);
        collectShownKnobs (*child, knobs);
    }
}
} // namespace

// Every knob the window shows, in every view of the StepFX page (the swing knob among them) and on the Playback tab,
// writes its value, unit included, 4.5 times brighter or darker than what lies behind each glyph. A knob paints its
// face as an image, so its glyphs are placed from its layout and inked from its pixels; the ground is the window
// painted without the knobs' values. Knobs switched off are dimmed on purpose and left out.
TEST (ReadingTextContrast, EveryKnobValueReadsOnItsKnob)
{
    Window window;
    auto& editor = *window.editor;
    std::vector<std::pair<juce::String, std::function<void()>>> scenes;
    for (auto view : {StepEffects::intervalsView, StepEffects::stepsView, StepEffects::clockView,
                      StepEffects::stacksView, StepEffects::midiView, StepEffects::patternMatrixView})
        scenes.emplace_back (
            "StepFX view " + juce::String ((int) view),
            [&editor, view]
            {
                editor.stepEffects.switchView (view);
                inAMessage ([&] { editor.sequenceControls.rhythmBox.setSelectedId (3, juce::sendNotificationSync); });
            });
    scenes.emplace_back ("Playback tab",
                         [&editor]
                         {
                             editor.toggleRightDisplayPane (VelmoAudioProcessorEditor::settings);
                             editor.patternSettings.setCurrentTab (PatternSettings::Tab::Playback);
                         });

    bool swingShown = false;
    for (const auto& [scene, show] : scenes)
    {
        show();
        pumpMessages (5);
        std::vector<CircleKnob*> knobs;
        collectShownKnobs (editor, knobs);
        const auto withValues = renderComponent (editor);
        if (const auto panel = visibleArea (editor.sequenceControls, editor); !panel.isEmpty())
            saveScreenshot (enlarged (withValues.getClippedImage (panel), 3),
                            "knob-values/" + scene.replaceCharacters (" ", "-") + "-sequence-panel-x3.png");
        std::vector<std::function<juce::String (int)>> labels;
        for (auto* knob : knobs)
            labels.push_back (std::exchange (knob->valueLabel, [] (int) { return juce::String(); }));
        DrawnText drawn;
        drawn.background = renderComponent (editor);
        for (size_t k = 0; k < knobs.size(); ++k)
            knobs[k]->valueLabel = labels[k];

        std::set<juce::String> reported;
        for (auto* knob : knobs)
        {
            if (!knob->isEnabled() || !knob->isInteractive())
                continue;
            swingShown = swingShown || knob == &editor.sequenceControls.resolutionSwingKnob;
            const auto glyphs = knob->textGlyphs();
            for (const auto& glyph : glyphsPaintedAsImage (editor, *knob, glyphs, withValues, drawn.background,
                                                           visibleArea (*knob, editor)))
            {
                const double contrast = drawn.contrastOf (glyph);
                const auto what = knob->getTooltip().upToFirstOccurrenceOf ("\n", false, false);
                if (contrast < kReadingContrast && reported.insert (what).second)
                    ADD_FAILURE() << scene << ": " << juce::String (contrast, 2) << ":1 for \""
                                  << WholeText::spelledText (glyphs) << "\" on " << what << " (" << knob->getWidth()
                                  << " px, face " << knob->ringStyle << ")";
            }
        }
    }
    EXPECT_TRUE (swingShown);
}
