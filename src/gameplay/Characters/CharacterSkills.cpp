// The character's side of match skills: the gadgets a player places on the ground and the kill
// chains his streaks unlock. Gadget and kill-chain objects come from the world's pools; the match
// spawns them on every machine for the character. The kill chains answer a code the world turns
// into a HUD warning.
#include "Characters/Character.h"
#include "Characters/CharacterSkillIds.h"
#include "Characters/Context/CharacterContext.h"
#include "World/World.h"

#include <cmath>

namespace {

// Places gadgets and calls in kill chains, taking objects from the world's pools by metatype. A
// gadget takes two steps: UseSkill starts the throw action and spends a use, and the matching
// EndAction later puts the object at the character's feet. A kill chain runs in one call: it
// checks floor and pool, prepares the object, requests its spawn and answers a code. No object is
// held between a check and its use, so the throw's end asks the pool again.
constexpr int kJammer = 233;
constexpr int kClaymore = 95;
constexpr int kExplosive = 87;
constexpr int kSensor = 1564;
constexpr int kAirstrike = 12;
constexpr int kHelicopter = 224;
constexpr int kBomber = 72;
constexpr int kNuke = 1515;
constexpr int kTurretTeam0 = 48;
constexpr int kTurretTeam1 = 49;
constexpr int kSatelliteMs = 20000;
// Walkable (bit 0) and none of the blocking bits 6, 7 and 8.
constexpr std::uint32_t kPlaceMask = 0x1c1;
// Compared after masking, so other bits don't matter: tile 0x03 masks to 0x01 and is free, while
// 0x41 keeps bit 6 and is refused.
constexpr std::uint32_t kPlaceFree = 0x1;

// The gadget of an action and its metatype.
struct Gadget {
    int action;
    int metatype;
};
// Start and end share one pair, so the action begun and the object placed can't drift apart.
constexpr Gadget kClaymoreGadget{Character::ACTION_THROW_CLAYMORE, kClaymore};
constexpr Gadget kExplosiveGadget{Character::ACTION_THROW_EXPLOSIVE, kExplosive};
constexpr Gadget kSensorGadget{Character::ACTION_THROW_SENSOR, kSensor};
constexpr Gadget kJammerGadget{Character::ACTION_THROW_JAMMER, kJammer};

// Null means no world or no free object. Callers look again after a successful check, so they
// count on a lookup leaving the object in its pool.
GameObject* FreeObject(World const* world, int metatype)
{
    return world ? world->GetAvailableObject(metatype) : nullptr;
}

} // namespace

void Character::SetSkill(int skill)
{
    // The mask has 32 bits and a shift outside 0 to 31 is undefined, so other numbers are ignored.
    // Skill 14 sets 0x4000.
    if (skill >= 0 && skill < 32)
        m_skillMask |= 1u << skill;
}

bool Character::IsStandingOnFloor() const
{
    return CurrentFloor() >= 0;
}

// Only the four gadget skills can be used; any other number answers false and costs nothing.
bool Character::UseSkill(int skill)
{
    bool started = false;
    switch (skill) {
    case SkillId::CLAYMORE: started = PerformAction_ThrowClaymore(); break;
    case SkillId::EXPLOSIVE: started = PerformAction_ThrowExplosive(); break;
    case SkillId::SENSOR: started = PerformAction_ThrowSensor(); break;
    case SkillId::JAMMER: started = PerformAction_ThrowJammer(); break;
    default: return false;
    }
    // The use is spent when the throw starts, not when the object lands; a throw that could not
    // start is free. A category other than 0 or 1 has no counter to lower.
    if (started) {
        int const category = m_context->SkillCategory(skill);
        if (category >= 0 && category < 2)
            --m_skillUses[category];
    }
    return started;
}

