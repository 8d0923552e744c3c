#include "App/Application.h"

#include "Core/Memory.h"
#include "Core/Sys.h"
#include "Core/SystemTime.h"
#include "Data/FileManager.h"
#include "Data/FileStream.h"
#include "Data/FileSystemVnf.h"
#include "Data/GameSettings.h"
#include "Data/ResourcePath.h"
#include "Data/StringMgr.h"
#include "Hud/Input/AccelerometerBase.h"
#include "Hud/Input/GyroscopeBase.h"
#include "Hud/Input/Keyboard.h"
#include "Hud/Input/TouchScreenWin32.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "Multiplayer/Net/CWlanIPhone.h"
#include "App/GameplayState.h"
#include "App/GameMenus.h"
#include "App/IMenuManager.h"
#include "Scene/Engine/CustomFileSystem.h"
#include "Scene/Engine/CustomLumoraFactory.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Engine/CustomTexturePolicy.h"
#include "Sound/SoundManager.h"
#include "InGame/Gameplay.h"
#include "World/World.h"

#include "lumora/device/CVnfDevice.h"
#include "lumora/core/ITimer.h"
#include "lumora/gui/controls/IGUIEditBox.h"
#include "lumora/gui/controls/IGUIStaticText.h"
#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/io/IFileSystem.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/video/driver/C2DDriver.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/texture/CTextureManager.h"
#include "vnf/base/Saturate.h"
#include "vnf/console/Console.h"
#include "vnf/events/CoreEvent.h"
#include "vnf/memory/AllocationHooks.h"
#include "vnf/text/String.h"
#include "vecta/Library.h"
#include "vnwebtools/tracking/TrackingLog.h"

#include "platform/Screen.h"
#include "platform/Services.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

Application* Application::s_instance = nullptr;
int Application::s_drawMask = 0x3037;
bool Application::g_enableRender = true;
int Application::g_ResumeRenderSkip = 3;
bool Application::g_mustClearScreen = true;
char* Application::s_roomName = nullptr;
bool Application::s_autoStartGame = false;
bool Application::s_autoStartGameHost = false;
int Application::s_lastLobby = 0;
bool Application::s_gotoOnlineIAP = false;
int Application::s_pid = 0;
int Application::s_vgi = 0;
FramePacer Application::s_framePacer;

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
std::unique_ptr<FILE, FileCloser> gFrameLog;

constexpr int kSystemPause = 0;
constexpr int kSystemResume = 1;
constexpr int kSystemPauseOther = 2;
constexpr int kSystemQuit = 3;
constexpr int kSystemNativePause = 4;
constexpr int kSystemNativeResume = 5;
constexpr int kSystemLowMemory = 6;
// Milliseconds the loading screen shows before the briefing's voice starts.
constexpr int kBriefingVoiceDelayMs = 1500;

void Sleep(unsigned microseconds)
{
    usleep(microseconds);
}

Application::SleepFunction gSleep = &Sleep;
Application::SwapObserver gSwapObserver = nullptr;

int32_t DeviceTime()
{
    Application* app = Application::s_instance;
    lumora::IDevice* device = app ? app->GetDevice() : nullptr;
    return device && device->getTimer() ? static_cast<int32_t>(device->getTimer()->getTime()) : 0;
}

// Trace lines of the start-up and the frame loop: a hundred lines a second, so they go out only
// with the console's output switched on.
void Trace(char const* format, int value = 0)
{
    if (vnf::Console::IsOutputDebugString())
        vnf::Console::Print(format, value);
}

// Key presses of the platform's keyboard go to the text-entry buffer, and to the menus' text
// entry while it is open. The desktop's keys outside text (BackSpace 0xFF08, Return 0xFF0D)
// are the tablet's 0xF0xx keys.
int ForwardKey(int key)
{
    if (key >= 0xFF00 && key <= 0xFFFF)
        key = 0xF000 | (key & 0xFF);
    TabletKeyBoard(key);
    if (MenuManager* menus = MenuManager::s_instance; menus && menus->GetEnvironment().HasKeyboard())
        menus->GetEnvironment().GetKeyboard().OnKey(key);
    return 0;
}

} // namespace

