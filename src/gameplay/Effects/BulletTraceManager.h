#pragma once
// Streaks of fired bullets: at most eight tracers, each a short segment flying from a muzzle
// towards the hit point at 400 units per animation pass, drawn as one camera-facing additive
// triangle. A tracer's path moves with its muzzle while it flies. Main thread only.
#include "lumora/scene/node/ISceneNode.h"

#include <array>

namespace lumora::scene {
class CSceneManager;
}
namespace lumora::video {
class CMaterial;
class CVertexStreams;
} // namespace lumora::video

class BulletTraceManager : public lumora::scene::ISceneNode {
public:
    static constexpr int k_maxTracers = 8;

    struct Tracer {
        lumora::core::vector3d<float> start{0, 0, 0};
        lumora::core::vector3d<float> end{0, 0, 0};
        // Held for the tracer's flight so a muzzle removed meanwhile is never read freed.
        boost::intrusive_ptr<lumora::scene::ISceneNode> source;
        float progress = 0;
        float step = 0;
        float lengthFraction = 0;
        int width = 0;
    };

    explicit BulletTraceManager(lumora::scene::CSceneManager* manager);
    ~BulletTraceManager() override;

    // Dropped while eight fly, and for a target at the muzzle itself (no direction).
    void PlayBulletTrace(lumora::scene::ISceneNode* source, lumora::core::vector3d<float> const& target, int width,
                         int length);
    void RemoveBullets();

    bool onRegisterSceneNode(void const* context) override;
    void onAnimate(float time) override;
    void render(void* context) override;
    lumora::core::aabbox3df const& getBoundingBox() const override;
    void getCullingData(lumora::scene::ICullingDataConsumer& consumer) override;
    boost::intrusive_ptr<lumora::scene::ISceneNode> clone() const override { return nullptr; }

    int GetCount() const { return m_count; }
    Tracer const& GetTracer(int i) const { return m_tracers[static_cast<std::size_t>(i)]; }
    lumora::video::CVertexStreams const* GetVertexStreams() const { return m_streams.get(); }
    // Writes the active tracers' triangles facing a camera at that position.
    void UpdateVertices(lumora::core::vector3d<float> const& camera);

private:
    std::array<Tracer, k_maxTracers> m_tracers;
    int m_count = 0;
    lumora::scene::CSceneManager* m_sceneManager;
    boost::intrusive_ptr<lumora::video::CVertexStreams> m_streams;
    boost::intrusive_ptr<lumora::video::CMaterial> m_material;
};
