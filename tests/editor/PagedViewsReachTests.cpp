#include "controls/PageScreens.h"
#include "editor/WindowLayout.h"
#include "support/TemporaryHome.h"
#include "support/gui/EditorRig.h"
#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

#include <set>

using namespace velmo::test;

// The XY Loader's paged views in the standalone's window, with the top band at every height the splitter gives and the
// window shrunk: the Global Matrix's page controls and the MIDI I/O view's stay on screen and answer a click, and
// paging on from the first rows reaches the last page's (rows 57 to 64 of the Global Matrix, patterns 57 to 64 in the
// MIDI I/O view), wherever the loader's grid holds the page controls and a line of rows; the Pools view pages its
// eight cards the same way. A view too low for one legible line shows none, and its label says so.
namespace
{
constexpr int kBlockCount = 64;
// The page controls' strip and one line of rows below it: the least grid in which a row can be reached.
constexpr int kGridHoldingALine = 44;
// A row's box a pointer can hit and whose text reads (8 px at least); a page button as big as at the default band.
constexpr int kLeastRowControlHeight = 13;
constexpr float kLeastTextHeight = 8.0f;
constexpr int kLeastButtonHeight = 11;
// The editor in a standalone window of 560 x 420 under Xvfb: its title bar and borders take the rest.
constexpr int kFrame560x420Width = 552;
constexpr int kFrame560x420Height = 386;

// The height of the text a box, button or label writes in itself: its font, as far as its height holds it.
float textHeightOf (juce::Component& control)
{
    float font = 0.0f;
    if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
        font = box->getLookAndFeel().getComboBoxFont (*box).getHeight();
    else if (auto* button = dynamic_cast<juce::TextButton*> (&control))
        font = button->getLookAndFeel().getTextButtonFont (*button, button->getHeight()).getHeight();
    else if (auto* label = dynamic_cast<juce::Label*> (&control))
        font = label->getFont().getHeight();
    return std::min (font, (float) control.getHeight() - 2.0f);
}

// The rows a page label names: "1-2, 5-6 / 64" names 1, 2, 5 and 6.
std::set<int> rowsNamed (const juce::String& label)
{
    std::set<int> rows;
    for (const auto& part : juce::StringArray::fromTokens (label.upToFirstOccurrenceOf (" / ", false, false), ",", ""))
    {
        const auto span = part.trim();
        const int first = span.upToFirstOccurrenceOf ("-", false, false).getIntValue();
        const int last = span.contains ("-") ? span.fromFirstOccurrenceOf ("-", false, false).getIntValue() : first;
        for (int row = first; row <= last && first > 0; ++row)
            rows.insert (row);
    }
    return rows;
}

// 64 one-key patterns "P1" to "P64" side by side from A0, and Global Matrix rows 57 to 64 each reading its controller
// 57 to 64, so that a row on screen says which it is.
std::unique_ptr<DeviceState> sixtyFourPatterns()
{
    auto state = std::make_unique<DeviceState>();
    for (int i = 0; i < kBlockCount; ++i)
    {
        PatternState block;
        block.blockId = 5000 + (std::uint64_t) i;
        block.blockName = "P" + juce::String (i + 1);
        block.name = block.blockName;
        block.noteMin = block.noteMax = 21 + i;
        state->blocks.push_back (block);
    }
    state->focusedBlock = 0;
    for (int row = 56; row < 64; ++row)
    {
        auto& r = state->globalMatrixRows[(size_t) row];
        r.sourceId = 2;
        r.sourceDetailId = row + 2; // controller row + 1
        r.destinationId = 4;
    }
    return state;
}

// The bands the splitter gives at this window size (what its snapping yields for every drag from the default): the
// folded band, the default, both ends of each run of bands and every eighth band between them.
std::vector<int> bandsTheSplitterGives (VelmoAudioProcessorEditor& editor)
{
    const int tallest = editor.computeWindowRegions().tallestTopBand;
    std::set<int> given;
    for (int distance = -400; distance <= 800; ++distance)
        given.insert (WindowLayout::snapTopBandHeight (WindowLayout::kDefaultTopBandHeight, distance, tallest));
    std::vector<int> bands;
    int count = 0;
    for (const int band : given)
        if (count++ % 8 == 0 || !given.contains (band - 1) || !given.contains (band + 1))
            bands.push_back (band);
    return bands;
}

class PagedViewsReach : public ::testing::Test
{
protected:
    PagedViewsReach()
    {
        rig.processor().applyPresetData (*sixtyFourPatterns());
        editor = &rig.open();
        screen = std::make_unique<OnScreen> (*editor, WindowLayout::kNaturalWidth, WindowLayout::kNaturalHeight);
        juce::Desktop::setMousePosition ({0, 0});
        pumpMessages (30);
    }

