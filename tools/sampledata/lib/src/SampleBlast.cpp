/*
 * Builds a charge that goes off once: an object in the zone lights it, a fuse runs, then the blast
 * effect, sound and camera kick follow before the effect is stopped.
 */
#include "vntools/SampleBlast.h"
#include "vntools/SampleSounds.h"

#include "World/States/ObjectOpcodes.h"
#include "vntools/StateMachineFile.h"

#include "SampleSteps.h"

#include <vector>

namespace vntools::sample {

namespace gd = vntools::gamedata;

std::string ChargeMachine()
{
    constexpr std::int32_t kInZone = 37;
    // Transitions name positions in this list, so its order must match the charge's state
    // constants.
    std::vector<gd::MachineState> states = {
        gd::ObjectState(9, {{kInZone, kChargeLit}}, gd::ObjectStateFields()),
        gd::ObjectState(9, {After(kChargeFuseMs, kChargeBlown)}, gd::ObjectStateFields()),
        gd::ObjectState(9, {AtOnce(kChargeBang)}, Step(ObjectOp::NUKE_EFFECT_START, 0)),
        gd::ObjectState(9, {AtOnce(kChargeKicked)}, Step(ObjectOp::PLAY_SOUND_IF_SILENT, kExplosionSound)),
        gd::ObjectState(9, {After(kChargeDustMs, kChargeSettled)}, Step(ObjectOp::SHAKE_CAMERA, kChargeKick)),
        gd::ObjectState(9, {}, Step(ObjectOp::NUKE_EFFECT_STOP, 0)),
    };
    return gd::StateMachineFile(states);
}

} // namespace vntools::sample
