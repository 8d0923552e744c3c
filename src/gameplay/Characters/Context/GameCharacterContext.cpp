/*
 * Connects character code to the running game: its world, HUD, sound, settings and multiplayer
 * match. Each call looks these up afresh, mostly through Gameplay::s_instance, and checks for
 * null, so a method can run before a game exists or after it has gone. Many queries ask the live
 * system and fall back to the CharacterContext answer, while many commands call the base first and
 * then pass the same news to the live system. In a match, objects are turned into network ids and
 * requests go to the WorldSynchronizer. The ids of looped sounds in m_playing are the state that
 * PlaySound and StopSound share.
 */
#include "Characters/Context/GameCharacterContext.h"

#include "Characters/Character.h"
#include "Characters/Equipment/CharacterArms.h"
#include "Characters/Equipment/CharacterGrenadeInfo.h"
#include "Data/GameSettings.h"
#include "Level/ScreenEffects.h"
#include "Level/WorldQueries.h"
#include "Sound/SoundManager.h"
#include "Multiplayer/Match/MatchGameplayEvents.h"
#include "Multiplayer/Match/WorldMatchWorld.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "World/Objects/GameObject.h"
#include "AI/PathFinding.h"

#include "InGame/Gameplay.h"
#include "World/GameplayHud.h"
#include "World/World.h"

#include "vnwebtools/tracking/TrackingLog.h"

#include <algorithm>
#include <cmath>

// The address of a member of the Gameplay instance, so it is valid only as long as that instance;
// fetch it again for each use instead of storing it.
ScreenEffects* GameCharacterContext::Effects()
{
    return Gameplay::s_instance ? &Gameplay::s_instance->GetScreenEffects() : nullptr;
}

// Null both without a Gameplay instance and when the instance has no world, so one check by the
// caller covers both cases.
World* GameCharacterContext::Level()
{
    return Gameplay::s_instance ? Gameplay::s_instance->GetWorld() : nullptr;
}

namespace {

// Objects test their floor from this far above their place.
constexpr float kFloorProbeRaise = 50.0f;

// Probes from above the point, so that a point lying on the floor or slightly under it still finds
// that floor. A point at Y 100 is tested from Y 150. It succeeds only for a positive distance and
// a surface of the floor type; the outputs may have been written even when it returns false, so
// use them only on true.
bool GridFloor(World const* world, lumora::core::vector3df const& point, PhysicalMap::CollisionResult& floor, std::uint32_t& tile)
{
    floor = GameObject::CollideGridFloor(world, point + lumora::core::vector3df(0.0f, kFloorProbeRaise, 0.0f), tile, -1);
    return floor.m_distance > 0.0f && floor.m_type == PhysicalMap::CollisionResult::k_floor;
}

} // namespace

// Casts from one point to the other through the rooms, beginning in the room that holds the start
// point. The ray is handed over as an offset, not as an end point, and hit is written here only
// when something is struck.
bool GameCharacterContext::CollideRay(lumora::core::vector3df const& from, lumora::core::vector3df const& to,
                                      lumora::core::vector3df& hit) const
{
    World* world = Level();
    SceneRoom* room = world && world->GetRoomScene() ? world->GetRoomScene()->PickRoom(from, true) : nullptr;
    // Without a world, a room scene or a room around the start point there is nothing to begin
    // from, so the base class answers.
    if (!room)
        return CharacterContext::CollideRay(from, to, hit);
    world->NewRayId();
    PhysicalMap::CollisionResult const r = world->CollideRayRooms(room, from, to - from, nullptr, nullptr, true, true);
    // Written as a negated test so that a NaN distance also counts as a miss; a plain "<= 0" would
    // let it through as a hit.
    if (!(r.m_distance > 0.0f))
        return false;
    hit = r.m_position;
    return true;
}

