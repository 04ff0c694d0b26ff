#pragma once

class AudioRecorder;

// Told, on the audio queue's thread, that a recording the owner stopped has its file closed.
class AudioRecorderDelegate {
public:
    virtual ~AudioRecorderDelegate() = default;
    virtual void audioRecorderDidFinishRecording(AudioRecorder& recorder) = 0;
};
