/*
 * Implements a rectangle as four independent bounds. Sums and differences go through unsigned
 * arithmetic, where overflow wraps instead of being undefined, and centres through 64 bits.
 * Nothing here reorders the bounds, so the tests expect left <= right and top <= bottom.
 */
#include "Core/rect.h"

namespace {

int32_t WrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t WrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Lies between the two bounds, so it always fits.
int32_t Center(int32_t low, int32_t high)
{
    int64_t span = static_cast<int64_t>(high) - low;
    return static_cast<int32_t>(low + (span >> 1));
}

} // namespace

bool rect::IsPointInside(int32_t x, int32_t y) const
{
    return left <= x && x <= right && top <= y && y <= bottom;
}

int32_t rect::Width() const
{
    // This is the distance between the edges: 0 to 10 gives 10, though 11 values of x are inside.
    return WrapSub(right, left);
}

int32_t rect::Height() const
{
    return WrapSub(bottom, top);
}

int32_t rect::CenterX() const
{
    return Center(left, right);
}

int32_t rect::CenterY() const
{
    return Center(top, bottom);
}

// The argument order is not the field order (left, right, top, bottom), so a brace initialiser
// needs the middle two swapped.
void rect::SetRect(int32_t l, int32_t t, int32_t r, int32_t b)
{
    left = l;
    top = t;
    right = r;
    bottom = b;
}

void rect::SetRectTopLeftWidthHeight(int32_t x, int32_t y, int32_t w, int32_t h)
{
    left = x;
    top = y;
    right = WrapAdd(x, w);
    bottom = WrapAdd(y, h);
}

void rect::Move(int32_t dx, int32_t dy)
{
    left = WrapAdd(left, dx);
    right = WrapAdd(right, dx);
    top = WrapAdd(top, dy);
    bottom = WrapAdd(bottom, dy);
}

bool rect::IntersectRect(rect const& other) const
{
    return left <= other.right && other.left <= right && top <= other.bottom
        && other.top <= bottom;
}
