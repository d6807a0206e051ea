/*
 * These tests cover the playback settings: the arithmetic behind the envelope knobs, the two
 * number boxes, the throttled saving, and the tab that ties them to the sampler. PlaybackRig joins
 * a real sampler to a real pane in a temporary home and answers the file choosers, so a test can
 * act on a control and then check the widgets, the sampler and the saved XML. Changes made
 * directly on the sampler need a refresh before the widgets show them, and events pushed to it
 * take effect when the next block is rendered. The closing tests check the layout, the start of
 * the whole editor and rendered pictures.
 */
#include "panes/PatternSettings.h"

#include "editor/OpenAlerts.h"
#include "model/NoteNames.h"
#include "panes/EnvelopeKnobMapping.h"
#include "panes/FundamentalNoteBox.h"
#include "panes/PolyphonyCountBox.h"
#include "panes/ThrottledSave.h"
#include "persistence/VelmoPaths.h"
#include "processor/StandaloneSampler.h"
#include "support/AudioFileFixtures.h"
#include "support/TemporaryHome.h"
#include "support/gui/EditorRig.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;
using namespace EnvelopeKnobMapping;
using Tab = PatternSettings::Tab;

namespace
{
// The path is worked out on each call, so it follows whichever temporary home is in force. A test
// needs such a home first, or it would touch the user's own file.
juce::File samplerFile()
{
    return VelmoPaths::getVelmoRoot().getChildFile ("StandalonePlayback.xml");
}

// The result is null when the file is missing or cannot be parsed. Tests check that before reading
// attributes wherever the save itself is in question.
std::unique_ptr<juce::XmlElement> samplerFileXml()
{
    return juce::parseXML (samplerFile());
}

void clickOn (juce::Component& button)
{
    SyntheticMouse (button).click (button.getLocalBounds().getCentre().toFloat());
}

// Positions in the order attack, decay, sustain, release, on the knobs' scale from 0 to 100.
std::array<int, 4> knobPositions (PatternSettings& pane)
{
    return {(int) pane.attackKnob.slider.getValue(), (int) pane.decayKnob.slider.getValue(),
            (int) pane.sustainKnob.slider.getValue(), (int) pane.releaseKnob.slider.getValue()};
}

// A real sampler and the pane over it, in a fresh home, on the Playback tab of the standalone application (unless
// told otherwise), 324 x 200, with its choosers answered by the test.
struct PlaybackRig
{
    // With configure off, the pane never receives the sampler. With standalone off, it receives it
    // but must refuse to act on it.
    explicit PlaybackRig (bool standalone = true, bool configure = true)
    {
        pane = std::make_unique<PatternSettings>();
        pane->setSize (324, 200);
        // Keeps the request and the callback instead of opening a dialog. The test later answers
        // through choose(). The lambda holds this, so the rig must stay where it was built.
        pane->launchFileChooser = [this] (const FileChooserRequest& request, auto done)
        {
            lastRequest = request;
            ++choosersOpened;
            pendingChooser = std::move (done);
        };
        if (configure)
            pane->configurePlayback (&sampler, standalone);
        // The tab is asked for after the pane has been configured, because in plug-in mode that
        // request must be refused.
        pane->setCurrentTab (Tab::Playback);
    }

    // Alerts are closed while the pane still exists, and the pane goes before the sampler it
    // points to.
    ~PlaybackRig()
    {
        closeAllAlerts();
        pane.reset();
    }

    // Writes a mono file at 44100 Hz that alternates between 0.5 and -0.5. The default 2000 frames
    // last about 45 ms, so tests with a sounding voice ask for 40000, about 0.9 s.
    juce::File writeWav (const juce::String& name, int frames = 2000)
    {
        const auto file = home.folder().getChildFile ("Samples").getChildFile (name);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (writeAudioFile (file, AudioFileKind::wav, 1, 44100.0, frames,
                                     [] (int, int frame) { return (frame % 2 == 0) ? 0.5f : -0.5f; }));
        return file;
    }

    void choose (const juce::File& file)
    {
        // The callback is taken out before it runs, so each chooser is answered once and one
        // opened during the call is not lost. With nothing pending this does nothing. An empty
        // File means the user cancelled.
        if (auto done = std::exchange (pendingChooser, nullptr))
            done (file);
    }

    void load (const juce::File& file)
    {
        pane->launchLoadChooser();
        choose (file);
    }

    // The home comes first among the members, so it exists before the sampler and the pane are
    // built and outlives both.
    TemporaryHome home;
    StandaloneSampler sampler;
    std::unique_ptr<PatternSettings> pane;
    FileChooserRequest lastRequest;
    int choosersOpened = 0;
    std::function<void (const juce::File&)> pendingChooser;
};
} // namespace

//======================================================================================================================
// Knob arithmetic

