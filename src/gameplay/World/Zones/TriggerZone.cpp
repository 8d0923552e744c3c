/*
 * Watches which objects stand inside a set of boxes and turns their coming and going into
 * triggers. The name prefixes from the record choose the objects to test and the objects to
 * trigger. Update compares TestInZone with the flag kept from the last pass, and a change goes
 * through OnObjectEnter or OnObjectExit to Trigger, which passes it on to m_triggerList. m_tested,
 * m_inside and m_testedCount describe one list and must change together. The kill, enemy and
 * sensor queries read those stored flags rather than testing positions again, so they are as fresh
 * as the last Update.
 */
#include "World/Zones/TriggerZone.h"
#include "World/Zones/TriggerZoneOpcodes.h"

#include "Core/AngleFunctions.h"
#include "Core/BoxFunctions.h"
#include "World/Zones/AreaEffectTarget.h"
#include "AI/AwarenessInfo.h"
#include "World/Objects/GameObjectManager.h"
#include "World/Objects/IterationCondition.h"
#include "InGame/Gameplay.h"
#include "World/GameplayHud.h"
#include "Level/LevelCharacter.h"
#include "World/World.h"
#include "World/WorldMatchRole.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

namespace {

// A level file's list of exactly one absent string counts as no list; records give at most eight.
std::span<std::string const> Prefixes(Structs::Texts const& list)
{
    if (list.size() == 1 && list.front().empty())
        return {};
    // The span points into the record's own strings without copying them, so it is good only as
    // long as the record lives.
    return {list.data(), std::min(list.size(), static_cast<std::size_t>(TriggerZone::kMaxPrefixes))};
}

} // namespace

TriggerZone::TriggerZone(int type, GameObject* owner, World* world) : GameObject(type, owner, world)
{
    for (box3& box : m_boxes)
        box = EmptyBox();
}

TriggerZone::~TriggerZone() = default;

void TriggerZone::Load(std::unique_ptr<Structs::GameObjectBasic> record)
{
    // Found before the record is moved into the base class but read after it, which relies on the
    // object keeping the record alive.
    auto const* zone = Structs::RecordAs<Structs::TriggerZone const, Structs::PickableObject>(record.get());
    GameObject::Load(std::move(record));
    if (zone == nullptr) {
        // The lists were the record's that Load let go.
        m_filters = {};
        m_triggers = {};
        return;
    }
    m_filters = Prefixes(zone->filters);
    m_triggers = Prefixes(zone->triggers);
    m_allInside = zone->allInside != 0;
    m_propagate = zone->propagate != 0;
    m_triggerEntering = zone->triggerEntering != 0;
    m_needsFacing = zone->needsFacing != 0;
    m_actionButtons.assign(zone->actionButtons.begin(), zone->actionButtons.end());
    m_triggerIndex = zone->triggerIndex;
    m_snapToTiles = zone->snapToTiles != 0;
    m_flat = zone->flat != 0;
    m_dynamic = zone->dynamic != 0;
    if (m_dynamic)
        m_useModelBounds = true;
}

void TriggerZone::Initialize()
{
    GameObject::Initialize();
    CacheObjectsToTest();
    // An empty prefix list matches every object, so without this test a zone with no trigger names
    // would trigger the whole level.
    if (!m_triggers.empty())
        CacheTriggers();
    InitializeTriggerZone();
}

// Derives box 0 from the bounding volume or, when width and depth are both given, from the sizes
// around the position. Other boxes are not touched. With sizes given, the snapped box is replaced
// further down, unless the zone is dynamic.
void TriggerZone::InitializeTriggerZone()
{
    GetBoundingVolume(m_boxes[0]);
    if (m_snapToTiles)
        FillTile(m_boxes[0]);
    if (m_sizeWidth < 0 || m_sizeDepth < 0)
        return;
    // The halves are whole numbers, so a width of 5 gives 2 to each side.
    float const hw = static_cast<float>(m_sizeWidth / 2);
    float const hd = static_cast<float>(m_sizeDepth / 2);
    float const hh = m_sizeHeight >= 0 ? static_cast<float>(m_sizeHeight / 2) : m_boxes[0].MaxEdge.Y - m_boxes[0].MinEdge.Y;
    float const a = m_rotation.Y;
    // A quarter turn swaps the two extents: half sizes of 200 and 100 give 100 along X and 200
    // along Z.
    float const ex = std::fabs(hw * std::cos(a) - hd * std::sin(a));
    float const ez = std::fabs(hd * std::cos(a) + hw * std::sin(a));
    // A dynamic zone ignores the sizes and keeps its bounding volume, which TestInZone fetches
    // anew for each test.
    if (m_dynamic) {
        GetBoundingVolume(m_boxes[0]);
        return;
    }
    m_boxes[0] = box3(m_position - vec3(ex, hh, ez), m_position + vec3(ex, hh, ez));
}

