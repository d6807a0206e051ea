/*
 * Keeps a fixed set of row widgets and refills them from the window's routes, rather than building
 * widgets for each pattern. syncIoControls takes a new snapshot into patternIoRoutes,
 * gridPatternIoRoutes and midiPoolStatesCache and notes in each row which madrigal or block it
 * stands for; layout, painting and the change handlers rely on that. A choice in a pattern's row
 * goes to the window and the rows are then refilled from what it reports, while a madrigal's
 * choice is written into the madrigal itself. The place in the list is ioPageIndex together with
 * ioFirstLine, which refreshIoPager fits to the present size before rows are placed.
 */
#include "xyloader/XYLoader.h"

#include "controls/PageScreens.h"
#include "controls/XYLoaderLookAndFeels.h"
#include "xyloader/XYKeyboardGeometry.h"
#include "xyloader/XYRoutingItems.h"

#include <algorithm>

// The MIDI I/O view: every pattern's MIDI In and Out in a paged list, eight rows a page in two columns (its Pools
// form paints the pool cards). The view owns no routing: it shows what the window reports and hands every choice
// back through onSetPatternMidiIn / onSetPatternMidiOut.

namespace
{
namespace Items = XYRoutingItems;

const juce::Colour kViewFill{0xff161717};
const juce::Colour kPatternCardFill{0xff202225};
// Lighter than the boxes, so a madrigal row's MIDI boxes stand out on it as they do on a pattern's card.
const juce::Colour kMadrigalCardFill{0xff3a4852};
// A row keeps boxes 13 px high at least, whose text is 8 px; lower rows show a page a screen of fewer lines at a
// time, each line no taller than in the lane area at its full height, and a view lower than one such row shows none.
constexpr int kLeastRowPitch = 22;
// Keeps the rows together at the top of a tall area: 200 px for four lines would give a pitch of
// 48 and is held at 24.
constexpr int kTallestRowPitch = 24;
// A pool card's sources button writes 0.6 of its height: its 8 px text takes controls of 14 px, a line of 23 px.
constexpr int kLeastPoolPitch = 23;

// Where row r's widgets and card go in the rows' area: column r / 4, line r % 4, of which the area shows `lines`
// from `firstLine` on (a row of a screen that shows no line is placed as on a screen of one, and hidden).
struct IoRowLayout
{
    juce::Rectangle<int> label, midiIn, midiOut, card;
};

// Widths are worked out from the right edge: Out first, then In, and the label takes what is left.
// In an area 628 px wide a column is (628 - 28) / 2 = 300 px and its content 288; each box gets
// 288 / 4 = 72 px, with Out at x + 216 and In at x + 140, which leaves 136 px for the label. In a
// narrow column the boxes keep up to 56 px each and the label shrinks first, down to nothing.
IoRowLayout ioRowLayout (juce::Rectangle<int> lanes, int row, int lines = PageScreens::kLinesPerPage, int firstLine = 0)
{
    const int columnWidth = std::max (0, (lanes.getWidth() - 16 - 12) / 2);
    // The 8 px are the margin above and below the lines. An area 96 px high with four lines gives
    // 88 / 4 = 22, so boxes of 13 px and cards of 17 px. At 8 px or less the pitch is 0 and the
    // heights below are held at 0 instead of turning negative.
    const int pitch =
        lanes.getHeight() <= 8 ? 0 : std::min ((lanes.getHeight() - 8) / std::max (lines, 1), kTallestRowPitch);
    // The steps stay positive even when there is no room, so rows do not land on one another's
    // position.
    const int columnStep = std::max (1, columnWidth) + 12;
    const int lineStep = std::max (1, pitch);
    const int column = row / 4;
    // Negative for a row above firstLine, which puts it above the area; showsLine decides
    // separately what is visible.
    const int line = row % 4 - firstLine;

    const int x = lanes.getX() + 14 + column * columnStep;
    const int y = lanes.getY() + 7 + line * lineStep;
    const int height = std::max (0, pitch - 9);
    const int content = std::max (0, columnWidth - 12);
    const int outWidth = std::min (content, std::clamp (content / 4, 56, 82));
    const int inWidth = std::min (outWidth, std::max (0, content - outWidth - 4));
    const int outX = x + content - outWidth;
    const int inX = outX - 4 - inWidth;

    IoRowLayout layout;
    layout.midiOut = {outX, y, outWidth, height};
    layout.midiIn = {inX, y, inWidth, height};
    layout.label = {x, y, std::max (0, inX - 4 - x), height};
    // The card frames the widgets: it starts 5 px left of the label and 2 px above it, and ends 5
    // px right of the Out box and 2 px below it. Since it is 5 px lower than the pitch, that gap
    // separates it from the next line's card.
    layout.card = {lanes.getX() + 9 + column * columnStep, lanes.getY() + 5 + line * lineStep,
                   std::max (0, columnWidth - 2), std::max (0, pitch - 5)};
    return layout;
}

// Refills without notifying, so the box's onChange does not take the refill for a user's choice.
// Item id 0 marks a separator, as a combo box keeps 0 for "nothing selected"; a selectedId of 0
// therefore leaves the box blank.
void fillBox (juce::ComboBox& box, const std::vector<Items::Item>& items, int selectedId)
{
    box.clear (juce::dontSendNotification);
    for (const auto& item : items)
    {
        if (item.id == 0)
            box.addSeparator();
        else
            box.addItem (item.text, item.id);
    }
    box.setSelectedId (selectedId, juce::dontSendNotification);
}

juce::Font boldFont (float height)
{
    return juce::Font (height, juce::Font::bold);
}
} // namespace

