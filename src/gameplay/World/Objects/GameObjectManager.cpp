/*
 * Turns typed records into game objects and runs them through initialisation, update and
 * checkpoint restart. Object files and metatypes both pass through LoadGameObject; metatypes are
 * first located through SeekMetatype, which needs a successful LoadMetatypes. While object files
 * load, an index of trigger zones by name lets a later record of a known zone extend it instead of
 * making a new object. InitializeGameObjects then readies objects after their dependencies,
 * UpdateGameObjects walks a snapshot of the list, and Synchronize3dObjects handles the objects
 * marked dirty. Failures leave their message in m_error.
 */
#include "World/Objects/GameObjectManager.h"

#include "App/Application.h"
#include "Level/AmbientSound.h"
#include "World/Objects/GameObject.h"
#include "World/Zones/InteractionZoneJumpDown.h"
#include "World/LevelData/LevelFile.h"
#include "World/LevelData/LevelManagers.h"
#include "World/LevelData/LevelResource.h"
#include "World/Zones/SpawnPoint.h"
#include "World/Zones/SpawnPointMP.h"
#include "World/Zones/TriggerZone.h"
#include "World/World.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Trigger-zone records of this metatype are zones of their own even when a zone of that name
// exists.
constexpr int kStandaloneZoneMetatype = 1642;
// Counts the terminating zero, so a name keeps at most 127 characters.
constexpr int kMetatypeNameSize = 128;

} // namespace

GameObjectManager::GameObjectManager(World* world) : m_world(world)
{
    // Only trigger zones answer a creation.
    WatchCreations([](GameObject const& o) { return o.IsTriggerZone(); });
}

GameObjectManager::~GameObjectManager()
{
    // The members of this class are destroyed before the base list's destructor runs, so the
    // objects are cleared here while the manager is still whole.
    Clear();
}

// Returns false so that a bool method can fail in one statement; methods that return a pointer
// call it and then return null. A later success does not clear the message, so Error() has meaning
// only after a failure.
bool GameObjectManager::Fail(std::string message)
{
    m_error = std::move(message);
    return false;
}

