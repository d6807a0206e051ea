#include "editor/WindowLayout.h"
#include "support/TemporaryHome.h"
#include "support/gui/EditorRig.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

#include <set>

using namespace velmo::test;

// The XY Loader's paged views in the standalone's window, with the top band at every height the splitter gives and the
// window shrunk: the Global Matrix's page controls and the MIDI I/O view's stay on screen and answer a click, and
// paging on from the first rows reaches the last page's (rows 57 to 64 of the Global Matrix, patterns 57 to 64 in the
// MIDI I/O view), wherever the loader's grid holds the page controls and a line of rows.
namespace
{
constexpr int kBlockCount = 64;
// The page controls' strip and one line of rows below it: the least grid in which a row can be reached.
constexpr int kGridHoldingALine = 44;
// A row's box a pointer can hit and whose text reads (8 px at least); a page button as big as at the default band.
constexpr int kLeastRowControlHeight = 13;
constexpr int kLeastButtonHeight = 11;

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

// The two views on their last page at the default band, at the first band below it, at the band where a screen holds
// two lines and one, at 640 x 480 and in the lowest window, for a reader to look at under screenshots/paged-views/;
// a blank render fails.
TEST_F (PagedViewsReach, Screenshots)
{
    struct Shot
    {
        const char* name;
        int width, height, band; // band 0: the tallest the window gives
    };
    const Shot shots[] = {{"default", WindowLayout::kNaturalWidth, WindowLayout::kNaturalHeight, 224},
                          {"band-209", WindowLayout::kNaturalWidth, WindowLayout::kNaturalHeight, 209},
                          {"band-170", WindowLayout::kNaturalWidth, WindowLayout::kNaturalHeight, 170},
                          {"band-148", WindowLayout::kNaturalWidth, WindowLayout::kNaturalHeight, 148},
                          {"640x480", 640, 480, 0},
                          {"640x460", 640, 460, 0}};
    for (const bool matrix : {true, false})
    {
        if (matrix)
            xy().toggleGlobalMatrixView();
        else
            xy().toggleIoView();
        for (const auto& shot : shots)
        {
            resizeWindow (shot.width, shot.height);
            setBand (shot.band > 0 ? shot.band : editor->computeWindowRegions().tallestTopBand);
            auto& next = matrix ? *xy().getGlobalMatrixLanes().nextBankButton : *xy().ioNextPageButton;
            for (int guard = 0; guard < 40 && next.isEnabled(); ++guard)
                clickOnScreenAt (next);
            const auto image = renderComponent (*editor);
            EXPECT_FALSE (isUniform (image));
            const auto name = juce::String (matrix ? "matrix-" : "midi-io-") + shot.name;
            saveScreenshot (image, "paged-views/" + name + ".png");
            saveScreenshot (enlarged (renderComponent (xy()), 2), "paged-views/" + name + "-loader-x2.png");
        }
    }
}
