#include "Multiplayer/Match/WorldMatchWorld.h"

#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Core/MatchErrors.h"
#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "Data/GameSettings.h"
#include "Data/MultiplayerMatchSettings.h"
#include "Profiles/PlayerProfileBase.h"
#include "Sound/SoundManager.h"
#include "Weapons/Grenade.h"
#include "Weapons/Rocket.h"
#include "Weapons/Weapon.h"
#include "World/Objects/GameObjectManager.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/Objects/SyncStateGameObject.h"
#include "World/World.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Rooms/SceneRoom.h"
#include "World/Objects/GrenadeMetatypes.h"
#include "World/Zones/SpawnPointMP.h"
#include "World/Zones/TriggerZone.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr int kFirstObjectId = 12;
constexpr int kMaxNetworkObjects = 255 - kFirstObjectId;
constexpr int kSabotageDeviceMetatype = 1561;

// The modes' objects: metatypes (-1 fills the list and names none: a level's own objects
// without a metatype carry -1) and how many of each a level may have.
struct ModeObjectKind {
    MatchObjectKind kind;
    int metatypes[6];
    int max;
};
constexpr ModeObjectKind kModeObjects[] = {
    {MatchObjectKind::Bomb, {68, -1, -1, -1, -1, -1}, 5},
    {MatchObjectKind::ConquestZone, {98, -1, -1, -1, -1, -1}, 5},
    {MatchObjectKind::KothZone, {239, -1, -1, -1, -1, -1}, 5},
    {MatchObjectKind::SabotageDevice, {kSabotageDeviceMetatype, -1, -1, -1, -1, -1}, 4},
    {MatchObjectKind::PlantZone, {67, -1, -1, -1, -1, -1}, 3},
    {MatchObjectKind::SensorZone, {1565, -1, -1, -1, -1, -1}, 12},
    {MatchObjectKind::Perk, {95, 87, 233, 48, 49, 1564}, 64},
};
constexpr int kFlagBaseMetatype[2] = {190, 191};
constexpr int kFlagMetatype[2] = {192, 193};
constexpr int kNeutralFlagMetatype = 238;
constexpr int kPickableBombMetatype = 66;
constexpr int kBombHomeMetatype = 65;
constexpr int kNukeMetatype = 1515;
constexpr char const* kBombHoldNode = "bomb_hold";
constexpr char const* kFlagHoldNode = "flag_hold";
constexpr float kCarriedFlagScale = 0.75f;
constexpr char const* kShootAnim = "shoot_lsdb";
constexpr char const* kReloadAnim = "reload_lsdb";
// Far more than the tuning block of one weapon.
constexpr int kWeaponSettingsBytes = 256;

MatchPosition ToMatch(GameObject::vec3 const& p)
{
    return {p.X, p.Y, p.Z};
}

GameObject::vec3 ToWorld(MatchPosition const& p)
{
    return {p.x, p.y, p.z};
}

} // namespace

WorldMatchWorld::WorldMatchWorld(World& world, int localSlot) : m_world(world), m_localSlot(localSlot) {}

void WorldMatchWorld::CacheObjects()
{
    m_spawnPoints.clear();
    m_networkObjects.clear();
    for (auto& list : m_modeObjects)
        list.clear();
    std::fill(std::begin(m_flags), std::end(m_flags), nullptr);
    std::fill(std::begin(m_flagBases), std::end(m_flagBases), nullptr);
    m_pickableBomb = m_bombHome = m_nuke = nullptr;
    GameObjectManager* objects = m_world.GetGameObjectManager();
    for (GameObject* o = objects ? objects->Head() : nullptr; o; o = o->m_next) {
        if ((o->m_initialFlags & GameObject::NETWORK_OBJECT) && int(m_networkObjects.size()) < kMaxNetworkObjects)
            m_networkObjects.push_back(o);
        int const mt = o->m_metatype;
        for (ModeObjectKind const& k : kModeObjects) {
            auto& list = m_modeObjects[int(k.kind)];
            if (mt >= 0 && std::find(std::begin(k.metatypes), std::end(k.metatypes), mt) != std::end(k.metatypes) &&
                int(list.size()) < k.max)
                list.push_back(o);
        }
        for (int team = 0; team < 2; ++team) {
            if (mt == kFlagBaseMetatype[team] && !m_flagBases[team])
                m_flagBases[team] = o;
            if (mt == kFlagMetatype[team] && !m_flags[team + 1])
                m_flags[team + 1] = o;
        }
        if (mt == kNeutralFlagMetatype && !m_flags[0])
            m_flags[0] = o;
        if (mt == kPickableBombMetatype && !m_pickableBomb)
            m_pickableBomb = o;
        if (mt == kBombHomeMetatype && !m_bombHome)
            m_bombHome = o;
        if (mt == kNukeMetatype && !m_nuke)
            m_nuke = o;
    }
    // Every device numbers the devices alike: by name, byte by byte.
    auto& devices = m_modeObjects[int(MatchObjectKind::SabotageDevice)];
    std::stable_sort(devices.begin(), devices.end(), [](GameObject const* a, GameObject const* b) {
        return std::strcmp(a->GetName() ? a->GetName() : "", b->GetName() ? b->GetName() : "") < 0;
    });
    m_deviceHealth.assign(devices.size(), 0.0f);
    // The level's spawn points in the order they loaded.
    std::vector<SpawnPointChooserMP::Point> points;
    for (SpawnPointMP* o : m_world.GetSpawnPointsMP()) {
        m_spawnPoints.push_back(o);
        SpawnPointChooserMP::Point p;
        p.at = ToMatch(o->GetPosition());
        p.team = o->GetTeam();
        p.modeMask = o->GetGameModeMask();
        points.push_back(p);
    }
    m_spawnChooser.SetPoints(std::move(points));
    std::fill(std::begin(m_lastSpawnPoint), std::end(m_lastSpawnPoint), -1);
    // Each team's start points, as the level found them.
    for (int team = 0; team < 2; ++team) {
        m_startPoints[team] = m_world.GetStartPoints(team);
        // The chooser keeps 32 at most.
        if (m_startPoints[team].size() > 32)
            m_startPoints[team].resize(32);
        std::vector<MatchPosition> at;
        for (GameObject const* o : m_startPoints[team])
            at.push_back(ToMatch(o->GetPosition()));
        m_spawnChooser.SetStartPoints(team, std::move(at));
    }
    for (int team = 0; team < 2; ++team)
        if (m_flags[team + 1])
            m_flags[team + 1]->m_owner = m_flagBases[team];
    // The host has no match state to apply: its flags show at their start as the mode has them.
    for (int team = -1; team < 2; ++team)
        UpdateFlag(team);
}

