/*
 * Connects the tunable values of each post effect to the shader parameters of its material. Init
 * stores the material, looks up parameter ids by name once and fills in default values; Apply then
 * sends the current values through those ids, so code may change the values between calls. The
 * base Init has to come first in each derived Init, because Lookup reads the material it stores. A
 * parameter the material lacks gets the id NoParameter, and Send ignores it, so an effect still
 * works with a material that has only some of the names.
 */
#include "Effects/EffectParam.h"

#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"

using namespace lumora;

// Destroying m_material drops a reference, which needs the full definition of CMaterial included
// above.
PostEffects::EffectParam::~EffectParam() = default;

// Ids belong to one material's renderer, so a new material needs a full Init of the derived class.
// That also puts the tunable values back to their defaults, so custom values must be set after
// Init.
void PostEffects::EffectParam::Init(boost::intrusive_ptr<video::CMaterial> const& material)
{
    m_material = material;
    PickQualityTechnique(m_material.get());
}

std::uint16_t PostEffects::EffectParam::Lookup(char const* name) const
{
    // Makes Init usable with a null material: the ids become NoParameter and the defaults are
    // still set.
    if (!m_material || !m_material->getMaterialRenderer())
        return NoParameter;
    return m_material->getMaterialRenderer()->getParameterID(name, 0);
}

// Defined in this source file, so the value types it can send are those used here. The type of the
// value picks the setParameter overload and has to suit the shader parameter.
template <class T>
void PostEffects::EffectParam::Send(std::uint16_t id, T const& value) const
{
    if (m_material && id != NoParameter)
        m_material->setParameter(id, 0u, value);
}

void PostEffects::EffectParamPhoto::Init(boost::intrusive_ptr<video::CMaterial> const& material)
{
    EffectParam::Init(material);
    m_offsetXId = Lookup("offsetX");
    m_offsetYId = Lookup("offsetY");
    offsetX = 0.004f;
    offsetY = 0.005f;
}

void PostEffects::EffectParamPhoto::Apply()
{
    EffectParam::Apply();
    Send(m_offsetXId, offsetX);
    Send(m_offsetYId, offsetY);
}

void PostEffects::EffectParamBloom::Init(boost::intrusive_ptr<video::CMaterial> const& material)
{
    EffectParam::Init(material);
    m_blurOffsetXId = Lookup("blurOffsetX");
    m_blurOffsetYId = Lookup("blurOffsetY");
    m_thresholdId = Lookup("threshold");
    m_bloomFactorId = Lookup("bloomFactor");
    blurOffsetX = 0.002f;
    blurOffsetY = 0.0025f;
    // Four components here, while EffectParamFlash sends a single float under the same parameter
    // name; each has to be paired with its own kind of material.
    threshold = {0.5f, 0.5f, 0.5f, 0.0f};
    bloomFactor = {1.0f, 1.0f, 1.0f, 1.0f};
}

void PostEffects::EffectParamBloom::Apply()
{
    EffectParam::Apply();
    Send(m_blurOffsetXId, blurOffsetX);
    Send(m_blurOffsetYId, blurOffsetY);
    Send(m_thresholdId, threshold);
    Send(m_bloomFactorId, bloomFactor);
}

void PostEffects::EffectParamBlur::Init(boost::intrusive_ptr<video::CMaterial> const& material)
{
    EffectParam::Init(material);
    m_blurOffsetXId = Lookup("blurOffsetX");
    m_blurOffsetYId = Lookup("blurOffsetY");
    m_scaleId = Lookup("scale");
    blurOffsetX = 0.002f;
    blurOffsetY = 0.0025f;
    strength = 1.0f;
}

void PostEffects::EffectParamBlur::Apply()
{
    EffectParam::Apply();
    Send(m_blurOffsetXId, blurOffsetX);
    Send(m_blurOffsetYId, blurOffsetY);
    // The shader's scale is a fifth of the strength, so the default strength of 1 sends 0.2 and a
    // strength of 2 sends 0.4.
    Send(m_scaleId, strength * 0.2f);
}

void PostEffects::EffectParamDOFBlur::Init(boost::intrusive_ptr<video::CMaterial> const& material)
{
    EffectParam::Init(material);
    m_blurOffsetXId = Lookup("blurOffsetX");
    m_blurOffsetYId = Lookup("blurOffsetY");
    blurOffsetX = 0.002f;
    blurOffsetY = 0.0025f;
}

