/*
 * Rescans a folder tree, carries the selection through the rescan and offers the files in a
 * searchable menu. Opening runs refreshList first, because buildBrowserMenu works from the tree it
 * leaves behind and notes the file of each menu id in menuIdToFile. The chosen id comes back to
 * handleMenuResult, which looks it up there and goes through selectFile, where the owner may
 * refuse the file. Hashtag texts arrive from another thread, so the open menu compares generation
 * numbers to learn when to fetch them again.
 */
#include "header/VelmoFileBrowser.h"

namespace
{
const juce::String initializeItemText ("*Initialize Preset");
// The extra words let typing "reset" or "default" find the entry as well.
const juce::String initializeSearchText ("*Initialize Preset Initialize Reset Init Default");
} // namespace

VelmoFileBrowser::VelmoFileBrowser()
{
    button.setButtonText ("(no presets)");
    button.onClick = [this] { showBrowser(); };
    addAndMakeVisible (button);
}

void VelmoFileBrowser::resized()
{
    button.setBounds (getLocalBounds());
}

void VelmoFileBrowser::refreshList()
{
    const auto remembered = currentFile;
    folderTree = FileBrowserFolders::scanFolderTree (rootDirectory, wildcard);
    files = FileBrowserFolders::allFiles (folderTree);
    hashtags.follow (files);
    needsRefresh = false;

    if (files.empty())
    {
        // With nothing listed the current file is dropped, but a pending name is kept for a later
        // rescan to match.
        currentFile = juce::File();
        updateButtonText();
        button.setEnabled (pendingName.isNotEmpty() || onInitializeRequested != nullptr);
        return;
    }

    button.setEnabled (true);
    // A current file and a pending name are not held together: selectFile clears the name and
    // selectName clears the file.
    if (remembered != juce::File())
    {
        selectFile (remembered, juce::dontSendNotification);
    }
    else if (pendingName.isNotEmpty())
    {
        for (auto& file : files)
            if (file.getFileNameWithoutExtension() == pendingName)
            {
                currentFile = file;
                pendingName.clear();
                break;
            }
        // Without a match the name stays pending and on the button; the first file is not picked
        // in its place.
        updateButtonText();
    }
    else
    {
        selectFile (files.front(), juce::dontSendNotification);
    }
}

int VelmoFileBrowser::indexOf (const juce::File& file) const
{
    if (file == juce::File())
        return -1;
    // Halving needs the list sorted by this same comparison. lower_bound gives the first entry
    // that does not come before the file, so equality must still be checked.
    if (auto found = std::lower_bound (files.begin(), files.end(), file, FolderListing::comesBefore);
        found != files.end() && *found == file)
        return (int) std::distance (files.begin(), found);
    // A name whose letters the framework decodes oddly may stand where halving does not look.
    auto found = std::find (files.begin(), files.end(), file);
    return found == files.end() ? -1 : (int) std::distance (files.begin(), found);
}

void VelmoFileBrowser::selectFile (const juce::File& file, juce::NotificationType notification)
{
    if (indexOf (file) < 0)
        return;
    // A copy: taking the file may rescan the list it came from.
    const auto picked = file;
    // A file that does not load leaves the browser naming what its owner still holds.
    if (notification != juce::dontSendNotification && onFileSelected && !onFileSelected (picked))
        return;
    currentFile = picked;
    pendingName.clear();
    updateButtonText();
}

void VelmoFileBrowser::selectName (const juce::String& name, juce::NotificationType notification)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return;
    // Where sub-folders hold files of the same name, the first in list order is taken.
    for (auto& file : files)
        if (file.getFileNameWithoutExtension() == trimmed)
        {
            // The loop must end here, since the owner's callback may rescan and replace the list
            // being walked.
            selectFile (file, notification);
            return;
        }
    // No callback is raised for an unlisted name, whatever the notification asks for; the next
    // refreshList tries to match it.
    currentFile = juce::File();
    pendingName = trimmed;
    updateButtonText();
}

