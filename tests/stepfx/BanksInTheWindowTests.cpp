#include "editor/FileActionsRig.h"
#include "stepfx/BankBar.h"
#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// The bank bar in the real window over the real processor: after a double click, a paste and a swap, the host hears
// the playing bank's steps, on the same samples as before.

namespace
{
constexpr std::int64_t kBeat = 22050; // a step of the Init pattern at 120 BPM and 44.1 kHz

struct PlayedSteps
{
    std::int64_t keySample = 0;
    HostEvents noteOns;
};

// A key held for two steps, then released; the first step falls at the block after the key was routed.
PlayedSteps playTwoSteps (ProcessorHost& host)
{
    PlayedSteps played;
    const auto before = host.events().size();
    host.sendAndRoute (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90));
    played.keySample = host.host.getSamplePosition();
    host.renderUntil (played.keySample + 2 * kBeat - 1000);
    host.sendAndRoute (juce::MidiMessage::noteOff (1, 60));
    host.renderUntil (host.host.getSamplePosition() + kBeat);
    host.runAsyncWork();
    for (auto i = before; i < host.events().size(); ++i)
        if (host.events()[i].kind == HostEvent::Kind::noteOn)
            played.noteOns.push_back (host.events()[i]);
    return played;
}

struct BankWindow
{
    BankWindow()
    {
        page.switchView (StepEffects::stepsView);
        pumpMessages (20);
        page.menuPresenter = [this] (const stepfx::MenuSpec&, juce::Component&, std::function<void (int)> result)
        { result (answer); };
    }

    void turnFirstVelocity (int velocity)
    {
        inAMessage (
            [&] { page.getKnob (stepfx::velocityColumn, 0).slider.setValue (velocity, juce::sendNotificationSync); });
        pumpMessages (20);
    }

    void menu (int bank, int id)
    {
        answer = id;
        SyntheticMouse (page.getBankButton (bank)).click ({10.0f, 10.0f}, rightButton());
        pumpMessages (20);
    }

    // The first two steps: their velocities, and whether they fell a step apart from the first block after the key.
    void expectPlays (int firstVelocity, const char* what)
    {
        SCOPED_TRACE (what);
        const auto played = playTwoSteps (files.rig.host);
        ASSERT_GE (played.noteOns.size(), 2u);
        EXPECT_EQ (played.noteOns[0].data2, firstVelocity);
        EXPECT_EQ (played.noteOns[0].sample, played.keySample);
        EXPECT_EQ (played.noteOns[1].sample, played.keySample + kBeat);
    }

    FileActionsRig files;
    // On screen, so the bank buttons take real presses.
    OnScreen screen{files.editor(), files.editor().getWidth(), files.editor().getHeight()};
    StepEffects& page = files.editor().stepEffects;
    int answer = 0;
};
} // namespace

TEST (BanksInTheWindow, ThePlayingBankIsWhatTheHostHearsAfterADoubleClickAPasteAndASwap)
{
    BankWindow window;
    auto& page = window.page;
    auto& stepFx = window.files.block (0).stepFx;
    window.turnFirstVelocity (30);

    // C is edited while A keeps playing.
    SyntheticMouse (page.getBankButton (2)).click ({10.0f, 10.0f});
    pumpMessages (20);
    ASSERT_EQ (stepFx.cueBank, 2);
    window.turnFirstVelocity (70);
    window.expectPlays (30, "C cued, A plays");

    SyntheticMouse (page.getBankButton (2)).doubleClick ({10.0f, 10.0f});
    pumpMessages (20);
    ASSERT_EQ (stepFx.liveBank, 2);
    EXPECT_EQ (window.files.editor().visibleStepFxBankSequenceLayer, 2) << "the panel shows C's layer";
    window.expectPlays (70, "C double-clicked");

    // A pasted onto the playing bank C.
    window.menu (0, stepfx::kBankCopyItem);
    window.menu (2, stepfx::kBankPasteItem);
    window.expectPlays (30, "A pasted onto C");

    // B, edited to 110, swapped with the playing C.
    SyntheticMouse (page.getBankButton (1)).click ({10.0f, 10.0f});
    pumpMessages (20);
    window.turnFirstVelocity (110);
    window.menu (1, stepfx::kBankSwapItemBase + 2);
    EXPECT_EQ (stepFx.liveBank, 2);
    window.expectPlays (110, "B swapped with C");

    // The saved preset holds the playing and the edited bank.
    SyntheticMouse (page.getBankButton (2)).doubleClick ({10.0f, 10.0f});
    pumpMessages (20);
    window.files.processor().presetName = "Banks";
    window.files.answer = window.files.presets.getChildFile ("Banks.vlmp");
    inAMessage ([&] { window.files.editor().savePresetToFile(); });
    const auto text = window.files.answer.loadFileAsString();
    EXPECT_TRUE (text.contains ("liveBank=\"2\"")) << text.substring (0, 400);
    EXPECT_TRUE (text.contains ("cueBank=\"2\""));
}
