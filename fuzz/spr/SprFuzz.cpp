// The sprite library's loaders on arbitrary bytes, served through its file callbacks as a file
// of exactly that size: a sheet or warp that loads is then queried and drawn, opaque,
// translucent and into a texture, at positions and clips that cross every edge of a small
// target. FUZZ_KIND_WARP selects the warp loader.
#include "platform/spr/Spr.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
const uint8_t* g_data = nullptr;
size_t g_size = 0;
size_t g_position = 0;

intptr_t Open(const char*, void*)
{
    g_position = 0;
    return 1;
}

uint32_t Read(intptr_t, void* buffer, uint32_t count, void*)
{
    const size_t left = g_size - g_position;
    const size_t n = count == 0 ? left : (count < left ? count : left);
    std::memcpy(buffer, g_data + g_position, n);
    g_position += n;
    return uint32_t(n);
}

void Close(intptr_t, void*) {}

void Exercise(void* block, bool warp)
{
    const int32_t count = Spr_GetNb(block);
    std::vector<uint32_t> pixels(32 * 24, 0x55AA55AAu);
    std::vector<uint32_t> texture(16 * 16, 0);
    const SprTarget clips[] = {{pixels.data(), 32, 0, 24, 0, 32}, {pixels.data(), 32, 3, 20, 5, 30},
                               {pixels.data(), 32, -4, 24, -9, 32}};
    const int32_t points[][2] = {{0, 0}, {-7, 5}, {30, 22}, {12, -30}, {-3000, 40000}};
    Spr_TexturePal32(block);
    for (int32_t frame = -1; frame <= count && frame < 64; ++frame)
    {
        SprZone zone{};
        if (!warp)
        {
            int32_t values[4];
            Spr_Gett(block, frame, values);
            for (const SprTarget& clip : clips)
                for (const auto& p : points)
                {
                    Spr_Getz(block, &clip, p[0], p[1], frame, &zone);
                    Spr_Aff(block, &clip, p[0], p[1], frame);
                    Spr_AffTrs(block, &clip, p[0], p[1], frame, frame & 31 ? 30 : 0);
                    Spr_Collision(block, p[0] + 2, p[1] + 1, p[0], p[1], frame);
                }
            SprTarget tile{texture.data(), 16, 0, 16, 0, 16};
            Spr_AffTexture(block, &tile, 3, -2, frame);
            Spr_Modoff(block, 1, -1, frame);
            continue;
        }
        for (int32_t face = -1; face <= 6; ++face)
        {
            SprTarget region{pixels.data(), 32, 0, 24, 0, 32};
            Spw_Getz(block, &region, frame, face, &zone);
            Spw_Aff(block, &region, frame, face);
            Spw_Collision(block, 5, 5, frame, face);
            if (zone.width > 0 && zone.height > 0)
            {
                SprTarget tile{texture.data(), 16, zone.y, zone.y + 15, zone.x, zone.x + 15};
                Spw_AffTexture(block, &tile, 0, 0, frame, face);
            }
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = []
    {
        const uint8_t layout[7] = {2, 16, 0, 8, 0, 0, 0};
        Spr_Init(SPR_LIBRARY_VERSION, layout, 0);
        Spr_FileFonction(Open, Read, Close, nullptr);
        return true;
    }();
    (void)ready;
    g_data = data;
    g_size = size;
#ifdef FUZZ_KIND_WARP
    const bool warp = true;
#else
    const bool warp = false;
#endif
    // The caller's block of exactly the file's size.
    std::vector<uint8_t> block(size);
    const int32_t result = warp ? Spw_Load("fuzz", block.data()) : Spr_Load("fuzz", block.data());
    if (result == SPR_OK)
        Exercise(block.data(), warp);
    return 0;
}
