// The water spectrum generator: its random numbers against the standard Mersenne Twister, its
// line transform against a plain DFT, and a whole update against a 2D inverse DFT of the same
// spectrum, all written here.
#include "Effects/GaussRandom.h"
#include "Effects/WaterGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <sstream>
#include <vector>

namespace {

using Complex = std::complex<double>;

// Both generators start from the same 624 words, so this checks the word generation apart from how
// a seed fills the state.
TEST(WaterRandom, IsTheStandardTwisterOverThe69069Seeding)
{
    GaussRandom random;
    random.SetSeed(4357);
    // The standard engine takes a state in its text form: the 624 words, then the position.
    std::stringstream state;
    for (int i = 0; i < 624; ++i)
        state << random.GetState()[i] << ' ';
    // Position 624 marks every word as used, so the reference renews its whole state before its
    // first number.
    state << 624;
    std::mt19937 reference;
    state >> reference;
    ASSERT_FALSE(state.fail());
    // 2000 numbers run past three blocks of 624, so the renewal of the state is compared several
    // times over.
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(random.GetInteger(), reference()) << i;

    // The two seeds differ only in their lowest bit and give the same values, so neighbouring
    // seeds need not mean different water.
    GaussRandom odd, even;
    odd.SetSeed(4357);
    even.SetSeed(4356);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(odd.GetGauss(0, 1), even.GetGauss(0, 1));
}

TEST(WaterRandom, GaussianValuesHaveTheirMeanAndDeviation)
{
    GaussRandom random;
    random.SetSeed(99);
    double sum = 0, squares = 0;
    // The mean of 20000 values with deviation 2 strays by about 2 / sqrt(20000) = 0.014, well
    // inside 0.05. The fixed seed makes the outcome repeatable.
    const int count = 20000;
    for (int i = 0; i < count; ++i) {
        const double g = random.GetGauss(3.0, 2.0);
        sum += g;
        squares += (g - 3.0) * (g - 3.0);
    }
    EXPECT_NEAR(sum / count, 3.0, 0.05);
    EXPECT_NEAR(std::sqrt(squares / count), 2.0, 0.05);
}

// The sum straight from the definition, n * n steps and no scaling. A sign of 1 is the inverse, -1
// the forward transform; dividing by n is left to the caller.
std::vector<Complex> Dft(std::vector<Complex> const& x, int sign)
{
    const std::size_t n = x.size();
    std::vector<Complex> out(n);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < n; ++j)
            out[k] += x[j] * std::polar(1.0, sign * 2.0 * 3.14159265358979323846 * double(j * k) / double(n));
    return out;
}

TEST(WaterTransform, LineTransformsMatchAPlainDft)
{
    using G = WaterGenerator<6>;
    std::mt19937 values(7);
    std::uniform_real_distribution<float> any(-1.0f, 1.0f);
    std::vector<float> re(G::N), im(G::N);
    std::vector<Complex> x(G::N);
    for (int i = 0; i < G::N; ++i) {
        re[i] = any(values);
        im[i] = any(values);
        x[i] = {re[i], im[i]};
    }
    for (int direction : {-1, 1}) {
        // The transform works in place, so each direction starts from fresh copies.
        std::vector<float> r = re, m = im;
        G::FastFourierTransform_0(direction, r.data(), m.data());
        // -1: unscaled inverse; 1: forward over n.
        std::vector<Complex> want = Dft(x, direction == -1 ? 1 : -1);
        for (int k = 0; k < G::N; ++k) {
            const Complex w = direction == 1 ? want[k] / double(G::N) : want[k];
            EXPECT_NEAR(r[k], w.real(), 1e-4) << direction << " " << k;
            EXPECT_NEAR(m[k], w.imag(), 1e-4) << direction << " " << k;
        }
    }
}

