// The buttons' pending events become the attached character's actions, once a frame: the
// trigger, crouching and leaving cover, iron sight, grenades, weapon changes, kill chains, the
// perk or detonator, the gunship's weapons, melee, the turret's exit and the clickable object.
#include "Hud/Hud.h"

#include "Characters/Character.h"
#include "Characters/Equipment/CharacterArms.h"
#include "Characters/Context/CharacterContext.h"
#include "Data/GameSettings.h"
#include "Effects/PostEffects.h"
#include "Hud/Aim/HudTargetView.h"
#include "Hud/Controls/ClickableObject.h"
#include "Hud/Controls/DraggableSWF.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Input/AccelerometerBase.h"
#include "Hud/Overlays/MenuHUD.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Profiles/MultiplayerGameSettings.h"
#include "Profiles/PlayerProfileLocal.h"
#include "Weapons/Weapon.h"
#include "World/World.h"

#include <cmath>

namespace {

// Some of these numbers start a run: FirstEvent and the grenade loop add an offset to 4, 6, 21 and
// 38, so 4 and 5, 6 to 8, 21 and 22, and 38 to 40 must stay consecutive and free for those uses.
constexpr int kEventFire = 0;
constexpr int kEventCrouch = 3;
constexpr int kEventGeneric = 4;
constexpr int kEventPickWeapon = 6;
constexpr int kEventMeleeInRange = 9;
constexpr int kEventMelee = 10;
constexpr int kEventLeaveTurret = 11;
constexpr int kEventCover = 13;
constexpr int kEventReload = 14;
constexpr int kEventSelectorSwipe = 16;
constexpr int kEventNextWeapon = 17;
constexpr int kEventPreviousWeapon = 18;
constexpr int kEventGrabGrenade = 20;
constexpr int kEventGrabGrenade0 = 21; // 21 + type for the first two types
constexpr int kEventThrowBack = 23;
constexpr int kEventSwitchGrenade = 25;
constexpr int kEventIronSight = 26;
constexpr int kEventThrowAtScreen = 27;
constexpr int kEventGrenade2 = 28;
constexpr int kEventNoMelee = 29;
constexpr int kEventObjectiveOff = 32;
constexpr int kEventStatistics = 33;
constexpr int kEventInteract = 34;
constexpr int kEventKillChainCycle = 36;
constexpr int kEventPerk = 37;
constexpr int kEventAC130 = 38;
constexpr int kEventInfraInvert = 41;
constexpr int kStatisticsSound = 657;
constexpr int kRefusedShotSound = 77;
// The world event that fires the player's C4 in a match.
constexpr int kC4Event = 27;
constexpr int kC4Metatype = 87;
// A shake of the device strong enough to strike.
constexpr float kMeleeShake = 0.3f;

// Without settings the game's own aim counts as on, so no destination marker or throw display is
// raised.
bool AutoAimGrenade()
{
    GameSettings const* settings = GameSettings::GetInstance();
    return !settings || settings->m_autoAimGrenade;
}

bool IsGrabbingGrenade(Character const& c)
{
    return c.CurrentAction() == Character::ACTION_GRAB_GRENADE;
}

// Wider than the test in UpdateWeaponSwitch: the two swap actions count here as well, and
// UpdateActions holds an iron sight request back through all three.
bool IsChangingWeapon(Character const& c)
{
    return c.IsPerformingAction_SwitchWeapon() || c.CurrentAction() == Character::ACTION_SWAP_WEAPON ||
           c.CurrentAction() == Character::ACTION_SWAP_CURRENT_WEAPON;
}

} // namespace

// The result is the offset inside the run, not the event number, and -1 when none is pending. With
// first 38 and count 3, a pending event 39 gives 1. The search ends at the first hit, so the later
// events of the run are not asked for in that call.
int Hud::FirstEvent(int first, int count)
{
    for (int i = 0; i < count; ++i)
        if (DetectEvent(first + i, true))
            return i;
    return -1;
}

