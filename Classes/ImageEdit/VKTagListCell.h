#pragma once

#include "Platform/UI/TableViewCell.h"

#include <memory>

namespace platform {
class Button;
class Label;
}

// A row of the tags editor: the tick, the name, and in delete mode a delete button whose touch
// asks the table to tell its delegate, as an accessory button would.
class VKTagListCell : public platform::TableViewCell {
public:
    static constexpr const char* cellIdentifier = "Cell";

    static std::shared_ptr<VKTagListCell> create();
    VKTagListCell();

    const std::shared_ptr<platform::Button>& mCellStateButton() const { return mCellStateButton_; }
    const std::shared_ptr<platform::Label>& mCellText() const { return mCellText_; }
    const std::shared_ptr<platform::Button>& mDeleteButton() const { return mDeleteButton_; }

    void deleteRow();

private:
    void build();

    std::shared_ptr<platform::Button> mCellStateButton_;
    std::shared_ptr<platform::Label> mCellText_;
    std::shared_ptr<platform::Button> mDeleteButton_;
};
