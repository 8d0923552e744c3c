#pragma once
// The factory the game passes to every scene database it opens (models, animation libraries,
// dynamic rooms, bullet traces). It does the game's load-time work: image names in lower case
// and the game's texture filtering, the effect platform of the device ("HighEnd" or "LowEnd"),
// the service call that keeps the match link alive during long loads, and the material user
// data of every material. Loading runs on one thread; the factory is not reentrant.
#include "lumora/collada/construction/CColladaFactory.h"

class CustomColladaFactory : public lumora::collada::CColladaFactory {
public:
    static CustomColladaFactory factory;

    boost::intrusive_ptr<lumora::video::ITexture> createImage(lumora::collada::CColladaDatabase const& db,
                                                              lumora::video::IVideoDriver* driver,
                                                              lumora::collada::SImage const* image) override;
    std::uint32_t getEffectPlatform(lumora::collada::CColladaDatabase const& db, lumora::collada::SEffect const* effect,
                                    lumora::collada::SPlatformTechniqueMap const& platformMap) override;
    boost::intrusive_ptr<lumora::scene::ISceneNode> createNode(lumora::collada::CColladaDatabase const& db,
                                                               lumora::collada::SNode const* node) override;
};
