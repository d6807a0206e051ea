/*
 * Builds a bar's popup menus and its rename box, shows them, and turns the answer into a change on
 * the block. Each entry point ignores an invalid index, fills its menu or request from the block
 * and hands it on with a callback. Type, active state and deletion go to the loader's own methods,
 * a new name is written here, and copy, paste and reset are passed to callbacks that may be unset.
 * A refused name leads back into showRenameDialog, so one rename can take several rounds.
 */
#include "controls/FileActionAlerts.h"
#include "controls/WindowAlerts.h"
#include "xyloader/XYLoader.h"

// The block menu, the type menu and the rename dialog. Each remembers the block's id when it opens and, when it
// answers, acts on the block that has that id now (nothing when none has, or when the XY Loader is gone): a host
// restore can replace the list while a menu is open.

namespace
{
// The numbers are the results the menu hands to its callback. They start at 1 because JUCE returns
// 0 when a menu is dismissed without a choice. Their order has no bearing on the menu, which
// follows the addItem calls.
enum BlockMenuItem
{
    copyItem = 1,
    pasteItem = 2,
    resetItem = 3,
    activeItem = 4,
    deleteItem = 5,
    renameItem = 6,
    intervalsItem = 101,
    voidItem = 102
};

// Centred over the XY Loader.
void showRenameAlert (juce::Component& over, const XYLoader::RenameRequest& request,
                      std::function<void (int, juce::String)> onResult)
{
    WindowAlerts::askForText ({request.title, request.message, request.fieldLabel, request.text}, &over,
                              std::move (onResult));
}
} // namespace

// menuPresenter, when set, takes the place of the JUCE popup and must deliver the chosen id to
// onResult itself. showMenuAsync returns before the user has chosen, so callers must give onResult
// copies of what it needs, never references to their locals. The menu is copied because it arrives
// const.
void XYLoader::presentMenu (const juce::PopupMenu& menu, juce::Rectangle<int> screenArea,
                            std::function<void (int)> onResult)
{
    if (menuPresenter)
        menuPresenter (menu, screenArea, std::move (onResult));
    else
        juce::PopupMenu (menu).showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (screenArea),
                                              std::move (onResult));
}

void XYLoader::showPatternTypeMenu (int index, juce::Rectangle<int> screenArea)
{
    if (!isValidBlockIndex (index))
        return;
    const auto& block = blocks[(size_t) index];
    juce::PopupMenu menu;
    menu.addItem (1, "Intervals", true, block.type == 0);
    menu.addItem (2, "Void", true, block.type == 1);

    // The id is copied because block refers into the vector and may no longer be valid when the
    // answer comes. If the menu opened for index 2 and the block at index 0 has gone since, the id
    // now finds index 1.
    presentMenu (menu, screenArea,
                 [safe = juce::Component::SafePointer<XYLoader> (this), id = block.id] (int result)
                 {
                     if (safe == nullptr || (result != 1 && result != 2))
                         return;
                     // Menu ids are one above the type numbers, since 0 means dismissed: result 1
                     // sets type 0 (Intervals), result 2 sets type 1 (Void).
                     if (const int now = safe->getBlockIndexForId (id); now >= 0)
                         safe->setBlockType (now, result == 1 ? 0 : 1);
                 });
}

