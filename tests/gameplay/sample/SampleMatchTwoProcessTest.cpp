// A match on the sample data between two processes of this test program on 127.0.0.1. Each is
// the game on the sample data written by its writer (the program's own start-up, state machine
// and in-game state, on the null driver, with its own clock): the host opens the match link from
// the menus with the match settings as the menus save them (the sample's match level, the
// rules); the client finds it, joins, is given its id as the menus wait for the settings, takes
// the level and the rules from the host and loads the same level; their scripted players shoot each other and ask
// to come back until the team deathmatch reaches its score limit. Each process prints what it
// met, played and saw at the end; the test reads both. Every wait is bounded, and both processes
// are stopped by the test. In a second match the host deploys its turret instead and the client
// watches its copy.
#include "gameplay/data/GameDataFolder.h"
#include "gameplay/sample/SampleGame.h"

#include "Characters/Character.h"
#include "Data/GameSettings.h"
#include "GameStart.h"
#include "Multiplayer/Match/WorldMatchWorld.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Multiplayer/Net/CWlanIPhone.h"
#include "Profiles/PlayerProfileBase.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "support/PeerProcess.h"
#include "vnf/app/Globals.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace sample = vntools::sample;
using WS = WorldSynchronizer;
using MMS = MultiplayerMatchSettings;

constexpr char kRoleVariable[] = "VN_SAMPLE_MATCH_PEER";
constexpr char kPortVariable[] = "VN_SAMPLE_MATCH_PORT";
// "1": the host deploys its turret, turned away from the client, and shoots it down in steps
// instead of fighting the client; "fire": the host deploys it turned a little off the client,
// and the turret fights the client.
constexpr char kTurretVariable[] = "VN_SAMPLE_MATCH_TURRET";
enum class TurretPlay { None, Steps, Fire };
// The turret's health after each of the host's hits, the last one destroying it.
constexpr int kTurretSteps[] = {225, 90, 1, 0};
constexpr int kTurretKillStreakEvent = 22;
constexpr auto kTurretStepGap = std::chrono::milliseconds(1500);
// How far off the client the firing turret is deployed: within its sight's half angle (60
// degrees), so that it sees the client and has to turn to it.
constexpr float kTurretOffAim = 0.5f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr int kScoreLimit = 3;
// Far beyond the match: the peers' clocks run 33 ms a frame, faster than real time.
constexpr int kTimeLimit = 30;
constexpr float kShotDamage = 45.0f;
constexpr auto kPeerLimit = std::chrono::seconds(120);
// A peer runs its frames as fast as the machine lets it, so its clock outruns real time: a host
// that spins while a starved client's messages come late would play the match out of time
// before its score limit. While the match runs the clock goes at most this many times real
// time, which keeps the time limit beyond the peer's own bound.
constexpr int kClockRatio = 12;
static_assert(std::chrono::seconds(std::chrono::minutes(kTimeLimit)) / kClockRatio > kPeerLimit, "the time limit is within reach");

bool Expired(std::chrono::steady_clock::time_point deadline)
{
    return std::chrono::steady_clock::now() > deadline;
}

void NoSleep(unsigned) {}

// One device of the match: the game on the sample data and its scripted player.
class Peer {
public:
    Peer(bool host, TurretPlay turret) : m_host(host), m_turret(turret != TurretPlay::None), m_fire(turret == TurretPlay::Fire) {}

