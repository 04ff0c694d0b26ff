/*
 * Draws the band at the top of the screen: a background in the bar's style, five signal bars, a
 * battery outline, the centred clock, and an activity indicator subview added on demand. The style
 * picks both the background and the ink colour, and it also picks the indicator's colour, so
 * changing the style drops the indicator. The clock text comes from timeText, which returns a
 * fixed text shared by every bar when one is set, and otherwise the local time in 12-hour form.
 * drawRect records the text it drew in shownTime_, and displayIfNeeded compares the current text
 * against it to decide when to redraw.
 */
#include "Platform/UI/StatusBar.h"

#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Screen.h"

#include <chrono>
#include <ctime>
#include <mutex>

namespace platform {

namespace {

// This mutex guards every read and write of fixedTime, the one fixed clock text that all status
// bars share.
std::mutex fixedTimeMutex;
std::string fixedTime;

bool isBlack(StatusBarStyle style)
{
    // BlackOpaque and BlackTranslucent both count as black, so they get white ink and a white
    // activity indicator.
    return style != StatusBarStyle::Default;
}

Color backgroundFor(StatusBarStyle style)
{
    // BlackOpaque breaks out of the switch and reaches the opaque black below, as does any value
    // not matched here.
    switch (style) {
    case StatusBarStyle::Default:
        return Color::white(0.72);
    case StatusBarStyle::BlackTranslucent:
        return Color::white(0.0, 0.5);
    case StatusBarStyle::BlackOpaque:
        break;
    }
    return Color::white(0.0);
}

void drawSignalBars(BitmapContext& context)
{
    for (int bar = 0; bar < 5; ++bar) {
        // The bars are 4, 6, 8, 10 and 12 points tall, all standing on y = 15, at x = 6, 10, 14,
        // 18 and 22, each 3 wide.
        const double barHeight = 4.0 + 2.0 * bar;
        context.fillRect({ 6.0 + 4.0 * bar, 15.0 - barHeight, 3.0, barHeight });
    }
}

void drawBattery(BitmapContext& context, double right)
{
    // A body 22 wide that starts 27 from the right edge leaves 5 points on its right, 2 of them
    // for the nub.
    const Rect body { right - 27.0, 5.0, 22.0, 10.0 };
    context.setLineWidth(1.0);
    // Insetting by half a point centres the 1-point stroke inside the body's edge.
    context.strokeRect(body.insetBy(0.5, 0.5));
    // The 2-point inset leaves a visible gap between the outline and the charge fill.
    context.fillRect(body.insetBy(2.0, 2.0));
    // The 2 x 4 nub sits on the body's right edge, centred on it: the body spans y 5 to 15, the
    // nub 8 to 12.
    context.fillRect({ body.maxX(), 8.0, 2.0, 4.0 });
}

}

std::shared_ptr<StatusBar> StatusBar::create()
{
    return std::make_shared<StatusBar>();
}

StatusBar::StatusBar()
    : View({ 0, 0, Screen::mainScreen().bounds().width(), height })
    , style_(StatusBarStyle::Default)
{
    // Touches pass through the bar, and the content is redrawn rather than stretched when the
    // frame changes.
    setUserInteractionEnabled(false);
    setContentMode(ContentMode::Redraw);
}

void StatusBar::setStyle(StatusBarStyle style)
{
    if (style == style_)
        return;
    style_ = style;
    // The indicator was made in the old style's colour, so it is dropped; a visible one stays gone
    // until it is shown again.
    if (activity_)
        activity_->removeFromSuperview();
    activity_.reset();
    setNeedsDisplay();
}

void StatusBar::setNetworkActivityIndicatorVisible(bool visible)
{
    // The indicator is created lazily on the first show and kept afterwards, only stopped when
    // hidden.
    if (visible && !activity_)
        addActivityIndicator();
    if (activity_) {
        if (visible)
            activity_->startAnimating();
        else
            activity_->stopAnimating();
    }
}

void StatusBar::addActivityIndicator()
{
    activity_ = ActivityIndicatorView::create(
        isBlack(style_) ? ActivityIndicatorViewStyle::White : ActivityIndicatorViewStyle::Gray);
    // x = 30 places it just right of the signal bars, which end at x = 25.
    activity_->setFrame({ 30, 3, 14, 14 });
    addSubview(activity_);
}

void StatusBar::setFixedTime(const std::string& text)
{
    std::lock_guard lock(fixedTimeMutex);
    fixedTime = text;
}

std::string StatusBar::timeText() const
{
    {
        std::lock_guard lock(fixedTimeMutex);
        // An empty fixed text means none is set, so the clock falls back to the time of day.
        if (!fixedTime.empty())
            return fixedTime;
    }
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local {};
    localtime_r(&now, &local);
    // Hour 0 becomes 12 AM, 12 stays 12 PM, and 13 becomes 1 PM.
    const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    // The longest result, "12:59 PM", fits in 16 bytes with room for its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d %s", hour, local.tm_min, local.tm_hour < 12 ? "AM" : "PM");
    return text;
}

void StatusBar::displayIfNeeded()
{
    // The clock moves on by itself; the next frame after the minute turns shows it.
    if (timeText() != shownTime_)
        setNeedsDisplay();
    View::displayIfNeeded();
}

void StatusBar::drawRect(BitmapContext& context, const Rect&)
{
    const Rect b = bounds();
    context.setFillColor(backgroundFor(style_));
    context.fillRect(b);
    const Color ink = isBlack(style_) ? Color::white(1.0) : Color::white(0.0);
    context.setFillColor(ink);
    context.setStrokeColor(ink);
    drawSignalBars(context);
    drawBattery(context, b.maxX());
    // The drawn text is kept so that displayIfNeeded can spot a change of minute.
    shownTime_ = timeText();
    context.drawTextInRect(shownTime_, { 0, 3, b.width(), 14 }, Font::boldSystemFont(12), TextAlignment::Center);
}

}
