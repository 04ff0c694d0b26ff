#pragma once

namespace platform {

// A device-RGB colour with straight (not premultiplied) alpha, components 0.0 to 1.0.
struct Color {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;

    static constexpr Color white(double level, double alpha = 1.0) { return { level, level, level, alpha }; }
    static constexpr Color clear() { return { 0.0, 0.0, 0.0, 0.0 }; }

    friend bool operator==(const Color&, const Color&) = default;
};

}
