// The application object run headless on the null driver over the writer's data: the start-up
// trace over its nine frames, the regular frame's order and step clamp, pause and resume with
// the window, and start-up refusals of missing or damaged data.
#include "../data/GameDataFolder.h"

#include "App/AppMenuEnvironment.h"
#include "App/Application.h"
#include "App/GameplayState.h"
#include "Core/SystemTime.h"
#include "App/iZul.h"
#include "Data/FileManager.h"
#include "Data/FileSystemVnf.h"
#include "Data/GameSettings.h"
#include "Data/Language.h"
#include "Data/SettingsListener.h"
#include "Data/MultiplayerMatchSettings.h"
#include "Data/StringMgr.h"
#include "Hud/Input/AccelerometerBase.h"
#include "Hud/Input/GyroscopeBase.h"
#include "Hud/Input/Keyboard.h"
#include "Hud/Input/TouchScreenWin32.h"
#include "Multiplayer/Net/CWlanIPhone.h"
#include "Multiplayer/Online/QuorixManager.h"
#include "Scene/Manager/SceneSettings.h"
#include "gameplay/multiplayer/LoopbackLinks.h"
#include "support/FreePort.h"
#include "support/GameplayStateHost.h"

#include "vnf/app/Globals.h"
#include "vnf/net/Socket.h"
#include "vnf/console/Console.h"
#include "vnf/events/CoreEvent.h"
#include "vecta/Library.h"
#include "vecta/script/PlayerContext.h"
#include "vecta/text/GlyphProvider.h"
#include "vecta/text/GlyphTextureCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>


#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace gd = vntools::gamedata;

namespace {

std::vector<unsigned> gSleeps;

// The start-up and frame trace lines of captured output (the engine may log besides them).
std::string TraceLines(std::string const& out)
{
    std::string kept;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t end = out.find('\n', at);
        end = end == std::string::npos ? out.size() : end + 1;
        std::string const line = out.substr(at, end - at);
        for (char const* word : {"update\n", "step ", "InitAndroid", "NEW STATE"})
            if (line.rfind(word, 0) == 0) {
                kept += line;
                break;
            }
        at = end;
    }
    return kept;
}

void RecordSleep(unsigned microseconds)
{
    gSleeps.push_back(microseconds);
}

// The game's application with a clock the test sets and a record of the state's calls.
class HeadlessGame : public iZul {
public:
    void _Update(int dt) override { updates.push_back(dt); }
    void _Draw(int dt) override
    {
        ++draws;
        iZul::_Draw(dt);
    }
    bool IsLoading() override { return loading; }
    int32_t ReadDeviceTime() const override { return realClock ? iZul::ReadDeviceTime() : now; }
    std::string ReadDeviceLanguageCode() const override { return language; }

    std::vector<int> updates;
    int draws = 0;
    bool loading = false;
    bool realClock = false;
    int32_t now = 1000;
    std::string language = "de_DE";
};

