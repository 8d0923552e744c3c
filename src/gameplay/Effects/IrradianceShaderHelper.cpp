/*
 * Folds the nine harmonic coefficients of each colour channel into a quadratic polynomial of the
 * surface normal. GetParameters does the folding, and both EvalDiffuse and SetMaterialParameters
 * start from it, so processor and shader work from the same constants. The upload goes through the
 * parameter ids in the material's user data and skips those the material lacks.
 */
#include "Effects/IrradianceShaderHelper.h"

#include "Scene/Engine/CustomMaterialUserData.h"

#include "lumora/video/material/CMaterial.h"

#include <cmath>
#include <numbers>

using lumora::core::vector3d;
using lumora::core::vector4d;

namespace IrradianceShaderHelper {

namespace {

struct Constants {
    float c0, c1, c2, c3, c4;
};

// Each factor is a harmonic basis constant times the weight of a cosine lobe for its band (1, 2/3,
// 1/4), so the polynomial gives diffuse light rather than raw radiance. They come to about 0.282,
// 0.326, 0.273, 0.079 and 0.137.
Constants const& Factors()
{
    static const Constants k = [] {
        const float sqrtPi = std::sqrt(std::numbers::pi_v<float>);
        Constants c;
        c.c0 = 1.0f / (2.0f * sqrtPi);
        c.c1 = std::sqrt(3.0f) / (3.0f * sqrtPi);
        c.c2 = std::sqrt(15.0f) / (8.0f * sqrtPi);
        c.c3 = std::sqrt(5.0f) / (16.0f * sqrtPi);
        c.c4 = c.c2 * 0.5f;
        return c;
    }();
    return k;
}

} // namespace

void GetParameters(IrradiancePoint const& point, Parameters& out)
{
    Constants const& f = Factors();
    vector4d<float>* a[3] = {&out.cAr, &out.cAg, &out.cAb};
    vector4d<float>* b[3] = {&out.cBr, &out.cBg, &out.cBb};
    float c[3];
    // Coefficient 6 belongs to 3z² - 1 and is split: 3·c3 goes to the z² slot and -c3 joins the
    // constant in W. For the normal (0, 0, 1) they add up to 2·c3, so the two must change
    // together.
    for (int ch = 0; ch < 3; ++ch) {
        auto k = [&](int i) { return point.GetCoefficient(ch, i); };
        *a[ch] = {-f.c1 * k(3), -f.c1 * k(1), f.c1 * k(2), f.c0 * k(0) - f.c3 * k(6)};
        *b[ch] = {f.c2 * k(4), -f.c2 * k(5), 3.0f * f.c3 * k(6), -f.c2 * k(7)};
        c[ch] = f.c4 * k(8);
    }
    out.cC = {c[0], c[1], c[2]};
    out.peakDirection = point.GetPeakDirection();
    out.peakIntensity = point.GetPeakIntensity();
}

void EvalDiffuse(IrradiancePoint const& point, vector3d<float> const& n, vector3d<float>& colour)
{
    // The folded constants assume a unit normal. Nothing here normalises n or clamps a negative
    // result.
    Parameters p;
    GetParameters(point, p);
    vector4d<float> const* a[3] = {&p.cAr, &p.cAg, &p.cAb};
    vector4d<float> const* b[3] = {&p.cBr, &p.cBg, &p.cBb};
    const float c[3] = {p.cC.X, p.cC.Y, p.cC.Z};
    float out[3];
    for (int ch = 0; ch < 3; ++ch) {
        vector4d<float> const& A = *a[ch];
        vector4d<float> const& B = *b[ch];
        // The linear term takes z mirrored; the quadratic ones do not.
        out[ch] = A.X * n.X + A.Y * n.Y + A.Z * -n.Z + A.W + B.X * n.X * n.Y + B.Y * n.Y * n.Z + B.Z * n.Z * n.Z +
                  B.W * n.X * n.Z + c[ch] * (n.X * n.X - n.Y * n.Y);
    }
    colour = {out[0], out[1], out[2]};
}

void SetMaterialParameters(lumora::video::CMaterial& material, IrradiancePoint const& point)
{
    CustomMaterialUserData const* data = CustomMaterialUserData::Of(&material);
    if (!data)
        return;
    Parameters p;
    GetParameters(point, p);
    // The order must match m_irradianceIds: slots 0 to 5 are these vectors and slot 6 is cC.
    vector4d<float> const* pairs[6] = {&p.cAr, &p.cAg, &p.cAb, &p.cBr, &p.cBg, &p.cBb};
    for (int i = 0; i < 6; ++i)
        if (data->m_irradianceIds[i] != CustomMaterialUserData::k_noParameter)
            material.setParameter(data->m_irradianceIds[i], 0u, *pairs[i]);
    if (data->m_irradianceIds[6] != CustomMaterialUserData::k_noParameter)
        material.setParameter(data->m_irradianceIds[6], 0u, p.cC);
    // Z is negated here just as EvalDiffuse mirrors it in the linear term.
    if (data->m_specDirectionId != CustomMaterialUserData::k_noParameter)
        material.setParameter(data->m_specDirectionId, 0u,
                              vector3d<float>(p.peakDirection.X, p.peakDirection.Y, -p.peakDirection.Z));
    if (data->m_specIntensityId != CustomMaterialUserData::k_noParameter)
        material.setParameter(data->m_specIntensityId, 0u, p.peakIntensity);
}

bool HasIrradianceParameters(lumora::video::CMaterial const& material)
{
    CustomMaterialUserData const* data = CustomMaterialUserData::Of(&material);
    return data && data->m_irradianceIds[0] != CustomMaterialUserData::k_noParameter;
}

} // namespace IrradianceShaderHelper
