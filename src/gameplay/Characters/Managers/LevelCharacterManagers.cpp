/*
 * Connects a level's spawn points and enemies to the character budget. The constructor registers
 * the object as the world's spawn point host, and calls about points opening, closing or spawning
 * are passed on to the CharacterManager. Each point is wrapped in an adapter the first time it
 * opens, and the manager knows the point only by that adapter's address. Update hands over the
 * camera before running the budget, which uses it to find characters behind the view.
 */
#include "Characters/Managers/LevelCharacterManagers.h"

#include "Characters/Character.h"
#include "Characters/Managers/CharacterSpawnSource.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "World/World.h"

#include "lumora/scene/camera/ICameraSceneNode.h"

namespace {

// A level's spawn point as the budget asks it. The record has no priority mark nor activity
// value: a point stays open while the world updates it.
class SpawnPointSource : public CharacterSpawnSource {
public:
    explicit SpawnPointSource(SpawnPoint& point) : m_point(point) {}
    int GetSpawnWeight() const override { return m_point.Fields().spawnWeight; }
    int GetReadyCount() const override { return m_point.GetReadyCount(); }
    int GetReadyMax() const override { return m_point.Fields().maxObjects; }
    bool IsPriority() const override { return false; }
    int GetActivity() const override { return 0; }
    bool WasUpdatedLastFrame() const override { return m_point.WasUpdatedLastFrame(); }
    bool WouldReallyLoveToSpawn() const override { return m_point.WouldReallyLoveToSpawn(); }
    int GetMaxConcurrentObjects() const override { return m_point.GetMaxConcurrentObjects(); }
    void Close(bool reopen) override { m_point.Close(reopen); }
    bool IncReadyObjects() override
    {
        // A null object is the point's refusal. The stamp is reset because the budget reads zero
        // or more as dead and could otherwise choose the waiting character for removal as a body.
        GameObject* object = m_point.IncReadyObjects();
        // A body taken back from the dead waits as a living one.
        if (Character* character = Character::Cast(object))
            character->SetDeathStamp(-1);
        return object != nullptr;
    }

private:
    SpawnPoint& m_point;
};

} // namespace

LevelCharacterManagers::LevelCharacterManagers(World& world, bool multiplayer)
    : m_world(world), m_characters(&world, multiplayer)
{
    m_world.SetSpawnPointHost(this);
}

LevelCharacterManagers::~LevelCharacterManagers()
{
    // Another host may have registered since, and its registration must survive this destructor.
    if (m_world.GetSpawnPointHost() == this)
        m_world.SetSpawnPointHost(nullptr);
}

void LevelCharacterManagers::Update(int dt)
{
    // The budget removes enemies the player cannot see: it needs this frame's camera.
    if (CustomSceneManager* scene = m_world.GetRoomScene())
        if (lumora::scene::ICameraSceneNode* camera = scene->getActiveCamera().get())
            m_characters.SetCamera(camera->getAbsolutePosition(), camera->getTarget());
    // Without a room scene or an active camera, the budget runs with the last camera it was given.
    m_characters.Update(dt);
}

void LevelCharacterManagers::OnRestartCheckpoint()
{
    if (Character* player = Character::Cast(m_world.GetPlayer()))
        player->EndAction();
    // The adapters in m_sources are kept, so a point that opens again after the restart is
    // registered under the same address.
    m_characters.OnRestartCheckpoint();
}

void LevelCharacterManagers::OnEnemyCharacterUpdated(GameObject& character)
{
    // An object that is not a character becomes null here, which the budget ignores. The result is
    // dropped: a character beyond the frame's limit simply goes uncounted.
    m_characters.OnCharacterUpdated(Character::Cast(&character));
}

void LevelCharacterManagers::IncNumOpened(SpawnPoint& point)
{
    // The lookup creates an empty entry for a new point, filled just below. Later openings reuse
    // the adapter, which lets the manager recognise a duplicate by comparing pointers.
    std::unique_ptr<CharacterSpawnSource>& source = m_sources[&point];
    if (!source)
        source = std::make_unique<SpawnPointSource>(point);
    m_characters.IncNumOpened(source.get());
}

void LevelCharacterManagers::DecNumOpened(SpawnPoint& point)
{
    auto const found = m_sources.find(&point);
    // Only the registration ends; the adapter stays in the map, because CharacterManager::Update
    // still compares its address after Close returns.
    if (found != m_sources.end())
        m_characters.DecNumOpened(found->second.get());
}

void LevelCharacterManagers::OnSpawned(SpawnPoint& point, GameObject& object)
{
    // Counted before the cast, so a spawned object that is not a character also takes a place in
    // the budget for the next update.
    m_characters.OnCharacterSpawned();
    Character* character = Character::Cast(&object);
    if (!character)
        return;
    Structs::SpawnPoint const& fields = point.Fields();
    // Its point's group is its own: its alarm spreads to the group's other members.
    character->SetSpawnGroup(point.GetGroup());
    character->TakeSpawnPointValues(point);
    // A negative value means the point unlocks no weapon, and the character's inventory is left
    // alone.
    if (fields.unlockedWeapon >= 0) {
        CharacterInventory inventory(*character);
        inventory.SetUnlockedWeapon(fields.unlockedWeapon);
        inventory.UpdateWeaponSpawn();
    }
    // The first entry decides for the whole list: if it is negative or the list is empty, the
    // character keeps the grenades it has. Otherwise all seven kinds are set and missing entries
    // become 0, so a list of 2, 1 gives two of kind 0, one of kind 1 and none of kinds 2 to 6.
    if (!fields.grenades.empty() && fields.grenades.front() >= 0)
        for (int kind = 0; kind < 7; ++kind)
        {
            std::size_t const k = static_cast<std::size_t>(kind);
            character->SetNumGrenades(k < fields.grenades.size() ? fields.grenades[k] : 0, kind);
        }
}

std::unique_ptr<LevelManagers> LevelCharacterManagers::Make(World& world, bool multiplayer)
{
    return std::make_unique<LevelCharacterManagers>(world, multiplayer);
}
