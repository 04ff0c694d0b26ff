#include "App/LibrarySummary.h"

#include "Classes/Model/Database/VKDatabaseInterface.h"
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

void printMedium(std::ostream& out, VKDatabaseInterface& database, VKDatabaseInterface::MediaID mediaId)
{
    auto record = database.getMediaWithId(mediaId);
    if (!record)
        return;
    auto video = std::dynamic_pointer_cast<VKVideo>(record);
    out << "  " << mediaId << "  " << (video ? "video" : "photo");
    if (video)
        out << " " << video->getDuration() << " s";
    if (record->getLockedState())
        out << "  locked";
    auto size = record->mSize();
    if (size.width > 0 && size.height > 0)
        out << "  " << size.width << " x " << size.height;
    auto tags = database.getAllTagsOfMedia(mediaId).value_or(std::vector<std::string>());
    if (!tags.empty())
        out << "  tags: " << joined(tags);
    out << "\n";
}

}

bool LibrarySummary::print(std::ostream& out)
{
    VKDatabaseInterface database;
    if (!database.isDatabaseValid())
        return false;
    VKDatabaseInterface::IDList ids;
    database.getAll(ids);
    int photos = database.getPhotoCountWithTag(std::nullopt);
    int videos = database.getVideoCountWithTag(std::nullopt);
    out << "Library " << VKDatabaseInterface::databasePath().string() << ": " << ids.size() << " media (" << photos
        << " photos, " << videos << " videos)\n";
    for (auto mediaId : ids)
        printMedium(out, database, mediaId);
    out << "Tags: " << joined(database.getAllTags().value_or(std::vector<std::string>())) << "\n";
    return true;
}
