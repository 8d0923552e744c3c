// The program's online screens against the project's player service and lobby server, both
// started here on loopback ports the system chooses: from the main menu, Multiplayer, Online,
// the name and password typed on the keyboard, Log in, and the profile the service's account
// fills. The window is read back and checked at each step. Every wait is bounded; the program
// and the servers are stopped by the test.
#include "gameplay/program/ProgramUse.h"
#include "support/OnlineServers.h"
#include "support/ProgramWindow.h"
#include "support/TempDir.h"

#include "online/LocalConfigFile.h"
#include "online/lobby/CLobbyParameterAndQuery.h"
#include "online/lobby/PacketFields.h"
#include "online/lobby/VNQuorixMPLobby.h"
#include "vntools/LobbyServer.h"
#include "vntools/PlayerService.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleOnline.h"
#include "vntools/SampleStore.h"
#include "vntools/SampleHud.h"
#include "vnf/net/Socket.h"
#include "vnwebtools/Codec.h"

#include <gtest/gtest.h>

#include <algorithm>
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
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vntest::onlineprogram {
namespace {

namespace fs = std::filesystem;
namespace sample = vntools::sample;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using Picture = WindowPicture;
using programuse::FireButtonWholeShown;
using programuse::Hud;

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

// The engine's edit box over the text-entry screen, in window pixels: its pane lighter than the
// panel in the right part of the box (clear of a short text), and the dark glyphs of its text as
// runs of columns, one a character (the blinking cursor may add one).
int const kEditBoxInner[4] = {sample::kKeyboardTextBox[0] + 6, sample::kKeyboardTextBox[1] + 4,
                              sample::kKeyboardTextBox[2] - 6, sample::kKeyboardTextBox[3] - 4};

double EditBoxPaneShare(Picture const& s)
{
    int lighter = 0, all = 0;
    int const x0 = (kEditBoxInner[0] + kEditBoxInner[2]) / 2;
    for (int y = kEditBoxInner[1] + 2; y < kEditBoxInner[3]; y += 3)
        for (int x = x0; x < kEditBoxInner[2]; x += 3) {
            auto const p = s.At(x, y);
            ++all;
            bool light = true;
            for (int c = 0; c < 3; ++c)
                light = light && p[static_cast<std::size_t>(c)] > sample::kMenuPanelColour[static_cast<std::size_t>(c)] + 50;
            lighter += light ? 1 : 0;
        }
    return all ? double(lighter) / all : 0;
}

// Each run of dark columns: its width and its dark pixels.
std::vector<std::pair<int, int>> EditBoxGlyphs(Picture const& s)
{
    std::vector<std::pair<int, int>> glyphs;
    bool inRun = false;
    for (int x = kEditBoxInner[0]; x < kEditBoxInner[2]; ++x) {
        int dark = 0;
        for (int y = kEditBoxInner[1]; y < kEditBoxInner[3]; ++y) {
            auto const p = s.At(x, y);
            dark += p[0] < 70 && p[1] < 70 && p[2] < 70 ? 1 : 0;
        }
        if (dark && !inRun)
            glyphs.push_back({0, 0});
        if (dark) {
            ++glyphs.back().first;
            glyphs.back().second += dark;
        }
        inRun = dark > 0;
    }
    return glyphs;
}

int EditBoxGlyphRuns(Picture const& s)
{
    return static_cast<int>(EditBoxGlyphs(s).size());
}

// How many glyphs share the commonest shape: all of a masked text's, at most two of "ann"'s or
// "annpw7"'s.
int EditBoxSameGlyphs(Picture const& s)
{
    auto const glyphs = EditBoxGlyphs(s);
    int most = 0;
    for (auto const& g : glyphs)
        most = std::max(most, static_cast<int>(std::count(glyphs.begin(), glyphs.end(), g)));
    return most;
}

// The debug line's grey across the top of the window.
bool DebugLineShown(Picture const& s)
{
    int grey = 0;
    for (int y = 1; y < 9; ++y)
        for (int x = 0; x < Picture::kWidth; ++x)
            grey += CloseColour(s.At(x, y), {127, 127, 127}, 10) || CloseColour(s.At(x, y), {0, 255, 255}, 10) ||
                            CloseColour(s.At(x, y), {0, 127, 255}, 10) || CloseColour(s.At(x, y), {0, 0, 255}, 10)
                        ? 1
                        : 0;
    return grey > Picture::kWidth * 8 / 2;
}

// Where the lobby's push says the match is hosted: a UDP socket on 127.0.0.1 that tells whether
// anything reached it.
class MatchHostSocket {
public:
    MatchHostSocket()
    {
        namespace net = vnf::net;
        mSocket = net::Open(net::Protocol::Udp);
        net::Address at{net::kLoopbackIp, 0};
        net::Address bound;
        if (mSocket != net::kNoSocket && net::Bind(mSocket, at) && net::LocalAddress(mSocket, bound))
            mPort = bound.port;
    }
    ~MatchHostSocket() { vnf::net::Close(mSocket); }
    uint16_t Port() const { return mPort; }
    // Waits up to timeoutMs for a datagram; true when one came.
    bool Received(int timeoutMs)
    {
        namespace net = vnf::net;
        if (net::Poll(mSocket, net::kReadable, timeoutMs) <= 0)
            return false;
        char bytes[2048];
        return net::RecvFrom(mSocket, bytes, sizeof bytes, nullptr, net::kDontWait) > 0;
    }

private:
    vnf::net::SocketHandle mSocket = vnf::net::kNoSocket;
    uint16_t mPort = 0;
};

// A player of the test's own in the lobby server: logs in and opens a room of its name with a
// match's settings, pumped on a thread of its own until the test ends; counts the players who
// join it, and launches its match when asked.
constexpr char kHostRoom[] = "HostPlayer";

class RoomHost : private online::VNQuorixMPBaseObserver {
public:
    explicit RoomHost(int lobbyPort, std::string name = kHostRoom)
        : mName(std::move(name)), mAddress("socket://127.0.0.1:" + std::to_string(lobbyPort)),
          mClient(this, mAddress.data())
    {
        mThread = std::thread([this] {
            auto const end = Clock::now() + 300s;
            mClient.mpSendEstablishConnection();
            while (!mStop && Clock::now() < end) {
                if (mLaunch.exchange(false))
                    mClient.mpSendLaunchLobbyGame();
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
    // Waits until the room is open.
    bool WaitOpen(std::chrono::seconds limit) const
    {
        auto const until = Clock::now() + limit;
        while (!mOpen && Clock::now() < until)
            std::this_thread::sleep_for(20ms);
        return mOpen;
    }
    int Joins() const { return mJoins; }
    std::string LastJoined() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLastJoined;
    }
    void Launch() { mLaunch = true; }
    int Leaves() const { return mLeaves; }
    std::string LastLeft() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLastLeft;
    }

private:
    void OnMPNetworkError(int) override {}
    void OnMPFunctionError(char*, int) override {}
    void OnMPEstablishConnectionSuccess() override
    {
        std::vector<char> name(mName.begin(), mName.end());
        name.push_back('\0');
        mClient.mpSendLobbyLogin(1, name.data(), static_cast<int>(mName.size()), 0, "1.1.0");
    }
    void OnMPDisconnectSuccess() override {}
    void OnMPLoginSuccess(online::DataPacket*) override
    {
        // Map 0, team deathmatch, 2 of 8 players.
        char settings[64] = "0|1|5|5|0|0|1|0|2|8|0|1";
        online::CLobbyParameterAndQuery parameters;
        parameters.SetParameterValue(0, settings);
        std::vector<char> name(mName.begin(), mName.end());
        name.push_back('\0');
        char data2[16] = "0";
        mClient.mpSendCreateLobby(name.data(), 1, 0, 8, settings, 64, data2, 16, &parameters, "1.1.0");
    }
    void OnMPCreateSessionSuccess(online::DataPacket*) override { mOpen = true; }
    void OnMPListSessionSuccess(online::DataPacket*, online::LobbyVersion) override {}
    void OnMPJoinSessionSuccess(online::DataPacket*) override {}
    void OnMPLeaveSessionSuccess() override {}
    void OnMPKickOutPlayerSuccess() override {}
    void OnMPStartGameSuccess(online::DataPacket*) override {}
    // A player joined the room (push 17: the player's name first) or left it (push 21: the
    // room's master, then the player who left).
    void OnMPProcessPushMessages(online::DataPacket* packet, int id) override
    {
        if ((id != 17 && id != 21) || packet == nullptr)
            return;
        std::string name;
        online::ReadText(packet, name);
        if (id == 21)
            online::ReadText(packet, name);
        std::lock_guard<std::mutex> lock(mMutex);
        if (id == 17) {
            mLastJoined = name;
            ++mJoins;
        } else {
            mLastLeft = name;
            ++mLeaves;
        }
    }

    std::string mName;
    std::string mAddress;
    online::VNQuorixMPLobby mClient;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mOpen{false};
    std::atomic<bool> mLaunch{false};
    std::atomic<int> mJoins{0};
    std::atomic<int> mLeaves{0};
    mutable std::mutex mMutex;
    std::string mLastJoined;
    std::string mLastLeft;
    std::thread mThread;
};

// The test's players' rooms, opened one after another under the game's online configuration
// (the lobby lists rooms in the order they opened); the list ends at the first that did not
// open in time.
struct Rooms {
    std::vector<std::unique_ptr<RoomHost>> hosts;
    bool open = true;
    RoomHost& operator[](std::size_t i) { return *hosts[i]; }
};

Rooms OpenRooms(int lobbyPort, std::vector<std::string> const& names)
{
    TempDir config;
    online::LocalConfigPath() = config.Write("oconf.bar", "VGI: 1\r\nGAME_PARAM_COUNT: 1\r\nGAME_PARAM_TYPE: 1\r\n");
    Rooms rooms;
    for (std::size_t i = 0; i < names.size() && rooms.open; ++i) {
        rooms.hosts.push_back(std::make_unique<RoomHost>(lobbyPort, names[i]));
        rooms.open = rooms.hosts.back()->WaitOpen(20s);
    }
    online::LocalConfigPath().clear();
    return rooms;
}

// Waits up to `limit` until `done` holds, asking every `step`; its last answer.
bool Within(std::chrono::seconds limit, std::function<bool()> const& done, std::chrono::milliseconds step = 50ms)
{
    auto const until = Clock::now() + limit;
    while (!done() && Clock::now() < until)
        std::this_thread::sleep_for(step);
    return done();
}

// Remember me's strip in the colour of its state.
bool RememberMeIs(Picture const& s, bool on)
{
    int const x = (sample::kRememberMeButton[0] + sample::kRememberMeButton[2]) / 2;
    int const y = sample::kRememberMeButton[3] - sample::kMenuStateBottom - sample::kMenuStateHeight / 2;
    return OnlineLoginShown(s) &&
           CloseColour(s.At(Picture::X(x), Picture::Y(y)), on ? sample::kMenuToggleOnColour : sample::kMenuToggleOffColour, 30);
}
bool RememberMeOn(Picture const& s)
{
    return RememberMeIs(s, true);
}
bool RememberMeOff(Picture const& s)
{
    return RememberMeIs(s, false);
}

class OnlineProgram : public testing::Test {
protected:
    void SetUp() override
    {
        if (!mWindow.Available())
            GTEST_SKIP() << mWindow.WhyNot();

        mLobby = std::make_unique<LobbyThread>(mMatchHost.Port());
        ASSERT_TRUE(mLobby->Listening());
        mService = MakePlayerService(mRoot.Path() + "/players.db", mLobby->Port());
        ASSERT_TRUE(mService->Listening());
        // The player's account, and bob's, who is her friend.
        for (std::string const name : {"ann", "bob"})
            ASSERT_TRUE(RegisterAccount(*mService, name));
        std::string const bob = Session("bob"), ann = Session("ann");
        // "u|<id>|...": her program logs in to the lobby with that id.
        mAnnId = ann.size() > 2 ? ann.substr(2, ann.find('|', 2) - 2) : std::string();
        ASSERT_FALSE(mAnnId.empty());
        ASSERT_FALSE(bob.empty());
        ASSERT_FALSE(ann.empty());
        ASSERT_NE(mService->Answer("f|59|" + bob + "n|ann|").find("|r|s|"), std::string::npos);
        ASSERT_NE(mService->Answer("f|59|" + ann + "n|bob|").find("|r|s|"), std::string::npos);
        // The lobby knows a player by his account's name, as the program's lobby server run
        // with the player service's database does.
        mLobby->NameAccountsAt(mService.get());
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
        if (mLobby)
            mLobby->NameAccountsAt(nullptr);
        mService.reset();
        mLobby.reset();
    }

    void OpenTheLogin();
    // The program stopped: no file of the sandbox but the service's own holds ann's password.
    void StopAndExpectNoFileHoldsThePassword()
    {
        EXPECT_EQ(mWindow.Stop(), 0);
        std::error_code ec;
        for (auto const& entry : fs::recursive_directory_iterator(mWindow.Root(), ec)) {
            if (!entry.is_regular_file() || entry.path().filename() == "players.db")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string const bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(bytes.find("annpw7"), std::string::npos) << entry.path();
        }
    }

    // Logged in as ann, the profile up; then the rooms.
    void LogIn();
    // On the login screen: ann's name and password typed, then "Log in".
    void TypeTheLoginAndLogIn();
    void LogInAndOpenTheRooms();
    // Another player's room open in the lobby, then logged in with the rooms listing it.
    void OpenAnotherPlayersRoomAndTheRooms(Rooms& rooms);
    // The friends screen from the profile, with bob on its first row chosen.
    void ChooseBobAmongTheFriends();
    // On the empty rooms screen, with the lobby holding back its answers to new rooms: Host,
    // the waiting screen, and the room the server made for ann.
    void HostWhileTheAnswerIsHeld();
    // Back on the rooms screen after the late answer: a room ann hosts now opens and stays open.
    void HostASecondRoomThatStaysOpen();
    bool AnnsRoomOpen() const { return mLobby->Names() == std::vector<std::string>{"ann"}; }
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
    std::string mAnnId;
    MatchHostSocket mMatchHost;
    std::unique_ptr<LobbyThread> mLobby;
    std::unique_ptr<vntools::PlayerService> mService;
    ProgramWindow mWindow;
};

// The program started, then the title, Multiplayer and Online up to the login screen.
void OnlineProgram::OpenTheLogin()
{
    ASSERT_TRUE(Open()) << mWindow.WhyNot();
    ASSERT_TRUE(mWindow.ReachMainMenu()) << mWindow.WhyNot();
    // Local Wi-Fi stands where Play stood; Options' place is empty there.
    auto const online = [](Picture const& s) { return MultiplayerShown(s) && s.HasButton(sample::kOnlineButton); };
    ASSERT_TRUE(mWindow.TapInUntil(kMultiplayerButton, MainMenuShown, online)) << "the multiplayer screen shows no Online";
    ASSERT_TRUE(mWindow.TapInUntil(sample::kOnlineButton, online, OnlineLoginShown)) << "Online did not lead to the login";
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
    // Remember me, off at the first login, turned on.
    ASSERT_TRUE(mWindow.TapInUntil(sample::kRememberMeButton, RememberMeOff, RememberMeOn)) << "Remember me did not turn on";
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
    StopAndExpectNoFileHoldsThePassword();
    OpenTheLogin();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(WaitFor(20s, [&](Picture const& s) {
        return HasCentredText(s, nameLine[0], nameLine[1], nameLine[2], nameLine[3], 45) &&
               s.TextSpan(passwordLine[0], passwordLine[1], passwordLine[2], passwordLine[3]).first >= 0 && RememberMeOn(s);
    })) << "the remembered login is not in the fields, or Remember me is not on";
    TapIn(sample::kLoginButton);
    EXPECT_TRUE(WaitFor(60s, profileShown)) << "the remembered login did not show the profile";
}

} // namespace
} // namespace vntest::onlineprogram

namespace vntest::onlineprogram {
namespace {

// Row i of the rooms' list shows text; the detail line shows text.
bool RoomRowText(Picture const& s, int i)
{
    int const x0 = sample::kRoomColumnX0[i / sample::kRoomRowsPerColumn];
    int const y = sample::kListRowY0 + (i % sample::kRoomRowsPerColumn) * sample::kListRowStep;
    return s.HasText(x0, y + 4, x0 + sample::kRoomColumnWidth, y + sample::kOnlineLineHeight);
}
bool RoomDetail(Picture const& s)
{
    return s.HasText(sample::kRoomDetailX0, sample::kRoomDetailY + 4, sample::kRoomDetailX1,
                     sample::kRoomDetailY + sample::kOnlineLineHeight);
}
// The first `rows` rows show rooms and the others none.
bool RoomRowsShown(Picture const& s, int rows)
{
    for (int i = 0; i < sample::kRoomRows; ++i)
        if (RoomRowText(s, i) != (i < rows))
            return false;
    return true;
}
// The waiting screen over the rooms: its panel without the rooms' panel and buttons around it,
// and no failure.
bool WaitingForTheRoom(Picture const& s)
{
    auto stage = [&](int x, int y) { return s.At(Picture::X(x), Picture::Y(y)); };
    return !s.HasButton(sample::kJoinRoomButton) && !s.HasButton(sample::kHostRoomButton) &&
           CloseColour(stage(480, 300), sample::kMenuPanelColour, 12) &&
           !CloseColour(stage(100, 300), sample::kMenuPanelColour, 12) &&
           !s.HasText(sample::kJoinFailedX0, sample::kJoinFailedY0, sample::kJoinFailedX0 + sample::kJoinFailedWidth,
                      sample::kJoinFailedY0 + 40);
}

void OnlineProgram::HostWhileTheAnswerIsHeld()
{
    ASSERT_TRUE(WaitFor(20s, [&](Picture const& s) { return RoomRowsShown(s, 0); }));
    mLobby->HoldCreateAnswers(true);
    TapIn(sample::kHostRoomButton);
    ASSERT_TRUE(WaitFor(20s, WaitingForTheRoom)) << "Host did not show the waiting screen";
    ASSERT_TRUE(Within(20s, [&] { return AnnsRoomOpen(); })) << "the server did not make ann's room\n" << ConsoleTail();
}

void OnlineProgram::HostASecondRoomThatStaysOpen()
{
    TapIn(sample::kHostRoomButton);
    ASSERT_TRUE(WaitFor(20s, WaitingForTheRoom)) << "Host did not show the waiting screen again";
    ASSERT_TRUE(Within(20s, [&] { return AnnsRoomOpen(); })) << "ann's second room did not open\n" << ConsoleTail();
    std::this_thread::sleep_for(3s);
    EXPECT_TRUE(AnnsRoomOpen()) << "ann's second room did not stay open";
}

void OnlineProgram::OpenAnotherPlayersRoomAndTheRooms(Rooms& rooms)
{
    rooms = OpenRooms(mLobby->Port(), {kHostRoom});
    ASSERT_TRUE(rooms.open) << "the other player's room did not open";
    LogInAndOpenTheRooms();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitFor(30s, [&](Picture const& s) { return RoomRowsShown(s, 1); })) << "the room is not listed";
}

void OnlineProgram::LogInAndOpenTheRooms()
{
    LogIn();
    if (HasFatalFailure())
        return;
    TapIn(sample::kRoomsButton);
    ASSERT_TRUE(WaitFor(30s, [&](Picture const& s) {
        return !s.HasButton(sample::kRoomsButton) && s.HasButton(sample::kHostRoomButton);
    })) << "the rooms screen did not show";
}

void OnlineProgram::LogIn()
{
    OpenTheLogin();
    if (HasFatalFailure())
        return;
    TypeTheLoginAndLogIn();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitFor(60s, [&](Picture const& s) { return s.HasButton(sample::kRoomsButton) && !s.HasButton(sample::kLoginButton); }))
        << "the login did not show the profile\n" << ConsoleTail();
}

void OnlineProgram::TypeTheLoginAndLogIn()
{
    // Each field's tap waits for the keyboard, tried again only should the login stay long after.
    auto const keyboard = [](Picture const& s) { return !s.HasButton(sample::kLoginButton); };
    ASSERT_TRUE(mWindow.TapInUntil(sample::kLoginNameField, OnlineLoginShown, keyboard)) << "the name's keyboard did not open";
    Type("ann");
    ASSERT_TRUE(WaitFor(20s, [&](Picture const& s) { return s.HasButton(sample::kLoginButton); }));
    ASSERT_TRUE(mWindow.TapInUntil(sample::kLoginPasswordField, OnlineLoginShown, keyboard)) << "the password's keyboard did not open";
    Type("annpw7");
    int const nameLine[4] = {sample::kLoginNameField[0], sample::kLoginNameField[1] + 8, sample::kLoginNameField[2],
                             sample::kLoginNameField[3] - 8};
    ASSERT_TRUE(WaitFor(20s, [&](Picture const& s) {
        return s.HasButton(sample::kLoginButton) && HasCentredText(s, nameLine[0], nameLine[1], nameLine[2], nameLine[3], 45);
    })) << "the name is not in its field";
    ASSERT_TRUE(mWindow.TapInUntil(sample::kLoginButton, OnlineLoginShown, [](Picture const& s) { return !OnlineLoginShown(s); }))
        << "Log in did not leave the login screen\n" << ConsoleTail();
}

// The rooms: the room another player opened in the lobby is listed with its players, and a tap
// on its row shows its detail; Back leads to the profile.
// A veteran's row on the leaderboard carries the veteran's mark after his rank ("V" and his
// veteran level, from the rank icon the game gives the row): cleo's row, first by her points,
// grows by the mark once her score says she is a veteran, and ann's row below stays as it was.
// With the debug drawing on (the HUD's debug button in a mission, then back to the main menu),
// the login's keyboard shows what is typed in the engine's edit box at the rectangle the screen
// asks for: a blank pane when it opens, then one glyph a typed letter, stars for the password;
// once Enter ends the edit the box is gone and the text is in its field.
TEST_F(OnlineProgram, TheKeyboardShowsTheTypedTextInTheEditBoxWithTheDebugDrawingOn)
{
    ASSERT_TRUE(Open()) << mWindow.WhyNot();
    ASSERT_TRUE(mWindow.ReachMainMenu()) << mWindow.WhyNot();
    ASSERT_TRUE(mWindow.ChooseTheMission()) << mWindow.WhyNot() << "\n" << ConsoleTail();
    int const start[4] = {330, 440, 630, 520};
    TapIn(start);
    ASSERT_TRUE(WaitFor(60s, FireButtonWholeShown)) << "the HUD did not show\n" << ConsoleTail();
    mWindow.Run(1000ms);
    bool debug = false;
    for (int attempt = 0; attempt < 3 && !debug; ++attempt) {
        ASSERT_TRUE(mWindow.Press(Hud(sample::kHudDebugButton[0]), Hud(sample::kHudDebugButton[1])));
        mWindow.Run(150ms);
        ASSERT_TRUE(mWindow.Release());
        debug = WaitFor(10s, DebugLineShown);
    }
    ASSERT_TRUE(debug) << "the debug button did not switch the debug drawing on";
    bool paused = false;
    for (int attempt = 0; attempt < 4 && !paused; ++attempt) {
        mWindow.Key("Escape");
        paused = WaitFor(10s, [](Picture const& s) { return !FireButtonWholeShown(s); });
    }
    ASSERT_TRUE(paused) << "the back key did not pause";
    mWindow.Run(1000ms);
    mWindow.Key("Escape");
    ASSERT_TRUE(WaitFor(30s, MainMenuShown)) << "the pause menu did not quit to the main menu\n" << ConsoleTail();
    auto const online = [](Picture const& s) { return MultiplayerShown(s) && s.HasButton(sample::kOnlineButton); };
    ASSERT_TRUE(mWindow.TapInUntil(kMultiplayerButton, MainMenuShown, online)) << "the multiplayer screen shows no Online";
    ASSERT_TRUE(mWindow.TapInUntil(sample::kOnlineButton, online, OnlineLoginShown)) << "Online did not lead to the login";
    // Without a keyboard no box.
    EXPECT_LT(EditBoxPaneShare(mWindow.Read()), 0.1);

    auto const keyboard = [](Picture const& s) { return !s.HasButton(sample::kLoginButton); };
    // The name in its letters; the password as six stars of one shape (but the first, should
    // the blinking cursor lie under it).
    struct Case {
        int const (&field)[4];
        char const* typed;
        int glyphs;
        bool masked;
    } const cases[] = {{sample::kLoginNameField, "ann", 3, false}, {sample::kLoginPasswordField, "annpw7", 6, true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(mWindow.TapInUntil(c.field, OnlineLoginShown, keyboard)) << "the keyboard did not open";
        ASSERT_TRUE(WaitFor(10s, [](Picture const& s) { return EditBoxPaneShare(s) > 0.9; }))
            << "no edit box: " << EditBoxPaneShare(mWindow.Read());
        Picture const blank = mWindow.Read();
        EXPECT_LE(EditBoxGlyphRuns(blank), 1) << "text in the box before any typing";
        // Key by key: the box is read before Enter ends the edit.
        for (char const* k = c.typed; *k; ++k)
            mWindow.Key(std::string(1, *k).c_str());
        auto const typed = [&c](Picture const& s) {
            int const runs = EditBoxGlyphRuns(s);
            int const same = EditBoxSameGlyphs(s);
            return EditBoxPaneShare(s) > 0.9 && (runs == c.glyphs || runs == c.glyphs + 1) &&
                   (c.masked ? same >= c.glyphs - 1 : same <= 2);
        };
        bool shown = WaitFor(10s, typed);
        Show(c.masked ? "keyboard-edit-box-password" : "keyboard-edit-box-name");
        EXPECT_TRUE(shown) << "the box shows " << EditBoxGlyphRuns(mWindow.Read()) << " glyphs, "
                           << EditBoxSameGlyphs(mWindow.Read()) << " of one shape";
        mWindow.Key("Return");
        EXPECT_TRUE(WaitFor(20s, [](Picture const& s) { return OnlineLoginShown(s) && EditBoxPaneShare(s) < 0.1; }))
            << "the box stayed after the edit: " << EditBoxPaneShare(mWindow.Read());
    }
    EXPECT_EQ(mWindow.Stop(), 0);
}

TEST_F(OnlineProgram, AVeteransLeaderboardRowCarriesTheVeteransMark)
{
    ASSERT_TRUE(RegisterAccount(*mService, "cleo"));
    std::string const cleo = Session("cleo");
    ASSERT_FALSE(cleo.empty());
    auto const score = [&](int veteran) {
        return mService->Answer("g|101|" + cleo + "mp|4|kill|9|death|2|hs|1|point|5000|vr|" + std::to_string(veteran) +
                                "|exp|5000|");
    };
    ASSERT_NE(score(0).find("|r|s|"), std::string::npos);
    LogIn();
    if (HasFatalFailure())
        return;
    auto const width = [](Picture const& s, int i) {
        int const y = sample::kListRowY0 + i * sample::kListRowStep;
        auto const [first, last] = s.TextSpan(sample::kOnlineLineX0, y + 4, sample::kOnlineLineX1, y + sample::kOnlineLineHeight);
        return first < 0 ? -1 : last - first;
    };
    // Both rows in full, the same on two pictures running.
    std::array<int, 2> before{-1, -1}, last{-2, -2};
    TapIn(sample::kLeaderboardButton);
    ASSERT_TRUE(WaitFor(30s, [&](Picture const& s) {
        std::array<int, 2> const now{width(s, 0), width(s, 1)};
        bool const steady = !s.HasButton(sample::kLeaderboardButton) && now[0] > 300 && now[1] > 300 && now == last;
        last = now;
        if (steady)
            before = now;
        return steady;
    })) << "the leaderboard shows not both rows; last widths " << last[0] << ", " << last[1];
    Show("online-leaderboard-before-veteran");

    ASSERT_NE(score(3).find("|r|s|"), std::string::npos);
    std::array<int, 2> after{-1, -1};
    int const served = mService->Served();
    TapIn(sample::kLeaderboardTopButton);
    bool const marked = WaitFor(30s, [&](Picture const& s) {
        after = {width(s, 0), width(s, 1)};
        return mService->Served() > served && after[0] > before[0] + 12;
    });
    EXPECT_TRUE(marked) << "cleo's row is " << after[0] << " wide, " << before[0] << " before she was a veteran";
    // " V3" is narrower than a word of the row.
    EXPECT_LT(after[0], before[0] + 60);
    EXPECT_NEAR(after[1], before[1], 2) << "ann's row changed";
    Show("online-leaderboard-veteran");
}

TEST_F(OnlineProgram, TheRoomsListTheRoomAnotherPlayerOpenedAndATapShowsItsDetail)
{
    Rooms const rooms = OpenRooms(mLobby->Port(), {kHostRoom});
    ASSERT_TRUE(rooms.open) << "the other player's room did not open";

    LogInAndOpenTheRooms();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(WaitFor(30s, [&](Picture const& s) { return RoomRowsShown(s, 1) && !RoomDetail(s); }))
        << "the rooms do not list the other player's room\n" << ConsoleTail();
    Show("online-rooms");
    std::array<int, 4> const row0 = {sample::kRoomColumnX0[0], sample::kListRowY0, sample::kRoomColumnX0[0] + sample::kRoomColumnWidth,
                                     sample::kListRowY0 + sample::kOnlineLineHeight};
    Tap((row0[0] + row0[2]) / 2, (row0[1] + row0[3]) / 2);
    EXPECT_TRUE(WaitFor(20s, [&](Picture const& s) { return RoomRowText(s, 0) && RoomDetail(s); }))
        << "a tap on the room's row shows no detail";
    Show("online-room-detail");
    int const back[4] = {sample::kBackButtonX0, sample::kBackButtonY0, sample::kBackButtonX1, sample::kBackButtonY1};
    TapIn(back);
    EXPECT_TRUE(WaitFor(20s, [&](Picture const& s) { return s.HasButton(sample::kRoomsButton); }))
        << "Back did not lead to the profile";
}

// Eleven rooms: the first page lists ten in its two columns, "More" the eleventh alone, "More"
// again the first page. A tap chooses the first room and "Join" joins it: its host sees ann
// come in, the waiting screen shows without a failure; when the host launches the match, the
// program's match link calls at the address the lobby announced.
TEST_F(OnlineProgram, TheRoomsPageByTenAndJoinTheChosenRoomWhoseLaunchOpensTheMatchLink)
{
    std::vector<std::string> names;
    for (int i = 0; i < 11; ++i)
        names.push_back("Host" + std::to_string(10 + i));
    Rooms rooms = OpenRooms(mLobby->Port(), names);
    std::vector<std::unique_ptr<RoomHost>> const& hosts = rooms.hosts;
    ASSERT_TRUE(rooms.open) << "room " << hosts.size() << " did not open";

    LogInAndOpenTheRooms();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitFor(30s, [&](Picture const& s) { return RoomRowsShown(s, 10); }))
        << "the first page does not list ten rooms\n" << ConsoleTail();
    Show("online-rooms-page1");
    TapIn(sample::kMoreRoomsButton);
    EXPECT_TRUE(WaitFor(30s, [&](Picture const& s) { return RoomRowsShown(s, 1); }))
        << "\"More\" does not list the eleventh room alone";
    Show("online-rooms-page2");
    TapIn(sample::kMoreRoomsButton);
    EXPECT_TRUE(WaitFor(30s, [&](Picture const& s) { return RoomRowsShown(s, 10); }))
        << "\"More\" after the last page does not list the first again";

    // "Join" with no room chosen does nothing.
    TapIn(sample::kJoinRoomButton);
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(WaitFor(5s, [&](Picture const& s) { return s.HasButton(sample::kJoinRoomButton); }));
    for (auto const& h : hosts)
        EXPECT_EQ(h->Joins(), 0);

    int const y0 = sample::kListRowY0;
    Tap(sample::kRoomColumnX0[0] + sample::kRoomColumnWidth / 2, y0 + sample::kOnlineLineHeight / 2);
    ASSERT_TRUE(WaitFor(20s, [&](Picture const& s) { return RoomDetail(s); })) << "a tap on the first row shows no detail";
    TapIn(sample::kJoinRoomButton);
    EXPECT_TRUE(WaitFor(20s, WaitingForTheRoom)) << "Join did not show the waiting screen\n" << ConsoleTail();
    Within(20s, [&] { return hosts[0]->Joins() != 0; });
    ASSERT_EQ(hosts[0]->Joins(), 1) << "the first room's host did not see ann join";
    EXPECT_EQ(hosts[0]->LastJoined(), "ann") << "the lobby names a player by his account (not by his id " << mAnnId << ")";
    for (std::size_t i = 1; i < hosts.size(); ++i)
        EXPECT_EQ(hosts[i]->Joins(), 0) << "room " << i;
    // The wait goes on: the failure line stays hidden.
    std::this_thread::sleep_for(3s);
    EXPECT_TRUE(WaitFor(5s, WaitingForTheRoom)) << "the waiting screen gave up on the online room";
    Show("online-room-waiting");

    hosts[0]->Launch();
    EXPECT_TRUE(mMatchHost.Received(30000)) << "the match link did not call at the announced host\n" << ConsoleTail();
}

// A room's name typed in the field and "Find": the program finds that room and joins it.
TEST_F(OnlineProgram, FindJoinsTheRoomOfTheTypedName)
{
    Rooms rooms = OpenRooms(mLobby->Port(), {"Otherroom", kHostRoom});
    ASSERT_TRUE(rooms.open) << "the rooms did not open";
    RoomHost& other = rooms[0];
    RoomHost& host = rooms[1];

    LogInAndOpenTheRooms();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitFor(30s, [&](Picture const& s) { return RoomRowsShown(s, 2); })) << "the rooms are not listed";
    int const nameLine[4] = {sample::kRoomNameField[0], sample::kRoomNameField[1] + 4, sample::kRoomNameField[2],
                             sample::kRoomNameField[3] - 4};
    TapIn(sample::kRoomNameField);
    ASSERT_TRUE(WaitFor(20s, [&](Picture const& s) { return !s.HasButton(sample::kHostRoomButton); }))
        << "the keyboard did not open";
    Type(kHostRoom);
    ASSERT_TRUE(WaitFor(20s, [&](Picture const& s) {
        return s.HasButton(sample::kHostRoomButton) && s.HasText(nameLine[0], nameLine[1], nameLine[2], nameLine[3]);
    })) << "the typed name is not in its field";
    Show("online-room-find");
    TapIn(sample::kFindRoomButton);
    EXPECT_TRUE(WaitFor(20s, WaitingForTheRoom)) << "Find did not show the waiting screen";
    Within(30s, [&] { return host.Joins() != 0; });
    EXPECT_EQ(host.Joins(), 1) << "the named room's host did not see ann join\n" << ConsoleTail();
    EXPECT_EQ(host.LastJoined(), "ann");
    EXPECT_EQ(other.Joins(), 0);
}

// "Host" opens a room of ann's own in the lobby and shows the waiting screen, which keeps
// waiting for players.
TEST_F(OnlineProgram, HostOpensTheirOwnRoomInTheLobby)
{
    LogInAndOpenTheRooms();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(WaitFor(20s, [&](Picture const& s) { return RoomRowsShown(s, 0); }));
    EXPECT_TRUE(mLobby->Names().empty());
    TapIn(sample::kHostRoomButton);
    EXPECT_TRUE(WaitFor(20s, WaitingForTheRoom)) << "Host did not show the waiting screen";
    Within(20s, [&] { return !mLobby->Names().empty(); });
    EXPECT_EQ(mLobby->Names(), std::vector<std::string>{"ann"}) << ConsoleTail();
    std::this_thread::sleep_for(3s);
    EXPECT_TRUE(WaitFor(5s, WaitingForTheRoom)) << "the waiting screen gave up on ann's room";
    Show("online-host-waiting");
}

// "Quick match" on the rooms screen with another player's room listed: the program joins it from
// the waiting screen, opening no room of its own, and the host's launch opens the match link.
TEST_F(OnlineProgram, QuickMatchJoinsTheListedRoom)
{
    Rooms rooms;
    OpenAnotherPlayersRoomAndTheRooms(rooms);
    if (HasFatalFailure())
        return;
    RoomHost& host = rooms[0];
    TapIn(sample::kQuickMatchButton);
    EXPECT_TRUE(WaitFor(20s, WaitingForTheRoom)) << "Quick match did not show the waiting screen\n" << ConsoleTail();
    Within(30s, [&] { return host.Joins() != 0; });
    ASSERT_EQ(host.Joins(), 1) << "the listed room's host did not see ann join\n" << ConsoleTail();
    EXPECT_EQ(host.LastJoined(), "ann");
    EXPECT_EQ(mLobby->Names(), std::vector<std::string>{kHostRoom}) << "the quick match opened a room as well";
    Show("online-quick-match-joined");
    host.Launch();
    EXPECT_TRUE(mMatchHost.Received(30000)) << "the match link did not call at the announced host\n" << ConsoleTail();
}

// "Quick match" with no room listed: a room of ann's own opens, on which the waiting screen waits.
TEST_F(OnlineProgram, QuickMatchWithNoRoomListedHostsOne)
{
    LogInAndOpenTheRooms();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitFor(20s, [&](Picture const& s) { return RoomRowsShown(s, 0); }));
    ASSERT_TRUE(mLobby->Names().empty());
    TapIn(sample::kQuickMatchButton);
    EXPECT_TRUE(WaitFor(20s, WaitingForTheRoom)) << "Quick match did not show the waiting screen\n" << ConsoleTail();
    EXPECT_TRUE(Within(30s, [&] { return AnnsRoomOpen(); })) << "the quick match hosted no room of ann's\n" << ConsoleTail();
    std::this_thread::sleep_for(3s);
    EXPECT_TRUE(AnnsRoomOpen()) << "ann's room did not stay open";
    EXPECT_TRUE(WaitFor(5s, WaitingForTheRoom)) << "the waiting screen gave up on ann's room";
    Show("online-quick-match-hosted");
}

