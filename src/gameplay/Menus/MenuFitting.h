#pragma once
// Fitting the 3:2 menu design to the screen: the 3:2 box inside the viewport, the factor by
// which background clips stretch on wider screens, the distance side buttons move outward,
// and the display bounds of a movie on the tablet and on the TV (with its safe-area margin).
namespace MenuFitting {

struct Fit {
    int width = 0;  // the 3:2 box, pixels
    int height = 0;
    float stretch = 1.0f; // viewport aspect over design aspect
};

struct Bounds {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int mode = 0; // the player's scale mode: 0 fit the box, 2 keep the movie's aspect
};

Fit FitViewport(int viewportWidth, int viewportHeight, float scaleX, float scaleY, int designWidth, int designHeight);
// Half the width by which the viewport exceeds a 3:2 box of its height, in movie units at 640
// units of height.
int ButtonDisplacement(int viewportWidth, int viewportHeight);

struct BoundsInput {
    int x = 0, y = 0, w = 0, h = 0;
    bool keepAspect = false;
    bool ipadResolution = false;
    bool tvOut = false;
    int marginPercent = 2;
    Fit fit;
    float displayRatio = 1.0f; // the player's ratio for a 1024 x 768 stage (iPad only)
    int screenHeight = 0;      // the driver's screen height (iPad main screen only)
};
Bounds DisplayBounds(BoundsInput const& in);

} // namespace MenuFitting
