/*
 * Builds the state machine of a zone that shakes the camera, limits the view, changes a sound
 * group's volume and hides the objectives when entered, then undoes the last three on leaving.
 * Each step has a state of its own, so instant exits chain the steps together, and the last one
 * leads back to waiting.
 */
#include "vntools/SampleCulvert.h"

#include "World/States/ObjectOpcodes.h"
#include "vntools/StateMachineFile.h"

#include "SampleSteps.h"

#include <vector>

namespace vntools::sample {

namespace gd = vntools::gamedata;

std::string CulvertMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kInZone = 37;
    constexpr std::int32_t kFree = -1;
    constexpr std::int32_t kWhole = 100;
    // Leaving is tested only in the state that hides the objectives, so even a quick pass runs the
    // full entry chain before the undoing starts.
    std::vector<gd::MachineState> states = {
        gd::ObjectState(9, {{kInZone, kCulvertRumbling}}, gd::ObjectStateFields()),
        gd::ObjectState(9, {AtOnce(kCulvertNarrowed)}, Step(ObjectOp::SHAKE_CAMERA, kCulvertShake)),
        gd::ObjectState(9, {AtOnce(kCulvertFacing)}, Step(ObjectOp::LOOK_LIMIT_B_RANGE, kCulvertLookRange)),
        gd::ObjectState(9, {AtOnce(kCulvertMuffled)}, Step(ObjectOp::LOOK_LIMIT_B_CENTRE, kCulvertLookCentre)),
        gd::ObjectState(9, {AtOnce(kCulvertUnmarked)}, Step(ObjectOp::SOUND_GROUP_VOLUME_1, kCulvertMusicPercent)),
        gd::ObjectState(9, {{sm::Not, kInZone, kCulvertFreed}}, Step(ObjectOp::HIDE_OBJECTIVES, 0)),
        gd::ObjectState(9, {AtOnce(kCulvertHeard)}, Step(ObjectOp::LOOK_LIMIT_B_RANGE, kFree)),
        gd::ObjectState(9, {AtOnce(kCulvertMarked)}, Step(ObjectOp::SOUND_GROUP_VOLUME_1, kWhole)),
        gd::ObjectState(9, {AtOnce(kCulvertEmpty)}, Step(ObjectOp::SHOW_OBJECTIVES, 0)),
    };
    return gd::StateMachineFile(states);
}

} // namespace vntools::sample
