// A character's grenades: the stock by type, the grenade taken into the hand from the world's
// pool, the throw (along the view, at the player's marker, or solved to fall on a soldier's
// target), the grenade launcher's round and the swap of types at a rack.
#include "Characters/Character.h"

#include "Characters/Context/CharacterContext.h"
#include "Characters/Equipment/CharacterGrenadeInfo.h"
#include "Core/MathConstants.h"
#include "World/World.h"
#include "AI/AwarenessInfo.h"
#include "World/Objects/GrenadeMetatypes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDirectThrowSpeed = 1900.0f;
// Default speeds for a throw given no strength; a throw solved onto a point works out its own
// speed instead.
constexpr float kImpactThrowSpeed = 6000.0f;
// Added to the direction's vertical part before it is normalized again, so a level throw leaves
// about 5 degrees upward (atan 0.09).
constexpr float kThrowLift = 0.09f;
constexpr std::uint32_t kNetworkDriven = 1u << 29;
// Horizontal extents below this are a throw straight up or down: there is nothing to solve.
constexpr float kMinSolvedDistance = 1.0f;

// The cast gives null both for a null object and for one of another kind, so callers test only the
// result.
CharacterGrenadeInfo* GrenadeInfo(GameObject* object)
{
    return dynamic_cast<CharacterGrenadeInfo*>(object);
}

bool ValidType(int type)
{
    return type >= 0 && type < Character::kGrenadeTypes;
}

} // namespace

// Only type 0 has a metatype of its own for the player. Type 2 and any number not listed fall to
// the marker.
int Character::GrenadeMetatype(int type, bool player)
{
    switch (type) {
    case 0: return player ? GrenadeMetatype::kType0Player : GrenadeMetatype::kType0;
    case 1: return GrenadeMetatype::kFlash;
    case 3: return GrenadeMetatype::kType3;
    case 4: return GrenadeMetatype::kImpact;
    case 5: return GrenadeMetatype::kSticky;
    case 6: return GrenadeMetatype::kType6;
    default: return GrenadeMetatype::kMarker;
    }
}

// The way back from GrenadeMetatype, with -1 for a metatype that is no hand grenade. A type 0
// grenade thrown back also gives -1, which makes RemoveGrenade leave the stock alone.
int Character::GrenadeTypeOfMetatype(int metatype, bool throwBack)
{
    switch (metatype) {
    case GrenadeMetatype::kMarker: return 2;
    case GrenadeMetatype::kType3: return 3;
    case GrenadeMetatype::kFlash: return 1;
    case GrenadeMetatype::kImpact: return 4;
    case GrenadeMetatype::kSticky: return 5;
    case GrenadeMetatype::kType6: return 6;
    case GrenadeMetatype::kType0Player:
    case GrenadeMetatype::kType0: return throwBack ? -1 : 0;
    default: return -1;
    }
}

int Character::GetNumGrenades(int type) const
{
    return ValidType(type) ? m_grenades[type] : 0;
}

// Stores the count as given, with no cap at the maximum; AddGrenades is the one that caps.
void Character::SetNumGrenades(int count, int type)
{
    if (ValidType(type))
        m_grenades[type] = count;
}

int Character::GetMaxGrenades(int type) const
{
    return ValidType(type) ? m_maxGrenades[type] : 0;
}

void Character::SetMaxGrenades(int count, int type)
{
    if (ValidType(type))
        m_maxGrenades[type] = count;
}

bool Character::IsFullOfGrenade(int type) const
{
    return ValidType(type) && m_grenades[type] >= m_maxGrenades[type];
}

// Only the type now selected can be refilled. With 3 in stock and a maximum of 4, adding 3 leaves
// 4, and true is returned even when the cap let nothing in.
bool Character::AddGrenades(int count, int type)
{
    if (!ValidType(type) || type != m_currentGrenade)
        return false;
    m_grenades[type] = std::min(m_grenades[type] + count, m_maxGrenades[type]);
    return true;
}