    ~PagedViewsReach() override { screen.reset(); }

    // The natural window, 640 x 480, and the lowest window 640 px wide whose tallest band still gives the loader's grid
    // a line of rows (a lower one folds the loader to its toolbar at every band).
    std::vector<std::pair<int, int>> windowSizes()
    {
        int lowest = 480;
        for (int height = 480; height > 200; --height)
        {
            resizeWindow (640, height);
            const int tallest = editor->computeWindowRegions().tallestTopBand;
            setBand (tallest);
            if (xy().getGridBounds().getHeight() < kGridHoldingALine)
                break;
            lowest = height;
        }
        return {{WindowLayout::kNaturalWidth, WindowLayout::kNaturalHeight}, {640, 480}, {640, lowest}};
    }

    XYLoader& xy() { return editor->xyLoader; }

    void resizeWindow (int width, int height)
    {
        screen->window().setSize (width, height);
        editor->setBounds (0, 0, width, height);
        pumpMessages (5);
    }

    void setBand (int band)
    {
        editor->topBandHeight = band;
        editor->resized();
        pumpMessages (2);
    }

    // The window at a size and band (0: the tallest it gives), laid out but not yet painted: a walk that clicks nothing
    // need not wait for a whole window's paint at every step.
    void layOutWithoutPainting (int width, int height, int band)
    {
        screen->window().setSize (width, height);
        editor->setBounds (0, 0, width, height);
        editor->topBandHeight = band > 0 ? band : editor->computeWindowRegions().tallestTopBand;
        editor->resized();
    }

    juce::String where() const
    {
        return juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight()) + ", band " +
               juce::String (editor->topBandBounds.getHeight()) + ", grid " +
               juce::String (editor->xyLoader.getGridBounds().getHeight());
    }

    // Shown, whole within the loader's grid, tall enough, and what a click at its middle reaches.
    bool reachable (juce::Component& control, int leastHeight)
    {
        if (!control.isShowing() || control.getHeight() < leastHeight || control.getWidth() < 4)
            return false;
        if (!xy().getGridBounds().contains (xy().getLocalArea (&control, control.getLocalBounds())))
            return false;
        const auto centre = screen->window().getLocalPoint (&control, control.getLocalBounds().getCentre());
        auto* hit = screen->window().getComponentAt (centre);
        return hit == &control || control.isParentOf (hit);
    }

    // Shown, reachable, as high as the view's least line and writing text at least 8 px high.
    bool legible (juce::Component& control)
    {
        return reachable (control, kLeastRowControlHeight) && textHeightOf (control) >= kLeastTextHeight;
    }

    // Clicks a page button where it is on screen, as the pointer would.
    void clickOnScreenAt (juce::Button& button)
    {
        clickOnScreen (screen->window(), button.getScreenBounds().getCentre());
        pumpMessages (2);
    }

    // From the first screen on, screen by screen with ">" as far as it goes: the rows seen on the way (as
    // `rowsOnScreen` reads them) and the number of clicks on ">". "<" answers a click on the way.
    int pageThrough (juce::Button& previous, juce::Button& next,
                     const std::function<void (std::set<int>&)>& rowsOnScreen, std::set<int>& seen)
    {
        EXPECT_FALSE (previous.isEnabled()) << where();
        int clicks = 0;
        rowsOnScreen (seen);
        for (; clicks < 40 && next.isEnabled(); ++clicks)
        {
            EXPECT_TRUE (reachable (next, kLeastButtonHeight)) << where() << ": \">\"";
            clickOnScreenAt (next);
            rowsOnScreen (seen);
            if (clicks == 0)
            {
                EXPECT_TRUE (reachable (previous, kLeastButtonHeight)) << where() << ": \"<\"";
                clickOnScreenAt (previous);
                EXPECT_FALSE (previous.isEnabled()) << where() << ": back on the first screen";
                clickOnScreenAt (next);
            }
        }
        return clicks;
    }

