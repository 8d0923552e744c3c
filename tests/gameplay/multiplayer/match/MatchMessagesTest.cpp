// The host's weapon tuning (message 13) and the next match (message 23) between two real worlds on
// 127.0.0.1: the joining player's weapons take the host's numbers; the next match reaches the
// client as one message, and damaged copies of either change nothing and are logged.
#include "LevelMatchWorld.h"

#include "Weapons/Weapon.h"

#include <vnf/base/ByteWriter.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using WS = WorldSynchronizer;

constexpr int kRifleId = 7;

// Each device's player carries a rifle of the same id; the host's has its own numbers.
class WeaponTuningLoopback : public WorldMatchLoopback {
protected:
    void SetUp() override
    {
        WorldMatchLoopback::SetUp();
        for (LevelMatchWorld* w : {&host.world, &client.world}) {
            auto* player = Character::Cast(w->GetWorld().GetPlayer());
            ASSERT_NE(player, nullptr);
            auto& rifle = w == &host.world ? hostRifle : clientRifle;
            rifle = std::make_unique<Weapon>(GameObject::kTypeWeapon, player, &w->GetWorld());
            rifle->m_weaponId = kRifleId;
            rifle->m_magazineSize = 30;
            rifle->m_damage = 20;
            rifle->m_pellets = 1;
            player->SetWeapons({rifle.get()});
            player->SetCurrentWeaponIndex(0);
        }
        hostRifle->m_magazineSize = 45;
        hostRifle->m_damage = 33;
        hostRifle->m_pellets = 3;
        hostRifle->m_falloffEnd = 4000;
    }
    void TearDown() override
    {
        for (LevelMatchWorld* w : {&host.world, &client.world})
            if (auto* player = Character::Cast(w->GetWorld().GetPlayer()))
                player->SetWeapons({});
        WorldMatchLoopback::TearDown();
    }
    // Message 13 of the host's rifle as the host writes it.
    std::vector<std::uint8_t> HostTuning()
    {
        std::vector<std::uint8_t> m{WS::MSG_WEAPON_SETTINGS};
        EXPECT_TRUE(host.world.EncodeWeaponSettings(0, m));
        return m;
    }

    std::unique_ptr<Weapon> hostRifle, clientRifle;
};

TEST_F(WeaponTuningLoopback, AJoiningPlayersWeaponTakesTheHostsNumbers)
{
    StartMatch();
    ASSERT_TRUE(RunUntil([&] { return clientRifle->m_magazineSize == 45; }));
    EXPECT_EQ(clientRifle->m_damage, 33);
    EXPECT_EQ(clientRifle->GetPellets(), 3);
    EXPECT_EQ(clientRifle->m_falloffEnd, 4000);
    EXPECT_EQ(clientRifle->m_ammo, 45) << "the magazine is filled to its new size";
    EXPECT_FALSE(client.sync->HasWeaponSettingsMismatch());
    EXPECT_EQ(client.sync->GetMalformedCount(), 0u);
    // The host keeps its own; a client's tuning is never taken by the host.
    std::vector<std::uint8_t> forged = HostTuning();
    forged[2] = 99; // magazine size
    unsigned const refused = host.sync->GetRefusedCount();
    host.sync->Dispatch(forged.data(), static_cast<unsigned>(forged.size()), 0);
    EXPECT_EQ(hostRifle->m_magazineSize, 45);
    EXPECT_EQ(host.sync->GetRefusedCount(), refused + 1);
}

// Damaged copies of the host's message: nothing reaches the weapon, the fault is counted and
// logged; a weapon nobody here carries is no fault.
struct TuningCase {
    char const* name;
    std::size_t keep; // bytes kept of the message (0: all)
    std::size_t cut;  // bytes taken off its end
    int patchAt;      // a byte set to patch (-1 none)
    std::uint8_t patch;
    bool malformed;
};

class DamagedTuning : public WeaponTuningLoopback, public ::testing::WithParamInterface<TuningCase> {};

