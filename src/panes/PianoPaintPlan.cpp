/*
 * Turns the state of the piano pane into a paint plan and draws such a plan. The building half
 * sorts the display notes into passes, gathers flags per key (or per key and bank in polyphonic
 * display), and resolves them into fills, bands, range ends and held dots. It also builds a list
 * of layers whose order is their paint order. It draws nothing and takes the time as an argument.
 * The painting half works from the plan and a size, covering white keys with black keys, then
 * bands, layers and dots. Both halves place keys through PianoKeyGeometry, and arrays of keys are
 * indexed by slot().
 */
#include "panes/PianoPaintPlan.h"

#include "panes/PianoKeyGeometry.h"

#include <algorithm>
#include <bitset>
#include <numeric>

namespace
{
using namespace PianoKeyGeometry;
using Fill = PianoPaintPlan::Fill;
using Layer = PianoPaintPlan::Layer;

const juce::Colour kBackground (0xff555555);
const juce::Colour kWhiteKey (0xffffffff);
const juce::Colour kBlackKey (0xff050505);
// Pass colours come in pairs, ordinary note and root. The shown pair serves the pass on display,
// the next pair the second pass at rest, and the muted pair replaces both when the pattern has no
// MIDI output.
const juce::Colour kShownPass (0xffff0000);
const juce::Colour kShownRoot (0xff6495ed);
const juce::Colour kNextPass (0xffdd6600);
const juce::Colour kNextRoot (0xff3366cc);
const juce::Colour kMutedPass (0xff777d80);
const juce::Colour kMutedRoot (0xff8f969a);
const juce::Colour kPlayingMain (0xff32cd32);
const juce::Colour kPlayingStack (0xff80e880);
const juce::Colour kMutedPlaying (0xff9aa0a4);
const juce::Colour kSilentWhite (0xffd3d3d3);
const juce::Colour kSilentBlack (0xff696969);
const juce::Colour kStripe (0xff808080);
const juce::Colour kRangeEnd (0xffffff00);
const juce::Colour kHeldInput (0xff4d8dff);
const juce::Colour kMutedOverlay (0xff7d8386);
const juce::Colour kMutedOverlayPlaying (0xff969c9f);
const juce::Colour kSourceGrey (0xff8f969a);
// Inclusive limit: a voice that started exactly 600 ms ago still counts as live.
constexpr juce::uint32 kVoiceLifetimeMs = 600;
// Notes 21 to 108, both ends included: 108 - 21 + 1 = 88. Every per-key array and bitset here has
// this size.
constexpr size_t kKeyCount = 88;

// Maps a note to 0..87, so 60 becomes 39. The note must be on the keyboard: below 21 the negative
// difference would turn into a huge size_t.
size_t slot (int note)
{
    return (size_t) (note - kLowestNote);
}

// What one key shows of the focused pattern's passes.
struct KeyMark
{
    bool present = false;
    bool root = false;
    // Sounding and silent can both be set, as several notes of one pass may fall on the same key.
    // The fill then treats the key as sounding.
    bool inShown = false, soundingShown = false, silentShown = false;
    bool inNext = false, soundingNext = false, silentNext = false;
    // Set by overlap highlighting alone, where the colour depends on the number of voices.
    // Otherwise the fill derives its colour from `root`.
    bool shownColourSet = false, nextColourSet = false;
    juce::Colour shownColour, nextColour;
};

// One pattern bank's share of a key.
struct PolySectionCell
{
    // The root flags are raised by sounding notes only, whereas KeyMark's plain pass marking also
    // takes rests into account.
    bool inShown = false, soundingShown = false, silentShown = false, rootShown = false;
    bool inNext = false, soundingNext = false, silentNext = false, rootNext = false;
};

juce::Colour shownBase (bool root, bool muted)
{
    return muted ? (root ? kMutedRoot : kMutedPass) : (root ? kShownRoot : kShownPass);
}

juce::Colour nextBase (bool root, bool muted)
{
    return muted ? (root ? kMutedRoot : kMutedPass) : (root ? kNextRoot : kNextPass);
}

// Which pass each display note belongs to: a pattern that wraps inside its range starts a new pass where it turns back.
std::vector<int> passesOf (const std::vector<PianoNoteEntry>& notes, const std::vector<int>& intervals)
{
    // Without a wrapped note everything stays in pass 0, so a pattern that merely moves up and
    // down is not split.
    std::vector<int> pass (notes.size(), 0);
    const bool wraps =
        std::any_of (notes.begin(), notes.end(), [] (const PianoNoteEntry& n) { return n.rangeWrapped > 0; });
    if (!wraps)
        return pass;
    // The sign of the sum gives the pattern's direction; a sum of zero counts as rising.
    const long long sum = std::accumulate (intervals.begin(), intervals.end(), 0LL);
    for (size_t i = 1; i < notes.size(); ++i)
    {
        // Rising example: 60, 64, 67, 62, 65 gives passes 0, 0, 0, 1, 1, because 62 lies below 67.
        // A repeated note does not turn.
        const bool turns = sum >= 0 ? notes[i].note < notes[i - 1].note : notes[i].note > notes[i - 1].note;
        // Pass numbers never decrease along the list. The plan builder relies on this when it
        // reads the pass count from the last entry.
        pass[i] = pass[i - 1] + (turns ? 1 : 0);
    }
    return pass;
}

// The display note that plays now, -1 none.
int playingDisplayIndex (const PianoDisplayState& state)
{
    const auto& notes = state.displayNotes;
    // The length check also keeps the modulo below from dividing by zero.
    if (state.playingStep < 0 || state.displayLength <= 0 || notes.empty())
        return -1;
    // The step may run past the displayed length: with a length of 8, step 9 is entry 1.
    const int s = state.playingStep % state.displayLength;
    // A list longer than the displayed length is counted without its cycle-end entries. With
    // length 3 and entries A, B (cycle end), C, D, step 1 is C at index 2. The counter advances
    // only for entries that are not cycle ends, because && stops before it otherwise.
    if (state.displayLength < (int) notes.size())
    {
        int counted = 0;
        for (size_t i = 0; i < notes.size(); ++i)
            if (!notes[i].cycleEnd && counted++ == s)
                return (int) i;
        return -1;
    }
    // The length can also exceed the list; a step beyond the last note then has no display note.
    return s < (int) notes.size() ? s : -1;
}

// Besides the age, the bank must be 0 to 3 and note and step must be set, so a default PolyVoice
// is never live.
bool voiceIsLive (const PianoDisplayState::PolyVoice& voice, juce::uint32 now)
{
    // Unsigned difference: right across the counter's wrap.
    return voice.bank >= 0 && voice.bank <= 3 && voice.note >= 0 && voice.step >= 0 &&
           (juce::uint32) (now - voice.startTime) <= kVoiceLifetimeMs;
}

// Black keys get a darker shade, a little more so for a main note than for a stack note. The note
// is not checked here; callers pass notes that lie on the keyboard.
Layer markLayer (int note, juce::Colour colour, float alpha, bool main)
{
    if (isBlackKey (note))
        colour = colour.darker (main ? 0.2f : 0.15f);
    return {note, Layer::Kind::mark, colour.withAlpha (alpha)};
}

Layer stripeLayer (int note, juce::Colour colour, float alpha, float thickness, float spacing)
{
    return {note, Layer::Kind::stripes, colour.withAlpha (alpha), thickness, spacing};
}

// The two zeros fill thickness and spacing, which the painter reads for stripes only. The bank
// selects the quarter of the key.
Layer bandLayer (int note, int bank, juce::Colour colour, float alpha)
{
    if (isBlackKey (note))
        colour = colour.darker (0.18f);
    return {note, Layer::Kind::band, colour.withAlpha (alpha), 0.0f, 0.0f, bank};
}

// Calls `visit` once for every distinct note of the list that lies on the keyboard.
template <typename Notes, typename Visit>
void forEachDistinctKey (const Notes& notes, Visit&& visit)
{
    // Layers are translucent, so a note listed twice would come out stronger without this. The
    // keyboard test must come first, since slot() is valid only for the 88 keys. First appearances
    // keep their order.
    std::bitset<kKeyCount> seen;
    for (int note : notes)
        if (isOnKeyboard (note) && !seen.test (slot (note)))
        {
            seen.set (slot (note));
            visit (note);
        }
}
} // namespace

