// Assisted aiming, once a frame from the render pass: which enemy the reticle rests on, which
// aim point becomes the lock target (and the player's shoot target), what the targetter shows,
// and the look of the reticle's touch pad. Screen work is in viewport pixels; the controls are
// placed in HUD units.
#include "Hud/Hud.h"

#include "App/Application.h"
#include "Characters/Character.h"
#include "Data/GameSettings.h"
#include "Hud/Aim/HudCharacterJudge.h"
#include "Hud/Aim/HudTargetView.h"
#include "Hud/Aim/ReticleTargetter.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Input/Thumbstick.h"
#include "Hud/Widgets/HudRadar.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Weapons/Weapon.h"
#include "World/Objects/GameObjectManager.h"
#include "World/Objects/IterationCondition.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <vector>

namespace {

// Animation numbers of the ReticleTargetter control. The AC130 classes take consecutive ones from
// kAnimAC130 on, so 5, 6 and 7 are theirs.
constexpr int kAnimOutOfRange = 1;
constexpr int kAnimLocking = 2;
constexpr int kAnimLocked = 3;
constexpr int kAnimAC130 = 5;
constexpr int kAC130Classes = 3;
// A tap on the reticle rather than a drag.
constexpr float kTapAxis = 0.1f;

// Null for no character, no weapon in hand, or a held object that is not a Weapon.
Weapon* CurrentWeapon(Character const* c)
{
    return c ? dynamic_cast<Weapon*>(c->GetCurrentWeapon()) : nullptr;
}

bool HandlesGrenade(Character const& c)
{
    return c.CurrentAction() == Character::ACTION_GRAB_GRENADE || c.CurrentAction() == Character::ACTION_THROW_GRENADE;
}

// Switches a control only when its state differs, so the per-frame callers don't activate or
// deactivate it over and over. A control missing from the layout is ignored.
void SetActive(HUDControl* control, bool on)
{
    if (!control || control->IsActive() == on)
        return;
    if (on)
        control->Activate();
    else
        control->DeActivate();
}

// The scene's 2D debug drawing while the application asks for it, else null.
CustomSceneManager* DebugScene(Character const* c)
{
    Application const* app = Application::s_instance;
    if (!app || !app->IsDebugRender() || !c || !c->m_world)
        return nullptr;
    return c->m_world->GetRoomScene();
}

void DebugRect(CustomSceneManager& scene, HudBox const& box, std::uint32_t colour)
{
    // An inverted box means there is nothing to draw, as with the {0, 0, -1, -1} used for a target
    // without a chest.
    if (box.right < box.left)
        return;
    scene.RenderDebug(lumora::core::rect<float>(box.left, box.top, box.right, box.bottom), lumora::video::SColor(colour));
}

} // namespace

void Hud::RenderDebugReticleTargets()
{
    CustomSceneManager* scene = DebugScene(m_character);
    if (!scene || !m_shots || !m_judge)
        return;
    HudTargetView const& view = GetTargetView();
    // The candidates point into the screen targets of their shot; the table built since may
    // have moved.
    auto const& table = m_autoAim.GetScreenTargets();
    // The candidates may point into storage the table no longer uses. std::less orders such
    // unrelated pointers reliably, where the built-in < gives an unspecified result.
    std::less<HudLockTarget const*> const before;
    for (HudLockTarget const* t : m_shots->GetCandidates()) {
        // Only pointers inside the current table are dereferenced; the rest are skipped.
        if (table.empty() || before(t, table.data()) || !before(t, table.data() + table.size()))
            continue;
        Character const* c = Character::Cast(t->object);
        if (!c)
            continue;
        if (c->IsHuman()) {
            // The head's square: half a side is what 15 units above the head measure on screen.
            GameObject::vec3 const head = c->GetHeadPosition();
            Vec centre, above;
            if (view.ScreenPoint(head, centre) && view.ScreenPoint(head + GameObject::vec3(0.0f, 15.0f, 0.0f), above)) {
                float const r = (above - centre).getLength();
                DebugRect(*scene, {centre.X - r, centre.Y - r, centre.X + r, centre.Y + r}, kDebugHeadColour);
            }
        }
        DebugRect(*scene, m_judge->GetChestScreenRect(t->object), kDebugChestColour);
        DebugRect(*scene, m_judge->GetLegsScreenRect(t->object), kDebugLegsColour);
    }
}

