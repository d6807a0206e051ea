/*
 * Shows a popup menu that turns into a search list once a character or Tab is typed. A controller
 * that deletes itself runs the interaction: it listens for keys on the modal menu windows, gathers
 * what is typed and creates the list, which ranks the menu's entries against its text field. Tab
 * leads back to a fresh menu; a choice or a cancel goes through end, which removes the list,
 * reports the result and deletes the controller. A non-null quickSearch marks the search phase,
 * and several handlers test it to know which phase they are in.
 */
#include "header/PopupMenuQuickSearch.h"

#include "controls/HeldNoteKeys.h"
#include "header/QuickSearchEntries.h"
#include "header/QuickSearchLayout.h"
#include "header/QuickSearchMatching.h"

#include <list>

namespace
{
// Runs one interaction: the ordinary menu, then possibly the search list, until a choice or a cancel; then calls
// back and deletes itself.
class PopupMenuQuickSearch : public juce::KeyListener, public juce::Timer, public juce::ComponentListener
{
public:
    PopupMenuQuickSearch (const juce::PopupMenu& menuToShow, const PopupMenuQuickSearchOptions& optionsToUse,
                          std::function<void (int)> callback)
        : menu (menuToShow), options (optionsToUse), targetComponent (optionsToUse.menuOptions.getTargetComponent()),
          resultCallback (std::move (callback))
    {
    }

    ~PopupMenuQuickSearch() override
    {
        // The timer and the listeners hold plain pointers to this object, so they are detached
        // first. Menu windows that are already gone have emptied their weak references and are
        // passed over.
        stopTimer();
        if (auto* target = targetComponent.get())
            target->removeComponentListener (this);
        for (auto& listened : listenedComponents)
            if (auto* component = listened.get())
                component->removeKeyListener (this);
        // The list and its rows hold a reference to this object, so they go while its members
        // still exist.
        quickSearch.reset();
    }

    // May delete the object before returning, when there is no target, and then the callback is
    // not run. The caller must not touch the object afterwards.
    void start()
    {
        auto* target = targetComponent.get();
        if (target == nullptr)
        {
            jassertfalse; // the menu needs a target component to anchor to
            delete this;
            return;
        }
        target->addComponentListener (this);
        if (options.startInSearchMode)
            showQuickSearch();
        else
            showPopupMenu();
    }

    // A choice (an id) or a cancel (0) in the search list ends the interaction.
    void finish (int result) { end (result, targetComponent != nullptr); }

    // Tab in the search list: back to a fresh ordinary menu with an empty search text.
    void showPopupMenu()
    {
        if (quickSearch != nullptr)
        {
            destroySearchList();
            pendingSearchText.clear();
        }
        // Numbers the menus: the first is 1, and after Tab the next is 2. If the close of menu 1
        // is reported late, its number no longer fits and menuClosed ignores it.
        const int generation = ++menuGeneration;
        // The menu reports its end later, perhaps after this object was deleted, hence the weak
        // reference.
        menu.showMenuAsync (options.menuOptions,
                            [weakThis = juce::WeakReference<PopupMenuQuickSearch> (this), generation] (int result)
                            {
                                if (auto* self = weakThis.get())
                                    self->menuClosed (generation, result);
                            });
        // Sub-menus open as modal windows of their own while the menu is up, so the modal window
        // is polled every 20 ms.
        startTimer (20);
        // The menu window exists already: listen to it at once, so no early keystroke is lost.
        timerCallback();
    }

    void showQuickSearch();

    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        const auto c = key.getTextCharacter();
        const bool isTab = c == '\t' || key.isKeyCode (juce::KeyPress::tabKey);
        if (c <= 32 && !isTab)
            return false; // space, Return, Escape and the arrows stay with the menu
        // Added before the list is created, because the list's constructor copies this text into
        // its field. Tab opens the list without adding anything.
        if (!isTab)
            pendingSearchText += juce::String::charToString (c);
        showQuickSearch();
        // The key counts as used once the list is there, so the menu does not act on it as well.
        return quickSearch != nullptr;
    }

    void componentBeingDeleted (juce::Component&) override
    {
        // While the ordinary menu shows, it closes by itself and its handler finds the target gone.
        if (quickSearch != nullptr)
        {
            focusBeforeSearchList = nullptr; // most likely inside the window that is going
            // The callback is asked for outright here, since a test of the weak target reference,
            // as in finish, could already fail while the target is being deleted.
            end (0, true);
        }
    }

