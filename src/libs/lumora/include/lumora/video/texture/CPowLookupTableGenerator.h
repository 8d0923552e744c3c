#pragma once
// Power curve x^exponent in single precision. Tables named "Pow".
#include "lumora/video/texture/ILookupTableGenerator.h"

namespace lumora::video {

class CPowLookupTableGenerator : public ILookupTableGenerator {
public:
    explicit CPowLookupTableGenerator(float exponent, int layout = 0)
        : ILookupTableGenerator(layout), Exponent(exponent) {}

    void generate(float* values, unsigned count) override;
    void updateHashName() override;

    const float Exponent;
};

} // namespace lumora::video
