/*
 * Checks the integer rectangle type rect at its borders: which points and neighbours count as
 * touching, how sizes and centres round, and what extreme bounds give. Make builds its rectangles
 * through SetRect, whose argument order the first test pins down, so the tests that use Make rest
 * on that one. Bounds are inclusive on all four sides. Swapped bounds are kept as they are and
 * give a negative size.
 */
#include "Core/rect.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

rect Make(int32_t l, int32_t t, int32_t r, int32_t b)
{
    rect out;
    out.SetRect(l, t, r, b);
    return out;
}

TEST(Rect, SetRectTakesLeftTopRightBottom)
{
    rect r = Make(1, 2, 3, 4);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, 4);
}

TEST(Rect, PointsOnEveryEdgeAreInsideAndOneStepOutIsNot)
{
    rect r = Make(10, 20, 30, 40);
    struct Case {
        int32_t x, y;
        bool inside;
    } const cases[] = {
        {10, 20, true},  {30, 40, true},  {10, 40, true},  {30, 20, true},
        {10, 30, true},  {30, 30, true},  {20, 20, true},  {20, 40, true},
        {20, 30, true},  {9, 30, false},  {31, 30, false}, {20, 19, false},
        {20, 41, false}, {9, 19, false},  {31, 41, false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(r.IsPointInside(c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST(Rect, CentreHalvesTheSizeByArithmeticShift)
{
    // For -4..-1 the width 3 halves to 1, so the centre is -4 + 1 = -3. The full 32-bit range
    // shows that the centre cannot be built on Width(): that wraps to -1, and adding its half to
    // INT32_MIN would not give -1.
    struct Case {
        int32_t low, high, centre;
    } const cases[] = {
        {-3, 0, -2},  // width 3 halves to 1
        {0, 3, 1},    {0, 4, 2},    {-4, -1, -3}, {5, 5, 5},
        {0, -3, -2},  // a reversed rectangle's negative width rounds down too
        {INT32_MIN, INT32_MAX, -1},
    };
    for (Case const& c : cases) {
        rect r = Make(c.low, c.low, c.high, c.high);
        EXPECT_EQ(r.CenterX(), c.centre) << c.low << ".." << c.high;
        EXPECT_EQ(r.CenterY(), c.centre) << c.low << ".." << c.high;
    }
}

TEST(Rect, SizeIsTheDifferenceOfTheBounds)
{
    rect r = Make(-3, 5, 7, 2);
    EXPECT_EQ(r.Width(), 10);
    EXPECT_EQ(r.Height(), -3);
    // Extreme bounds wrap at 32 bits instead of overflowing.
    rect wide = Make(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    // INT32_MAX - INT32_MIN is 4294967295, whose low 32 bits read as -1.
    EXPECT_EQ(wide.Width(), -1);
    EXPECT_EQ(wide.Height(), -1);
}

TEST(Rect, TopLeftWidthHeightAndMoveShiftTheBounds)
{
    rect r;
    r.SetRectTopLeftWidthHeight(100, 50, 20, 10);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right, 120);
    EXPECT_EQ(r.bottom, 60);
    r.Move(-5, 7);
    EXPECT_EQ(r.left, 95);
    EXPECT_EQ(r.right, 115);
    EXPECT_EQ(r.top, 57);
    EXPECT_EQ(r.bottom, 67);
    EXPECT_EQ(r.Width(), 20);
    EXPECT_EQ(r.Height(), 10);
}

TEST(Rect, RectanglesThatShareOnlyAnEdgeOrCornerIntersect)
{
    // With inclusive bounds the column x = 10 belongs to both rectangles in the "right edge" case,
    // while a left bound of 11 leaves no shared column.
    rect a = Make(0, 0, 10, 10);
    struct Case {
        rect other;
        bool hit;
        char const* what;
    } const cases[] = {
        {Make(10, 0, 20, 10), true, "right edge"},
        {Make(-10, 0, 0, 10), true, "left edge"},
        {Make(0, 10, 10, 20), true, "bottom edge"},
        {Make(0, -10, 10, 0), true, "top edge"},
        {Make(10, 10, 20, 20), true, "corner"},
        {Make(2, 2, 3, 3), true, "inside"},
        {Make(-5, -5, 15, 15), true, "around"},
        {Make(11, 0, 20, 10), false, "one to the right"},
        {Make(0, 11, 10, 20), false, "one below"},
        {Make(-10, -10, -1, -1), false, "one up and left"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(a.IntersectRect(c.other), c.hit) << c.what;
        EXPECT_EQ(c.other.IntersectRect(a), c.hit) << c.what << " (swapped)";
    }
}

} // namespace