//======================================================================================================================
// Refills.

void XYLoader::refreshIoRoutingControls()
{
    // The contents come first and the layout after, because a changed route list can change the
    // page and the line the rows are placed for.
    syncIoControls();
    syncMidiPoolControls();
    layoutIoControls();
    layoutMidiPoolControls();
    // A route lane shows whether its source pattern hands its notes to the route.
    if (modMatrixViewShown)
        syncModMatrixControls();
    repaint();
}

int XYLoader::getIoPageCount() const
{
    // Counts madrigals and grid patterns together, the latter as of the last syncIoControls, so
    // gridPatternIoRoutes must be rebuilt before this is asked about a changed list.
    return Items::getIoPageCount ((int) madrigals.size(), (int) gridPatternIoRoutes.size());
}

const XYLoader::PatternIoRoute* XYLoader::findPatternIoRoute (std::uint64_t blockId) const
{
    // Searches madrigal members too, not just the patterns with a row of their own. The pointer
    // leads into patternIoRoutes, which syncIoControls replaces, so it must not be kept across a
    // sync. Null means that no route has this id.
    for (const auto& route : patternIoRoutes)
        if (route.blockId == blockId)
            return &route;
    return nullptr;
}

void XYLoader::syncIoControls()
{
    {
        // While this is set, the I/O rows' change handlers return at once. It ends with the inner
        // block, before the layout calls that follow.
        const juce::ScopedValueSetter<bool> syncing (syncingControls, true);

        patternIoRoutes = getPatternIoRoutes ? getPatternIoRoutes() : std::vector<PatternIoRoute>();
        // Rows follow the blocks' order in the loader's list, whatever order the window reports
        // them in.
        std::stable_sort (patternIoRoutes.begin(), patternIoRoutes.end(),
                          [] (const PatternIoRoute& a, const PatternIoRoute& b)
                          { return a.blockIndex < b.blockIndex; });
        midiPoolStatesCache = getMidiPoolStates ? getMidiPoolStates() : makeDefaultMidiPoolStates();

        // A member is routed through its madrigal's row, so it gets none of its own and is not
        // offered as a source either. This has to precede the page count, which uses the size of
        // this list.
        gridPatternIoRoutes.clear();
        for (const auto& route : patternIoRoutes)
            if (getMadrigalIndexForBlockId (route.blockId) < 0)
                gridPatternIoRoutes.push_back (route);

        // Deleting patterns can take away the page being shown; the index then falls back to the
        // last one left. With three pages, for instance, an index of 4 becomes 2.
        ioPageIndex = std::clamp (ioPageIndex, 0, getIoPageCount() - 1);
        if (ioPrevPageButton == nullptr)
            createPageControls (ioPrevPageButton, ioNextPageButton, ioPageLabel,
                                [this] (int step) { stepIoScreen (step); });

        const int madrigalCount = (int) madrigals.size();
        for (int r = 0; r < kIoRowsPerPage; ++r)
        {
            if (ioRows[(size_t) r].rowLabel == nullptr)
                createIoRow (r);
            auto& row = ioRows[(size_t) r];
            // Each row is emptied before it is filled, so one past the end of the list keeps
            // nothing of its former pattern. Both indices at -1 mark it as unused, which hides its
            // widgets and leaves its card unpainted.
            row.blockIndex = -1;
            row.madrigalIndex = -1;
            row.rowLabel->setText ({}, juce::dontSendNotification);
            row.rowLabel->setTooltip ({});
            row.midiInBox->clear (juce::dontSendNotification);
            row.midiOutBox->clear (juce::dontSendNotification);

            if (const int madrigal = Items::getIoMadrigalIndexForRow (r, ioPageIndex, madrigalCount); madrigal >= 0)
            {
                row.madrigalIndex = madrigal;
                const auto text = "Madrigal " + juce::String (madrigal + 1);
                row.rowLabel->setText (text, juce::dontSendNotification);
                row.rowLabel->setTooltip (text + " shared MIDI routing");
                fillMadrigalIoBoxes (*row.midiInBox, *row.midiOutBox, madrigals[(size_t) madrigal]);
                continue;
            }

            // Madrigal rows come out of the same numbering, so the madrigal count is needed to
            // turn a row into a place in gridPatternIoRoutes. That place is not a block index:
            // with members left out, the two can differ.
            const int position = Items::getIoPatternSnapshotIndexForRow (r, ioPageIndex, madrigalCount);
            if (position < 0 || position >= (int) gridPatternIoRoutes.size())
                continue;
            const auto& route = gridPatternIoRoutes[(size_t) position];
            row.blockIndex = route.blockIndex;
            const auto label = Items::patternLabel (route.displayName, route.blockIndex);
            row.rowLabel->setText (label, juce::dontSendNotification);
            row.rowLabel->setTooltip (label);
            fillPatternIoBoxes (*row.midiInBox, *row.midiOutBox, route);
        }

        // Follows the row loop because the number of lines on the last page depends on the lists
        // just rebuilt.
        refreshIoPager();

        syncPatternBubbleIoControls();
    }
    // The screen shown may have moved (fewer rows, another height): the rows are placed for it, then shown or hidden.
    layoutIoControls();
    layoutPatternBubbleIoControls();
}