// Adds to the screen targets already gathered, so it has to run after they are rebuilt and before
// the lock is picked from them.
void Hud::AddMatchLockOnTargets()
{
    World* world = m_character ? m_character->m_world : nullptr;
    GameObjectManager* objects = world ? world->GetGameObjectManager() : nullptr;
    if (!objects)
        return;
    IterationConditionMetatypes condition(kMatchLockOnMetatypes, static_cast<int>(std::size(kMatchLockOnMetatypes)));
    int count = 0;
    // The first pass has no buffer and only counts the matches; the second fills a vector of
    // exactly that size.
    objects->FillList(&condition, -1, nullptr, count, false);
    std::vector<GameObject*> found(static_cast<std::size_t>(count));
    objects->FillList(&condition, count, found.data(), count, false);
    HudTargetView const& view = GetTargetView();
    GameObject::vec3 const head = m_character->GetHeadPosition();
    for (GameObject* object : found) {
        Character const* body = Character::Cast(object);
        // Dead bodies and those who are no enemy of the player are left out before the costlier
        // line of sight test.
        if (!body || body->GetHealthPoints() <= 0.0f || !m_character->IsEnemyWith(object->m_user))
            continue;
        GameObject* blocker = nullptr;
        // The ray starts at the player's head and its vector reaches to the object's position, so
        // it carries the distance as well as the direction.
        if (!view.LineOfSight(*m_character, *object, head, object->GetPosition() - head, blocker))
            continue;
        HudLockTarget target;
        if (CreateLockTarget(object, target))
            m_autoAim.AddScreenTarget(target);
    }
}

// Where the player aims, in viewport pixels: the reticle's place, or the aim centre on a layout
// without one.
Hud::Vec Hud::ReticlePixels() const
{
    HUDControl const* reticle = FindControl("Reticle");
    return reticle ? HudToPixels(reticle->GetAbsolutePosition()) : AimCentre();
}

Hud::Vec Hud::GetReticleSize() const
{
    HUDControl const* targetter = FindControl("ReticleTargetter");
    return targetter ? targetter->GetSize() : Vec(0, 0);
}

Hud::Vec Hud::GetReticlePosRelativeToCenter() const
{
    HUDControl const* targetter = FindControl("ReticleTargetter");
    HUDControl const* reticle = FindControl("Reticle");
    if (!targetter || !reticle)
        return {0, 0};
    return targetter->GetAbsolutePosition() - reticle->GetAbsolutePosition();
}

// A scale factor of zero or less counts as 1, leaving that axis unscaled instead of collapsing it
// to 0. With a factor of 0.5, pixel 400 becomes HUD unit 200.
Hud::Vec Hud::PixelsToHud(Vec pixels) const
{
    float const fx = m_displayScaledFactorX > 0.0f ? m_displayScaledFactorX : 1.0f;
    float const fy = m_displayScaledFactorY > 0.0f ? m_displayScaledFactorY : 1.0f;
    return {pixels.X * fx, pixels.Y * fy};
}

bool Hud::InZone(HudLockTarget const& target, Vec point, int mode) const
{
    bool const ironSight = m_character && m_character->IsInIronSight();
    return HudLockTarget::IsPointInDetectionZone(target.rect, point, mode, target.zoneScale, ironSight,
                                                 static_cast<float>(m_viewportWidth), static_cast<float>(m_viewportHeight));
}

// A full flash (alpha 255) switches the assistance off, as does handling a grenade or holding a
// weapon without m_autoAim. The player's own setting is tested by UpdateAutoAim, not here.
bool Hud::InAutoAimMode() const
{
    if (m_damageOverlays.flashAlpha >= 255.0f)
        return false;
    Character const* c = m_character;
    Weapon const* weapon = CurrentWeapon(c);
    return c && !HandlesGrenade(*c) && weapon && weapon->m_autoAim;
}