class ApplicationHeadless : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Start-up enters the data folder; the test's own folder comes back afterwards.
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            oldCwd = cwd;
        ASSERT_TRUE(data.WriteGameData(gd::DefaultGameData()));
        gSleeps.clear();
        Application::g_enableRender = true;
        Application::g_ResumeRenderSkip = 3;
        Application::s_drawMask = 0x3037;
        oldSleep = Application::SetSleepFunction(&RecordSleep);
        // The trace is the console's: these tests read it.
        oldConsole = vnf::Console::SetOutputDebugString(true);
        vnf::init();
        game = new HeadlessGame;
        game->GetCreationSettings().contextFlags = 0;  // the null driver
    }
    void TearDown() override
    {
        delete game;
        vnf::DestroyGlobals();
        Application::SetSleepFunction(oldSleep);
        vnf::Console::SetOutputDebugString(oldConsole);
        if (!oldCwd.empty() && chdir(oldCwd.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << oldCwd;
    }
    // Runs the nine start-up frames.
    void StartUp()
    {
        for (int i = 0; i < 9; ++i)
            game->Update();
    }
    void Post(int kind)
    {
        vnf::SystemEvent e;
        e.type = vnf::AET_SYSTEM;
        e.value = kind;
        game->GetEventMgr()->PostEvent(e);
    }

    gametest::GameDataFolder data;
    HeadlessGame* game = nullptr;
    Application::SleepFunction oldSleep = nullptr;
    bool oldConsole = false;
    std::string oldCwd;
};

TEST_F(ApplicationHeadless, StartsUpInNineFramesWithTheTrace)
{
    EXPECT_EQ(Application::s_instance, game);
    testing::internal::CaptureStdout();
    game->Update();
    EXPECT_EQ(game->GetDevice(), nullptr) << "the first frame makes no device";
    game->Update();
    EXPECT_NE(game->GetDevice(), nullptr);
    EXPECT_TRUE(game->IsNullDriver());
    for (int i = 2; i < 8; ++i)
        game->Update();
    EXPECT_TRUE(game->updates.empty()) << "no regular frame before the step-8 frame";
    game->Update();
    std::string const trace = TraceLines(testing::internal::GetCapturedStdout());
    std::string const expected =
        "update\nNEW STATE NEW STATE\nstep 1\n"
        "update\nstep 2\n"
        "update\nInitAndroid step 2\nInitAndroid 1\nInitAndroid 2\nInitAndroid 3 0\nInitAndroid 4\nInitAndroid 5\n"
        "InitAndroid 6\nstep 3\n"
        "update\nNEW STATE 2 NEW STATE 2\nstep 4\n"
        "update\nstep 5\n"
        "update\nstep 6\n"
        "update\nstep 7\n"
        "update\nstep 8\n"
        "update\nstep 9\n";
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(game->GetStep(), 9);
    EXPECT_EQ(gSleeps, std::vector<unsigned>(8, 500000u)) << "every step but the first frame's sleeps 500 ms";
    EXPECT_EQ(game->GetProgressBars(), (std::vector<int>{100, 300, 400, 500, 700, 824, 924, 1024}));
    EXPECT_TRUE(game->IsStartupDone());
    ASSERT_NE(FileManager::s_mgr, nullptr);
    EXPECT_EQ(game->GetStringMgr()->getCurrentLanguage(), LANGUAGE_DE) << "the device's language";
    EXPECT_STREQ(game->GetStringMgr()->GetString("menu", "play"), "Spielen");
    EXPECT_EQ(game->GetScreenWidth(), 1024);
    EXPECT_EQ(game->GetScreenHeight(), 600);
    EXPECT_FALSE(game->GetDeviceProfile().manualBatching);
    EXPECT_FALSE(game->GetDeviceProfile().menuSoundOption);
    EXPECT_TRUE(game->GetDeviceProfile().postEffects);
    // The step-8 frame was also the first regular frame: the clock had not moved, so no update.
    EXPECT_TRUE(game->updates.empty());
    EXPECT_EQ(game->draws, 0) << "the null driver draws nothing";
    EXPECT_EQ(game->GetExitCode(), 0);
}

TEST_F(ApplicationHeadless, WithTheConsoleOffTheFramesTraceNothing)
{
    vnf::Console::SetOutputDebugString(false);
    testing::internal::CaptureStdout();
    StartUp();
    game->now += 16;
    game->Update();
    std::string const out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(game->updates.size(), 1u);
    EXPECT_EQ(TraceLines(out), "") << out;
}

TEST_F(ApplicationHeadless, RegularFramesPassTheClampedStepAndSkipEmptyOnes)
{
    StartUp();
    struct Frame {
        int advance;
        int expectedStep;
        bool updates;
    };
    Frame const frames[] = {{16, 16, true}, {0, 0, false}, {250, 100, true}, {99, 99, true},
                            {100, 100, true}, {-5, -5, false}, {33, 33, true}};
    for (Frame const& f : frames) {
        std::size_t const before = game->updates.size();
        game->now += f.advance;
        game->Update();
        EXPECT_EQ(game->GetLastFrameStep(), f.expectedStep) << f.advance;
        ASSERT_EQ(game->updates.size(), before + (f.updates ? 1u : 0u)) << f.advance;
        if (f.updates) {
            EXPECT_EQ(game->updates.back(), f.expectedStep);
        }
    }
    EXPECT_EQ(game->draws, 0) << "the null driver draws nothing";
}

TEST_F(ApplicationHeadless, EveryFrameTicksTheDeviceWhoseTimerGivesTheStep)
{
    game->realClock = true;
    StartUp();
    game->updates.clear();
    testing::internal::CaptureStdout();
    // Bounded by time, not by a count of frames: a busy machine may run few of them.
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (game->updates.empty() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        game->Update();
    }
    std::string const trace = TraceLines(testing::internal::GetCapturedStdout());
    ASSERT_FALSE(game->updates.empty()) << "the engine timer never moved";
    EXPECT_GT(game->updates.front(), 0);
    EXPECT_LE(game->updates.front(), 100);
    EXPECT_EQ(trace.rfind("update\nstep 10\n", 0), 0u) << trace.substr(0, 40);
}

TEST_F(ApplicationHeadless, LanguageFallsBackToEnglishWhenTheDataHasNoneForTheDevice)
{
    game->language = "ru_RU";
    StartUp();
    EXPECT_EQ(game->GetStringMgr()->getCurrentLanguage(), LANGUAGE_EN);
    EXPECT_STREQ(game->GetStringMgr()->GetString("menu", "play"), "Play");
    EXPECT_EQ(Application::LanguageFromCode("pt_BR"), LANGUAGE_BR);
    EXPECT_EQ(Application::LanguageFromCode("ru"), LANGUAGE_EN) << "Russian is never chosen automatically";
    EXPECT_EQ(Application::LanguageFromCode("es"), LANGUAGE_SP);
    EXPECT_EQ(Application::LanguageFromCode(""), LANGUAGE_EN);
}

TEST_F(ApplicationHeadless, TheRunningApplicationAnswersAndAppliesWhatItsSettingsHold)
{
    game->language = "fr_FR";
    StartUp();
    GameSettings* settings = GameSettings::GetInstance();
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(game->GetFileSystem(), nullptr);
    EXPECT_EQ(GameSettings::DefaultSaveFolder(), game->GetFileSystem()->SavesPath());
    EXPECT_EQ(settings->GetSaveFolder(), game->GetFileSystem()->SavesPath());
    EXPECT_EQ(SettingsListener::Ask<int>([](SettingsListener const& l) { return l.DeviceLanguage(); }), LANGUAGE_FR);
    settings->SetShowDebugInfo(true);
    EXPECT_TRUE(game->IsShowDebugInfo());
    game->SetShowDebugInfo(false);
    EXPECT_FALSE(settings->IsShowDebugInfo()) << "the application's own switch is what the settings report";
    settings->SetShowDebugInfo(true);
    Application::s_instance = nullptr;
    EXPECT_FALSE(settings->IsShowDebugInfo()) << "an application no longer running answers nothing";
    settings->SetShowDebugInfo(false);
    Application::s_instance = game;
    EXPECT_TRUE(game->IsShowDebugInfo());
}

// The scene and the sound manager read the running application's device switches through its
// settings listener; a profile a tool installs comes first, and without a running application
// the defaults serve.
TEST_F(ApplicationHeadless, TheSceneReadsTheRunningApplicationsDeviceSwitches)
{
    StartUp();
    auto running = [] {
        return SettingsListener::Ask<DeviceProfile const*>([](SettingsListener const& l) { return l.RunningDeviceProfile(); });
    };
    EXPECT_EQ(running(), &game->GetDeviceProfile());
    EXPECT_EQ(&SceneSettings::Get(), &game->GetDeviceProfile());
    DeviceProfile installed;
    SceneSettings::Install(&installed);
    EXPECT_EQ(&SceneSettings::Get(), &installed);
    SceneSettings::Install(nullptr);
    Application::s_instance = nullptr;
    EXPECT_EQ(running(), std::nullopt) << "an application no longer running answers nothing";
    DeviceProfile const& defaults = SceneSettings::Get();
    EXPECT_NE(&defaults, &game->GetDeviceProfile());
    EXPECT_EQ(defaults.highDetail, DeviceProfile().highDetail);
    Application::s_instance = game;
    EXPECT_EQ(&SceneSettings::Get(), &game->GetDeviceProfile());
}

TEST_F(ApplicationHeadless, NativePauseStopsFramesAndTheResumeIsRepostedWithinOneFrame)
{
    StartUp();
    handleTabletEvent(1);  // thumbnail
    EXPECT_FALSE(Application::g_enableRender);
    EXPECT_TRUE(game->IsPaused());
    EXPECT_EQ(Application::g_ResumeRenderSkip, 0);
    game->now += 16;
    game->Update();
    EXPECT_TRUE(game->updates.empty()) << "hidden: no update";
    EXPECT_EQ(Application::g_ResumeRenderSkip, 0) << "frames without rendering do not count";

    handleTabletEvent(0);  // full screen
    EXPECT_FALSE(Application::g_enableRender) << "re-posted, not yet taken";
    EXPECT_EQ(Application::g_ResumeRenderSkip, 1);
    game->now += 16;
    game->Update();
    EXPECT_TRUE(Application::g_enableRender) << "the re-posted events are all seen in one dispatch";
    EXPECT_FALSE(game->IsPaused());
    EXPECT_TRUE(game->IsSoundReactivate());
    EXPECT_EQ(Application::g_ResumeRenderSkip, 3);
    EXPECT_EQ(game->updates.size(), 1u);

    // Without a pause before it, a resume takes effect at once.
    handleTabletEvent(0);
    EXPECT_TRUE(Application::g_enableRender);
    EXPECT_EQ(Application::g_ResumeRenderSkip, 3);
}

// The resume that takes effect empties the menus' glyph textures; the re-posted ones do not.
TEST_F(ApplicationHeadless, TheResumeAfterANativePauseEmptiesTheGlyphTextures)
{
    StartUp();
    // The Flash player runs as a loaded movie would have started it.
    ASSERT_EQ(vecta::getDefaultContext(), nullptr);
    vecta::initialize(vecta::InitializationParameters{});
    auto stamp = [] {
        vecta::GlyphProvider* glyphs = vecta::getGlyphProvider(vecta::getDefaultContext());
        vecta::TextureCache* cache = glyphs ? glyphs->getTextureCache() : nullptr;
        return cache ? cache->resetStamp : ~std::uint64_t{0};
    };
    std::uint64_t const before = stamp();
    EXPECT_NE(before, ~std::uint64_t{0});
    handleTabletEvent(1);
    handleTabletEvent(0);
    EXPECT_EQ(stamp(), before) << "re-posted, not yet taken";
    game->now += 16;
    game->Update();
    EXPECT_TRUE(Application::g_enableRender);
    EXPECT_NE(stamp(), before) << "emptied as the resume took effect";
    vecta::finalize();
}

TEST_F(ApplicationHeadless, NativePauseWhileLoadingStopsOnlyRendering)
{
    StartUp();
    game->loading = true;
    handleTabletEvent(2);  // invisible
    EXPECT_FALSE(Application::g_enableRender);
    EXPECT_FALSE(game->IsPaused());
    // A loading frame does nothing while there is no loading screen.
    game->now += 16;
    game->Update();
    EXPECT_TRUE(game->updates.empty());
}

TEST_F(ApplicationHeadless, SystemEventsByKind)
{
    for (int i = 0; i < 4; ++i)
        game->Update();
    // Before start-up step 5, pause and resume are ignored.
    Post(0);
    game->Update();
    EXPECT_FALSE(game->IsPaused());
    while (game->GetStep() < 9)
        game->Update();
    Post(0);
    game->now += 10;
    game->Update();
    EXPECT_TRUE(game->IsPaused());
    EXPECT_FALSE(game->IsSoundReactivate());
    Post(1);
    game->now += 10;
    game->Update();
    EXPECT_FALSE(game->IsPaused());
    Post(2);
    game->now += 10;
    game->Update();
    EXPECT_TRUE(game->IsPaused());

    vnf::SystemEvent lowMemory;
    lowMemory.type = vnf::AET_SYSTEM;
    lowMemory.value = 6;
    EXPECT_TRUE(game->OnEvent(lowMemory));
    lowMemory.value = 9;
    EXPECT_FALSE(game->OnEvent(lowMemory));
    vnf::CoreEvent orientation;
    orientation.type = vnf::AET_ORIENTATION;
    EXPECT_TRUE(game->OnEvent(orientation));
    vnf::CoreEvent key;
    key.type = vnf::IET_KEY_PRESSED;
    EXPECT_FALSE(game->OnEvent(key));
}

TEST_F(ApplicationHeadless, QuitStopsTheRunLoop)
{
    StartUp();
    Post(3);
    game->Run();
    EXPECT_FALSE(game->IsRunning());
    EXPECT_EQ(game->GetExitCode(), 0);
}

TEST_F(ApplicationHeadless, TouchEventsReachTheTracker)
{
    StartUp();
    vnf::TouchPadEvent touch;
    touch.type = vnf::IET_TOUCHPAD_BEGAN;
    touch.touchId = 7;
    touch.position = {120, 340};
    EXPECT_TRUE(game->OnEvent(touch));
    // Queued until the frame's tracker update.
    EXPECT_EQ(game->GetTouchScreen()->GetTouchListSize(), 0);
    game->now += 16;
    game->Update();
    ASSERT_EQ(game->GetTouchScreen()->GetTouchListSize(), 1);
    TouchScreenBase::_TouchPointInfo const* info = game->GetTouchScreen()->getTouchPointInfo(7);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->active);
    EXPECT_TRUE(info->firstTouch);
    touch.type = vnf::IET_TOUCHPAD_ENDED;
    EXPECT_TRUE(game->OnEvent(touch));
    game->now += 16;
    game->Update();
    ASSERT_NE(game->GetTouchScreen()->getTouchPointInfo(7), nullptr);
    EXPECT_FALSE(game->GetTouchScreen()->getTouchPointInfo(7)->active);
    EXPECT_EQ(game->GetTouchScreen()->getTouchPoint(7), nullptr);
    game->now += TouchScreenBase::CLEAN_UP_DELAY + 1;
    game->Update();
    EXPECT_EQ(game->GetTouchScreen()->GetTouchListSize(), 0);
}

