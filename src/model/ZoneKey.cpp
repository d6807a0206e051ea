/*
 * Joins the ids in the given order, without sorting or dropping repeats.
 */
#include "model/ZoneKey.h"

std::string makeZoneKey (const std::vector<std::uint64_t>& blockIds)
{
    std::string key;
    for (const auto id : blockIds)
    {
        if (!key.empty())
            key += ',';
        key += std::to_string (id);
    }
    return key;
}
