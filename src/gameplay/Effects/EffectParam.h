/*
 * Gives the code that draws post effects one small interface over blocks of tunable values. Init
 * ties a block to a material, Activate clears the applied flag and the base Apply sets it again;
 * two kinds turn that flag into their answer to NeedsBufferRefresh. BeforeOverlay and PartialScene
 * are fixed per kind and depend on no state. The values are plain public members with no range
 * check, while the ids stay private because they belong to the material last given to Init.
 */
#pragma once
// The post-effect kinds. Each holds its effect's material, the values of the material
// parameters it drives (callers write them between frames) and their ids, looked up once at
// Init; Apply sends the current values. An id of 0xFFFF means the material lacks the parameter,
// which is then never sent.
#include "Effects/PostEffects.h"

#include "lumora/core/vector2d.h"
#include "lumora/core/vector3d.h"
#include "lumora/core/vector4d.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>

namespace lumora::video {
class CMaterial;
}

// Nested in PostEffects, so each kind has to be declared inside that class before its definition
// here compiles.
class PostEffects::EffectParam {
public:
    // The id members start at this value, so a block that has not been through Init has nothing
    // for Send to pass on.
    static constexpr std::uint16_t NoParameter = 0xFFFF;

    // Virtual, so deleting a kind through an EffectParam pointer destroys that kind's own members
    // too.
    virtual ~EffectParam();
    // Keeps the material and picks its technique by the post-effect quality ("Low" at 1,
    // "VeryLow" at 2, technique 0 otherwise or when the material lacks the name).
    virtual void Init(boost::intrusive_ptr<lumora::video::CMaterial> const& material);
    // An override that neither calls this nor sets m_applied itself leaves IsApplied false after
    // it has run.
    virtual void Apply() { m_applied = true; }
    // Makes Freeze and Flash answer true to NeedsBufferRefresh again; the parameter values and the
    // material are kept.
    void Activate() { m_applied = false; }
    virtual bool NeedsBufferRefresh() const { return true; }
    virtual bool BeforeOverlay() const { return false; }
    virtual bool PartialScene() const { return false; }

    // Refers to the member itself, so a later Init changes what the caller sees; copy the pointer
    // to hold on to one material.
    boost::intrusive_ptr<lumora::video::CMaterial> const& GetMaterial() const { return m_material; }
    bool IsApplied() const { return m_applied; }

protected:
    // Takes no material argument and works on m_material, so a kind's Init has to run the base
    // Init before its look-ups.
    std::uint16_t Lookup(char const* name) const;
    // Sends a value unless the id says the material lacks the parameter.
    template <class T>
    void Send(std::uint16_t id, T const& value) const;

    // Empty until Init; the counted reference then keeps the material alive for as long as this
    // block points to it.
    boost::intrusive_ptr<lumora::video::CMaterial> m_material;
    bool m_applied = false;
};

// Inherits all of the base behaviour: Apply sends no value and just sets the flag, and
// NeedsBufferRefresh stays true even afterwards.
class PostEffects::EffectParamNull : public EffectParam {};

// Captures the scene once after activation, then shows the capture.
class PostEffects::EffectParamFreeze : public EffectParam {
public:
    // The inherited Apply flips this to false, which keeps later frames from replacing the capture
    // until Activate is called.
    bool NeedsBufferRefresh() const override { return !m_applied; }
};

class PostEffects::EffectParamPhoto : public EffectParam {
public:
    void Init(boost::intrusive_ptr<lumora::video::CMaterial> const& material) override;
    void Apply() override;
    float offsetX = 0.004f;
    float offsetY = 0.005f;

private:
    // Ids are valid for one material; after a change of material they have to be looked up again
    // through Init.
    std::uint16_t m_offsetXId = NoParameter, m_offsetYId = NoParameter;
};

class PostEffects::EffectParamBloom : public EffectParam {
public:
    void Init(boost::intrusive_ptr<lumora::video::CMaterial> const& material) override;
    void Apply() override;
    float blurOffsetX = 0.002f;
    float blurOffsetY = 0.0025f;
    lumora::core::vector4d<float> threshold{0.5f, 0.5f, 0.5f, 0.0f};
    lumora::core::vector4d<float> bloomFactor{1.0f, 1.0f, 1.0f, 1.0f};

private:
    std::uint16_t m_blurOffsetXId = NoParameter, m_blurOffsetYId = NoParameter, m_thresholdId = NoParameter,
                  m_bloomFactorId = NoParameter;
};

class PostEffects::EffectParamBlur : public EffectParam {
public:
    void Init(boost::intrusive_ptr<lumora::video::CMaterial> const& material) override;
    void Apply() override;
    float blurOffsetX = 0.002f;
    float blurOffsetY = 0.0025f;
    // Sent as "scale", a fifth of it.
    float strength = 1.0f;

private:
    // m_scaleId carries the value derived from strength, not strength itself: the default 1 goes
    // out as 0.2, and 5 as 1.
    std::uint16_t m_blurOffsetXId = NoParameter, m_blurOffsetYId = NoParameter, m_scaleId = NoParameter;
};

// Starts from the same offsets as Bloom and Blur but holds its own copies, so tuning one kind
// leaves the others unchanged.
class PostEffects::EffectParamDOFBlur : public EffectParam {
public:
    void Init(boost::intrusive_ptr<lumora::video::CMaterial> const& material) override;
    void Apply() override;
    float blurOffsetX = 0.002f;
    float blurOffsetY = 0.0025f;

private:
    std::uint16_t m_blurOffsetXId = NoParameter, m_blurOffsetYId = NoParameter;
};