TEST_F(ApplicationHeadless, KeyPressesReachTheKeyboardAndTheMotionSensorsExist)
{
    StartUp();
    TabletKeyBoard('o');
    TabletKeyBoard('k');
    TabletKeyBoard(' ');
    ASSERT_NE(game->GetAccelerometer(), nullptr);
    ASSERT_NE(game->GetGyroscope(), nullptr);
    EXPECT_EQ(game->GetGyroscope()->getDPitchSmoothed(), 0.0f);
    ASSERT_NE(game->GetKeyboard(), nullptr);
    EXPECT_STREQ(game->GetKeyboard()->GetDisplayText(), "ok");
    game->RemoveKeyboard();
    TabletKeyBoard('x');
    EXPECT_STREQ(game->GetKeyboard()->GetDisplayText(), "x");
}

TEST_F(ApplicationHeadless, MissingOrDamagedDataStopsStartUpWithOneLine)
{
    struct Case {
        char const* name;
        std::string file;  // relative to the data folder; empty: removed
        std::string bytes;
        std::string expected;
    };
    std::string const table = data.Path() + "/data/Res.array";
    std::string const english = gd::StoredName("data/text/text_en.lang", gd::Storage::Compressed);
    std::string const damagedTable = gd::ResTable({{"data/a.bin", "a_bin"}}).substr(0, 12);
    Case const cases[] = {
        {"resource table damaged", "data/Res.array", damagedTable,
         "vexmoor: cannot start: the data file \"" + table + "\" is damaged\n"},
        {"string table damaged", english, "not a compressed file",
         "vexmoor: cannot start: the data file \"data/text/text_en.lang\" (string table text_en_lang) is missing or "
         "damaged\n"},
    };
    game->language = "en";
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(data.WriteGameData(gd::DefaultGameData()));
        data.Write(c.file, c.bytes);
        delete game;
        FileManager::Destroy();
        vnf::DestroyGlobals();
        vnf::init();
        game = new HeadlessGame;
        game->language = "en";
        game->GetCreationSettings().contextFlags = 0;
        testing::internal::CaptureStderr();
        game->Run();
        std::string const said = testing::internal::GetCapturedStderr();
        std::size_t const at = said.find(c.expected);
        EXPECT_NE(at, std::string::npos) << said;
        EXPECT_EQ(said.find("cannot start", at + c.expected.size()), std::string::npos) << said;
        EXPECT_FALSE(game->IsRunning());
        EXPECT_EQ(game->GetExitCode(), 1);
        EXPECT_FALSE(game->IsStartupDone());
    }
}

