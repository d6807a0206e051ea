#include "editor/StandaloneKeyboardInput.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace
{
// The two rows of keys, each from its C.
constexpr std::wstring_view kLowerRow = L"zsxdcvgbhnjm,l.;/";
constexpr std::wstring_view kUpperRow = L"q2w3er5t6y7ui9o0p[=]";
constexpr int kLowerRowBase = 60;
constexpr int kUpperRowBase = 72;

wchar_t lowerCaseLetter (wchar_t key)
{
    return (key >= L'A' && key <= L'Z') ? (wchar_t) (key - L'A' + L'a') : key;
}
} // namespace

StandaloneKeyboardInput::StandaloneKeyboardInput (KeyboardNoteSink& noteSink, bool isStandalone,
                                                  KeyDownQuery keyDownQuery)
    : sink (noteSink), standalone (isStandalone), isKeyDown (std::move (keyDownQuery))
{
}

void StandaloneKeyboardInput::setEnabled (bool on)
{
    enabled = on && standalone;
    if (!enabled)
        releaseAllNotes();
}

int StandaloneKeyboardInput::getNoteForChar (wchar_t key) const
{
    const wchar_t c = lowerCaseLetter (key);
    int base = -1;
    if (const auto lower = kLowerRow.find (c); lower != std::wstring_view::npos)
        base = kLowerRowBase + (int) lower;
    else if (const auto upper = kUpperRow.find (c); upper != std::wstring_view::npos)
        base = kUpperRowBase + (int) upper;
    if (base < 0)
        return -1;
    return std::clamp (base + 12 * octave, 0, 127);
}

void StandaloneKeyboardInput::handleNoteOn (wchar_t key, int note)
{
    const wchar_t c = lowerCaseLetter (key);
    if (heldKeys.count (c) != 0)
        return; // a held key's auto-repeat plays nothing
    heldKeys[c] = note;
    sink.noteOn (note, velocity, kChannel);
    if (!isTimerRunning())
        startTimer (kReleaseGraceMs);
}

void StandaloneKeyboardInput::handleNoteOff (wchar_t key)
{
    const auto held = heldKeys.find (lowerCaseLetter (key));
    if (held == heldKeys.end())
        return;
    const int note = held->second;
    heldKeys.erase (held);
    sink.noteOff (note, kChannel);
}

void StandaloneKeyboardInput::releaseAllNotes()
{
    keysGoingUp.clear();
    stopTimer();
    const auto taken = std::exchange (heldKeys, {});
    for (const auto& [key, note] : taken)
        sink.noteOff (note, kChannel);
}

void StandaloneKeyboardInput::changeOctave (int delta)
{
    releaseAllNotes();
    octave = std::clamp (octave + delta, kMinOctave, kMaxOctave);
}

void StandaloneKeyboardInput::changeVelocity (int delta)
{
    velocity = std::clamp (velocity + delta, 0, 127);
}

bool StandaloneKeyboardInput::playsAsNote (const juce::KeyPress& key) const
{
    const auto mods = key.getModifiers();
    if (!isEnabled() || mods.isShiftDown() || mods.isCtrlDown() || mods.isCommandDown() || mods.isAltDown())
        return false;
    return getNoteForChar ((wchar_t) key.getTextCharacter()) >= 0;
}

bool StandaloneKeyboardInput::keyPressed (const juce::KeyPress& key)
{
    if (!isEnabled())
        return false;

    const wchar_t c = lowerCaseLetter ((wchar_t) key.getTextCharacter());
    if (key.getModifiers().isShiftDown())
    {
        switch (c)
        {
        case L'a':
            changeVelocity (-kVelocityStep);
            return true;
        case L's':
            changeVelocity (kVelocityStep);
            return true;
        case L'x':
            changeOctave (1);
            return true;
        case L'z':
            changeOctave (-1);
            return true;
        default:
            return false;
        }
    }

    const int note = getNoteForChar (c);
    if (note < 0)
        return false;
    if (keysGoingUp.erase (c) != 0)
        return true; // the key-down of an auto-repeat: the key never went up
    handleNoteOn (c, note);
    return true;
}

bool StandaloneKeyboardInput::keyStateChanged()
{
    if (!isEnabled())
    {
        releaseAllNotes();
        return false;
    }

    bool anyWentUp = false;
    for (const auto& [key, note] : heldKeys)
        if (!isKeyDown ((int) key) && keysGoingUp.insert (key).second)
            anyWentUp = true;
    if (anyWentUp && !isTimerRunning())
        startTimer (kReleaseGraceMs);
    return anyWentUp;
}

void StandaloneKeyboardInput::releaseKeysStillUp()
{
    stopTimer();
    const auto goingUp = std::exchange (keysGoingUp, {});
    for (auto key : goingUp)
        if (!isKeyDown ((int) key))
            handleNoteOff (key);
}

void StandaloneKeyboardInput::noticeKeysGoneUpUnseen()
{
    if (heldKeys.empty())
        return;
    for (const auto& [key, note] : heldKeys)
        if (!isKeyDown ((int) key))
            keysGoingUp.insert (key);
    startTimer (kReleaseGraceMs);
}
