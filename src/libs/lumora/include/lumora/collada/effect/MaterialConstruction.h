#pragma once
// A material record of a scene database becomes a material instance of a renderer: its
// parameter settings are written with the parameter-value rules of effect construction, and a
// "technique" setting chooses the instance's technique.
#include "lumora/collada/file/CColladaDatabase.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora::video {
class CMaterial;
class CMaterialRenderer;
class IVideoDriver;
} // namespace lumora::video

namespace lumora::collada {

class CRootSceneNode;

boost::intrusive_ptr<video::CMaterial> createMaterial(const CColladaDatabase& db, video::IVideoDriver* driver,
                                                      const boost::intrusive_ptr<video::CMaterialRenderer>& renderer,
                                                      const SMaterial& material, CRootSceneNode* root);

} // namespace lumora::collada