void XYLoader::fillPatternIoBoxes (juce::ComboBox& midiIn, juce::ComboBox& midiOut, const PatternIoRoute& route) const
{
    std::vector<Items::PatternChoice> patterns;
    patterns.reserve (gridPatternIoRoutes.size());
    for (const auto& other : gridPatternIoRoutes)
        patterns.push_back ({other.blockIndex, other.displayName});
    juce::StringArray poolNames;
    for (const auto& pool : midiPoolStatesCache)
        poolNames.add (pool.name);

    // The selected item is worked out first because the list is built with it in view.
    const int selectedIn = Items::patternMidiInItemForRoute (route.midiInCode, route.internalMidiSource);
    fillBox (midiIn, Items::patternMidiInItems (patterns, route.blockIndex, poolNames, selectedIn), selectedIn);
    fillBox (midiOut, Items::patternMidiOutItems(), Items::midiOutItemForCode (route.midiOutCode));
}

// A madrigal's shared routing lives in the XY Loader's madrigal list: its row reads and writes it there.
void XYLoader::fillMadrigalIoBoxes (juce::ComboBox& midiIn, juce::ComboBox& midiOut,
                                    const MadrigalState& madrigal) const
{
    std::vector<Items::PatternChoice> patterns;
    std::vector<std::pair<int, std::uint64_t>> listed;
    patterns.reserve (gridPatternIoRoutes.size());
    listed.reserve (gridPatternIoRoutes.size());
    for (const auto& route : gridPatternIoRoutes)
    {
        patterns.push_back ({route.blockIndex, route.displayName});
        listed.emplace_back (route.blockIndex, route.blockId);
    }
    juce::StringArray poolNames;
    for (const auto& pool : midiPoolStatesCache)
        poolNames.add (pool.name);

    // The madrigal stores its source as a block id, which stays the same when blocks are
    // reordered, while the menu items go by block index. The listed pairs translate from one to
    // the other.
    const int selectedIn =
        Items::madrigalMidiInItemForState (madrigal.midiInChannel, madrigal.internalSourceBlockId, listed);
    fillBox (midiIn, Items::madrigalMidiInItems (patterns, poolNames, selectedIn), selectedIn);
    fillBox (midiOut, Items::midiOutItems(), Items::midiOutItemForCode (madrigal.midiOutChannel));
}

