/*
 * Feeds pooled objects into the level through two lists: IncReadyObjects claims an object into
 * m_ready, and Update, once its conditions hold, moves one at a time through IncSpawnedObjects
 * into m_spawned, where it stays until DecSpawnedObjects takes it out. Triggers only leave a mark
 * that Update turns into enabling, opening, closing or killing. Open and Close keep the host's
 * count of open points in step with m_open, so the two must stay paired. Points sharing a group
 * count themselves into it in Initialize and out again in LeaveGroup, and the group's own Update
 * declares it dead when that count runs out. Load must come before Initialize, as the names looked
 * up there come from the record.
 */
#include "World/Zones/SpawnPoint.h"

#include "Core/AngleFunctions.h"
#include "Level/GameObjectPool.h"
#include "Level/LevelCharacter.h"
#include "Level/ObjectiveEngine.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "AI/AwarenessInfo.h"
#include "World/Zones/CoverZone.h"
#include "World/Objects/GameObjectManager.h"
#include "AI/PathFindingGrid.h"
#include "World/World.h"

#include "lumora/scene/camera/ICameraSceneNode.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

constexpr int kMetatypeSpecialTarget = 1505;
constexpr int kMetatypePatrolA = 1687;
constexpr int kMetatypePatrolB = 1689;
constexpr int kForceUpdateExtra = 2000;
constexpr int kAttacking = 3;  // awareness level

// Null is allowed, as Initialize hands over the entries of the target list unchecked.
bool IsPatrol(GameObject const* o)
{
    return o != nullptr && (o->m_metatype == kMetatypePatrolA || o->m_metatype == kMetatypePatrolB);
}

bool IsCover(GameObject const* o)
{
    return o != nullptr && o->m_type == GameObject::kTypeCoverZone;
}

// Swaps the last entry into the gap instead of shifting the rest, so the order is not kept:
// removing A from A, B, C leaves C, B. An object that isn't listed changes nothing.
void Remove(std::vector<GameObject*>& list, GameObject* object)
{
    auto const it = std::find(list.begin(), list.end(), object);
    if (it == list.end())
        return;
    *it = list.back();
    list.pop_back();
}

// The fields of a point without a spawn point's record.
Structs::SpawnPoint const& NoFields()
{
    // One shared constant record stands in wherever a point has none of its own, so m_fields is
    // never null and the other methods read it without a test.
    static Structs::SpawnPoint const none{};
    return none;
}

} // namespace

SpawnPoint::SpawnPoint(int type, GameObject* owner, World* world)
    : GameObject(type, owner, world), m_fields(&NoFields())
{
}

SpawnPoint::~SpawnPoint() = default;

void SpawnPoint::Load(std::unique_ptr<Structs::GameObjectBasic> record)
{
    // The point reads its fields in its record, which it keeps, with the values it adjusts
    // adjusted there (none of them is the head's, which the object reads).
    m_fields = &NoFields();
    // The pointer is taken before the record is moved into the base class below. It stays good
    // because the object keeps that same record, so the adjusted values are the ones read later.
    if (auto* fields = Structs::RecordAs<Structs::SpawnPoint>(record.get())) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char may hold.
        for (char& c : fields->spawnBaseAnim)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Squared (a range), at most the int's largest: a damaged file's value must not overflow.
        if (fields->overrideParam82 >= 1) {
            // Worked out in 64 bits: 30 becomes 900, while 50000 would give 2500000000 and is cut
            // to 2147483647. Zero and negative values stay as they are.
            std::int64_t const range = fields->overrideParam82;
            fields->overrideParam82 =
                static_cast<std::int32_t>(std::min<std::int64_t>(range * range, std::numeric_limits<std::int32_t>::max()));
        }
        // The ready and spawned queues hold eight objects.
        fields->maxObjects = std::clamp(fields->maxObjects, 0, kMaxObjects);
        m_fields = fields;
    }
    GameObject::Load(std::move(record));
    // A record with fewer than seven entries leaves the rest at 0, and entries past the seventh
    // are ignored.
    for (std::size_t i = 0; i < 7; ++i)
        m_grenades[i] = i < m_fields->grenades.size() ? m_fields->grenades[i] : 0;
    // Draws the first delay, so it has to follow the assignment of m_fields.
    ResetRandomTimer();
}

