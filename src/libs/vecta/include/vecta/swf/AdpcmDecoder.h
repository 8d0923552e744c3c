#pragma once
// SWF ADPCM: packets of up to 4096 samples per channel, each starting with a 16-bit sample and
// a 6-bit step index per channel, then codes of 2 to 5 bits decoded with the IMA step table.
// Samples and indexes are clamped; stereo output interleaves left and right.
#include <cstdint>

#include "vecta/core/Array.h"

namespace vecta {

class Stream;

// Decodes up to sampleCount samples per channel into out (resized to the samples decoded times
// the channels) from the data before endPosition; answers the samples per channel decoded,
// fewer when the data ends first. out grows packet by packet with the data actually read, so a
// count a damaged file claims costs no storage the file does not fill.
int decodeAdpcm(Stream* in, array<std::int16_t>* out, int sampleCount, bool stereo, int endPosition);

// One code of bits bits applied to a channel's sample and step index.
void decodeAdpcmCode(int code, int bits, int* sample, int* stepIndex);

} // namespace vecta
