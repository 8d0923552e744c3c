#pragma once
// HUD layout resources as the game reads them: one control record tree. A record is the 56
// base fields (ints; strings as int32 length and bytes; lists as int32 count and entries), the
// clip path, the fields of its type (a text for types 6 to 8; 2, 10, 7, 1 or 3 ints for types
// 2, 6, 8, 10 and 11), the child count and the children. All little-endian.
#include "vntools/StateMachineFile.h"

#include "Hud/Controls/HUDControlBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vntools::gamedata {

// The game's record fields (Hud/Controls/HUDControlBase.h), at the defaults of a plain control,
// then what follows them.
struct HudLayoutControl : Structs::HUDControlFields {
    HudLayoutControl()
    {
        type = 1;
        longPressTime = 500;
    }

    std::string clipPath;
    std::string typeText;
    std::vector<std::int32_t> typeInts;  // written as given: the type decides how many are read
    std::vector<HudLayoutControl> children;
};

std::string HudLayoutFile(HudLayoutControl const& root);

// A state of a HUD control's machine (state type 10): the HUD event and control event its
// conditions test, the animation shown on entering, and the instructions (id and parameter, -1
// none) run on entering, leaving and every update, with their text.
struct HudStateFields {
    std::int32_t hudEvent = -1;
    std::int32_t enterAnim = -1;
    std::int32_t enterAnimParam = 0;
    std::int32_t controlEvent = -1;
    std::int32_t enterInstruction = -1;
    std::int32_t enterParam = 0;
    std::int32_t exitInstruction = -1;
    std::int32_t exitParam = 0;
    std::int32_t updateInstruction = -1;
    std::int32_t updateParam = 0;
    std::string text;
};
MachineState HudControlState(std::string name, std::vector<std::vector<std::int32_t>> transitions,
                             HudStateFields const& fields);

// A push button's machine: 0 idle (animation 1, "Up") until touched, 1 pressed (animation 2,
// "Down"; raises the HUD event on entering) until the finger leaves; leaving posts the control
// event when one is given (-1: none).
std::string HudButtonMachine(std::int32_t hudEvent, std::int32_t exitControlEvent = -1);

} // namespace vntools::gamedata