// A slow lobby server: Host, and Back on the waiting screen before the server has answered that
// ann's room is made. The room it made is left as soon as the answer comes, the rooms screen
// stays, and a room she hosts afterwards opens and stays open.
TEST_F(OnlineProgram, BackBeforeTheLobbyAnswersLeavesTheRoomOnceItIsMade)
{
    LogInAndOpenTheRooms();
    if (HasFatalFailure())
        return;
    ASSERT_NO_FATAL_FAILURE(HostWhileTheAnswerIsHeld());
    int const back[4] = {sample::kBackButtonX0, sample::kBackButtonY0, sample::kBackButtonX1, sample::kBackButtonY1};
    TapIn(back);
    auto const roomsShown = [](Picture const& s) { return s.HasButton(sample::kHostRoomButton) && !WaitingForTheRoom(s); };
    ASSERT_TRUE(WaitFor(20s, roomsShown)) << "Back did not lead to the rooms";
    std::this_thread::sleep_for(1s);
    mLobby->HoldCreateAnswers(false);
    EXPECT_TRUE(Within(20s, [&] { return mLobby->Names().empty(); })) << "ann's room stayed open after its late answer\n"
                                                                       << ConsoleTail();
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(WaitFor(5s, roomsShown)) << "the late answer took ann away from the rooms";
    Show("online-room-answered-late");

    ASSERT_NO_FATAL_FAILURE(HostASecondRoomThatStaysOpen());
    EXPECT_TRUE(WaitFor(5s, WaitingForTheRoom)) << "the waiting screen gave up on ann's second room";
}

