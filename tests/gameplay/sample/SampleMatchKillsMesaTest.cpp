// On Mesa, what a kill in a match of sides earns the host's player beyond the kill and the first
// blood: in a team deathmatch, killing the enemy who had just hurt his team mate earns the
// protector's XP; in sabotage, killing the saboteur who had just shot a device earns the XP of a
// saboteur killed. His profile gets the XP and counts the deed, and the HUD's reward line names it
// with its amount; a hurt or a shot longer ago than the five seconds earns neither.
#include "gameplay/sample/SampleMatchHosting.h"
#include "gameplay/sample/SampleMesaRun.h"

#include "Characters/Character.h"
#include "Data/GameSettings.h"
#include "Profiles/PlayerProfileBase.h"
#include "World/World.h"
#include "vntools/SampleCareer.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Named apart: the sample tests share unity batches.
namespace matchkillstest {

namespace sample = vntools::sample;
using MMS = MultiplayerMatchSettings;

constexpr int kFrameMs = 100;
// The awards' XP: a kill, the match's first blood, a team mate protected, a saboteur killed.
constexpr int kKillXp = 200, kFirstBloodXp = 150, kProtectorXp = 100, kSaboteurXp = 50;
// The profile's counts of the two deeds.
constexpr int kProtectorAction = 6, kSaboteurAction = 27;
// How long a hurt or a shot at a device is remembered for these awards.
constexpr int kRememberedMs = 5000;

// The reward text's English name, as the sample's career texts write it.
std::string RewardName(int index)
{
    for (sample::RewardText const& t : sample::kRewardTexts)
        if (t.index == index)
            return t.en;
    return "(no text " + std::to_string(index) + ")";
}

struct Case {
    char const* name;
    int mode;
    int agoMs;  // how long before the kill the victim hurt the mate or shot the device
    int bonusXp;
    int action;
    int rewardIndex;
    bool hitFirst = true;  // the defender hits the saboteur before his device shot
};

struct Seen {
    std::string why;
    int xp = -1, deeds = -1;
    bool lineShown = false;
    std::string lastLine;
};

class SampleMatchKillsMesa : public testing::TestWithParam<Case> {};

TEST_P(SampleMatchKillsMesa, AKillRightAfterTheVictimsDeedEarnsItsXpAndItsRewardLine)
{
    Case const c = GetParam();
    bool const sabotage = c.mode == MMS::GAME_MODE_SABOTAGE;
    bool const earned = c.agoMs < kRememberedMs;
    std::string const reward = RewardName(c.rewardIndex) + " +" + std::to_string(c.bonusXp) + " XP";
    Seen seen;
    // Sabotage: the host's player defends (the second team) and the other attacks; his device
    // asks for the side before it spawns. The team deathmatch: three players, the host's player
    // and a mate against the third.
    auto const sides = [&](sampletest::HostedMatch& h) -> std::string {
        if (!sabotage)
            return "";
        h.sync->RequestChangeTeam(1);
        int const other = 1 - h.sync->GetLocalPlayerId();
        std::vector<std::uint8_t> m;
        vnf::ByteWriter(m).u8(WorldSynchronizer::MSG_REQUEST_CHANGE_TEAM).u8(static_cast<std::uint8_t>(other)).i8(0);
        h.devices.front()->Send(m);
        WorldSynchronizer::MatchStateBlock const& block = h.sync->GetMatchStateBlock();
        int frames = 0;
        h.devices.front()->Pump([&] { return block.players[other].GetTeamSigned() == 0 || ++frames > 100; });
        if (block.players[h.sync->GetLocalPlayerId()].GetTeamSigned() != 1 || block.players[other].GetTeamSigned() != 0)
            return "the sides did not change";
        return "";
    };
    sampletest::MatchHosting const hosting{.mode = c.mode,
                                           .scoreLimit = 20,
                                           .timeLimit = sabotage ? sample::kMatchTimeLimit : 0,
                                           .players = sabotage ? 2 : 3,
                                           .inLobby = sides};
    sampletest::MesaRun const run = sampletest::RunHostedMatchOnMesa(hosting, [&](sampletest::SampleGame& game, sampletest::HostedMatch& h) {
        ::Gameplay& gameplay = *game.Game();
        sampletest::SecondDevice& second = *h.devices.front();
        game.frameMs = kFrameMs;
        auto const playUntil = [&](int frames, auto const& done) {
            for (int i = 0; i < frames && !done(); ++i)
                second.Frame();
            return done();
        };
        // A timed match refuses every hit of its warm-up.
        if (!playUntil(300, [&] { return h.sync->GetTimeRemaining() <= h.sync->GetSettings().GetTimeLimit() * 60000; })) {
            seen.why = "the warm-up never ended";
            return;
        }
        WorldSynchronizer::MatchStateBlock const& block = h.sync->GetMatchStateBlock();
        int const local = h.sync->GetLocalPlayerId();
        int const team = block.players[local].GetTeamSigned();
        int victim = -1, mate = -1;
        for (int slot = 0; slot < WorldSynchronizer::kMaxPlayers; ++slot) {
            if (slot == local || !h.sync->IsSlotOccupied(slot))
                continue;
            (block.players[slot].GetTeamSigned() == team ? mate : victim) = slot;
        }
        if (victim < 0 || (!sabotage && mate < 0)) {
            seen.why = "the players are not split as the case needs";
            return;
        }
        // A device whose player is not in play asks for his spawn, as its spawn screen does.
        if (mate >= 0 && h.match->Health(mate) <= 0.0f)
            h.devices.back()->RequestRespawn();
        if (!playUntil(100, [&] {
                return h.match->Health(victim) > 0.0f && (mate < 0 || h.match->Health(mate) > 0.0f);
            })) {
            seen.why = "the players are not in play";
            return;
        }
        // The victim's deed: a hurt of the mate, or a shot at the standing device.
        if (sabotage) {
            auto* device = Character::Cast(h.match->GetModeObject(MatchObjectKind::SabotageDevice, 0));
            Character* saboteur = h.match->GetCharacter(victim);
            if (!device || !saboteur) {
                seen.why = "no device or no saboteur";
                return;
            }
            // His shots count from his spawn on, whether or not anybody has hit him yet.
            if (c.hitFirst)
                h.match->ApplyDamage(victim, local, 10.0f, 0);
            device->DamageHealth(saboteur, h.match->SabotageDeviceMaxHealth(0) / 10.0f, Character::DAMAGE_BULLET);
        } else {
            h.match->ApplyDamage(mate, victim, 10.0f, 0);
        }
        playUntil(c.agoMs / kFrameMs, [] { return false; });
        PlayerProfileBase const* profile = GameSettings::GetInstance()->GetPlayerProfile();
        int const xp = profile->GetXp(), deeds = profile->GetGameplayAction(c.action);
        h.match->ApplyDamage(victim, local, 10000.0f, 0);
        if (h.match->Health(victim) > 0.0f) {
            seen.why = "the kill did not kill";
            return;
        }
        playUntil(150, [&] {
            seen.lastLine = sampletest::MatchMessageLine(gameplay);
            seen.lineShown = seen.lineShown || seen.lastLine == reward;
            return false;
        });
        seen.xp = profile->GetXp() - xp;
        seen.deeds = profile->GetGameplayAction(c.action) - deeds;
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(seen.why, "");
    EXPECT_EQ(seen.xp, kKillXp + kFirstBloodXp + (earned ? c.bonusXp : 0));
    EXPECT_EQ(seen.deeds, earned ? 1 : 0);
    EXPECT_EQ(seen.lineShown, earned) << "\"" << reward << "\"; the line reads \"" << seen.lastLine << "\" last";
}

INSTANTIATE_TEST_SUITE_P(
    Deeds, SampleMatchKillsMesa,
    testing::Values(Case{"TheMatesAttackerJustNow", MMS::GAME_MODE_TEAM_DEATHMATCH, 1000, kProtectorXp, kProtectorAction, 498},
                    Case{"TheMatesAttackerLongAgo", MMS::GAME_MODE_TEAM_DEATHMATCH, 6000, kProtectorXp, kProtectorAction, 498},
                    Case{"TheSaboteurJustNow", MMS::GAME_MODE_SABOTAGE, 1000, kSaboteurXp, kSaboteurAction, 517},
                    Case{"TheSaboteurLongAgo", MMS::GAME_MODE_SABOTAGE, 6000, kSaboteurXp, kSaboteurAction, 517},
                    Case{"TheUnhurtSaboteurJustNow", MMS::GAME_MODE_SABOTAGE, 1000, kSaboteurXp, kSaboteurAction, 517, false}),
    [](testing::TestParamInfo<Case> const& info) { return std::string(info.param.name); });

} // namespace matchkillstest