Application::SleepFunction Application::SetSleepFunction(SleepFunction sleep)
{
    SleepFunction const old = gSleep;
    gSleep = sleep ? sleep : &Sleep;
    return old;
}

Application::SwapObserver Application::SetSwapObserver(SwapObserver observer)
{
    SwapObserver const old = gSwapObserver;
    gSwapObserver = observer;
    return old;
}

Application::Application() : vnf::App(vnf::kCreationDefault)
{
    InitMemory(0);
    // Naming the game's engine factory keeps it in the program (the game is a static library);
    // it took over during static initialisation, before any device.
    CustomLumoraFactory::Register();
    s_instance = this;
    m_stringMgr = std::make_unique<StringMgr>(0);
    GetInputMgr()->SetTabletHooks({&handleTabletEvent, &ForwardKey});
}

Application::~Application()
{
    RemoveKeyboard();
    SetSystemTimeSource(nullptr);
    FileStream::SetArchiveSource(nullptr);
    FileManager::Destroy();
    m_fileSystem.reset();
    std::free(s_roomName);
    s_roomName = nullptr;
    m_stringMgr.reset();
    if (m_touchScreen)
        GetEventMgr()->RemoveEventReceiver(m_touchScreen.get());
    m_touchScreen.reset();
    if (s_instance == this)
        s_instance = nullptr;
    // The menus' movies and the Flash player's textures are the driver's objects: they go
    // while it is still there.
    m_menus.reset();
    m_fpsText = nullptr;
    m_driver = nullptr;
    m_device = nullptr;
}

bool Application::Init(vnf::CreationSettings& settings)
{
    vnf::Strcpy_s(settings.appName, "Vexmoor 3");
    settings.width = kScreenWidth;
    settings.height = kScreenHeight;
    settings.colorBits = 16;
    settings.depthBits = 24;
    settings.vsync = 0;
    settings.contextFlags = 3;
    settings.deviceModel = "iphone4";
    settings.reserved2 = 1;
    settings.stencil = 1;
    settings.fullscreen = 0;
    settings.reserved5 = 2;
    settings.deviceFlag = 1;
    // Signals and the window's close button stop the run loop (there is no platform quit
    // event on the tablet).
    plat::InstallQuitSignals();
    DisableMemoryRegister();
    bool const made = vnf::App::Init(settings);
    EnableMemoryRegister();
    if (!made)
        return false;
    std::fprintf(stderr, plat::HasWindowSystem() ? "vexmoor: close the window or press Ctrl-C to stop\n"
                                                 : "vexmoor: press Ctrl-C (or send SIGTERM) to stop\n");
    return true;
}

void Application::FailStartup(std::string const& reason)
{
    std::fprintf(stderr, "vexmoor: cannot start: %s\n", reason.c_str());
    m_startupFailed = true;
    SetExitCode(1);
    Stop();
}

// ---- start-up and the frame loop ----

void Application::Update()
{
    if (plat::QuitRequested()) {
        Quit();
        return;
    }
    if (m_startupFailed)
        return;
    Trace("update\n");
    if (m_isLoad) {
        Trace("NEW STATE 2 NEW STATE 2\n");
        m_isLoad = false;
    }
    if (m_step == 0) {
        Trace("NEW STATE NEW STATE\n");
        // A menu manager the embedding program installed stays in charge.
        if (!MenuManager::s_instance)
            m_menus = std::make_unique<GameMenus>();
    } else if (m_step <= kStartupSteps) {
        InitAndroid(m_step);
        if (m_startupFailed)
            return;
        if (m_step == 1 && m_touchScreen)
            GetEventMgr()->AddEventReceiver(m_touchScreen.get(), 200, {});
    }
    // The counter goes on for ever; it stops short of overflowing.
    if (m_step < INT32_MAX)
        ++m_step;
    Trace("step %d\n", m_step);
    if (m_step <= kStartupSteps + 1)
        std::fflush(stdout);
    // The engine's tick: the timer the frame step is read from, and queued graphics tasks.
    if (m_device)
        m_device->run();
    if (m_step <= kStartupSteps) {
        // The counter runs on during start-up, so a resume cannot wait on it.
        if (g_ResumeRenderSkip <= 2)
            ++g_ResumeRenderSkip;
        return;
    }
    RegularFrame();
}

