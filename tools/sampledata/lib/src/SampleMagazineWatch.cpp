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
    constexpr std::int32_t kTargetReloading = 32, kTargetShooting = 107, kPlayerDead = 289, kTargetAmmo = 331;
    // Watching stops the blink as it starts: the HUD keeps a blink through the player's death and
    // his retry, and the watch begins again with them.
    std::vector<gd::MachineState> states = {
        gd::ObjectState(9, {{sm::And, kTargetShooting, sm::Less, kTargetAmmo, sm::Literal(kMagazineWatchRounds), kMagazineLow}},
                        Step(ObjectOp::BLINK_ELEMENT_6, 0)),
        gd::ObjectState(9,
                        {{sm::Or, kTargetReloading, sm::Or, kPlayerDead, sm::GreaterEqual, kTargetAmmo,
                          sm::Literal(kMagazineWatchRounds), kMagazineWatching}},
                        Step(ObjectOp::BLINK_ELEMENT_6, 1)),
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
