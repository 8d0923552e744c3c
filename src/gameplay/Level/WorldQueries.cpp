/*
 * Answers the level's questions about its objects: which one can be used again, which is the
 * oldest or farthest behind, what lies under a screen point, and who is friend or enemy. Searches
 * over a condition go through Walk, which uses the list's cached walk when the condition has a
 * cache index and the linked list otherwise. The character and room-activating lists are
 * snapshots, filled by their Cache methods and refreshed through OnObjectCreated and
 * OnObjectDeleted. Marker, ally and quick-time state are kept in the world, so they outlast an
 * object of this class. Screen queries need the screenRay and collideRay callbacks of m_scene and
 * do without a result when either is unset.
 */
#include "Level/WorldQueries.h"

#include "Core/Sys.h"
#include "Level/LevelCharacter.h"
#include "Sound/SoundManager.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/Objects/IterationCondition.h"
#include "World/World.h"

#include "audex/core/AudexEngine.h"

#include <algorithm>

namespace {

constexpr int kWeaponRackTypes[] = {GameObject::kTypeWeaponRack, GameObject::kTypeDroppedWeapon};

// Any of a list of metatypes (the list outlives the condition).
class MetatypeListCondition final : public IterationCondition {
public:
    // A negative count becomes 0, which makes the range empty, so nothing matches.
    MetatypeListCondition(int const* metatypes, int count) : m_metatypes(metatypes), m_count(std::max(count, 0)) {}
    bool IsRespected(GameObject const& object) const override
    {
        return std::find(m_metatypes, m_metatypes + m_count, object.m_metatype) != m_metatypes + m_count;
    }

private:
    int const* m_metatypes;
    int m_count;
};

bool IsDeadCharacter(GameObject const* object)
{
    LevelCharacter const* character = AsLevelCharacter(object);
    return character && character->GetDeathTime() >= 0;
}

} // namespace

WorldQueries::WorldQueries(World& world) : m_shotHitSound(world.GetShotState().hitSound), m_world(world) {}

// Calls visit for the objects that meet the condition until it returns false. The next object is
// read from the current one after the visit, so a visitor must not take its object out of the
// list.
template <class F>
void WorldQueries::Walk(IterationCondition& condition, F visit)
{
    GameObjectList* list = m_world.GetGameObjectManager();
    if (!list)
        return;
    if (condition.m_cacheIndex >= 0) {
        // A prepared condition is shared between calls, and a walk that ended early leaves its
        // cursor in the middle. Without the reset the next search would miss objects.
        condition.m_cursor = 0;
        for (GameObject* o = list->GetNext(&condition, nullptr, true); o; o = list->GetNext(&condition, o, true))
            if (!visit(o))
                return;
        return;
    }
    for (GameObject* o = list->Head(); o; o = o->m_next)
        if (condition.IsRespected(*o) && !visit(o))
            return;
}

// May be null; the callers then build a condition of their own on the stack. Starting a second
// walk on the same prepared condition from inside a visitor would rewind the cursor of the first.
IterationCondition* WorldQueries::Prepared(int metatype)
{
    return m_world.GetMetatypeCondition(metatype);
}

// Finds an object to use again, in this order: an unspawned one without an owner, the character
// with the lowest death time, the first spawned one that was not updated last frame. The last two
// are unspawned before they are returned, so the caller gets an unspawned object in each case and
// has to respawn it. Null when none fits.
GameObject* WorldQueries::GetAvailableObject(IterationCondition& condition)
{
    GameObject* free = nullptr;
    GameObject* corpse = nullptr;
    GameObject* idle = nullptr;
    Walk(condition, [&](GameObject* o) {
        if (o->IsUnspawned()) {
            // An unspawned object with an owner is spoken for: it is neither free nor a candidate
            // for recycling.
            if (!o->GetOwner()) {
                free = o;
                return false;
            }
            return true;
        }
        if (IsDeadCharacter(o)) {
            // With death times 4000 and 1000 the second is taken. On equal times the one earlier
            // in the walk stays.
            if (!corpse || AsLevelCharacter(o)->GetDeathTime() < AsLevelCharacter(corpse)->GetDeathTime())
                corpse = o;
        } else if (!idle && !o->WasUpdatedLastFrame()) {
            idle = o;
        }
        return true;
    });
    if (free)
        return free;
    GameObject* recycled = corpse ? corpse : idle;
    // Waits until the walk is over, because a free object found late makes the recycling
    // unnecessary, and so that the objects do not change during the walk.
    if (recycled)
        recycled->Unspawn(false);
    return recycled;
}

