/*
 * Plugs a one-parameter curve into the look-up-table base, which keeps the layout and the name.
 */
#pragma once
// Squared exponential e^-((offset - x)^2). Tables named "Exp2".
#include "lumora/video/texture/ILookupTableGenerator.h"

namespace lumora::video {

class CExp2LookupTableGenerator : public ILookupTableGenerator {
public:
    explicit CExp2LookupTableGenerator(float offset, int layout = 0)
        : ILookupTableGenerator(layout), Offset(offset) {}

    void generate(float* values, unsigned count) override;
    void updateHashName() override;

    // Const, so a name once built cannot fall behind the offset.
    const float Offset;
};

} // namespace lumora::video
