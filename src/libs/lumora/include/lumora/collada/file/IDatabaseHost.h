#pragma once
// What the scene database asks of the device that owns its file cache: the file system files
// are opened through, and the video driver and scene manager scenes are built for. The engine
// device implements it and outlives the cache; each answer is null while the device has none.
namespace lumora::io {
class IFileSystem;
}
namespace lumora::video {
class IVideoDriver;
}
namespace lumora::scene {
class CSceneManager;
}

namespace lumora::collada {

class IDatabaseHost {
public:
    virtual io::IFileSystem* getFileSystem() const = 0;
    virtual video::IVideoDriver* getVideoDriver() const = 0;
    virtual scene::CSceneManager* getSceneManager() const = 0;

protected:
    ~IDatabaseHost() = default;
};

} // namespace lumora::collada