HUDControl* Hud::FindControl(char const* name) const
{
    return m_engine ? m_engine->FindControlByName(name) : nullptr;
}

// Both controls are optional: a layout that lacks one simply skips its half.
void Hud::ShowGrenadeThrow(bool show)
{
    if (HUDControl* grenade = FindControl("grenadeThrow"))
        grenade->SetVisible(show);
    // The stick gives way to the throw display; it keeps whatever visibility it had.
    if (HUDControl* stick = FindControl("Thumbstick_move")) {
        if (show)
            stick->DeActivate();
        else
            stick->Activate();
    }
}

// UpdateGrenadeActions passes 0, 1 or 2 for a fixed type, and -1 from the general grab button,
// after checking the stock of the current grenade itself. This method checks no stock, so a new
// caller has to do it first.
void Hud::GrabGrenade(int type)
{
    Character* c = m_character;
    if (!c)
        return;
    if (!AutoAimGrenade()) {
        // The player aims: the marker shows where the grenade would land.
        if (m_world)
            m_world->ActivateGrenadeDest(true);
        ShowGrenadeThrow(true);
    }
    c->StartAction_GrabGrenade(type);
}

// The counterpart of GrabGrenade when the player aims: it takes down the marker and the throw
// display which that method put up. The throw at a screen position does not come through here and
// does the same clearing in its own branch.
void Hud::ReleaseGrenade()
{
    Character* c = m_character;
    if (!c)
        return;
    c->StartAction_ReleaseGrenade();
    if (!AutoAimGrenade()) {
        ShowGrenadeThrow(false);
        if (m_world)
            m_world->ActivateGrenadeDest(false);
    }
}

void Hud::ToggleIronSight()
{
    ResetCameraRecenterTimer();
    Character* c = m_character;
    if (!c)
        return;
    // The sight counts as toggled until the blend of the change ends.
    c->Context().ironSightToggle = true;
    // A weapon seen through the arms' weapon camera blends the field of view; another moves
    // the camera itself, which the view follows while the blend runs.
    auto const* weapon = dynamic_cast<Weapon const*>(c->GetCurrentWeapon());
    // With no weapon in hand, or an object that is not a Weapon, the cast gives null and the
    // change runs as a camera blend.
    bool const weaponCamera = weapon && weapon->IsUsingFPArmWeaponCamera();
    if (c->IsInIronSight()) {
        if (weaponCamera) {
            m_sightFovBlend = true;
        } else {
            // Leaving the sight by the camera blend starts from a timer of zero, while entering
            // loads the full kIronSightMs in both cases. The weapon camera's way out leaves the
            // timer as it stands.
            m_ironSightTimer = 0;
            m_sightBlend = true;
        }
        c->ExitIronSight(-1);
        return;
    }
    m_ironSightTimer = kIronSightMs;
    if (weaponCamera)
        m_sightFovBlend = true;
    else
        m_sightBlend = true;
    c->EnterIronSight(-1);
}

// Zero when there is no character or no arms, so the callers' "<= 0" tests pass and missing arms
// block neither the trigger nor the sight.
int Hud::ArmsCameraTransition() const
{
    CharacterArms const* arms = m_character ? CharacterArms::Of(m_character->GetFPArms()) : nullptr;
    return arms ? arms->CameraTransitionCounter() : 0;
}

// The gunship's weapons are found by class, not by slot: the button index 0 to 2 is added to
// kAC130FirstClass, and the first slot holding that class is switched to. Nothing happens when
// that class is already in hand or no slot carries it.
void Hud::SetAC130Weapon(int i)
{
    Character* c = m_character;
    if (!c)
        return;
    int const wanted = kAC130FirstClass + i;
    // An empty slot or an object without weapon info gives -1, so it does not match a wanted
    // class.
    auto classOf = [](GameObject* o) {
        auto const* w = dynamic_cast<CharacterWeaponInfo const*>(o);
        return w ? w->GetWeaponClass() : -1;
    };
    if (classOf(c->GetCurrentWeapon()) == wanted)
        return;
    for (std::size_t slot = 0; slot < c->GetWeapons().size(); ++slot)
        if (classOf(c->GetWeapons()[slot]) == wanted) {
            c->StartAction_SwitchToWeapon(static_cast<int>(slot));
            return;
        }
}