bool XYLoader::poolIsFedByMadrigal (int pool, const MadrigalState& madrigal) const
{
    // Codes that stand for no pool arrive here as numbers out of range and count as not fed, which
    // also protects the array access below.
    if (pool < 0 || pool >= MidiPoolState::kPoolCount)
        return false;
    // One member among the pool's sources is enough, since its notes would come back through the
    // pool to the whole madrigal. The answer is as fresh as midiPoolStatesCache.
    const auto& fed = midiPoolStatesCache[(size_t) pool].patternSourceBlockIds;
    return std::any_of (madrigal.memberBlockIds.begin(), madrigal.memberBlockIds.end(),
                        [&fed] (std::uint64_t id) { return std::find (fed.begin(), fed.end(), id) != fed.end(); });
}

void XYLoader::handleMadrigalRowMidiInChanged (int madrigalIndex, int itemId)
{
    if (madrigalIndex < 0 || madrigalIndex >= (int) madrigals.size())
        return;
    // No value means the item stands for no choice, and the madrigal stays as it is.
    const auto choice = Items::madrigalMidiInChoiceForItem (itemId);
    if (!choice.has_value())
        return;
    auto& madrigal = madrigals[(size_t) madrigalIndex];

    if (choice->code >= Items::kFirstPoolCode && poolIsFedByMadrigal (choice->code - Items::kFirstPoolCode, madrigal))
    {
        showRefusal ("Madrigal Feedback", "That Pool already receives MIDI from a Pattern in this Madrigal, so using "
                                          "it as the Madrigal input would create a feedback loop.");
        // The box already shows the refused pool; refilling puts it back to the input the madrigal
        // still has.
        syncIoControls();
        return;
    }
    if (choice->code == Items::kPatternCode)
    {
        // The choice names a block index, but the block's id is what gets stored, so that the
        // source survives reordering. If block 3 is picked, the route whose blockIndex is 3
        // supplies the id, even when it stands second in this list.
        const auto listed =
            std::find_if (gridPatternIoRoutes.begin(), gridPatternIoRoutes.end(),
                          [&choice] (const PatternIoRoute& route) { return route.blockIndex == choice->source; });
        if (listed == gridPatternIoRoutes.end())
            return;
        madrigal.midiInChannel = Items::kPatternCode;
        madrigal.internalSourceBlockId = listed->blockId;
    }
    else
    {
        // A channel or pool input has no source block. The id is cleared so that an earlier
        // pattern source does not linger beside the new code.
        madrigal.midiInChannel = choice->code;
        madrigal.internalSourceBlockId = 0;
    }
    notifyMadrigalsChanged();
}

