// The damage display: the health and death overlays follow the player's health, the splatter
// facing each hit fades out, the flash overlay fades from its flash, the low-health alert, and
// the hit mark over the reticle. The arrows are drawn by the render pass from the slots kept
// here.
#include "Hud/Hud.h"

#include "Characters/Character.h"
#include "Data/GameSettings.h"
#include "Hud/Aim/HudCamera.h"
#include "Hud/Aim/HudTargetView.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Layout/HudRandomIconsSWF.h"
#include "Hud/Overlays/MenuDisplayName.h"
#include "Hud/Widgets/HudDamageSplatter.h"
#include "Hud/Widgets/HudRadar.h"
#include "Sound/SoundManager.h"

#include <cstdlib>

namespace {

constexpr int kLowHealthText = 331;
constexpr int kFlashSound = 11;
constexpr int kFlashSoundFadeMs = 3500;
// The time a splatter takes to go from full alpha to none, at the fast and at the slow rate.
constexpr float kSplatterFastFadeMs = 150.0f;
constexpr float kSplatterSlowFadeMs = 5000.0f;
// A level script's mark on the first-person arms: no fade of the health overlay at a death.
constexpr std::uint32_t kNoDeathFadeFlag = 1u << 23;

// How many looks a control has to pick from: a random-icons control's stages, one otherwise.
int LookCount(HUDControl const& control)
{
    auto const* icons = dynamic_cast<HudRandomIconsSWF const*>(&control);
    return icons ? icons->GetStageCount() : 1;
}

} // namespace

// A result of zero or more whatever the source returns, so that the remainder taken by the callers
// is a valid look. Adding one before negating keeps the lowest int in range, where a plain
// negation would overflow: -1 becomes 0 and -5 becomes 4.
int Hud::DamageRandom() const
{
    int const r = m_damageRandom ? m_damageRandom() : std::rand();
    return r < 0 ? -(r + 1) : r;
}

// The flash is brought up to date even without a character, with a flash time of zero, so a
// running flash can still fade; the damage part below then returns at once.
void Hud::RefreshOverlays(int dt)
{
    Character const* c = m_character;
    bool stopSound = false;
    // The frame's length in units of kFrameMs: a frame twice that long gives 2.
    float const factor = static_cast<float>(m_frameTime) / HudCamera::kFrameMs;
    float const dsp = m_damageOverlays.UpdateFlash(c ? c->GetFlashTime() : 0, factor, stopSound);
    if (SoundManager* sounds = SoundManager::s_instance) {
        if (stopSound)
            sounds->Stop(kFlashSound, kFlashSoundFadeMs);
        sounds->SetFlashDsp(dsp);
    }
    if (HUDControl* flash = FindControl("flash_overlay"))
        flash->SetAlpha(static_cast<int>(m_damageOverlays.flashAlpha));
    RefreshDamage(dt);
}

void Hud::RefreshDamage(int dt)
{
    Character const* c = m_character;
    if (!c)
        return;
    float const health = c->GetHealthPoints();
    // Counts only in a match, at exactly zero health, and with arms present that do not carry the
    // script's mark.
    bool const matchDeath = GetMatch() && health == 0.0f && c->GetFPArms() && (c->GetFPArms()->m_flags & kNoDeathFadeFlag) == 0;
    HudDamageOverlays::Frame const f =
        m_damageOverlays.Update(health, static_cast<float>(c->GetMaxHealthPoints()), dt, matchDeath);
    HUDControl* healthOverlay = FindControl("damage_overlay1");
    // The look drawn here is only remembered; ClearDamage is where it is put on the overlay.
    if (f.drawAnim && healthOverlay)
        m_healthOverlayAnim = DamageRandom() % LookCount(*healthOverlay);
    if (healthOverlay)
        healthOverlay->SetAlpha(static_cast<int>(m_damageOverlays.healthAlpha));
    if (HUDControl* deathOverlay = FindControl("damage_overlay2"))
        deathOverlay->SetAlpha(static_cast<int>(m_damageOverlays.deathAlpha));

    // Exactly a quarter neither shows nor hides the alert; none left does not show it.
    float const percent = f.ratio * 100.0f;
    GameSettings const* settings = GameSettings::GetInstance();
    // Difficulty 0 shows the alert even with hints turned off, and missing settings count as hints
    // on.
    bool const hints = !settings || settings->m_hints || settings->m_difficulty == 0;
    if (percent > 0.0f && percent < 25.0f && (m_alertState == 0 || m_alertState == 1) && hints)
        ShowAlert(2, kLowHealthText);
    else if (percent > 25.0f)
        HideAlert(2);

    float const fadeMs = f.fast ? kSplatterFastFadeMs : kSplatterSlowFadeMs;
    // The share of 255 lost this frame, cut to a whole number: at 40 ms the fast rate takes 68 and
    // the slow one 2.
    int const loss = static_cast<int>(static_cast<float>(dt) / fadeMs * 255.0f);
    for (char const* name : HudDamageSplatter::kNames) {
        HUDControl* splatter = FindControl(name);
        if (!splatter)
            continue;
        if (splatter->GetAlpha() >= 1) {
            splatter->SetAlpha(splatter->GetAlpha() - loss);
            continue;
        }
        // A faded splatter loses its look and ends at exactly zero alpha, the value
        // DamageSplatterAdd tests before it draws a new look.
        if (splatter->GetAnim() != -1)
            splatter->SetAnim(-1, 0);
        splatter->SetAlpha(0);
    }
    // Placed last, so it wipes whatever this same call has just shown.
    if (settings && settings->IsInGodMode())
        ClearDamage();
}