// Gives the floor index found under the point. IsHole relies on this to choose the grid it
// searches, so a change here changes hole tests too.
int GameCharacterContext::PathGridAt(lumora::core::vector3df const& point) const
{
    PhysicalMap::CollisionResult floor;
    std::uint32_t tile = 0;
    return GridFloor(Level(), point, floor, tile) ? floor.m_floor : CharacterContext::PathGridAt(point);
}

// The tile coordinates are widened to float for the path finder. With no world or no path finder
// the change is dropped, and the base class isn't told.
void GameCharacterContext::UpdateTileCost(int grid, int x, int z, int delta)
{
    // The cost spreads three tiles around, four less a tile.
    if (PathFinding* finder = Level() ? Level()->GetPathFinding() : nullptr)
        finder->UpdateTileCost(grid, static_cast<float>(x), static_cast<float>(z), delta, 3, 4);
}

// Uses the same raised probe as PathGridAt, so both agree on which floor lies under a point. The
// height is that of the surface struck, not of the point given.
bool GameCharacterContext::ProbeGridFloor(lumora::core::vector3df const& point, float& height, std::uint32_t& tile) const
{
    PhysicalMap::CollisionResult floor;
    if (!GridFloor(Level(), point, floor, tile))
        return CharacterContext::ProbeGridFloor(point, height, tile);
    height = floor.m_position.Y;
    return true;
}

// The hole test needs both a path finder and a grid that isn't negative; if either is missing, the
// base class decides. Only X and Z go to the finder, as the height has already been used to pick
// the grid.
bool GameCharacterContext::IsHole(lumora::core::vector3df const& point, int tiles) const
{
    World* world = Level();
    PathFinding* finder = world ? world->GetPathFinding() : nullptr;
    int const grid = PathGridAt(point);
    return finder && grid >= 0 ? finder->IsHole(point.X, point.Z, grid, tiles) : CharacterContext::IsHole(point, tiles);
}

// Picks the room with the same call as CollideRay, so the index returned names the room in which a
// ray from this point would start.
int GameCharacterContext::RoomAt(lumora::core::vector3df const& point) const
{
    World* world = Level();
    CustomSceneManager const* scene = world ? world->GetRoomScene() : nullptr;
    SceneRoom const* room = scene ? scene->PickRoom(point, true) : nullptr;
    return room ? scene->GetRoomIndex(room) : CharacterContext::RoomAt(point);
}

// Once a HUD exists its answer is final, even when it is null; the base class is asked only when
// there is no HUD.
GameObject* GameCharacterContext::LockedOnTarget() const
{
    GameplayHud const* hud = Gameplay::s_instance ? Gameplay::s_instance->GetHud() : nullptr;
    return hud ? hud->LockedOnTarget() : CharacterContext::LockedOnTarget();
}

// Clears the base class and the HUD alike, because LockedOnTarget may read either one, depending
// on whether a HUD exists.
void GameCharacterContext::ResetLockOn()
{
    CharacterContext::ResetLockOn();
    if (GameplayHud* hud = Gameplay::s_instance ? Gameplay::s_instance->GetHud() : nullptr)
        hud->ResetLockOn();
}

// Has three outcomes: the base answer when the player or the first-person arms are missing, false
// when the arms lack camera focus, and otherwise a direction worked out from the rotations.
bool GameCharacterContext::FirstPersonViewDirection(lumora::core::vector3df& direction) const
{
    World* world = Level();
    Character const* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    CharacterArms const* arms = player ? CharacterArms::Of(player->GetFPArms()) : nullptr;
    if (!arms)
        return CharacterContext::FirstPersonViewDirection(direction);
    // This is a real "no", not a missing system, so it doesn't fall back to the base class, and
    // direction is left untouched.
    if (!arms->HasCameraFocus())
        return false;
    // The arms carry the view: their pitch (up positive) and the player's yaw.
    float const pitch = player->GetFPArms()->GetRotation().X, yaw = player->GetRotation().Y;
    // Angles are in radians and the result has length one. Yaw 0 and pitch 0 give (0, 0, 1); a yaw
    // of a quarter turn gives (-1, 0, 0), hence the minus on X; a pitch of a quarter turn gives
    // (0, 1, 0), straight up.
    direction = lumora::core::vector3df(-std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch));
    return true;
}

