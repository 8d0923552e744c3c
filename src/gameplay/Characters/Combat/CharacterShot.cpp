/*
 * Resolves a character's shot from the fire sound to the blood. PerformAction_Shoot gathers the
 * hits first, from the caller's roll for the player and from IsTargetHit for others, and sums the
 * damage per target in a Result before any health is touched. PlayTraces and Bleed then read the
 * Result's codes and last target to draw tracers, impacts and blood. A player's shot also leaves
 * marks in the world's shot state, which PlayRicochet and PlayShellcasings turn into sounds, and a
 * recoil sum that GetRecoilAttenuation works off once the shooting stops.
 */
#include "Characters/Combat/CharacterShot.h"

#include "Characters/Character.h"
#include "Characters/CharacterSkillIds.h"
#include "Characters/Equipment/CharacterArms.h"
#include "Characters/Context/CharacterContext.h"
#include "Core/MathConstants.h"
#include "Weapons/RocketShot.h"
#include "Weapons/Weapon.h"

#include "Effects/BulletTraceManager.h"
#include "Scene/Engine/CustomMaterialUserData.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Rooms/SceneRoom.h"
#include "World/World.h"

#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/collision/ISceneCollisionManager.h"

#include <algorithm>
#include <cmath>

namespace {

// In degrees per second: GetRecoilAttenuation scales it by milliseconds and converts it to
// radians, so 100 ms recover 4.3 degrees.
constexpr float kRecoveryWithoutWeapon = 43.0f;

// The impact a bullet leaves on a surface of that collision kind.
int MaterialImpact(int material, int fallback)
{
    switch (material) {
    case CollisionMaterial::Concrete: return 76;
    case CollisionMaterial::Wood: return 83;
    case CollisionMaterial::Metal: return 79;
    case CollisionMaterial::Glass: return 78;
    case CollisionMaterial::Soft: return 81;
    case CollisionMaterial::Water: return 82;
    default: return fallback;
    }
}

Character* AsCharacter(GameObject* o)
{
    return o && o->IsCharacter() ? static_cast<Character*>(o) : nullptr;
}

// Where the shooter stands seen from the target, degrees 0..360 from the target's facing.
float DirectionFrom(Character const& target, GameObject const& shooter)
{
    GameObject::vec3 const d = shooter.GetPosition() - target.GetPosition();
    // Yaw 0 faces +Z, hence the quarter turn taken off. For a target at yaw 0, a shooter on +Z
    // gives 0 and one on +X gives -90. fmod keeps the minus sign, so the last step adds 360 and
    // returns 270.
    float const yaw = std::atan2(d.Z, d.X) - kPi / 2.0f;
    float deg = (yaw - target.m_rotation.Y) / kDegToRad;
    deg = std::fmod(deg, 360.0f);
    return deg < 0.0f ? deg + 360.0f : deg;
}

} // namespace

// Null when nothing is held and also when the held object is no Weapon; both cases take the
// weaponless paths.
Weapon* CharacterShot::CurrentWeapon() const
{
    return dynamic_cast<Weapon*>(m_c.GetCurrentWeapon());
}