    int Run(std::uint16_t port)
    {
        // The game traces every frame on standard output: a peer whose pipe fills while the
        // test waits on the other would stop in mid-frame. Only this peer's own lines go out.
        s_out = dup(STDOUT_FILENO);
        int const null = open("/dev/null", O_WRONLY);
        if (s_out < 0 || null < 0 || dup2(null, STDOUT_FILENO) < 0)
            return 1;
        close(null);
        sample::SampleData const data = sample::MakeSampleData();
        std::string error;
        if (data.files.empty() || !vntools::gamedata::WriteGameData(m_data.Path(), data.files, &error, data.tableOnly))
            return Fail(("sample data not written: " + error).c_str());
        GameStart::Install();
        Application::SetSleepFunction(&NoSleep);
        Application::g_enableRender = true;
        Application::g_ResumeRenderSkip = 3;
        IMenuManager::s_instance = &m_menus;
        vnf::init();
        auto* game = new sampletest::SampleGame;
        game->GetCreationSettings().contextFlags = 0;  // the null driver
        for (int i = 0; i < 9; ++i)
            game->Update();
        int const status = Play(*game, port);
        game->EndNetCommunication();
        delete game;
        vnf::DestroyGlobals();
        IMenuManager::s_instance = nullptr;
        return status;
    }

private:
    int Play(sampletest::SampleGame& game, std::uint16_t port)
    {
        auto const deadline = std::chrono::steady_clock::now() + kPeerLimit;
        Gameplay* gameplay = game.Game();
        if (!gameplay || !game.RunUntil(sampletest::SampleGame::kMenu, 4))
            return Fail("no menu");
        // The link listens and discovers on 127.0.0.1 only, the host on the port it is given (0:
        // one the system gives).
        CWlanIPhone::s_bindAddress = "127.0.0.1";
        CWlanIPhone::s_discoveryAddress = "127.0.0.1";
        // Each player goes by the multiplayer name of his settings.
        GameSettings* named = GameSettings::GetInstance();
        if (!named)
            return Fail("no game settings");
        named->SetMultiplayerName(m_host ? "host" : "client");
        PlayerProfileBase* const profile = named->GetPlayerProfile();
        if (!profile)
            return Fail("no profile");
        int const playedBefore = profile->GetTotalMatchsPlayed();
        if (m_host) {
            // The settings as the menus save them; hosting sends them.
            GameSettings* saved = GameSettings::GetInstance();
            if (!saved)
                return Fail("no game settings");
            MMS& settings = saved->GetMatchSettings();
            settings.SetWorldId(sample::kMatchWorldId);
            settings.SetGameMode(MMS::GAME_MODE_TEAM_DEATHMATCH);
            settings.SetScoreLimit(kScoreLimit);
            settings.SetTimeLimit(kTimeLimit);
            settings.SetMaxPlayers(2);
            settings.SetAutoBalance(true);
            if (m_turret) {
                // Kill chains on; untimed, so that neither the kill streak nor the hits wait.
                settings.SetMilitarySupport(true);
                settings.SetTimeLimit(0);
            }
            if (!game.StartNetCommunication(Application::kConnectionLocal, true, "127.0.0.1", port))
                return Fail("no socket");
        } else {
            if (!game.StartNetCommunication(Application::kConnectionLocal, false, "127.0.0.1", port))
                return Fail("no socket");
        }
        // The menus go on once the match's settings are known (the host's at once, a client's
        // from the host), through waiting for the connection to the settings' level, which
        // loads and plays with the link it was hosted or joined with.
        CWlanIPhone* const link = game.GetComms();
        while (!game.In(sampletest::SampleGame::kPlay)) {
            if (Expired(deadline))
                return Fail(("not played: " + gameplay->LoadError()).c_str());
            if (game.GetComms() != link)
                return Fail("the link ended before the level");
            game.Frame();
        }
        m_frames = 0;
        if (game.GetComms() != link)
            return Fail("the link ended before the level");
        // A loading host reads nothing: clients find it once it waits in its level's lobby.
        if (m_host)
            Say("listening " + std::to_string(link->m_port));
        else
            Say("connected as " + std::to_string(link->m_connectionId));
        MMS const& match = gameplay->GetMatchSettings().Settings();
        Say("settings world=" + std::to_string(match.GetWorldId()) + " mode=" + std::to_string(int(match.GetGameMode())) +
            " score=" + std::to_string(match.GetScoreLimit()) + " time=" + std::to_string(match.GetTimeLimit()) +
            " players=" + std::to_string(match.GetMaxPlayers()) + " balance=" + std::to_string(int(match.GetAutoBalance())));
        WS* sync = gameplay->GetWorldSynchronizer();
        WorldMatchWorld* world = gameplay->GetMatchWorld();
        if (!sync || !world)
            return Fail("no match in the level");
        Say("loaded world " + std::to_string(gameplay->GetWorld() ? gameplay->WorldToLoad() : -1) + " as player " +
            std::to_string(sync->GetLocalPlayerId()) + " spawnpoints " + std::to_string(world->SpawnPointCount()));

        bool met = false;
        bool statsShown = false;
        auto const playStart = std::chrono::steady_clock::now();
        long gameMs = 0;
        long runningMs = 0;
        std::chrono::steady_clock::time_point runningStart;
        while (!statsShown && !m_turretDone) {
            if (Expired(deadline)) {
                Say("players " + std::to_string(sync->GetPlayerCount()) + " phase " +
                    std::to_string(int(sync->GetMatchStateBlock().phase)) + " health " + std::to_string(world->Health(0)) + "/" +
                    std::to_string(world->Health(1)) + " spawned " + std::to_string(int(sync->IsStateReceived(0))) + "/" +
                    std::to_string(int(sync->IsStateReceived(1))) + " refused " + std::to_string(sync->GetRefusedCount()) +
                    " malformed " + std::to_string(sync->GetMalformedCount()));
                return Fail("the match did not end");
            }
            if (sync->GetMatchStateBlock().phase == WS::PHASE_RUNNING) {
                if (runningMs == 0)
                    runningStart = std::chrono::steady_clock::now();
                std::this_thread::sleep_until(runningStart + std::chrono::milliseconds(runningMs / kClockRatio));
                runningMs += sampletest::SampleGame::kFrameMs;
            }
            game.Frame();
            gameMs += sampletest::SampleGame::kFrameMs;
            if (!met && sync->GetPlayerCount() == 2 && sync->IsStateReceived(0) && sync->IsStateReceived(1)) {
                met = true;
                WS::PlayerInfo const* other = sync->GetPlayerInfo(1 - sync->GetLocalPlayerId());
                Say("met " + std::string(other->name, strnlen(other->name, sizeof other->name)));
                // The start from the lobby (the host's when its wait ran out, the client's when
                // that start reached it) counted the match, before any of it was completed.
                Say("played " + std::to_string(profile->GetTotalMatchsPlayed() - playedBefore));
            }
            if (!m_turret)
                ScriptPlayer(*gameplay);
            else if (met && m_fire)
                m_host ? DeployAndWatchTheTurretFire(*gameplay) : WatchTheTurretFireAtMe(*gameplay);
            else if (met)
                m_host ? DeployAndShootTurret(*gameplay) : WatchTurret(*gameplay);
            GameplayHud* hud = gameplay->GetHud();
            statsShown = hud && hud->CurrentMatchScreen() == GameplayHud::MatchScreen::Stats;
            if (hud && hud->CurrentMatchScreen() == GameplayHud::MatchScreen::ErrorBox)
                return Fail("the error box came up");
        }
        if (!m_turret || m_fire)
            Report(*sync);
        if (m_host && !m_turret)
            Say("lethal shots " + std::to_string(m_lethalShots));
        Say("time left " + std::to_string(sync->GetTimeRemaining()) + " after " + std::to_string(gameMs) +
            " ms of game time in " +
            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - playStart).count()) +
            " ms");
        // The other device may still wait for our last messages.
        auto const linger = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!Expired(linger))
            game.Frame();
        return 0;
    }

    int Fail(char const* why)
    {
        Say(std::string("failed: ") + why);
        return 1;
    }

    static void Say(std::string const& line)
    {
        std::fflush(stdout);
        dprintf(s_out, "PEER %s\n", line.c_str());
    }

    // The player fires at the other side's player every few frames while both live and play
    // runs, and asks to come back when dead.
    void ScriptPlayer(Gameplay& gameplay)
    {
        WS& sync = *gameplay.GetWorldSynchronizer();
        WorldMatchWorld& world = *gameplay.GetMatchWorld();
        int const me = sync.GetLocalPlayerId();
        int const other = me == 0 ? 1 : 0;
        if (sync.GetMatchStateBlock().phase != WS::PHASE_RUNNING || !sync.IsStateReceived(me))
            return;
        if (world.Health(me) <= 0) {
            // The host comes back at once, and a hit already on its way may kill it again
            // before its next look: only a client's request, answered later, is waited for.
            if (!m_respawnAsked)
                m_respawnAsked = sync.RequestRespawn(me) == 0;
            return;
        }
        m_respawnAsked = false;
        if (++m_frames % 4 != 0 || !sync.IsStateReceived(other) || world.Health(other) <= 0)
            return;
        // The host decides: its own shots land at once, a client's go to the host. The victim's
        // death counts the kill, as every device's does.
        if (sync.RequestHit(other, me, kShotDamage, 0) == 1) {
            world.ApplyDamage(other, me, kShotDamage, 0);
            if (world.Health(other) <= 0)
                ++m_lethalShots;
        }
    }

    // The host's deployed turret or the client's copy of it: the one spawned of the two kinds.
    static Character* SpawnedTurret(Gameplay& gameplay)
    {
        GameObjectManager* objects = gameplay.GetWorld() ? gameplay.GetWorld()->GetGameObjectManager() : nullptr;
        for (GameObject* o = objects ? objects->Head() : nullptr; o; o = o->m_next)
            if ((o->m_metatype == sample::kDeployedTurretMetatype0 || o->m_metatype == sample::kDeployedTurretMetatype1) &&
                !o->IsUnspawned())
                return Character::Cast(o);
        return nullptr;
    }

    // The yaw from one object to another (radians).
    static float Towards(GameObject const& from, GameObject const& to)
    {
        GameObject::vec3 const a = from.GetPosition(), b = to.GetPosition();
        return std::atan2(b.Z - a.Z, b.X - a.X) - 1.5707964f;
    }

    // How far a yaw is from another, in whole degrees (0..180).
    static int DegreesOff(float yaw, float wanted)
    {
        float d = std::fmod(std::fabs(yaw - wanted), 6.2831853f);
        if (d > 3.1415927f)
            d = 6.2831853f - d;
        return int(std::lround(d * kRadiansToDegrees));
    }

    // The host's player turns (his yaw `off` from the direction to the other player) and asks
    // for the turret through the kill streak, as the HUD's button does; true once it stands.
    bool Deploy(Gameplay& gameplay, Character*& turret, float off)
    {
        WS& sync = *gameplay.GetWorldSynchronizer();
        WorldMatchWorld& world = *gameplay.GetMatchWorld();
        int const me = sync.GetLocalPlayerId();
        Character* player = world.GetCharacter(me);
        Character* other = world.GetCharacter(1 - me);
        turret = nullptr;
        if (sync.GetMatchStateBlock().phase != WS::PHASE_RUNNING || !player || !other || player->GetLifeTime() < 2500)
            return false;
        turret = SpawnedTurret(gameplay);
        if (m_deployed)
            return true;
        if (turret) {
            m_deployed = true;
            Say("deployed " + Place(*turret) + " health " + std::to_string(int(turret->GetHealthPoints())) + " owner " +
                std::to_string(int(turret->m_owner == player)) + " off " +
                std::to_string(DegreesOff(turret->GetRotation().Y, Towards(*turret, *other))));
            return true;
        }
        if (!m_asked) {
            m_asked = true;
            GameObject::vec3 r = player->GetRotation();
            r.Y = Towards(*player, *other) + off;
            player->SetRotation(r);
            sync.RequestGameplayMessage(me, kTurretKillStreakEvent, -1, true);
        }
        return false;
    }

    // The host deploys the turret a little off the client; the turret turns to the client's
    // player and fires at him. The host says what the turret shoots at, how far it is turned
    // from him once he is hurt and the health the client's player is left with on the host.
    void DeployAndWatchTheTurretFire(Gameplay& gameplay)
    {
        Character* turret = nullptr;
        if (!Deploy(gameplay, turret, kTurretOffAim) || m_turretDone)
            return;
        WS& sync = *gameplay.GetWorldSynchronizer();
        WorldMatchWorld& world = *gameplay.GetMatchWorld();
        Character* other = world.GetCharacter(1 - sync.GetLocalPlayerId());
        if (!turret || !other) {
            Say("failed: the turret or the client went");
            m_turretDone = true;
            return;
        }
        if (!m_aimed && turret->GetShootingTarget() == other && turret->IsPerformingAction_Shoot()) {
            m_aimed = true;
            Say("turret shoots at the client");
        }
        if (m_aimed && !m_hurt && other->GetHealthPoints() < float(other->GetMaxHealthPoints())) {
            m_hurt = true;
            // Turned to the client once it has fired.
            Say("turret turned off " + std::to_string(DegreesOff(turret->GetRotation().Y, Towards(*turret, *other))));
            m_nextStep = std::chrono::steady_clock::now() + std::chrono::seconds(8);
            m_killWait = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        }
        // The turret goes on until the client is dead; he hears of it and sees the gun turn
        // before the host leaves.
        if (m_hurt && other->IsAlive() && std::chrono::steady_clock::now() < m_killWait)
            m_nextStep = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        if (m_hurt && std::chrono::steady_clock::now() > m_nextStep) {
            Say("client health " + std::to_string(int(other->GetHealthPoints())));
            m_turretDone = true;
        }
    }

    // The client's player stands where he spawned and is hurt by the shots of the host's
    // turret. The client says how far its copy of the turret is turned from him when it
    // appears, and the health he is left with.
    void WatchTheTurretFireAtMe(Gameplay& gameplay)
    {
        WS& sync = *gameplay.GetWorldSynchronizer();
        WorldMatchWorld& world = *gameplay.GetMatchWorld();
        Character* me = world.GetCharacter(sync.GetLocalPlayerId());
        Character* copy = SpawnedTurret(gameplay);
        if (!me || m_turretDone)
            return;
        if (!m_seen) {
            if (!copy)
                return;
            m_seen = true;
            Say("turret appears off " + std::to_string(DegreesOff(copy->GetRotation().Y, Towards(*copy, *me))));
        }
        if (!m_hurt && me->GetHealthPoints() < float(me->GetMaxHealthPoints())) {
            m_hurt = true;
            m_nextStep = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            m_killWait = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        }
        // Hurt until dead (the host's turret fires on), then the score catches up.
        if (m_hurt && me->IsAlive() && std::chrono::steady_clock::now() < m_killWait)
            m_nextStep = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        if (m_hurt && std::chrono::steady_clock::now() > m_nextStep) {
            Say("hurt to " + std::to_string(int(me->GetHealthPoints())));
            m_turretDone = true;
        }
    }

    static std::string Place(GameObject const& o)
    {
        return std::to_string(int(o.GetPosition().X)) + " " + std::to_string(int(o.GetPosition().Z));
    }

    // The host's player deploys his turret through the kill streak the HUD's button asks for,
    // once the match lets him; then the client's player hits it down to each step's health,
    // a step at a time, the last one destroying it.
    void DeployAndShootTurret(Gameplay& gameplay)
    {
        Character* turret = nullptr;
        // Turned away from the client, the turret sees nobody to fire at.
        bool const justDeployed = !m_deployed;
        if (!Deploy(gameplay, turret, 3.1415927f))
            return;
        WS& sync = *gameplay.GetWorldSynchronizer();
        Character* other = gameplay.GetMatchWorld()->GetCharacter(1 - sync.GetLocalPlayerId());
        if (justDeployed)
            m_nextStep = std::chrono::steady_clock::now() + kTurretStepGap;
        if (std::chrono::steady_clock::now() < m_nextStep)
            return;
        if (m_step == int(std::size(kTurretSteps))) {
            m_turretDone = true;
            return;
        }
        if (!turret) {
            Say("failed: the turret went before its last hit");
            m_turretDone = true;
            return;
        }
        float const target = float(kTurretSteps[m_step++]);
        turret->DamageHealth(other, turret->GetHealthPoints() - target, Character::DAMAGE_BULLET);
        Say("hit " + std::to_string(m_step) + " health " + std::to_string(int(turret->GetHealthPoints())) + " dead " +
            std::to_string(int(turret->IsDead())));
        m_nextStep = std::chrono::steady_clock::now() + kTurretStepGap;
    }

    // The client says where its copy of the turret appears and each health it takes, until it
    // is destroyed (dead, or out of play).
    void WatchTurret(Gameplay& gameplay)
    {
        Character* copy = SpawnedTurret(gameplay);
        if (!m_seen) {
            if (!copy)
                return;
            m_seen = true;
            Say("turret appears " + Place(*copy));
        }
        int const health = copy ? int(copy->GetHealthPoints()) : 0;
        if (health != m_lastHealth) {
            m_lastHealth = health;
            m_healths += (m_healths.empty() ? "" : " ") + std::to_string(health);
        }
        if (!copy || copy->IsDead()) {
            Say("turret healths " + m_healths);
            Say("turret destroyed " + std::to_string(int(copy != nullptr)));
            m_turretDone = true;
        }
    }

    void Report(WS& sync)
    {
        WS::MatchStateBlock const& b = sync.GetMatchStateBlock();
        std::string line = "result phase=" + std::to_string(int(b.phase)) + " team0=" + std::to_string(int(b.teamScore[0])) +
                           " team1=" + std::to_string(int(b.teamScore[1]));
        for (int id = 0; id < 2; ++id) {
            std::string const n = std::to_string(id);
            line += " kills" + n + "=" + std::to_string(b.players[id].GetKills()) + " deaths" + n + "=" +
                    std::to_string(b.players[id].GetDeaths()) + " side" + n + "=" + std::to_string(b.players[id].GetTeamSigned());
        }
        line += " winner0=" + std::to_string(int(sync.IsWinner(0))) + " winner1=" + std::to_string(int(sync.IsWinner(1)));
        Say(line);
    }

    static inline int s_out = STDOUT_FILENO;
    bool m_host;
    bool m_turret;
    bool m_fire;
    bool m_turretDone = false;
    bool m_aimed = false, m_hurt = false;
    std::chrono::steady_clock::time_point m_killWait;
    bool m_asked = false, m_deployed = false, m_seen = false;
    int m_step = 0, m_lastHealth = -1;
    std::string m_healths;
    std::chrono::steady_clock::time_point m_nextStep;
    gametest::GameDataFolder m_data;
    sampletest::NoMovies m_menus;
    bool m_respawnAsked = false;
    int m_frames = 0;
    // The host's own shots that killed the other player.
    int m_lethalShots = 0;
};