// The base class is told even when there are no screen effects to start.
void GameCharacterContext::StartPostEffect(int kind)
{
    CharacterContext::StartPostEffect(kind);
    if (ScreenEffects* effects = Effects())
        effects->StartPostEffect(kind);
}

void GameCharacterContext::StopPostEffect()
{
    CharacterContext::StopPostEffect();
    if (ScreenEffects* effects = Effects())
        effects->StopPostEffect();
}

// Reads the live effect where there is one, so an effect that was started or ended elsewhere in
// ScreenEffects shows up here too.
int GameCharacterContext::RunningPostEffect() const
{
    ScreenEffects const* effects = Effects();
    return effects ? effects->Current() : CharacterContext::RunningPostEffect();
}

void GameCharacterContext::StartFlash(int kind)
{
    // The flash runs for as many seconds as its kind says.
    if (ScreenEffects* effects = Effects())
        effects->m_flashDuration = static_cast<float>(kind);
    // Comes after the duration is stored, so the new length is already in place when the base
    // class handles the flash. Kind 2, for example, has stored 2.0f by now.
    CharacterContext::StartFlash(kind);
}

// Only looped sounds are remembered in m_playing; a one-shot is passed on each time it is asked
// for. A loop is recorded even when there is no sound manager, so it counts as started although
// nothing is heard.
void GameCharacterContext::PlaySound(int id, bool looped)
{
    if (looped) {
        // Callers may ask for the same loop again and again: while it is reported as playing, it
        // gets neither a second entry nor a second Play.
        if (IsSoundPlaying(id))
            return;
        m_playing.push_back(id);
    }
    if (SoundManager* sound = SoundManager::s_instance)
        sound->Play(id, looped, 0);
}

void GameCharacterContext::StopSound(int id, int fadeMs)
{
    // Removes each entry with this id and does nothing if there is none. The entry goes at once,
    // even if the sound manager still has a fade to run, so the loop may be started again during
    // the fade.
    m_playing.erase(std::remove(m_playing.begin(), m_playing.end(), id), m_playing.end());
    if (SoundManager* sound = SoundManager::s_instance)
        sound->Stop(id, fadeMs);
}

// The player's settings win when they exist; the context's own flag serves only without them.
// IsGodMode and IsGrenadeAutoAim choose in the same way.
bool GameCharacterContext::IsBloodOn() const
{
    GameSettings const* settings = GameSettings::GetInstance();
    return settings ? settings->IsDismembermentActive() : dismemberment;
}

int GameCharacterContext::GetDifficulty() const
{
    // -1 until the menus choose one (or a damaged save's value): the normal difficulty.
    GameSettings const* settings = GameSettings::GetInstance();
    // Both ends of the range count as chosen. Anything outside it is not passed on, and the
    // context's own difficulty is returned in its place.
    bool const chosen = settings && settings->m_difficulty >= GameSettings::DIFFICULTY_EASY &&
                        settings->m_difficulty <= GameSettings::DIFFICULTY_INSANE;
    return chosen ? settings->m_difficulty : difficulty;
}

bool GameCharacterContext::IsGodMode() const
{
    GameSettings const* settings = GameSettings::GetInstance();
    return settings ? settings->IsInGodMode() : godMode;
}

bool GameCharacterContext::IsGrenadeAutoAim() const
{
    GameSettings const* settings = GameSettings::GetInstance();
    return settings ? settings->m_autoAimGrenade : grenadeAutoAim;
}

// Asks the HUD that belongs to the given world. There is no base fallback here: without a HUD no
// fire button can be held, so the answer is false.
bool GameCharacterContext::IsFireHeld(World const& world) const
{
    GameplayHud const* hud = GameplayHud::OfWorld(&world);
    return hud && hud->IsFireHeld();
}

