/*
 * Turns edits on a page of interval rows into a stored pattern, a generated MIDI sequence and data
 * for the displays. Each edit handler marks the rows as edited before it calls rebuildSequence,
 * which writes them to the bound pattern, derives entries and intervals from that pattern, and
 * passes these on. Loading runs the other way, from pattern to rows to controls, and sends no
 * notifications, so rows that were only loaded do not overwrite their source. The nested row area
 * paints the cells and turns presses on the round handles into mutes and moves, while the page
 * paints the column headers above it.
 */
#include "pages/IntervalInputComponent.h"

#include "controls/HoverFadingScrollBars.h"
#include "model/IntervalEntryBuilder.h"
#include "model/IntervalSequence.h"
#include "model/PatternGenerator.h"
#include "model/PositiveModulo.h"
#include "pages/IntervalPageLayout.h"
#include "pages/ManuscriptPaper.h"

#include <algorithm>

namespace
{
using intervallook::ink;

// How much of a muted row's widgets and number shows.
constexpr float kMutedRowAlpha = 0.45f;
// A row's number a shade lighter than its interval.
constexpr float kRowNumberAlpha = 0.9f;
// The bytes are wrapped in CharPointer_UTF8 because a juce::String built from a plain char pointer
// expects ASCII.
const juce::String arrowUp = juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x91"));
const juce::String arrowDown = juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x93"));

// One entry of the interval box. The id is also what a row stores as its intervalId. For 1 to 12
// it equals the semitones, but a ComboBox keeps id 0 for "nothing selected", so unison (+0) takes
// 13 instead.
struct IntervalItem
{
    int id;
    const char* text;
};

// In the order the box lists them: unison first.
const IntervalItem kIntervalItems[] = {{13, "Uni  (+0)"}, {1, "m2  (+1)"}, {2, "M2  (+2)"},  {3, "m3  (+3)"},
                                       {4, "M3  (+4)"},   {5, "P4  (+5)"}, {6, "TT  (+6)"},  {7, "P5  (+7)"},
                                       {8, "m6  (+8)"},   {9, "M6  (+9)"}, {10, "m7 (+10)"}, {11, "M7 (+11)"},
                                       {12, "Oct(+12)"}};

// The ottava box's three items follow the row's direction; the look reads the direction from the property.
void refreshOttavaCombo (juce::ComboBox& box, int level, bool up, juce::NotificationType notification)
{
    // The texts change before the selection is set: on a direction flip the id stays the same, and
    // setSelectedId updates the shown text only because it finds that the item's text now differs.
    box.changeItemText (1, "No Ottava");
    box.changeItemText (2, up ? "8va (+1 octave)" : "8vb (-1 octave)");
    box.changeItemText (3, up ? "15ma (+2 octaves)" : "15mb (-2 octaves)");
    box.getProperties().set (intervallook::ottavaDirUpProperty, up);
    // Item ids are the level plus one, and the level is held to 0 to 2 first: level 1 selects id
    // 2, and a level of 5 would select id 3.
    box.setSelectedId (std::clamp (level, 0, 2) + 1, notification);
    // A changed property does not repaint a component by itself, so the look would otherwise keep
    // drawing the old direction.
    box.repaint();
}
} // namespace

//======================================================================================================================

