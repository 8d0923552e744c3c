#pragma once
// The sample's match level hosted from the menus on 127.0.0.1 with another device of the test's
// own process joined, play started from the lobby: what the match tests drawn on Mesa play on.
#include "gameplay/sample/SampleGame.h"
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleSecondDevice.h"

#include "App/Application.h"
#include "Data/MultiplayerMatchSettings.h"
#include "Hud/Hud.h"
#include "Hud/Layout/HudClipVecta.h"
#include "Multiplayer/Match/WorldMatchWorld.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Multiplayer/Net/CWlanIPhone.h"
#include "vntools/SampleMission.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sampletest {

struct HostedMatch {
    HostedMatch() = default;
    HostedMatch(HostedMatch&&) = default;
    HostedMatch& operator=(HostedMatch&&) = default;
    // The last to join goes first: each device puts back the discovery address it found.
    ~HostedMatch()
    {
        while (!devices.empty())
            devices.pop_back();
    }

    WorldSynchronizer* sync = nullptr;
    WorldMatchWorld* match = nullptr;
    // The joined devices, the first's waits updating the others' links too.
    std::vector<std::unique_ptr<SecondDevice>> devices;
    std::string why;  // empty once hosted, joined and started
};

// Hosts the mode with the score and time limits (minutes), `players` in all (the host and the
// devices); the settings as the host's match screen sets them. Once all have joined, `inLobby`
// runs before play starts (its answer, when not empty, says why the match cannot go on).
inline HostedMatch HostMatchWithDevices(SampleGame& game, int mode, int scoreLimit, int timeLimit, int players = 2,
                                        std::function<std::string(HostedMatch&)> const& inLobby = {})
{
    HostedMatch h;
    ::Gameplay* gameplay = game.Game();
    if (!gameplay || !game.RunUntil(SampleGame::kMenu, 4)) {
        h.why = "no menu";
        return h;
    }
    if (!game.StartNetCommunication(Application::kConnectionLocal, true, "127.0.0.1", 0)) {
        h.why = "no socket";
        return h;
    }
    MultiplayerMatchSettings& settings = gameplay->GetMatchSettings().Settings();
    settings.SetWorldId(vntools::sample::kMatchWorldId);
    settings.SetGameMode(mode);
    settings.SetScoreLimit(scoreLimit);
    settings.SetTimeLimit(timeLimit);
    for (int i = 0; i < 200 && !game.In(SampleGame::kPlay); ++i)
        game.Frame();
    h.sync = gameplay->GetWorldSynchronizer();
    h.match = gameplay->GetMatchWorld();
    if (!game.In(SampleGame::kPlay) || !h.sync || !h.match) {
        h.why = "the match level did not play: " + gameplay->LoadError();
        return h;
    }
    for (int p = 2; p <= players; ++p) {
        h.devices.push_back(std::make_unique<SecondDevice>(game));
        for (std::size_t d = 0; d + 1 < h.devices.size(); ++d) {
            h.devices[d]->PumpAlso(*h.devices.back());
            h.devices.back()->PumpAlso(*h.devices[d]);
        }
        if (testing::AssertionResult const joined = h.devices.back()->Join(*h.sync, 0, p); !joined) {
            h.why = std::string("device ") + std::to_string(p - 1) + ": " + joined.message();
            return h;
        }
    }
    if (inLobby)
        h.why = inLobby(h);
    if (!h.why.empty())
        return h;
    if (h.sync->IsInMatchLobby())
        h.sync->StartMatchFromLobby();
    for (int i = 0; i < 12; ++i)
        h.devices.front()->Frame();
    return h;
}

// How a match is hosted: HostMatchWithDevices' mode, limits, players and lobby step.
struct MatchHosting {
    int mode = 0;
    int scoreLimit = 0;
    int timeLimit = 0;
    int players = 2;
    std::function<std::string(HostedMatch&)> inLobby;
};

// The program drawn on Mesa hosting the match on 127.0.0.1; once play has started `play` plays
// it, the link still up. Not ready without an OpenGL ES 2 context; not played (with why) when
// the match did not start. damage, when given, changes the data folder before the program starts.
inline MesaRun RunHostedMatchOnMesa(MatchHosting const& hosting, std::function<void(SampleGame&, HostedMatch&)> const& play,
                                    std::function<void(std::string const&)> const& damage = {})
{
    MesaRun run;
    run.ready = RunSampleProgram(
        false, &CaptureMesaFrame,
        [&](SampleGame& game) {
            LoopbackLink const link(game);
            HostedMatch h = HostMatchWithDevices(game, hosting.mode, hosting.scoreLimit, hosting.timeLimit, hosting.players,
                                                 hosting.inLobby);
            run.why = h.why;
            run.played = h.why.empty();
            if (run.played)
                play(game, h);
        },
        damage);
    return run;
}

// The HUD's message line as it reads now: where a match names the rewards it pays.
inline std::string MatchMessageLine(::Gameplay& game)
{
    auto* hud = dynamic_cast<Hud*>(game.GetHud());
    std::unique_ptr<HudClip> clip = hud && hud->GetClipSource() ? hud->GetClipSource()->FindClip("MultiMessages.line") : nullptr;
    auto const* field = dynamic_cast<HudClipVecta const*>(clip.get());
    return field ? field->GetHandle().getText().c_str() : "(no line)";
}

} // namespace sampletest
