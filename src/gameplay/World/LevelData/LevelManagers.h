#pragma once
// The level's managers that live above the world (the characters' spawn budget): the world makes
// them with its own managers during the load, updates them after its objects every frame and
// drops them before its objects. The game installs the maker at start-up; without one a level
// has none.
#include <memory>

class GameObject;
class World;

class LevelManagers {
public:
    using Maker = std::unique_ptr<LevelManagers> (*)(World& world, bool multiplayer);

    virtual ~LevelManagers() = default;
    virtual void Update(int dt) = 0;
    // A restart in place, before the level's objects go.
    virtual void OnRestartCheckpoint() {}
    // An enemy character the world updated this frame (before the managers' update).
    virtual void OnEnemyCharacterUpdated(GameObject& character) { (void)character; }

    // Installs the maker; null removes it. Answers the previous one.
    static Maker SetMaker(Maker maker);
    // The managers of a new level, or null when no maker is installed.
    static std::unique_ptr<LevelManagers> Make(World& world, bool multiplayer);
};
