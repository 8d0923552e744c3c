#include "support/MesaPixels.h"

#include <GLES2/gl2.h>

#include <cstdlib>

namespace vntest {

Pixel ReadScreenPixel(int x, int y, int screenHeight)
{
    unsigned char p[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // OpenGL rows count from the bottom.
    glReadPixels(x, screenHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

::testing::AssertionResult ScreenPixelIs(int x, int y, Pixel want, int tolerance, int screenHeight)
{
    const Pixel p = ReadScreenPixel(x, y, screenHeight);
    for (int i = 0; i < 3; ++i)
        if (std::abs(p[i] - want[i]) > tolerance)
            return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << p[0] << " " << p[1] << " "
                                                 << p[2] << ", expected " << want[0] << " " << want[1] << " "
                                                 << want[2];
    return ::testing::AssertionSuccess();
}

} // namespace vntest
