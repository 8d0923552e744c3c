/*
 * Implements the engine device on top of a vnf application. The application's settings are
 * translated into creation parameters, from which the constructor builds the file system, cursor
 * control and driver, and then the GUI and scene if a driver came up. Each frame the base class's
 * run calls runImpl, which polls the window size and passes accepted changes to the driver and to
 * the application's event manager. createDeviceEx is the entry point that turns a missing driver
 * into a null result.
 */
#include "lumora/device/CVnfDevice.h"

#include "lumora/device/CDeviceResizeEvent.h"
#include "lumora/core/COSOperator.h"
#include "lumora/device/VOdeZorazoz.h"
#include "lumora/memory/Memory.h"
#include "lumora/os/Printer.h"
#include "lumora/os/Timer.h"
#include "lumora/task/CCpuTaskHandler.h"
#include "lumora/video/driver/C2DDriver.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "vnf/app/App.h"
#include "vnf/input/Mouse.h"
#include "vnf/thread/Thread.h"

namespace lumora {

namespace {

// A float cursor position scaled to the window; a window of no size leaves it at 0.
int scaled(float value, int size)
{
    return static_cast<int>(value * static_cast<float>(size));
}

float relative(int value, int size)
{
    // A window without a size yields 0 instead of a division by zero.
    return size > 0 ? static_cast<float>(value) / static_cast<float>(size) : 0.0f;
}

} // namespace

CVnfDevice::CCursorControl::CCursorControl(vnf::Mouse* mouse, IDevice* device, int width, int height)
    : Mouse(mouse), Device(device), Width(width), Height(height)
{
}

void CVnfDevice::CCursorControl::setPosition(const core::vector2d<float>& position)
{
    setPosition(position.X, position.Y);
}

void CVnfDevice::CCursorControl::setPosition(float x, float y)
{
    // Coordinates are fractions of the window, truncated to whole pixels: 0.5 in a width of 801
    // gives 400.
    setPosition(scaled(x, Width), scaled(y, Height));
}

void CVnfDevice::CCursorControl::setPosition(const core::vector2d<int>& position)
{
    setPosition(position.X, position.Y);
}

core::vector2d<int> CVnfDevice::CCursorControl::getPosition()
{
    // Reads the first cursor afresh on each call; with no mouse or no cursor the position is (0,
    // 0).
    const vnf::Cursor* cursor = Mouse != nullptr ? Mouse->Cursors()[0] : nullptr;
    if (cursor == nullptr)
        return core::vector2d<int>(0, 0);
    return core::vector2d<int>(cursor->x, cursor->y);
}

core::vector2d<float> CVnfDevice::CCursorControl::getRelativePosition()
{
    const core::vector2d<int> p = getPosition();
    return core::vector2d<float>(relative(p.X, Width), relative(p.Y, Height));
}

// The order of the tests decides mixed flags. Exactly 3 must be caught first, or the test for bit
// 2 would turn it into EDT_OGLES2_ONLY; 6 does end there, and 5 becomes EDT_OGLES1. The switch
// sees only values with none of the five low bits set and compares them whole, so 96 (32 and 64
// together) falls to EDT_NULL.
std::int32_t CVnfDevice::driverTypeFromContextFlags(std::int32_t flags)
{
    if (flags == 3)
        return EDT_OGLES2;
    if ((flags & 2) != 0)
        return EDT_OGLES2_ONLY;
    if ((flags & 1) != 0)
        return EDT_OGLES1;
    if ((flags & (4 | 8 | 16)) != 0)
        return EDT_OGLES2;
    switch (flags) {
    case 32: return EDT_DIRECT3D9;
    case 64: return 1024; // a type this engine does not have
    case 128: return SCreationParameters().driverType;
    default: return EDT_NULL;
    }
}

SCreationParameters CVnfDevice::parametersFromSettings(const vnf::CreationSettings& settings,
                                                       const vnf::PlatformInfo& platform)
{
    SCreationParameters p;
    p.driverType = driverTypeFromContextFlags(settings.contextFlags);
    p.windowWidth = settings.width;
    p.windowHeight = settings.height;
    p.colorBits = settings.colorBits;
    p.depthBits = settings.depthBits;
    p.fullscreen = settings.fullscreen;
    p.stencil = settings.stencil;
    p.vsync = settings.vsync;
    p.antiAlias = settings.antiAlias != 0 ? 1 : 0;
    // Only 1 to 3 pass through as a mode; a setting of 4 still switches antiAlias on but leaves
    // the mode at 0.
    p.antiAliasMode = settings.antiAlias >= 1 && settings.antiAlias <= 3 ? settings.antiAlias : 0;
    p.singleBuffer = settings.singleBuffer != 0 ? 1 : 0;
    p.windowHandle = platform.window;
    p.deviceFlag = settings.deviceFlag;
    // Maps single-bit orientation flags to the index the constructor later casts to E_ORIENTATION.
    // The index does not follow bit order: 2 stays 2, 4 becomes 3 and 8 becomes 1. Combined or
    // unknown flags fall back to 0.
    switch (settings.orientation) {
    case 1: p.orientation = 0; break;
    case 2: p.orientation = 2; break;
    case 4: p.orientation = 3; break;
    case 8: p.orientation = 1; break;
    default: p.orientation = 0; break;
    }
    return p;
}

CVnfDevice::CVnfDevice(vnf::App* app)
    : IDevice(parametersFromSettings(app->GetCreationSettings(), app->GetPlatformInfos())), Application(app)
{
    // This device's run drains the graphics queue each frame. A bare IDevice (a holder of
    // parameters for a driver) is never run, so it takes no handler that would claim tasks.
    GraphicsTaskHandler = std::make_unique<task::CCpuGraphicsTaskHandler>();
    Operator = new COSOperator("tablet - VNF");
    FileSystem = VOdeZorazoz::getInstance()->createFileSystem(*app->GetFs());
    CursorControl = new CCursorControl(app->GetInputMgr()->GetMouse(0), this, CreationParameters.windowWidth,
                                       CreationParameters.windowHeight);
    // Runs after the file system, operator and cursor control exist, because createGUIAndScene
    // hands them on together with the driver.
    createDriver();
    if (VideoDriver) {
        VideoDriver->setOrientation(static_cast<video::E_ORIENTATION>(CreationParameters.orientation));
        createGUIAndScene(app->GetEventMgr());
    }
}

// The objects made in the constructor are held by IDevice, whose destructor releases them in a
// fixed order.
CVnfDevice::~CVnfDevice() = default;

// Signals failure only by leaving VideoDriver null, which the constructor and createDeviceEx both
// test. EDT_NULL is not a failure: it asks for a null driver object.
void CVnfDevice::createDriver()
{
    switch (CreationParameters.driverType) {
    case EDT_NULL:
        VideoDriver = video::createNullDriver(this);
        break;
    case EDT_OGLES2:
    case EDT_OGLES2_ONLY:
        VideoDriver = video::createOpenGLES2Driver(this);
        if (!VideoDriver)
            os::Printer::log("Could not create OpenGL|ES 2.0 driver.", ELL_ERROR);
        break;
    case EDT_OGLES1:
        break;
    case EDT_DIRECT3D9:
        os::Printer::log("DIRECT3D9 Driver was not compiled into this dll. Try another one.", ELL_ERROR);
        break;
    default:
        os::Printer::log("Unable to create video driver of unknown type or type not cimpiled in.", ELL_ERROR);
        break;
    }
    if (VideoDriver)
        TwoDDriver = new video::C2DDriver(VideoDriver);
}

void CVnfDevice::yield()
{
    vnf::Thread::Yield();
}

void CVnfDevice::sleep(unsigned int ms, bool pauseTimer)
{
    // Remembers whether this call stopped the timer, so one that was already stopped before the
    // sleep stays stopped afterwards.
    const bool pause = pauseTimer && Timer && !Timer->isStopped();
    if (pause)
        Timer->stop();
    vnf::Thread::Sleep(ms);
    if (pause)
        Timer->start();
}

const vnf::PlatformInfo& CVnfDevice::getPlatformInfo() const
{
    return Application->GetPlatformInfos();
}

bool CVnfDevice::runImpl()
{
    // The size is polled on every run; checkWindowSize filters out the frames without a change.
    int width = 0;
    int height = 0;
    Application->GetWindowSize(width, height);
    checkWindowSize(width, height);
    return true;
}

void CVnfDevice::checkWindowSize(int width, int height)
{
    if (width == LastWidth && height == LastHeight)
        return;
    // Returns without touching the last size, so a window that shrinks to 0 by 0 and comes back at
    // its former size causes no resize.
    if (width <= 1 || height <= 1) {
        os::Printer::logf(ELL_INFORMATION, "Ignoring resize operation to (%d %d)", width, height);
        return;
    }
    os::Printer::logf(ELL_INFORMATION, "Resizing window (%d %d)", width, height);
    if (VideoDriver)
        VideoDriver->onResize(core::dimension2d<int>(width, height));
    // The driver has already been given the new size when the event goes out. The last size is
    // overwritten only afterwards, since the event carries it as the old one.
    CDeviceResizeEvent event(*Application->GetEventMgr(), LastWidth, LastHeight, width, height);
    Application->GetEventMgr()->PostEvent(event);
    LastWidth = width;
    LastHeight = height;
}

CDeviceResizeEvent::CDeviceResizeEvent(vnf::EventManager& events, std::int32_t oldW, std::int32_t oldH,
                                       std::int32_t newW, std::int32_t newH)
    : oldWidth(oldW), oldHeight(oldH), newWidth(newW), newHeight(newH)
{
    // Each event manager learns the type on its first resize event.
    const char* const name = "lumora::CDeviceResizeEvent";
    // Looked up by name for each event rather than taken from EVENT, because ids belong to an
    // event manager and EVENT holds just the latest one used.
    int id = events.GetEventType(name);
    if (id < 0) {
        id = -1;
        events.RegisterUserEventType<CDeviceResizeEvent>(id, name);
    }
    EVENT = id;
    type = static_cast<std::uint16_t>(id);
}

int CDeviceResizeEvent::EVENT = -1;

boost::intrusive_ptr<IDevice> createDeviceEx(vnf::App* app)
{
    if (app == nullptr) {
        os::Printer::log("No application to make an engine device over.", ELL_ERROR);
        return nullptr;
    }
    boost::intrusive_ptr<IDevice> device(new (memory::EMH_DEFAULT) CVnfDevice(app));
    // A device without a driver is closed and run once more, then dropped with the local pointer,
    // so a caller gets either a device with a driver or null.
    if (device->getVideoDriver() == nullptr) {
        device->closeDevice();
        device->run();
        return nullptr;
    }
    return device;
}

} // namespace lumora
