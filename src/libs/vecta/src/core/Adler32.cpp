#include "vecta/core/Adler32.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VECTA_ADLER_WIDE 1
#endif

#include <zlib.h>

namespace vecta {
namespace {

constexpr std::uint32_t kAdlerModulus = 65521;

std::uint32_t adlerBytewise(std::uint32_t adler, unsigned char const* p, std::size_t n)
{
    std::uint32_t a = adler & 0xFFFF;
    std::uint32_t b = adler >> 16;
    // At most 31 bytes: the sums stay far below 2^32 before the reduction.
    for (std::size_t i = 0; i < n; ++i) {
        a += p[i];
        b += a;
    }
    return (b % kAdlerModulus) << 16 | (a % kAdlerModulus);
}

#ifdef VECTA_ADLER_WIDE
// Per 32-byte step: a grows by the step's byte sum; b grows by 32 times a before the step plus
// the bytes weighted 32 down to 1. Steps run in runs short enough for 32-bit vector sums; the
// run's totals are folded in with 64-bit arithmetic and reduced once a run.
__attribute__((target("avx2"))) std::uint32_t adlerWide(std::uint32_t adler, unsigned char const* p, std::size_t n)
{
    constexpr std::size_t kStepsPerRun = 173;
    std::uint64_t a = adler & 0xFFFF;
    std::uint64_t b = adler >> 16;
    __m256i const weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15,
                                             14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    __m256i const ones = _mm256_set1_epi16(1);
    __m256i const zero = _mm256_setzero_si256();
    while (n >= 32) {
        std::size_t steps = n / 32;
        if (steps > kStepsPerRun)
            steps = kStepsPerRun;
        n -= steps * 32;
        __m256i sums = zero;     // byte sums of the run so far
        __m256i earlier = zero;  // sums before each step, added step by step
        __m256i weighted = zero; // weighted byte sums
        for (std::size_t i = 0; i < steps; ++i, p += 32) {
            __m256i const d = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(p));
            earlier = _mm256_add_epi32(earlier, sums);
            sums = _mm256_add_epi32(sums, _mm256_sad_epu8(d, zero));
            weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(d, weights), ones));
        }
        alignas(32) std::uint32_t s[8];
        alignas(32) std::uint32_t e[8];
        alignas(32) std::uint32_t w[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(s), sums);
        _mm256_store_si256(reinterpret_cast<__m256i*>(e), earlier);
        _mm256_store_si256(reinterpret_cast<__m256i*>(w), weighted);
        std::uint64_t sum = 0;
        std::uint64_t before = 0;
        std::uint64_t weight = 0;
        for (int k = 0; k < 8; ++k) {
            sum += s[k];
            before += e[k];
            weight += w[k];
        }
        b = (b + 32 * steps * a + 32 * before + weight) % kAdlerModulus;
        a = (a + sum) % kAdlerModulus;
    }
    return adlerBytewise(static_cast<std::uint32_t>(b << 16 | a), p, n);
}
#endif

} // namespace

std::uint32_t updateAdler32(std::uint32_t adler, void const* data, std::size_t size)
{
    auto const* p = static_cast<unsigned char const*>(data);
#ifdef VECTA_ADLER_WIDE
    if (__builtin_cpu_supports("avx2"))
        return adlerWide(adler, p, size);
#endif
    // zlib counts in unsigned int.
    while (size > 0) {
        unsigned const piece = size > 0x40000000u ? 0x40000000u : static_cast<unsigned>(size);
        adler = static_cast<std::uint32_t>(::adler32(adler, p, piece));
        p += piece;
        size -= piece;
    }
    return adler;
}

} // namespace vecta