// A lobby server that answers ann's room only after the game gave up on it: the waiting screen
// shows the error box once 25 s have gone by, and the answer that comes after leaves the room the
// server made instead of opening it; a room she hosts afterwards opens and stays open.
TEST_F(OnlineProgram, ARoomAnsweredAfterItsCreationTimedOutIsLeftAtOnce)
{
    LogInAndOpenTheRooms();
    if (HasFatalFailure())
        return;
    ASSERT_NO_FATAL_FAILURE(HostWhileTheAnswerIsHeld());
    auto const boxShown = [](Picture const& s) { return s.HasButton(sample::kBoxOkButton); };
    ASSERT_TRUE(WaitFor(90s, boxShown)) << "no error box after the creation went unanswered\n" << ConsoleTail();
    Show("online-room-creation-timed-out");
    mLobby->HoldCreateAnswers(false);
    EXPECT_TRUE(Within(20s, [&] { return mLobby->Names().empty(); }))
        << "ann's room opened with its answer after the error\n" << ConsoleTail();
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(mLobby->Names().empty()) << "ann's room opened again";

    // OK, then Back from the waiting screen should it still show: the rooms, and a new room.
    TapIn(sample::kBoxOkButton);
    int const back[4] = {sample::kBackButtonX0, sample::kBackButtonY0, sample::kBackButtonX1, sample::kBackButtonY1};
    auto const roomsShown = [](Picture const& s) { return s.HasButton(sample::kHostRoomButton) && !WaitingForTheRoom(s); };
    for (int attempt = 0; attempt < 3 && !WaitFor(5s, roomsShown); ++attempt)
        TapIn(back);
    ASSERT_TRUE(WaitFor(20s, roomsShown)) << "the error box did not lead back to the rooms";
    ASSERT_NO_FATAL_FAILURE(HostASecondRoomThatStaysOpen());
}

