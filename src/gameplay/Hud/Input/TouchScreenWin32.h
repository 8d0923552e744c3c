#pragma once
// The tracker the application creates: touches arrive in the pixels of the video driver's
// current render target and are scaled to the logical screen. The cursor displacement is kept
// for callers that ask for it; nothing on this platform feeds it, so it reads 0.
#include "Hud/Input/TouchScreenBase.h"

class TouchScreenWin32 : public TouchScreenBase {
public:
    float GetCursorDisplacementX(bool reset) override;
    float GetCursorDisplacementY(bool reset) override;
    void updateVnf() override {}

protected:
    void GetRenderTargetSize(int& width, int& height) const override;

private:
    float m_cursorDisplacementX = 0.0f;
    float m_cursorDisplacementY = 0.0f;
};
