/*
 * Caches GL textures by name in a map and remembers the name bound last, so binding the same name
 * again does nothing. On a miss, UseTextureWithNameWithImage loads through LoadTextureWithImage. A
 * ".raw" name is read from disk as square RGB data; any other name uses the given or bundle
 * picture, drawn into a power-of-two RGBA bitmap. When loading fails it falls back to "fail.png".
 * Every upload binds its new texture and forgets the remembered name, as do bindTextureID and
 * unloading that name.
 */
#include "Classes/OpenGL/CTextureManager.h"

#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/Singleton.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/UI/BundleImages.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>

namespace {

constexpr int smallestTextureSide = 64;

// GL ES 1.1 wants power-of-two sides; small pictures get at least 64 pixels.
int textureSide(int pixels)
{
    // The side is at least 64 and then rounded up to a power of two: 100 gives 128, 30 gives 64,
    // 64 stays 64.
    return static_cast<int>(std::bit_ceil(static_cast<unsigned>(std::max(pixels, smallestTextureSide))));
}

bool isRawThumbnailName(const std::string& name)
{
    // Only the extension decides: ".../thumbnail.raw" is read from disk, while "Save.png" goes to
    // the picture path.
    return std::filesystem::path(name).extension() == ".raw";
}

}

std::shared_ptr<CTextureManager> CTextureManager::sharedManager()
{
    static platform::Singleton<CTextureManager> instance;
    return instance.get([] { return std::shared_ptr<CTextureManager>(new CTextureManager()); });
}

CTextureManager::CTextureManager()
    : selectedLanguage_(platform::Locale::preferredLanguages().front())
{
    // front() needs the preferred-language list to hold at least one entry; any language other
    // than "en" looks in its own folder first.
    shouldLocalize_ = selectedLanguage_ != "en";
}

CTextureManager::~CTextureManager()
{
    UnloadTextures();
}

GLuint CTextureManager::UseTextureWithName(const std::string& name)
{
    return UseTextureWithNameWithImage(name, std::nullopt);
}

GLuint CTextureManager::UseTextureWithNameWithImage(
    const std::string& name, const std::optional<platform::Image>& image)
{
    // Answers 0 rather than the GL name, the same as "blank" and a failed load, so callers cannot
    // tell these cases apart by the result.
    if (name == mSelectedTexture_)
        return 0;
    // "blank" unbinds and is remembered, so a second "blank" returns at the early check.
    if (name == blankTextureName) {
        glBindTexture(GL_TEXTURE_2D, 0);
        mSelectedTexture_ = name;
        return 0;
    }
    const Texture* texture = cachedTexture(name);
    // After a failed load nothing is cached under the name, so a later call tries loading it
    // again.
    if (!texture && LoadTextureWithImage(name, image))
        texture = cachedTexture(name);
    if (!texture) {
        // "fail.png" is loaded on its first use only, then taken from the cache.
        if (!cachedTexture(failTextureName))
            (void)LoadTextureWithImage(failTextureName, std::nullopt);
        texture = cachedTexture(failTextureName);
    }
    if (!texture)
        return 0;
    glBindTexture(GL_TEXTURE_2D, texture->glID());
    // The requested name is remembered even when "fail.png" was bound in its place.
    mSelectedTexture_ = name;
    return texture->glID();
}

void CTextureManager::bindTextureID(GLuint glID)
{
    glBindTexture(GL_TEXTURE_2D, glID);
    // Forgetting the name makes the next bind by name reach GL again.
    mSelectedTexture_.clear();
}

GLuint CTextureManager::textureIDWithName(const std::string& name) const
{
    const Texture* texture = cachedTexture(name);
    return texture ? texture->glID() : 0;
}

bool CTextureManager::LoadTextureWithImage(const std::string& name, const std::optional<platform::Image>& image)
{
    if (isRawThumbnailName(name)) {
        auto bytes = platform::FileManager::readFile(name);
        // Raw thumbnails are RGB, expected at mRawImageSize_ per side unless their length gives
        // another side.
        return bytes && LoadTextureWidthDataWithSizeWithIDIsRGBA(*bytes, mRawImageSize_, name, false);
    }
    // A picture passed in wins over the bundle lookup.
    auto picture = image ? image : bundleImage(name);
    return picture && loadImageTexture(name, *picture);
}

