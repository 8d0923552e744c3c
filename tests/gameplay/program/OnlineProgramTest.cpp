// The program's online screens against the project's player service and lobby server, both
// started here on loopback ports the system chooses: from the main menu, Multiplayer, Online,
// the name and password typed on the keyboard, Log in, and the profile the service's account
// fills. The window is read back and checked at each step. Every wait is bounded; the program
// and the servers are stopped by the test.
#include "support/ProgramWindow.h"
#include "support/TempDir.h"

#include "online/LocalConfigFile.h"
#include "online/lobby/CLobbyParameterAndQuery.h"
#include "online/lobby/VNQuorixMPLobby.h"
#include "vntools/LobbyServer.h"
#include "vntools/PlayerService.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleOnline.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vntest::onlineprogram {
namespace {

namespace fs = std::filesystem;
namespace sample = vntools::sample;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using Picture = WindowPicture;

// A text centred in the line from x0 to x1 about `width` stage pixels wide (within half of it).
bool HasCentredText(Picture const& s, int x0, int y0, int x1, int y1, int width)
{
    auto const [first, last] = s.TextSpan(x0, y0, x1, y1);
    if (first < 0)
        return false;
    int const middle = (first + last) / 2;
    int const wide = last - first;
    return std::abs(middle - (x0 + x1) / 2) < 12 && wide > width / 2 && wide < width * 3 / 2;
}

// The lobby server on a thread of its own until the test ends.
class LobbyThread {
public:
    LobbyThread() : mServer(vntools::LobbyServer::Settings{})
    {
        mThread = std::thread([this] {
            auto const end = Clock::now() + 300s;
            while (!mStop && Clock::now() < end)
                mServer.Step(20);
        });
    }
    ~LobbyThread()
    {
        mStop = true;
        mThread.join();
    }
    bool Listening() const { return mServer.Listening(); }
    int Port() const { return mServer.Port(); }

private:
    vntools::LobbyServer mServer;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

// A player of the test's own in the lobby server: logs in and opens a room named kHostRoom with
// a match's settings, pumped on a thread of its own until the test ends.
constexpr char kHostRoom[] = "HostPlayer";

class RoomHost : private online::VNQuorixMPBaseObserver {
public:
    explicit RoomHost(int lobbyPort)
        : mAddress("socket://127.0.0.1:" + std::to_string(lobbyPort)), mClient(this, mAddress.data())
    {
        mThread = std::thread([this] {
            auto const end = Clock::now() + 300s;
            mClient.mpSendEstablishConnection();
            while (!mStop && Clock::now() < end) {
                mClient.Update();
                std::this_thread::sleep_for(10ms);
            }
        });
    }
    ~RoomHost()
    {
        mStop = true;
        mThread.join();
    }
    bool Open() const { return mOpen; }

private:
    void OnMPNetworkError(int) override {}
    void OnMPFunctionError(char*, int) override {}
    void OnMPEstablishConnectionSuccess() override
    {
        char name[sizeof kHostRoom];
        std::memcpy(name, kHostRoom, sizeof name);
        mClient.mpSendLobbyLogin(1, name, static_cast<int>(std::strlen(name)), 0, "1.1.0");
    }
    void OnMPDisconnectSuccess() override {}
    void OnMPLoginSuccess(online::DataPacket*) override
    {
        // Map 0, team deathmatch, 2 of 8 players.
        char settings[64] = "0|1|5|5|0|0|1|0|2|8|0|1";
        online::CLobbyParameterAndQuery parameters;
        parameters.SetParameterValue(0, settings);
        char name[sizeof kHostRoom];
        std::memcpy(name, kHostRoom, sizeof name);
        char data2[16] = "0";
        mClient.mpSendCreateLobby(name, 1, 0, 8, settings, 64, data2, 16, &parameters, "1.1.0");
    }
    void OnMPCreateSessionSuccess(online::DataPacket*) override { mOpen = true; }
    void OnMPListSessionSuccess(online::DataPacket*, online::LobbyVersion) override {}
    void OnMPJoinSessionSuccess(online::DataPacket*) override {}
    void OnMPLeaveSessionSuccess() override {}
    void OnMPKickOutPlayerSuccess() override {}
    void OnMPStartGameSuccess(online::DataPacket*) override {}

