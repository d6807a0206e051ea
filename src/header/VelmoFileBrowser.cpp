#include "header/VelmoFileBrowser.h"

namespace
{
const juce::String initializeItemText ("*Initialize Preset");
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
    files.clear();
    searchTextByPath.clear();

    folderTree = FileBrowserFolders::scanFolderTree (rootDirectory, wildcard);
    auto previousCache = std::move (hashtagCache);
    hashtagCache.clear();
    for (auto& file : FileBrowserFolders::allFiles (folderTree))
    {
        files.push_back (file);
        searchTextByPath[file.getFullPathName().toStdString()] = hashtagTextFor (file, previousCache);
    }
    needsRefresh = false;

    if (files.empty())
    {
        currentFile = juce::File();
        updateButtonText();
        button.setEnabled (pendingName.isNotEmpty() || onInitializeRequested != nullptr);
        return;
    }

    button.setEnabled (true);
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
        updateButtonText();
    }
    else
    {
        selectFile (files.front(), juce::dontSendNotification);
    }
}

void VelmoFileBrowser::selectFile (const juce::File& file, juce::NotificationType notification)
{
    if (file == juce::File() || std::find (files.begin(), files.end(), file) == files.end())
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
    for (auto& file : files)
        if (file.getFileNameWithoutExtension() == trimmed)
        {
            selectFile (file, notification);
            return;
        }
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
    int nextId = 1;
    if (rootDirectory.isDirectory())
        FileBrowserFolders::buildMenu (result.menu, folderTree, currentFile, nextId, menuIdToFile);
    if (onInitializeRequested)
    {
        if (result.menu.getNumItems() > 0)
            result.menu.addSeparator();
        result.menu.addItem (kInitializeMenuItemId, initializeItemText, true, false);
    }

    for (auto& [id, file] : menuIdToFile)
        result.searchTexts[id] = FileBrowserFolders::quickSearchText (file, rootDirectory, searchTextByPath);
    if (onInitializeRequested)
        result.searchTexts[kInitializeMenuItemId] = initializeSearchText;
    return result;
}

void VelmoFileBrowser::showBrowser()
{
    refreshList();
    if (files.empty() && !onInitializeRequested)
        return;

    auto browserMenu = buildBrowserMenu();
    PopupMenuQuickSearchOptions options;
    options.menuOptions =
        juce::PopupMenu::Options().withTargetComponent (&button).withTargetScreenArea (button.getScreenBounds());
    options.startInSearchMode = false;
    options.searchFieldAtBottom = true;
    options.removeDuplicateTexts = false;
    options.maxVisibleRows = 24;
    options.searchTexts = std::move (browserMenu.searchTexts);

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
    if (auto found = menuIdToFile.find (result); found != menuIdToFile.end())
        selectFile (found->second, juce::sendNotification);
}
