#pragma once

#include "Platform/UI/View.h"

namespace platform {

// The root of a view tree and the one place touches enter it. Tests and the simulator drive it
// the way a finger would: down, moves, up, at points in window coordinates.
class Window : public View {
public:
    static std::shared_ptr<Window> create(const Rect& frame);
    using View::View;

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;

    // One finger. A touch that starts on no view (or while the application ignores interaction)
    // is dropped with all its later phases.
    void touchDown(Point point);
    void touchMove(Point point);
    void touchUp(Point point);
    void touchCancel();
    // Down and up at one point; taps in quick succession at about the same place count up.
    void tap(Point point);

    // A screen added to the window comes into view, and one taken out goes out of view, unless
    // presentation is moving the screens itself while one of these lives.
    class AppearanceScope {
    public:
        AppearanceScope();
        ~AppearanceScope();
        AppearanceScope(const AppearanceScope&) = delete;
        AppearanceScope& operator=(const AppearanceScope&) = delete;
    };

protected:
    void didAddSubview(View& subview) override;
    void willRemoveSubview(View& subview) override;

private:
    void deliver(TouchPhase phase, Point point);

    static constexpr double multipleTapInterval = 0.35;
    static constexpr double multipleTapDistance = 20.0;

    std::shared_ptr<Touch> touch_;
    double lastTapTime_ = -1.0;
    Point lastTapPoint_;
    int lastTapCount_ = 0;
};

}