    TemporaryHome home;
    EditorRig rig{EditorRig::standalone()};
    VelmoAudioProcessorEditor* editor = nullptr;
    std::unique_ptr<OnScreen> screen;
};

struct Pager
{
    juce::Button& previous;
    juce::Button& next;
    juce::Label& label;
};

std::string rowsText (const std::set<int>& rows)
{
    std::string text;
    for (const int row : rows)
        text += " " + std::to_string (row);
    return text;
}

const std::set<int> kLastPage{57, 58, 59, 60, 61, 62, 63, 64};
} // namespace

// The top band at every height the splitter gives, in the natural window, at 640 x 480 and in the lowest window whose
// tallest band still gives the loader a line of rows (the loader hidden only at the folded band): the Global Matrix's
// "<" and ">" stay on screen and answer, and
// ">" clicked on from rows 1 to 8 brings rows 57 to 64, each whole and clickable on one of the screens it passes.
TEST_F (PagedViewsReach, TheGlobalMatrixReachesRows57To64AtEveryBand)
{
    xy().toggleGlobalMatrixView();
    auto& lanes = xy().getGlobalMatrixLanes();
    const auto rowsOnScreen = [&] (std::set<int>& seen)
    {
        for (int lane = 0; lane < (int) lanes.lanes.size(); ++lane)
        {
            auto& box = *lanes.lanes[(size_t) lane].sourceDetailBox;
            const int row = lanes.rowForLane (lane) + 1;
            if (reachable (box, kLeastRowControlHeight) && box.getText() == "CC" + juce::String (row))
                seen.insert (row);
        }
    };

    int layouts = 0;
    for (const auto& [width, height] : windowSizes())
    {
        resizeWindow (width, height);
        for (const int band : bandsTheSplitterGives (*editor))
        {
            setBand (band);
            if (!xy().isVisible())
            {
                EXPECT_EQ (band, 84) << where() << ": only the folded band hides the loader";
                continue;
            }
            ASSERT_TRUE (xy().modMatrixViewShown) << where();
            if (xy().getGridBounds().getHeight() < kGridHoldingALine)
                continue;
            ++layouts;
            lanes.bankIndex = 0;
            lanes.firstLine = 0;
            xy().syncModMatrixControls();
            std::set<int> seen;
            pageThrough (*lanes.prevBankButton, *lanes.nextBankButton, rowsOnScreen, seen);
            std::set<int> lastPage;
            for (const int row : seen)
                if (row > 56)
                    lastPage.insert (row);
            EXPECT_EQ (rowsText (lastPage), rowsText (kLastPage)) << where();
            EXPECT_EQ (lanes.bankIndex, 7) << where();
            EXPECT_TRUE (lanes.bankLabel->getText().endsWith ("64 / 64")) << where() << lanes.bankLabel->getText();
        }
    }
    EXPECT_GT (layouts, 25);
}