void WorldMatchWorld::SetGameMode(int mode)
{
    m_gameMode = mode;
    for (int team = -1; team < 2; ++team)
        UpdateFlag(team);
}

Character* WorldMatchWorld::GetCharacter(int slot) const
{
    return slot >= 0 && slot < kSlots ? m_slots[slot] : nullptr;
}

int WorldMatchWorld::SlotOf(GameObject const* object) const
{
    for (int i = 0; i < kSlots; ++i)
        if (object && m_slots[i] == object)
            return i;
    return -1;
}

GameObject* WorldMatchWorld::GetModeObject(MatchObjectKind kind, int index) const
{
    auto const& list = m_modeObjects[int(kind)];
    return index >= 0 && index < int(list.size()) ? list[std::size_t(index)] : nullptr;
}

GameObject* WorldMatchWorld::GetFlag(int team) const
{
    return team >= -1 && team <= 1 ? m_flags[team + 1] : nullptr;
}

GameObject* WorldMatchWorld::GetFlagBase(int team) const
{
    return team == 0 || team == 1 ? m_flagBases[team] : nullptr;
}

GameObject* WorldMatchWorld::GetNetworkObject(int index) const
{
    return index >= 0 && index < NetworkObjectCount() ? m_networkObjects[std::size_t(index)] : nullptr;
}

GameObject* WorldMatchWorld::ObjectOfId(int networkId) const
{
    if (networkId >= 0 && networkId < kSlots)
        return m_slots[networkId];
    return GetNetworkObject(networkId - kFirstObjectId);
}

// Players --------------------------------------------------------------------------------------

bool WorldMatchWorld::HasCharacter(int slot) const
{
    return GetCharacter(slot) != nullptr;
}

bool WorldMatchWorld::SpawnCharacter(int slot, int team)
{
    if (slot < 0 || slot >= kSlots)
        return false;
    Character* c = m_slots[slot];
    if (!c) {
        bool const local = slot == m_localSlot;
        c = Character::Cast(local ? m_world.GetPlayer() : m_world.GetAvailableObject(m_world.GetSlaveMetatypeMP() + slot));
        if (!c || SlotOf(c) >= 0)
            return false;
        m_slots[slot] = c;
        if (onPlayerSlot)
            onPlayerSlot(*c, true);
    }
    c->SetMatchTeam(team);
    c->FirstSpawnMP();
    // Set after the spawn, which takes the flags from the record again.
    if (slot != m_localSlot) {
        c->m_initialFlags |= GameObject::REMOTE_PLAYER;
        c->m_flags |= GameObject::REMOTE_PLAYER;
        if (c->IsHuman())
            c->InitRemoteModel();
    }
    return true;
}

bool WorldMatchWorld::IsCharacterInPlay(int slot) const
{
    Character const* c = GetCharacter(slot);
    return c && !c->IsUnspawned() && !c->IsWaitingForFirstSpawnMP();
}

void WorldMatchWorld::SetCharacterTeam(int slot, int team)
{
    if (Character* c = GetCharacter(slot))
        c->SetMatchTeam(team);
}

void WorldMatchWorld::SetCharacterName(int slot, char const* name)
{
    if (Character* c = GetCharacter(slot))
        c->SetCharacterName(name);
}

void WorldMatchWorld::LoadTeamVoices(int team)
{
    if (SoundManager* sound = SoundManager::s_instance)
        sound->LoadMultiplayerBarks(m_world.GetTeamBarks(team));
}

