#pragma once
// The states of a level object's state machine: each names its animations (main, crouched,
// and the kinds' extra poses), a playback speed and blend time, one script instruction run when
// the state gains focus, and a target name or keyword set then. The records are read from the
// state-machine resource after the machine's own fields; strings are an int32 length and the
// bytes (0: none).
#include "StateMachine/StateAutomat.h"
#include "World/States/GameObjectStateAnimId.h"

#include <cstdint>
#include <string>
#include <vector>

class DataStream;
class GameObject;

namespace Structs {

struct GameObjectState : SA_State {
    std::string anim;
    std::int32_t speed = 100;
    std::int32_t blendTime = 0;
    std::int32_t instructionArg = 0;
    std::int32_t instruction = -1;
    std::string secondaryAnim;
    std::string stateTarget;
    // The kind's further animation names: move states' backward and two side animations, idle
    // states' five poses, weapon states' weapon animation.
    std::vector<std::string> extraAnims;
    std::int32_t blendMixes = 0;
};

} // namespace Structs

class GameObjectState : public StateAutomat::State {
public:
    // State types and the kind each makes.
    enum Type {
        kMoveSidestep = 15,
        kMoveEvade = 16,
        kMove = 13,
        kIdle = 14,
        kPlain = 9,
        kCurrentAnim = 17,
        kPlainAlt = 18,
        kInteraction = 19,
        kWeapon = 20,
    };

    explicit GameObjectState(Structs::GameObjectState const& record) : State(record), m_data(record) {}
    // The kind of state a record's type makes (null for an unknown type).
    static GameObjectState* Create(Structs::GameObjectState const& record);

    // Whether type makes a state of this kind.
    static bool IsKnownType(int type);
    // The record of type from the stream (after the machine's fields); null when the type is
    // unknown or the record is damaged.
    static Structs::GameObjectState* ReadRecord(int type, DataStream& stream);

    Structs::GameObjectState const& Data() const { return m_data; }
    // The state has an animation resolved for the object's 3D object.
    bool HasAnim() const { return m_main.Count() > 0 || m_secondary.Count() > 0; }
    bool HasSecAnim() const { return m_secondary.Count() > 0; }
    int GetAnimId(bool oneHand, bool grip, bool gripOffset, int exclude) const
    {
        return m_main.GetAnimId(oneHand, grip, gripOffset, exclude);
    }
    int GetSecAnimId(bool oneHand) const { return m_secondary.GetAnimId(oneHand, false, false, -1); }
    // The main and crouched tables from the record's names; kinds add theirs.
    virtual void ResolveAnims(GameObject& object);
    // The sound a sound instruction of the state plays (its argument, else the object's script
    // argument) loaded now, so that it plays without delay; -1 when the state plays none.
    int ResolveSounds(GameObject const& object) const;
    // The instructions that play a sound.
    static bool IsSoundInstruction(int opcode) { return opcode == 101 || (opcode >= 103 && opcode <= 109); }

    GameObjectStateAnimId m_main;
    GameObjectStateAnimId m_secondary;

private:
    Structs::GameObjectState const& m_data;
};