// Type 2 is skipped in favour of 3 and numbers above 6 wrap to 0; other types come back unchanged.
int Character::GetNextGrenadeId() const
{
    if (m_currentGrenade == 2)
        return 3;
    return m_currentGrenade > 6 ? 0 : m_currentGrenade;
}

int Character::SwitchGrenade()
{
    m_currentGrenade = GetNextGrenadeId();
    return m_currentGrenade;
}

// ---------------------------------------------------------------------------------------------
// The grenade in the hand

namespace {

// Off the hand, and no node of the hand kept for a later holder.
void LetGoOfGrenade(GameObject& grenade)
{
    grenade.Detach();
    grenade.m_attachObject = nullptr;
    grenade.m_attachNodeName.clear();
}

} // namespace

// Does nothing while a grenade is in the hand, so repeated calls do not draw a second one from the
// pool. When the pool has none the hand stays empty, and callers must test m_heldGrenade.
void Character::TakeGrenade(int metatype)
{
    if (m_heldGrenade || !m_world)
        return;
    if (GameObject* grenade = m_world->GetAvailableObject(metatype))
        TakeGrenade(grenade);
}

// Shared by grenades from the pool and those picked up to be thrown back, hence the two ways of
// finding the room.
void Character::TakeGrenade(GameObject* grenade)
{
    if (!grenade)
        return;
    m_heldGrenade = grenade;
    grenade->m_owner = this;
    m_status |= HAS_OWNED_OBJECTS;
    // Moved to the character before the room is looked up, because the lookup goes by where the
    // grenade stands.
    grenade->SetPosition(m_position);
    CharacterGrenadeInfo* info = GrenadeInfo(grenade);
    if (IsMain() && info)
        info->SetFirstPerson(true);
    // Its room is found anew where it now is (a respawn finds it by itself).
    if (grenade->IsUnspawned())
        grenade->Respawn();
    else
        grenade->InitRoom();
    vec3 view;
    // True only when m_fpArms exists, so the holder chosen next is never null. In first person the
    // grenade hangs on the arms' left hand, otherwise on the body's own node.
    bool const armsView = ArmsViewDirection(view);
    GameObject* holder = armsView ? m_fpArms : this;
    char const* node = armsView ? "HandGunHoldLeft" : "HandGunHold";
    // A model without the hand's node leaves it where the character stands.
    grenade->AttachToObject(holder, node);
    // PlaceHeldGrenade reads this holder to tell whether the arms' model has to be brought up to
    // date first.
    grenade->m_attachObject = holder;
    grenade->m_attachNodeName = node;
    if (info)
        info->Hold();
    PlaceHeldGrenade();
    // The false marks a grenade still held; the throw activates it again with true.
    grenade->Activate(this, false);
}

// Called when the grenade is taken and again just before it is thrown, so that its position can be
// read as the hand's. A grenade that did not attach keeps the position it has.
void Character::PlaceHeldGrenade()
{
    GameObject* grenade = m_heldGrenade;
    if (!grenade || !grenade->IsAttached())
        return;
    // The arms' model is placed where they are now before the hand is read: one not drawn since
    // they moved (or never drawn) would give the hand where they stood before.
    GameObject* holder = grenade->m_attachObject;
    if (holder == m_fpArms && (holder->m_status & DIRTY))
        holder->Synchronize3dObject();
    grenade->UpdateAttachment();
}

// Type -1 stands for the selected type, here and in StartAction_ThrowGrenade.
void Character::StartAction_GrabGrenade(int type)
{
    ExitIronSight(-1);
    m_grabbedGrenade = type == -1 ? m_currentGrenade : type;
    m_action = ACTION_GRAB_GRENADE;
    // Type 4 is not held ready: it is taken and its throw started in one call. The throw's own
    // TakeGrenade then finds the hand full and returns, so no second grenade is drawn.
    if (m_grabbedGrenade == 4) {
        PerformAction_GrabGrenade();
        StartAction_ThrowGrenade(nullptr, -1);
    }
}

