// The HUD's draw pass: brings the controls up to date with the game (visibility, frames,
// alerts), runs auto-aim and draws the control tree once. A clip's method runs only when what
// it shows has changed.
#include "Hud/Hud.h"

#include "App/Application.h"
#include "Arms/FPArms.h"
#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Characters/Equipment/CharacterWeaponInfo.h"
#include "Data/GameSettings.h"
#include "Data/StringMgr.h"
#include "Hud/Aim/HudTargetView.h"
#include "Hud/Controls/DraggableSWF.h"
#include "Hud/Controls/HUDControlSWF.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Layout/HudDisplayModes.h"
#include "Hud/Widgets/HudDamageSplatter.h"
#include "Hud/Widgets/HudDisplayRules.h"
#include "Hud/Widgets/HudMatchScore.h"
#include "Menus/MenuManager.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Profiles/PlayerProfileLocal.h"
#include "Vehicles/Turret.h"
#include "Weapons/Weapon.h"
#include "World/Objects/GrenadeMetatypes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace {

// The weapon id the selector shows for a turret's gun.
constexpr int kTurretWeaponId = 22;
// A launched nuke goes off this long after its launch; the match's clock counts it down.
constexpr int kNukeCountdownMs = 15000;

// Ties a control's visibility to its activation. SetVisible goes out on each call, while Activate
// and DeActivate run only when the active state has to change, so Render can call this every frame
// without restarting an active control.
void Show(HUDControl* c, bool on)
{
    if (!c)
        return;
    c->SetVisible(on);
    if (on && !c->IsActive())
        c->Activate();
    else if (!on && c->IsActive())
        c->DeActivate();
}

// The text of a control's clip (a control without a clip shows none).
void SetText(HUDControl* c, std::string const& text, bool html)
{
    // A dynamic_cast of a null pointer gives null, so a control that was not found ends here
    // quietly. Callers therefore pass the result of FindControlByName or GetChild straight in.
    auto* swf = dynamic_cast<HUDControlSWF*>(c);
    if (swf && swf->GetClip())
        swf->GetClip()->SetText(text.c_str(), html);
}

void Call(HUDControl* c, char const* method, std::initializer_list<HudClip::Value> arguments)
{
    auto* swf = dynamic_cast<HUDControlSWF*>(c);
    // The clip receives a bare pointer and a count. The array behind the list belongs to the
    // caller's expression and is gone once that expression ends, so the pointer must not be kept
    // beyond the call.
    if (swf && swf->GetClip())
        swf->GetClip()->InvokeValues(method, arguments.begin(), static_cast<int>(arguments.size()));
}

// The weapon the swap strip offers next: one step along the strip's last drag (forwards for
// direction 6), the first unlocked weapon after the current one, around the list once.
int NextWeaponIndex(Character const& c, HUDControl const* strip)
{
    auto const* draggable = dynamic_cast<DraggableSWF const*>(strip);
    // Direction 6 steps forwards. Another direction, a null strip and a control that is not
    // draggable step backwards.
    int const step = draggable && draggable->GetDraggableDirection() == 6 ? 1 : -1;
    int const n = static_cast<int>(c.GetWeapons().size());
    int index = c.GetCurrentWeaponIndex();
    for (int i = 0; i < n; ++i) {
        // The remainder of a negative number is negative in C++, so n is added and the remainder
        // taken again. With three weapons, stepping back from index 0 gives -1, then 2, and 2
        // stays 2. An empty list never enters the loop, so there is no division by zero.
        index = ((index + step) % n + n) % n;
        if (c.GetWeaponUnlockedAt(index) != 0)
            return index;
    }
    // Reached when the list is empty or holds no unlocked weapon. The last pass of the loop
    // already lands on the current weapon, so a single unlocked weapon is offered as its own
    // successor.
    return c.GetCurrentWeaponIndex();
}