// The expected field is built in double precision from the generator's own initial spectrum and
// frequencies, so only the time step, the placing and the transforms are under test.
TEST(WaterSpectrum, UpdateIsTheInverseTransformOfTheAdvancedSpectrum)
{
    using G = WaterGenerator<6>;
    constexpr int n = G::N;
    G water;
    const float time = 1.75f;
    // Phase 0 and phase 1 together make one field, so both get the same time. The arrays hold the
    // finished result only after phase 1.
    water.Update(time, 0);
    water.Update(time, 1);

    // h(k, t) = h0(k) e^(i w t) + conj(h0(-k)) e^(-i w t), placed with the zero wave vector first.
    float const* h0 = water.GetInitialSpectrum();
    std::vector<Complex> grid(n * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // The frequencies are n to a row, but the initial spectrum is n + 1, each entry a real
            // and an imaginary float.
            const double w = water.GetFrequencies()[i * n + j];
            const Complex a(h0[2 * (i * (n + 1) + j)], h0[2 * (i * (n + 1) + j) + 1]);
            // The opposite wave vector sits mirrored at (n - i, n - j). The extra row and column
            // give index 0 a partner too: (0, 0) pairs with (64, 64), the last entry.
            const Complex b(h0[2 * ((n - i) * (n + 1) + n - j)], h0[2 * ((n - i) * (n + 1) + n - j) + 1]);
            const Complex e = std::polar(1.0, w * time);
            // Moves the centre to the origin: with n = 64, index 32 goes to 0, 33 to 1 and 0 to
            // 32.
            grid[((i - n / 2 + n) % n) * n + (j - n / 2 + n) % n] = a * e + std::conj(b) * std::conj(e);
        }
    // Rows, then columns.
    for (int i = 0; i < n; ++i) {
        std::vector<Complex> row(grid.begin() + i * n, grid.begin() + (i + 1) * n);
        row = Dft(row, 1);
        std::copy(row.begin(), row.end(), grid.begin() + i * n);
    }
    for (int j = 0; j < n; ++j) {
        std::vector<Complex> column(n);
        for (int i = 0; i < n; ++i)
            column[i] = grid[i * n + j];
        column = Dft(column, 1);
        for (int i = 0; i < n; ++i)
            grid[i * n + j] = column[i];
    }
    double largest = 0;
    for (int k = 0; k < n * n; ++k)
        largest = std::max(largest, std::abs(grid[k].real()));
    // A field of zeros would make the tolerance 0 and the comparison meaningless.
    ASSERT_GT(largest, 0.0);
    // The error allowed follows the largest height and not each value, because single precision
    // sums lose about as much at small heights as at large ones.
    for (int k = 0; k < n * n; ++k)
        ASSERT_NEAR(water.GetReal()[k], grid[k].real(), largest * 1e-4) << k;
    for (int k = 0; k < n * n; ++k)
        ASSERT_NEAR(water.GetImaginary()[k], grid[k].imag(), largest * 1e-4) << k;
}

TEST(WaterSpectrum, WindShapesTheSpectrumAndSeedsRepeat)
{
    using G = WaterGenerator<7>;
    constexpr int n = G::N;
    // Neither is given a seed, so equal results show that a default generator repeats itself, down
    // to the last bit.
    G a, b;
    float const* s = a.GetInitialSpectrum();
    auto at = [&](int i, int j) { return std::hypot(s[2 * (i * (n + 1) + j)], s[2 * (i * (n + 1) + j) + 1]); };
    EXPECT_EQ(at(n / 2, n / 2), 0.0f) << "no wave without a wave vector";
    // The wind's cosine is not exactly 0 in single precision: across it, next to nothing.
    EXPECT_GT(at(n / 2 + 1, n / 2), 0.0f) << "along the wind";
    EXPECT_LT(at(n / 2, n / 2 + 1), at(n / 2 + 1, n / 2) * 1e-5f) << "across the wind (ky = 0)";
    a.Update(3.0f, 0);
    a.Update(3.0f, 1);
    b.Update(3.0f, 0);
    b.Update(3.0f, 1);
    for (int k = 0; k < n * n; ++k)
        ASSERT_EQ(a.GetReal()[k], b.GetReal()[k]);
    // A copy, because GetReal points at the live array. The later time of 9 would show if phase 2
    // moved anything.
    std::vector<float> before(a.GetReal(), a.GetReal() + n * n);
    a.Update(9.0f, 2);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), a.GetReal())) << "phase 2 does nothing";
}

} // namespace