TEST (EnvelopeKnobMapping, PositionsAndTimesMapBothWays)
{
    // The position is 100 times the square root of time over full scale, rounded, which gives
    // short times more of the knob. 5 ms of 3000 gives 4.08 and so 4; 100 ms gives 18.3 and so 18;
    // 250 ms of 5000 gives 22.4 and so 22.
    EXPECT_EQ (positionFromSeconds (0.005f, kAttackDecayFullScaleMs), 4);
    EXPECT_EQ (positionFromSeconds (0.1f, kAttackDecayFullScaleMs), 18);
    EXPECT_EQ (positionFromSustain (1.0f), 100);
    EXPECT_EQ (positionFromSeconds (0.25f, kReleaseFullScaleMs), 22);
    EXPECT_EQ (positionFromSeconds (0.0f, kReleaseFullScaleMs), 0);
    EXPECT_EQ (positionFromSeconds (-1.0f, kReleaseFullScaleMs), 0);
    EXPECT_EQ (positionFromSeconds (60.0f, kReleaseFullScaleMs), 100) << "beyond full scale";

    EXPECT_FLOAT_EQ (secondsFromPosition (100, kAttackDecayFullScaleMs), 3.0f);
    // The other way round the position is squared: 0.5 * 0.5 * 3 s = 0.75 s.
    EXPECT_FLOAT_EQ (secondsFromPosition (50, kAttackDecayFullScaleMs), 0.75f);
    EXPECT_FLOAT_EQ (secondsFromPosition (100, kReleaseFullScaleMs), 5.0f);
    EXPECT_FLOAT_EQ (sustainFromPosition (50), 0.5f);
    // Each whole position must survive the trip to seconds and back on both scales. Cutting off
    // instead of rounding could lose a step to float error.
    for (int k = 0; k <= 100; ++k)
        for (float scale : {kAttackDecayFullScaleMs, kReleaseFullScaleMs})
            EXPECT_EQ (positionFromSeconds (secondsFromPosition (k, scale), scale), k) << k << " of " << scale;
}

TEST (EnvelopeKnobMapping, Labels)
{
    // Below one second the label is whole milliseconds without a unit: position 57 is 974.7 ms and
    // reads 975. From one second it has one decimal, so 80, which is 1.92 s, reads 1.9s. From two
    // seconds the digits are kept, as in 2.0172s for 82.
    const struct
    {
        int position;
        float scale;
        const char* label;
    } cases[] = {{0, kAttackDecayFullScaleMs, "0"},      {1, kAttackDecayFullScaleMs, "0"},
                 {2, kAttackDecayFullScaleMs, "1"},      {50, kAttackDecayFullScaleMs, "750"},
                 {57, kAttackDecayFullScaleMs, "975"},   {58, kAttackDecayFullScaleMs, "1.0s"},
                 {80, kAttackDecayFullScaleMs, "1.9s"},  {82, kAttackDecayFullScaleMs, "2.0172s"},
                 {90, kAttackDecayFullScaleMs, "2.43s"}, {100, kAttackDecayFullScaleMs, "3s"},
                 {95, kReleaseFullScaleMs, "4.5125s"},   {100, kReleaseFullScaleMs, "5s"}};
    for (const auto& c : cases)
        EXPECT_EQ (envelopeTimeLabel (c.position, c.scale), c.label) << c.position << " of " << c.scale;
    EXPECT_EQ (sustainLabel (50), "50%");

    PlaybackRig rig;
    // The sliders move silently, so nothing is sent to the sampler. The labels below go by the
    // position passed in: decay is asked for 80 though its slider was never set.
    rig.pane->attackKnob.slider.setValue (50, juce::dontSendNotification);
    rig.pane->releaseKnob.slider.setValue (95, juce::dontSendNotification);
    rig.pane->sustainKnob.slider.setValue (50, juce::dontSendNotification);
    EXPECT_EQ (rig.pane->attackKnob.valueLabel (50), "750");
    EXPECT_EQ (rig.pane->decayKnob.valueLabel (80), "1.9s");
    EXPECT_EQ (rig.pane->releaseKnob.valueLabel (95), "4.5125s");
    EXPECT_EQ (rig.pane->sustainKnob.valueLabel (50), "50%");
}

//======================================================================================================================
// Boxes

