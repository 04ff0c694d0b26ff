#include "Classes/Model/VKKeyGenerator.h"

#include "Classes/Model/VKDataSource.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/UserDefaults.h"

namespace {

void storeLastID(std::int64_t mediaId)
{
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObjectForKey(platform::Value::fromLong(mediaId), VKSettingsKeys::DocumentKey);
    // Unwritten, the id is still unique in this run, and after a restart the database's highest
    // id covers every medium that was kept.
    (void)defaults.synchronize();
}

}

VKKeyGenerator::VKKeyGenerator(VKDataSource& store)
    : mUniqueID_(platform::UserDefaults::standard().integerForKey(VKSettingsKeys::DocumentKey))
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
    ++mUniqueID_;
    storeLastID(mUniqueID_);
    return mUniqueID_;
}
