#pragma once

#include <memory>

class NXMediaData;

// What the thumbnail grid tells the screen that shows it.
class NXPhotoBrowserEvents {
public:
    virtual ~NXPhotoBrowserEvents() = default;

    // A tap on a medium's cell.
    virtual void mediaClicked(const std::shared_ptr<NXMediaData>& media) = 0;
    // A finger went down on the grid.
    virtual void didUIEvent() = 0;
};
