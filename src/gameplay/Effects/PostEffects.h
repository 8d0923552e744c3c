#pragma once
// The game's full-screen post-processing: sixteen effect kinds, each a material of
// "PostEffect.lsdb" named after the kind. Callers switch effects on and off and bracket the 3D
// scene with PreDraw and PostDraw. PreDraw redirects rendering into off-screen targets, one
// nesting level per effect of the list of the moment; PostDraw unwinds the levels, drawing each
// level's texture through its effect's material into the next outer target, the outermost into
// whatever target was current before.
//
// The level at nesting depth d uses target d modulo the target count, so with two targets nested
// levels alternate. An effect that needs no refresh takes a level without redirecting the scene:
// its texture still holds what an earlier frame left there (Freeze, Flash).
//
// Main thread only.
#include "lumora/core/dimension2d.h"
#include "lumora/core/rect.h"
#include "lumora/core/vector2d.h"

#include <boost/intrusive_ptr.hpp>

#include <array>
#include <memory>
#include <vector>

namespace lumora::scene {
class CSceneManager;
}
namespace lumora::video {
class IVideoDriver;
class IRenderTarget;
class IRenderBuffer;
class ITexture;
class CVertexStreams;
class CMaterial;
} // namespace lumora::video

class DecimatedEffect;
class InfraEffect;
class NukeEffect;

class PostEffects {
public:
    enum EPostEffects : int {
        Null = 0,
        Freeze,
        Photo,
        Bloom,
        Blur,
        DOFBlur,
        Filter,
        Flash,
        Lens,
        Distortion,
        DepthOfField,
        RadialBlur,
        RadialCircleBlur,
        MenuBackground,
        MotionBlur,
        Desaturate,
        Count
    };
    static constexpr EPostEffects None = static_cast<EPostEffects>(-1);

    // One entry of the active list; larger values are pushed first and so applied last.
    struct PostEffectInfo {
        int value;
        EPostEffects effect;
        bool operator==(PostEffectInfo const&) const = default;
    };

    class EffectParam;
    class EffectParamNull;
    class EffectParamFreeze;
    class EffectParamPhoto;
    class EffectParamBloom;
    class EffectParamBlur;
    class EffectParamDOFBlur;
    class EffectParamFilter;
    class EffectParamFlash;
    class EffectParamLens;
    class EffectParamDistortion;
    class EffectParamDepthOfField;
    class EffectParamRadialBlur;
    class EffectParamRadialCircleBlur;
    class EffectParamMenuBackground;
    class EffectParamMotionBlur;
    class EffectParamDesaturate;

    // The material file and the kind names its materials carry.
    static constexpr char const* MaterialFile = "PostEffect.lsdb";
    static char const* KindName(EPostEffects id);
    // The technique the post-effect quality asks for ("Low" at 1, "VeryLow" at 2) when the
    // material has it; technique 0 stays otherwise.
    static void PickQualityTechnique(lumora::video::CMaterial* material);

    explicit PostEffects(lumora::scene::CSceneManager* manager);
    ~PostEffects();
    PostEffects(PostEffects const&) = delete;
    PostEffects& operator=(PostEffects const&) = delete;

    void Init();
    void Release();
    void Reset();
    void SetRatioAndReset(float ratio);

    void ActivateEffect(EPostEffects id, int value);
    void DesactivateEffect(EPostEffects id);
    void DesactivateAllEffects();
    bool IsEffectActive(EPostEffects id) const;
    void ActivateDefaultEffect(EPostEffects id);
    void DesactivateDefaultEffect();
    EPostEffects GetDefaultEffect() const { return m_defaultEffect; }
    void SetEnableBoolEffect(EPostEffects id, bool on);
    bool IsEffectActiveBool(EPostEffects id) const;

    // The effect list of this moment: the active list plus the default effect, the effects that
    // only run alone dropped when others run, sorted by value, largest first.
    std::vector<PostEffectInfo> GetActiveEffects() const;
    bool HasNonPartialSceneEffect() const;
    bool HasPartialSceneEffect() const;
    bool HasBeforeOverlayEffect() const;

    void PreDraw(bool beforeOverlay);
    void PostDraw(bool beforeOverlay);
    void PushEffectRenderTarget(bool refresh);
    void PopEffectRenderTarget(bool refresh);
    void RenderEffect(EffectParam& effect);

    void PreDrawDepthOfField(float focus);
    void PostDrawDepthOfField();
    void PreDrawDistortionField();
    void PostDrawDistortionField();
    void PreDrawDistortion() {}
    void PostDrawDistortion() {}

    // The down-sampled effects: while one is enabled it replaces the whole effect list.
    void EnableInfraEffect(bool on);
    void SetInfraEffectInverted(bool on);
    void ToggleInfraEffectInverted();
    void SetNukeEffectFactor(float factor);
    InfraEffect* GetInfraEffect() const { return m_infra.get(); }
    NukeEffect* GetNukeEffect() const { return m_nuke.get(); }

    // The effect objects, whose parameter values callers write between frames.
    EffectParam& Effect(EPostEffects id) { return *m_effects[static_cast<std::size_t>(id)]; }
    template <class Kind>
    Kind& EffectAs(EPostEffects id)
    {
        return static_cast<Kind&>(Effect(id));
    }

    int GetCounter() const { return m_counter; }
    int GetTargetCount() const { return m_targetCount; }
    lumora::video::IRenderTarget* GetRenderTarget(int i) const;
    lumora::video::ITexture* GetColorTexture(int i) const;
    lumora::video::CVertexStreams const* GetQuad() const { return m_quad.get(); }

    static PostEffects* s_instance;
    static lumora::core::dimension2d<int> k_screenSize;

private:
    void ClearDefault();
    void BuildQuad(lumora::core::dimension2d<int> size);
    void LoadEffects();
    void SetCurrentViewport();
    DecimatedEffect* ActiveDecimatedEffect() const;

    lumora::scene::CSceneManager* m_sceneManager;
    lumora::video::IVideoDriver* m_driver;
    EPostEffects m_defaultEffect = None;
    std::vector<PostEffectInfo> m_active;
    std::array<std::unique_ptr<EffectParam>, Count> m_effects;
    std::array<bool, Count> m_enabled{};
    float m_ratio = 1.0f;
    int m_targetCount = 1;
    std::array<boost::intrusive_ptr<lumora::video::IRenderTarget>, 2> m_targets;
    std::array<boost::intrusive_ptr<lumora::video::ITexture>, 2> m_colorTextures;
    boost::intrusive_ptr<lumora::video::IRenderBuffer> m_depthBuffer;
    boost::intrusive_ptr<lumora::video::ITexture> m_depthTexture;
    bool m_distortionField = false;
    boost::intrusive_ptr<lumora::video::IRenderTarget> m_distortionTarget;
    boost::intrusive_ptr<lumora::video::ITexture> m_distortionTexture;
    int m_counter = 0;
    boost::intrusive_ptr<lumora::video::CVertexStreams> m_quad;
    lumora::core::rect<int> m_quadRect;
    lumora::core::rect<int> m_textureRect;
    lumora::core::rect<int> m_viewport;
    // The mean texture coordinate of the quad: the radial blurs' centre.
    lumora::core::vector2d<float> m_centre{0.5f, 0.5f};
    std::unique_ptr<InfraEffect> m_infra;
    std::unique_ptr<NukeEffect> m_nuke;
    std::vector<DecimatedEffect*> m_decimated;
};
