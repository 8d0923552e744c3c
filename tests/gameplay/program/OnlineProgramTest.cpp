// The program's online screens against the project's player service and lobby server, both
// started here on loopback ports the system chooses: from the main menu, Multiplayer, Online,
// the name and password typed on the keyboard, Log in, and the profile the service's account
// fills. The window is read back and checked at each step. Every wait is bounded; the program
// and the servers are stopped by the test.
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include "vntools/LobbyServer.h"
#include "vntools/LsdbDefaultEffects.h"
#include "vntools/PlayerService.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleOnline.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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

constexpr int kWidth = 1024;
constexpr int kHeight = 600;

// The window's pixels as the X server holds them.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::array<std::uint8_t, 3>> rgb;
    std::array<std::uint8_t, 3> At(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
    bool Valid() const { return width == kWidth && height == kHeight; }
};

Picture Read(unsigned long window)
{
    Picture shot;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return shot;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(dpy, window, &attributes)) {
        XImage* image = XGetImage(dpy, window, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (image) {
            shot.width = attributes.width;
            shot.height = attributes.height;
            shot.rgb.resize(static_cast<std::size_t>(shot.width * shot.height));
            for (int y = 0; y < shot.height; ++y)
                for (int x = 0; x < shot.width; ++x) {
                    unsigned long const p = XGetPixel(image, x, y);
                    shot.rgb[static_cast<std::size_t>(y * shot.width + x)] = {
                        static_cast<std::uint8_t>((p >> 16) & 0xFF), static_cast<std::uint8_t>((p >> 8) & 0xFF),
                        static_cast<std::uint8_t>(p & 0xFF)};
                }
            XDestroyImage(image);
        }
    }
    XCloseDisplay(dpy);
    return shot;
}

bool Close(std::array<std::uint8_t, 3> const& a, std::array<std::uint8_t, 3> const& b, int tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > tolerance)
            return false;
    return true;
}

// The menus' stage (960 x 640) fitted into the window, centred.
int ToWindowX(int x)
{
    return (kWidth - sample::kMenuStageWidth * kHeight / sample::kMenuStageHeight) / 2 +
           x * kHeight / sample::kMenuStageHeight;
}
int ToWindowY(int y)
{
    return y * kHeight / sample::kMenuStageHeight;
}

// A button of the stage: its colour near both ends, clear of its centred label.
bool HasButton(Picture const& s, int const (&r)[4])
{
    int const y = ToWindowY((r[1] + r[3]) / 2);
    return Close(s.At(ToWindowX(r[0] + 10), y), sample::kMenuButtonColour, 20) &&
           Close(s.At(ToWindowX(r[2] - 10), y), sample::kMenuButtonColour, 20);
}

// The columns of white (text) pixels in a rectangle of the stage: the first and the last, in
// stage pixels; {-1, -1} when there is none.
std::pair<int, int> TextSpan(Picture const& s, int x0, int y0, int x1, int y1)
{
    int first = -1, last = -1;
    for (int x = ToWindowX(x0); x < ToWindowX(x1); ++x)
        for (int y = ToWindowY(y0); y < ToWindowY(y1); ++y)
            if (Close(s.At(x, y), {255, 255, 255}, 60)) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    auto back = [](int x) { return x < 0 ? -1 : (x - ToWindowX(0)) * sample::kMenuStageHeight / kHeight; };
    return {back(first), back(last)};
}