// A button with appear animations is only asked to play its way out; its activation and touch
// mapping are left alone here. Without them it is switched off at once, which also makes it deaf
// to touches.
void Hud::MakeDisappearButton(HUDControl& button)
{
    if (button.HasAppearAnims()) {
        button.SetShouldPlayDisappearingAnim(true);
        return;
    }
    DesactivateButton(button, false);
}

void Hud::ActivateButton(HUDControl& button, bool visible)
{
    button.Activate();
    button.SetAutoTouchMapping(true);
    button.SetVisible(visible);
    button.SetDefaultAnim(0);
}

// Activity and visibility are separate: with visible true the button stays on screen but is
// inactive and takes no automatic touch mapping. Bringing it back needs the mapping restored too,
// as ActivateButton does.
void Hud::DesactivateButton(HUDControl& button, bool visible)
{
    button.DeActivate();
    button.SetVisible(visible);
    button.SetAutoTouchMapping(false);
}

void Hud::ActivateButton(char const* name, bool visible)
{
    if (HUDControl* button = FindControl(name))
        ActivateButton(*button, visible);
}

void Hud::DesactivateButton(char const* name, bool visible)
{
    if (HUDControl* button = FindControl(name))
        DesactivateButton(*button, visible);
}

void Hud::MakeDisappearButton(char const* name)
{
    if (HUDControl* button = FindControl(name))
        MakeDisappearButton(*button);
}

void Hud::StartBlink(char const* name, bool optional)
{
    if (HUDControl* control = FindControl(name))
        control->StartBlink(0, optional);
}

void Hud::StopBlink(char const* name)
{
    if (HUDControl* control = FindControl(name))
        control->StopBlink();
}

// The control is switched on and made visible before its animation is set, so this also brings
// back a hidden element. It does not restore the touch mapping that DesactivateButton removes.
void Hud::AnimateElement(char const* name, int anim, bool flag)
{
    if (HUDControl* control = FindControl(name)) {
        control->Activate();
        control->SetVisible(true);
        control->SetAnim(anim, flag ? 1 : 0);
    }
}

// Keeps the Hud's melee target and the character's shoot target the same; null clears both.
void Hud::SetMeleeTarget(Character* target)
{
    m_meleeTarget = target;
    if (m_character)
        m_character->SetShootTarget(target);
}

void Hud::WeaponSwapSelection()
{
    if (auto* strip = dynamic_cast<DraggableSWF*>(FindControl("mc_weapons")))
        strip->swapWeapon();
}

