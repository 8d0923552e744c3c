#pragma once
// Biquad coefficient designer (the usual audio equaliser formulas): y = b0 x + b1 x1 + b2 x2 +
// c1 y1 + c2 y2, with the feedback pair stored negated and everything divided by a0. Only the
// coefficients are kept.
namespace audex {

class AudexFilter {
public:
    AudexFilter() = default;

    void setNotch(float frequency, float gainDb, float bandwidth, float rate);
    void setDistanceBandpass(float bandwidth, float frequency, float rate);
    void setDistanceShelf(float amount, float rate);
    void setIdentity();

    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float c1 = 0.0f;
    float c2 = 0.0f;

private:
    void SetNormalised(float nb0, float nb1, float nb2, float a0, float a1, float a2);
    int mReserved[4] = {};
    int mState = 0;
};

} // namespace audex
