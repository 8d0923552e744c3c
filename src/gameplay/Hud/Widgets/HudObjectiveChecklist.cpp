/*
 * Keeps the mission's objective ids and mirrors their progress onto numbered menu labels.
 * SetMissionObjectives must come first, because the other methods find labels by an id's position
 * in that list. Visibility and ticks live only in the labels, which is why a reload rebuilds them
 * from the objectives done.
 */
#include "Hud/Widgets/HudObjectiveChecklist.h"

void HudObjectiveChecklist::SetMissionObjectives(std::vector<int> const& ids, Labels* labels)
{
    m_ids = ids;
    if (!labels)
        return;
    // Stops at the first missing number, so labels must be numbered without gaps. It goes past the
    // id count to hide leftovers of a longer list.
    for (int n = 1; labels->Exists(n); ++n)
        labels->SetVisible(n, false);
    for (std::size_t i = 0; i < m_ids.size(); ++i) {
        int const number = static_cast<int>(i) + 1;
        if (!labels->Exists(number))
            continue;
        labels->SetComplete(number, false);
        labels->SetText(number, m_ids[i]);
    }
}

void HudObjectiveChecklist::ClearMissionObjectiveDisplay(Labels& labels) const
{
    for (std::size_t i = 0; i < m_ids.size(); ++i) {
        int const number = static_cast<int>(i) + 1;
        if (!labels.Exists(number))
            continue;
        labels.SetVisible(number, false);
        labels.SetComplete(number, false);
    }
}

void HudObjectiveChecklist::InitMissionObjectiveDisplay(std::vector<Objective> const& done, Labels& labels) const
{
    // Starts from a blank list so that progress made after the checkpoint does not linger.
    ClearMissionObjectiveDisplay(labels);
    for (Objective const& o : done) {
        for (std::size_t i = 0; i < m_ids.size(); ++i) {
            int const number = static_cast<int>(i) + 1;
            if (!labels.Exists(number))
                continue;
            // Every label with a matching id is affected here, whereas SwitchObjective touches
            // only the last match.
            if (m_ids[i] == o.descriptionId)
                labels.SetVisible(number, true);
            if (m_ids[i] == o.completedLabelId)
                labels.SetComplete(number, true);
        }
    }
}

int HudObjectiveChecklist::LastIndexOf(int id) const
{
    int found = -1;
    // Runs to the end on purpose: for ids 5, 7, 5 a search for 5 gives 2.
    for (std::size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == id)
            found = static_cast<int>(i);
    return found;
}

int HudObjectiveChecklist::SwitchObjective(Objective const& objective, Labels* labels) const
{
    int const show = LastIndexOf(objective.descriptionId);
    int const tick = LastIndexOf(objective.completedLabelId);
    if (labels && show >= 0 && labels->Exists(show + 1))
        labels->SetVisible(show + 1, true);
    if (labels && tick >= 0 && labels->Exists(tick + 1))
        labels->SetComplete(tick + 1, true);
    return show;
}