IntervalInputComponent::IntervalInputComponent (IntervalPattern& pattern) : boundPattern (&pattern)
{
    // The false keeps ownership here: rowContent is a member, and the viewport must not delete it.
    viewport.setViewedComponent (&rowContent, false);
    viewport.setOpaque (false);
    viewport.setScrollBarsShown (true, false);
    rowContent.setOpaque (false);
    scrollBars = std::make_unique<HoverFadingScrollBars> (viewport, *this, 5000);

    addButton.setTooltip ("Add Interval");
    addButton.onClick = [this] { addInterval(); };
    removeButton.setTooltip ("Remove Interval");
    removeButton.onClick = [this] { removeInterval(); };

    // Rows are numbered from 1 throughout the page, so the loop includes kRows.
    for (int row = 1; row <= kRows; ++row)
        buildRowWidgets (row);

    // Both buttons are added hidden; updateVisibility below shows those that the row count allows.
    addChildComponent (removeButton);
    addChildComponent (addButton);
    addAndMakeVisible (viewport);
    updateVisibility();

    // Once the message loop runs, the displays get the page's pattern. A page the editor has loaded presents the
    // stored pattern untouched, so opening a window never rewrites or recompiles what a block holds; a page nobody
    // loaded writes the rows it shows once, so its pattern and its displays agree.
    juce::Component::SafePointer<IntervalInputComponent> page (this);
    // The choice between the two branches is made when the message is delivered, not here, so a
    // load that follows construction directly still counts.
    juce::MessageManager::callAsync (
        [page]
        {
            // The page can be deleted while the message is waiting; the SafePointer then reads
            // null.
            if (page == nullptr)
                return;
            if (page->loadedFromModel)
                page->presentStoredPattern();
            else
                page->rebuildSequence();
        });
}

IntervalInputComponent::~IntervalInputComponent()
{
    // The scroll bar helper was built on the viewport and this page, so it goes first, while both
    // are still whole.
    scrollBars.reset();
    for (auto& widgets : rowWidgets)
    {
        widgets.interval.setLookAndFeel (nullptr);
        widgets.direction.setLookAndFeel (nullptr);
        widgets.ottava.setLookAndFeel (nullptr);
    }
}

// Sets up the three controls of one row and adds them, hidden, to the row area. The callbacks
// capture the row number by value, so each control reports its own row. Starting values are set
// without notification, so building the page does not count as an edit.
void IntervalInputComponent::buildRowWidgets (int row)
{
    auto& widgets = widgetsOf (row);

    auto& interval = widgets.interval;
    for (const auto& item : kIntervalItems)
        interval.addItem (item.text, item.id);
    interval.setTooltip ("Interval");
    interval.setLookAndFeel (&intervalLook);
    interval.setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    interval.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    interval.setColour (juce::ComboBox::arrowColourId, juce::Colours::transparentBlack);
    interval.setColour (juce::ComboBox::textColourId, ink);
    interval.setSelectedId (1, juce::dontSendNotification);
    interval.onChange = [this, row] { intervalChanged (row); };

    auto& direction = widgets.direction;
    // The button flips its own toggle state before onClick runs, so directionClicked reads the new
    // direction instead of inverting the old one.
    direction.setClickingTogglesState (true);
    direction.setToggleState (true, juce::dontSendNotification);
    direction.setButtonText (arrowUp);
    direction.setTooltip ("Direction");
    direction.setLookAndFeel (&directionLook);
    direction.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    direction.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    direction.setColour (juce::TextButton::textColourOffId, ink);
    direction.setColour (juce::TextButton::textColourOnId, ink);
    direction.onClick = [this, row] { directionClicked (row); };

    auto& ottava = widgets.ottava;
    ottava.addItem ("No Ottava", 1);
    ottava.addItem ("8va (+1 octave)", 2);
    ottava.addItem ("15ma (+2 octaves)", 3);
    ottava.setTooltip ("Ottava");
    ottava.setLookAndFeel (&ottavaLook);
    ottava.setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    ottava.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    ottava.setColour (juce::ComboBox::arrowColourId, juce::Colours::transparentBlack);
    ottava.setColour (juce::ComboBox::textColourId, ink);
    // Besides selecting "No Ottava", this sets the direction property, so the look finds it from
    // the first paint.
    refreshOttavaCombo (ottava, 0, true, juce::dontSendNotification);
    ottava.onChange = [this, row] { ottavaChanged (row); };

    for (juce::Component* c : std::initializer_list<juce::Component*>{&interval, &direction, &ottava})
        rowContent.addChildComponent (c);
}

