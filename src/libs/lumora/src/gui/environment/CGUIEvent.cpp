#include "lumora/gui/environment/CGUIEvent.h"

#include "vnf/app/App.h"
#include "vnf/events/EventManager.h"

namespace lumora::gui {

int CGUIEvent::registeredType()
{
    if (EVENT >= vnf::EventManager::kFirstUserType)
        return EVENT;
    if (vnf::App* app = vnf::App::GetInstance()) {
        app->GetEventMgr()->RegisterUserEventType<CGUIEvent>(EVENT, "lumora::GUIEvent");
    } else {
        // Without an application (tools, tests) the type still needs a number of its own.
        static vnf::EventManager local;
        local.RegisterUserEventType<CGUIEvent>(EVENT, "lumora::GUIEvent");
    }
    return EVENT;
}

} // namespace lumora::gui
