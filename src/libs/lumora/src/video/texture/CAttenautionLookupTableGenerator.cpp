/*
 * Fills a lookup table with distance attenuation, 1 / (Constant + d * Linear + d * d * Quadratic),
 * for distances up to 1000, or with a plain falling ramp when the layout is not sample-and-delta.
 */
#include "lumora/video/texture/CAttenautionLookupTableGenerator.h"

namespace lumora::video {

void CAttenautionLookupTableGenerator::generate(float* values, unsigned count)
{
    if (values == nullptr || count == 0)
        return;
    if (Layout != SampleAndDeltaLayout) {
        // Four values give 1, 0.75, 0.5 and 0.25, so 0 is not reached.
        for (unsigned i = 0; i < count; ++i)
            values[i] = 1.0f - static_cast<float>(i) / static_cast<float>(count);
        return;
    }
    // Distances from 0 to 1000 over the samples.
    const unsigned half = count / 2;
    fillSampleAndDelta(
        values, count,
        [&](unsigned i) {
            // Also keeps two or three values, where half - 1 is 0, from dividing 0 by 0.
            if (i == 0)
                return 1.0f / Constant;
            const float d = (static_cast<float>(i) / static_cast<float>(half - 1)) * 1000.0f;
            return 1.0f / (Constant + d * Linear + (d * d) * Quadratic);
        },
        [&] { return 1.0f / (Constant + 1000.0f * Linear + 1000000.0f * Quadratic); });
}

void CAttenautionLookupTableGenerator::updateHashName()
{
    buildHashName("Att", {Constant, Linear, Quadratic});
}

} // namespace lumora::video
