/*
 * Fills a table with a ramp from 0 at Start to 1 at End, flat outside them.
 */
#include "lumora/video/texture/CLinearLookupTableGenerator.h"

namespace lumora::video {

void CLinearLookupTableGenerator::generate(float* values, unsigned count)
{
    fillTable(values, count, [this](float x) {
        if (x <= Start)
            return 0.0f;
        // With Start equal to End, the two tests leave no number for the division.
        if (x >= End)
            return 1.0f;
        return (x - Start) / (End - Start);
    });
}

void CLinearLookupTableGenerator::updateHashName()
{
    buildHashName("Lin", {Start, End});
}

} // namespace lumora::video
