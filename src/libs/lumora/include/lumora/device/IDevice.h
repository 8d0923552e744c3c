#pragma once
// The engine device: the root object of the engine. It owns the video driver, the GUI
// environment, the scene manager, the timer, the cursor control, the operating-system object,
// the file system and the animation streaming manager, and runs the engine's per-frame tick
// (run): the timer, the graphics tasks other threads queued for the main thread, then the
// implementation's own step. Drivers hold a plain pointer back to their device, which
// outlives them. Made, ticked and destroyed on the main thread.
//
// Constructing one takes an engine initialisation (lumora::init) for its lifetime.
#include "lumora/collada/file/IDatabaseHost.h"
#include "lumora/core/ILogger.h"
#include "lumora/core/IOSOperator.h"
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/ITimer.h"
#include "lumora/device/SCreationParameters.h"
#include "lumora/io/IFileSystem.h"
#include "lumora/video/driver/IDriverHost.h"
#include "lumora/video/image/EPixelFormat.h"

#include <boost/intrusive_ptr.hpp>

#include <memory>

namespace vnf {
class EventManager;
}

namespace lumora {

namespace video {
class IVideoDriver;
class C2DDriver;
}
namespace gui {
class IGUIEnvironment;
class ICursorControl;
} // namespace gui
namespace scene {
class CSceneManager;
}
namespace collada {
class CAnimationStreamingManager;
class CResFileManager;
}
namespace task {
class CCpuGraphicsTaskHandler;
}

class IDevice : public IReferenceCounted, public video::IDriverHost, public collada::IDatabaseHost {
public:
    explicit IDevice(const SCreationParameters& parameters);
    ~IDevice() override;
    IDevice(const IDevice&) = delete;
    IDevice& operator=(const IDevice&) = delete;

    // The engine's tick, once a frame: the timer, up to one time slice of graphics tasks (at
    // least one when any is queued) when the device has a graphics task handler, then
    // runImpl. Returns what runImpl returns.
    bool run();

    virtual void yield() {}
    virtual void sleep(unsigned int /*ms*/, bool /*pauseTimer*/ = false) {}
    virtual void setWindowCaption(const wchar_t* /*text*/) {}
    virtual bool isWindowActive() const { return false; }
    virtual bool isWindowFocused() const { return false; }
    virtual bool isWindowMinimized() const { return false; }
    virtual bool isFullscreen() const { return CreationParameters.fullscreen != 0; }
    virtual video::E_PIXEL_FORMAT getColorFormat() const { return video::EPF_R5G6B5; }
    virtual void closeDevice() {}
    virtual void setResizeAble(bool /*resize*/ = false) {}
    virtual void setScreenCapture(bool /*capture*/) {}
    virtual task::CCpuGraphicsTaskHandler* getGraphicsTaskHandler() const { return GraphicsTaskHandler.get(); }
    virtual bool isExitRequested() const { return false; }

    // True when the text is the engine version this library is; otherwise logs a warning.
    bool checkVersion(const char* version) const;

    video::IVideoDriver* getVideoDriver() const override { return VideoDriver.get(); }
    // The 2D driver made for the video driver; null without a driver.
    video::C2DDriver* get2DDriver() const override { return TwoDDriver.get(); }
    gui::IGUIEnvironment* getGUIEnvironment() const { return GUIEnvironment.get(); }
    scene::CSceneManager* getSceneManager() const override { return SceneManager.get(); }
    ITimer* getTimer() const { return Timer.get(); }
    gui::ICursorControl* getCursorControl() const { return CursorControl.get(); }
    ILogger* getLogger() const { return Logger.get(); }
    IOSOperator* getOSOperator() const { return Operator.get(); }
    // Null until the device has made its file system.
    io::IFileSystem* getFileSystem() const override { return FileSystem.get(); }
    collada::CAnimationStreamingManager* getAnimationStreamingManager() const { return AnimationStreamingManager.get(); }
    const SCreationParameters& getCreationParameters() const { return CreationParameters; }

    // What the drivers read of the creation parameters.
    core::dimension2d<int> getWindowSize() const override
    {
        return core::dimension2d<int>(CreationParameters.windowWidth, CreationParameters.windowHeight);
    }
    std::int32_t getAntiAliasMode() const override { return CreationParameters.antiAliasMode; }
    std::uint32_t getAppendBufferVertexBytes() const override { return CreationParameters.appendBufferVertexBytes; }
    std::uint32_t getAppendBufferIndexBytes() const override { return CreationParameters.appendBufferIndexBytes; }
    // The scene manager.
    video::IRenderedNodeSource* getRenderedNodeSource() const override;

protected:
    // The implementation's part of the tick.
    virtual bool runImpl() { return true; }

    // With a driver: the GUI environment, listed with the event manager for key and mouse
    // events, and the scene manager, both from the engine factory.
    void createGUIAndScene(vnf::EventManager* events);

    boost::intrusive_ptr<video::IVideoDriver> VideoDriver;
    boost::intrusive_ptr<video::C2DDriver> TwoDDriver;
    boost::intrusive_ptr<gui::IGUIEnvironment> GUIEnvironment;
    // The event manager the GUI environment is listed with (null when it is not).
    vnf::EventManager* GUIEvents = nullptr;
    boost::intrusive_ptr<scene::CSceneManager> SceneManager;
    boost::intrusive_ptr<ITimer> Timer;
    boost::intrusive_ptr<gui::ICursorControl> CursorControl;
    boost::intrusive_ptr<ILogger> Logger;
    boost::intrusive_ptr<IOSOperator> Operator;
    boost::intrusive_ptr<io::IFileSystem> FileSystem;
    boost::intrusive_ptr<collada::CResFileManager> ResFileManager;
    std::unique_ptr<collada::CAnimationStreamingManager> AnimationStreamingManager;
    SCreationParameters CreationParameters;
    std::unique_ptr<task::CCpuGraphicsTaskHandler> GraphicsTaskHandler;

private:
    // Creates (true) or releases (false) the resource-file cache over this device. The cache
    // belongs to the scene database reader; this is the one place that makes and drops it.
    void setUpResFileCache(bool create);
};

} // namespace lumora
