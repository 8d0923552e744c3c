/*
 * Computes from the sizes passed in, keeping no state, the box and stretch of the menu design,
 * which a caller hands on to DisplayBounds to get the player's rectangle and scale mode.
 */
#include "Menus/MenuFitting.h"

#include "vnf/base/Saturate.h"

namespace MenuFitting {

Fit FitViewport(int viewportWidth, int viewportHeight, float scaleX, float scaleY, int designWidth, int designHeight)
{
    Fit fit;
    // A size or scale of zero or less gives an empty box with stretch 1 and keeps zero out of the
    // divisors below.
    if (viewportWidth <= 0 || viewportHeight <= 0 || scaleX <= 0.0f || scaleY <= 0.0f)
        return fit;
    fit.width = vnf::SaturateCast<int>(static_cast<float>(viewportWidth) / scaleX);
    fit.height = vnf::SaturateCast<int>(static_cast<float>(viewportHeight) / scaleY);
    if (fit.height > 0) {
        float const aspect = static_cast<float>(fit.width) / static_cast<float>(fit.height);
        // At 1024 x 600 and scale 1 the aspect is 1.71, so the width drops to 900.
        if (aspect > 1.5f)
            fit.width = vnf::SaturateCast<int>(static_cast<float>(fit.height) * 1.5f);
        else if (aspect < 1.5f)
            fit.height = vnf::SaturateCast<int>(static_cast<float>(fit.width) / 1.5f);
    }
    if (designWidth > 0 && designHeight > 0)
        fit.stretch = (static_cast<float>(viewportWidth) / static_cast<float>(viewportHeight)) /
                      (static_cast<float>(designWidth) / static_cast<float>(designHeight));
    return fit;
}

int ButtonDisplacement(int viewportWidth, int viewportHeight)
{
    if (viewportHeight <= 0)
        return 0;
    float const h = static_cast<float>(viewportHeight);
    int const box = vnf::SaturateCast<int>(h * 1.5f);
    // At 1024 x 600 the box is 900 wide and the result 66; a viewport narrower than 3:2 gives a
    // negative distance.
    return vnf::SaturateCast<int>(static_cast<float>(viewportWidth - box) * 0.5f * (640.0f / h));
}

Bounds DisplayBounds(BoundsInput const& in)
{
    int const mx = in.marginPercent * in.w / 100;
    int const my = in.marginPercent * in.h / 100;
    if (!in.keepAspect)
        return {in.x, in.y, in.fit.width, in.fit.height, 0};
    if (in.ipadResolution) {
        int const extra = (in.displayRatio > 0.0f ? vnf::SaturateCast<int>(768.0f / in.displayRatio) : 768) - 768;
        if (!in.tvOut) {
            // Half of the added height goes above the movie, so it grows evenly from its middle.
            int const e = in.screenHeight * extra / 768;
            return {in.x, in.y - e / 2, in.w, in.h + e, 2};
        }
        int const by0 = in.y - extra / 2;
        int const bh0 = in.h + extra;
        return {in.x + mx, by0 + my, in.w - 2 * mx, bh0 - 2 * my, 0};
    }
    if (in.tvOut)
        return {in.x + mx, in.y + my, in.w - 2 * mx, in.h - 2 * my, 0};
    return {in.x, in.y, in.w, in.h, 2};
}

} // namespace MenuFitting
