/*
 * Keeps the scene's shared services, the active camera and the current render pass, and tells the
 * culler when the camera changes.
 */
#include "lumora/scene/CSceneManager.h"

#include "lumora/scene/ICameraSceneNode.h"

namespace lumora::scene {

CSceneManager::CSceneManager(const boost::intrusive_ptr<video::IVideoDriver>& driver,
                             const boost::intrusive_ptr<io::IFileSystem>& fileSystem,
                             const boost::intrusive_ptr<ICuller>& culler,
                             const boost::intrusive_ptr<gui::ICursorControl>& cursorControl,
                             const boost::intrusive_ptr<IMeshCache>& meshCache,
                             const boost::intrusive_ptr<gui::IGUIEnvironment>& guiEnvironment)
    : Driver(driver.get()),
      OwnedDriver(driver),
      FileSystem(fileSystem),
      GUIEnvironment(guiEnvironment),
      CursorControl(cursorControl),
      Culler(culler),
      MeshCache(meshCache),
      NodeRegisterer(this)
{
}

CSceneManager::~CSceneManager() = default;

bool CSceneManager::registerNode(ISceneNode*, const void*, const boost::intrusive_ptr<video::CMaterial>&, void*,
                                 E_SCENE_NODE_RENDER_PASS pass, const core::vector3df*, int)
{
    // Nothing is queued here: the answer depends on the pass alone, true up to and including
    // ESNRP_TRANSPARENT.
    return pass <= ESNRP_TRANSPARENT;
}

void CSceneManager::setActiveCamera(const boost::intrusive_ptr<ICameraSceneNode>& camera)
{
    if (camera == ActiveCamera)
        return;
    // Stored before the culler is told, so the member already holds the new camera during that
    // call.
    ActiveCamera = camera;
    if (Culler)
        Culler->notifyCameraChanged(this);
}

E_SCENE_NODE_RENDER_PASS CSceneManager::setSceneNodeRenderPass(E_SCENE_NODE_RENDER_PASS pass)
{
    // Handed back so that a caller can restore the earlier pass when its own is done.
    const E_SCENE_NODE_RENDER_PASS previous = CurrentRenderPass;
    CurrentRenderPass = pass;
    return previous;
}

} // namespace lumora::scene
