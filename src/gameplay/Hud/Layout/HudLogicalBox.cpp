/*
 * Decides when to measure the HUD's logical box and computes the resize factors for it.
 */
#include "Hud/Layout/HudLogicalBox.h"

#include <algorithm>

namespace HudLogicalBox {

bool ShouldMeasure(int screenChangeCountdown, float storedWidth)
{
    return screenChangeCountdown > 0 || storedWidth == 0.0f;
}

HUDControl::Vec ResizeFactors(float screenScaleX, float screenScaleY, float referenceWidth, float referenceHeight,
                              float viewportWidth, float viewportHeight)
{
    // The floor of 1 avoids dividing by a zero viewport size.
    float const rx = referenceWidth / std::max(1.0f, viewportWidth);
    float const ry = referenceHeight / std::max(1.0f, viewportHeight);
    HUDControl::Vec f(screenScaleX, screenScaleY);
    // Reference 800x480 on a viewport of 800x600 gives rx 1 and ry 0.8, so Y is multiplied by
    // 1.25.
    if (rx > ry)
        f.Y *= rx / ry;
    else if (rx < ry)
        f.X *= ry / rx;
    return f;
}

} // namespace HudLogicalBox
