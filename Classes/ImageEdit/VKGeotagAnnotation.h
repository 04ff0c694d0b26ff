#pragma once

#include "Classes/Model/VKGeoTagDelegate.h"
#include "Platform/UI/MapAnnotation.h"

#include <memory>
#include <string>

// The pin of the geotag screen. It asks the geocoding service for the address of its place when it
// is made: the part before the first ", " is its title, the rest its subtitle; a failed lookup
// leaves it without either.
class VKGeotagAnnotation : public platform::MapAnnotation {
public:
    static std::shared_ptr<VKGeotagAnnotation> initWithCoordinate(VKCoordinate coordinate);

    platform::MapCoordinate coordinate() const override { return coordinate_; }
    std::string title() const override { return mTitle_; }
    std::string subtitle() const override { return mSubTitle_; }

private:
    explicit VKGeotagAnnotation(VKCoordinate coordinate);

    void takeAddress(const std::string& address);

    platform::MapCoordinate coordinate_;
    std::string mTitle_;
    std::string mSubTitle_;
};
