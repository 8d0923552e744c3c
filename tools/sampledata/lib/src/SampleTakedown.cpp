/*
 * Builds the sample rig that places the taker behind the victim in a takedown: a scene with one
 * bone, a clip that moves it along z, and the state machine that plays the clip. TakedownRigBone
 * gives the bone's place at a time, and TakedownRigDatabase samples it for the keys, so the
 * function and the exported clip agree.
 */
#include "vntools/SampleTakedown.h"

#include "SampleModels.h"

#include "World/States/ObjectOpcodes.h"
#include "vntools/StateMachineFile.h"

#include <algorithm>
#include <vector>

namespace vntools::sample {

namespace gd = vntools::gamedata;

// Times outside the clip are clamped: up to 0 ms z is -kTakedownRigBehind, halfway half of
// kTakedownRigLean is added, and from kTakedownRigMs on all of it.
std::array<float, 3> TakedownRigBone(std::int32_t ms)
{
    float const through = std::clamp(static_cast<float>(ms) / static_cast<float>(kTakedownRigMs), 0.0f, 1.0f);
    return {0.0f, 0.0f, -kTakedownRigBehind + kTakedownRigLean * through};
}

lsdb::Database TakedownRigDatabase()
{
    // The taker's place: behind the victim, whose back faces -z of the rig.
    lsdb::Node bone;
    bone.Id = "Bip01-node";
    bone.Name = std::string("Bip01");
    bone.ScopeId = std::string("Bip01");
    bone.Position[2] = -kTakedownRigBehind;
    lsdb::Node root;
    root.Id = "takedown_root";
    root.Name = std::string("takedown_root");
    root.Children = {bone};
    lsdb::VisualScene scene;
    scene.Id = "takedown_rig";
    scene.Nodes = {root};
    lsdb::Database d;
    d.VisualScenes = {scene};
    // The clip, keyed at every exported frame.
    std::vector<std::int32_t> times;
    std::vector<float> places;
    int const frames = kTakedownRigMs * kFramesPerSecond / 1000;
    // Both ends are keyed, so there are frames + 1 keys. Multiplying before dividing makes the
    // last time exactly kTakedownRigMs. The clip must last at least one frame, as frames is the
    // divisor.
    for (int frame = 0; frame <= frames; ++frame) {
        std::int32_t const ms = frame * kTakedownRigMs / frames;
        times.push_back(ms);
        std::array<float, 3> const at = TakedownRigBone(ms);
        places.insert(places.end(), at.begin(), at.end());
    }
    SharedKeyTracks(d, kTakedownRigMs, times, {{bone.Id + "_track", bone.Id, places}});
    d.DefaultClip = {"all", 0, kTakedownRigMs};
    return d;
}

std::string TakedownRigMachine()
{
    constexpr std::int32_t kTriggered0 = 46, kClipOver = 20;
    gd::ObjectStateFields out;
    out.instruction = ObjectOp::UNSPAWN;
    gd::ObjectStateFields plays;
    plays.anim = "self";
    plays.blendTime = 0;
    // The second number of a transition is the index of the next state in this list: 0 waits for
    // the trigger, 1 plays the clip until it is over, 2 unspawns the object.
    return gd::StateMachineFile({gd::ObjectState(9, {{kTriggered0, 1}}, gd::ObjectStateFields()),
                                 gd::ObjectState(9, {{kClipOver, 2}}, plays),
                                 gd::ObjectState(9, {}, out)});
}

} // namespace vntools::sample