// Opens the resource and notes where each metatype's record starts, so that a metatype can later
// be reached by one seek. The old file is dropped first: after a failure no metatypes count as
// loaded.
bool GameObjectManager::LoadMetatypes(int resId)
{
    m_metatypes.reset();
    auto file = std::make_unique<LevelFile>(resId, "metatypes");
    if (!file->Valid())
        return Fail(file->Error());
    // The index is kept when the same resource opens again (a checkpoint reload).
    if (m_metatypesId != resId || m_metatypeOffsets.empty()) {
        // Emptied before anything is read: a failure below leaves the index empty, and the next
        // call then rebuilds it even if the id matches.
        m_metatypeOffsets.clear();
        LevelDataReader in = file->Reader();
        int count = in.Int();
        // Each entry takes at least the 4 bytes of its size, so a larger count cannot be true. The
        // product is taken in 64 bits because a damaged count could overflow an int.
        if (in.Failed() || count < 0 || std::int64_t{count} * 4 > in.Remaining())
            return Fail("metatypes " + level::ResourceName(resId) + ": damaged (count)");
        m_metatypeOffsets.reserve(static_cast<std::size_t>(count));
        // A file read whole is walked in place: each entry is a size and its bytes, and most of
        // the 1,700 are empty, so the reader's checks per call would be most of the walk.
        int memoryLeft = 0;
        if (unsigned char const* const bytes = in.MemoryAt(memoryLeft)) {
            // In locals and written through a pointer of its own, so the walk stays in registers.
            int const left = memoryLeft;
            // Positions in the walk are relative to bytes, while the index holds file positions.
            // If the entries begin at position 4 and have sizes 4 and 20, the records start at 4 +
            // 4 = 8 and 4 + 12 = 16.
            int const base = in.Tell();
            m_metatypeOffsets.resize(static_cast<std::size_t>(count));
            int* const offsets = m_metatypeOffsets.data();
            int at = 0;
            for (int i = 0; i < count; ++i) {
                // Stays -1 when fewer than 4 bytes are left, so a cut-off size fails the same test
                // as a damaged one.
                std::int32_t size = -1;
                if (left - at >= 4) {
                    std::uint32_t word = 0;
                    // Copied rather than read through an int pointer, as the entries need not lie
                    // on a 4-byte boundary.
                    std::memcpy(&word, bytes + at, 4);
                    // The file's integers are little-endian; only a big-endian machine has to swap
                    // them.
                    if constexpr (std::endian::native == std::endian::big)
                        word = __builtin_bswap32(word);
                    size = static_cast<std::int32_t>(word);
                    at += 4;
                }
                // A record holds at least its 4-byte type. Comparing with left - at, rather than
                // adding size to at, keeps a huge size from overflowing.
                if (size < 4 || size > left - at) {
                    m_metatypeOffsets.clear();
                    return Fail("metatypes " + level::ResourceName(resId) + ": damaged (entry " + std::to_string(i) + ")");
                }
                offsets[i] = base + at;
                at += size;
            }
            // The index is complete, so the loop below, meant for a file that is not in memory,
            // has nothing left to do.
            count = 0;
        }
        // The same walk through the reader, with the same limits on each size. Tell after reading
        // the size is the record's start, and the seek passes over its bytes.
        for (int i = 0; i < count; ++i) {
            int const size = in.Int();
            if (in.Failed() || size < 4 || size > in.Remaining()) {
                m_metatypeOffsets.clear();
                return Fail("metatypes " + level::ResourceName(resId) + ": damaged (entry " + std::to_string(i) + ")");
            }
            m_metatypeOffsets.push_back(in.Tell());
            in.Seek(in.Tell() + size);
        }
        // Set only once the whole index is built, so the id and the offsets belong to the same
        // resource.
        m_metatypesId = resId;
    }
    m_metatypes = std::move(file);
    return true;
}

// Only the file is let go. The offsets and their id stay for a reopening, so MetatypeCount still
// gives the old count and users of the index must check m_metatypes first.
void GameObjectManager::UnloadMetatypes()
{
    m_metatypes.reset();
}

bool GameObjectManager::Load(int resId)
{
    LevelFile file(resId, "object file");
    if (!file.Valid())
        return Fail(file.Error());
    LevelDataReader in = file.Reader();
    return LoadFrom(in, file.Name());
}

// The index and the list walk must give the same answer: the first live zone of that exact name in
// list order, or null.
GameObject* GameObjectManager::FindTriggerZone(std::string const& name)
{
    if (m_zoneIndexActive) {
        auto const found = std::lower_bound(m_zoneIndex.begin(), m_zoneIndex.end(), std::string_view(name),
                                            [](auto const& entry, std::string_view n) { return entry.first < n; });
        return found != m_zoneIndex.end() && found->first == name ? found->second : nullptr;
    }
    for (GameObject* o : InOrder())
        if (!o->IsUnspawned() && o->m_type == GameObject::kTypeTriggerZone && o->m_name == name)
            return o;
    return nullptr;
}

// Only the scope that finds no index active builds one and later drops it; a scope opened inside
// another does nothing. Three files loaded under one outer scope thus cost one walk of the list,
// not three.
GameObjectManager::FileLoadScope::FileLoadScope(GameObjectManager& manager)
    : m_manager(manager), m_opened(!manager.m_zoneIndexActive)
{
    if (m_opened)
        m_manager.IndexTriggerZones();
}

GameObjectManager::FileLoadScope::~FileLoadScope()
{
    if (!m_opened)
        return;
    m_manager.m_zoneIndexActive = false;
    m_manager.m_zoneIndex.clear();
}

// Walks in list order because IndexTriggerZone keeps the first zone of a name and ignores later
// ones.
void GameObjectManager::IndexTriggerZones()
{
    m_zoneIndex.clear();
    for (GameObject* o : InOrder())
        if (!o->IsUnspawned() && o->m_type == GameObject::kTypeTriggerZone)
            IndexTriggerZone(o);
    m_zoneIndexActive = true;
}