TEST(ApplicationServices, FixedAnswersAndNames)
{
    EXPECT_STREQ(Application::GetVersion(), "1.1.0");
    EXPECT_STREQ(Application::GetIGPCode(), "VMR3");
    EXPECT_EQ(Application::GetDeviceGeneration(), 2.5f);
    EXPECT_TRUE(Application::IsResolutionSupported({1280, 720}));
    EXPECT_FALSE(Application::IsResolutionSupported({1920, 1080}));
    int const orientations[] = {1, 2, 4, 8, 0, 0, 0};
    for (int type = 0; type < 7; ++type)
        EXPECT_EQ(Application::ConvertVNFOrientationEventTypeToVNFOriention(type), orientations[type]);
    EXPECT_EQ(Application::ConvertVNFOrientationEventTypeToVNFOriention(-1), 0);
    Application::StartAutoStartGame(true, "room 1");
    EXPECT_TRUE(Application::s_autoStartGame);
    EXPECT_TRUE(Application::s_autoStartGameHost);
    EXPECT_STREQ(Application::s_roomName, "room 1");
    Application::StopAutoStartGame();
    EXPECT_FALSE(Application::s_autoStartGame);
    Application::SetRoomName(nullptr);
    EXPECT_EQ(Application::s_roomName, nullptr);
}

} // namespace