GameObject* WorldQueries::GetAvailableObject(int metatype)
{
    if (IterationCondition* prepared = Prepared(metatype))
        return GetAvailableObject(*prepared);
    IterationConditionMetatype condition(metatype);
    return GetAvailableObject(condition);
}

GameObject* WorldQueries::GetAvailableObject(int const* metatypes, int count)
{
    MetatypeListCondition condition(metatypes, count);
    return GetAvailableObject(condition);
}

int WorldQueries::CountAvailableObject(int metatype)
{
    // Counts only what is free right now. GetAvailableObject also recycles corpses and idle
    // objects, so it can still return something when this gives 0.
    IterationConditionMetatype condition(metatype);
    int count = 0;
    Walk(condition, [&count](GameObject* o) {
        count += o->IsUnspawned() && !o->GetOwner();
        return true;
    });
    return count;
}

GameObject* WorldQueries::GetOldestObject(IterationCondition& condition, bool includeLevelObjects)
{
    GameObject* best = nullptr;
    int bestAge = 0;
    Walk(condition, [&](GameObject* o) {
        // A spawn time of 0 marks an object that was there from the level's start; it is passed
        // over unless the caller asks for level objects too.
        if (o->IsUnspawned() || (o->m_spawnTime == 0 && !includeLevelObjects))
            return true;
        int const age = o->GetLifeTime();
        // The first candidate is taken whatever its age, so an object with a lifetime of 0 can be
        // the result. On equal ages the earlier one stays.
        if (!best || age > bestAge) {
            best = o;
            bestAge = age;
        }
        return true;
    });
    return best;
}

GameObject* WorldQueries::GetOldestObject(int metatype, bool includeLevelObjects)
{
    if (IterationCondition* prepared = Prepared(metatype))
        return GetOldestObject(*prepared, includeLevelObjects);
    IterationConditionMetatype condition(metatype);
    return GetOldestObject(condition, includeLevelObjects);
}

GameObject* WorldQueries::GetOldestObject(int const* metatypes, int count, bool includeLevelObjects)
{
    MetatypeListCondition condition(metatypes, count);
    return GetOldestObject(condition, includeLevelObjects);
}

GameObject* WorldQueries::GetFarthestBehindObject(IterationCondition& condition)
{
    vec3 const p = m_scene.cameraPosition;
    // Not normalized, because only the sign of the dot product is used.
    vec3 const d = m_scene.cameraTarget - p;
    GameObject* best = nullptr;
    float bestSq = 0.0f;
    Walk(condition, [&](GameObject* o) {
        if (o->IsUnspawned())
            return true;
        vec3 const v = o->GetPosition() - p;
        float const sq = v.dotProduct(v);
        // A negative dot product means behind the camera. With the camera at the origin looking
        // along +z, objects at z = -5 and z = -8 both qualify, and the second wins with a squared
        // distance of 64 against 25. Objects exactly to the side give 0 and are left out.
        if (d.dotProduct(v) < 0.0f && (!best || sq > bestSq)) {
            best = o;
            bestSq = sq;
        }
        return true;
    });
    return best;
}

GameObject* WorldQueries::GetFarthestBehindObject(int metatype)
{
    IterationConditionMetatype condition(metatype);
    return GetFarthestBehindObject(condition);
}

GameObject* WorldQueries::GetFarthestBehindObject(int const* metatypes, int count)
{
    MetatypeListCondition condition(metatypes, count);
    return GetFarthestBehindObject(condition);
}

GameObject* WorldQueries::GetObjectOnScreen(int x, int y, std::uint32_t flagMask)
{
    GameObject* player = m_world.GetPlayer();
    // Returns before the player's flags are touched, so there is nothing to put back on this path.
    if (!m_scene.screenRay || !m_scene.collideRay)
        return nullptr;
    vec3 start, end;
    m_scene.screenRay(std::clamp(x, 0, m_scene.screenWidth), std::clamp(y, 0, m_scene.screenHeight), start, end);
    // The player loses the mask's bits for the test, so the ray cannot hit it.
    bool const playerHad = player && (player->m_flags & flagMask) != 0;
    if (player)
        player->m_flags &= ~flagMask;
    IterationConditionFlag filter(flagMask);
    RayHit const hit = m_scene.collideRay(player, start, end - start, &filter);
    if (player && playerHad)
        player->m_flags |= flagMask;
    // A hit at distance 0 counts as none, so something the ray starts in is not picked.
    return hit.hit && hit.distance > 0.0f ? hit.object : nullptr;
}