// The same walk in the MIDI I/O view over 64 patterns: its "<" and ">" stay on screen and answer, and ">" clicked on
// from the first page brings patterns P57 to P64, each row's MIDI In whole and clickable on one of the screens.
TEST_F (PagedViewsReach, TheMidiIoViewReachesPatterns57To64AtEveryBand)
{
    xy().toggleIoView();
    const auto rowsOnScreen = [&] (std::set<int>& seen)
    {
        for (auto& row : xy().ioRows)
            if (row.blockIndex >= 0 && reachable (*row.midiInBox, kLeastRowControlHeight) &&
                reachable (*row.rowLabel, kLeastRowControlHeight))
                seen.insert (row.rowLabel->getText().fromFirstOccurrenceOf ("P", false, false).getIntValue());
    };

    int layouts = 0;
    for (const auto& [width, height] : windowSizes())
    {
        resizeWindow (width, height);
        for (const int band : bandsTheSplitterGives (*editor))
        {
            setBand (band);
            if (!xy().isVisible() || xy().getGridBounds().getHeight() < kGridHoldingALine)
                continue;
            ASSERT_TRUE (xy().ioViewShown) << where();
            ++layouts;
            xy().ioPageIndex = 0;
            xy().ioFirstLine = 0;
            xy().syncIoControls();
            std::set<int> seen;
            pageThrough (*xy().ioPrevPageButton, *xy().ioNextPageButton, rowsOnScreen, seen);
            std::set<int> lastPage;
            for (const int row : seen)
                if (row > 56)
                    lastPage.insert (row);
            EXPECT_EQ (rowsText (lastPage), rowsText (kLastPage)) << where();
            EXPECT_EQ (seen.size(), (size_t) kBlockCount) << where() << ": every pattern on the way" << rowsText (seen);
            EXPECT_TRUE (xy().ioPageLabel->getText().startsWith ("Page 8")) << where();
        }
    }
    EXPECT_GT (layouts, 25);
}

// The Pools view at the default band, at the bands where its cards used to be 3-4 px (179) and slivers (164), and at
// the lowest band whose grid holds the page controls and one legible card (151; the MIDI I/O rows, whose boxes need a
// pixel less, hold one from 150): ">" clicked on from the first screen brings every pool, each card's sources button
// and boxes whole, clickable, 13 px high at least and writing 8 px text on one of the screens; and at the lowest band,
// pool 8 is edited on its screen through its sources button and a box.
TEST_F (PagedViewsReach, EveryPoolIsReachedAndLegibleAtEveryBandTheRoutingRowsServe)
{
    xy().toggleMidiPoolView();
    ASSERT_TRUE (xy().poolViewShown);
    const auto poolsOnScreen = [&] (std::set<int>& seen)
    {
        for (int k = 0; k < MidiPoolState::kPoolCount; ++k)
        {
            auto& card = xy().poolLanes[(size_t) k];
            if (legible (*card.sourcesButton) && legible (*card.inputRuleBox) && legible (*card.outputBehaviourBox) &&
                legible (*card.evaluationBox) && legible (*card.midiOutBox))
                seen.insert (k + 1);
        }
    };

    for (const int band : {224, 179, 164, 151})
    {
        setBand (band);
        ASSERT_GE (xy().getGridBounds().getHeight(), kGridHoldingALine) << where();
        xy().poolFirstLine = 0;
        xy().layoutMidiPoolControls();
        std::set<int> seen;
        const int clicks = pageThrough (*xy().poolPrevPageButton, *xy().poolNextPageButton, poolsOnScreen, seen);
        EXPECT_EQ (rowsText (seen), " 1 2 3 4 5 6 7 8") << where() << " after " << clicks << " clicks";
        if (band == 224)
        {
            EXPECT_EQ (clicks, 0) << "the default band shows all eight at once";
            EXPECT_FALSE (xy().poolPageLabel->isVisible()) << "and no page controls";
        }
        else if (xy().poolPageLabel->isVisible())
            EXPECT_TRUE (xy().poolPageLabel->getText().endsWith ("8 / 8")) << where();
    }

    // At the lowest band, on the last screen: pool 8's sources menu opens from its button and takes a channel, and its
    // output behaviour box takes "Random"; the engine's pool has both.
    while (xy().poolNextPageButton->isEnabled())
        clickOnScreenAt (*xy().poolNextPageButton);
    auto& eight = xy().poolLanes[7];
    ASSERT_TRUE (legible (*eight.sourcesButton)) << where();
    std::function<void (int)> answer;
    xy().menuPresenter = [&answer] (const juce::PopupMenu&, juce::Rectangle<int>, std::function<void (int)> onResult)
    { answer = std::move (onResult); };
    clickOnScreenAt (*eight.sourcesButton);
    ASSERT_TRUE (answer != nullptr) << "the sources menu opened";
    inAMessage ([&] { answer (1003); }); // "External: 3"
    pumpMessages (5);
    inAMessage ([&] { eight.outputBehaviourBox->setSelectedId (4, juce::sendNotificationSync); }); // "Random"
    pumpMessages (5);
    const auto pool = rig.processor().midiPools[7];
    EXPECT_EQ (pool.sourceExternalChannelMask, 1 << 2);
    EXPECT_EQ (pool.outputBehaviour, 3);
    EXPECT_TRUE (eight.sourcesButton->getButtonText().endsWith ("[1]")) << eight.sourcesButton->getButtonText();
    EXPECT_TRUE (legible (*eight.outputBehaviourBox)) << "still on screen after the refresh";
}

