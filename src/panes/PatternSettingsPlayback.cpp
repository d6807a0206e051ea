// The settings pane's Playback tab: the standalone application's sound source, its sample, voices and envelope, all
// held by the processor's standalone sampler, which also keeps them in its own settings file.

#include "panes/PatternSettings.h"

#include "controls/FileActionAlerts.h"
#include "panes/EnvelopeKnobMapping.h"
#include "panes/PatternSettingsLayout.h"
#include "persistence/VelmoPaths.h"
#include "processor/StandaloneSampler.h"

#include <cmath>

namespace
{
const juce::Colour kPlainButton{0xff3a4046};
const juce::Colour kLitButton{0xff45677d};
const juce::Colour kClearButton{0xff44383a};
const juce::Colour kClearButtonOn{0xff5a4548};
// Counts the ellipsis too, so a cut name is exactly this long.
constexpr int kLongestSampleName = 18;

using namespace EnvelopeKnobMapping;
} // namespace

// Sets up the tab's widgets and their callbacks, without reading the sampler's values;
// refreshPlaybackControls() fills those in. The callbacks test sampler when they run, because it
// may be null.
void PatternSettings::buildPlaybackWidgets()
{
    styleTextButton (soundSourceButton, kPlainButton, kLitButton);
    soundSourceButton.setTooltip ("Sound Source");
    soundSourceButton.onClick = [this] { switchSoundSource(); };
    styleTextButton (loadSampleButton, kPlainButton, kLitButton);
    loadSampleButton.setTooltip ("Load Sample");
    loadSampleButton.onClick = [this] { launchLoadChooser(); };
    styleTextButton (clearSampleButton, kClearButton, kClearButtonOn);
    clearSampleButton.setButtonText (juce::String::charToString (0x00d7));
    clearSampleButton.setTooltip ("Clear Sample");
    clearSampleButton.onClick = [this] { clearSample(); };

    fundamentalBox.setTooltip ("Sampler Fundamental");
    fundamentalBox.onValueChange = [this] (int note)
    {
        if (sampler == nullptr)
            return;

        // The clamped note is stored first, and the event then carries that stored value, so the
        // setting and the event agree.
        sampler->fundamental = juce::jlimit (0, 127, note);
        StandaloneSampler::Event retune;
        retune.type = StandaloneSampler::newFundamentalEvent;
        retune.note = -1;
        retune.velocity = 100;
        retune.fundamental = sampler->fundamental.load();
        sampler->pushEvent (retune);
        saveSamplerSettings();
        repaint();
    };

    polyphonyBox.setTooltip ("Maximum voices for the selected standalone sound source");
    polyphonyBox.onValueChange = [this] (int count)
    {
        if (sampler == nullptr || !isStandalone)
            return;

        // Each source has its own voice count, so a change made for one leaves the other alone. A
        // count of 0 is stored as 1, and one above the source's maximum as that maximum.
        const bool sample = isSampleMode();
        const int voices = count <= 0 ? 1
                                      : juce::jmin (count, sample ? StandaloneSampler::kMaxVoices
                                                                  : StandaloneSampler::kMaxSynthPolyphony);
        (sample ? sampler->samplePolyphony : sampler->synthPolyphony) = voices;
        saveSamplerSettings();
    };

    const std::pair<CircleKnob*, const char*> knobs[] = {
        {&attackKnob, "Attack"}, {&decayKnob, "Decay"}, {&sustainKnob, "Sustain"}, {&releaseKnob, "Release"}};
    for (auto [knob, tooltip] : knobs)
    {
        knob->setTooltip (tooltip);
        knob->ringStyle = 0;
        knob->percentEnabled = false;
        knob->slider.setRange (0.0, 100.0, 1.0);
        // Set silently, so that building the pane can't send a zero envelope to the sampler.
        knob->slider.setValue (0.0, juce::dontSendNotification);
        // The callback ignores the position it is given, because applyEnvelopeFromKnobs() reads
        // all four sliders again.
        knob->onValueChange = [this] (int) { applyEnvelopeFromKnobs(); };
    }
    // The labels must use the same full scales as refreshEnvelopeKnobs() and
    // applyEnvelopeFromKnobs(), or a knob would show another time than the one it stores. Release
    // has a scale of its own.
    attackKnob.valueLabel = [] (int position) { return envelopeTimeLabel (position, kAttackDecayFullScaleMs); };
    decayKnob.valueLabel = [] (int position) { return envelopeTimeLabel (position, kAttackDecayFullScaleMs); };
    sustainKnob.valueLabel = [] (int position) { return sustainLabel (position); };
    releaseKnob.valueLabel = [] (int position) { return envelopeTimeLabel (position, kReleaseFullScaleMs); };

    for (auto* child : playbackWidgets())
    {
        // Added hidden; updatePlaybackWidgetStates() shows those that suit the current tab and
        // source.
        page.addChildComponent (*child);
        // A release ends a gesture: its last change is saved at once.
        child->addMouseListener (this, false);
    }
}