void Character::PerformAction_GrabGrenade()
{
    TakeGrenade(GrenadeMetatype(m_grabbedGrenade, IsMain()));
}

// Only marks the action and hides the marker. The grenade stays in the hand until
// PerformAction_ReleaseGrenade.
void Character::StartAction_ReleaseGrenade()
{
    m_action = ACTION_RELEASE_GRENADE;
    m_context->HideGrenadeMarker();
}

void Character::PerformAction_ReleaseGrenade()
{
    ReleaseGrenade();
    EndAction();
}

// Puts an unthrown grenade away. The stock needs no refund, since it is lowered only by
// RemoveGrenade at the throw.
void Character::ReleaseGrenade()
{
    if (GameObject* grenade = m_heldGrenade) {
        CharacterGrenadeInfo* info = GrenadeInfo(grenade);
        if (IsMain() && info)
            info->SetFirstPerson(false);
        LetGoOfGrenade(*grenade);
        grenade->Unspawn(false);
    }
    // Cleared even when the hand was empty, so a grab that found nothing in the pool is forgotten
    // too.
    m_heldGrenade = nullptr;
    m_grabbedGrenade = -1;
}

// ---------------------------------------------------------------------------------------------
// The throw

bool Character::StartAction_ThrowGrenade(GameObject* grenade, int type)
{
    // A repeated start during a throw keeps the grenade already in hand; going on would exit iron
    // sight again and could change m_isThrowingBack halfway.
    if (m_action == ACTION_THROW_GRENADE && m_heldGrenade)
        return true;
    if (IsMain())
        m_context->StopKillCam();
    ExitIronSight(-1);
    // A grenade passed in is one being thrown back. The flag set here later decides how the throw
    // is aimed, which fuse it gets and whether it costs stock.
    if (grenade) {
        TakeGrenade(grenade);
        m_isThrowingBack = true;
    } else {
        m_grabbedGrenade = type == -1 ? m_currentGrenade : type;
        TakeGrenade(GrenadeMetatype(m_grabbedGrenade, IsMain()));
        m_isThrowingBack = false;
    }
    m_action = ACTION_THROW_GRENADE;
    // The event needs a grenade really in hand, as the pool may have had none; the function
    // returns true even then.
    if (IsAlly() && m_heldGrenade) {
        int const metatype = m_heldGrenade->m_metatype;
        if (metatype == GrenadeMetatype::kType0Player || metatype == GrenadeMetatype::kType0)
            m_context->PlayCustomEvent(6746);
        else if (metatype == GrenadeMetatype::kFlash)
            m_context->PlayCustomEvent(6735);
    }
    return true;
}

// Takes no grenade itself: one must already be in the hand, or PerformAction_ThrowGrenade will
// return without throwing.
void Character::StartAction_ThrowGrenadeFromScreenPos()
{
    m_action = ACTION_THROW_GRENADE;
    m_isThrowingBack = false;
}

