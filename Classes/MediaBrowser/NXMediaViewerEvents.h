#pragma once

// What the full-screen viewer tells the screen that shows it.
class NXMediaViewerEvents {
public:
    virtual ~NXMediaViewerEvents() = default;

    // The play button of a video was tapped, or the video double-tapped.
    virtual void playVideo() = 0;
    // A single tap that did not become a double tap.
    virtual void singleTapped() = 0;
    // A finger moves over the medium.
    virtual void hideControls() = 0;
    // Another medium (or the same one again) is shown.
    virtual void mediaChanged() = 0;
};