// A text centred in the line from x0 to x1 about `width` stage pixels wide (within half of it).
bool HasCentredText(Picture const& s, int x0, int y0, int x1, int y1, int width)
{
    auto const [first, last] = TextSpan(s, x0, y0, x1, y1);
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

class OnlineProgram : public testing::Test {
protected:
    void SetUp() override
    {
        mXvfb = FindProgram("Xvfb");
        mXdotool = FindProgram("xdotool");
        if (mXvfb.empty() || mXdotool.empty())
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        mServer = std::make_unique<ScopedXvfb>(mXvfb, "1100x640x24");
        if (mServer->Display().empty())
            GTEST_SKIP() << "Xvfb did not start";
        mDisplay = std::make_unique<ScopedDisplay>(mServer->Display());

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
        if (mProgram) {
            mProgram->Signal(SIGTERM);
            mProgram->Wait(30s);
        }
        mService.reset();
        mLobby.reset();
    }

    void OpenTheLogin();
    bool Open()
    {
        mWindow = 0;
        std::string const data = mRoot.Path() + "/app/native/data";
        fs::create_directories(data);
        fs::create_directories(mRoot.Path() + "/data");
        std::string error;
        if (!vntools::lsdb::WriteDefaultEffects(data) || !sample::WriteSampleData(data, &error)) {
            ADD_FAILURE() << "sample data: " << error;
            return false;
        }
        ProcessOptions options;
        options.set["HOME"] = mRoot.Path() + "/data";
        // The login's key file goes beside the sandbox, not into the user's folders.
        options.set["XDG_CONFIG_HOME"] = mRoot.Path() + "/config";
        options.set["VN_PLAYER_SERVICE"] = "127.0.0.1:" + std::to_string(mService->Port());
        mProgram = std::make_unique<RunningProgram>(std::vector<std::string>{VN_PROGRAM}, options);
        if (!mProgram->Started() || !mProgram->WaitForOutput("to stop\n", 60s))
            return false;
        auto const deadline = Clock::now() + 30s;
        while (Clock::now() < deadline && !mWindow) {
            FILE* pipe = popen((mXdotool + " search --name Vexmoor 2>/dev/null").c_str(), "r");
            char line[64];
            if (pipe && std::fgets(line, sizeof line, pipe))
                mWindow = std::stoul(line);
            if (pipe)
                pclose(pipe);
            Run(100ms);
        }
        return mWindow != 0;
    }
    // Waits `time` while the program runs, reading what it writes.
    void Run(std::chrono::milliseconds time)
    {
        auto const end = Clock::now() + time;
        while (Clock::now() < end) {
            if (mProgram)
                mProgram->WaitForOutput("\x01", 1ms);
            std::this_thread::sleep_for(20ms);
        }
    }
    void Tap(int x, int y)
    {
        std::string const w = std::to_string(mWindow);
        EXPECT_EQ(RunBounded({mXdotool, "mousemove", "--window", w, std::to_string(ToWindowX(x)),
                              std::to_string(ToWindowY(y)), "mousedown", "1"},
                             10s),
                  0);
        Run(150ms);
        EXPECT_EQ(RunBounded({mXdotool, "mouseup", "1"}, 10s), 0);
        Run(100ms);
    }
    void TapIn(int const (&r)[4]) { Tap((r[0] + r[2]) / 2, (r[1] + r[3]) / 2); }
    // Keys typed into the window, then Return.
    void Type(std::string const& text)
    {
        std::string const w = std::to_string(mWindow);
        EXPECT_EQ(RunBounded({mXdotool, "type", "--window", w, "--delay", "80", text}, 30s), 0);
        Run(300ms);
        EXPECT_EQ(RunBounded({mXdotool, "key", "--window", w, "Return"}, 10s), 0);
    }
    // Waits until the window shows what `shows` asks, at most `limit`; the last picture is kept
    // when it never does.
    bool WaitFor(std::chrono::seconds limit, std::function<bool(Picture const&)> const& shows)
    {
        auto const deadline = Clock::now() + limit;
        Picture s;
        while (Clock::now() < deadline) {
            s = Read(mWindow);
            if (s.Valid() && shows(s))
                return true;
            Run(250ms);
        }
        Keep(s);
        return false;
    }
    // The window as it is now, kept under `name` in VN_TEST_SHOTS when that is set.
    void Show(char const* name)
    {
        if (std::getenv("VN_TEST_SHOTS"))
            Keep(Read(mWindow), name);
    }
    void Keep(Picture const& s, std::string name = {})
    {
        std::string ppm = "P6\n" + std::to_string(s.width) + " " + std::to_string(s.height) + "\n255\n";
        for (auto const& px : s.rgb)
            ppm.append(reinterpret_cast<char const*>(px.data()), 3);
        name = name.empty() ? "online-shot" + std::to_string(++mShots) + ".ppm" : name + ".ppm";
        std::string path;
        if (char const* folder = std::getenv("VN_TEST_SHOTS")) {
            path = std::string(folder) + "/" + name;
            if (FILE* f = std::fopen(path.c_str(), "wb")) {
                std::fwrite(ppm.data(), 1, ppm.size(), f);
                std::fclose(f);
            }
        } else {
            path = mShotDir.Write(name, ppm);
        }
        std::printf("the window as last seen: %s\n", path.c_str());
    }

    // The end of the program's console log (VN_CONSOLE), for a failure's message.
    std::string ConsoleTail() const
    {
        std::string text;
        if (FILE* f = std::fopen((mRoot.Path() + "/data/consoleOutput.txt").c_str(), "rb")) {
            char chunk[4096];
            std::size_t n;
            while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
                text.append(chunk, n);
            std::fclose(f);
        }
        return text.size() > 6000 ? text.substr(text.size() - 6000) : text;
    }

    TempDir mRoot, mShotDir;
    int mShots = 0;
    std::string mXvfb, mXdotool;
    std::unique_ptr<ScopedXvfb> mServer;
    std::unique_ptr<ScopedDisplay> mDisplay;
    std::unique_ptr<LobbyThread> mLobby;
    std::unique_ptr<vntools::PlayerService> mService;
    std::unique_ptr<RunningProgram> mProgram;
    unsigned long mWindow = 0;
};

// The program started, then the title, Multiplayer and Online up to the login screen.
void OnlineProgram::OpenTheLogin()
{
    ASSERT_TRUE(Open()) << (mProgram ? mProgram->Output().substr(0, 2000) : "");
    int const title[4] = {330, 420, 630, 500};
    ASSERT_TRUE(WaitFor(60s, [&](Picture const& s) { return HasButton(s, title); })) << "the title screen did not show";
    Tap(480, 460);
    int const multiplayer[4] = {330, 420, 630, 490};
    int const local[4] = {330, 220, 630, 290};
    int const options[4] = {330, 320, 630, 390};
    ASSERT_TRUE(WaitFor(30s, [&](Picture const& s) { return HasButton(s, multiplayer) && HasButton(s, options); }))
        << "the main menu did not show";
    TapIn(multiplayer);
    ASSERT_TRUE(WaitFor(30s, [&](Picture const& s) {
        return HasButton(s, local) && HasButton(s, sample::kOnlineButton) && !HasButton(s, options);
    })) << "the multiplayer screen shows no Online";
    TapIn(sample::kOnlineButton);
    ASSERT_TRUE(WaitFor(30s, [&](Picture const& s) { return HasButton(s, sample::kLoginButton); }))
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
    ASSERT_TRUE(WaitFor(20s, [&](Picture const& s) { return !HasButton(s, sample::kLoginButton); }))
        << "the keyboard did not open";
    Type("ann");
    ASSERT_TRUE(WaitFor(20s, [&](Picture const& s) {
        return HasButton(s, sample::kLoginButton) && HasCentredText(s, nameLine[0], nameLine[1], nameLine[2], nameLine[3], 45);
    })) << "the name did not come back into its field\n" << ConsoleTail();
    // The password shows as stars.
    int const passwordLine[4] = {sample::kLoginPasswordField[0], sample::kLoginPasswordField[1] + 8,
                                 sample::kLoginPasswordField[2], sample::kLoginPasswordField[3] - 8};
    TapIn(sample::kLoginPasswordField);
    ASSERT_TRUE(WaitFor(20s, [&](Picture const& s) { return !HasButton(s, sample::kLoginButton); }))
        << "the keyboard did not open for the password";
    Type("annpw7");
    ASSERT_TRUE(WaitFor(20s, [&](Picture const& s) {
        return HasButton(s, sample::kLoginButton) &&
               TextSpan(s, passwordLine[0], passwordLine[1], passwordLine[2], passwordLine[3]).first >= 0;
    })) << "the password did not come back into its field";
    Show("online-login");

    // Log in: the profile shows the account's name, centred and as wide as three letters, and
    // the lines of its rank, counts and news.
    TapIn(sample::kLoginButton);
    auto line = [](int i) {
        return std::array<int, 2>{sample::kProfileLineY[i] + 4, sample::kProfileLineY[i] + sample::kOnlineLineHeight};
    };
    auto const profileShown = [&](Picture const& s) {
        if (HasButton(s, sample::kLoginButton))
            return false;
        auto const name = line(0);
        if (!HasCentredText(s, sample::kOnlineLineX0, name[0], sample::kOnlineLineX1, name[1], 45))
            return false;
        for (int i = 1; i < 4; ++i) {
            auto const l = line(i);
            if (TextSpan(s, sample::kOnlineLineX0, l[0], sample::kOnlineLineX1, l[1]).first < 0)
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
        return TextSpan(s, sample::kOnlineLineX0, r[0], sample::kOnlineLineX1, r[1]).first >= 0;
    };
    TapIn(sample::kLeaderboardButton);
    EXPECT_TRUE(WaitFor(30s, [&](Picture const& s) {
        return !HasButton(s, sample::kLeaderboardButton) && rowText(s, 0) && !rowText(s, 1);
    })) << "the leaderboard shows no entry of hers";
    Show("online-leaderboard");
    int const back[4] = {sample::kBackButtonX0, sample::kBackButtonY0, sample::kBackButtonX1, sample::kBackButtonY1};
    TapIn(back);
    ASSERT_TRUE(WaitFor(20s, [&](Picture const& s) { return HasButton(s, sample::kLeaderboardButton); }))
        << "Back did not lead to the profile";
    // The friends: bob, and nobody else.
    TapIn(sample::kFriendsButton);
    EXPECT_TRUE(WaitFor(30s, [&](Picture const& s) {
        return HasButton(s, sample::kAddFriendButton) && rowText(s, 0) && !rowText(s, 1);
    })) << "the friends list does not show bob";
    Show("online-friends");

    // Another run: the login remembered fills both fields and logs in again; the password is
    // in no file of the sandbox.
    mProgram->Signal(SIGTERM);
    EXPECT_EQ(mProgram->Wait(30s), 0);
    mProgram.reset();
    std::error_code ec;
    for (auto const& entry : fs::recursive_directory_iterator(mRoot.Path(), ec)) {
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
               TextSpan(s, passwordLine[0], passwordLine[1], passwordLine[2], passwordLine[3]).first >= 0;
    })) << "the remembered login is not in the fields";
    TapIn(sample::kLoginButton);
    EXPECT_TRUE(WaitFor(60s, profileShown)) << "the remembered login did not show the profile";
}

} // namespace
} // namespace vntest::onlineprogram
