#pragma once

#include "Platform/Graphics/Geometry.h"

// Device facts and the aspect-fit geometry every screen uses. Safe from any thread.

float screenScale();
bool deviceSupportsMultitasking();
// The number before the first "." of the system version is above 3.
bool isSystemVersion4OrLater();
bool isVideoCaptureAvailable();
// Video capture is available and the user asked for the system camera (ShowDefaultCamera).
bool isDefaultCameraMode();

// Reduces (never enlarges) the size, keeping its ratio: the width is fitted first, then the height.
platform::Size aspectFitSize(double width, double height, double maximumWidth, double maximumHeight);
// The fitted size centred in a rectangle of the bounds' size at the origin; the bounds' own
// origin is not added.
platform::Rect aspectFitRect(double width, double height, const platform::Rect& bounds);
