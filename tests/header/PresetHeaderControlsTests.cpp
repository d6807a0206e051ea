/*
 * Checks how the preset header's knobs and buttons behave and how they look. Behaviour is driven
 * by synthetic pointer events, posted clicks or direct setters, and is read back from labels,
 * callbacks and the playback engine. Looks are checked by painting into transparent images, where
 * alpha tells drawn pixels from untouched ones, and then counting or sampling pixels. A control
 * needs its size before it is painted or pointed at. Knob changes are sent synchronously so their
 * callbacks can be checked on the next line, while posted clicks need the message loop pumped
 * first.
 */
#include "header/PresetHeader.h"
#include "playback/PlaybackEngine.h"
#include "support/TemporaryHome.h"
#include "support/gui/ContrastRatio.h"
#include "support/gui/GuiTestPrinters.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
// Text edges are antialiased, so the strongest pixel is the one that comes closest to the alpha of
// the text colour itself. An image nobody painted on gives 0.
int maxAlpha (const juce::Image& image)
{
    int most = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            most = std::max (most, (int) image.getPixelAt (x, y).getAlpha());
    return most;
}

int inkedPixels (const juce::Image& image)
{
    return countPixelsMatching (image, [] (juce::Colour c) { return c.getAlpha() > 0; });
}

juce::Image paintDial (int width, int height, double value)
{
    juce::Slider slider;
    slider.setRange (40.0, 200.0, 1.0);
    slider.setValue (value, juce::dontSendNotification);
    PresetTempoLookAndFeel lookAndFeel;
    // An image needs at least one pixel each way, but the drawing call below still gets the
    // unclamped size, so a 0 x 0 knob can be tested.
    juce::Image image (juce::Image::ARGB, juce::jmax (width, 1), juce::jmax (height, 1), true);
    juce::Graphics g (image);
    constexpr float pi = juce::MathConstants<float>::pi;
    lookAndFeel.drawRotarySlider (g, 0, 0, width, height, (float) slider.valueToProportionOfLength (value), 1.25f * pi,
                                  2.75f * pi, slider);
    return image;
}

// Passes hover and press as arguments, so no pointer is needed; the toggle and enabled states come
// from the button itself. It is a template because juce::Button keeps paintButton protected, so
// the call has to go through a concrete type that makes it accessible. Size the button first, as
// the image takes its dimensions.
template <typename ButtonType>
juce::Image paintButton (ButtonType& button, bool over = false, bool down = false)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    button.paintButton (g, over, down);
    return image;
}
} // namespace

// The knob sets the focused engine's tempo itself, then tells the window; the label keeps the value when the pointer
// leaves. A newly focused engine takes the knob's tempo at once.
TEST (PresetHeaderKnobs, TempoGoesToTheEngineThenToTheWindow)
{
    TemporaryHome home;
    PresetHeader header (true);
    // Declared after the header and so destroyed before it, as is the second engine below. The
    // header has been given a null engine by then.
    PlaybackEngine engine;
    header.setPlaybackEngine (&engine);
    EXPECT_EQ (engine.getClockSettings().tempo, 120);

    // What the window finds when told: the knob's value and the focused engine's tempo.
    std::vector<std::pair<int, int>> told;
    // Reads the engine while the callback runs, not afterwards. If the window were told before the
    // engine was set, the pair would hold the new knob value beside the old tempo. The -1 stands
    // for no focused engine.
    header.onTempoChanged = [&]
    {
        auto* focused = header.getPlaybackEngine();
        told.push_back (
            {(int) header.tempoKnob.getValue(), focused != nullptr ? focused->getClockSettings().tempo : -1});
    };

    header.tempoKnob.setSize (32, 32);
    // One pointer acts on the knob, for entering and leaving, and the other on the slider inside
    // it, which takes the drag.
    SyntheticMouse mouse (header.tempoKnob);
    SyntheticMouse dial (header.tempoKnob.getSlider());
    mouse.enter ({16, 9});
    dial.dragFromTo ({16, 9}, {16, -20});
    ASSERT_FALSE (told.empty()) << "dragging up turns the knob";
    // The drag covers 29 pixels upwards. How far that turns the knob depends on its sensitivity,
    // so only the direction is checked, and that engine and knob agree.
    EXPECT_GT (told.back().first, 120);
    EXPECT_EQ (told.back().second, told.back().first);

    // The synchronous notification runs the callback before setValue returns, so the last entry in
    // the list already belongs to this change.
    header.tempoKnob.setValue (133.0, juce::sendNotificationSync);
    EXPECT_EQ (told.back(), std::make_pair (133, 133));
    EXPECT_EQ (header.tempoKnob.getLabelText(), "133");
    // The point y = 60 lies below the 32-pixel knob.
    mouse.exit ({16, 60});
    EXPECT_EQ (header.tempoKnob.getLabelText(), "133");

    PlaybackEngine other;
    header.setPlaybackEngine (&other);
    EXPECT_EQ (other.getClockSettings().tempo, 133) << "a newly focused engine takes the knob's tempo";
    header.setPlaybackEngine (nullptr);
    header.tempoKnob.setValue (90.0, juce::sendNotificationSync);
    EXPECT_EQ (told.back(), std::make_pair (90, -1)) << "no engine: only the window hears of it";
    // Both engines were let go at 133, so the change to 90 must reach neither of them.
    EXPECT_EQ (engine.getClockSettings().tempo, 133);
    EXPECT_EQ (other.getClockSettings().tempo, 133);
}

