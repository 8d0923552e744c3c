#pragma once
// The game's application object: the one object the framework creates, initialises, runs and
// destroys. It owns the engine device and the input objects, starts the game over its first
// nine frames (one step a frame, drawing a growing progress bar), then runs the per-frame
// update and draw, turns the platform's window states into pause and resume, and holds the
// process-wide switches other subsystems read. Abstract: the game's class (iZul) answers the
// state-dependent operations. Exactly one exists, reachable through s_instance; main thread
// only, except the framework's event queue into which the resume re-posts itself.
#include "App/FramePacer.h"
#include "Core/DeviceProfile.h"
#include "Data/Language.h"
#include "Data/SettingsListener.h"

#include "lumora/device/IDevice.h"
#include "lumora/core/rect.h"
#include "lumora/video/image/SColor.h"
#include "vnf/app/App.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumora::video {
class IVideoDriver;
}
namespace vnf {
struct KeyboardEvent;
}
namespace lumora::gui {
class IGUIEditBox;
class IGUIStaticText;
}
class FileSystemVnf;
class GameMenus;
class GameState;
class StringMgr;
class AccelerometerWin32;
class Comms;
class CWlanIPhone;
class GyroscopeWin32;
class Keyboard;
class TouchScreenWin32;

class Application : public vnf::App {
public:
    static constexpr int kScreenWidth = 1024;
    static constexpr int kScreenHeight = 600;
    static constexpr int kStartupSteps = 8;
    static constexpr int kFrameStepLimit = 100;
    // The most often a checkpoint reload draws its screen.
    static constexpr int kReloadFrameMs = 33;

    Application();
    ~Application() override;

    static Application* s_instance;
    static int s_drawMask;
    // Paces the regular frames (unlimited unless the program's start sets a rate).
    static FramePacer s_framePacer;
    // Writes a line to `path` for each frame drawn: the game's time then, in ms (the sum of the
    // frames' steps), flushed at once. False, with nothing written, when it cannot be opened.
    static bool LogFramesTo(char const* path);

    // ---- framework ----
    bool OnEvent(vnf::CoreEvent const& event) override;
    bool Init(vnf::CreationSettings& settings) override;
    void Update() override;
    bool IsExternalDisplaySupport() override { return false; }

    // ---- the game's part, in slot order ----
    // The game start (start-up step 5). False stops the start-up.
    virtual bool Init(boost::intrusive_ptr<lumora::IDevice> device);
    virtual void Quit();
    virtual void _Draw(int dt);
    virtual void _DrawOnScreen(int screen);
    virtual void Draw3D(int screen) {}
    virtual void Draw2D(int screen) {}
    virtual void _Update(int dt) {}
    virtual bool GetClearColor(lumora::video::SColor& colour) { return false; }
    virtual bool ShouldRender() { return true; }
    virtual bool IsLoading() { return false; }
    // False (logged) when the language's string table is missing or damaged.
    virtual bool LoadLanguage(TypeLanguage language);
    virtual GameState* GetCurrentState() = 0;

    // The touch tracker forgets every point (a state change must not carry a touch over).
    void ResetTouchScreen();
    // The text-entry buffer, created on first use.
    Keyboard* GetKeyboard();
    void RemoveKeyboard();
    void SetDrawMenus(bool on) { m_drawMenus = on; }
    bool IsDrawMenus() const { return m_drawMenus; }
    void RequestPause() { m_pauseRequested = true; }
    void ClearPauseRequest() { m_pauseRequested = false; }
    bool IsPauseRequested() const { return m_pauseRequested; }
    void Pause();
    void Resume();
    void ResetTiming();
    bool IsNullDriver() const;
    static void LoadingRefreshCallback();
    void _LoadingRefreshCallback();
    // A frame of the menus alone, drawn from within a checkpoint reload.
    void DrawReloadFrame();
    static float GetDeviceGeneration() { return 2.5f; }
    void SetDualScreenSupportedFeature();

