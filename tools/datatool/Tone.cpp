// datatool tone: the sample's and the tests' sounds, made of tones, chords, noise and silences,
// written as 16-bit PCM WAV, as APC or as Ogg Vorbis by the extension of the output.
//
//   datatool tone OUT.wav|OUT.apc|OUT.ogg RATE CHANNELS SEGMENT...
//
// A segment is FREQ[+FREQ...]:MS (a tone or a chord; a frequency of 0 is silence), noise:MS or
// silence:MS. Each segment starts and ends with a 5 ms ramp, so that segments join without a
// click; a chord shares the level of one tone (half of full scale) between its notes, and both
// channels of a stereo sound carry the same samples.
#include "sound/apc/Adpcm.h"
#include "sound/library/WaveWriter.h"
#include "tools/datatool/Datatool.h"
#include "tools/datatool/OggVorbis.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace datatool
{
namespace
{
const std::string COMMAND = "tone";

struct Segment
{
    std::vector<double> frequencies; // empty for silence
    bool noise = false;
    uint32_t ms = 0;
};

bool ParseNumber(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == 0 && std::isfinite(value) && value >= 0;
}

bool ParseSegment(const std::string& text, Segment& segment)
{
    size_t colon = text.rfind(':');
    double ms = 0;
    if (colon == std::string::npos || !ParseNumber(text.substr(colon + 1), ms) || ms > 600000)
        return false;
    segment.ms = static_cast<uint32_t>(ms);
    std::string what = text.substr(0, colon);
    if (what == "silence")
        return true;
    if (what == "noise")
    {
        segment.noise = true;
        return true;
    }
    for (size_t at = 0; at <= what.size();)
    {
        size_t plus = what.find('+', at);
        std::string part = what.substr(at, plus == std::string::npos ? std::string::npos : plus - at);
        double f = 0;
        if (!ParseNumber(part, f) || f > 100000)
            return false;
        if (f > 0)
            segment.frequencies.push_back(f);
        if (plus == std::string::npos)
            break;
        at = plus + 1;
    }
    return true;
}

void Render(const Segment& segment, uint32_t rate, std::vector<int16_t>& out, uint32_t& noiseState)
{
    size_t frames = static_cast<size_t>(segment.ms) * rate / 1000;
    size_t ramp = std::max<size_t>(1, rate / 200);
    for (size_t i = 0; i < frames; ++i)
    {
        double v = 0;
        if (segment.noise)
        {
            noiseState = noiseState * 214013u + 2531011u;
            v = 0.3 * (static_cast<double>((noiseState >> 16) & 0x7FFF) / 16383.5 - 1.0);
        }
        else
            for (double f : segment.frequencies)
                v += 0.5 / segment.frequencies.size() * std::sin(2 * M_PI * f * static_cast<double>(i) / rate);
        double edge = std::min({1.0, static_cast<double>(i) / ramp, static_cast<double>(frames - 1 - i) / ramp});
        out.push_back(static_cast<int16_t>(std::lround(v * edge * 32767)));
    }
}

bool EndsWith(const std::string& text, const char* suffix)
{
    size_t n = std::strlen(suffix);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

int Tone(const std::vector<std::string>& args)
{
    if (args.size() < 4)
        return Usage(COMMAND);
    const std::string& out = args[0];
    bool apc = EndsWith(out, ".apc");
    bool ogg = EndsWith(out, ".ogg");
    if (!apc && !ogg && !EndsWith(out, ".wav"))
        return Usage(COMMAND);
    double rate = 0, channels = 0;
    if (!ParseNumber(args[1], rate) || rate < 1000 || rate > 96000 || !ParseNumber(args[2], channels) ||
        (channels != 1 && channels != 2))
        return Usage(COMMAND);
    std::vector<int16_t> mono;
    uint32_t noiseState = 12345;
    for (size_t i = 3; i < args.size(); ++i)
    {
        Segment segment;
        if (!ParseSegment(args[i], segment))
            return Usage(COMMAND);
        Render(segment, static_cast<uint32_t>(rate), mono, noiseState);
    }
    std::vector<int16_t> pcm;
    for (int16_t v : mono)
        pcm.insert(pcm.end(), static_cast<size_t>(channels), v);
    if (pcm.empty())
        return Fail(COMMAND, "the segments hold no sample");
    if (ogg)
    {
        std::vector<uint8_t> encoded;
        if (!EncodeOggVorbis(pcm, static_cast<uint32_t>(rate), static_cast<int>(channels), encoded))
            return Fail(COMMAND, "cannot encode the sound");
        if (!WriteWholeFile(out, encoded.data(), encoded.size()))
            return Fail(COMMAND, CannotWrite(out));
        return 0;
    }
    if (!apc)
    {
        if (!WriteWaveFile(out, static_cast<uint32_t>(rate), 16, static_cast<uint16_t>(channels), pcm.data(),
                           pcm.size() * 2))
            return Fail(COMMAND, CannotWrite(out));
        return 0;
    }
    Adpcm_Init(ADPCM_VERSION);
    uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
    uint32_t size = 0;
    bool stereo = channels == 2;
    std::vector<uint8_t> encoded;
    if (Adpcm_GetEncodedSize(bytes, &size, stereo) != ADPCM_OK)
        return Fail(COMMAND, "cannot encode the sound");
    encoded.resize(size);
    if (Adpcm_Encode(pcm.data(), bytes, encoded.data(), size, static_cast<int32_t>(rate), stereo) != ADPCM_OK)
        return Fail(COMMAND, "cannot encode the sound");
    encoded.resize(ApcEncodedBytes(mono.size(), stereo));
    if (!WriteWholeFile(out, encoded.data(), encoded.size()))
        return Fail(COMMAND, CannotWrite(out));
    return 0;
}

Register tone("tone", "OUT.wav|OUT.apc|OUT.ogg RATE CHANNELS SEGMENT...   tones (FREQ[+FREQ]:MS), noise:MS, silence:MS",
              Tone);
} // namespace
} // namespace datatool
