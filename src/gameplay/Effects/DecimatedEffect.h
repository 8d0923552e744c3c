#pragma once
// A three-stage full-screen effect over down-sampled copies of the scene. While one is enabled
// the post-effect manager hands it a scene target; BeginDraw redirects the scene there, and
// EndDraw draws the scene into a half-size target (stage 0), that into a quarter-size target
// (stage 1), and the scene with the quarter-size image through the kind's final material into
// the target that was current before (stage 2).
//
// The half- and quarter-size targets are shared by every decimated effect and counted: they live
// while one effect has made them without releasing them; a forced make or release (Reset)
// rebuilds them for every user. Main thread only.
#include "lumora/core/rect.h"

#include <boost/intrusive_ptr.hpp>

#include <array>
#include <vector>

namespace lumora::scene {
class CSceneManager;
}
namespace lumora::video {
class CMaterial;
class CVertexStreams;
class IRenderBuffer;
class IRenderTarget;
class ITexture;
class IVideoDriver;
} // namespace lumora::video

class DecimatedEffect {
public:
    DecimatedEffect(lumora::scene::CSceneManager* manager, bool sceneDepth, bool decimatedDepth);
    virtual ~DecimatedEffect();
    DecimatedEffect(DecimatedEffect const&) = delete;
    DecimatedEffect& operator=(DecimatedEffect const&) = delete;

    // The three stage materials of "PostEffect.lsdb".
    virtual std::vector<char const*> GetMaterialNames() const = 0;
    virtual std::vector<char const*> GetDepthMaterialNames() const { return {}; }
    void ApplyMaterial(int stage);
    void ApplyDepthMaterial(int stage);
    virtual void ApplyMaterial(lumora::video::CMaterial& material, int stage);
    virtual void InitEffects();

    void Init();
    void Reset();
    void Reset(boost::intrusive_ptr<lumora::video::ITexture> const&, boost::intrusive_ptr<lumora::video::IRenderBuffer> const&);
    void BeginDraw(boost::intrusive_ptr<lumora::video::IRenderTarget> const& target,
                   boost::intrusive_ptr<lumora::video::ITexture> const& colour,
                   boost::intrusive_ptr<lumora::video::ITexture> const& depth);
    void EndDraw();
    void InitRenderTargets(bool force);
    void ReleaseRenderTargets(bool force);
    void InitVertices();
    static void ClearTexture(lumora::video::ITexture& texture);

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool on) { m_enabled = on; }
    bool IsDrawing() const { return m_drawing; }
    lumora::core::rect<int> const& GetStageRect(int stage) const { return m_stageRects[static_cast<std::size_t>(stage)]; }
    lumora::video::CMaterial* GetStageMaterial(int stage) const { return m_materials[static_cast<std::size_t>(stage)].get(); }

    static std::array<boost::intrusive_ptr<lumora::video::IRenderTarget>, 2> s_resizedTarget;
    static std::array<boost::intrusive_ptr<lumora::video::ITexture>, 2> s_resizedColorTexture;
    static std::array<boost::intrusive_ptr<lumora::video::IRenderTarget>, 2> s_resizedDepthTarget;
    static std::array<boost::intrusive_ptr<lumora::video::ITexture>, 2> s_resizedDepthTexture;
    static int s_colorRefCount;
    static int s_depthRefCount;

protected:
    lumora::video::IVideoDriver* Driver() const;
    // Width and height of the target current now.
    void ReadSize();
    // Sets a material parameter by name; nothing when the material lacks it.
    template <class T>
    static void Set(lumora::video::CMaterial& material, char const* name, T const& value);

    std::array<boost::intrusive_ptr<lumora::video::CMaterial>, 3> m_materials;
    std::array<boost::intrusive_ptr<lumora::video::CMaterial>, 3> m_depthMaterials;
    int m_unused = 4;
    int m_anisotropy = 4;
    bool m_sceneDepth;
    bool m_decimatedDepth;
    lumora::scene::CSceneManager* m_sceneManager;
    boost::intrusive_ptr<lumora::video::IRenderTarget> m_sceneTarget;
    boost::intrusive_ptr<lumora::video::ITexture> m_sceneColor;
    boost::intrusive_ptr<lumora::video::ITexture> m_sceneDepthTexture;
    bool m_drawing = false;
    bool m_enabled = false;
    int m_width = 0;
    int m_height = 0;
    std::array<boost::intrusive_ptr<lumora::video::CVertexStreams>, 3> m_quads;
    std::array<lumora::core::rect<int>, 3> m_stageRects;
    lumora::core::rect<int> m_fullRect;
};

class BloomEffect : public DecimatedEffect {
public:
    using DecimatedEffect::DecimatedEffect;
    std::vector<char const*> GetMaterialNames() const override { return {"BloomStage1", "BloomStage2", "BloomStage3"}; }
};

class DepthEffect : public DecimatedEffect {
public:
    using DecimatedEffect::DecimatedEffect;
    std::vector<char const*> GetMaterialNames() const override { return {"DepthStage1", "DepthStage2", "DepthStage3"}; }
    std::vector<char const*> GetDepthMaterialNames() const override { return {"DepthStageDepth1", "DepthStageDepth2"}; }
    using DecimatedEffect::ApplyMaterial;
    void ApplyMaterial(lumora::video::CMaterial& material, int stage) override;
};

// Thermal vision: the final stage draws with the normal or the inverted technique.
class InfraEffect : public DecimatedEffect {
public:
    using DecimatedEffect::DecimatedEffect;
    std::vector<char const*> GetMaterialNames() const override { return {"DecimatedStage1", "DecimatedStage2", "InfraStage3"}; }
    using DecimatedEffect::ApplyMaterial;
    void ApplyMaterial(lumora::video::CMaterial& material, int stage) override;
    void InitEffects() override;
    bool IsInverted() const { return m_inverted; }
    void SetInverted(bool on) { m_inverted = on; }
    unsigned char GetNormalTechnique() const { return m_normalTechnique; }
    unsigned char GetInvertedTechnique() const { return m_invertedTechnique; }

private:
    unsigned char m_normalTechnique = 0;
    unsigned char m_invertedTechnique = 0;
    bool m_inverted = false;
};

class NukeEffect : public DecimatedEffect {
public:
    using DecimatedEffect::DecimatedEffect;
    std::vector<char const*> GetMaterialNames() const override { return {"DecimatedStage1", "DecimatedStage2", "NukeStage3"}; }
    using DecimatedEffect::ApplyMaterial;
    void ApplyMaterial(lumora::video::CMaterial& material, int stage) override;
    float GetFactor() const { return m_factor; }
    void SetFactor(float f) { m_factor = f; }

private:
    float m_factor = 0.0f;
};