// Decides by chance whether a character other than the player hits its shoot target. The
// exclusions come before any random draw, and a null target is a miss, which PerformAction_Shoot
// relies on when it sets the target aside.
bool CharacterShot::IsTargetHit()
{
    Character* target = AsCharacter(m_c.m_shootTarget);
    if (!target || !m_c.IsEnemyWith(*target))
        return false;
    // A shooter that keeps track of what it sees shoots only at what it sees.
    if (m_c.m_awarenessInfo && !m_c.IsInVisibles(target))
        return false;
    // An ally settled on its cover is out of reach.
    if (target->IsAlly() && !target->IsMain() && target->GetCoverObject() && target->m_warpedToCover)
        return false;
    CharacterContext& context = m_c.Context();
    Weapon* weapon = CurrentWeapon();
    float const distanceSQ = m_c.GetPosition().getDistanceFromSQ(target->GetPosition());
    if (!weapon) {
        // A far chance of 100 or more hits at every distance, whatever the near chance is, and
        // draws no random number.
        if (m_c.m_unarmedHitChanceFar >= 100)
            return true;
        return static_cast<float>(context.Rand() % 100) < UnarmedHitChance(std::sqrt(distanceSQ));
    }
    float chance = weapon->GetAccuracy();
    // Compared as squares to spare the root. The two cuts multiply: an accuracy of 80 with both
    // settings at 50 falls to 40 and then to 20.
    if (distanceSQ > kFarSQ) {
        // Far off, a target someone else already shoots at, or a player the game is helping, is
        // harder to hit.
        if (target->m_shotAtBy && target->m_shotAtBy != &m_c)
            chance *= static_cast<float>(m_c.m_accuracyBusyTarget) / 100.0f;
        if (target->IsMain() && target->m_difficultyHelpActive)
            chance *= static_cast<float>(m_c.m_accuracyVsPlayerFlag) / 100.0f;
    }
    // The draw runs from 0 to 99, so a chance of 100 cannot miss and a chance of 0 cannot hit.
    bool const hit = static_cast<float>(context.Rand() % 100) < chance;
    if (!hit && m_c.IsAlly() && target->IsHuman() && !target->IsMain())
        context.PlayCustomEvent(kAllyMissEvent);
    return hit;
}

// Blends linearly between the near and far chances. With 80 percent at 100 units and 20 percent at
// 500, a distance of 200 gives 80 - 60 * 100 / 400 = 65. Past both early returns the distance lies
// strictly between the limits, so the divisor is above zero.
float CharacterShot::UnarmedHitChance(float distance) const
{
    float const nearD = static_cast<float>(m_c.m_unarmedHitNear);
    float const farD = static_cast<float>(m_c.m_unarmedHitFar);
    float const nearChance = static_cast<float>(m_c.m_unarmedHitChanceNear);
    float const farChance = static_cast<float>(m_c.m_unarmedHitChanceFar);
    if (distance <= nearD)
        return nearChance;
    if (distance >= farD)
        return farChance;
    return nearChance + (farChance - nearChance) * (distance - nearD) / (farD - nearD);
}