void WorldMatchWorld::RemoveCharacter(int slot)
{
    Character* c = GetCharacter(slot);
    if (!c)
        return;
    m_slots[slot] = nullptr;
    if (onPlayerSlot)
        onPlayerSlot(*c, false);
    if (slot == m_localSlot)
        return;
    c->m_initialFlags &= ~std::uint32_t(GameObject::REMOTE_PLAYER);
    c->Unspawn(false);
}

// A player's character, or a character the match replicates (a deployed turret, a device).
Character* WorldMatchWorld::HitCharacter(int id) const
{
    return id < kSlots ? GetCharacter(id) : Character::Cast(ObjectOfId(id));
}

float WorldMatchWorld::Health(int id) const
{
    Character const* c = HitCharacter(id);
    return c && !c->IsUnspawned() ? c->GetHealthPoints() : 0.0f;
}

void WorldMatchWorld::ApplyDamage(int victim, int attacker, float damage, int kind)
{
    Character* c = HitCharacter(victim);
    if (!c)
        return;
    auto const type = static_cast<Character::DamageType>(Character::kHitKindToDamageType[kind & 15]);
    GameObject* source = ObjectOfId(attacker);
    ClaimCharacterContext(*c);
    // A client's grenade or rocket hit: the host's damage comes from a projectile of the
    // attacker, so the victim counts it as one. It goes back to the pool at once: it exploded
    // on the attacker's device, not here.
    GameObject* projectile = m_server && source ? HitProjectile(kind, *source) : nullptr;
    c->DamageHealth(projectile ? projectile : source, damage, type);
    if (projectile)
        projectile->Unspawn(false);
}

GameObject* WorldMatchWorld::HitProjectile(int kind, GameObject& attacker)
{
    MatchPosition const at = ToMatch(attacker.GetPosition());
    if (kind == kGrenadeHit) {
        auto* grenade = dynamic_cast<Grenade*>(m_world.GetAvailableObject(GrenadeMetatype::kType0Player));
        if (!grenade)
            return nullptr;
        PlaceProjectile(*grenade, at, false);
        grenade->Throw(&attacker, {0.0f, 0.0f, 0.0f}, -1);
        grenade->Activate(&attacker, true);
        grenade->m_instigator = &attacker;
        return grenade;
    }
    if (kind == kRocketHit) {
        auto* rocket = dynamic_cast<Rocket*>(m_world.GetAvailableObject(kHitRocketMetatype));
        if (!rocket)
            return nullptr;
        PlaceProjectile(*rocket, at, false);
        rocket->Throw(&attacker, {0.0f, 0.0f, 0.0f});
        rocket->Activate(&attacker, true);
        rocket->m_instigator = &attacker;
        return rocket;
    }
    return nullptr;
}

void WorldMatchWorld::PlaceCharacter(int slot, MatchPosition const& at, float yaw)
{
    Character* c = GetCharacter(slot);
    if (!c)
        return;
    // This device's player's first spawn of a match starts the match in his profile (the match
    // history slot it will fill, the credits it earns).
    if (c->IsWaitingForFirstSpawnMP() && slot == m_localSlot)
        if (GameSettings* settings = GameSettings::GetInstance())
            if (PlayerProfileBase* profile = settings->GetPlayerProfile())
                profile->StartMatch();
    ClaimCharacterContext(*c);
    c->SetPosition(ToWorld(at));
    c->SetRotation({0.0f, yaw, 0.0f});
    // The view jumps with this device's player, through no portal: its room is found afresh,
    // else a spawn in another room is drawn as the old room seen from outside (black).
    if (slot == m_localSlot && m_world.GetRoomScene())
        m_world.GetRoomScene()->ResetCameraRoom();
    // Every placing is a respawn where it stands: the end of the lobby's wait (which closes the
    // armory), of a death or of a pooled copy's rest, each with what a respawn resets (the HUD's
    // damage display among it).
    c->Respawn();
    // Placed anew: the copy waits here for the owner's next position instead of drifting back.
    c->SetSyncSnap(true);
    c->SetVisible(true);
}

MatchPosition WorldMatchWorld::SpawnPoint(int index) const
{
    return index >= 0 && index < SpawnPointCount() ? ToMatch(m_spawnPoints[std::size_t(index)]->GetPosition()) : MatchPosition{};
}

float WorldMatchWorld::SpawnPointYaw(int index) const
{
    return index >= 0 && index < SpawnPointCount() ? m_spawnPoints[std::size_t(index)]->GetRotation().Y : 0.0f;
}

int WorldMatchWorld::ChooseSpawnPoint(int slot)
{
    Character const* c = GetCharacter(slot);
    if (!c || m_spawnChooser.PointCount() != SpawnPointCount())
        return -1;
    SpawnPointChooserMP::Request request;
    request.gameMode = m_gameMode;
    request.team = c->MatchTeam();
    request.hidden = (c->m_flags & GameObject::VISIBLE) == 0;
    request.lastOwnPoint = m_lastSpawnPoint[slot];
    for (int i = 0; i < kSlots; ++i)
        if (i != slot && m_slots[i] && !m_slots[i]->IsUnspawned())
            request.players.push_back({ToMatch(m_slots[i]->GetPosition()), m_slots[i]->MatchTeam()});
    // Enemy support objects and the objectives keep spawns away.
    for (GameObject const* perk : m_modeObjects[int(MatchObjectKind::Perk)])
        if (!perk->IsUnspawned() && perk->IsCharacter() && c->IsEnemyWith(perk))
            request.threats.push_back(ToMatch(perk->GetPosition()));
    for (GameObject const* objective : {m_pickableBomb, m_flags[0], m_flags[1], m_flags[2]})
        if (objective && !objective->IsUnspawned())
            request.threats.push_back(ToMatch(objective->GetPosition()));
    return m_spawnChooser.ChooseSpawnPoint(request, false, &m_lastSpawnPoint[slot]);
}