TEST (PlaybackBoxes, VoicesFollowDragsAndWheelNotches)
{
    PolyphonyCountBox box;
    box.setSize (58, 24);
    // The range comes before the count, which is kept within it.
    box.setRange (1, 32);
    box.setCount (10);
    std::vector<int> fired;
    box.onValueChange = [&fired] (int count) { fired.push_back (count); };
    SyntheticMouse mouse (box);

    // A drag is measured from the press, at 3 px per voice: from y = 12 to 9 makes 10 into 11.
    mouse.press ({20, 12});
    mouse.drag ({20, 9});
    EXPECT_EQ (box.count, 11) << "3 px up adds a voice";
    mouse.drag ({20, 900});
    EXPECT_EQ (box.count, 1) << "far down stops at 1";
    mouse.release ({20, 900});
    // The wheel moves by one voice per event whatever its size: 0.5 adds one and -0.1 takes one
    // away.
    mouse.wheel ({20, 12}, 0.0f, 0.5f);
    EXPECT_EQ (box.count, 2);
    mouse.wheel ({20, 12}, 0.0f, -0.1f);
    EXPECT_EQ (box.count, 1);
    // This is a purely sideways movement. It must change nothing and report nothing, so the list
    // keeps its four entries.
    mouse.wheel ({20, 12}, 0.3f, 0.0f);
    EXPECT_EQ (fired, (std::vector<int>{11, 1, 2, 1})) << "a wheel delta of 0 does nothing";
}

TEST (PlaybackBoxes, FundamentalFollowsDragsWithinTheMidiRange)
{
    FundamentalNoteBox box;
    box.setSize (52, 24);
    std::vector<int> fired;
    box.onValueChange = [&fired] (int note) { fired.push_back (note); };
    SyntheticMouse mouse (box);

    mouse.press ({20, 12});
    // A semitone takes 4 px. These 2 px are too few, and the 12 px of the next drag raise 60 by 3
    // to 63.
    mouse.drag ({20, 10});
    EXPECT_TRUE (fired.empty()) << "2 px changes nothing";
    mouse.drag ({20, 0});
    EXPECT_EQ (box.note, 63) << "12 px up from C4 is D#4";
    // The drag would go hundreds of semitones past the end, and the note stops at 0 and later at
    // 127. The button stays down throughout, so one gesture can go from one limit to the other.
    mouse.drag ({20, 2000});
    EXPECT_EQ (box.note, 0);
    mouse.drag ({20, -2000});
    EXPECT_EQ (box.note, 127);
    mouse.release ({20, -2000});
    EXPECT_EQ (fired, (std::vector<int>{63, 0, 127}));

    // Octave numbers follow note / 12 - 1, so 60 is C4 and 0 is C-1.
    const std::pair<int, const char*> names[] = {{60, "C4"}, {61, "C#4"}, {63, "D#4"}, {0, "C-1"}, {127, "G9"}};
    for (auto [note, name] : names)
        EXPECT_EQ (noteNameForMidi (note), name);
}

TEST (PlaybackBoxes, ASaveDuringAGestureWaitsForTheIntervalOrTheRelease)
{
    // The saver reads this variable as its clock, so the test decides how much time passes. The
    // interval is 250 ms.
    juce::uint32 clock = 1000;
    int saves = 0;
    ThrottledSave save ([&saves] { ++saves; }, 250);
    save.now = [&clock] { return clock; };

    save.request (true);
    EXPECT_EQ (saves, 1) << "the first change of a drag is saved at once";
    // 100 ms after the first save two more requests arrive. Neither is saved, and together they
    // leave one pending save.
    clock += 100;
    save.request (true);
    save.request (true);
    EXPECT_EQ (saves, 1);
    EXPECT_TRUE (save.isPending());
    // The clock now stands 300 ms after the last save, past the 250 ms interval, so the next
    // request is saved at once.
    clock += 200;
    save.request (true);
    EXPECT_EQ (saves, 2) << "once the interval has passed";
    save.request (true);
    save.flush();
    EXPECT_EQ (saves, 3) << "the release saves what waited";
    // A second flush has nothing waiting and must not save again, so the fourth save belongs to
    // the request after it.
    save.flush();
    save.request (false);
    EXPECT_EQ (saves, 4) << "outside a gesture every change is saved";

    // The test's clock stands still from here and no further request comes. The fifth save must
    // therefore come from the saver's own timer, which runs while messages are pumped.
    save.request (true);
    EXPECT_TRUE (save.isPending());
    EXPECT_TRUE (pumpMessagesUntil ([&saves] { return saves == 5; }))
        << "a change left waiting is saved when the interval ends";
}

//======================================================================================================================
// Plug-in and unconfigured