// Runs in a fixed order: recoil, hits, damage sums, the weapon's own Shoot, health, then traces
// and blood. The roll fills in the player's hits and screen point for each pellet; without one the
// player hits nothing. Other characters ignore it.
CharacterShot::Result CharacterShot::PerformAction_Shoot(Roll const& roll, int soundId, bool loop)
{
    Result result;
    Weapon* weapon = CurrentWeapon();
    bool const player = m_c.IsMain();
    // The player branches below use the weapon without testing it and depend on this return.
    if (player && !weapon)
        return result;
    result.fired = true;
    // The fire sound plays on the character's own fire emitters, taken in turn.
    if (soundId >= 0)
        m_c.PlayFireSound(soundId, loop);

    if (player) {
        // The burst drifts the view while the trigger is held.
        CharacterArms* arms = CharacterArms::Of(m_c.GetFPArms());
        if (arms && m_c.IsPerformingAction_Shoot() && !arms->IsShootingDampingActive()) {
            float const yaw = m_c.IsInIronSight() ? weapon->m_dampIronSightYawScale : 1.0f;
            float const tilt = m_c.IsInIronSight() ? weapon->m_dampIronSightTiltScale : 1.0f;
            arms->StartShootingDamping(weapon->m_dampYawSpeedMin * yaw, weapon->m_dampYawSpeedMax * yaw,
                                       weapon->m_dampTiltSpeedMin * tilt, weapon->m_dampTiltSpeedMax * tilt, weapon->m_dampTime);
        }
        lumora::core::vector2df const kick = weapon->GetRecoil(m_c.IsCrouched());
        m_c.m_recoil[0] = kick.X;
        m_c.m_recoil[1] = kick.Y;
        m_c.m_recoilPitch += kick.Y;
        // Vertical kicks add up in m_recoilPitch. Once the sum would pass the floor it is held
        // there and this shot's vertical kick is dropped, so a long burst stops adding pitch.
        if (m_c.m_recoilPitch < kRecoilPitchFloor) {
            m_c.m_recoil[1] = 0.0f;
            m_c.m_recoilPitch = kRecoilPitchFloor;
        }
    }
    // Launchers hand the round to their projectile.
    if (weapon && (weapon->IsRPG() || weapon->IsGrenadeLauncher())) {
        // Launchers return before the target can be set aside, so there is nothing to put back on
        // this path.
        weapon->Shoot();
        if (weapon->IsRPG())
            RocketShot(m_c).ShootRocket(weapon->GetRocketType());
        else
            m_c.ShootGrenade();
        return result;
    }

    // A soldier turned away from its aim cannot hit with this shot.
    GameObject* const setAside = m_c.m_shootTarget;
    bool const turnedAway =
        !m_c.m_attachObject && !player && m_c.IsHuman() && setAside && !m_c.IsObjInFront(*setAside, kFacingLimit);
    // With a null target IsTargetHit fails, PlayTraces has no target to draw toward, and outside a
    // match no whizz is played. The target must stay away until the traces and blood are done, and
    // is put back at the end.
    if (turnedAway)
        m_c.m_shootTarget = nullptr;

    // An unsilenced shot of a character that shows itself by attacking is heard by its enemies.
    if (!(weapon && weapon->HasSilencer(false)) && m_c.m_revealsOnAttack > 0 && (m_c.m_flags & kRayVisible))
        AlertHearers();

    // The count indexes the result's points and codes, so it is held to kMaxPellets whatever the
    // weapon says.
    int const pellets = player ? std::clamp(weapon->GetPellets(), 1, kMaxPellets) : 1;
    float const baseDamage = weapon ? static_cast<float>(weapon->GetDamage()) : static_cast<float>(m_c.m_damage);
    float const threshold = weapon ? weapon->GetPenetration() : 1.0f;
    bool anyHit = false;
    result.pellets = pellets;

    for (int i = 0; i < pellets; ++i) {
        std::array<Hit, kMaxHits> hits{};
        int n = 0;
        bool humanHit = false;
        bool headShot = false;
        Character* pelletHit = nullptr;
        if (player) {
            lumora::core::vector2df& point = result.points[static_cast<std::size_t>(i)];
            point = {-1.0f, -1.0f};
            n = roll ? std::clamp(roll(i, hits.data(), kMaxHits, point), 0, kMaxHits) : 0;
            // The mark of an earlier shot goes with a miss, unless this shot has hit already.
            if (n == 0 && !anyHit)
                m_c.Context().HideHitMark();
            anyHit = anyHit || n > 0;
        } else if (IsTargetHit()) {
            anyHit = true;
            if (Character* target = AsCharacter(m_c.m_shootTarget)) {
                hits[0] = {target, PART_NONE};
                n = 1;
                // The player does not count as human here, so a soldier's hit on the player is
                // coded PELLET_OTHER, for which SpawnHitImpact leaves no blood.
                humanHit = target->IsHuman() && !target->IsMain();
            }
        }
        float power = 1.0f;
        // A player's pellet passes through targets in the order the roll lists them, while its
        // remaining power is at least the weapon's threshold. With a threshold of 0.5 and two
        // targets of resistance 40, power goes from 1 to 0.6 to 0.36: the second target takes 60
        // percent of the damage and a third is not reached. Each pellet starts again at full
        // power.
        for (int h = 0; h < n && threshold <= power; ++h) {
            Character* target = AsCharacter(hits[static_cast<std::size_t>(h)].target);
            if (!target)
                continue;
            int const part = hits[static_cast<std::size_t>(h)].part;
            float damage = baseDamage;
            pelletHit = target;
            if (player) {
                humanHit = humanHit || target->IsHuman();
                target->m_lastHitZone = part;
                // A match's armoured head takes the head shot without its multiplier.
                bool const armouredHead = m_c.Context().inMatch && part == PART_HEAD &&
                                          target->HasSkill(SkillId::HEALTH) && target->SkillLevel(SkillId::HEALTH) > 0;
                // The scales multiply. A base of 40 with a head scale of 3, a distance factor of
                // 0.5 and power 0.6 deals 36; an armoured head skips only the zone scale and takes
                // 12.
                if (part >= 0 && !armouredHead)
                    damage *= weapon->GetHitZoneDamageScale(part);
                damage *= weapon->GetDamageMultiplierFromDistance(*target);
                if (part == PART_CHEST && target->IsHuman())
                    damage *= weapon->GetDamageMultiplierFromOrientation(*target);
                damage *= power;
                if (part >= 0)
                    headShot = part == PART_HEAD;
            }
            // Shot in the back by a soldier outside a match.
            if (!player && !m_c.Context().inMatch && target->IsMain() && !target->IsObjInFront(m_c, kPi / 2.0f))
                damage *= 2.0f;
            // A soldier hits a person it sees half of by half the chance.
            if (!player && target->IsHuman() && m_c.m_awarenessInfo) {
                // With no visible point the chance is 0 and the damage is always dropped. Only the
                // damage: the pellet is already marked as a hit, so its code, tracer and blood
                // still follow the target.
                int const chance = kChancePerSeenPoint * std::clamp(m_c.GetNumVisiblePoints(target), 0, 2);
                if (!(m_c.Context().Rand() % 100 < chance))
                    continue;
            }

            auto const end = result.damages.begin() + result.damageCount;
            // Hits on one target are merged over all pellets, so it receives a single DamageHealth
            // call and can be counted as one kill at most. One head shot among them marks the
            // whole sum. A merged hit leaves the pellet's power as it was.
            auto const found = std::find_if(result.damages.begin(), end, [&](Damage const& e) { return e.target == target; });
            if (found != end) {
                found->damage += damage;
                found->headShot = found->headShot || (player && headShot);
                continue;
            }
            if (result.damageCount >= kMaxTargets)
                continue;
            result.damages[static_cast<std::size_t>(result.damageCount++)] = {target, damage, player && headShot};
            if (player) {
                float const resistance = part >= 0 && static_cast<std::size_t>(part) < target->m_resistances.size()
                                             ? target->m_resistances[static_cast<std::size_t>(part)]
                                             : 0.0f;
                power *= 1.0f - resistance / 100.0f;
            }
        }
        int& code = result.codes[static_cast<std::size_t>(i)];
        // anyHit lasts for the whole shot, while humanHit and headShot start afresh with each
        // pellet. If pellet 0 hits a person and pellet 1 misses, the codes are PELLET_HUMAN and
        // PELLET_OTHER. A head hit on something that is not human is PELLET_OTHER as well, since
        // that test comes first.
        if (anyHit && !humanHit)
            code = PELLET_OTHER;
        else if (headShot)
            code = PELLET_HEAD;
        else if (anyHit)
            code = PELLET_HUMAN;
        // Overwritten by each pellet, so it is null when the last one hit no character. Bleed
        // pairs it with the last pellet's code.
        result.lastHit = pelletHit;
    }

    if (weapon)
        weapon->Shoot();

    for (int e = 0; e < result.damageCount; ++e) {
        Damage const& d = result.damages[static_cast<std::size_t>(e)];
        Character::DamageType const type = d.headShot && weapon && weapon->HeadshotDamageType()
                                               ? Character::DAMAGE_HEADSHOT
                                               : Character::DAMAGE_BULLET;
        if (player && d.target->HasFlag(Character::CF_BLEEDS) && m_c.Context().IsHitMarkOn())
            m_c.Context().ShowHitMark();
        bool const playerHurt = d.target->IsMain() && !d.target->IsInCutscene();
        if (playerHurt)
            d.target->Context().ShowDamageOverlay();
        CharacterArms* hitArms = playerHurt ? CharacterArms::Of(d.target->GetFPArms()) : nullptr;
        if (hitArms)
            hitArms->Shake(0, 1.0f, DirectionFrom(*d.target, m_c));
        // A return of 1 is counted as a kill. The shoot target is then cleared, so IsTargetHit
        // fails until a new one is set.
        if (d.target->DamageHealth(&m_c, d.damage, type) == 1) {
            ++result.kills;
            m_c.m_shootTarget = nullptr;
            if (CharacterArms* arms = player && !(weapon && weapon->IsTurret()) ? CharacterArms::Of(m_c.GetFPArms()) : nullptr)
                arms->TryStartKillCam(d.target, d.headShot);
        }
    }
    PlayTraces(result);
    Bleed(result);
    if (turnedAway)
        m_c.m_shootTarget = setAside;
    return result;
}