TEST (PresetHeaderKnobs, TransposeReadsInSemitones)
{
    TemporaryHome home;
    PresetHeader header (false);
    std::vector<int> reported;
    header.onTransposeChanged = [&] (int semitones) { reported.push_back (semitones); };
    EXPECT_EQ (header.transposeKnob.getLabelText(), "0 st");

    // Each value differs from the one before it, starting from 0, so every step is a real change
    // and the last reported number belongs to that step.
    const std::pair<double, const char*> cases[] = {{7.0, "+7 st"}, {0.0, "0 st"}, {-7.0, "-7 st"}, {3.0, "+3 st"}};
    for (auto& [value, text] : cases)
    {
        header.transposeKnob.setValue (value, juce::sendNotificationSync);
        EXPECT_EQ (header.transposeKnob.getLabelText(), text);
        EXPECT_EQ (reported.back(), (int) value);
    }
    // The knob stands at 3 here, so clamping 9 to 7 is still a change and is reported. Coming from
    // 7, the check could pass on an old entry.
    header.transposeKnob.setValue (9.0, juce::sendNotificationSync);
    EXPECT_EQ (reported.back(), 7) << "the range ends at +7";
}

// A knob that does not always show its value shows its name at rest and the value under the pointer.
TEST (PresetHeaderKnobs, LabelShowsTheNameAtRestUnlessAlwaysShowingTheValue)
{
    PresetTempoKnob knob;
    knob.setSize (40, 40);
    knob.setRange (0.0, 10.0, 1.0);
    // Set silently, because a notified change would by itself bring up the value, as the last
    // check in this test shows.
    knob.setValue (4.0, juce::dontSendNotification);
    // The final false is what makes the label fall back to the name at rest.
    knob.setLabelFn (
        "Swing", [] (int v) { return juce::String (v) + "%"; }, false);
    EXPECT_EQ (knob.getLabelText(), "Swing");
    SyntheticMouse mouse (knob);
    mouse.enter ({20, 10});
    EXPECT_EQ (knob.getLabelText(), "4%");
    mouse.exit ({20, 90});
    EXPECT_EQ (knob.getLabelText(), "Swing");
    // The pointer has already left, so it is the change alone that replaces the name with the
    // value.
    knob.setValue (6.0, juce::sendNotificationSync);
    EXPECT_EQ (knob.getLabelText(), "6%") << "every change shows the value";
}