// Returns copies in paint order, so the last one lies on top.
std::vector<PianoPaintPlan::Layer> PianoPaintPlan::layersOn (int note) const
{
    std::vector<Layer> on;
    for (const auto& layer : layers)
        if (layer.note == note)
            on.push_back (layer);
    return on;
}

// Finds the note the pattern starts from, always within the 88 keys. With MIDI transposition
// active it is the runtime's root plus the octave and semitone shifts; otherwise it comes from the
// root pitch class and the saved octave.
int pianoStartNote (const SequenceSettings& settings, const PatternRuntimeState& runtime, int rootPitchClass)
{
    int start = 0;
    if (settings.midiTransposeActive)
        start = runtime.midiTransposeRoot;
    else
    {
        int octave = settings.savedStartingOctave;
        // Octave 9 is a special value: take the octave of the last played note, or 4 if there is
        // none. Note 64 gives 64 / 12 - 1 = 4.
        if (octave == 9)
            octave = runtime.lastPlayedMidiNote >= 0 ? runtime.lastPlayedMidiNote / 12 - 1 : 4;
        // Pitch class 0 in octave 4 gives 0 + 48 + 12 = 60.
        start = rootPitchClass + 12 * octave + 12;
        // Moving by a whole octave keeps the pitch class, which clamping would not: pitch class 0
        // in octave 0 gives 12 and becomes 24. At the top, pitch class 2 in octave 8 gives 110 and
        // becomes 98.
        if (start < kLowestNote)
            start += 12;
        if (start >= kHighestNote + 1)
            start -= 12;
    }
    // Catches what a single octave could not bring in, and a transposition root off the keyboard.
    // The shifts below start from the clamped value: root 10 with one octave up gives 21 + 12 =
    // 33, not 22.
    start = std::clamp (start, kLowestNote, kHighestNote);
    if (settings.midiTransposeActive)
        start =
            std::clamp (start + 12 * settings.midiOctaveShift + settings.midiSemitoneShift, kLowestNote, kHighestNote);
    return start;
}