// Works out one aim line, scatters it, then casts a ray for each of the player's pellets or a
// single ray for others. A shot that draws no trace returns early and so leaves no impact and no
// mark in the shot state either.
void CharacterShot::PlayTraces(Result const& result)
{
    Weapon* weapon = CurrentWeapon();
    World* world = m_c.m_world;
    CustomSceneManager* scene = world ? world->GetRoomScene() : nullptr;
    if (!scene)
        return;
    // Without a weapon one shot in three draws its trace.
    if (weapon ? !weapon->ShouldNextBulletTrace() : m_c.Context().Rand() % 3 != 0)
        return;
    bool const player = m_c.IsMain();
    bool const ironSight = m_c.IsInIronSight();
    GameObject::vec3 origin = weapon ? weapon->ComputeBulletOrigin() : m_c.GetPosition();
    if (weapon && ironSight)
        origin.Y += 6.0f;
    boost::intrusive_ptr<lumora::scene::ICameraSceneNode> const& camera = scene->getActiveCamera();
    float const far = camera ? camera->getFarValue() : scene->GetFarClip();
    CharacterArms const* arms = CharacterArms::Of(m_c.GetFPArms());
    Character const* target = AsCharacter(m_c.m_shootTarget);
    int bound = 100;
    GameObject::vec3 direction;
    // A character that was hit comes first, with a scatter of 20 so that the tracer ends near the
    // body. The other cases keep 100: the camera's view, the target that was missed, and last the
    // shooter's own facing and pitch.
    if (result.lastHit) {
        direction = result.lastHit->GetTorsoPosition() - origin;
        bound = 20;
    } else if (arms && arms->HasCameraFocus()) {
        direction = scene->GetCameraDirection() * far;
    } else if (target) {
        direction = target->GetTorsoPosition() - origin;
    } else {
        direction = m_c.GetDirection() * far;
        direction.Y = far * std::sin(m_c.m_upperBodyPitch);
    }
    bool const steady = weapon && weapon->IsSniper() && ironSight;
    if (steady)
        bound = 1;
    // A steady sniper passes a spread of 1, which leaves the roll a single value instead of a
    // range.
    NextTraceScatter(bound, steady ? 1 : 2 * bound);
    float const side = m_c.m_rotation.Y + kPi / 2.0f;
    direction.X += m_c.m_traceScatter[0] * std::sin(side);
    direction.Z += m_c.m_traceScatter[0] * std::cos(side);
    direction.Y += m_c.m_traceScatter[1];

    // Without a weapon every traced shot leaves its impact.
    bool const impactNow = !weapon || weapon->ShouldNextBulletImpact();
    lumora::scene::ISceneCollisionManager* collision = scene->getSceneCollisionManager();
    int const rays = player ? std::clamp(result.pellets, 1, kMaxPellets) : 1;
    bool rayHit = false;
    PhysicalMap::CollisionResult hit;
    for (int i = 0; i < rays; ++i) {
        GameObject::vec3 start = origin;
        // Twice the length, so a ray aimed at a body also reaches the surface behind it.
        GameObject::vec3 ray = direction * 2.0f;
        lumora::core::vector2df const& point = result.points[static_cast<std::size_t>(i)];
        // The player's pellet flies where it landed on the screen: the view's ray through it.
        if (player && camera && collision && point.X >= 0.0f && point.Y >= 0.0f) {
            lumora::core::vector2d<int> const pixel(static_cast<int>(point.X), static_cast<int>(point.Y));
            lumora::core::line3df const line = collision->getRayFromScreenCoordinates(pixel, camera);
            start = line.start;
            ray = line.end - line.start;
        }
        int const code = result.codes[static_cast<std::size_t>(i)];
        // The platform the player rides is met before the level around it.
        GameObject* const platform = player ? PlatformHit(start, ray, hit) : nullptr;
        if (!platform)
            hit = world->CollideRay(&m_c, start, ray, nullptr, nullptr, true);
        if (hit.m_distance <= 0.0f)
            continue;
        rayHit = true;
        // The tracer and the whizz test below end where the ray met something; with several
        // pellets, the last ray that did so decides.
        direction = hit.m_position - origin;
        // Only a pellet that hit nobody asks what the surface is made of.
        int const material = code == PELLET_NOTHING ? hit.m_material : -1;
        if (impactNow && hit.m_type == PhysicalMap::CollisionResult::k_room)
            SpawnHitImpact(code, material, result.lastHit, hit, platform);
        if (player && weapon) {
            world->GetShotState().hit = true;
            world->GetShotState().hitMaterial = material;
            // PlayRicochet(true) refuses an empty weapon, so the sound of the last round has to be
            // started from here.
            if (weapon->GetAmmo() <= 0 || weapon->GetTraceCycle() == 1)
                PlayRicochet(false);
        }
    }
    if (player) {
        if (!rayHit)
            world->GetShotState().hit = false;
        world->GetShotState().shellCasingsDue = true;
    }
    // Through the sight only a turret's trace shows.
    if (!(ironSight && weapon && !weapon->IsTurret())) {
        if (weapon) {
            weapon->PlayBulletTrace(origin, direction);
        } else if (BulletTraceManager* tracers = world->GetBulletTraceManager()) {
            LevelSceneObject const* model = m_c.Get3DObject();
            if (lumora::scene::ISceneNode* root = model ? model->GetSceneNode() : nullptr)
                tracers->PlayBulletTrace(root, origin + direction, kUnarmedTraceWidth, kUnarmedTraceLength);
        }
    }
    // A whizz needs every pellet of the shot to have hit nobody.
    if (std::none_of(result.codes.begin(), result.codes.begin() + result.pellets, [](int code) { return code != PELLET_NOTHING; }) &&
        WhizzesByPlayer(origin, direction))
        PlayWhizz(origin);
}

