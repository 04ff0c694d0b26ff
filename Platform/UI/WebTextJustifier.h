#pragma once

#include <litehtml/litehtml.h>

namespace platform {

// text-align: justify, which litehtml 0.6 lays out as left-aligned text. After layout each line
// of a justified block but its last (and one that a <br> ends) is stretched to the block's
// width by widening its spaces evenly, as a browser does; a line without spaces stays as it is.
class WebTextJustifier {
public:
    static void justify(const litehtml::element::ptr& root);
};

}
