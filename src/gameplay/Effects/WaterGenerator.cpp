/*
 * Builds a random wave spectrum once, then turns it into heights for a given time. SetParameters
 * fills the spectrum and the frequencies; Update reads them, writes a time-dependent spectrum into
 * the real and imaginary arrays and transforms those in place. Phase 0 must therefore come before
 * each phase 1, and between the two the arrays hold half-transformed data.
 */
#include "Effects/WaterGenerator.h"

#include "Effects/GaussRandom.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace WaterGeneratorParameters;

// The spectrum has one more row and column than the other grids because Update pairs cell (i, j)
// with (N - i, N - j), which reaches index N when i or j is 0.
template <int Log2N>
WaterGenerator<Log2N>::WaterGenerator()
    : m_spectrum(static_cast<std::size_t>(2 * (N + 1) * (N + 1))), m_real(N * N), m_imaginary(N * N),
      m_frequencies(N * N), m_lineReal(N), m_lineImaginary(N)
{
    SetParameters(4357, k_DefaultWindDirection, k_DefaultWindSpeed, k_DefaultWaveHeight, k_DefaultDirectionFactor,
                  k_DefaultChoppinessFactor, k_DefaultSuppressSmallWavesFactor);
}

template <int Log2N>
void WaterGenerator<Log2N>::SetParameters(unsigned long seed, float windDirection, float windSpeed, float waveHeight,
                                          float directionFactor, float choppinessFactor, float suppressSmallWavesFactor)
{
    m_windCos = std::cos(windDirection);
    m_windSin = std::sin(windDirection);
    m_windSpeed = windSpeed;
    m_waveHeight = waveHeight;
    m_directionFactor = directionFactor;
    m_choppiness = choppinessFactor;
    m_suppress = suppressSmallWavesFactor;
    m_largestWave = windSpeed * windSpeed / k_Gravity;
    m_smallestWave = suppressSmallWavesFactor * m_largestWave;
    GaussRandom random;
    random.SetSeed(seed);
    for (int i = 0; i <= N; ++i)
        for (int j = 0; j <= N; ++j) {
            const float g1 = static_cast<float>(random.GetGauss(0.0, 1.0));
            const float g2 = static_cast<float>(random.GetGauss(0.0, 1.0));
            const float kx = float(j - N / 2) * k_Tau / k_CellSize;
            const float ky = float(i - N / 2) * k_Tau / k_CellSize;
            // The floor avoids 0 / 0 at the centre cell i = j = N / 2. There the exponential
            // underflows to 0, so the amplitude is 0 and the field has no constant offset.
            const float k = std::max(std::sqrt(kx * kx + ky * ky), 1e-8f);
            const float kL = k * m_largestWave, kl = k * m_smallestWave;
            // The first exponential term damps waves longer than m_largestWave (256 / 9.81, about
            // 26.1, by default), the second those shorter than m_smallestWave. Half the wave
            // vectors point against the wind and give pow a negative base, so the direction factor
            // must be an even whole number, such as the default 2, for the square root below to
            // stay real.
            const float p = m_waveHeight * std::exp(-1.0f / (kL * kL) - kl * kl) *
                            std::pow((kx * m_windCos + ky * m_windSin) / k, m_directionFactor) / (k * k * k * k);
            const float amplitude = std::sqrt(p) / std::sqrt(2.0f);
            const std::size_t at = static_cast<std::size_t>(2 * (i * (N + 1) + j));
            m_spectrum[at] = g1 * amplitude;
            m_spectrum[at + 1] = g2 * amplitude;
        }
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            const float kx = float(j - N / 2) * k_Tau / k_CellSize;
            const float ky = float(i - N / 2) * k_Tau / k_CellSize;
            // For i = 32, j = 33 and N = 64, k is about 6.283 and the frequency sqrt(6.283 *
            // 9.81), about 7.85 radians per time unit.
            m_frequencies[static_cast<std::size_t>(i * N + j)] = std::sqrt(std::sqrt(kx * kx + ky * ky) * k_Gravity);
        }
}