TEST_P(DamagedTuning, LeavesTheWeaponAsItWas)
{
    TuningCase const& c = GetParam();
    StartMatch();
    ASSERT_TRUE(RunUntil([&] { return clientRifle->m_magazineSize == 45; }));
    std::vector<std::uint8_t> m = HostTuning();
    ASSERT_GT(m.size(), 40u);
    if (c.keep > 0)
        m.resize(c.keep);
    m.resize(m.size() - c.cut);
    if (c.patchAt >= 0)
        m[std::size_t(c.patchAt)] = c.patch;
    clientRifle->m_magazineSize = 30;
    clientRifle->m_damage = 20;
    unsigned const before = client.sync->GetMalformedCount();
    // A copy on the heap of exactly its length: the sanitizer sees any read past it.
    std::vector<std::uint8_t> exact(m.begin(), m.end());
    client.sync->Dispatch(exact.data(), static_cast<unsigned>(exact.size()), 0);
    EXPECT_EQ(clientRifle->m_magazineSize, 30);
    EXPECT_EQ(clientRifle->m_damage, 20);
    EXPECT_EQ(client.sync->GetMalformedCount(), before + (c.malformed ? 1u : 0u));
}

// The block: id 13, weapon id, magazine, ammunition type, ... pellets is the 27th value (byte 45
// of the message: 1 + 1 + the widths before it).
INSTANTIATE_TEST_SUITE_P(Cases, DamagedTuning,
                         ::testing::Values(TuningCase{"IdOnly", 1, 0, -1, 0, true},
                                           TuningCase{"WeaponIdOnly", 2, 0, -1, 0, true},
                                           TuningCase{"HalfTheBlock", 30, 0, -1, 0, true},
                                           TuningCase{"OneByteShort", 0, 1, -1, 0, true},
                                           TuningCase{"AmmunitionTypeOutOfRange", 0, 0, 3, 200, true},
                                           TuningCase{"NoWeaponOfThatId", 0, 0, 1, 99, false}),
                         [](auto const& info) { return std::string(info.param.name); });

// Message 23 ------------------------------------------------------------------------------------

class NextMatchLoopback : public WorldMatchLoopback {};

TEST_F(NextMatchLoopback, TheNextMatchReachesTheClientAsOneMessageAndStartsItThere)
{
    StartMatch();
    int nextOnClient = 0;
    client.sync->onNextMatch = [&] { ++nextOnClient; };
    int const before = host.sync->GetMatchId();
    host.sync->StartNextMatch();
    EXPECT_EQ(host.sync->GetMatchId(), before + 1);
    ASSERT_TRUE(RunUntil([&] { return nextOnClient == 1; }));
    EXPECT_EQ(client.sync->GetMatchId(), before + 1);
    EXPECT_EQ(client.sync->GetMatchStateBlock().phase, WS::PHASE_LOBBY);
    EXPECT_TRUE(client.sync->IsSlotOccupied(0));
    EXPECT_TRUE(client.sync->IsSlotOccupied(1));
    EXPECT_EQ(client.sync->GetMalformedCount(), 0u);
    // Play from the lobby is the next match for the client too.
    host.sync->StartMatchFromLobby();
    ASSERT_TRUE(RunUntil([&] { return nextOnClient == 2; }));
    EXPECT_EQ(client.sync->GetMatchId(), host.sync->GetMatchId());
    EXPECT_EQ(client.sync->GetMatchStateBlock().phase, WS::PHASE_RUNNING);
}

// A message 23 as the host writes it: settings of the match id with the score limit, then the
// match state of the client's view of the match.
std::vector<std::uint8_t> NextMatchMessage(WS const& view, int matchId, int scoreLimit)
{
    MultiplayerMatchSettings s = view.GetSettings();
    s.SetScoreLimit(scoreLimit);
    std::uint8_t settings[12];
    WS::EncodeSettings(matchId, 0, s, settings);
    WS::MatchStateBlock block = view.GetMatchStateBlock();
    block.phase = WS::PHASE_LOBBY;
    std::uint8_t bytes[WS::kStateBlockSize];
    WS::EncodeBlock(block, bytes);
    std::vector<std::uint8_t> m;
    vnf::ByteWriter w(m);
    w.u8(WS::MSG_NEXT_MATCH).u8(WS::MSG_SYNC_SETTINGS).bytes(settings, 12);
    w.u8(WS::MSG_SYNC_MATCH_STATE).i32(matchId).i32(1).bytes(bytes, WS::kStateBlockSize).u8(std::uint8_t(s.GetGameMode()));
    w.u8(WS::MSG_SYNC_PLAYER_INFO);
    for (int id = 0; id < WS::kMaxPlayers; ++id)
        if (WS::PlayerInfo const* info = view.GetPlayerInfo(id))
            w.u8(std::uint8_t(id)).bytes(info->name, 16).u32(info->bits);
    return m;
}

