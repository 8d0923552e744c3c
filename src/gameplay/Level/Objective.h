#pragma once
// One mission objective of a campaign level: a leaf completes by itself when its target
// character dies (completion type 0) or its target zone is triggered (type 1). Its hidden
// objects show only while it is current. ObjectiveList derives from it to run objectives one
// after the other under fail conditions.
#include <string>
#include <vector>

class GameObject;
class LevelDataReader;
class ObjectiveEngine;

namespace Structs {
// One node of the objectives resource: kind (0 leaf, 1 list), then the fields below in order;
// a list goes on with its sub-objectives and its restrictions, each a counted list of nodes.
struct ObjectivePure {
    static constexpr int kMaxHidden = 5;
    int kind = 0;
    std::string tagObjectName;
    std::vector<std::string> hiddenObjectNames;
    int value5 = 0;
    int missionObjectiveId = -1;
    int completionType = -1;
    int titleTextId = -1;
    int tagFlagB = 0;
    int healthTargetNumber = -1;
    std::string healthTargetName;
    int indicatorTextId = 0;
    int flagA = 0;
    int tagFlagA = 0;
    int soundId = -1;
    std::string targetName;
    int descriptionTextId = -1;
};
} // namespace Structs

class Objective {
public:
    enum State { kRunning = 0, kComplete = 1, kFailed = 2 };
    enum Kind { kLeaf = 0, kList = 1 };
    enum Completion { kKillTarget = 0, kTriggerTarget = 1 };

    Objective(ObjectiveEngine& engine, Objective* parent, int kind);
    virtual ~Objective();
    Objective(Objective const&) = delete;
    Objective& operator=(Objective const&) = delete;

    // Reads the node's fields after its kind; false (the reader failed) when damaged or when it
    // names more than kMaxHidden hidden objects.
    static bool ReadNode(LevelDataReader& in, Structs::ObjectivePure& out);
    void LoadFields(Structs::ObjectivePure const& node) { m_node = node; }

    virtual void Init();
    // A list takes ownership; a leaf has none and deletes what it is given.
    virtual bool AddObjective(Objective* objective);
    virtual bool AddRestriction(Objective* restriction);
    virtual void Update(int dt);
    // The current leaf (a leaf answers itself).
    virtual Objective* GetObjective(int index);
    virtual void CheckPoint(bool) {}
    virtual void ResetToCheckPoint(int id);

    void OnObjectiveActivated();
    void OnObjectiveComplete();
    void OnObjectiveFailed();
    void ResetObjective() { m_state = kRunning; }
    void CheckForSpawnedHealthTarget(GameObject* character);

    int GetState() const { return m_state; }
    int GetKind() const { return m_kind; }
    Structs::ObjectivePure const& Node() const { return m_node; }
    GameObject* GetTarget() const { return m_target; }
    GameObject* GetHealthTarget() const { return m_healthTarget; }
    // The object the HUD marks for this objective (named by its tag object), or null.
    GameObject* GetMarker() const { return m_marker; }
    Objective* GetParent() const { return m_parent; }

protected:
    ObjectiveEngine& m_engine;

private:
    GameObject* Find(std::string const& name) const;

    Objective* m_parent;
    int m_kind;
    int m_state = kRunning;
    GameObject* m_target = nullptr;
    GameObject* m_healthTarget = nullptr;
    GameObject* m_marker = nullptr;
    std::vector<GameObject*> m_hidden;
    Structs::ObjectivePure m_node;
};