void XYLoader::handleMadrigalRowMidiOutChanged (int madrigalIndex, int itemId)
{
    // Id 0 is a box with nothing selected, which is no choice of output.
    if (madrigalIndex < 0 || madrigalIndex >= (int) madrigals.size() || itemId == 0)
        return;
    madrigals[(size_t) madrigalIndex].midiOutChannel = Items::midiOutCodeForItem (itemId);
    notifyMadrigalsChanged();
}

//======================================================================================================================
// The widgets.

void XYLoader::createPageControls (std::unique_ptr<juce::TextButton>& previous, std::unique_ptr<juce::TextButton>& next,
                                   std::unique_ptr<juce::Label>& label, std::function<void (int direction)> onStep)
{
    // The click handler captures its own copy of onStep, since the parameter is gone by the time a
    // button is clicked. The unique_ptr owns the button and the loader only shows it, so the
    // caller's members must hold on to the results.
    const auto makePageButton = [this, &onStep] (const juce::String& text, int step)
    {
        auto button = std::make_unique<juce::TextButton> (text);
        stylePageArrowButton (*button);
        // Clicking an arrow leaves the keyboard focus where it is, so the loader's keys go on
        // working.
        button->setWantsKeyboardFocus (false);
        button->onClick = [onStep, step] { onStep (step); };
        addAndMakeVisible (*button);
        return button;
    };
    previous = makePageButton ("<", -1);
    next = makePageButton (">", 1);

    label = std::make_unique<juce::Label>();
    label->setJustificationType (juce::Justification::centredLeft);
    label->setFont (boldFont (10.5f));
    label->setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.78f));
    // The label spans the rest of the strip, so clicks on it are let through to the view beneath.
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*label);
}

void XYLoader::stepIoScreen (int direction)
{
    // Both halves of the position are stored before the sync, which fills the rows for ioPageIndex
    // and fits ioFirstLine again. At either end of the list canStep refuses and nothing is
    // touched.
    const int lines = getIoLinesPerScreen();
    const PageScreens::Position at{ioPageIndex, ioFirstLine};
    if (!PageScreens::canStep (at, direction, getIoPageCount(), lines, ioLinesOnLastPage()))
        return;
    const auto next = PageScreens::step (at, direction, getIoPageCount(), lines, ioLinesOnLastPage());
    ioPageIndex = next.page;
    ioFirstLine = next.firstLine;
    syncIoControls();
    layoutIoControls();
    repaint();
}

// Finds how far down the last page is filled, so that paging does not stop at screens without
// rows. Rows run down the first column and then the second: with rows 0 to 2 filled the answer is
// 3, and with rows 0 to 4 it is 4, because row 3 already reaches the fourth line. The result is at
// least 1, even for an empty list.
int XYLoader::ioLinesOnLastPage() const
{
    const int lastPage = getIoPageCount() - 1;
    const int madrigalCount = (int) madrigals.size();
    int lines = 1;
    for (int r = 0; r < kIoRowsPerPage; ++r)
    {
        const int position = Items::getIoPatternSnapshotIndexForRow (r, lastPage, madrigalCount);
        if (Items::getIoMadrigalIndexForRow (r, lastPage, madrigalCount) >= 0 ||
            (position >= 0 && position < (int) gridPatternIoRoutes.size()))
            lines = std::max (lines, r % PageScreens::kLinesPerPage + 1);
    }
    return lines;
}

