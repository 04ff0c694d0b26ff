#include "Classes/Model/VKKeyGenerator.h"

#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/Settings/VKSettingValues.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/UserDefaults.h"

#include <string>

using platform::FileManager;

namespace {

void storeLastID(std::int64_t mediaId)
{
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObjectForKey(platform::Value::fromLong(mediaId), VKSettingsKeys::DocumentKey);
    // Unwritten, the id is still unique in this run, and after a restart the database's highest
    // id covers every medium that was kept.
    (void)defaults.synchronize();
}

// A folder of that id belongs to a medium this generator never heard of (ids handed out while
// the settings were not written, or after they were lost); a new medium must not land in it.
bool hasMediaFolder(std::int64_t mediaId)
{
    for (const auto& base : { VKMediaBase::photoBaseFolder(), VKMediaBase::videoBaseFolder() }) {
        if (!base.empty() && FileManager::fileExists(base / std::to_string(mediaId)))
            return true;
    }
    return false;
}

}

VKKeyGenerator::VKKeyGenerator(VKDataSource& store)
    // Bounded: a last id near the largest number (from a settings file another program wrote)
    // would overflow at the next id.
    : mUniqueID_(VKSettingValues::boundedInteger(VKSettingsKeys::DocumentKey))
{
    auto highestInDatabase = store.getLastPhotoID();
    if (highestInDatabase > mUniqueID_) {
        mUniqueID_ = highestInDatabase;
        storeLastID(mUniqueID_);
    }
}

std::int64_t VKKeyGenerator::getUniqueID()
{
    std::lock_guard lock(mutex_);
    do
        ++mUniqueID_;
    while (hasMediaFolder(mUniqueID_));
    storeLastID(mUniqueID_);
    return mUniqueID_;
}