// Settles which of the competing buttons may show, in order of priority: the strike first, then
// the action buttons, and the clickable object only when nothing else is offered. The candidate
// found here is kept in m_meleeCandidate, which UpdateMelee reads to decide whether a press
// strikes.
void Hud::UpdateMeleeButton()
{
    Character* c = m_character;
    if (!c)
        return;
    m_meleeCandidate = c->CheckMelee(m_multiplayer, false);
    HUDControl* throwBack = FindControl("GrenadeThrowback");
    bool const throwBackShown = throwBack && throwBack->IsActive();
    HUDControl* melee = FindControl("MeleeBack");
    auto* clickable = dynamic_cast<ClickableObject*>(FindControl("ClickableObject"));
    if (!m_meleeCandidate || throwBackShown) {
        if (melee && melee->IsActive()) {
            MakeDisappearButton(*melee);
            // The result is dropped on purpose: a press made before the button went must not be
            // left pending and strike later.
            DetectEvent(kEventMelee, true);
        }
    } else {
        if (melee && !melee->IsActive()) {
            melee->Activate();
            // Gone, it was made deaf to touches: shown again, it takes them again.
            melee->SetAutoTouchMapping(true);
            melee->SetVisible(true);
        }
        // A strike takes the place of using an object.
        if (clickable && !c->IsInCutscene())
            clickable->SetObjectToTarget(nullptr);
    }
    // The action buttons give way to a strike, a grenade to throw back or the turret's exit;
    // one that shows keeps the clickable object away (both may show: each offers its own).
    HUDControl* exitTurret = FindControl("ExitTurret");
    // At this point only the throw-back and turret buttons block. What the loop offers is gathered
    // in a separate flag and merged afterwards; setting blocked inside the loop would let the
    // first action button hide the ones after it.
    bool blocked = throwBackShown || (exitTurret && exitTurret->IsActive());
    bool offered = false;
    for (int slot = 0; slot < kActionButtons; ++slot) {
        // A negative entry marks a slot without a button.
        HUDControl* button = m_actionButtons[static_cast<std::size_t>(slot)] >= 0 ? GetActionButton(slot) : nullptr;
        if (!button)
            continue;
        if (m_meleeCandidate || blocked) {
            if (button->IsActive())
                MakeDisappearButton(*button);
        } else {
            // Switched on only at the change, so a button already showing is not activated again.
            if (!button->IsActive()) {
                button->Activate();
                button->SetVisible(true);
            }
            offered = true;
        }
    }
    blocked = blocked || offered;
    // The target is cleared even when the control is already inactive, so that UpdateInteraction
    // cannot later find an old object in it.
    if (blocked && clickable) {
        if (clickable->IsActive())
            clickable->DeActivate();
        clickable->SetObjectToTarget(nullptr);
    }
    // A new object is looked for only when no button and no strike compete. In a cutscene the
    // search is skipped.
    if (clickable && !blocked && !m_meleeCandidate && !c->IsInCutscene())
        UpdateInteractionTarget(*c, *clickable);
}

// Racks and dropped weapons count as reachable without a view test. For the rest the answer is
// reused for a few frames: tested at frame 10, it is kept through frame 14 and taken anew at 15.
// One answer is stored, not one per object, so a caller that needs the truth about its own object
// passes force, as UpdateInteraction does.
bool Hud::IsObjectAccessible(GameObject* object, bool force)
{
    if (!object)
        return false;
    if (object->m_type == GameObject::kTypeWeaponRack || object->m_type == GameObject::kTypeDroppedWeapon)
        return true;
    if (force || m_framesSinceIntro - m_accessFrame > 4) {
        m_accessFrame = m_framesSinceIntro;
        m_accessible = GetTargetView().ClearFromCamera(*object);
    }
    return m_accessible;
}

// The one button has two meanings: outside multiplayer it sets off the level's detonator and then
// retires it, in a match it serves the player's C4 and the armory preset's skills.
void Hud::UsePerk(Character& c)
{
    if (!m_multiplayer) {
        // The level's detonator fires through the arms' animation.
        if (c.GetFPArms())
            c.GetFPArms()->Trigger(&c, m_detonatorId, nullptr);
        c.ExitIronSight(-1);
        DeactivateDetonator();
        return;
    }
    if (World* world = m_world) {
        WorldSynchronizer* match = GetMatch();
        // Only a C4 that belongs to this character and has its ACTIVE flag clear qualifies, and
        // the first one found ends the search, so a press sends at most one request.
        for (GameObject* perk : world->GetPerks())
            if (match && perk && perk->m_metatype == kC4Metatype && !(perk->m_flags & GameObject::ACTIVE) &&
                perk->m_owner == &c) {
                match->RequestGameplayMessage(match->GetLocalPlayerId(), kC4Event, -1, false);
                break;
            }
    }
    GameSettings* settings = GameSettings::GetInstance();
    PlayerProfileLocal* profile = settings ? settings->GetPlayerProfileLocal() : nullptr;
    MultiplayerArmory const* preset = profile ? profile->GetMultiplayerGameSettings().GetArmoryPreset(-1) : nullptr;
    if (!preset)
        return;
    // Category 0 is spent before category 1, and the return limits a press to one skill. With no
    // uses left in 0 and two in 1, the skill of category 1 is used.
    for (int category = 0; category < 2; ++category)
        if (c.GetSkillUses(category) > 0) {
            c.UseSkill(preset->GetSkill(category));
            return;
        }
}

