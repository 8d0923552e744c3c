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
        gd::ObjectState(9, {{sm::Not, kInZone, kFoxholeClear}, {sm::Not, kGrenadeNearby, kFoxholeBlasted}},
                        Step(ObjectOp::SHOW_HINT, missionTable * 65536 + kFoxholeHintIndex)),
        gd::ObjectState(9, {AtOnce(kFoxholeWaits)}, Step(ObjectOp::HIDE_HINT, 0)),
        gd::ObjectState(9, {AtOnce(kFoxholeCaved)}, Step(ObjectOp::HIDE_HINT, 0)),
        gd::ObjectState(9, {AtOnce(kFoxholeWaits)}, Step(ObjectOp::RESIZE_ZONE, kFoxholeCavedPercent)),
    };
    return gd::StateMachineFile(states);
}

gd::ObjectRecord FoxholeZone(std::int32_t machine)
{
    constexpr std::int32_t kActiveFlag = 0x1, kObstructFlag = 0x4;
    // A hole in the floor: the soldiers' paths go round it.
    gd::ObjectRecord zone = FixedZone(kFoxholeZoneName, kFoxholePosition, kFoxholeSize,
                                      2 * static_cast<std::int32_t>(kPortalHeight), kActiveFlag | kObstructFlag, machine,
                                      {"player"});
    // Its box is its own bounds, a cube of its size (the scale in hundredths of the default
    // 100), not the zone's sizes: so the script's resize takes.
    zone.head.sizeWidth = -1;
    zone.head.sizeDepth = -1;
    zone.head.scaleX = kFoxholeSize;
    zone.head.scaleY = kFoxholeSize;
    zone.head.scaleZ = kFoxholeSize;
    return zone;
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