// Picks a horizontal speed from the distance, which fixes the flight time, then finds the vertical
// speed that meets the height difference in that time. Gravity is signed, negative pulling down.
// For a level 1000 units at gravity -980: speed 1000, time 1 s, vertical speed 490. When it
// returns false, out is untouched.
bool Character::SolveGrenadeThrow(vec3 const& from, vec3 to, float gravity, int defaultFuseMs, Character* target,
                                  GrenadeThrow& out)
{
    vec3 d = to - from;
    float length = d.getLength();
    // A target too far away is pulled in along the same line, so the throw falls short in the
    // right direction rather than failing.
    if (length > kMaxThrowDistance) {
        d *= kMaxThrowDistance / length;
        length = kMaxThrowDistance;
    }
    if (!IsMain()) {
        // Soldiers aim short and miss by up to 500 units in a random direction.
        if (length > 0.0f)
            d *= 0.8f * length / d.getLength();
        // The remainder gives ten steps: for non-negative random values the miss is 0 to 450 units
        // in steps of 50, turned by 0 to 324 degrees in steps of 36.
        float const error = 500.0f * static_cast<float>(m_context->Rand() % 10) / 10.0f;
        float const turn = static_cast<float>(m_context->Rand() % 10) / 10.0f * kTwoPi;
        d += vec3(error * std::sin(turn), 0.0f, error * std::cos(turn));
    }
    float const h = d.Y;
    float const distance = std::sqrt(d.X * d.X + d.Z * d.Z);
    // Straight above or below: the time of flight would divide by zero.
    if (distance < kMinSolvedDistance)
        return false;
    // Half a unit of speed for each unit of distance, on top of 500. At 2000 units that is 1500, a
    // flight of 1.33 s; at this speed no flight reaches 2 s.
    float speed = 500.0f + distance * 0.01f * 50.0f;
    // A target higher up with just one visible point gets a slower throw, which flies longer and
    // so arcs higher. As speed is at least 500 here, the result stays at 300 or more.
    if (h > 0.0f && target && GetNumVisiblePoints(target) == 1)
        speed = std::max(0.6f * speed, 0.01f);
    float time = distance / speed;
    out.fuseMs = defaultFuseMs;
    // An impact grenade (negative fuse) has no fuse to fit the flight into.
    if (target && defaultFuseMs > 0 && time > static_cast<float>(defaultFuseMs) / 1000.0f) {
        // The flight is squeezed into the fuse by throwing faster. Over 3000 units the speed would
        // be 2000 and the time 1.5 s; with a 1000 ms fuse it becomes 3000 and 1 s. The -1 replaces
        // the default fuse time.
        time = static_cast<float>(defaultFuseMs) / 1000.0f;
        speed = distance / time;
        out.fuseMs = -1;
    }
    out.velocity.X = d.X / distance * speed;
    out.velocity.Z = d.Z / distance * speed;
    // Solves h = v * t + g * t * t / 2 for v. Time is above zero because the distance was checked
    // above.
    out.velocity.Y = (h - 0.5f * gravity * time * time) / time;
    return true;
}

