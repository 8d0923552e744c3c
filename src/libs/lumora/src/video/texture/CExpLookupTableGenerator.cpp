/*
 * Fills a table with exp(-(Offset - x)), which grows with x and reaches 1 where x equals Offset.
 */
#include "lumora/video/texture/CExpLookupTableGenerator.h"

#include <cmath>

namespace lumora::video {

void CExpLookupTableGenerator::generate(float* values, unsigned count)
{
    fillTable(values, count, [this](float x) { return std::exp(-(Offset - x)); });
}

void CExpLookupTableGenerator::updateHashName()
{
    buildHashName("Exp", {Offset});
}

} // namespace lumora::video