GameObject* WorldMatchWorld::TakeStartPointObject(int modelSlot, int team)
{
    if (team < 0 || team > 1)
        return nullptr;
    // Once all are taken the model slot picks among the first six.
    int const point = m_spawnChooser.TakeStartPoint(modelSlot, team);
    if (point < 0 || point >= static_cast<int>(m_startPoints[team].size()))
        return nullptr;
    return m_startPoints[team][std::size_t(point)];
}

bool WorldMatchWorld::TakeStartPoint(int slot, MatchPosition& at, float& yaw)
{
    Character const* c = GetCharacter(slot);
    if (!c || c->MatchTeam() < 0 || c->MatchTeam() > 1)
        return false;
    int const team = c->MatchTeam();
    // The second team's models follow the first's six.
    GameObject const* point = TakeStartPointObject(team == 1 && slot >= 6 ? slot - 6 : slot, team);
    if (!point)
        return false;
    at = ToMatch(point->GetPosition());
    yaw = point->GetRotation().Y;
    return true;
}

MatchPosition WorldMatchWorld::CharacterPosition(int slot) const
{
    Character const* c = GetCharacter(slot);
    return c ? ToMatch(c->GetPosition()) : MatchPosition{};
}

// Sync states ----------------------------------------------------------------------------------

int WorldMatchWorld::SyncStateSize(int networkId) const
{
    // A slot's size must not depend on whether this device has its character yet.
    if (networkId >= 0 && networkId < kSlots)
        return Character::kSyncStateSize;
    GameObject const* o = ObjectOfId(networkId);
    if (o && o->IsCharacter())
        return Character::kSyncStateSize;
    return o ? SyncStateGameObject::SizeFor(*o) : 0;
}

void WorldMatchWorld::WriteSyncState(int networkId, std::uint8_t* out)
{
    int const size = SyncStateSize(networkId);
    std::memset(out, 0, std::size_t(size));
    if (networkId >= 0 && networkId < kSlots) {
        // A player: where he is and what he does from his own device, his health from the host.
        if (Character* c = m_slots[networkId]) {
            ClaimCharacterContext(*c);
            Character::SyncStateGameObject state = {};
            c->SyncStateToMP(state);
            std::memcpy(out, state, sizeof state);
        }
        return;
    }
    GameObject* o = ObjectOfId(networkId);
    if (Character* c = o ? Character::Cast(o) : nullptr) {
        // A character object (a sabotage device) carries its health as a player does.
        ClaimCharacterContext(*c);
        Character::SyncStateGameObject state = {};
        c->SyncStateToMP(state);
        std::memcpy(out, state, sizeof state);
    } else if (o) {
        float minY = 0.0f, maxY = 0.0f;
        HeightRange(minY, maxY);
        SyncStateGameObject::Write(*o, minY, maxY, out, m_airstrikeWaypoint);
    }
}

void WorldMatchWorld::HeightRange(float& minY, float& maxY) const
{
    minY = -1000.0f;
    maxY = 1000.0f;
    if (CustomSceneManager const* rooms = m_world.GetRoomScene()) {
        lumora::core::aabbox3df const box = rooms->GetGlobalBox();
        minY = box.MinEdge.Y;
        maxY = box.MaxEdge.Y;
    }
}

void WorldMatchWorld::ClaimCharacterContext(Character& c) const
{
    CharacterContext& context = c.Context();
    context.inMatch = true;
    context.isServer = m_server;
    context.networkActive = true;
    context.gameMode = m_gameMode;
}