// Back on the waiting screen leaves the room: the joined room's host sees ann leave, the rooms
// screen lists again (a room opened after it shows), and ann's own room, hosted and then left
// the same way, closes in the lobby.
TEST_F(OnlineProgram, BackFromTheWaitingScreenLeavesTheRoom)
{
    Rooms rooms;
    OpenAnotherPlayersRoomAndTheRooms(rooms);
    if (HasFatalFailure())
        return;
    RoomHost& host = rooms[0];
    Tap(sample::kRoomColumnX0[0] + sample::kRoomColumnWidth / 2, sample::kListRowY0 + sample::kOnlineLineHeight / 2);
    ASSERT_TRUE(WaitFor(20s, [&](Picture const& s) { return RoomDetail(s); })) << "a tap on the row shows no detail";
    TapIn(sample::kJoinRoomButton);
    ASSERT_TRUE(WaitFor(20s, WaitingForTheRoom)) << "Join did not show the waiting screen";
    Within(20s, [&] { return host.Joins() != 0; });
    ASSERT_EQ(host.Joins(), 1) << "the host did not see ann join\n" << ConsoleTail();
    EXPECT_EQ(host.Leaves(), 0);

    int const back[4] = {sample::kBackButtonX0, sample::kBackButtonY0, sample::kBackButtonX1, sample::kBackButtonY1};
    TapIn(back);
    Within(20s, [&] { return host.Leaves() != 0; });
    EXPECT_EQ(host.Leaves(), 1) << "the host did not see ann leave\n" << ConsoleTail();
    EXPECT_EQ(host.LastLeft(), "ann");
    ASSERT_TRUE(WaitFor(20s, [&](Picture const& s) { return s.HasButton(sample::kHostRoomButton); }))
        << "Back did not lead to the rooms";
    Rooms const later = OpenRooms(mLobby->Port(), {"Laterroom"});
    ASSERT_TRUE(later.open);
    EXPECT_TRUE(WaitFor(30s, [&](Picture const& s) { return RoomRowsShown(s, 2); }))
        << "the rooms do not list again after leaving\n" << ConsoleTail();
    Show("online-room-left");

    TapIn(sample::kHostRoomButton);
    ASSERT_TRUE(WaitFor(20s, WaitingForTheRoom)) << "Host did not show the waiting screen";
    auto const hosting = [&] { return mLobby->Names().size() == 3; };
    ASSERT_TRUE(Within(20s, hosting)) << "ann's room did not open\n" << ConsoleTail();
    TapIn(back);
    Within(20s, [&] { return !hosting(); });
    EXPECT_EQ(mLobby->Names(), (std::vector<std::string>{kHostRoom, "Laterroom"})) << "ann's room stayed open";
    EXPECT_EQ(host.Joins(), 1);
}