    // Listens for keys on whichever menu window is modal (the menu or one of its sub-menus).
    void timerCallback() override
    {
        if (quickSearch != nullptr)
            return;
        auto* modal = juce::Component::getCurrentlyModalComponent();
        if (modal == nullptr)
            return;
        // Entries of closed menu windows are cleared away first, so the list does not grow as
        // sub-menus come and go.
        listenedComponents.remove_if ([] (const auto& listened) { return listened.get() == nullptr; });
        // A window already in the list has this listener, so the frequent polling adds it just
        // once.
        for (auto& listened : listenedComponents)
            if (listened.get() == modal)
                return;
        listenedComponents.emplace_back (modal);
        modal->addKeyListener (this);
        // A note key held since before the menu opened goes on repeating: those repeats start no search.
        HeldNoteKeys::keepHeldNotesOut (*modal);
    }

    class QuickSearchComponent;

    juce::PopupMenu menu;
    PopupMenuQuickSearchOptions options;
    // Non-null exactly while the search list exists. It is set before the ordinary menu is
    // dismissed, and the handlers of both phases rely on that.
    std::unique_ptr<QuickSearchComponent> quickSearch;
    juce::WeakReference<juce::Component> targetComponent;
    std::function<void (int)> resultCallback;
    // What was typed over the ordinary menu; it becomes the first text of the search field and is
    // cleared on the way back to the menu.
    juce::String pendingSearchText;
    std::list<juce::WeakReference<juce::Component>> listenedComponents;

private:
    void menuClosed (int generation, int result)
    {
        // A menu closed to make room for the search list, or replaced after Tab, ends nothing.
        if (generation != menuGeneration || quickSearch != nullptr)
            return;
        end (result, targetComponent != nullptr);
    }

    // Takes effect once: ended is set before anything that could lead back here. The object is
    // gone on return, so callers up the chain must not touch a member afterwards.
    void end (int result, bool callBack)
    {
        if (ended)
            return;
        ended = true;
        stopTimer();
        // The list goes and the focus returns before the callback runs, so a window or focus
        // change made by the callback is not undone afterwards.
        destroySearchList();
        if (callBack && resultCallback)
            resultCallback (result);
        delete this;
    }

    // The list took the keyboard focus: whoever had it before gets it back, so that typing into the window works
    // again once the list is gone.
    void destroySearchList()
    {
        if (quickSearch == nullptr)
            return;
        // The list's destructor leaves the modal state, so this comes before the focus is handed
        // back.
        quickSearch.reset();
        if (auto* previous = focusBeforeSearchList.get(); previous != nullptr && previous->isShowing())
            previous->grabKeyboardFocus();
    }

    int menuGeneration = 0;
    bool ended = false;
    // Weak, because the component that had the focus may be deleted while the list is open.
    juce::WeakReference<juce::Component> focusBeforeSearchList;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PopupMenuQuickSearch)
    JUCE_DECLARE_NON_COPYABLE (PopupMenuQuickSearch)
};