void Application::InitAndroid(int step)
{
    switch (step) {
    case 1:
        m_device = lumora::createDeviceEx(this);
        if (!m_device) {
            FailStartup("the engine device could not be created");
            return;
        }
        m_fileSystem = std::make_unique<FileSystemVnf>(vnf::m_appPath, vnf::m_savePath);
        m_touchScreen = std::make_unique<TouchScreenWin32>();
        m_accelerometer = std::make_unique<AccelerometerWin32>();
        m_gyroscope = std::make_unique<GyroscopeWin32>();
        break;
    case 2: {
        Trace("InitAndroid step %d\n", 2);
        InitDevice(m_device);
        Trace("InitAndroid 1\n");
        if (!FileManager::Init()) {
            FailStartup(FileManager::LastError());
            return;
        }
        Trace("InitAndroid 2\n");
        CustomFileSystem::MountDataArchives(m_device->getFileSystem());
        Trace("InitAndroid 3 %d\n", 0);
        Trace("InitAndroid 4\n");
        m_isLoad = true;
        Trace("InitAndroid 5\n");
        DrawProgressBar(100);
        Trace("InitAndroid 6\n");
        break;
    }
    case 3: DrawProgressBar(300); break;
    case 4: DrawProgressBar(400); break;
    case 5:
        DrawProgressBar(500);
        if (!Init(m_device)) {
            if (!m_startupFailed)
                FailStartup("the game could not start");
            return;
        }
        m_startupDone = true;
        DrawProgressBar(700);
        break;
    default: DrawProgressBar(step * 100 + 224); break;
    }
    gSleep(500000);
}

void Application::InitDevice(boost::intrusive_ptr<lumora::IDevice> const& device)
{
    if (m_fileSystem && m_fileSystem->FilesPath()[0] && chdir(m_fileSystem->FilesPath()) != 0)
        sys::println("cannot enter the data folder %s", m_fileSystem->FilesPath());
    m_device = device;
    m_driver = device ? device->getVideoDriver() : nullptr;
    // The game's clock is the device's timer once there is one; until then it reads 0 and the
    // match link keeps its own time.
    SetSystemTimeSource(device ? &DeviceTime : nullptr);
    m_lastTime = ReadDeviceTime();
    std::srand(static_cast<unsigned>(m_lastTime));
    m_screenWidth = kScreenWidth;
    m_screenHeight = kScreenHeight;
    lumora::core::dimension2d<int> const viewport = ViewportSize();
    m_screenScaleX = static_cast<float>(viewport.Width / kScreenWidth);
    m_screenScaleY = static_cast<float>(viewport.Height / kScreenHeight);
    CreateFPSText();
    m_deviceProfile = DeviceProfile{};
    m_deviceProfile.manualBatching = false;
    m_deviceProfile.menuSoundOption = false;
    if (m_driver && m_driver->getTextureManager())
        m_driver->getTextureManager()->setPolicySelector(
            std::make_unique<CustomTexturePolicySelector>(m_driver->getTextureManager()));
}

bool Application::Init(boost::intrusive_ptr<lumora::IDevice>)
{
    if (CustomSceneManager* scene = CustomSceneManager::Get())
        scene->Init();
    return true;
}

lumora::core::dimension2d<int> Application::ViewportSize() const
{
    if (m_driver && m_driver->getCurrentRenderTarget())
        return m_driver->getCurrentRenderTarget()->getSize();
    return {kScreenWidth, kScreenHeight};
}

void Application::DrawProgressBar(int right)
{
    m_progressBars.push_back(right);
    lumora::gui::IGUIEnvironment* gui = m_device ? m_device->getGUIEnvironment() : nullptr;
    if (!m_driver || !gui)
        return;
    // A white static text of the engine's GUI; the environment keeps every bar, so each frame
    // draws all of them, the newest over the rest (and so does the debug information's GUI pass).
    if (boost::intrusive_ptr<lumora::gui::IGUIStaticText> bar =
            gui->addStaticText(L"", {0, 500, right, 510}, false, true, nullptr, -1, false)) {
        bar->setBackgroundColor(lumora::video::SColor(0xFFFFFFFF));
        bar->setOverrideColor(lumora::video::SColor(0xFFFFFFFF));
    }
    m_driver->beginScene();
    m_driver->clearBuffers(3);
    m_driver->beginScene2D();
    gui->drawAll();
    m_driver->endScene2D();
    m_driver->endScene();
    SwapBuffers(7);
}

