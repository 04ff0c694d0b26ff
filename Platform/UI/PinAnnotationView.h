#pragma once

#include "Platform/UI/View.h"

#include <memory>
#include <string>

namespace platform {

class MapAnnotation;
class MapView;

enum class PinAnnotationColor { Red, Green, Purple };

// A pin stuck into the map at its annotation's place: the pin's point is the place. A map view
// places it and, when it is selected and may show a callout, opens the callout above it.
class PinAnnotationView : public View {
public:
    static constexpr double width = 32.0;
    static constexpr double height = 39.0;

    static std::shared_ptr<PinAnnotationView> create(
        std::shared_ptr<MapAnnotation> annotation, std::string reuseIdentifier);
    PinAnnotationView(std::shared_ptr<MapAnnotation> annotation, std::string reuseIdentifier);

    const std::shared_ptr<MapAnnotation>& annotation() const { return annotation_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    PinAnnotationColor pinColor() const { return pinColor_; }
    void setPinColor(PinAnnotationColor color);
    // The drop is not animated on screen: the compositor shows end states only.
    bool animatesDrop() const { return animatesDrop_; }
    void setAnimatesDrop(bool animates) { animatesDrop_ = animates; }
    bool canShowCallout() const { return canShowCallout_; }
    void setCanShowCallout(bool shows) { canShowCallout_ = shows; }
    const std::shared_ptr<View>& rightCalloutAccessoryView() const { return rightCalloutAccessoryView_; }
    void setRightCalloutAccessoryView(std::shared_ptr<View> view) { rightCalloutAccessoryView_ = std::move(view); }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }

    // Where the pin's point is in its own bounds.
    static Point tipInBounds() { return { 10.0, height - 1.0 }; }

    void drawRect(BitmapContext& context, const Rect& rect) override;
    void touchesEnded(const Touches& touches, const Event& event) override;

protected:
    bool drawsContent() const override { return true; }

private:
    std::shared_ptr<MapAnnotation> annotation_;
    std::string reuseIdentifier_;
    PinAnnotationColor pinColor_ = PinAnnotationColor::Red;
    bool animatesDrop_ = false;
    bool canShowCallout_ = false;
    std::shared_ptr<View> rightCalloutAccessoryView_;
    bool selected_ = false;
};

}