void XYLoader::refreshIoPager()
{
    if (ioPrevPageButton == nullptr)
        return;
    const int lines = getIoLinesPerScreen();
    const int pages = getIoPageCount();
    const int lastLines = ioLinesOnLastPage();
    // A resize or a shorter list can leave the position between screens or past the end. The
    // fitted one is written back, so layout, visibility and painting agree with the text and
    // arrows set here.
    const auto at = PageScreens::fit ({ioPageIndex, ioFirstLine}, pages, lines, lastLines);
    ioPageIndex = at.page;
    ioFirstLine = at.firstLine;

    auto text = "Page " + juce::String (ioPageIndex + 1);
    // A page shown a screen at a time says which screen, of how many it has.
    const int pageLines = ioPageIndex == pages - 1 ? lastLines : PageScreens::kLinesPerPage;
    // Zero lines must be dealt with first, as the next branch divides by it. With three lines a
    // screen, a full page of four needs (4 - 1) / 3 + 1 = 2 screens, and a first line of 3 reads
    // as "(2/2)". A page that fits on one screen shows just its number.
    if (lines == 0)
        text = PageScreens::kTooLowText;
    else if (const int screens = (pageLines - 1) / lines + 1; screens > 1)
        text << " (" << (ioFirstLine / lines + 1) << "/" << screens << ")";
    ioPageLabel->setText (text, juce::dontSendNotification);
    ioPrevPageButton->setEnabled (PageScreens::canStep (at, -1, pages, lines, lastLines));
    ioNextPageButton->setEnabled (PageScreens::canStep (at, 1, pages, lines, lastLines));
}

void XYLoader::createIoRow (int r)
{
    auto& row = ioRows[(size_t) r];
    row.rowLabel = std::make_unique<juce::Label>();
    row.rowLabel->setJustificationType (juce::Justification::centredLeft);
    row.rowLabel->setFont (boldFont (10.5f));
    row.rowLabel->setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.86f));
    // Keeps long names from being squeezed to fit; the tooltip set in syncIoControls carries the
    // full text.
    row.rowLabel->setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (*row.rowLabel);

    const auto makeBox = [this] (const char* tooltip)
    {
        auto box = makeNoArrowComboBox (tooltip);
        addAndMakeVisible (*box);
        return box;
    };
    row.midiInBox = makeBox ("MIDI In");
    row.midiOutBox = makeBox ("MIDI Out");
    // The handlers capture the row's number, not its pattern, because the same widgets serve
    // another pattern after a page turn or refill. What the row stands for is read when the choice
    // is made.
    row.midiInBox->onChange = [this, r] { handleIoRowMidiInChanged (r); };
    row.midiOutBox->onChange = [this, r] { handleIoRowMidiOutChanged (r); };
}

void XYLoader::handleIoRowMidiInChanged (int r)
{
    // A refill of the boxes is not a choice; acting on it would send routes back while they are
    // still being read.
    if (syncingControls)
        return;
    const auto& row = ioRows[(size_t) r];
    const int id = row.midiInBox->getSelectedId();
    if (row.madrigalIndex >= 0)
    {
        handleMadrigalRowMidiInChanged (row.madrigalIndex, id);
        return;
    }
    // A missing source offers nothing to choose.
    if (row.blockIndex < 0 || id == 0 || id == Items::kMissingSourceItem)
        return;
    // The window is told first and the view then reads the routes again, so the box ends up
    // showing what the window holds, even if that differs from the item picked.
    const auto choice = Items::patternMidiInChoiceForItem (id);
    if (onSetPatternMidiIn)
        onSetPatternMidiIn (row.blockIndex, choice.code, choice.source);
    refreshIoRoutingControls();
}

void XYLoader::handleIoRowMidiOutChanged (int r)
{
    if (syncingControls)
        return;
    const auto& row = ioRows[(size_t) r];
    const int id = row.midiOutBox->getSelectedId();
    if (row.madrigalIndex >= 0)
    {
        handleMadrigalRowMidiOutChanged (row.madrigalIndex, id);
        return;
    }
    if (row.blockIndex < 0 || id == 0)
        return;
    if (onSetPatternMidiOut)
        onSetPatternMidiOut (row.blockIndex, Items::midiOutCodeForItem (id));
    refreshIoRoutingControls();
}