void CharacterShot::Bleed(Result const& result)
{
    Character* hit = result.lastHit;
    LevelSceneObject const* model = hit ? hit->Get3DObject() : nullptr;
    Weapon const* weapon = CurrentWeapon();
    // The model test comes first because it also covers a null target, which the next tests would
    // dereference.
    if (!model || hit->IsMain() || !m_c.Context().IsBloodOn() || !m_c.m_world)
        return;
    if (weapon && !weapon->ShouldNextBulletImpact())
        return;
    // Only near and in view: blood farther off would not be seen.
    float const distanceSQ = m_c.m_world->GetScene().GetDistanceSQForLOD(*model);
    if (distanceSQ < 0.0f || distanceSQ >= kBloodDistanceSQ)
        return;
    // A character that never flinches shows no blood.
    if (hit->IsHuman() && hit->m_flinchChance > 0)
        hit->StartBlood(result.codes[static_cast<std::size_t>(result.pellets - 1)] == PELLET_HEAD);
}

// Passes the shot's position and squared distance to living human enemies. One that has
// m_soundHeard set is skipped and gets no second sound.
void CharacterShot::AlertHearers()
{
    GameObject::vec3 const at = m_c.GetPosition();
    for (Character* enemy : m_c.GetCharacters(true))
        if (!enemy->IsUnspawned() && enemy->IsHuman() && enemy->GetHealthPoints() > 0.0f && !enemy->m_soundHeard)
            enemy->AddDetectedSound(at, at.getDistanceFromSQ(enemy->GetPosition()), AwarenessCharacter::kNoiseShot);
}

