#pragma once
// The mission's checklist in the in-game menu: one label per objective string id (label number
// i + 1 for the i-th id), hidden until its objective becomes current, ticked when the objective
// that completes it does. Labels the movie lacks are skipped.
#include <vector>

class HudObjectiveChecklist {
public:
    // The menu's labels by number (from 1).
    class Labels {
    public:
        virtual ~Labels() = default;
        virtual bool Exists(int number) const = 0;
        virtual void SetVisible(int number, bool visible) = 0;
        virtual void SetComplete(int number, bool complete) = 0;
        virtual void SetText(int number, int stringId) = 0;
    };
    // What an objective names of the checklist.
    struct Objective {
        int descriptionId = -1;
        int completedLabelId = -1;
    };

    // The ids are kept even without a menu; with one every label is hidden, then each id's label
    // shows its text, unticked.
    void SetMissionObjectives(std::vector<int> const& ids, Labels* labels);
    // After a checkpoint: the first objectives done show their labels and tick theirs.
    void InitMissionObjectiveDisplay(std::vector<Objective> const& done, Labels& labels) const;
    // Every label hidden and unticked; the ids stay.
    void ClearMissionObjectiveDisplay(Labels& labels) const;
    // The new current objective: the last label with its description shows, the last with its
    // completed id is ticked. Returns the shown label's index (-1: none).
    int SwitchObjective(Objective const& objective, Labels* labels) const;

    std::vector<int> const& GetIds() const { return m_ids; }

private:
    int LastIndexOf(int id) const;

    std::vector<int> m_ids;
};