// Gives -1 for an index outside the list and for an entry that is not a Weapon. RenderWeaponPanel
// compares and sends that value like an ordinary id.
int WeaponIdAt(Character const& c, int index)
{
    auto const* w = index >= 0 && index < static_cast<int>(c.GetWeapons().size())
                        ? dynamic_cast<Weapon const*>(c.GetWeapons()[static_cast<std::size_t>(index)])
                        : nullptr;
    return w ? w->GetWeaponId() : -1;
}

void PlayAnim(HUDControl* c, int id, char const* label)
{
    // A clip control plays its animation by id and frame label. Other controls know the id alone,
    // so the label is dropped for them.
    if (auto* swf = dynamic_cast<HUDControlSWF*>(c))
        swf->SetAnim(id, label, 0);
    else if (c)
        c->SetAnim(id, 0);
}

} // namespace

// Serves the early exits of Render, where the control tree is not drawn. The overlays are looked
// up by name and drawn one by one, the two damage overlays before the splatters.
void Hud::RenderDamageOverlays()
{
    for (char const* name : {"damage_overlay1", "damage_overlay2"})
        if (HUDControl* c = m_engine->FindControlByName(name))
            c->Render();
    for (char const* name : HudDamageSplatter::kNames)
        if (HUDControl* c = m_engine->FindControlByName(name))
            c->Render();
}

void Hud::ShowAlert(int state, int textId)
{
    // The state is recorded before the control is looked up, so an alert counts as raised even
    // where the HUD has no alertMessage control. HideAlert relies on this number to recognise its
    // owner.
    m_alertState = state;
    HUDControl* alert = m_engine ? m_engine->FindControlByName("alertMessage") : nullptr;
    if (!alert)
        return;
    alert->SetVisible(true);
    auto const* swf = dynamic_cast<HUDControlSWF const*>(alert);
    // The text sits in a child clip called "text" under the control's own path. The handle is
    // looked up for this one write and released at the end of the statement.
    if (swf && m_clipSource && !swf->GetClipPath().empty())
        if (std::unique_ptr<HudClip> field = m_clipSource->FindClip((swf->GetClipPath() + ".text").c_str()))
            field->SetText(MenuManager::FormatUnicodeText(StringMgr::Text(textId)).c_str(), true);
    PlayAnim(alert, 1, "show");
}

void Hud::HideAlert(int state)
{
    // Each showing path clears only its own alert.
    if (m_alertState != state)
        return;
    m_alertState = 0;
    HUDControl* alert = m_engine ? m_engine->FindControlByName("alertMessage") : nullptr;
    if (!alert)
        return;
    PlayAnim(alert, 0, "hide");
    alert->SetVisible(false);
}