// The dial is the largest square in the area less a pixel each side, centred; its cap is 9 % in from its rim.
TEST (PresetHeaderKnobs, DialGeometry)
{
    struct Case
    {
        float width, height;
        juce::Rectangle<float> dial;
    };
    // For 40 x 26 the side is 26 - 2 = 24, and centring gives x = (40 - 24) / 2 = 8 and y = 1.
    // Areas too small for the margin give an empty dial instead of a negative one: 1 x 30 less its
    // margin is 0 wide and 28 high from (1, 1), with its centre at (1, 15).
    const Case cases[] = {
        {40, 26, {8, 1, 24, 24}}, {26, 40, {1, 8, 24, 24}}, {32, 18, {8, 1, 16, 16}},
        {0, 0, {1, 1, 0, 0}},     {1, 30, {1, 15, 0, 0}},
    };
    for (auto& c : cases)
    {
        const auto geometry = presetKnobGeometry (0, 0, c.width, c.height);
        EXPECT_EQ (geometry.dial, c.dial) << c.width << "x" << c.height;
        // Two margins of 9 % leave 82 % of the width, so a dial of 24 has a cap of 19.68.
        EXPECT_NEAR (geometry.cap.getWidth(), 0.82f * c.dial.getWidth(), 1e-4f);
        EXPECT_EQ (geometry.cap.getCentre(), geometry.dial.getCentre());
    }
}

// At the minimum the value arc has no length and is not stroked; at the maximum it runs round the cap. Arc and
// pointer are dark on the light cap, so the position reads at any value. A knob the header dropped (size 0) draws
// nothing.
TEST (PresetHeaderKnobs, ValueArcAndPointerShowTheValue)
{
    // The same size as the images painted below, so points computed from this geometry can be
    // looked up in them. The dial spans x 8 to 32 and y 1 to 25, with its centre at (20, 13).
    const auto geometry = presetKnobGeometry (0, 0, 40, 26);
    constexpr float pi = juce::MathConstants<float>::pi;
    EXPECT_TRUE (presetKnobValueArc (geometry, 1.25f * pi, 2.75f * pi, 0.0f).isEmpty());
    EXPECT_FALSE (presetKnobValueArc (geometry, 1.25f * pi, 2.75f * pi, 0.5f).isEmpty());

    const auto atMinimum = paintDial (40, 26, 40.0);
    const auto atMaximum = paintDial (40, 26, 200.0);
    // Each comparison adds 0 or 1. The margin of 0.2 leaves out slight shading differences, so
    // what counts is cap or surround that the arc, or the moved pointer, has darkened.
    int darker = 0;
    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 40; ++x)
            darker += atMaximum.getPixelAt (x, y).getBrightness() < atMinimum.getPixelAt (x, y).getBrightness() - 0.2f;
    EXPECT_GT (darker, 30) << "the arc round the cap";
    EXPECT_EQ (atMinimum.getPixelAt (6, 13).getAlpha(), 0) << "left of the dial and its bevel";
    EXPECT_GT (atMinimum.getPixelAt (20, 13).getAlpha(), 200) << "the cap";
    EXPECT_EQ (atMinimum.getPixelAt (33, 13).getAlpha(), 0) << "right of the dial";

    // The mark against the cap's darkest shade, as the eye sees it over the dark dial.
    const auto capShadow = juce::Colours::black.withAlpha (0.42f).overlaidWith (
        juce::Colour (0xffd3d3d3).withAlpha (0.92f).darker (0.34f));
    EXPECT_GE (contrastRatio (kPresetKnobInk, capShadow), 3.0);

    // Where the pointer ends: lower left at the minimum, straight up in the middle, lower right at the maximum.
    struct Case
    {
        double value;
        float angle;
    };
    // Samples half-way between the cap's centre and its rim: 0.25 x 19.68 = 4.92 pixels out. For
    // 120 the pointer side is pixel (20, 8) and the opposite side (20, 18).
    const auto brightnessAt = [&geometry] (const juce::Image& image, float angle)
    {
        const auto p = geometry.cap.getCentre().getPointOnCircumference (0.25f * geometry.cap.getWidth(), angle);
        return image.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y)).getBrightness();
    };
    for (const auto& c : {Case{40.0, 1.25f * pi}, Case{120.0, 2.0f * pi}, Case{200.0, 2.75f * pi}})
    {
        const auto image = paintDial (40, 26, c.value);
        // Both points are in the same image and equally far from the centre, so the test does not
        // depend on the cap's absolute shade.
        EXPECT_LT (brightnessAt (image, c.angle), brightnessAt (image, c.angle + pi) - 0.25f)
            << c.value << ": the pointer, darker than the cap opposite it";
    }

    EXPECT_TRUE (isUniform (paintDial (0, 0, 120.0)));
    // The image is a single pixel here, so its zero alpha is what shows that nothing was painted.
    EXPECT_EQ (maxAlpha (paintDial (0, 0, 120.0)), 0);
}

