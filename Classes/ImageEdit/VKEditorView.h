#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/UI/View.h"

#include <memory>
#include <optional>

// A plain view that draws its picture stretched over the rectangle being drawn, with low
// interpolation: quick enough to follow a finger, for the tools' screens to use.
class VKEditorView : public platform::View {
public:
    static std::shared_ptr<VKEditorView> initWithFrame(const platform::Rect& frame);
    explicit VKEditorView(const platform::Rect& frame);

    const std::optional<platform::Image>& mImage() const { return mImage_; }
    void setMImage(std::optional<platform::Image> image);

    void drawRect(platform::BitmapContext& context, const platform::Rect& rect) override;

protected:
    bool drawsContent() const override { return true; }

private:
    std::optional<platform::Image> mImage_;
};