// Settles the buttons first and the numbers after them. Each group keeps the values it last sent
// in m_last fields and calls its clip only on a difference. It uses m_engine unchecked, which
// Render has tested before calling.
void Hud::RenderWeaponPanel()
{
    Character* c = m_character;
    auto* weapon = c ? dynamic_cast<Weapon*>(c->GetCurrentWeapon()) : nullptr;
    HUDControl* fire = m_engine->FindControlByName("Fire");
    HUDControl* selector = m_engine->FindControlByName("weapon_selector");
    if (m_warmUpControls) {
        // The warm-up keeps the fire button and the selector as it left them.
    } else if (weapon && !c->GetWeapons().empty()) {
        if (fire && !fire->IsActive())
            fire->Activate();
        // Visibility is read back from the active state and not simply set to true, so a button
        // that did not become active stays hidden.
        if (fire)
            fire->SetVisible(fire->IsActive());
        if (selector) {
            if (!selector->IsActive())
                selector->Activate();
            selector->SetVisible(selector->IsActive());
        }
        HUDControl* strip = m_engine->FindControlByName("mc_weapons");
        int const current = WeaponIdAt(*c, c->GetCurrentWeaponIndex());
        int const next = WeaponIdAt(*c, NextWeaponIndex(*c, strip));
        // Either id changing resends the pair. The next weapon also depends on the strip's drag
        // direction, so it can change while the weapon in hand stays the same.
        if (current != m_lastWeapon || next != m_lastNextWeapon) {
            m_lastWeapon = current;
            m_lastNextWeapon = next;
            Call(strip, "setWeapons", {current, next});
            // Extended magazines are bought in the single-player store only.
            GameSettings const* settings = m_multiplayer ? nullptr : GameSettings::GetInstance();
            PlayerProfileLocal const* profile = settings ? settings->GetPlayerProfileLocal() : nullptr;
            // Travels with the weapon change because it describes the weapon now in hand. In a
            // multiplayer match the profile pointer is null, so the clip is told false.
            Call(strip, "setExtendedMag", {profile && profile->HasExtendedMag(weapon->GetWeaponClass())});
        }
    } else if (weapon) {
        // A mounted weapon: at a turret the selector shows the turret's gun.
        if (fire && !fire->IsVisible()) {
            fire->Activate();
            fire->SetVisible(true);
        }
        bool const atTurret = c->GetTurret() != nullptr;
        if (atTurret && (m_lastWeapon != kTurretWeaponId || m_lastNextWeapon != kTurretWeaponId)) {
            // Both remembered ids are overwritten, so when the player's own weapons come back with
            // other ids, the comparison in the on-foot branch sees a change and sends them again.
            m_lastWeapon = m_lastNextWeapon = kTurretWeaponId;
            Call(m_engine->FindControlByName("mc_weapons"), "setWeapons", {kTurretWeaponId, kTurretWeaponId});
        }
        if (selector)
            selector->SetVisible(atTurret);
    } else {
        if (fire && fire->IsVisible()) {
            fire->DeActivate();
            fire->SetVisible(false);
        }
        if (selector && selector->IsVisible())
            selector->SetVisible(false);
    }

    // A size of 0 marks that there is no magazine to report. It stays 0 for an overheating gun,
    // for another turret weapon and for empty hands, and the size test further down then skips the
    // ammunition call.
    int magazine = 0, size = 0, reserve = 0;
    // An overheating weapon shows its heat on its gauge instead of a magazine.
    auto const* hot = weapon && weapon->m_type == GameObject::kTypeTurret ? dynamic_cast<Turret const*>(weapon) : nullptr;
    if (hot) {
        // The gauge has one frame per hundredth of heat: a heat of 0.5 selects frame 50. The cast
        // drops the fraction.
        if (HUDControl* gauge = m_engine->FindControlByName("turret_heat"))
            gauge->SetAnimFrame(static_cast<int>(hot->GetHeat() * 100.0f));
    } else if (weapon && !weapon->IsTurret()) {
        magazine = weapon->GetAmmo();
        size = weapon->GetMaxAmmo();
        int const type = weapon->GetAmmoType();
        reserve = c->GetReserveAmmo(type);
    } else if (!weapon && c && c->GetTurret()) {
        // At a turret with no gun: no count, and no size, so the panel is not told.
        magazine = reserve = -1;
    }
    // Power ammunition is bought in the single-player store and kept in the local profile.
    GameSettings const* store = m_multiplayer ? nullptr : GameSettings::GetInstance();
    PlayerProfileLocal const* local = store ? store->GetPlayerProfileLocal() : nullptr;
    int const power = local ? local->GetPowerAmmo() : 0;
    // The remembered counts are updated inside this block only, together with the call. While
    // there is no size they keep describing what the panel was last told, so a later weapon is
    // compared with what is really on display.
    if ((magazine != m_lastMagazine || reserve != m_lastReserve || power != m_lastPowerAmmo) && size >= 1) {
        GameSettings const* settings = GameSettings::GetInstance();
        bool const hints = !settings || settings->m_hints;
        // The alert is raised only while no other is up, so it cannot replace one shown by another
        // path. HideAlert(1) leaves an alert with a different state alone for the same reason.
        if (m_alertState == 0 && reserve == 0 && magazine <= 0 && hints)
            ShowAlert(1, 333);
        else
            HideAlert(1);
        Call(selector, "setAmmos", {magazine, reserve, HudDisplayRules::MagazinePercent(magazine, size), power});
        m_lastMagazine = magazine;
        m_lastReserve = reserve;
        m_lastPowerAmmo = power;
    }
    int const grenades = c ? c->GetNumGrenades() : 0;
    // The grenades bought in the single-player store come after the stock.
    int const extraGrenades = c && !m_multiplayer ? c->Context().ExtraGrenades() : 0;
    // Either count changing rewrites the text. The button is brought in only on a rise from a
    // known count: going from 0 to 2 bought grenades activates element 7, while a remembered count
    // below zero is not taken for a purchase.
    if (grenades != m_lastGrenades || extraGrenades != m_lastExtraGrenades) {
        // Grenades just bought in the pause store are thrown from the grenade button, which the
        // level may have switched off for a player carrying none: on foot it comes on with them.
        if (m_lastExtraGrenades >= 0 && extraGrenades > m_lastExtraGrenades && c && !c->IsInCutscene() &&
            !c->IsUsingTurret() && (!c->m_followObject || !m_displayModes || m_displayModes->m_grenadesInVehicle) &&
            !(m_displayModes && m_displayModes->m_ac130))
            ActivateElement(7);
        SetText(m_engine->FindControlByName("num_grenades"), HudDisplayRules::GrenadeText(grenades, extraGrenades), false);
        m_lastGrenades = grenades;
        m_lastExtraGrenades = extraGrenades;
    }
    // The selector's frame is the kind in hand.
    if (HUDControl* selector = m_engine->FindControlByName("grenade_sel")) {
        int const kind = c ? c->GetCurrentGrenadeId() : -1;
        // Without a character the kind is -1. That is remembered but selects no frame, so the
        // selector keeps its picture and the next real kind is seen as a change.
        if (kind != m_lastGrenadeKind) {
            m_lastGrenadeKind = kind;
            if (kind >= 0)
                selector->SetAnimFrame(kind);
        }
    }
    // A kill chain earned since the last frame brings its button in.
    SetKillChainIcon();
    RenderArmor();
    RenderPerkIcon();
    if (HUDControl* crouch = m_engine->FindControlByName("crouch"))
        crouch->SetAnimFrame(c && c->IsCrouched() ? 1 : 0);
    if (HUDControl* airStrike = m_engine->FindControlByName("airstrike_selector"))
        if (m_timer.GetAirStrikeRecovery() != 0)
            airStrike->SetAnimFrame(HudDisplayRules::AirStrikeFrame(m_timer.GetAirStrikeRecovery()));
}