// The browser is bare text on the plaque: nearly black while enabled, faint while disabled, no background.
TEST (PresetHeaderLookAndFeel, BrowserTextFadesWhenDisabled)
{
    TemporaryHome home;
    PresetHeader header (false);
    auto& button = header.presetBrowser.getButton();
    header.presetBrowser.setSize (200, 26);
    button.setButtonText ("Glass Pad");

    const auto enabled = renderComponent (button);
    // With no background, the strongest alpha is that of the text: 0.88 x 255 is about 224, and
    // the disabled 0.38 x 255 about 97.
    EXPECT_NEAR (maxAlpha (enabled), 0.88 * 255, 3);
    EXPECT_EQ (pixelAt (enabled, 5, 13).getAlpha(), 0) << "12 pixels of margin, no background";
    button.setEnabled (false);
    EXPECT_NEAR (maxAlpha (renderComponent (button)), 0.38 * 255, 3);
    // Forces the hover state without a pointer while the button is still disabled.
    button.setState (juce::Button::buttonOver);
    EXPECT_NEAR (maxAlpha (renderComponent (button)), 0.38 * 255, 3) << "hover changes nothing";
}

TEST (PresetHeaderButtons, NamesTooltipsToggleAndFocus)
{
    KeyboardIconButton keyboard;
    PanicIconButton panic;
    ExternalQuoteIconButton quote;
    PresetNavButton previous (PresetNavButton::Direction::previous), next (PresetNavButton::Direction::next);

    // Holds a reference, so the buttons above must outlive the table, and all of them are checked
    // through the common juce::Button interface.
    struct Case
    {
        juce::Button& button;
        const char* name;
        const char* tooltip;
        bool toggles;
    };
    const Case cases[] = {
        {keyboard, "KeyboardInput", "Computer Keyboard Input", true},
        {panic, "MidiPanic", "Stop All Notes", false},
        {quote, "AppIconAction", "", false},
        {previous, "PresetPrev", "Previous Preset", false},
        {next, "PresetNext", "Next Preset", false},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.button.getName(), c.name);
        EXPECT_EQ (c.button.getTooltip(), c.tooltip);
        EXPECT_EQ (c.button.getClickingTogglesState(), c.toggles);
        EXPECT_FALSE (c.button.getWantsKeyboardFocus());
    }
    EXPECT_EQ (quote.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (previous.getDirection(), PresetNavButton::Direction::previous);
}

// Without their icons the keyboard and panic buttons still show what they are; the keyboard is dark when on and
// brown when off.
TEST (PresetHeaderButtons, DrawVectorGlyphsWithoutIcons)
{
    KeyboardIconButton keyboard;
    keyboard.setSize (52, 32);
    PanicIconButton panic;
    panic.setSize (40, 32);
    // Buttons built outside a header have no icon. Were one set, the pixel counts below would
    // measure the artwork instead of the drawn glyph, so the test stops here.
    ASSERT_FALSE (keyboard.getIcon().isValid() || panic.getIcon().isValid());

    // The alpha test is essential: an untouched transparent pixel also has a brightness of 0 and
    // would otherwise count as dark.
    auto isDark = [] (juce::Colour c) { return c.getAlpha() > 200 && c.getBrightness() < 0.1f; };
    const auto keyboardOff = paintButton (keyboard);
    EXPECT_GT (inkedPixels (keyboardOff), 150);
    EXPECT_EQ (countPixelsMatching (keyboardOff, isDark), 0);
    keyboard.setToggleState (true, juce::dontSendNotification);
    EXPECT_GT (countPixelsMatching (paintButton (keyboard), isDark), 100);

    const auto panicGlyph = paintButton (panic);
    EXPECT_GT (countPixelsMatching (panicGlyph, isDark), 80);
    EXPECT_LT (inkedPixels (paintButton (panic, false, true)), inkedPixels (panicGlyph)) << "pressed shrinks";

    ExternalQuoteIconButton quote;
    quote.setSize (40, 40);
    EXPECT_EQ (inkedPixels (paintButton (quote)), 0) << "the artwork shows through";
    // The button covers 40 x 40 = 1600 pixels, so hovering has to tint most of its area.
    EXPECT_GT (inkedPixels (paintButton (quote, true)), 1000);

    PresetNavButton previous (PresetNavButton::Direction::previous);
    previous.setSize (22, 13);
    const auto arrowEnabled = pixelAt (paintButton (previous), 11, 6);
    previous.setEnabled (false);
    const auto arrowDisabled = pixelAt (paintButton (previous), 11, 6);
    EXPECT_LT (arrowEnabled.getBrightness(), 0.2f);
    // Also proves that the enabled arrow was drawn at this point, since its alpha must exceed
    // another alpha and so cannot be 0.
    EXPECT_LT (arrowDisabled.getAlpha(), arrowEnabled.getAlpha());
}