void VelmoFileBrowser::updateButtonText()
{
    button.setButtonText (FileBrowserFolders::buttonText (currentFile, rootDirectory, pendingName));
}

VelmoFileBrowser::BrowserMenu VelmoFileBrowser::buildBrowserMenu()
{
    BrowserMenu result;
    menuIdToFile.clear();
    // Ids start at 1 because a dismissed menu gives 0, which handleMenuResult ignores.
    int nextId = 1;
    if (rootDirectory.isDirectory())
        FileBrowserFolders::buildMenu (result.menu, folderTree, currentFile, nextId, menuIdToFile);
    if (onInitializeRequested)
    {
        // A separator is wanted only when there are files above it.
        if (result.menu.getNumItems() > 0)
            result.menu.addSeparator();
        result.menu.addItem (kInitializeMenuItemId, initializeItemText, true, false);
    }

    // Files changed since their hashtags were read are read again, off this thread; their texts join the open
    // search list as they arrive.
    hashtags.lookForChanges();
    result.searchTexts = searchTextsFor (menuIdToFile);
    return result;
}

std::map<int, juce::String> VelmoFileBrowser::searchTextsFor (const std::map<int, juce::File>& fileById)
{
    hashtags.catchUp();
    std::map<int, juce::String> texts;
    const auto rootPrefix = rootDirectory.isDirectory()
                                ? juce::File::addTrailingSeparator (rootDirectory.getFullPathName())
                                : juce::String();
    // The ids come out of the map in ascending order, so the end is the right hint for each
    // insertion.
    for (auto& [id, file] : fileById)
        texts.emplace_hint (texts.end(), id,
                            FileBrowserFolders::quickSearchText (file, rootPrefix, hashtags.textOf (file)));
    if (onInitializeRequested)
        texts[kInitializeMenuItemId] = initializeSearchText;
    return texts;
}

void VelmoFileBrowser::showBrowser()
{
    refreshList();
    if (files.empty() && !onInitializeRequested)
        return;

    // Taken before the texts are: a text that arrives meanwhile is then offered again, not missed.
    const auto textsSeen = hashtags.generation();
    auto browserMenu = buildBrowserMenu();
    PopupMenuQuickSearchOptions options;
    options.menuOptions =
        juce::PopupMenu::Options().withTargetComponent (&button).withTargetScreenArea (button.getScreenBounds());
    options.startInSearchMode = false;
    options.searchFieldAtBottom = true;
    options.removeDuplicateTexts = false;
    options.maxVisibleRows = 24;
    options.searchTexts = std::move (browserMenu.searchTexts);
    // Hashtags still being read when the menu opened join the search list as they arrive.
    options.updatedSearchTexts = [safeThis = juce::Component::SafePointer<VelmoFileBrowser> (this),
                                  fileById = menuIdToFile, seen = textsSeen] (auto& texts) mutable
    {
        // The open menu can ask after the browser is deleted; it is then told that nothing
        // changed.
        if (safeThis == nullptr)
            return false;
        const auto now = safeThis->hashtags.generation();
        if (now == seen)
            return false;
        // The number noted was read before the texts are gathered, so one arriving meanwhile
        // raises the generation past it and is fetched next time.
        seen = now;
        // Uses the ids copied when this menu opened, as building another menu clears and refills
        // menuIdToFile.
        texts = safeThis->searchTextsFor (fileById);
        return true;
    };

    showPopupMenuWithQuickSearch (browserMenu.menu, options,
                                  [safeThis = juce::Component::SafePointer<VelmoFileBrowser> (this)] (int result)
                                  {
                                      if (safeThis != nullptr)
                                          safeThis->handleMenuResult (result);
                                  });
}

void VelmoFileBrowser::handleMenuResult (int result)
{
    if (result <= 0)
        return;
    if (result == kInitializeMenuItemId && onInitializeRequested)
    {
        onInitializeRequested();
        return;
    }
    // An id without a file does nothing. Notification is sent even for the current file, so
    // picking it again loads it again.
    if (auto found = menuIdToFile.find (result); found != menuIdToFile.end())
        selectFile (found->second, juce::sendNotification);
}
