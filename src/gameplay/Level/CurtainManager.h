#pragma once
// Translucent quads across the openings between rooms of different light: a dark corridor seen
// from outside looks filled with shade, a bright exit seen from inside glows. One scene node
// collects the frame's curtains (at most eight, registered by the scene layer every frame) and
// draws each as two triangles from one shared vertex buffer, written once per frame by the
// first curtain drawn. Drawing a curtain leaves the driver's face culling and blend factors as
// it found them.
#include "lumora/core/vector3d.h"
#include "lumora/scene/node/ISceneNode.h"
#include "lumora/video/image/SColor.h"

#include <array>

namespace lumora::scene {
class CSceneManager;
}
namespace lumora::video {
class CMaterial;
class CVertexStreams;
} // namespace lumora::video

class CurtainManager : public lumora::scene::ISceneNode {
public:
    enum ECurtainType { kBlend = 0, kAdditive = 1, kGlow = 2 };
    static constexpr int kMaxCurtains = 8;
    static constexpr int kVerticesPerCurtain = 6;
    static constexpr int kGlowSortKey = -256;
    static constexpr char const* kGlowTexture = "curtain_glow_tga";

    struct Curtain {
        ECurtainType type = kBlend;
        lumora::core::vector3df centre;
        std::array<lumora::core::vector3df, 4> corners;
        lumora::video::SColor colour;
    };

    explicit CurtainManager(lumora::scene::CSceneManager* manager);
    ~CurtainManager() override;

    // Corners in order around the quad; ignored once eight are registered this frame.
    void RegisterCurtain(ECurtainType type, lumora::core::vector3df const* corners, lumora::video::SColor const& colour);

    bool onRegisterSceneNode(void const* index) override;
    void render(void* index) override;
    lumora::core::aabbox3df const& getBoundingBox() const override;
    void getCullingData(lumora::scene::ICullingDataConsumer& consumer) override;
    boost::intrusive_ptr<lumora::scene::ISceneNode> clone() const override { return nullptr; }

    int GetRegisteredCount() const { return m_count; }
    int GetVertexCount() const { return m_vertexCount; }
    Curtain const& GetCurtain(int i) const { return m_curtains[static_cast<std::size_t>(i)]; }
    lumora::video::CVertexStreams const* GetVertexStreams() const { return m_streams.get(); }
    lumora::video::CMaterial* GetMaterial(ECurtainType type) const { return m_materials[type].get(); }
    void UpdateVertices();

private:
    void CreateMaterial(ECurtainType type);

    std::array<Curtain, kMaxCurtains> m_curtains;
    int m_count = 0;
    int m_vertexCount = 0;
    lumora::scene::CSceneManager* m_sceneManager;
    boost::intrusive_ptr<lumora::video::CVertexStreams> m_streams;
    std::array<boost::intrusive_ptr<lumora::video::CMaterial>, 3> m_materials;
};
