#pragma once

#include "Platform/UI/Control.h"

namespace platform {

// A row of dots, one per page, the current page's dot lit. A tap right of the centre moves one
// page on, left of it one page back, and reports the change (ValueChanged); the owner scrolls.
class PageControl : public Control {
public:
    static std::shared_ptr<PageControl> create(const Rect& frame = {});
    explicit PageControl(const Rect& frame = {});

    int numberOfPages() const { return numberOfPages_; }
    // At least 0; the current page stays within the new count.
    void setNumberOfPages(int pages);
    int currentPage() const { return currentPage_; }
    // Clamped to 0 .. pages - 1; reports nothing.
    void setCurrentPage(int page);

    void touchesEnded(const Touches& touches, const Event& event) override;
    void drawRect(BitmapContext& context, const Rect& rect) override;

protected:
    bool drawsContent() const override { return true; }

private:
    int numberOfPages_ = 0;
    int currentPage_ = 0;
};

}