TEST_F(NextMatchLoopback, ADamagedOrOlderNextMatchLeavesTheSettingsAndTheMatchAsTheyWere)
{
    StartMatch();
    int nextOnClient = 0;
    client.sync->onNextMatch = [&] { ++nextOnClient; };
    int const id = client.sync->GetMatchId();
    int const limit = client.sync->GetSettings().GetScoreLimit();
    std::vector<std::uint8_t> const good = NextMatchMessage(*client.sync, id + 1, limit + 5);
    struct Case {
        char const* name;
        std::vector<std::uint8_t> bytes;
        bool malformed;
    };
    std::vector<Case> cases;
    for (std::size_t keep : {std::size_t(1), std::size_t(2), std::size_t(13), std::size_t(14), std::size_t(20), good.size() - 30})
        cases.push_back({"cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + long(keep)), true});
    std::vector<std::uint8_t> noMap = good;
    // The level's three bytes: a map index none of the maps has.
    noMap[2 + 4] = 100;
    noMap[2 + 5] = noMap[2 + 6] = 0;
    cases.push_back({"no such map", noMap, true});
    std::vector<std::uint8_t> notSettings = good;
    notSettings[1] = WS::MSG_SYNC_MATCH_STATE;
    cases.push_back({"no settings inside", notSettings, true});
    std::vector<std::uint8_t> badPhase = good;
    badPhase[14 + 9 + WS::kStateBlockSize - 1] = 9;
    cases.push_back({"a phase that is none", badPhase, true});
    cases.push_back({"an older match", NextMatchMessage(*client.sync, id - 1, limit + 5), false});
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned const before = client.sync->GetMalformedCount();
        std::vector<std::uint8_t> exact = c.bytes;
        client.sync->Dispatch(exact.data(), static_cast<unsigned>(exact.size()), 0);
        EXPECT_EQ(client.sync->GetMalformedCount(), before + (c.malformed ? 1u : 0u));
        EXPECT_EQ(client.sync->GetMatchId(), id);
        EXPECT_EQ(client.sync->GetSettings().GetScoreLimit(), limit);
        EXPECT_EQ(client.sync->GetMatchStateBlock().phase, WS::PHASE_RUNNING);
        EXPECT_EQ(nextOnClient, 0);
    }
    // The whole message is taken: the new settings with the new match.
    std::vector<std::uint8_t> exact = good;
    client.sync->Dispatch(exact.data(), static_cast<unsigned>(exact.size()), 0);
    EXPECT_EQ(client.sync->GetMatchId(), id + 1);
    EXPECT_EQ(client.sync->GetSettings().GetScoreLimit(), limit + 5);
    EXPECT_EQ(client.sync->GetMatchStateBlock().phase, WS::PHASE_LOBBY);
    EXPECT_EQ(nextOnClient, 1);
    // A host takes no next match from a client.
    unsigned const refused = host.sync->GetRefusedCount();
    host.sync->Dispatch(exact.data(), static_cast<unsigned>(exact.size()), 0);
    EXPECT_EQ(host.sync->GetRefusedCount(), refused + 1);
}

// Settings of another match id start the next match on the client, as message 23 does; settings
// of the match it plays only replace its settings.
TEST_F(NextMatchLoopback, SettingsOfAnotherMatchStartTheNextMatchOnTheClient)
{
    StartMatch();
    int nextOnClient = 0;
    client.sync->onNextMatch = [&] { ++nextOnClient; };
    int const id = client.sync->GetMatchId();
    MultiplayerMatchSettings s = client.sync->GetSettings();
    int const limit = s.GetScoreLimit();
    struct Case {
        char const* what;
        int matchId, scoreLimit, nextMatches;
    };
    Case const cases[] = {
        {"the match it plays", id, limit + 1, 0},
        {"the next match", id + 1, limit + 2, 1},
        {"that match again", id + 1, limit + 3, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        s.SetScoreLimit(c.scoreLimit);
        std::vector<std::uint8_t> m(13, 0);
        m[0] = WS::MSG_SYNC_SETTINGS;
        WS::EncodeSettings(c.matchId, 0, s, m.data() + 1);
        client.sync->Dispatch(m.data(), static_cast<unsigned>(m.size()), 0);
        EXPECT_EQ(client.sync->GetMalformedCount(), 0u);
        EXPECT_EQ(client.sync->GetMatchId(), c.matchId);
        EXPECT_EQ(client.sync->GetSettings().GetScoreLimit(), c.scoreLimit);
        EXPECT_EQ(nextOnClient, c.nextMatches);
    }
    EXPECT_EQ(client.sync->GetRevision(), 0) << "the new match counts its states from the start";
    EXPECT_EQ(client.sync->GetMatchStateBlock().players[client.sync->GetLocalPlayerId()].GetMatchXpSigned(), 0);
}

} // namespace
