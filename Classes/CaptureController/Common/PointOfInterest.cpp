/*
 * Maps a tap on the preview to the camera's point of interest in three steps. It undoes the
 * mirroring, then undoes the aspect-fill crop, then turns the result into the sensor's sideways
 * unit square.
 */
#include "Classes/CaptureController/Common/PointOfInterest.h"

#include "Classes/CaptureController/Common/MediaCaptureDeviceProtocol.h"
#include "Platform/Media/CaptureDeviceInput.h"
#include "Platform/UI/CaptureVideoPreviewLayer.h"

using namespace platform;

Point pointOfInterestForPreviewPoint(
    Point viewPoint, Size previewSize, bool mirrored, std::optional<Size> cleanAperture)
{
    const double width = previewSize.width;
    const double height = previewSize.height;
    // A missing aperture or any size that is not positive falls back to the centre, which also
    // keeps the divisions below from dividing by zero.
    if (!cleanAperture || width <= 0 || height <= 0 || cleanAperture->width <= 0 || cleanAperture->height <= 0)
        return { 0.5, 0.5 };
    const double x = mirrored ? width - viewPoint.x : viewPoint.x;
    const double y = viewPoint.y;
    const double apertureWidth = cleanAperture->width;
    const double apertureHeight = cleanAperture->height;
    const double viewRatio = width / height;
    // The aperture's height over its width is set against the view's width over its height because
    // the sensor lies on its side.
    const double apertureRatio = apertureHeight / apertureWidth;
    // Aspect fill crops the sensor's picture on the side that is too long for the view.
    if (apertureRatio < viewRatio) {
        const double scaledHeight = apertureWidth * (width / apertureHeight);
        // Example: preview 320x480 and aperture 1920x1080 give 0.5625 < 0.667 and scaledHeight
        // 568.9. A tap at (0,0) then gives ((0+44.4)/568.9, (320-0)/320) = (0.078, 1.0).
        return { (y + (scaledHeight - height) / 2) / scaledHeight, (width - x) / width };
    }
    const double scaledWidth = apertureHeight * (height / apertureWidth);
    return { y / height, 1.0 - (x + (scaledWidth - width) / 2) / scaledWidth };
}

Point convertToPointOfInterestFromViewCoordinates(Point viewPoint, MediaCaptureDeviceProtocol& device)
{
    const auto layer = device.previewLayer();
    const auto input = device.videoInput();
    std::optional<Size> aperture;
    if (input) {
        for (const auto& port : input->ports()) {
            // The first video port with a clean aperture supplies the size. No input, or no such
            // port, leaves the size empty, and the answer is the centre.
            if (port.mediaType == CaptureMediaType::Video && port.cleanAperture) {
                aperture = port.cleanAperture->size;
                break;
            }
        }
    }
    if (!layer)
        return { 0.5, 0.5 };
    return pointOfInterestForPreviewPoint(viewPoint, layer->frame().size, layer->isMirrored(), aperture);
}
