#pragma once
// The pieces the sample's object machines are written with.
#include "vntools/LevelFile.h"
#include "vntools/StateMachineFile.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vntools::sample {

// A machine state's instruction, its argument and the target it names (none: its owner's).
inline gamedata::ObjectStateFields Step(std::int32_t instruction, std::int32_t arg, std::string target = {})
{
    gamedata::ObjectStateFields f;
    f.instruction = instruction;
    f.instructionArg = arg;
    f.stateTarget = std::move(target);
    return f;
}

// A transition taken once the state has lasted ms, to state `to`.
inline std::vector<std::int32_t> After(std::int32_t ms, std::int32_t to)
{
    namespace sm = gamedata::sm;
    return {sm::GreaterEqual, sm::TimeMs, sm::Literal(ms), to};
}

// A transition taken at once, to state `to`.
inline std::vector<std::int32_t> AtOnce(std::int32_t to)
{
    return After(0, to);
}

// A level object of no kind of its own (type 0) at a place on the floor, turned `heading` degrees.
inline gamedata::ObjectRecord PlainObject(std::string const& name, std::array<std::int32_t, 2> at, std::int32_t flags,
                                          std::int32_t heading = 0)
{
    gamedata::ObjectRecord r;
    r.head.type = 0;
    r.head.name = name;
    r.head.posX = at[0];
    r.head.posZ = at[1];
    r.head.rotY = heading;
    r.head.flags = flags;
    return r;
}

// A trigger zone (type 1) of one fixed box, `size` square and `height` high, standing at a place
// on the floor: it counts those its filters name, any way they face; no action buttons, no bits
// passed on.
inline gamedata::ObjectRecord FixedZone(std::string const& name, std::array<std::int32_t, 2> at, std::int32_t size,
                                        std::int32_t height, std::int32_t flags, std::int32_t machine,
                                        std::vector<std::string> filters)
{
    gamedata::ObjectRecord zone;
    zone.head.type = 1;
    zone.head.name = name;
    zone.head.posX = at[0];
    zone.head.posZ = at[1];
    zone.head.flags = flags;
    zone.head.sizeWidth = size;
    zone.head.sizeDepth = size;
    zone.head.sizeHeight = height;
    zone.head.stateMachineIds = {machine};
    zone.intArrays[1] = {};
    zone.intArrays[2] = {};
    for (int field : {3, 4, 6, 7, 8, 9, 10, 12, 13})
        zone.ints[field] = 0;  // not flat, no tile snap, unused, fixed, any facing, nothing passed on, one bit each
    zone.ints[11] = -1;        // no fixed trigger bit
    zone.stringArrays[5] = std::move(filters);
    zone.stringArrays[14] = {};
    return zone;
}

} // namespace vntools::sample