// The base class hears of the ammo first, HUD or not. The HUD commands below follow the same
// pattern, so they can be called when no HUD is up.
void GameCharacterContext::ShowAmmos(int kind, int amount)
{
    CharacterContext::ShowAmmos(kind, amount);
    if (GameplayHud* hud = GameplayHud::OfWorld(nullptr))
        hud->ShowAmmos(kind, amount);
}

bool GameCharacterContext::IsHitMarkOn() const
{
    GameSettings const* settings = GameSettings::GetInstance();
    return settings ? settings->m_hitMark : CharacterContext::IsHitMarkOn();
}

void GameCharacterContext::ShowHitMark()
{
    CharacterContext::ShowHitMark();
    if (GameplayHud* hud = GameplayHud::OfWorld(nullptr))
        hud->ShowHitMark();
}

// Counterpart of ShowHitMark; it too goes to both the base class and the HUD, so the two stay in
// step.
void GameCharacterContext::HideHitMark()
{
    CharacterContext::HideHitMark();
    if (GameplayHud* hud = GameplayHud::OfWorld(nullptr))
        hud->HideHitMark();
}

void GameCharacterContext::ClearHudDamage()
{
    CharacterContext::ClearHudDamage();
    if (GameplayHud* hud = GameplayHud::OfWorld(nullptr))
        hud->ClearDamage();
}

void GameCharacterContext::ShowDamageOverlay()
{
    CharacterContext::ShowDamageOverlay();
    if (GameplayHud* hud = GameplayHud::OfWorld(nullptr))
        hud->DamageOverlay_Hit();
}

void GameCharacterContext::ActivateTurretDisplay(bool on)
{
    CharacterContext::ActivateTurretDisplay(on);
    if (GameplayHud* hud = GameplayHud::OfWorld(nullptr)) {
        // The HUD has no single switch for this, so turning the turret display off means asking
        // for the normal one.
        if (on)
            hud->ActivateTurretDisplay();
        else
            hud->ActivateNormalDisplay();
    }
}

void GameCharacterContext::SetCrouchAnim(bool crouched)
{
    CharacterContext::SetCrouchAnim(crouched);
    if (GameplayHud* hud = GameplayHud::OfWorld(nullptr))
        hud->SetCrouchAnim(crouched);
}

void GameCharacterContext::ReleaseAllControls()
{
    CharacterContext::ReleaseAllControls();
    if (GameplayHud* hud = GameplayHud::OfWorld(nullptr))
        hud->ReleaseAllControls();
}

void GameCharacterContext::DeactivateHudButton(int button)
{
    CharacterContext::DeactivateHudButton(button);
    if (GameplayHud* hud = GameplayHud::OfWorld(nullptr))
        hud->DeactivateActionButton(button);
}

// Looks the HUD up by the character's own world, unlike the commands above, which pass no world.
void GameCharacterContext::UpdateHealthBar(Character& character)
{
    CharacterContext::UpdateHealthBar(character);
    if (GameplayHud* hud = GameplayHud::OfWorld(character.m_world))
        hud->UpdateCharaterHealthBar(&character);
}

// With a synchronizer the match state decides; without one the base class does, as in single
// player.
bool GameCharacterContext::IsMatchFinished() const
{
    WorldSynchronizer const* sync = Gameplay::s_instance ? Gameplay::s_instance->GetWorldSynchronizer() : nullptr;
    return sync ? sync->IsMatchFinished() : CharacterContext::IsMatchFinished();
}

void GameCharacterContext::HideArmory()
{
    CharacterContext::HideArmory();
    if (GameplayHud* hud = GameplayHud::OfWorld(nullptr))
        hud->HideArmory();
}

void GameCharacterContext::IgnoreCurrentSprintTouch()
{
    CharacterContext::IgnoreCurrentSprintTouch();
    if (GameplayHud* hud = GameplayHud::OfWorld(nullptr))
        hud->IgnoreCurrentSprintTouch();
}

