// A level object's state-machine resource over arbitrary bytes: the object's own state records
// are read (or refused) without overreads, and a machine that loads can be entered, run with
// its instructions and conditions, and left.
#include "StateMachine/StateAutomat.h"
#include "GameFuzz.h"
#include "World/Objects/GameObject.h"
#include "World/States/GameObjectState.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > fuzzsupport::MaxGameInput)
        return 0;
    fuzzsupport::GameInput input(data, size);
    DataStream& stream = input.stream();
    GameObject owner(0, nullptr, nullptr);
    StateAutomat machine(owner, nullptr);
    StateAutomat::Data records(stream, owner, 0);
    if (!records.Valid())
        return 0;
    for (int i = 0; i < records.m_stateCount; ++i) {
        StateAutomat::State* state = owner.SA_CreateState(machine, *records.m_records[i]);
        if (!state)
            std::abort();  // every record read is of a kind the object builds
        auto const& fields = static_cast<GameObjectState*>(state)->Data();
        owner.SA_OnFocusGain(*state);
        owner.SA_CheckCondition(*state, -1);
        owner.SA_CheckCondition(*state, fields.instructionArg);
        delete state;
    }
    return 0;
}
