/*
 * Opens the whole editor and checks what reaches its side panes: the dynamic display, the identity
 * strip and the mandala. The tests never hand a pane its notes; they set up the rig, then read the
 * pane's notes, labels, highlights or painted pixels. Host state is set before open(), and a
 * played note passes through the host, the editor's recorded reports and its poll before a pane is
 * read.
 */
#include "panes/DynamicDisplayLayout.h"
#include "panes/IdentityDensity.h"

#include "support/gui/EditorRig.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;
using Note = DynamicDisplayLayout::Note;

namespace
{
// A note that is not displayed yields an empty list, so the comparison fails cleanly.
std::vector<juce::String> labelsOf (const KbDisplayDynamic& display, Note note)
{
    std::vector<juce::String> labels;
    const auto orders = DynamicDisplayLayout::ordersByNote (display.getAbsoluteNotes());
    if (auto found = orders.find (note); found != orders.end())
        for (int order : found->second)
            labels.push_back (DynamicDisplayLayout::orderLabel (order, display.getAbsoluteNoteCount()));
    return labels;
}
} // namespace

TEST (AuxiliaryPanesInTheWindow, TheInitPatternFillsTheDynamicDisplayAndTheIdentityStrip)
{
    EditorRig rig (EditorRig::standalone());
    auto& editor = rig.open();
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    pumpMessages (20);

    auto& dynamic = editor.kbDisplayDynamic;
    std::vector<Note> chromatic;
    for (Note n = 0; n <= 12; ++n)
        chromatic.push_back (n);
    EXPECT_EQ (dynamic.getAbsoluteNotes(), chromatic) << "C to B of the first octave, then the next C";
    EXPECT_EQ (labelsOf (dynamic, 0), std::vector<juce::String>{"1"});
    EXPECT_EQ (labelsOf (dynamic, 5), std::vector<juce::String>{"6"});
    // Key 12 holds order 13 of 13, and the closing order is labelled "*" instead of its number.
    EXPECT_EQ (labelsOf (dynamic, 12), std::vector<juce::String>{"*"});
    ASSERT_GT (dynamic.getWidth(), 100);
    const auto image = renderComponent (dynamic);
    saveScreenshot (image, "window/standalone-dynamic.png");
    const auto& layout = dynamic.getLayout();
    const auto c = layout.keyBounds (0), d = layout.keyBounds (2), c5 = layout.keyBounds (12);
    // Sampled 3 px inside the left edge and low on the key, because C# covers the upper left of D.
    EXPECT_EQ (pixelAt (image, (int) c.getX() + 3, 38).getARGB(), 0xff6495edu) << "C blue";
    EXPECT_EQ (pixelAt (image, (int) d.getX() + 3, 38).getARGB(), 0xffff0000u) << "D red";
    EXPECT_EQ (pixelAt (image, (int) c5.getX() + 3, 38).getARGB(), 0xff6495edu) << "the closing C blue";

    auto& identity = editor.kbDisplayIdentity;
    for (int pc = 0; pc < 12; ++pc)
    {
        EXPECT_TRUE (identity.getHighlightedPitchClasses()[(size_t) pc]) << pc;
        // Plain red means a count no higher than the usual one, so the closing C, listed again as
        // 12 in the dynamic display, does not darken C here.
        EXPECT_EQ (identity.densityColourForPitchClass (pc, 1.0f).getARGB(), 0xffff0000u) << pc;
    }
}

TEST (AuxiliaryPanesInTheWindow, APolyphonicHeldNoteTransposesTheDynamicDisplay)
{
    EditorRig rig;
    rig.host.block (0).state.stepFx.midiInputHandling = 1;
    auto& editor = rig.open();
    rig.host.sendAndRoute (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100));
    editor.runRecordedProcessorReports();
    editor.pollPlaybackStepForUi();
    const auto& notes = editor.kbDisplayDynamic.getAbsoluteNotes();
    ASSERT_FALSE (notes.empty());
    EXPECT_EQ (notes.front(), 64) << "the pattern walked from the held note";
    EXPECT_EQ (notes[1], 65);
    // 64 is five octaves and 4 semitones, hence class 4.
    EXPECT_TRUE (editor.kbDisplayIdentity.getHighlightedPitchClasses()[4]);
}

TEST (AuxiliaryPanesInTheWindow, TheMandalaStaysHiddenWithEmptyBounds)
{
    EditorRig rig;
    auto& editor = rig.open();
    // Asked again after a resize and after setting the current view anew, since either could give
    // the pane bounds.
    const auto hidden = [&editor]
    { return !editor.mandalaDisplay.isVisible() && editor.mandalaDisplay.getBounds().isEmpty(); };
    EXPECT_TRUE (hidden());
    editor.setSize (editor.getWidth() + 200, editor.getHeight() + 100);
    EXPECT_TRUE (hidden());
    editor.setMainEditView (editor.mainEditView);
    EXPECT_TRUE (hidden());
    EXPECT_FALSE (editor.mandalaDisplay.getNotes().empty()) << "fed all the same";
}
