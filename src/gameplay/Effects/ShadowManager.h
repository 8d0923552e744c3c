#pragma once
// Blob shadows: a soft textured square on the floor under each marked object, fading as the
// object rises. One node collects up to eight per frame and draws them in one call in the
// transparent pass; the list empties when the node renders.
#include "lumora/core/aabbox3d.h"
#include "lumora/scene/node/ISceneNode.h"

#include <array>

class GameObject;
namespace lumora::scene {
class CSceneManager;
}
namespace lumora::video {
class CMaterial;
class CVertexStreams;
} // namespace lumora::video

class ShadowManager : public lumora::scene::ISceneNode {
public:
    static constexpr int k_maxShadows = 8;

    struct Shadow {
        lumora::core::vector3d<float> position;
        float size;
        float alpha;
    };

    explicit ShadowManager(lumora::scene::CSceneManager* manager);
    ~ShadowManager() override;

    // Dropped when eight are pending or alpha is not above 0.
    void RegisterShadow(lumora::core::vector3d<float> const& position, float size, float alpha);
    // The shadow of an object at position standing on a floor at floorY with that bounding box:
    // centred under it 3 units above the floor, as wide as the box's mean extent (at most 200
    // for a dismembered character), full within 20 units of the floor and gone at 120.
    void RegisterShadow(lumora::core::vector3d<float> const& position, float floorY,
                        lumora::core::aabbox3d<float> const& box, bool dismembered);
    // The shadow of a level object as it is drawn: on the floor it stands on (its own height
    // when it has found none), sized by its bounding volume, smaller for a dismembered body.
    // Called when an object that casts a shadow is registered for drawing.
    void RegisterShadow(GameObject const* object);

    bool onRegisterSceneNode(void const* context) override;
    void render(void* context) override;
    lumora::core::aabbox3df const& getBoundingBox() const override;
    void getCullingData(lumora::scene::ICullingDataConsumer& consumer) override;
    boost::intrusive_ptr<lumora::scene::ISceneNode> clone() const override { return nullptr; }

    int GetPendingCount() const { return m_count; }
    Shadow const& GetShadow(int i) const { return m_shadows[static_cast<std::size_t>(i)]; }
    lumora::video::CVertexStreams const* GetVertexStreams() const { return m_streams.get(); }
    // Writes the pending shadows' vertices, empties the list and answers the vertices written.
    int UpdateVertices();

private:
    void CreateMaterial();
    void CreateVertexStreams();

    std::array<Shadow, k_maxShadows> m_shadows{};
    int m_count = 0;
    lumora::scene::CSceneManager* m_sceneManager;
    boost::intrusive_ptr<lumora::video::CVertexStreams> m_streams;
    boost::intrusive_ptr<lumora::video::CMaterial> m_material;
};