// The three paged views at the bands 99 to 149, where lines of 1 to 16 px used to show under a label that named them
// (or named a page over nothing), and in a 560 x 420 frame: every line shown is legible (its controls 13 px high with
// 8 px text) and whole in the grid; the label names exactly the rows shown, or, where no line is shown, says the view
// is too low over a grid without a card, with "<" and ">" disabled; a strip too low to read shows no page controls.
TEST_F (PagedViewsReach, APagedViewShowsOnlyLegibleLinesAndItsLabelNamesThem)
{
    struct Size
    {
        int width, height, band;
    };
    std::vector<Size> sizes;
    for (int band = 99; band <= 149; band += 5)
        sizes.push_back ({WindowLayout::kNaturalWidth, WindowLayout::kNaturalHeight, band});
    sizes.push_back ({kFrame560x420Width, kFrame560x420Height, 0});

    enum class View
    {
        matrix,
        midiIo,
        pools
    };
    int tooLow = 0, shownLines = 0;
    for (const auto view : {View::matrix, View::midiIo, View::pools})
    {
        auto& lanes = xy().getGlobalMatrixLanes();
        if (view == View::matrix)
            xy().toggleGlobalMatrixView();
        else if (view == View::midiIo)
            xy().toggleIoView();
        else
            xy().toggleMidiPoolView();
        const Pager pager = view == View::matrix ? Pager{*lanes.prevBankButton, *lanes.nextBankButton, *lanes.bankLabel}
                            : view == View::midiIo
                                ? Pager{*xy().ioPrevPageButton, *xy().ioNextPageButton, *xy().ioPageLabel}
                                : Pager{*xy().poolPrevPageButton, *xy().poolNextPageButton, *xy().poolPageLabel};
        const juce::String name = view == View::matrix ? "Global Matrix" : view == View::midiIo ? "MIDI I/O" : "Pools";

        for (const auto& size : sizes)
        {
            layOutWithoutPainting (size.width, size.height, size.band);
            const auto at = name + ", " + where();

            // The rows shown (Global Matrix rows 1-64, pools 1-8, MIDI I/O rows 1-8 of the page), each wholly legible.
            std::set<int> shown;
            const auto check = [&] (int row, std::initializer_list<juce::Component*> controls)
            {
                bool any = false;
                for (auto* control : controls)
                    if (control->isShowing())
                    {
                        any = true;
                        EXPECT_TRUE (legible (*control))
                            << at << ": row " << row << " shows a control " << control->getHeight() << " px high";
                    }
                if (any)
                    shown.insert (row);
            };
            if (view == View::matrix)
                for (int lane = 0; lane < (int) lanes.lanes.size(); ++lane)
                {
                    auto& l = lanes.lanes[(size_t) lane];
                    check (lanes.rowForLane (lane) + 1,
                           {l.sourceBox.get(), l.sourceDetailBox.get(), l.destinationBox.get(), l.targetBox.get()});
                }
            else if (view == View::midiIo)
                for (int r = 0; r < XYLoader::kIoRowsPerPage; ++r)
                {
                    auto& row = xy().ioRows[(size_t) r];
                    check (r + 1, {row.rowLabel.get(), row.midiInBox.get(), row.midiOutBox.get()});
                }
            else
                for (int k = 0; k < MidiPoolState::kPoolCount; ++k)
                {
                    auto& card = xy().poolLanes[(size_t) k];
                    check (k + 1, {card.sourcesButton.get(), card.inputRuleBox.get(), card.outputBehaviourBox.get(),
                                   card.evaluationBox.get(), card.midiOutBox.get()});
                }
            shownLines += (int) shown.size();

            if (!pager.label.isShowing())
            {
                EXPECT_TRUE (shown.empty()) << at;
                EXPECT_LT (xy().getGridBounds().getHeight(), PageScreens::kLeastStripHeight)
                    << at << ": the page controls hide only where their strip cannot be read";
                EXPECT_FALSE (pager.previous.isShowing() || pager.next.isShowing()) << at;
                continue;
            }
            EXPECT_GE (textHeightOf (pager.label), 10.0f) << at;
            if (shown.empty())
            {
                ++tooLow;
                EXPECT_EQ (pager.label.getText(), PageScreens::kTooLowText) << at;
                EXPECT_FALSE (pager.previous.isEnabled()) << at;
                EXPECT_FALSE (pager.next.isEnabled()) << at;
                const auto below = xy().getGridBounds().withTrimmedTop (PageScreens::kLeastStripHeight + 1);
                if (!below.isEmpty())
                {
                    const auto image = renderComponent (xy()).getClippedImage (below);
                    EXPECT_EQ (countPixelsMatching (image,
                                                    [] (juce::Colour c) {
                                                        return coloursClose (c, juce::Colour (0xff202326)) ||
                                                               coloursClose (c, juce::Colour (0xff202225));
                                                    }),
                               0)
                        << at << ": no card is painted";
                }
            }
            else if (view == View::midiIo)
                EXPECT_TRUE (pager.label.getText().startsWith ("Page ")) << at << pager.label.getText();
            else
                EXPECT_EQ (rowsText (rowsNamed (pager.label.getText())), rowsText (shown))
                    << at << ": \"" << pager.label.getText() << "\"";
        }
    }
    EXPECT_GT (tooLow, 10) << "the walk reaches views too low for a line";
    EXPECT_GT (shownLines, 0) << "and views that show one";
}