// The box is taken by value, so snapping it leaves the caller's untouched. False means that all
// places are taken and nothing was added.
bool TriggerZone::AddZone(box3 box, bool snap)
{
    if (m_boxCount >= kMaxBoxes)
        return false;
    if (snap)
        FillTile(box);
    m_boxes[m_boxCount++] = box;
    return true;
}

namespace {

// fmod(v, 100) to the bit. Edges are nearly always whole units, whose remainder the integer
// division gives without the library's call (about eighty instructions each).
float TileRemainder(float v)
{
    // Below 2^24 the conversion to int is in range. copysign keeps the sign of a zero remainder,
    // as fmod does: -200 gives -0, and -250 gives -50. Larger values and NaN go to the library.
    if (std::fabs(v) < 16777216.0f) {
        int const whole = static_cast<int>(v);
        if (static_cast<float>(whole) == v)
            return std::copysign(static_cast<float>(whole % 100), v);
    }
    return std::fmod(v, 100.0f);
}

} // namespace

// Widens a box to whole tiles of 100 units in X and Z, then draws each edge in by one unit so that
// it stays off the neighbouring tile. A box from 130 to 270 becomes 101 to 299. The height is left
// as it is.
void TriggerZone::FillTile(box3& box)
{
    // The remainder has the sign of the value, so negatives need their own case: -130 leaves -30
    // and goes down to -200.
    auto down = [](float& v) {
        float const r = TileRemainder(v);
        v = r >= 0.0f ? v - r : v - (r + 100.0f);
    };
    // A positive edge already on a tile border moves on to the next one: 200 becomes 300.
    auto up = [](float& v) {
        float const r = TileRemainder(v);
        v = r >= 0.0f ? v + (100.0f - r) : v - r;
    };
    down(box.MinEdge.X);
    down(box.MinEdge.Z);
    up(box.MaxEdge.X);
    up(box.MaxEdge.Z);
    box.MinEdge.X += 1.0f;
    box.MinEdge.Z += 1.0f;
    box.MaxEdge.X -= 1.0f;
    box.MaxEdge.Z -= 1.0f;
}

// Scales the local box about its centre on all three axes, so 0 to 100 with a factor of 2 becomes
// -50 to 150, then derives box 0 again.
void TriggerZone::ResizeZone(float factor)
{
    vec3 const centre = (m_localBox.MinEdge + m_localBox.MaxEdge) * 0.5f;
    m_localBox.MinEdge = centre + (m_localBox.MinEdge - centre) * factor;
    m_localBox.MaxEdge = centre + (m_localBox.MaxEdge - centre) * factor;
    InitializeTriggerZone();
}

void TriggerZone::UpdateZonesPos(vec3 const& delta)
{
    for (int i = 0; i < m_boxCount; ++i) {
        m_boxes[i].MinEdge += delta;
        m_boxes[i].MaxEdge += delta;
    }
}

// Gives -1 when no floor was hit. Two objects without a floor therefore compare as equal in
// TestInZone.
int TriggerZone::FloorIndex(GameObject const* object) const
{
    CollisionResult const& floor = object->m_floor;
    return floor.m_type == CollisionResult::k_floor && floor.m_distance > 0.0f ? floor.m_floor : -1;
}

bool TriggerZone::TestInZone(GameObject* object)
{
    if (object == nullptr || object->IsUnspawned())
        return false;
    // Box 0 must be brought up to date before the comparison, as Update does not move a dynamic
    // zone that follows nothing.
    if (m_dynamic)
        GetBoundingVolume(m_boxes[0]);
    vec3 p = object->GetPosition();
    int const objectFloor = FloorIndex(object);
    // The height tested is just above the floor under the object, not the object's own, so one
    // that is in the air still counts by the floor below it.
    if (!m_flat && objectFloor >= 0)
        p.Y = object->m_floor.m_position.Y + 10.0f;
    bool const following = m_followObject != nullptr || object->m_followObject != nullptr;
    // A flat zone has no use for heights and compares floor indices instead. While either side
    // follows something that comparison is dropped, and the height test in the loop takes its
    // place.
    if (m_flat && !following && FloorIndex(this) != objectFloor)
        return false;
    for (int i = 0; i < m_boxCount; ++i) {
        box3 const& b = m_boxes[i];
        // The borders themselves count as outside.
        bool const inXZ = b.MinEdge.X < p.X && p.X < b.MaxEdge.X && b.MinEdge.Z < p.Z && p.Z < b.MaxEdge.Z;
        if (!inXZ || (!m_flat && !(b.MinEdge.Y < p.Y && p.Y < b.MaxEdge.Y)))
            continue;
        if (following && (p.Y < b.MinEdge.Y || p.Y > b.MaxEdge.Y))
            return false;
        // An object looking the wrong way is not in this box, though another box may still be
        // tried.
        if (m_needsFacing && !TestFacing(object))
            continue;
        return true;
    }
    return false;
}

