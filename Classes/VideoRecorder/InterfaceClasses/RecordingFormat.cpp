/*
 * Turns one recording's settings into its screen region, encoded frame size, frame rate, yield
 * rate and conversion choice, and passes the sizes on as a FrameGeometry.
 */
#include "Classes/VideoRecorder/InterfaceClasses/RecordingFormat.h"

RecordingFormat RecordingFormat::forSettings(int resolution, int orientation, bool deviceRecordsVideo, bool timeLapse)
{
    RecordingFormat format;
    format.isRotated = orientation == 3 || orientation == 4;
    format.regionWidth = format.isRotated ? 400 : 320;
    format.regionHeight = format.isRotated ? 320 : 400;
    const bool reduce = resolution == 0;
    // For example, orientation 3 at resolution 0 gives a 400 x 320 region encoded as 200 x 160
    // frames.
    format.frameWidth = reduce ? format.regionWidth / 2 : format.regionWidth;
    format.frameHeight = reduce ? format.regionHeight / 2 : format.regionHeight;
    if (reduce)
        format.frameRate = deviceRecordsVideo ? 25 : 12;
    else
        format.frameRate = deviceRecordsVideo ? 15 : 9;
    format.yieldRate = reduce ? 8 : 10;
    format.readerMayConvert = reduce;
    // Time lapse overrides whichever rate was chosen above, at any resolution.
    if (timeLapse) {
        format.frameRate = timeLapseFrameRate;
        format.readerMayConvert = true;
    }
    return format;
}

FrameGeometry RecordingFormat::geometry(int filterIndex, bool doubleScaleScreen) const
{
    return FrameGeometry { regionWidth, regionHeight, frameWidth, frameHeight, filterIndex, isRotated,
        doubleScaleScreen };
}
