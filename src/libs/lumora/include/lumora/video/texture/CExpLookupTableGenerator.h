/*
 * Pairs one fixed offset with overrides that fill a table and rebuild its name.
 */
#pragma once
// Exponential e^-(offset - x). Tables named "Exp".
#include "lumora/video/texture/ILookupTableGenerator.h"

namespace lumora::video {

class CExpLookupTableGenerator : public ILookupTableGenerator {
public:
    // The default layout 0 asks for plain samples, 1 for sample-and-delta.
    explicit CExpLookupTableGenerator(float offset, int layout = 0)
        : ILookupTableGenerator(layout), Offset(offset) {}

    void generate(float* values, unsigned count) override;
    void updateHashName() override;

    const float Offset;
};

} // namespace lumora::video
