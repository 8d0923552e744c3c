// The Hud's side of the labels over the 3D view: the name-tag overlay of the HUD movie, driven
// each frame, and the conversion of viewport pixels to the movie's twips.
#include "Hud/Hud.h"

#include "Hud/Aim/HudTargetView.h"
#include "Hud/Overlays/MenuDisplayName.h"
#include "Hud/Widgets/HudTagPlacement.h"
#include "Menus/MenuManager.h"

// Looked up on every call and never cached, so a reloaded movie leaves no stale pointer here. Null
// without a menu manager or when the menu found is no MenuDisplayName; each caller tests for it
// and does nothing then.
MenuDisplayName* Hud::GetNameTags() const
{
    return m_menus ? dynamic_cast<MenuDisplayName*>(m_menus->GetMenuByName("ALLIESNAME", MenuManager::kAllMovies)) : nullptr;
}

void Hud::ReInitDisplayNames()
{
    if (MenuDisplayName* names = GetNameTags())
        names->Init(*this);
}

void Hud::ForceShowObjectivesInTurretMode(bool on)
{
    GameplayHud::ForceShowObjectivesInTurretMode(on);
    if (MenuDisplayName* names = GetNameTags())
        names->SetForceShowInTurretMode(on);
}

void Hud::ForceRefreshTags()
{
    if (MenuDisplayName* names = GetNameTags())
        names->ForceRefreshTags();
}

void Hud::SetLockOnTag(GameObject* target)
{
    if (MenuDisplayName* names = GetNameTags())
        names->SetLockOnTag(target);
}

void Hud::ClearLockOnTag()
{
    if (MenuDisplayName* names = GetNameTags())
        names->ClearLockOnTag();
}

// Both axes end up with the larger of the two reference-to-viewport ratios, so a square stays
// square before the display scales. With a 480x320 reference and a 960x480 viewport the ratios are
// 0.5 and 0.667; sx becomes 1.333, and at display scale 1 a pixel offset of 30 gives 30 * 0.667 *
// 20 = 400 twips on either axis. The viewport's sides must not be zero.
Hud::Vec Hud::ScreenToFlash(Vec pixels) const
{
    float const vw = static_cast<float>(m_viewportWidth), vh = static_cast<float>(m_viewportHeight);
    float const rx = static_cast<float>(m_referenceWidth) / vw, ry = static_cast<float>(m_referenceHeight) / vh;
    float sx = 1.0f, sy = 1.0f;
    if (rx > ry)
        sy = rx / ry;
    else if (rx < ry)
        sx = ry / rx;
    return {pixels.X * m_displayScaleX * rx * sx * 20.0f, pixels.Y * m_displayScaleY * ry * sy * 20.0f};
}

Hud::Vec Hud::TagFrontPosition(Vec screen) const
{
    HudTagPlacement::Screen s;
    s.width = static_cast<float>(m_viewportWidth);
    s.height = static_cast<float>(m_viewportHeight);
    HudTagPlacement::Place const p = HudTagPlacement(s).Front(screen.X, screen.Y, 0, 0);
    return {p.x, p.y};
}