void WorldQueries::UnspawnWeaponRacks()
{
    GameObjectList* list = m_world.GetGameObjectManager();
    if (!list)
        return;
    // Compares m_type, where the list conditions above compare m_metatype. Dropped weapons go
    // together with the racks.
    for (GameObject* o = list->Head(); o; o = o->m_next)
        if (!o->IsUnspawned() && std::find(std::begin(kWeaponRackTypes), std::end(kWeaponRackTypes), o->m_type) !=
                                     std::end(kWeaponRackTypes))
            o->Unspawn(false);
}

// ---- characters ----

void WorldQueries::CacheAllCharacters()
{
    m_characters.clear();
    // Set even when there is no object list yet, so that OnObjectCreated rebuilds the cache once
    // characters appear.
    m_listBuilt = true;
    GameObjectList* list = m_world.GetGameObjectManager();
    if (!list)
        return;
    // One walk for the three factions, each in list order: the good ones go straight in, the
    // others wait in lists of their own.
    m_neutralFound.clear();
    m_badFound.clear();
    for (GameObject* o = list->Head(); o; o = o->m_next) {
        if (!o->IsCharacter())
            continue;
        // Unspawned characters are kept as well, so users of the lists have to check for them. A
        // character of another faction is left out altogether, also from GetAllCharacters.
        switch (o->GetFaction()) {
        case GameObject::kGoodFaction: m_characters.push_back(o); break;
        case GameObject::kNeutralFaction: m_neutralFound.push_back(o); break;
        case GameObject::kBadFaction: m_badFound.push_back(o); break;
        default: break;
        }
    }
    // m_neutral and m_bad are the starts of the second and third run in one array. Two good, one
    // neutral and three bad characters give m_neutral = 2 and m_bad = 3, and the bad run reaches
    // to the end at 6. The order of the inserts must match these marks.
    m_neutral = m_characters.size();
    m_characters.insert(m_characters.end(), m_neutralFound.begin(), m_neutralFound.end());
    m_bad = m_characters.size();
    m_characters.insert(m_characters.end(), m_badFound.begin(), m_badFound.end());
}

// The pointer leads into the cached vector and is good only until the next CacheAllCharacters,
// which the creation or deletion of a character can trigger. The same holds for the faction
// getters below.
GameObject* const* WorldQueries::GetAllCharacters(int& count) const
{
    count = static_cast<int>(m_characters.size());
    return m_characters.data();
}

GameObject* const* WorldQueries::GetGoodCharacters(int& count) const
{
    count = static_cast<int>(m_neutral);
    return m_characters.data();
}

GameObject* const* WorldQueries::GetNeutralCharacters(int& count) const
{
    count = static_cast<int>(m_bad - m_neutral);
    return m_characters.data() + m_neutral;
}

GameObject* const* WorldQueries::GetBadCharacters(int& count) const
{
    count = static_cast<int>(m_characters.size() - m_bad);
    return m_characters.data() + m_bad;
}

namespace {

// In a match a non-human character (a vehicle, a turret's seat) stands for its instigator.
GameObject const* StandIn(World const& world, GameObject const* character)
{
    if (world.IsMultiplayer() && character && !character->IsHuman() && character->m_instigator &&
        character->m_instigator->IsCharacter())
        return character->m_instigator;
    return character;
}

} // namespace

// Good and bad are each other's enemies. Neutral characters have none and appear in nobody's list;
// they get a null pointer with a count of 0, so the count has to be checked first.
GameObject* const* WorldQueries::GetCharacterEnemies(GameObject* character, int& count) const
{
    GameObject const* who = StandIn(m_world, character);
    switch (who ? who->GetFaction() : 0) {
    case GameObject::kGoodFaction: return GetBadCharacters(count);
    case GameObject::kBadFaction: return GetGoodCharacters(count);
    default: count = 0; return nullptr;
    }
}

// Returns whole runs, so the character itself is among its allies when it is cached, and the
// caller has to skip it. A neutral character gets all the cached characters, good and bad
// included.
GameObject* const* WorldQueries::GetCharacterAllies(GameObject* character, int& count) const
{
    GameObject const* who = StandIn(m_world, character);
    switch (who ? who->GetFaction() : 0) {
    case GameObject::kGoodFaction: return GetGoodCharacters(count);
    case GameObject::kBadFaction: return GetBadCharacters(count);
    case GameObject::kNeutralFaction: return GetAllCharacters(count);
    default: count = 0; return nullptr;
    }
}

// ---- bookkeeping ----

void WorldQueries::OnObjectCreated(GameObject* object)
{
    if (!object)
        return;
    // Nothing is rebuilt before the first CacheAllCharacters, so loading a level does not walk the
    // list again for each new character.
    if (m_listBuilt && object->IsCharacter())
        CacheAllCharacters();
    if (object->m_flags & GameObject::ACTIVATE_ROOMS)
        CacheForceActivateRoomObjs();
}

