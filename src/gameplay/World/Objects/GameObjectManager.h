#pragma once
// The level's objects: reads the level's object files (a record count, then per record its
// size and the typed record) into one list, keeps an index of the metatypes resource (same
// shape; a metatype is its position, type -1 an empty slot) to create objects on demand, and
// initialises and updates them. A record whose reader consumed other than its size is
// resynchronised by the size; a damaged record or file fails the load with an error naming the
// file, and whatever it had made so far stays in the list, owned and deleted with it.
#include "World/Objects/GameObjectList.h"
#include "World/LevelData/LevelObjectRecords.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class LevelDataReader;
class GameObject;
class LevelFile;
class World;

class GameObjectManager : public GameObjectList {
public:
    static constexpr int kMetatypesResource = 13697;
    static constexpr int kMaxDependencies = 32;

    // Makes the object of a record type; classes above the world (characters, weapons) register
    // theirs, every other type makes a plain GameObject.
    using ObjectMaker = GameObject* (*)(int type, GameObject* parent, World* world);
    static constexpr int kMaxMakerTypes = 64;
    static void RegisterObjectMaker(int type, ObjectMaker maker);
    static bool HasObjectMaker(int type);

    explicit GameObjectManager(World* world);
    ~GameObjectManager() override;

    // False (with Error()) when the metatypes resource is missing or damaged.
    bool LoadMetatypes(int resId);
    void UnloadMetatypes();
    bool MetatypesLoaded() const { return m_metatypes != nullptr; }
    int MetatypeCount() const { return static_cast<int>(m_metatypeOffsets.size()); }
    // Whether the id's slot holds a record (a level leaves the slots of objects it lacks empty).
    bool HasMetatype(int id) const;
    // The object file's objects appended to the list; false (with Error()) when it is missing
    // or damaged.
    bool Load(int resId);
    // The same over the file's bytes; fileName names it in the error.
    bool LoadFrom(LevelDataReader& in, std::string const& fileName);
    // Files loaded one after the other while it is open share one index of the trigger zones,
    // made when it opens instead of at every file; nothing but those loads may change the objects
    // meanwhile.
    class FileLoadScope {
    public:
        explicit FileLoadScope(GameObjectManager& manager);
        ~FileLoadScope();
        FileLoadScope(FileLoadScope const&) = delete;
        FileLoadScope& operator=(FileLoadScope const&) = delete;

    private:
        GameObjectManager& m_manager;
        bool m_opened;
    };
    // One record at the stream's position: the object made, or null (a type that makes none,
    // a merged trigger-zone box, or a damaged record: then *damaged is set).
    GameObject* LoadGameObject(LevelDataReader& in, GameObject* parent, bool* damaged = nullptr);
    int FindMetatypeFromName(char const* name);
    // Null (with Error()) when the metatypes are not loaded, the id has no record or the record
    // makes no object.
    GameObject* CreateGameObjectFromMetatype(int id, GameObject* parent);
    GameObject* SpawnGameObject(int id, GameObject* parent);
    // The weapon record of metatype id read again from the metatypes; null (with Error()) when
    // they are not loaded, the id has no record or its record is damaged or not a weapon's.
    std::unique_ptr<Structs::Weapon> ReadWeaponRecord(int id);
    // A live weapon takes the record of metatype id again (its LoadData); false when there is no
    // such record or the weapon refuses it.
    template <class WeaponObject>
    bool ReloadWeapon(WeaponObject* weapon, int id)
    {
        std::unique_ptr<Structs::Weapon> const record = weapon ? ReadWeaponRecord(id) : nullptr;
        return record && weapon->LoadData(*record);
    }
    GameObject* SpawnGameObjectForPooling(int id);
    void InitializeGameObjects(bool all);
    void InitializeGameObjectWithDependencies(GameObject& object);
    // Every object of the list (the new one included) hears of the new object.
    void OnObjectCreated(GameObject* object);
    void OnCharacterSpawned(GameObject* character);
    // Reorders two objects without rooms so that the dependency updates first.
    void ObjectsDependsOn(GameObject* dependent, GameObject* dependency);
    // Pooled objects are unspawned, all others deleted (without notices) for the reload.
    void OnRestartCheckpoint(int);
    // The live objects that belong to no room, rebuilt now; a stale list is rebuilt at the end of
    // the next update.
    void CreateUnroomedObjectsList();
    void SetUnroomedListStale() { m_unroomedStale = true; }
    std::vector<GameObject*> const& UnroomedObjects() const { return m_unroomed; }
    // One pass over the live objects; each object updates at most once per world time.
    void UpdateGameObjects(int dt);
    void Synchronize3dObjects();

    std::string const& Error() const { return m_error; }
    int UpdatedCount() const { return m_updatedCount; }
    int SynchronizedCount() const { return m_synchronizedCount; }

private:
    // The list as it is now, in m_walk.
    std::vector<GameObject*> const& Snapshot();
    bool Fail(std::string message);
    // in at the record of metatype id; false (with Error()) when there is none.
    bool SeekMetatype(int id, LevelDataReader& in);

    // The first live trigger zone of each name while a file loads: a record of a known name adds a
    // box to that zone. Nothing unspawns during a file's load, so the index answers as a walk of
    // the list would. Kept sorted by name, each name a view of its zone's own (no zone is renamed
    // or freed while a file loads): no node nor copy of the name a zone.
    GameObject* FindTriggerZone(std::string const& name);
    void IndexTriggerZone(GameObject* zone);
    void IndexTriggerZones();
    // The class of a record's type code.
    GameObject* NewObjectOfType(int type, GameObject* parent);
    bool LoadRecords(LevelDataReader& in, std::string const& fileName);

    World* m_world;
    std::vector<std::pair<std::string_view, GameObject*>> m_zoneIndex;
    bool m_zoneIndexActive = false;
    std::unique_ptr<LevelFile> m_metatypes;
    int m_metatypesId = -1;
    std::vector<std::int32_t> m_metatypeOffsets;
    bool m_pooling = false;
    std::vector<GameObject*> m_unroomed;
    // The list as a walk began (reused: no allocation once grown).
    std::vector<GameObject*> m_walk;
    bool m_unroomedStale = false;
    int m_updatedCount = 0;
    int m_synchronizedCount = 0;
    std::string m_error;
};
