#include "vntools/SampleTakedown.h"

#include "World/States/ObjectOpcodes.h"
#include "vntools/StateMachineFile.h"

namespace vntools::sample {

namespace gd = vntools::gamedata;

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
    return d;
}

std::string TakedownRigMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kTriggered0 = 46;
    gd::ObjectStateFields out;
    out.instruction = ObjectOp::UNSPAWN;
    return gd::StateMachineFile({gd::ObjectState(9, {{kTriggered0, 1}}, gd::ObjectStateFields()),
                                 gd::ObjectState(9, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(kTakedownRigMs), 2}},
                                                 gd::ObjectStateFields()),
                                 gd::ObjectState(9, {}, out)});
}

} // namespace vntools::sample