//======================================================================================================================
// Layout and visibility.

juce::Rectangle<int> XYLoader::getIoRowsArea() const
{
    // With a header strip high enough for the page controls, the rows get the normal lane area.
    // Otherwise a strip is cut from the top of the grid and the rows take what remains, capped at
    // the full lane area's height so that a tall grid does not stretch them.
    const auto header = getHeaderStripBounds();
    if (header.getHeight() >= PageScreens::kLeastStripHeight)
        return getLaneAreaBounds();
    const auto grid = getGridBounds();
    const auto rows = grid.withTrimmedTop (PageScreens::pageStrip (grid, header.getHeight(), 0).getHeight());
    return rows.withHeight (std::min (rows.getHeight(), XYKeyboardGeometry::kLaneAreaHeight));
}

int XYLoader::getIoLinesPerScreen() const
{
    // The 8 px match the margin ioRowLayout takes off, so the lines counted here are lines that
    // get at least the smallest pitch there. Zero is a valid answer, for a view too low to show a
    // row.
    return PageScreens::linesPerScreen (getIoRowsArea().getHeight() - 8, kLeastRowPitch);
}

bool XYLoader::poolsFitOneScreen() const
{
    // Asks whether a whole page of pool lines fits under the header strip as it stands. If so, the
    // pools need no paging, and getPoolCardsArea and getPoolLinesPerScreen both switch on this
    // answer, which keeps area and line count in step.
    return PageScreens::linesPerScreen (getLaneAreaBounds().getHeight() - 8, kLeastPoolPitch) ==
           PageScreens::kLinesPerPage;
}

juce::Rectangle<int> XYLoader::getPoolCardsArea() const
{
    return poolsFitOneScreen() ? getLaneAreaBounds() : getIoRowsArea();
}

int XYLoader::getPoolLinesPerScreen() const
{
    return poolsFitOneScreen() ? PageScreens::kLinesPerPage
                               : PageScreens::linesPerScreen (getIoRowsArea().getHeight() - 8, kLeastPoolPitch);
}

// The whole header strip (a header strip too low for the page controls gives way to a strip taken from the rows).
juce::Rectangle<int> XYLoader::getRoutingPageStrip() const
{
    const int headerHeight = getHeaderStripBounds().getHeight();
    return PageScreens::pageStrip (getGridBounds(), headerHeight, headerHeight);
}

void XYLoader::placePageControls (juce::Component& previous, juce::Component& next, juce::Component& label) const
{
    // The strip's height up to 20 px, so the buttons are big enough to hit at the default size.
    const auto strip = getRoutingPageStrip().reduced (8, 1);
    // Each piece is cut from the left of what remains. From 100 px the arrows and gaps take 24 + 3
    // + 24 + 6 = 57 and the label gets 43; a narrower strip shortens the label first, then the
    // arrows.
    auto header = strip.withSizeKeepingCentre (strip.getWidth(), std::min (strip.getHeight(), 20));
    const auto take = [&header] (int width) { return header.removeFromLeft (std::min (width, header.getWidth())); };
    previous.setBounds (take (24));
    take (3);
    next.setBounds (take (24));
    take (6);
    // The rest of the strip, for the words of a view too low to show a line.
    label.setBounds (header);
}

void XYLoader::layoutIoControls()
{
    // Comes before the rows are placed, because a new height changes the lines per screen and may
    // move ioFirstLine, which the loop below uses.
    refreshIoPager();
    if (ioPrevPageButton != nullptr)
        placePageControls (*ioPrevPageButton, *ioNextPageButton, *ioPageLabel);

    const auto lanes = getIoRowsArea();
    const int lines = getIoLinesPerScreen();
    for (int r = 0; r < kIoRowsPerPage; ++r)
    {
        auto& row = ioRows[(size_t) r];
        if (row.rowLabel == nullptr)
            continue;
        const auto layout = ioRowLayout (lanes, r, lines, ioFirstLine);
        row.rowLabel->setBounds (layout.label);
        row.midiInBox->setBounds (layout.midiIn);
        row.midiOutBox->setBounds (layout.midiOut);
    }
    // The visibility is set last, from the same first line the rows were just placed for. Rows
    // placed outside the area are hidden here, as are all of them when another view is shown.
    setIoControlsVisible (ioViewShown);
}