    // ---- services ----
    char const* GetResourcePath(char const* name, bool = false);
    char const* GetResourcePath(int id, bool = false);
    static bool IsSoftObfuscatedRes(char const* name);
    static TypeLanguage GetDeviceLanguage();
    static TypeLanguage LanguageFromCode(char const* code);
    static char const* GetVersion() { return "1.1.0"; }
    static char const* GetIGPCode() { return "VMR3"; }
    static bool IsResolutionSupported(lumora::core::dimension2d<int> const& size) { return size.Height <= 720; }
    // ---- the match link (ApplicationLink.cpp) ----
    // Connection types of the match link.
    static constexpr int kConnectionLocal = 0;
    static constexpr int kConnectionOnline = 2;
    // Replaces the match link by a new one of the type (always a new one) and starts it as
    // host or as client towards the address (searching the local network without one); the
    // in-game state is handed the new link. False when no link could be made or started.
    bool StartNetCommunication(int type, bool host, char const* address, unsigned short port);
    // The link's last update, then it is gone (the in-game state is told).
    void EndNetCommunication();
    // A link that hosts, or a client's live connection with its id.
    bool IsNetConnected() const;
    CWlanIPhone* GetComms() const { return m_comms.get(); }
    // With a link: whether it is an online one; without: logged in to the player service.
    bool IsOnline() const;
    bool IsWifiEnabled(bool) const { return true; }
    // The player service's minimum game version as a number (0 until it is known).
    static int s_minimumVersion;
    // The menus a match left for: 1 the online menus, 3 the local multiplayer menus (0 none).
    static int s_matchReturnMenu;
    // The address of the web portal in the current language, or empty when the language has
    // none. Links are logged only: this platform has no browser to hand them to.
    std::string GoToVNLive();
    static void SetRoomName(char const* name);
    // An invitation opens the multiplayer menus at once: a running level is left for them.
    static void StartAutoStartGame(bool host, char const* room);
    static void StopAutoStartGame();
    static void SetLastLobby(int lobby) { s_lastLobby = lobby; }
    void SetGyroscopeEnabled(bool) { m_gyroscopeEnabled = false; }
    bool IsGyroscopeEnabled() const { return m_gyroscopeEnabled; }
    void EnableOrientationNotification(bool enable) { SetSupportedOrientations(enable ? 12 : 0); }
    // A window has no platform status bar: the request is only kept.
    void ShowStatusBar(bool shown) { m_statusBarShown = shown; }
    bool IsStatusBarShown() const { return m_statusBarShown; }
    bool m_statusBarShown = true;
    static int ConvertVNFOrientationEventTypeToVNFOriention(int type);

    // ---- state read by others ----
    lumora::IDevice* GetDevice() const { return m_device.get(); }
    lumora::video::IVideoDriver* GetDriver() const { return m_driver; }
    StringMgr* GetStringMgr() const { return m_stringMgr.get(); }
    TouchScreenWin32* GetTouchScreen() const { return m_touchScreen.get(); }
    // Motion sensors: nothing on this platform feeds them, so they read as still.
    AccelerometerWin32* GetAccelerometer() const { return m_accelerometer.get(); }
    GyroscopeWin32* GetGyroscope() const { return m_gyroscope.get(); }
    FileSystemVnf* GetFileSystem() const { return m_fileSystem.get(); }
    DeviceProfile const& GetDeviceProfile() const { return m_deviceProfile; }
    bool IsStartupDone() const { return m_startupDone; }
    bool IsPaused() const { return m_paused; }
    bool IsSoundReactivate() const { return m_soundReactivate; }
    int GetStep() const { return m_step; }
    int GetLastFrameStep() const { return m_lastFrameStep; }
    int GetScreenWidth() const { return m_screenWidth; }
    int GetScreenHeight() const { return m_screenHeight; }
    float GetScreenScaleX() const { return m_screenScaleX; }
    float GetScreenScaleY() const { return m_screenScaleY; }
    float GetFlashScaleX() const { return m_flashScaleX; }
    float GetFlashScaleY() const { return m_flashScaleY; }
    int GetFps() const { return m_fps; }
    bool IsShowDebugInfo() const { return m_showDebugInfo; }
    void SetShowDebugInfo(bool on) { m_showDebugInfo = on; }
    // ---- the debug line (ApplicationDebugLine.cpp) ----
    struct DebugLine {
        int fps = 0, cost = 0, drawCalls = 0, drawCalls3D = 0, drawCallsSWF = 0, primitives = 0;
        int visibleRooms = 0, rooms = 0;
        std::string cameraRoom;
        int x = 0, y = 0, z = 0;
        int objects = 0, objectsTotal = 0;
        int investigatedNodes = 0, pathRequests = 0;
        int sound[3] = {0, 0, 0};
    };
    static std::string DebugLineText(DebugLine const& line);
    // ARGB: grey within budget, then cyan, sky blue and blue as the cost grows or the path
    // finder works hard.
    static std::uint32_t DebugLineBackground(int cost, int investigatedNodes);
    // The line's static text of the engine's GUI (null before the device).
    lumora::gui::IGUIStaticText* GetFPSText() const { return m_fpsText.get(); }
    // Debug shapes over the game (the HUD's aiming boxes); off in play.
    bool IsDebugRender() const { return m_debugRender; }
    void SetDebugRender(bool on) { m_debugRender = on; }
    // The right edges of the progress bars drawn so far, oldest first.
    std::vector<int> const& GetProgressBars() const { return m_progressBars; }

    static bool g_enableRender;
    static int g_ResumeRenderSkip;
    static bool g_mustClearScreen;
    static char* s_roomName;
    static bool s_autoStartGame;
    static bool s_autoStartGameHost;
    static int s_lastLobby;
    // The online login was opened on the way to buying credits; its completion goes on there.
    static bool s_gotoOnlineIAP;
    // The product's numbers on the online services (store and usage log); a release sets them.
    static int s_pid;
    static int s_vgi;