// The search list: a field for the typed words and the ranked rows below or above it.
class PopupMenuQuickSearch::QuickSearchComponent : public juce::Component,
                                                   public juce::Timer,
                                                   public juce::TextEditor::Listener,
                                                   public juce::KeyListener
{
public:
    explicit QuickSearchComponent (PopupMenuQuickSearch& owner);
    ~QuickSearchComponent() override;

    void paint (juce::Graphics& g) override;
    // Declaring the listener's two-argument overload alone would hide the component's own
    // keyPressed, so that one is restated here.
    bool keyPressed (const juce::KeyPress& key) override { return juce::Component::keyPressed (key); }
    void inputAttemptWhenModal() override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override { chooseSelected(); }
    void textEditorEscapeKeyPressed (juce::TextEditor&) override { controller.finish (0); }
    void textEditorTextChanged (juce::TextEditor&) override { updateContent(); }
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
    // Runs every 100 ms: it takes the keyboard back for the field if it went elsewhere, and picks
    // up search texts that became ready after the list opened.
    void timerCallback() override
    {
        focusSearchField();
        takeUpdatedSearchTexts();
    }

    void focusSearchField()
    {
        if (isShowing() && !searchEditor.hasKeyboardFocus (false))
            searchEditor.grabKeyboardFocus();
    }

private:
    class MenuItemComponent;

    void updateContent();
    void updateMatches();
    void takeUpdatedSearchTexts();
    void selectFirstEntry();
    void selectNextEntry();
    void chooseSelected();
    // Goes through two indices: with matches {4, 0}, match 0 is entries[4]. The index must be
    // below matches.size().
    const QuickSearchItem& matchedEntry (int matchIndex) const
    {
        return entries[(size_t) matches[(size_t) matchIndex]];
    }

    juce::Label searchLabel;
    juce::TextEditor searchEditor;
    PopupMenuQuickSearch& controller;
    QuickSearchMenuTree menuTree;
    std::vector<QuickSearchItem> entries;
    // Runs parallel to entries: candidates[i] describes entries[i], so a change to one side's
    // search text must be made on the other too.
    std::vector<QuickSearchMatching::Candidate> candidates; // per entry, with its hashtags read once
    std::vector<int> matches;
    // This and selectedIndex count positions in matches, not in entries. Both go back to 0 when
    // the ranking changes.
    int firstVisibleIndex = 0;
    int selectedIndex = 0;
    int rowWidth = 0;
    int rowHeight = 0;
    // Taken from the placement at each content update; -1 swaps the roles of Up and Down in
    // keyPressed.
    int openDirection = 1;
    juce::Colour textColour;
    double openedAtMs = 0.0;
    std::vector<std::unique_ptr<MenuItemComponent>> rowComponents;
    juce::Font font;
    QuickSearchLayout::Placement placement;
};

// One result row, drawn as a menu item.
class PopupMenuQuickSearch::QuickSearchComponent::MenuItemComponent : public juce::Component
{
public:
    explicit MenuItemComponent (PopupMenuQuickSearch& owner) : controller (owner) {}

    void show (const QuickSearchItem& entry, bool highlight)
    {
        // Rows are shown anew at each content update, so an unchanged row skips the repaint. The
        // highlight is compared as well, since the mouse can change it in between.
        if (entry.menuItem == item.menuItem && entry.displayText == item.displayText && highlight == highlighted)
            return;
        item = entry;
        highlighted = highlight;
        setName (item.displayText);
        repaint();
    }

    void mouseEnter (const juce::MouseEvent&) override
    {
        highlighted = true;
        repaint();
    }

    void mouseExit (const juce::MouseEvent&) override
    {
        highlighted = false;
        repaint();
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        // A press that turned into a drag chooses nothing, nor does a disabled item. Choosing
        // deletes the list and this row with it, so nothing may follow the call.
        if (!e.mouseWasDraggedSinceMouseDown() && item.menuItem != nullptr && item.menuItem->isEnabled)
            controller.finish (item.itemId);
    }

    void paint (juce::Graphics& g) override
    {
        if (item.menuItem == nullptr)
            return;
        // A transparent colour stands for no colour of its own; the null pointer then leaves the
        // choice to the look-and-feel.
        auto colour = item.menuItem->colour;
        getLookAndFeel().drawPopupMenuItem (g, getLocalBounds(), false, item.menuItem->isEnabled, highlighted,
                                            item.menuItem->isTicked, false, item.displayText,
                                            item.menuItem->shortcutKeyDescription, item.menuItem->image.get(),
                                            colour.isTransparent() ? nullptr : &colour);
    }

private:
    QuickSearchItem item;
    bool highlighted = false;
    PopupMenuQuickSearch& controller;
};