// Strikes either at the candidate UpdateMeleeButton found, which is also made the target, or at an
// enemy the character itself reports in reach. A shake of the device counts as a press in both
// cases.
bool Hud::UpdateMelee(Character& c)
{
    float shake = 0.0f;
    // The shake is the summed change of the three axes since the previous reading, whatever the
    // direction: changes of 0.1, -0.15 and 0.1 give 0.35, above the 0.3 needed. Without an
    // accelerometer it stays zero and only the buttons strike.
    if (AccelerometerBase const* a = m_accelerometer)
        shake = std::fabs(a->m_x - a->m_previousX) + std::fabs(a->m_y - a->m_previousY) +
                std::fabs(a->m_z - a->m_previousZ);
    bool const shaken = shake > kMeleeShake;
    if (m_meleeCandidate) {
        if (!DetectEvent(kEventMelee, true) && !shaken)
            return false;
        ResetCameraRecenterTimer();
        // The reload is ended before the test below, so that it does not stand in the way of the
        // strike as an action under way.
        c.EndAction_Reload();
        if (!c.IsPerformingAction()) {
            SetMeleeTarget(Character::Cast(m_meleeCandidate));
            c.StartAction_Melee();
        }
        return true;
    }
    if (!c.HasEnemyInMelee())
        return false;
    ResetCameraRecenterTimer();
    // Read into a variable first: inside the condition below, a pending melee press would cut the
    // test short and leave this event unread.
    bool const inRange = DetectEvent(kEventMeleeInRange, true);
    if (DetectEvent(kEventMelee, true) || inRange || shaken) {
        c.EndAction_Reload();
        c.StartAction_Melee();
    }
    return true;
}

// True means the frame's input has been dealt with, even when the grab was refused for lack of
// stock or because of another action; UpdateFireAndActions then goes no further. The order of the
// tests is therefore their priority.
bool Hud::UpdateGrenadeActions(Character& c)
{
    bool const autoAim = AutoAimGrenade();
    // The grenade buttons of types 0 and 1 take that type in hand.
    for (int type = 0; type < 2; ++type)
        if (DetectEvent(kEventGrabGrenade0 + type, true)) {
            ResetCameraRecenterTimer();
            if (!c.IsPerformingAction() && c.GetNumGrenades(type) > 0)
                GrabGrenade(type);
            return true;
        }
    if (DetectEvent(kEventGrabGrenade, true)) {
        ResetCameraRecenterTimer();
        c.EndAction_Reload();
        int const type = c.GetCurrentGrenadeId();
        // Outside multiplayer the context's extra grenades count as stock: with none of the
        // current type and one extra, the grab goes ahead there but is refused in a match.
        bool const stock = c.GetNumGrenades(type) > 0 || (!m_multiplayer && c.Context().ExtraGrenades() > 0);
        if (!c.IsPerformingAction() && c.GetActiveCommand() != 7 && stock)
            GrabGrenade(-1);
        return true;
    }
    // Aimed by the game, a grenade in hand flies at once.
    if (IsGrabbingGrenade(c) && autoAim) {
        c.StartAction_ThrowGrenade(nullptr, -1);
        return true;
    }
    if (DetectEvent(kEventGrenade2, true)) {
        ResetCameraRecenterTimer();
        // Read before the reload is touched, so pressing the button with no grenade of type 2 does
        // not cost the player the reload.
        bool const has = c.GetNumGrenades(2) > 0;
        if (has)
            c.EndAction_Reload();
        if (c.IsPerformingAction()) {
            // A second press lets go of the grenade in hand, and does not depend on the remaining
            // stock. Only a grenade the player aims gets this far, since one aimed by the game was
            // thrown above.
            if (IsGrabbingGrenade(c))
                ReleaseGrenade();
        } else if (has) {
            // Aimed by the game, the next frame throws it.
            GrabGrenade(2);
        }
        return true;
    }
    if (DetectEvent(kEventThrowBack, true)) {
        ResetCameraRecenterTimer();
        if (!c.IsPerformingAction())
            if (GameObject const* grenade = m_grenades.ThrowBackCandidate()) {
                // The slots hold the world's live grenades; the throw takes this one in hand.
                c.StartAction_ThrowGrenade(const_cast<GameObject*>(grenade), -1);
                // Removed from the slots once thrown, so it is not offered for throwing back
                // again.
                m_grenades.Remove(grenade);
            }
        return true;
    }
    if (DetectEvent(kEventSwitchGrenade, true)) {
        ResetCameraRecenterTimer();
        c.SwitchGrenade();
        return true;
    }
    return false;
}

