#include "Hud/Hud.h"

#include "App/Application.h"
#include "Data/StringMgr.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <algorithm>

namespace {

Hud::Screen ApplicationScreen()
{
    Hud::Screen screen;
    Application const* app = Application::s_instance;
    if (!app)
        return screen;
    screen.displayScaleX = app->GetScreenScaleX();
    screen.displayScaleY = app->GetScreenScaleY();
    screen.viewportWidth = app->GetScreenWidth();
    screen.viewportHeight = app->GetScreenHeight();
    lumora::video::IVideoDriver const* driver = app->GetDriver();
    lumora::video::IRenderTarget const* target = driver ? driver->getCurrentRenderTarget() : nullptr;
    if (target && target->getViewport().getWidth() > 0 && target->getViewport().getHeight() > 0) {
        screen.viewportWidth = target->getViewport().getWidth();
        screen.viewportHeight = target->getViewport().getHeight();
    }
    return screen;
}

} // namespace

Hud::Hud() : Hud(ApplicationScreen()) {}

Hud::Hud(Screen const& screen)
{
    ComputeScreenGeometry(screen);
}

Hud::~Hud() = default;

void Hud::ComputeScreenGeometry(Screen const& screen)
{
    m_referenceWidth = screen.tabletResolution ? 1024 : 960;
    m_referenceHeight = screen.tabletResolution ? 768 : 640;
    m_displayScaleX = screen.displayScaleX;
    m_displayScaleY = screen.displayScaleY;
    float const sx = static_cast<float>(m_referenceWidth) / static_cast<float>(std::max(1, screen.viewportWidth)) *
                     screen.displayScaleX;
    float const sy = static_cast<float>(m_referenceHeight) / static_cast<float>(std::max(1, screen.viewportHeight)) *
                     screen.displayScaleY;
    m_scaleFactorX = m_scaleFactorY = std::max(sx, sy);
    m_displayScaledFactorX = screen.displayScaleX * m_scaleFactorX;
    m_displayScaledFactorY = screen.displayScaleY * m_scaleFactorY;
    m_referenceToDesignX = static_cast<float>(m_referenceWidth) / kDesignWidth;
    m_referenceToDesignY = static_cast<float>(m_referenceHeight) / kDesignHeight;
}

void Hud::SetEvent(int id)
{
    if (id >= 0 && id < kEventCount)
        m_events[static_cast<std::size_t>(id)] = 1;
}

bool Hud::DetectEvent(int id, bool consume)
{
    if (id < 0 || id >= kEventCount)
        return false;
    std::uint8_t& flag = m_events[static_cast<std::size_t>(id)];
    bool const set = flag != 0;
    if (set && consume)
        flag = 0;
    return set;
}

void Hud::ClearEvents()
{
    m_events.fill(0);
}

bool Hud::FindMenuString(char const* name, std::string& out) const
{
    StringMgr const* strings = StringMgr::Get();
    char const* text = strings ? strings->GetString("str_Menu", name) : nullptr;
    if (!text)
        return false;
    out = text;
    return true;
}