SpawnPointHost* SpawnPoint::Host() const
{
    return m_world ? m_world->GetSpawnPointHost() : nullptr;
}

// Looks the group up by name on first use and remembers the answer, even a failed one, so a wrong
// name costs a single search. While the world has no object manager nothing is remembered, and a
// later call tries again. A name that belongs to something other than a group gives null.
SpawnGroup* SpawnPoint::GetGroup()
{
    if (!m_groupLooked && !m_fields->groupName.empty() && m_world && m_world->GetGameObjectManager()) {
        m_groupLooked = true;
        m_group = dynamic_cast<SpawnGroup*>(m_world->GetGameObjectManager()->GetGameObjectByName(m_fields->groupName.c_str()));
    }
    return m_group;
}

// A group's cap replaces the point's own value; the two are not combined.
int SpawnPoint::GetMaxConcurrentObjects()
{
    SpawnGroup* group = GetGroup();
    return group ? group->m_groupMaxConcurrent : m_fields->maxConcurrent;
}

void SpawnPoint::CollectGameObjectPool(GameObjectPool& pool)
{
    GameObject::CollectGameObjectPool(pool);
    for (int metatype : m_fields->metatypes) {
        if (!pool.Request(metatype, 0))
            continue;
        GameObjectPool::Entry* entry = pool.Find(metatype);
        // The count already asked for by others, or by an earlier entry of this same list. With
        // none yet, a concurrency of 3 and a total limit of 5 give 3. With 4 already there, the
        // larger of 3 and 4 is kept, so this point never lowers what was asked before.
        int const d = entry->count;
        int c = GetMaxConcurrentObjects();
        // No concurrency limit (negative) leaves the total limit as the cap.
        if (d == 0 && m_fields->totalLimit > 0)
            c = c < 0 ? m_fields->totalLimit : std::min(c, m_fields->totalLimit);
        else
            c = std::max(c, d);
        entry->count = std::max(0, std::min(c, d + m_fields->maxObjects));
    }
}

void SpawnPoint::Initialize()
{
    GameObject::Initialize();
    // Counts this point as a live member; LeaveGroup takes it off again.
    if (SpawnGroup* group = GetGroup())
        ++group->m_liveMembers;
    m_coverZones.clear();
    m_patrolTargets.clear();
    // A single target comes through m_target with an empty list. Only this form can set the
    // special target; the list below sorts its entries into cover zones and patrol targets and
    // passes over anything else.
    if (m_targetCount == 0 && m_target != nullptr) {
        if (IsCover(m_target))
            m_coverZones.push_back(m_target);
        else if (m_target->m_metatype == kMetatypeSpecialTarget)
            m_specialTarget = m_target;
        else if (IsPatrol(m_target))
            m_patrolTargets.push_back(m_target);
    } else {
        for (int i = 0; i < m_targetCount; ++i) {
            GameObject* t = m_targetList[i];
            if (IsCover(t))
                m_coverZones.push_back(t);
            else if (IsPatrol(t))
                m_patrolTargets.push_back(t);
        }
    }
    if (!m_fields->linkedObjectName.empty() && m_world && m_world->GetGameObjectManager())
        m_linkedObject = m_world->GetGameObjectManager()->GetGameObjectByName(m_fields->linkedObjectName.c_str());
}

void SpawnPoint::ResetRandomTimer()
{
    // Wide: a damaged file's delays may lie further apart than an int holds; the delay drawn lies
    // between them.
    std::int64_t const range = std::int64_t{m_fields->delayMax} - m_fields->delayMin;
    // The upper bound itself is not drawn: delays of 1000 and 3000 give a range of 2000, so a
    // rand() of 4500 leaves 500 and the timer starts at 1500, with 2999 as the longest possible. A
    // maximum of zero or less means no delay at all, whatever the minimum says.
    if (m_fields->delayMax <= 0)
        m_delayTimer = 0;
    else if (range <= 0)
        m_delayTimer = m_fields->delayMin;  // no random range: the least delay
    else
        m_delayTimer = static_cast<int>(m_fields->delayMin + std::int64_t{std::rand()} % range);
}

