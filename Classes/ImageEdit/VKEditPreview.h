#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/UI/View.h"

#include <memory>
#include <optional>

// A plain view the editor's tools show a picture in, fitted into its bounds without stretching.
class VKEditPreview : public platform::View {
public:
    static std::shared_ptr<VKEditPreview> initWithFrame(const platform::Rect& frame);
    explicit VKEditPreview(const platform::Rect& frame);

    const std::optional<platform::Image>& image() const { return mImage_; }
    // Always asks to be drawn again, even for the same picture.
    void setImage(std::optional<platform::Image> image);

    void drawRect(platform::BitmapContext& context, const platform::Rect& rect) override;

protected:
    bool drawsContent() const override { return true; }

private:
    std::optional<platform::Image> mImage_;
};
