// datatool apc-encode / apc-decode: APC sound from a 16-bit PCM WAV file and back, through the
// program's own APC codec.
#include "sound/apc/Adpcm.h"
#include "sound/library/WaveChunks.h"
#include "sound/library/WaveWriter.h"
#include "tools/datatool/Datatool.h"

#include <cstring>
#include <string>
#include <vector>

namespace datatool
{
namespace
{
// The buffer starts zeroed, so it reads as an empty text when nothing is written into it.
std::string AdpcmText(int32_t code)
{
    char text[ADPCM_ERROR_TEXT_SIZE] = {};
    Adpcm_GetErrorText(code, text);
    return text;
}

// Checks the WAV's format, asks the codec for a buffer size, encodes into that buffer and writes
// only the bytes the file needs; 0 on success, otherwise the result of Usage or Fail.
int ApcEncode(const std::vector<std::string>& args)
{
    const std::string command = "apc-encode";
    if (args.size() != 2)
        return Usage(command);
    // Both commands initialise the codec before making any other Adpcm call.
    Adpcm_Init(ADPCM_VERSION);
    WavePcmFormat format{};
    std::vector<uint8_t> pcm;
    if (!ReadWaveFile(args[0], format, pcm))
        return Fail(command, args[0] + ": not a readable WAV file with a format and sound data");
    if (format.formatTag != 1 || format.bitsPerSample != 16 || (format.channels != 1 && format.channels != 2))
        return Fail(command, args[0] + ": not 16-bit PCM in one or two channels (format " +
                                 std::to_string(format.formatTag) + ", " + std::to_string(format.bitsPerSample) +
                                 " bits, " + std::to_string(format.channels) + " channels)");
    // The rate is handed to Adpcm_Encode as an int32_t, so a rate above INT32_MAX would turn
    // negative there; a rate of zero is refused as well.
    if (format.samplesPerSec == 0 || format.samplesPerSec > INT32_MAX)
        return Fail(command, args[0] + ": sample rate " + std::to_string(format.samplesPerSec));
    bool stereo = format.channels == 2;
    uint32_t pcmSize = static_cast<uint32_t>(pcm.size());
    uint32_t bufferSize = 0;
    int32_t code = Adpcm_GetEncodedSize(pcmSize, &bufferSize, stereo);
    if (code != ADPCM_OK)
        return Fail(command, args[0] + ": " + AdpcmText(code));
    // Zero-filled, so any bytes the encoder leaves unwritten are zeros.
    std::vector<uint8_t> apc(bufferSize, 0);
    code = Adpcm_Encode(pcm.data(), pcmSize, apc.data(), bufferSize, static_cast<int32_t>(format.samplesPerSec),
                        stereo);
    if (code != ADPCM_OK)
        return Fail(command, args[0] + ": " + AdpcmText(code));
    // The header and one nibble per sample; the buffer's spare last byte is not part of the file.
    apc.resize(ApcEncodedBytes(pcmSize / (stereo ? 4u : 2u), stereo));
    if (!WriteWholeFile(args[1], apc.data(), apc.size()))
        return Fail(command, CannotWrite(args[1]));
    return 0;
}

// Validates the header with the codec, then checks the header's sample count against the file
// length itself, sizes the PCM buffer from that count and writes a 16-bit WAV at the header's rate
// and channel count.
int ApcDecode(const std::vector<std::string>& args)
{
    const std::string command = "apc-decode";
    if (args.size() != 2)
        return Usage(command);
    Adpcm_Init(ADPCM_VERSION);
    std::vector<unsigned char> apc;
    if (!ReadWholeFile(args[0], apc))
        return Fail(command, CannotRead(args[0]));
    // Adpcm_GetInfo and the sample count read below both take their bytes from the header, so a
    // shorter file stops here.
    if (apc.size() < APC_HEADER_SIZE)
        return Fail(command, args[0] + ": shorter than the 32-byte APC header");
    uint32_t pcmSize = 0;
    int32_t rate = 0, stereo = 0;
    int32_t code = Adpcm_GetInfo(apc.data(), &pcmSize, &rate, &stereo);
    if (code != ADPCM_OK)
        return Fail(command, args[0] + ": " + AdpcmText(code));
    if (rate <= 0)
        return Fail(command, args[0] + ": sample rate " + std::to_string(rate));
    // The header's count is checked against the codes the file holds before any output is made.
    const int32_t samples = int32_t(uint32_t(apc[12]) | uint32_t(apc[13]) << 8 | uint32_t(apc[14]) << 16 |
                                    uint32_t(apc[15]) << 24);
    // The count is stored in 32 bits; one with its top bit set reads as negative here and is
    // refused before it is widened into a size.
    if (samples < 0)
        return Fail(command, args[0] + ": the header's sample count " + std::to_string(samples) + " is negative");
    // Computed in 64 bits so a large count cannot wrap; the file may hold more bytes than the
    // count needs, but not fewer.
    if (ApcEncodedBytes(uint64_t(samples), stereo != 0) > apc.size())
        return Fail(command, args[0] + ": the header's " + std::to_string(samples) + " samples are not all in the file");
    // Bytes per sample are 2 for mono and 4 for a stereo pair, e.g. 1000 stereo samples give 4000
    // bytes.
    const uint64_t bytes = uint64_t(samples) * (stereo ? 4u : 2u);
    // A WAV file gives its data size in a 32-bit field.
    if (bytes > UINT32_MAX)
        return Fail(command, args[0] + ": the header's " + std::to_string(samples) + " samples do not fit a WAV file");
    std::vector<uint8_t> pcm(bytes);
    // With zero samples the decoder is not called, and a WAV with no sound data is written.
    if (!pcm.empty())
    {
        // The whole file goes in, and the output is exactly the size the header's count implies.
        code = Adpcm_Decode(apc.data(), apc.size(), pcm.data(), pcm.size());
        if (code != ADPCM_OK)
            return Fail(command, args[0] + ": " + AdpcmText(code));
    }
    if (!WriteWaveFile(args[1], static_cast<uint32_t>(rate), 16, stereo ? 2 : 1, pcm.data(), pcm.size()))
        return Fail(command, CannotWrite(args[1]));
    return 0;
}

// The text after the name is the command's help line, its arguments first.
Register apcEncode("apc-encode", "IN.wav OUT.apc   encode 16-bit PCM (mono or stereo) as APC sound", ApcEncode);
Register apcDecode("apc-decode", "IN.apc OUT.wav   decode APC sound to 16-bit PCM", ApcDecode);
} // namespace
} // namespace datatool