// Copies a row's state into its controls. Notifications stay off: a callback from here would run
// an edit handler, mark the rows as edited and let merely loaded rows overwrite the bound pattern.
void IntervalInputComponent::showRowInWidgets (int row)
{
    // The rows array is indexed by the row number itself, while widgetsOf subtracts one: row 1 is
    // rows.rows[1] but rowWidgets[0].
    const auto& state = rows.rows[(size_t) row];
    auto& widgets = widgetsOf (row);
    widgets.interval.setSelectedId (state.intervalId, juce::dontSendNotification);
    widgets.direction.setToggleState (state.up, juce::dontSendNotification);
    widgets.direction.setButtonText (state.up ? arrowUp : arrowDown);
    refreshOttavaCombo (widgets.ottava, state.ottava, state.up, juce::dontSendNotification);
    // A muted row stays editable but reads as out of the pattern.
    const float alpha = state.active ? 1.0f : kMutedRowAlpha;
    for (juce::Component* widget : {(juce::Component*) &widgets.interval, (juce::Component*) &widgets.direction,
                                    (juce::Component*) &widgets.ottava})
        widget->setAlpha (alpha);
}

//======================================================================================================================
// Providers and consumers

void IntervalInputComponent::setIntervalSequence (IntervalSequence* sequence)
{
    // Only the pointer is kept, and nothing is generated here; the next rebuildSequence or
    // presentStoredPattern fills the sequence. With null, both skip that step and still feed the
    // consumers.
    intervalSequence = sequence;
}

void IntervalInputComponent::setSequenceSettingsProvider (SequenceSettingsProvider provider)
{
    settingsProvider = std::move (provider);
}

void IntervalInputComponent::setPatternRuntimeStateProvider (PatternRuntimeStateProvider provider)
{
    runtimeProvider = std::move (provider);
}

void IntervalInputComponent::setLegacyIntervalsConsumer (LegacyIntervalsConsumer consumer)
{
    legacyIntervalsConsumer = std::move (consumer);
}

void IntervalInputComponent::setIntervalEntriesConsumer (IntervalEntriesConsumer consumer)
{
    intervalEntriesConsumer = std::move (consumer);
}

void IntervalInputComponent::setPatternStatsConsumer (PatternStatsConsumer consumer)
{
    patternStatsConsumer = std::move (consumer);
}

// The root follows the MIDI transpose note only when both providers are set and transpose is
// active. Otherwise, with both set, it is the fundamental held to 0 to 11. With settings alone the
// root stays 0: a fundamental of 7 gives {7, 7} with both providers and {7, 0} with one. The
// fundamental itself is passed on unclamped.
std::pair<int, int> IntervalInputComponent::fundamentalAndRoot() const
{
    if (settingsProvider && runtimeProvider)
    {
        const auto& settings = settingsProvider();
        const int fundamental = settings.fundamentalPC;
        if (settings.midiTransposeActive)
            return {fundamental, pitchClassOf (runtimeProvider().midiTransposeRoot)};
        return {fundamental, std::clamp (fundamental, 0, 11)};
    }
    if (settingsProvider)
        return {settingsProvider().fundamentalPC, 0};
    return {0, 0};
}

// Each consumer is optional. The two pitch classes go to different places: the legacy consumer
// gets the fundamental, the entries consumer the root.
void IntervalInputComponent::feedConsumers (const std::vector<IntervalEntry>& entries,
                                            const std::vector<int>& intervals, int fundamental, int root)
{
    if (legacyIntervalsConsumer)
        legacyIntervalsConsumer (intervals, fundamental);
    if (intervalEntriesConsumer)
        intervalEntriesConsumer (entries, root);
    if (patternStatsConsumer)
        patternStatsConsumer (intervals);
}

//======================================================================================================================
// Model