void Application::SwapBuffers(int flags)
{
    if (gSwapObserver)
        gSwapObserver(flags);
    m_driver->swapBuffers(flags);
}

int32_t Application::ReadDeviceTime() const
{
    return DeviceTime();
}

bool Application::LogFramesTo(char const* path)
{
    gFrameLog.reset(std::fopen(path, "w"));
    return gFrameLog != nullptr;
}

void Application::ResetTiming()
{
    m_lastTime = ReadDeviceTime();
}

bool Application::IsNullDriver() const
{
    return !m_driver || m_driver->getDriverType() == lumora::video::EDT_NULL;
}

void Application::RegularFrame()
{
    m_reloadFrameDrawn = false;
    if (IsLoading()) {
        _LoadingRefreshCallback();
        return;
    }
    vnf::App::Update();
    if (plat::QuitRequested()) {
        Quit();
        return;
    }
    if (!g_enableRender)
        return;
    int32_t const now = ReadDeviceTime();
    int dt = static_cast<int>(static_cast<uint32_t>(now) - static_cast<uint32_t>(m_lastTime));
    m_lastTime = now;
    if (dt >= kFrameStepLimit)
        dt = kFrameStepLimit;
    m_lastFrameStep = dt;
    if (m_touchScreen)
        m_touchScreen->update(now);
    UpdateMatchLink();
    if (dt > 0) {
        m_gameTime += dt;
        _Update(dt);
    }
    if (m_device && !IsNullDriver()) {
        _Draw(dt);
        if (gFrameLog) {
            std::fprintf(gFrameLog.get(), "%lld\n", static_cast<long long>(m_gameTime));
            std::fflush(gFrameLog.get());
        }
    }
    if (m_gyroscope && m_gyroscopeEnabled)
        m_gyroscope->update(dt);
    if (SoundManager::s_instance)
        SoundManager::s_instance->Update(dt);
    if (g_ResumeRenderSkip <= 2)
        ++g_ResumeRenderSkip;
    if (auto const wait = s_framePacer.WaitAfterFrame(FramePacer::Clock::now()); wait > wait.zero())
        std::this_thread::sleep_for(wait);
}

void Application::_LoadingRefreshCallback()
{
    // The load's first stage (run as the loading state gains focus) makes the loading screen.
    GameplayState* gameplay = GameplayState::s_instance;
    if (!gameplay || !gameplay->HasLoadingScreen())
        return;
    vnf::App::Update();
    if (plat::QuitRequested()) {
        Quit();
        return;
    }
    int32_t const now = ReadDeviceTime();
    int const dt = static_cast<int>(static_cast<uint32_t>(now) - static_cast<uint32_t>(m_lastTime));
    if (dt > 0)
        _Update(dt);
    m_lastTime = now;
    IMenuManager* menus = IMenuManager::s_instance;
    if (!g_enableRender) {
        if (menus)
            menus->Update(dt);
        return;
    }
    UpdateMatchLink();
    gameplay->UpdateMultiplayerMatchSettings();
    if (menus)
        menus->Update(dt);
    // The briefing's voice waits until the loading screen has been up a while.
    if (gameplay->IsLoadingScreenVisible()) {
        MenuManager::MenuInfo const* current =
            MenuManager::s_instance ? MenuManager::s_instance->GetMenuInfo(MenuManager::kCurrentMovie) : nullptr;
        if (current && current->m_stackTime > kBriefingVoiceDelayMs)
            gameplay->StartBriefingSound();
        gameplay->StartBriefingMusic();
    }
    if (IsNullDriver())
        return;
    Prepare(0);
    lumora::video::SColor colour(0);
    if (GetClearColor(colour)) {
        m_driver->setClearColor(colour);
        m_driver->beginScene();
        m_driver->clearBuffers(3);
    } else {
        m_driver->beginScene();
    }
    gameplay->DrawBriefingBackground(false);
    if (MenuManager::s_instance && m_driver->getCurrentRenderTarget()) {
        auto const size = m_driver->getCurrentRenderTarget()->getSize();
        MenuManager::s_instance->Draw(0, 0, size.Width, size.Height, false);
    }
    m_driver->endScene();
    SwapBuffers(0);
    Present(0);
}