// The three views on their last screen at the default band, at the first band below it, at bands where a screen holds
// two lines, one, and none (139), at 640 x 480, in the lowest window and in a 560 x 420 frame, for a reader to look at
// under screenshots/paged-views/ (the Pools view where it differs from the default: where it pages); a blank render
// fails.
TEST_F (PagedViewsReach, Screenshots)
{
    struct Shot
    {
        const char* name;
        int width, height, band; // band 0: the tallest the window gives
    };
    const Shot shots[] = {{"default", WindowLayout::kNaturalWidth, WindowLayout::kNaturalHeight, 224},
                          {"band-209", WindowLayout::kNaturalWidth, WindowLayout::kNaturalHeight, 209},
                          {"band-179", WindowLayout::kNaturalWidth, WindowLayout::kNaturalHeight, 179},
                          {"band-151", WindowLayout::kNaturalWidth, WindowLayout::kNaturalHeight, 151},
                          {"band-139", WindowLayout::kNaturalWidth, WindowLayout::kNaturalHeight, 139},
                          {"640x480", 640, 480, 0},
                          {"640x460", 640, 460, 0},
                          {"frame-560x420", kFrame560x420Width, kFrame560x420Height, 0}};
    for (const juce::String view : {"matrix", "midi-io", "pools"})
    {
        if (view == "matrix")
            xy().toggleGlobalMatrixView();
        else if (view == "midi-io")
            xy().toggleIoView();
        else
            xy().toggleMidiPoolView();
        auto& next = view == "matrix"    ? *xy().getGlobalMatrixLanes().nextBankButton
                     : view == "midi-io" ? *xy().ioNextPageButton
                                         : *xy().poolNextPageButton;
        for (const auto& shot : shots)
        {
            const juce::String shotName (shot.name);
            if (view == "pools" && (shotName == "band-209" || shotName.startsWith ("640x")))
                continue;
            layOutWithoutPainting (shot.width, shot.height, shot.band);
            for (int guard = 0; guard < 40 && next.isEnabled(); ++guard)
                clickOnScreenAt (next);
            const auto image = renderComponent (*editor);
            EXPECT_FALSE (isUniform (image));
            const auto name = view + "-" + shot.name;
            saveScreenshot (image, "paged-views/" + name + ".png");
            saveScreenshot (enlarged (renderComponent (xy()), 2), "paged-views/" + name + "-loader-x2.png");
        }
    }
}