PopupMenuQuickSearch::QuickSearchComponent::QuickSearchComponent (PopupMenuQuickSearch& owner) : controller (owner)
{
    setOpaque (true);
    setAlwaysOnTop (true);
    // The keyboard belongs to the text field inside, so the window itself does not ask for it.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    const auto& options = controller.options;
    openedAtMs = options.millisecondClock();
    entries = QuickSearchEntries::readPopupMenuItems (controller.menu, menuTree, options.searchTexts,
                                                      options.displayTextOverrides);
    // Either way of treating equal texts must come before the candidates are built: removing an
    // entry afterwards would shift the two lists against each other.
    if (options.removeDuplicateTexts)
        QuickSearchEntries::removeDuplicateTexts (entries);
    else
        QuickSearchEntries::nameDuplicatesByPath (entries);
    for (auto& entry : entries)
        candidates.push_back (
            {entry.searchText, QuickSearchMatching::extractHashtags (entry.searchText), entry.menuItem->isEnabled});

    auto& lf = getLookAndFeel();
    juce::String longest;
    // The text with the most characters stands in for the widest one, so a single measurement
    // gives the row size.
    for (auto& entry : entries)
        if (entry.displayText.length() > longest.length())
            longest = entry.displayText;
    int idealWidth = 0, idealHeight = 0;
    lf.getIdealPopupMenuItemSize (longest, false, options.menuOptions.getStandardItemHeight(), idealWidth, idealHeight);
    const auto target = options.menuOptions.getTargetScreenArea();
    rowWidth = QuickSearchLayout::rowWidthFor (idealWidth, target.getWidth());
    // Rows are at least one pixel high, whatever the look-and-feel answers.
    rowHeight = juce::jmax (1, idealHeight);
    setBounds (target.getX(), target.getY(), rowWidth, rowHeight);

    font = lf.getPopupMenuFont();
    // A row of 28 pixels allows a font height of (28 - 2) / 1.3 = 20; a larger menu font is
    // reduced to that.
    const float heightCap = (float) (rowHeight - 2) / 1.3f;
    if (font.getHeight() > heightCap)
        font.setHeight (heightCap);
    textColour = lf.findColour (juce::PopupMenu::textColourId);

    searchLabel.setText (TRANS ("Search:"), juce::dontSendNotification);
    searchLabel.setColour (juce::Label::textColourId, textColour.withAlpha (0.5f));
    searchLabel.setFont (font);
    searchLabel.setJustificationType (juce::Justification::bottomLeft);
    searchLabel.setInterceptsMouseClicks (false, false);
    const auto labelBorder = searchLabel.getBorderSize();
    // The text width is rounded up and the label's own border added, so that the caption fits. The
    // field then takes the rest of the row.
    searchLabel.setSize (
        labelBorder.getLeftAndRight() + (int) std::ceil (font.getStringWidthFloat (searchLabel.getText())), rowHeight);
    addAndMakeVisible (searchLabel);

    searchEditor.setMultiLine (false);
    searchEditor.setFont (font);
    searchEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    searchEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    searchEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    searchEditor.setColour (juce::TextEditor::textColourId, textColour);
    searchEditor.setColour (juce::CaretComponent::caretColourId, textColour);
    searchEditor.setBounds (searchLabel.getRight(), 0, rowWidth - searchLabel.getRight(), rowHeight);
    // Set without a notification and before the listener is added; the updateContent call at the
    // end ranks the entries for this text.
    searchEditor.setText (controller.pendingSearchText, false);
    searchEditor.addListener (this);
    searchEditor.addKeyListener (this);
    HeldNoteKeys::keepHeldNotesOut (searchEditor);
    addAndMakeVisible (searchEditor);

    startTimer (100);
    // Comes last, as it needs the row size, the entries and the field's text.
    updateContent();
}

PopupMenuQuickSearch::QuickSearchComponent::~QuickSearchComponent()
{
    stopTimer();
    // The listeners are taken off the field while this object is still whole; the field is a
    // member and is destroyed later.
    searchEditor.removeKeyListener (this);
    searchEditor.removeListener (this);
    if (isCurrentlyModal (false))
        exitModalState (0);
}

void PopupMenuQuickSearch::QuickSearchComponent::updateMatches()
{
    const auto previous = matches;
    const auto ranking = QuickSearchMatching::rankCandidates (searchEditor.getText(), candidates);
    // Rebuilt from the base text at each ranking, so the star for a hashtag match goes away again
    // and never piles up.
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].displayText = entries[i].baseText + (ranking.tagMatches[i] ? " *" : "");
    matches = ranking.order;
    // When the same entries match in the same order, the selection and the scroll position stay
    // where they are.
    if (matches != previous)
        firstVisibleIndex = selectedIndex = 0;
}