// The list serves for adding the widgets to the page. A new widget also needs its visibility in
// updatePlaybackWidgetStates() and its bounds in layOutPlaybackTab(), which name the widgets one
// by one.
std::vector<juce::Component*> PatternSettings::playbackWidgets()
{
    return {&soundSourceButton, &loadSampleButton, &clearSampleButton, &fundamentalBox, &polyphonyBox,
            &attackKnob,        &decayKnob,        &sustainKnob,       &releaseKnob};
}

// Without a sampler this is false, so the tab falls back to the sine wave's layout and labels.
bool PatternSettings::isSampleMode() const
{
    return sampler != nullptr && sampler->source.load() == StandaloneSampler::Source::sample;
}

// A name of 18 characters is returned whole; one of 19 keeps its first 17 and gets an ellipsis.
juce::String PatternSettings::sampleNameForDisplay (const juce::String& name)
{
    if (name.length() <= kLongestSampleName)
        return name;

    return name.substring (0, kLongestSampleName - 1) + juce::String::charToString (0x2026);
}

//======================================================================================================================
// From the sampler to the widgets

void PatternSettings::refreshPlaybackControls()
{
    // Values go into the widgets first, then visibility and layout follow. Without a sampler the
    // last two steps still run, so the tab is shown in its sine wave form.
    if (sampler != nullptr)
    {
        fundamentalBox.setNote (juce::jlimit (0, 127, sampler->fundamental.load()));
        refreshEnvelopeKnobs();
        refreshPolyphonyControl();
    }
    updatePlaybackWidgetStates();
    resized();
    repaint();
}

// Shows the envelope of the current source. The sliders are set silently: a notification would run
// applyEnvelopeFromKnobs() and write the stored times back, rounded to whole knob positions.
void PatternSettings::refreshEnvelopeKnobs()
{
    if (sampler == nullptr)
        return;

    const auto envelope = isSampleMode() ? sampler->sampleEnvelope.load() : sampler->synthEnvelope.load();
    attackKnob.slider.setValue (positionFromSeconds (envelope.attack, kAttackDecayFullScaleMs),
                                juce::dontSendNotification);
    decayKnob.slider.setValue (positionFromSeconds (envelope.decay, kAttackDecayFullScaleMs),
                               juce::dontSendNotification);
    sustainKnob.slider.setValue (positionFromSustain (envelope.sustain), juce::dontSendNotification);
    releaseKnob.slider.setValue (positionFromSeconds (envelope.release, kReleaseFullScaleMs),
                                 juce::dontSendNotification);
    for (auto* knob : {&attackKnob, &decayKnob, &sustainKnob, &releaseKnob})
        knob->repaint();
}

void PatternSettings::refreshPolyphonyControl()
{
    if (sampler == nullptr)
        return;

    const bool sample = isSampleMode();
    // The range depends on the source, so it is set before the count that has to fit in it.
    polyphonyBox.setRange (1, sample ? StandaloneSampler::kMaxVoices : StandaloneSampler::kMaxSynthPolyphony);
    polyphonyBox.setCount ((sample ? sampler->samplePolyphony : sampler->synthPolyphony).load());
}

//======================================================================================================================
// From the widgets to the sampler

void PatternSettings::applyEnvelopeFromKnobs()
{
    // Turns the four knob positions into one envelope and stores it in a single assignment, for
    // the current source; the other source keeps its own. A sustain position of 75 becomes 0.75.
    // The limits cap attack and decay at 5 seconds and release at 10, whatever the mapping
    // returns.
    if (sampler == nullptr || !isStandalone)
        return;

    StandaloneSampler::Envelope envelope;
    envelope.attack =
        juce::jlimit (0.0f, 5.0f, secondsFromPosition ((int) attackKnob.slider.getValue(), kAttackDecayFullScaleMs));
    envelope.decay =
        juce::jlimit (0.0f, 5.0f, secondsFromPosition ((int) decayKnob.slider.getValue(), kAttackDecayFullScaleMs));
    envelope.sustain = juce::jlimit (0.0f, 1.0f, (float) sustainKnob.slider.getValue() / 100.0f);
    envelope.release =
        juce::jlimit (0.0f, 10.0f, secondsFromPosition ((int) releaseKnob.slider.getValue(), kReleaseFullScaleMs));
    (isSampleMode() ? sampler->sampleEnvelope : sampler->synthEnvelope) = envelope;
    saveSamplerSettings();
}

// Calls the sampler's save directly, without asking whether a gesture is running. Changes made by
// the widgets go through saveSamplerSettings() instead.
void PatternSettings::persistSampler()
{
    if (sampler != nullptr && isStandalone)
        sampler->saveState();
}