TEST (PlaybackTab, InThePlugInTheTabIsDimmedAndEveryActionIsIgnored)
{
    PlaybackRig rig (false);
    auto& pane = *rig.pane;
    EXPECT_FALSE (pane.playbackTabButton.isEnabled());
    EXPECT_NEAR (pane.playbackTabButton.getAlpha(), 0.35f, 0.005f);
    EXPECT_EQ (pane.playbackTabButton.getTooltip(), "Playback Settings (Standalone only)");
    // The rig asked for the Playback tab when it was built, and the pane stayed on General. The
    // click on the disabled tab button is refused in the same way.
    EXPECT_EQ (pane.getCurrentTab(), Tab::General);
    clickOn (pane.playbackTabButton);
    EXPECT_EQ (pane.getCurrentTab(), Tab::General);

    // The sample is put straight into the sampler, so the later clearSample() would have something
    // to remove if it acted.
    ASSERT_TRUE (rig.sampler.loadSampleIntoSlot (0, rig.writeWav ("kept.wav")));
    pane.attackKnob.slider.setValue (100, juce::dontSendNotification);
    // The actions are called directly, past the disabled widgets, since each must refuse by itself
    // in a plug-in.
    pane.applyEnvelopeFromKnobs();
    pane.persistSampler();
    pane.launchLoadChooser();
    pane.clearSample();
    pane.polyphonyBox.onValueChange (3);
    EXPECT_EQ (rig.choosersOpened, 0);
    EXPECT_TRUE (rig.sampler.hasSample());
    // The factory attack of 5 ms is unchanged although the knob stood at 100, which would be 3 s.
    EXPECT_FLOAT_EQ (rig.sampler.synthEnvelope.load().attack, 0.005f);
    EXPECT_EQ (rig.sampler.synthPolyphony.load(), 128);
    EXPECT_FALSE (samplerFile().exists());
}

TEST (PlaybackTab, WithoutASamplerTheWidgetsKeepTheirFirstValuesAndNothingActs)
{
    // The pane is left without a sampler, so each action below has to cope with having none.
    PlaybackRig rig (true, false);
    auto& pane = *rig.pane;
    EXPECT_EQ (pane.fundamentalBox.note, 60);
    EXPECT_EQ (pane.polyphonyBox.minimum, 1);
    EXPECT_EQ (pane.polyphonyBox.maximum, 128);
    EXPECT_EQ (pane.polyphonyBox.count, 128);
    // Without a sampler no envelope is read, and the knobs stay at 0 instead of the factory 4, 18,
    // 100, 22.
    EXPECT_EQ (knobPositions (pane), (std::array<int, 4>{0, 0, 0, 0}));

    pane.switchSoundSource();
    pane.applyEnvelopeFromKnobs();
    pane.launchLoadChooser();
    pane.clearSample();
    pane.fundamentalBox.onValueChange (70);
    EXPECT_EQ (rig.choosersOpened, 0);
    EXPECT_EQ (pane.soundSourceButton.getButtonText(), "Sine Wave");
    EXPECT_FALSE (samplerFile().exists());
}

//======================================================================================================================
// The standalone

TEST (PlaybackTab, KnobsShowTheCurrentEnvelopeAndWriteOnlyIt)
{
    PlaybackRig rig;
    auto& pane = *rig.pane;
    // These are 5 ms, 100 ms, full sustain and 250 ms, seen through the square-root scale.
    EXPECT_EQ (knobPositions (pane), (std::array<int, 4>{4, 18, 100, 22})) << "the factory envelope";

    // The sampler starts on the sine source, so the knobs write the synth envelope. This copy
    // shows later that the sample's envelope was left alone.
    const auto sampleBefore = rig.sampler.sampleEnvelope.load();
    const struct
    {
        CircleKnob* knob;
        int position;
        const char* attribute;
        const char* stored;
    } cases[] = {{&pane.attackKnob, 100, "synthAttackMs", "3000"},
                 {&pane.releaseKnob, 100, "synthReleaseMs", "5000"},
                 {&pane.sustainKnob, 50, "synthSustain", "0.5"},
                 {&pane.attackKnob, 50, "synthAttackMs", "750"}};
    for (const auto& c : cases)
    {
        // Deleting the file before each change proves that the change itself wrote the file read
        // below.
        samplerFile().deleteFile();
        // The notification is synchronous, so the sampler and the file are up to date when this
        // call returns.
        c.knob->slider.setValue (c.position, juce::sendNotificationSync);
        const auto xml = samplerFileXml();
        ASSERT_NE (xml, nullptr) << c.attribute;
        EXPECT_EQ (xml->getStringAttribute (c.attribute), c.stored);
    }
    // Attack was set twice, to 100 and last to 50, so 0.75 s is what remains.
    const auto synth = rig.sampler.synthEnvelope.load();
    EXPECT_FLOAT_EQ (synth.attack, 0.75f);
    EXPECT_FLOAT_EQ (synth.sustain, 0.5f);
    EXPECT_FLOAT_EQ (synth.release, 5.0f);
    const auto sampleAfter = rig.sampler.sampleEnvelope.load();
    EXPECT_TRUE (sampleAfter.attack == sampleBefore.attack && sampleAfter.decay == sampleBefore.decay &&
                 sampleAfter.sustain == sampleBefore.sustain && sampleAfter.release == sampleBefore.release)
        << "only the current source's envelope";
}

