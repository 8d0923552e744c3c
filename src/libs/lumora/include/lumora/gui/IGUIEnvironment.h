#pragma once
// The root of the engine's widget toolkit. It takes the framework's key and mouse events: the
// device lists it with the event manager while both exist.
#include "lumora/core/IReferenceCounted.h"
#include "vnf/events/EventReceiver.h"

namespace lumora {
class IOSOperator;
namespace io {
class IFileSystem;
}
namespace video {
class IVideoDriver;
}
} // namespace lumora

namespace lumora::gui {

class IGUIEnvironment : public IReferenceCounted, public vnf::EventReceiver {
public:
    virtual video::IVideoDriver* getVideoDriver() const = 0;
    virtual io::IFileSystem* getFileSystem() const = 0;
    virtual IOSOperator* getOSOperator() const = 0;
};

} // namespace lumora::gui