// Goes through WorldQueries for the given world instead of straight to the sound manager, and
// never enters m_playing.
void GameCharacterContext::PlayShotHitSound(World& world, int id)
{
    WorldQueries(world).PlayShotHitSound(id);
}

void GameCharacterContext::PlayCustomEvent(int id)
{
    if (SoundManager* sound = SoundManager::s_instance)
        sound->PlayCustomEvent(id, nullptr, false);
}

// Goes from character to match slot, from slot to a chosen spawn point, and from there to its
// object. Outside a match it returns null without asking the base class, so callers must check the
// result.
GameObject* GameCharacterContext::RandomSpawnPointMP(Character& character)
{
    WorldMatchWorld* match = Gameplay::s_instance ? Gameplay::s_instance->GetMatchWorld() : nullptr;
    if (!match)
        return nullptr;
    return match->GetSpawnPointObject(match->ChooseSpawnPoint(match->SlotOf(&character)));
}

// In a match the start points are the match's: a free one of the team, taken.
GameObject* GameCharacterContext::StartPointMP(Character const& character, int slot, int team) const
{
    WorldMatchWorld* match = Gameplay::s_instance ? Gameplay::s_instance->GetMatchWorld() : nullptr;
    if (!match)
        return CharacterContext::StartPointMP(character, slot, team);
    // In a match only the slot and team matter; the character is used by the fallback alone. Since
    // the point is taken by this call, asking twice is not the same as asking once, although the
    // method is const.
    return match->TakeStartPointObject(slot, team);
}

// Ids share one number range: those below kMaxPlayers are player slots, the others are network
// objects counted from kFirstObjectId. So kFirstObjectId + 2 means network object 2. A negative
// id, such as the -1 from NetworkIdOf, gives null.
GameObject* GameCharacterContext::NetworkGameObject(int id) const
{
    WorldMatchWorld* match = Gameplay::s_instance ? Gameplay::s_instance->GetMatchWorld() : nullptr;
    if (!match || id < 0)
        return nullptr;
    if (id < WorldSynchronizer::kMaxPlayers)
        return match->GetCharacter(id);
    return match->GetNetworkObject(id - WorldSynchronizer::kFirstObjectId);
}

// The reverse of NetworkGameObject; without a match no object has an id, and the answer is -1.
int GameCharacterContext::NetworkIdOf(GameObject const* object) const
{
    WorldMatchWorld* match = Gameplay::s_instance ? Gameplay::s_instance->GetMatchWorld() : nullptr;
    return match ? match->NetworkIdOf(object) : -1;
}

// Adds a check on player slots before the plain lookup. With a high-water mark of 3, code 2 is
// looked up but code 3 gives null; object codes skip this check. Callers must be ready for null,
// as a code can arrive before its player does.
GameObject* GameCharacterContext::DecodeGameObjectPointer(int code) const
{
    Gameplay* game = Gameplay::s_instance;
    WorldSynchronizer* sync = game ? game->GetWorldSynchronizer() : nullptr;
    // A slot above the high-water mark has nobody in it yet on this device.
    if (!sync || (code < WorldSynchronizer::kMaxPlayers && code >= sync->GetSlotHighWater()))
        return nullptr;
    return NetworkGameObject(code);
}

// The code is simply the network id, which is what DecodeGameObjectPointer expects; the two must
// change together.
int GameCharacterContext::EncodeGameObjectPointer(GameObject const* object) const
{
    return NetworkIdOf(object);
}