bool CharacterShot::WhizzesByPlayer(GameObject::vec3 const& origin, GameObject::vec3 const& direction) const
{
    GameObject const* player = m_c.m_world ? m_c.m_world->GetPlayer() : nullptr;
    if (!player || &m_c == player)
        return false;
    // In a match others' shots are not aimed at this player: the line must pass through it.
    if (m_c.Context().inMatch) {
        GameObject::box3 box;
        player->GetBoundingVolume(box);
        return box.intersectsWithLine(origin, origin + direction);
    }
    // Outside a match, being the shooter's target is enough, however wide the shot went.
    return m_c.m_shootTarget == player;
}

void CharacterShot::PlayWhizz(GameObject::vec3 const& origin)
{
    int const sound = m_c.Context().Rand() % 2 == 0 ? kWhizzSound : kWhizzSound + 1;
    // The offset is taken in the shooter's turned and scaled frame: the bullet's origin it is.
    GameObject::vec3 const d = origin - m_c.GetPosition();
    float const c = std::cos(m_c.m_rotation.Y), s = std::sin(m_c.m_rotation.Y);
    // Undoes the shooter's yaw, so that +Z means ahead. At yaw 90 degrees an offset of (-10, 0, 0)
    // becomes (0, 0, 10). Dividing by the scale follows, so a scale of 2 makes it 5, and an axis
    // of zero scale gives 0 instead of a division by zero.
    GameObject::vec3 local(d.X * c + d.Z * s, d.Y, d.Z * c - d.X * s);
    GameObject::vec3 const scale = m_c.GetScale();
    local.X = scale.X != 0.0f ? local.X / scale.X : 0.0f;
    local.Y = scale.Y != 0.0f ? local.Y / scale.Y : 0.0f;
    local.Z = scale.Z != 0.0f ? local.Z / scale.Z : 0.0f;
    m_c.PlaySoundOffset(sound, local, false, false, 0, 1.0f);
}

