// Walks the input as a movie file the way the player and datatool do: the header, every frame
// record the header counts, the chunks of each record, the picture and sound chunks, and the sound
// slices of the APC stream (frame 0's 32 slices, one for each later frame).
#include "movie/player/VmvFormat.h"
#include "movie/player/VmvSound.h"
#include "platform/files/Reader.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CReader in(data, size);
    VmvHeader header;
    if (!VmvReadHeader(in, header))
        return 0;
    CVmvSoundStream sound;
    std::vector<uint8_t> chunks, slice;
    for (int k = 0; k < header.frameCount; ++k)
    {
        if (VmvReadRecord(in, chunks) != VmvRecordStatus::Ok)
            break;
        size_t seen = 0;
        VmvWalkChunks(chunks.data(), chunks.size(), [&](const VmvChunk& chunk) {
            // Every payload lies inside the record.
            if (chunk.payload < chunks.data() || chunk.payload + chunk.payloadSize > chunks.data() + chunks.size())
                __builtin_trap();
            seen += chunk.payloadSize;
            return true;
        });
        if (seen > chunks.size())
            __builtin_trap();
        VmvChunk found;
        VmvFindPicture(chunks.data(), chunks.size(), found);
        if (!header.hasSound || !VmvFindSound(chunks.data(), chunks.size(), header.TrackIndex(0), found))
            continue;
        if (k == 0)
        {
            if (!sound.Open(found.payload, found.payloadSize) || sound.SliceBytes() > (1u << 20))
                break;
            slice.resize(size_t(sound.SliceBytes()) * VMV_SOUND_LEAD_SLICES);
            sound.DecodeFirst(found.payload, found.payloadSize, slice.data(), uint32_t(slice.size()));
            slice.resize(sound.SliceBytes());
        }
        else if (sound.IsOpen())
            sound.Decode(found.payload, found.payloadSize, slice.data(), uint32_t(slice.size()));
    }
    return 0;
}