TEST (PlaybackTab, TheSourceSwitchBringsEachSourcesOwnEnvelopeAndVoices)
{
    PlaybackRig rig;
    auto& pane = *rig.pane;
    // The sample envelope is set while the sine is shown, so the knobs must pick it up at the
    // switch: 0.75 s is 50, 0 is 0, a sustain of 0.5 is 50 and 5 s is 100.
    rig.sampler.sampleEnvelope = StandaloneSampler::Envelope{0.75f, 0.0f, 0.5f, 5.0f};
    rig.sampler.samplePolyphony = 200; // out of range: shown clamped
    EXPECT_EQ (pane.polyphonyBox.count, 128);
    EXPECT_FALSE (pane.loadSampleButton.isVisible());

    clickOn (pane.soundSourceButton);
    EXPECT_EQ (pane.soundSourceButton.getButtonText(), "Sampler");
    EXPECT_TRUE (pane.soundSourceButton.getToggleState());
    for (auto* child :
         std::initializer_list<juce::Component*>{&pane.loadSampleButton, &pane.clearSampleButton, &pane.fundamentalBox})
        EXPECT_TRUE (child->isVisible());
    EXPECT_EQ (knobPositions (pane), (std::array<int, 4>{50, 0, 50, 100}));
    // The sampler allows 32 voices and the sine 128, so the range changes with the source. The
    // stored 200 is shown as 32.
    EXPECT_EQ (pane.polyphonyBox.maximum, 32);
    EXPECT_EQ (pane.polyphonyBox.count, 32);
    ASSERT_NE (samplerFileXml(), nullptr);
    EXPECT_EQ (samplerFileXml()->getStringAttribute ("source"), "sample");

    // A voice change goes to the current source and is saved.
    pane.polyphonyBox.onValueChange (7);
    EXPECT_EQ (rig.sampler.samplePolyphony.load(), 7);
    EXPECT_EQ (samplerFileXml()->getIntAttribute ("samplePolyphony"), 7);
    // The pane itself holds the value to at least 1, whatever the box reports.
    pane.polyphonyBox.onValueChange (0);
    EXPECT_EQ (rig.sampler.samplePolyphony.load(), 1);

    // Going back must bring the sine's own values again: 128 voices, not the 1 just given to the
    // sampler, and the factory envelope.
    clickOn (pane.soundSourceButton);
    EXPECT_EQ (pane.soundSourceButton.getButtonText(), "Sine Wave");
    EXPECT_FALSE (pane.loadSampleButton.isVisible());
    EXPECT_EQ (pane.polyphonyBox.count, 128);
    EXPECT_EQ (knobPositions (pane), (std::array<int, 4>{4, 18, 100, 22}));
    EXPECT_EQ (samplerFileXml()->getStringAttribute ("source"), "sine");
}

TEST (PlaybackTab, DraggingTheFundamentalRetunesTheSoundingSampleAndSaves)
{
    PlaybackRig rig;
    rig.sampler.source = StandaloneSampler::Source::sample;
    // The source was set behind the pane's back, so it has to be told to show the sampler
    // controls. The box can be dragged only when it is visible.
    rig.pane->refreshPlaybackControls();
    rig.sampler.prepareToPlay (44100.0, 64);
    ASSERT_TRUE (rig.sampler.loadSampleIntoSlot (0, rig.writeWav ("pad.wav", 40000)));
    StandaloneSampler::Event on;
    // The note is pushed as an event and starts a voice when the block below is rendered. The long
    // sample keeps that voice sounding through the drag.
    on.note = 60;
    rig.sampler.pushEvent (on);
    juce::AudioBuffer<float> buffer (2, 64);
    rig.sampler.renderNextBlock (buffer, 64);
    ASSERT_TRUE (rig.sampler.getVoice (0).active);

    auto& box = rig.pane->fundamentalBox;
    ASSERT_TRUE (box.isVisible());
    SyntheticMouse mouse (box);
    mouse.press ({20, 12});
    // 12 px up at 4 px per semitone takes 60 to 63.
    mouse.drag ({20, 0});
    mouse.release ({20, 0});
    EXPECT_EQ (rig.sampler.fundamental.load(), 63);
    ASSERT_NE (samplerFileXml(), nullptr);
    EXPECT_EQ (samplerFileXml()->getChildByName ("Slot")->getIntAttribute ("fundamental"), 63);

    // The voice that is already sounding takes the new fundamental with the next block, so a
    // render is needed before checking it.
    rig.sampler.renderNextBlock (buffer, 64);
    EXPECT_EQ (rig.sampler.getVoice (0).fundamental, 63);
}