bool Hud::IsLockableDuringIronSightTransntion(GameObject* object)
{
    Character const* c = Character::Cast(object);
    return c && c->HasFlag(kLockableDuringIronSightFlag);
}

// Drops the target, its chosen point and a pending strike together. The lock in m_autoAim and the
// character's shoot target are not touched here; SetLockTarget is what writes those.
void Hud::ClearLockTarget()
{
    m_lockTarget.object = nullptr;
    m_lockTarget.chosenPoint = 0;
    m_meleeTarget = nullptr;
}

// Keeps three holders in step: the Hud's record, the lock in m_autoAim and the character's shoot
// target. A record without an object clears the shoot target.
void Hud::SetLockTarget(HudLockTarget const& target)
{
    m_lockTarget = target;
    Character* c = m_character;
    bool const ironSightLock = c && c->IsInIronSight() && HasLockOnWeapon();
    // The timed lock runs only with a lock-on weapon in iron sight; otherwise null is passed,
    // though the Hud still holds its target.
    m_autoAim.SetLockedOn(ironSightLock ? target.object : nullptr, ironSightLock);
    if (!c)
        return;
    if (target.object)
        c->SetShootTarget(target.object);
    else
        c->ClearShootTarget();
}

// Re-examines the held target when no new one was picked. With keep false an ordinary target is
// always dropped; a strike's target ignores keep and goes only when it dies or is no longer seen.
void Hud::RefreshLockTarget(bool keep)
{
    GameObject* object = m_lockTarget.object;
    if (!object)
        return;
    Character const* target = Character::Cast(object);
    // Objects that are not characters have no health or sight test and count as visible.
    bool const visible =
        !target || (target->GetHealthPoints() > 0.0f && m_character && GetTargetView().Sees(*m_character, *object));
    if (m_meleeTarget) {
        if (!visible)
            ClearLockTarget();
        return;
    }
    bool const sighting = m_ironSightTimer > 0;
    // While the sight is being raised neither range nor the reticle's zone can break the lock; at
    // other times both must hold.
    if (keep && visible && (sighting || IsInAutoLockRange(object, m_lockTarget.chosenPoint))) {
        HudLockTarget rebuilt;
        if (CreateLockTarget(object, rebuilt)) {
            // The record built again may have fewer points (a knee now out of range).
            rebuilt.chosenPoint = m_lockTarget.chosenPoint < rebuilt.pointCount ? m_lockTarget.chosenPoint : 0;
            // The fresh record is stored before the zone test, because that test reads the
            // rectangle from m_lockTarget. If it fails, control falls through to the clearing
            // below.
            SetLockTarget(rebuilt);
            if (sighting || InZone(m_lockTarget, ReticlePixels(), HudLockTarget::kZoneKeepLock))
                return;
        }
    }
    ClearLockTarget();
}

// Drops a target that has left the screen table, else moves a running lock on by ms. m_meleeTarget
// is kept, so UpdateAutoAim can set the strike's target again although it is off screen.
void Hud::AgeLockTarget(int ms)
{
    if (!m_lockTarget.object)
        return;
    auto const& targets = m_autoAim.GetScreenTargets();
    bool const onScreen = std::any_of(targets.begin(), targets.end(),
                                      [this](HudLockTarget const& t) { return t.object == m_lockTarget.object; });
    if (!onScreen) {
        m_lockTarget.object = nullptr;
        m_lockTarget.chosenPoint = 0;
        m_autoAim.ClearLock();
        return;
    }
    if (m_autoAim.GetLockingTarget())
        m_autoAim.AdvanceLock(ms);
}

void Hud::ClearAttachedWeapon()
{
    if (auto* targetter = dynamic_cast<ReticleTargetter*>(FindControl("ReticleTargetter")))
        targetter->AttachWeapon(nullptr);
}

