#pragma once
// Pieces the GUI tests share: a null driver whose screen has a size, an OS operator with a
// clipboard of its own, an environment over both with a data folder behind its file system,
// and builders of framework input events.
#include "lumora/core/IOSOperator.h"
#include "lumora/gui/environment/CGUIEnvironment.h"
#include "lumora/gui/environment/IGUIElement.h"
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/io/DataFolder.h"
#include "lumora/os/Timer.h"
#include "lumora/video/driver/CNullDriver.h"
#include "vnf/events/CoreEvent.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace guitest {

class ScreenDriver : public lumora::video::CNullDriver {
public:
    explicit ScreenDriver(lumora::core::dimension2d<int> size) : CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr))
    {
        resize(size);
    }
    void resize(lumora::core::dimension2d<int> size)
    {
        popRenderTarget();
        pushRenderTarget(
            boost::intrusive_ptr<lumora::video::IRenderTarget>(new CFramebuffer(this, size, lumora::video::EAAS_NONE)));
    }
};

class ClipboardOperator : public lumora::IOSOperator {
public:
    wchar_t const* getOperationSystemVersion() const override { return L"test"; }
    void copyToClipboard(char const* text) const override
    {
        Clipboard = text != nullptr ? text : "";
        ++Copies;
    }
    char const* getTextFromClipboard() const override { return Clipboard.c_str(); }
    bool getProcessorSpeedMHz(unsigned int*) const override { return false; }
    bool getSystemMemory(unsigned int*, unsigned int*) const override { return false; }

    mutable std::string Clipboard;
    mutable int Copies = 0;
};

// An environment on a 640 x 480 null screen.
struct GUIWorld {
    GUIWorld()
        : Driver(new ScreenDriver(lumora::core::dimension2d<int>(640, 480))),
          Fs(new lumora::io::CVnfFileSystem(Data.Fs())), Operator(new ClipboardOperator()),
          Env(new lumora::gui::CGUIEnvironment(Fs, Driver, Operator))
    {
    }

    iotest::DataFolder Data;
    boost::intrusive_ptr<ScreenDriver> Driver;
    boost::intrusive_ptr<lumora::io::IFileSystem> Fs;
    boost::intrusive_ptr<ClipboardOperator> Operator;
    boost::intrusive_ptr<lumora::gui::CGUIEnvironment> Env;
};

// The engine timer set by hand; the real clock comes back when done.
struct HandClock {
    HandClock() { lumora::os::Timer::setMicroSecondClock(&clock); }
    ~HandClock() { lumora::os::Timer::setMicroSecondClock(nullptr); }
    HandClock(const HandClock&) = delete;
    HandClock& operator=(const HandClock&) = delete;
    void setMs(std::uint64_t ms) { micros() = ms * 1000; }
    static std::uint64_t& micros()
    {
        static std::uint64_t now = 0;
        return now;
    }
    static std::uint64_t clock() { return micros(); }
};

inline vnf::MouseEvent mouse(int type, int x, int y, int button = 0)
{
    vnf::MouseEvent e;
    e.type = static_cast<uint16_t>(type);
    e.button = button;
    e.position = vnf::Point<short>(static_cast<short>(x), static_cast<short>(y));
    return e;
}

inline vnf::KeyboardEvent key(int rawKey, wchar_t character = 0, int modifiers = 0, bool pressed = true)
{
    vnf::KeyboardEvent e;
    e.type = static_cast<uint16_t>(pressed ? vnf::IET_KEY_PRESSED : vnf::IET_KEY_RELEASED);
    e.keyCode = rawKey;
    e.character = static_cast<int32_t>(character);
    e.modifiers = modifiers;
    return e;
}

// A parent over the whole screen that keeps (and consumes) the GUI events of one kind its
// children send, and lets every other event go by (so focus changes are not refused).
class EventRecorder : public lumora::gui::IGUIElement {
public:
    EventRecorder(lumora::gui::IGUIEnvironment* env, lumora::gui::E_GUI_EVENT_TYPE kind)
        : IGUIElement(lumora::gui::EGUIET_ELEMENT, env, env->getRootGUIElement(), -1,
                      lumora::core::rect<int>(0, 0, 640, 480)),
          Kind(kind)
    {
    }
    bool OnEvent(const vnf::CoreEvent& event) override
    {
        const lumora::gui::CGUIEvent* gui = lumora::gui::CGUIEvent::from(event);
        if (gui == nullptr || gui->eventType != Kind)
            return false;
        Callers.push_back(gui->caller);
        return true;
    }

    lumora::gui::E_GUI_EVENT_TYPE Kind;
    std::vector<lumora::gui::IGUIElement*> Callers;
};

} // namespace guitest