// Tests a bare point against the boxes as they stand, height included. Floor, facing and the flat
// setting play no part, and a dynamic box is not refreshed first.
bool TriggerZone::TestInZone(vec3 const& p) const
{
    for (int i = 0; i < m_boxCount; ++i) {
        box3 const& b = m_boxes[i];
        if (b.MinEdge.X < p.X && p.X < b.MaxEdge.X && b.MinEdge.Y < p.Y && p.Y < b.MaxEdge.Y && b.MinEdge.Z < p.Z &&
            p.Z < b.MaxEdge.Z)
            return true;
    }
    return false;
}

bool TriggerZone::TestFacing(GameObject const* object) const
{
    // Compares two directions: the object must be turned the way the zone is, not towards it. The
    // difference is wrapped, so 3.1 and -3.1 are less than 0.1 apart.
    return std::fabs(GetAngleDeltaRad(m_rotation.Y, object->GetRotation().Y)) < kFacingAngle;
}

// Answers from the flags of the last pass, without testing the position. An object that is not on
// the list was not inside.
bool TriggerZone::WasInZone(GameObject const* object) const
{
    for (int i = 0; i < m_testedCount; ++i)
        if (m_tested[static_cast<std::size_t>(i)] == object)
            return m_inside[static_cast<std::size_t>(i)] != 0;
    return false;
}

// No prefixes accept any object, even null. With prefixes, one match is enough, and an object
// without a name never matches.
bool TriggerZone::MatchesPrefix(std::span<std::string const> prefixes, GameObject const* object)
{
    if (prefixes.empty())
        return true;
    if (object == nullptr || object->m_name.empty())
        return false;
    for (std::string const& prefix : prefixes)
        if (IterationConditionPrefix(prefix.c_str(), static_cast<int>(prefix.size())).IsRespected(*object))
            return true;
    return false;
}

bool TriggerZone::TestFilter(GameObject const* object) const
{
    return MatchesPrefix(m_filters, object);
}

// Without the first test, a zone with no trigger names would accept every object. The list is
// non-empty once CacheTriggers has run, as that adds the zone itself.
bool TriggerZone::TestTrigger(GameObject const* object) const
{
    return !m_triggerList.empty() && MatchesPrefix(m_triggers, object);
}

// With no prefixes this returns every object of the manager's list; without a manager, nothing.
std::vector<GameObject*> TriggerZone::MatchingObjects(std::span<std::string const> prefixes) const
{
    std::vector<GameObject*> out;
    GameObjectManager* manager = m_world ? m_world->GetGameObjectManager() : nullptr;
    if (manager == nullptr)
        return out;
    if (!prefixes.empty()) {
        manager->FindByPrefixes(prefixes, out);
        return out;
    }
    for (GameObject* o = manager->Head(); o != nullptr; o = o->m_next)
        out.push_back(o);
    return out;
}