// Fills armor from the local profile. It returns false without touching it when there are no
// settings or no profile, so the caller must test the result before reading the fields.
bool Hud::PlayerArmor(ArmorState& armor) const
{
    GameSettings const* settings = GameSettings::GetInstance();
    PlayerProfileLocal const* profile = settings ? settings->GetPlayerProfileLocal() : nullptr;
    if (!profile)
        return false;
    armor.type = profile->GetArmorType();
    // While the next armour is on its way the gauge counts the player's wait.
    auto const* arms = m_character ? dynamic_cast<FPArms const*>(m_character->GetFPArms()) : nullptr;
    armor.percent = profile->GetArmorPct(arms ? arms->m_armourTimer : 0);
    armor.total = profile->GetNumArmor(-1);
    // Items 3, 4 and 5 are stored in counts 0, 1 and 2, the order in which RenderArmor hands them
    // to the clip.
    for (int item = 3; item <= 5; ++item)
        armor.counts[item - 3] = profile->GetNumArmor(item);
    return true;
}

void Hud::RenderArmor()
{
    HUDControl* gauge = m_multiplayer ? nullptr : m_engine->FindControlByName("armor");
    ArmorState armor;
    // The percentage is the trigger for the whole gauge: type, total and item counts go out along
    // with a changed percentage. The null gauge of a multiplayer match also ends here.
    if (!gauge || !PlayerArmor(armor) || armor.percent == m_lastArmorPercent)
        return;
    if (armor.type >= 1) {
        // Armour types count from 1 and frames from 0, so type 1 shows frame 0.
        gauge->SetAnimFrame(armor.type - 1);
        // A remembered percentage below zero also plays this animation, whatever the new value is.
        if (armor.percent > 99 || m_lastArmorPercent < 0) {
            gauge->SetAnim(4, 0);
            m_armorFull = true;
        }
        // The sign is dropped from the text and passed on as a flag instead: -40 is written as "40
        // %" with true as the next argument, and 40 gives the same text with false.
        std::string const text = std::to_string(std::abs(armor.percent)) + " %";
        Call(gauge, "setArmorInfos",
             {text, armor.percent <= 0, armor.total, armor.counts[0] >= 1, armor.counts[1] >= 1, armor.counts[2] >= 1});
    }
    m_lastArmorPercent = armor.percent;
}