void IntervalInputComponent::loadModelIntoWidgets()
{
    if (boundPattern == nullptr)
        return;
    loadRowsFromPattern (rows, *boundPattern);
    loadedFromModel = true;
    // Together with loadedFromModel, which is not cleared again, this takes the rows' claim on the
    // pattern away until the next hand edit. Without it, an edit made before a reload of the same
    // pattern would still let the rows overwrite it.
    rowsOwner = nullptr;
    for (int row = 1; row <= kRows; ++row)
        showRowInWidgets (row);
    updateVisibility();
    // Called directly because a new row count changes the layout although the page's own size has
    // not changed. The sequence and the consumers are not fed by a load; that takes a separate
    // call.
    resized();
    rowContent.repaint();
    repaint();
}

void IntervalInputComponent::rebuildSequence()
{
    if (boundPattern == nullptr)
        return;

    // Writing needs both conditions: no load in progress, and rows that speak for this very
    // pattern. If the pattern was re-pointed after an edit, rowsOwner still names the old one and
    // the new one stays untouched.
    if (!loadingFromModel && rowsOwnBoundPattern())
    {
        // The velocity flag belongs to the sequence settings' Velocity Through; the rows leave it as it is.
        auto written = patternFromRows (rows);
        written.midiVelocityEnabled = boundPattern->midiVelocityEnabled;
        *boundPattern = std::move (written);
    }

    // Derived from the bound pattern and not from the rows, so the sequence and the displays match
    // what is stored even when the write above was skipped.
    const auto entries = buildIntervalEntries (*boundPattern);
    const auto intervals = buildLegacyIntervals (entries);
    const auto [fundamental, root] = fundamentalAndRoot();
    if (intervalSequence != nullptr)
        intervalSequence->setMidiSequence (PatternGenerator::generateSequence (intervals, root));
    feedConsumers (entries, intervals, fundamental, root);
    // Raised last, once pattern, sequence and consumers agree, and also when nothing was written
    // to the pattern.
    if (onPatternChanged)
        onPatternChanged();
}

void IntervalInputComponent::presentStoredPattern()
{
    if (boundPattern == nullptr)
        return;
    const auto entries = buildIntervalEntries (*boundPattern);
    const auto intervals = buildLegacyIntervals (entries);
    const auto [fundamental, root] = fundamentalAndRoot();
    if (intervalSequence != nullptr)
        intervalSequence->setMidiSequence (PatternGenerator::generateSequence (intervals, root));
    feedConsumers (entries, intervals, fundamental, root);
}

// Feeds the consumers only: the generated sequence keeps its last contents and onPatternChanged is
// not raised.
void IntervalInputComponent::refreshPresentationFromModel()
{
    if (boundPattern == nullptr)
        return;
    const auto entries = buildIntervalEntries (*boundPattern);
    const auto [fundamental, root] = fundamentalAndRoot();
    feedConsumers (entries, buildLegacyIntervals (entries), fundamental, root);
}

// Returns the stored pattern when the rows were only loaded, since they may be a clamped or folded
// form of it. After an edit, or with no bound pattern, the rows are converted instead.
IntervalPattern IntervalInputComponent::buildCurrentIntervalPattern() const
{
    if (boundPattern != nullptr && !rowsOwnBoundPattern())
        return *boundPattern;
    return patternFromRows (rows);
}

// Generates a sequence for the caller without touching intervalSequence. The 0 used without a
// runtime provider is the root fundamentalAndRoot would give in that case too.
std::vector<int> IntervalInputComponent::buildCurrentStaticMidiSequence() const
{
    const auto intervals = buildLegacyIntervals (buildIntervalEntries (buildCurrentIntervalPattern()));
    return PatternGenerator::generateSequence (intervals, runtimeProvider ? fundamentalAndRoot().second : 0);
}

std::vector<juce::String> IntervalInputComponent::getRowLabels() const
{
    return rowLabels (rows);
}

//======================================================================================================================
// Edits

void IntervalInputComponent::intervalChanged (int row)
{
    // Marking comes before the rebuild; on a loaded page rebuildSequence would otherwise leave the
    // pattern as it was and the edit would not reach it.
    markRowsEdited();
    rows.rows[(size_t) row].intervalId = widgetsOf (row).interval.getSelectedId();
    rebuildSequence();
}