// Turns the two buttons and a swipe on the selector into one weapon change. True is returned
// whenever one of them was pending, including when a grenade, a turret or a running change
// prevents the switch.
bool Hud::UpdateWeaponSwitch(Character& c)
{
    // The buttons are first looked at with false, so that both states are known before anything is
    // decided; the calls with true below then clear them together, and neither can cause a second
    // change on a later frame.
    bool const next = DetectEvent(kEventNextWeapon, false);
    bool const previous = DetectEvent(kEventPreviousWeapon, false);
    bool const swipe = DetectEvent(kEventSelectorSwipe, true);
    if (!next && !previous && !swipe)
        return false;
    DetectEvent(kEventNextWeapon, true);
    DetectEvent(kEventPreviousWeapon, true);
    auto* selector = dynamic_cast<DraggableSWF*>(FindControl("mc_weapons"));
    // A button outranks the swipe, and next outranks previous: with both pressed the change goes
    // forward. On a swipe alone, left is forward, and any other direction or a missing selector is
    // backward.
    bool const forward = next || (!previous && selector && selector->GetDraggableDirection() == kSwipeLeft);
    // The strip returns to the centre by default, which covers the early returns below; only a
    // switch that really starts replaces this with a slide.
    if (selector)
        selector->m_slideState = DraggableSWF::kReturnToCentre;
    // With a grenade in hand the gesture does not change weapon: it lets the grenade go if the
    // player aims it, and otherwise does nothing.
    if (IsGrabbingGrenade(c)) {
        if (!AutoAimGrenade())
            ReleaseGrenade();
        return true;
    }
    if (c.IsUsingTurret())
        return true;
    ResetCameraRecenterTimer();
    // A change already running is left to finish, and the new request is dropped instead of
    // queued.
    if (c.IsPerformingAction_SwitchWeapon())
        return true;
    c.EndAction_Reload();
    if (c.StartAction_SwitchWeapon(forward) && selector)
        selector->m_slideState = forward ? DraggableSWF::kSlideTo0 : DraggableSWF::kSlideTo100;
    return true;
}

