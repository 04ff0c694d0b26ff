#pragma once

#include "Classes/OpenGL/Texture.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Image.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

// The process-wide cache of GL textures by name, shared by the browser screens and the editor
// (their contexts share one sharegroup). A name is a bundle picture ("Save.png", looked up first
// in the folder of the preferred language), a raw thumbnail's path ("....raw"), or any name given
// with its picture. Main thread only, with a context of the sharegroup current.
class CTextureManager {
public:
    static constexpr const char* blankTextureName = "blank";
    static constexpr const char* failTextureName = "fail.png";

    static std::shared_ptr<CTextureManager> sharedManager();
    ~CTextureManager();

    // Binds the named texture, loading it first when needed, and answers its GL name; 0 when it
    // is the one bound already, for "blank" (no texture), and when nothing could be loaded. A
    // texture that cannot be loaded is replaced by "fail.png".
    GLuint UseTextureWithName(const std::string& name);
    GLuint UseTextureWithNameWithImage(const std::string& name, const std::optional<platform::Image>& image);
    // Binds a texture by its GL name, bypassing the names; the next bind by name binds again.
    void bindTextureID(GLuint glID);
    // 0 when not cached.
    GLuint textureIDWithName(const std::string& name) const;

    // Loads and caches a texture from the picture, or from the bundle or the raw file the name
    // gives; false when there is nothing to load.
    bool LoadTextureWithImage(const std::string& name, const std::optional<platform::Image>& image);
    // Square pixels, 3 (RGB) or 4 (RGBA) bytes each, rows from the top. Data of another side than
    // asked is taken at the side its length gives; data that is not square is refused.
    bool LoadTextureWidthDataWithSizeWithIDIsRGBA(
        const platform::Data& data, float side, const std::string& name, bool isRGBA);

    void UnloadTexture(const std::string& name);
    void UnloadTextures();

    float mRawImageSize() const { return mRawImageSize_; }
    void setMRawImageSize(float side) { mRawImageSize_ = side; }
    bool mIsContextActive() const { return mIsContextActive_; }
    void setMIsContextActive(bool active) { mIsContextActive_ = active; }
    const std::string& selectedLanguage() const { return selectedLanguage_; }
    bool shouldLocalize() const { return shouldLocalize_; }
    const std::map<std::string, Texture>& textures() const { return mTextures_; }

private:
    CTextureManager();

    const Texture* cachedTexture(const std::string& name) const;
    std::optional<platform::Image> bundleImage(const std::string& name) const;
    bool loadImageTexture(const std::string& name, const platform::Image& image);
    platform::GLTexture upload(int width, int height, GLenum format, const void* pixels);

    std::map<std::string, Texture> mTextures_;
    std::string mSelectedTexture_;
    bool shouldLocalize_ = false;
    std::string selectedLanguage_;
    float mRawImageSize_ = 128.0f;
    bool mIsContextActive_ = true;
};
