/*
 * Keeps one shared maker pointer that SetMaker swaps and Make calls, giving null while none is
 * installed.
 */
#include "World/LevelData/LevelManagers.h"

namespace {

LevelManagers::Maker gMaker = nullptr;

} // namespace

LevelManagers::Maker LevelManagers::SetMaker(Maker maker)
{
    Maker const old = gMaker;
    gMaker = maker;
    return old;
}

std::unique_ptr<LevelManagers> LevelManagers::Make(World& world, bool multiplayer)
{
    return gMaker ? gMaker(world, multiplayer) : nullptr;
}