// The reload runs within one update and its scene is being rebuilt: the checkpoint screen (and
// the other menus) over a clear screen, at most one frame per frame step, the first at once.
void Application::DrawReloadFrame()
{
    if (!g_enableRender || !m_device || IsNullDriver())
        return;
    int32_t const now = ReadDeviceTime();
    int const since = static_cast<int>(static_cast<uint32_t>(now) - static_cast<uint32_t>(m_reloadFrameTime));
    if (m_reloadFrameDrawn && since < kReloadFrameMs)
        return;
    m_reloadFrameDrawn = true;
    m_reloadFrameTime = now;
    Prepare(0);
    m_driver->beginScene();
    m_driver->setClearColor(lumora::video::SColor(0x00000000));
    m_driver->clearBuffers(3);
    if (MenuManager::s_instance && m_driver->getCurrentRenderTarget()) {
        auto const size = m_driver->getCurrentRenderTarget()->getSize();
        MenuManager::s_instance->Draw(0, 0, size.Width, size.Height, false);
    }
    m_driver->endScene();
    SwapBuffers(0);
    Present(0);
}

void Application::_Draw(int dt)
{
    // The scene's animations stand while the level is paused and follow its slow motion.
    auto const* gameplay = dynamic_cast<Gameplay const*>(GameplayState::s_instance);
    World const* world = gameplay ? gameplay->GetWorld() : nullptr;
    lumora::scene::CSceneManager* scene = m_device ? m_device->getSceneManager() : nullptr;
    if (scene && !(gameplay && gameplay->m_paused))
        scene->update(static_cast<float>(dt) * (world ? world->GetSpeedFactor() : 1.0f), false);
    ShowKeyboardEditBox();
    if (ShouldRender() || g_mustClearScreen) {
        Prepare(0);
        _DrawOnScreen(0);
        SwapBuffers(0);
        Present(0);
        m_fps = m_driver->getFPS();
        if (m_showDebugInfo)
            UpdateFPSText();
    }
}

void Application::ShowKeyboardEditBox()
{
    lumora::gui::IGUIEnvironment* gui = m_device ? m_device->getGUIEnvironment() : nullptr;
    if (!gui)
        return;
    MenuManager* menus = MenuManager::s_instance;
    MenuTextKeyboard const* keyboard =
        menus && menus->GetEnvironment().HasKeyboard() ? &menus->GetEnvironment().GetKeyboard() : nullptr;
    if (!keyboard || !keyboard->IsEditing()) {
        // The box keeps no focus after the edit: the next screen's keys are not its own.
        if (m_keyboardEditBox && m_keyboardEditShown) {
            m_keyboardEditBox->setVisible(false);
            if (gui->hasFocus(m_keyboardEditBox.get()))
                gui->removeFocus(m_keyboardEditBox.get());
        }
        m_keyboardEditShown = false;
        return;
    }
    if (!m_keyboardEditShown) {
        // The movie's numbers may be any size: the far corner is saturated, not wrapped.
        auto far = [](int at, int size) { return vnf::SaturateCast<int>(static_cast<double>(at) + size); };
        lumora::core::rect<int> const at(keyboard->m_x, keyboard->m_y, far(keyboard->m_x, keyboard->m_width),
                                         far(keyboard->m_y, keyboard->m_height));
        // A GUI cleared since the last edit no longer holds the old box.
        if (!m_keyboardEditBox || !m_keyboardEditBox->getParent())
            m_keyboardEditBox = gui->addEditBox(L"", at, true, nullptr, -1);
        if (!m_keyboardEditBox)
            return;
        m_keyboardEditBox->setRelativePosition(at);
        m_keyboardEditBox->setPasswordBox(keyboard->m_type == MenuTextKeyboard::kPassword, L'*');
        m_keyboardEditBox->setVisible(true);
        gui->setFocus(m_keyboardEditBox.get());
        m_keyboardEditShown = true;
    }
    // The typed characters are ASCII letters, digits, "_" and "." only.
    std::string const& text = keyboard->GetText();
    std::wstring const shown(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(text.size(), 16)));
    m_keyboardEditBox->setText(shown.c_str());
}

