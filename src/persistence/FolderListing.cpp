#include "persistence/FolderListing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <linux/magic.h>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace FolderListing
{
namespace
{
// The kernel makes these up as they are read: every process's files, devices that may block a read, settings.
bool isSystemFileSystemType (unsigned long type)
{
    static constexpr unsigned long systemTypes[] = {
        PROC_SUPER_MAGIC, SYSFS_MAGIC,        DEVPTS_SUPER_MAGIC,  DEBUGFS_MAGIC,  TRACEFS_MAGIC,
        SECURITYFS_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, PSTOREFS_MAGIC, BPF_FS_MAGIC,
        EFIVARFS_MAGIC,   NSFS_MAGIC,         SELINUX_MAGIC,       BINFMTFS_MAGIC,
    };
    return std::find (std::begin (systemTypes), std::end (systemTypes), type) != std::end (systemTypes);
}

// /dev is an ordinary memory file system by its type, so the usual places count by their names too.
bool isUnderSystemFolder (const std::string& realPath)
{
    for (const std::string top : {"/proc", "/sys", "/dev"})
        if (realPath.compare (0, top.size(), top) == 0 &&
            (realPath.size() == top.size() || realPath[top.size()] == '/'))
            return true;
    return false;
}

juce::String withThousands (int count)
{
    auto text = juce::String (count);
    for (int at = text.length() - 3; at > 0; at -= 3)
        text = text.substring (0, at) + "," + text.substring (at);
    return text;
}

bool isDotOrDotDot (const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

struct Walk
{
    juce::String wildcard;
    int mostEntries = kMostEntries;
    int entriesRead = 0;
    bool complete = true;
    std::set<std::pair<dev_t, ino_t>> visited; // a folder mounted twice is still one folder
};

// The entry's kind without following a link: a folder, a link, a file, or something else (DT_UNKNOWN).
unsigned char kindOf (int folderHandle, const dirent& entry)
{
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type;
    struct stat info
    {
    };
    if (::fstatat (folderHandle, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return DT_UNKNOWN;
    return S_ISDIR (info.st_mode)   ? DT_DIR
           : S_ISLNK (info.st_mode) ? DT_LNK
           : S_ISREG (info.st_mode) ? DT_REG
                                    : DT_UNKNOWN;
}

// Each path's letters as the framework's comparison ignoring case takes them (each in upper case, from the same
// decoding), written so that comparing the bytes of two keys compares those letters: a folder of thousands of presets
// is sorted at every preset step, and folding each path at every comparison would cost most of that step.
std::string foldedKey (const char* utf8)
{
    std::string key;
    for (juce::CharPointer_UTF8 text (utf8); !text.isEmpty();)
    {
        auto letter = (std::uint32_t) juce::CharacterFunctions::toUpperCase (text.getAndAdvance());
        // UTF-8's layout, which keeps the order of the numbers it writes, for any number a decoding gives.
        if (letter < 0x80)
        {
            key += (char) letter;
            continue;
        }
        int extra = letter < 0x800 ? 1 : letter < 0x10000 ? 2 : letter < 0x200000 ? 3 : letter < 0x4000000 ? 4 : 5;
        key += (char) ((0xff00u >> (extra + 1)) | (letter >> (6 * extra)));
        while (--extra >= 0)
            key += (char) (0x80u | ((letter >> (6 * extra)) & 0x3fu));
    }
    return key;
}

void listInto (ListedFolder& node, dev_t device, Walk& walk, int* openError = nullptr)
{
    auto* folder = ::opendir (node.folder.getFullPathName().toRawUTF8());
    if (folder == nullptr)
    {
        if (openError != nullptr)
            *openError = errno;
        return;
    }
    // Files whose names are read from the folder need no check of their paths.
    const auto prefix = juce::File::addTrailingSeparator (node.folder.getFullPathName());
    const auto childOf = [&prefix] (const juce::String& name)
    { return juce::File::createFileWithoutCheckingPath (prefix + name); };

    std::vector<juce::File> subFolders;
    const int folderHandle = ::dirfd (folder);
    // A folder whose names can be read but whose entries cannot be reached shows files that never load.
    if (openError != nullptr && ::faccessat (folderHandle, ".", X_OK, AT_EACCESS) != 0)
        *openError = errno;
    while (const auto* entry = ::readdir (folder))
    {
        if (isDotOrDotDot (entry->d_name))
            continue;
        if (++walk.entriesRead > walk.mostEntries)
        {
            walk.complete = false;
            break;
        }
        const auto kind = kindOf (folderHandle, *entry);
        if (kind != DT_DIR && kind != DT_REG && kind != DT_LNK)
            continue;
        const juce::String name (juce::CharPointer_UTF8 (entry->d_name));
        if (kind == DT_DIR)
        {
            subFolders.push_back (childOf (name));
            continue;
        }
        if (!name.matchesWildcard (walk.wildcard, true))
            continue;
        // A link counts as the file it leads to; one that leads to a folder is not followed.
        struct stat target
        {
        };
        if (kind == DT_LNK && (::fstatat (folderHandle, entry->d_name, &target, 0) != 0 || !S_ISREG (target.st_mode)))
            continue;
        node.files.push_back (childOf (name));
    }
    ::closedir (folder);
    sortByPathAfter (node.files, (size_t) prefix.getNumBytesAsUTF8());
    sortByPathAfter (subFolders, (size_t) prefix.getNumBytesAsUTF8());

    for (const auto& sub : subFolders)
    {
        if (!walk.complete)
            return;
        struct stat info
        {
        };
        if (::lstat (sub.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISDIR (info.st_mode))
            continue;
        if (!walk.visited.insert ({info.st_dev, info.st_ino}).second)
            continue;
        // Another file system starts here.
        if (info.st_dev != device && liesInSystemFileSystem (sub))
            continue;
        auto& child = node.subFolders.emplace_back();
        child.folder = sub;
        listInto (child, info.st_dev, walk);
    }
}
} // namespace

Listing list (const juce::File& root, const juce::String& wildcard, int mostEntries)
{
    Listing listing;
    listing.tree.folder = root;
    struct stat info
    {
    };
    if (::stat (root.getFullPathName().toRawUTF8(), &info) != 0)
    {
        // A folder that is missing is no error here; one that cannot even be looked at is.
        if (errno != ENOENT && errno != ENOTDIR)
            listing.rootError = errno;
        return listing;
    }
    if (!S_ISDIR (info.st_mode) || liesInSystemFileSystem (root))
        return listing;

    Walk walk;
    walk.wildcard = wildcard;
    walk.mostEntries = mostEntries;
    walk.visited.insert ({info.st_dev, info.st_ino});
    listInto (listing.tree, info.st_dev, walk, &listing.rootError);
    listing.entriesRead = std::min (walk.entriesRead, mostEntries);
    listing.complete = walk.complete;
    return listing;
}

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
    sortByPathAfter (files, 0);
}

void sortByPathAfter (std::vector<juce::File>& files, size_t sharedBytes)
{
    if (files.size() < 2)
        return;
    struct Keyed
    {
        std::string folded;
        std::string_view path; // then with case, byte by byte as the framework compares the letters
        size_t index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve (files.size());
    for (size_t i = 0; i < files.size(); ++i)
    {
        const char* path = files[i].getFullPathName().toRawUTF8();
        keyed.push_back ({foldedKey (path + sharedBytes), std::string_view (path + sharedBytes), i});
    }
    std::sort (keyed.begin(), keyed.end(),
               [] (const Keyed& a, const Keyed& b)
               { return a.folded != b.folded ? a.folded < b.folded : a.path < b.path; });
    std::vector<juce::File> sorted;
    sorted.reserve (files.size());
    for (const auto& entry : keyed)
        sorted.push_back (std::move (files[entry.index]));
    files = std::move (sorted);
}

bool liesInSystemFileSystem (const juce::File& folder)
{
    const auto path = folder.getFullPathName().toStdString();
    struct statfs fileSystem
    {
    };
    if (::statfs (path.c_str(), &fileSystem) == 0 && isSystemFileSystemType ((unsigned long) fileSystem.f_type))
        return true;
    std::error_code error;
    const auto real = std::filesystem::canonical (path, error);
    return isUnderSystemFolder (error ? path : real.string());
}

juce::String whyNotAUserFolder (const juce::File& folder, int mostEntries)
{
    if (liesInSystemFileSystem (folder))
        return "It belongs to the operating system, which makes up what it holds as it is read.";
    // Names match nothing here: only the count matters.
    const auto listing = list (folder, {}, mostEntries);
    if (listing.rootError == EACCES || listing.rootError == EPERM)
        return "Velmo is not allowed to read what it holds.";
    if (listing.rootError != 0)
        return "Velmo cannot read what it holds: " + juce::String (std::strerror (listing.rootError)).toLowerCase() +
               ".";
    if (!listing.complete)
        return "It holds more than " + withThousands (mostEntries) +
               " files and folders, too many to list at every preset or pattern step.";
    return {};
}
} // namespace FolderListing
