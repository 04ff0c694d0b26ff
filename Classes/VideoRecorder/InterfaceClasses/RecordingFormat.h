#pragma once

#include "Classes/VideoRecorder/FFmpeg/FrameConverters.h"

// The sizes and rates of one recording, from its resolution setting and the device orientation
// at its start: the screen region it grabs, the frame it encodes, the converter, the frame rate,
// how often the producer yields to the encoder, and whether the encoding thread may convert.
struct RecordingFormat {
    int regionWidth = 320;
    int regionHeight = 400;
    int frameWidth = 160;
    int frameHeight = 200;
    bool isRotated = false;
    int frameRate = 25;
    int yieldRate = 8;
    bool readerMayConvert = true;

    static constexpr int timeLapseFrameRate = 10;

    // Orientations 3 and 4 are landscape; resolution 0 halves the region, any other copies it.
    // `deviceRecordsVideo` picks the faster of the two frame rates; time lapse runs at 10 frames a
    // second and always lets the encoding thread convert.
    static RecordingFormat forSettings(int resolution, int orientation, bool deviceRecordsVideo, bool timeLapse);

    FrameGeometry geometry(int filterIndex, bool doubleScaleScreen) const;
};