// The front edge of a black key takes 13% of its height, held between 2 and 7 pixels. At a piano
// height of 50 that is 0.13 x 31, about 4; at 100 the result of 8.06 is cut to 7.
float pianoBevel (float height)
{
    return std::clamp (0.13f * blackKeyHeight (height), 2.0f, 7.0f);
}

// The area of a key that overlays may cover. A black key's outline stops above its bevel. A white
// key's leaves out the upper corners where black keys lie, so marks drawn after the black keys do
// not run over them.
juce::Path pianoKeyOutline (int note, float width, float height)
{
    const auto key = keyBounds (note, width, height);
    juce::Path path;
    if (isBlackKey (note))
    {
        path.addRectangle (key.getX(), 0.0f, key.getWidth(),
                           std::max (blackKeyHeight (height) - pianoBevel (height), 0.0f));
        return path;
    }
    const int pc = pitchClassOf (note);
    // A black key is 0.6 of a white key wide and centred on the boundary, so it takes 0.3 of the
    // width from the white key on either side.
    const float notch = 0.5f * kBlackWidthRatio * key.getWidth();
    // D, E, G, A and B have a black key to their left; C, D, F, G and A have one to their right.
    // Pitch class alone decides, so D, G and A are notched on both sides.
    const float left = (pc == 2 || pc == 4 || pc == 7 || pc == 9 || pc == 11) ? notch : 0.0f;
    const float right = (pc == 0 || pc == 2 || pc == 5 || pc == 7 || pc == 9) ? notch : 0.0f;
    const float x = key.getX(), w = key.getWidth(), bh = blackKeyHeight (height);
    // Runs clockwise from the top left. Where a notch is 0 its corner points fall on the straight
    // edge and the side stays plain.
    path.startNewSubPath (x + left, 0.0f);
    path.lineTo (x + w - right, 0.0f);
    path.lineTo (x + w - right, bh);
    path.lineTo (x + w, bh);
    path.lineTo (x + w, height);
    path.lineTo (x, height);
    path.lineTo (x, bh);
    path.lineTo (x + left, bh);
    path.closeSubPath();
    return path;
}

