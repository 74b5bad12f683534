// The game's APC reader on any file: loaded whole and decoded as a load would, and streamed in
// parts with seeks and the restart from the header as a stream would. A load that opens has the
// codes of every sample it announces, so its decoding succeeds.
#include "core/Core.h"
#include "fuzz/FuzzTemp.h"
#include "resources/FileManager.h"
#include "sound/SoundReaders.h"

#include <cstdint>
#include <vector>

namespace
{
struct Setup
{
    Setup()
    {
        if (Adpcm_Init(ADPCM_VERSION) != ADPCM_OK)
            __builtin_trap();
        CFileManager* files = CCore::GetCore()->GetFileManager();
        files->SetDevMode(true);
        files->SetRootPath(folder.Path().c_str());
    }
    fuzz::TempFolder folder;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    setup.folder.Write("CMN/CMN/Snd/fuzz.apc", data, size);
    uint32_t bytes = 0, rate = 0, bits = 0, channels = 0;
    {
        ApcLoadContext c;
        if (ApcOpenForLoad("Snd\\fuzz.apc", &bytes, &rate, &bits, &channels, &c))
        {
            // The open checked the codes against the file's size: the PCM is bounded by it.
            if (bytes / 4 > size + 4)
                __builtin_trap();
            std::vector<uint8_t> pcm(bytes + 1);
            if (!ApcReadForLoad(pcm.data(), bytes, &c))
                __builtin_trap();
        }
        ApcClose(&c);
    }
    {
        ApcStreamContext c;
        if (ApcOpenForStream("Snd\\fuzz.apc", &bytes, &rate, &bits, &channels, &c))
        {
            const uint32_t frame = channels * 2;
            std::vector<uint8_t> part(frame * (1 + (size ? data[size - 1] : 0)));
            for (int pass = 0; pass < 2; ++pass)
            {
                // One decoding run, then the seek back to the codes and a fresh run from the header.
                for (int i = 0; i < 64 && ApcReadForStream(part.data(), uint32_t(part.size()), &c) && !c.reopen; ++i)
                {
                }
                ApcSeek(APC_HEADER_SIZE, 1, &c);
                c.reopen = 1;
            }
            ApcSeek(-7, 4, &c);
            ApcReadForStream(part.data(), frame, &c);
            if (ApcSeek(0, 3, &c) != -1)
                __builtin_trap();
        }
        ApcClose(&c);
    }
    return 0;
}