void IntervalInputComponent::directionClicked (int row)
{
    markRowsEdited();
    auto& widgets = widgetsOf (row);
    auto& state = rows.rows[(size_t) row];
    state.up = widgets.direction.getToggleState();
    widgets.direction.setButtonText (state.up ? arrowUp : arrowDown);
    // The level stays and only its wording turns: at level 1 "8va (+1 octave)" becomes "8vb (-1
    // octave)".
    refreshOttavaCombo (widgets.ottava, state.ottava, state.up, juce::dontSendNotification);
    rebuildSequence();
}

void IntervalInputComponent::ottavaChanged (int row)
{
    auto& box = widgetsOf (row).ottava;
    const int id = box.getSelectedId();
    // An id of 0 means that nothing is selected; the row then keeps its ottava and the pattern is
    // not rewritten.
    if (id <= 0)
        return;
    markRowsEdited();
    auto& state = rows.rows[(size_t) row];
    // Reverses the id mapping of refreshOttavaCombo: ids 1, 2 and 3 give levels 0, 1 and 2.
    state.ottava = id <= 2 ? id - 1 : 2;
    box.getProperties().set (intervallook::ottavaDirUpProperty, state.up);
    box.repaint();
    rebuildSequence();
}

void IntervalInputComponent::toggleRowActive (int row)
{
    markRowsEdited();
    auto& state = rows.rows[(size_t) row];
    state.active = !state.active;
    showRowInWidgets (row);
    rebuildSequence();
    rowContent.repaint();
}

// Runs each time a drag reaches another slot, so the pattern follows during the drag and not on
// release. Only the controls of the two rows involved are refreshed, so the swap must leave the
// other rows alone.
void IntervalInputComponent::moveDraggedRowTo (int target)
{
    markRowsEdited();
    swapIntervalRows (rows, dragRow, target);
    showRowInWidgets (dragRow);
    showRowInWidgets (target);
    // The dragged row now lives in the target slot. Without this, the next mouse move over the
    // same slot would swap the two back.
    dragRow = target;
    rebuildSequence();
    rowContent.repaint();
}

// Shared end of adding and removing, called once rows.intervalCount has its new value.
// onPatternChanged comes first, from within rebuildSequence, and onRowsChanged last, when the
// layout is up to date.
void IntervalInputComponent::afterRowCountChange()
{
    markRowsEdited();
    updateVisibility();
    rebuildSequence();
    resized();
    rowContent.repaint();
    repaint();
    addButton.setEnabled (rows.intervalCount < kRows);
    if (onRowsChanged)
        onRowsChanged();
}

void IntervalInputComponent::addInterval()
{
    if (!addIntervalRow (rows))
        return;
    // A new row is the last one, so the count is its number. Its controls may still show values
    // from a row removed earlier, since removal only hides them.
    showRowInWidgets (rows.intervalCount);
    afterRowCountChange();
}

void IntervalInputComponent::removeInterval()
{
    if (!removeIntervalRow (rows))
        return;
    afterRowCountChange();
}

void IntervalInputComponent::updateVisibility()
{
    for (int row = 1; row <= kRows; ++row)
    {
        const bool shown = row <= rows.intervalCount;
        auto& widgets = widgetsOf (row);
        widgets.interval.setVisible (shown);
        widgets.direction.setVisible (shown);
        widgets.ottava.setVisible (shown);
    }
    // At least one row stays: the minus button appears from two rows on, and the plus button
    // disappears when all kRows are in use.
    removeButton.setVisible (rows.intervalCount > 1);
    addButton.setVisible (rows.intervalCount < kRows);
    addButton.setEnabled (rows.intervalCount < kRows);
    viewport.setVisible (true);
}

void IntervalInputComponent::setStepFxView (bool embedded)
{
    stepFxView = embedded;
    repaint();
    if (onViewChanged)
        onViewChanged();
}

//======================================================================================================================
// Layout and painting

