/*
 * Builds FFmpeg dictionaries from named options, answers FFmpeg's interrupt callback from a cancel
 * check, and turns FFmpeg error codes into text.
 */
#include "Classes/VideoRecorder/FFmpeg/TranscoderSupport.h"

#include "Classes/VideoRecorder/FFmpeg/TranscoderInput.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

int transcodeInterrupted(void* cancelCheck)
{
    // A nonzero answer makes FFmpeg abandon the blocking call it is in.
    return (*static_cast<TranscodeCancelCheck*>(cancelCheck))() ? 1 : 0;
}

AVDictionary* dictionaryOf(const TranscodeNamedOptions& options)
{
    AVDictionary* dictionary = nullptr;
    for (const auto& [name, value] : options)
        av_dict_set(&dictionary, name.c_str(), value.c_str(), 0);
    return dictionary;
}

std::string ffmpegErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}