void GameCharacterContext::UnspawnPerksOf(Character& character)
{
    Gameplay* game = Gameplay::s_instance;
    WorldSynchronizer* sync = game ? game->GetWorldSynchronizer() : nullptr;
    WorldMatchWorld* match = game ? game->GetMatchWorld() : nullptr;
    // The host takes them back; its world state tells the others.
    if (!sync || !match || sync->IsClient())
        return;
    // The count is read once before the loop. Empty places and perks already unspawned are passed
    // over, so a perk isn't unspawned twice, and only those owned by this very character are
    // touched.
    for (int i = 0, n = match->ModeObjectCount(MatchObjectKind::Perk); i < n; ++i)
        if (GameObject* perk = match->GetModeObject(MatchObjectKind::Perk, i); perk && !perk->IsUnspawned() && perk->GetOwner() == &character)
            perk->Unspawn(false);
}

// A character without a slot in the match can't be the VIP, so the slot is checked before the
// synchronizer is asked.
bool GameCharacterContext::IsVIP(Character const& character) const
{
    Gameplay* game = Gameplay::s_instance;
    WorldSynchronizer* sync = game ? game->GetWorldSynchronizer() : nullptr;
    WorldMatchWorld* match = game ? game->GetMatchWorld() : nullptr;
    int const slot = match ? match->SlotOf(&character) : -1;
    return sync && slot >= 0 && sync->IsVIP(slot);
}

// The base class is told on host and client alike; only the score below is kept to the host, or
// the same kill could be counted on several devices.
void GameCharacterContext::OnVipKilled(int team)
{
    CharacterContext::OnVipKilled(team);
    WorldSynchronizer* sync = Gameplay::s_instance ? Gameplay::s_instance->GetWorldSynchronizer() : nullptr;
    // The scores are the host's: a client hears of the point in the host's match state.
    if (sync && !sync->IsClient())
        sync->KilledVIP(team);
}

// Passes the respawn on by slot, on host and client alike. A character that has no slot is
// ignored.
void GameCharacterContext::OnPlayerRespawn(Character& character)
{
    Gameplay* game = Gameplay::s_instance;
    WorldSynchronizer* sync = game ? game->GetWorldSynchronizer() : nullptr;
    WorldMatchWorld* match = game ? game->GetMatchWorld() : nullptr;
    int const slot = match ? match->SlotOf(&character) : -1;
    if (sync && slot >= 0)
        sync->OnPlayerRespawn(slot);
}

bool GameCharacterContext::IsMatchWithHud() const
{
    Gameplay* game = Gameplay::s_instance;
    return game && game->GetWorldSynchronizer() && game->GetHud();
}

void GameCharacterContext::OnMainFirstSpawnMP()
{
    if (Gameplay* game = Gameplay::s_instance)
        game->OnMainCharacterFirstSpawnMP();
}

namespace {

// Copies the three parts into the type the synchronizer's requests take. It serves for velocities
// and directions as well as for places.
MatchPosition ToMatch(lumora::core::vector3df const& v)
{
    return {v.X, v.Y, v.Z};
}

} // namespace

// In a match the throw becomes a request that names the thrower by network id, as a pointer means
// nothing on another device. Outside a match the base class handles it. The synchronizer's number
// is reduced to whether it is nonzero.
bool GameCharacterContext::RequestThrowGrenade(int metatype, GameObject* thrower, lumora::core::vector3df const& position,
                                               lumora::core::vector3df const& velocity, int fuseMs)
{
    Gameplay* game = Gameplay::s_instance;
    WorldSynchronizer* sync = game ? game->GetWorldSynchronizer() : nullptr;
    WorldMatchWorld* match = game ? game->GetMatchWorld() : nullptr;
    if (!sync || !match)
        return CharacterContext::RequestThrowGrenade(metatype, thrower, position, velocity, fuseMs);
    return sync->RequestThrowGrenade(metatype, match->NetworkIdOf(thrower), ToMatch(position), ToMatch(velocity), fuseMs) != 0;
}

bool GameCharacterContext::RequestThrowRocket(int metatype, GameObject* shooter, lumora::core::vector3df const& position,
                                              lumora::core::vector3df const& direction)
{
    Gameplay* game = Gameplay::s_instance;
    WorldSynchronizer* sync = game ? game->GetWorldSynchronizer() : nullptr;
    WorldMatchWorld* match = game ? game->GetMatchWorld() : nullptr;
    if (!sync || !match)
        return CharacterContext::RequestThrowRocket(metatype, shooter, position, direction);
    return sync->RequestThrowRocket(metatype, match->NetworkIdOf(shooter), ToMatch(position), ToMatch(direction)) != 0;
}