void OnlineProgram::ChooseBobAmongTheFriends()
{
    TapIn(sample::kFriendsButton);
    int const y = sample::kListRowY0;
    ASSERT_TRUE(WaitFor(30s, [&](Picture const& s) {
        return s.HasButton(sample::kAddFriendButton) && s.HasText(sample::kOnlineLineX0, y + 4, sample::kOnlineLineX1, y + 32);
    })) << "the friends list does not show bob";
    auto const picked = [](Picture const& s) {
        return s.HasText(sample::kOnlineLineX0, sample::kFriendPickedY + 4, sample::kOnlineLineX1,
                         sample::kFriendPickedY + sample::kOnlineLineHeight);
    };
    EXPECT_TRUE(WaitFor(5s, [&](Picture const& s) { return !picked(s); }));
    // "Join" with nobody chosen does nothing.
    TapIn(sample::kJoinFriendButton);
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(WaitFor(5s, [&](Picture const& s) { return s.HasButton(sample::kAddFriendButton); }));
    Tap((sample::kOnlineLineX0 + sample::kOnlineLineX1) / 2, y + sample::kOnlineLineHeight / 2);
    ASSERT_TRUE(WaitFor(20s, picked)) << "a tap on bob's row does not choose him";
}

// bob's room is open: "Join" on bob finds his room and joins it.
TEST_F(OnlineProgram, JoinOnAFriendJoinsTheFriendsRoom)
{
    Rooms rooms = OpenRooms(mLobby->Port(), {"carol", "bob"});
    ASSERT_TRUE(rooms.open) << "the rooms did not open";
    RoomHost& other = rooms[0];
    RoomHost& bob = rooms[1];

    LogIn();
    if (HasFatalFailure())
        return;
    ChooseBobAmongTheFriends();
    if (HasFatalFailure())
        return;
    Show("online-friend-chosen");
    TapIn(sample::kJoinFriendButton);
    EXPECT_TRUE(WaitFor(20s, WaitingForTheRoom)) << "Join did not show the waiting screen";
    Within(30s, [&] { return bob.Joins() != 0; });
    EXPECT_EQ(bob.Joins(), 1) << "bob did not see ann join his room\n" << ConsoleTail();
    EXPECT_EQ(bob.LastJoined(), "ann");
    EXPECT_EQ(other.Joins(), 0);
}

