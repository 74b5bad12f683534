// The APC decoder on any bytes: the header, the one-call decoder and the stream decoder in
// pieces must agree, whatever count the header announces; and the input taken as PCM must encode to codes whose decoding never leaves
// the 16-bit range.
#include "sound/apc/Adpcm.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
void DecodeAsApc(const uint8_t* data, size_t size)
{
    uint32_t pcmSize = 0;
    int32_t rate = 0, stereo = 0;
    if (size < APC_HEADER_SIZE || Adpcm_GetInfo(data, &pcmSize, &rate, &stereo) != ADPCM_OK)
        return;
    // The PCM is sized from the codes the input holds (four PCM bytes a code byte), not from the
    // header: a count beyond them is refused before anything is written.
    const uint64_t held = uint64_t(size - APC_HEADER_SIZE) * 4 + 4;
    const size_t room = size_t(pcmSize < held ? pcmSize : held);
    std::vector<int16_t> whole(room / 2 + 1, 0x5A5A);
    if (Adpcm_Decode(data, size, whole.data(), room) != ADPCM_OK)
    {
        for (int16_t v : whole)
            if (v != 0x5A5A)
                std::abort();
        return;
    }
    if (room != pcmSize)
        std::abort(); // decoded a count whose codes the input does not hold
    // The same samples through the stream decoder, in pieces of any size.
    AdpcmStream s{};
    if (Adpcm_OpenStream(data, &s) != ADPCM_OK)
        std::abort();
    std::vector<int16_t> pieces(whole.size(), 0x5A5A);
    int16_t* cursor = pieces.data();
    int32_t piece = 1 + data[size - 1] % 97;
    while (s.samplesLeft > 0)
    {
        int32_t shortfall = -1;
        int32_t frames = piece < s.samplesLeft ? piece : s.samplesLeft;
        if (Adpcm_DecodeStream(&cursor, &s, frames, &shortfall) != ADPCM_OK || shortfall != 0)
            std::abort();
    }
    if (std::memcmp(pieces.data(), whole.data(), pcmSize) != 0)
        std::abort();
}

void EncodeAsPcm(const uint8_t* data, size_t size)
{
    bool stereo = size && (data[0] & 1);
    uint32_t pcmSize = static_cast<uint32_t>(size & ~size_t{3});
    uint32_t encodedSize = 0;
    if (Adpcm_GetEncodedSize(pcmSize, &encodedSize, stereo) != ADPCM_OK)
        return;
    std::vector<uint8_t> apc(encodedSize);
    if (Adpcm_Encode(data, pcmSize, apc.data(), encodedSize, 22050, stereo) != ADPCM_OK)
        std::abort();
    AdpcmStream s{};
    if (Adpcm_OpenStream(apc.data(), &s) != ADPCM_OK)
        std::abort();
    int16_t frame[2];
    while (s.samplesLeft > 0)
    {
        int16_t* cursor = frame;
        Adpcm_DecodeStream(&cursor, &s, 1, nullptr);
        if (s.leftPredictor < -32768 || s.leftPredictor > 32767 || s.rightPredictor < -32768 ||
            s.rightPredictor > 32767)
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool initialised = Adpcm_Init(ADPCM_VERSION) == ADPCM_OK;
    if (!initialised)
        std::abort();
    DecodeAsApc(data, size);
    EncodeAsPcm(data, size);
    return 0;
}
