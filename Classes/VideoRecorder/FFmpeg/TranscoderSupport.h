#pragma once

#include "Classes/VideoRecorder/FFmpeg/TranscodeJob.h"

#include <string>

struct AVDictionary;

// Small bridges between the transcoder's own types and FFmpeg's.

// FFmpeg's interrupt callback for an opaque pointer to a TranscodeCancelCheck.
int transcodeInterrupted(void* cancelCheck);

// A new dictionary the caller frees with av_dict_free.
AVDictionary* dictionaryOf(const TranscodeNamedOptions& options);

std::string ffmpegErrorText(int code);
