// Fuzz seeds of the APC decoder, made by the project's APC encoder.
#include "sound/apc/Adpcm.h"
#include "tools/datatool/Datatool.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace datatool
{
namespace
{
// Each seed is the project's encoder run on a made-up signal at 22050 Hz, with the encoded buffer
// then cut to the bytes the samples take, so every seed is a file the decoder is meant to accept.
Seeds ApcSeeds()
{
    Adpcm_Init(ADPCM_VERSION);
    Seeds seeds;
    auto add = [&](const char* name, const std::vector<int16_t>& pcm, bool stereo) {
        // Two bytes per 16-bit value; the encoder is asked how big a buffer these bytes need.
        uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2), size = 0;
        Adpcm_GetEncodedSize(bytes, &size, stereo);
        std::vector<unsigned char> apc(size);
        Adpcm_Encode(pcm.data(), bytes, apc.data(), size, 22050, stereo);
        // For stereo the count per channel is half the values, e.g. the 600-value tone gives 300
        // samples of two channels.
        apc.resize(ApcEncodedBytes(pcm.size() / (stereo ? 2 : 1), stereo));
        seeds.emplace_back(name, apc);
    };
    // 601 values give the mono seed an odd length, and the pop_back below leaves 600, an even
    // count that splits into whole stereo pairs.
    std::vector<int16_t> tone(601);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(12000 * std::sin(i * 0.2));
    add("mono.apc", tone, false);
    tone.pop_back();
    add("stereo.apc", tone, true);
    std::vector<int16_t> square(400);
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 25) % 2 ? -32768 : 32767;
    add("square.apc", square, false);
    // A single sample, the shortest sound there is.
    add("one.apc", {1234}, false);
    return seeds;
}
RegisterSeeds apcSeeds("apc", ApcSeeds);
} // namespace
} // namespace datatool