    std::string mAddress;
    online::VNQuorixMPLobby mClient;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mOpen{false};
    std::thread mThread;
};

class OnlineProgram : public testing::Test {
protected:
    void SetUp() override
    {
        if (!mWindow.Available())
            GTEST_SKIP() << mWindow.WhyNot();

        mLobby = std::make_unique<LobbyThread>();
        ASSERT_TRUE(mLobby->Listening());
        vntools::PlayerService::Settings settings;
        settings.databasePath = mRoot.Path() + "/players.db";
        settings.seconds = 300;
        settings.lobbyAddress = "127.0.0.1:" + std::to_string(mLobby->Port());
        mService = std::make_unique<vntools::PlayerService>(settings);
        ASSERT_TRUE(mService->Listening());
        // The player's account, and bob's, who is her friend.
        for (std::string const name : {"ann", "bob"})
            ASSERT_NE(mService->Answer("f|11|u|" + name + "|p|" + name + "pw7|e||c|FR|").find("|r|s|"), std::string::npos);
        std::string const bob = Session("bob"), ann = Session("ann");
        ASSERT_FALSE(bob.empty());
        ASSERT_FALSE(ann.empty());
        ASSERT_NE(mService->Answer("f|59|" + bob + "n|ann|").find("|r|s|"), std::string::npos);
        ASSERT_NE(mService->Answer("f|59|" + ann + "n|bob|").find("|r|s|"), std::string::npos);
        mService->Start();
    }
    // "u|<id>|sid|<session>|" of a login of the account, empty when refused.
    std::string Session(std::string const& name)
    {
        std::string const reply = mService->Answer("f|15|u|" + name + "|p|" + name + "pw7|");
        auto value = [&reply](std::string const& key) {
            std::size_t const at = reply.find("|" + key + "|");
            if (at == std::string::npos)
                return std::string();
            std::size_t const from = at + key.size() + 2;
            return reply.substr(from, reply.find('|', from) - from);
        };
        std::string const id = value("u"), sid = value("sid");
        return id.empty() || sid.empty() ? std::string() : "u|" + id + "|sid|" + sid + "|";
    }
    void TearDown() override
    {
        mWindow.Stop();
        mService.reset();
        mLobby.reset();
    }

    void OpenTheLogin();
    bool Open()
    {
        return mWindow.Open(VN_PROGRAM, {{"VN_PLAYER_SERVICE", "127.0.0.1:" + std::to_string(mService->Port())}});
    }
    bool WaitFor(std::chrono::seconds limit, std::function<bool(Picture const&)> const& shows)
    {
        return mWindow.WaitFor(limit, shows);
    }
    void Tap(int x, int y) { mWindow.Tap(x, y); }
    void TapIn(int const (&r)[4]) { mWindow.TapIn(r); }
    void Type(std::string const& text) { mWindow.Type(text); }
    void Show(char const* name) { mWindow.Show(name); }
    std::string ConsoleTail() const { return mWindow.ConsoleTail(); }

