/*
 * Builds a map pin from a coordinate, and splits the reverse-geocoded address into a title and a
 * subtitle at the first ", ".
 */
#include "Classes/ImageEdit/VKGeotagAnnotation.h"

#include "Classes/ImageEdit/GeocodingService.h"

std::shared_ptr<VKGeotagAnnotation> VKGeotagAnnotation::initWithCoordinate(VKCoordinate coordinate)
{
    std::shared_ptr<VKGeotagAnnotation> annotation(new VKGeotagAnnotation(coordinate));
    if (auto address = GeocodingService::addressOfPoint(coordinate))
        annotation->takeAddress(*address);
    return annotation;
}

VKGeotagAnnotation::VKGeotagAnnotation(VKCoordinate coordinate)
    : coordinate_ { coordinate.latitude, coordinate.longitude }
{
}

void VKGeotagAnnotation::takeAddress(const std::string& address)
{
    const std::string separator = ", ";
    // For "A, B, C" the title is "A" and the subtitle is "B, C". Without the separator, the whole
    // address is the title.
    auto split = address.find(separator);
    if (split == std::string::npos) {
        mTitle_ = address;
        return;
    }
    mTitle_ = address.substr(0, split);
    mSubTitle_ = address.substr(split + separator.size());
}