// True while a knob is held or the mouse button is down on one of the two number boxes.
// saveSamplerSettings() hands the answer to samplerSave.
bool PatternSettings::isPlaybackGestureRunning() const
{
    return attackKnob.isHeld() || decayKnob.isHeld() || sustainKnob.isHeld() || releaseKnob.isHeld() ||
           fundamentalBox.isMouseButtonDown() || polyphonyBox.isMouseButtonDown();
}

// Called after each change, and so many times during one knob drag. The request says whether the
// gesture is still running, and mouseUp() flushes it at the end.
void PatternSettings::saveSamplerSettings()
{
    if (sampler != nullptr && isStandalone)
        samplerSave.request (isPlaybackGestureRunning());
}

// Receives releases on the playback widgets as well as on the pane itself, because
// buildPlaybackWidgets() registers the pane as their listener. It doesn't ask which widget was
// released.
void PatternSettings::mouseUp (const juce::MouseEvent&)
{
    samplerSave.flush();
}

void PatternSettings::switchSoundSource()
{
    if (sampler == nullptr)
        return;

    // The source must change first: the knobs, the voice count, the visibility and the layout
    // below all read it through isSampleMode(). Each source has its own envelope and voice count,
    // so both controls are reloaded.
    sampler->source = isSampleMode() ? StandaloneSampler::Source::sine : StandaloneSampler::Source::sample;
    sampler->sweepGraveyard();
    refreshEnvelopeKnobs();
    refreshPolyphonyControl();
    saveSamplerSettings();
    updatePlaybackWidgetStates();
    resized();
    repaint();
}

void PatternSettings::launchLoadChooser()
{
    if (sampler == nullptr || !isStandalone)
        return;

    FileChooserRequest request;
    request.title = "Load Sample (WAV / AIFF)";
    request.initialFileOrFolder = VelmoPaths::getLastUsedDirectory();
    request.filter = "*.wav;*.aif;*.aiff";

    // Each launch takes a new number. If chooser 4 is opened while 3 is still pending, the answer
    // from 3 no longer matches and is dropped.
    const int generation = ++chooserGeneration;
    launchFileChooser (
        request,
        [safeThis = juce::Component::SafePointer<PatternSettings> (this), generation] (const juce::File& file)
        {
            // The pane may be gone by the time the user answers, so the safe pointer has to be
            // tested before the members behind it. An empty file means that nothing was chosen.
            if (safeThis == nullptr || safeThis->chooserGeneration != generation || file == juce::File() ||
                safeThis->sampler == nullptr)
                return;

            safeThis->loadSampleFile (file);
        });
}

// Needs a non-null sampler, which the chooser callback checks before calling. The folder is
// remembered even if the file can't be read, so the next chooser opens there; the settings are
// saved just after a successful load.
void PatternSettings::loadSampleFile (const juce::File& file)
{
    VelmoPaths::saveLastUsedDirectory (file.getParentDirectory());
    // Read here, on the message thread; the sampler swaps the finished sample in under its lock.
    if (sampler->loadSampleIntoSlot (0, file))
        saveSamplerSettings();
    else
        FileActionAlerts::warn ("Load Sample", "Couldn't read \"" + file.getFileName() +
                                                   "\" as a WAV or AIFF file.\nPlayback stays on the sine wave.");

    updatePlaybackWidgetStates();
    resized();
    repaint();
}

// Silences the notes first, then takes the sample out, and refreshes the widgets last, since they
// ask the sampler whether it has a sample. The source isn't changed, so in sample mode the load
// button stays in view.
void PatternSettings::clearSample()
{
    if (sampler == nullptr || !isStandalone)
        return;

    StandaloneSampler::Event silence;
    silence.type = StandaloneSampler::allNotesOffEvent;
    silence.note = -1;
    silence.velocity = 100;
    silence.fundamental = 60;
    sampler->pushEvent (silence);
    // The voices still hold the old sample until the audio side has silenced them; it waits in the graveyard.
    sampler->installSampleData (nullptr);
    saveSamplerSettings();
    updatePlaybackWidgetStates();
    resized();
    repaint();
}

//======================================================================================================================
// Showing the tab