    TempDir mRoot;
    std::unique_ptr<LobbyThread> mLobby;
    std::unique_ptr<vntools::PlayerService> mService;
    ProgramWindow mWindow;
};

// The program started, then the title, Multiplayer and Online up to the login screen.
void OnlineProgram::OpenTheLogin()
{
    ASSERT_TRUE(Open()) << mWindow.WhyNot();
    ASSERT_TRUE(mWindow.ReachMainMenu()) << mWindow.WhyNot();
    TapIn(kMultiplayerButton);
    ASSERT_TRUE(WaitFor(30s, [&](Picture const& s) {
        // Local Wi-Fi stands where Play stood; Options' place is empty there.
        return s.HasButton(kPlayButton) && s.HasButton(sample::kOnlineButton) && !s.HasButton(kOptionsButton);
    })) << "the multiplayer screen shows no Online";
    TapIn(sample::kOnlineButton);
    ASSERT_TRUE(WaitFor(30s, [&](Picture const& s) { return s.HasButton(sample::kLoginButton); }))
        << "Online did not lead to the login";
}

TEST_F(OnlineProgram, TheLoginTypedOnTheKeyboardShowsTheAccountsProfile)
{
    OpenTheLogin();
    if (HasFatalFailure())
        return;

    // The name: its field opens the keyboard, the typed text comes back into the field.
    int const nameLine[4] = {sample::kLoginNameField[0], sample::kLoginNameField[1] + 8, sample::kLoginNameField[2],
                             sample::kLoginNameField[3] - 8};
    TapIn(sample::kLoginNameField);
    ASSERT_TRUE(WaitFor(20s, [&](Picture const& s) { return !s.HasButton(sample::kLoginButton); }))
        << "the keyboard did not open";
    Type("ann");
    ASSERT_TRUE(WaitFor(20s, [&](Picture const& s) {
        return s.HasButton(sample::kLoginButton) && HasCentredText(s, nameLine[0], nameLine[1], nameLine[2], nameLine[3], 45);
    })) << "the name did not come back into its field\n" << ConsoleTail();
    // The password shows as stars.
    int const passwordLine[4] = {sample::kLoginPasswordField[0], sample::kLoginPasswordField[1] + 8,
                                 sample::kLoginPasswordField[2], sample::kLoginPasswordField[3] - 8};
    TapIn(sample::kLoginPasswordField);
    ASSERT_TRUE(WaitFor(20s, [&](Picture const& s) { return !s.HasButton(sample::kLoginButton); }))
        << "the keyboard did not open for the password";
    Type("annpw7");
    ASSERT_TRUE(WaitFor(20s, [&](Picture const& s) {
        return s.HasButton(sample::kLoginButton) &&
               s.TextSpan(passwordLine[0], passwordLine[1], passwordLine[2], passwordLine[3]).first >= 0;
    })) << "the password did not come back into its field";
    Show("online-login");

    // Log in: the profile shows the account's name, centred and as wide as three letters, and
    // the lines of its rank, counts and news.
    TapIn(sample::kLoginButton);
    auto line = [](int i) {
        return std::array<int, 2>{sample::kProfileLineY[i] + 4, sample::kProfileLineY[i] + sample::kOnlineLineHeight};
    };
    auto const profileShown = [&](Picture const& s) {
        if (s.HasButton(sample::kLoginButton))
            return false;
        auto const name = line(0);
        if (!HasCentredText(s, sample::kOnlineLineX0, name[0], sample::kOnlineLineX1, name[1], 45))
            return false;
        for (int i = 1; i < 4; ++i) {
            auto const l = line(i);
            if (s.TextSpan(sample::kOnlineLineX0, l[0], sample::kOnlineLineX1, l[1]).first < 0)
                return false;
        }
        return true;
    };
    bool const profile = WaitFor(60s, profileShown);
    ASSERT_TRUE(profile) << "the login did not show the profile; the service answered " << mService->Served() << "\n"
                         << ConsoleTail();
    Show("online-profile");

    // The leaderboard: her entry, sent as she logged in, is the only one.
    auto row = [](int i) {
        return std::array<int, 2>{sample::kListRowY0 + i * sample::kListRowStep + 4,
                                  sample::kListRowY0 + i * sample::kListRowStep + sample::kOnlineLineHeight};
    };
    auto rowText = [&](Picture const& s, int i) {
        auto const r = row(i);
        return s.TextSpan(sample::kOnlineLineX0, r[0], sample::kOnlineLineX1, r[1]).first >= 0;
    };
    TapIn(sample::kLeaderboardButton);
    EXPECT_TRUE(WaitFor(30s, [&](Picture const& s) {
        return !s.HasButton(sample::kLeaderboardButton) && rowText(s, 0) && !rowText(s, 1);
    })) << "the leaderboard shows no entry of hers";
    Show("online-leaderboard");
    // Her row carries her rank, kills, deaths and experience beside her place and name (as wide
    // as some thirty letters), and her own place shows on its line.
    auto const detailed = [&](Picture const& s) {
        auto const r = row(0);
        auto const [first, last] = s.TextSpan(sample::kOnlineLineX0, r[0], sample::kOnlineLineX1, r[1]);
        return first >= 0 && last - first > 300;
    };
    auto const ownPlace = [&](Picture const& s) {
        return s.TextSpan(sample::kOnlineLineX0, sample::kLeaderboardOwnY + 4, sample::kOnlineLineX1,
                          sample::kLeaderboardOwnY + sample::kOnlineLineHeight).first >= 0;
    };
    EXPECT_TRUE(WaitFor(20s, [&](Picture const& s) { return detailed(s) && ownPlace(s) && s.HasButton(sample::kLeaderboardAroundButton); }))
        << "the leaderboard's row shows no detail, or her place is not shown";
    // "Around me" asks the service for the entries around her: her row and place again.
    int const served = mService->Served();
    TapIn(sample::kLeaderboardAroundButton);
    EXPECT_TRUE(WaitFor(30s, [&](Picture const& s) {
        return mService->Served() > served && detailed(s) && !rowText(s, 1) && ownPlace(s);
    })) << "\"Around me\" did not show her entry again; the service answered " << mService->Served() - served;
    Show("online-leaderboard-around");
    int const back[4] = {sample::kBackButtonX0, sample::kBackButtonY0, sample::kBackButtonX1, sample::kBackButtonY1};
    TapIn(back);
    ASSERT_TRUE(WaitFor(20s, [&](Picture const& s) { return s.HasButton(sample::kLeaderboardButton); }))
        << "Back did not lead to the profile";
    // The friends: bob, and nobody else.
    TapIn(sample::kFriendsButton);
    EXPECT_TRUE(WaitFor(30s, [&](Picture const& s) {
        return s.HasButton(sample::kAddFriendButton) && rowText(s, 0) && !rowText(s, 1);
    })) << "the friends list does not show bob";
    Show("online-friends");

    // Another run: the login remembered fills both fields and logs in again; the password is
    // in no file of the sandbox.
    EXPECT_EQ(mWindow.Stop(), 0);
    std::error_code ec;
    for (auto const& entry : fs::recursive_directory_iterator(mWindow.Root(), ec)) {
        if (!entry.is_regular_file() || entry.path().filename() == "players.db")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string const bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find("annpw7"), std::string::npos) << entry.path();
    }
    OpenTheLogin();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(WaitFor(20s, [&](Picture const& s) {
        return HasCentredText(s, nameLine[0], nameLine[1], nameLine[2], nameLine[3], 45) &&
               s.TextSpan(passwordLine[0], passwordLine[1], passwordLine[2], passwordLine[3]).first >= 0;
    })) << "the remembered login is not in the fields";
    TapIn(sample::kLoginButton);
    EXPECT_TRUE(WaitFor(60s, profileShown)) << "the remembered login did not show the profile";
}

} // namespace
} // namespace vntest::onlineprogram