template <int Log2N>
void WaterGenerator<Log2N>::Update(float time, int phase)
{
    // Ignores the time and works on what phase 0 left; a second run in a row would transform the
    // columns again.
    if (phase == 1) {
        FastFourierTransform2D(-1, m_real.data(), m_imaginary.data(), false, true);
        return;
    }
    if (phase != 0)
        return;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            const float theta = time * m_frequencies[static_cast<std::size_t>(i * N + j)];
            const float c = std::cos(theta), s = std::sin(theta);
            const float* h = &m_spectrum[static_cast<std::size_t>(2 * (i * (N + 1) + j))];
            // The cell of the opposite wave vector: i - N / 2 changes sign when i becomes N - i.
            const float* o = &m_spectrum[static_cast<std::size_t>(2 * ((N - i) * (N + 1) + (N - j)))];
            const float a = h[0], b = h[1], e = o[0], f = o[1];
            // Moves the zero frequency from the centre to index 0, where the transform expects it:
            // for N = 64, i = 32 goes to row 0 and i = 31 to row 63. Without the shift,
            // neighbouring heights would alternate in sign.
            const int row = (i - N / 2 + N) % N, column = (j - N / 2 + N) % N;
            // Adds h * e^(i theta) to the conjugate of o times e^(-i theta). Off the i = 0 and j =
            // 0 edges this makes opposite cells conjugates, so the heights gather in the real
            // part.
            m_real[static_cast<std::size_t>(row * N + column)] = (a + e) * c - (b + f) * s;
            m_imaginary[static_cast<std::size_t>(row * N + column)] = (b - f) * c + (a - e) * s;
        }
    FastFourierTransform2D(-1, m_real.data(), m_imaginary.data(), true, false);
}

// Rows and columns are independent passes, which is what lets Update run them in separate calls.
// Columns are copied through the two line buffers because the one-dimensional transform needs
// contiguous values; as those buffers are members, one generator cannot run two column passes at
// once.
template <int Log2N>
void WaterGenerator<Log2N>::FastFourierTransform2D(int direction, float* real, float* imaginary, bool rows,
                                                   bool columns)
{
    if (rows)
        for (int i = 0; i < N; ++i)
            FastFourierTransform_0(direction, real + i * N, imaginary + i * N);
    if (columns)
        for (int j = 0; j < N; ++j) {
            for (int i = 0; i < N; ++i) {
                m_lineReal[static_cast<std::size_t>(i)] = real[i * N + j];
                m_lineImaginary[static_cast<std::size_t>(i)] = imaginary[i * N + j];
            }
            FastFourierTransform_0(direction, m_lineReal.data(), m_lineImaginary.data());
            for (int i = 0; i < N; ++i) {
                real[i * N + j] = m_lineReal[static_cast<std::size_t>(i)];
                imaginary[i * N + j] = m_lineImaginary[static_cast<std::size_t>(i)];
            }
        }
}

template <int Log2N>
void WaterGenerator<Log2N>::FastFourierTransform_0(int direction, float* re, float* im)
{
    // Bit-reversed order.
    for (int i = 0, j = 0; i < N - 1; ++i) {
        // Swapping only when i < j exchanges each pair once: for N = 64, index 1 swaps with 32,
        // and at 32 nothing is done.
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        // Adds one to j from the top bit down, so j stays the bit reversal of i. The outer loop
        // must stop before i = N - 1: there j has all its bits set, k would reach 0 and this loop
        // would not end.
        int k = N >> 1;
        while (k <= j) {
            j -= k;
            k >>= 1;
        }
        j += k;
    }
    // Cosine and sine of the step angle, starting at pi and halved after each stage.
    float c1 = -1.0f, c2 = 0.0f;
    for (int h = 1; h < N; h <<= 1) {
        float u1 = 1.0f, u2 = 0.0f;
        for (int j = 0; j < h; ++j) {
            for (int p = j; p < N; p += 2 * h) {
                const int q = p + h;
                // Both products are kept in temporaries, and q is written before p, because each
                // result needs the old values.
                const float t1 = u1 * re[q] - u2 * im[q];
                const float t2 = u1 * im[q] + u2 * re[q];
                re[q] = re[p] - t1;
                im[q] = im[p] - t2;
                re[p] += t1;
                im[p] += t2;
            }
            // Turns the factor u by the step angle for the next j; z holds the new real part while
            // u2 still needs the old one.
            const float z = u1 * c1 - u2 * c2;
            u2 = u1 * c2 + u2 * c1;
            u1 = z;
        }
        // Half-angle formulas: the sine is taken first because it needs the old c1. The root is
        // never negative, so the forward direction must flip the sign at every stage.
        c2 = std::sqrt((1.0f - c1) / 2.0f);
        if (direction == 1)
            c2 = -c2;
        c1 = std::sqrt((1.0f + c1) / 2.0f);
    }
    // Each pass divides by N, so a forward transform of both rows and columns is scaled by 1 / (N
    // * N), and the unscaled inverse then restores the input.
    if (direction == 1)
        for (int i = 0; i < N; ++i) {
            re[i] /= float(N);
            im[i] /= float(N);
        }
}

template class WaterGenerator<6>;
template class WaterGenerator<7>;