void WorldQueries::OnObjectDeleted(GameObject* object)
{
    // The rebuild walks the object list again, so the object has to be out of the list by now, or
    // its pointer is cached once more. It must still be readable, since its type and flags are
    // asked for.
    OnObjectCreated(object);
}

void WorldQueries::CacheForceActivateRoomObjs()
{
    m_forceActivateCount = 0;
    GameObjectList* list = m_world.GetGameObjectManager();
    if (!list)
        return;
    int skipped = 0;
    for (GameObject* o = list->Head(); o; o = o->m_next) {
        // The spawned state is looked at only here: an object that spawns or unspawns later
        // changes the list at the next call.
        if (o->IsUnspawned() || !(o->m_flags & GameObject::ACTIVATE_ROOMS) || o == m_world.GetPlayer())
            continue;
        // The array has a fixed size. The first kMaxForceActivate objects in list order are kept
        // and the rest are only counted for the log line.
        if (m_forceActivateCount < kMaxForceActivate)
            m_forceActivate[static_cast<std::size_t>(m_forceActivateCount++)] = o;
        else
            ++skipped;
    }
    if (skipped)
        sys::println("world: %d more objects activate rooms than the %d kept", skipped, kMaxForceActivate);
}

GameObject* const* WorldQueries::GetForceActivateRoomObjs(int& count) const
{
    count = m_forceActivateCount;
    return m_forceActivate.data();
}

// ---- level state ----

GameObject* WorldQueries::GetGrenadeDest() const
{
    return m_world.GetGrenadeMarker().shown;
}

// The marker lives in the world: these queries come and go.
void WorldQueries::ActivateGrenadeDest(bool on)
{
    WorldGrenadeMarker& dest = m_world.GetGrenadeMarker();
    if (on) {
        dest.nearMarker = GetAvailableObject(kGrenadeDestNear);
        dest.farMarker = GetAvailableObject(kGrenadeDestFar);
        // The near marker stands in until UpdateGrenadeDestPos has a distance to choose by. It is
        // null when no object was available.
        dest.shown = dest.nearMarker;
        for (GameObject* marker : {dest.nearMarker, dest.farMarker}) {
            if (!marker)
                continue;
            if (m_world.GetPlayer())
                marker->SetPosition(m_world.GetPlayer()->GetPosition());
            marker->Respawn();
            // Stays hidden until a ray hits something, so the marker does not flash up at the
            // player's position.
            marker->SetVisible(false);
        }
        return;
    }
    if (!dest.shown)
        return;
    for (GameObject* marker : {dest.nearMarker, dest.farMarker})
        if (marker)
            marker->Unspawn(false);
    // Once unspawned, the markers can be handed out again by GetAvailableObject, so pointers kept
    // here could move an object that now serves something else.
    dest.shown = dest.nearMarker = dest.farMarker = nullptr;
}

void WorldQueries::UpdateGrenadeDestPos(int x, int y)
{
    WorldGrenadeMarker& dest = m_world.GetGrenadeMarker();
    if (static_cast<float>(x) != dest.touchX || static_cast<float>(y) != dest.touchY) {
        dest.touchX = static_cast<float>(x);
        dest.touchY = static_cast<float>(y);
    }
    if (!m_scene.screenRay || !m_scene.collideRay)
        return;
    vec3 start, end;
    // Aims 25 pixels above the touch: y = 300 is tested at 275, while y = 10 would give -15 and is
    // clamped to the screen's top edge.
    m_scene.screenRay(std::clamp(x, 0, m_scene.screenWidth), std::clamp(y - 25, 0, m_scene.screenHeight), start, end);
    GameObject* player = m_world.GetPlayer();
    std::uint32_t const mask = GameObject::FLASHABLE;
    bool const playerHad = player && (player->m_flags & mask) != 0;
    // Taken off for the length of the ray, which filters by this flag, so the player's own body
    // does not stop it.
    if (player)
        player->m_flags &= ~mask;
    IterationConditionFlag filter(mask);
    RayHit const hit = m_scene.collideRay(player, start, end - start, &filter);
    if (player && playerHad)
        player->m_flags |= mask;
    // The marker is only hidden; dest.shown keeps it, so the next hit can show it again.
    if (!hit.hit || hit.distance <= 0.0f) {
        if (dest.shown)
            dest.shown->SetVisible(false);
        return;
    }
    // A hit at exactly kGrenadeFarDistance still uses the near marker. The other one is hidden
    // first, so the two are not seen together.
    GameObject* const current = hit.distance > kGrenadeFarDistance ? dest.farMarker : dest.nearMarker;
    GameObject* const other = current == dest.farMarker ? dest.nearMarker : dest.farMarker;
    if (other)
        other->SetVisible(false);
    dest.shown = current;
    if (current) {
        current->SetPosition(hit.point);
        current->SetVisible(true);
    }
}

