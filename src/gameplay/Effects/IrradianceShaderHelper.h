#pragma once
// Shader constants of an irradiance point: the harmonics folded into three 4-float pairs per
// channel and one 3-float term, so the shader evaluates the diffuse light of a normal with a
// few multiply-adds; EvalDiffuse does the same on the processor.
#include "Effects/IrradiancePoint.h"

#include "lumora/core/vector4d.h"

namespace lumora::video {
class CMaterial;
}

namespace IrradianceShaderHelper {

struct Parameters {
    lumora::core::vector4d<float> cAr, cAg, cAb, cBr, cBg, cBb;
    lumora::core::vector3d<float> cC;
    lumora::core::vector3d<float> peakDirection;
    lumora::core::vector3d<float> peakIntensity;
};

void GetParameters(IrradiancePoint const& point, Parameters& out);
void EvalDiffuse(IrradiancePoint const& point, lumora::core::vector3d<float> const& normal,
                 lumora::core::vector3d<float>& colour);
// Writes the constants by the ids of the material's game record; nothing without one.
void SetMaterialParameters(lumora::video::CMaterial& material, IrradiancePoint const& point);
// The material's game record has a "cAr" parameter.
bool HasIrradianceParameters(lumora::video::CMaterial const& material);

} // namespace IrradianceShaderHelper