TEST (PlaybackTab, ALoadedSampleIsShownByNameAndAnUnreadableOneWarns)
{
    PlaybackRig rig;
    auto& pane = *rig.pane;
    EXPECT_EQ (pane.loadSampleButton.getButtonText(), "Load Sample");
    EXPECT_FALSE (pane.clearSampleButton.isEnabled());
    EXPECT_NEAR (pane.clearSampleButton.getAlpha(), 0.35f, 0.005f);

    // The name has 20 letters. The button drops the extension and shows the first 17 followed by
    // an ellipsis.
    const auto good = rig.writeWav ("ABCDEFGHIJKLMNOPQRST.wav");
    pane.launchLoadChooser();
    EXPECT_EQ (rig.lastRequest.title, "Load Sample (WAV / AIFF)");
    EXPECT_EQ (rig.lastRequest.filter, "*.wav;*.aif;*.aiff");
    EXPECT_FALSE (rig.lastRequest.folders);
    rig.choose (good);
    EXPECT_EQ (pane.loadSampleButton.getButtonText(),
               juce::String ("ABCDEFGHIJKLMNOPQ") + juce::String::charToString (0x2026));
    EXPECT_TRUE (pane.loadSampleButton.getToggleState());
    EXPECT_TRUE (pane.clearSampleButton.isEnabled());
    EXPECT_NEAR (pane.clearSampleButton.getAlpha(), 1.0f, 0.005f);
    // The folder of the chosen file is remembered on disk, which gives the next chooser its
    // starting place.
    EXPECT_EQ (VelmoPaths::getVelmoRoot().getChildFile ("last_dir.txt").loadFileAsString(),
               good.getParentDirectory().getFullPathName());
    EXPECT_EQ (samplerFileXml()->getChildByName ("Slot")->getStringAttribute ("file"), good.getFullPathName());
    EXPECT_EQ (rig.sampler.source.load(), StandaloneSampler::Source::sine) << "loading keeps the source";
    // This is still the request from before the first load, when no folder was remembered and the
    // patterns folder was used instead.
    EXPECT_EQ (rig.lastRequest.initialFileOrFolder, VelmoPaths::getPatternsDirectory());
    pane.launchLoadChooser();
    EXPECT_EQ (rig.lastRequest.initialFileOrFolder, good.getParentDirectory()) << "the last folder";

    // This answers the chooser opened just above. The text file has the right ending but no audio
    // in it.
    const auto bad = rig.home.folder().getChildFile ("bad.wav");
    ASSERT_TRUE (bad.replaceWithText ("not audio"));
    rig.choose (bad);
    EXPECT_EQ (onlyAlert(),
               "Load Sample|Couldn't read \"bad.wav\" as a WAV or AIFF file.\nPlayback stays on the sine wave.");
    EXPECT_EQ (rig.sampler.getSampleData()->path, good.getFullPathName()) << "the previous sample stays";
    closeAllAlerts();

    pane.launchLoadChooser();
    // An empty File stands for a cancelled chooser: no alert and no change.
    rig.choose ({});
    EXPECT_EQ (rig.sampler.getSampleData()->path, good.getFullPathName()) << "cancelled";
    pane.launchLoadChooser();
    // The callback is kept while the pane is destroyed and is then called with a readable file. It
    // must notice that the pane is gone, or it would use freed memory. The unchanged path shows
    // that it loaded nothing.
    auto late = std::exchange (rig.pendingChooser, nullptr);
    rig.pane.reset();
    late (rig.writeWav ("late.wav"));
    EXPECT_EQ (rig.sampler.getSampleData()->path, good.getFullPathName()) << "answered after the pane is gone";
}

TEST (PlaybackTab, ClearingSilencesTheVoicesEmptiesTheSlotAndSaves)
{
    PlaybackRig rig;
    rig.sampler.source = StandaloneSampler::Source::sample;
    rig.pane->refreshPlaybackControls();
    rig.sampler.prepareToPlay (44100.0, 64);
    rig.load (rig.writeWav ("pad.wav", 40000));
    StandaloneSampler::Event on;
    on.note = 60;
    rig.sampler.pushEvent (on);
    juce::AudioBuffer<float> buffer (2, 64);
    // Rendering starts the voice, so the sample is in use at the moment it is cleared.
    rig.sampler.renderNextBlock (buffer, 64);
    ASSERT_TRUE (rig.sampler.getVoice (0).active);

    clickOn (rig.pane->clearSampleButton);
    EXPECT_FALSE (rig.sampler.hasSample());
    // The replaced sample is parked here rather than freed while a voice may still read it, which
    // keeps the clearing safe for the sounding voice.
    EXPECT_EQ (rig.sampler.graveyardSize(), 1) << "the sounding voice still holds the old sample";
    EXPECT_EQ (rig.pane->loadSampleButton.getButtonText(), "Load Sample");
    EXPECT_FALSE (rig.pane->clearSampleButton.isEnabled());
    EXPECT_NEAR (rig.pane->clearSampleButton.getAlpha(), 0.35f, 0.005f);
    // The slot element stays in the file with an empty path, so a later start finds no sample to
    // load.
    EXPECT_EQ (samplerFileXml()->getChildByName ("Slot")->getStringAttribute ("file"), "");

    // The silencing event waits for a block as a note does. After one block the voice may be
    // fading or already finished, and both count.
    rig.sampler.renderNextBlock (buffer, 64);
    EXPECT_TRUE (rig.sampler.getVoice (0).fastFade || !rig.sampler.getVoice (0).active) << "event 4 silences it";
}