namespace {

using commstest::LoopbackLinks;

// An in-game state that only records the links it is handed.
class LinkRecordingState : public GameplayState {
public:
    LinkRecordingState() : GameplayState(gametest::Machine(), gametest::Record()) {}
    void SetMatchLink(Comms* link) override { links.push_back(link); }
    std::vector<Comms*> links;
};

// The test's own match host on a port the system gives.
struct TestHost {
    CWlanIPhone link{false};
    TestHost()
    {
        link.m_port = 0;
        link.m_hooks.playerName = [] { return std::string("Rex"); };
        link.m_hooks.matchSettingsText = [] { return std::string("1|2|0|0|0|5|10|0|0|4|1|0"); };
        link.Start(true, nullptr, 0, false);
    }
};

// Frames of the game (which update its link) and of the other side until done holds; false
// after a generous 20 s.
template <typename Other, typename Done>
bool RunFrames(HeadlessGame& game, Other&& other, Done&& done)
{
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        game.now += 16;
        game.Update();
        other();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

// The application opens the match link as a client towards a host (the test's), hands it to the
// in-game state, and its frames alone carry the handshake to a connection id; opening again
// replaces it, ending it tells the in-game state, and each kind answers IsOnline by its type.
TEST_F(ApplicationHeadless, TheMatchLinkIsOpenedUpdatedByEveryFrameReplacedAndEnded)
{
    LoopbackLinks loopback;
    StartUp();
    LinkRecordingState state;
    EXPECT_EQ(game->GetComms(), nullptr);
    EXPECT_FALSE(game->IsNetConnected());
    EXPECT_FALSE(game->IsOnline()) << "no link and no session";

    TestHost host;
    ASSERT_NE(host.link.m_port, 0);
    ASSERT_TRUE(game->StartNetCommunication(Application::kConnectionLocal, false, "127.0.0.1", host.link.m_port));
    CWlanIPhone* link = game->GetComms();
    ASSERT_NE(link, nullptr);
    EXPECT_STREQ(link->m_hostAddress, "127.0.0.1");
    EXPECT_EQ(link->m_port, host.link.m_port);
    EXPECT_FALSE(link->m_host);
    EXPECT_TRUE(link->m_hooks.showMessage && link->m_hooks.loading && link->m_hooks.quitToMenu);
    // A link that lost its socket leaves the match for the menus it names.
    link->m_hooks.quitToMenu(3);
    EXPECT_EQ(Application::s_matchReturnMenu, 3);
    EXPECT_EQ(state.m_quitResult, 0);
    Application::s_matchReturnMenu = 0;
    state.m_quitResult = -1;
    ASSERT_EQ(state.links.size(), 1u);
    EXPECT_EQ(state.links[0], link) << "the in-game state is handed the new link";
    EXPECT_FALSE(game->IsOnline());
    // The game never calls the link's update itself here: its frames do.
    ASSERT_TRUE(RunFrames(*game, [&] { host.link.update(); }, [&] { return game->IsNetConnected(); }));
    EXPECT_EQ(link->m_connectionId, 1);
    EXPECT_EQ(host.link.CountNumDevices(), 1u);

    // Online, and a new link even of the same kind.
    ASSERT_TRUE(game->StartNetCommunication(Application::kConnectionOnline, false, "127.0.0.1", host.link.m_port));
    ASSERT_NE(game->GetComms(), nullptr);
    EXPECT_EQ(game->GetComms()->m_connectionMode, Application::kConnectionOnline);
    EXPECT_TRUE(game->IsOnline());
    EXPECT_FALSE(game->IsNetConnected()) << "a new link starts unconnected";
    ASSERT_EQ(state.links.size(), 3u);
    EXPECT_EQ(state.links[1], nullptr) << "the old link is taken away first";
    EXPECT_EQ(state.links[2], game->GetComms());

    game->EndNetCommunication();
    EXPECT_EQ(game->GetComms(), nullptr);
    EXPECT_FALSE(game->IsNetConnected());
    ASSERT_EQ(state.links.size(), 4u);
    EXPECT_EQ(state.links[3], nullptr);
    EXPECT_FALSE(game->StartNetCommunication(1, false, nullptr, 0)) << "no such kind of link";
    EXPECT_EQ(game->GetComms(), nullptr);
}

// A host link of the application admits the test's client; the online manager's hooks open the
// online link towards the lobby's match host, tell whether this device hosts clients, and
// keep the service's minimum version; a failed score upload or a host change without a match
// does nothing.
TEST_F(ApplicationHeadless, TheOnlineManagersMatchHooksOpenAndReadTheApplicationsLink)
{
    LoopbackLinks loopback;
    StartUp();
    ASSERT_NE(QuorixManager::Singleton, nullptr);
    QuorixManager::Hooks& hooks = QuorixManager::Singleton->m_hooks;
    ASSERT_TRUE(hooks.startNetCommunication && hooks.hostWithClients && hooks.minimumVersion &&
                hooks.scoreUploadFailed && hooks.hostChanged && hooks.refreshLobby);
    EXPECT_FALSE(hooks.hostWithClients()) << "no link";

    // Hosting on a port the system gives: an address makes the port count.
    ASSERT_TRUE(game->StartNetCommunication(Application::kConnectionLocal, true, "127.0.0.1", 0));
    CWlanIPhone* link = game->GetComms();
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->m_host);
    EXPECT_TRUE(game->IsNetConnected()) << "a host is connected at once";
    EXPECT_FALSE(hooks.hostWithClients()) << "no client yet";
    CWlanIPhone client(false);
    ASSERT_TRUE(client.Start(false, "127.0.0.1", link->m_port, true));
    ASSERT_TRUE(RunFrames(
        *game, [&] { client.update(); }, [&] { return client.GetConnectionId() == 1; }));
    EXPECT_TRUE(hooks.hostWithClients());

    hooks.startNetCommunication("127.0.0.1", 40123, false);
    ASSERT_NE(game->GetComms(), nullptr);
    EXPECT_EQ(game->GetComms()->m_connectionMode, Application::kConnectionOnline);
    EXPECT_FALSE(game->GetComms()->m_host);
    EXPECT_STREQ(game->GetComms()->m_hostAddress, "127.0.0.1");
    EXPECT_EQ(game->GetComms()->m_port, 40123);
    EXPECT_FALSE(hooks.hostWithClients()) << "a client link hosts nobody";

    // The room's master hosts the online match on the announced port, where a player's
    // online link finds it.
    std::uint16_t const port = vntest::FreeLoopbackUdpPort();
    ASSERT_GT(port, 0);
    hooks.startNetCommunication("127.0.0.1", port, true);
    ASSERT_NE(game->GetComms(), nullptr);
    EXPECT_EQ(game->GetComms()->m_connectionMode, Application::kConnectionOnline);
    EXPECT_TRUE(game->GetComms()->m_host);
    EXPECT_EQ(game->GetComms()->m_port, port);
    CWlanIPhone player(true);
    ASSERT_TRUE(player.Start(false, "127.0.0.1", port, true));
    ASSERT_TRUE(RunFrames(
        *game, [&] { player.update(); }, [&] { return player.GetConnectionId() == 1; }));
    EXPECT_TRUE(hooks.hostWithClients());
    game->EndNetCommunication();

    int const oldMinimum = Application::s_minimumVersion;
    hooks.minimumVersion(QuorixManager::VersionStrToNumber("1.2.0"));
    EXPECT_EQ(Application::s_minimumVersion, QuorixManager::VersionStrToNumber("1.2.0"));
    Application::s_minimumVersion = oldMinimum;
    hooks.scoreUploadFailed();
    hooks.hostChanged(false, "Rex");
}

// The menus' view of the link: hosts found by the search with their name and announced
// settings, the connection to the chosen one, the link's end; hosting from the menus.
TEST_F(ApplicationHeadless, TheMenusSeeTheHostsTheLinkFoundAndConnectToTheChosenOne)
{
    LoopbackLinks loopback;
    StartUp();
    AppMenuEnvironment env;
    EXPECT_FALSE(env.HasLink());
    EXPECT_EQ(env.GetLinkDeviceCount(), 0);
    std::string name;
    MultiplayerMatchSettings announced;
    EXPECT_FALSE(env.GetLinkDevice(0, name, announced));

    TestHost host;
    ASSERT_TRUE(game->StartNetCommunication(Application::kConnectionLocal, false, "127.0.0.1", host.link.m_port));
    ASSERT_TRUE(env.HasLink());
    CWlanIPhone& link = *game->GetComms();
    // The host's answer to the first request; the chosen host is not joined until asked.
    ASSERT_TRUE(RunFrames(*game, [&] { host.link.update(); }, [&] { return env.GetLinkDeviceCount() == 1; }));
    EXPECT_FALSE(env.IsLinkConnected());
    // The map table is the process's: the game's own is put back.
    std::array<int, MultiplayerMatchSettings::kMapCount> maps{};
    for (int i = 0; i < MultiplayerMatchSettings::kMapCount; ++i)
        maps[std::size_t(i)] = MultiplayerMatchSettings::MapIndexToWorldId(i);
    MultiplayerMatchSettings::SetMapWorldIds({-1, 5003, -1, -1, -1, -1, -1});
    bool const listed = env.GetLinkDevice(0, name, announced);
    MultiplayerMatchSettings::SetMapWorldIds(maps);
    ASSERT_TRUE(listed);
    EXPECT_EQ(name, "Rex");
    EXPECT_EQ(announced.GetWorldId(), 5003) << "the host's settings text, read";
    EXPECT_EQ(announced.GetMaxPlayers(), 4);
    EXPECT_FALSE(env.GetLinkDevice(1, name, announced));
    EXPECT_FALSE(env.GetLinkDevice(-1, name, announced));
    env.LinkMoveDeviceToSlotZero(0);
    env.LinkConnect(0);
    EXPECT_TRUE(env.IsLinkConnected());
    ASSERT_TRUE(RunFrames(*game, [&] { host.link.update(); }, [&] { return game->IsNetConnected(); }));
    EXPECT_EQ(link.m_connectionId, 1);
    EXPECT_FALSE(env.IsOnlineMatchHost());
    env.EndNetCommunication();
    EXPECT_FALSE(env.HasLink());

    // Hosting from the menus makes a local host link; the return menu is the application's.
    env.StartNetCommunication(true, nullptr);
    ASSERT_TRUE(env.HasLink());
    EXPECT_TRUE(game->GetComms()->m_host);
    EXPECT_FALSE(env.IsOnlineMatchHost()) << "a local host";
    env.SetMultiplayerReturnMode(3);
    EXPECT_EQ(Application::s_matchReturnMenu, 3);
    EXPECT_EQ(env.GetMultiplayerReturnMode(), 3);
    env.SetMultiplayerReturnMode(0);
    game->EndNetCommunication();
}

// Before the engine device exists the game's clock reads 0: the match link opened then keeps
// its own time, so its handshake still completes; the device's timer becomes the game's clock
// with the device.
TEST_F(ApplicationHeadless, BeforeTheDeviceTheMatchLinkKeepsItsOwnTimeAndConnects)
{
    LoopbackLinks loopback;
    EXPECT_FALSE(HasSystemTimeSource()) << "no device yet";
    TestHost host;
    ASSERT_TRUE(game->StartNetCommunication(Application::kConnectionLocal, false, "127.0.0.1", host.link.m_port));
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!game->IsNetConnected() && std::chrono::steady_clock::now() < until) {
        game->GetComms()->update();
        host.link.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(game->IsNetConnected()) << "the connect request was resent and answered";
    game->EndNetCommunication();
    StartUp();
    EXPECT_TRUE(HasSystemTimeSource()) << "the device's timer";
}

namespace {

// The test's own socket on 127.0.0.1: its discovery request is in the host's socket when sendto
// returns, so only the host's next update can answer it; the answer is awaited (at most 20 s).
class DiscoveryProbe {
public:
    DiscoveryProbe()
    {
        m_fd = vnf::net::Open(vnf::net::Protocol::Udp);
        if (m_fd != vnf::net::kNoSocket && !vnf::net::Bind(m_fd, vnf::net::Address{vnf::net::kLoopbackIp, 0}))
            vnf::net::Close(m_fd);
    }
    ~DiscoveryProbe() { vnf::net::Close(m_fd); }
    DiscoveryProbe(DiscoveryProbe const&) = delete;
    DiscoveryProbe& operator=(DiscoveryProbe const&) = delete;

