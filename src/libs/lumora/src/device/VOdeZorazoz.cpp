/*
 * Gathers the choice of concrete classes for a device's main parts in one factory, so device code
 * asks for a file system, GUI environment or scene manager without constructing them itself.
 * Objects come from the engine's default memory hint and are returned in intrusive pointers, which
 * makes the caller an owner.
 */
#include "lumora/device/VOdeZorazoz.h"

#include "lumora/collada/file/CResFileManager.h"
#include "lumora/gui/environment/CGUIEnvironment.h"
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/memory/Memory.h"
#include "lumora/scene/culling/CSceneGraphCuller.h"

namespace lumora {

boost::intrusive_ptr<io::IFileSystem> VOdeZorazoz::createFileSystem(vnf::Fs& fs)
{
    return boost::intrusive_ptr<io::IFileSystem>(new (memory::EMH_DEFAULT) io::CVnfFileSystem(fs));
}

boost::intrusive_ptr<scene::CSceneManager> VOdeZorazoz::createSceneManager(
    const boost::intrusive_ptr<video::IVideoDriver>& driver, const boost::intrusive_ptr<io::IFileSystem>& fileSystem,
    const boost::intrusive_ptr<gui::ICursorControl>& cursorControl,
    const boost::intrusive_ptr<gui::IGUIEnvironment>& guiEnvironment)
{
    // The local pointer keeps the culler alive while the scene manager is being constructed, and
    // lets go on return.
    boost::intrusive_ptr<scene::ICuller> culler(new (memory::EMH_DEFAULT) scene::CSceneGraphCuller());
    return boost::intrusive_ptr<scene::CSceneManager>(new (memory::EMH_DEFAULT) scene::CSceneManager(
        driver, fileSystem, culler, cursorControl, nullptr, guiEnvironment));
}

boost::intrusive_ptr<gui::IGUIEnvironment> VOdeZorazoz::createGUIEnvironment(
    const boost::intrusive_ptr<io::IFileSystem>& fileSystem, const boost::intrusive_ptr<video::IVideoDriver>& driver,
    const boost::intrusive_ptr<IOSOperator>& osOperator)
{
    return boost::intrusive_ptr<gui::IGUIEnvironment>(new (memory::EMH_DEFAULT)
                                                          gui::CGUIEnvironment(fileSystem, driver, osOperator));
}

boost::intrusive_ptr<collada::CResFileManager> VOdeZorazoz::createResourceManager()
{
    // No manager comes from here, so callers must accept null; IDevice creates its own in
    // setUpResFileCache.
    return nullptr;
}

} // namespace lumora