GameObject* SpawnPoint::IncReadyObjects()
{
    // Ready and spawned objects share the one limit, so a point with maxObjects 4 and three alive
    // can hold just one more in waiting. Null tells the caller that nothing was claimed.
    if ((m_flags & ACTIVE) == 0 || GetReadyCount() + GetSpawnedCount() >= m_fields->maxObjects || m_world == nullptr)
        return nullptr;
    Structs::Ints const& types = m_fields->metatypes;
    if (types.empty())
        return nullptr;
    // A random metatype is tried first for variety; if none of it is free, the whole list is tried
    // in order. With a single metatype that second search would only repeat the first, so it is
    // skipped.
    GameObject* object = m_world->GetAvailableObject(types[static_cast<std::size_t>(std::rand()) % types.size()]);
    for (std::size_t i = 0; object == nullptr && types.size() >= 2 && i < types.size(); ++i)
        object = m_world->GetAvailableObject(types[i]);
    // The pool is used up: the one farthest behind the player, where nobody sees it go, is taken.
    if (object == nullptr) {
        object = m_world->GetFarthestBehindObject(types.data(), static_cast<int>(types.size()));
        if (object != nullptr)
            object->Unspawn(false);
    }
    if (object == nullptr)
        return nullptr;
    // The owner mark reserves the object for this point while it waits. ReleaseReadyObjects clears
    // it again when the object is given back without having spawned.
    object->m_owner = this;
    m_status |= HAS_OWNED_OBJECTS;
    m_ready.push_back(object);
    return object;
}

// Takes the front object and fills its place with the last one, so the rest do not keep their
// order: A, B, C gives A and leaves C, B. The owner stays set, since the object may be about to
// spawn; a caller that gives it back has to clear it.
GameObject* SpawnPoint::DecReadyObjects()
{
    if (m_ready.empty())
        return nullptr;
    GameObject* object = m_ready.front();
    m_ready.front() = m_ready.back();
    m_ready.pop_back();
    return object;
}

// Drops one particular object from the queue, keeping the order of the others. Its owner is left
// alone, and an object that isn't waiting is ignored.
void SpawnPoint::DecReadyObject(GameObject* object)
{
    auto const it = std::find(m_ready.begin(), m_ready.end(), object);
    if (it != m_ready.end())
        m_ready.erase(it);
}

// Empties the queue and gives up ownership of each object; the loop ends at the null an empty
// queue returns. Objects already spawned are not touched.
void SpawnPoint::ReleaseReadyObjects()
{
    while (GameObject* object = DecReadyObjects())
        object->m_owner = nullptr;
}

// Finds a place to stand: the floor under the point if its tile is walkable, else the first
// suitable one of eight spots 200 units around it, starting at -200, -200. When the point has a
// floor of its own, a neighbour must share its floor index, so that nobody appears on another
// level. If all fail, the point's raw position is used.
GameObject::vec3 SpawnPoint::GetSpawnPosition() const
{
    std::uint32_t tile = 0;
    CollisionResult const first = CollideGridFloor(m_position, tile, -1);
    bool const firstValid = first.m_distance > 0.0f && first.m_type == CollisionResult::k_floor && first.m_floor >= 0;
    if (firstValid && PathFindingGrid::IsWalkable(tile))
        return first.m_position;
    for (int dx = -200; dx <= 200; dx += 200) {
        for (int dz = -200; dz <= 200; dz += 200) {
            if (dx == 0 && dz == 0)
                continue;
            CollisionResult const hit =
                CollideGridFloor(m_position + vec3(static_cast<float>(dx), 0.0f, static_cast<float>(dz)), tile, -1);
            if (hit.m_distance > 0.0f && hit.m_type == CollisionResult::k_floor && hit.m_floor >= 0 &&
                PathFindingGrid::IsWalkable(tile) && (!firstValid || hit.m_floor == first.m_floor))
                return hit.m_position;
        }
    }
    return m_position;
}