bool WorldMatchWorld::ReadSyncState(int networkId, std::uint8_t const* in)
{
    GameObject* o = ObjectOfId(networkId);
    if (!o)
        return false;
    if (networkId >= 0 && networkId < kSlots) {
        // Our own player is ours to move.
        if (networkId == m_localSlot)
            return false;
        auto* c = static_cast<Character*>(o);
        ClaimCharacterContext(*c);
        if (!c->HasSyncState())
            c->CreateSyncStateMP();
        Character::SyncStateGameObject state;
        std::memcpy(state, in, sizeof state);
        return c->SyncStateFromMP(state);
    }
    bool const appears = o->IsUnspawned();
    if (appears) {
        // The host spawned it: it appears here where the host has it.
        int const x = static_cast<std::int16_t>(in[0] | in[1] << 8);
        int const z = static_cast<std::int16_t>(in[2] | in[3] << 8);
        o->Respawn();
        if (o->m_metatype == kAirstrikeMetatype) {
            // An airstrike's state names its waypoint instead of a place.
            SpawnAirstrikeMPOnWP(*o, x, nullptr);
        } else {
            GameObject::vec3 at = o->GetPosition();
            at.X = float(x);
            at.Z = float(z);
            o->SetPosition(at);
            o->Respawn();
        }
        o->UpdateRoom(false);
        // Deployed by this device's player: his, as it is on the host.
        auto const expected = std::find_if(m_expectedDeploys.begin(), m_expectedDeploys.end(),
                                           [&](std::pair<int, int> const& e) { return e.first == networkId; });
        if (expected != m_expectedDeploys.end()) {
            o->m_owner = o->m_instigator = ObjectOfId(expected->second);
            m_expectedDeploys.erase(expected);
        }
    }
    if (Character* c = Character::Cast(o)) {
        ClaimCharacterContext(*c);
        if (!c->HasSyncState())
            c->CreateSyncStateMP();
        Character::SyncStateGameObject state;
        std::memcpy(state, in, sizeof state);
        bool const applied = c->SyncStateFromMP(state);
        // Health travels as a share of the maximum: the device's maximum is what it had when it
        // appeared, so later shares are read against the same figure.
        if (appears && c->m_metatype == kSabotageDeviceMetatype && c->GetHealthPoints() > 0.0f)
            c->SetMaxHealthPoints(static_cast<int>(c->GetHealthPoints()));
        return applied;
    }
    float minY = 0.0f, maxY = 0.0f;
    HeightRange(minY, maxY);
    return SyncStateGameObject::Apply(*o, in, minY, maxY);
}

bool WorldMatchWorld::IsNetworkObjectSynced(int networkId) const
{
    GameObject const* o = networkId >= kSlots ? ObjectOfId(networkId) : nullptr;
    // Grenades travel by their own messages.
    return o && !o->IsUnspawned() && !o->IsGrenade();
}

void WorldMatchWorld::UnspawnNetworkObject(int networkId)
{
    GameObject* o = networkId >= kSlots ? ObjectOfId(networkId) : nullptr;
    if (o && !o->IsUnspawned() && !o->IsGrenade())
        o->Unspawn(false);
}

// Airstrikes -----------------------------------------------------------------------------------

void WorldMatchWorld::SpawnAirstrikeMP(GameObject& plane, GameObject* caller)
{
    plane.Respawn();
    // A target: one of the caller's enemies standing in a lit room.
    Character const* by = Character::Cast(caller);
    GameObject const* eligible[kSlots];
    int count = 0;
    for (Character const* c : m_slots) {
        if (!c || !by || c == by || c->IsUnspawned() || !by->IsEnemyWith(c) || !c->m_room)
            continue;
        Structs::RoomDescriptor const* room = c->m_room->GetDescriptor();
        if (room && room->words[Structs::RoomDescriptor::k_curtainLevel] != 0)
            eligible[count++] = c;
    }
    GameObject const* target = count > 0 ? eligible[m_random() % unsigned(count)] : nullptr;
    int const waypoints = plane.m_targetCount;
    if (waypoints <= 0)
        return;
    int chosen = -1;
    if (target) {
        float best = 0.0f;
        for (int i = 0; i < waypoints; ++i) {
            GameObject const* w = plane.GetTargetListObject(i);
            if (!w)
                continue;
            float const dx = w->GetPosition().X - target->GetPosition().X;
            float const dz = w->GetPosition().Z - target->GetPosition().Z;
            float const d = dx * dx + dz * dz;
            if (chosen < 0 || d < best) {
                chosen = i;
                best = d;
            }
        }
    }
    if (chosen < 0)
        chosen = int(m_random() % unsigned(waypoints));
    SpawnAirstrikeMPOnWP(plane, chosen, caller);
}

void WorldMatchWorld::SpawnAirstrikeMPOnWP(GameObject& plane, int waypoint, GameObject* caller)
{
    GameObject* w = plane.GetTargetListObject(waypoint);
    if (!w)
        return;
    m_airstrikeWaypoint = waypoint;
    GameObject::vec3 const rotation = w->GetRotation();
    float const theta = rotation.Y;
    GameObject::vec3 const at = w->GetPosition();
    plane.SetPosition({at.X + kAirstrikeDistance * std::sin(theta), at.Y, at.Z - kAirstrikeDistance * std::cos(theta)});
    plane.SetRotation(rotation);
    plane.Respawn();
    plane.SetTarget(w);
    plane.m_instigator = caller;
}

void WorldMatchWorld::ReadHostStateOfOwnPlayer(int slot, std::uint8_t const* in)
{
    Character* c = slot == m_localSlot && !m_server ? GetCharacter(slot) : nullptr;
    if (!c)
        return;
    // The host's word on our player is his health and who hit him last; where he stands is ours.
    ClaimCharacterContext(*c);
    GameObject::vec3 const at = c->GetPosition();
    Character::SyncStateGameObject state;
    std::memcpy(state, in, sizeof state);
    c->SyncStateFromMP(state);
    c->SetPosition(at);
}

// Grenades and rockets ------------------------------------------------------------------------

