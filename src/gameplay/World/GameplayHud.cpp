/*
 * Counts the living HUDs through constructor and destructor, and finds the HUD serving a world.
 */
#include "World/GameplayHud.h"

#include "InGame/Gameplay.h"
#include "World/World.h"

namespace {

int s_liveHuds = 0;

} // namespace

GameplayHud::GameplayHud()
{
    ++s_liveHuds;
}

GameplayHud::~GameplayHud()
{
    --s_liveHuds;
}

int GameplayHud::LiveCount()
{
    return s_liveHuds;
}

GameplayHud* GameplayHud::OfWorld(World const* world)
{
    // The fallback instance may be null too, hence the second test.
    Gameplay* gameplay = world && world->GetGameplay() ? world->GetGameplay() : Gameplay::s_instance;
    return gameplay ? gameplay->GetHud() : nullptr;
}
