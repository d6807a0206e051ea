/*
 * Asks pathconf for the name limit at the nearest existing folder, capping the answer at 4096 and
 * using 255 when there is no positive one.
 */
#include "persistence/FileNameLimit.h"

#include <unistd.h>

namespace FileNameLimit
{
int longestIn (const juce::File& folder)
{
    constexpr long kUsual = 255;
    auto existing = folder;
    // A root is its own parent, which ends the climb.
    while (existing != juce::File() && !existing.isDirectory() && existing != existing.getParentDirectory())
        existing = existing.getParentDirectory();
    const auto longest =
        existing.isDirectory() ? ::pathconf (existing.getFullPathName().toRawUTF8(), _PC_NAME_MAX) : -1L;
    return (int) (longest > 0 ? juce::jmin (longest, 4096L) : kUsual);
}
} // namespace FileNameLimit