void PopupMenuQuickSearch::QuickSearchComponent::takeUpdatedSearchTexts()
{
    std::map<int, juce::String> texts;
    // The source of late texts is optional; without it, or when it reports nothing new, the list
    // is left alone.
    const auto& updated = controller.options.updatedSearchTexts;
    if (!updated || !updated (texts))
        return;
    bool changed = false;
    // An empty or equal text changes nothing. The others replace the text in both parallel lists
    // and have their hashtags extracted again, and one update at the end covers them all.
    for (size_t i = 0; i < entries.size(); ++i)
        if (auto found = texts.find (entries[i].itemId);
            found != texts.end() && found->second.isNotEmpty() && found->second != entries[i].searchText)
        {
            entries[i].searchText = found->second;
            candidates[i].searchText = found->second;
            candidates[i].hashtags = QuickSearchMatching::extractHashtags (found->second);
            changed = true;
        }
    if (changed)
        updateContent();
}

void PopupMenuQuickSearch::QuickSearchComponent::updateContent()
{
    // Must run first: the number of matches decides the window's size and place below.
    updateMatches();

    const auto& options = controller.options;
    const auto target = options.menuOptions.getTargetScreenArea();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (target.getCentre());
    // Without a display at that point, the target's own area serves as the limit.
    const auto userArea = display != nullptr ? display->userArea : target;
    placement = QuickSearchLayout::placeWindow ((int) matches.size(), options.maxVisibleRows, rowWidth, rowHeight,
                                                target, userArea, options.searchFieldAtBottom);
    openDirection = placement.openDirection;
    setBounds (placement.bounds);

    const auto searchRow = QuickSearchLayout::searchRowBounds (placement, rowHeight);
    searchLabel.setTopLeftPosition (0, searchRow.getY());
    searchEditor.setTopLeftPosition (searchEditor.getX(), searchRow.getY());

    const int rows = placement.visibleRows;
    // Keeps the last page full: with 12 matches and 5 rows the first visible index is at most 7,
    // and with no more matches than rows it is 0.
    firstVisibleIndex = juce::jlimit (0, juce::jmax (0, (int) matches.size() - rows), firstVisibleIndex);
    // Existing rows are reused; surplus ones are dropped and missing ones added, so typing does
    // not rebuild the list.
    if ((int) rowComponents.size() > rows)
        rowComponents.resize ((size_t) rows);
    while ((int) rowComponents.size() < rows)
        addAndMakeVisible (*rowComponents.emplace_back (std::make_unique<MenuItemComponent> (controller)));

    for (int j = 0; j < rows; ++j)
    {
        // Relies on the placement having no more rows than there are matches, as matchedEntry does
        // not check its index.
        const int index = firstVisibleIndex + j;
        auto& row = *rowComponents[(size_t) j];
        row.show (matchedEntry (index), index == selectedIndex);
        row.setBounds (QuickSearchLayout::resultRowBounds (placement, rowHeight, j));
    }
    repaint();
}

void PopupMenuQuickSearch::QuickSearchComponent::paint (juce::Graphics& g)
{
    auto& lf = getLookAndFeel();
    lf.drawPopupMenuBackground (g, getWidth(), getHeight());

    g.setColour (textColour.withAlpha (0.4f));
    // The line is inset by half a row at both ends: with rows of 24 and a width of 300 it runs
    // from 12 to 288.
    g.drawHorizontalLine (QuickSearchLayout::separatorY (placement, rowHeight), (float) (rowHeight / 2),
                          (float) (getWidth() - rowHeight / 2));

    if (matches.empty())
    {
        g.setColour (textColour.withAlpha (0.5f));
        g.setFont (font);
        g.drawText (TRANS ("(no match)"), QuickSearchLayout::noMatchRowBounds (placement, rowHeight),
                    juce::Justification::centred, true);
    }
}

bool PopupMenuQuickSearch::QuickSearchComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Keys with a modifier go on to the text field, as do the ones not handled below, so editing
    // the text works as usual.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;
    if (key.isKeyCode (juce::KeyPress::tabKey))
    {
        controller.showPopupMenu(); // deletes this list
        return true;
    }
    const bool up = key.isKeyCode (juce::KeyPress::upKey);
    const bool down = key.isKeyCode (juce::KeyPress::downKey);
    if (!up && !down)
        return false;
    // The entries run top-down whichever way the list opens: toward the field is toward the best match.
    const bool firstWard = openDirection == -1 ? down : up;
    if (firstWard)
        selectFirstEntry();
    else
        selectNextEntry();
    return true;
}

