// The sprite-file wrapper loads any file through the file manager as a sheet and as a sprite warp,
// as the interface sprites, the cursors and the warps do; a sheet that loads is drawn, opaque and
// translucent, at positions that cross every edge of a small target, and queried for its zones
// and collisions.
#include "core/Core.h"
#include "display/Surface.h"
#include "fuzz/FuzzTemp.h"
#include "resources/FileManager.h"
#include "scene/SprLib.h"
#include "views/SprFile.h"

#include <cstdint>

namespace
{
struct Setup
{
    Setup()
    {
        CFileManager* files = CCore::GetCore()->GetFileManager();
        files->SetDevMode(true);
        files->SetRootPath(folder.Path().c_str());
        InitializeSprLib();
    }
    fuzz::TempFolder folder;
};

void Exercise(CSprFile& sprite)
{
    CMemorySurface target(24, 20, CPixelFormat::FromId(PF_R5G6B5));
    const int32_t frames = sprite.GetFrameCount();
    const int32_t positions[][2] = {{0, 0}, {-7, 3}, {20, 17}, {-100, -100}, {11, -5}};
    for (int32_t frame = -1; frame <= frames && frame < 16; ++frame)
        for (const auto& p : positions)
        {
            sprite.SetTransparency(frame % 2 ? 31 : 12);
            sprite.Draw(&target, p[0], p[1], frame, false);
            SprZone zone{};
            sprite.GetZone(&target, p[0], p[1], frame, zone);
            sprite.Collision(p[0] + 2, p[1] + 1, p[0], p[1], frame);
        }
    sprite.DrawCentred(&target, 0, false);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    setup.folder.Write("CMN/CMN/Spr/fuzz.spr", data, size);
    {
        CSprFile sheet;
        if (sheet.Load("Spr\\fuzz.spr"))
        {
            if (!sheet.GetSheet() || sheet.GetFrameCount() < 0)
                __builtin_trap();
            Exercise(sheet);
        }
    }
    {
        CSprFile warp;
        if (warp.LoadWarp("Spr\\fuzz.spr") && !warp.GetSheet())
            __builtin_trap();
    }
    return 0;
}
