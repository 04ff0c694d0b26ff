#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/UI/Control.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class SegmentedControlStyle { Plain, Bordered, Bar };

// A row of equal segments, one of them selected. A finger lifted on a segment selects it and
// reports ValueChanged; a momentary control reports the segment and then selects none again.
class SegmentedControl : public Control {
public:
    static constexpr int noSegment = -1;

    static std::shared_ptr<SegmentedControl> create(std::vector<std::string> titles, const Rect& frame = {});
    explicit SegmentedControl(const Rect& frame = {});

    int numberOfSegments() const { return static_cast<int>(titles_.size()); }
    // Out of range: the title is empty and setting does nothing.
    std::string titleForSegmentAtIndex(int index) const;
    void setTitleForSegmentAtIndex(std::string title, int index);
    // A picture shown in place of the segment's title; the title stays the segment's name.
    // Out of range: nothing, and setting does nothing.
    std::optional<Image> imageForSegmentAtIndex(int index) const;
    void setImageForSegmentAtIndex(std::optional<Image> image, int index);
    // Inserted at the index, clamped to the ends.
    void insertSegmentWithTitle(std::string title, int index);

    int selectedSegmentIndex() const { return selected_; }
    // Reports ValueChanged when the selection changes, as a finger would; an index out of range
    // selects none.
    void setSelectedSegmentIndex(int index);
    bool isMomentary() const { return momentary_; }
    void setMomentary(bool momentary) { momentary_ = momentary; }
    SegmentedControlStyle segmentedControlStyle() const { return style_; }
    void setSegmentedControlStyle(SegmentedControlStyle style);
    Color tintColor() const { return tintColor_; }
    void setTintColor(Color color);

    // The segment under a point of the bounds, or noSegment.
    int segmentAtPoint(Point point) const;
    Rect rectForSegmentAtIndex(int index) const;

    void touchesEnded(const Touches& touches, const Event& event) override;
    void drawRect(BitmapContext& context, const Rect& rect) override;

protected:
    bool drawsContent() const override { return true; }
    void stateDidChange() override { setNeedsDisplay(); }

private:
    std::vector<std::string> titles_;
    // One a segment, beside its title.
    std::vector<std::optional<Image>> images_;
    int selected_ = noSegment;
    bool momentary_ = false;
    SegmentedControlStyle style_ = SegmentedControlStyle::Plain;
    Color tintColor_ { 0.45, 0.45, 0.45, 1 };
};

}