// Rebuilds the screen targets, scans them once for both the best aim point and the target under
// the reticle, then passes the result to the AC130 or the ordinary reticle. The animation is
// gathered in m_reticleAnim on the way and handed to the control last.
void Hud::UpdateAutoAim(int ms)
{
    (void)ms;
    // The shots resolve against the screen targets even on a layout without a reticle.
    RefreshScreenTargets();
    HUDControl* reticle = FindControl("Reticle");
    if (!reticle)
        return;
    Character* c = m_character;
    HudTargetView const& view = GetTargetView();
    GameSettings const* settings = GameSettings::GetInstance();
    // Missing settings count as assistance on. A lock-on weapon makes this true by itself, even
    // with the setting off.
    bool const active = ((!settings || settings->m_autoAim) && InAutoAimMode()) || HasLockOnWeapon();
    m_targetUnderReticle = nullptr;
    ResetReticleAnim();
    float const vw = static_cast<float>(m_viewportWidth), vh = static_cast<float>(m_viewportHeight);

    // A strike's target is held whether or not it shows: beside the screen it is aimed at the
    // edge it stands beyond.
    if (m_meleeTarget) {
        HudLockTarget melee;
        if (!CreateLockTarget(m_meleeTarget, melee)) {
            // Starts over from an empty record so nothing of the failed attempt remains. The
            // single point lies at half height, on the right edge when the relative bearing is
            // under 180 degrees and on the left edge otherwise.
            melee = HudLockTarget{};
            melee.object = m_meleeTarget;
            float x = 0.0f;
            if (c && HudRadar::RelativeDegrees(view.CameraHeading(*c),
                                               HudRadar::PointHeading(c->GetPosition(), m_meleeTarget->GetPosition())) < 180.0f)
                x = vw;
            melee.points[0] = {x, vh / 2.0f};
            melee.pointCount = 1;
        }
        SetLockTarget(melee);
    }

    ClearLockOnTag();
    Vec const pick = ReticlePixels();
    // Made on first use and kept, since the debug drawing reads it too. The attacker is renewed
    // each frame because the character can change.
    if (!m_judge)
        m_judge = std::make_unique<HudCharacterJudge>(view);
    m_judge->SetAttacker(c);
    HudAutoAim::Candidate best;
    for (HudLockTarget const& t : m_autoAim.GetScreenTargets()) {
        // Without assistance the loop only looks for the target under the reticle, so the first
        // one found ends it.
        if (!active && m_targetUnderReticle)
            break;
        if (!CanLockTarget(t.object))
            continue;
        if (CustomSceneManager* scene = DebugScene(c))
            DebugRect(*scene, t.rect, kDebugScreenTargetColour);
        Character const* tc = Character::Cast(t.object);
        bool const human = tc && tc->IsHuman();
        int const seen = c ? view.SeenPoints(*c, *t.object) : 0;
        bool const sighting = m_ironSightTimer > 0;
        // No new aim point is picked while a strike's target is held or a shot is requested.
        // During the raising of the sight the reticle need not be in the target's zone.
        if (active && !m_meleeTarget && !m_shotRequested && t.zoneScale > 0 && t.pointCount > 0 &&
            (sighting || InZone(t, pick, HudLockTarget::kZonePick))) {
            float const world = c ? t.object->GetPosition().getDistanceFrom(c->GetPosition()) : 0.0f;
            for (int j = 0; j < t.pointCount && j < HudLockTarget::kMaxPoints; ++j) {
                bool const inRange = IsInAutoLockRange(t.object, j);
                if (!HudAutoAim::PointQualifies(t.parts[j], seen, human, m_flickUp, m_flickDown))
                    continue;
                // While the sight is raised only the held target, or one that allows it.
                if (sighting &&
                    (!(t.object == m_lockTarget.object || IsLockableDuringIronSightTransntion(t.object)) || !inRange))
                    continue;
                // The candidate points into the screen target table, so the table must not be
                // rebuilt before the winner is copied below.
                HudAutoAim::Candidate next{&t, j, (t.points[j] - pick).getLength(), world};
                HudBox const chest = tc ? m_judge->GetChestScreenRect(t.object) : HudBox{0, 0, -1, -1};
                if (HudAutoAim::Replaces(best, next, inRange, chest))
                    best = next;
            }
        }
        if (!m_targetUnderReticle) {
            // A man showing less than his body is found by his upper body.
            int const mode = human && seen < 2 ? HudLockTarget::kZoneUpperBody : HudLockTarget::kZoneBody;
            if (InZone(t, pick, mode)) {
                // The first target in range is kept and ends the search. One out of range only
                // sets the animation, so a later target in range can still replace it.
                if (IsInShootRange(t.object, 0)) {
                    SetReticleAnim(kAnimLocked);
                    m_targetUnderReticle = t.object;
                    m_onTarget = true;
                } else {
                    SetReticleAnim(kAnimOutOfRange);
                }
            }
        }
    }
    if (!m_targetUnderReticle)
        m_onTarget = m_flickUp = m_flickDown = false;

    Weapon const* weapon = CurrentWeapon(c);
    int const ac130 = weapon ? weapon->GetWeaponClass() - kAC130FirstClass : -1;
    HudLockTarget const* chosen = nullptr;
    HudLockTarget bestRecord;
    if (best.target) {
        // A copy, so the chosen point can be set without changing the table's entry and the record
        // no longer depends on the table.
        bestRecord = *best.target;
        bestRecord.chosenPoint = best.point;
        chosen = &bestRecord;
    }
    if (ac130 >= 0 && ac130 < kAC130Classes)
        UpdateAC130Reticle(*weapon);
    else
        UpdateReticleLock(active, chosen);

    // Comes after the reticle updates because they set the animation too; a full flash has to
    // override them.
    if (m_damageOverlays.flashAlpha >= 255.0f)
        ResetReticleAnim();
    if (auto* targetter = FindControl("ReticleTargetter"); targetter && m_reticleAnim != m_shownReticleAnim) {
        targetter->SetAnim(m_reticleAnim, 0);
        m_shownReticleAnim = m_reticleAnim;
    }
}

