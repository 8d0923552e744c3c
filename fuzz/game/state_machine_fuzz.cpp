// State-machine records over arbitrary bytes: a file that reads gives transitions whose
// expressions and targets can be walked without leaving their token arrays.
#include "StateMachine/StateAutomat.h"
#include "GameFuzz.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Reads state records for an owner that adds nothing to the Interface, then checks each transition
// of each state. A transition is an int array whose length is kept apart in transitionLengths and
// whose last element is the target state, where -1 is also accepted.
class Owner : public StateAutomat::Interface {};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > fuzzsupport::MaxGameInput)
        return 0;
    fuzzsupport::GameInput input(data, size);
    DataStream& stream = input.stream();
    Owner owner;
    StateAutomat::Data records(stream, owner, 0);
    if (!records.Valid())
        return 0;
    for (int i = 0; i < records.m_stateCount; ++i) {
        Structs::SA_State const& record = *records.m_records[i];
        StateAutomat::State state(record);
        for (int t = 0; t < record.transitionCount; ++t) {
            int const length = record.transitionLengths[t];
            int const target = record.transitions[t][length - 1];
            if (length < 2 || target < -1 || target >= records.m_stateCount)
                std::abort();
            int* cursor = record.transitions[t];
            StateAutomat::HasEndOfAnimConditions(state, cursor);
            // The cursor may stop on the target but not beyond it: with a length of 5, index 4 is
            // the furthest allowed.
            if (cursor > record.transitions[t] + length - 1)
                std::abort();
        }
    }
    return 0;
}