void TriggerZone::CacheObjectsToTest()
{
    m_stale = false;
    std::vector<GameObject*> matches = MatchingObjects(m_filters);
    if (matches.empty()) {
        m_tested.clear();
        m_inside.clear();
        m_testedCount = 0;
        return;
    }
    if (static_cast<int>(matches.size()) == m_testedCount)
        return;
    // Each match keeps the inside flag it had in the old set: looked up in the old set sorted
    // by address, as a walk of the old set per match is quadratic in the zone's matches.
    std::vector<unsigned char> inside(matches.size(), 0);
    // A count of -1, left by Unspawn, means there is no old set, and all flags start as outside.
    if (m_testedCount > 0) {
        std::vector<std::pair<GameObject const*, unsigned char>> was;
        was.reserve(static_cast<std::size_t>(m_testedCount));
        for (int i = 0; i < m_testedCount; ++i)
            was.emplace_back(m_tested[static_cast<std::size_t>(i)], m_inside[static_cast<std::size_t>(i)]);
        // Stable: an object listed twice answers with its first entry, as WasInZone does.
        std::stable_sort(was.begin(), was.end(), [](auto const& a, auto const& b) { return std::less<>()(a.first, b.first); });
        for (std::size_t i = 0; i < matches.size(); ++i) {
            GameObject const* object = matches[i];
            auto const at = std::lower_bound(was.begin(), was.end(), object,
                                             [](auto const& e, GameObject const* o) { return std::less<>()(e.first, o); });
            if (at != was.end() && at->first == object)
                inside[i] = at->second != 0 ? 1 : 0;
        }
    }
    // The three are replaced together, since loops up to m_testedCount index both lists.
    m_tested = std::move(matches);
    m_inside = std::move(inside);
    m_testedCount = static_cast<int>(m_tested.size());
}

void TriggerZone::CacheTriggers()
{
    std::vector<GameObject*> const matches = MatchingObjects(m_triggers);
    m_triggerList.reserve(matches.size() + 1);
    m_triggerList.assign(matches.begin(), matches.end());
    // The zone adds itself so that the list is never empty, even when no object matches yet;
    // TestTrigger depends on that to notice later arrivals. Trigger skips this entry.
    m_triggerList.push_back(this);
}

void TriggerZone::OnObjectCreated(GameObject* object)
{
    // While the level loads, a zone not yet initialised has made no lists: its initialisation
    // makes them from the whole list then (the pool stage makes hundreds of objects, each told
    // to every zone).
    if ((m_status & INITIALIZED) == 0 && m_world && !m_world->IsStarted())
        return;
    // Only an object the filter accepts can change the tested list, so others cost no search.
    if (!HasFilter() || TestFilter(object))
        CacheObjectsToTest();
    if (TestTrigger(object))
        CacheTriggers();
}

void TriggerZone::Update(int dt)
{
    GameObject::Update(dt);
    // Lists dropped by Unspawn are made again here, before anything is tested.
    if (m_stale || m_testedCount < 0)
        CacheObjectsToTest();
    // The boxes are moved before the tests below, so objects are compared with where the zone is
    // now. A zone that follows something fetches its volume again; one that has merely moved
    // shifts its boxes by the same step.
    if (m_followObject != nullptr) {
        GetBoundingVolume(m_boxes[0]);
    } else if (!m_dynamic && (m_positionDelta.X != 0.0f || m_positionDelta.Y != 0.0f || m_positionDelta.Z != 0.0f)) {
        UpdateZonesPos(m_positionDelta);
    }
    // An inactive zone still moves its boxes but reports nothing. The flags keep their old values,
    // so changes made meanwhile are reported once it is active again.
    if ((m_flags & ACTIVE) == 0)
        return;
    for (int i = 0; i < m_testedCount; ++i) {
        GameObject* object = m_tested[static_cast<std::size_t>(i)];
        bool const now = TestInZone(object);
        bool const before = m_inside[static_cast<std::size_t>(i)] != 0;
        if (now && !before)
            OnObjectEnter(object);
        else if (!now && before)
            OnObjectExit(object);
        // Written after the callbacks, so while an entry is being reported WasInZone still answers
        // false for that object.
        m_inside[static_cast<std::size_t>(i)] = now ? 1 : 0;
    }
}

// Without a valid trigger index the bit is the new number of objects inside: the second to enter
// sends bit 2. When all must be inside, only the last one missing triggers: with three tested, the
// third sends bit 1.
void TriggerZone::OnObjectEnter(GameObject* object)
{
    int const n = ++m_insideCount;
    if (m_allInside) {
        if (n == m_testedCount)
            Trigger(object, ValidIndex() ? m_triggerIndex : 1, m_propagate);
        return;
    }
    Trigger(object, ValidIndex() ? m_triggerIndex : n, m_propagate);
}

// Mirrors OnObjectEnter. When all must be inside, only the first to leave triggers: with three
// tested, going from 3 to 2 sends bit 0. Otherwise the bit is the number left, so 2 to 1 sends bit
// 1.
void TriggerZone::OnObjectExit(GameObject* object)
{
    int const n = --m_insideCount;
    if (m_allInside) {
        if (n == m_testedCount - 1)
            Trigger(object, ValidIndex() ? m_triggerIndex : 0, m_propagate);
        return;
    }
    Trigger(object, ValidIndex() ? m_triggerIndex : n, m_propagate);
}

