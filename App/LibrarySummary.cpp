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

// What the database tells about one medium, read with the rest of the listing in one go.
struct Listed {
    VKDataSource::MediaID mediaId;
    std::shared_ptr<VKMediaBase> record;
    std::pair<double, double> location;
    std::vector<std::string> tags;
};

// A record's size may still have to be measured from its files and written back, which is why
// this runs after the reading.
void printMedium(std::ostream& out, const Listed& medium)
{
    auto video = std::dynamic_pointer_cast<VKVideo>(medium.record);
    auto size = medium.record->getSize();
    out << "  " << medium.mediaId << "  " << (video ? "video" : "photo");
    if (video)
        out << " " << video->getDuration() << " s";
    out << "  " << size.width << " x " << size.height << "  "
        << savedState(medium.record->getMediaState(VKMediaStateSlotSaved)) << "  "
        << (medium.record->getLockedState() ? "locked" : "unlocked");
    auto [latitude, longitude] = medium.location;
    if (latitude == -1 && longitude == -1)
        out << "  no location";
    else
        out << "  at " << latitude << ", " << longitude;
    if (!medium.tags.empty())
        out << "  tags: " << joined(medium.tags);
    out << "\n";
}

}

bool LibrarySummary::print(std::ostream& out)
{
    auto store = VKDataSource::sharedDataSource();
    if (!store->isDataValid())
        return false;
    auto ids = store->getAll();
    int photos = 0;
    int videos = 0;
    std::vector<Listed> media;
    std::vector<std::string> tags;
    store->readInOneTransaction([&] {
        photos = store->getMediaCountWithTag(VKMediaFilterPhotos, std::nullopt);
        videos = store->getMediaCountWithTag(VKMediaFilterVideos, std::nullopt);
        media.reserve(ids.size());
        for (auto mediaId : ids) {
            if (auto record = store->getMediaforID(mediaId))
                media.push_back({ mediaId, record, store->getLocationForMedia(mediaId),
                    store->getAllTagsOfMedia(mediaId).value_or(std::vector<std::string>()) });
        }
        tags = store->getAllTags().value_or(std::vector<std::string>());
    });
    out << "Library " << VKDatabaseInterface::databasePath().string() << ": " << ids.size() << " media (" << photos
        << " photos, " << videos << " videos)\n";
    for (const auto& medium : media)
        printMedium(out, medium);
    out << "Tags: " << joined(tags) << "\n";
    return true;
}
