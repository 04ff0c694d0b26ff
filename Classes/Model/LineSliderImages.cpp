/*
 * Dresses a slider with the application's bundled track and thumb images.
 */
#include "Classes/Model/LineSliderImages.h"

#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Slider.h"

void applyLineSliderImages(platform::Slider& slider)
{
    // Both tracks stretch beyond the same 10-point left cap.
    constexpr double leftCap = 10;
    slider.setMinimumTrackImage(platform::BundleImages::named("sliderline_Left.png"), leftCap);
    slider.setMaximumTrackImage(platform::BundleImages::named("sliderline_Right.png"), leftCap);
    slider.setThumbImage(platform::BundleImages::named("SliderButton.png"));
}