// Writes to hit only when the ray meets the object the character follows; on null the caller casts
// into the world instead.
GameObject* CharacterShot::PlatformHit(GameObject::vec3 const& start, GameObject::vec3 const& ray,
                                       PhysicalMap::CollisionResult& hit) const
{
    GameObject* const platform = m_c.m_followObject;
    LevelSceneObject* const model = platform ? platform->Get3DObject() : nullptr;
    GameObject::vec3 point;
    lumora::core::triangle3df triangle;
    if (!model || !model->CollideRay(start, ray, point, triangle))
        return nullptr;
    // As the room's own surface, of metal, where the player is.
    hit = PhysicalMap::CollisionResult{};
    hit.m_position = point;
    // PlayTraces reads a distance of zero or less as nothing met, hence the lower bound for a shot
    // that starts on the platform's surface.
    hit.m_distance = std::max(point.getDistanceFrom(start), kPlatformHitMin);
    hit.m_type = PhysicalMap::CollisionResult::k_room;
    hit.m_owner = m_c.m_room;
    hit.m_triangle = triangle;
    hit.m_material = kPlatformMaterial;
    return platform;
}

void CharacterShot::SpawnHitImpact(int code, int material, Character const* lastHit,
                                   PhysicalMap::CollisionResult const& hit, GameObject* platform)
{
    World& world = *m_c.m_world;
    // A surface too far from the character that was hit gets no mark at all.
    if (lastHit && lastHit->GetPosition().getDistanceFrom(hit.m_position) >= kImpactReach)
        return;
    bool const blood = m_c.Context().IsBloodOn();
    int impact = world.GetShotState().defaultImpact;
    if (code == PELLET_NOTHING) {
        impact = platform ? kPlatformImpact : MaterialImpact(material, world.GetShotState().defaultImpact);
    } else if (code != PELLET_OTHER && blood && lastHit) {
        // Blood behind a character hit on the body or head, nearer to the shooter than the wall.
        float const wall = m_c.GetPosition().getDistanceFromSQ(hit.m_position);
        // Comparing the squared distances is enough to tell which is nearer. When blood is off or
        // the wall is nearer, the default impact stays.
        if (m_c.GetPosition().getDistanceFromSQ(lastHit->GetPosition()) < wall)
            impact = code == PELLET_HEAD && m_c.CanSpawnOnFloor(hit) ? kHeadBloodImpact : kBloodImpact;
    }
    lumora::core::triangle3df const& t = hit.m_triangle;
    GameObject* spawned = m_c.SpawnImpact(impact, hit.m_position, t.pointA, t.pointB, t.pointC);
    if (!spawned)
        return;
    if (auto* room = static_cast<SceneRoom*>(hit.m_owner); room && spawned->m_room != room)
        spawned->ChangeRoom(room);
    // A mark on the platform rides along with it.
    if (platform)
        spawned->SetFollowObject(platform, 0);
}

