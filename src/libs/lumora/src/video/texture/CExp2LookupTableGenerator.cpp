/*
 * Fills a table with exp(-(Offset - x)^2), which peaks at 1 where x equals Offset; the hash name
 * is built from Offset.
 */
#include "lumora/video/texture/CExp2LookupTableGenerator.h"

#include <cmath>

namespace lumora::video {

void CExp2LookupTableGenerator::generate(float* values, unsigned count)
{
    fillTable(values, count, [this](float x) {
        const float d = Offset - x;
        return std::exp(-(d * d));
    });
}

void CExp2LookupTableGenerator::updateHashName()
{
    buildHashName("Exp2", {Offset});
}

} // namespace lumora::video
