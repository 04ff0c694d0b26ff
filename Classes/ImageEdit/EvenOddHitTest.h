#pragma once

#include "Platform/Graphics/Path.h"

// Whether a point lies inside a path by the even-odd rule: a ray from the point crosses the
// path's outline an odd number of times. Curves are followed as short straight pieces, and every
// subpath counts as closed, as a fill takes it.
bool evenOddContains(const platform::Path& path, platform::Point point);