// Settles visibility, takes an early exit for a cutscene or a dead player, then updates aim, timer
// and weapon panel before the single draw of the tree. The early exits draw a few controls by name
// and skip everything after them, including auto-aim and the radar.
void Hud::Render()
{
    if (!m_engine)
        return;
    Character* c = m_character;

    // The protected target's health.
    if (HUDControl* bar = m_engine->FindControlByName("health_bar_target")) {
        Character const* target = Character::Cast(ObjectiveBarTarget());
        if (!target) {
            Show(bar, false);
        } else {
            Show(bar, true);
            int const value = static_cast<int>(target->GetHealthPoints());
            int const maxHealth = target->GetMaxHealthPoints();
            // A maximum of 0 would divide by zero, so it counts as an empty bar.
            float const ratio = maxHealth > 0 ? target->GetHealthPoints() / static_cast<float>(maxHealth) : 0.0f;
            // Health is compared in whole points. A drop from 74.6 to 74.2 is still 74 and leaves
            // the bar's frame alone.
            if (value != m_lastObjectiveHealth) {
                bar->SetAnimFrame(HudDisplayRules::HealthBarFrame(ratio));
                m_lastObjectiveHealth = value;
            }
        }
    }

    HUDControl* reticle = m_engine->FindControlByName("Reticle");
    bool const alive = c && c->GetHealthPoints() > 0.0f;
    if (reticle)
        reticle->SetVisible(alive && !c->GetWeapons().empty());

    if (IsInCutscene()) {
        RenderDamageOverlays();
        // Of the interactive controls only these two are drawn during a cutscene, and only while
        // active, so a button prompt stays visible although the rest of the HUD is skipped.
        for (char const* name : {"ClickableQTE", "DraggableQTE"})
            if (HUDControl* qte = m_engine->FindControlByName(name); qte && qte->IsActive())
                qte->Render();
        return;
    }
    // In custom mode a dead player does not end the pass here, and the full HUD is drawn.
    if (!alive && !IsCustomMode()) {
        RenderDamageOverlays();
        if (HUDControl* stats = m_engine->FindControlByName("show_mp_stats"); stats && stats->IsActive())
            stats->Render();
        return;
    }

    if (reticle && !reticle->IsActive())
        reticle->Activate();
    // The order matters: auto-aim and the lock's ageing come first, then the reticle updates
    // itself, and the arms read its position last, so they sway by this frame's place and not the
    // previous one.
    UpdateAutoAim(m_frameTime);
    AgeLockTarget(m_frameTime);
    if (reticle)
        reticle->UpdateSelf(m_frameTime);
    // The arms sway the weapon by the targetter's place off the reticle.
    if (auto* arms = m_character ? dynamic_cast<FPArms*>(m_character->GetFPArms()) : nullptr)
        arms->Hud().reticle = GetReticlePosRelativeToCenter();
    RenderLockOnMarker();

    // The frame-rate counter, while the settings ask for it.
    if (HUDControl* fps = m_engine->FindControlByName("Debug")) {
        GameSettings const* settings = GameSettings::GetInstance();
        bool const on = settings && settings->IsShowFPS();
        fps->SetVisible(on);
        if (on && !fps->IsActive())
            fps->Activate();
        else if (!on && fps->IsActive())
            fps->DeActivate();
        if (on)
            SetText(fps->GetChild(0), std::to_string(Application::s_instance ? Application::s_instance->GetFps() : 0), false);
    }

    if (HUDControl* timer = m_engine->FindControlByName("Timer")) {
        // A paused countdown stays in sight, frozen.
        bool const running = m_timer.GetValue() >= 0 && m_timer.IsDisplayed();
        timer->SetVisible(running);
        // The match is looked up only while the timer is on show, so the nuke's countdown too
        // appears only then. A null match leads to the plain timer text.
        WorldSynchronizer const* match = running ? GetMatch() : nullptr;
        if (match && match->IsNukeLaunched()) {
            // Launch time plus 15000 minus the match's clock: launched at 120000 and now at
            // 125000, 10000 ms are left. After the end the difference turns negative, and the text
            // is given 0.
            int const left = match->GetModes().GetNukeLaunchTime() + kNukeCountdownMs - match->GetTimeMs();
            SetText(timer->GetChild(0), HudDisplayRules::NukeTimerHtml(std::max(0, left)), true);
        } else if (running) {
            // Through a timed match's warm-up the clock shows the match's whole length.
            int const shown = match && m_warmUpControls && match->GetTimeRemaining() != -1
                                  ? match->GetSettings().GetTimeLimit() * 60000
                                  : m_timer.GetValue();
            SetText(timer->GetChild(0), HudDisplayRules::TimerText(shown), false);
        }
    }

    RenderWeaponPanel();
    // While the player shoots, the camera's recoil lifts the targetter for this draw only.
    HUDControl* targetter = m_engine->FindControlByName("ReticleTargetter");
    float const recoil = targetter && c->IsPerformingAction_Shoot() ? GetTargetView().RecoilOffset(*c) : 0.0f;
    if (recoil != 0.0f)
        targetter->SetAbsolutePosition(targetter->GetAbsolutePosition() - Vec(0.0f, recoil));
    m_engine->Render(1.0f);
    // Undone with the same stored value. A shift left in place would be read back as the position
    // in the next frame and would add up for as long as the player shoots.
    if (recoil != 0.0f)
        targetter->SetAbsolutePosition(targetter->GetAbsolutePosition() + Vec(0.0f, recoil));
    // These three run after the tree has been drawn, so the control states they set are what the
    // next draw finds.
    RenderDamageDirections();
    RenderGrenadeWarnings();
    RenderRadar();

}