// Turns the hit noted by PlayTraces into one sound. An early return leaves the mark in place, so a
// call made while the trigger is held loses nothing and a later one can still sound it.
void CharacterShot::PlayRicochet(bool needsAmmo)
{
    Weapon const* weapon = CurrentWeapon();
    World* world = m_c.m_world;
    if (!weapon || weapon->IsRPG() || weapon->IsGrenadeLauncher() || !world || !world->GetShotState().hit)
        return;
    if (needsAmmo && weapon->GetAmmo() <= 0)
        return;
    // An automatic burst still firing sounds its hit once the trigger is let go.
    if (needsAmmo && weapon->m_fireMode != 0 && m_c.Context().IsFireHeld(*world))
        return;
    // One hit sound at a time: a sound of a hit still playing drops the next.
    m_c.Context().PlayShotHitSound(*world, Character::RicochetSound(world->GetShotState().hitMaterial));
    // Consumes the mark; without this, the next call would sound the same hit again.
    world->GetShotState().hitMaterial = -1;
    world->GetShotState().hit = false;
}

// The due flag holds no count: ten shots fired with the trigger held give one casings sound after
// it is let go. It is cleared only once the sound is really due to play, so waiting does not lose
// it.
void CharacterShot::PlayShellcasings()
{
    Weapon const* weapon = CurrentWeapon();
    World* world = m_c.m_world;
    if (!weapon || weapon->IsRPG() || weapon->IsGrenadeLauncher() || !world || !world->GetShotState().shellCasingsDue)
        return;
    // An automatic still firing drops its casings once the trigger is let go.
    if (weapon->m_fireMode != 0 && m_c.Context().IsFireHeld(*world))
        return;
    world->GetShotState().shellCasingsDue = false;
    m_c.PlaySoundOffset(weapon->IsShotgun() ? kShotgunCasingsSound : kCasingsSound, GameObject::vec3(0.0f, -1.0f, 0.0f), false,
                        false, 0, 1.0f);
}

// Returns the pitch to give back this frame and takes the same amount off the sum, which is
// negative while recoil is owed. Nothing is given back during the shoot action.
lumora::core::vector2df CharacterShot::GetRecoilAttenuation(int dtMs)
{
    if (m_c.IsPerformingAction_Shoot() || m_c.m_recoilPitch >= 0.0f)
        return {0.0f, 0.0f};
    Weapon const* weapon = CurrentWeapon();
    float const recovery = weapon ? weapon->GetRecoilRecovery() : kRecoveryWithoutWeapon;
    float const step = -recovery * static_cast<float>(dtMs) * kDegToRad / 1000.0f;
    // Never gives back more than is owed. At 43 degrees per second and 100 ms frames, a sum of -10
    // degrees returns 4.3, 4.3 and then the remaining 1.4, ending at zero.
    float const pitch = m_c.m_recoilPitch > step ? -m_c.m_recoilPitch : -step;
    m_c.m_recoilPitch -= step;
    if (m_c.m_recoilPitch >= 0.0f)
        m_c.m_recoilPitch = 0.0f;
    return {0.0f, pitch};
}

// Moves the scatter on from the last shot's instead of drawing it anew, so successive tracers
// wander. A bound of 100 with a spread of 200 rolls -100 to 99, and a fifth of that is added: from
// 50, a roll of -100 leads to 30. The clamp also pulls in a value left by a wider bound, so 90
// becomes 20 at most under a bound of 20.
void CharacterShot::NextTraceScatter(int bound, int spread)
{
    CharacterContext& context = m_c.Context();
    // At least 1, since the spread is the divisor of the remainder.
    int const o = std::max(1, spread);
    auto roll = [&] { return static_cast<float>(context.Rand() % o - bound); };
    // Two zeros stand for no scatter yet, and the first shot takes full rolls.
    if (m_c.m_traceScatter[0] == 0.0f && m_c.m_traceScatter[1] == 0.0f) {
        m_c.m_traceScatter[0] = roll();
        m_c.m_traceScatter[1] = roll();
        return;
    }
    float const b = static_cast<float>(bound);
    for (float& s : m_c.m_traceScatter)
        s = std::clamp(s + roll() / 5.0f, -b, b);
}
