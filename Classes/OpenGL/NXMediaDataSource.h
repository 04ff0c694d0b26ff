#pragma once

#include <memory>

class NXMediaData;

// A list of media the browser screens draw: its length, its items, and reloading it.
class NXMediaDataSource {
public:
    virtual ~NXMediaDataSource() = default;

    virtual long numberOfPhotos() const = 0;
    // None when the index is not within the list.
    virtual std::shared_ptr<NXMediaData> mediaAtIndex(long index) const = 0;
    virtual void reloadData() = 0;
    // Whether only videos are listed, so that an empty list says it has no videos rather than
    // no photos.
    virtual bool listsVideosOnly() const { return false; }
};
