/*
 * Builds the run of display notes that a pattern's steps are made from. It rotates the intervals
 * to the start step, finds the first note, and walks the intervals from there inside a window of
 * the direction bank's range. The traversal method and the cut decide where that walk ends. Notes
 * for the stacks are taken before a fixed direction read reorders the display notes, and steps are
 * counted after it. Early returns leave the outcome unset unless the range is 0, which gives a
 * single step.
 */
#include "model/StepTraversal.h"

#include "model/DirectionReadWalk.h"
#include "model/IntervalEntryBuilder.h"
#include "model/KeyboardRange.h"
#include "model/PatternGenerator.h"
#include "model/PositiveModulo.h"
#include "model/SequenceRouting.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace
{
// Bounds walks that nothing else would end: Fill over intervals such as 2 and -2 comes back to the
// first note forever without leaving the window.
constexpr int kMaxTraversalRows = 10000;
constexpr int kReplacementSearchDistance = 24;
constexpr int kLoopOn = 0;
constexpr int kStepFxFollowPattern = 1;
constexpr int kRandomDirectionRead = 3;

std::int64_t ceilDivide (std::int64_t numerator, std::int64_t denominator)
{
    return numerator <= 0 ? 0 : (numerator + denominator - 1) / denominator;
}

// Moves a note by whole octaves into the keyboard: first down, then up.
int foldIntoKeyboard (std::int64_t note)
{
    // A note 13 above the top edge moves down ceilDivide (13, 12) = 2 octaves and lands 11 below
    // that edge; a note on the edge stays.
    if (note > kHighestKeyboardNote)
        note -= 12 * ceilDivide (note - kHighestKeyboardNote, 12);
    if (note < kLowestKeyboardNote)
        note += 12 * ceilDivide (kLowestKeyboardNote - note, 12);
    return (int) note;
}

std::vector<TraversalInterval> collectIntervals (const StepBuildInputs& in)
{
    std::vector<TraversalInterval> intervals;
    if (!in.entries.empty())
    {
        intervals.reserve (in.entries.size() - 1);
        // Entry 0 is the template and has no interval, so three entries give two intervals with
        // source rows 1 and 2. The row travels with its interval, so it still names the entry
        // after rotation; -1 marks legacy data.
        for (std::size_t row = 1; row < in.entries.size(); ++row)
            intervals.push_back ({in.entries[row].semitones, in.entries[row].skipRest, (int) row});
    }
    else
    {
        intervals.reserve (in.legacyIntervals.size());
        for (int semitones : in.legacyIntervals)
            intervals.push_back ({semitones, 0, -1});
    }
    return intervals;
}

// Chromatic degree 0 to 11 of a played note above the Fixed mode Fundamental.
int fixedDegreeOf (const SequenceSettings& settings, int note)
{
    return pitchClassOf (pitchClassOf (note) - std::clamp (settings.fundamentalPC, 0, 11));
}

// The 1-based start step setting for the played note; 1 (or anything below) means no offset.
int startOffsetSettingFor (const SequenceSettings& settings, int playedNote)
{
    // The transpose offsets are indexed by the played pitch class itself. In Fixed mode the root
    // has its own setting, so degrees 1 to 11 sit at indices 0 to 10.
    if (settings.midiTransposeActive)
        return settings.midiTransposeStartOffsets[(std::size_t) pitchClassOf (playedNote)];
    const int degree = fixedDegreeOf (settings, playedNote);
    return degree == 0 ? settings.rootStartOffset : settings.savedStartOffsets[(std::size_t) (degree - 1)];
}

int startingNoteOf (const StepBuildInputs& in)
{
    const auto& settings = in.settings;
    if (settings.midiTransposeActive)
        return clampToKeyboard (in.runtimeState.midiTransposeRoot);

    const int played = in.runtimeState.lastPlayedMidiNote;
    // Octaves beyond this span all clamp to the same keyboard edge.
    int octave = std::clamp (settings.savedStartingOctave, -2, 12);
    // Octave 9 stands for the octave of the played note: 60 gives 60 / 12 - 1 = 4, which is also
    // the value used when nothing has been played.
    if (octave == 9)
        octave = played >= 0 ? played / 12 - 1 : 4;

    int note = 12 * (octave + 1) + pitchClassOf (in.rootPitchClass);
    // One octave either way keeps the pitch class. A note still outside after that is clamped to
    // the edge, which may change it.
    if (note < kLowestKeyboardNote)
        note += 12;
    else if (note > kHighestKeyboardNote)
        note -= 12;
    return clampToKeyboard (note);
}

// Optimize Offset: whole octaves towards the reference, as long as each octave brings the note strictly closer.
int moveTowardsReference (int note, int reference)
{
    // Requiring a strictly smaller distance makes the loop end. For reference 60, note 67 moves to
    // 55 (7 becomes 5), while 66 stays because 54 is equally far.
    const auto distance = [reference] (int candidate) { return std::abs (candidate - reference); };
    for (;;)
    {
        if (note > 32 && distance (note - 12) < distance (note))
            note -= 12;
        else if (note <= 96 && distance (note + 12) < distance (note))
            note += 12;
        else
            return note;
    }
}

int firstNoteOf (const StepBuildInputs& in, int startingNote, std::int64_t startTransposition)
{
    const auto& settings = in.settings;
    int note = foldIntoKeyboard ((std::int64_t) startingNote + startTransposition);
    if (settings.optimizeOffset)
    {
        const int reference =
            settings.midiTransposeActive ? clampToKeyboard (in.runtimeState.midiTransposeRoot) : startingNote;
        note = moveTowardsReference (note, reference);
    }
    // The MIDI shifts come after the octave optimisation, which would otherwise pull a
    // whole-octave shift back towards the reference.
    std::int64_t shifted = note;
    if (settings.midiTransposeActive)
        shifted += (std::int64_t) settings.midiOctaveShift * 12 + settings.midiSemitoneShift;
    return foldIntoKeyboard (shifted);
}

int rangeOfDirectionBank (const SequenceSettings& settings, int bankIndex)
{
    const auto& bank = settings.directionBanks[(std::size_t) bankIndex];
    const auto semitonesOf = [] (int octaves, int semitones)
    {
        // Bounded so that no stored value can overflow; the keyboard is far narrower anyway.
        return (int) std::clamp<std::int64_t> ((std::int64_t) octaves * 12 + semitones, -1000, 1000);
    };
    const int bankRange = semitonesOf (bank.rangeOctaves, bank.rangeSemitones);
    // The selected bank, and a bank without a range of its own, use the range in the settings.
    // Otherwise the bank's own counts: 1 octave and 2 semitones give 14.
    if (bankRange < 1 || bankIndex == std::clamp (settings.selectedDirBank, 0, 3))
        return semitonesOf (settings.rangeOctaves, settings.rangeSemitones);
    return bankRange;
}

TraversalMethod methodOf (const DirectionBank& bank)
{
    if (bank.loopState == 1)
        return TraversalMethod::Finish;
    if (bank.loopState == 2)
        return TraversalMethod::Fill;
    return TraversalMethod::Once;
}

// Finish: the note inside the window with the out-of-range note's pitch class nearest the first note.
int replacementInsideWindow (int pitchClass, int firstNote, int low, int high)
{
    const auto fits = [&] (int candidate)
    { return candidate >= low && candidate <= high && pitchClassOf (candidate) == pitchClass; };
    // Searches outwards, trying above before below at each distance. With first note 60 and window
    // 53 to 67, an outside 69 (pitch class 9) becomes 57. If the window lacks the pitch class, the
    // result is the first note held inside the window.
    for (int distance = 0; distance < kReplacementSearchDistance; ++distance)
    {
        if (fits (firstNote + distance))
            return firstNote + distance;
        if (distance > 0 && fits (firstNote - distance))
            return firstNote - distance;
    }
    return std::clamp (firstNote, low, high);
}

struct TraversalWindow
{
    int low = 0;
    int high = 0;
    int usableLength = 1;
    bool cutActive = false;
};

// Needs at least one interval, since the position wraps by their count. The first note is emitted
// before the loop, and each row then moves the running note, whether or not it adds an entry.
void walkIntervals (const StepTraversal& t, const TraversalWindow& window, PatternBuildResult& result)
{
    const auto& intervals = t.intervals;
    const auto n = (int) intervals.size();
    const int firstPitchClass = pitchClassOf (t.firstNote);
    const bool fill = t.method == TraversalMethod::Fill;
    const bool finish = t.method == TraversalMethod::Finish;

    result.displayNotes.push_back ({t.firstNote, 0, false, false, 0, 0, false});
    result.cycleReturnNotes.insert (t.firstNote);

    int note = t.firstNote;
    int emitted = 1;
    bool wrapped = false;
    int position = 0;
    for (int row = 1; row <= kMaxTraversalRows; ++row)
    {
        const auto& interval = intervals[(std::size_t) position];
        position = (position + 1) % n;

        std::int64_t next = (std::int64_t) note + interval.semitones;
        bool outside = next < window.low || next > window.high;
        if (finish && outside)
        {
            // The replacement becomes the running note, so later intervals count on from it.
            // `wrapped` is not cleared again, so every later entry carries the mark too.
            next = replacementInsideWindow (pitchClassOf (next), t.firstNote, window.low, window.high);
            wrapped = true;
            outside = false;
        }

        const bool skipped = interval.skipRest == 1;
        // A cycle closes only when all intervals have been used and the pitch class is the first
        // note's: 4, 3, 5 from 60 reach 72 at row 3, while 4, 3 end on 67 and are no return.
        const bool isReturn = row % n == 0 && pitchClassOf (next) == firstPitchClass;
        // Only Once and Fill can get here with an outside note; Finish has already replaced it.
        if (outside)
            break;
        if (!fill)
        {
            // With a cut the closing note is left out altogether. Without one it is exempt from
            // the length limit below, as are skip rows, which emit nothing.
            if (window.cutActive && isReturn)
                break;
            if (!isReturn && !skipped && emitted >= window.usableLength)
                break;
        }

        note = (int) next;
        const bool firstReturn = isReturn && result.cycleReturnNote < 0;
        if (isReturn)
        {
            result.cycleReturnNotes.insert (note);
            if (firstReturn)
                result.cycleReturnNote = note;
        }
        // A skip row has already moved the running note but adds no entry. If it closes the cycle,
        // the walk still ends, except for Fill, and no entry is marked as the cycle end.
        if (skipped)
        {
            if (isReturn && !fill)
                break;
            continue;
        }

        PianoNoteEntry entry;
        entry.note = note;
        entry.rangeWrapped = wrapped ? 1 : 0;
        entry.rest = interval.skipRest == 2;
        entry.sourceRow = interval.sourceRow;
        // Finish numbers notes by row, so skip rows leave gaps; the other methods number the
        // emitted notes without gaps. If row 2 is skipped, the note of row 3 gets 3 with Finish
        // and 2 otherwise.
        entry.sequenceIndex = finish ? row : emitted;
        entry.cycleEnd = firstReturn;
        result.displayNotes.push_back (entry);
        ++emitted;

        if (isReturn && !fill)
            break;
    }
}

// The first note, then the note after each of the next `patternLength` rows, without Range; skip rows add no
// note, and the walk ends before a note would leave the keyboard.
std::vector<int> cycleNotesOf (const StepTraversal& t, int patternLength)
{
    std::vector<int> notes;
    notes.reserve ((std::size_t) patternLength + 1);
    notes.push_back (t.firstNote);
    std::int64_t note = t.firstNote;
    const auto n = t.intervals.size();
    for (int row = 0; row < patternLength; ++row)
    {
        // The pattern length may exceed the number of intervals, so the rows start over.
        const auto& interval = t.intervals[(std::size_t) row % n];
        note += interval.semitones;
        if (note < kLowestKeyboardNote || note > kHighestKeyboardNote)
            break;
        if (interval.skipRest != 1)
            notes.push_back ((int) note);
    }
    return notes;
}

std::vector<PianoNoteEntry> withoutCycleEnd (const std::vector<PianoNoteEntry>& notes)
{
    std::vector<PianoNoteEntry> kept;
    kept.reserve (notes.size());
    std::copy_if (notes.begin(), notes.end(), std::back_inserter (kept),
                  [] (const PianoNoteEntry& note) { return !note.cycleEnd; });
    return kept;
}

void setTraversalSettings (const StepBuildInputs& in, const DirectionBank& bank, PatternBuildResult& result)
{
    result.velocityThrough = in.velocityThrough;
    // Per-step direction applies only while the StepFX rows follow the pattern, and it rules out
    // the random read, which also needs at least two direction steps.
    result.perStepDirection = in.stepFxMode == kStepFxFollowPattern && in.perStepDirection;
    const int stepCount = std::clamp (bank.stepKnobCount, 0, DirectionBank::kMaxSteps);
    result.directionRead = std::clamp (bank.directionState, 0, 3);
    result.randomDirectionRead =
        !result.perStepDirection && stepCount >= 2 && result.directionRead == kRandomDirectionRead;
    result.directionStepCount = stepCount;
    for (int i = 0; i < stepCount; ++i)
        result.directionSteps[(std::size_t) i] = std::clamp (bank.stepValues[(std::size_t) i], -12, 12);
}
} // namespace