// Turns the held grenade into a flying one: aim, velocity, release, the match's consent, then the
// stock. The strength matters only when no aimed solution is used; -1 picks the default speed.
void Character::PerformAction_ThrowGrenade(int strength)
{
    GameObject* grenade = m_heldGrenade;
    CharacterGrenadeInfo* info = GrenadeInfo(grenade);
    if (!grenade || !info)
        return;
    // It leaves from the hand where the hand is now, in the room there.
    if (grenade->IsAttached()) {
        PlaceHeldGrenade();
        grenade->InitRoom();
    }
    bool const player = IsMain();
    if (player) {
        info->SetFirstPerson(false);
        if (m_world)
            m_world->GetLevelStats().ClearKillsWithOneMagazine();
    }
    int const metatype = grenade->m_metatype;
    float const force = strength == -1 ? (metatype == GrenadeMetatype::kImpact ? kImpactThrowSpeed : kDirectThrowSpeed)
                                       : static_cast<float>(strength);

    bool aimed = false;
    vec3 aimPoint;
    Character* targetCharacter = nullptr;
    if (player) {
        // The player's own throw goes to the marker unless auto aim is on. A marker grenade uses
        // it in every case, while other grenades thrown back follow the view.
        if ((!m_context->IsGrenadeAutoAim() && !m_isThrowingBack) || metatype == GrenadeMetatype::kMarker) {
            aimed = m_context->GrenadeMarker(aimPoint);
            m_context->HideGrenadeMarker();
            if (metatype == GrenadeMetatype::kMarker)
                m_context->DeactivateHudButton(0);
        }
    } else if (m_shootTarget) {
        // A shoot target comes before a detected enemy, who is aimed at where last seen. If
        // neither applies, the throw follows the soldier's direction.
        aimed = true;
        aimPoint = m_shootTarget->GetPosition();
        // If this gives null the point is still aimed at, but the flight is not fitted to the fuse
        // and nobody is told of an incoming grenade.
        targetCharacter = Cast(m_shootTarget);
    } else if (m_detectedEnemy && m_awarenessInfo && m_awarenessInfo->WasVisible(m_detectedEnemy)) {
        aimed = true;
        aimPoint = m_awarenessInfo->GetLastVisiblePos(m_detectedEnemy);
        targetCharacter = Cast(m_detectedEnemy);
    }

    vec3 velocity;
    int fuse = -1;
    GrenadeThrow solved;
    // A failed solve, such as a point straight below, falls through to the direct throw.
    if (aimed && SolveGrenadeThrow(grenade->GetPosition(), aimPoint, info->GetGravity(), info->GetDefaultExplodeTime(),
                                   targetCharacter, solved)) {
        velocity = solved.velocity;
        fuse = solved.fuseMs;
        if (targetCharacter)
            targetCharacter->m_incomingGrenade = grenade;
    } else {
        vec3 direction;
        bool const cameraFocus = ArmsViewDirection(direction);
        if (!cameraFocus)
            direction = GetDirection();
        // Impact grenades fly exactly along the view; the others get the small lift.
        if (metatype != GrenadeMetatype::kImpact)
            direction.Y += kThrowLift;
        direction.normalize();
        velocity = direction * force;
        // In first person the thrower's own movement carries over to the grenade.
        if (cameraFocus)
            velocity += GetLastVelocity();
        fuse = -1;
    }

    LetGoOfGrenade(*grenade);
    // A thrown-back grenade keeps counting its own fuse.
    if (m_isThrowingBack)
        fuse = -1;
    if (m_context->inMatch) {
        // A grenade with an explode time sends what is left of it: 3000 ms with the timer at 1200
        // sends 1800. Otherwise the fuse chosen above is sent.
        int const sent = info->GetExplodeTime() >= 1 ? info->GetExplodeTime() - info->GetExplodeTimer() : fuse;
        if (!m_context->RequestThrowGrenade(metatype, this, grenade->GetPosition(), velocity, sent)) {
            // A refused throw puts the grenade away and returns before RemoveGrenade, so it costs
            // nothing.
            grenade->Unspawn(false);
            m_heldGrenade = nullptr;
            m_grabbedGrenade = -1;
            return;
        }
        grenade->m_flags |= kNetworkDriven;
    }
    info->Throw(this, velocity, fuse);
    grenade->Activate(this, true);
    // Must run before m_heldGrenade is cleared, because the type to take from the stock is read
    // from that grenade.
    RemoveGrenade();
    m_heldGrenade = nullptr;
    m_grabbedGrenade = -1;
}

// Charges the type actually held, which can differ from the selected one. The count never drops
// below zero; outside a match the player's extra grenades pay once that type is used up.
void Character::RemoveGrenade()
{
    if (!m_heldGrenade)
        return;
    int const type = GrenadeTypeOfMetatype(m_heldGrenade->m_metatype, m_isThrowingBack);
    if (type < 0)
        return;
    if (m_grenades[type] > 0)
        --m_grenades[type];
    else if (IsMain() && !m_context->inMatch && m_context->ExtraGrenades() > 0)
        m_context->RemoveExtraGrenade();
}

