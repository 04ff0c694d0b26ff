#pragma once

#include "Classes/ImageEdit/FilterThumbCreationProtocol.h"
#include "Platform/UI/View.h"

#include <memory>
#include <optional>

class VKThumbAnimateProtocol;

// One thumbnail of the filter strip: the photo rendered with one filter, framed and rounded. A
// finger lifted off it asks the delegate to move it.
class VKFIlterThumbnailView : public platform::View, public FilterThumbCreationProtocol {
public:
    static std::shared_ptr<VKFIlterThumbnailView> initWithFrame(const platform::Rect& frame);
    explicit VKFIlterThumbnailView(const platform::Rect& frame);

    // Drops every subview (a placeholder, say) and keeps the picture.
    void didCreateThumbnail(platform::Image image) override;
    const std::optional<platform::Image>& mThumbnailImage() const { return mThumbnailImage_; }

    // Not retained: the screen owns the thumbnails.
    void setMDelegate(VKThumbAnimateProtocol* delegate) { mDelegate_ = delegate; }
    int mEffectType() const { return mEffectType_; }
    void setMEffectType(int effect) { mEffectType_ = effect; }

    void touchesEnded(const platform::Touches& touches, const platform::Event& event) override;
    void drawRect(platform::BitmapContext& context, const platform::Rect& rect) override;

protected:
    bool drawsContent() const override { return true; }

private:
    std::optional<platform::Image> mThumbnailImage_;
    VKThumbAnimateProtocol* mDelegate_ = nullptr;
    int mEffectType_ = 0;
};
