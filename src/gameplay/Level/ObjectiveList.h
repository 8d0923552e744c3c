#pragma once
// Objectives run one after the other: the list completes with its last sub-objective and fails
// when a sub-objective fails or any of its restrictions (fail conditions) completes; the
// restrictions are looked at first in each update. A checkpoint puts the list back at an index:
// that sub-objective and the ones after it run again, the restrictions are restored as they were
// after Init.
#include "Level/Objective.h"

#include <memory>
#include <vector>

class ObjectiveList : public Objective {
public:
    static constexpr int kMaxSubObjectives = 50;
    static constexpr int kMaxRestrictions = 32;

    ObjectiveList(ObjectiveEngine& engine, Objective* parent);
    ~ObjectiveList() override;

    void Init() override;
    // False (and the objective deleted) beyond the limits.
    bool AddObjective(Objective* objective) override;
    bool AddRestriction(Objective* restriction) override;
    void Update(int dt) override;
    Objective* GetObjective(int index) override;
    void ResetToCheckPoint(int id) override;

    int GetCurrentIndex() const { return m_current; }
    int GetSubObjectiveCount() const { return static_cast<int>(m_objectives.size()); }
    Objective* GetSubObjective(int i) const { return m_objectives[static_cast<std::size_t>(i)].get(); }
    int GetRestrictionCount() const { return static_cast<int>(m_restrictions.size()); }

private:
    bool UpdateRestrictions(int dt);
    void UpdateObjectives(int dt);

    int m_current = 0;
    std::vector<std::unique_ptr<Objective>> m_objectives;
    // Owned by m_ownedRestrictions; the active list and its copy made by Init.
    std::vector<std::unique_ptr<Objective>> m_ownedRestrictions;
    std::vector<Objective*> m_restrictions;
    std::vector<Objective*> m_savedRestrictions;
};