void WorldQueries::EndQTE()
{
    m_world.SetQteActive(false);
    // -1 stands for a result not yet decided. Ending the event in that state turns it into 0, so
    // the failure sound is played below.
    if (m_world.GetQteResult() == -1)
        m_world.SetQteResult(0);
    if (SoundManager* sound = SoundManager::s_instance)
        sound->PlayEx(m_world.GetQteResult() == 1 ? kQteSuccessSound : kQteFailureSound, nullptr, false, 1.0f, 1.0f, 0,
                      true, nullptr, -1, -1.0f, -1.0f);
}

void WorldQueries::ResetKillCamParams()
{
    m_killCamCustom = false;
    m_killCamFov = 0.275f;
    m_killCamZoomIn = 200;
    m_killCamZoomOut = 50;
    m_killCamHold = 950;
    m_killCamSpeed = 55;
}

void WorldQueries::StartNukeEffect()
{
    m_world.StartNukeEffect();
}

void WorldQueries::EndNukeEffect()
{
    m_world.EndNukeEffect();
}

void WorldQueries::PlayShotHitSound(int soundId)
{
    bool playing = false;
    // A set callback replaces the question to the sound engine.
    if (m_shotHitPlaying) {
        playing = m_shotHitPlaying();
    } else if (audex::AudexEngine* engine = audex::AudexEngine::GetAudexEngine()) {
        // A handle equal to a default one has no sound to ask about, so the engine is not called
        // for it.
        playing = !(m_shotHitSound == audex::EmitterHandle()) && engine->IsPlaying(m_shotHitSound);
    }
    // Requests made while the last hit sound is playing are dropped and not queued, so rapid hits
    // do not pile up.
    if (playing)
        return;
    if (SoundManager* sound = SoundManager::s_instance)
        sound->PlayEx(soundId, nullptr, false, 1.0f, 1.0f, 0, false, &m_shotHitSound, -1, -1.0f, -1.0f);
}

void WorldQueries::SetAllyHP(int hp)
{
    // Stored even without an ally character, so the number is there for whoever reads the state
    // later.
    m_world.GetAllyState().hp = hp;
    if (LevelCharacter* ally = AsLevelCharacter(m_world.GetAllyState().character))
        ally->SetCurrentHealth(static_cast<float>(hp));
}

bool WorldQueries::IsInRailMode(World const& world)
{
    LevelCharacter const* player = AsLevelCharacter(static_cast<GameObject const*>(world.GetPlayer()));
    GameObject const* rail = player ? player->GetRailObject() : nullptr;
    // Having a rail object is not enough; it must also be attached.
    return rail && rail->IsAttached();
}

void WorldQueries::SaveAllyHP(World& world, GameObject* character)
{
    // Null keeps the ally already known and only refreshes its numbers.
    if (character)
        world.GetAllyState().character = character;
    LevelCharacter const* ally = AsLevelCharacter(world.GetAllyState().character);
    if (!ally)
        return;
    float const h = ally->GetCurrentHealth();
    // Truncation would turn a health of 0.4 into 0 and record a living ally as dead, so anything
    // between 0 and 1 is stored as 1.
    if (h > 0.0f && h < 1.0f) {
        world.GetAllyState().hp = 1;
        return;
    }
    // Converting a float outside the range of int is undefined, so the value is clamped to just
    // inside it. The fraction is cut off: 57.9 is stored as 57.
    world.GetAllyState().hp = static_cast<int>(std::clamp(h, -2.0e9f, 2.0e9f));
    world.GetAllyState().maxHp = static_cast<int>(std::clamp(ally->GetFullHealth(), -2.0e9f, 2.0e9f));
}

void WorldQueries::SetSpeedFactor(float factor)
{
    LevelCharacter const* player = AsLevelCharacter(m_world.GetPlayer());
    bool const playerAlive = player && player->GetCurrentHealth() > 0.0f;
    // In a match a living player keeps the speed at 1 whatever factor is asked for. The factor is
    // used in a campaign, and in a match when the player is dead or absent.
    m_world.SetSpeedFactorTarget(m_world.IsMultiplayer() && playerAlive ? 1.0f : factor);
}
