#pragma once
// Writer of RIFF WAVE files: chunks in any order (pad bytes after odd sizes), and encoders for
// IMA and Microsoft ADPCM that also give back the samples a decoder must reproduce.
#include <cstdint>
#include <string>
#include <vector>

namespace vntools {

struct RiffChunk {
    std::string id;    // four characters
    std::string body;  // a pad byte follows an odd size
};

// "RIFF" size "WAVE" and the chunks in order.
std::string RiffWave(std::vector<RiffChunk> const& chunks);

// The 16-byte "fmt " body, then extension bytes as given (an extension starts with cbSize).
std::string FmtBody(std::uint16_t formatTag, std::uint16_t channels, std::uint32_t sampleRate,
                    std::uint16_t blockAlign, std::uint16_t bitsPerSample,
                    std::string const& extension = {});
// A "fact" body: the frame count.
std::string FactBody(std::uint32_t frames);

// 16-bit interleaved samples as little-endian bytes; 8-bit samples as stored.
std::string PcmBytes(std::vector<std::int16_t> const& samples);

struct AdpcmData {
    std::string data;                     // the blocks
    std::vector<std::int16_t> decoded;    // what decoding them gives, interleaved
    std::uint32_t frames = 0;
    int samplesPerBlock = 0;
};

// IMA ADPCM blocks of blockAlign bytes (4 header bytes per channel, then groups of 4 bytes per
// channel). The last block is cut after its last whole group.
AdpcmData EncodeIma(std::vector<std::int16_t> const& interleaved, int channels, int blockAlign);

// Microsoft ADPCM blocks with the seven standard coefficient pairs (predictor chosen per block).
AdpcmData EncodeMs(std::vector<std::int16_t> const& interleaved, int channels, int blockAlign);
// The fmt extension of an MS ADPCM file: cbSize, samplesPerBlock, numCoef 7 and the pairs.
std::string MsFmtExtension(int samplesPerBlock);

// Whole files in the common layout ("fmt ", optional "fact", one "data").
std::string PcmWav(std::vector<std::int16_t> const& samples, int channels, int sampleRate);
std::string Pcm8Wav(std::vector<std::uint8_t> const& samples, int channels, int sampleRate);
std::string ImaWav(AdpcmData const& encoded, int channels, int sampleRate, int blockAlign);
std::string MsWav(AdpcmData const& encoded, int channels, int sampleRate, int blockAlign);

} // namespace vntools
