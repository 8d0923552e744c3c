/*
 * Checks the mathematics behind 3D voices: distance and cone gain, stereo panning, Doppler pitch
 * and the filter designs. Gains are integers in which 16384 stands for 1.0, and most expected
 * values are worked out by hand from the emitter and the default listener, who stands at the
 * origin and looks along negative z. The filter tests compare single-precision coefficients with
 * the same formulas evaluated in double precision.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "audex/mixer/AudexFilter.h"
#include "audex/mixer/Spatialisation.h"

using namespace audex;

namespace {
Emitter3DState At(float x, float y, float z)
{
    Emitter3DState e;
    e.position[0] = x;
    e.position[1] = y;
    e.position[2] = z;
    return e;
}
} // namespace

TEST(AudexSpatialisation, DistanceModels)
{
    struct Case {
        int model;
        float ref, max, rolloff, d;
        int gain;
    };
    // Models 3 and 4 are linear, 1 and 2 inverse, 5 and 6 exponential; 4, 2 and 6 clamp the
    // distance. Linear at distance 6 gives 1 - (6 - 1) / (11 - 1) = 0.5, or 8192. Model 2 clamps 4
    // to its maximum of 2 and gives 1/2, where model 1 gives 1/4. Model 6 clamps 8 to 4, so (4 /
    // 2)^-1 is also 1/2. Numbers without a model, such as 0 and 9, leave the gain at 1.
    Case const cases[] = {
        {4, 1, 11, 1, 0.5f, 16384}, {4, 1, 11, 1, 6, 8192}, {4, 1, 11, 1, 20, 0},
        {3, 1, 11, 1, 0.5f, 17203},  // unclamped linear goes above 1 inside the reference
        {1, 1, 1e30f, 1, 4, 4096},  {2, 1, 2, 1, 4, 8192},
        {5, 1, 1e30f, 0, 50, 16384}, {5, 2, 1e30f, 1, 8, 4096}, {6, 2, 4, 1, 8, 8192},
        {0, 1, 1, 1, 100, 16384},   {9, 1, 1, 1, 100, 16384},
    };
    ListenerParameters l = DefaultListener();
    for (Case const& c : cases) {
        Emitter3DState e = At(c.d, 0, 0);
        e.referenceDistance = c.ref;
        e.maxDistance = c.max;
        e.rolloffFactor = c.rolloff;
        EXPECT_EQ(GetDistanceGain(e, l, c.model), c.gain) << "model " << c.model << " d " << c.d;
    }
}

TEST(AudexSpatialisation, ConeGainByAngleOffTheSourceDirection)
{
    ListenerParameters l = DefaultListener();
    struct Case {
        float degrees;
        int gain;
    };
    // Cone angles are full widths, so 90 and 180 mean 45 and 90 degrees off the axis. At 60
    // degrees the gain lies a third of the way from 1 to 0.5, which is 0.833 or 13653; from 90
    // degrees on it stays at the outer gain.
    Case const cases[] = {{30, 16384}, {60, static_cast<int>((30 + 0.5f * 15) / 45 * 16384)}, {100, 8192}, {180, 8192}};
    for (Case const& c : cases) {
        // The source at the origin points along +x; the listener sits at the given angle.
        float r = c.degrees * 3.14159265f / 180.0f;
        l.position[0] = std::cos(r) * 5;
        l.position[1] = std::sin(r) * 5;
        Emitter3DState e = At(0, 0, 0);
        e.direction[0] = 1;
        e.coneInnerAngle = 90;
        e.coneOuterAngle = 180;
        e.coneOuterGain = 0.5f;
        EXPECT_NEAR(GetDirectionalGain(e, l), c.gain, 2) << c.degrees;
    }
    // The listener is directly behind this source, yet the default inner angle covers the full
    // circle and nothing is attenuated.
    Emitter3DState omni = At(3, 0, 0);
    omni.direction[0] = 1;
    EXPECT_EQ(GetDirectionalGain(omni, DefaultListener()), 16384);  // inner 360
}

TEST(AudexSpatialisation, EqualPowerPanning)
{
    struct Case {
        float x, y, z;
        int relative;
        int left, right;
    };
    // Equal power keeps the sum of the squares constant: in the centre each side gets 16384 x cos
    // 45° = 11585. A source exactly at the listener has no direction and is treated as centred.
    Case const cases[] = {
        {1, 0, 0, 0, 0, 16384},         // right of the default listener
        {-1, 0, 0, 0, 16384, 0},        // left
        {0, 0, -3, 0, 11585, 11585},    // straight ahead
        {0, 0, 0, 0, 11585, 11585},     // at the listener
        {0, 0, -2, 1, 11585, 11585},    // relative, ahead
    };
    for (Case const& c : cases) {
        Emitter3DState e = At(c.x, c.y, c.z);
        e.sourceRelative = c.relative;
        int left = -1, right = -1;
        GetStereoPanning(e, DefaultListener(), &left, &right);
        EXPECT_NEAR(left, c.left, 1) << c.x << "," << c.z;
        EXPECT_NEAR(right, c.right, 1) << c.x << "," << c.z;
    }
}

TEST(AudexSpatialisation, DopplerFactor)
{
    ListenerParameters l = DefaultListener();
    struct Case {
        float vx;
        float factor;
    };
    // The source sits at +10 on x; negative velocity moves it towards the listener.
    Case const cases[] = {{-34.33f, 343.3f / 309.0f}, {34.33f, 343.3f / 377.6f}, {-343.3f, 1.0f}, {-500, 1.0f}, {0, 1.0f}};
    for (Case const& c : cases) {
        Emitter3DState e = At(10, 0, 0);
        e.velocity[0] = c.vx;
        EXPECT_NEAR(GetDopplerPitch(e, l, 1.0f, 343.3f), c.factor, 0.002f) << c.vx;
    }
    Emitter3DState e = At(10, 0, 0);
    e.velocity[0] = -34.33f;
    // A Doppler factor of zero switches the effect off, so the result must be exactly 1.
    EXPECT_EQ(GetDopplerPitch(e, l, 0.0f, 343.3f), 1.0f);
}

namespace {
// The same designs in double precision.
struct Reference {
    double b0, b1, b2, c1, c2;
};
// Divides by a0 and flips the sign of the feedback terms, because the filter stores c1 and c2 as
// values to add rather than to subtract.
Reference Normalise(double b0, double b1, double b2, double a0, double a1, double a2)
{
    return {b0 / a0, b1 / a0, b2 / a0, -a1 / a0, -a2 / a0};
}
// Turns a bandwidth in octaves into the width term of the designs.
double Alpha(double w0, double bw) { return std::sin(w0) * std::sinh(std::log(2.0) / 2 * bw * w0 / std::sin(w0)); }
void ExpectClose(AudexFilter const& f, Reference const& r)
{
    EXPECT_NEAR(f.b0, r.b0, 1e-5);
    EXPECT_NEAR(f.b1, r.b1, 1e-5);
    EXPECT_NEAR(f.b2, r.b2, 1e-5);
    EXPECT_NEAR(f.c1, r.c1, 1e-5);
    EXPECT_NEAR(f.c2, r.c2, 1e-5);
}
} // namespace

TEST(AudexFilter, CoefficientsMatchADoublePrecisionReference)
{
    double const pi2 = 2 * M_PI;
    for (float gain : {-6.0f, -24.0f}) {
        AudexFilter f;
        f.setNotch(1000, gain, 1.0f, 32000);
        // The gain in dB is divided by 40 and not 20 because A enters both numerator and
        // denominator: at the centre the response is A squared, which is the requested gain.
        double A = std::pow(10.0, gain / 40.0), w0 = pi2 * 1000 / 32000, al = Alpha(w0, 1.0);
        ExpectClose(f, Normalise(1 + al * A, -2 * std::cos(w0), 1 - al * A, 1 + al / A, -2 * std::cos(w0), 1 - al / A));
    }
    AudexFilter bp;
    bp.setDistanceBandpass(2.0f, 3000, 32000);
    double w0 = pi2 * 3000 / 32000, al = Alpha(w0, 2.0);
    ExpectClose(bp, Normalise(al, 0, -al, 1 + al, -2 * std::cos(w0), 1 - al));

    AudexFilter shelf;
    shelf.setDistanceShelf(0.1f, 48000);  // corner 6000 Hz
    // A high shelf: low frequencies pass unchanged and the top of the band approaches A squared,
    // here 10^-0.8 or -16 dB.
    double A = std::pow(10.0, -0.4), ws = pi2 * 6000 / 48000, cs = std::cos(ws);
    double a = std::sin(ws) / 2 * std::sqrt(2.0), sa = 2 * std::sqrt(A) * a;
    ExpectClose(shelf, Normalise(A * ((A + 1) + (A - 1) * cs + sa), -2 * A * ((A - 1) + (A + 1) * cs),
                                 A * ((A + 1) + (A - 1) * cs - sa), (A + 1) - (A - 1) * cs + sa,
                                 2 * ((A - 1) - (A + 1) * cs), (A + 1) - (A - 1) * cs - sa));
}

TEST(AudexFilter, IdentityCases)
{
    AudexFilter f;
    f.setNotch(1000, 3, 1, 32000);  // a boost is not a notch
    EXPECT_EQ(f.b0, 1.0f);
    EXPECT_EQ(f.c1, 0.0f);
    // At 32 kHz the band ends at 16 kHz, so there is nothing for this shelf to cut.
    f.setDistanceShelf(1.0f, 32000);  // corner 25 kHz is above the band
    EXPECT_EQ(f.b0, 1.0f);
    f.setNotch(1000, 0, 1, 32000);  // unity: numerator equals denominator
    // Both sides are the coefficient sums at zero frequency, with the sign of c1 and c2 turned
    // back. The last check shows that a gain of 0 dB still goes through the full design instead of
    // the identity shortcut.
    EXPECT_NEAR(f.b0 + f.b1 + f.b2, 1.0f - f.c1 - f.c2, 1e-6);
    EXPECT_NE(f.b1, 0.0f);
}