// The first zone of a name keeps it, as the first in the list's order is the one a walk finds.
void GameObjectManager::IndexTriggerZone(GameObject* zone)
{
    std::string_view const name = zone->m_name;
    // Finds the first entry not less than the name, which is both where a duplicate would be and
    // where a new name belongs. With "a" and "c" present, "b" goes in front of "c" and the order
    // holds for the binary search in FindTriggerZone.
    auto const at = std::lower_bound(m_zoneIndex.begin(), m_zoneIndex.end(), name,
                                     [](auto const& entry, std::string_view n) { return entry.first < n; });
    if (at == m_zoneIndex.end() || at->first != name)
        m_zoneIndex.emplace(at, name, zone);
}

bool GameObjectManager::LoadFrom(LevelDataReader& in, std::string const& fileName)
{
    // Closes on every return, so a damaged file does not leave the index active.
    FileLoadScope zones(*this);
    return LoadRecords(in, fileName);
}

bool GameObjectManager::LoadRecords(LevelDataReader& in, std::string const& fileName)
{
    int const count = in.Int();
    if (in.Failed() || std::int64_t{count} * 4 > in.Remaining())
        return Fail("object file " + fileName + ": damaged (count)");
    for (int i = 0; i < count; ++i) {
        int const size = in.Int();
        int const start = in.Tell();
        if (in.Failed() || size < 4 || size > in.Remaining())
            return Fail("object file " + fileName + ": damaged (record " + std::to_string(i) + ")");
        bool damaged = false;
        // A null object without damaged set is no error: the type makes none, or the record was
        // merged into an existing zone. The loop then goes on with the next record.
        GameObject* object = LoadGameObject(in, nullptr, &damaged);
        if (damaged)
            return Fail("object file " + fileName + ": damaged (record " + std::to_string(i) + ")");
        if (object)
            Add(object, false);
        // The size decides where the next record begins. With start 8 and size 40 the next one is
        // read at 48, even if this one was skipped unread or its reader stopped early.
        if (in.Tell() != start + size)
            in.Seek(start + size);
    }
    return true;
}

namespace {

// A static inside the function is made at first use, so makers can be registered from other static
// initialisers whatever order those run in. Slots start null, which means no maker.
GameObjectManager::ObjectMaker* ObjectMakers()
{
    static GameObjectManager::ObjectMaker makers[GameObjectManager::kMaxMakerTypes] = {};
    return makers;
}

}  // namespace

// A later registration for the same type replaces the earlier one; a type outside 0 to 63 is
// ignored.
void GameObjectManager::RegisterObjectMaker(int type, ObjectMaker maker)
{
    if (type >= 0 && type < kMaxMakerTypes)
        ObjectMakers()[type] = maker;
}

bool GameObjectManager::HasObjectMaker(int type)
{
    return type >= 0 && type < kMaxMakerTypes && ObjectMakers()[type] != nullptr;
}

