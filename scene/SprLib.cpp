/*
 * Starts the sprite library once per run and supplies the file callbacks it reads sprite files
 * through. BuildSprDescriptor turns the screen's channel masks into seven bytes that
 * InitializeSprLib hands to Spr_Init; the static CSpr callbacks are then registered with the
 * core's file manager as their user pointer. Handles are file-manager integers carried in an
 * intptr_t, and 0 means failure, which both the read and close callbacks reject. g_initialized
 * guards set-up and release alike, so repeated calls do nothing.
 */
#include "scene/SprLib.h"

#include "core/Core.h"
#include "core/Log.h"
#include "display/PixelFormat.h"
#include "platform/spr/Spr.h"
#include "resources/FileManager.h"
#include "scene/Decor.h"
#include "scene/Level.h"

namespace
{
// Set after the first InitializeSprLib even when the library reported an error, so a failed start
// is not retried until ReleaseSprLib clears it.
bool g_initialized = false;

// Shift (index of the lowest set bit) and loss (8 minus the length of the run of set bits that
// starts there) of a channel mask; a zero mask gives 0 and 8.
void MaskShiftLoss(uint32_t mask, uint8_t& shift, uint8_t& loss)
{
    shift = 0;
    loss = 8;
    if (mask == 0)
        return;
    // Example: the 16-bit green mask 0x07E0 gives shift 5, a run of 6 set bits and loss 2; red
    // 0xF800 gives shift 11 and loss 3.
    while (!(mask & 1u))
    {
        mask >>= 1;
        ++shift;
    }
    int run = 0;
    while (mask & 1u)
    {
        mask >>= 1;
        ++run;
    }
    loss = uint8_t(8 - run);
}

// The current decor of the current level, whose ambience a long read keeps playing.
CDecor* CurrentDecor()
{
    // Any missing link (no core, no level) gives null, and the read loop then simply skips the
    // sound update.
    CCore* core = CCore::PeekCore();
    CLevel* level = core ? core->GetCurLevel() : nullptr;
    return level ? level->GetCurDecorPtr() : nullptr;
}
} // namespace

void BuildSprDescriptor(const CPixelFormat& screen, uint8_t descriptor[7])
{
    // Green is measured first because the layout byte depends on its loss: 0x07E0 (loss 2) gives
    // layout 0, a 5-bit green such as 0x03E0 (loss 3) gives 1.
    uint8_t greenShift = 0, greenLoss = 8;
    MaskShiftLoss(screen.greenMask, greenShift, greenLoss);
    if (screen.bitsPerPixel == 32)
        descriptor[0] = 2;
    else
        descriptor[0] = screen.greenMask != 0 && greenLoss == 2 ? 0 : 1;
    MaskShiftLoss(screen.redMask, descriptor[1], descriptor[2]);
    descriptor[3] = greenShift;
    descriptor[4] = greenLoss;
    MaskShiftLoss(screen.blueMask, descriptor[5], descriptor[6]);
}

void InitializeSprLib()
{
    if (g_initialized)
        return;
    CCore* core = CCore::PeekCore();
    uint8_t descriptor[7] = {};
    // Without a core, a default-constructed pixel format is described instead.
    BuildSprDescriptor(core ? core->GetScreenFormat() : CPixelFormat(), descriptor);
    if (Spr_Init(SPR_LIBRARY_VERSION, descriptor, 0) != 0)
        LogPrintf("Erreur( InitializeSprLib ) : Erreur initialisation lib de sprite( les Dlls doivent être à coté de "
                  "l'EXE !\n");
    if (Spr_FileFonction(&CSpr::OpenSpriteCB, &CSpr::ReadSpriteCB, &CSpr::CloseSpriteCB,
                         core ? core->GetFileManager() : nullptr) != 0)
        LogPrintf("Erreur( InitializeSprLib ) : Erreur initialisation callback fichier !\n");
    g_initialized = true;
}

void ReleaseSprLib()
{
    if (!g_initialized)
        return;
    Spr_Release();
    g_initialized = false;
}

bool IsSprLibInitialized() { return g_initialized; }

intptr_t CSpr::OpenSpriteCB(const char* name, void* fileManager)
{
    auto* files = static_cast<CFileManager*>(fileManager);
    int handle = 0;
    // Open may leave a handle even when it reports failure, so that handle is closed before 0 is
    // answered.
    if (!files || !files->Open(&handle, name, "rb"))
    {
        if (files && handle > 0)
            files->Close(handle);
        LogPrintf("Erreur( CSpr \\ OpenSpriteCB ) : Ouverture fichier impossible !\n");
        return 0;
    }
    return handle;
}

uint32_t CSpr::ReadSpriteCB(intptr_t handle, void* buffer, uint32_t count, void* fileManager)
{
    auto* files = static_cast<CFileManager*>(fileManager);
    // The handle must fit an int and still name an open entry of the file manager; anything else
    // reads nothing.
    if (!files || !buffer || handle <= 0 || handle > INT32_MAX || !files->GetEntry(int(handle)))
        return 0;
    const int file = int(handle);
    uint64_t remaining = count;
    // Count 0 asks for the rest of the file: size 1000 at position 400 gives 600 bytes; a position
    // at or past the end, or negative, gives 0.
    if (count == 0)
    {
        const long size = files->GetSize(file), position = files->Tell(file);
        remaining = size > position && position >= 0 ? uint64_t(size - position) : 0;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    uint64_t total = 0;
    // Stops on a read that delivers nothing or once the total reaches what a uint32_t can report.
    while (remaining > 0 && total < UINT32_MAX)
    {
        // The decor's sound is updated before every chunk, so a 600000-byte read makes three reads
        // (256000, 256000, 88000) and three sound updates.
        if (CDecor* decor = CurrentDecor())
            decor->UpdateSound();
        const size_t chunk = size_t(std::min<uint64_t>(remaining, READ_CHUNK));
        const size_t got = files->Read(file, out, chunk);
        if (got == 0)
            break;
        out += got;
        total += got;
        // The min keeps remaining from wrapping below zero if Read delivers more than asked.
        remaining -= std::min<uint64_t>(got, remaining);
    }
    return uint32_t(std::min<uint64_t>(total, UINT32_MAX));
}

void CSpr::CloseSpriteCB(intptr_t handle, void* fileManager)
{
    auto* files = static_cast<CFileManager*>(fileManager);
    if (files && handle > 0 && handle <= INT32_MAX)
        files->Close(int(handle));
}
