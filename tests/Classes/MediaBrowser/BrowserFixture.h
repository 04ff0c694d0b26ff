/*
 * Shared setup for the media browser tests: colour constants, fake media, a fake list that feeds
 * the grid, and a fixture that puts the GL view into a 320×480 window on a virtual clock. Tests
 * describe media as FakeMediaState values in `FakeList::pending`. A reload turns them into
 * FakeMedia, numbered by position. `frame()` moves time on by one redraw interval, draws, and
 * returns the presented image. `pixelAt` maps view points to that image's pixels. The constructor
 * and destructor reset the application and the main run loop, so state does not carry over between
 * tests.
 */
#pragma once

#include "Classes/OpenGL/GLViewFixture.h"
#include "Classes/OpenGL/NXMediaData.h"
#include "Classes/OpenGL/NXMediaDataSource.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Window.h"

#include <filesystem>
#include <vector>

inline constexpr RGB green { 0, 255, 0 };
inline constexpr RGB yellow { 255, 255, 0 };
inline constexpr RGB cyan { 0, 255, 255 };
inline constexpr RGB grey { 128, 128, 128 };

// A medium as a test lays it out: its thumbnail file (none: not written yet), size and states.
struct FakeMediaState {
    std::optional<std::string> thumbnail;
    platform::Size size { 40, 40 };
    bool locked = false;
    bool saved = true;
    bool video = false;
    bool selected = false;
    bool synched = false;
    // The full picture; none: the thumbnail stands for it.
    std::optional<std::string> image;
};

class FakeMedia : public NXMediaData {
public:
    // The index is fixed at creation from the medium's place in the list.
    FakeMedia(FakeMediaState state, int index)
        : state_(std::move(state))
        , index_(index)
    {
    }

    void setPhotoSource(std::weak_ptr<NXMediaDataSource>) override { }
    // No link back to a list is kept, so this is always null.
    std::shared_ptr<NXMediaDataSource> photoSource() const override { return nullptr; }
    int index() const override { return index_; }
    void setIsSelected(bool selected) override { state_.selected = selected; }
    bool isSelected() const override { return state_.selected; }
    bool isSynched() const override { return state_.synched; }
    bool isLocked() const override { return state_.locked; }
    bool isSaved() const override { return state_.saved; }
    void setIsVideo(bool video) override { state_.video = video; }
    bool isVideo() const override { return state_.video; }
    platform::Size size() const override { return state_.size; }
    // Besides selection, the loaded flag and texture id are the only state the grid writes. They
    // start at false and 0, which tests check again after textures are freed.
    void setIsThumbnailLoaded(bool loaded) override { loaded_ = loaded; }
    bool isThumbnailLoaded() const override { return loaded_; }
    void setThumbnailTextureID(int textureID) override { textureID_ = textureID; }
    int thumbnailTextureID() const override { return textureID_; }
    // Video duration textures are not modelled; the id is always 0.
    void setVideoDurationTextureID(int) override { }
    int videoDurationTextureID() override { return 0; }
    void unloadVideoDurationTextureID() override { }
    // Without a full picture the thumbnail path stands for it.
    std::optional<std::string> imagePath() const override { return state_.image ? state_.image : state_.thumbnail; }
    std::optional<std::string> thumbnailPath() const override { return state_.thumbnail; }

private:
    FakeMediaState state_;
    int index_;
    bool loaded_ = false;
    int textureID_ = 0;
};

// A list whose next reload takes `pending` (the media a store would hand over).
class FakeList : public NXMediaDataSource {
public:
    long numberOfPhotos() const override { return static_cast<long>(items_.size()); }
    std::shared_ptr<NXMediaData> mediaAtIndex(long index) const override
    {
        // An index out of range answers null rather than failing.
        return index >= 0 && index < numberOfPhotos() ? items_[static_cast<std::size_t>(index)] : nullptr;
    }
    void reloadData() override
    {
        // A reload rebuilds every medium from `pending`, so state the grid set (selection, loaded
        // flag, texture id) is lost and indexes run again from 0. Edits to `pending` show only
        // after a reload.
        items_.clear();
        for (const auto& state : pending)
            items_.push_back(std::make_shared<FakeMedia>(state, static_cast<int>(items_.size())));
    }
    bool listsVideosOnly() const override { return videosOnly; }

    std::vector<FakeMediaState> pending;
    bool videosOnly = false;

private:
    std::vector<std::shared_ptr<FakeMedia>> items_;
};

// The shared view in a window on virtual time, so that fingers reach it and frames are stepped.
class BrowserFixture : public GLViewFixture {
protected:
    BrowserFixture()
    {
        platform::Application::reset();
        window = platform::Window::create({ 0, 0, 320, 480 });
        window->makeKeyAndVisible();
        // The fixture's view may be absent, and then nothing is added.
        if (view)
            window->addSubview(view);
    }

    ~BrowserFixture() override
    {
        if (view)
            view->removeFromSuperview();
        platform::Application::reset();
        platform::RunLoop::resetMain();
    }

    // A packed-RGB thumbnail of one colour; `side` 1 keeps long lists small.
    std::string thumbnail(const std::string& name, RGB colour, int side = 128)
    {
        platform::Data bytes;
        // Three bytes per pixel, side×side pixels: side 128 gives 49152 bytes, side 1 gives 3.
        for (int i = 0; i < side * side; ++i)
            bytes.insert(bytes.end(), colour.begin(), colour.end());
        // Files go under the documents folder; reusing a name overwrites the earlier file.
        const auto path = home.documents() / (name + ".raw");
        EXPECT_TRUE(platform::FileManager::writeAtomically(path, bytes));
        return path.string();
    }

    // Points of the view to pixels of its frame at the view's scale.
    RGB pixelAt(const platform::Image& frame, double x, double y) const
    {
        const double scale = view->contentScaleFactor();
        // Truncates after scaling: at scale 2, point (10.7, 5) becomes pixel (21, 10).
        return pixel(frame, static_cast<int>(x * scale), static_cast<int>(y * scale));
    }

    void useScale(double scale)
    {
        // After a scale change the view is activated and its framebuffer rebuilt, so later frames
        // have the new pixel size. An ASSERT failure returns only from this helper.
        view->setContentScaleFactor(scale);
        ASSERT_TRUE(view->activate());
        ASSERT_TRUE(view->createFramebuffer());
    }

    // One frame of the renderer, time moving on by a frame's length first.
    platform::Image frame()
    {
        // Time moves first, so timers and animations step before the view draws.
        platform::RunLoop::current().runFor(EAGLView::redrawInterval);
        view->drawSelf();
        // Dereferences the presented frame, so a frame must have been presented.
        return *view->glLayer()->presentedFrame();
    }

    static void saveScreenshot(const platform::Image& image, const std::string& name)
    {
        // Screenshots are written under the build directory as PNG.
        const std::filesystem::path folder = std::filesystem::path(PELMO_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(folder);
        const auto png = image.pngData();
        EXPECT_TRUE(platform::FileManager::writeAtomically(folder / name, platform::Data(png.begin(), png.end())));
    }

    // Declared before `window`, so the virtual clock is already in place when the constructor
    // creates the window.
    platform::VirtualClock clock;
    std::shared_ptr<platform::Window> window;
};
