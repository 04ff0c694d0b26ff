#pragma once

#include "Platform/UI/View.h"

#include <memory>
#include <string>

namespace platform {

class ActivityIndicatorView;
enum class StatusBarStyle;

// The 20-point band at the top of the screen that the system draws over the application's
// window: signal bars, the network activity mark, the time and the battery, in the bar's style
// (grey with black marks, black with white marks, or black at half alpha over the content).
// The application owns one and the compositor draws it over the key window while shown.
class StatusBar : public View {
public:
    static constexpr double height = 20.0;

    static std::shared_ptr<StatusBar> create();
    StatusBar();

    void setStyle(StatusBarStyle style);
    void setNetworkActivityIndicatorVisible(bool visible);
    // The clock's text as drawn ("10:08 AM").
    std::string timeText() const;
    // Every status bar's clock shows `text` whatever the time of day, so that a screenshot holds
    // on any day; empty shows the time of day again.
    static void setFixedTime(const std::string& text);

    void displayIfNeeded() override;
    void drawRect(BitmapContext& context, const Rect& rect) override;

protected:
    bool drawsContent() const override { return true; }

private:
    void addActivityIndicator();

    StatusBarStyle style_;
    std::shared_ptr<ActivityIndicatorView> activity_;
    std::string shownTime_;
};

}