// Settings and runtime may be null: the plan then has no range ends, and polyphonic display needs
// a valid displayBaseNote to place its banks. The order of the steps matters, because `marks` and
// `cells` are filled first, resolved into fills and bands, and read again when the layers of
// feeding patterns are chosen.
PianoPaintPlan buildPianoPaintPlan (const PianoDisplayState& state, const SequenceSettings* settings,
                                    const PatternRuntimeState* runtime,
                                    const std::vector<PianoOtherPatternOverlay>& overlays, juce::uint32 now)
{
    PianoPaintPlan plan;
    const bool muted = state.currentPatternMidiOutNone;
    const bool providers = settings != nullptr && runtime != nullptr;
    const auto& notes = state.displayNotes;

    // Passes: the one that plays is shown alone; at rest the first is shown and the second follows in orange.
    const auto pass = passesOf (notes, state.intervals);
    const int passCount = pass.empty() ? 1 : pass.back() + 1;
    const int playing = playingDisplayIndex (state);
    plan.shownPass = playing >= 0 ? pass[(size_t) playing] : 0;
    // Passes count from 0, so -1 matches none and no note is treated as belonging to a next pass.
    plan.nextPass = playing < 0 && passCount >= 2 ? 1 : -1;

    std::array<KeyMark, kKeyCount> marks{};
    // Several notes can share a key, so flags are only ever added here. Notes of other passes and
    // notes off the keyboard are left out.
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const bool shown = pass[i] == plan.shownPass, next = pass[i] == plan.nextPass;
        if ((!shown && !next) || !isOnKeyboard (notes[i].note))
            continue;
        auto& mark = marks[slot (notes[i].note)];
        mark.present = true;
        mark.root = mark.root || state.rootNotes.count (notes[i].note) > 0;
        const bool silent = notes[i].rest || notes[i].skip;
        (shown ? mark.inShown : mark.inNext) = true;
        if (silent)
            (shown ? mark.silentShown : mark.silentNext) = true;
        else
            (shown ? mark.soundingShown : mark.soundingNext) = true;
    }

    // Polyphonic banks: each trigger note transposes the pattern into its own bank's share of the keys.
    std::array<std::array<PolySectionCell, 4>, kKeyCount> cells{};
    // Tells the later steps that the banks are to appear as separate bands and that `cells` holds
    // what the keys show.
    bool haveCells = false;
    if (state.polyphonicDisplayMode && !notes.empty())
    {
        // A copy, so that the fallbacks below can fill it in without touching the state. The
        // lambda refers to this copy and therefore sees their result when called again.
        auto triggers = state.bankTriggerNotes;
        const auto noneSet = [&triggers]
        { return std::all_of (triggers.begin(), triggers.end(), [] (int t) { return t < 0; }); };
        // Without triggers per bank, the first four polyphonic trigger notes go to banks 0 to 3 in
        // order. If that list is empty too, the single shown trigger is used in its own bank.
        if (noneSet())
        {
            for (size_t i = 0; i < std::min<size_t> (4, state.polyphonicTriggerNotes.size()); ++i)
                triggers[i] = state.polyphonicTriggerNotes[i];
            if (state.polyphonicTriggerNotes.empty() && state.shownTriggerNote >= 0)
                triggers[(size_t) std::clamp (state.shownTriggerBank, 0, 3)] = state.shownTriggerNote;
        }
        // If no trigger was found at all, the marks made above stay and the keys show the
        // untransposed pattern.
        if (!noneSet())
        {
            // The banks replace the plain pattern; keeping its marks would show the untransposed
            // notes as well.
            marks = {};
            int base = state.displayBaseNote;
            if (base < 0 && providers)
                base = pianoStartNote (*settings, *runtime, state.rootPitchClass);
            if (base >= 0)
                for (size_t bank = 0; bank < 4; ++bank)
                {
                    if (triggers[bank] < 0)
                        continue;
                    // With trigger 64 and base 60 the offset is 4, so display note 67 lands on key
                    // 71. The wide type keeps the sums from overflowing before the range check,
                    // and the cast back to int comes after it.
                    const long long offset = (long long) triggers[bank] - base;
                    for (size_t i = 0; i < notes.size(); ++i)
                    {
                        const bool shown = pass[i] == plan.shownPass, next = pass[i] == plan.nextPass;
                        const long long transposed = notes[i].note + offset;
                        if ((!shown && !next) || transposed < kLowestNote || transposed > kHighestNote)
                            continue;
                        auto& cell = cells[slot ((int) transposed)][bank];
                        haveCells = true;
                        const bool silent = notes[i].rest || notes[i].skip;
                        // rootNotes is looked up with the note before transposition, as are the
                        // plain marks; the transposed note would miss it.
                        const bool root = !silent && state.rootNotes.count (notes[i].note) > 0;
                        if (shown)
                        {
                            cell.inShown = true;
                            (silent ? cell.silentShown : cell.soundingShown) = true;
                            cell.rootShown = cell.rootShown || root;
                        }
                        else
                        {
                            cell.inNext = true;
                            (silent ? cell.silentNext : cell.soundingNext) = true;
                            cell.rootNext = cell.rootNext || root;
                        }
                    }
                }

            // Folds the four banks of a key into one mark. The first match wins: sounding in the
            // shown pass, silent in the shown pass, sounding in the next pass, silent in the next
            // pass.
            if (state.polyphonicOverlapHighlighting)
            {
                // Where voices meet the key darkens with their number.
                for (size_t k = 0; k < kKeyCount; ++k)
                {
                    const auto& banks = cells[k];
                    auto& mark = marks[k];
                    int sounding = 0;
                    bool root = false, silent = false;
                    for (const auto& cell : banks)
                    {
                        sounding += cell.soundingShown ? 1 : 0;
                        root = root || (cell.soundingShown && cell.rootShown);
                        silent = silent || cell.silentShown;
                    }
                    if (sounding > 0)
                    {
                        mark.present = mark.inShown = mark.soundingShown = true;
                        mark.root = root;
                        mark.shownColourSet = true;
                        // One voice keeps the base colour; two, three and four darken it by 0.12,
                        // 0.24 and 0.36.
                        mark.shownColour =
                            shownBase (root, muted).darker ((float) (std::min (sounding, 4) - 1) * 0.12f);
                        continue;
                    }
                    if (silent)
                    {
                        mark.present = mark.inShown = mark.silentShown = true;
                        continue;
                    }
                    // The same counters start afresh for the next pass, which is reached only if
                    // the shown pass has nothing on this key.
                    sounding = 0;
                    root = silent = false;
                    for (const auto& cell : banks)
                    {
                        sounding += cell.soundingNext ? 1 : 0;
                        root = root || (cell.soundingNext && cell.rootNext);
                        silent = silent || cell.silentNext;
                    }
                    if (sounding > 0)
                    {
                        mark.present = mark.inNext = mark.soundingNext = true;
                        mark.root = root;
                        mark.nextColourSet = true;
                        mark.nextColour = nextBase (root, muted).darker ((float) (std::min (sounding, 4) - 1) * 0.12f);
                    }
                    else if (silent)
                        mark.present = mark.inNext = mark.silentNext = true;
                }
                // The cells now live on in `marks`. Left true, this would paint quarter bands over
                // the merged keys.
                haveCells = false;
            }
        }
    }

    // The key fills.
    for (int note = kLowestNote; note <= kHighestNote; ++note)
    {
        const auto& mark = marks[slot (note)];
        auto& fill = plan.keys[slot (note)].fill;
        if (!mark.present || (!mark.inShown && !mark.inNext))
            continue;
        const bool black = isBlackKey (note);
        // A key in both passes takes the look of the shown one; the next pass colours only the
        // keys left over.
        if (mark.inShown)
        {
            // A rest is striped only if no note of the same pass sounds on that key.
            if (mark.silentShown && !mark.soundingShown)
                fill = {Fill::silent, black ? kSilentBlack : kSilentWhite};
            else
            {
                const auto colour = mark.shownColourSet ? mark.shownColour : shownBase (mark.root, muted);
                fill = {Fill::colour, black ? colour.darker (mark.root ? 0.30f : 0.20f) : colour};
            }
        }
        else if (mark.silentNext && !mark.soundingNext)
            fill = {Fill::silent, black ? kSilentBlack : kSilentWhite};
        else
        {
            const auto colour = mark.nextColourSet ? mark.nextColour : nextBase (mark.root, muted);
            fill = {Fill::colour, black ? colour.darker (mark.root ? 0.25f : 0.18f) : colour};
        }
    }

    // The default polyphonic look: every bank its own quarter band of the key.
    if (haveCells)
        for (int note = kLowestNote; note <= kHighestNote; ++note)
        {
            const bool black = isBlackKey (note);
            for (size_t bank = 0; bank < 4; ++bank)
            {
                // Same order of precedence as for whole keys, but decided for each bank alone, so
                // one key can show up to four different states.
                const auto& cell = cells[slot (note)][bank];
                auto& band = plan.keys[slot (note)].bands[bank];
                const auto coloured = [&] (juce::Colour c) { band = {Fill::colour, black ? c.darker (0.18f) : c}; };
                const PianoPaintPlan::KeyFill silent{Fill::silent, black ? kSilentBlack : kSilentWhite};
                if (cell.soundingShown)
                    coloured (shownBase (cell.rootShown, muted));
                else if (cell.silentShown)
                    band = silent;
                else if (cell.soundingNext)
                    coloured (nextBase (cell.rootNext, muted));
                else if (cell.silentNext)
                    band = silent;
            }
        }

    // The range the pattern moves in: its start and how far it reaches, by the direction of its intervals.
    if (providers && !state.intervals.empty())
    {
        // With start 60 and a range of 24, a rising pattern spans 60 to 84, a falling one 36 to
        // 60, and one whose intervals sum to zero spans 36 to 84.
        const int start = pianoStartNote (*settings, *runtime, state.rootPitchClass);
        const int range = 12 * settings->rangeOctaves + settings->rangeSemitones;
        const long long sum = std::accumulate (state.intervals.begin(), state.intervals.end(), 0LL);
        plan.rangeLow = std::clamp (sum > 0 ? start : start - range, kLowestNote, kHighestNote);
        plan.rangeHigh = std::clamp (sum < 0 ? start : start + range, kLowestNote, kHighestNote);
        // The clamping above makes both ends valid for slot(). An end on a black key gets no
        // frame, though rangeLow and rangeHigh still hold it.
        for (int end : {plan.rangeLow, plan.rangeHigh})
            if (!isBlackKey (end))
                plan.keys[slot (end)].rangeEnd = true;
    }

    // Everything from here on is appended in paint order, later layers covering earlier ones.
    // Moving a block changes what stays visible.
    auto& layers = plan.layers;
    // Other patterns that the same held notes start.
    for (const auto& overlay : overlays)
        if (overlay.kind == 0)
            forEachDistinctKey (
                overlay.notes,
                [&] (int note)
                {
                    // Missing MIDI output outranks the root colour.
                    const auto colour = overlay.midiOutNone
                                            ? kMutedOverlay
                                            : (overlay.rootNotes.count (note) > 0 ? kShownRoot : kShownPass);
                    layers.push_back (stripeLayer (note, colour, overlay.midiOutNone ? 0.48f : 0.42f, 2.85f, 7.0f));
                });
    // A loop of its own, so that the playing stripes of every such pattern lie above the resting
    // stripes of all of them.
    for (const auto& overlay : overlays)
        if (overlay.kind == 0)
            forEachDistinctKey (overlay.playingNotes,
                                [&] (int note)
                                {
                                    layers.push_back (
                                        stripeLayer (note, overlay.midiOutNone ? kMutedOverlayPlaying : kPlayingMain,
                                                     overlay.midiOutNone ? 0.66f : 0.60f, 3.3f, 7.0f));
                                });

    // What plays now.
    const auto playingMain = muted ? kMutedPlaying : kPlayingMain;
    const auto playingStack = muted ? kMutedPlaying : kPlayingStack;
    if (!state.polyphonicDisplayMode)
    {
        // Stack notes come first, so the main note stays on top if it is also in the stack.
        for (int note : state.playingStackNotes)
            if (isOnKeyboard (note))
                layers.push_back (markLayer (note, playingStack, 0.72f, false));
        if (isOnKeyboard (state.playingNote))
            layers.push_back (markLayer (state.playingNote, playingMain, 0.75f, true));
    }
    else if (!state.polyphonicOverlapHighlighting)
    {
        for (const auto& voice : state.polyVoices)
        {
            // Liveness is settled when the plan is built. An expired voice vanishes only with a
            // new plan made for a later `now`.
            if (!voiceIsLive (voice, now))
                continue;
            for (int note : voice.notes)
                if (isOnKeyboard (note))
                    layers.push_back (bandLayer (note, voice.bank, playingStack, 0.78f));
            if (isOnKeyboard (voice.note))
                layers.push_back (bandLayer (voice.note, voice.bank, playingMain, 0.82f));
        }
    }
    else
    {
        // Counts per key over all live voices, so that each key gets a single mark instead of
        // translucent ones piling up.
        std::array<int, kKeyCount> count{};
        std::bitset<kKeyCount> main;
        for (const auto& voice : state.polyVoices)
        {
            if (!voiceIsLive (voice, now))
                continue;
            if (isOnKeyboard (voice.note))
            {
                ++count[slot (voice.note)];
                main.set (slot (voice.note));
            }
            for (int note : voice.notes)
                if (isOnKeyboard (note))
                    ++count[slot (note)];
        }
        for (int note = kLowestNote; note <= kHighestNote; ++note)
            if (const int c = count[slot (note)]; c > 0)
            {
                // One voice having the key as its main note is enough for the main colour. The
                // darkening stops growing at a count of four, with 0.36.
                const bool isMain = main.test (slot (note));
                const auto colour =
                    (isMain ? playingMain : playingStack).darker ((float) (std::min (c, 4) - 1) * 0.12f);
                layers.push_back (markLayer (note, colour, 0.8f, isMain));
            }
    }

    // Notes passing through a void pattern.
    forEachDistinctKey (state.voidSoundingNotes,
                        [&] (int note) { layers.push_back (markLayer (note, playingMain, 0.75f, true)); });

    // Patterns that feed this one: grey, striped heavily where they meet what this pattern shows.
    const auto coincides = [&] (int note)
    {
        // In the default polyphonic look `marks` is empty, hence the separate look at `cells`
        // below. Silent notes do not count as meeting.
        const auto& mark = marks[slot (note)];
        if (mark.soundingShown || mark.soundingNext)
            return true;
        if (haveCells)
            for (const auto& cell : cells[slot (note)])
                if (cell.soundingShown || cell.soundingNext)
                    return true;
        const auto has = [note] (const std::vector<int>& list)
        { return std::find (list.begin(), list.end(), note) != list.end(); };
        if (note == state.playingNote || has (state.playingStackNotes) || has (state.voidSoundingNotes))
            return true;
        return std::any_of (state.polyVoices.begin(), state.polyVoices.end(),
                            [&] (const PianoDisplayState::PolyVoice& v) { return v.note == note || has (v.notes); });
    };
    for (const auto& overlay : overlays)
        if (overlay.kind == 1)
            forEachDistinctKey (overlay.playingNotes,
                                [&] (int note)
                                {
                                    // Stripes leave this pattern's own colour visible between
                                    // them; where nothing meets, the key is covered with opaque
                                    // grey.
                                    layers.push_back (coincides (note)
                                                          ? stripeLayer (note, kSourceGrey, 0.84f, 5.6f, 10.0f)
                                                          : markLayer (note, kSourceGrey, 1.0f, true));
                                });

    // Patterns this one feeds: what they played during this step, then what they play now.
    for (const auto& overlay : overlays)
        if (overlay.kind == 2)
        {
            // Earlier notes go first, so a note that is still playing ends up green over the red.
            forEachDistinctKey (overlay.sourceStepNotes,
                                [&] (int note) { layers.push_back (markLayer (note, kShownPass, 0.76f, true)); });
            forEachDistinctKey (overlay.playingNotes,
                                [&] (int note) { layers.push_back (markLayer (note, kPlayingMain, 0.82f, true)); });
        }

    for (int note : state.heldMidiInputNotes)
        if (isOnKeyboard (note))
            plan.keys[slot (note)].heldDot = true;
    return plan;
}