//======================================================================================================================
// Layout

TEST (PlaybackTabLayout, At324By200AndNarrow)
{
    PlaybackRig rig;
    auto& pane = *rig.pane;
    // The controls sit inside a scrolled page, so their bounds are converted to the pane's own
    // coordinates before they are compared.
    const auto in = [&pane] (juce::Component& c) { return pane.getLocalArea (&c, c.getLocalBounds()); };
    const auto knobs = [&]
    {
        return std::vector<juce::Rectangle<int>>{in (pane.attackKnob), in (pane.decayKnob), in (pane.sustainKnob),
                                                 in (pane.releaseKnob)};
    };
    using R = juce::Rectangle<int>;
    // The box ends at 258 + 58 = 316, which leaves a margin of 8 at the right, equal to the one at
    // the left.
    EXPECT_EQ (in (pane.polyphonyBox), R (258, 57, 58, 24));
    EXPECT_EQ (in (pane.soundSourceButton), R (8, 57, 96, 24));
    // Four knobs of 38 with gaps of 6 take 170 px, and (324 - 170) / 2 = 77 centres the row.
    EXPECT_EQ (knobs(), (std::vector<R>{{77, 91, 38, 38}, {121, 91, 38, 38}, {165, 91, 38, 38}, {209, 91, 38, 38}}));
    for (auto* child : {(juce::Component*) &pane.manualToggle, (juce::Component*) &pane.aboutButton})
        EXPECT_FALSE (child->isVisible()) << "the General controls hide";

    // The sampler source adds a row at y = 106 and moves the knobs from 91 to 142. The top row
    // must not move.
    clickOn (pane.soundSourceButton);
    EXPECT_EQ (in (pane.polyphonyBox), R (258, 57, 58, 24));
    EXPECT_EQ (in (pane.soundSourceButton), R (8, 57, 96, 24));
    EXPECT_EQ (in (pane.loadSampleButton), R (8, 106, 150, 24));
    EXPECT_EQ (in (pane.clearSampleButton), R (163, 106, 24, 24));
    EXPECT_EQ (in (pane.fundamentalBox), R (192, 106, 52, 24));
    EXPECT_EQ (knobs(),
               (std::vector<R>{{77, 142, 38, 38}, {121, 142, 38, 38}, {165, 142, 38, 38}, {209, 142, 38, 38}}));

    // In a narrow pane the controls shrink: the knobs from 38 to 24 px and the load button from
    // 150 to 64.
    pane.setSize (120, 200);
    EXPECT_EQ (pane.attackKnob.getWidth(), 24);
    EXPECT_EQ (pane.loadSampleButton.getWidth(), 64);
}

TEST (PlaybackTabLayout, AtTheDefaultWindowsSizeNothingOverlapsOrIsClipped)
{
    PlaybackRig rig;
    auto& pane = *rig.pane;
    const auto in = [&pane] (juce::Component& c) { return pane.getLocalArea (&c, c.getLocalBounds()); };
    clickOn (pane.soundSourceButton);
    // At these smaller heights the rows are packed closer together. The sampler source is chosen
    // because it has the most controls to fit in.
    for (int height : {154, 170, 196})
    {
        pane.setSize (324, height);
        EXPECT_FALSE (pane.getScroller().getVerticalScrollBar().isVisible()) << "the compact rows fit unscrolled";
        std::vector<juce::Rectangle<int>> shown;
        for (auto* child : pane.getScroller().getViewedComponent()->getChildren())
            if (child->isVisible())
            {
                // Visible controls keep a margin of 8 px on each side of the pane.
                EXPECT_TRUE (pane.getLocalBounds().reduced (8).contains (in (*child)))
                    << height << " " << in (*child).toString();
                shown.push_back (in (*child));
            }
        // Starting the inner loop at i + 1 compares each pair once and never a control with
        // itself.
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE (shown[i].intersects (shown[j]))
                    << height << " " << shown[i].toString() << " / " << shown[j].toString();
        // Each knob's letter (11 px under it) and the sample row's caption (13 px over it) have room too.
        for (auto* knob : {&pane.attackKnob, &pane.releaseKnob})
        {
            const auto letter = in (*knob).withY (in (*knob).getBottom() + 1).withHeight (11);
            const auto load = in (pane.loadSampleButton);
            // The caption is given the width of the whole sample row, 150 + 5 + 24 + 5 + 52 = 236,
            // since it may run beyond the load button. Letters and captions are not child
            // components, so the loop above does not see them.
            const auto caption = load.withY (load.getY() - 13).withHeight (12);
            EXPECT_FALSE (letter.intersects (caption.withWidth (236))) << height;
            EXPECT_FALSE (letter.intersects (load.getUnion (in (pane.fundamentalBox))));
            EXPECT_LE (letter.getBottom(), height - 8) << height;
        }
    }
}

