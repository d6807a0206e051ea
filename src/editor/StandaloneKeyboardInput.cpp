#include "editor/StandaloneKeyboardInput.h"

#include "controls/FileChooserLaunch.h"
#include "editor/DisplayKeyboardFocus.h"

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

bool StandaloneKeyboardInput::applicationHasTheKeyboard()
{
    // The system's file chooser is a program of its own that the window opened.
    if (isAFileChooserOpen())
        return true;
    // The display knows where the keys go. The framework's own record of it, whether the application is the foreground
    // process, misses the keyboard leaving as one of the application's windows closes: a closing box gives the keys
    // back to the display, which may send them to another application under the pointer.
    if (const auto toTheApplication = displaySendsTheKeysToTheApplication())
        return *toTheApplication;
    return juce::Process::isForegroundProcess();
}

StandaloneKeyboardInput::StandaloneKeyboardInput (KeyboardNoteSink& noteSink, bool isStandalone,
                                                  KeyDownQuery keyDownQuery, KeyboardOwnerQuery keyboardOwnerQuery)
    : sink (noteSink), standalone (isStandalone), isKeyDown (std::move (keyDownQuery)),
      hasKeyboard (std::move (keyboardOwnerQuery))
{
    HeldNoteKeys::addPlayer (*this);
    if (standalone && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::Desktop::getInstance().addFocusChangeListener (this);
}

StandaloneKeyboardInput::~StandaloneKeyboardInput()
{
    if (standalone && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::Desktop::getInstance().removeFocusChangeListener (this);
    HeldNoteKeys::removePlayer (*this);
}

void StandaloneKeyboardInput::setEnabled (bool on)
{
    enabled = on && standalone;
    if (enabled)
        return;
    releaseAllNotes();
    keysToLetGoFirst.clear();
    keysToLetGoFoundUp.clear();
    keyboardAway = false;
    lookAtTheKeyboard = false;
    watchWhileNeeded();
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
    keysFoundUp.erase (c); // down again: a key-up was an auto-repeat's
    if (heldKeys.count (c) != 0)
        return; // a held key's auto-repeat plays nothing
    heldKeys[c] = note;
    keyboardSeen = keyboardSeen || hasKeyboard();
    sink.noteOn (note, velocity, kChannel);
    watchWhileNeeded();
}

void StandaloneKeyboardInput::handleNoteOff (wchar_t key)
{
    const auto held = heldKeys.find (lowerCaseLetter (key));
    if (held == heldKeys.end())
        return;
    const int note = held->second;
    keysFoundUp.erase (held->first);
    heldKeys.erase (held);
    sink.noteOff (note, kChannel);
}

void StandaloneKeyboardInput::releaseAllNotes()
{
    keysFoundUp.clear();
    const auto taken = std::exchange (heldKeys, {});
    for (const auto& [key, note] : taken)
        sink.noteOff (note, kChannel);
    watchWhileNeeded();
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
    // The repeat of a key held as the keyboard came back may arrive before the watch's next tick.
    if (keyboardAway && hasKeyboard())
        takeKeyboardBack();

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
    if (keysToLetGoFirst.count (c) != 0)
    {
        keysToLetGoFoundUp.erase (c); // down again: a key-up was an auto-repeat's
        return true;
    }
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
    // A key-up only tells the watch to look: the key-down of an auto-repeat may still be on its way.
    return std::any_of (heldKeys.begin(), heldKeys.end(),
                        [this] (const auto& held) { return !isKeyDown ((int) held.first); });
}

void StandaloneKeyboardInput::watchHeldKeys()
{
    ++ticksWatched;
    // Only an application that had the keyboard can lose it: without a display's focus (a test's synthetic keys) the
    // keys' own states stand.
    if (hasKeyboard())
    {
        keyboardSeen = true;
        ticksAway = 0;
        lookAtTheKeyboard = false;
        if (keyboardAway)
            takeKeyboardBack();
    }
    else if (!keyboardSeen || keyboardAway)
    {
        lookAtTheKeyboard = false;
    }
    else if (++ticksAway >= kTicksAwayToLetGo)
    {
        letGoOfEveryKeyForAnotherApplication();
        return;
    }

    std::vector<wchar_t> upTwice;
    std::set<wchar_t> up;
    for (const auto& [key, note] : heldKeys)
    {
        if (isKeyDown ((int) key))
            continue;
        if (keysFoundUp.count (key) != 0)
            upTwice.push_back (key);
        else
            up.insert (key);
    }
    keysFoundUp = std::move (up);
    for (auto key : upTwice)
        handleNoteOff (key);
    forgetKeysLetGo();
    watchWhileNeeded();
}

void StandaloneKeyboardInput::letGoOfEveryKeyForAnotherApplication()
{
    for (const auto& [key, note] : heldKeys)
        keysToLetGoFirst.insert (key);
    keyboardAway = true;
    lookAtTheKeyboard = false;
    releaseAllNotes();
}

void StandaloneKeyboardInput::takeKeyboardBack()
{
    keyboardAway = false;
    // The display told the window which keys are down as it gave the keyboard back.
    for (const auto row : {kLowerRow, kUpperRow})
        for (const auto key : row)
            if (isKeyDown ((int) key))
                keysToLetGoFirst.insert (key);
}

void StandaloneKeyboardInput::forgetKeysLetGo()
{
    // Let go once two ticks in a row find it up, as a held key's note ends.
    for (auto key = keysToLetGoFirst.begin(); key != keysToLetGoFirst.end();)
    {
        if (isKeyDown ((int) *key))
        {
            keysToLetGoFoundUp.erase (*key);
            ++key;
        }
        else if (keysToLetGoFoundUp.erase (*key) != 0)
        {
            key = keysToLetGoFirst.erase (key);
        }
        else
        {
            keysToLetGoFoundUp.insert (*key);
            ++key;
        }
    }
}

void StandaloneKeyboardInput::globalFocusChanged (juce::Component*)
{
    if (!isEnabled())
        return;
    keyboardSeen = keyboardSeen || hasKeyboard();
    lookAtTheKeyboard = true;
    watchWhileNeeded();
}

void StandaloneKeyboardInput::watchWhileNeeded()
{
    // While another application has the keyboard, the keys read as they were when it went: there is nothing to watch
    // until a focus change brings it back.
    const bool needed = !heldKeys.empty() || (!keyboardAway && !keysToLetGoFirst.empty()) || lookAtTheKeyboard;
    if (!needed)
        stopTimer();
    else if (!isTimerRunning())
        startTimer (kWatchPeriodMs);
}

bool StandaloneKeyboardInput::holdsNoteOf (const juce::KeyPress& key) const
{
    // A key that waits to be let go was a note key held down too: its repeats type nothing.
    const auto c = lowerCaseLetter ((wchar_t) key.getTextCharacter());
    return isEnabled() && (heldKeys.count (c) != 0 || keysToLetGoFirst.count (c) != 0);
}
