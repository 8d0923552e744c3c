#pragma once
// Animation event sheets as the game reads them: blocks of an unused int, the animation's name
// (int length and bytes), an event count and per event its time in ms and its record (type,
// then the type's strings and ints). All int32 little-endian.
#include <cstdint>
#include <string>
#include <vector>

namespace vntools::gamedata {

struct AnimEvent {
    std::int32_t time = 0;
    std::int32_t type = 0;
    std::vector<std::string> strings;  // named pair: 2; script and quick-time event: 1
    std::vector<std::int32_t> ints;    // sound 6, shot 3, script 2, quick-time event 4
};

struct AnimEventBlock {
    std::string anim;
    std::vector<AnimEvent> events;
};

std::string AnimEventsFile(std::vector<AnimEventBlock> const& blocks);

// A script-instruction event.
AnimEvent ScriptEvent(std::int32_t time, std::string target, std::int32_t opcode, std::int32_t arg);
// An event without fields (step, reload, melee, kick, grenade throw and grab).
AnimEvent PlainEvent(std::int32_t time, std::int32_t type);
AnimEvent SoundEvent(std::int32_t time, std::int32_t sound, bool loop, bool play, bool onlyIfSilent);
AnimEvent ShotEvent(std::int32_t time, std::int32_t sound, std::int32_t silencedSound, bool loop);
// A quick-time event at a dummy (name) or at a screen point in percent; start 0 ends it.
AnimEvent QteEvent(std::int32_t time, std::string name, std::int32_t x, std::int32_t y, std::int32_t param,
                   bool start);

} // namespace vntools::gamedata