namespace vntest::onlineprogram {
namespace {

// The rooms: the room another player opened in the lobby is listed with its players, and a tap
// on its row shows its detail; Back leads to the profile.
TEST_F(OnlineProgram, TheRoomsListTheRoomAnotherPlayerOpenedAndATapShowsItsDetail)
{
    TempDir config;
    online::LocalConfigPath() = config.Write("oconf.bar", "VGI: 1\r\nGAME_PARAM_COUNT: 1\r\nGAME_PARAM_TYPE: 1\r\n");
    RoomHost host(mLobby->Port());
    auto const until = Clock::now() + 20s;
    while (!host.Open() && Clock::now() < until)
        std::this_thread::sleep_for(20ms);
    online::LocalConfigPath().clear();
    ASSERT_TRUE(host.Open()) << "the other player's room did not open";

    OpenTheLogin();
    if (HasFatalFailure())
        return;
    TapIn(sample::kLoginNameField);
    ASSERT_TRUE(WaitFor(20s, [&](Picture const& s) { return !s.HasButton(sample::kLoginButton); }));
    Type("ann");
    ASSERT_TRUE(WaitFor(20s, [&](Picture const& s) { return s.HasButton(sample::kLoginButton); }));
    TapIn(sample::kLoginPasswordField);
    ASSERT_TRUE(WaitFor(20s, [&](Picture const& s) { return !s.HasButton(sample::kLoginButton); }));
    Type("annpw7");
    int const nameLine[4] = {sample::kLoginNameField[0], sample::kLoginNameField[1] + 8, sample::kLoginNameField[2],
                             sample::kLoginNameField[3] - 8};
    ASSERT_TRUE(WaitFor(20s, [&](Picture const& s) {
        return s.HasButton(sample::kLoginButton) && HasCentredText(s, nameLine[0], nameLine[1], nameLine[2], nameLine[3], 45);
    })) << "the name is not in its field";
    TapIn(sample::kLoginButton);
    ASSERT_TRUE(WaitFor(60s, [&](Picture const& s) { return s.HasButton(sample::kRoomsButton) && !s.HasButton(sample::kLoginButton); }))
        << "the login did not show the profile\n" << ConsoleTail();

    auto rowText = [](Picture const& s, int i) {
        int const y = sample::kListRowY0 + i * sample::kListRowStep;
        return s.TextSpan(sample::kOnlineLineX0, y + 4, sample::kOnlineLineX1, y + sample::kOnlineLineHeight).first >= 0;
    };
    auto detail = [](Picture const& s) {
        return s.TextSpan(sample::kOnlineLineX0, sample::kRoomDetailY + 4, sample::kOnlineLineX1,
                          sample::kRoomDetailY + sample::kOnlineLineHeight).first >= 0;
    };
    TapIn(sample::kRoomsButton);
    EXPECT_TRUE(WaitFor(30s, [&](Picture const& s) {
        return !s.HasButton(sample::kRoomsButton) && rowText(s, 0) && !rowText(s, 1) && !detail(s);
    })) << "the rooms do not list the other player's room\n" << ConsoleTail();
    Show("online-rooms");
    int const y0 = sample::kListRowY0;
    Tap((sample::kOnlineLineX0 + sample::kOnlineLineX1) / 2, y0 + sample::kOnlineLineHeight / 2);
    EXPECT_TRUE(WaitFor(20s, [&](Picture const& s) { return rowText(s, 0) && detail(s); }))
        << "a tap on the room's row shows no detail";
    Show("online-room-detail");
    int const back[4] = {sample::kBackButtonX0, sample::kBackButtonY0, sample::kBackButtonX1, sample::kBackButtonY1};
    TapIn(back);
    EXPECT_TRUE(WaitFor(20s, [&](Picture const& s) { return s.HasButton(sample::kRoomsButton); }))
        << "Back did not lead to the profile";
}

} // namespace
} // namespace vntest::onlineprogram