// Marks the zone itself first, then, if asked to pass it on, each listed object that is spawned.
// With m_triggerEntering the object that caused it is triggered too, with the zone as its user.
void TriggerZone::Trigger(GameObject* source, int bit, bool propagate)
{
    GameObject::Trigger(source, bit, source);
    if (!propagate)
        return;
    for (GameObject* o : m_triggerList)
        if (o != nullptr && o != this && !o->IsUnspawned())
            o->Trigger(source, bit, this);
    if (m_triggerEntering && source != nullptr)
        source->Trigger(this, bit, this);
}

// Uses the asker's own view of who is an enemy, and the inside flags of the last pass. An asker
// without awareness gets false.
bool TriggerZone::EnemyInZone(GameObject const* character) const
{
    auto const* asker = dynamic_cast<AwarenessCharacter const*>(character);
    if (asker == nullptr)
        return false;
    for (int i = 0; i < m_testedCount; ++i) {
        GameObject const* o = m_tested[static_cast<std::size_t>(i)];
        if (m_inside[static_cast<std::size_t>(i)] != 0 && o != nullptr && o->IsCharacter() && asker->IsEnemyWith(o))
            return true;
    }
    return false;
}

// Kind 1 spares the player's faction, kind 2 strikes only that faction, and other values strike
// everyone inside. Without a player, faction 0 is taken as his side.
void TriggerZone::KillCharactersInZone(int kind)
{
    GameObject const* player = m_world ? m_world->GetPlayer() : nullptr;
    int const playerSide = player != nullptr ? player->GetFaction() : 0;
    for (int i = 0; i < m_testedCount; ++i) {
        GameObject* o = m_tested[static_cast<std::size_t>(i)];
        auto* target = dynamic_cast<AreaEffectTarget*>(o);
        if (target == nullptr || !o->IsCharacter() || o->IsUnspawned() || m_inside[static_cast<std::size_t>(i)] == 0)
            continue;
        bool const allied = o->GetFaction() == playerSide;
        if ((kind == 1 && allied) || (kind == 2 && !allied))
            continue;
        // Damage equal to the target's present health, so it is matched to each one.
        target->DamageFromArea(this, target->GetHealth(), 0);
    }
}

// The first zone of a round writes both answers and so wipes old marks. Later ones only add: if
// one zone holds A and the next holds B, both end up sensed.
void TriggerZone::UpdateSensor(bool first)
{
    for (int i = 0; i < m_testedCount; ++i) {
        bool const inside = m_inside[static_cast<std::size_t>(i)] != 0;
        if (LevelCharacter* c = AsLevelCharacter(m_tested[static_cast<std::size_t>(i)]); c && (first || inside))
            c->SetSensed(inside);
    }
}

void TriggerZone::ClearSensor()
{
    for (int i = 0; i < m_testedCount; ++i)
        if (LevelCharacter* c = AsLevelCharacter(m_tested[static_cast<std::size_t>(i)]))
            c->SetSensed(false);
}

void TriggerZone::UpdateMatchSensors()
{
    WorldMatchRole const* match = m_world ? m_world->GetMatchRole() : nullptr;
    LevelCharacter const* target = AsLevelCharacter(m_target);
    if (!match || !target)
        return;
    GameObject const* player = m_world->GetPlayer();
    // The zone speaks for its instigator's side: a side of its own (-2), the player himself
    // outside the teams, or the player's team (without teams another player is no ally).
    if (m_instigator && m_instigator->IsCharacter()) {
        int const team = m_instigator->MatchTeam();
        int const playerTeam = player ? player->MatchTeam() : -1;
        if (!(team == -2 || (team == -1 && m_instigator == player) || (team >= 0 && team == playerTeam)))
            return;
    }
    // Stays true until a working zone has written its marks. Up to then, zones that don't qualify
    // clear theirs; afterwards they must not, or they would wipe what was just found.
    bool first = true;
    for (int i = 0; i < WorldMatchRole::kMaxSensorZones; ++i) {
        GameObject* o = match->GetSensorZone(i);
        auto* sensor = o && o->IsZone() ? dynamic_cast<TriggerZone*>(o) : nullptr;
        if (!sensor)
            continue;
        // A zone counts only while its target is spawned and has health left, and the sensor
        // itself is spawned.
        if (m_instigator && target->GetCurrentHealth() > 0.0f && !m_target->IsUnspawned() && !sensor->IsUnspawned()) {
            sensor->UpdateSensor(first);
            first = false;
        } else if (first) {
            sensor->ClearSensor();
        }
    }
}

