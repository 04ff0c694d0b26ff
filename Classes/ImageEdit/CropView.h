#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/UI/View.h"

#include <memory>
#include <optional>

class CropTouchProtocol;

// The crop tool's picture: drawn fitted, aspect kept and centred, into the rectangle being
// drawn, with the delegate's drawing over it. One finger's touches go to the delegate as points
// in this view; a second tap in quick succession is a double tap instead of a touch-down.
class CropView : public platform::View {
public:
    static std::shared_ptr<CropView> initWithFrame(const platform::Rect& frame);
    explicit CropView(const platform::Rect& frame);
    ~CropView() override;

    // Not retained: the tool that owns this view is its delegate.
    CropTouchProtocol* mDelegate() const { return mDelegate_; }
    void setMDelegate(CropTouchProtocol* delegate) { mDelegate_ = delegate; }
    const std::optional<platform::Image>& mImage() const { return mImage_; }
    void setMImage(std::optional<platform::Image> image) { mImage_ = std::move(image); }

    void drawRect(platform::BitmapContext& context, const platform::Rect& rect) override;
    void touchesBegan(const platform::Touches& touches, const platform::Event& event) override;
    void touchesMoved(const platform::Touches& touches, const platform::Event& event) override;
    void touchesEnded(const platform::Touches& touches, const platform::Event& event) override;
    void touchesCancelled(const platform::Touches& touches, const platform::Event& event) override;

protected:
    bool drawsContent() const override { return true; }

private:
    CropTouchProtocol* mDelegate_ = nullptr;
    std::optional<platform::Image> mImage_;
};
