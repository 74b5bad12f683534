// The game's Ogg Vorbis reader on any file: opened through the file manager, read as a load would
// (in parts, up to a bound, since a load's buffer is sized from the stream's own last position),
// and read in parts with raw seeks as a stream would.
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

// The most PCM one input decodes.
constexpr uint32_t PCM_BOUND = 4u << 20;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    setup.folder.Write("CMN/CMN/Snd/fuzz.ogg", data, size);
    uint32_t bytes = 0, rate = 0, bits = 0, channels = 0;
    {
        OggReaderContext c;
        if (OggOpenForLoad("Snd\\fuzz.ogg", &bytes, &rate, &bits, &channels, &c))
        {
            if (bits != 16 || channels == 0 || bytes % (2 * channels) != 0)
                __builtin_trap();
            std::vector<uint8_t> pcm(bytes < PCM_BOUND ? bytes : PCM_BOUND);
            if (!pcm.empty())
                OggReadForLoad(pcm.data(), static_cast<uint32_t>(pcm.size()), &c);
        }
        OggClose(&c);
    }
    {
        OggReaderContext c;
        if (OggOpenForStream("Snd\\fuzz.ogg", &bytes, &rate, &bits, &channels, &c))
        {
            uint8_t part[4096];
            for (int i = 0; i < 8 && OggReadForStream(part, sizeof part, &c); ++i)
            {
            }
            OggSeek(0, 1, &c);
            OggReadForStream(part, sizeof part, &c);
            OggSeek(static_cast<int32_t>(size / 2), 1, &c);
            OggReadForStream(part, 1000, &c);
            if (OggSeek(0, 2, &c) != -1)
                __builtin_trap();
        }
        OggClose(&c);
    }
    return 0;
}
