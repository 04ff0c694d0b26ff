#pragma once

#include "Platform/UI/TableViewCell.h"

#include <memory>
#include <string>

namespace platform {
class Button;
}

// A row that shows a picture over its whole content and no highlight when touched: the button
// takes no touches, so a tap still selects the row.
class SListCell : public platform::TableViewCell {
public:
    static std::shared_ptr<SListCell> initWithFrameReuseIdentifier(
        const platform::Rect& frame, std::string reuseIdentifier);
    explicit SListCell(std::string reuseIdentifier);

    const std::shared_ptr<platform::Button>& mButtonImage() const { return mButtonImage_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<platform::Button> mButtonImage_;
};
