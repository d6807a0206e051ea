#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One folder of a user's tree as listed: its sub-folders and its files that match the wildcard, each list sorted by
// full path ignoring case.
struct ListedFolder
{
    juce::File folder;
    std::vector<ListedFolder> subFolders;
    std::vector<juce::File> files;
};

// Lists the user's folders of presets and patterns, which the window rescans at every preset step, so that no folder
// can make that rescan long: a listing reads at most a fixed number of entries, never walks a file system the
// operating system makes up as it is read (/proc, /sys, /dev and their kind), and never follows a folder that is a
// link, so it cannot leave the tree or run round a loop (a link to a folder of the tree finds that folder where it
// really lies). Linked files are listed.
namespace FolderListing
{
// Files and folders of any name a listing reads at most: far above a collection of presets or patterns in nested
// folders, far below a whole disk. The window rescans its list at every preset step; a rescan of this many presets
// lists names only, reading no file, and takes a few milliseconds.
constexpr int kMostEntries = 5000;

struct Listing
{
    ListedFolder tree;
    int entriesRead = 0;
    bool complete = true; // false when it stopped at the limit
    // The error that kept root itself from being listed (a folder Velmo may not read, or not even look at), 0 when it
    // was listed, is missing or is no folder. A sub-folder that cannot be read is left out without a word, as the rest
    // of the tree is still there.
    int rootError = 0;
};

// The tree below root (empty when root is no folder or lies in a system file system), in path order; what lies past
// the limit is left out.
Listing list (const juce::File& root, const juce::String& wildcard, int mostEntries = kMostEntries);

// Full path ignoring case, then with case, so that the order is the same on every file system.
bool comesBefore (const juce::File& a, const juce::File& b);
void sortByPath (std::vector<juce::File>& files);
// The same order for files whose paths all begin with the same sharedBytes bytes (the files of one folder), which
// are then not compared.
void sortByPathAfter (std::vector<juce::File>& files, size_t sharedBytes);

// True for a folder of a file system the operating system makes up as it is read (processes, devices, kernel
// settings), whether under its usual name or mounted elsewhere.
bool liesInSystemFileSystem (const juce::File& folder);

// Why the folder cannot hold the user's presets or patterns (a sentence for the musician), or empty when it can:
// it lies in a system file system, Velmo may not read it or reach what it holds, or its tree holds more than the
// listing reads. A missing folder can (it is made empty). The choice of a folder and a setting read at start are
// judged alike.
juce::String whyNotAUserFolder (const juce::File& folder, int mostEntries = kMostEntries);
} // namespace FolderListing
