#pragma once

#include "Platform/Foundation/Value.h"
#include "Platform/UI/View.h"

#include <memory>

class VKFilterSelectionProtocol;

namespace platform {
class ImageView;
class Label;
}

// One tile of the filter window's pager: the filter's picture over its name, on a blue highlight
// when selected and a black one otherwise. A touch toggles it and tells the delegate.
class VKFilterView : public platform::View {
public:
    static constexpr double width = 142.0;
    static constexpr double height = 111.0;

    // `properties`: one entry of the filter table ("ImageName", "FilterName").
    static std::shared_ptr<VKFilterView> initWithFramePropertiesDelegate(const platform::Rect& frame,
        const platform::Dictionary& properties, std::weak_ptr<VKFilterSelectionProtocol> delegate);
    explicit VKFilterView(const platform::Rect& frame);

    bool mIsSelected() const { return mIsSelected_; }
    void setMIsSelected(bool selected) { mIsSelected_ = selected; }
    std::shared_ptr<VKFilterSelectionProtocol> mDelegate() const { return mDelegate_.lock(); }
    void setMDelegate(std::weak_ptr<VKFilterSelectionProtocol> delegate) { mDelegate_ = std::move(delegate); }

    // Sets the state and shows it, without telling the delegate.
    void selectFilter(bool selected);
    void updateFilterSelectionStatus();

    void touchesEnded(const platform::Touches& touches, const platform::Event& event) override;

private:
    void buildViews(const platform::Dictionary& properties);

    std::shared_ptr<platform::ImageView> mFilterImageView_;
    std::shared_ptr<platform::ImageView> mFilterHighlightImageView_;
    std::shared_ptr<platform::Label> mFilterTextLabel_;
    bool mIsSelected_ = false;
    std::weak_ptr<VKFilterSelectionProtocol> mDelegate_;
};
