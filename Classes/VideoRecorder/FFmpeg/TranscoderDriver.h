#pragma once

#include <string>
#include <vector>

// The in-process transcoder: an argument vector in the syntax of the classic FFmpeg command-line
// tool, performed inside the application (parse, open inputs, decode, hold the frame rate, scale,
// encode or copy, mux). Every call starts from a clean state and returns its status instead of
// ending the process; it installs no signal handler, touches no terminal and reads no standard
// input. Runs share nothing but the recorder's frame ring (so callers never overlap two runs that
// read it) and the log settings.
//
// Status: 0 success, 1 failure (see `transcoderLastError`), 255 cancelled.

// Slot 0 of `argv` is ignored (callers pass null); the options start in slot 1.
int runTranscoder(int argc, char** argv);
int runTranscoder(const std::vector<std::string>& arguments);

// Makes every run under way stop soon, leaving no output behind; a run waiting for recorder
// frames stops waiting. Runs that start afterwards are not affected.
void cancelTranscoder();

// Why the last failed run failed, in plain words.
std::string transcoderLastError();