// A match of two peers, each playing the turret as asked.
void PlayTheMatch(TurretPlay turret, vntest::PeerMatch& match)
{
    vntest::PlayPeerMatch(
        [turret](char const* role, std::string const& port) {
            vntest::ProcessOptions options;
            options.set[kRoleVariable] = role;
            options.set[kPortVariable] = port;
            if (turret != TurretPlay::None)
                options.set[kTurretVariable] = turret == TurretPlay::Fire ? "fire" : "1";
            return vntest::StartPeer("SampleMatchPeer.Run", options);
        },
        std::chrono::seconds(240), match);
}

} // namespace

// The peer itself: run only by the test below, in a process of its own.
TEST(SampleMatchPeer, Run)
{
    char const* role = std::getenv(kRoleVariable);
    char const* port = std::getenv(kPortVariable);
    if (!role || !port)
        GTEST_SKIP() << "a peer of SampleMatch, started by it";
    char const* turret = std::getenv(kTurretVariable);
    TurretPlay const play = !turret ? TurretPlay::None
                            : std::strcmp(turret, "fire") == 0 ? TurretPlay::Fire
                            : std::strcmp(turret, "1") == 0    ? TurretPlay::Steps
                                                               : TurretPlay::None;
    Peer peer(std::strcmp(role, "host") == 0, play);
    EXPECT_EQ(peer.Run(static_cast<std::uint16_t>(std::atoi(port))), 0);
}