void Application::_DrawOnScreen(int screen)
{
    lumora::video::SColor colour(0);
    // Every pass clears to black, whatever the state asks.
    GetClearColor(colour);
    m_driver->beginScene();
    m_driver->setClearColor(lumora::video::SColor(0x00000000));
    m_driver->clearBuffers(3);
    // The frame's own counts: the driver's totals are the last frame's, the same before and
    // after each part.
    auto calls = [this] { return static_cast<int>(m_driver->getDrawCallsInFrame()); };
    int const start = calls();
    if (s_drawMask & 0x37)
        Draw3D(screen);
    m_drawCalls3D = calls() - start;
    // This frame's queued debug drawing: the 3D over the scene, the 2D over the HUD.
    CustomSceneManager* scene = CustomSceneManager::Get();
    if (scene)
        scene->FlushRenderDebug();
    Draw2D(screen);
    if (scene)
        scene->FlushRenderDebug2D();
    int const beforeMenus = calls();
    if (m_drawMenus && (s_drawMask & 0x2000)) {
        GameplayState* gameplay = GameplayState::s_instance;
        if (gameplay)
            gameplay->DrawBriefingBackground(false);
        GameSettings const* settings = GameSettings::GetInstance();
        // Over play the menus (the HUD's movies among them) draw only while paused or while the
        // settings show the HUD.
        bool const menus = !gameplay || !gameplay->HasWorld() || gameplay->IsPaused() || !settings ||
                           settings->IsHUDvisible();
        if (menus && MenuManager::s_instance && m_driver->getCurrentRenderTarget()) {
            auto const size = m_driver->getCurrentRenderTarget()->getSize();
            MenuManager::s_instance->Draw(0, 0, size.Width, size.Height, screen == 1);
        }
    }
    m_drawCallsSWF = calls() - beforeMenus;
    m_drawCallsTotal = calls() - start;
    int const beforeGUI = calls();
    lumora::gui::IGUIEnvironment* gui = m_device ? m_device->getGUIEnvironment() : nullptr;
    if (m_showDebugInfo && gui) {
        m_driver->beginScene2D();
        gui->drawAll();
        m_driver->endScene2D();
    }
    m_drawCallsGUI = calls() - beforeGUI;
    m_driver->endScene();
}

// ---- events, pause and resume ----

bool Application::OnEvent(vnf::CoreEvent const& event)
{
    switch (event.type) {
    case vnf::AET_ORIENTATION: return true;
    case vnf::AET_SYSTEM: return OnEventSystem(static_cast<vnf::SystemEvent const&>(event).value);
    case vnf::AET_DISPLAY: {
        int const kind = static_cast<vnf::DisplayEvent const&>(event).display;
        if (kind == 4) {
            int width = 0, height = 0;
            GetWindowSize(width, height);
            m_flashScaleX = static_cast<float>(width) / (kScreenWidth * m_screenScaleX);
            m_flashScaleY = static_cast<float>(height) / (kScreenHeight * m_screenScaleY);
            m_flashScaleMode = 3;
        }
        return kind >= 0 && kind <= 4;
    }
    case vnf::IET_KEY_PRESSED:
    case vnf::IET_KEY_RELEASED:
        // Seen by every receiver: not consumed.
        OnMenuKey(static_cast<vnf::KeyboardEvent const&>(event));
        return false;
    case vnf::IET_TOUCHPAD_BEGAN:
    case vnf::IET_TOUCHPAD_MOVED:
    case vnf::IET_TOUCHPAD_ENDED: {
        if (!m_touchScreen)
            return true;
        return m_touchScreen->OnEvent(event);
    }
    default: return false;
    }
}

