/*
 * Builds a looping music booth: entering its zone stops the ambient music, leaving forces an alert
 * music state for a set time, and releasing that state goes back to waiting.
 */
#include "vntools/SampleBooth.h"

#include "World/States/ObjectOpcodes.h"
#include "vntools/StateMachineFile.h"

#include "SampleSteps.h"

#include <vector>

namespace vntools::sample {

namespace gd = vntools::gamedata;

std::string BoothMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kInZone = 37;
    // The music state is forced before the music starts again, so it resumes in that state.
    std::vector<gd::MachineState> states = {
        gd::ObjectState(9, {{kInZone, kBoothHushed}}, gd::ObjectStateFields()),
        gd::ObjectState(9, {{sm::Not, kInZone, kBoothAlert}}, Step(ObjectOp::STOP_AMBIENT_MUSIC, 0)),
        gd::ObjectState(9, {AtOnce(kBoothPlaying)}, Step(ObjectOp::FORCE_MUSIC_STATE, kBoothMusicState)),
        gd::ObjectState(9, {After(kBoothAlertMs, kBoothReleased)}, Step(ObjectOp::START_AMBIENT_MUSIC, 0)),
        gd::ObjectState(9, {AtOnce(kBoothIdle)}, Step(ObjectOp::RELEASE_MUSIC_STATE, 0)),
    };
    return gd::StateMachineFile(states);
}

} // namespace vntools::sample
