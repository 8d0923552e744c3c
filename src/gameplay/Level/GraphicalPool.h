#pragma once
// Shared 3D models: for each model a few loaded instances that level objects borrow while they
// are seen and give back when they are not. When every instance is in use, a new borrower takes
// one away from the least important user: never from the player, first from the oldest corpse,
// then from an unspawned user, then from the user that has gone longest without an update. A
// user that loses its instance drops its pointer to it (and is marked MODEL_RELEASED); a dead
// character that loses it is unspawned.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class GameObject;
class LevelSceneObject;
class World;

class GraphicalPool {
public:
    static constexpr int kNoFogFlag = 0x4000;
    static constexpr int kNoLightingFlag = 0x8;

    struct Instance {
        std::unique_ptr<LevelSceneObject> object;
        GameObject* user = nullptr;
        int lastUseTime = 0;
        bool flag = false;
    };
    // Loads one more instance of a model; null when it cannot (the loader reports why).
    using Loader = std::function<std::unique_ptr<LevelSceneObject>(int model)>;

    GraphicalPool(World& world, Loader loader);
    ~GraphicalPool();
    GraphicalPool(GraphicalPool const&) = delete;
    GraphicalPool& operator=(GraphicalPool const&) = delete;

    // At most one more instance a call, up to maxCount (with a name: up to the number of calls
    // for that name and model, at most maxCount). Nothing while a checkpoint restart is pending.
    void AddShared3DObject(int model, int maxCount, int renderFlags, bool flag, char const* name);
    // An instance lent to user; null when the model has no pool or every instance serves the
    // player. The user it was taken from goes to previousUser (when given).
    LevelSceneObject* GetShared3DObject(int model, GameObject* user, GameObject** previousUser);
    // Takes the instance from its user; returns the user (null when it had none).
    GameObject* Release3DObject(Instance& instance);
    GameObject* Release3DObject(int model, GameObject* user);

    // The level's objects are deleted in bulk: every instance is free again.
    void ForgetUsers();
    int InstanceCount(int model) const;
    std::vector<Instance> const* Instances(int model) const;
    // Every instance, in model order then in the order they were added.
    void ForEachInstance(std::function<void(Instance&)> const& visit);
    bool m_restartPending = false;

private:
    World& m_world;
    Loader m_loader;
    std::map<int, std::vector<Instance>> m_pool;
    std::map<std::string, std::map<int, int>> m_pooledModelCounts;
};
