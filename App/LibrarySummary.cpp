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

// What the database tells about one medium, read with the rest of the listing in one go: the
// store's record when it holds one, else the row alone, as making 20,000 records would cost more
// than all the reading.
struct Listed {
    VKDataSource::MediaID mediaId;
    std::shared_ptr<VKMediaBase> record;
    MediaRow row;
    std::pair<double, double> location;
    std::vector<std::string> tags;
};

// What a line shows of the medium itself.
struct Shown {
    bool video;
    double duration;
    platform::Size size;
    std::int16_t saved;
    bool locked;
};

// A record's size may still have to be measured from its files and written back, which is why
// this runs after the reading.
Shown shown(const Listed& medium)
{
    if (!medium.record)
        return { medium.row.isVideo, medium.row.duration, medium.row.size, medium.row.saveState, medium.row.locked };
    auto video = std::dynamic_pointer_cast<VKVideo>(medium.record);
    return { video != nullptr, video ? video->getDuration() : 0, medium.record->getSize(),
        medium.record->getMediaState(VKMediaStateSlotSaved), medium.record->getLockedState() };
}

void printMedium(std::ostream& out, const Listed& medium)
{
    auto seen = shown(medium);
    out << "  " << medium.mediaId << "  " << (seen.video ? "video" : "photo");
    if (seen.video)
        out << " " << seen.duration << " s";
    out << "  " << seen.size.width << " x " << seen.size.height << "  " << savedState(seen.saved) << "  "
        << (seen.locked ? "locked" : "unlocked");
    auto [latitude, longitude] = medium.location;
    if (latitude == -1 && longitude == -1)
        out << "  no location";
    else
        out << "  at " << latitude << ", " << longitude;
    if (!medium.tags.empty())
        out << "  tags: " << joined(medium.tags);
    out << "\n";
}

// A row without a size is a medium whose size its record measures from the files (and writes).
bool needsRecord(const Listed& medium)
{
    return !medium.record && (medium.row.size.width == 0 || medium.row.size.height == 0);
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
        store->readListedRows(ids, [&](VKDatabaseInterface::ListedRow&& listed) {
            Listed medium { listed.mediaId, store->heldMediaforID(listed.mediaId), {}, listed.location,
                std::move(listed.tags) };
            if (!medium.record) {
                if (!listed.row)
                    return;
                medium.row = std::move(*listed.row);
            }
            media.push_back(std::move(medium));
        });
        tags = store->getAllTags().value_or(std::vector<std::string>());
    });
    out << "Library " << VKDatabaseInterface::databasePath().string() << ": " << ids.size() << " media (" << photos
        << " photos, " << videos << " videos)\n";
    for (auto& medium : media) {
        if (needsRecord(medium) && !(medium.record = store->getMediaforID(medium.mediaId)))
            continue;
        printMedium(out, medium);
    }
    out << "Tags: " << joined(tags) << "\n";
    return true;
}
