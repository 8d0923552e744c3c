#include "World/GameplayHud.h"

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