// "Invite" on bob: bob's inbox holds an invitation from her, and a room of hers opens in the
// lobby for the match, the waiting screen over the friends.
TEST_F(OnlineProgram, InviteSendsTheFriendAnInvitationAndOpensARoom)
{
    LogIn();
    if (HasFatalFailure())
        return;
    std::string const bob = Session("bob");
    ASSERT_FALSE(bob.empty());
    // The invitations' count of bob's inbox: "8^<count>^<unread>^0|" among the types.
    auto invitations = [&] {
        std::string const reply = mService->Answer("f|74|" + bob);
        std::size_t const at = reply.find("|8^");
        return at == std::string::npos ? -1 : std::atoi(reply.c_str() + at + 3);
    };
    ASSERT_EQ(invitations(), 0);
    ChooseBobAmongTheFriends();
    if (HasFatalFailure())
        return;
    TapIn(sample::kInviteFriendButton);
    EXPECT_TRUE(WaitFor(20s, WaitingForTheRoom)) << "Invite did not show the waiting screen";
    Within(20s, [&] { return invitations() >= 1 && !mLobby->Names().empty(); }, 100ms);
    EXPECT_EQ(invitations(), 1) << "bob's inbox holds no invitation\n" << ConsoleTail();
    EXPECT_EQ(mLobby->Names(), std::vector<std::string>{"ann"});
    Show("online-friend-invited");
}

