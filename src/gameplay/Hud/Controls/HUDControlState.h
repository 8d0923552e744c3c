#pragma once
// The state of a HUD control's state machine (state type 10) and its record: the animation
// shown on entering, the HUD and control events its conditions test, and the instructions run
// on entering, on every update and on leaving.
#include "StateMachine/StateAutomat.h"

#include <cstdint>
#include <string>

namespace Structs {

struct HUDControlState : SA_State {
    static constexpr std::int32_t kType = 10;
    std::int32_t hudEvent = -1;
    std::int32_t enterAnim = -1;
    std::int32_t enterAnimParam = 0;
    std::int32_t controlEvent = -1;
    std::int32_t reserved = 0;
    std::int32_t enterInstruction = -1;
    std::int32_t enterParam = 0;
    std::int32_t exitInstruction = -1;
    std::int32_t exitParam = 0;
    std::int32_t updateInstruction = -1;
    std::int32_t updateParam = 0;
    std::string text;
    std::int32_t finalValue = 0;

    // False when the stream is damaged.
    bool Read(DataStream& stream);
};

} // namespace Structs

class HUDControlState : public StateAutomat::State {
public:
    explicit HUDControlState(Structs::HUDControlState const& record) : StateAutomat::State(record) {}
};
