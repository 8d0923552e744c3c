/*
 * Carries animated values between track arrays and the light or material they drive. Targets
 * arrive as untyped pointers that are cast back without a check, so the caller must pair each
 * function with an object of the matching class. The light functions cast directly, while the
 * material overloads all go through one template that takes the parameter id from the applicator
 * info.
 */
#include "lumora/collada/animation/PropertyTracks.h"

#include "lumora/video/driver/CLight.h"
#include "lumora/video/material/CMaterial.h"

namespace lumora::collada::animation_track {

void SLightIntensity::set(void* light, const CApplicatorInfo*, const std::array<float, 1>& v)
{
    static_cast<video::CLight*>(light)->setIntensity(v[0]);
}

void SLightIntensity::get(const void* light, std::array<float, 1>& out)
{
    out[0] = static_cast<const video::CLight*>(light)->getIntensity();
}

void SLightColor::set(void* light, const CApplicatorInfo*, const std::array<std::uint8_t, 3>& v)
{
    // Bytes map to the range 0 to 1, so 51 becomes 0.2 and 255 becomes 1. Alpha is fixed at 1
    // because the key has three components.
    static_cast<video::CLight*>(light)->setDiffuseColor(
        video::SColorf(static_cast<float>(v[0]) / 255.0f, static_cast<float>(v[1]) / 255.0f,
                       static_cast<float>(v[2]) / 255.0f, 1.0f));
}

void SLightColor::get(const void* light, std::array<std::uint8_t, 3>& out)
{
    const video::SColorf& c = static_cast<const video::CLight*>(light)->getDiffuseColor();
    out = {truncByte(255.0f * c.r), truncByte(255.0f * c.g), truncByte(255.0f * c.b)};
}

namespace {

template <class T>
void setParameter(void* material, const CApplicatorInfo* info, const T& v)
{
    // The cast gives null for a null info and for one of another type; in both cases nothing is
    // written.
    const auto* parameter = dynamic_cast<const CMaterialApplicatorInfo*>(info);
    if (!material || !parameter)
        return;
    static_cast<video::CMaterial*>(material)->setParameterCvt(parameter->ParameterId, 0u, v);
}

} // namespace

void setMaterialParameter(void* material, const CApplicatorInfo* info, float v)
{
    setParameter(material, info, v);
}
void setMaterialParameter(void* material, const CApplicatorInfo* info, const core::vector2d<float>& v)
{
    setParameter(material, info, v);
}
void setMaterialParameter(void* material, const CApplicatorInfo* info, const core::vector3d<float>& v)
{
    setParameter(material, info, v);
}
void setMaterialParameter(void* material, const CApplicatorInfo* info, const core::vector4d<float>& v)
{
    setParameter(material, info, v);
}
void setMaterialParameter(void* material, const CApplicatorInfo* info, video::SColor v)
{
    setParameter(material, info, v);
}

} // namespace lumora::collada::animation_track
