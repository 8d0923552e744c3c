#pragma once
// The engine device over the framework's application object. It turns the application's
// creation settings into device parameters, makes the file system through the engine factory,
// the driver the settings' context flags ask for, then the GUI environment and scene manager,
// and checks the window size every frame.
#include "lumora/device/IDevice.h"
#include "lumora/gui/environment/ICursorControl.h"

#include <boost/intrusive_ptr.hpp>

namespace vnf {
class App;
class Mouse;
struct CreationSettings;
struct PlatformInfo;
} // namespace vnf

namespace lumora {

class CVnfDevice : public IDevice {
public:
    // The framework's mouse 0 seen as the engine's cursor.
    class CCursorControl : public gui::ICursorControl {
    public:
        CCursorControl(vnf::Mouse* mouse, IDevice* device, int width, int height);

        void setVisible(bool) override {}
        bool isVisible() const override { return Visible; }
        // Every form ends in the integer one, which does nothing: the platform's pointer is a
        // finger and cannot be moved.
        void setPosition(const core::vector2d<float>& position) override;
        void setPosition(float x, float y) override;
        void setPosition(const core::vector2d<int>& position) override;
        void setPosition(int, int) override {}
        core::vector2d<int> getPosition() override;
        core::vector2d<float> getRelativePosition() override;
        void setReferenceRect(core::rect<int>*) override {}

    private:
        vnf::Mouse* Mouse;
        [[maybe_unused]] IDevice* Device;
        int Width;
        int Height;
        bool Visible = true;
    };

    explicit CVnfDevice(vnf::App* app);
    ~CVnfDevice() override;

    void yield() override;
    void sleep(unsigned int ms, bool pauseTimer = false) override;
    void setWindowCaption(const wchar_t*) override {}
    bool isWindowActive() const override { return true; }
    bool isWindowFocused() const override { return true; }
    bool isWindowMinimized() const override { return false; }
    void closeDevice() override {}
    void setResizeAble(bool = false) override {}
    void onResized() {}

    vnf::App* getApp() const { return Application; }
    const vnf::PlatformInfo& getPlatformInfo() const;

    // The driver type the framework's context flags ask for (0 when they name none).
    static std::int32_t driverTypeFromContextFlags(std::int32_t contextFlags);
    // The device parameters for the application's settings.
    static SCreationParameters parametersFromSettings(const vnf::CreationSettings& settings,
                                                      const vnf::PlatformInfo& platform);

protected:
    bool runImpl() override;
    // The resize check for a window of the given size.
    void checkWindowSize(int width, int height);

private:
    void createDriver();

    vnf::App* Application;
    // The size the last resize check accepted.
    int LastWidth = 0;
    int LastHeight = 0;
};

// A device over the application, or null (with a logged reason) when its driver cannot be
// made.
boost::intrusive_ptr<IDevice> createDeviceEx(vnf::App* app);

} // namespace lumora
