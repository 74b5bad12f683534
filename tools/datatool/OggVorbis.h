// Ogg Vorbis encoding of 16-bit PCM for the sample's and the tests' voices (libvorbisenc).
#pragma once
#include <cstdint>
#include <vector>

namespace datatool
{
// Encodes interleaved 16-bit samples (1 or 2 channels) at the rate; false when the encoder
// refuses the parameters.
bool EncodeOggVorbis(const std::vector<int16_t>& pcm, uint32_t rate, int channels, std::vector<uint8_t>& out);
} // namespace datatool
