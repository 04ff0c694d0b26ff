#pragma once

#include <ostream>

// What `./run` prints until the application has a window: the media library of the current
// home, one line per medium (newest first), then the tag list.
class LibrarySummary {
public:
    // False when the photo database cannot be opened.
    static bool print(std::ostream& out);
};