//======================================================================================================================
// Rendering

namespace
{
// Sizes worked out once per paint and handed to the drawing helpers.
struct Geometry
{
    float width, height, keyWidth, blackHeight, bevel;

    // The full black key including its bevel, unlike pianoKeyOutline, which stops above it.
    juce::Rectangle<float> blackKey (int note) const
    {
        const auto key = keyBounds (note, width, height);
        return {key.getX(), 0.0f, key.getWidth(), blackHeight};
    }
};

// Draws the body, a lighter strip on the left, the darker front edge, a highlight where the two
// meet, and a frame. A rectangle 62 high with a bevel of 7 has a body of 55. The body and front
// edge keep the transparency of `colour`, so the key below shows through a translucent mark.
void drawBevelledBlackKey (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, float bevel)
{
    const float bodyHeight = std::max (r.getHeight() - bevel, 0.0f);
    g.setColour (colour);
    g.fillRect (r.getX(), r.getY(), r.getWidth(), bodyHeight);
    g.setColour (colour.brighter (0.18f).withAlpha (0.7f));
    g.fillRect (r.getX(), r.getY(), std::max (0.16f * r.getWidth(), 1.0f), bodyHeight);
    g.setColour (colour.darker (0.35f));
    g.fillRect (r.getX(), r.getBottom() - bevel, r.getWidth(), std::max (bevel, 0.0f));
    g.setColour (juce::Colours::white.withAlpha (0.15f));
    g.drawLine (r.getX() + 1.0f, r.getBottom() - bevel, r.getRight() - 1.0f, r.getBottom() - bevel, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.78f));
    g.drawRect (r, 1.0f);
}

