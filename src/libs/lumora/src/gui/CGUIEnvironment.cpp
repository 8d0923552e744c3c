/*
 * Stores the file system, video driver and operating system operator it is constructed with, and
 * answers false to every event, so none counts as handled here.
 */
#include "lumora/gui/CGUIEnvironment.h"

namespace lumora::gui {

CGUIEnvironment::CGUIEnvironment(const boost::intrusive_ptr<io::IFileSystem>& fileSystem,
                                 const boost::intrusive_ptr<video::IVideoDriver>& driver,
                                 const boost::intrusive_ptr<IOSOperator>& osOperator)
    : Driver(driver), FileSystem(fileSystem), Operator(osOperator)
{
}

CGUIEnvironment::~CGUIEnvironment() = default;

bool CGUIEnvironment::OnEvent(const vnf::CoreEvent&)
{
    return false;
}

} // namespace lumora::gui