// Peeks at the type to choose a record class, lets the record read itself, then hands it to a new
// object. The caller gets a raw pointer that is not yet in the list and must add it. damaged is
// only ever set to true, so the caller has to start it at false.
GameObject* GameObjectManager::LoadGameObject(LevelDataReader& in, GameObject* parent, bool* damaged)
{
    Application::LoadingRefreshCallback();
    // Peeked, not consumed: the record reads from the stream's position with its type still in
    // front.
    int const type = in.PeekInt();
    std::unique_ptr<Structs::GameObjectBasic> record = Structs::NewRecordToRead(type);
    if (!record)
        return nullptr;
    if (!record->Read(in)) {
        if (damaged)
            *damaged = true;
        return nullptr;
    }
    if (type == GameObject::kTypeTriggerZone && record->metatype != kStandaloneZoneMetatype) {
        if (GameObject* found = FindTriggerZone(record->name)) {
            // Another box of that zone, centred on the record's place (its y and z stored swapped).
            auto* zone = dynamic_cast<TriggerZone*>(found);
            auto const* box = Structs::RecordAs<Structs::TriggerZone const, Structs::PickableObject>(record.get());
            if (zone && box) {
                // Half the side, rounded down: scaleX 5 gives h = 2, so posX 10 spans 8 to 12. The
                // height comes from posZ, and posY is negated into z: posY 30 gives -32 to -28.
                // The sums are done in 64 bits so that extreme values do not overflow before
                // becoming floats.
                std::int64_t const h = box->scaleX / 2;
                auto at = [h](std::int64_t v, std::int64_t side) { return static_cast<float>(v + side * h); };
                std::int64_t const x = box->posX;
                std::int64_t const y = box->posZ;
                std::int64_t const z = -std::int64_t{box->posY};
                zone->AddZone(GameObject::box3(GameObject::vec3(at(x, -1), at(y, -1), at(z, -1)),
                                               GameObject::vec3(at(x, 1), at(y, 1), at(z, 1))),
                              box->snapToTiles != 0);
            }
            return nullptr;
        }
    }
    // Classes registered by higher layers (characters) come first.
    ObjectMaker const maker = type >= 0 && type < kMaxMakerTypes ? ObjectMakers()[type] : nullptr;
    // A registered maker must return an object, as the result is used at once.
    GameObject* object = maker ? maker(type, parent, m_world) : NewObjectOfType(type, parent);
    object->Load(std::move(record));
    // The object joins the list only after this returns, and an active index is not rebuilt, so
    // the zone is entered here for later records of the same name to find it.
    if (type == GameObject::kTypeTriggerZone && m_zoneIndexActive)
        IndexTriggerZone(object);
    return object;
}

// Reached only when no maker is registered for the type, so a registered maker overrides the
// classes here. A type without a class of its own becomes a plain GameObject.
GameObject* GameObjectManager::NewObjectOfType(int type, GameObject* parent)
{
    if (type == GameObject::kTypeTriggerZone)
        return new TriggerZone(type, parent, m_world);
    if (type == GameObject::kTypeCoverZone)
        return new CoverZone(type, parent, m_world);
    if (type == GameObject::kTypeInteractionZone)
        return new InteractionZone(type, parent, m_world);
    if (type == GameObject::kTypeJumpDownZone)
        return new InteractionZoneJumpDown(type, parent, m_world);
    if (type == GameObject::kTypeSpawnPoint)
        return new SpawnPoint(type, parent, m_world);
    if (type == GameObject::kTypeSpawnPointMP)
        return new SpawnPointMP(type, parent, m_world);
    if (type == GameObject::kTypeSpawnGroup)
        return new SpawnGroup(type, parent, m_world);
    if (type == AmbientSound::kType)
        return new AmbientSound(type, parent, m_world);
    return new GameObject(type, parent, m_world);
}

// Matches on the part of name before its first underscore, or on all of it when there is none.
// "guard_02" compares 5 characters, so an entry "guardian" matches too, and the first match in
// index order wins. The result is the number stored in the record, or -1.
int GameObjectManager::FindMetatypeFromName(char const* name)
{
    if (!m_metatypes || !name)
        return -1;
    char const* underscore = std::strchr(name, '_');
    std::size_t const k = underscore ? static_cast<std::size_t>(underscore - name) : std::strlen(name);
    LevelDataReader in = m_metatypes->Reader();
    for (std::int32_t offset : m_metatypeOffsets) {
        in.Seek(offset);
        // The offset points just past the entry's size, at the type, with the metatype number and
        // the name after it.
        if (in.Int() == -1)
            continue;
        int const metatype = in.Int();
        std::string entry = in.String();
        if (in.Failed())
            return -1;
        // Names are looked at through a buffer of 128 bytes.
        if (entry.size() >= kMetatypeNameSize)
            entry.resize(kMetatypeNameSize - 1);
        if (std::strncmp(entry.c_str(), name, k) == 0)
            return metatype;
    }
    return -1;
}

