/*
 * Fills a table with x raised to Exponent; the hash name is built from Exponent, the one setting
 * used.
 */
#include "lumora/video/texture/CPowLookupTableGenerator.h"

#include <cmath>

namespace lumora::video {

void CPowLookupTableGenerator::generate(float* values, unsigned count)
{
    fillTable(values, count, [this](float x) { return std::pow(x, Exponent); });
}

void CPowLookupTableGenerator::updateHashName()
{
    buildHashName("Pow", {Exponent});
}

} // namespace lumora::video
