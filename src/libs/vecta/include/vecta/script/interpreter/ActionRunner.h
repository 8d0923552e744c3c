#pragma once
// The script engine behind a player's script runner: action blocks run on their clip's
// environment, events call the handler member that the event names, and the game's method
// calls go through the clip's environment.
#include "vecta/script/Player.h"

namespace vecta {

class ASEnvironment;

class ActionRunner : public Player::ScriptRunner {
public:
    void execute(ActionBuffer* actions, Character* target) override;
    void onEvent(Character* target, EventId const& id) override;
    void callMethod(Character* character, char const* name, ASValue const* args, int count) override;

    // The clip's own environment, or the nearest clip ancestor's; null when there is none.
    static ASEnvironment* environmentOf(Character* character);
};

} // namespace vecta