// Looks only at the type, and builds an empty record to see whether that type is known; the
// record's contents are not checked, so reading it may still fail.
bool GameObjectManager::HasMetatype(int id) const
{
    if (!m_metatypes || id < 0 || id >= MetatypeCount())
        return false;
    LevelDataReader in = m_metatypes->Reader();
    in.Seek(m_metatypeOffsets[static_cast<std::size_t>(id)]);
    return Structs::NewRecordOfType(in.PeekInt()) != nullptr;
}

// Replaces the caller's reader with a new one over the metatypes, placed at the record's type as
// LoadGameObject and NewRecordToRead expect. An id in range may still be an empty slot; that shows
// only when the record is made.
bool GameObjectManager::SeekMetatype(int id, LevelDataReader& in)
{
    if (!m_metatypes)
        return Fail("metatype " + std::to_string(id) + ": the metatypes are not loaded");
    if (id < 0 || id >= MetatypeCount())
        return Fail("metatypes " + level::ResourceName(m_metatypesId) + ": no metatype " + std::to_string(id));
    in = m_metatypes->Reader();
    in.Seek(m_metatypeOffsets[static_cast<std::size_t>(id)]);
    return true;
}

std::unique_ptr<Structs::Weapon> GameObjectManager::ReadWeaponRecord(int id)
{
    // An empty reader, there only to be replaced by SeekMetatype.
    LevelDataReader in(nullptr, 0);
    if (!SeekMetatype(id, in))
        return nullptr;
    std::unique_ptr<Structs::GameObjectBasic> record = Structs::NewRecordToRead(in.PeekInt());
    // Cast before reading, so a record of another type is turned away unread. A null record gives
    // a null cast, and an empty slot is therefore reported as not a weapon.
    auto* weapon = dynamic_cast<Structs::Weapon*>(record.get());
    if (!weapon || !record->Read(in)) {
        Fail("metatypes " + level::ResourceName(m_metatypesId) + ": metatype " + std::to_string(id) +
             (weapon ? " is damaged" : " is not a weapon"));
        return nullptr;
    }
    // weapon points to the same record, so the first owner must let go before the second takes it,
    // or it would be deleted twice.
    record.release();
    return std::unique_ptr<Structs::Weapon>(weapon);
}

GameObject* GameObjectManager::CreateGameObjectFromMetatype(int id, GameObject* parent)
{
    LevelDataReader in(nullptr, 0);
    if (!SeekMetatype(id, in))
        return nullptr;
    bool damaged = false;
    GameObject* object = LoadGameObject(in, parent, &damaged);
    // Both failures come back as null; the flag tells a record that could not be read from one
    // that yields no object.
    if (!object)
        Fail("metatypes " + level::ResourceName(m_metatypesId) + ": metatype " + std::to_string(id) +
             (damaged ? " is damaged" : " makes no object"));
    return object;
}

GameObject* GameObjectManager::SpawnGameObject(int id, GameObject* parent)
{
    // Read before the object is made: what it spawns for itself (a character's weapons) may
    // pool objects of its own meanwhile.
    bool const pooling = m_pooling;
    GameObject* object = CreateGameObjectFromMetatype(id, parent);
    if (!object)
        return nullptr;
    // The mark goes on after creation but before the object is added and announced, so whoever
    // hears of it already sees it as pooled.
    if (pooling)
        object->m_status |= GameObject::POOLED;
    Add(object, true);
    OnObjectCreated(object);
    return object;
}

// Spawns the object as usual, then unspawns it at once so that it waits in the list for reuse.
GameObject* GameObjectManager::SpawnGameObjectForPooling(int id)
{
    // Saved and put back instead of being set to false, since a pooled spawn can take place inside
    // another one.
    bool const outer = m_pooling;
    m_pooling = true;
    GameObject* object = SpawnGameObject(id, nullptr);
    if (object)
        object->Unspawn(false);
    m_pooling = outer;
    return object;
}