// The class offset i runs from 0 to 2, which the caller has checked. For i = 0 the targetter plays
// animation 5, the zoom shows frame 2 and the selector frame 0; for i = 2 these are 7, 0 and 2.
void Hud::UpdateAC130Reticle(Weapon const& weapon)
{
    int const i = weapon.GetWeaponClass() - kAC130FirstClass;
    SetReticleAnim(kAnimAC130 + i);
    HUDControl* targetter = FindControl("ReticleTargetter");
    if (targetter)
        targetter->SetVisible(true);
    if (HUDControl* zoom = FindControl("AC130_zoom"))
        zoom->SetAnimFrame(2 - i);
    if (HUDControl* selector = FindControl("weapon_selector_AC130"))
        selector->SetAnimFrame(i);
    bool const reloading = weapon.m_reloadTimer > 0;
    if (targetter) {
        if (reloading && !targetter->IsBlinking())
            targetter->StartBlink(0, false);
        else if (!reloading && targetter->IsBlinking())
            targetter->StopBlink();
    }
    if (HUDControl* progress = FindControl("AC130_reloadingProgress")) {
        progress->SetVisible(reloading);
        if (reloading) {
            int const left = weapon.m_reloadTimer;
            // Percentage of the reload done, in whole numbers: with 500 left of 2000 it is 100 -
            // 25 = 75. A reload time of zero shows 100 and avoids the division.
            progress->SetAnimFrame(weapon.m_reloadTime > 0 ? 100 - left * 100 / weapon.m_reloadTime : 100);
        }
    }
}