bool Application::OnEventSystem(int kind)
{
    switch (kind) {
    case kSystemPause:
    case kSystemPauseOther:
        if (m_startupDone)
            Pause();
        return true;
    case kSystemResume:
        if (m_startupDone)
            Resume();
        return true;
    case kSystemQuit: Quit(); return true;
    case kSystemNativePause: NativePause(); return true;
    case kSystemNativeResume:
        if (NativeResume())
            if (TrackingLog* tracking = TrackingLog::GetInstance())
                tracking->AddEntryResume();
        return true;
    case kSystemLowMemory: return true;
    default: return false;
    }
}

void Application::Pause()
{
    m_soundReactivate = false;
    if (m_paused)
        return;
    // The link's pending acknowledgements and pings go out before the frames stop.
    UpdateMatchLink();
    // The level comes back under its in-game menu (the HUD's next frame takes the request).
    if (GameplayState const* gameplay = GameplayState::s_instance; gameplay && gameplay->TakesBackgroundPause())
        RequestPause();
    else if (gameplay && gameplay->IsPausedOutsideMatch())
        ShowBackgroundUnderAddFunds();
    if (SoundManager::s_instance)
        SoundManager::s_instance->DeactivateContext();
    m_paused = true;
}

// The purchase screen over a paused level keeps the HUD's background behind it while away.
void Application::ShowBackgroundUnderAddFunds()
{
    MenuManager* menus = MenuManager::s_instance;
    if (!menus)
        return;
    MenuBase const* funds = menus->GetMenuByName("menu_addFunds", MenuManager::kAllMovies);
    if (!funds || !funds->IsVisible())
        return;
    if (MenuBase* background = menus->GetMenuByName("menu_Background", MenuManager::kAllMovies))
        background->Show();
}

void Application::Resume()
{
    if (!m_paused)
        return;
    UpdateMatchLink();
    m_soundReactivate = true;
    if (SoundManager::s_instance)
        SoundManager::s_instance->ActivateContext();
    m_paused = false;
}

void Application::NativePause()
{
    if (!IsLoading())
        Pause();
    g_enableRender = false;
    g_ResumeRenderSkip = 0;
    UpdateMatchLink();
}

bool Application::NativeResume()
{
    UpdateMatchLink();
    if (g_ResumeRenderSkip <= 2) {
        // Seen again within this frame's dispatch, which runs until the queue is empty.
        vnf::SystemEvent again;
        again.type = vnf::AET_SYSTEM;
        again.value = kSystemNativeResume;
        GetEventMgr()->PostEvent(again);
        ++g_ResumeRenderSkip;
        return false;
    }
    // The glyph textures may be gone with the context the system took away in the background.
    if (vecta::getDefaultContext())
        vecta::clearGlyphTextureCaches(nullptr);
    Resume();
    g_enableRender = true;
    g_ResumeRenderSkip = 3;
    if (SoundManager::s_instance && m_soundReactivate)
        SoundManager::s_instance->ActivateContext();
    return true;
}

int handleTabletEvent(int state)
{
    Application* app = Application::s_instance;
    if (app)
        app->OnEventSystem(state == 0 ? kSystemNativeResume : kSystemNativePause);
    return 0;
}

void Application::Quit()
{
    EndNetCommunication();
    Stop();
}

Keyboard* Application::GetKeyboard()
{
    if (!m_keyboard) {
        m_keyboard = std::make_unique<Keyboard>();
        SetTabletKeyboard(m_keyboard.get());
    }
    return m_keyboard.get();
}

void Application::RemoveKeyboard()
{
    SetTabletKeyboard(nullptr);
    m_keyboard.reset();
}

void Application::ResetTouchScreen()
{
    if (m_touchScreen)
        m_touchScreen->Reset();
}

void Application::SetDualScreenSupportedFeature()
{
    m_deviceProfile.motionBlur = false;
    m_deviceProfile.sprintEffect = false;
    m_deviceProfile.overlayDepthOfField = false;
}

bool Application::LoadLanguage(TypeLanguage language)
{
    if (m_stringMgr->SetLanguage(language))
        return true;
    sys::println("%s", m_stringMgr->LastError().c_str());
    return false;
}