void Hud::RenderDamageDirections()
{
    HUDControl* arrows = m_engine->FindControlByName("damage_direction");
    if (!arrows)
        return;
    arrows->SetVisible(true);
    Character const* c = m_character;
    // Bounded by the slots and by the arrows the control really has, so a clip with fewer arrows
    // shows only the first slots.
    for (int k = 0; k < HudDamageDirections::kSlots && k < arrows->GetChildCount(); ++k) {
        HUDControl* arrow = arrows->GetChild(k);
        HudDamageDirections::Slot const& slot = m_damageDirections.Get(k);
        if (!arrow)
            continue;
        if (!slot.source || !c) {
            // Slots are hidden through alpha, since the parent control was just made visible. A
            // slot without a source, or a missing player, gives a fully transparent arrow.
            arrow->SetAlpha(0);
            continue;
        }
        arrow->SetAlpha(HudDamageDirections::Alpha(slot.time));
        float const direction = GetHorizontalDirectionRelativeToCharacterOrientation(slot.source->GetPosition());
        arrow->SetAnimFrame(HudDamageDirections::Frame(direction));
    }
}

void Hud::RenderRadar()
{
    HUDControl* radar = m_engine->FindControlByName("radar_control");
    GameSettings const* settings = GameSettings::GetInstance();
    // The gunship's display takes the radar away too.
    bool const allowed = m_radarAllowed && (!m_displayModes || m_displayModes->m_radarAllowed);
    bool const shown = radar && allowed && (!settings || settings->m_radar);
    if (radar)
        radar->SetVisible(shown);
    // shown is true only with a radar control, so from here on it can be dereferenced. Returning
    // here also leaves the blips as they were while the radar is hidden.
    if (!shown || !m_character)
        return;
    Character const& player = *m_character;
    HudTargetView const& view = GetTargetView();
    m_radar.BeginFrame();
    radar->SetAnimFrame(m_multiplayer ? 0 : 3);
    ResolveRadarClips(*radar);

    // Turns a world position into radar coordinates from the squared distance and the direction
    // relative to the player. A false result means there is no place for it, and add then drops
    // the character.
    auto place = [&](HudRadar::vec3 const& at, bool clampToEdge, float& x, float& y) {
        return HudRadar::Position((at - player.GetPosition()).getLengthSQ(), GetHorizontalDirectionRelativeToCharacterOrientation(at),
                                  clampToEdge, -1.0f, x, y);
    };
    auto add = [&](Character* other, bool enemy) {
        if (other == &player || other->IsUnspawned() || !other->IsAlive() || !other->IsHuman())
            return;
        if (enemy && m_multiplayer && !EnemyRevealedMP(*other))
            return;
        float x = 0, y = 0;
        // Enemies are always held at the radar's edge when out of range. Allies are held there
        // only in a multiplayer match.
        if (!place(other->GetPosition(), enemy ? true : m_multiplayer, x, y))
            return;
        // Ally blips turn with the ally's heading relative to the player's. Enemy blips stay at 0.
        float const rotation = enemy ? 0.0f : HudRadar::Rotation(other->GetRotation().Y, player.GetRotation().Y);
        m_radar.Add(other, enemy ? HudRadar::kEnemy : HudRadar::kAlly, x, y, rotation);
    };
    for (Character* other : view.Enemies(*m_character))
        add(other, true);
    for (Character* other : view.Allies(*m_character))
        add(other, false);
    // Runs after all characters have been added. The second callback works out a blip's place
    // again from its last known point, without holding it at the edge, so it follows the player's
    // own movement.
    m_radar.UpdateBlips(
        m_frameTime, [](GameObject const* o) { return o->GetPosition(); },
        [&](HudRadar::Blip& b) { place(b.lastKnown, false, b.x, b.y); });
    for (int i = 0; i < HudRadar::kBlips; ++i) {
        HudClip* blip = m_radarClips[static_cast<std::size_t>(i)].get();
        if (!blip)
            continue;
        HudRadar::Blip const& b = m_radar.Get(i);
        if (!b.active) {
            blip->SetMember("_alpha", 0.0);
            continue;
        }
        // Blip coordinates are fractions of the dots area. With a measured width of 80, an x of
        // 0.5 lands at 40.
        blip->SetPosition(b.x * m_radarScaleX, b.y * m_radarScaleY);
        blip->SetMember("_alpha", static_cast<double>(b.life));
        blip->SetMember("_rotation", static_cast<double>(b.rotation));
    }
    if (m_compassClip)
        m_compassClip->GotoFrame(CompassFrame(player.GetRotation().Y));
}

