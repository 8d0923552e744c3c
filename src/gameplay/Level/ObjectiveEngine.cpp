/*
 * Builds the objective tree and keeps what others ask about it: the current leaf, whether it
 * changed and how long ago. Loading reads the nodes recursively, initialises the whole tree and
 * then activates the current leaf. Update clears the change flag before running the tree, so a
 * completion reported back during that run stays visible until the next Update.
 */
#include "Level/ObjectiveEngine.h"

#include "Core/Sys.h"
#include "Level/ObjectiveList.h"
#include "Profiles/PlayerProfileBase.h"
#include "World/Objects/GameObjectManager.h"
#include "World/LevelData/LevelDataReader.h"
#include "World/LevelData/LevelFile.h"
#include "World/World.h"

namespace {

// Deeper than any mission's tree: a self-nesting file cannot exhaust the stack.
constexpr int kMaxDepth = 16;

} // namespace

ObjectiveEngine::ObjectiveEngine(World& world) : m_world(world) {}

ObjectiveEngine::~ObjectiveEngine() = default;

GameObjectList* ObjectiveEngine::Objects() const
{
    return m_world.GetGameObjectManager();
}

bool ObjectiveEngine::LoadObjectives(int resourceId)
{
    LevelFile file(resourceId, "objectives");
    if (!file.Valid()) {
        sys::println("objectives: %s", file.Error().c_str());
        return false;
    }
    LevelDataReader in = file.Reader();
    return LoadObjectives(in, file.Name().c_str());
}

bool ObjectiveEngine::LoadObjectives(LevelDataReader& in, char const* name)
{
    // Assigned even on failure, so a damaged resource also drops the tree loaded before and leaves
    // no root.
    m_root = CreateAndLoadObjective(in, nullptr, 0);
    if (!m_root) {
        sys::println("objectives: %s is damaged; the level has no objectives", name);
        return false;
    }
    // Init hides the listed objects of every node, so activation has to follow it; the other way
    // round, the current leaf's objects would end up hidden.
    m_root->Init();
    if (Objective* current = GetObjective(-1))
        current->OnObjectiveActivated();
    return true;
}

std::unique_ptr<Objective> ObjectiveEngine::CreateAndLoadObjective(LevelDataReader& in, Objective* parent, int depth)
{
    int const kind = in.Int();
    // The root has depth 0 and depth 16 is still read, which allows 17 levels.
    if (in.Failed() || (kind != Objective::kLeaf && kind != Objective::kList) || depth > kMaxDepth)
        return nullptr;
    Structs::ObjectivePure node;
    node.kind = kind;
    if (!Objective::ReadNode(in, node))
        return nullptr;
    std::unique_ptr<Objective> objective = kind == Objective::kLeaf
                                               ? std::make_unique<Objective>(*this, parent, kind)
                                               : std::unique_ptr<Objective>(new ObjectiveList(*this, parent));
    objective->LoadFields(node);
    // A leaf ends here, as only lists have the two counted child lists after their fields.
    if (kind == Objective::kLeaf)
        return objective;
    // Part 0 holds the sub-objectives, part 1 the restrictions. Each count is checked against its
    // limit first, so the list does not have to turn a child away.
    for (int part = 0; part < 2; ++part) {
        int const count = in.Int();
        int const limit = part == 0 ? ObjectiveList::kMaxSubObjectives : ObjectiveList::kMaxRestrictions;
        if (in.Failed() || count < 0 || count > limit)
            return nullptr;
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<Objective> child = CreateAndLoadObjective(in, objective.get(), depth + 1);
            // One damaged child rejects the whole tree; the unique_ptrs free the nodes built so
            // far.
            if (!child)
                return nullptr;
            // The pointer is released because the Add methods own their argument from the call on,
            // even when they refuse it.
            if (part == 0)
                objective->AddObjective(child.release());
            else
                objective->AddRestriction(child.release());
        }
    }
    return objective;
}

void ObjectiveEngine::Update(int dt)
{
    m_changed = false;
    // Added before the tree runs, so a completion in this update leaves the time at 0, not at dt.
    m_switchTime += dt;
    if (m_root)
        m_root->Update(dt);
}

Objective* ObjectiveEngine::GetObjective(int index)
{
    if (!m_root)
        return nullptr;
    if (m_root->GetKind() == Objective::kLeaf)
        return m_root.get();
    // An index of -1 asks for the current objective, and a list answers with a leaf or null.
    return m_root->GetObjective(index);
}

int ObjectiveEngine::GetCurrentObjectiveId() const
{
    // The cast gives null for a missing root or a leaf root, and both answer -1. The index belongs
    // to the top list, not to a nested one.
    auto const* list = dynamic_cast<ObjectiveList const*>(m_root.get());
    return list ? list->GetCurrentIndex() : -1;
}

void ObjectiveEngine::OnCharacterSpawned(GameObject* character)
{
    Objective* current = GetObjective(-1);
    // A health target number of 0 turns the search off; the default of -1 leaves it on.
    if (current && current->Node().healthTargetNumber != 0)
        current->CheckForSpawnedHealthTarget(character);
}

// Resolves the names again and hides the listed objects, those of the current objective included.
// They show again only at the next activation, such as the one ResetToCheckPoint makes.
void ObjectiveEngine::ReInit()
{
    if (m_root)
        m_root->Init();
}

void ObjectiveEngine::ResetToCheckPoint(int id)
{
    // Compared before the reset, since a successful reset makes the current index equal to id. A
    // leaf root has index -1, so any other id counts as a change.
    m_changed = id != GetCurrentObjectiveId();
    if (!m_root)
        return;
    if (m_root->GetKind() == Objective::kList)
        m_root->ResetToCheckPoint(id);
    else
        m_root->OnObjectiveActivated();
}

void ObjectiveEngine::OnObjectiveComplete()
{
    m_switchTime = 0;
    m_changed = true;
    if (m_profile)
        m_profile->AddCredits(0);
}
