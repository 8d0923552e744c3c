#pragma once
// A campaign level's tree of mission objectives, read from its objectives resource: which
// objective is current (the HUD's text, marker and health bar), updated every world frame,
// and put back at an index when a checkpoint is loaded. The gameplay state owns it.
#include "Level/Objective.h"

#include <memory>

class GameObjectList;
class LevelDataReader;
class PlayerProfileBase;
class World;

// What the objectives tell the HUD.
class ObjectiveHud {
public:
    virtual void SwitchObjective(Objective* current) = 0;
    virtual void UpdateObjectiveIndicator() = 0;

protected:
    ~ObjectiveHud() = default;
};

class ObjectiveEngine {
public:
    explicit ObjectiveEngine(World& world);
    virtual ~ObjectiveEngine();
    ObjectiveEngine(ObjectiveEngine const&) = delete;
    ObjectiveEngine& operator=(ObjectiveEngine const&) = delete;

    // False (logged, no objectives) when the resource is missing or damaged.
    bool LoadObjectives(int resourceId);
    bool LoadObjectives(LevelDataReader& in, char const* name);
    void Update(int dt);
    Objective* GetObjective(int index);
    int GetCurrentObjectiveId() const;
    bool HasCurrentObjectiveChanged() const { return m_changed; }
    int GetLastObjectiveSwitchTime() const { return m_switchTime; }
    void OnCharacterSpawned(GameObject* character);
    void ReInit();
    void ResetToCheckPoint(int id);
    void OnObjectiveComplete();
    void OnObjectiveFailed() {}
    void OnMissionComplete() {}
    void OnMissionFailed() {}
    void Render() {}

    Objective* GetRoot() const { return m_root.get(); }
    World& GetWorld() const { return m_world; }
    // The level objects names are looked up in (the world's object manager by default).
    GameObjectList* Objects() const;
    ObjectiveHud* m_hud = nullptr;
    PlayerProfileBase* m_profile = nullptr;

private:
    // One node and, for a list, its children; null when damaged.
    std::unique_ptr<Objective> CreateAndLoadObjective(LevelDataReader& in, Objective* parent, int depth);

    World& m_world;
    std::unique_ptr<Objective> m_root;
    int m_switchTime = 0;
    bool m_changed = true;
};