    bool Ask(CWlanIPhone const& host)
    {
        std::uint8_t request[4];
        for (int i = 0; i < 4; ++i)
            request[i] = static_cast<std::uint8_t>(host.m_discoveryToken >> (8 * i));
        vnf::net::Address const to{vnf::net::kLoopbackIp, static_cast<std::uint16_t>(host.m_port)};
        return m_fd != vnf::net::kNoSocket &&
               vnf::net::SendTo(m_fd, request, sizeof request, to) == static_cast<long>(sizeof request);
    }
    // Whether an answer is waiting now (timeoutMs 0) or arrives within the time.
    bool Answer(CWlanIPhone const& host, CWlanIPhone::DiscoveryReply& reply, int timeoutMs)
    {
        if (m_fd == vnf::net::kNoSocket || vnf::net::Poll(m_fd, vnf::net::kReadable, timeoutMs) <= 0)
            return false;
        std::uint8_t bytes[1024];
        long const n = vnf::net::Recv(m_fd, bytes, sizeof bytes);
        return n > 0 && CWlanIPhone::ParseDiscoveryReply(bytes, std::size_t(n), host.m_discoveryToken, reply);
    }

private:
    vnf::net::SocketHandle m_fd = vnf::net::kNoSocket;
};

} // namespace

// A host made by the application answers a search with the player's multiplayer name, or the
// device's name when the player has none.
// The tests' hosts take a port the system chooses: another copy of the program hosting a match
// on this machine holds the match port.
struct AnyLocalPort {
    std::uint16_t old = CWlanIPhone::s_localPort;
    AnyLocalPort() { CWlanIPhone::s_localPort = 0; }
    ~AnyLocalPort() { CWlanIPhone::s_localPort = old; }
};

// A port held by another program: the host does not start and says why in one line.
TEST_F(ApplicationHeadless, AHostOnAPortTakenByAnotherCopySaysSo)
{
    LoopbackLinks loopback;
    StartUp();
    vnf::net::SocketHandle other = vnf::net::Open(vnf::net::Protocol::Udp);
    ASSERT_NE(other, vnf::net::kNoSocket);
    vnf::net::Address self{vnf::net::kLoopbackIp, 0};
    ASSERT_TRUE(vnf::net::Bind(other, self));
    ASSERT_TRUE(vnf::net::LocalAddress(other, self));
    AnyLocalPort any;
    CWlanIPhone::s_localPort = self.port;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(game->StartNetCommunication(Application::kConnectionLocal, true, nullptr, 0));
    std::string const err = testing::internal::GetCapturedStderr();
    vnf::net::Close(other);
    std::string const line = "vexmoor: the match port " + std::to_string(self.port) + " is taken";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    game->EndNetCommunication();
}

TEST_F(ApplicationHeadless, TheApplicationsHostAnswersASearchWithThePlayersName)
{
    LoopbackLinks loopback;
    AnyLocalPort any;
    StartUp();
    GameSettings* settings = GameSettings::GetInstance();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(game->StartNetCommunication(Application::kConnectionLocal, true, nullptr, 0));
    CWlanIPhone& host = *game->GetComms();
    ASSERT_NE(host.m_port, 0) << "the port the system gave";
    std::string const device = host.GetLocalDeviceName();
    struct Case {
        char const* multiplayerName;
        std::string shown;
    };
    Case const cases[] = {{"Ada", "Ada"}, {"", device}};
    for (Case const& c : cases) {
        std::snprintf(settings->m_multiplayerName, sizeof settings->m_multiplayerName, "%s", c.multiplayerName);
        DiscoveryProbe probe;
        ASSERT_TRUE(probe.Ask(host));
        CWlanIPhone::DiscoveryReply reply;
        ASSERT_TRUE(RunFrames(*game, [] {}, [&] { return probe.Answer(host, reply, 0); }));
        EXPECT_EQ(reply.name, c.shown) << "multiplayer name \"" << c.multiplayerName << "\"";
    }
    game->EndNetCommunication();
}

// The link is updated at the application's pause and resume and at the platform's pause and
// resume, without a frame: a search waiting at the host is answered by each of them alone.
TEST_F(ApplicationHeadless, PauseResumeAndThePlatformsPauseAndResumeUpdateTheLink)
{
    LoopbackLinks loopback;
    AnyLocalPort any;
    StartUp();
    ASSERT_TRUE(game->StartNetCommunication(Application::kConnectionLocal, true, nullptr, 0));
    CWlanIPhone& host = *game->GetComms();
    struct Case {
        char const* name;
        std::function<void()> event;
    };
    // The platform's pause comes while paused already, so only its own update can answer.
    Case const cases[] = {{"pause", [&] { game->Pause(); }},
                          {"platform pause", [] { handleTabletEvent(1); }},
                          {"resume", [&] { game->Resume(); }},
                          {"platform resume", [] { handleTabletEvent(0); }}};
    for (Case const& c : cases) {
        DiscoveryProbe probe;
        ASSERT_TRUE(probe.Ask(host));
        CWlanIPhone::DiscoveryReply reply;
        EXPECT_FALSE(probe.Answer(host, reply, 200)) << c.name << ": no update, no answer";
        c.event();
        EXPECT_TRUE(probe.Answer(host, reply, 20000)) << c.name;
    }
    game->EndNetCommunication();
}