void PostEffects::EffectParamDOFBlur::Apply()
{
    EffectParam::Apply();
    Send(m_blurOffsetXId, blurOffsetX);
    Send(m_blurOffsetYId, blurOffsetY);
}

void PostEffects::EffectParamFilter::Init(boost::intrusive_ptr<video::CMaterial> const& material)
{
    EffectParam::Init(material);
    m_offsetXId = Lookup("offsetX");
    m_offsetYId = Lookup("offsetY");
    m_offsetId = Lookup("offset");
    m_weight0Id = Lookup("weight0");
    m_weight1Id = Lookup("weight1");
    m_weight2Id = Lookup("weight2");
    offsetX = 0.008f;
    offsetY = 0.01f;
    weightMultiplier = 1.0f;
    offset = 0.0f;
    // By default just the second component of the middle weight is 1 and the outer weights are
    // zero, so the shader gets (0, 1, 0) between two zero vectors.
    weight0 = {0.0f, 0.0f, 0.0f};
    weight1 = {0.0f, 1.0f, 0.0f};
    weight2 = {0.0f, 0.0f, 0.0f};
}

void PostEffects::EffectParamFilter::Apply()
{
    EffectParam::Apply();
    Send(m_offsetXId, offsetX);
    Send(m_offsetYId, offsetY);
    Send(m_offsetId, offset);
    // The multiplier is applied to the values being sent and not stored back, so repeated calls do
    // not compound. A multiplier of 0.5 turns the default middle weight into (0, 0.5, 0) each
    // time.
    Send(m_weight0Id, weight0 * weightMultiplier);
    Send(m_weight1Id, weight1 * weightMultiplier);
    Send(m_weight2Id, weight2 * weightMultiplier);
}

void PostEffects::EffectParamFlash::Init(boost::intrusive_ptr<video::CMaterial> const& material)
{
    EffectParam::Init(material);
    m_thresholdId = Lookup("threshold");
    threshold = 0.0f;
}

void PostEffects::EffectParamFlash::Apply()
{
    EffectParam::Apply();
    Send(m_thresholdId, threshold);
}

// Besides its numbers this effect needs a texture, which is bound once here and not again in
// Apply. Another texture1 set on the same material later would therefore stay until the next Init.
void PostEffects::EffectParamLens::Init(boost::intrusive_ptr<video::CMaterial> const& material)
{
    EffectParam::Init(material);
    m_scaleId = Lookup("scale");
    m_uvScaleId = Lookup("uvScale");
    m_offsetXId = Lookup("offsetX");
    m_offsetYId = Lookup("offsetY");
    scale = -0.25f;
    uvScale = 1.0f;
    offsetX = 0.03125f;
    offsetY = 0.1875f;
    // The driver is reached through the material, so without one the method stops here, with ids
    // and defaults already set.
    if (!m_material)
        return;
    video::IVideoDriver* driver = m_material->getMaterialRenderer()->getDriver();
    video::CTextureManager* textures = driver ? driver->getTextureManager() : nullptr;
    boost::intrusive_ptr<video::ITexture> sphere = textures ? textures->getTexture("sphere_normal_tga", nullptr)
                                                            : nullptr;
    // If the texture is not found, texture1 keeps whatever the material had, and the numeric
    // parameters still work.
    if (!sphere)
        return;
    sphere->setMinFilter(video::ETFT_LINEAR);
    sphere->setMagFilter(video::ETFT_LINEAR);
    // Clamping makes coordinates outside 0 to 1 repeat the edge texel instead of wrapping round to
    // the opposite side.
    for (video::E_TEXTURE_COORD axis : {video::ETCO_S, video::ETCO_T, video::ETCO_R})
        sphere->setWrap(axis, video::ETC_CLAMP_TO_EDGE);
    Send(Lookup("texture1"), sphere);
}

void PostEffects::EffectParamLens::Apply()
{
    EffectParam::Apply();
    Send(m_scaleId, scale);
    Send(m_uvScaleId, uvScale);
    Send(m_offsetXId, offsetX);
    Send(m_offsetYId, offsetY);
}

void PostEffects::EffectParamDistortion::Init(boost::intrusive_ptr<video::CMaterial> const& material)
{
    EffectParam::Init(material);
    m_scaleId = Lookup("scale");
    // Same default as the scale of EffectParamLens, but this effect binds no texture of its own.
    scale = -0.25f;
}

void PostEffects::EffectParamDistortion::Apply()
{
    EffectParam::Apply();
    Send(m_scaleId, scale);
}