void XYLoader::showBlockContextMenu (int index, juce::Point<int> screenPosition, bool allowDelete)
{
    if (!isValidBlockIndex (index))
        return;
    const auto& block = blocks[(size_t) index];
    juce::PopupMenu menu;
    menu.addItem (intervalsItem, "Intervals", true, block.type == 0);
    menu.addItem (voidItem, "Void", true, block.type == 1);
    menu.addSeparator();
    menu.addItem (copyItem, "Copy Pattern");
    menu.addItem (pasteItem, "Paste Pattern");
    menu.addItem (resetItem, "Reset Pattern");
    menu.addItem (renameItem, "Rename Pattern");
    menu.addItem (activeItem, block.active ? "Deactivate Pattern" : "Activate Pattern");
    if (allowDelete)
    {
        menu.addSeparator();
        menu.addItem (deleteItem, "Delete Pattern");
    }

    // Only a point is known here, so the menu is aimed at a 1 by 1 rectangle on it.
    presentMenu (menu, {screenPosition.x, screenPosition.y, 1, 1},
                 [safe = juce::Component::SafePointer<XYLoader> (this), id = block.id, allowDelete] (int result)
                 {
                     if (safe == nullptr)
                         return;
                     const int now = safe->getBlockIndexForId (id);
                     // This has to come before the switch, as the cases use now as an index
                     // without checking it again.
                     if (now < 0)
                         return;
                     switch (result)
                     {
                     case intervalsItem:
                         safe->setBlockType (now, 0);
                         break;
                     case voidItem:
                         safe->setBlockType (now, 1);
                         break;
                     case copyItem:
                         // An empty std::function throws when called, so these three callbacks are
                         // tested first; without one the item does nothing.
                         if (safe->onCopyBlock)
                             safe->onCopyBlock (now);
                         break;
                     case pasteItem:
                         if (safe->onPasteBlock)
                             safe->onPasteBlock (now);
                         break;
                     case resetItem:
                         if (safe->onResetBlock)
                             safe->onResetBlock (now);
                         break;
                     case renameItem:
                         safe->showRenameDialog (now);
                         break;
                     case activeItem:
                         // The flip starts from the state the block has now, not from the one the
                         // menu's label was built from.
                         safe->setBlockActive (now, !safe->blocks[(size_t) now].active);
                         break;
                     case deleteItem:
                         // The item is not in the menu when allowDelete is false, but a
                         // menuPresenter can answer with any number, so the permission is checked
                         // again.
                         if (allowDelete)
                             safe->deleteBlock (now, true);
                         break;
                     default:
                         break;
                     }
                 });
}

void XYLoader::showRenameDialog (int index, const juce::String& text)
{
    if (!isValidBlockIndex (index))
        return;
    const auto& block = blocks[(size_t) index];
    RenameRequest request;
    request.title = "Rename Pattern";
    request.message = "Name this XYL Pattern without saving an .vlm file:";
    request.fieldLabel = "Pattern name:";
    // The box opens with the first of these that isn't empty: the text passed in (a refused name
    // on its way back), the block's display name, or its position counted from one, so index 2
    // gives "Pattern 3".
    request.text = text.isNotEmpty()                  ? text
                   : block.displayName().isNotEmpty() ? block.displayName()
                                                      : "Pattern " + juce::String (index + 1);

    auto onResult =
        [safe = juce::Component::SafePointer<XYLoader> (this), id = block.id] (int result, juce::String typed)
    {
        if (safe == nullptr || result != 1)
            return;
        const int now = safe->getBlockIndexForId (id);
        // Spaces around the name are dropped, so "  Lead " is stored as "Lead" and a name of
        // blanks only leaves the block as it was.
        const auto name = typed.trim();
        if (now < 0 || name.isEmpty())
            return;
        // The test runs before anything is written, so a refused name leaves the block untouched.
        // With no takesPatternName set, any name that isn't blank is accepted.
        if (safe->takesPatternName && !safe->takesPatternName (name))
        {
            // Once the reason is read the box comes back with what was typed, for the block that has the id then.
            FileActionAlerts::refuseName ("Pattern",
                                          [safe, id, typed]
                                          {
                                              if (safe == nullptr)
                                                  return;
                                              if (const int again = safe->getBlockIndexForId (id); again >= 0)
                                                  safe->showRenameDialog (again, typed);
                                          });
            return;
        }
        // The name is stored first, so that whatever the calls below rebuild, send or repaint can
        // already read the new one.
        safe->blocks[(size_t) now].name = name;
        safe->rebuildMultiPatternRegions();
        if (now == safe->selectedBlockIndex)
            safe->sendSelectedPatternInfo();
        if (safe->onStateChanged)
            safe->onStateChanged();
        // The rows and the bars' boxes both name the block.
        safe->refreshIoRoutingControls();
        safe->syncModMatrixControls();
        safe->repaint();
    };
    if (renamePresenter)
        renamePresenter (request, std::move (onResult));
    else
        showRenameAlert (*this, request, std::move (onResult));
}
