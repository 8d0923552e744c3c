/*
 * Reads, blends, rescales and merges axis-aligned rectangles held as minimum and maximum edges.
 * Values read from a stream are whole numbers taken as they stand, and print divides by 20 to show
 * pixels.
 */
#include "vecta/core/Rect.h"

#include "vecta/core/Log.h"
#include "vecta/swf/Stream.h"

namespace vecta {

void Rect::read(Stream* in)
{
    in->align();
    // One 5-bit width serves all four edges, which come as x_min, x_max, y_min, y_max; changing
    // the order of these reads would mix up the edges.
    int bits = static_cast<int>(in->readUInt(5));
    x_min = static_cast<float>(in->readSInt(bits));
    x_max = static_cast<float>(in->readSInt(bits));
    y_min = static_cast<float>(in->readSInt(bits));
    y_max = static_cast<float>(in->readSInt(bits));
}

void Rect::setLerp(Rect const& a, Rect const& b, float t)
{
    // A t outside 0..1 extrapolates.
    x_min = a.x_min + t * (b.x_min - a.x_min);
    x_max = a.x_max + t * (b.x_max - a.x_max);
    y_min = a.y_min + t * (b.y_min - a.y_min);
    y_max = a.y_max + t * (b.y_max - a.y_max);
}

void Rect::twipsToPixels()
{
    x_min /= 20.0f;
    x_max /= 20.0f;
    y_min /= 20.0f;
    y_max /= 20.0f;
}

void Rect::pixelsToTwips()
{
    x_min *= 20.0f;
    x_max *= 20.0f;
    y_min *= 20.0f;
    y_max *= 20.0f;
}

void Rect::print() const
{
    logMsg("xmin = %g, ymin = %g, xmax = %g, ymax = %g\n", x_min / 20.0, y_min / 20.0,
           x_max / 20.0, y_max / 20.0);
}

void Rect::expandToInclude(Rect const& r)
{
    x_min = r.x_min < x_min ? r.x_min : x_min;
    x_max = r.x_max > x_max ? r.x_max : x_max;
    y_min = r.y_min < y_min ? r.y_min : y_min;
    y_max = r.y_max > y_max ? r.y_max : y_max;
}

} // namespace vecta