// One reason is enough, and the tests run in turn: firing without a silencer, being sensed, being
// a VIP, or holding the hill's flag. RenderRadar asks this only in a multiplayer match.
bool Hud::EnemyRevealedMP(Character const& enemy) const
{
    CharacterWeaponInfo const* weapon = enemy.CurrentWeaponInfo();
    if (enemy.IsPerformingAction_Shoot() && weapon && !weapon->HasSilencer())
        return true;
    // A sensor zone sees through anything but camouflage.
    if (enemy.IsSensed() && !enemy.HasCamouflage(true))
        return true;
    if (enemy.IsVip())
        return true;
    HudMatchMarkers::Situation match;
    return MatchMarkerSituation(match) && match.mode == HudMatchScore::kKingOfTheHill && match.hillFlag &&
           match.hillFlag->GetOwner() == &enemy;
}

int Hud::CompassFrame(float heading)
{
    return HudDisplayRules::CompassFrame(heading);
}

std::string Hud::RadarClipName(int blip)
{
    static constexpr char const* kGroups[] = {"allies_%d", "enemy_%d", "device_friendly_%d", "device_enemy_%d"};
    char name[32];
    // The VIP blips have names of their own and must be caught before the group formula, which
    // would turn their numbers into an ordinary name.
    if (blip == HudRadar::kAllyVip)
        return "alliesVip_0";
    if (blip == HudRadar::kEnemyVip)
        return "enemyVip_0";
    // Blips are numbered in groups of six: blip 8 is group 1, place 2, so "enemy_2". The remainder
    // by 4 keeps the group inside the name table.
    std::snprintf(name, sizeof name, kGroups[(blip / 6) % 4], blip % 6);
    return name;
}

