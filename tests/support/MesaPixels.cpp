/*
 * Reads single pixels back from the current OpenGL framebuffer and compares them with an expected
 * colour.
 */
#include "support/MesaPixels.h"

#include <GLES2/gl2.h>

#include <cstdlib>

namespace vntest {

namespace {

::testing::AssertionResult Near(int x, int y, Pixel got, Pixel want, int tolerance)
{
    // Alpha is not compared, and the tolerance is inclusive: 100 with a tolerance of 3 accepts 97
    // to 103.
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > tolerance)
            return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << got[0] << " " << got[1]
                                                 << " " << got[2] << ", expected " << want[0] << " " << want[1]
                                                 << " " << want[2];
    return ::testing::AssertionSuccess();
}

} // namespace

Pixel ReadGLPixel(int x, int y)
{
    // Zeroed, because a failed glReadPixels writes nothing; the pixel then reads as black.
    unsigned char p[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

Pixel ReadScreenPixel(int x, int y, int screenHeight)
{
    // OpenGL rows count from the bottom.
    return ReadGLPixel(x, screenHeight - 1 - y);
}

::testing::AssertionResult ScreenPixelIs(int x, int y, Pixel want, int tolerance, int screenHeight)
{
    // A failure names the screen row asked for: y 0 of 600 is read from OpenGL row 599 but
    // reported as 0.
    return Near(x, y, ReadScreenPixel(x, y, screenHeight), want, tolerance);
}

::testing::AssertionResult GLPixelIs(int x, int y, Pixel want, int tolerance)
{
    return Near(x, y, ReadGLPixel(x, y), want, tolerance);
}

} // namespace vntest
