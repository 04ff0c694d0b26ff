#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// The media of the library that the WiFi servers may show: saved and unlocked ones, in the
// media store's order. A locked or unsaved medium is absent from every page and listing, and its
// files are refused by every path.
class VKSharedMedia {
public:
    enum class Kind { Photo, Video };
    struct Shape {
        double width = 0;
        double height = 0;
    };

    virtual ~VKSharedMedia() = default;

    virtual std::vector<long> sharedMediaIDs(Kind kind) const = 0;
    virtual bool isShared(long mediaID, Kind kind) const = 0;
    // The medium's displayed size; (0, 0) when it is not known.
    virtual Shape mediaSize(long mediaID) const = 0;
    // A video's length in seconds.
    virtual double mediaDuration(long mediaID) const = 0;

    // The folder name of a kind under Documents: "Photos" or "Videos".
    static const char* folderName(Kind kind) { return kind == Kind::Photo ? "Photos" : "Videos"; }
    // "original.jpg" or "original.mov".
    static const char* originalName(Kind kind) { return kind == Kind::Photo ? "original.jpg" : "original.mov"; }
    // "jpg" or "mov".
    static const char* extension(Kind kind) { return kind == Kind::Photo ? "jpg" : "mov"; }
    // The id a folder or file name stands for, spelled exactly as the store prints ids ("%ld").
    static std::optional<long> mediaIDFromText(std::string_view text);
};