TEST(SampleMatchTwoProcess, TwoGamesMeetOnTheSampleMatchLevelAndPlayItToItsEnd)
{
    vntest::PeerMatch match;
    ASSERT_NO_FATAL_FAILURE(PlayTheMatch(TurretPlay::None, match));
    auto const& host = match.host;
    auto const& client = match.client;

    // Both loaded the sample's match level, the host with its spawn points of both teams (a
    // client takes them out: the host owns them), and each met the other.
    // The sample's match level is the game's second multiplayer map, which the settings name on
    // the wire by its map index.
    int const level = sample::kMatchWorldId;
    ASSERT_EQ(sample::MakeSampleData().Id(sample::kMatchDescriptorName), level);
    ASSERT_EQ(MMS::WorldIdToMapIndex(level), 1);
    std::string const world = "world " + std::to_string(level) + " as player ";
    EXPECT_EQ(vntest::PeerSaid(host->Output(), "loaded"), world + "0 spawnpoints " + std::to_string(2 * sample::kMatchSpawnPointsPerTeam))
        << host->Output();
    EXPECT_EQ(vntest::PeerSaid(client->Output(), "loaded").rfind(world + "1 ", 0), 0u) << client->Output();
    // The client plays by the settings the host's menus saved, sent by the host.
    std::string const chosen = "world=" + std::to_string(level) + " mode=" + std::to_string(int(MMS::GAME_MODE_TEAM_DEATHMATCH)) +
                               " score=" + std::to_string(kScoreLimit) + " time=" + std::to_string(kTimeLimit) +
                               " players=2 balance=1";
    EXPECT_EQ(vntest::PeerSaid(host->Output(), "settings"), chosen) << host->Output();
    EXPECT_EQ(vntest::PeerSaid(client->Output(), "settings"), chosen) << client->Output();
    EXPECT_EQ(vntest::PeerSaid(host->Output(), "met"), "client") << host->Output();
    EXPECT_EQ(vntest::PeerSaid(client->Output(), "met"), "host") << client->Output();
    // Each counted one match played as play began.
    EXPECT_EQ(vntest::PeerSaid(host->Output(), "played"), "1") << host->Output();
    EXPECT_EQ(vntest::PeerSaid(client->Output(), "played"), "1") << client->Output();

    // They played to the score limit and saw the same end.
    std::map<std::string, int> const h = vntest::PeerResult(host->Output());
    std::map<std::string, int> const c = vntest::PeerResult(client->Output());
    ASSERT_FALSE(h.empty()) << host->Output();
    ASSERT_FALSE(c.empty()) << client->Output();
    EXPECT_EQ(h.at("phase"), WS::PHASE_COMPLETED);
    // The score limit ended it, not the time limit.
    std::string const left = vntest::PeerSaid(host->Output(), "time left");
    EXPECT_GT(left.empty() ? 0 : std::atoi(left.c_str()), 0) << host->Output();
    EXPECT_EQ(h, c);
    ASSERT_NE(h.at("side0"), h.at("side1"));
    EXPECT_NE(h.at("winner0"), h.at("winner1"));
    int const winner = h.at("winner0") ? 0 : 1;
    EXPECT_EQ(h.at(h.at("side" + std::to_string(winner)) == 0 ? "team0" : "team1"), kScoreLimit);
    EXPECT_EQ(h.at("kills" + std::to_string(winner)), kScoreLimit);
    EXPECT_EQ(h.at("kills0") + h.at("kills1"), h.at("deaths0") + h.at("deaths1"));
    // Each of the host's lethal shots is one kill of the host's player (player 0), counted
    // once: by the victim's death.
    std::string const lethal = vntest::PeerSaid(host->Output(), "lethal shots");
    ASSERT_NE(lethal, "") << host->Output();
    EXPECT_EQ(h.at("kills0"), std::atoi(lethal.c_str())) << host->Output();
}