void TriggerZone::Unspawn(bool keepState)
{
    // The player's own sensor takes its marks with it.
    if (m_metatype == kSensorMetatype && m_instigator && m_world && m_instigator == m_world->GetPlayer())
        ClearSensor();
    // The sensor marks are cleared before this point because ClearSensor walks the tested list,
    // which is emptied below.
    GameObject::Unspawn(keepState);
    m_stale = true;
    // No list has this length, so CacheObjectsToTest cannot take the old one for still current and
    // always builds a new one.
    m_testedCount = -1;
    m_tested.clear();
    m_inside.clear();
}

void TriggerZone::Respawn()
{
    GameObject::Respawn();
    // The count and the flags are reset together. Whatever stands inside is then reported as
    // entering at the next active Update.
    m_insideCount = 0;
    std::fill(m_inside.begin(), m_inside.end(), 0);
    // A pooled zone outlives a checkpoint restart's deleted objects: its list is found again.
    if (!m_triggers.empty())
        CacheTriggers();
}

// With a single box that box is the answer; otherwise the object's bounding volume stands for the
// zone.
void TriggerZone::GetObstructBox(box3& box) const
{
    if (m_boxCount == 1)
        box = m_boxes[0];
    else
        GetBoundingVolume(box);
}

// Runs the zone's own opcodes and returns 0 for them; the rest go to the base class. Triggers sent
// from here are always passed on, whatever m_propagate says, with the zone itself as their source.
int TriggerZone::ProcessScriptInstruction(int opcode, int arg)
{
    if (opcode == TriggerZoneOp::TRIGGER) {
        Trigger(this, ValidIndex() ? m_triggerIndex : 0, true);
        return 0;
    }
    if (opcode >= TriggerZoneOp::TRIGGER_BIT_0 && opcode <= TriggerZoneOp::TRIGGER_BIT_7) {
        // The bit is the distance from the first opcode of the range, so TRIGGER_BIT_0 sends bit
        // 0.
        Trigger(this, opcode - TriggerZoneOp::TRIGGER_BIT_0, true);
        return 0;
    }
    if (opcode == TriggerZoneOp::TRIGGER_INDEX) {
        // Sends the index just as it is stored, while TRIGGER above falls back to bit 0 when the
        // index is not valid.
        Trigger(this, m_triggerIndex, true);
        return 0;
    }
    // The zone's action buttons on the HUD, slot i for button i, and away again.
    if (opcode == TriggerZoneOp::SHOW_ACTION_BUTTONS || opcode == TriggerZoneOp::HIDE_ACTION_BUTTONS) {
        GameplayHud* hud = Gameplay::s_instance ? Gameplay::s_instance->GetHud() : nullptr;
        for (std::size_t i = 0; hud && i < m_actionButtons.size(); ++i)
            if (opcode == TriggerZoneOp::SHOW_ACTION_BUTTONS)
                hud->SetActionButton(m_actionButtons[i], static_cast<int>(i));
            else
                hud->DeactivateActionButton(static_cast<int>(i));
        return 0;
    }
    if (opcode == TriggerZoneOp::USER_FOLLOWS_TARGET) {
        if (m_user != nullptr && m_target != nullptr)
            m_user->SetFollowObject(m_target, 0);
        return 0;
    }
    if (opcode == TriggerZoneOp::USER_STOPS_FOLLOWING || opcode == TriggerZoneOp::USER_STOPS_FOLLOWING_ON_FLOOR) {
        if (m_user != nullptr) {
            m_user->SetFollowObject(nullptr, 0);
            // Looks up the user's floor again now that nothing carries it; the plain opcode leaves
            // that out.
            if (opcode == TriggerZoneOp::USER_STOPS_FOLLOWING_ON_FLOOR)
                m_user->UpdateFloor(false);
        }
        return 0;
    }
    if (opcode == TriggerZoneOp::KILL_CHARACTERS_IN_ZONE) {
        // The script's argument is the kind, which picks the side that is struck.
        KillCharactersInZone(arg);
        return 0;
    }
    if (opcode == TriggerZoneOp::UPDATE_MATCH_SENSORS) {
        UpdateMatchSensors();
        return 0;
    }
    if (opcode == TriggerZoneOp::USER_FOLLOWS_ZONE) {
        if (m_user != nullptr)
            m_user->SetFollowObject(this, 0);
        return 0;
    }
    return GameObject::ProcessScriptInstruction(opcode, arg);
}
