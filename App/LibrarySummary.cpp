#include "App/LibrarySummary.h"

#include "Classes/Model/Database/VKDatabaseInterface.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/Model/VKVideo.h"
#include "Platform/UI/Screen.h"

#include <charconv>
#include <string>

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

// As `out << value` writes it (six significant digits), without the stream's locale machinery,
// which costs a listing of thousands more than reading them.
void append(std::string& line, double value)
{
    char digits[32];
    auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6).ptr;
    line.append(digits, end);
}

void printMedium(std::ostream& out, const Listed& medium)
{
    auto seen = shown(medium);
    std::string line = "  " + std::to_string(medium.mediaId) + "  " + (seen.video ? "video" : "photo");
    if (seen.video) {
        line += " ";
        append(line, seen.duration);
        line += " s";
    }
    // The size the screens show it at, not its file's pixels: the medium picture the size comes
    // from is made at the screen's scale.
    const double scale = platform::Screen::mainScreen().scale();
    line += "  ";
    append(line, seen.size.width / scale);
    line += " x ";
    append(line, seen.size.height / scale);
    line += std::string(" points  ") + savedState(seen.saved) + "  " + (seen.locked ? "locked" : "unlocked");
    auto [latitude, longitude] = medium.location;
    if (latitude == -1 && longitude == -1) {
        line += "  no location";
    } else {
        line += "  at ";
        append(line, latitude);
        line += ", ";
        append(line, longitude);
    }
    if (!medium.tags.empty())
        line += "  tags: " + joined(medium.tags);
    line += "\n";
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

// A row without a size is a medium whose size its record measures from the files (and writes).
bool needsRecord(const Listed& medium)
{
    return !medium.record && (medium.row.size.width == 0 || medium.row.size.height == 0);
}

// Measuring writes to the database, which must wait until the listing's read has ended.
bool mustMeasure(const Listed& medium)
{
    if (!medium.record)
        return needsRecord(medium);
    auto size = medium.record->mSize();
    return size.width == 0 || size.height == 0;
}

}

bool LibrarySummary::print(std::ostream& out)
{
    auto store = VKDataSource::sharedDataSource();
    if (!store->isDataValid())
        return false;
    auto ids = store->getAll();
    // Lines go out as they are read, so that a listing of thousands holds none of them; from the
    // first medium that must be measured on, the rest wait with it to keep their order.
    std::vector<Listed> waiting;
    std::vector<std::string> tags;
    store->readInOneTransaction([&] {
        const int photos = store->getMediaCountWithTag(VKMediaFilterPhotos, std::nullopt);
        const int videos = store->getMediaCountWithTag(VKMediaFilterVideos, std::nullopt);
        out << "Library " << VKDatabaseInterface::databasePath().string() << ": " << ids.size() << " media (" << photos
            << " photos, " << videos << " videos)\n";
        store->readListedRows(ids, [&](VKDatabaseInterface::ListedRow&& listed) {
            Listed medium { listed.mediaId, store->heldMediaforID(listed.mediaId), {}, listed.location,
                std::move(listed.tags) };
            if (!medium.record) {
                if (!listed.row)
                    return;
                medium.row = std::move(*listed.row);
            }
            if (waiting.empty() && !mustMeasure(medium))
                printMedium(out, medium);
            else
                waiting.push_back(std::move(medium));
        });
        tags = store->getAllTags().value_or(std::vector<std::string>());
    });
    for (auto& medium : waiting) {
        if (needsRecord(medium) && !(medium.record = store->getMediaforID(medium.mediaId)))
            continue;
        printMedium(out, medium);
    }
    out << "Tags: " << joined(tags) << "\n";
    return true;
}