// A victim without a network id can't be named to the other devices, so the base class handles
// that hit even during a match. The attacker is used only there; the match request carries just
// the blamed object.
bool GameCharacterContext::RequestHit(Character& victim, GameObject* blamed, GameObject* attacker, float damage, int hitKind)
{
    Gameplay* game = Gameplay::s_instance;
    WorldSynchronizer* sync = game ? game->GetWorldSynchronizer() : nullptr;
    WorldMatchWorld* match = game ? game->GetMatchWorld() : nullptr;
    int const victimId = match ? match->NetworkIdOf(&victim) : -1;
    // A victim id of zero or more also proves that match isn't null, which is why the request
    // below uses it without another check.
    if (!sync || victimId < 0)
        return CharacterContext::RequestHit(victim, blamed, attacker, damage, hitKind);
    return sync->RequestHit(victimId, match->NetworkIdOf(blamed), damage, hitKind) != 0;
}

// Sends what describes the grenade, namely its thrower, its target, where it is and when it
// explodes, and not an id of the grenade itself. An object that isn't a CharacterGrenadeInfo has
// no explode time to send and is ignored.
void GameCharacterContext::AttachStickyGrenade(GameObject* grenade, GameObject* target)
{
    Gameplay* game = Gameplay::s_instance;
    WorldSynchronizer* sync = game ? game->GetWorldSynchronizer() : nullptr;
    WorldMatchWorld* match = game ? game->GetMatchWorld() : nullptr;
    auto const* info = dynamic_cast<CharacterGrenadeInfo const*>(grenade);
    if (!sync || !match || !grenade || !info)
        return;
    sync->AttachStickyGrenade(match->NetworkIdOf(grenade->GetThrower()), match->NetworkIdOf(target), ToMatch(grenade->GetPosition()),
                              info->GetExplodeTime());
}

void GameCharacterContext::RequestSpawnNetworkObject(GameObject* object, Character* owner)
{
    Gameplay* game = Gameplay::s_instance;
    WorldSynchronizer* sync = game ? game->GetWorldSynchronizer() : nullptr;
    WorldMatchWorld* match = game ? game->GetMatchWorld() : nullptr;
    int const id = match && object ? match->NetworkIdOf(object) : -1;
    // This one test catches three cases: no match or no object (-1), an object unknown to the
    // match, and a player's id, which lies below the object range. All go to the base class.
    if (!sync || id < WorldSynchronizer::kFirstObjectId) {
        CharacterContext::RequestSpawnNetworkObject(object, owner);
        return;
    }
    sync->RequestSpawnNetworkObject(match->NetworkIdOf(owner), id, ToMatch(object->GetPosition()));
}

// The HUD's answer is returned as it is; the base class is asked only when there is no HUD.
bool GameCharacterContext::AddGrenadeInProximity(GameObject* grenade)
{
    GameplayHud* hud = Gameplay::s_instance ? Gameplay::s_instance->GetHud() : nullptr;
    return hud ? hud->AddGrenadeInProximity(grenade) : CharacterContext::AddGrenadeInProximity(grenade);
}

// The world writes the position and says whether there is one, so use position only when this
// returns true.
bool GameCharacterContext::GrenadeMarker(lumora::core::vector3df& position) const
{
    World const* world = Gameplay::s_instance ? Gameplay::s_instance->GetWorld() : nullptr;
    return world ? world->GetGrenadeDestination(position) : CharacterContext::GrenadeMarker(position);
}

void GameCharacterContext::HideGrenadeMarker()
{
    CharacterContext::HideGrenadeMarker();
    if (World* world = Gameplay::s_instance ? Gameplay::s_instance->GetWorld() : nullptr)
        world->ActivateGrenadeDest(false);
}