int WorldMatchWorld::NetworkIdOf(GameObject const* object) const
{
    if (!object)
        return -1;
    int const slot = SlotOf(object);
    if (slot >= 0)
        return slot;
    auto const it = std::find(m_networkObjects.begin(), m_networkObjects.end(), object);
    return it == m_networkObjects.end() ? -1 : kFirstObjectId + int(it - m_networkObjects.begin());
}

void WorldMatchWorld::PlaceProjectile(GameObject& projectile, MatchPosition const& at, bool replica)
{
    projectile.Respawn();
    projectile.SetPosition(ToWorld(at));
    if (replica)
        projectile.m_flags |= GameObject::REMOTE_PLAYER;
    // Its room is found anew where it now is: the room it kept from its last flight, or from
    // where the pool put it, would leave it flying through the walls and ceilings around it.
    projectile.InitRoom();
}

bool WorldMatchWorld::ThrowGrenade(int metatype, int thrower, MatchPosition const& at, MatchPosition const& velocity, int fuseMs,
                                   bool replica)
{
    GameObject* by = ObjectOfId(thrower);
    auto* grenade = dynamic_cast<Grenade*>(m_world.GetAvailableObject(metatype));
    if (!by || !grenade)
        return false;
    // Another device's grenade: this one shows it, the thrower's device decides for it.
    PlaceProjectile(*grenade, at, replica);
    grenade->Throw(by, ToWorld(velocity), fuseMs);
    grenade->Activate(by, true);
    return true;
}

bool WorldMatchWorld::FireRocket(int metatype, int shooter, MatchPosition const& at, MatchPosition const& direction)
{
    GameObject* by = ObjectOfId(shooter);
    auto* rocket = dynamic_cast<Rocket*>(m_world.GetAvailableObject(metatype));
    if (!by || !rocket)
        return false;
    PlaceProjectile(*rocket, at, true);
    // The model's nose lies a quarter turn from the shooter's facing.
    GameObject::vec3 rotation = by->GetRotation();
    rotation.Y += 1.5707964f;
    rocket->SetRotation(rotation);
    rocket->Throw(by, ToWorld(direction));
    rocket->Activate(by, true);
    return true;
}

bool WorldMatchWorld::AttachStickyGrenade(int owner, int target, MatchPosition const& at, bool replica)
{
    auto* grenade = dynamic_cast<Grenade*>(m_world.GetAvailableObject(GrenadeMetatype::kSticky));
    if (!grenade)
        return false;
    GameObject* by = ObjectOfId(owner);
    PlaceProjectile(*grenade, at, replica);
    grenade->m_owner = by;
    grenade->Activate(by, true);
    grenade->AttachGrenade(ObjectOfId(target), true);
    return true;
}

bool WorldMatchWorld::SpawnNetworkObject(int object, int owner, MatchPosition const& at)
{
    GameObject* o = object >= kSlots ? ObjectOfId(object) : nullptr;
    if (!o || !o->IsUnspawned())
        return false;
    GameObject* by = ObjectOfId(owner);
    // An airstrike flies in over a waypoint near the caller's enemies; everything else stands
    // where it was put.
    if (o->m_metatype == kAirstrikeMetatype) {
        o->m_owner = by;
        SpawnAirstrikeMP(*o, by);
        o->UpdateRoom(false);
        return true;
    }
    o->SetPosition(ToWorld(at));
    o->m_owner = by;
    o->m_instigator = by;
    o->Respawn();
    o->UpdateRoom(false);
    return true;
}

void WorldMatchWorld::ExpectDeployed(int object, int owner)
{
    // A later request for the same object replaces one the host never answered.
    for (std::pair<int, int>& e : m_expectedDeploys)
        if (e.first == object) {
            e.second = owner;
            return;
        }
    m_expectedDeploys.emplace_back(object, owner);
}

// Weapon tuning ---------------------------------------------------------------------------------

int WorldMatchWorld::WeaponSlotCount() const
{
    Character const* c = GetCharacter(m_localSlot);
    return c ? static_cast<int>(c->GetWeapons().size()) : 0;
}

bool WorldMatchWorld::EncodeWeaponSettings(int index, std::vector<std::uint8_t>& out) const
{
    Character const* c = GetCharacter(m_localSlot);
    auto const* w = c && index >= 0 && index < WeaponSlotCount() ? dynamic_cast<Weapon const*>(c->GetWeapons()[std::size_t(index)]) : nullptr;
    if (!w)
        return false;
    unsigned char bytes[kWeaponSettingsBytes];
    BufferStream stream(2, sizeof bytes, bytes);
    DataStream writer(stream, DataStream::kLittleEndian);
    w->EncodeWeaponSettings(writer, w->GetSettingsAnimLength(kShootAnim), w->GetSettingsAnimLength(kReloadAnim));
    out.insert(out.end(), bytes, bytes + stream.Tell());
    return true;
}

