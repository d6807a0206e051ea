#include "header/FileBrowserFolders.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace FileBrowserFolders
{
namespace
{
// The folder's real path, every link resolved; its own path when that fails.
std::string realPathOf (const juce::File& folder)
{
    std::error_code error;
    auto real = std::filesystem::canonical (folder.getFullPathName().toStdString(), error);
    return error ? folder.getFullPathName().toStdString() : real.string();
}

std::vector<juce::File> childrenOf (const juce::File& folder, int whatToFind, const juce::String& wildcard)
{
    auto found = folder.findChildFiles (whatToFind, false, wildcard);
    std::vector<juce::File> children (found.begin(), found.end());
    sortByPath (children);
    return children;
}

// The real folders reachable without following a link: a link to one of them is left out, so the folder is shown
// where it really lies, not under the link's name.
void collectRealFolders (const juce::File& folder, std::set<std::string>& realFolders)
{
    for (auto& sub : folder.findChildFiles (juce::File::findDirectories, false, "*"))
        if (!sub.isSymbolicLink() && realFolders.insert (realPathOf (sub)).second)
            collectRealFolders (sub, realFolders);
}

void scanInto (BrowserFolder& node, const juce::String& wildcard, const std::set<std::string>& realFolders,
               std::set<std::string>& visited)
{
    node.files = childrenOf (node.folder, juce::File::findFiles, wildcard);
    for (auto& sub : childrenOf (node.folder, juce::File::findDirectories, "*"))
    {
        auto realPath = realPathOf (sub);
        if (sub.isSymbolicLink() && realFolders.count (realPath) > 0)
            continue;
        if (!visited.insert (realPath).second)
            continue;
        auto& child = node.subFolders.emplace_back();
        child.folder = sub;
        scanInto (child, wildcard, realFolders, visited);
    }
}

void collectFiles (const BrowserFolder& node, std::vector<juce::File>& files)
{
    files.insert (files.end(), node.files.begin(), node.files.end());
    for (auto& sub : node.subFolders)
        collectFiles (sub, files);
}
} // namespace

bool comesBefore (const juce::File& a, const juce::File& b)
{
    const auto& pathA = a.getFullPathName();
    const auto& pathB = b.getFullPathName();
    if (auto byLetters = pathA.compareIgnoreCase (pathB); byLetters != 0)
        return byLetters < 0;
    return pathA.compare (pathB) < 0;
}

void sortByPath (std::vector<juce::File>& files)
{
    std::sort (files.begin(), files.end(), comesBefore);
}

BrowserFolder scanFolderTree (const juce::File& root, const juce::String& wildcard)
{
    BrowserFolder tree;
    tree.folder = root;
    if (!root.isDirectory())
        return tree;
    std::set<std::string> realFolders{realPathOf (root)};
    collectRealFolders (root, realFolders);
    std::set<std::string> visited{realPathOf (root)};
    scanInto (tree, wildcard, realFolders, visited);
    return tree;
}

std::vector<juce::File> allFiles (const BrowserFolder& tree)
{
    std::vector<juce::File> files;
    collectFiles (tree, files);
    sortByPath (files);
    return files;
}

void buildMenu (juce::PopupMenu& menu, const BrowserFolder& folder, const juce::File& currentFile, int& nextId,
                std::map<int, juce::File>& idToFile)
{
    for (auto& sub : folder.subFolders)
    {
        juce::PopupMenu subMenu;
        buildMenu (subMenu, sub, currentFile, nextId, idToFile);
        if (subMenu.getNumItems() > 0)
            menu.addSubMenu (sub.folder.getFileName(), subMenu);
    }
    if (!folder.subFolders.empty() && !folder.files.empty())
    {
        // Added as an item: the menu's own addSeparator drops one that would stand first, and the files keep their
        // separator even when every sub-folder turned out empty.
        juce::PopupMenu::Item separator;
        separator.isSeparator = true;
        menu.addItem (std::move (separator));
    }
    for (auto& file : folder.files)
    {
        const int id = nextId++;
        idToFile[id] = file;
        menu.addItem (id, file.getFileNameWithoutExtension(), true, file == currentFile);
    }
}

juce::String quickSearchText (const juce::File& file, const juce::File& root,
                              const std::map<std::string, juce::String>& hashtagsByPath)
{
    auto text = file.getFileNameWithoutExtension();
    if (root.isDirectory() && file.isAChildOf (root))
        text << " " << file.getRelativePathFrom (root);
    if (auto found = hashtagsByPath.find (file.getFullPathName().toStdString()); found != hashtagsByPath.end())
        text << " " << found->second;
    return text;
}

juce::String buttonText (const juce::File& currentFile, const juce::File& root, const juce::String& pendingName)
{
    if (currentFile == juce::File())
        return pendingName.isNotEmpty() ? pendingName : juce::String ("(no presets)");

    auto name = currentFile.getFileNameWithoutExtension();
    if (root.isDirectory() && currentFile.isAChildOf (root))
    {
        auto relative = currentFile.getRelativePathFrom (root);
        auto separator = relative.lastIndexOfChar (juce::File::getSeparatorChar());
        if (separator > 0)
            return relative.substring (0, separator) + " / " + name;
    }
    return name;
}
} // namespace FileBrowserFolders
