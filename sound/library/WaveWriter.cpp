// RIFF WAVE files of PCM sound.
#include "sound/library/WaveWriter.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/Files.h"

#include <cstdio>
#include <cstring>

namespace
{
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    // Little-endian: the low half goes first, each half low byte first.
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}
} // namespace

std::vector<uint8_t> MakeWaveHeader(uint32_t samplesPerSec, uint16_t bits, uint16_t channels, uint32_t dataBytes)
{
    std::vector<uint8_t> out;
    // Bytes per frame, with the bits divided first: 16 bits in stereo give 16/8*2 = 4.
    uint16_t align = static_cast<uint16_t>(bits / 8 * channels);
    PutTag(out, "RIFF");
    // Counts what follows the size field: "WAVE" 4, the format chunk 8+16, the data header 8,
    // giving 36, then the data and its pad byte; 3 data bytes give 40.
    Put32(out, 36 + dataBytes + (dataBytes & 1));
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, channels);
    Put32(out, samplesPerSec);
    // Bytes per second are rate times frame size: 44100*4 = 176400.
    Put32(out, samplesPerSec * align);
    Put16(out, align);
    Put16(out, bits);
    PutTag(out, "data");
    // The unpadded count; the pad byte is added after the data.
    Put32(out, dataBytes);
    return out;
}

std::vector<uint8_t> MakeWaveFile(uint32_t samplesPerSec, uint16_t bits, uint16_t channels, const void* data,
                                  size_t bytes)
{
    std::vector<uint8_t> out = MakeWaveHeader(samplesPerSec, bits, channels, static_cast<uint32_t>(bytes));
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + bytes);
    // An odd data size gets one zero byte, the pad that the RIFF size already counts.
    if (bytes & 1)
        out.push_back(0);
    return out;
}

bool WriteWaveFile(const std::string& path, uint32_t samplesPerSec, uint16_t bits, uint16_t channels,
                   const void* data, size_t bytes)
{
    std::vector<uint8_t> file = MakeWaveFile(samplesPerSec, bits, channels, data, bytes);
    // Replaced whole: a failure leaves the old file as it was and nothing beside it.
    return ReplaceFile(ResolvePath(path), file.data(), file.size());
}