void PopupMenuQuickSearch::QuickSearchComponent::selectFirstEntry()
{
    while (selectedIndex > 0)
    {
        --selectedIndex;
        if (selectedIndex < firstVisibleIndex)
            firstVisibleIndex = selectedIndex;
    }
    updateContent();
}

void PopupMenuQuickSearch::QuickSearchComponent::selectNextEntry()
{
    // Stops at the last match. An empty list ends here too, since 0 + 1 >= 0.
    if (selectedIndex + 1 >= (int) matches.size())
        return;
    const int previous = selectedIndex;
    const int rows = (int) rowComponents.size();
    selectedIndex = previous + 1;
    // Scrolls by just enough: with 5 rows from index 0 and the selection moving from 4 to 5, the
    // first visible index becomes 4 - 5 + 2 = 1, and rows 1 to 5 show.
    if (selectedIndex - firstVisibleIndex >= rows)
        firstVisibleIndex = previous - rows + 2;
    if (!matchedEntry (selectedIndex).menuItem->isEnabled)
        selectedIndex = 0;
    updateContent();
}

void PopupMenuQuickSearch::QuickSearchComponent::chooseSelected()
{
    if (matches.empty())
        return;
    const auto& entry = matchedEntry (selectedIndex);
    // Return on a disabled item does nothing and leaves the list open.
    if (!entry.menuItem->isEnabled)
        return;
    controller.finish (entry.itemId); // deletes this list
}

namespace
{
// Where the press being handled went down (it is noted before the press is delivered).
juce::Point<int> lastPressPosition()
{
    auto& desktop = juce::Desktop::getInstance();
    // Without a mouse source that is dragging, the main one answers for the press.
    auto* source = desktop.getDraggingMouseSource (0);
    return (source != nullptr ? *source : desktop.getMainMouseSource()).getLastMouseDownPosition().roundToInt();
}
} // namespace

void PopupMenuQuickSearch::QuickSearchComponent::inputAttemptWhenModal()
{
    // The click that opened the list may still arrive: only a later one outside cancels.
    if (controller.options.millisecondClock() - openedAtMs <= 200.0)
        return;
    // A click on the target itself only closes the list, as it closes the menu: cancelled once the click has been
    // swallowed, so that it does not open the menu anew.
    if (auto* target = controller.targetComponent.get();
        target != nullptr && target->isShowing() && target->getScreenBounds().contains (lastPressPosition()))
    {
        juce::MessageManager::callAsync (
            [weakController = juce::WeakReference<PopupMenuQuickSearch> (&controller)]
            {
                // By the time this runs the controller may be gone, or Tab may have led back to
                // the ordinary menu, which must not be cancelled by the older click.
                if (auto* owner = weakController.get(); owner != nullptr && owner->quickSearch != nullptr)
                    owner->finish (0);
            });
        return;
    }
    controller.finish (0);
}

void PopupMenuQuickSearch::showQuickSearch()
{
    if (quickSearch != nullptr || targetComponent == nullptr)
        return;
    // Noted before the list is created, because the list's field takes the focus at the end of
    // this method.
    focusBeforeSearchList = juce::Component::getCurrentlyFocusedComponent();
    // Must be set before the menus are dismissed: menuClosed sees the list and so does not take
    // the closing menu for a cancel.
    quickSearch = std::make_unique<QuickSearchComponent> (*this);
    juce::PopupMenu::dismissAllActiveMenus();

    quickSearch->setVisible (true);
    quickSearch->setAlwaysOnTop (true);
    // The list needs a window of its own on the desktop before it can become modal and its field
    // can take the keyboard.
    quickSearch->addToDesktop (0);
    // The last argument leaves deletion to the unique pointer; the modal state must not delete the
    // list itself.
    quickSearch->enterModalState (true, nullptr, false);
    quickSearch->focusSearchField();
}
} // namespace

// Returns while the menu is still open; the result reaches the callback later, with 0 for a
// cancel. The controller created here has no owner and deletes itself when the interaction ends. A
// missing target component means that the callback is never called.
void showPopupMenuWithQuickSearch (const juce::PopupMenu& menu, const PopupMenuQuickSearchOptions& options,
                                   std::function<void (int)> callback)
{
    if (!callback)
        callback = [] (int) {};
    (new PopupMenuQuickSearch (menu, options, std::move (callback)))->start();
}
