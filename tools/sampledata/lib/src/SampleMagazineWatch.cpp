#include "vntools/SampleMagazineWatch.h"

#include "World/States/ObjectOpcodes.h"
#include "vntools/StateMachineFile.h"

#include "SampleSteps.h"

#include <vector>

namespace vntools::sample {

namespace gd = vntools::gamedata;

std::string MagazineWatchMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kTargetReloading = 32, kTargetShooting = 107, kTargetAmmo = 331;
    std::vector<gd::MachineState> states = {
        gd::ObjectState(9, {{sm::And, kTargetShooting, sm::Less, kTargetAmmo, sm::Literal(kMagazineWatchRounds), kMagazineLow}},
                        gd::ObjectStateFields()),
        gd::ObjectState(9,
                        {{sm::Or, kTargetReloading, sm::GreaterEqual, kTargetAmmo, sm::Literal(kMagazineWatchRounds),
                          kMagazineRefilled}},
                        Step(ObjectOp::BLINK_ELEMENT_6, 1)),
        gd::ObjectState(9, {AtOnce(kMagazineWatching)}, Step(ObjectOp::BLINK_ELEMENT_6, 0)),
    };
    return gd::StateMachineFile(states);
}

gd::ObjectRecord MagazineWatchRecord(std::int32_t machine)
{
    constexpr std::int32_t kActive = 0x1;
    gd::ObjectRecord r = PlainObject(kMagazineWatchName, kMagazineWatchPosition, kActive);
    r.head.stateMachineIds = {machine};
    r.head.targetName = "player";
    return r;
}

} // namespace vntools::sample
