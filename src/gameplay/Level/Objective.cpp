/*
 * Reads an objective node, resolves its names to level objects and tracks its state. Init finds
 * and hides the objects, activation shows them, and completion hides them again and tells the
 * engine. Update ends a leaf by itself; a finished or failed objective is left alone until
 * ResetObjective.
 */
#include "Level/Objective.h"

#include "Level/LevelCharacter.h"
#include "Level/ObjectiveEngine.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectList.h"
#include "World/LevelData/LevelDataReader.h"

Objective::Objective(ObjectiveEngine& engine, Objective* parent, int kind)
    : m_engine(engine), m_parent(parent), m_kind(kind)
{
}

Objective::~Objective() = default;

bool Objective::ReadNode(LevelDataReader& in, Structs::ObjectivePure& n)
{
    n.tagObjectName = in.String();
    int const hidden = in.Int();
    // The count is checked before it drives the loop; a damaged file could otherwise ask for any
    // number of names.
    if (in.Failed() || hidden < 0 || hidden > Structs::ObjectivePure::kMaxHidden)
        return false;
    n.hiddenObjectNames.clear();
    for (int i = 0; i < hidden; ++i)
        n.hiddenObjectNames.push_back(in.String());
    // The reads follow the order of the fields in the resource, so reordering them would shift
    // every later value.
    n.value5 = in.Int();
    n.missionObjectiveId = in.Int();
    n.completionType = in.Int();
    n.titleTextId = in.Int();
    n.tagFlagB = in.Int();
    n.healthTargetNumber = in.Int();
    n.healthTargetName = in.String();
    n.indicatorTextId = in.Int();
    n.flagA = in.Int();
    n.tagFlagA = in.Int();
    n.soundId = in.Int();
    n.targetName = in.String();
    n.descriptionTextId = in.Int();
    return !in.Failed();
}

GameObject* Objective::Find(std::string const& name) const
{
    GameObjectList* objects = m_engine.Objects();
    return objects && !name.empty() ? objects->GetGameObjectByName(name.c_str()) : nullptr;
}

void Objective::Init()
{
    m_target = Find(m_node.targetName);
    m_healthTarget = Find(m_node.healthTargetName);
    m_marker = Find(m_node.tagObjectName);
    m_hidden.clear();
    for (std::string const& name : m_node.hiddenObjectNames) {
        GameObject* object = Find(name);
        // A name that is not found is kept as null, which is why later loops over m_hidden test
        // each entry.
        m_hidden.push_back(object);
        if (object) {
            object->SetVisible(false);
            object->Activate(nullptr, false);
        }
    }
}

bool Objective::AddObjective(Objective* objective)
{
    delete objective;
    return false;
}

bool Objective::AddRestriction(Objective* restriction)
{
    delete restriction;
    return false;
}

void Objective::Update(int)
{
    if (m_state != kRunning)
        return;
    if (m_node.completionType == kKillTarget) {
        // A target that is missing or not a level character never completes the objective here.
        LevelCharacter const* character = AsLevelCharacter(m_target);
        if (character && character->GetCurrentHealth() <= 0.0f)
            OnObjectiveComplete();
    } else if (m_node.completionType == kTriggerTarget) {
        if (m_target && m_target->TriggeredAny())
            OnObjectiveComplete();
    }
}

Objective* Objective::GetObjective(int)
{
    return this;
}

void Objective::ResetToCheckPoint(int)
{
    OnObjectiveActivated();
}

// Needs Init to have filled m_hidden first.
void Objective::OnObjectiveActivated()
{
    for (GameObject* object : m_hidden)
        if (object) {
            object->SetVisible(true);
            object->Activate(nullptr, true);
        }
    // Looked up again because the character may have appeared since Init. If it is still absent
    // the pointer becomes null, which lets CheckForSpawnedHealthTarget fill it later.
    m_healthTarget = Find(m_node.healthTargetName);
}

void Objective::OnObjectiveComplete()
{
    // The state changes before the engine is told; an owning list reads it after Update returns.
    m_state = kComplete;
    for (GameObject* object : m_hidden)
        if (object) {
            object->Activate(nullptr, false);
            object->SetVisible(false);
        }
    m_engine.OnObjectiveComplete();
}

void Objective::OnObjectiveFailed()
{
    m_state = kFailed;
    m_engine.OnObjectiveFailed();
}

void Objective::CheckForSpawnedHealthTarget(GameObject* character)
{
    // The first match is kept: once a health target is set, later characters of the same name are
    // ignored.
    if (!character || m_node.healthTargetName.empty() || m_healthTarget)
        return;
    char const* name = character->GetName();
    if (name && m_node.healthTargetName == name)
        m_healthTarget = character;
}
