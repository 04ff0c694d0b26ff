/*
 * Reads the bundle's EffectsInfo property list as an array of arrays and keeps the numeric ids of
 * its first two elements; any missing piece leaves the matching list empty.
 */
#include "Classes/ImageEdit/EffectsInfo.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/PropertyList.h"

namespace {

std::vector<int> idsOf(const platform::Value& list)
{
    std::vector<int> ids;
    // Entries that are not numbers are skipped, so [3, "x", 7] reads as 3 and 7.
    if (const auto* array = list.array())
        for (const auto& id : *array)
            if (id.isNumber())
                ids.push_back(id.intValue());
    return ids;
}

}

EffectsInfo EffectsInfo::read()
{
    EffectsInfo info;
    const auto path = platform::Bundle::main().pathForResource("EffectsInfo", "plist");
    if (path.empty())
        return info;
    const auto root = platform::PropertyList::readFile(path);
    const auto* lists = root ? root->array() : nullptr;
    if (!lists)
        return info;
    if (lists->size() > 0)
        info.filters = idsOf((*lists)[0]);
    if (lists->size() > 1)
        info.adjustments = idsOf((*lists)[1]);
    return info;
}
