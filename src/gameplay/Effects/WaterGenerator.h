#pragma once
// A tiling ocean height field of n x n samples (n = 2^Log2N): a random Phillips spectrum of
// wind-driven waves built once, advanced in time by the deep-water dispersion relation and
// turned into heights by an inverse 2D FFT. An update is split in two phases (rows, then
// columns) so a frame can carry half of it; nothing is allocated after construction.
#include <cstdint>
#include <vector>

namespace WaterGeneratorParameters {
inline constexpr float k_Pi = 3.1415927f;
inline constexpr float k_Tau = 6.2831855f;
inline constexpr float k_Gravity = 9.81f;
inline constexpr float k_DefaultWindDirection = 1.5707964f;
inline constexpr float k_DefaultWindSpeed = 16.0f;
inline constexpr float k_DefaultWaveHeight = 256.0f;
inline constexpr float k_DefaultDirectionFactor = 2.0f;
inline constexpr float k_DefaultChoppinessFactor = 0.015f;
inline constexpr float k_DefaultSuppressSmallWavesFactor = 0.00005f;
inline constexpr float k_CellSize = 1.0f;
} // namespace WaterGeneratorParameters

template <int Log2N>
class WaterGenerator {
public:
    static constexpr int N = 1 << Log2N;

    WaterGenerator();

    void SetParameters(unsigned long seed, float windDirection, float windSpeed, float waveHeight,
                       float directionFactor, float choppinessFactor, float suppressSmallWavesFactor);
    // Phase 0: the spectrum at that time and the row transforms; phase 1: the column transforms.
    void Update(float time, int phase);
    // Direction -1: the unscaled inverse transform; 1: the forward transform divided by n.
    void FastFourierTransform2D(int direction, float* real, float* imaginary, bool rows, bool columns);
    static void FastFourierTransform_0(int direction, float* real, float* imaginary);

    // The height field after both phases (row-major).
    float const* GetReal() const { return m_real.data(); }
    float const* GetImaginary() const { return m_imaginary.data(); }
    // (n + 1) x (n + 1) complex values, interleaved.
    float const* GetInitialSpectrum() const { return m_spectrum.data(); }
    float const* GetFrequencies() const { return m_frequencies.data(); }

private:
    std::vector<float> m_spectrum;
    std::vector<float> m_real;
    std::vector<float> m_imaginary;
    std::vector<float> m_frequencies;
    std::vector<float> m_lineReal;
    std::vector<float> m_lineImaginary;
    float m_windCos = 0, m_windSin = 0, m_windSpeed = 0, m_largestWave = 0, m_smallestWave = 0;
    float m_waveHeight = 0, m_directionFactor = 0, m_choppiness = 0, m_suppress = 0;
};

extern template class WaterGenerator<6>;
extern template class WaterGenerator<7>;