int IntervalInputComponent::smallestHeightShowingOneRow (int width) const
{
    return intervalpage::smallestHeightShowingOneRow (width, viewport.getScrollBarThickness(), rows.intervalCount);
}

void IntervalInputComponent::resized()
{
    const auto layout =
        intervalpage::computePageLayout (getWidth(), getHeight(), viewport.getScrollBarThickness(), rows.intervalCount);
    removeButton.setBounds (layout.removeButton);
    addButton.setBounds (layout.addButton);
    viewport.setBounds (layout.viewport);
    // RowContent paints and hit-tests from its own size, while the controls below are placed from
    // the layout's numbers. The two must be the same, or handles and stripes would drift away from
    // the boxes.
    rowContent.setSize (layout.rowAreaWidth, layout.rowAreaHeight);
    scrollBars->setScrollBarsNeeded (true, layout.horizontalScrollBar);

    for (int row = 1; row <= kRows; ++row)
    {
        auto& widgets = widgetsOf (row);
        if (row > rows.intervalCount)
        {
            // Rows beyond the count have no cell, so their controls are parked far outside the row
            // area.
            const juce::Rectangle<int> away (-10000, -10000, 10, 10);
            widgets.interval.setBounds (away);
            widgets.direction.setBounds (away);
            widgets.ottava.setBounds (away);
            continue;
        }
        const auto cell =
            intervalpage::getRowBoundsForSlot (row, layout.rowAreaWidth, layout.rowAreaHeight, rows.intervalCount);
        const auto elements = intervalpage::rowElements (cell, layout.rowAreaWidth);
        widgets.interval.setBounds (elements.intervalBox);
        widgets.direction.setBounds (elements.directionButton);
        widgets.ottava.setBounds (elements.ottavaBox);
    }
}

void IntervalInputComponent::paint (juce::Graphics& g)
{
    paper.paint (g, getLocalBounds());

    const auto area = viewport.getBounds();
    // The headers need the 16 pixels above the viewport; with less room they are left out.
    if (area.getY() < 16 || area.getWidth() <= 0)
        return;

    const juce::Graphics::ScopedSaveState clip (g);
    // Keeps headers that are scrolled sideways from running past the viewport's left and right
    // edges.
    g.reduceClipRegion (area.getX(), area.getY() - 16, area.getWidth(), 18);
    g.setColour (ink);
    g.setFont (juce::Font (9.5f, juce::Font::bold));

    // The rows' own columns: a vertical scroll bar takes its width off the row area, not off the headers' place.
    const int cw = intervalpage::columnWidth (rowContent.getWidth());
    const int span = intervalpage::elementSpan (cw);
    const int y = area.getY() - 16;
    for (int c = 0; c < intervalpage::kColumns; ++c)
    {
        // Columns repeat every cw + 4 pixels and follow the horizontal scroll only. With cw 200, a
        // scroll of 50 and the viewport at x 10, the second column starts at 204 - 50 + 10 = 164.
        const int x = c * (cw + 4) - viewport.getViewPositionX() + area.getX();
        g.drawText ("#", x, y, 12, 18, juce::Justification::centred);
        g.drawText ("On", x + 13, y, 12, 18, juce::Justification::centred);
        // A few pixels in, where the box writes its text, and clear of "On".
        g.drawText ("Interval", x + 30, y, span - 68, 18, juce::Justification::centredLeft);
        // Each centred over its control; "Dir" is a little wider than its arrow.
        const int ottavaX = x + span - intervalpage::kOttavaBoxWidth;
        const int arrowCentre = ottavaX - intervalpage::kDirectionButtonWidth / 2;
        g.drawText ("Dir", arrowCentre - 10, y, 20, 18, juce::Justification::centred, false);
        g.drawText ("8va", ottavaX, y, intervalpage::kOttavaBoxWidth, 18, juce::Justification::centred, false);
    }
}

//======================================================================================================================
// The row area