// The host's player deploys his turret (the kill streak its HUD button asks for): the client's
// copy appears where the host put it at its full health, takes each health the host's turret is
// hit down to, and is destroyed with it.
TEST(SampleMatchTwoProcess, TheClientsCopyOfADeployedTurretFollowsTheHostsHealthAndFallsWithIt)
{
    vntest::PeerMatch match;
    ASSERT_NO_FATAL_FAILURE(PlayTheMatch(TurretPlay::Steps, match));
    auto const& host = match.host;
    auto const& client = match.client;

    // Deployed by the host's player at its full health; the client's copy where it stands.
    std::string const deployed = vntest::PeerSaid(host->Output(), "deployed");
    ASSERT_NE(deployed, "") << host->Output();
    std::istringstream words(deployed);
    int x = 0, z = 0, health = 0, owned = 0;
    std::string word;
    words >> x >> z >> word >> health >> word >> owned;
    EXPECT_EQ(health, sample::kDeployedTurretHealth);
    EXPECT_EQ(owned, 1);
    EXPECT_EQ(vntest::PeerSaid(client->Output(), "turret appears"), std::to_string(x) + " " + std::to_string(z)) << client->Output();

    // Each hit on the host lands there, and the copy takes each health in turn down to none.
    std::string expected = std::to_string(sample::kDeployedTurretHealth);
    for (std::size_t i = 0; i < std::size(kTurretSteps); ++i) {
        std::string const hit = vntest::PeerSaid(host->Output(), "hit " + std::to_string(i + 1));
        EXPECT_EQ(hit, "health " + std::to_string(kTurretSteps[i]) + " dead " + std::to_string(int(kTurretSteps[i] == 0)))
            << host->Output();
        expected += " " + std::to_string(kTurretSteps[i]);
    }
    EXPECT_EQ(vntest::PeerSaid(client->Output(), "turret healths"), expected) << client->Output();
    EXPECT_NE(vntest::PeerSaid(client->Output(), "turret destroyed"), "") << client->Output();
}

