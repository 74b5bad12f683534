// The game's WAV reader on any file: opened through the "FAST" procedure and the file manager,
// read whole as a load would, and read in parts with seeks as a stream would.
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
    setup.folder.Write("CMN/CMN/Snd/fuzz.wav", data, size);
    uint32_t bytes = 0, rate = 0, bits = 0, channels = 0;
    {
        WavReaderContext c;
        if (WavOpenForLoad("Snd\\fuzz.wav", &bytes, &rate, &bits, &channels, &c))
        {
            // The data lies inside the file: reading it whole succeeds.
            std::vector<uint8_t> pcm(bytes);
            if (!WavReadForLoad(pcm.data(), bytes, &c))
                __builtin_trap();
        }
        WavClose(&c);
    }
    {
        WavReaderContext c;
        if (WavOpenForStream("Snd\\fuzz.wav", &bytes, &rate, &bits, &channels, &c))
        {
            uint8_t part[997];
            int32_t start = WavSeek(0, 2, &c);
            for (int i = 0; i < 8 && WavReadForStream(part, sizeof part, &c); ++i)
            {
            }
            WavSeek(start, 1, &c);
            WavReadForStream(part, sizeof part, &c);
            WavSeek(-100, 4, &c);
            WavReadForStream(part, 50, &c);
        }
        WavClose(&c);
    }
    return 0;
}
