#include "lumora/scene/CSceneManager.h"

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
      MeshCache(meshCache)
{
}

CSceneManager::~CSceneManager() = default;

} // namespace lumora::scene