// bob has uploaded his avatar to the service: the friends screen asks for the friends'
// avatars and draws bob's picture at the left of his row, and ann, who has none, shows none.
TEST_F(OnlineProgram, TheFriendsScreenShowsEachFriendsAvatar)
{
    constexpr std::array<std::uint8_t, 3> kBobsColour = {200, 40, 210};
    std::string const tga = sample::AvatarImage(kBobsColour);
    std::string text;
    ASSERT_TRUE(vnwt::Codec::EncodeBase64(tga.data(), static_cast<std::uint32_t>(tga.size()), text));
    std::string const bob = Session("bob");
    ASSERT_FALSE(bob.empty());
    ASSERT_NE(mService->Answer("f|71|" + bob + "d|#" + text + "|").find("|r|s|"), std::string::npos);

    // The pixels of bob's colour in the avatar's place on row 0, and on row 1 (nobody's).
    auto avatarPixels = [&](Picture const& s, int row) {
        int const y0 = sample::kListRowY0 + row * sample::kListRowStep - 4;
        int n = 0;
        for (int y = Picture::Y(y0); y < Picture::Y(y0 + sample::kListRowStep); ++y)
            for (int x = Picture::X(sample::kFriendAvatarX0); x < Picture::X(sample::kFriendAvatarX0 + sample::kFriendAvatarWidth); ++x)
                n += CloseColour(s.At(x, y), kBobsColour, 24) ? 1 : 0;
        return n;
    };
    LogIn();
    if (HasFatalFailure())
        return;
    int const y = sample::kListRowY0;
    ASSERT_TRUE(mWindow.TapInUntil(
        sample::kFriendsButton, [](Picture const& s) { return s.HasButton(sample::kRoomsButton) && !s.HasButton(sample::kLoginButton); },
        [&](Picture const& s) {
            return s.HasButton(sample::kAddFriendButton) &&
                   s.HasText(sample::kOnlineLineX0 + sample::kFriendAvatarWidth, y + 4, sample::kOnlineLineX1, y + 32);
        }))
        << "the friends list does not show bob";
    // Most of the picture's square (scaled from the stage to the window).
    int const square = sample::kFriendAvatarSize * sample::kFriendAvatarSize * Picture::kHeight / 640 * Picture::kHeight / 640;
    EXPECT_TRUE(WaitFor(30s, [&](Picture const& s) { return avatarPixels(s, 0) > square / 2 && avatarPixels(s, 1) == 0; }))
        << "bob's avatar is not drawn on his row (" << avatarPixels(mWindow.Read(), 0) << " of " << square << " pixels)\n"
        << ConsoleTail();
    Show("online-friends-avatar");
}

// ann's own avatar, kept by the service, is downloaded at her login and drawn on her profile
// at the right end of her name's line, and nowhere else on the screen.
TEST_F(OnlineProgram, TheProfileShowsThePlayersOwnAvatar)
{
    constexpr std::array<std::uint8_t, 3> kAnnsColour = {30, 190, 120};
    std::string const tga = sample::AvatarImage(kAnnsColour);
    std::string text;
    ASSERT_TRUE(vnwt::Codec::EncodeBase64(tga.data(), static_cast<std::uint32_t>(tga.size()), text));
    std::string const ann = Session("ann");
    ASSERT_FALSE(ann.empty());
    ASSERT_NE(mService->Answer("f|71|" + ann + "d|#" + text + "|").find("|r|s|"), std::string::npos);

    // Pixels of her colour in the avatar's place, and on the rest of the screen.
    auto pixels = [&](Picture const& s, bool inPlace) {
        int const y0 = Picture::Y(sample::kProfileLineY[0] - 4), y1 = Picture::Y(sample::kProfileLineY[0] + sample::kOnlineLineHeight + 4);
        int const x0 = Picture::X(sample::kOwnAvatarX0), x1 = Picture::X(sample::kOwnAvatarX0 + sample::kFriendAvatarWidth);
        int n = 0;
        for (int y = 0; y < Picture::kHeight; ++y)
            for (int x = 0; x < Picture::kWidth; ++x)
                if (inPlace == (y >= y0 && y < y1 && x >= x0 && x < x1))
                    n += CloseColour(s.At(x, y), kAnnsColour, 24) ? 1 : 0;
        return n;
    };
    LogIn();
    if (HasFatalFailure())
        return;
    int const square = sample::kFriendAvatarSize * sample::kFriendAvatarSize * Picture::kHeight / 640 * Picture::kHeight / 640;
    EXPECT_TRUE(WaitFor(30s, [&](Picture const& s) { return pixels(s, true) > square / 2 && pixels(s, false) == 0; }))
        << "ann's avatar is not drawn on her profile (" << pixels(mWindow.Read(), true) << " of " << square
        << " pixels, " << pixels(mWindow.Read(), false) << " elsewhere)\n"
        << ConsoleTail();
    Show("online-profile-own-avatar");
}

// Offline, the store's "Add credits" leads to the online login; once logged in the store shows
// again instead of the profile, and there "Add credits" leads nowhere else.
TEST_F(OnlineProgram, AddCreditsInTheStoreLogsInAndComesBackToTheStore)
{
    ASSERT_TRUE(Open()) << mWindow.WhyNot();
    ASSERT_TRUE(mWindow.ReachMainMenu()) << mWindow.WhyNot();
    TapIn(kMultiplayerButton);
    ASSERT_TRUE(WaitFor(30s, [&](Picture const& s) { return s.HasButton(sample::kStoreButton) && !s.HasButton(kOptionsButton); }))
        << "the multiplayer screen shows no Store";
    TapIn(sample::kStoreButton);
    auto const store = [](Picture const& s) {
        return s.HasButton(sample::kAddCreditsButton) && !s.HasButton(sample::kStoreButton) &&
               s.HasText(sample::kStoreRowX0, sample::kStoreBankY, sample::kStorePriceX1, sample::kStoreBankY + 30);
    };
    ASSERT_TRUE(WaitFor(30s, store)) << "Store did not show the store with Add credits\n" << ConsoleTail();
    Show("online-store-offline");
    TapIn(sample::kAddCreditsButton);
    ASSERT_TRUE(WaitFor(30s, [&](Picture const& s) { return s.HasButton(sample::kLoginButton) && !s.HasButton(sample::kAddCreditsButton); }))
        << "Add credits did not lead to the login\n" << ConsoleTail();
    TypeTheLoginAndLogIn();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(WaitFor(60s, [&](Picture const& s) {
        return store(s) && !s.HasButton(sample::kLoginButton) && !s.HasButton(sample::kRoomsButton);
    })) << "the login did not lead back to the store\n" << ConsoleTail();
    Show("online-store-after-login");
    // Online, "Add credits" leaves the player where they are.
    TapIn(sample::kAddCreditsButton);
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(WaitFor(5s, [&](Picture const& s) { return store(s) && !s.HasButton(sample::kLoginButton); }));
}

} // namespace
} // namespace vntest::onlineprogram