// The host's player deploys his turret a little off the client's player: on the host the
// turret takes the client as its target, turns to him and fires; the client's player is hurt,
// on the host and on his own device.
TEST(SampleMatchTwoProcess, ADeployedTurretTurnsToTheClientAndFiresAtHim)
{
    vntest::PeerMatch match;
    ASSERT_NO_FATAL_FAILURE(PlayTheMatch(TurretPlay::Fire, match));
    auto const& host = match.host;
    auto const& client = match.client;

    // Deployed where its player faced: off the client by about the turn he took (it stands a
    // little aside of him), the client's copy the same.
    std::string const deployed = vntest::PeerSaid(host->Output(), "deployed");
    ASSERT_NE(deployed, "") << host->Output();
    int deployedOff = -1;
    std::istringstream(deployed.substr(deployed.rfind(' ') + 1)) >> deployedOff;
    int const offAim = int(std::lround(kTurretOffAim * kRadiansToDegrees));
    EXPECT_GE(deployedOff, offAim - 5) << deployed;
    EXPECT_LE(deployedOff, offAim + 10) << deployed;
    std::string const appears = vntest::PeerSaid(client->Output(), "turret appears off");
    ASSERT_NE(appears, "") << client->Output();
    EXPECT_NEAR(std::atoi(appears.c_str()), deployedOff, 2) << client->Output();

    // On the host it shoots at the client, turned to him, and hurts him.
    EXPECT_EQ(vntest::PeerSaid(host->Output(), "turret shoots at"), "the client") << host->Output();
    std::string const turned = vntest::PeerSaid(host->Output(), "turret turned off");
    ASSERT_NE(turned, "") << host->Output();
    EXPECT_LE(std::atoi(turned.c_str()), 2) << host->Output();
    std::string const hostSays = vntest::PeerSaid(host->Output(), "client health");
    ASSERT_NE(hostSays, "") << host->Output();
    EXPECT_LT(std::atoi(hostSays.c_str()), sample::kCharacterHealth);

    // The client's player is hurt on his own device too.
    std::string const hurt = vntest::PeerSaid(client->Output(), "hurt to");
    ASSERT_NE(hurt, "") << client->Output();
    EXPECT_LT(std::atoi(hurt.c_str()), sample::kCharacterHealth);

    // The turret fired on until the client was dead: the kill is its owner's, the host's
    // player, on both devices.
    EXPECT_EQ(std::atoi(hostSays.c_str()), 0) << host->Output();
    EXPECT_EQ(std::atoi(hurt.c_str()), 0) << client->Output();
    std::map<std::string, int> const h = vntest::PeerResult(host->Output());
    std::map<std::string, int> const c = vntest::PeerResult(client->Output());
    ASSERT_FALSE(h.empty()) << host->Output();
    EXPECT_EQ(h.at("kills0"), 1) << host->Output();
    EXPECT_EQ(h.at("deaths1"), 1) << host->Output();
    EXPECT_EQ(h.at("kills1") + h.at("deaths0"), 0) << host->Output();
    EXPECT_EQ(h, c) << client->Output();
}
