#pragma once
// The HUD movie's logical box: measured again only while the application counts screen changes
// down or before the first measure; when it changed, the control tree is resized with the
// display's scale, stretched on the axis whose reference-to-viewport ratio is the smaller so
// the layout keeps its proportions.
#include "Hud/Controls/HUDControl.h"

namespace HudLogicalBox {

bool ShouldMeasure(int screenChangeCountdown, float storedWidth);
// The factors the control tree is resized with.
HUDControl::Vec ResizeFactors(float screenScaleX, float screenScaleY, float referenceWidth, float referenceHeight,
                              float viewportWidth, float viewportHeight);

} // namespace HudLogicalBox
