#pragma once
// An integer rectangle of the game's 2D layout (touch areas, HUD boxes). All four bounds are
// inclusive: a point on an edge is inside, and rectangles that only touch intersect.
//
// Arithmetic wraps at 32 bits like the device's; extreme bounds never make it undefined.
#include <cstdint>

struct rect {
    bool IsPointInside(int32_t x, int32_t y) const;
    int32_t Width() const;
    int32_t Height() const;
    // The half size is taken by an arithmetic shift, so it rounds towards minus infinity:
    // left -3, right 0 gives -2.
    int32_t CenterX() const;
    int32_t CenterY() const;
    void SetRect(int32_t l, int32_t t, int32_t r, int32_t b);
    void SetRectTopLeftWidthHeight(int32_t x, int32_t y, int32_t w, int32_t h);
    void Move(int32_t dx, int32_t dy);
    bool IntersectRect(rect const& other) const;

    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};