// The signature comes from the killer's player record. No killer, no match or a mode without
// signatures all end with no record, and then the HUD's signature is hidden.
void GameCharacterContext::ShowKillSignature(Character const* killer)
{
    CharacterContext::ShowKillSignature(killer);
    // One game mode shows no kill signatures.
    constexpr int kModeWithoutSignatures = 10;
    Gameplay* game = Gameplay::s_instance;
    GameplayHud* hud = game ? game->GetHud() : nullptr;
    if (!hud)
        return;
    WorldSynchronizer* sync = game->GetWorldSynchronizer();
    WorldMatchWorld* match = game->GetMatchWorld();
    WorldSynchronizer::PlayerInfo const* info =
        sync && match && killer && sync->GetSettings().GetGameMode() != kModeWithoutSignatures
            ? sync->GetPlayerInfo(match->SlotOf(killer))
            : nullptr;
    if (!info) {
        // Hiding it matters: otherwise a signature from an earlier death could stay on screen for
        // a kill that has none.
        hud->SetKillSignatureVisible(false);
        return;
    }
    // The player's record packs the four choices: text, picture, background and sound.
    auto field = [bits = info->bits](int first, int width) { return static_cast<int>(bits >> first & ((1u << width) - 1)); };
    // Each field is shifted down and masked to its width; the sound sits in bits 6 to 11 but is
    // passed last. Bits of 0x23085 give text 5 (bits 0 to 5), picture 3 (from bit 12), background
    // 1 (from bit 17) and sound 2.
    hud->StartKillSignature(field(0, 6), field(12, 5), field(17, 4), field(6, 6), killer);
}

void GameCharacterContext::LoadMultiplayerBarks(int set)
{
    CharacterContext::LoadMultiplayerBarks(set);
    if (SoundManager* sound = SoundManager::s_instance)
        sound->LoadMultiplayerBarks(set);
}

void GameCharacterContext::StealthKill()
{
    CharacterContext::StealthKill();
    // The saved count of stealth kills grows only outside a match, while the level's melee count
    // below grows in both cases.
    if (!inMatch)
        if (GameSettings* settings = GameSettings::GetInstance())
            settings->IncStealthMeleeKills();
    if (Gameplay* game = Gameplay::s_instance)
        if (World* world = game->GetWorld())
            world->GetLevelStats().IncMeleeKills();
}

void GameCharacterContext::LeaveObjectivesMP(Character& character, bool died)
{
    CharacterContext::LeaveObjectivesMP(character, died);
    if (MatchGameplayEvents* events = Gameplay::s_instance ? Gameplay::s_instance->GetMatchEvents() : nullptr)
        events->LeaveObjectives(character, died);
}

// Only the match events keep this count; without them the kill is dropped, and the base class
// isn't called.
void GameCharacterContext::CountObjectiveKillMP(Character& victim, Character* credited)
{
    if (MatchGameplayEvents* events = Gameplay::s_instance ? Gameplay::s_instance->GetMatchEvents() : nullptr)
        events->CountObjectiveKill(victim, credited);
}

bool GameCharacterContext::IsOnlineMatch() const
{
    Gameplay const* game = Gameplay::s_instance;
    return game && game->IsOnlineMatch();
}

void GameCharacterContext::TrackCharacterDeath()
{
    CharacterContext::TrackCharacterDeath();
    if (TrackingLog* tracking = TrackingLog::GetInstance())
        tracking->AddEntryCharacterDeath();
}

// The base class sees the kill even when there is no tracking log to write it to, as with
// TrackCharacterDeath.
void GameCharacterContext::TrackKill(bool headshot, int itemId)
{
    CharacterContext::TrackKill(headshot, itemId);
    if (TrackingLog* tracking = TrackingLog::GetInstance())
        tracking->AddEntryKill(headshot, itemId);
}
