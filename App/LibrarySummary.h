#pragma once

#include <ostream>

// What `./run` prints until the application has a window (and what `--list` prints later): the
// media library of the current home through the media store, its count, one line per medium
// (newest first) with id, kind, size, saved state, lock, location and tags, then the tag list.
class LibrarySummary {
public:
    // False when the photo database cannot be opened.
    static bool print(std::ostream& out);
};