bool SpawnPoint::WouldReallyLoveToSpawn() const
{
    if (!m_ready.empty() || !m_spawned.empty() || m_fields->spawnThreshold < 1 || m_world == nullptr ||
        m_world->GetRoomScene() == nullptr)
        return false;
    auto const& camera = m_world->GetRoomScene()->getActiveCamera();
    if (!camera)
        return false;
    vec3 const eye = camera->getAbsolutePosition();
    // A positive dot product means the point lies in the half space ahead of the camera. This is
    // not a visibility test: a point far off to the side but slightly ahead passes too.
    return (camera->getTarget() - eye).dotProduct(m_position - eye) > 0.0f;
}

// Brings one object to life at the point. Position and rotation are set before Respawn so that it
// wakes in place, and the set-up of a character comes after it. Null is ignored.
void SpawnPoint::IncSpawnedObjects(GameObject* object)
{
    if (object == nullptr)
        return;
    m_spawned.push_back(object);
    object->m_position = GetSpawnPosition();
    object->m_rotation = m_rotation;
    // The record's respawn flags stand in for the character's initial flags during Respawn only;
    // the saved value is put back further down, so the pooled object does not carry them into its
    // next life. A negative value means no override.
    std::uint32_t const savedFlags = object->m_initialFlags;
    if (object->IsCharacter() && m_fields->respawnFlags >= 0)
        object->m_initialFlags = static_cast<std::uint32_t>(m_fields->respawnFlags);
    object->Respawn();
    if (object->IsCharacter()) {
        if (!m_coverZones.empty()) {
            // From a random zone onwards the first with room, else a random one.
            std::size_t const count = m_coverZones.size();
            // The index wraps round: with three zones and a start of 2 the order is 2, 0, 1.
            std::size_t const first = static_cast<std::size_t>(std::rand()) % count;
            CoverZone* chosen = nullptr;
            for (std::size_t i = 0; i < count && chosen == nullptr; ++i) {
                auto* zone = dynamic_cast<CoverZone*>(m_coverZones[(first + i) % count]);
                if (zone != nullptr && zone->HasRoom(object))
                    chosen = zone;
            }
            if (chosen == nullptr)
                chosen = dynamic_cast<CoverZone*>(m_coverZones[static_cast<std::size_t>(std::rand()) % count]);
            if (auto* user = dynamic_cast<CoverZoneUser*>(object))
                user->SetForcedCover(chosen);
        } else if (!m_patrolTargets.empty()) {
            // Patrol targets count only for a point without cover zones.
            object->CopyTargetList(m_patrolTargets.data(), static_cast<int>(m_patrolTargets.size()));
        }
        object->m_initialFlags = savedFlags;
        if (!m_fields->spawnTargetName.empty())
            if (GameObject* target = GetTargetByName(m_fields->spawnTargetName.c_str()))
                object->SetTarget(target);
        if (SpawnPointHost* host = Host())
            host->OnSpawned(*this, *object);
        if (m_world && m_world->GetGameObjectManager())
            m_world->GetGameObjectManager()->OnCharacterSpawned(object);
        if (ObjectiveEngine* objectives = m_world ? m_world->GetObjectiveEngine() : nullptr)
            objectives->OnCharacterSpawned(object);
        SpawnGroup* group = GetGroup();
        if (m_enemy || m_fields->attackOnSpawn != 0 || (group && group->m_combat))
            AttackOnSpawn(*object);
    }
    // Starts the forced-update time again after each spawn, long enough to cover the longest delay
    // before the next: a delayMax of 3000 gives 5000.
    m_forceUpdateTimer = m_fields->delayMax + kForceUpdateExtra;
    ++m_spawnedTotal;
    // A limit of -1 means unlimited. With a limit of 3 the third spawn kills the point, but that
    // object is already in m_spawned, so the group is left only when the last one is gone.
    if (m_fields->totalLimit != -1 && m_spawnedTotal >= m_fields->totalLimit)
        Kill();
}

// Gives a fresh character a target straight away. The point's own enemy comes first, then the
// closest one; the player is the fallback only for characters that count as enemies. Without any
// of these the awareness level is left alone.
void SpawnPoint::AttackOnSpawn(GameObject& object) const
{
    auto* fighter = dynamic_cast<AwarenessCharacter*>(&object);
    if (!fighter)
        return;
    // An enemy found here is for this character only; the point keeps none.
    GameObject* enemy = m_enemy;
    if (!enemy)
        if (LevelCharacter const* character = AsLevelCharacter(&object)) {
            enemy = character->GetClosestEnemy(false);
            if (!enemy && character->IsEnemy() && m_world)
                enemy = m_world->GetPlayer();
        }
    if (!enemy)
        return;
    fighter->SetAssignedEnemy(enemy);
    fighter->SetAwarenessLevel(kAttacking);
}