void PatternSettings::updatePlaybackWidgetStates()
{
    // Decides visibility for both tabs, so it has to run after a change of tab, source or sample.
    // On the Playback tab the sine wave shows the source button, the voice box and the four knobs;
    // sample mode adds the three controls of the sample row.
    const bool general = currentTab == Tab::General;
    for (auto* child : generalWidgets())
        child->setVisible (general);

    const bool playback = currentTab == Tab::Playback;
    const bool sample = isSampleMode();
    soundSourceButton.setVisible (playback);
    soundSourceButton.setButtonText (sample ? "Sampler" : "Sine Wave");
    soundSourceButton.setToggleState (sample, juce::dontSendNotification);
    for (auto* child : std::initializer_list<juce::Component*>{&loadSampleButton, &clearSampleButton, &fundamentalBox})
        child->setVisible (playback && sample);
    for (auto* child :
         std::initializer_list<juce::Component*>{&polyphonyBox, &attackKnob, &decayKnob, &sustainKnob, &releaseKnob})
        child->setVisible (playback);

    // The sample is fetched once, so the null test and the name refer to the same one even if the
    // sampler's sample is replaced meanwhile.
    const auto data = sampler != nullptr ? sampler->getSampleData() : nullptr;
    const bool hasSample = sampler != nullptr && sampler->hasSample();
    const auto name = data != nullptr ? sampleNameForDisplay (data->displayName) : juce::String();
    loadSampleButton.setButtonText (hasSample ? name : juce::String ("Load Sample"));
    loadSampleButton.setToggleState (hasSample, juce::dontSendNotification);
    clearSampleButton.setEnabled (hasSample);
    // The clear button stays in place without a sample, disabled and faded, so the row doesn't
    // shift.
    clearSampleButton.setAlpha (hasSample ? 1.0f : 0.35f);
}

// The layout differs between the two sources, which is why a source switch calls resized().
// Outside sample mode the sample row's rectangles are empty. The knob indices must keep the order
// attack, decay, sustain, release.
void PatternSettings::layOutPlaybackTab (juce::Rectangle<int> below)
{
    const bool sample = isSampleMode();
    const auto layout = PatternSettingsLayout::computePlayback (below, sample);
    soundSourceButton.setBounds (layout.soundSource);
    polyphonyBox.setBounds (layout.polyphony);
    loadSampleButton.setBounds (layout.loadSample);
    clearSampleButton.setBounds (layout.clearSample);
    fundamentalBox.setBounds (layout.fundamental);
    attackKnob.setBounds (layout.knobs[0]);
    decayKnob.setBounds (layout.knobs[1]);
    sustainKnob.setBounds (layout.knobs[2]);
    releaseKnob.setBounds (layout.knobs[3]);
}

void PatternSettings::paintPlaybackCaptions (juce::Graphics& g)
{
    // The graphics context must have the page's origin, because the captions are placed by the
    // widgets' bounds within the page.
    if (currentTab != Tab::Playback || !soundSourceButton.isVisible())
        return;

    const juce::Font captionFont (11.0f, juce::Font::bold);
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.setFont (captionFont);
    // The strip above a control; a caption wider than its control grows out of it, staying inside the pane's frame.
    const auto caption =
        [&] (const juce::Component& control, const juce::String& text, juce::Justification justification)
    {
        // The 13 pixels match kCaptionHeight in the layout code, which reserves this strip; a
        // change to one needs the same change to the other. The strip is 12 high, so one pixel
        // stays free above the control.
        auto strip = juce::Rectangle<int> (control.getX(), control.getY() - 13, control.getWidth(), 12);
        // Rounded up, because a strip cut to a whole pixel below the text's width would be too
        // narrow for it.
        const int textWidth = (int) std::ceil (captionFont.getStringWidthFloat (text));
        if (textWidth > strip.getWidth())
        {
            // A centred caption grows to both sides: 66 pixels of text over a control 58 wide
            // stick out by 4 on each. A left-aligned one grows to the right.
            strip = justification == juce::Justification::centred ? strip.withSizeKeepingCentre (textWidth, 12)
                                                                  : strip.withWidth (textWidth);
            // Moves the strip sideways if it crosses the frame, and narrows it just when the text
            // is wider than the frame.
            strip = strip.constrainedWithin (page.getLocalBounds().reduced (4, 0));
        }
        g.drawText (text, strip, justification, false);
    };
    caption (soundSourceButton, "Source", juce::Justification::centredLeft);
    if (polyphonyBox.isVisible())
        caption (polyphonyBox, "Max Voices", juce::Justification::centred);
    if (fundamentalBox.isVisible())
        caption (fundamentalBox, "Fundamental", juce::Justification::centredLeft);

    g.setFont (juce::Font (10.5f, juce::Font::bold));
    const std::pair<const CircleKnob*, const char*> letters[] = {
        {&attackKnob, "A"}, {&decayKnob, "D"}, {&sustainKnob, "S"}, {&releaseKnob, "R"}};
    // One pixel of space plus 11 of text fill the 12 that the layout keeps under the knobs as
    // kKnobLetterHeight.
    for (auto [knob, letter] : letters)
        if (knob->isVisible())
            g.drawText (letter, juce::Rectangle<int> (knob->getX(), knob->getBottom() + 1, knob->getWidth(), 11),
                        juce::Justification::centred, false);
}
