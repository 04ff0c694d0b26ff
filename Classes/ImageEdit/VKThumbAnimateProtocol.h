#pragma once

class VKFIlterThumbnailView;

// What a filter thumbnail asks of the screen that shows it when a finger lifts off it.
class VKThumbAnimateProtocol {
public:
    virtual ~VKThumbAnimateProtocol() = default;
    virtual void animateThumbView(VKFIlterThumbnailView& thumbnail) = 0;
};
