#pragma once
// Producer of a one-dimensional look-up table: samples of a function of x over [0, 1) that
// shaders read from a float texture instead of computing the function. Each generator names
// its table from its kind, parameters and layout; the look-up-table manager makes one texture
// per name, so equal names share one texture.
//
// Layouts: 1 is the sample-and-delta table (the first half holds samples, the second half the
// step from each sample to the next, so a shader interpolates as sample + fraction * step);
// any other value is the plain table values[i] = f(i / count).
#include "lumora/core/IReferenceCounted.h"

#include <initializer_list>
#include <string>

namespace lumora::video {

class ILookupTableGenerator : public IReferenceCounted {
public:
    static constexpr int SampleAndDeltaLayout = 1;

    explicit ILookupTableGenerator(int layout = 0) : Layout(layout) {}
    ~ILookupTableGenerator() override = default;

    // Writes count floats into values. The manager always asks for 512.
    virtual void generate(float* values, unsigned count) { (void)values, (void)count; }
    // Rebuilds the hash name from the kind, the parameters and the layout.
    virtual void updateHashName() {}

    const std::string& getHashName() const { return HashName; }
    // Set at construction; the manager refreshes the name and clears the flag before using it.
    bool isHashNameOutOfDate() const { return HashNameOutOfDate; }
    void setHashNameOutOfDate(bool outOfDate) { HashNameOutOfDate = outOfDate; }
    int getLayout() const { return Layout; }

protected:
    // Prefix, then each parameter truncated to an unsigned 32-bit integer (negative and NaN
    // give 0, 2^32 and above 0xffffffff) as eight lowercase hex digits, then the layout as two.
    // Parameters differing only in their fractions therefore name the same table.
    void buildHashName(const char* prefix, std::initializer_list<float> parameters);

    // Fills values by the generator's layout with samples of f over [0, 1]. The
    // sample-and-delta layout uses the first 2 * (count / 2) entries; an odd last entry is 0.
    template <class F>
    void fillTable(float* values, unsigned count, F f) const;

    // The sample-and-delta layout: sample(i) for i below count / 2, then the step from each
    // sample to the next, the last step to last(); an odd last entry is 0.
    template <class Sample, class Last>
    static void fillSampleAndDelta(float* values, unsigned count, Sample sample, Last last);

    std::string HashName;
    bool HashNameOutOfDate = true;
    int Layout;
};

template <class F>
void ILookupTableGenerator::fillTable(float* values, unsigned count, F f) const
{
    if (values == nullptr || count == 0)
        return;
    if (Layout != SampleAndDeltaLayout) {
        for (unsigned i = 0; i < count; ++i)
            values[i] = f(static_cast<float>(i) / static_cast<float>(count));
        return;
    }
    fillSampleAndDelta(
        values, count, [&](unsigned i) { return f(static_cast<float>(i) / (static_cast<float>(count) * 0.5f)); },
        [&] { return f(1.0f); });
}

template <class Sample, class Last>
void ILookupTableGenerator::fillSampleAndDelta(float* values, unsigned count, Sample sample, Last last)
{
    if (values == nullptr || count == 0)
        return;
    const unsigned half = count / 2;
    if (count % 2 != 0)
        values[count - 1] = 0.0f;
    if (half == 0)
        return;
    for (unsigned i = 0; i < half; ++i)
        values[i] = sample(i);
    for (unsigned i = 0; i + 1 < half; ++i)
        values[half + i] = values[i + 1] - values[i];
    values[2 * half - 1] = last() - values[half - 1];
}

} // namespace lumora::video
