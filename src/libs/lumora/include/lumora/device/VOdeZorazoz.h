#pragma once
// The engine's replaceable object factory. The device asks it for the file system, the scene
// manager and the GUI environment. An application replaces it by constructing a subclass
// (usually as a static object): every factory constructor makes itself the one in force, so
// the last one constructed wins, and the engine never needs to know the subclass.
#include "lumora/collada/detail/CSkinTechniqueFactory.h"
#include "lumora/core/IOSOperator.h"
#include "lumora/core/TReplaceable.h"
#include "lumora/gui/environment/ICursorControl.h"
#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/io/IFileSystem.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <boost/intrusive_ptr.hpp>

namespace vnf {
class Fs;
}

namespace lumora {

namespace collada {
class CResFileManager;
}

// It is also the skin technique factory in force (the last one constructed).
class VOdeZorazoz : public collada::detail::CSkinTechniqueFactory, public core::TReplaceable<VOdeZorazoz> {
public:
    // The factory in force; without one, the default factory (made on first use). A factory
    // that goes while in force hands over to the default one.
    using core::TReplaceable<VOdeZorazoz>::getInstance;

    // Each result holds one reference.
    virtual boost::intrusive_ptr<io::IFileSystem> createFileSystem(vnf::Fs& fs);
    // With a new scene-graph culler and no mesh cache.
    virtual boost::intrusive_ptr<scene::CSceneManager> createSceneManager(
        const boost::intrusive_ptr<video::IVideoDriver>& driver,
        const boost::intrusive_ptr<io::IFileSystem>& fileSystem,
        const boost::intrusive_ptr<gui::ICursorControl>& cursorControl,
        const boost::intrusive_ptr<gui::IGUIEnvironment>& guiEnvironment);
    virtual boost::intrusive_ptr<gui::IGUIEnvironment> createGUIEnvironment(
        const boost::intrusive_ptr<io::IFileSystem>& fileSystem,
        const boost::intrusive_ptr<video::IVideoDriver>& driver,
        const boost::intrusive_ptr<IOSOperator>& osOperator);
    // None: the device makes the scene database cache itself.
    virtual boost::intrusive_ptr<collada::CResFileManager> createResourceManager();
};

} // namespace lumora