//======================================================================================================================
// In the window

TEST (PlaybackTabInTheWindow, TheStandaloneStartsFromTheSamplersFileOrFromFactoryValues)
{
    TemporaryHome home;
    VelmoPaths::getVelmoRoot().createDirectory();
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    juce::Random random (56);
    juce::MemoryBlock noise (2048);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);
    // The file is in place before the editor rig is built. Unreadable content must lead to the
    // factory values, not to a failed start.
    ASSERT_TRUE (samplerFile().replaceWithData (noise.getData(), noise.getSize()));
    {
        EditorRig rig (EditorRig::standalone());
        auto& pane = rig.open().patternSettings;
        pane.setCurrentTab (Tab::Playback);
        EXPECT_EQ (pane.getCurrentTab(), Tab::Playback);
        EXPECT_EQ (knobPositions (pane), (std::array<int, 4>{4, 18, 100, 22}));
        EXPECT_EQ (pane.polyphonyBox.count, 128);
        EXPECT_EQ (pane.soundSourceButton.getButtonText(), "Sine Wave");
    }

    // The first rig has ended with its block, so it can no longer write over this file. The second
    // one starts from the new content.
    ASSERT_TRUE (samplerFile().replaceWithText ("<StandalonePlayback source=\"sine\" synthAttackMs=\"750\"/>"));
    EditorRig rig (EditorRig::standalone());
    auto& pane = rig.open().patternSettings;
    pane.setCurrentTab (Tab::Playback);
    // 750 ms of 3000 is a quarter, whose square root puts the knob at 50.
    EXPECT_EQ ((int) pane.attackKnob.slider.getValue(), 50);
    EXPECT_EQ (pane.attackKnob.valueLabel (50), "750");
}

//======================================================================================================================
// Screens

namespace
{
juce::Image shoot (PatternSettings& pane, const juce::String& name)
{
    OnScreen screen (pane, pane.getWidth(), pane.getHeight());
    // Moves the pointer far from the pane, so no control is drawn as hovered.
    juce::Desktop::setMousePosition ({1590, 990});
    pumpMessages (30);
    auto image = renderComponent (pane);
    saveScreenshot (image, "panes/" + name);
    // More than 8 colours shows that the pane was really drawn and the picture is not blank.
    EXPECT_GT (countDistinctColours (image), 8) << name;
    return image;
}
} // namespace

TEST (PlaybackTabScreen, SineSamplerDefaultSizeNarrowAndPlugIn)
{
    PlaybackRig rig;
    auto& pane = *rig.pane;
    shoot (pane, "settings-playback-sine.png");

    clickOn (pane.soundSourceButton);
    rig.load (rig.writeWav ("Warm Felt Piano C4 soft.wav"));
    auto image = shoot (pane, "settings-playback-sampler.png");
    // The controls lie in the pane's scrolled page: their bounds in the pane's own coordinates.
    const auto in = [&pane] (juce::Component& c) { return pane.getLocalArea (&c, c.getLocalBounds()); };
    const auto source = in (pane.soundSourceButton).getCentre();
    // The point lies 40 px left of the centre and 8 px above it, in the button's background and
    // clear of its text.
    EXPECT_EQ (pixelAt (image, source.x - 40, source.y - 8).getARGB(), 0xff45677du) << "the source button is on";
    const auto clear = in (pane.clearSampleButton);
    EXPECT_EQ (pixelAt (image, clear.getX() + 4, clear.getY() + 4).getARGB(), 0xff44383au) << "x enabled";

    pane.setSize (324, 154);
    image = shoot (pane, "settings-playback-sampler-154.png");
    // These controls share one parent, so their bounds can be compared without converting them.
    const auto sampleRow = pane.loadSampleButton.getBounds().getUnion (pane.fundamentalBox.getBounds());
    const auto knobRow = pane.attackKnob.getBounds().getUnion (pane.releaseKnob.getBounds());
    // Growing the sample row by 1 px up and down makes rows that merely touch count as
    // overlapping.
    EXPECT_FALSE (sampleRow.expanded (0, 1).intersects (knobRow)) << "the sample row and the knob row do not touch";

    pane.setSize (120, 200);
    shoot (pane, "settings-playback-narrow.png");

    PlaybackRig plugin (false);
    plugin.pane->setSize (324, 200);
    image = shoot (*plugin.pane, "settings-playback-plugin.png");
    // The dimming works through alpha, so a pixel of the tab is no longer fully opaque in the
    // rendered image.
    const auto dimmed = pixelAt (image, 200, 14);
    EXPECT_LT (dimmed.getAlpha(), 0xff) << "the Playback tab is dimmed";
}
