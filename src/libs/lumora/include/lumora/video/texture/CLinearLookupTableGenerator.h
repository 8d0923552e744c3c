#pragma once
// Linear step: 0 up to start, 1 from end on, a straight ramp between. Tables named "Lin".
#include "lumora/video/texture/ILookupTableGenerator.h"

namespace lumora::video {

class CLinearLookupTableGenerator : public ILookupTableGenerator {
public:
    CLinearLookupTableGenerator(float start, float end, int layout = 0)
        : ILookupTableGenerator(layout), Start(start), End(end) {}

    void generate(float* values, unsigned count) override;
    void updateHashName() override;

    const float Start;
    const float End;
};

} // namespace lumora::video