// Settles the lock first, then the bases and the pad, which depend on it. best is this frame's
// pick, or null to fall back on the target already held.
void Hud::UpdateReticleLock(bool active, HudLockTarget const* best)
{
    Character* c = m_character;
    Weapon const* weapon = CurrentWeapon(c);
    bool const ironSight = c && c->IsInIronSight();
    HUDControl* targetter = FindControl("ReticleTargetter");
    if (targetter && c) {
        // Snipers, RPGs and iron sight hide the targetter, but a turret or a grenade in hand shows
        // it whatever the weapon. Custom mode and sprinting hide it in every case.
        bool const aims = (weapon && !ironSight && !weapon->IsSniper() && !weapon->IsRPG()) || c->IsUsingTurret() ||
                          HandlesGrenade(*c);
        targetter->SetVisible(aims && !IsCustomMode() && !c->IsSprinting());
    }
    HUDControl* marker = FindControl("ReticleTarget");
    if (active) {
        // The lock holds while the shot is fired.
        if (c && c->IsPerformingAction_Shoot())
            return;
        if (best)
            SetLockTarget(*best);
        else
            RefreshLockTarget(true);
        if (HasLockTarget()) {
            // SetLockTarget and RefreshLockTarget have just changed the lock, so it is asked for
            // again here. Range is measured for point 0, not for the chosen point.
            SetReticleAnim(IsInShootRange(m_lockTarget.object, 0) ? kAnimLocking : kAnimOutOfRange);
            if (!ironSight) {
                ResetCameraRecenterTimer();
                SetActive(marker, true);
                SetActive(FindControl("ReticleReturn"), false);
                // Keeps the index inside the points array whatever the record holds.
                int const k = std::clamp(m_lockTarget.chosenPoint, 0, HudLockTarget::kMaxPoints - 1);
                if (marker)
                    marker->SetAbsolutePosition(PixelsToHud(m_lockTarget.points[k]));
            }
        } else {
            SetActive(marker, false);
            SetActive(FindControl("ReticleReturn"), true);
        }
    }

    // The base under the reticle follows the sight and the strike.
    HUDControl* base = FindControl("ReticleBase");
    HUDControl* sightBase = FindControl("ReticleBaseIronSightTransition");
    HUDControl* meleeBase = FindControl("ReticleBaseMeleeTransition");
    if (targetter)
        targetter->SuspendInteractions(m_shotRequested);
    if (m_shotRequested) {
        SetActive(base, false);
        SetActive(sightBase, false);
        SetActive(meleeBase, false);
    } else {
        bool const melee = m_meleeTarget != nullptr;
        // At most one base is active: the strike comes first, then the raising of the sight, then
        // the plain base.
        SetActive(meleeBase, melee);
        SetActive(base, !melee && m_ironSightTimer == 0);
        SetActive(sightBase, !melee && m_ironSightTimer > 0);
    }

    // The reticle's pad looks around once the camera sticks have rested a moment.
    if (!m_shotRequested && (m_autoAimDelayTimer == 0 || m_ironSightTimer > 0 || m_meleeTarget)) {
        auto const* pad = dynamic_cast<Thumbstick const*>(FindControl("Reticle"));
        Vec k = pad ? pad->Get_Thumbstick_AxisValues() : Vec(0, 0);
        // A pad at rest, or none at all, releases the strike, while dragging it postpones that.
        // The target is cleared first so the strike starts once, and it starts only if an enemy is
        // still in reach; a reload is ended before it.
        if (m_meleeTarget && k.getLength() < kTapAxis) {
            m_meleeTarget = nullptr;
            if (c && c->HasEnemyInMelee()) {
                ResetCameraRecenterTimer();
                c->EndAction_Reload();
                c->StartAction_Melee();
            }
        }
        if (ironSight) {
            HudTargetView const& view = GetTargetView();
            GameObject::vec3 direction;
            float fov = 0.0f;
            view.CameraLook(direction, fov);
            // A narrower view turns more slowly, down to a floor. With fov 0.4 the factor is 2;
            // with 0.2 it would be 1, but is held at 1.5 once the blend has finished.
            k *= std::max(5.0f * fov, view.FovBlendDone() ? 1.5f : 1.0f);
        }
        // The axes cross over: sideways movement on the pad turns about Y, up and down about X.
        // Adding keeps what other controls put in this frame.
        m_cameraInput.Y += k.X;
        m_cameraInput.X += k.Y;
    }

    // Without assistance an ordinary lock is let go, yet a visible strike target survives this
    // call.
    if (!active) {
        RefreshLockTarget(false);
        SetActive(marker, false);
        if (targetter)
            targetter->ResetRelativePosition();
    }
}
