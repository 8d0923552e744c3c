#pragma once
// The scene manager: it will own the scene graph and run the per-frame scene work. So far it
// holds what the device makes it with: the driver, the file system, the culler, the cursor
// control, the mesh cache and the GUI environment (the last three may be null).
#include "lumora/core/IObject.h"
#include "lumora/gui/ICursorControl.h"
#include "lumora/gui/IGUIEnvironment.h"
#include "lumora/io/IAttributes.h"
#include "lumora/io/IFileSystem.h"
#include "lumora/scene/ESceneNodeRenderPass.h"
#include "lumora/scene/IMeshCache.h"
#include "lumora/scene/culling/ICuller.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora::video {
class CMaterial;
}

namespace lumora::scene {

class ICameraSceneNode;
class ISceneNode;

// What scene nodes register through.
class INodeRegisterer {
public:
    virtual ~INodeRegisterer() = default;
    virtual bool registerNode(ISceneNode* node, const void* cullingContext,
                              const boost::intrusive_ptr<video::CMaterial>& material, void* renderData,
                              E_SCENE_NODE_RENDER_PASS pass, const core::vector3df* position,
                              int layer) = 0;
};

class CSceneManager : public IObject, public INodeRegisterer, public virtual io::IAttributeExchangingObject {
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

    // Files one entry for the current frame; false for a pass above 8. A layer of
    // ESNRP_NODE_LAYER means the node's own rendering layer.
    bool registerNode(ISceneNode* node, const void* cullingContext,
                      const boost::intrusive_ptr<video::CMaterial>& material, void* renderData,
                      E_SCENE_NODE_RENDER_PASS pass, const core::vector3df* position, int layer) override;
    INodeRegisterer* getNodeRegisterer() const { return NodeRegisterer; }
    const boost::intrusive_ptr<ICameraSceneNode>& getActiveCamera() const { return ActiveCamera; }
    void setActiveCamera(const boost::intrusive_ptr<ICameraSceneNode>& camera);
    E_SCENE_NODE_RENDER_PASS getSceneNodeRenderPass() const { return CurrentRenderPass; }
    E_SCENE_NODE_RENDER_PASS setSceneNodeRenderPass(E_SCENE_NODE_RENDER_PASS pass);
    // True while static geometry is compiled.
    bool isCompiling() const { return Compiling; }

protected:
    // Equal to the owned driver except while a batch is compiled.
    video::IVideoDriver* Driver;
    boost::intrusive_ptr<video::IVideoDriver> OwnedDriver;
    boost::intrusive_ptr<io::IFileSystem> FileSystem;
    boost::intrusive_ptr<gui::IGUIEnvironment> GUIEnvironment;
    boost::intrusive_ptr<gui::ICursorControl> CursorControl;
    boost::intrusive_ptr<ICuller> Culler;
    boost::intrusive_ptr<IMeshCache> MeshCache;
    INodeRegisterer* NodeRegisterer;
    boost::intrusive_ptr<ICameraSceneNode> ActiveCamera;
    E_SCENE_NODE_RENDER_PASS CurrentRenderPass = ESNRP_NONE;
    bool Compiling = false;
};

} // namespace lumora::scene
