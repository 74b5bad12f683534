// Fuzz seeds of the game's WAV and Ogg Vorbis readers, made by the project's WAV writer and Vorbis
// encoder.
#include "sound/library/WaveWriter.h"
#include "tools/datatool/OggVorbis.h"
#include "tools/datatool/Datatool.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace datatool
{
namespace
{
// Builds fuzz seeds for the WAV and Ogg Vorbis readers, and registers each generator with a
// file-scope RegisterSeeds object under "wav" or "ogg". WaveSeeds runs a 400-sample sine tone
// through MakeWaveFile as mono and stereo 16-bit files, adds an 8-bit file and a copy whose header
// is patched by hand. OggSeeds encodes a two-sine tone, a three-sample clip and an empty buffer,
// and keeps only the encodings that succeed.
Seeds WaveSeeds()
{
    std::vector<std::pair<std::string, std::vector<unsigned char>>> seeds;
    std::vector<int16_t> tone(400);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(8000 * std::sin(i * 0.3));
    auto add = [&](const char* name, std::vector<uint8_t> bytes) {
        seeds.emplace_back(name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    };
    // The length is in bytes: 400 samples of 2 bytes give 800 bytes.
    add("mono16.wav", MakeWaveFile(22050, 16, 1, tone.data(), tone.size() * 2));
    // The same 800 bytes read as two channels make 200 stereo frames.
    add("stereo16.wav", MakeWaveFile(44100, 16, 2, tone.data(), tone.size() * 2));
    std::vector<uint8_t> eight(301, 0x90);
    // 301 is odd, so an 8-bit file also gets a data length that is not a multiple of two.
    add("mono8.wav", MakeWaveFile(11025, 8, 1, eight.data(), eight.size()));
    // An extended format chunk and a chunk before the data.
    std::vector<uint8_t> extended = MakeWaveFile(22050, 16, 1, tone.data(), 64);
    // With the format chunk first, bytes 16 to 19 hold its length; 40 is the 16 written plus the
    // 24 bytes spliced in below.
    extended[16] = 40;
    std::vector<uint8_t> extra = {22, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
    extended.insert(extended.begin() + 36, extra.begin(), extra.end());
    // Only the low byte of the RIFF size is raised by 24, which is exact only while that byte
    // stays below 256.
    extended[4] += static_cast<uint8_t>(extra.size());
    add("extended.wav", extended);
    return seeds;
}
RegisterSeeds waveSeeds("wav", WaveSeeds);

Seeds OggSeeds()
{
    Seeds seeds;
    auto add = [&](const char* name, const std::vector<int16_t>& pcm, uint32_t rate, int channels) {
        std::vector<uint8_t> ogg;
        // A rejected encoding adds nothing, so the set can have fewer than four seeds.
        if (EncodeOggVorbis(pcm, rate, channels, ogg))
            seeds.emplace_back(name, std::vector<unsigned char>(ogg.begin(), ogg.end()));
    };
    std::vector<int16_t> tone(2000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(9000 * std::sin(i * 0.05) + 3000 * std::sin(i * 0.7));
    add("mono.ogg", tone, 22050, 1);
    add("stereo.ogg", tone, 44100, 2);
    add("short.ogg", std::vector<int16_t>(3, 100), 11025, 1);
    add("silent.ogg", {}, 22050, 1);
    return seeds;
}
RegisterSeeds oggSeeds("ogg", OggSeeds);
} // namespace
} // namespace datatool