void XYLoader::setIoControlsVisible (bool shown)
{
    if (ioPrevPageButton != nullptr)
    {
        // A strip too low for the controls to read shows none of them.
        const bool pagerShown = shown && PageScreens::stripHoldsControls (getRoutingPageStrip());
        ioPrevPageButton->setVisible (pagerShown);
        ioNextPageButton->setVisible (pagerShown);
        ioPageLabel->setVisible (pagerShown);
    }
    const int lines = getIoLinesPerScreen();
    for (int r = 0; r < kIoRowsPerPage; ++r)
    {
        auto& row = ioRows[(size_t) r];
        if (row.rowLabel == nullptr)
            continue;
        // A row's widgets need three things to show: the view is open, the row stands for
        // something, and its line is on the current screen. Rows r and r + 4 share a line, so they
        // appear and vanish together.
        const bool filled = row.blockIndex >= 0 || row.madrigalIndex >= 0;
        const bool onScreen =
            PageScreens::showsLine ({ioPageIndex, ioFirstLine}, lines, r % PageScreens::kLinesPerPage);
        row.rowLabel->setVisible (shown && filled && onScreen);
        row.midiInBox->setVisible (shown && filled && onScreen);
        row.midiOutBox->setVisible (shown && filled && onScreen);
    }
}

//======================================================================================================================
// Painting.

void XYLoader::drawIoView (juce::Graphics& g, bool asPools)
{
    // Painted over the whole grid first, so nothing drawn there earlier shows between the cards.
    g.setColour (kViewFill);
    g.fillRect (getGridBounds());

    // The page controls' strip where the header strip is too low to hold them, painted as the zone strip is (the
    // Pools view has it only while it pages).
    const auto header = getHeaderStripBounds();
    if ((!asPools || !poolsFitOneScreen()) && header.getHeight() < PageScreens::kLeastStripHeight)
        PageScreens::paintStrip (g, PageScreens::pageStrip (getGridBounds(), header.getHeight(), 0));

    const auto lanes = asPools ? getPoolCardsArea() : getIoRowsArea();
    const int lines = asPools ? getPoolLinesPerScreen() : getIoLinesPerScreen();
    const int firstLine = asPools ? poolFirstLine : ioFirstLine;
    for (int r = 0; r < kIoRowsPerPage; ++r)
    {
        const auto& row = ioRows[(size_t) r];
        // The Pools form pays no heed to what ioRows holds: it paints a card for each row on
        // screen, in the pattern colour, even where the I/O list has no pattern.
        const bool madrigalRow = !asPools && row.madrigalIndex >= 0;
        if (!asPools && !madrigalRow && row.blockIndex < 0)
            continue;
        if (!PageScreens::showsLine ({0, firstLine}, lines, r % PageScreens::kLinesPerPage))
            continue;
        // Uses the same layout as the widgets, with the same first line, so a card lies exactly
        // behind its row's boxes.
        const auto card = ioRowLayout (lanes, r, lines, firstLine).card.toFloat();
        g.setColour (madrigalRow ? kMadrigalCardFill : kPatternCardFill);
        g.fillRoundedRectangle (card, 3.0f);
        g.setColour (juce::Colours::white.withAlpha (madrigalRow ? 0.13f : 0.08f));
        // The half pixel inset puts the 1 px outline wholly inside the card, where it is drawn
        // sharp.
        g.drawRoundedRectangle (card.reduced (0.5f), 3.0f, 1.0f);
    }
}
