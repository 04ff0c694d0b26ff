#pragma once

#include "Classes/ImageEdit/VKEventHandler.h"
#include "Classes/ImageEdit/VKEventHandlerDataSource.h"
#include "Platform/Foundation/Value.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Geometry.h"

#include <memory>
#include <optional>

namespace platform {
class BitmapContext;
class View;
}

class VKEventManager;

// The annotations over one view: it dims everything outside their shapes, draws their knobs, and
// passes the view's touch points to the handler on top of the event manager's stack. Making one
// pushes its own selection handler, which keeps the overlay alive while it stays on the stack.
class VKOverlay : public VKEventHandler,
                  public VKEventHandlerDataSource,
                  public std::enable_shared_from_this<VKOverlay> {
public:
    // The action code of executeActionWithInfo that turns the first selected annotation.
    static constexpr int kActionRotate = 1;
    static constexpr const char* kRotationAngle = "kRotationAngle";

    // Every annotation starts selected.
    static std::shared_ptr<VKOverlay> initwithViewAnnotations(
        std::weak_ptr<platform::View> view, Annotations annotations);

    // Replaces the annotations and the selection; pushes no handler.
    void setViewAnnotations(std::weak_ptr<platform::View> view, Annotations annotations);
    const Annotations& annotations() const override { return mAnnotations_; }
    const Annotations& selectedAnnotations() const override { return mSelectedAnnotations_; }
    void setBackGroundColor(std::optional<platform::Color> color) { mBackgroundColor_ = color; }

    void touchBeganAtPoint(platform::Point point) override;
    void touchMovedAtPoint(platform::Point point) override;
    void touchEndAtPoint(platform::Point point) override;
    void touchCancelAtPoint(platform::Point point) override;

    // kActionRotate turns the first selected annotation to the info's "kRotationAngle" (radians);
    // any other code does nothing.
    void executeActionWithInfo(int action, const platform::Value::Dictionary& info);

    // Dims the rectangle outside the shapes by the even-odd rule (where two shapes overlap they
    // cancel), then draws every annotation's knobs.
    void drawRectInContext(const platform::Rect& rect, platform::BitmapContext& context);

private:
    VKOverlay(std::weak_ptr<platform::View> view, Annotations annotations);

    std::shared_ptr<VKEventHandler> currentHandler() const;

    Annotations mAnnotations_;
    Annotations mSelectedAnnotations_;
    std::weak_ptr<platform::View> mView_;
    std::optional<platform::Color> mBackgroundColor_;
    // Weak: the manager's stack holds this overlay's selection handler, which holds the overlay.
    std::weak_ptr<VKEventManager> mEventManager_;
};