void PostEffects::EffectParamDepthOfField::Init(boost::intrusive_ptr<video::CMaterial> const& material)
{
    EffectParam::Init(material);
    m_scaleId = Lookup("scale");
    m_focusId = Lookup("focus");
    m_blurOffsetXId = Lookup("blurOffsetX");
    m_blurOffsetYId = Lookup("blurOffsetY");
    scale = 1.0f;
    focus = 1.0f;
    blurOffsetX = 0.002f;
    blurOffsetY = 0.0025f;
}

void PostEffects::EffectParamDepthOfField::Apply()
{
    EffectParam::Apply();
    Send(m_scaleId, scale);
    Send(m_focusId, focus);
    Send(m_blurOffsetXId, blurOffsetX);
    Send(m_blurOffsetYId, blurOffsetY);
}

void PostEffects::EffectParamRadialBlur::Init(boost::intrusive_ptr<video::CMaterial> const& material)
{
    EffectParam::Init(material);
    m_centerId = Lookup("center");
    m_scaleId = Lookup("scale");
    // The centre is given as fractions, so it does not depend on the resolution.
    center = {0.5f, 0.5f};
    scale = -0.01f;
}

void PostEffects::EffectParamRadialBlur::Apply()
{
    EffectParam::Apply();
    Send(m_centerId, center);
    Send(m_scaleId, scale);
}

void PostEffects::EffectParamRadialCircleBlur::Init(boost::intrusive_ptr<video::CMaterial> const& material)
{
    EffectParam::Init(material);
    m_centerId = Lookup("center");
    m_scaleId = Lookup("scale");
    m_circleRayInId = Lookup("circleRayIn");
    m_circleRayOutId = Lookup("circleRayOut");
    center = {0.5f, 0.5f};
    scale = -0.01f;
    // The two radii are sent as they are; no check keeps the inner one below the outer one, so
    // code that changes them has to.
    circleRayIn = 0.1f;
    circleRayOut = 0.3f;
}

void PostEffects::EffectParamRadialCircleBlur::Apply()
{
    EffectParam::Apply();
    Send(m_centerId, center);
    Send(m_scaleId, scale);
    Send(m_circleRayInId, circleRayIn);
    Send(m_circleRayOutId, circleRayOut);
}

void PostEffects::EffectParamMenuBackground::Init(boost::intrusive_ptr<video::CMaterial> const& material)
{
    EffectParam::Init(material);
    m_centerId = Lookup("center");
    m_scaleId = Lookup("scale");
    m_desaturationId = Lookup("desaturation");
    m_additiveColorId = Lookup("additiveColor");
    m_multiplyColorId = Lookup("multiplyColor");
    center = {0.25f, 0.3f};
    scale = -0.004f;
    desaturation = 0.51f;
    additiveColor = {0.047f, 0.031f, 0.074f};
    // The first two factors are above 1 and so brighten their channels, while the third, 0.933,
    // darkens its own slightly. Nothing is clamped before sending.
    multiplyColor = {1.473f, 1.195f, 0.933f};
}

void PostEffects::EffectParamMenuBackground::Apply()
{
    EffectParam::Apply();
    Send(m_centerId, center);
    Send(m_scaleId, scale);
    Send(m_desaturationId, desaturation);
    Send(m_additiveColorId, additiveColor);
    Send(m_multiplyColorId, multiplyColor);
}

void PostEffects::EffectParamMotionBlur::Init(boost::intrusive_ptr<video::CMaterial> const& material)
{
    EffectParam::Init(material);
    m_blurOffsetXId = Lookup("blurOffsetX");
    m_blurOffsetYId = Lookup("blurOffsetY");
    blurOffsetX = 0.001f;
    blurOffsetY = 0.0015f;
}

void PostEffects::EffectParamMotionBlur::Apply()
{
    EffectParam::Apply();
    Send(m_blurOffsetXId, blurOffsetX);
    Send(m_blurOffsetYId, blurOffsetY);
}

// Has a single control, reset to 1 by Init; Apply sends it without limiting its range.
void PostEffects::EffectParamDesaturate::Init(boost::intrusive_ptr<video::CMaterial> const& material)
{
    EffectParam::Init(material);
    m_scaleId = Lookup("scale");
    scale = 1.0f;
}

void PostEffects::EffectParamDesaturate::Apply()
{
    EffectParam::Apply();
    Send(m_scaleId, scale);
}
