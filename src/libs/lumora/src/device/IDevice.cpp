/*
 * Holds what an engine device needs on any platform: the shared subsystems, their start and
 * shutdown order, and the per-frame step. The constructor brings up engine-wide state, the
 * resource cache and the timer; a derived class then supplies the file system and driver and calls
 * createGUIAndScene. Frame work goes through run, which ends in the derived runImpl.
 */
#include "lumora/device/IDevice.h"

#include "lumora/collada/animation/CAnimationStreamingManager.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/core/CTimer.h"
#include "lumora/core/Init.h"
#include "lumora/device/VOdeZorazoz.h"
#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/os/Printer.h"
#include "lumora/os/Timer.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/task/CCpuTaskHandler.h"
#include "lumora/video/driver/C2DDriver.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "vnf/events/EventManager.h"

#include <cstring>
#include <string>

namespace lumora {

namespace {

constexpr const char* EngineVersion = "0.1.0.2";

} // namespace

IDevice::IDevice(const SCreationParameters& parameters) : CreationParameters(parameters)
{
    // Comes first so the registered init steps have run before any subsystem is built; the
    // matching exit is the destructor's last act.
    lumora::init();
    setUpResFileCache(true);
    AnimationStreamingManager = std::make_unique<collada::CAnimationStreamingManager>();
    Timer = new CTimer();
    os::Timer::initTimer();
    // The device shares the installed logger for its lifetime.
    Logger = os::Printer::Logger.load();
    os::Printer::log((std::string("Lumora Engine version ") + EngineVersion).c_str(), ELL_INFORMATION);
}

IDevice::~IDevice()
{
    // Goes first because it was built over the driver, file system, cursor control and GUI
    // environment released below.
    SceneManager = nullptr;
    setUpResFileCache(false);
    AnimationStreamingManager.reset();
    // The event manager was given a plain pointer, so the environment must be unregistered before
    // its reference is dropped.
    if (GUIEnvironment && GUIEvents)
        GUIEvents->RemoveEventReceiver(GUIEnvironment.get());
    GUIEvents = nullptr;
    GUIEnvironment = nullptr;
    TwoDDriver = nullptr;
    VideoDriver = nullptr;
    CursorControl = nullptr;
    Operator = nullptr;
    Timer = nullptr;
    FileSystem = nullptr;
    GraphicsTaskHandler.reset();
    // The printer holds a reference of its own; with only the two of us left, nobody else
    // installed or wants this logger any more.
    if (Logger && os::Printer::Logger.get() == Logger.get() && Logger->getReferenceCount() <= 2)
        os::Printer::Logger.reset();
    Logger = nullptr;
    lumora::exit();
}

bool IDevice::run()
{
    // The clock advances before tasks and runImpl, so both work with this frame's time.
    os::Timer::tick();
    if (GraphicsTaskHandler)
        GraphicsTaskHandler->run(false);
    return runImpl();
}

bool IDevice::checkVersion(const char* version) const
{
    // Only an exact text match passes; a null version is reported as a mismatch with an empty
    // version in the message.
    if (version != nullptr && std::strcmp(version, EngineVersion) == 0)
        return true;
    std::string text = "Warning: The library version of the Lumora Engine (";
    text += EngineVersion;
    text += ") does not match the version the application was compiled with (";
    text += version != nullptr ? version : "";
    text += "). This may cause problems.";
    os::Printer::log(text.c_str(), ELL_WARNING);
    return false;
}

video::IRenderedNodeSource* IDevice::getRenderedNodeSource() const
{
    return SceneManager.get();
}

void IDevice::createGUIAndScene(vnf::EventManager* events)
{
    VOdeZorazoz* factory = VOdeZorazoz::getInstance();
    GUIEnvironment = factory->createGUIEnvironment(FileSystem, VideoDriver, Operator);
    if (GUIEnvironment && events) {
        events->AddEventReceiver(GUIEnvironment.get(), 200,
                                 {vnf::IET_KEY_PRESSED, vnf::IET_KEY_RELEASED, vnf::IET_MOUSE_BTN_DOWN,
                                  vnf::IET_MOUSE_BTN_UP, vnf::IET_MOUSE_MOVED, vnf::IET_MOUSE_WHEEL});
        // Set only after registration, which tells the destructor whether there is a receiver to
        // remove.
        GUIEvents = events;
    }
    // The GUI environment has to exist by now, as the scene manager receives it.
    SceneManager = factory->createSceneManager(VideoDriver, FileSystem, CursorControl, GUIEnvironment);
}

void IDevice::setUpResFileCache(bool create)
{
    if (create)
        ResFileManager = new collada::CResFileManager(this);
    else
        ResFileManager = nullptr;
}

} // namespace lumora