void GameObjectManager::OnObjectCreated(GameObject* object)
{
    NotifyCreated(object);
}

void GameObjectManager::OnCharacterSpawned(GameObject* character)
{
    // The next link is read after the call, so a handler must not take its own object out of the
    // list.
    for (GameObject* o = Head(); o; o = o->m_next)
        o->OnCharacterSpawned(character);
}

// Swaps the two only when the dependent stands first: in A, B, C, with A depending on C, the
// result is C, B, A. An object missing from the list changes nothing, and the next rebuild returns
// to list order.
void GameObjectManager::ObjectsDependsOn(GameObject* dependent, GameObject* dependency)
{
    if (!dependent || !dependency || dependent == dependency)
        return;
    auto const first = std::find(m_unroomed.begin(), m_unroomed.end(), dependent);
    auto const second = std::find(m_unroomed.begin(), m_unroomed.end(), dependency);
    if (first != m_unroomed.end() && second != m_unroomed.end() && first < second)
        std::iter_swap(first, second);
}

void GameObjectManager::OnRestartCheckpoint(int)
{
    // Every object lets go of the others while they all still exist; then those not pooled go.
    for (GameObject* object = Head(); object; object = object->m_next) {
        if (object->m_status & GameObject::POOLED) {
            if (object->m_followObject)
                object->SetFollowObject(nullptr, 0);
            object->Unspawn(true);
            // What it was given last may be about to go; a respawn sets these again.
            object->m_target = object->m_user = object->m_triggerer = nullptr;
        } else {
            object->PreDelete();
        }
    }
    for (GameObject* object = Head(); object;) {
        // Read before the object may be deleted along with its link.
        GameObject* next = object->m_next;
        if (!(object->m_status & GameObject::POOLED)) {
            Remove(object);
            delete object;
        }
        object = next;
    }
    // It may still point to objects just deleted.
    m_unroomed.clear();
}

void GameObjectManager::CreateUnroomedObjectsList()
{
    m_unroomed.clear();
    for (GameObject* o : InOrder())
        if (!o->IsUnspawned() && (o->m_flags & GameObject::ROOMLESS))
            m_unroomed.push_back(o);
    m_unroomedStale = false;
}

// Goes depth first, so an object is initialised after all it depends on, and one shared by several
// is skipped once its status says initialised. Nothing marks the object before the recursion, so
// dependencies must not form a cycle.
void GameObjectManager::InitializeGameObjectWithDependencies(GameObject& object)
{
    if (object.m_status & GameObject::INITIALIZED)
        return;
    GameObject* dependencies[kMaxDependencies] = {};
    int count = kMaxDependencies;
    object.GetDependencies(dependencies, count);
    // The array starts out null, so gaps are passed over, and a count above kMaxDependencies does
    // not lead past its end.
    for (int i = 0; i < count && i < kMaxDependencies; ++i)
        if (dependencies[i])
            InitializeGameObjectWithDependencies(*dependencies[i]);
    Application::LoadingRefreshCallback();
    object.Initialize();
}

// Copies into the shared m_walk, so the next call overwrites the result; a caller that may set off
// another snapshot needs its own copy.
std::vector<GameObject*> const& GameObjectManager::Snapshot()
{
    m_walk = InOrder();
    return m_walk;
}

namespace {

constexpr std::size_t kInitializeAhead = 4;

void PrefetchObject(GameObject const* object)
{
    auto const* bytes = reinterpret_cast<char const*>(object);
    // One request for each 64 bytes of the GameObject part; what a derived class adds is not
    // fetched. A prefetch is only a hint and changes no state.
    for (std::size_t at = 0; at < sizeof(GameObject); at += 64)
        __builtin_prefetch(bytes + at);
}

} // namespace

