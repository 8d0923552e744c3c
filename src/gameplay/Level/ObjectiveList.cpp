/*
 * Runs its sub-objectives one at a time, with m_current as the index of the running one. Each
 * update checks the restrictions first, then updates the current child and reads its state:
 * completion moves on to the next child or finishes the list, failure fails the list. A nested
 * list is handled like any other child, and GetObjective follows the current indexes down to a
 * leaf.
 */
#include "Level/ObjectiveList.h"

#include "Core/Sys.h"
#include "Level/ObjectiveEngine.h"

ObjectiveList::ObjectiveList(ObjectiveEngine& engine, Objective* parent) : Objective(engine, parent, kList) {}

ObjectiveList::~ObjectiveList() = default;

bool ObjectiveList::AddObjective(Objective* objective)
{
    // Owned from the first line, so a refused objective is freed on return.
    std::unique_ptr<Objective> owned(objective);
    if (!owned)
        return false;
    if (GetSubObjectiveCount() >= kMaxSubObjectives) {
        sys::println("objectives: a list holds at most %d objectives; the rest are left out", kMaxSubObjectives);
        return false;
    }
    m_objectives.push_back(std::move(owned));
    return true;
}

bool ObjectiveList::AddRestriction(Objective* restriction)
{
    std::unique_ptr<Objective> owned(restriction);
    if (!owned)
        return false;
    if (GetRestrictionCount() >= kMaxRestrictions) {
        sys::println("objectives: a list holds at most %d restrictions; the rest are left out", kMaxRestrictions);
        return false;
    }
    // The raw list is the one in use and can be replaced by its saved copy; m_ownedRestrictions
    // keeps the objects alive meanwhile.
    m_restrictions.push_back(owned.get());
    m_ownedRestrictions.push_back(std::move(owned));
    return true;
}

void ObjectiveList::Init()
{
    Objective::Init();
    for (auto const& objective : m_objectives)
        objective->Init();
    for (Objective* restriction : m_restrictions)
        restriction->Init();
    // Taken after all restrictions are added, because ResetToCheckPoint restores exactly this
    // copy.
    m_savedRestrictions = m_restrictions;
    if (m_engine.m_hud)
        m_engine.m_hud->UpdateObjectiveIndicator();
}

bool ObjectiveList::UpdateRestrictions(int dt)
{
    for (Objective* restriction : m_restrictions) {
        restriction->Update(dt);
        // For a restriction, completing means that the forbidden thing happened, so the list
        // fails. The false return skips the objectives, so a restriction met in the same update as
        // the last objective wins.
        if (restriction->GetState() == kComplete) {
            OnObjectiveFailed();
            return false;
        }
    }
    return true;
}

void ObjectiveList::UpdateObjectives(int dt)
{
    // An empty list stops here at every update and so never completes by itself.
    if (m_current < 0 || m_current >= GetSubObjectiveCount())
        return;
    Objective& current = *m_objectives[static_cast<std::size_t>(m_current)];
    current.Update(dt);
    if (current.GetState() == kFailed) {
        OnObjectiveFailed();
    } else if (current.GetState() == kComplete) {
        // With three objectives, indexes 0 and 1 move on to the next, and completing index 2
        // completes the list.
        if (m_current + 1 < GetSubObjectiveCount()) {
            ++m_current;
            // The leaf is activated and not the child itself, since the child may be a list whose
            // current leaf has the objects to show.
            if (Objective* leaf = GetObjective(-1))
                leaf->OnObjectiveActivated();
            if (m_engine.m_hud)
                m_engine.m_hud->UpdateObjectiveIndicator();
        } else {
            OnObjectiveComplete();
            if (m_engine.m_hud)
                m_engine.m_hud->UpdateObjectiveIndicator();
        }
    }
}

void ObjectiveList::Update(int dt)
{
    if (GetState() != kRunning)
        return;
    if (UpdateRestrictions(dt))
        UpdateObjectives(dt);
}

Objective* ObjectiveList::GetObjective(int index)
{
    int const i = index == -1 ? m_current : index;
    if (i < 0 || i >= GetSubObjectiveCount())
        return nullptr;
    // Passes -1 down, so an index applies to this list only and a nested list answers with its own
    // current leaf.
    return m_objectives[static_cast<std::size_t>(i)]->GetObjective(-1);
}

void ObjectiveList::ResetToCheckPoint(int id)
{
    // An index from the checkpoint file beyond the list keeps the list where it is.
    if (id < 0 || id >= GetSubObjectiveCount()) {
        sys::println("objectives: checkpoint objective %d is not in a list of %d", id, GetSubObjectiveCount());
        return;
    }
    m_current = id;
    // Update returns at once for a list that has failed or completed, so its own state must be
    // running again too.
    ResetObjective();
    m_restrictions = m_savedRestrictions;
    for (Objective* restriction : m_restrictions)
        restriction->ResetObjective();
    // Objectives before id keep their state; id and those after it run again. With id 2 of 5,
    // indexes 2, 3 and 4 are reset.
    for (int i = id; i < GetSubObjectiveCount(); ++i)
        m_objectives[static_cast<std::size_t>(i)]->ResetObjective();
    // Comes last, once the states are reset; a leaf ignores the id and shows its hidden objects
    // again.
    m_objectives[static_cast<std::size_t>(id)]->ResetToCheckPoint(id);
}
