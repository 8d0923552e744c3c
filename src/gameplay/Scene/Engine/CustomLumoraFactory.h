#pragma once
// The game's engine factory: the device gets the game's file system (files of the resource
// table) and the game's scene manager from it. Constructing an engine factory makes it the one
// in force, so the static instance takes over during static initialisation, before any device
// exists. The application names `factory` (Register), which keeps this object file in the
// program even though the game is linked from a static library.
//
// Also here: the filtering every texture the game loads gets, and the user-data record every
// scene node the game creates carries.
#include "lumora/device/VOdeZorazoz.h"

namespace lumora::scene {
class ISceneNode;
}
namespace lumora::video {
class ITexture;
}

class CustomLumoraFactory : public lumora::VOdeZorazoz {
public:
    static CustomLumoraFactory factory;

    // The factory in force after this call is the game's (it answers that factory).
    static CustomLumoraFactory* Register();

    boost::intrusive_ptr<lumora::io::IFileSystem> createFileSystem(vnf::Fs& fs) override;
    boost::intrusive_ptr<lumora::scene::CSceneManager> createSceneManager(
        boost::intrusive_ptr<lumora::video::IVideoDriver> const& driver,
        boost::intrusive_ptr<lumora::io::IFileSystem> const& fileSystem,
        boost::intrusive_ptr<lumora::gui::ICursorControl> const& cursorControl,
        boost::intrusive_ptr<lumora::gui::IGUIEnvironment> const& guiEnvironment) override;
};

// Linear magnification; mipmapped textures (and single-level cube maps, clamped on all three
// axes) take the device's minification filter; other textures linear. Null is left alone.
void SetupTexture(lumora::video::ITexture* texture);
// Gives the node a fresh game-data record (flags 0), replacing what it carried.
void SetupSceneNode(lumora::scene::ISceneNode* node);
