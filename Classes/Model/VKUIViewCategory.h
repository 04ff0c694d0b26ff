#pragma once

namespace platform {
class View;
}

// Empties a view: every subview is taken out of it, front to back.
void removeAllSubviews(platform::View& view);
