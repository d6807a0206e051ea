#pragma once

#include "model/PatternRuntimeState.h"
#include "model/SequenceSettings.h"
#include "panes/PianoDisplayState.h"
#include "panes/PianoOverlay.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// What the piano draws on each of its 88 keys, worked out from the pane's state for one paint. Colours are final:
// a black key's colour is already darkened as the key shows it, so painting only renders the plan.
struct PianoPaintPlan
{
    enum class Fill
    {
        plain,  // the bare key
        colour, // filled in `colour`
        silent, // a rest: grey stripes
    };

    struct KeyFill
    {
        Fill fill = Fill::plain;
        juce::Colour colour;

        bool operator== (const KeyFill&) const = default;
    };

    // A mark drawn over a key after the pass fills, in drawing order.
    struct Layer
    {
        enum class Kind
        {
            stripes, // diagonal lines inside the key's outline
            mark,    // the key filled in the colour (a white key keeps a darkgrey outline)
            band,    // one bank's quarter of the key
        };

        int note = 0;
        Kind kind = Kind::mark;
        juce::Colour colour; // with its alpha
        float thickness = 0.0f;
        float spacing = 0.0f;
        int bank = -1;
    };

    struct Key
    {
        KeyFill fill;
        std::array<KeyFill, 4> bands; // the default polyphonic look, bank A at the top
        bool rangeEnd = false;        // white keys only
        bool heldDot = false;
    };

    std::array<Key, 88> keys;
    std::vector<Layer> layers;
    int shownPass = 0;
    int nextPass = -1;
    int rangeLow = -1;
    int rangeHigh = -1;

    const Key& key (int note) const { return keys[(size_t) (note - 21)]; }
    std::vector<Layer> layersOn (int note) const;
};

// The note the pattern starts from on the keyboard, 21..108.
int pianoStartNote (const SequenceSettings& settings, const PatternRuntimeState& runtime, int rootPitchClass);

// Builds the plan. `settings` and `runtime` are null when the pane has no providers; `now` is the millisecond counter.
PianoPaintPlan buildPianoPaintPlan (const PianoDisplayState& state, const SequenceSettings* settings,
                                    const PatternRuntimeState* runtime,
                                    const std::vector<PianoOtherPatternOverlay>& overlays, juce::uint32 now);

// The black keys' bevel at a pane height.
float pianoBevel (float height);

// A white key's outline with its notches where black keys sit; a black key's body above its bevel.
juce::Path pianoKeyOutline (int note, float width, float height);

// Renders a plan over the whole pane.
void paintPianoPlan (juce::Graphics& g, const PianoPaintPlan& plan, float width, float height);