int WorldMatchWorld::DecodeWeaponSettings(std::uint8_t const* data, unsigned len)
{
    Character* c = GetCharacter(m_localSlot);
    if (!c || len < 1)
        return len < 1 ? -1 : 0;
    Weapon* weapon = nullptr;
    for (GameObject* o : c->GetWeapons())
        if (auto* w = dynamic_cast<Weapon*>(o); w && w->GetWeaponId() == data[0])
            weapon = w;
    if (!weapon)
        return 0;
    // The reader stops at the message's end: a block cut short is refused whole.
    BufferStream stream(1, static_cast<int>(len - 1), const_cast<std::uint8_t*>(data + 1));
    DataStream reader(stream, DataStream::kLittleEndian);
    int const result =
        weapon->DecodeWeaponSettings(reader, weapon->GetSettingsAnimLength(kShootAnim), weapon->GetSettingsAnimLength(kReloadAnim));
    if (result == MatchError::WEAPON_SETTINGS_MISMATCH)
        return MatchError::WEAPON_SETTINGS_MISMATCH;
    return result == 0 ? 1 : -1;
}

bool WorldMatchWorld::GameplayEvent(int messageId, int networkId, int arg)
{
    return !onGameplayEvent || onGameplayEvent(messageId, networkId, arg);
}

// Modes ----------------------------------------------------------------------------------------

int WorldMatchWorld::ModeObjectCount(MatchObjectKind kind) const
{
    return static_cast<int>(m_modeObjects[int(kind)].size());
}

MatchFlagRecord WorldMatchWorld::FlagState(int team) const
{
    MatchFlagRecord r;
    GameObject const* flag = GetFlag(team);
    if (!flag)
        return r;
    GameObject const* owner = flag->GetOwner();
    int const carrier = SlotOf(owner);
    if (carrier >= 0) {
        r.kind = MatchFlagRecord::CARRIED;
        r.carrier = static_cast<std::uint8_t>(carrier);
    } else if (owner && owner == GetFlagBase(team)) {
        r.kind = MatchFlagRecord::AT_BASE;
    } else {
        r.kind = MatchFlagRecord::FREE;
        r.at = ToMatch(flag->GetPosition());
    }
    return r;
}

void WorldMatchWorld::ApplyFlagState(int team, MatchFlagRecord const& record)
{
    GameObject* flag = GetFlag(team);
    if (!flag)
        return;
    switch (record.kind) {
    case MatchFlagRecord::AT_BASE:
        if (GameObject* base = GetFlagBase(team)) {
            flag->m_owner = base;
            flag->SetPosition(base->GetPosition());
        }
        break;
    case MatchFlagRecord::FREE:
        flag->m_owner = nullptr;
        flag->SetPosition(ToWorld(record.at));
        break;
    case MatchFlagRecord::CARRIED:
        if (Character* c = GetCharacter(record.carrier))
            flag->m_owner = c;
        break;
    default:
        break;
    }
    // A zone keeps the box it was armed with: a flag put down elsewhere re-arms it there, so
    // that a dropped flag is taken or returned where it lies, and again at home.
    if (record.kind == MatchFlagRecord::FREE || record.kind == MatchFlagRecord::AT_BASE)
        if (auto* zone = dynamic_cast<TriggerZone*>(flag))
            zone->InitializeTriggerZone();
    UpdateFlag(team);
}

void WorldMatchWorld::UpdateFlag(int team)
{
    GameObject* flag = GetFlag(team);
    if (!flag)
        return;
    int const slot = SlotOf(flag->GetOwner());
    Character* carrier = GetCharacter(slot);
    bool const carriedHere = carrier && slot == m_localSlot;
    int const mode = team < 0 ? MultiplayerMatchSettings::GAME_MODE_KOTH : MultiplayerMatchSettings::GAME_MODE_CTF;
    // The local carrier does not see the flag he carries; the others see it on his back.
    flag->SetVisible(!carriedHere && m_gameMode == mode);
    if (!carrier || carriedHere) {
        bool const wasCarried = flag->IsAttached();
        flag->SetScale({1.0f, 1.0f, 1.0f});
        flag->Detach();
        flag->SetRotation({0.0f, 0.0f, 0.0f});
        // Put down (at its base or where it fell): drawn with the room it stands in.
        flag->m_flags = (flag->m_flags & ~std::uint32_t(GameObject::FREE_ROOM)) |
                        (flag->m_initialFlags & std::uint32_t(GameObject::FREE_ROOM));
        if (wasCarried)
            flag->InitRoom();
        return;
    }
    flag->SetScale({kCarriedFlagScale, kCarriedFlagScale, kCarriedFlagScale});
    flag->AttachToObject(carrier, kFlagHoldNode);
    // Carried, it is drawn with the room its carrier is in, from room to room as he goes.
    flag->m_flags |= GameObject::FREE_ROOM;
    flag->ChangeRoom(carrier->m_room);
    if (carrier->GetHealthPoints() <= 0.0f)
        carrier->SetHealthPoints(1.0f);
}

MatchPickableBomb WorldMatchWorld::PickableBombState() const
{
    MatchPickableBomb b;
    GameObject const* bomb = m_pickableBomb;
    if (!bomb)
        return b;
    GameObject const* owner = bomb->GetOwner();
    int const carrier = SlotOf(owner);
    auto const& zones = m_modeObjects[int(MatchObjectKind::PlantZone)];
    auto const zone = std::find(zones.begin(), zones.end(), owner);
    if (carrier >= 0) {
        b.state.kind = MatchFlagRecord::CARRIED;
        b.state.carrier = static_cast<std::uint8_t>(carrier);
    } else if (owner && zone != zones.end()) {
        b.state.kind = MatchFlagRecord::PLANTED;
        b.state.plantZone = static_cast<std::uint8_t>(zone - zones.begin());
        b.ownerZone = b.state.plantZone;
    } else {
        b.state.kind = MatchFlagRecord::FREE;
        b.state.at = ToMatch(bomb->GetPosition());
    }
    return b;
}