// Must run once per death. Kill calls it when nothing is spawned any more; otherwise
// DecSpawnedObjects does when the last object of a dead point goes.
void SpawnPoint::LeaveGroup()
{
    if (SpawnGroup* group = GetGroup())
        --group->m_liveMembers;
}

void SpawnPoint::DecSpawnedObjects(GameObject* object)
{
    // An object not listed here must not get any further, or a dead point with an empty list would
    // leave its group a second time.
    if (std::find(m_spawned.begin(), m_spawned.end(), object) == m_spawned.end())
        return;
    Remove(m_spawned, object);
    if (m_spawned.empty() && !m_alive)
        LeaveGroup();
}

// Doesn't test m_open itself, so the caller must: opening twice would count the point twice at the
// host.
void SpawnPoint::Open()
{
    if (SpawnPointHost* host = Host())
        host->IncNumOpened(*this);
    StartForceUpdate();
    m_open = true;
}

// Closes the point and gives back what was waiting. With reopen set, the next Update that runs
// opens it again; without it, an earlier request to reopen is dropped. Like Open, it expects the
// caller to have checked m_open.
void SpawnPoint::Close(bool reopen)
{
    m_open = false;
    m_reopenPending = reopen;
    ReleaseReadyObjects();
    if (SpawnPointHost* host = Host())
        host->DecNumOpened(*this);
}

void SpawnPoint::Kill()
{
    if (!m_alive)
        return;
    // Cleared first, so that a repeated call ends at the test above and the group is not left
    // twice.
    m_alive = false;
    ReleaseReadyObjects();
    if (m_open)
        Close(false);
    if (m_spawned.empty())
        LeaveGroup();
}

void SpawnPoint::StartForceUpdate()
{
    // Sets ACTIVATE_ROOMS for a limited time, which Update counts down. A followed object that has
    // the flag makes this needless.
    if (m_followObject == nullptr || (m_followObject->m_flags & ACTIVATE_ROOMS) == 0) {
        m_forceUpdateTimer = m_fields->delayMax + kForceUpdateExtra;
        m_flags |= ACTIVATE_ROOMS;
    }
}

void SpawnPoint::Trigger(GameObject* user, int bit, GameObject* triggerer)
{
    GameObject::Trigger(user, bit, triggerer);
    // The trigger itself is acted on in Update; the forced-update time is started here so that the
    // point has time to do so.
    StartForceUpdate();
}

bool SpawnPoint::IsMcFacing() const
{
    GameObject const* player = m_world ? m_world->GetPlayer() : nullptr;
    if (player == nullptr)
        return false;
    // The quarter turn lines the atan2 angle up with the player's yaw: a point straight along +Z
    // gives pi/2, less pi/2 is 0, so a yaw of 0 faces it. Anything within a quarter turn to either
    // side counts as facing.
    float const a = std::atan2(m_position.Z - player->m_position.Z, m_position.X - player->m_position.X);
    // The difference is wrapped: a player turned across +-pi still faces the point.
    return std::fabs(GetAngleDeltaRad(a - 1.5707964f, player->GetRotation().Y)) < 1.5707964f;
}