    // Test seams: the start-up's pause between steps, and a look at each frame just before
    // its buffer swap (flags as given to the swap: 7 for start-up bars, 0 for frames).
    using SleepFunction = void (*)(unsigned microseconds);
    static SleepFunction SetSleepFunction(SleepFunction sleep);
    using SwapObserver = void (*)(int flags);
    static SwapObserver SetSwapObserver(SwapObserver observer);

protected:
    // The engine timer's time in milliseconds; 0 without a device.
    virtual int32_t ReadDeviceTime() const;
    // The platform's language code (at least two letters).
    virtual std::string ReadDeviceLanguageCode() const;
    // Stops start-up: one line naming what failed, the run loop ends, main returns 1.
    void FailStartup(std::string const& reason);

private:
    void ShowBackgroundUnderAddFunds();
    void InitAndroid(int step);
    void UpdateMatchLink();
    void SetMatchLinkOfGameplay(Comms* link);
    // The device-dependent set-up (start-up step 2).
    void InitDevice(boost::intrusive_ptr<lumora::IDevice> const& device);
    void RegularFrame();
    void DrawProgressBar(int right);
    void CreateFPSText();
    void UpdateFPSText();
    // While the menus' keyboard is up, its typed text in the engine's edit box over the
    // keyboard's rectangle; hidden again once the edit ends.
    void ShowKeyboardEditBox();
    void SwapBuffers(int flags);
    bool OnEventSystem(int kind);
    // A key of the keyboard device for the menus (ApplicationKeys.cpp).
    void OnMenuKey(vnf::KeyboardEvent const& key);
    bool NativeResume();
    void NativePause();
    lumora::core::dimension2d<int> ViewportSize() const;

    friend int handleTabletEvent(int state);

    boost::intrusive_ptr<lumora::IDevice> m_device;
    lumora::video::IVideoDriver* m_driver = nullptr;
    std::unique_ptr<FileSystemVnf> m_fileSystem;
    std::unique_ptr<TouchScreenWin32> m_touchScreen;
    std::unique_ptr<Keyboard> m_keyboard;
    // The match link, null without a network match.
    std::unique_ptr<CWlanIPhone> m_comms;
    std::unique_ptr<AccelerometerWin32> m_accelerometer;
    std::unique_ptr<GyroscopeWin32> m_gyroscope;
    DeviceProfile m_deviceProfile;
    int32_t m_lastTime = 0;
    boost::intrusive_ptr<lumora::gui::IGUIStaticText> m_fpsText;
    boost::intrusive_ptr<lumora::gui::IGUIEditBox> m_keyboardEditBox;
    bool m_keyboardEditShown = false;
    int m_drawCallsTotal = 0;
    int m_drawCalls3D = 0;
    int m_drawCallsSWF = 0;
    int m_drawCallsGUI = 0;
    bool m_gyroscopeEnabled = false;
    float m_screenScaleX = 1.0f;
    float m_screenScaleY = 1.0f;
    float m_flashScaleX = 1.0f;
    float m_flashScaleY = 1.0f;
    int m_flashScaleMode = 1;
    int m_screenWidth = kScreenWidth;
    int m_screenHeight = kScreenHeight;
    std::unique_ptr<StringMgr> m_stringMgr;
    // The Flash menus, made at the first start-up step.
    std::unique_ptr<GameMenus> m_menus;
    bool m_pauseRequested = false;
    bool m_drawMenus = true;
    bool m_startupDone = false;
    bool m_paused = false;
    bool m_soundReactivate = false;
    bool m_showDebugInfo = false;
    bool m_debugRender = false;
    int m_fps = 0;
    int m_step = 0;
    int m_lastFrameStep = 0;
    // The sum of the regular frames' steps, ms.
    int64_t m_gameTime = 0;
    // The last frame a checkpoint reload drew, since the last regular frame.
    bool m_reloadFrameDrawn = false;
    int32_t m_reloadFrameTime = 0;
    bool m_isLoad = false;
    bool m_startupFailed = false;
    std::vector<int> m_progressBars;

    // Applies the settings' language and debug line to this application and answers what the
    // settings ask of it, while it is the running one. Last, so it goes first.
    struct SettingsLink : SettingsListener {
        explicit SettingsLink(Application& app) : m_app(app) {}
        void OnLanguageChosen(int language) override;
        void OnShowDebugInfoChosen(bool on) override;
        std::optional<bool> ShowsDebugInfo() const override;
        std::optional<int> DeviceLanguage() const override;
        std::optional<std::string> SaveFolder() const override;
        std::optional<DeviceProfile const*> RunningDeviceProfile() const override;
        bool Running() const { return s_instance == &m_app; }
        Application& m_app;
    };
    SettingsLink m_settingsLink{*this};
};

// The framework's window-state hook: 0 full screen resumes, 1 and 2 (thumbnail, invisible)
// pause.
int handleTabletEvent(int state);

// The platform's way in for an invitation: kind 1 hosts the room, any other joins it.
void autoStartGame(int kind, char const* room);