// Runs the frame in a fixed order: the trigger is released, then come cover and crouching, then
// either the iron sight or the other actions, and last the trigger's own update. A frame that
// handles a sight request skips firing, melee, turret exit and interaction.
void Hud::UpdateActions(int ms)
{
    Character* c = m_character;
    if (!c)
        return;
    m_shotRequested = false;
    bool const leaveCover = DetectEvent(kEventCover, true);
    if (leaveCover && !c->CanExitCoverFront())
        ResetCameraRecenterTimer();
    // Saved before the new reading; the pair tells UpdateFireAndActions a new press from a held
    // one.
    m_fireLastFrame = m_fireNow;
    m_fireNow = DetectEvent(kEventFire, true);
    // The trigger is let go each frame and pressed again in UpdateFireAndActions while the fire
    // event lasts. Firing thus stops by itself when the event ends or another branch takes the
    // frame.
    c->ReleaseTrigger();
    if (DetectEvent(kEventStatistics, true)) {
        PlayHudSound(kStatisticsSound);
        m_showMPStats = !m_showMPStats;
    }
    if (!m_multiplayer && DetectEvent(kEventObjectiveOff, true))
        if (MenuHUD* hints = GetHintOverlay())
            hints->StopObjective();

    // The press is taken even when the character may not crouch; it is then lost, and the vault
    // below is still considered.
    if (DetectEvent(kEventCrouch, true) && c->HasFlag(Character::CF_MAY_CROUCH)) {
        if (c->IsCrouched())
            c->Stand();
        else
            c->Crouch(false);
        ResetCameraRecenterTimer();
    } else if ((leaveCover && c->CanExitCoverFront()) || m_exitCoverTimer < 0) {
        // The button, or pushing towards the cover long enough, vaults over it.
        c->StartExitCoverFront();
        ResetExitCoverTimer();
        ResetCameraRecenterTimer();
        // The vault is also started by a timer below zero, so it is left at exactly zero to keep
        // the next frame from vaulting again.
        m_exitCoverTimer = 0;
    }

    auto* weapon = dynamic_cast<Weapon*>(c->GetCurrentWeapon());
    bool const reloading = c->IsPerformingAction_Reload();
    // The event is read first, so a new press is taken even while an older request is still
    // pending.
    bool const sightAsked = DetectEvent(kEventIronSight, true) || m_ironSightPending;
    // On a turret or during a reload the request is not served: a new press is lost, while one
    // already pending stays so and is tried again afterwards.
    if (sightAsked && !c->IsUsingTurret() && !reloading) {
        // A sniper's shot or a weapon change finishes first; a slide drops the request.
        if (c->IsPerformingAction_Shoot() && weapon && weapon->IsSniper()) {
            m_ironSightPending = true;
        } else if (IsChangingWeapon(*c)) {
            m_ironSightPending = true;
        } else if (c->IsSliding()) {
            m_ironSightPending = false;
        } else if (!c->GetWeapons().empty() && ArmsCameraTransition() <= 0 && !IsGrabbingGrenade(*c) &&
                   c->CurrentAction() != Character::ACTION_THROW_GRENADE && c->CurrentAction() != Character::ACTION_MELEE &&
                   !c->IsInCutscene()) {
            // When the conditions above fail, the pending flag is left untouched: a request held
            // over from an earlier frame waits on, and a fresh press is dropped.
            ToggleIronSight();
            m_ironSightPending = false;
        }
    } else {
        UpdateFireAndActions(*c, weapon);
        if (DetectEvent(kEventLeaveTurret, true))
            c->RequestTurretExit();
        UpdateInteraction(*c);
    }
    UpdateKillStreakButton(*c);
    // Comes last, so that it sees the trigger as this frame left it, whichever branch ran above.
    m_trigger.Update(ms, *c, ShotRoll());
}

