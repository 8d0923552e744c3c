#pragma once
// What display objects ask of the renderer that draws them: bitmaps made from images, bitmaps
// drawn through a matrix, and whether a rectangle is on screen. The host installs one handler
// for the process; without one nothing is drawn and every rectangle counts as visible.
#include "vecta/core/Color.h"
#include "vecta/core/Matrix.h"
#include "vecta/core/Rect.h"

namespace vecta {

class BitmapInfo;
struct Effect;
struct Image;

class RenderHandler {
public:
    enum BitmapKind { kBitmapRGB = 1, kBitmapRGBA = 3 };

    virtual ~RenderHandler() = default;
    // A bitmap of the image (its pixels are taken); the default keeps them in memory.
    virtual BitmapInfo* createBitmapInfo(int kind, int width, int height, Image* image);
    // Draws the part uv (0..1) of the bitmap into rect (twips), through the matrix.
    virtual void drawBitmap(Matrix const& matrix, BitmapInfo* bitmap, Rect const& rect, Rect const& uv,
                            Color color) = 0;
    // Whether a rectangle in screen twips can be seen.
    virtual bool isVisible(Rect const& bound) = 0;
    // Masks: what is drawn between begin and end submit becomes the mask for what follows
    // until it is disabled.
    virtual void beginSubmitMask() {}
    virtual void endSubmitMask() {}
    virtual void disableMask() {}
    virtual void setBlendMode(int) {}
    // Around children drawn through a filter pass (blur, colour matrix).
    virtual void beginEffect() {}
    virtual void endEffect(Effect const&) {}
    // Around a native display callback, so that the handler can flush and restore its state.
    virtual void beginDisplayCallback() {}
    virtual void endDisplayCallback() {}
};

void setRenderHandler(RenderHandler* handler);
RenderHandler* getRenderHandler();

} // namespace vecta
