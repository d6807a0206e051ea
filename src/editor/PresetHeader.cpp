/*
 * Draws the top bar as a placeholder showing the current preset's name, with a keyboard toggle in
 * the standalone application. Toggle clicks and knob moves go out through callbacks that may be
 * unset, while the tempo is pushed to the engine when one is attached. Painting relies on the
 * button width that the layout step has set.
 */
#include "editor/PresetHeader.h"

#include "editor/PlaceholderPainting.h"
#include "playback/PlaybackEngine.h"

PresetTempoKnob::PresetTempoKnob()
{
    slider.onValueChange = [this]
    {
        if (onValueChange)
            onValueChange ((int) slider.getValue());
    };
}

KeyboardIconButton::KeyboardIconButton() : juce::Button ("KeyboardInput")
{
    setTooltip ("Computer Keyboard Input");
    // The state flips before onClick runs, so the header's handler reads the new state, not the
    // old one.
    setClickingTogglesState (true);
    setWantsKeyboardFocus (false);
}

void KeyboardIconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // A small keyboard: a body with a row of keys, lit while the input is on.
    auto area = getLocalBounds().toFloat().reduced (3.0f);
    const auto ink = getToggleState() ? juce::Colour (0xfff0e6cf) : juce::Colour (0xff2a2420);
    g.setColour (getToggleState() ? juce::Colour (0xff45677d) : juce::Colours::transparentBlack);
    g.fillRoundedRectangle (area, 3.0f);
    if (highlighted || down)
    {
        g.setColour (juce::Colours::black.withAlpha (down ? 0.16f : 0.1f));
        g.fillRoundedRectangle (area, 3.0f);
    }
    auto body = area.reduced (area.getWidth() * 0.12f, area.getHeight() * 0.28f);
    g.setColour (ink);
    g.drawRoundedRectangle (body, 2.0f, 1.2f);
    // Five equal keys need only the four inner lines, as the body's outline closes both ends.
    const float keyWidth = body.getWidth() / 5.0f;
    for (int key = 1; key < 5; ++key)
        g.drawVerticalLine ((int) (body.getX() + keyWidth * (float) key), body.getY(), body.getBottom());
}

bool PresetHeader::shouldShowStandaloneControls()
{
    return juce::JUCEApplicationBase::isStandaloneApp();
}

PresetHeader::PresetHeader (bool standalone) : standaloneControls (standalone)
{
    // The range must come first: a slider clamps its value to the current range, and the default 0
    // to 10 would cut 120 down to 10.
    tempoKnob.setRange (40.0, 200.0, 1.0);
    tempoKnob.setValue (120.0, juce::dontSendNotification);
    transposeKnob.setRange (-7.0, 7.0, 1.0);
    transposeKnob.setValue (0.0, juce::dontSendNotification);

    keyboardButton.onClick = [this]
    {
        if (onKeyboardToggled)
            onKeyboardToggled (keyboardButton.getToggleState());
    };
    if (standaloneControls)
        addAndMakeVisible (keyboardButton);
}

void PresetHeader::setKeyboardInputEnabled (bool on, juce::NotificationType notification)
{
    // With a sending notification a changed state also fires onClick, and so onKeyboardToggled;
    // pass dontSendNotification to update only the button.
    keyboardButton.setToggleState (on, notification);
}

void PresetHeader::setPlaybackEngine (PlaybackEngine* engine)
{
    // Held as a plain pointer and not owned, so set null or another engine before this one is
    // destroyed.
    playbackEngine = engine;
    if (playbackEngine != nullptr)
        playbackEngine->setTempo ((int) tempoKnob.getValue());
}

void PresetHeader::refreshPresetList()
{
    updateNavButtons();
}

void PresetHeader::updateNavButtons() {}

void PresetHeader::selectPresetByFile (const juce::File& file)
{
    // An empty file leaves the shown name as it was. Only the last extension goes: "Bass.v2.xml"
    // shows as "Bass.v2".
    if (file != juce::File())
        selectPresetByName (file.getFileNameWithoutExtension());
}

void PresetHeader::selectPresetByName (const juce::String& name)
{
    // A blank name trims to empty, which paint shows as "(no presets)".
    shownPresetName = name.trim();
    updateNavButtons();
    repaint();
}

void PresetHeader::setAppIconExternalQuoteUnlocked (bool) {}

void PresetHeader::requestInitializePreset() {}

void PresetHeader::showRandomExternalQuote() {}

void PresetHeader::resized()
{
    // A height of 40 gives a 32 pixel button centred in a 44 pixel strip, 6 pixels from the right
    // edge; a height of 30 gives 22.
    const int side = juce::jmin (getHeight() - 8, 32);
    keyboardButton.setBounds (getLocalBounds().removeFromRight (side + 12).withSizeKeepingCentre (side, side));
}

void PresetHeader::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    // Takes 4 pixels more than the button's strip, to keep the text clear of it.
    if (standaloneControls)
        area.removeFromRight (keyboardButton.getWidth() + 16);
    paintPlaceholder (g, area, "PresetHeader",
                      {"preset " + (shownPresetName.isEmpty() ? juce::String ("(no presets)") : shownPresetName) +
                       (standaloneControls ? "   standalone" : "   plug-in")});
}
