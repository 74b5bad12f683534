// datatool's readers on any file: as a picture (PNG, PPM or PAM, read as 3 and as 4 channels),
// as a WAV file, and as a description whose lines are read through every accessor. A picture that
// reads holds exactly its rows; a WAV file's data is not empty.
#include "fuzz/FuzzTemp.h"
#include "sound/library/WaveChunks.h"
#include "tools/datatool/DescText.h"
#include "tools/datatool/Images.h"

#include <cstdint>
#include <string>

namespace
{
fuzz::TempFolder& Folder()
{
    static fuzz::TempFolder folder;
    return folder;
}

void ReadAsDescription(const uint8_t* data, size_t size)
{
    std::vector<datatool::DescLine> lines;
    try
    {
        lines = datatool::ParseDescription(std::string(reinterpret_cast<const char*>(data), size));
    }
    catch (const datatool::DescError&)
    {
        return;
    }
    for (const datatool::DescLine& line : lines)
        for (const auto& entry : line.keys)
        {
            const std::string& key = entry.first;
            const auto each = [&](auto read) {
                try
                {
                    read();
                }
                catch (const datatool::DescError&)
                {
                }
            };
            each([&] { line.Name(); });
            each([&] { line.Text(key); });
            each([&] { line.Int(key); });
            each([&] { line.U32(key); });
            each([&] { line.Float(key); });
            each([&] { line.Floats(key); });
            each([&] { line.Floats(key, 3, {0.0f, 0.0f, 0.0f}); });
            each([&] { line.U32s(key); });
            each([&] { line.Texts(key); });
        }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Folder().Write("input", data, size);
    const std::string path = Folder().Path() + "/input";
    for (uint32_t channels : {3u, 4u})
    {
        datatool::Image image;
        std::string error;
        if (datatool::ReadImage(path, channels, image, error) &&
            (image.channels != channels ||
             image.pixels.size() != size_t(image.width) * size_t(image.height) * channels))
            __builtin_trap();
    }
    WavePcmFormat format;
    std::vector<uint8_t> pcm;
    if (ReadWaveFile(path, format, pcm) && pcm.empty())
        __builtin_trap();
    ReadAsDescription(data, size);
    return 0;
}
