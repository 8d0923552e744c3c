#pragma once
// A level played by the game's in-game state: loaded through its staged load as the loading
// state does, then started and run for a few frames.
#include "InGame/Gameplay.h"
#include "World/World.h"

#include <gtest/gtest.h>

namespace gametest {

inline ::testing::AssertionResult LoadLevel(Gameplay& gameplay, int worldId, bool fromCheckpoint)
{
    gameplay.SetWorldToLoad(worldId, fromCheckpoint);
    gameplay.StartLoadWorld();
    for (int call = 0; call < 100 && !gameplay.LoadWorld(); ++call) {
    }
    if (!gameplay.GetWorld())
        return ::testing::AssertionFailure() << gameplay.LoadError();
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult PlayLevel(Gameplay& gameplay, int worldId)
{
    ::testing::AssertionResult loaded = LoadLevel(gameplay, worldId, false);
    if (!loaded)
        return loaded;
    gameplay.FocusGain();
    for (int frame = 0; frame < 6; ++frame)
        gameplay.Update(33);
    return ::testing::AssertionSuccess();
}

} // namespace gametest
