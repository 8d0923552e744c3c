/*
 * Makes the sample data for reinforcements: a soldier machine derived from the grenadier's, a
 * two-state group machine that shows a hint once the group is gone, and the hint's text.
 */
#include "vntools/SampleReinforcements.h"

#include "vntools/SampleSoldier.h"

#include "Characters/CharacterOpcodes.h"

namespace vntools::sample {

namespace gd = vntools::gamedata;

std::string ReinforcementMachine()
{
    std::vector<gd::MachineState> states = GrenadierMachineStates();
    // Lying where it fell, the body no longer counts among the point's: the next may come.
    gd::ObjectStateFields dead;
    dead.instruction = CharacterOp::RELEASE_SPAWN_SLOT;
    // Replaces the grenadier's dead state in place, so the other states keep the indexes their
    // transitions name.
    states.at(static_cast<std::size_t>(kSoldierDead)) = gd::ObjectState(9, {}, dead);
    return gd::StateMachineFile(states);
}

std::string ReinforcementGroupMachine(std::int32_t missionTable)
{
    constexpr std::int32_t kGroupGone = 42, kShowHint = 283;
    gd::ObjectStateFields told;
    told.instruction = kShowHint;
    // Packs table and text index into one number: table 2 with index 5 would give 131077. The
    // index must stay below 65536.
    told.instructionArg = missionTable * 65536 + kReinforcementsDownIndex;
    return gd::StateMachineFile({gd::ObjectState(9, {{kGroupGone, kReinforcementGroupGone}}, gd::ObjectStateFields()),
                                 gd::ObjectState(9, {}, told)});
}

void AddReinforcementTexts(gd::Table& mission, std::string const& language)
{
    // Pads with empty texts up to the index, which the assignment below needs to exist.
    while (mission.texts.size() <= static_cast<std::size_t>(kReinforcementsDownIndex))
        mission.texts.push_back({"t" + std::to_string(mission.texts.size()), ""});
    bool const fr = language == "fr", de = language == "de";
    mission.texts[static_cast<std::size_t>(kReinforcementsDownIndex)] = {
        "reinforcements_down", fr ? "Les renforts sont tombes" : de ? "Die Verstaerkung ist ausgeschaltet" : kReinforcementsDownHint};
}

} // namespace vntools::sample
