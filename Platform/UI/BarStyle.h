#pragma once

namespace platform {

// How a bar is tinted, in the handset's numbering; navigation bars, toolbars and search bars share it.
enum class BarStyle { Default = 0, Black = 1, BlackTranslucent = 2 };

}
