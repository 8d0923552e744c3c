#pragma once
// Light attenuation 1 / (constant + d * linear + d^2 * quadratic) over distances d from 0
// to 1000 in the sample-and-delta layout; the plain layout ignores the factors and holds the
// ramp 1 - x. Tables named "Att".
#include "lumora/video/texture/ILookupTableGenerator.h"

namespace lumora::video {

class CAttenautionLookupTableGenerator : public ILookupTableGenerator {
public:
    CAttenautionLookupTableGenerator(float constant, float linear, float quadratic, int layout = 0)
        : ILookupTableGenerator(layout), Constant(constant), Linear(linear), Quadratic(quadratic) {}

    void generate(float* values, unsigned count) override;
    void updateHashName() override;

    const float Constant;
    const float Linear;
    const float Quadratic;
};

} // namespace lumora::video