void WorldMatchWorld::ApplyPickableBombState(MatchPickableBomb const& record)
{
    GameObject* bomb = m_pickableBomb;
    if (!bomb)
        return;
    switch (record.state.kind) {
    case MatchFlagRecord::CARRIED: {
        Character* c = GetCharacter(record.state.carrier);
        if (!c || bomb->m_owner == c)
            return;
        bomb->m_owner = c;
        // The carrier does not see the bomb he carries; the others see it on his back.
        if (SlotOf(c) == m_localSlot) {
            bomb->Detach();
            bomb->SetVisible(false);
        } else {
            bomb->SetVisible(true);
            bomb->AttachToObject(c, kBombHoldNode);
        }
        break;
    }
    case MatchFlagRecord::PLANTED: {
        GameObject* zone = GetModeObject(MatchObjectKind::PlantZone, record.state.plantZone);
        if (!zone)
            return;
        bomb->m_owner = zone;
        bomb->SetTarget(nullptr);
        bomb->Detach();
        bomb->SetPosition(zone->GetPosition());
        bomb->SetVisible(true);
        bomb->UpdateRoom(false);
        break;
    }
    case MatchFlagRecord::FREE:
        bomb->m_owner = nullptr;
        bomb->Detach();
        bomb->SetPosition(ToWorld(record.state.at));
        bomb->SetVisible(true);
        bomb->UpdateRoom(false);
        break;
    default:
        break;
    }
}

namespace {

// A mode's zones come into play afresh (respawned) or leave it.
void PutInPlay(std::vector<GameObject*> const& zones, bool shown)
{
    for (GameObject* zone : zones) {
        if (shown)
            zone->Respawn();
        else if (!zone->IsUnspawned())
            zone->Unspawn(false);
    }
}

} // namespace

void WorldMatchWorld::ShowBombObjects(bool shown)
{
    GameObject* bomb = m_pickableBomb;
    PutInPlay(m_modeObjects[int(MatchObjectKind::PlantZone)], shown);
    if (!bomb)
        return;
    bomb->m_owner = nullptr;
    bomb->SetTarget(nullptr);
    bomb->Detach();
    if (!shown) {
        bomb->SetVisible(false);
        if (!bomb->IsUnspawned())
            bomb->Unspawn(false);
        return;
    }
    // Each match's bomb starts at its home, wherever the last one was dropped or planted.
    if (m_bombHome)
        bomb->SetPosition(m_bombHome->GetPosition());
    bomb->Respawn();
    bomb->SetVisible(true);
}

void WorldMatchWorld::ShowConquestZones(bool shown)
{
    PutInPlay(m_modeObjects[int(MatchObjectKind::ConquestZone)], shown);
}

void WorldMatchWorld::SpawnSabotageDevice(int index, float health)
{
    GameObject* device = GetModeObject(MatchObjectKind::SabotageDevice, index);
    if (!device)
        return;
    device->Respawn();
    m_deviceHealth[std::size_t(index)] = health;
    // After the respawn, which gives a character its record's health back.
    if (Character* c = Character::Cast(device)) {
        c->SetMaxHealthPoints(static_cast<int>(health));
        c->SetHealthPoints(health);
    }
}

float WorldMatchWorld::GetSabotageDeviceHealth(int index) const
{
    GameObject const* device = GetModeObject(MatchObjectKind::SabotageDevice, index);
    if (!device || device->IsUnspawned())
        return 0.0f;
    if (auto const* c = device->IsCharacter() ? dynamic_cast<Character const*>(device) : nullptr)
        return c->GetHealthPoints() > 0.0f ? c->GetHealthPoints() : 0.0f;
    return m_deviceHealth[std::size_t(index)];
}

float WorldMatchWorld::SabotageDeviceMaxHealth(int index) const
{
    GameObject const* device = GetModeObject(MatchObjectKind::SabotageDevice, index);
    if (!device || device->IsUnspawned())
        return 0.0f;
    if (auto const* c = device->IsCharacter() ? dynamic_cast<Character const*>(device) : nullptr)
        return static_cast<float>(c->GetMaxHealthPoints());
    return m_deviceHealth[std::size_t(index)];
}

bool WorldMatchWorld::IsSabotageDeviceSpawned(int index) const
{
    GameObject const* device = GetModeObject(MatchObjectKind::SabotageDevice, index);
    return device && !device->IsUnspawned();
}

void WorldMatchWorld::UnspawnSabotageDevices()
{
    for (GameObject* device : m_modeObjects[int(MatchObjectKind::SabotageDevice)])
        if (!device->IsUnspawned())
            device->Unspawn(false);
    std::fill(m_deviceHealth.begin(), m_deviceHealth.end(), 0.0f);
}
