/*
 * Supplies the platform's side of the touch tracker: the pixel size that touches arrive in, and
 * cursor displacements that a caller can read and set back to zero in one call.
 */
#include "Hud/Input/TouchScreenWin32.h"

#include "App/Application.h"
#include "lumora/video/driver/IVideoDriver.h"

float TouchScreenWin32::GetCursorDisplacementX(bool reset)
{
    float const value = m_cursorDisplacementX;
    if (reset)
        m_cursorDisplacementX = 0.0f;
    return value;
}

float TouchScreenWin32::GetCursorDisplacementY(bool reset)
{
    float const value = m_cursorDisplacementY;
    if (reset)
        m_cursorDisplacementY = 0.0f;
    return value;
}

void TouchScreenWin32::GetRenderTargetSize(int& width, int& height) const
{
    lumora::video::IVideoDriver const* driver = Application::s_instance ? Application::s_instance->GetDriver() : nullptr;
    lumora::video::IRenderTarget const* target = driver ? driver->getCurrentRenderTarget() : nullptr;
    // Without an application, driver or target the base reports the logical size, so touches are
    // scaled one to one.
    if (!target) {
        TouchScreenBase::GetRenderTargetSize(width, height);
        return;
    }
    width = target->getSize().Width;
    height = target->getSize().Height;
}
