#pragma once

#include "Classes/ImageEdit/Rendering/ImageTexture.h"
#include "Classes/Model/_Effects.h"
#include "Classes/OpenGL/GLUpdateProtocol.h"
#include "Platform/Graphics/Image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// One photo as the editor works on it: its pixels as an RGBA buffer (premultiplied, rows top
// first), a scratch buffer of the same size for the tools, the effect set shown on screen and the
// texture it is drawn from. It is the renderer of the editor's GL view, and renders buffers
// through an effect set for the tools that save. Main thread only, with the editor's context
// current.
class VKImageManager : public GLUpdateProtocol {
public:
    explicit VKImageManager(const platform::Image& image);
    static std::shared_ptr<VKImageManager> initWithImage(const platform::Image& image);

    // Replaces both buffers and the texture with the new picture's.
    void setupImageManagerForImage(const platform::Image& image);
    void setEffectSet(const _Effects& effects) { mEffectSet_ = effects; }
    const _Effects& effectSet() const { return mEffectSet_; }

    long getImageWidth() const { return mImageWidth_; }
    long getImageHeight() const { return mImageHeight_; }
    const std::optional<platform::Image>& getOriginalImage() const { return mOriginalImage_; }
    void setOriginalImage(std::optional<platform::Image> image) { mOriginalImage_ = std::move(image); }
    const std::uint8_t* getOriginalImageData() const { return mOriginalImageData_.data(); }
    // Undefined until a tool fills it.
    std::uint8_t* getBackupData() { return mBackupData_.data(); }
    // Copies a whole buffer's worth of bytes from `buffer`.
    void setBackupData(const std::uint8_t* buffer);
    long bufferSize() const { return mBufferSize_; }
    // The texture the screen shows; none for a picture above the texture limit.
    const ImageTexture& image() const { return mImage_; }

    // False when an off-screen target cannot be made: the destination is then not all written.
    [[nodiscard]] bool renderToBufferWidthHeightDstBufferEffectSetRenderMode(const std::uint8_t* source, int width,
        int height, std::uint8_t* destination, const _Effects& effects, int renderMode);

    // The picture with the effect set, fitted into the screen area of the bound framebuffer.
    void drawSelf() override;

private:
    std::optional<platform::Image> mOriginalImage_;
    std::vector<std::uint8_t> mOriginalImageData_;
    std::vector<std::uint8_t> mBackupData_;
    long mBufferSize_ = 0;
    long mImageHeight_ = 0;
    long mImageWidth_ = 0;
    _Effects mEffectSet_ = _Effects::resetSet();
    ImageTexture mImage_;
};
