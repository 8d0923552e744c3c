#pragma once
// The context of the running game's characters: the player's screen effects go to the in-game
// state's effects, which also answer which one runs. Without an in-game state the requests are
// only kept, as the base keeps them.
#include "Characters/CharacterContext.h"

class ScreenEffects;

class GameCharacterContext : public CharacterContext {
public:
    void StartPostEffect(int kind) override;
    void StopPostEffect() override;
    int RunningPostEffect() const override;
    void StartFlash(int kind) override;
    // The running match's choice among its spawn points.
    GameObject* RandomSpawnPointMP(Character& character) override;

private:
    static ScreenEffects* Effects();
};
