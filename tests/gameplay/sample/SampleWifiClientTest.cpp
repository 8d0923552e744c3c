// The program joining a match as a client on 127.0.0.1 (its own start-up, state machine and
// in-game state, on the null driver): the test's host hands it the settings naming the sample's
// match level, which it loads into its lobby, and the host's match state tells it who plays.
#include "gameplay/sample/SampleMatchHost.h"
#include "gameplay/sample/SampleMissionFixture.h"

#include "Hud/Hud.h"
#include "Menus/MenuBase.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Multiplayer/Net/CWlanIPhone.h"
#include "vecta/front/RuzoDA.h"
#include "vnf/base/ByteWriter.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace sample = vntools::sample;
using MMS = MultiplayerMatchSettings;
using WS = WorldSynchronizer;

// The test's match host on a port the system gives: it answers a client's settings request with
// a deathmatch on the sample's match level and sends the match state the test asks for.
class TestMatchHost {
public:
    TestMatchHost()
    {
        m_settings.SetWorldId(sample::kMatchWorldId);
        m_settings.SetGameMode(MMS::GAME_MODE_DEATHMATCH);
        m_settings.SetTimeLimit(0);
        m_link.m_port = 0;
        m_link.m_hooks.playerName = [] { return std::string("Rex"); };
        m_link.Start(true, nullptr, 0, false);
    }
    int Port() const { return m_link.m_port; }
    // The client's player info, once it came.
    bool HeardTheClient() const { return m_heardClient; }

    // One step of the host's link: a settings request answered, the client's info noted, the
    // rest dropped.
    void Serve()
    {
        m_link.update();
        while (m_link.QueueReadIndex() != m_link.QueueWriteIndex()) {
            unsigned len = 0;
            unsigned char sender = 0;
            unsigned char const* m = m_link.GetCustomMessageInQueue(len, sender);
            if (!m || len == 0)
                continue;
            if (m[0] == WS::MSG_REQUEST_SETTINGS) {
                std::vector<std::uint8_t> out(13);
                out[0] = WS::MSG_SYNC_SETTINGS;
                WS::EncodeSettings(0, 0, m_settings, out.data() + 1);
                m_link.PutCustomMessageInQueue(out.data(), static_cast<unsigned>(out.size()), sender, true);
            } else if (m[0] == WS::MSG_SYNC_PLAYER_INFO) {
                m_heardClient = true;
            }
        }
    }

    // The match state of the lobby naming these players (slot, name), to the client's device.
    bool SendLobbyState(int revision, std::vector<std::pair<int, char const*>> const& players)
    {
        WS::MatchStateBlock b;
        b.Reset();
        b.phase = WS::PHASE_LOBBY;
        for (auto const& [slot, name] : players)
            b.players[slot].SetState(1);
        std::uint8_t bytes[WS::kStateBlockSize];
        WS::EncodeBlock(b, bytes);
        std::vector<std::uint8_t> m;
        vnf::ByteWriter w(m);
        w.u8(WS::MSG_SYNC_MATCH_STATE).i32(0).i32(revision).bytes(bytes, sizeof bytes).u8(MMS::GAME_MODE_DEATHMATCH);
        w.u8(WS::MSG_SYNC_PLAYER_INFO);
        for (auto const& [slot, name] : players) {
            char padded[16] = {};
            std::strncpy(padded, name, sizeof padded - 1);
            w.u8(static_cast<std::uint8_t>(slot)).bytes(padded, sizeof padded).u32(0);
        }
        return m_link.PutCustomMessageInQueue(m.data(), static_cast<unsigned>(m.size()), 0, true);
    }

private:
    CWlanIPhone m_link{false};
    MMS m_settings;
    bool m_heardClient = false;
};

class SampleMatchClient : public sampletest::SampleMission {
protected:
    void TearDown() override
    {
        mLink.reset();
        SampleMission::TearDown();
    }
    // Frames of the program and steps of the host until done holds; false after 30 s.
    bool Run(std::function<bool()> const& done)
    {
        auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            mHost.Serve();
            mGame->Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // The lobby's players' line, or null while there is no shown lobby.
    vecta::CharacterHandle LobbyLine()
    {
        Gameplay* gameplay = mGame->Game();
        auto* hud = gameplay ? dynamic_cast<Hud*>(gameplay->GetHud()) : nullptr;
        MenuBase* lobby = hud ? hud->GetMatchLobbyScreen() : nullptr;
        if (!lobby || !lobby->IsVisible())
            return {};
        return lobby->getOwner()->find(sample::kLobbyPlayersLine, lobby->getCharacter());
    }
    bool LineNames(char const* name)
    {
        vecta::CharacterHandle const line = LobbyLine();
        return line.isValid() && std::string(line.getText().c_str()).find(name) != std::string::npos;
    }
    std::string LineText()
    {
        vecta::CharacterHandle const line = LobbyLine();
        return line.isValid() ? line.getText().c_str() : "(no lobby shown)";
    }

    TestMatchHost mHost;
    std::unique_ptr<sampletest::LoopbackLink> mLink;
};

// The client's lobby shows before the host's state names anyone but him (the host had not yet
// taken his join): once that state comes, the lobby lists the host beside him.
TEST_F(SampleMatchClient, TheLobbyShownBeforeTheHostsStateListsTheHostOnceItComes)
{
    ASSERT_TRUE(mGame->RunUntil(sampletest::SampleGame::kMenu, 4));
    mLink = std::make_unique<sampletest::LoopbackLink>(*mGame);
    ASSERT_NE(mHost.Port(), 0);
    ASSERT_TRUE(mGame->StartNetCommunication(Application::kConnectionLocal, false, "127.0.0.1", mHost.Port()));
    ASSERT_TRUE(Run([&] { return mGame->In(sampletest::SampleGame::kPlay) && mHost.HeardTheClient(); }))
        << "the client did not reach the match level: " << mGame->Game()->LoadError();
    WS* sync = mGame->Game()->GetWorldSynchronizer();
    ASSERT_NE(sync, nullptr);
    ASSERT_TRUE(sync->IsClient());
    int const me = sync->GetLocalPlayerId();
    ASSERT_GE(me, 1);
    // His lobby shows, listing him alone.
    ASSERT_TRUE(Run([&] { return LineNames(sample::kMatchDefaultName); })) << "line: " << LineText();
    EXPECT_FALSE(LineNames("Rex")) << "line: " << LineText();

    // The host's state now names both.
    ASSERT_TRUE(mHost.SendLobbyState(1, {{0, "Rex"}, {me, sample::kMatchDefaultName}}));
    ASSERT_TRUE(Run([&] { return sync->GetPlayerCount() == 2; })) << "the host's state did not come";
    EXPECT_TRUE(Run([&] { return LineNames("Rex") && LineNames(sample::kMatchDefaultName); }))
        << "the lobby does not list the host; line: " << LineText();
}

} // namespace