// 45-degree rest stripes, kept inside the key so a rest never looks like its neighbours.
void drawSilentStripes (juce::Graphics& g, juce::Rectangle<float> key, float alpha, float spacing)
{
    // Restores the clip region on return; otherwise everything drawn afterwards would be confined
    // to this key.
    juce::Graphics::ScopedSaveState keep (g);
    g.reduceClipRegion (key.getSmallestIntegerContainer());
    g.setColour (kStripe.withAlpha (alpha));
    const float h = key.getHeight();
    // One path for all the lines: a stroke per line costs far more.
    juce::Path lines;
    // Each line moves right by the key's height on its way down, so the first starts one height
    // left of the key. Starting at the key's edge would leave the lower left bare.
    for (float j = key.getX() - h; j < key.getRight(); j += spacing)
        lines.addLineSegment ({j, key.getY(), j + h, key.getY() + h}, 1.0f);
    g.fillPath (lines);
}

// A silent white key is filled as a full rectangle, without notches. It therefore has to be drawn
// before the black keys or under a clip, as drawBand does.
void drawSilentKey (juce::Graphics& g, const Geometry& geo, int note)
{
    if (isBlackKey (note))
    {
        drawBevelledBlackKey (g, geo.blackKey (note), kSilentBlack, geo.bevel);
        drawSilentStripes (g, geo.blackKey (note), 0.5f, 5.0f);
        return;
    }
    const auto key = keyBounds (note, geo.width, geo.height);
    g.setColour (kSilentWhite);
    g.fillRect (key);
    drawSilentStripes (g, key, 0.35f, 6.0f);
}

