/*
 * Turns the StepFX grid's stored integers into the short texts its knobs show, and converts
 * Duration values to beats and back. Duration 1 to 13 indexes kBeats and also picks the note and
 * rest glyphs, so the order of that table and the arithmetic in glyphForDuration must agree. The
 * functions keep no state, and each result depends on the arguments alone.
 */
#include "stepfx/StepFxLabels.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace stepfx
{
namespace
{
// Indexed by Duration value, longest first after the 0 entry: 1 is 8 beats, 7 is 1 beat, 13 is
// 0.125. durationForBeats relies on the falling order to settle ties.
constexpr std::array<double, 14> kBeats{0.0, 8.0, 6.0, 4.0, 3.0, 2.0, 1.5, 1.0, 0.75, 0.5, 0.375, 0.25, 0.1875, 0.125};

constexpr juce::juce_wchar kNoteBreve = 0x1D15C;
constexpr juce::juce_wchar kRestBreve = 0x1D13A;
constexpr juce::juce_wchar kRestQuarter = 0x1D13D;

juce::String glyph (juce::juce_wchar c)
{
    return juce::String::charToString (c);
}

// Duration 1 is the breve; then each pair is (dotted, plain) of the next shorter value.
juce::String glyphForDuration (int duration, juce::juce_wchar breve)
{
    if (duration == 1)
        return glyph (breve);
    // Duration 6 gives 3 with a dot, a dotted quarter (1.5 beats in kBeats); 7 gives 3 without
    // one, a plain quarter.
    const int shorter = duration / 2; // 2,3 -> 1 (whole); 4,5 -> 2 (half); ...
    const bool dotted = duration % 2 == 0;
    return glyph (breve + (juce::juce_wchar) shorter) + (dotted ? "." : "");
}

} // namespace

// Note glyphs of the ratchet delay's synced values 1..8: whole, half, quarter, eighth, 16th, 32nd, 64th, breve.

juce::String syncGlyph (int base)
{
    return base == 8 ? glyph (kNoteBreve) : glyph (kNoteBreve + (juce::juce_wchar) base);
}

// The octave is dropped, so 61 gives "C#". Negative notes are caught first because % would turn
// them into a negative index.
juce::String midiNoteLabel (int note)
{
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return note < 0 ? juce::String ("?") : juce::String (names[note % 12]);
}

juce::String directionLabel (int value)
{
    if (value == 0)
        return "Rnd";
    return value > 0 ? "+" + juce::String (value) : juce::String (value);
}

juce::String velLabel (int value)
{
    return juce::String (value);
}

// Reads the gate as hundredths: 50 gives ".5", 55 gives ".55" and 5 gives ".05", where the zero
// padding keeps 5 apart from 50.
juce::String gateLabel (int value)
{
    if (value >= 100)
        return "1.0";
    if (value % 10 == 0)
        return "." + juce::String (value / 10);
    return juce::String::formatted (".%02d", value);
}

juce::String durLabel (int value)
{
    if (value <= 0 || value > 13)
        return "G";
    return glyphForDuration (value, kNoteBreve);
}

juce::String durationTooltip (bool durationLocked)
{
    if (!durationLocked)
        return "Duration";
    return "Duration Lock: the clock bank's Clock Reads set the rhythm (one read is enough). "
           "Remove every Clock Read with \"-\" on the sequence panel to set Durations per step.";
}

juce::String restLabel (int rest, int duration, bool durationLocked)
{
    if (rest <= 0)
        return "-";
    if (rest >= 2)
        return "Skip";
    if (durationLocked || duration <= 0 || duration > 13)
        return glyph (kRestQuarter);
    return glyphForDuration (duration, kRestBreve);
}

juce::String ratNLabel (int value)
{
    return juce::String (value);
}

juce::String ratchetTypeLabel (int type, int syncValue)
{
    switch (type)
    {
    case 1:
        return "=";
    case 2:
        return ".";
    case 3:
        return "sw";
    case 4:
        return "fr";
    default:
        break;
    }
    // Sync 1 to 8 is a plain note value and 9 to 16 repeats them as triplets: 11 becomes 3, the
    // quarter glyph, followed by "3".
    const int sync = std::clamp (syncValue, 0, 16);
    if (sync == 0)
        return "del";
    return syncGlyph (sync > 8 ? sync - 8 : sync) + (sync > 8 ? "3" : "");
}

juce::String ratDelayLabel (int milliseconds)
{
    const int ms = std::clamp (milliseconds, 0, 5000);
    if (ms < 1000)
        return juce::String (ms) + "ms";
    return juce::String (ms / 1000.0, 2) + "s";
}

juce::String stackBankLabel (int value)
{
    if (value <= 0)
        return "Off";
    // Values 1 to 12 map to A to L; larger ones stay at L.
    return juce::String::charToString ((juce::juce_wchar) ('A' + std::min (value, 12) - 1));
}

juce::String stackGateLabel (int value)
{
    return juce::String (std::max (value, 0));
}

juce::String alternativeLabel (int value)
{
    return "A" + juce::String (std::clamp (value, 1, 4));
}

juce::String ccValLabel (int value)
{
    return juce::String (value);
}

double durationBeats (int duration)
{
    return duration >= 1 && duration <= 13 ? kBeats[(size_t) duration] : 0.0;
}

int durationForBeats (double beats)
{
    // Written as a negated test so that NaN returns 0 too, along with zero and negative lengths.
    if (!(beats > 0.0))
        return 0;
    int best = 1;
    // The strict comparison keeps the earlier, longer value on a tie: 7 beats is 1 away from both
    // 8 and 6, and stays at value 1.
    for (int i = 2; i <= 13; ++i)
        if (std::abs (kBeats[(size_t) i] - beats) < std::abs (kBeats[(size_t) best] - beats))
            best = i;
    return best;
}
} // namespace stepfx
