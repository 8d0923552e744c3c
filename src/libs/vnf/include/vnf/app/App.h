#pragma once
// The framework's application object. The game's application class derives from it; main
// creates it through NewApp, runs MyInit, Run and Destroy, in that order.
//
// Orientation flags are single bits: 1 upright, 2 upside down, 4 and 8 the two sideways
// positions. The conversions treat every value other than 2, 4 and 8 as upright.
#include "vnf/app/CreationSettings.h"
#include "vnf/app/PlatformInfo.h"
#include "vnf/app/Point.h"
#include "vnf/events/EventManager.h"
#include "vnf/events/EventReceiver.h"
#include "vnf/input/InputManager.h"
#include "vnf/io/Fs.h"
#include "vnf/thread/SpinLock.h"

#include <atomic>

namespace vnf {

class NonCopyable {
protected:
    NonCopyable() = default;
    ~NonCopyable() = default;
    NonCopyable(NonCopyable const&) = delete;
    NonCopyable& operator=(NonCopyable const&) = delete;
};

// The platform half of the application object: a neutral base whose operations do nothing.
class ImplAppBase {
public:
    virtual ~ImplAppBase() = default;
    virtual char const* GetDeviceName() { return "null"; }
    virtual void Present(int display) {}
};

enum CreationFlag { kCreationDefault = 0 };

class App : public EventReceiver, private NonCopyable {
public:
    class Impl;

    explicit App(CreationFlag flag = kCreationDefault);
    ~App() override;

    static App* GetInstance() { return mInstance.load(std::memory_order_acquire); }

    bool OnEvent(CoreEvent const& event) override = 0;
    virtual void SetCreationSettings(CreationSettings& settings);
    virtual void SetPlatformInfos(PlatformInfo& info);
    virtual bool Init(CreationSettings& settings);
    virtual void Deinit();
    virtual void Run();
    virtual void Destroy();
    virtual void Update();
    virtual bool IsExternalDisplaySupport();
    virtual bool QueryInfo(char const* key, char* out, unsigned int& size);
    virtual void BeginProfilerEvent(char const* name);
    virtual void EndProfilerEvent();

    // Start-up: thread manager, the application's Init, the thread start hook.
    bool MyInit();

    void Stop() { running = false; }
    // What main returns once the run loop has ended: 0 unless the application set otherwise
    // (a start-up step that failed after the window was made).
    void SetExitCode(int code) { exitCode = code; }
    int GetExitCode() const { return exitCode; }
    bool IsRunning() const { return running; }
    bool IsRunnable() const { return true; }

    CreationSettings& GetCreationSettings() { return creationSettings; }
    AppSettings& GetAppSettings() { return appSettings; }
    PlatformInfo& GetPlatformInfos() { return platformInfo; }
    EventManager* GetEventMgr() { return &eventMgr; }
    InputManager* GetInputMgr() { return &inputMgr; }
    Fs* GetFs() { return &fs; }

    int GetOrientation() const { return orientation; }
    bool IsOrientationSupported(int o) const { return (o & supportedOrientations) != 0; }
    bool SetOrientation(int o);
    void SetSupportedOrientations(int mask) { supportedOrientations = mask; }
    int GetSupportedOrientations() const { return supportedOrientations; }

    void SetTargetFps(float fps) { targetFps = fps; }
    float GetTargetFps() const { return targetFps; }

    char const* GetDeviceName();
    void GetWindowSize(int& w, int& h, int display = 0);
    void GetScreenSize(int& w, int& h, bool raw = false);

    Point<short> ConvertPosDeviceToScreen(Point<short> p);
    Point<short> ConvertPosScreenToDevice(Point<short> p);
    Point<float> ConvertPosScreenToNormalizedDevice(Point<short> p);
    Point<short> ConvertPosNormalizedDeviceToScreen(Point<float> p);
    Point<float> ConvertPosScreenToNormalizedScreen(Point<short> p);
    Point<short> ConvertPosNormalizedScreenToScreen(Point<float> p);

    // Displays: this platform has one, display 0.
    bool Prepare(int display) { return display == 0; }
    bool HasFrameBufferObject(int display) { return display == 0; }
    int GetFrameBufferObject(int display) { return display == 0 ? 0 : -1; }
    void Present(int display);
    int ConnectDisplay(int display) { return 0; }
    int DisconnectDisplay(int display) { return 0; }
    int GetDisplayStatus(int display) { return display == 0 ? 2 : 0; }

    // Shared rendering contexts for worker threads.
    bool HasContext();
    bool ReserveContext();
    bool ReleaseContext();
    void SetAsMainThread();
    int GetReservedContextCount() const { return reservedContexts; }

    static void EnableProfilerEvents(bool on);
    static bool IsProfilerEventsEnabled();

protected:
    std::atomic<bool> running{false};

private:
    friend class Impl;

    EventManager eventMgr;
    InputManager inputMgr;
    Fs fs;
    int orientation = 1; // upright until an orientation event says otherwise
    int supportedOrientations = 15;
    AppSettings appSettings;
    PlatformInfo platformInfo;
    int reservedContexts = 0;
    SpinLock poolLock;
    CreationSettings creationSettings;
    float targetFps = 0.0f;
    int exitCode = 0;
    ImplAppBase* impl = nullptr;

    // Read by framework threads (the accelerometer reader posts through it) while the main
    // thread creates and destroys the application.
    static std::atomic<App*> mInstance;
};

// Set while the application object exists; the platform half of it.
extern ImplAppBase* gAppImpl;
extern std::atomic<bool> gEnableProfilerScopes;

// Copies the device's language code into out; "en" when the locale is unknown. Codes have two
// or three letters, so out needs at least 4 bytes. Returns 0 on success.
int GetDeviceLanguage(char* out);

void BeginProfilerEvent(char const* name);
void EndProfilerEvent();

// The data folder and the save folder, set by the platform init.
extern char m_appPath[1024];
extern char m_savePath[1024];

} // namespace vnf

// Supplied by the game: creates the one application object.
vnf::App* NewApp(int argc, char** argv);

namespace vnf {
// main's whole sequence. Returns 1 when start-up failed, else the application's exit code.
int Main(int argc, char** argv);
} // namespace vnf