// The order matters: transposition and template entry are read from the unrotated intervals, and
// the first note must be known before the window can be placed around it.
StepTraversal traverseIntervalPattern (const StepBuildInputs& in, PatternBuildResult& result)
{
    StepTraversal t;
    const auto& settings = in.settings;
    const int playedNote = in.runtimeState.lastPlayedMidiNote;

    t.intervals = collectIntervals (in);
    if (!in.entries.empty())
        t.templateEntry = in.entries.front();
    const auto n = (int) t.intervals.size();
    // The modulo operations below rely on there being at least one interval.
    if (n == 0)
        return t;

    const int patternLength =
        PatternGenerator::predictLength (in.entries.empty() ? in.legacyIntervals : buildLegacyIntervals (in.entries));
    result.patternLength = patternLength;

    if (playedNote >= 0)
    {
        const int setting = startOffsetSettingFor (settings, playedNote);
        // Turns the 1-based setting into a 0-based step within the pattern length; a setting of 3
        // gives start step 2.
        if (setting >= 1)
            t.startStep = std::min (patternLength, setting) - 1;
    }

    std::int64_t startTransposition = 0;
    if (t.startStep >= 1)
    {
        // With intervals 4, 3, 5 and start step 2, the transposition is 7, the template is the
        // entry behind the 3, and the rotated order is 5, 4, 3. The start step is limited by the
        // pattern length, not the interval count, so indices wrap.
        for (int i = 0; i < t.startStep; ++i)
            startTransposition += t.intervals[(std::size_t) (i % n)].semitones;
        if (!in.entries.empty())
            t.templateEntry = in.entries[(std::size_t) t.intervals[(std::size_t) ((t.startStep - 1) % n)].sourceRow];
        std::rotate (t.intervals.begin(), t.intervals.begin() + t.startStep % n, t.intervals.end());
    }

    const int directionBankIndex = resolveDirectionBankForNote (settings, playedNote);
    const auto& directionBank = settings.directionBanks[(std::size_t) directionBankIndex];
    const int range = rangeOfDirectionBank (settings, directionBankIndex);
    t.method = methodOf (directionBank);
    t.cycleEndIsStep = t.method == TraversalMethod::Fill || settings.sustainState != kLoopOn;
    t.noteRoutedClockBank = resolveClockBankForNote (settings, in.runtimeState, playedNote);

    t.firstNote = firstNoteOf (in, startingNoteOf (in), startTransposition);
    result.firstNote = t.firstNote;

    // Stack notes stay empty on this path.
    if (range == 0)
    {
        result.displayNotes.push_back ({t.firstNote, 0, false, false, 0, 0, false});
        result.cycleReturnNotes.insert (t.firstNote);
        t.outcome = StepTraversal::Outcome::SingleStep;
        return t;
    }

    TraversalWindow window;
    window.low = clampToKeyboard ((std::int64_t) t.firstNote - range);
    window.high = clampToKeyboard ((std::int64_t) t.firstNote + range);
    // A negative range puts the lower bound above the upper one, and no walk is made.
    if (window.low >= window.high)
        return t;
    // The cut leaves at least one note: length 8 with cut 2 keeps 6 notes, the first included, and
    // a cut of 20 is held to 7.
    const int cut = std::clamp (in.cutStepCount, 0, patternLength - 1);
    window.cutActive = cut >= 1;
    window.usableLength = std::max (1, patternLength - cut);

    walkIntervals (t, window, result);
    result.cycleNotes = cycleNotesOf (t, patternLength);

    // Taken before the direction walk, so the stack list stays in generated order. The cycle end
    // is left out when it is not a step of its own.
    t.stackNotes = t.cycleEndIsStep ? result.displayNotes : withoutCycleEnd (result.displayNotes);

    setTraversalSettings (in, directionBank, result);
    // With per-step direction or a random read the notes stay in generated order, and the flags in
    // `result` record which applies.
    const bool walksDirections =
        result.directionStepCount > 0 && !result.perStepDirection && !result.randomDirectionRead;
    if (walksDirections)
    {
        const auto order = walkDirectionRead (
            (int) result.displayNotes.size(),
            std::span<const int> (result.directionSteps.data(), (std::size_t) result.directionStepCount),
            result.directionRead);
        // The walk's positions refer to the generated order, so the played list is built
        // separately and moved in at the end. Each entry keeps its sequence index.
        std::vector<PianoNoteEntry> played;
        played.reserve (order.size());
        for (int position : order)
            played.push_back (result.displayNotes[(std::size_t) position]);
        result.displayNotes = std::move (played);
    }

    // Counted after the walk, which can change the number of notes. Eight notes with one cycle end
    // count as 7 when the cycle end is not a step.
    const auto stepNotes = t.cycleEndIsStep
                               ? (std::int64_t) result.displayNotes.size()
                               : std::count_if (result.displayNotes.begin(), result.displayNotes.end(),
                                                [] (const PianoNoteEntry& note) { return !note.cycleEnd; });
    result.playableStepCount = (int) std::max<std::int64_t> (1, stepNotes);
    // A copy of the clock banks takes the step count as its total, so the settings themselves stay
    // unchanged.
    t.fitClockBanks = settings.clockBanks;
    for (auto& bank : t.fitClockBanks)
        bank.clockTotalSteps = result.playableStepCount;

    t.outcome = StepTraversal::Outcome::Steps;
    return t;
}