void SpawnPoint::Update(int dt)
{
    // A dead point rests, unless it follows an object.
    if (!m_alive && m_followObject == nullptr)
        return;
    GameObject::Update(dt);
    if (m_reopenPending && !m_open) {
        m_reopenPending = false;
        Open();
    }
    bool const wasEnabled = m_enabled;
    bool const wasFacing = m_facing;
    bool const bit0 = Triggered(0);
    // The killing case is tested before the toggle, as the same bit would otherwise just switch
    // the point on or off.
    if (bit0 && m_user != nullptr && m_user->m_type == kTypeTriggerZone) {
        Kill();
        return;
    }
    if (bit0 || m_triggers != 0) {
        ClearTriggers();
        m_enabled = !m_enabled;
    }
    // Facing is looked at only while enabled; a disabled point keeps its last answer.
    if (m_fields->requirePlayerFacing != 0 && m_enabled)
        m_facing = IsMcFacing();
    // Opening is reconsidered only when one of the two states changed, so a point closed by other
    // means is not opened again here on the next frame.
    if (wasEnabled != m_enabled || wasFacing != m_facing) {
        bool const shouldOpen = m_enabled && m_facing;
        if (shouldOpen != m_open) {
            if (shouldOpen)
                Open();
            else
                Close(false);
        }
    }
    SpawnPointHost* host = Host();
    // The threshold counts waiting and living objects together: with a threshold of 3, one ready
    // and two spawned are enough. At most one object spawns per update, and a new delay is drawn
    // after it.
    if (!m_ready.empty() && m_delayTimer <= 0 && GetReadyCount() + GetSpawnedCount() >= m_fields->spawnThreshold &&
        (m_fields->oneAtATime == 0 || m_spawned.empty()) && (host == nullptr || host->HasRoomForSpawn())) {
        IncSpawnedObjects(DecReadyObjects());
        ResetRandomTimer();
    }
    // The delay runs only while the point is open and has room for another living object, so a
    // full point resumes its wait when one is gone.
    if (m_open && m_delayTimer > 0 && GetSpawnedCount() < m_fields->maxObjects)
        m_delayTimer -= dt;
    // The forced time stands still while a followed object has the flag. A point that started with
    // the flag keeps it for good, so it is never cleared here.
    if (m_forceUpdateTimer > 0 && (m_followObject == nullptr || (m_followObject->m_flags & ACTIVATE_ROOMS) == 0) &&
        (m_initialFlags & ACTIVATE_ROOMS) == 0) {
        m_forceUpdateTimer -= dt;
        if (m_forceUpdateTimer <= 0)
            m_flags &= ~static_cast<std::uint32_t>(ACTIVATE_ROOMS);
    }
}

void SpawnPoint::Unspawn(bool keepState)
{
    ReleaseReadyObjects();
    // Takes the point off the host's count, as Close does, but leaves a pending reopen as it is.
    if (m_open) {
        if (SpawnPointHost* host = Host())
            host->DecNumOpened(*this);
    }
    m_open = false;
    GameObject::Unspawn(keepState);
}

void SpawnPoint::Respawn()
{
    GameObject::Respawn();
    ClearTriggers();
    m_alive = true;
    if (m_open)
        Close(false);
}

void SpawnPoint::Activate(GameObject* user, bool on)
{
    // The flag is tested before the base call, which gets to handle the switch. Objects held by an
    // inactive point would be lost to others, as IncReadyObjects accepts no new ones there either.
    if ((m_flags & ACTIVE) != 0 && !on)
        ReleaseReadyObjects();
    GameObject::Activate(user, on);
}

SpawnGroup::SpawnGroup(int type, GameObject* owner, World* world) : GameObject(type, owner, world) {}

void SpawnGroup::Load(std::unique_ptr<Structs::GameObjectBasic> record)
{
    // Read before the record is moved away. Without a matching record the cap stays at its default
    // of 0.
    if (auto const* fields = Structs::RecordAs<Structs::SpawnGroup const>(record.get()))
        m_groupMaxConcurrent = fields->GroupMaxConcurrent();
    GameObject::Load(std::move(record));
}

void SpawnGroup::Update(int dt)
{
    GameObject::Update(dt);
    // Members leave only when dead with nothing of theirs still alive, so this also waits for the
    // last spawned object.
    if (m_liveMembers <= 0)
        m_alive = false;
}

void SpawnGroup::Respawn()
{
    GameObject::Respawn();
    // Holds only if members are live: the next Update clears it again when the count is zero.
    m_alive = true;
}

// Lets a state automaton ask whether the group is alerted; other conditions go to the base class.
int SpawnGroup::SA_CheckCondition(StateAutomat::State const& state, int condition)
{
    if (condition == kConditionAlerted)
        return m_alerted ? 1 : 0;
    return GameObject::SA_CheckCondition(state, condition);
}