namespace {

bool StartGadget(Character& c, World const* world, Gadget g)
{
    // Checked before the action is set, so a refused throw leaves the current action alone.
    if (!FreeObject(world, g.metatype) || !c.IsStandingOnFloor())
        return false;
    c.SetAction(g.action);
    return true;
}

// Whether the path tile under a point lets a gadget or a turret stand there.
bool PlaceFree(CharacterContext const& context, GameObject::vec3 const& at)
{
    float height = 0.0f;
    std::uint32_t tile = 0;
    // The tile is read only if the probe succeeds; the height is filled in but not needed.
    return context.ProbeGridFloor(at, height, tile) && (tile & kPlaceMask) == kPlaceFree;
}

void EndGadget(Character& c, World const* world, CharacterContext& context, Gadget g)
{
    // An end call for a throw that is no longer the current action must neither place an object
    // nor end the action that replaced it.
    if (c.CurrentAction() != g.action)
        return;
    // The pool and the floor may have changed since the throw began, so both are tested again.
    GameObject* object = FreeObject(world, g.metatype);
    if (object && c.IsStandingOnFloor() && PlaceFree(context, c.GetPosition())) {
        object->SetPosition(c.GetPosition());
        object->SetRotation(c.GetRotation());
        context.RequestSpawnNetworkObject(object, &c);
    }
    // Runs even when nothing was placed, so a failed placement doesn't leave the character in the
    // throw.
    c.EndAction();
}

} // namespace

bool Character::PerformAction_ThrowClaymore() { return StartGadget(*this, m_world, kClaymoreGadget); }
bool Character::PerformAction_ThrowExplosive() { return StartGadget(*this, m_world, kExplosiveGadget); }
bool Character::PerformAction_ThrowSensor() { return StartGadget(*this, m_world, kSensorGadget); }
bool Character::PerformAction_ThrowJammer() { return StartGadget(*this, m_world, kJammerGadget); }
void Character::EndAction_ThrowClaymore() { EndGadget(*this, m_world, *m_context, kClaymoreGadget); }
void Character::EndAction_ThrowExplosive() { EndGadget(*this, m_world, *m_context, kExplosiveGadget); }
void Character::EndAction_ThrowSensor() { EndGadget(*this, m_world, *m_context, kSensorGadget); }
void Character::EndAction_ThrowJammer() { EndGadget(*this, m_world, *m_context, kJammerGadget); }

// Needs neither floor nor pool object and so has no code to answer. A second call restarts the 20
// seconds instead of adding to them.
void Character::StartKillchainSatellite()
{
    m_satelliteTimer = kSatelliteMs;
    m_context->killChainCounter = 0;
}

namespace {

// The three aircraft share the sky: each needs all three pools free.
bool AircraftFree(World const* world)
{
    return FreeObject(world, kBomber) && FreeObject(world, kAirstrike) && FreeObject(world, kHelicopter);
}

// An aircraft starts where its first target waits: placed there while briefly in play.
void PrepareAircraft(GameObject& aircraft)
{
    aircraft.Respawn();
    // Without a first target the aircraft keeps the position it has.
    if (GameObject* first = aircraft.GetTargetListObject(0))
        aircraft.SetPosition(first->GetPosition());
    aircraft.Unspawn(false);
}

} // namespace

// The floor is tested before the pools, so a character in the air gets KILLCHAIN_NO_PLACE even
// when no aircraft is free. A refusal leaves the kill chain counter untouched.
int Character::PerformAction_CallAirstrike()
{
    if (!IsStandingOnFloor())
        return KILLCHAIN_NO_PLACE;
    if (!AircraftFree(m_world))
        return KILLCHAIN_NO_OBJECT;
    m_context->RequestSpawnNetworkObject(FreeObject(m_world, kAirstrike), this);
    m_context->killChainCounter = 0;
    return KILLCHAIN_DONE;
}