void GameObjectManager::InitializeGameObjects(bool all)
{
    // An object joining its room moves in the list: the walk goes over the list as it was, then
    // over what initialisation added.
    auto const initialize = [this, all](std::vector<GameObject*> const& objects) {
        for (std::size_t i = 0; i < objects.size(); ++i) {
            GameObject* object = objects[i];
            // Each initialisation waits on the lines of its object: those of one a few places on
            // are fetched meanwhile.
            if (i + kInitializeAhead < objects.size())
                PrefetchObject(objects[i + kInitializeAhead]);
            bool const pooled = (object->m_status & GameObject::POOLED) != 0;
            // Without all, pooled objects other than zones are passed over, though one can still
            // be initialised as a dependency of another object.
            if (!all && pooled && !object->IsZone())
                continue;
            InitializeGameObjectWithDependencies(*object);
        }
    };
    // Tail and version are taken before the first walk, to tell afterwards whether the list only
    // grew at its end.
    GameObject* const tail = Tail();
    std::uint32_t const version = Version();
    std::vector<GameObject*> const before = InOrder();
    initialize(before);
    if (tail != nullptr && Version() == version) {
        // Nothing was unlinked or inserted: what initialisation added follows the old tail, and
        // the objects before it were all looked at.
        std::vector<GameObject*> const& now = InOrder();
        // With 100 objects before and 103 now, only the last 3 are walked. They are copied because
        // initialising them can change the list again.
        initialize(std::vector<GameObject*>(now.begin() + static_cast<std::ptrdiff_t>(before.size()), now.end()));
    } else {
        // The order can no longer be relied on, so the whole list is walked again; those already
        // initialised return at once.
        initialize(std::vector<GameObject*>(Snapshot()));
    }
    CreateUnroomedObjectsList();
}

// Objects in the snapshot are held by plain pointers, so none may be freed until the walk ends.
void GameObjectManager::UpdateGameObjects(int dt)
{
    m_updatedCount = 0;
    int const now = m_world ? m_world->GetTime() : 0;
    // Objects change rooms (and places in the list) as they update: the walk is over the list
    // as the frame began; an object is updated once a frame wherever it moved.
    Snapshot();
    LevelManagers* managers = m_world ? m_world->GetLevelManagers() : nullptr;
    auto const update = [&](GameObject* object) {
        // A pending unspawn is carried out first, so the test below then keeps the object from
        // updating.
        if (object->m_status & GameObject::UNSPAWN_PENDING)
            object->Unspawn(false);
        if (!object->IsUnspawned() && object->m_lastUpdateTime < now) {
            // Stamped before the update: at time 1000 a carrier moved early for its flag fails
            // 1000 < 1000 when its own turn comes. A world time that stands still updates nothing
            // twice.
            object->m_lastUpdateTime = now;
            object->Update(dt);
            ++m_updatedCount;
            // The spawn budget counts the enemies alive in play.
            if (managers && object->IsEnemyCharacter())
                managers->OnEnemyCharacterUpdated(*object);
        }
    };
    for (std::size_t i = 0; i < m_walk.size(); ++i) {
        GameObject* object = m_walk[i];
        // One placed in the world at another's node (a carried flag) goes where the other is
        // this frame, in place and room: the other moves first, wherever it is in the list.
        if ((object->m_flags & GameObject::FREE_ROOM) && object->IsAttached())
            update(object->m_attachObject);
        update(object);
    }
    // Left until the walk is over, so the list reflects the rooms objects ended up in.
    if (m_unroomedStale)
        CreateUnroomedObjectsList();
}

// Without an active camera it returns before touching any object, leaving the dirty marks as they
// are and the count at 0. A manager without a world skips that test and still synchronises.
void GameObjectManager::Synchronize3dObjects()
{
    m_synchronizedCount = 0;
    // Nothing is seen without a camera.
    if (m_world && !m_world->GetScene().HasActiveCamera())
        return;
    for (GameObject* object = Head(); object; object = object->m_next) {
        if (object->m_status & GameObject::DIRTY) {
            object->Synchronize3dObject();
            ++m_synchronizedCount;
        }
    }
}
