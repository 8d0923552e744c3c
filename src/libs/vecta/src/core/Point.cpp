/*
 * Converts points between twips and pixels, 20 to 1, and gives length and bitwise comparison.
 */
#include "vecta/core/Point.h"

#include <cmath>
#include <cstring>

namespace vecta {

void Point::twipsToPixels()
{
    x /= 20.0f;
    y /= 20.0f;
}

void Point::pixelsToTwips()
{
    x *= 20.0f;
    y *= 20.0f;
}

float Point::getLength() const
{
    return std::sqrt(x * x + y * y);
}

bool Point::bitwiseEqual(Point const& other) const
{
    // Comparing bytes makes 0.0 and -0.0 differ, while identical NaNs match.
    return std::memcmp(&x, &other.x, sizeof x) == 0 && std::memcmp(&y, &other.y, sizeof y) == 0;
}

} // namespace vecta