void drawStripesInside (juce::Graphics& g, const juce::Path& outline, juce::Colour colour, float thickness,
                        float spacing)
{
    juce::Graphics::ScopedSaveState keep (g);
    // Clipping to the outline rather than the bounds keeps a white key's stripes off the
    // neighbouring black keys.
    g.reduceClipRegion (outline);
    g.setColour (colour);
    const auto b = outline.getBounds();
    // How far a line moves right while climbing the key: 0.58 x (20 + 100) = 69.6 for a key of 20
    // by 100. These lines rise to the right, whereas rest stripes fall to the right, so the two
    // can be told apart.
    const float run = 0.58f * (b.getWidth() + b.getHeight());
    juce::Path lines;
    for (float j = b.getX() - b.getHeight(); j < b.getRight() + b.getHeight(); j += spacing)
        if (j + run + thickness >= b.getX() && j - thickness <= b.getRight()) // lines that miss the key show nothing
            lines.addLineSegment ({j, b.getBottom(), j + run, b.getY()}, thickness);
    g.fillPath (lines);
}

void drawMark (juce::Graphics& g, const Geometry& geo, int note, juce::Colour colour)
{
    if (isBlackKey (note))
    {
        drawBevelledBlackKey (g, geo.blackKey (note), colour, geo.bevel);
        return;
    }
    const auto outline = pianoKeyOutline (note, geo.width, geo.height);
    g.setColour (colour);
    g.fillPath (outline);
    // The fill has tinted the key's border, so it is drawn again along the outline.
    g.setColour (kBackground);
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

void drawBand (juce::Graphics& g, const Geometry& geo, int note, int bank, const PianoPaintPlan::KeyFill& fill)
{
    const bool black = isBlackKey (note);
    const float keyHeight = black ? geo.blackHeight : geo.height;
    const auto key = keyBounds (note, geo.width, geo.height);
    // Bank 0 is at the back of the key and bank 3 at the front. On a key 200 high, bank 1 covers
    // 50 to 100.
    const float top = keyHeight * 0.25f * (float) bank;
    const float bottom = bank == 3 ? keyHeight : keyHeight * 0.25f * (float) (bank + 1);
    juce::Graphics::ScopedSaveState keep (g);
    // The two clips intersect: the outline protects the black keys and a black key's bevel, the
    // rectangle selects the quarter. The rectangle grows to whole pixels, so neighbouring bands
    // may share a row, which the one drawn later takes.
    g.reduceClipRegion (pianoKeyOutline (note, geo.width, geo.height));
    g.reduceClipRegion (
        juce::Rectangle<float> (key.getX(), top, key.getWidth(), bottom - top).getSmallestIntegerContainer());
    if (fill.fill == Fill::silent)
    {
        // The whole key is drawn and the clip picks the quarter, so the stripes of adjacent silent
        // bands line up.
        drawSilentKey (g, geo, note);
        return;
    }
    if (black)
        drawBevelledBlackKey (g, geo.blackKey (note), fill.colour, geo.bevel);
    else
    {
        g.setColour (fill.colour);
        g.fillRect (key);
    }
}
} // namespace

