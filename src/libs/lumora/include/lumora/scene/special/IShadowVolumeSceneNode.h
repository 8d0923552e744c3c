#pragma once
// The base of nodes that draw stencil shadow volumes. They register in the shadow-volume pass,
// where they are drawn with colour writes off so they only count in the stencil buffer; after
// the pass the scene manager darkens the marked pixels with one full-screen quad drawn through
// the class's shared material in its draw technique.
//
// The shared material comes from the effect "ShadowVolume" of "ShadowVolume.lsdb": two
// techniques for the depth-pass method, two for depth-fail and one that draws the shadow zone.
// Every user calls setupMaterials before drawing and unSetupMaterials when done; the material
// lives from the first call to the balancing release. Rendering thread only.
#include "lumora/scene/node/ISceneNode.h"

namespace lumora::video {
class IVideoDriver;
}

namespace lumora::scene {

class IShadowVolumeSceneNode : public ISceneNode {
public:
    explicit IShadowVolumeSceneNode(int id);

    // The node itself, with no culling data.
    void getCullingData(ICullingDataConsumer& consumer) override;

    // Loads the shared material on first use. Without the database or its effect the material
    // stays empty (and the technique ids 255): shadows are then simply not drawn.
    static void setupMaterials(video::IVideoDriver* driver);
    static void unSetupMaterials();

    static boost::intrusive_ptr<video::CMaterial> Material;
    static int MaterialCount;
    static unsigned char TechniqueZPass[2];
    static unsigned char TechniqueZFail[2];
    static unsigned char TechniqueDraw;

protected:
    // For derived node types.
    std::uint32_t UserValue = 0;
};

} // namespace lumora::scene