// Every control leaves through its callback; the keyboard toggle reports its new state.
TEST (PresetHeaderButtons, ClicksRaiseTheirCallbacks)
{
    TemporaryHome home;
    PresetHeader header (true);
    juce::StringArray events;
    header.onPanic = [&] { events.add ("panic"); };
    header.onSavePreset = [&] { events.add ("save"); };
    header.onLoadPreset = [&] { events.add ("load"); };
    header.onKeyboardToggled = [&] (bool on) { events.add (on ? "keyboard on" : "keyboard off"); };

    // The keyboard button is listed twice so that one click switches it on and the next switches
    // it off again.
    for (auto* button :
         std::initializer_list<juce::Button*>{&header.panicButton, &header.saveButton, &header.loadButton,
                                              &header.keyboardButton, &header.keyboardButton})
        button->triggerClick();
    // triggerClick only posts a message, so no callback has run until the loop is pumped. The
    // messages are handled in the order they were posted.
    pumpMessages (40);
    EXPECT_EQ (events, (juce::StringArray{"panic", "save", "load", "keyboard on", "keyboard off"}));

    header.setKeyboardInputEnabled (true, juce::dontSendNotification);
    EXPECT_TRUE (header.keyboardButton.getToggleState());
    // Still five events: the silent setter moves the toggle without raising onKeyboardToggled.
    EXPECT_EQ (events.size(), 5);
    EXPECT_EQ (header.saveButton.getTooltip(), "Save Preset");
    EXPECT_EQ (header.loadButton.getTooltip(), "Load Preset");
    EXPECT_TRUE (header.panicButton.getIcon().isValid() && header.keyboardButton.getIcon().isValid() &&
                 header.saveButton.getIcon().isValid() && header.loadButton.getIcon().isValid());
}

// The standalone's own controls never show in the plug-in, at any width.
TEST (PresetHeaderButtons, PluginNeverShowsTempoOrTheKeyboardToggle)
{
    TemporaryHome home;
    PresetHeader plugin (false), standalone (true);
    for (int width : {917, 600, 300})
    {
        plugin.setSize (width, 52);
        EXPECT_FALSE (plugin.tempoKnob.isVisible() || plugin.keyboardButton.isVisible());
        // At this height the plug-in's transpose knob needs a width of 432, so it shows at 917 and
        // 600 but not at 300.
        EXPECT_EQ (plugin.transposeKnob.isVisible(), width >= 432);
    }
    standalone.setSize (917, 52);
    EXPECT_TRUE (standalone.tempoKnob.isVisible() && standalone.keyboardButton.isVisible());
    // The knob ends 4 pixels before the right edge, 917 - 4 - 32 = 881, and is centred vertically,
    // (52 - 32) / 2 = 10.
    EXPECT_EQ (standalone.tempoKnob.getBounds(), juce::Rectangle<int> (881, 10, 32, 32));
    EXPECT_FALSE (standalone.quoteButton.isVisible());
}
