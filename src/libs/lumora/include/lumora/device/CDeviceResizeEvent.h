#pragma once
// Posted by the framework device when the window changes size: the old and the new size.
#include "vnf/events/CoreEvent.h"

#include <cstdint>

namespace vnf {
class EventManager;
}

namespace lumora {

struct CDeviceResizeEvent : vnf::CoreEvent {
    // Registers the type with the manager (once per manager) and fills the header.
    CDeviceResizeEvent(vnf::EventManager& events, std::int32_t oldWidth, std::int32_t oldHeight,
                       std::int32_t newWidth, std::int32_t newHeight);

    std::int32_t oldWidth = 0;
    std::int32_t oldHeight = 0;
    std::int32_t newWidth = 0;
    std::int32_t newHeight = 0;

    // The type id under the name "lumora::CDeviceResizeEvent"; -1 before the first event.
    static int EVENT;
};

static_assert(sizeof(CDeviceResizeEvent) == 20, "header and four sizes");

} // namespace lumora