void Hud::DamageDirectionAdd(GameObject const* source)
{
    m_damageDirections.Add(source);
    DamageSplatterAdd(source);
}

// The angle is measured from the camera's heading, not the body's, and is zero without a
// character.
float Hud::GetHorizontalDirectionRelativeToCharacterOrientation(lumora::core::vector3df const& point) const
{
    Character const* c = m_character;
    if (!c)
        return 0.0f;
    return HudRadar::RelativeDegrees(GetTargetView().CameraHeading(*c), HudRadar::PointHeading(c->GetPosition(), point));
}

void Hud::DamageSplatterAdd(GameObject const* source)
{
    Character const* c = m_character;
    if (!source || !c)
        return;
    float const direction = GetHorizontalDirectionRelativeToCharacterOrientation(source->GetPosition());
    HUDControl* splatter = FindControl(HudDamageSplatter::kNames[static_cast<std::size_t>(HudDamageSplatter::IndexForDirection(direction))]);
    if (!splatter)
        return;
    // A splatter hit again while it shows keeps its look.
    if (splatter->GetAlpha() == 0)
        splatter->SetAnim(DamageRandom() % LookCount(*splatter), 0);
    // A repeated hit restarts the fade from full strength.
    splatter->SetAlpha(255);
}

// An index out of range gives a shared empty slot. It is static, so the returned reference stays
// valid after the call.
HudDamageDirections::Slot const& Hud::GetDamageDirection(int index) const
{
    static HudDamageDirections::Slot const kNone{};
    return index >= 0 && index < HudDamageDirections::kSlots ? m_damageDirections.Get(index) : kNone;
}

// Clears both the controls and the state behind them: with only the alphas zeroed, the next
// RefreshDamage would write the old values back from m_damageOverlays.
void Hud::ClearDamage()
{
    if (HUDControl* healthOverlay = FindControl("damage_overlay1")) {
        healthOverlay->SetAnim(m_healthOverlayAnim, 0);
        healthOverlay->SetAlpha(0);
    }
    if (HUDControl* deathOverlay = FindControl("damage_overlay2"))
        deathOverlay->SetAlpha(0);
    for (char const* name : HudDamageSplatter::kNames)
        if (HUDControl* splatter = FindControl(name))
            splatter->SetAlpha(0);
    if (HUDControl* flash = FindControl("flash_overlay"))
        flash->SetAlpha(0);
    m_damageOverlays.Clear();
    DamageDirectionRemoveAll();
    HideAlert(2);
}

void Hud::ShowHitMark()
{
    HUDControl* mark = FindControl("hit_success_x");
    if (!mark)
        return;
    HUDControl const* targetter = FindControl("ReticleTargetter");
    // The mark follows the targetter while that is visible; otherwise its position is reset, so it
    // does not stay where an earlier hit left it.
    if (targetter && targetter->IsVisible())
        mark->SetAbsolutePosition(targetter->GetAbsolutePosition());
    else
        mark->ResetRelativePosition();
    mark->SetVisible(true);
    mark->StartBlink(0, false);
}

void Hud::HideHitMark()
{
    if (HUDControl* mark = FindControl("hit_success_x"))
        mark->SetVisible(false);
}

void Hud::UpdateCharaterHealthBar(Character* character)
{
    if (MenuDisplayName* names = GetNameTags())
        names->UpdateCharaterHealthBar(character);
}