IntervalInputComponent::RowContent::RowContent (IntervalInputComponent& owner) : page (owner) {}

void IntervalInputComponent::RowContent::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    const int cw = intervalpage::columnWidth (width);
    const int count = page.rows.intervalCount;

    for (int k = 0; k < count; ++k)
    {
        const int row = k + 1;
        const auto cell = intervalpage::cellForVisibleIndex (k, width, height);
        if (k % 2 == 0)
        {
            g.setColour (juce::Colour (0xfffff3d8).withAlpha (0.045f));
            g.fillRect (cell);
        }

        const bool active = page.rows.rows[(size_t) row].active;
        // A muted row's number fades by both factors: 0.9 * 0.45 gives an alpha of about 0.41.
        g.setColour (ink.withAlpha (active ? kRowNumberAlpha : kRowNumberAlpha * kMutedRowAlpha));
        g.setFont (juce::Font (9.0f, juce::Font::bold));
        g.drawText (juce::String (row), cell.getX(), cell.getY(), 12, intervalpage::kCellHeight,
                    juce::Justification::centredRight);

        const float radius = intervalpage::kHandleRadius;
        const juce::Rectangle<float> handle ((float) (cell.getX() + intervalpage::kHandleCentreX) - radius,
                                             (float) cell.getY() + 14.0f - radius, 2.0f * radius, 2.0f * radius);
        if (active)
        {
            g.setColour (intervallook::handleBlue);
            g.fillEllipse (handle);
        }
        else
        {
            // Muted: a dark ring crossed out, plain on the paper.
            g.setColour (ink.withAlpha (0.8f));
            g.drawEllipse (handle, 1.4f);
            // On a diagonal, 0.7 of the radius in x and in y reaches about 0.99 of the radius, so
            // the stroke ends at the ring.
            const float d = radius * 0.7f;
            g.drawLine (handle.getCentreX() - d, handle.getCentreY() + d, handle.getCentreX() + d,
                        handle.getCentreY() - d, 1.4f);
        }

        if (page.isDraggingRow && row == page.dragRow)
        {
            g.setColour (juce::Colours::white.withAlpha (0.08f));
            g.fillRect (cell);
            g.setColour (intervallook::handleBlue.withAlpha (0.6f));
            g.drawRect (cell, 1);
        }
    }

    g.setColour (ink.withAlpha (0.075f));
    for (int c = 0; c < intervalpage::kColumns; ++c)
    {
        // Marks the right edge of the "On" header, which starts at 13 and is 12 wide. There is no
        // scroll offset here because the row area itself is what scrolls.
        const float x = (float) (25 + c * (cw + 4));
        g.drawLine (x, 0.0f, x, (float) height);
    }
}

void IntervalInputComponent::RowContent::mouseDown (const juce::MouseEvent& e)
{
    const int row = intervalpage::rowForHandleAt (e.position, getWidth(), getHeight(), page.rows.intervalCount);
    // A negative row means the press missed the handles, and it then starts nothing.
    if (row < 0)
        return;
    if (e.mods.isShiftDown())
        page.toggleRowActive (row);
    else
    {
        // A press alone changes no row; the pattern is first written when mouseDrag reaches a
        // different slot.
        page.dragRow = row;
        page.isDraggingRow = true;
    }
    repaint();
}

void IntervalInputComponent::RowContent::mouseDrag (const juce::MouseEvent& e)
{
    // Also true after a Shift press, which mutes or unmutes a row but starts no drag.
    if (!page.isDraggingRow)
        return;
    const int target = intervalpage::getSlotForPosition (e.position, getWidth(), getHeight(), page.rows.intervalCount);
    if (target < 1 || target == page.dragRow)
        return;
    page.moveDraggedRowTo (target);
}

void IntervalInputComponent::RowContent::mouseUp (const juce::MouseEvent&)
{
    // Nothing is written on release, as each move has already rebuilt the sequence; only the
    // highlight has to go.
    page.isDraggingRow = false;
    page.dragRow = -1;
    repaint();
}
