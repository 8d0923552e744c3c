#pragma once
// The scene manager: it will own the scene graph and run the per-frame scene work. So far it
// holds what the device makes it with: the driver, the file system, the culler, the cursor
// control, the mesh cache and the GUI environment (the last three may be null).
#include "lumora/core/IObject.h"
#include "lumora/gui/ICursorControl.h"
#include "lumora/gui/IGUIEnvironment.h"
#include "lumora/io/IAttributes.h"
#include "lumora/io/IFileSystem.h"
#include "lumora/scene/IMeshCache.h"
#include "lumora/scene/culling/ICuller.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora::scene {

class ISceneNode;

class CSceneManager : public IObject, public virtual io::IAttributeExchangingObject {
public:
    CSceneManager(const boost::intrusive_ptr<video::IVideoDriver>& driver,
                  const boost::intrusive_ptr<io::IFileSystem>& fileSystem,
                  const boost::intrusive_ptr<ICuller>& culler,
                  const boost::intrusive_ptr<gui::ICursorControl>& cursorControl,
                  const boost::intrusive_ptr<IMeshCache>& meshCache,
                  const boost::intrusive_ptr<gui::IGUIEnvironment>& guiEnvironment);
    ~CSceneManager() override;

    // The driver drawing and registration use now.
    video::IVideoDriver* getVideoDriver() const { return Driver; }
    io::IFileSystem* getFileSystem() const { return FileSystem.get(); }
    gui::IGUIEnvironment* getGUIEnvironment() const { return GUIEnvironment.get(); }
    gui::ICursorControl* getCursorControl() const { return CursorControl.get(); }
    IMeshCache* getMeshCache() const { return MeshCache.get(); }
    ICuller* getCuller() const { return Culler.get(); }
    void setCuller(const boost::intrusive_ptr<ICuller>& culler) { Culler = culler; }
    // The node being rendered during a pass, null outside one; the outputs are not written.
    ISceneNode* getCurrentRenderedNode(void** = nullptr, int* = nullptr) const { return CurrentRenderedNode; }

protected:
    // Equal to the owned driver except while a batch is compiled.
    video::IVideoDriver* Driver;
    boost::intrusive_ptr<video::IVideoDriver> OwnedDriver;
    boost::intrusive_ptr<io::IFileSystem> FileSystem;
    boost::intrusive_ptr<gui::IGUIEnvironment> GUIEnvironment;
    boost::intrusive_ptr<gui::ICursorControl> CursorControl;
    boost::intrusive_ptr<ICuller> Culler;
    boost::intrusive_ptr<IMeshCache> MeshCache;
    ISceneNode* CurrentRenderedNode = nullptr;
};

} // namespace lumora::scene
