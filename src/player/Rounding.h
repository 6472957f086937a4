// Arithmetic conventions of the player: doubles in between, results rounded to the nearest
// integer with an exact half going to the even neighbour.
#pragma once

#include <cmath>
#include <cstdint>
#include <stdexcept>

inline int64_t roundHalfEven(double value) {
    return static_cast<int64_t>(std::nearbyint(value));  // the default FE_TONEAREST mode
}

// A floating-point division by zero is an error here, never an infinity or a NaN.
inline double divide(double numerator, double denominator) {
    if (denominator == 0.0) throw std::domain_error("Floating point division by zero");
    return numerator / denominator;
}
