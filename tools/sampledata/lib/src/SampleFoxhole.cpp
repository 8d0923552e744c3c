#include "vntools/SampleFoxhole.h"

#include "World/States/ObjectOpcodes.h"
#include "vntools/StateMachineFile.h"

#include "SampleSteps.h"
#include "vntools/SampleMission.h"

#include <vector>

namespace vntools::sample {

namespace gd = vntools::gamedata;

std::string FoxholeMachine(std::int32_t missionTable)
{
    namespace sm = gd::sm;
    // The conditions the foxhole asks, by the game's numbers.
    constexpr std::int32_t kInZone = 37, kGrenadeNearby = 375;
    std::vector<gd::MachineState> states = {
        gd::ObjectState(9, {{sm::And, kInZone, kGrenadeNearby, kFoxholeWarned}},
                        gd::ObjectStateFields()),
        gd::ObjectState(9, {{sm::Or, sm::Not, kInZone, sm::Not, kGrenadeNearby, kFoxholeClear}},
                        Step(ObjectOp::SHOW_HINT, missionTable * 65536 + kFoxholeHintIndex)),
        gd::ObjectState(9, {AtOnce(kFoxholeWaits)}, Step(ObjectOp::HIDE_HINT, 0)),
    };
    return gd::StateMachineFile(states);
}

gd::ObjectRecord FoxholeZone(std::int32_t machine)
{
    constexpr std::int32_t kActiveFlag = 0x1, kObstructFlag = 0x4;
    // A hole in the floor: the soldiers' paths go round it.
    return FixedZone(kFoxholeZoneName, kFoxholePosition, kFoxholeSize, 2 * static_cast<std::int32_t>(kPortalHeight),
                     kActiveFlag | kObstructFlag, machine, {"player"});
}

void AddFoxholeTexts(gd::Table& mission, std::string const& language)
{
    while (mission.texts.size() <= static_cast<std::size_t>(kFoxholeHintIndex))
        mission.texts.push_back({"t" + std::to_string(mission.texts.size()), ""});
    bool const fr = language == "fr", de = language == "de";
    mission.texts[static_cast<std::size_t>(kFoxholeHintIndex)] = {
        "foxhole_grenade", fr ? "Grenade ! Sortez du trou" : de ? "Granate! Raus aus dem Schuetzenloch" : kFoxholeHint};
}

} // namespace vntools::sample