// A 3 x 3 colour filter: three weight rows scaled by one multiplier.
class PostEffects::EffectParamFilter : public EffectParam {
public:
    void Init(boost::intrusive_ptr<lumora::video::CMaterial> const& material) override;
    void Apply() override;
    float offsetX = 0.008f;
    float offsetY = 0.01f;
    // Has no id of its own and reaches the material through the rows: at 0.5 the default middle
    // row goes out as (0, 0.5, 0).
    float weightMultiplier = 1.0f;
    float offset = 0.0f;
    lumora::core::vector3d<float> weight0{0.0f, 0.0f, 0.0f};
    // The centre is the one non-zero weight of the nine, so by default the eight around it
    // contribute nothing.
    lumora::core::vector3d<float> weight1{0.0f, 1.0f, 0.0f};
    lumora::core::vector3d<float> weight2{0.0f, 0.0f, 0.0f};

private:
    std::uint16_t m_offsetXId = NoParameter, m_offsetYId = NoParameter, m_offsetId = NoParameter,
                  m_weight0Id = NoParameter, m_weight1Id = NoParameter, m_weight2Id = NoParameter;
};

class PostEffects::EffectParamFlash : public EffectParam {
public:
    void Init(boost::intrusive_ptr<lumora::video::CMaterial> const& material) override;
    void Apply() override;
    // Relies on Apply setting m_applied: a refresh is wanted up to the first Apply after Activate,
    // and not after it.
    bool NeedsBufferRefresh() const override { return !m_applied; }
    float threshold = 0.0f;

private:
    std::uint16_t m_thresholdId = NoParameter;
};

class PostEffects::EffectParamLens : public EffectParam {
public:
    void Init(boost::intrusive_ptr<lumora::video::CMaterial> const& material) override;
    void Apply() override;
    float scale = -0.25f;
    float uvScale = 1.0f;
    float offsetX = 0.03125f;
    float offsetY = 0.1875f;

private:
    std::uint16_t m_scaleId = NoParameter, m_uvScaleId = NoParameter, m_offsetXId = NoParameter,
                  m_offsetYId = NoParameter;
};

// Drawn before the overlay and over part of the scene only.
class PostEffects::EffectParamDistortion : public EffectParam {
public:
    void Init(boost::intrusive_ptr<lumora::video::CMaterial> const& material) override;
    void Apply() override;
    bool BeforeOverlay() const override { return true; }
    bool PartialScene() const override { return true; }
    float scale = -0.25f;

private:
    std::uint16_t m_scaleId = NoParameter;
};

// Its blur offsets are separate from those of EffectParamDOFBlur, so a caller that wants both to
// match has to set both.
class PostEffects::EffectParamDepthOfField : public EffectParam {
public:
    void Init(boost::intrusive_ptr<lumora::video::CMaterial> const& material) override;
    void Apply() override;
    float scale = 1.0f;
    float focus = 1.0f;
    float blurOffsetX = 0.002f;
    float blurOffsetY = 0.0025f;

private:
    std::uint16_t m_scaleId = NoParameter, m_focusId = NoParameter, m_blurOffsetXId = NoParameter,
                  m_blurOffsetYId = NoParameter;
};

class PostEffects::EffectParamRadialBlur : public EffectParam {
public:
    void Init(boost::intrusive_ptr<lumora::video::CMaterial> const& material) override;
    void Apply() override;
    lumora::core::vector2d<float> center{0.5f, 0.5f};
    float scale = -0.01f;

private:
    std::uint16_t m_centerId = NoParameter, m_scaleId = NoParameter;
};

// Repeats the centre and scale of EffectParamRadialBlur without deriving from it, so the two are
// set independently and a pointer to one cannot stand for the other.
class PostEffects::EffectParamRadialCircleBlur : public EffectParam {
public:
    void Init(boost::intrusive_ptr<lumora::video::CMaterial> const& material) override;
    void Apply() override;
    lumora::core::vector2d<float> center{0.5f, 0.5f};
    float scale = -0.01f;
    // The defaults keep the inner value below the outer one; nothing in the class enforces that
    // order on callers.
    float circleRayIn = 0.1f;
    float circleRayOut = 0.3f;

private:
    std::uint16_t m_centerId = NoParameter, m_scaleId = NoParameter, m_circleRayInId = NoParameter,
                  m_circleRayOutId = NoParameter;
};

class PostEffects::EffectParamMenuBackground : public EffectParam {
public:
    void Init(boost::intrusive_ptr<lumora::video::CMaterial> const& material) override;
    void Apply() override;
    lumora::core::vector2d<float> center{0.25f, 0.3f};
    float scale = -0.004f;
    // Independent of EffectParamDesaturate::scale, so changing that one does not affect the menu.
    float desaturation = 0.51f;
    lumora::core::vector3d<float> additiveColor{0.047f, 0.031f, 0.074f};
    lumora::core::vector3d<float> multiplyColor{1.473f, 1.195f, 0.933f};

private:
    std::uint16_t m_centerId = NoParameter, m_scaleId = NoParameter, m_desaturationId = NoParameter,
                  m_additiveColorId = NoParameter, m_multiplyColorId = NoParameter;
};

class PostEffects::EffectParamMotionBlur : public EffectParam {
public:
    void Init(boost::intrusive_ptr<lumora::video::CMaterial> const& material) override;
    void Apply() override;
    float blurOffsetX = 0.001f;
    float blurOffsetY = 0.0015f;

private:
    std::uint16_t m_blurOffsetXId = NoParameter, m_blurOffsetYId = NoParameter;
};

class PostEffects::EffectParamDesaturate : public EffectParam {
public:
    void Init(boost::intrusive_ptr<lumora::video::CMaterial> const& material) override;
    void Apply() override;
    float scale = 1.0f;

private:
    std::uint16_t m_scaleId = NoParameter;
};