bool CTextureManager::LoadTextureWidthDataWithSizeWithIDIsRGBA(
    const platform::Data& data, float side, const std::string& name, bool isRGBA)
{
    const int bytesPerPixel = isRGBA ? 4 : 3;
    const double length = static_cast<double>(data.size());
    double givenSide = side;
    // With side 128 and RGB, 49152 bytes are expected. Data of 27648 bytes gives sqrt(9216) = 96
    // pixels. Data of 10000 bytes gives 57, and 57*57*3 = 9747 is refused below.
    if (length != givenSide * givenSide * bytesPerPixel)
        givenSide = std::sqrt(length / bytesPerPixel);
    const int pixels = static_cast<int>(givenSide);
    // Anything but a full square would be read past its end.
    if (pixels <= 0 || static_cast<std::size_t>(pixels) * pixels * bytesPerPixel != data.size())
        return false;
    // A texture already cached under the name stays; the new one is deleted again.
    (void)mTextures_.try_emplace(name, upload(pixels, pixels, isRGBA ? GL_RGBA : GL_RGB, data.data()),
        static_cast<std::int16_t>(pixels), static_cast<std::int16_t>(pixels));
    return true;
}

void CTextureManager::UnloadTexture(const std::string& name)
{
    auto found = mTextures_.find(name);
    if (found == mTextures_.end())
        return;
    // Forgetting an unloaded bound name makes a reload under it bind again.
    if (mSelectedTexture_ == name)
        mSelectedTexture_.clear();
    mTextures_.erase(found);
}

void CTextureManager::UnloadTextures()
{
    mTextures_.clear();
    mSelectedTexture_.clear();
}

const Texture* CTextureManager::cachedTexture(const std::string& name) const
{
    auto found = mTextures_.find(name);
    return found == mTextures_.end() ? nullptr : &found->second;
}

std::optional<platform::Image> CTextureManager::bundleImage(const std::string& name) const
{
    if (shouldLocalize_) {
        // For language "fr", "Save.png" is tried as "_fr/Save.png" before the plain name.
        if (auto localized = platform::BundleImages::named("_" + selectedLanguage_ + "/" + name))
            return localized;
    }
    return platform::BundleImages::named(name);
}

bool CTextureManager::loadImageTexture(const std::string& name, const platform::Image& image)
{
    // The picture is stretched over the whole texture: a 100×30 picture fills a 128×64 bitmap, so
    // texture coordinates 0 to 1 cover all of it.
    const int width = textureSide(image.pixelWidth());
    const int height = textureSide(image.pixelHeight());
    // Starts cleared, so the transparent parts of a picture stay transparent.
    auto bitmap = platform::BitmapContext::create(width, height, platform::BitmapLayout::RGBAPremultipliedLast);
    if (!bitmap)
        return false;
    bitmap->drawImage({ 0, 0, static_cast<double>(width), static_cast<double>(height) }, image);
    // Replaces any entry under the name, unlike the raw path, which keeps the existing one.
    mTextures_.insert_or_assign(name,
        Texture(upload(width, height, GL_RGBA, bitmap->data()), static_cast<std::int16_t>(width),
            static_cast<std::int16_t>(height)));
    return true;
}

// Uploading binds the new texture, so whatever was bound by name is no longer.
platform::GLTexture CTextureManager::upload(int width, int height, GLenum format, const void* pixels)
{
    auto texture = platform::GLTexture::generate();
    glBindTexture(GL_TEXTURE_2D, texture.name());
    mSelectedTexture_.clear();
    // RGB rows of odd sides are not 4-byte multiples (57 pixels make 171 bytes), so rows are read
    // tightly packed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    // The default minifying filter uses mipmaps, which are never made; without this the texture
    // would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    return texture;
}