namespace vntest::onlineprogram {
namespace {

// The width of the text on the friends list's row i, -1 when it has none.
int FriendRowWidth(Picture const& s, int i)
{
    int const y = sample::kListRowY0 + i * sample::kListRowStep;
    auto const [first, last] = s.TextSpan(sample::kOnlineLineX0, y + 4, sample::kOnlineLineX1, y + sample::kOnlineLineHeight);
    return first < 0 ? -1 : last - first;
}

// The login's Back gives up the login: the Multiplayer screen with its Online is back, and the
// service heard no login.
TEST_F(OnlineProgram, BackOnTheLoginLeadsBackToTheMultiplayerScreen)
{
    OpenTheLogin();
    if (HasFatalFailure())
        return;
    int const served = mService->Served();
    int const back[4] = {sample::kBackButtonX0, sample::kBackButtonY0, sample::kBackButtonX1, sample::kBackButtonY1};
    auto const multiplayer = [](Picture const& s) { return MultiplayerShown(s) && s.HasButton(sample::kOnlineButton); };
    ASSERT_TRUE(mWindow.TapInUntil(back, OnlineLoginShown, multiplayer)) << "Back on the login did not lead to Multiplayer\n"
                                                                         << ConsoleTail();
    Show("online-login-cancelled");
    EXPECT_FALSE(OnlineLoginShown(mWindow.Read()));
    EXPECT_EQ(mService->Served(), served) << "the service was asked something after the login was given up";
    // Online again leads to the login again.
    EXPECT_TRUE(mWindow.TapInUntil(sample::kOnlineButton, multiplayer, OnlineLoginShown)) << "Online did not lead to the login again";
}

// Remember me turned on and off again before the login: the next start shows the name in its
// field, no password and Remember me off, and no file keeps the password. On the profile, "Log
// out" leads back to the login, whose "Log in" logs in anew.
TEST_F(OnlineProgram, RememberMeLeftOffKeepsTheNameNotThePasswordAndLogOutLeadsBackToTheLogin)
{
    OpenTheLogin();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitFor(20s, RememberMeOff)) << "Remember me is not off at the first login";
    ASSERT_TRUE(mWindow.TapInUntil(sample::kRememberMeButton, RememberMeOff, RememberMeOn)) << "Remember me did not turn on";
    ASSERT_TRUE(mWindow.TapInUntil(sample::kRememberMeButton, RememberMeOn, RememberMeOff)) << "Remember me did not turn off";
    TypeTheLoginAndLogIn();
    if (HasFatalFailure())
        return;
    auto const profile = [](Picture const& s) {
        return s.HasButton(sample::kRoomsButton) && s.HasButton(sample::kLogoutButton) && !s.HasButton(sample::kLoginButton);
    };
    ASSERT_TRUE(WaitFor(60s, profile)) << "the login did not show the profile\n" << ConsoleTail();
    Show("online-profile-logout");

    ASSERT_TRUE(mWindow.TapInUntil(sample::kLogoutButton, profile, OnlineLoginShown)) << "Log out did not lead to the login\n"
                                                                                      << ConsoleTail();
    int const served = mService->Served();
    ASSERT_TRUE(mWindow.TapInUntil(sample::kLoginButton, OnlineLoginShown, profile)) << "Log in after Log out did not show the profile\n"
                                                                                     << ConsoleTail();
    EXPECT_GT(mService->Served(), served) << "the login after Log out asked the service nothing";

    StopAndExpectNoFileHoldsThePassword();
    OpenTheLogin();
    if (HasFatalFailure())
        return;
    auto const nameOnly = [](Picture const& s) {
        int const name[4] = {sample::kLoginNameField[0], sample::kLoginNameField[1] + 8, sample::kLoginNameField[2],
                             sample::kLoginNameField[3] - 8};
        int const password[4] = {sample::kLoginPasswordField[0], sample::kLoginPasswordField[1] + 8,
                                 sample::kLoginPasswordField[2], sample::kLoginPasswordField[3] - 8};
        return HasCentredText(s, name[0], name[1], name[2], name[3], 45) &&
               s.TextSpan(password[0], password[1], password[2], password[3]).first < 0 && RememberMeOff(s);
    };
    EXPECT_TRUE(WaitFor(20s, nameOnly)) << "the next start does not show the name alone with Remember me off";
    mWindow.Run(1s);
    EXPECT_TRUE(nameOnly(mWindow.Read())) << "a later frame";
    Show("online-login-not-remembered");
}

// A name typed on the friends screen and "Add": the service holds ann's request, which the
// named account can then accept; before, it had none to accept.
TEST_F(OnlineProgram, AddOnTheFriendsScreenSendsTheTypedAccountARequest)
{
    ASSERT_TRUE(RegisterAccount(*mService, "carol"));
    std::string const carol = Session("carol");
    ASSERT_FALSE(carol.empty());
    std::string const accept = "f|62|" + carol + "n|ann|c|1|";
    LogIn();
    if (HasFatalFailure())
        return;
    TapIn(sample::kFriendsButton);
    ASSERT_TRUE(WaitFor(30s, [&](Picture const& s) { return s.HasButton(sample::kAddFriendButton) && FriendRowWidth(s, 0) > 0; }))
        << "the friends screen did not show\n" << ConsoleTail();
    auto const keyboard = [](Picture const& s) { return !s.HasButton(sample::kAddFriendButton); };
    auto const friends = [](Picture const& s) { return s.HasButton(sample::kAddFriendButton); };
    ASSERT_TRUE(mWindow.TapInUntil(sample::kFriendNameField, friends, keyboard)) << "the name's keyboard did not open";
    Type("carol");
    int const field[4] = {sample::kFriendNameField[0], sample::kFriendNameField[1] + 8, sample::kFriendNameField[2],
                          sample::kFriendNameField[3] - 8};
    ASSERT_TRUE(WaitFor(20s, [&](Picture const& s) {
        return friends(s) && s.HasText(field[0], field[1], field[2], field[3]);
    })) << "the name did not come back into its field\n" << ConsoleTail();
    EXPECT_EQ(mService->Answer(accept).find("|r|s|"), std::string::npos) << "carol had a request before Add";
    TapIn(sample::kAddFriendButton);
    // An accepted request is gone: the first acceptance is kept.
    bool accepted = false;
    Within(30s, [&] { return accepted = accepted || mService->Answer(accept).find("|r|s|") != std::string::npos; });
    EXPECT_TRUE(accepted) << "the service holds no request from ann to carol\n" << ConsoleTail();
    Show("online-friend-added");
}

// Two friends, whom the service lists as its names compare ("Zachary" before "bob"): the
// friends screen shows them in the order players read, without regard to case, bob first.
TEST_F(OnlineProgram, TheFriendsListShowsTwoFriendsInAlphabeticalOrder)
{
    ASSERT_TRUE(RegisterAccount(*mService, "Zachary"));
    std::string const zachary = Session("Zachary"), ann = Session("ann");
    ASSERT_FALSE(zachary.empty());
    ASSERT_NE(mService->Answer("f|59|" + zachary + "n|ann|").find("|r|s|"), std::string::npos);
    ASSERT_NE(mService->Answer("f|59|" + ann + "n|Zachary|").find("|r|s|"), std::string::npos);
    std::string const listed = mService->Answer("f|61|" + ann);
    ASSERT_LT(listed.find("Zachary"), listed.find("bob")) << "the service's own order is already the players': " << listed;
    LogIn();
    if (HasFatalFailure())
        return;
    TapIn(sample::kFriendsButton);
    // Both rows drawn, the short name above the long one, and no third.
    bool const sorted = WaitFor(30s, [&](Picture const& s) {
        int const first = FriendRowWidth(s, 0), second = FriendRowWidth(s, 1);
        return s.HasButton(sample::kAddFriendButton) && first > 0 && second > first + 30 && FriendRowWidth(s, 2) < 0;
    });
    Picture const last = mWindow.Read();
    Show("online-friends-sorted");
    EXPECT_TRUE(sorted) << "the friends' rows are " << FriendRowWidth(last, 0) << ", " << FriendRowWidth(last, 1) << " and "
                        << FriendRowWidth(last, 2) << " wide (bob's should be the shorter, first)\n" << ConsoleTail();
}

} // namespace
} // namespace vntest::onlineprogram
