#pragma once

#include "header/FileBrowserFolders.h"
#include "header/FileHashtags.h"
#include "header/PopupMenuQuickSearch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// A button that shows the current file of a folder tree and, when clicked, a menu of that tree in which the user
// picks another file by clicking or by typing words: file names, sub-folder paths and the #hashtags written in the
// comments stored inside each file. Serves the preset header ("*.vlmp") and the StepFX title bar ("*.vlm").
// A rescan lists names only: the hashtags are read on a thread of their own, each file once while it stays the same,
// and join the search as they arrive. Message thread only.
class VelmoFileBrowser : public juce::Component
{
public:
    static constexpr int kInitializeMenuItemId = 900000;
    // Far above any real preset: a bigger file stays listed without its hashtags rather than stall every rescan.
    static constexpr juce::int64 maxHashtagFileBytes = 16 * 1024 * 1024;

    VelmoFileBrowser();

    void resized() override;

    // Rescans the folder (every matching file at any depth) and restores the selection. Reads no file.
    void refreshList();
    // Makes a listed file current; an unlisted one changes nothing. With notification, raises onFileSelected even
    // when the file was current already, and the file becomes current only once it was taken.
    void selectFile (const juce::File& file, juce::NotificationType notification);
    // Selects the first file whose name without extension equals the trimmed name (with case); when none does,
    // nothing is current and the name is kept and shown.
    void selectName (const juce::String& name, juce::NotificationType notification);
    // Rescans, then opens the folder menu with type-to-search (nothing when there is nothing to offer).
    void showBrowser();

    // The menu showBrowser opens and each entry's search text; notes the file of every id.
    struct BrowserMenu
    {
        juce::PopupMenu menu;
        std::map<int, juce::String> searchTexts;
    };
    BrowserMenu buildBrowserMenu();

    // The hashtags of the comments stored in the file, joined by blanks ("#ambient #Slow"), read here and now.
    juce::String buildSearchTextForFile (const juce::File& file) const;
    // The hashtag text of a file's text: what the hashtags of every listed file are read as, off the message thread.
    static juce::String hashtagTextOf (const juce::String& fileText);

    // Every userComment attribute value in the text, unescaped, in order.
    static juce::StringArray extractUserCommentAttributes (const juce::String& text);
    static juce::StringArray extractHashtags (const juce::String& text);
    // Decodes the five named XML entities and numeric character references in one pass, so "&amp;lt;" stays "&lt;".
    static juce::String xmlUnescape (juce::String text);

    const std::vector<juce::File>& getFiles() const { return files; }
    // The file's position in getFiles(), or -1 when it is not listed; found by halving, as the list is in order.
    int indexOf (const juce::File& file) const;
    // True once the hashtags of every listed file are read (and, after the menu opened, looked at again).
    bool hashtagsAreRead() { return hashtags.allRead(); }
    const juce::File& getCurrentFile() const { return currentFile; }
    const juce::String& getPendingName() const { return pendingName; }
    juce::TextButton& getButton() { return button; }

    // A file was picked; false when the owner could not take it (a file that does not load).
    std::function<bool (const juce::File&)> onFileSelected;
    std::function<void()> onInitializeRequested; // when set, the menu offers "*Initialize Preset"

    // Written by the owner; set needsRefresh with every change of the folder or the wildcard.
    juce::File rootDirectory;
    juce::String wildcard = "*.vlmp";
    bool needsRefresh = true;

private:
    void updateButtonText();
    void handleMenuResult (int result);
    std::map<int, juce::String> searchTextsFor (const std::map<int, juce::File>& fileById);

    juce::TextButton button;
    juce::File currentFile;
    juce::String pendingName;
    std::vector<juce::File> files;
    std::map<int, juce::File> menuIdToFile;
    BrowserFolder folderTree; // of the last rescan, which every menu follows
    FileHashtags hashtags{hashtagTextOf, maxHashtagFileBytes};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoFileBrowser)
};