void Hud::ResolveRadarClips(HUDControl const& radar)
{
    auto const* swf = dynamic_cast<HUDControlSWF const*>(&radar);
    if (m_radarClipsResolved || !swf || !m_clipSource)
        return;
    for (int i = 0; i < HudRadar::kBlips; ++i)
        m_radarClips[static_cast<std::size_t>(i)] = m_clipSource->FindClip((swf->GetClipPath() + "." + RadarClipName(i)).c_str());
    m_compassClip = m_clipSource->FindClip((swf->GetClipPath() + ".contour").c_str());
    // Set once the lookups have been made, even if some clips were not found, so the searches are
    // not repeated each frame. Until there is a clip source the flag stays false and the next
    // frame tries again.
    m_radarClipsResolved = true;
}

void Hud::MeasureRadarDots()
{
    auto const* swf = m_engine ? dynamic_cast<HUDControlSWF const*>(m_engine->FindControlByName("radar_control")) : nullptr;
    std::unique_ptr<HudClip> dots = swf && m_clipSource ? m_clipSource->FindClip((swf->GetClipPath() + ".dotsContainer").c_str()) : nullptr;
    // Leaving here keeps the scale from before, which RenderRadar goes on using.
    if (!dots || !dots->IsValid())
        return;
    HudClip::Bounds const b = dots->GetBounds();
    // An empty or broken area would pile every blip on the radar's corner.
    float const w = b.right - b.left, h = b.bottom - b.top;
    if (w > 0.0f && h > 0.0f && std::isfinite(w) && std::isfinite(h)) {
        m_radarScaleX = w;
        m_radarScaleY = h;
    }
}

void Hud::RenderGrenadeWarnings()
{
    HUDControl* frag = m_engine->FindControlByName("grenade_direction");
    HUDControl* flash = m_engine->FindControlByName("flash_grenade_direction");
    bool fragShown = false, flashShown = false;
    Character const* c = m_character;
    for (int i = 0; c && i < HudGrenadeSlots::kSlots; ++i) {
        GameObject const* g = m_grenades.GetSlot(i);
        if (!g)
            continue;
        bool const isFlash = g->m_metatype == GrenadeMetatype::kFlash;
        bool& shown = isFlash ? flashShown : fragShown;
        // One control serves each kind, so the first occupied slot of that kind decides its
        // direction and later ones are passed over.
        if (shown)
            continue;
        float const direction = GetHorizontalDirectionRelativeToCharacterOrientation(g->GetPosition());
        int const frame = HudDisplayRules::GrenadeWarningFrame(direction);
        HUDControl* warning = isFlash ? flash : frag;
        if (!warning)
            continue;
        char label[16];
        // The frame number also serves as the animation's label: frame 5 plays "5".
        std::snprintf(label, sizeof label, "%d", frame);
        if (auto* swf = dynamic_cast<HUDControlSWF*>(warning))
            swf->SetAnim(frame, label, 0);
        warning->SetVisible(true);
        shown = true;
    }
    // Hiding waits until all slots have been looked at. Without a character the loop does not run,
    // so both warnings go away.
    if (frag && !fragShown)
        frag->SetVisible(false);
    if (flash && !flashShown)
        flash->SetVisible(false);
}
