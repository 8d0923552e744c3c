#pragma once
// Reading back what a Mesa test drew: a pixel of the 1024 x 600 window by screen coordinates
// (rows from the top) or by OpenGL's own (rows from the bottom), and a GoogleTest check of its
// colour within a tolerance.
#include <gtest/gtest.h>

#include <array>

namespace vntest {

using Pixel = std::array<int, 3>;

Pixel ReadScreenPixel(int x, int y, int screenHeight = 600);
::testing::AssertionResult ScreenPixelIs(int x, int y, Pixel want, int tolerance = 3, int screenHeight = 600);

Pixel ReadGLPixel(int x, int y);
::testing::AssertionResult GLPixelIs(int x, int y, Pixel want, int tolerance = 3);

} // namespace vntest
