// The natives' services that reach the running level's HUD.
#include "Natives/GameNativeServices.h"

#include "Hud/Hud.h"
#include "InGame/Gameplay.h"
#include "Multiplayer/Match/WorldSynchronizer.h"

// The one way to the HUD for the methods below. The result is null without a gameplay state,
// without a HUD, or when the HUD is not a Hud, so each caller tests it and quietly does nothing or
// returns a neutral value.
Hud* LevelHud()
{
    return Gameplay::s_instance ? dynamic_cast<Hud*>(Gameplay::s_instance->GetHud()) : nullptr;
}

void GameNativeServices::SetIGMMessageAvailable(int queue)
{
    if (Hud* hud = LevelHud())
        hud->SetIGMMessageAvailable(queue);
}

void GameNativeServices::SetIGMMessageReady(int queue)
{
    if (Hud* hud = LevelHud())
        hud->SetIGMMessageReady(queue);
}

void GameNativeServices::UpdateHudStatusBar()
{
    if (Hud* hud = LevelHud())
        hud->UpdateStatusBarIGM();
}

void GameNativeServices::HideHudArmory()
{
    if (Hud* hud = LevelHud())
        hud->HideArmory();
}

void GameNativeServices::HudArmoryHidden()
{
    // Only the armory ends here: a lobby or an error box shown since stays.
    if (Hud* hud = LevelHud(); hud && hud->CurrentMatchScreen() == GameplayHud::MatchScreen::Armory)
        hud->ShowMatchScreen(GameplayHud::MatchScreen::None);
}

void GameNativeServices::ClearMissionObjectiveDisplay()
{
    if (Hud* hud = LevelHud())
        hud->ClearMissionObjectiveDisplay();
}

bool GameNativeServices::HideHudHint()
{
    Hud* hud = LevelHud();
    if (!hud)
        return false;
    hud->HideHint();
    return true;
}

// Without a HUD the count is 0, which the caller can't tell from a player who holds none of this
// kind.
int GameNativeServices::GetHeldKillStreaks(int kind)
{
    Hud* hud = LevelHud();
    return hud ? hud->GetKillChains().GetCount(kind) : 0;
}

void GameNativeServices::AddKillStreak(int kind)
{
    if (Hud* hud = LevelHud())
        hud->AddKillchain(kind, false, false);
}

// False outside a match. The tests run left to right, so the synchronizer is known to exist before
// it is asked, and a host who is alone is turned down before CanUseKillStreak is called.
bool GameNativeServices::CanBuyKillStreaks()
{
    WorldSynchronizer const* sync = Gameplay::s_instance ? Gameplay::s_instance->GetWorldSynchronizer() : nullptr;
    return sync && !sync->IsHostAlone() && sync->CanUseKillStreak(-1);
}