void Character::EndAction_ThrowGrenade()
{
    EndActionIf(ACTION_THROW_GRENADE);
    // Set ahead of the early returns, so the pause applies whether or not the type changes.
    m_grenadeCooldown = kGrenadeCooldownMs;
    if (!ValidType(m_currentGrenade) || m_grenades[m_currentGrenade] > 0)
        return;
    // Extra grenades can still supply the selected type, so it stays selected at a count of zero.
    if (IsMain() && !m_context->inMatch && m_context->ExtraGrenades() > 0)
        return;
    // Looks from the next type onward, wrapping round, and stops at the first with stock. If all
    // are empty the selection stays.
    for (int step = 1; step < kGrenadeTypes; ++step) {
        int const type = (m_currentGrenade + step) % kGrenadeTypes;
        if (m_grenades[type] > 0) {
            m_currentGrenade = type;
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Launched rounds

bool Character::ArmsViewDirection(vec3& direction) const
{
    // Without arms the context is not asked and the direction is left alone, so callers need their
    // own fallback.
    return m_fpArms && m_context->FirstPersonViewDirection(direction);
}

// Readies a projectile and returns the way it should go: the view, else the shoot target's torso,
// else the facing. The torso case is a full offset, not a unit vector, so the caller must
// normalize it.
Character::vec3 Character::PrepareLaunch(GameObject& projectile, vec3 const& origin, bool turn)
{
    projectile.m_owner = this;
    m_status |= HAS_OWNED_OBJECTS;
    // Respawned at the character, which settles its room there, and only then moved to the launch
    // point.
    projectile.SetPosition(m_position);
    projectile.Respawn();
    projectile.SetPosition(origin);
    if (turn) {
        float const pitch = m_fpArms ? m_fpArms->GetRotation().X : 0.0f;
        projectile.SetRotation(vec3(pitch, m_rotation.Y + kQuarterTurn, 0.0f));
    }
    vec3 direction;
    if (ArmsViewDirection(direction))
        return direction;
    if (Character* target = Cast(m_shootTarget))
        return target->GetTorsoPosition() - origin;
    return GetDirection();
}

// Launches a round at once, with no grab or throw action and no charge to the stock. Null means
// nothing was launched: no world, no fitting object in the pool, or a refused request.
GameObject* Character::ShootGrenade()
{
    bool const match = m_context->inMatch;
    int const metatype = IsMain() ? (match ? GrenadeMetatype::kLauncherPlayerInMatch : GrenadeMetatype::kLauncherPlayer)
                                  : (match ? GrenadeMetatype::kLauncherOtherInMatch : GrenadeMetatype::kLauncherOther);
    GameObject* grenade = m_world ? m_world->GetAvailableObject(metatype) : nullptr;
    CharacterGrenadeInfo* info = GrenadeInfo(grenade);
    if (!grenade || !info)
        return nullptr;
    // The round counts as held only within this call; both ways out below clear it.
    m_heldGrenade = grenade;
    // The muzzle is the scene's: the round leaves from the shooter's place.
    vec3 direction = PrepareLaunch(*grenade, m_position, true);
    direction.normalize();
    vec3 const velocity = direction * kLauncherSpeed;
    if (match && !m_context->RequestThrowGrenade(GrenadeMetatype::kLauncherPlayerInMatch, this, grenade->GetPosition(), velocity, -1)) {
        grenade->Unspawn(false);
        m_heldGrenade = nullptr;
        return nullptr;
    }
    info->Throw(this, velocity, -1);
    grenade->Activate(this, true);
    m_heldGrenade = nullptr;
    return grenade;
}

// ---------------------------------------------------------------------------------------------
// Swapping types at a rack

void Character::StartAction_SwapGrenade(int type)
{
    m_action = ACTION_SWAP_GRENADE;
    m_swapGrenadeId = type;
}

// The rack is told the old type, the new type and the old type's stock, and its answer becomes the
// new type's stock, uncapped.
void Character::PerformAction_SwapGrenade(GrenadeExchange const& rack)
{
    int const oldType = m_currentGrenade;
    int const newType = m_swapGrenadeId;
    // Checked before the type changes, so a missing rack or a swap id of -1 leaves the character
    // as it was.
    if (!rack || !ValidType(newType))
        return;
    m_currentGrenade = newType;
    SetNumGrenades(rack(oldType, newType, GetNumGrenades(oldType)), newType);
}

void Character::EndAction_SwapGrenade()
{
    EndActionIf(ACTION_SWAP_GRENADE);
    m_swapGrenadeId = -1;
}

bool Character::MayThrowGrenade(int type) const
{
    // An invalid type counts as zero grenades and is refused here too. Extra grenades are not
    // considered.
    return m_world && m_action == ACTION_NONE && !IsAttached() && !m_heldGrenade && GetNumGrenades(type) > 0;
}