// At most one kind of action is handled per frame: each branch returns, so their order is the
// priority, from firing down to melee.
void Hud::UpdateFireAndActions(Character& c, Weapon* weapon)
{
    // While the arms' camera transition runs, fire does not claim the frame and the remaining
    // actions are tried instead.
    if (m_fireNow && ArmsCameraTransition() <= 0) {
        c.PressTrigger();
        m_shotRequested = true;
        ResetCameraRecenterTimer();
        if (!c.IsPerformingAction_Reload()) {
            // Asked right after PressTrigger, this shows whether the character accepted the press.
            // The refusal sounds on the first frame of a press only, not for as long as it is
            // held.
            if (!m_fireLastFrame && !c.IsPressingTrigger())
                PlayHudSound(kRefusedShotSound);
        } else if (!m_fireLastFrame && weapon && weapon->GetAmmo() > 0) {
            // A new press ends a reload while the magazine still holds rounds; a held one does not.
            c.EndAction_Reload();
        }
        return;
    }
    if (UpdateGrenadeActions(c) || UpdateWeaponSwitch(c))
        return;
    if (DetectEvent(kEventKillChainCycle, true)) {
        ResetCameraRecenterTimer();
        auto* strip = dynamic_cast<DraggableSWF*>(FindControl("killchain_icon"));
        bool const forward = strip && strip->GetDraggableDirection() == kSwipeLeft;
        if (strip)
            strip->swapWeapon();
        m_killChains.Cycle(forward);
        SetKillChainIcon();
        return;
    }
    if (DetectEvent(kEventReload, true)) {
        if (auto* selector = dynamic_cast<DraggableSWF*>(FindControl("mc_weapons")))
            selector->m_slideState = DraggableSWF::kReturnToCentre;
        // With a grenade in hand this button reloads nothing; it lets go of a grenade the player
        // aims.
        if (!IsGrabbingGrenade(c)) {
            ResetCameraRecenterTimer();
            if (weapon && !weapon->IsReloadComplete()) {
                c.ExitIronSight(-1);
                c.StartAction_Reload();
            }
        } else if (!AutoAimGrenade()) {
            ReleaseGrenade();
        }
        return;
    }
    // The character receives the offset 0, 1 or 2, not the event number.
    if (int const pick = FirstEvent(kEventPickWeapon, 3); pick >= 0) {
        ResetCameraRecenterTimer();
        c.StartAction_PickWeapon(pick);
        return;
    }
    if (DetectEvent(kEventPerk, true)) {
        ResetCameraRecenterTimer();
        UsePerk(c);
        return;
    }
    if (int const gun = FirstEvent(kEventAC130, 3); gun >= 0) {
        SetAC130Weapon(gun);
        return;
    }
    if (DetectEvent(kEventInfraInvert, true)) {
        if (PostEffects* effects = PostEffects::s_instance)
            effects->ToggleInfraEffectInverted();
        return;
    }
    if (int const generic = FirstEvent(kEventGeneric, 2); generic >= 0) {
        ResetCameraRecenterTimer();
        c.StartAction_Generic(generic);
        return;
    }
    if (DetectEvent(kEventThrowAtScreen, true)) {
        ResetCameraRecenterTimer();
        // The grenade is in hand and its destination placed on the screen.
        if (IsGrabbingGrenade(c) && c.GetHeldGrenade()) {
            c.StartAction_ThrowGrenadeFromScreenPos();
            ShowGrenadeThrow(false);
            // Thrown, the grenade needs its marker no more.
            if (m_world)
                m_world->ActivateGrenadeDest(false);
        }
        return;
    }
    // Ends the frame's actions before melee is looked at, so neither a shake nor a press strikes
    // in this frame.
    if (DetectEvent(kEventNoMelee, true))
        return;
    UpdateMelee(c);
}

void Hud::UpdateInteraction(Character& c)
{
    bool const cutscene = c.IsInCutscene();
    // The event is read last on purpose: while the character is busy or leaving cover the tap is
    // not taken. A cutscene lifts only the first of these two bars.
    if ((c.IsPerformingAction() && !cutscene) || c.IsExitingCover() || !DetectEvent(kEventInteract, true))
        return;
    // In a cutscene the tap answers the world's quick-time event.
    if (cutscene) {
        if (m_world && m_world->IsQteActive())
            QTEClicked(true);
        return;
    }
    auto* clickable = dynamic_cast<ClickableObject*>(FindControl("ClickableObject"));
    // An inactive control counts as having no target, whatever object it still holds.
    GameObject* target = clickable && clickable->IsActive() ? clickable->GetTargetObject() : nullptr;
    // Not while the camera still blends (into or out of the sight).
    HudTargetView const& view = GetTargetView();
    // The view test is forced, because the stored answer may be some frames old or belong to
    // another object.
    if (target && IsObjectAccessible(target, true) && view.CameraBlendDone() && view.FovBlendDone())
        target->Trigger(&c, 0, nullptr);
}
