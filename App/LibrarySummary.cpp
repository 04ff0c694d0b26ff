#include "App/LibrarySummary.h"

#include "Classes/Model/Database/VKDatabaseInterface.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/Model/VKVideo.h"

namespace {

std::string joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const auto& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

const char* savedState(std::int16_t state)
{
    switch (state) {
    case VKMediaStateDone:
        return "saved";
    case VKMediaStateInProgress:
        return "saving";
    default:
        return "not saved";
    }
}

void printMedium(std::ostream& out, VKDataSource& store, VKDataSource::MediaID mediaId)
{
    auto record = store.getMediaforID(mediaId);
    if (!record)
        return;
    auto video = std::dynamic_pointer_cast<VKVideo>(record);
    auto size = record->getSize();
    out << "  " << mediaId << "  " << (video ? "video" : "photo");
    if (video)
        out << " " << video->getDuration() << " s";
    out << "  " << size.width << " x " << size.height << "  "
        << savedState(record->getMediaState(VKMediaStateSlotSaved)) << "  "
        << (record->getLockedState() ? "locked" : "unlocked");
    auto [latitude, longitude] = store.getLocationForMedia(mediaId);
    if (latitude == -1 && longitude == -1)
        out << "  no location";
    else
        out << "  at " << latitude << ", " << longitude;
    auto tags = store.getAllTagsOfMedia(mediaId).value_or(std::vector<std::string>());
    if (!tags.empty())
        out << "  tags: " << joined(tags);
    out << "\n";
}

}

bool LibrarySummary::print(std::ostream& out)
{
    auto store = VKDataSource::sharedDataSource();
    if (!store->isDataValid())
        return false;
    auto ids = store->getAll();
    out << "Library " << VKDatabaseInterface::databasePath().string() << ": " << ids.size() << " media ("
        << store->getMediaCountWithTag(VKMediaFilterPhotos, std::nullopt) << " photos, "
        << store->getMediaCountWithTag(VKMediaFilterVideos, std::nullopt) << " videos)\n";
    for (auto mediaId : ids)
        printMedium(out, *store, mediaId);
    out << "Tags: " << joined(store->getAllTags().value_or(std::vector<std::string>())) << "\n";
    return true;
}