// Paints strictly from back to front. The background is filled even when the size leaves no room
// for keys.
void paintPianoPlan (juce::Graphics& g, const PianoPaintPlan& plan, float width, float height)
{
    g.fillAll (kBackground);
    if (width <= 0.0f || height <= 0.0f)
        return;
    const Geometry geo{width, height, whiteKeyWidth (width), blackKeyHeight (height), pianoBevel (height)};

    // White keys are drawn as full rectangles, so all of them must be done before the first black
    // key.
    for (int note = kLowestNote; note <= kHighestNote; ++note)
    {
        if (isBlackKey (note))
            continue;
        const auto& key = plan.key (note);
        const auto bounds = keyBounds (note, width, height);
        g.setColour (kWhiteKey);
        g.fillRect (bounds);
        if (key.fill.fill == Fill::colour)
        {
            g.setColour (key.fill.colour);
            g.fillRect (bounds);
        }
        else if (key.fill.fill == Fill::silent)
            drawSilentKey (g, geo, note);
        g.setColour (kBackground);
        g.drawRect (bounds, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.1f));
        g.fillRect (bounds.getX(), height - 3.0f, geo.keyWidth, 3.0f);
        g.setColour (juce::Colours::white.withAlpha (0.22f));
        g.drawLine (bounds.getX() + 1.0f, 1.0f, bounds.getRight() - 1.0f, 1.0f, 1.0f);
        // Drawn along with the white keys, so the black keys cover the frame's upper corners.
        if (key.rangeEnd)
        {
            g.setColour (kRangeEnd.withAlpha (0.6f));
            g.drawRect (bounds, 2.0f);
        }
    }

    for (int note = kLowestNote; note <= kHighestNote; ++note)
    {
        if (!isBlackKey (note))
            continue;
        const auto& fill = plan.key (note).fill;
        if (fill.fill == Fill::silent)
            drawSilentKey (g, geo, note);
        else
            drawBevelledBlackKey (g, geo.blackKey (note), fill.fill == Fill::colour ? fill.colour : kBlackKey,
                                  geo.bevel);
    }

    // Needs both key loops finished, since bands lie on top of the keys and rely on their own
    // clipping to spare the neighbours.
    for (int note = kLowestNote; note <= kHighestNote; ++note)
        for (int bank = 0; bank < 4; ++bank)
            if (const auto& band = plan.key (note).bands[(size_t) bank]; band.fill != Fill::plain)
                drawBand (g, geo, note, bank, band);

    // List order is kept as the colours are translucent and blend with what is already there.
    for (const auto& layer : plan.layers)
    {
        switch (layer.kind)
        {
        case Layer::Kind::stripes:
            drawStripesInside (g, pianoKeyOutline (layer.note, width, height), layer.colour, layer.thickness,
                               layer.spacing);
            break;
        case Layer::Kind::mark:
            drawMark (g, geo, layer.note, layer.colour);
            break;
        case Layer::Kind::band:
            drawBand (g, geo, layer.note, layer.bank, {Fill::colour, layer.colour});
            break;
        }
    }

    // Keys held on a MIDI keyboard: a small dot near the front of the key.
    for (int note = kLowestNote; note <= kHighestNote; ++note)
    {
        if (!plan.key (note).heldDot)
            continue;
        const auto key = keyBounds (note, width, height);
        // The dot is 5 high and starts 6 above the front edge, leaving 1 free: on a black key 124
        // high it covers 118 to 123. Being drawn last, it is not hidden by a layer.
        const float top = (isBlackKey (note) ? geo.blackHeight : height) - 6.0f;
        const juce::Rectangle<float> dot (key.getCentreX() - 2.5f, top, 5.0f, 5.0f);
        g.setColour (kHeldInput);
        g.fillRect (dot);
        g.setColour (juce::Colours::white.withAlpha (0.55f));
        g.drawRect (dot, 1.0f);
    }
}