int Character::PerformAction_CallHelico()
{
    if (!IsStandingOnFloor())
        return KILLCHAIN_NO_PLACE;
    if (!AircraftFree(m_world))
        return KILLCHAIN_NO_OBJECT;
    // Used without a null test because AircraftFree has just found one in this pool.
    GameObject* helicopter = FreeObject(m_world, kHelicopter);
    PrepareAircraft(*helicopter);
    m_context->RequestSpawnNetworkObject(helicopter, this);
    m_context->killChainCounter = 0;
    return KILLCHAIN_DONE;
}

int Character::PerformAction_CallBomber()
{
    if (!IsStandingOnFloor())
        return KILLCHAIN_NO_PLACE;
    if (!AircraftFree(m_world))
        return KILLCHAIN_NO_OBJECT;
    GameObject* bomber = FreeObject(m_world, kBomber);
    // Must come before the spawn request, so that the bomber is already at its first target when
    // it is requested.
    PrepareAircraft(*bomber);
    m_context->RequestSpawnNetworkObject(bomber, this);
    m_context->killChainCounter = 0;
    return KILLCHAIN_DONE;
}

int Character::PerformAction_CallNuke()
{
    if (!IsStandingOnFloor())
        return KILLCHAIN_NO_PLACE;
    // Asks only for its own pool, so aircraft in the sky don't hold it back.
    GameObject* nuke = FreeObject(m_world, kNuke);
    if (!nuke)
        return KILLCHAIN_NO_OBJECT;
    nuke->Respawn();
    nuke->Unspawn(false);
    m_context->RequestSpawnNetworkObject(nuke, this);
    // Unlike the other kill chains, this one doesn't clear the counter: -1 becomes 1, while 0 or 5
    // stays.
    if (m_context->killChainCounter < 0)
        m_context->killChainCounter = 1;
    return KILLCHAIN_DONE;
}

int Character::PerformAction_ThrowTurret()
{
    // One turret per character, whichever of the two kinds it is.
    if (m_context->OwnsPerkObject(this, kTurretTeam0) || m_context->OwnsPerkObject(this, kTurretTeam1))
        return KILLCHAIN_TURRET_STANDS;
    GameObject* turret = nullptr;
    int const mode = m_context->gameMode;
    // In these modes either kind will do, the second only when the first has none free; in other
    // modes the team decides and there is no substitute.
    if (mode == 0 || mode == 3) {
        turret = FreeObject(m_world, kTurretTeam0);
        if (!turret)
            turret = FreeObject(m_world, kTurretTeam1);
    } else {
        turret = FreeObject(m_world, GetTeam() == 1 ? kTurretTeam1 : kTurretTeam0);
    }
    // Being off the floor answers KILLCHAIN_NO_OBJECT here, not KILLCHAIN_NO_PLACE as for the
    // aircraft.
    if (!turret || !IsStandingOnFloor())
        return KILLCHAIN_NO_OBJECT;

    float const yaw = m_rotation.Y;
    // The spot is 100 units away horizontally and 75 up, turned by the yaw: yaw 0 gives an offset
    // of (0, 75, 100), a quarter turn about (-100, 75, 0).
    vec3 pos = m_position + vec3(-100.0f * std::sin(yaw), 75.0f, 100.0f * std::cos(yaw));
    bool haveFallback = false;
    vec3 fallback;
    // The fallback replaces the spot only when the search fails and yet offers one; otherwise pos
    // goes on to the tile test, which has the last word.
    if (!GetSafeDropPosition(haveFallback, pos, fallback, true) && haveFallback)
        pos = fallback;
    if (!PlaceFree(*m_context, pos))
        return KILLCHAIN_NO_PLACE;
    turret->SetPosition(pos);
    // Only the yaw is passed on, so the turret stands upright.
    turret->SetRotation(vec3(0.0f, yaw, 0.0f));
    m_context->RequestSpawnNetworkObject(turret, this);
    m_context->killChainCounter = 0;
    return KILLCHAIN_DONE;
}
