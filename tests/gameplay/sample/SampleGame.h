#pragma once
// The game as the sample tests start it: the program's own start-up, state machine and in-game
// state on the sample data, with a clock the test advances; NoMovies stands in for the menus
// where a test plays the mission without going through the front-end movies.
#include "App/AppMenuEnvironment.h"
#include "App/GameplayState.h"
#include "App/IMenuManager.h"
#include "App/LoadingState.h"
#include "App/iZul.h"
#include "InGame/Gameplay.h"
#include "World/GameplayHud.h"
#include "World/Objects/GameObject.h"

#include <string>

namespace sampletest {

// The index of the object's current machine state, -1 without one.
inline int StateIndex(GameObject const& o)
{
    StateAutomat* machine = o.GetStateMachine();
    for (int i = 0; machine && machine->GetState(i); ++i)
        if (machine->GetState(i) == machine->GetCurrentState())
            return i;
    return -1;
}

class NoMovies : public IMenuManager {
public:
    bool LoadSWF(int, bool, bool, bool) override { return true; }
    void ForceTexturesToVRAM() override {}
    void Update(int) override {}
};

class SampleGame : public iZul {
public:
    int32_t ReadDeviceTime() const override { return now; }
    std::string ReadDeviceLanguageCode() const override { return "en_GB"; }

    // The application's states as the data writer makes its machine.
    enum { kMenu = 1, kLoading = 2, kPlay = 4 };
    // Game time a frame advances the clock by.
    static constexpr int kFrameMs = 33;
    // Game time the next frames advance the clock by: a test lengthens it to play as a loaded
    // device does.
    int frameMs = kFrameMs;

    void Frame()
    {
        now += frameMs;
        Update();
    }
    bool In(int state)
    {
        StateAutomat* machine = GetAutomat();
        return machine && GetCurrentState() && machine->GetState(state) == GetCurrentState();
    }
    // Frames until the machine is in state; false when it is not after limit frames.
    bool RunUntil(int state, int limit)
    {
        for (int i = 0; i < limit && !In(state); ++i)
            Frame();
        return In(state);
    }
    ::Gameplay* Game() const { return dynamic_cast<::Gameplay*>(GameplayState::s_instance); }
    // From the menus: the campaign's first mission chosen, loaded, and the start the loading
    // screen offers taken with its button's command, the intro left out; false (with why) when
    // a step does not come.
    bool PlayFirstMission(std::string& why)
    {
        ::Gameplay* game = Game();
        if (!game || !RunUntil(kMenu, 4)) {
            why = "no menu";
            return false;
        }
        game->SetWorldToLoadWithChapterSection(0, 0, false);
        if (!RunUntil(kLoading, 4)) {
            why = "no loading";
            return false;
        }
        auto& loading = static_cast<LoadingState&>(*GetAutomat()->GetState(kLoading));
        for (int i = 0; i < 60 && !loading.IsLoaded(); ++i)
            Frame();
        if (!loading.IsLoaded()) {
            why = "not loaded: " + game->LoadError();
            return false;
        }
        // A chapter's level waits, loaded, for the player.
        Frame();
        if (!In(kLoading)) {
            why = "started before the player took it";
            return false;
        }
        if (!game->GetHud() || !game->GetHud()->IsStartOffered()) {
            why = "the loading screen offers no start";
            return false;
        }
        // The player presses the loading screen's start: the button's command reaches the
        // game's menu environment as the movie sends it.
        AppMenuEnvironment().StartLevel();
        if (!RunUntil(kPlay, 4)) {
            why = "not played: " + game->LoadError();
            return false;
        }
        // These tests play the mission, not its intro (which holds the controls and has a test
        // of its own): it ends before it is seen.
        game->m_introActive = false;
        if (game->IsShowingIntroScreen())
            game->GetHud()->ShowIntroScreen(false);
        return true;
    }

    int32_t now = 1000;
};

} // namespace sampletest
