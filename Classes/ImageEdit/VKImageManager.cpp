/*
 * Turns a picture into an RGBA buffer and a texture, keeps a scratch buffer of the same size, and
 * passes drawing and buffer rendering to BufferRendering with the current effect set. Setup must
 * run before the buffers or the texture are used; constructing the object runs it.
 */
#include "Classes/ImageEdit/VKImageManager.h"

#include "Classes/ImageEdit/Rendering/BufferRendering.h"
#include "Platform/Graphics/BitmapContext.h"

#include <cstring>

VKImageManager::VKImageManager(const platform::Image& image)
{
    setupImageManagerForImage(image);
}

std::shared_ptr<VKImageManager> VKImageManager::initWithImage(const platform::Image& image)
{
    return std::make_shared<VKImageManager>(image);
}

void VKImageManager::setupImageManagerForImage(const platform::Image& image)
{
    mOriginalImage_ = image;
    const int width = image.pixelWidth();
    const int height = image.pixelHeight();
    mImageWidth_ = width;
    mImageHeight_ = height;
    // Four bytes per pixel: a 100 × 50 picture needs 20,000 bytes. Computing in long keeps large
    // sizes from overflowing int.
    mBufferSize_ = static_cast<long>(width) * height * 4;
    mOriginalImageData_.assign(static_cast<std::size_t>(mBufferSize_), 0);
    // If the context cannot be made, the buffer stays all zero.
    if (auto context = platform::BitmapContext::wrap(mOriginalImageData_.data(), width, height,
            static_cast<std::size_t>(width) * 4, platform::BitmapLayout::RGBAPremultipliedLast))
        context->drawImage({ 0, 0, static_cast<double>(width), static_cast<double>(height) }, image);
    mBackupData_.assign(static_cast<std::size_t>(mBufferSize_), 0);
    // The previous texture is freed before the new one is loaded, so repeated setup does not keep
    // old textures.
    BufferRendering::deleteImageTexture(mImage_);
    mImage_ = BufferRendering::loadImageTexture(mOriginalImageData_.data(), width, height, true);
}

void VKImageManager::setBackupData(const std::uint8_t* buffer)
{
    // Copies exactly bufferSize() bytes, so `buffer` must hold at least that many.
    std::memcpy(mBackupData_.data(), buffer, mBackupData_.size());
}

bool VKImageManager::renderToBufferWidthHeightDstBufferEffectSetRenderMode(const std::uint8_t* source, int width,
    int height, std::uint8_t* destination, const _Effects& effects, int renderMode)
{
    return BufferRendering::renderImageToBuffer(source, width, height, destination, effects, renderMode);
}

void VKImageManager::drawSelf()
{
    BufferRendering::drawImageWithEffects(mImage_, mEffectSet_);
}
